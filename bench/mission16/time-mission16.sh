#!/bin/sh
# Times mission 16 as whole processes of the batch runner on the inputs of
# Mission16Bench (Liechtenstein land use and buildings, 25 shifted copies
# and the 16 copies of the town-sized input), with peak memory:
#   bench/mission16/time-mission16.sh [BUILD_DIR] [RUNS]
# Uses hyperfine when it is installed, else /usr/bin/time.
set -e
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/mission16-time-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bin/Mission16Bench" --write-inputs="$work"
# The batch runner writes its log into the working folder.
cd "$work"
for mission in one_sqlite one_shp one_shp_arcs grid_sqlite grid_shp grid_shp_arcs town_sqlite town_shp town_shp_arcs; do
    file="$work/mission_$mission.xml"
    out="$work/out_$mission"
    if command -v hyperfine >/dev/null 2>&1; then
        hyperfine -r "$runs" -i -p "rm -rf '$out'" -n "$mission" "'$build/bin/taskrunner' '$file'"
    else
        i=0
        while [ "$i" -lt "$runs" ]; do
            rm -rf "$out"
            /usr/bin/time -f "$mission: %e s wall, %U s user, %S s system, %M KiB peak" \
                "$build/bin/taskrunner" "$file" >/dev/null || echo "$mission: the mission failed"
            i=$((i + 1))
        done
    fi
done
