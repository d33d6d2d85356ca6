#!/bin/sh
# Tabrix started with a big result file and "exit", against papaparse parsing
# the same file, in the same run. Usage:
#   compare.sh <build dir> [MB] [papaparse folder]
# The papaparse folder holds node_modules/papaparse (npm install papaparse in
# a folder of your own, outside the source tree); without it only Tabrix and
# the floor run.
set -e
build=${1:?build directory}
megabytes=${2:-100}
papaparse=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/bench.dde"
"$build/bench/tabrix_csv_bench" generate "$file" "$megabytes"
echo "file: $(wc -c < "$file") bytes, $(wc -l < "$file") lines"
"$build/bench/tabrix_csv_bench" floor "$file" 2>/dev/null
for run in 1 2 3; do
  env QT_QPA_PLATFORM=offscreen SUITE_RUNTIME_DIR="$work" /usr/bin/time -f "Tabrix with the file and exit: %e s, %M KB peak" \
    "$build/bin/Tabrix" "$file" exit 2>&1 | grep Tabrix
  if [ -n "$papaparse" ]; then
    NODE_PATH="$papaparse/node_modules" /usr/bin/time -f "node: %e s, %M KB peak" node "$here/papaparse-parse.js" "$file" 2>&1 | tail -2
  fi
done
