# Draws one efficiency of a qelefficiency results file, with its error bars
# (the interval the run chose; 68.27 % Clopper-Pearson by default) and x bars
# over each bin, to a PNG:
#   gnuplot -e "csv='efficiency.csv'; png='efficiency.png'" examples/plot-efficiency.gp
# Each point sits at the mean x of its bin's entries (the x_mean column; at
# the bin's centre in results without it). Several flanges or crystals are
# drawn as small panels, one each, on the same axes.
# Variables (set them with -e before the script):
#   csv              the results file                     (efficiency.csv)
#   png              the picture to write                 (efficiency.png)
#   efficiency_name  the efficiency to draw               (FullEnergyVsEnergy)
#   definitions      the efficiency file of the run, read for the x branch's
#                    name and its unit="..."               (examples/efficiency.txt)
#   x_label          the x axis title                     (the x branch's name, and
#                                                          its unit in brackets)
#   log_axes         'auto': log-log for an energy (unit eV, keV, MeV, GeV),
#                    linear otherwise; or 'xy', 'x', 'y', 'none'  (auto)
#   flanges          'all': the whole array; 'each': one panel per flange of
#                    the results; or the flanges to draw, '3' or '3 8'   (all)
#   crystals         with flanges chosen, in results of a run with --crystal:
#                    'each': one panel per crystal of each flange instead of
#                    the flange's; or the crystals to draw, '2' or '0 2'
#                    (none: the flanges')
#   y_label          a two-variable efficiency's y axis title (the y branch's
#                    name, and its unit in brackets)
# A two-variable efficiency (Efficiency2D) is drawn as a heat map of one block:
# the whole array, or the one flange (and crystal) flanges= (crystals=) names.
# Columns, found by their names in the header line: name,flange,bin_low,
# bin_high,total,passed,efficiency,error_low,error_high (error_low and
# error_high: distances from the efficiency down and up to the ends of its
# interval), crystal in results of a run with --crystal (empty outside a
# crystal's rows), y_low,y_high in results of a run with a two-variable
# efficiency and x_mean (empty for a bin without entries).

if (!exists("csv")) csv = 'efficiency.csv'
if (!exists("png")) png = 'efficiency.png'
if (!exists("efficiency_name")) efficiency_name = 'FullEnergyVsEnergy'
if (!exists("definitions")) definitions = 'examples/efficiency.txt'
if (!exists("flanges")) flanges = 'all'
if (!exists("crystals")) crystals = ''

# The x axis: its title and whether it is logarithmic (plot-axis.gp, beside
# this script).
script_dir = ''
do for [i = strlen(ARG0) : 1 : -1] {
    if (script_dir eq '' && ARG0[i:i] eq '/') { script_dir = ARG0[1:i] }
}
load script_dir . 'plot-axis.gp'

# Where a column stands, by the header's names (0: not there), wherever the
# run's other columns put it.
column_of(name) = strstrt(csv, "'") > 0 ? 0 : (column_text = system("awk -F, 'NR == 1 { " \
    . "for (i = 1; i <= NF; i++) if ($i == \"" . name . "\") print i; exit }' '" . csv . "'"), \
    column_text eq '' ? 0 : int(column_text))
y_column = column_of('y_low')
crystal_column = column_of('crystal')
mean_column = column_of('x_mean')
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
# empty bin has none; on a log axis, a value above 0). Every other row gives
# NaN in every column, so that it neither draws nor stretches the axes.
point_x(unused) = mean_column > 0 && valid(mean_column) ? column(mean_column) : ($3 + $4) / 2
drawn(block) = strcol(1) eq efficiency_name && block_of(0) eq block \
    && strcol(3) ne '-inf' && strcol(4) ne 'inf' && strcol(7) ne '' \
    && (!y_log || $7 > 0) && (!x_log || point_x(0) > 0)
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

# The ends of a point's bars: down and up to its interval, across its bin. On
# a log axis an end at 0 or below stops at the point (the frame clips it).
bar_low(unused) = y_log && !($7 - $8 > 0) ? $7 : $7 - $8
bin_low(unused) = x_log && !($3 > 0) ? point_x(0) : $3

