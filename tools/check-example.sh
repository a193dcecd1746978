#!/usr/bin/env bash
# Checks the outputs of tools/run-example.sh as a cartographer looks at a
# map, without drawing it, and prints the counts:
#   - the contours traced from the DEM (out/hills_c25): pairs of lines that
#     cross or touch, lines that cross themselves, ends of open lines that
#     stop inside the DEM (more than one cell from its border and from
#     no-data), and each level's length beside gdal_contour at the same
#     levels;
#   - the polygon outputs (block outlines, simplified buildings, merged and
#     simplified land use): outlines that GEOS finds invalid, rings of fewer
#     than 4 points (3 distinct corners) or under 1e-6 m2, and for the block
#     outlines the buildings they do not cover.
#   tools/check-example.sh [RUN_FOLDER]
# RUN_FOLDER is where the example ran (build/example by default). Needs
# ogrinfo, gdalinfo, gdal_translate and gdal_contour (Debian package
# gdal-bin, with SpatiaLite). Exit status 1 when a count that must be 0 is
# not, or a level's length is more than 10 % off gdal_contour's.
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-build/example}
out=$run/out
for tool in ogrinfo gdalinfo gdal_translate gdal_contour; do
  command -v "$tool" >/dev/null || { echo "$tool (Debian package gdal-bin) is not installed" >&2; exit 2; }
