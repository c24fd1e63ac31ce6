# Draws one efficiency of a qelefficiency results file against the bin centres,
# with its 68.27 % Clopper-Pearson error bars, to a PNG:
#   gnuplot -e "csv='efficiency.csv'; png='efficiency.png'" examples/plot-efficiency.gp
# Variables (set them with -e before the script):
#   csv              the results file                     (efficiency.csv)
#   png              the picture to write                 (efficiency.png)
#   efficiency_name  the efficiency to draw               (FullEnergyVsEnergy)
#   definitions      the efficiency file of the run, read for the x branch's
#                    name and its unit="..."               (examples/efficiency.txt)
#   x_label          the x axis title                     (the x branch's name, and
#                                                          its unit in brackets)
#   flanges          'all': the whole array; 'each': one curve per flange of
#                    the results, with a legend per flange; or the flanges
#                    to draw, '3' or '3 8'                   (all)
#   crystals         with flanges chosen, in results of a run with --crystal:
#                    'each': one curve per crystal of each flange instead of
#                    the flange's; or the crystals to draw, '2' or '0 2'
#                    (none: the flanges' curves)
#   y_label          a two-variable efficiency's y axis title (the y branch's
#                    name, and its unit in brackets)
# A two-variable efficiency (Efficiency2D) is drawn as a heat map of one block:
# the whole array, or the one flange (and crystal) flanges= (crystals=) names.
# Columns: name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high
# (error_low and error_high: distances from the efficiency down and up to the
# ends of its interval), and a last column crystal in results of a run with
# --crystal (empty outside a crystal's rows); y_low,y_high after the others in
# results of a run with a two-variable efficiency (found by the header).

if (!exists("csv")) csv = 'efficiency.csv'
if (!exists("png")) png = 'efficiency.png'
if (!exists("efficiency_name")) efficiency_name = 'FullEnergyVsEnergy'
if (!exists("definitions")) definitions = 'examples/efficiency.txt'
if (!exists("flanges")) flanges = 'all'
if (!exists("crystals")) crystals = ''