# The axes every panel shares: padded by half a bin and a little more (on log
# axes by a factor), so that the outer bars stay clear of the frame.
x_lowest = NaN
x_highest = NaN
y_lowest = NaN
y_highest = NaN
half_bin = 0
do for [block in blocks] {
    stats csv skip 1 using (only_drawn(block, point_x(0))) nooutput
    x_lowest = x_lowest == x_lowest && x_lowest < STATS_min ? x_lowest : STATS_min
    x_highest = x_highest == x_highest && x_highest > STATS_max ? x_highest : STATS_max
    stats csv skip 1 using (only_drawn(block, ($4 - $3) / 2)) nooutput
    half_bin = half_bin > STATS_max ? half_bin : STATS_max
    stats csv skip 1 using (only_drawn(block, bar_low(0))) nooutput
    y_lowest = y_lowest == y_lowest && y_lowest < STATS_min ? y_lowest : STATS_min
    stats csv skip 1 using (only_drawn(block, $7 + $9)) nooutput
    y_highest = y_highest == y_highest && y_highest > STATS_max ? y_highest : STATS_max
}
if (x_log) {
    set logscale x
    x_factor = 1.05 * (x_lowest > half_bin ? x_lowest / (x_lowest - half_bin) : 2)
    set xrange [x_lowest / x_factor : x_highest * x_factor]
    eval log_tics('x', x_lowest / x_factor, x_highest * x_factor)
} else {
    x_pad = half_bin + 0.02 * (x_highest - x_lowest)
    set xrange [x_lowest - x_pad : x_highest + x_pad]
}
if (y_log) {
    set logscale y
    set yrange [y_lowest / 1.5 : (y_highest * 1.2 < 1.05 ? y_highest * 1.2 : 1.05)]
    eval log_tics('y', y_lowest / 1.5, y_highest * 1.2)
} else {
    set yrange [0 : y_highest * 1.05 > 0 ? y_highest * 1.05 : 1]
}

panels = words(blocks)
n_columns = panels == 1 ? 1 : int(ceil(sqrt(panels)))
n_rows = int(ceil(panels * 1.0 / n_columns))
height = n_rows > 2 ? 260 * n_rows : 650
if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {
    set terminal pngcairo size 1000,height enhanced font 'sans,11'
} else {
    set terminal png size 1000,height
}
set output png

what = flanges eq 'all' ? 'whole array' : crystals ne '' ? 'per crystal' : 'per flange'
set xlabel x_label noenhanced
set ylabel 'Efficiency'
set grid
set format x '%g'
set format y '%g'

# The points: at x (the bin's mean x), their bars down and up to the interval
# and across the bin.
if (panels == 1) {
    set title efficiency_name . ', ' . (blocks eq 'all' ? what : block_title(blocks)) noenhanced
    # Outside the frame: the legend hides no point.
    set key outside right top
    plot csv skip 1 \
        using (only_drawn(blocks, point_x(0))):(only_drawn(blocks, $7)) \
            :(only_drawn(blocks, bin_low(0))):(only_drawn(blocks, $4)) \
            :(only_drawn(blocks, bar_low(0))):(only_drawn(blocks, $7 + $9)) \
        with xyerrorbars pointtype 7 pointsize 0.6 linecolor 1 \
        title (blocks eq 'all' ? 'whole array' : block_title(blocks))
} else {
    # One small panel per block, each in its own colour, its title naming it.
    set multiplot layout n_rows, n_columns title efficiency_name . ', ' . what noenhanced
    set key off
    do for [i = 1 : panels] {
        block = word(blocks, i)
        set title block_title(block) noenhanced
        plot csv skip 1 \
            using (only_drawn(block, point_x(0))):(only_drawn(block, $7)) \
                :(only_drawn(block, bin_low(0))):(only_drawn(block, $4)) \
                :(only_drawn(block, bar_low(0))):(only_drawn(block, $7 + $9)) \
            with xyerrorbars pointtype 7 pointsize 0.5 linecolor i notitle
    }
    unset multiplot
}