done
[[ -f $out/hills_c25.shp && -f $out/building_blocks.shp ]] || {
  echo "no example outputs in $out: run tools/run-example.sh first" >&2
  exit 2
}
work=$(mktemp -d "${TMPDIR:-/tmp}/check-example-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# One number from an SQLite-dialect query over a shapefile.
number() { # FILE SQL
  # GEOS's warnings about the invalid geometries counted go to stderr.
  ogrinfo -ro -q -dialect sqlite -sql "$2" "$1" 2>/dev/null | sed -n 's/^ *[^=]* = //p' | head -n 1
}
must_be_zero() { # LABEL VALUE
  printf '  %-58s %s\n' "$1" "$2"
  if [[ $2 != 0 ]]; then status=1; fi
}

# ---- Contours ------------------------------------------------------------
dem=$run/contours/hills.tif
contours=$out/hills_c25.shp
read -r columns rows < <(gdalinfo "$dem" | sed -n 's/^Size is \([0-9]*\), \([0-9]*\)/\1 \2/p')
read -r x0 y0 < <(gdalinfo "$dem" | sed -n 's/^Origin = (\([^,]*\),\([^)]*\))/\1 \2/p')
read -r cw ch < <(gdalinfo "$dem" | sed -n 's/^Pixel Size = (\([^,]*\),\([^)]*\))/\1 \2/p')
nodata=$(gdalinfo "$dem" | sed -n 's/^ *NoData Value=//p')
# The nodes (sample centres) of the grid, and the no-data ones as points.
read -r minx maxx miny maxy < <(awk -v x0="$x0" -v y0="$y0" -v cw="$cw" -v ch="$ch" -v c="$columns" -v r="$rows" \
  'BEGIN { h = ch < 0 ? -ch : ch; printf "%.10f %.10f %.10f %.10f\n", x0 + cw / 2, x0 + (c - 0.5) * cw, y0 - (r - 0.5) * h, y0 - h / 2 }')
cell=$(awk -v cw="$cw" -v ch="$ch" 'BEGIN { h = ch < 0 ? -ch : ch; printf "%.10f\n", (cw > h ? cw : h) * 1.000001 }')
{
  echo "x,y"
  if [[ -n $nodata ]]; then
    gdal_translate -q -of XYZ "$dem" "$work/nodes.xyz"
    awk -v nd="$nodata" '$3 == nd { print $1 "," $2 }' "$work/nodes.xyz"
  fi
} > "$work/nodata.csv"

echo "Contours ($contours):"
lines=$(number "$contours" "SELECT count(*) FROM hills_c25")
echo "  lines                                                      $lines"
read -r meeting levels_meeting < <(ogrinfo -ro -q -dialect sqlite -sql \
  "SELECT count(*) AS n, coalesce(sum(a.height <> b.height), 0) AS m FROM hills_c25 a JOIN hills_c25 b
   ON a.rowid < b.rowid AND MbrIntersects(a.geometry, b.geometry) AND ST_Intersects(a.geometry, b.geometry)" \
  "$contours" 2>/dev/null | sed -n 's/^ *[nm] (Integer) = //p' | paste -s -d ' ')
must_be_zero "pairs of lines that cross or touch (GEOS)" "$meeting"
must_be_zero "of them of two levels" "$levels_meeting"
must_be_zero "lines that cross or touch themselves" "$(number "$contours" \
  "SELECT count(*) FROM hills_c25 WHERE NOT ST_IsSimple(geometry)")"
must_be_zero "open-line ends inside the DEM (beyond a cell of its edge)" "$(number "$contours" \
  "WITH ends AS (SELECT ST_X(ST_StartPoint(geometry)) AS x, ST_Y(ST_StartPoint(geometry)) AS y FROM hills_c25
                 WHERE NOT ST_IsClosed(geometry)
                 UNION ALL SELECT ST_X(ST_EndPoint(geometry)), ST_Y(ST_EndPoint(geometry)) FROM hills_c25
                 WHERE NOT ST_IsClosed(geometry))
   SELECT count(*) FROM ends
   WHERE x > $minx + $cell AND x < $maxx - $cell AND y > $miny + $cell AND y < $maxy - $cell
     AND NOT EXISTS (SELECT 1 FROM '$work/nodata.csv'.nodata n
                     WHERE abs(CAST(n.x AS REAL) - ends.x) <= $cell AND abs(CAST(n.y AS REAL) - ends.y) <= $cell)")"

# Each level's length beside gdal_contour's at the same levels.
levels=$(ogrinfo -ro -q -dialect sqlite -sql "SELECT DISTINCT height FROM hills_c25 ORDER BY height" "$contours" |
  sed -n 's/^ *height (Real) = //p' | tr '\n' ' ')
gdal_contour -q -a height -fl $levels "$dem" "$work/gdal.shp"
lengths() { # FILE LAYER
  ogrinfo -ro -q -dialect sqlite -sql "SELECT height, sum(ST_Length(geometry)) AS l FROM $2 GROUP BY height" "$1" |
    awk '/height \(Real\)/ { h = $NF } / l \(Real\)/ { print h, $NF }'
}
lengths "$contours" hills_c25 | sort -g > "$work/ours.txt"
lengths "$work/gdal.shp" gdal | sort -g > "$work/gdal.txt"
worst=$(join "$work/ours.txt" "$work/gdal.txt" | awk '
  { r = $2 / $3; d = r > 1 ? r - 1 : 1 - r; if (d > worst) { worst = d; level = $1; ratio = r } }
  END { printf "%.3f %s\n", ratio == "" ? 1 : ratio, level == "" ? "-" : level }')
read -r ratio level <<< "$worst"
printf '  %-58s %s\n' "length beside gdal_contour, farthest level (ours/theirs)" "$ratio (level $level)"
if awk -v r="$ratio" 'BEGIN { exit !(r < 0.9 || r > 1.1) }'; then status=1; fi

# ---- Polygon outputs -----------------------------------------------------
rings_sql() { # LAYER
  echo "WITH RECURSIVE parts(g, i) AS (SELECT geometry, 1 FROM $1
                                     UNION ALL SELECT g, i + 1 FROM parts WHERE i < ST_NumGeometries(g)),
    polygons(p, j) AS (SELECT ST_GeometryN(g, i), 0 FROM parts
                       UNION ALL SELECT p, j + 1 FROM polygons WHERE j < ST_NumInteriorRing(p)),
    rings AS (SELECT CASE WHEN j = 0 THEN ST_ExteriorRing(p) ELSE ST_InteriorRingN(p, j) END AS r FROM polygons)
    SELECT count(*) FROM rings WHERE ST_NPoints(RemoveRepeatedPoints(r)) < 4 OR ST_Area(ST_MakePolygon(r)) < 1e-6"
}
for layer in building_blocks buildings_simplified landuse_merged landuse_simplified; do
  file=$out/$layer.shp
  [[ -f $file ]] || continue
  echo "$layer ($file):"
  echo "  outlines                                                   $(number "$file" "SELECT count(*) FROM $layer")"
  invalid=$(number "$file" "SELECT count(*) FROM $layer WHERE NOT ST_IsValid(geometry)")
  if [[ $layer == landuse_simplified ]]; then
    # Douglas-Peucker (mission 7, method 12) may leave a ring crossing
    # itself: told, not counted.
    printf '  %-58s %s\n' "invalid by GEOS (a simplified ring may cross itself)" "$invalid"
  else
    must_be_zero "invalid by GEOS" "$invalid"
  fi
  must_be_zero "rings of fewer than 4 points or under 1e-6 m2" "$(number "$file" "$(rings_sql "$layer")")"
done
blocks=$run/liechtenstein/buildings_blocks.shp
if [[ -f $blocks ]]; then
  must_be_zero "buildings that their block's outline does not cover" "$(number "$blocks" \
    "SELECT count(*) FROM buildings_blocks b JOIN '$out/building_blocks.shp'.building_blocks o ON b.block = o.block
     WHERE NOT ST_Covers(o.geometry, b.geometry) AND ST_Area(ST_Difference(b.geometry, o.geometry)) > 1e-6")"
fi
exit "$status"
