#!/usr/bin/env bash
# Builds the server program and its attack bench in Release, runs every
# attack once at its full size, one after the other, and prints what each
# cost the server and a genuine client as one table (each run's whole report
# and all the server wrote are kept in the build's server-attacks directory).
#
#   instrument-server/bench/run-server-attacks.sh [build-dir] [mode...]
#
# Run it pinned to the cores that are free (taskset -c 2-7 ...). The
# paired-streams attack makes the server hold up to about a gigabyte.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}
shift || true
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(pairing wrong-answers slow-links paired-streams commands datagrams)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" -j4 --target instrument-server instrument_attack_bench >/dev/null || exit 1

logs="$build/server-attacks"
mkdir -p "$logs"
rows=()
for mode in "${modes[@]}"; do
  echo "== $mode" >&2
  "$build/bench/instrument_attack_bench" "$mode" --log "$logs/$mode-server.log" >"$logs/$mode.txt" 2>&1
  status=$?
  grep -v '^|' "$logs/$mode.txt" >&2
  row=$(grep '^|' "$logs/$mode.txt" | tail -n 1)
  [ -n "$row" ] || row="| $mode: no result (exit $status), see $logs/$mode.txt"
  rows+=("$row")
done

echo
printf '| %-14s | %-18s | %-9s | %5s | %6s | %6s | %6s | %4s | %8s |\n' attack "client during" after idle peak "at end" "+30 s" "CPU%" "log B/s"
echo "|----------------|--------------------|-----------|-------|--------|--------|--------|------|----------|"
printf '%s\n' "${rows[@]}"
echo "(resident memory of the server in MiB; CPU% of one core over the flood; log bytes a second before the genuine client came)"
