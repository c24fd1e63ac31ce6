# The x axis of an efficiency's plot, loaded by plot-efficiency.gp and
# plot-fit.gp: from the run's efficiency file, the x branch and the unit of
# the efficiency `efficiency_name`, and from the unit whether the axes are
# logarithmic. Reads: efficiency_name, definitions, and when set x_label and
# log_axes. Sets: x_branch, x_unit, x_label ("Energy (keV)"), x_log and y_log
# (1: logarithmic).
#   log_axes  'auto': both logarithmic for an energy (unit eV, keV, MeV or GeV),
#             linear otherwise; 'xy', 'x', 'y' or 'none' to choose     (auto)

if (!exists("definitions")) definitions = 'examples/efficiency.txt'
if (!exists("log_axes")) log_axes = 'auto'

# The x branch of the efficiency, from the line that defines it:
# "Efficiency <name> <x-branch> <bins> <low> <high> <passed-branch>", and the
# unit its keyword unit="keV" (or unit=keV) states, among the words after them.
x_branch = ''
x_unit = ''
# (A path with a quote is not handed to the shell that checks it can be read.)
if (strstrt(definitions, "'") == 0 \
    && system("test -r '" . definitions . "' && echo yes") eq "yes") {
    set datafile separator whitespace
    set datafile commentschars '#'
    stats definitions using \
        (strcol(1) eq 'Efficiency' && strcol(2) eq efficiency_name ? (x_branch = strcol(3), 1) : 0) \
        nooutput
    # "name unit" for each line that states a unit (awk: gnuplot's own columns
    # stop at a line's quotes).
    units = system("awk '$1 == \"Efficiency\" { for (i = 8; i <= NF && $i !~ /^#/; i++) " \
        . "if ($i ~ /^unit=/) { u = substr($i, 6); gsub(/\"/, \"\", u); " \
        . "if (u != \"\") print $2, u } }' '" . definitions . "'")
    do for [i = 1 : words(units) : 2] {
        if (word(units, i) eq efficiency_name) { x_unit = word(units, i + 1) }
    }
}
if (!exists("x_label")) x_label = (x_branch ne '' ? x_branch : efficiency_name) \
    . (x_unit ne '' ? ' (' . x_unit . ')' : '')

energy_like = strstrt(' eV keV MeV GeV ', ' ' . x_unit . ' ') > 0 && x_unit ne ''
if (log_axes ne 'auto' && log_axes ne 'xy' && log_axes ne 'x' && log_axes ne 'y' \
    && log_axes ne 'none') {
    print "plot: log_axes='" . log_axes . "' is none of auto, xy, x, y, none"
    exit status 1
}
x_log = log_axes eq 'auto' ? energy_like : (log_axes eq 'xy' || log_axes eq 'x')
y_log = log_axes eq 'auto' ? energy_like : (log_axes eq 'xy' || log_axes eq 'y')
set datafile separator ','

# Labelled tics at 1, 2 and 5 times each power of ten over [low, high] of a
# log axis ('x' or 'y'), for `eval`: a decade alone holds too few labels.
log_tics(axis, low, high) = sprintf("do for [e = %d : %d] { do for [m in '1 2 5'] { " \
    . "set %stics add (sprintf('%%g', real(m) * 10.0**e) real(m) * 10.0**e) } }", \
    floor(log10(low)), ceil(log10(high)), axis)
