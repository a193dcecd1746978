#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer:
#   tools/fuzz.sh [seconds each]    (default VEL_FUZZ_SECONDS_EACH, else 30)
# Configures a clang build of the tree in build-fuzz/ (VEL_FUZZ_BUILD_DIR to
# change it) with every library instrumented for libFuzzer and checked by
# AddressSanitizer and UndefinedBehaviorSanitizer (VEL_FUZZ=ON), builds the
# fuzz targets and their seed writers only, adds the seeds to each target's
# corpus (build-fuzz/corpus/<target>/, kept between runs) and runs every
# target in turn. Each run's output goes to build-fuzz/logs/<target>.log; the
# script prints one line per target. A crash, a leak, a time-out or a memory
# blow-up leaves its input as build-fuzz/artifacts/<target>-<kind>-<hash>,
# and the script fails after the last target, naming the inputs.
# VEL_FUZZ_TARGETS (space-separated) runs a subset. Needs clang and its
# libFuzzer runtime (Debian: clang, libclang-rt-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${VEL_FUZZ_SECONDS_EACH:-30}}
build=${VEL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${VEL_FUZZ_JOBS:-$(nproc)}
data=${VEL_SHARED_DATA_DIR:-$PWD/../shared/data}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (apt-get install clang libclang-rt-dev)" >&2
  exit 2
fi

# Target, then its libFuzzer options. Inputs are capped at a size that holds
# the seeds; the mission targets close standard output, where a mission file
# may send its log.
targets=(
  "GeometryBlobFuzz -max_len=4096"
  "ShapeLayerFuzz -max_len=65536"
  "RsiIndexFuzz -max_len=16384"
  "MissionFileFuzz -max_len=8192 -close_fd_mask=1"
  "MissionCipherFuzz -max_len=8192 -close_fd_mask=1"
  "TopologyListFuzz -max_len=4096"
  "TopologyImportFuzz -max_len=65536"
  "SqliteStoreFuzz -max_len=65536"
  "GeoPackageBlobFuzz -max_len=4096"
  "SymbolStreamFuzz -max_len=8192"
  "LevelTreeFileFuzz -max_len=16384"
)
seeders=(GeometryBlobSeeds ShapeSeeds MissionSeeds TopologySeeds SqliteSeeds SymbolStreamSeeds LevelTreeSeeds)
if [[ -n "${VEL_FUZZ_TARGETS:-}" ]]; then
  wanted=" $VEL_FUZZ_TARGETS "
  selected=()
  for entry in "${targets[@]}"; do
    [[ "$wanted" == *" ${entry%% *} "* ]] && selected+=("$entry")
  done
  targets=("${selected[@]}")
fi

# An older build folder of the blob target alone was configured from
# store/fuzz: start its configuration afresh and keep its corpus.
if [[ "${VEL_FUZZ_CONFIGURED:-0}" != 1 && -f "$build/CMakeCache.txt" ]] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if compgen -G "$build/corpus/*" >/dev/null && [[ ! -d "$build/corpus/GeometryBlobFuzz" ]]; then
  mkdir -p "$build/corpus/GeometryBlobFuzz"
  find "$build/corpus" -maxdepth 1 -type f -exec mv -t "$build/corpus/GeometryBlobFuzz" {} +
fi

# Optimised a little, with line tables for the reports, and no tests. With
# VEL_FUZZ_CONFIGURED=1 the build folder is one configured already with
# VEL_FUZZ=ON (tools/test-all.sh shares its sanitizer build): it is kept as it
# is.
if [[ "${VEL_FUZZ_CONFIGURED:-0}" != 1 ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVEL_FUZZ=ON -DVEL_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE=TRUE -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" >/dev/null
elif ! grep -qx 'VEL_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "fuzz: $build is not a build configured with VEL_FUZZ=ON" >&2
  exit 2
fi
names=()
for entry in "${targets[@]}"; do names+=("${entry%% *}"); done
cmake --build "$build" -j "$jobs" --target "${names[@]}" "${seeders[@]}"

# Absolute: the mission targets run in a scratch folder of their own.
root=$(cd "$build" && pwd)
corpus="$root/corpus"
logs="$root/logs"
artifacts="$root/artifacts"
mkdir -p "$corpus" "$logs" "$artifacts"
# Dynamic thread-local blocks are not intercepted, as in tools/test-all.sh:
# this clang's leak checker misreads those of the providers loaded with dlopen.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for seeder in "${seeders[@]}"; do
  "$build/bin/$seeder" "$corpus" "$data" >"$logs/$seeder.log" 2>&1 || {
    cat "$logs/$seeder.log" >&2
    echo "fuzz: $seeder failed" >&2
    exit 1
  }
done

failed=()
for entry in "${targets[@]}"; do
  read -r name options <<<"$entry"
  mkdir -p "$corpus/$name"
  log="$logs/$name.log"
  # shellcheck disable=SC2086
  if "$build/bin/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 $options \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus/$name" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$name")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -E 's/^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+//')
  printf '%-20s %-6s %s runs; %s\n' "$name" "$status" "${runs:-?}" "${last:-no statistics}"
  if [[ $status == FAILED ]]; then
    grep -E 'ERROR: |SUMMARY: |runtime error|Test unit written to' "$log" | head -n 6 | sed 's/^/    /'
  fi
done

if (( ${#failed[@]} > 0 )); then
  echo "fuzz: ${failed[*]} failed; logs in $logs, inputs in $artifacts" >&2
  exit 1
fi
