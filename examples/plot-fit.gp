# Draws a qelfit curve with its 68 % band over the fitted points (each at the
# x qelfit fitted it at: its bin's mean x, or its --bin-x), on log-log axes
# for an energy, with a panel of the bins' deviance residuals beneath, to a PNG:
#   qelfit efficiency.csv -e FullEnergyVsEnergy --curve curve.csv --residuals residuals.csv
#   gnuplot -e "curve='curve.csv'; residuals='residuals.csv'; png='fit.png'" examples/plot-fit.gp
# Variables (set them with -e before the script):
#   curve      qelfit's --curve file: x,efficiency,error,low,high      (curve.csv)
#   residuals  qelfit's --residuals file: bin_low,bin_high,x,total,passed,
#              efficiency,error_low,error_high,fitted,residual         (residuals.csv)
#   png        the picture to write                                    (fit.png)
#   efficiency_name  the efficiency fitted                            (FullEnergyVsEnergy)
#   definitions  the run's efficiency file, for the x axis title and unit
#                                                               (examples/efficiency.txt)
#   x_label    the x axis title              (the x branch and its unit: Energy (keV))
#   log_axes   'auto': log-log for an energy (unit eV, keV, MeV, GeV), linear
#              otherwise; or 'xy', 'x', 'y', 'none'                    (auto)
#   title      the plot's title                  (Efficiency fit of <efficiency_name>)

if (!exists("curve")) curve = 'curve.csv'
if (!exists("residuals")) residuals = 'residuals.csv'
if (!exists("png")) png = 'fit.png'
if (!exists("efficiency_name")) efficiency_name = 'FullEnergyVsEnergy'
if (!exists("title")) title = 'Efficiency fit of ' . efficiency_name

# The x axis: its title and whether the axes are logarithmic (plot-axis.gp,
# beside this script).
script_dir = ''
do for [i = strlen(ARG0) : 1 : -1] {
    if (script_dir eq '' && ARG0[i:i] eq '/') { script_dir = ARG0[1:i] }
}
load script_dir . 'plot-axis.gp'

# Log axes need positive values: a bin without passed entries (efficiency 0)
# is left out of the top panel there.
positive(v) = v > 0 || !y_log ? v : NaN

stats residuals skip 1 using 1 nooutput
x_low = STATS_min
stats residuals skip 1 using 2 nooutput
x_high = STATS_max

if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {
    set terminal pngcairo size 1000,800 enhanced font 'sans,11'
} else {
    set terminal png size 1000,800
}
set output png

set multiplot
if (x_log) {
    set logscale x
    set xrange [x_low > 0 ? x_low : 1 : x_high]
} else {
    set xrange [x_low : x_high]
}
set grid
# Both panels the same width, the legend outside the frame beside the top one.
set lmargin 12
set rmargin at screen 0.72

# The curve, its band and the points.
set origin 0, 0.3
set size 1, 0.7
set tmargin 2
set bmargin 0
set format x ''
if (y_log) {
    # The points' range, with labelled tics at 1, 2 and 5 of each decade.
    stats residuals skip 1 using (positive($6)) nooutput
    set logscale y
    set yrange [STATS_min / 1.3 : STATS_max * 1.3]
    eval log_tics('y', STATS_min / 1.3, STATS_max * 1.3)
}
set format y '%g'
set ylabel 'Efficiency'
set title title noenhanced
set key outside right top
plot curve skip 1 using 1:(positive($4)):(positive($5)) with filledcurves \
        fillcolor rgb '#bcd7f0' fillstyle solid 0.8 noborder title '68 % band', \
     curve skip 1 using 1:(positive($2)) with lines linecolor rgb '#1f5fa8' linewidth 2 \
        title 'fitted curve', \
     residuals skip 1 using 3:(positive($6)):(positive($6 - $7)):(positive($6 + $8)) \
        with yerrorbars pointtype 7 pointsize 0.5 linecolor rgb 'black' \
        title 'bins (68.27 % interval)'

# The deviance residuals.
set origin 0, 0
set size 1, 0.3
set tmargin 0
set bmargin 4
set format x '%g'
if (x_log) { eval log_tics('x', x_low > 0 ? x_low : 1, x_high) }
unset logscale y
unset title
set xlabel x_label noenhanced
set ylabel 'deviance residual'
set yrange [*:*]
set ytics autofreq
set ytics 1
set key off
plot 0 with lines linecolor rgb 'gray' notitle, \
     residuals skip 1 using 3:10 with impulses linecolor rgb '#1f5fa8' notitle, \
     residuals skip 1 using 3:10 with points pointtype 7 pointsize 0.5 linecolor rgb 'black' notitle
unset multiplot
