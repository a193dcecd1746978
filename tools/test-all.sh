#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
#   1. installs the build dependencies that are missing (needs root or sudo);
#   2. configures and builds the Release build (assertions on) in build/;
#   3. builds the tree again with clang under AddressSanitizer and
#      UndefinedBehaviorSanitizer, instrumented for libFuzzer, in build-asan/,
#      and runs every test there;
#   4. fuzzes the readers of outside bytes (geometry blobs, shapefiles, ".rsi"
#      indexes, mission files, topology stores, SQLite stores) with libFuzzer
#      in that build, half a minute each (tools/fuzz.sh);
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

# One clang build serves the sanitizer tests and the fuzz targets: every
# library is compiled once, instrumented for libFuzzer and checked by
# AddressSanitizer and UndefinedBehaviorSanitizer, and every test program
# runs under them.
# Unoptimised with line tables only: the sanitizers check the same and
# report file:line frames, and the build costs far less than -O1 -g.
sanitize=1; fuzz=1
[[ "${VEL_SKIP_SANITIZERS:-0}" == 1 ]] && sanitize=0
[[ "${VEL_SKIP_FUZZ:-0}" == 1 ]] && fuzz=0
if (( sanitize || fuzz )); then
  tests=ON; (( sanitize )) || tests=OFF
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVEL_FUZZ=ON -DVEL_SANITIZED_TESTS_ONLY=OFF -DVEL_BUILD_TESTS=$tests \
    -DCGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE=TRUE \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only"
  cmake --build build-asan -j "$jobs"
fi

# intercept_tls_get_addr=0: the leak checker of this clang misreads the
# thread-local blocks of libraries loaded with dlopen (the data providers)
# under this glibc, and its stop-the-world thread then crashes at exit
# ("Tracer caught signal 11"), depending only on how memory happens to be laid
# out. Without the interception it does not read them; that could only report
# a block held from such storage as leaked, never hide a leak.
if (( sanitize )); then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if (( fuzz )); then
  # The runs write a lot: keep it in a file and show the line of each
  # target, or the end of the file when the run failed (the targets' own
  # logs are in build-asan/logs/).
  if ! VEL_FUZZ_BUILD_DIR=build-asan VEL_FUZZ_CONFIGURED=1 \
      bash tools/fuzz.sh "${VEL_FUZZ_SECONDS_EACH:-30}" > build-fuzz.log 2>&1; then
    tail -n 60 build-fuzz.log
    echo "fuzzing failed (see build-fuzz.log and build-asan/logs/)" >&2
    exit 1
  fi
  grep -E '^[A-Za-z]+Fuzz ' build-fuzz.log
fi

# The Release tests run last so that their summary closes the output.
ctest --test-dir build --output-on-failure -j "$jobs"
