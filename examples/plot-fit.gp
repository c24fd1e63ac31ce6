# Draws a qelfit curve with its 68 % band over the fitted points, on log-log
# axes, with a panel of the bins' deviance residuals beneath, to a PNG:
#   qelfit efficiency.csv -e FullEnergyVsEnergy --curve curve.csv --residuals residuals.csv
#   gnuplot -e "curve='curve.csv'; residuals='residuals.csv'; png='fit.png'" examples/plot-fit.gp
# Variables (set them with -e before the script):
#   curve      qelfit's --curve file: x,efficiency,error,low,high      (curve.csv)
#   residuals  qelfit's --residuals file: bin_low,bin_high,x,total,passed,
#              efficiency,error_low,error_high,fitted,residual         (residuals.csv)
#   png        the picture to write                                    (fit.png)
#   x_label    the x axis title                                        (Energy (keV))
#   title      the plot's title                                        (Efficiency fit)

if (!exists("curve")) curve = 'curve.csv'
if (!exists("residuals")) residuals = 'residuals.csv'
if (!exists("png")) png = 'fit.png'
if (!exists("x_label")) x_label = 'Energy (keV)'
if (!exists("title")) title = 'Efficiency fit'

set datafile separator ','
# Log axes need positive values: a bin without passed entries (efficiency 0)
# is left out of the top panel.
positive(v) = v > 0 ? v : NaN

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
set logscale x
set xrange [x_low > 0 ? x_low : 1 : x_high]
set grid
set lmargin 12
set rmargin 4

# The curve, its band and the points.
set origin 0, 0.3
set size 1, 0.7
set tmargin 2
set bmargin 0
set format x ''
set logscale y
set format y '%g'
set ylabel 'Efficiency'
set title title noenhanced
set key top right
plot curve skip 1 using 1:(positive($4)):(positive($5)) with filledcurves \
        fillcolor rgb '#bcd7f0' fillstyle solid 0.8 noborder title '68 % band', \
     curve skip 1 using 1:(positive($2)) with lines linecolor rgb '#1f5fa8' linewidth 2 \
        title 'fitted curve', \
     residuals skip 1 using 3:(positive($6)):(positive($6 - $7)):(positive($6 + $8)) \
        with yerrorbars pointtype 7 pointsize 0.5 linecolor rgb 'black' \
        title 'bins (68.27 % Clopper-Pearson interval)'

# The deviance residuals.
set origin 0, 0
set size 1, 0.3
set tmargin 0
set bmargin 4
set format x '%g'
unset logscale y
unset title
set xlabel x_label noenhanced
set ylabel 'deviance residual'
set yrange [*:*]
set ytics 1
set key off
plot 0 with lines linecolor rgb 'gray' notitle, \
     residuals skip 1 using 3:10 with impulses linecolor rgb '#1f5fa8' notitle, \
     residuals skip 1 using 3:10 with points pointtype 7 pointsize 0.5 linecolor rgb 'black' notitle
unset multiplot
