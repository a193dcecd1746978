#!/usr/bin/env bash
# Runs the bundled example mission files batch/examples/liechtenstein.xml
# (topology of real roads and land use, selection by field classes) and then
# batch/examples/contours.xml (contours traced from a DEM, selected by
# interval, short ones deleted):
#   1. on a machine without the build dependencies, installs them (needs root
#      or sudo) and configures the Release build in build/;
#   2. builds taskrunner and the data providers it loads (quick when they
#      are up to date; VEL_JOBS sets the number of parallel jobs, all cores
#      by default);
#   3. copies the example into build/example/ (a fresh copy each run, so the
#      checkout stays clean) and runs it there.
# The output layers land in build/example/out/, the batch log
# "地图综合日志.txt" in build/example/. Exit status: that of taskrunner.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ ! -f build/build.ninja ]]; then
  source tools/deps.sh
  vel_install_dependencies
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j "${VEL_JOBS:-$(nproc)}" --target taskrunner ShapeStore DbStore ScratchStore RasterStore

run=build/example
rm -rf "$run"
mkdir -p "$run"
cp -r batch/examples/liechtenstein batch/examples/liechtenstein.xml "$run"/
cp -r batch/examples/contours batch/examples/contours.xml "$run"/
status=0
(cd "$run" && "$root/build/bin/taskrunner" liechtenstein.xml) || status=$?
(cd "$run" && "$root/build/bin/taskrunner" contours.xml) || status=$?

echo
echo "Batch log ($run/地图综合日志.txt):"
cat "$run/地图综合日志.txt"
echo "Output layers in $run/out/:"
ls "$run/out" | grep '\.shp$' | sed 's/^/  /'
echo "Inspect one with, for example: ogrinfo -so $run/out/network_arc_vel.shp network_arc_vel"
exit "$status"
