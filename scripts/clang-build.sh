#!/usr/bin/env bash
# Compiles the whole suite with clang, every compiler warning an error, and
# builds the fuzz targets in a folder of their own: their libraries are
# compiled for the fuzzer, which the ordinary programs cannot link.
# The warnings live in the object files, so the first folder compiles every
# object file and links only what must be built first (the build's tools,
# the programs that tests start); the test build (scripts/test.sh) links and
# runs everything.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
# No debug information: nothing here is run or debugged, and the warnings do
# not depend on it.
clang=(-G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
  -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= -DSUITE_WARNINGS_AS_ERRORS=ON)

# configure <folder> <options...>: a folder left by the former layout of this
# pass (Makefiles) is set up anew.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" "${clang[@]}" "$@"
}

configure build-clang -DXLS_FUZZ=OFF -DQUORBIT_FUZZ=OFF
mapfile -t objects < <(ninja -C build-clang -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p')
if [ ${#objects[@]} -eq 0 ]; then
  echo "No object files found" >&2
  exit 1
fi
echo "Compiling ${#objects[@]} object files"
ninja -C build-clang -j"$jobs" "${objects[@]}"

configure build-clang-fuzz -DXLS_FUZZ=ON -DQUORBIT_FUZZ=ON
mapfile -t fuzz_targets < <(ninja -C build-clang-fuzz -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): phony$/\1/p' | grep -v '^cmake_')
if [ ${#fuzz_targets[@]} -eq 0 ]; then
  echo "No fuzz targets found" >&2
  exit 1
fi
echo "Fuzz targets: ${fuzz_targets[*]}"
ninja -C build-clang-fuzz -j"$jobs" "${fuzz_targets[@]}"
