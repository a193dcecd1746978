#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
#   1. installs the build dependencies that are missing (needs root or sudo);
#   2. configures and builds the Release build (assertions on) in build/;
#   3. builds the lower libraries again under AddressSanitizer and
#      UndefinedBehaviorSanitizer in build-asan/ and runs their tests;
#   4. fuzzes the readers of outside bytes (geometry blobs, shapefiles, ".rsi"
#      indexes, mission files, topology stores, SQLite stores) with libFuzzer,
#      half a minute each (tools/fuzz.sh);
#   5. runs every Release test.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/deps.sh
vel_install_dependencies --with-fuzzer

jobs=$(nproc)
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths relative to the checkout, so that fresh clones in other folders reuse
# the compiler cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

if [[ "${VEL_SKIP_SANITIZERS:-0}" != 1 ]]; then
  # Unoptimised with line tables only: the sanitizers check the same and
  # report file:line frames, and the build costs less than half of -O1 -g.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVEL_SANITIZE=ON -DVEL_LOWER_ONLY=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if [[ "${VEL_SKIP_FUZZ:-0}" != 1 ]]; then
  # The build and the runs write a lot: keep it in a file and show the line
  # of each target, or the end of the file when the run failed (the targets'
  # own logs are in build-fuzz/logs/).
  if ! bash tools/fuzz.sh "${VEL_FUZZ_SECONDS_EACH:-30}" > build-fuzz.log 2>&1; then
    tail -n 60 build-fuzz.log
    echo "fuzzing failed (see build-fuzz.log and build-fuzz/logs/)" >&2
    exit 1
  fi
  grep -E '^[A-Za-z]+Fuzz ' build-fuzz.log
fi

# The Release tests run last so that their summary closes the output.
ctest --test-dir build --output-on-failure -j "$jobs"
