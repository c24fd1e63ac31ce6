# What a user might write instead of qelefficiency: per 10 keV bin of Energy over
# [0, 1500) keV, the entries and those with FullEnergy non-zero, from a text tree
# whose first line is its branch description (Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I).
# Prints "low total passed" per bin.
NR > 1 && $1 >= 0 && $1 < 1500 {
  bin = int($1 / 10)
  total[bin]++
  if ($4 != 0) passed[bin]++
}
END {
  for (i = 0; i < 150; i++) print i * 10, total[i] + 0, passed[i] + 0
}
