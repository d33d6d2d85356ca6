#!/bin/sh
# Tabrix started and ended at once ("exit"), against a plain Qt window with a
# menu, a status bar and a table started the same way, alternately, on the
# offscreen platform. Usage: start-bench.sh <build dir> [runs]
# Where valgrind is installed, the instructions each executes (callgrind, all
# threads) are counted too: a figure that a busy machine does not move.
set -e
build=${1:?build directory}
runs=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SUITE_RUNTIME_DIR="$work"
now() { date +%s%N; }
: > "$work/tabrix"
: > "$work/plain"
i=0
while [ "$i" -lt "$runs" ]; do
  t0=$(now); "$build/bin/Tabrix" exit > /dev/null 2>&1; t1=$(now)
  "$build/bench/tabrix_trivial_window" exit > /dev/null 2>&1; t2=$(now)
  echo $(( (t1 - t0) / 1000 )) >> "$work/tabrix"
  echo $(( (t2 - t1) / 1000 )) >> "$work/plain"
  i=$((i + 1))
done
median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
tabrix=$(median "$work/tabrix")
plain=$(median "$work/plain")
echo "start to first window and exit, median of $runs alternate runs:"
echo "  Tabrix       $((tabrix / 1000)) ms"
echo "  plain window $((plain / 1000)) ms"
awk -v a="$tabrix" -v b="$plain" 'BEGIN { printf "  ratio        %.2f\n", a / b }'
if command -v valgrind > /dev/null 2>&1; then
  count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | awk '/Collected :/ { print $NF }'; }
  tabrixIr=$(count "$build/bin/Tabrix" exit)
  plainIr=$(count "$build/bench/tabrix_trivial_window" exit)
  echo "instructions executed (callgrind):"
  echo "  Tabrix       $tabrixIr"
  echo "  plain window $plainIr"
  awk -v a="$tabrixIr" -v b="$plainIr" 'BEGIN { printf "  ratio        %.2f\n", a / b }'
fi
