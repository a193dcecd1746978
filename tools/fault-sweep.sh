#!/bin/sh
# Kills a staged commit at every one of its steps (flush, journal write,
# rename, deletion, transaction commit) and, after each, the recovery at
# every one of its steps, then checks that the next clean-up leaves the old
# or the new outputs complete and nothing temporary.
#
#   tools/fault-sweep.sh [build folder]        (default: build)
set -eu
build=${1:-build}
binary="$build/bin/StoreToolsTests"
if [ ! -x "$binary" ]; then
    echo "fault-sweep: $binary is not built (cmake --build $build --target StoreToolsTests)" >&2
    exit 2
fi
VEL_FAULT_SWEEP=all exec "$binary" --gtest_filter='StagedOutputTest.KilledCommitLeavesTheOldOrTheNewOutputs'
