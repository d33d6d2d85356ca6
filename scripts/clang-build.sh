#!/usr/bin/env bash
# Compiles the whole suite with clang, every compiler warning an error, and
# links the fuzz targets, in one build folder. The libraries the fuzz targets
# use are compiled for the fuzzer there, which the ordinary programs cannot
# link: so every object file of the suite is compiled (the warnings live
# there) and only the fuzz targets are linked. The test build
# (scripts/test.sh) links and runs everything else.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
dir=build-clang
# A folder left by the former layout of this pass (Makefiles) is set up anew.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
# No debug information: nothing here is run or debugged, and the warnings do
# not depend on it.
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= -DSUITE_WARNINGS_AS_ERRORS=ON -DXLS_FUZZ=ON -DQUORBIT_FUZZ=ON

targets=$(ninja -C "$dir" -t targets all)
mapfile -t objects < <(sed -n 's/^\([^:]*\.o\): .*/\1/p' <<<"$targets")
mapfile -t fuzz_targets < <(sed -n 's/^\([A-Za-z0-9_]*_fuzz\): phony$/\1/p' <<<"$targets" | grep -v '^cmake_')
if [ ${#objects[@]} -eq 0 ] || [ ${#fuzz_targets[@]} -eq 0 ]; then
  echo "No object files or no fuzz targets found" >&2
  exit 1
fi
echo "Compiling ${#objects[@]} object files; fuzz targets: ${fuzz_targets[*]}"
ninja -C "$dir" -j"$jobs" "${objects[@]}" "${fuzz_targets[@]}"
