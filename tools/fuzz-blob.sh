#!/usr/bin/env bash
# Fuzzes the geometry blob reader with libFuzzer for a number of seconds:
#   tools/fuzz-blob.sh [seconds]        (default 60)
# Configures a separate clang build of the blob codec and the geometry model
# in build-fuzz/ (VEL_FUZZ_BUILD_DIR to change it), writes a seed corpus of one
# blob per geometry type, and runs the target under AddressSanitizer and
# UndefinedBehaviorSanitizer. A crash leaves its input in the build folder and
# makes the script fail. Needs clang and its libFuzzer runtime (Debian:
# clang, libclang-rt-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${VEL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${VEL_FUZZ_JOBS:-3}

if ! command -v clang++ >/dev/null; then
  echo "fuzz-blob: clang++ not found (apt-get install clang libclang-rt-dev)" >&2
  exit 2
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CXX=clang++ cmake -S store/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

corpus="$build/corpus"
mkdir -p "$corpus"
"$build/GeometryBlobSeeds" "$corpus"

"$build/GeometryBlobFuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/" "$corpus"
