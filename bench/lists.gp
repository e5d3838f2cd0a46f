# The picture beside the table of scripts/bench: time of one GetLunList call
# and peak memory of the process against the list size, for the client
# library, raw xmlrpc-c and Python's xmlrpc.client, each from processes of its
# own. Called as
#   gnuplot -e "data='lists.dat'; out='lists.png'" lists.gp
# with the data that norvo_bench_table --plot-data writes.

set terminal pngcairo size 1400,560 font ",11"
set output out
set datafile missing "?"
set logscale xy
set grid
set key top left
set xlabel "LUNs in the list"
set format y "%g"
set multiplot layout 1,2 title "GetLunList: the client library, raw xmlrpc-c and Python's xmlrpc.client"

set title "time of one call"
set ylabel "ms"
plot data using 1:2 with linespoints lw 2 pt 7 title "ours", \
     data using 1:3 with linespoints lw 2 pt 5 title "raw xmlrpc-c", \
     data using 1:4 with linespoints lw 2 pt 9 title "Python"

set title "peak memory of the process (VmHWM)"
set ylabel "MiB"
plot data using 1:5 with linespoints lw 2 pt 7 title "ours", \
     data using 1:6 with linespoints lw 2 pt 5 title "raw xmlrpc-c", \
     data using 1:7 with linespoints lw 2 pt 9 title "Python"

unset multiplot
