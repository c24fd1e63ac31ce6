# Draws the whole array's full-energy efficiency against energy from a
# qelefficiency results file:
#   gnuplot -e "csv='efficiency.csv'; png='efficiency.png'" examples/plot-efficiency.gp
# Columns: name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high
# (error_low and error_high: distances from the efficiency down and up to the
# ends of its interval). Set efficiency_name to draw another efficiency.

if (!exists("csv")) csv = 'efficiency.csv'
if (!exists("png")) png = 'efficiency.png'
if (!exists("efficiency_name")) efficiency_name = 'FullEnergyVsEnergy'

if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {
    set terminal pngcairo size 1000,650 enhanced font 'sans,11'
} else {
    set terminal png size 1000,650
}
set output png

set datafile separator ','

set title 'Exogam full-energy efficiency, whole array'
set xlabel 'Energy (keV)'
set ylabel 'Full-energy efficiency'
set grid
set key top right
set yrange [0:*]

# A point is drawn for a row of the chosen efficiency over the whole array, with
# finite edges (the underflow and overflow rows have -inf or inf) and a value
# (an empty bin has none). Every other row gives NaN in every column, so that it
# neither draws nor stretches the axes. (A gnuplot function needs an argument;
# drawn() reads the current row through strcol.)
drawn(row) = strcol(1) eq efficiency_name && strcol(2) eq 'all' \
    && strcol(3) ne '-inf' && strcol(4) ne 'inf' && strcol(7) ne ''
only_drawn(value) = drawn(0) ? value : NaN

plot csv skip 1 using (only_drawn(($3 + $4) / 2)):(only_drawn($7)) \
        :(only_drawn($7 - $8)):(only_drawn($7 + $9)) \
    with yerrorbars pointtype 7 pointsize 0.6 linecolor rgb '#1f5fa8' \
    title 'efficiency (68.27 % Clopper-Pearson interval)'
