# What a user might write instead of qelefficiency: every row's counts of its
# results, from the efficiency definitions, the detector list and a text tree
# whose first line (neither blank nor a comment) is its branch description.
#
#   mawk -f bench/efficiency_counts.awk EFFICIENCY DETECTORS TREE
#
# Prints "name flange total passed" per row, in the order of the results: per
# definition the whole array, then each listed flange, from the underflow bin
# to the overflow bin. The bins follow the edges written in the results
# (low + (high - low) * i / bins), as qelefficiency's do.
FNR == 1 { file++ }

file == 1 && $1 == "Efficiency" {
  n++
  name[n] = $2; x_branch[n] = $3; bins[n] = $4 + 0; low[n] = $5 + 0; high[n] = $6 + 0
  passed_branch[n] = $7
  for (i = 0; i < bins[n]; i++) edge[n, i] = low[n] + (high[n] - low[n]) * i / bins[n]
  edge[n, bins[n]] = high[n]
  per_unit[n] = bins[n] / (high[n] - low[n])
  next
}

file == 2 && $1 == "Exogam" && $2 == "Flange" { listed[$3 + 0] = 1; next }

file == 3 && !described {
  if (NF == 0 || $1 ~ /^#/) next
  items = split($0, item, ":")
  for (i = 1; i <= items; i++) {
    sub(/\/.*/, "", item[i])
    column[item[i]] = i
  }
  for (d = 1; d <= n; d++) {
    x_column[d] = column[x_branch[d]]
    passed_column[d] = column[passed_branch[d]]
  }
  # Without a Flange branch the results are whole-array only.
  flange_column = ("Flange" in column) ? column["Flange"] : 0
  if (!flange_column) for (f in listed) delete listed[f]
  described = 1
  next
}

file == 3 {
  if (NF == 0 || $1 ~ /^#/) next
  flange = 0
  if (flange_column) {
    f = $flange_column + 0
    if (f >= 1 && f <= 18 && (int(f) in listed)) flange = int(f)
  }
  for (d = 1; d <= n; d++) {
    x = $(x_column[d]) + 0
    b = bins[d]
    if (x < low[d]) slot = 0
    else if (!(x < high[d])) slot = b + 1
    else {
      k = int((x - low[d]) * per_unit[d])
      if (k >= b) k = b - 1
      if (k > 0 && x < edge[d, k]) k--
      if (k + 1 < b && x >= edge[d, k + 1]) k++
      slot = k + 1
    }
    total[d, slot]++
    if ($(passed_column[d]) + 0 != 0) {
      passed[d, slot]++
      if (flange) flange_passed[d, flange, slot]++
    }
  }
}

END {
  for (d = 1; d <= n; d++) {
    for (s = 0; s <= bins[d] + 1; s++) print name[d], "all", total[d, s] + 0, passed[d, s] + 0
    for (f = 1; f <= 18; f++) {
      if (!(f in listed)) continue
      for (s = 0; s <= bins[d] + 1; s++)
        print name[d], f, total[d, s] + 0, flange_passed[d, f, s] + 0
    }
  }
}