# The x branch of the efficiency, from the line that defines it:
# "Efficiency <name> <x-branch> <bins> <low> <high> <passed-branch>", and the
# unit its keyword unit="keV" (or unit=keV) states, among the words after them.
x_branch = ''
x_unit = ''
# (A path with a quote is not handed to the shell that checks it can be read.)
if (!exists("x_label") && strstrt(definitions, "'") == 0 \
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

set datafile separator ','

# Where a column stands, by the header's names (0: not there).
column_of(name) = strstrt(csv, "'") > 0 ? 0 : (column_text = system("awk -F, 'NR == 1 { " \
    . "for (i = 1; i <= NF; i++) if ($i == \"" . name . "\") print i; exit }' '" . csv . "'"), \
    column_text eq '' ? 0 : int(column_text))
y_column = column_of('y_low')
crystal_column = column_of('crystal')
# A two-variable efficiency's rows carry y's edges.
two_d = y_column > 0 && strstrt(efficiency_name, "'") == 0 && system("awk -F, -v n='" \
    . efficiency_name . "' -v y=" . y_column . " 'NR > 1 && $1 == n && $y != \"\" " \
    . "{ print \"yes\"; exit }' '" . csv . "'") eq "yes"
if (two_d) {
    if (words(flanges) != 1 || flanges eq 'each' || words(crystals) > 1 || crystals eq 'each') {
        print "plot-efficiency: " . efficiency_name . " is a two-variable efficiency, drawn " \
            . "as one block: give flanges='all' or one flange ('3'), and at most one crystal"
        exit status 1
    }
    # Its y branch and unit, from "Efficiency2D <name> <x> <xbins> <xlow> <xhigh> <y> ..."
    # and its yunit= (the x branch's and unit=, as above, for a one-variable line).
    definition = (strstrt(definitions, "'") == 0 && strstrt(efficiency_name, "'") == 0) ? \
        system("awk -v n='" . efficiency_name . "' '$1 == \"Efficiency2D\" && $2 == n " \
        . "{ xu = \"\"; yu = \"\"; for (i = 12; i <= NF && $i !~ /^#/; i++) { " \
        . "if ($i ~ /^unit=/) { xu = substr($i, 6) } if ($i ~ /^yunit=/) { yu = substr($i, 7) } } " \
        . "gsub(/\"/, \"\", xu); gsub(/\"/, \"\", yu); " \
        . "print $3, $7, (xu == \"\" ? \"-\" : xu), (yu == \"\" ? \"-\" : yu); exit }' '" \
        . definitions . "' 2>/dev/null") : ''
    axis_title(i, fallback) = words(definition) < 4 ? fallback : word(definition, i) \
        . (word(definition, i + 2) ne '-' ? ' (' . word(definition, i + 2) . ')' : '')
    if (!exists("x_label") || x_branch eq '') { x_label = axis_title(1, 'x') }
    if (!exists("y_label")) { y_label = axis_title(2, 'y') }
    block_flange = flanges
    blocks = flanges . (crystals ne '' ? '/' . crystals : '')
    # A cell is drawn when it is of the block, inside both ranges, and has entries.
    in_block(unused) = strcol(1) eq efficiency_name && strcol(2) eq block_flange \
        && (crystal_column == 0 ? crystals eq '' : strcol(crystal_column) eq crystals)
    drawn_cell(unused) = in_block(0) && strcol(3) ne '-inf' && strcol(4) ne 'inf' \
        && strcol(y_column) ne '-inf' && strcol(y_column + 1) ne 'inf' && strcol(7) ne ''
    cell(value) = drawn_cell(0) ? value : NaN
    if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {
        set terminal pngcairo size 1000,800 enhanced font 'sans,11'
    } else {
        set terminal png size 1000,800
    }
    set output png
    set title 'Exogam ' . efficiency_name . (flanges eq 'all' ? ', whole array' \
        : ', flange ' . flanges . (crystals ne '' ? ', crystal ' . crystals : '')) noenhanced
    set xlabel x_label noenhanced
    set ylabel y_label noenhanced
    set cblabel 'Efficiency'
    set cbrange [0:*]
    set palette rgbformulae 33,13,10
    set autoscale xfix
    set autoscale yfix
    set style fill solid noborder
    plot csv skip 1 using (cell(($3 + $4) / 2)):(cell((column(y_column) + column(y_column + 1)) / 2)) \
        :(cell(($4 - $3) / 2)):(cell((column(y_column + 1) - column(y_column)) / 2)):(cell($7)) \
        with boxxyerror fillcolor palette notitle
    exit
}

# The block of the current row: 'all', a flange ('3'), or a crystal of a
# flange ('3/2') in results with the crystal column, found by the header (a
# number there; a row without the column, or with it empty, is no crystal's). (A gnuplot function
# needs an argument; block_of() reads the current row.)
crystal_of(unused) = crystal_column > 0 && valid(crystal_column) \
    ? sprintf('%d', int(column(crystal_column))) : ''
block_of(unused) = strcol(2) . (crystal_of(0) ne '' ? '/' . crystal_of(0) : '')

# A point is drawn for a row of the chosen efficiency and block, with finite
# edges (the underflow and overflow rows have -inf or inf) and a value (an
# empty bin has none). Every other row gives NaN in every column, so that it
# neither draws nor stretches the axes.
drawn(block) = strcol(1) eq efficiency_name && block_of(0) eq block \
    && strcol(3) ne '-inf' && strcol(4) ne 'inf' && strcol(7) ne ''
only_drawn(block, value) = drawn(block) ? value : NaN

if (crystals ne '' && flanges eq 'all') {
    print "plot-efficiency: crystals='" . crystals . "' needs flanges ('each' or a list such as '3')"
    exit status 1
}
# Whether the current row's block is one to draw: the whole array; each flange
# or those named; with crystals, their crystals instead.
flange_chosen(unused) = strcol(2) ne 'all' \
    && (flanges eq 'each' || strstrt(' ' . flanges . ' ', ' ' . strcol(2) . ' ') > 0)
crystal_chosen(unused) = crystals eq '' ? crystal_of(0) eq '' : crystal_of(0) ne '' \
    && (crystals eq 'each' || strstrt(' ' . crystals . ' ', ' ' . crystal_of(0) . ' ') > 0)

# The blocks of the efficiency to draw, in file order.
blocks = 'all'
if (flanges ne 'all') {
    blocks = ''
    stats csv skip 1 using (strcol(1) eq efficiency_name && flange_chosen(0) && crystal_chosen(0) \
        && strstrt(' ' . blocks . ' ', ' ' . block_of(0) . ' ') == 0 \
        ? (blocks = blocks . (blocks eq '' ? '' : ' ') . block_of(0), 1) : 0) nooutput
    if (blocks eq '') {
        print 'plot-efficiency: ' . csv . ' holds no ' . (crystals eq '' ? 'per-flange' : 'per-crystal') \
            . ' rows of ' . efficiency_name . (flanges eq 'each' ? '' : " for flanges '" . flanges . "'")
        exit status 1
    }
}

# A block's legend: 'flange 3', 'flange 3, crystal 2'.
block_title(block) = strstrt(block, '/') == 0 ? 'flange ' . block \
    : 'flange ' . block[1:strstrt(block, '/') - 1] . ', crystal ' . block[strstrt(block, '/') + 1:]

# Pad the x range by half a bin and a little more, so that the first and last
# points' error bars stay clear of the frame.
x_lowest = NaN
x_highest = NaN
half_bin = 0
do for [block in blocks] {
    stats csv skip 1 using (only_drawn(block, ($3 + $4) / 2)) nooutput
    x_lowest = x_lowest == x_lowest && x_lowest < STATS_min ? x_lowest : STATS_min
    x_highest = x_highest == x_highest && x_highest > STATS_max ? x_highest : STATS_max
    stats csv skip 1 using (only_drawn(block, ($4 - $3) / 2)) nooutput
    half_bin = half_bin > STATS_max ? half_bin : STATS_max
}
x_pad = half_bin + 0.02 * (x_highest - x_lowest)
set xrange [x_lowest - x_pad : x_highest + x_pad]

if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {
    set terminal pngcairo size 1000,650 enhanced font 'sans,11'
} else {
    set terminal png size 1000,650
}
set output png

set title 'Exogam ' . efficiency_name . (flanges eq 'all' ? ', whole array' \
    : crystals ne '' ? ', per crystal' : ', per flange') noenhanced
set xlabel x_label noenhanced
set ylabel 'Efficiency'
set grid
if (flanges ne 'all') { set key outside right top } else { set key top right }
set yrange [0:*]

plot for [block in blocks] csv skip 1 \
    using (only_drawn(block, ($3 + $4) / 2)):(only_drawn(block, $7)) \
        :(only_drawn(block, $7 - $8)):(only_drawn(block, $7 + $9)) \
    with yerrorbars pointtype 7 pointsize 0.6 \
    title (block eq 'all' ? 'whole array (68.27 % Clopper-Pearson interval)' : block_title(block))
