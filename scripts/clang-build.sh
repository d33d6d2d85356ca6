#!/usr/bin/env bash
# Builds the whole suite with clang, every compiler warning an error, and the
# fuzz targets in a folder of their own: their libraries are compiled for the
# fuzzer, which the ordinary test programs cannot link.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DSUITE_WARNINGS_AS_ERRORS=ON)

cmake -S . -B build-clang "${clang[@]}"
cmake --build build-clang -j"$jobs"

cmake -S . -B build-clang-fuzz -G "Unix Makefiles" "${clang[@]}" -DXLS_FUZZ=ON -DQUORBIT_FUZZ=ON
mapfile -t fuzz_targets < <(cmake --build build-clang-fuzz --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*_fuzz\)$/\1/p')
if [ ${#fuzz_targets[@]} -eq 0 ]; then
  echo "No fuzz targets found" >&2
  exit 1
fi
echo "Fuzz targets: ${fuzz_targets[*]}"
cmake --build build-clang-fuzz -j"$jobs" --target "${fuzz_targets[@]}"
