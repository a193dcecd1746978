#pragma once

// The GEOS reference of the width operators: an opening of each polygon
// (buffer -width/2, then +width/2); the wide side is the opening's
// intersection with the polygon, the thin side the difference.

#include "GeosPolygon.h"
#include "RealPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace BenchGeosOpening {

constexpr int kQuadrantSegments = 8;

// Opens every polygon at the width in each iteration. Counters: the
// polygons, and the polygons of positive area on the thin and wide sides.
inline void run(benchmark::State& state, const std::vector<BenchRealPolygons::OwnedPolygon>& polygons, double width)
{
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> inputs;
    for (const BenchRealPolygons::OwnedPolygon& polygon : polygons)
        inputs.push_back(BenchGeos::polygon(h, polygon.get()));
    std::size_t thin = 0;
    std::size_t wide = 0;
    for (auto _ : state) {
        thin = wide = 0;
        for (GEOSGeometry* input : inputs) {
            GEOSGeometry* shrunk = GEOSBuffer_r(h, input, -width / 2, kQuadrantSegments);
            GEOSGeometry* opened = GEOSBuffer_r(h, shrunk, width / 2, kQuadrantSegments);
            GEOSGeometry* widePart = GEOSIntersection_r(h, opened, input);
            GEOSGeometry* thinPart = GEOSDifference_r(h, input, widePart);
            wide += BenchGeos::areaMembers(h, widePart);
            thin += BenchGeos::areaMembers(h, thinPart);
            for (GEOSGeometry* made : {shrunk, opened, widePart, thinPart})
                GEOSGeom_destroy_r(h, made);
        }
    }
    for (GEOSGeometry* input : inputs)
        GEOSGeom_destroy_r(h, input);
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["thin"] = static_cast<double>(thin);
    state.counters["wide"] = static_cast<double>(wide);
}

} // namespace BenchGeosOpening
