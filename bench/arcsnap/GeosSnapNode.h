#pragma once

// The GEOS peer of the doubtful-position benches: lines snapped (GEOSSnap)
// onto their STRtree neighbours within a distance, then the whole set noded
// (GEOSNode), one timed round inside the caller's benchmark loop.

#include "../common/RoadTopology.h"
#include "ArcSnapGeosSteps.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace BenchRoads {

// One round: the lines made (untimed); every line, or with `snapOnly` the
// lines it marks, snapped onto its neighbours whose envelopes come within
// `distance` of its own (their union with `unionNeighbours`, else their
// collection); the set noded; the noded lines read into `noded` (untimed).
// False when GEOSNode gave up.
inline bool geosSnapAndNodeRound(benchmark::State& state, GEOSContextHandle_t h, const std::vector<Path>& lines,
                                 const std::vector<bool>& snapOnly, double distance, bool unionNeighbours,
                                 std::vector<Path>& noded)
{
    state.PauseTiming();
    std::vector<GEOSGeometry*> shapes;
    for (const Path& path : lines)
        shapes.push_back(ArcSnapBenchGeos::line(h, path));
    state.ResumeTiming();

    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < shapes.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, shapes[i], reinterpret_cast<void*>(i));
    std::vector<GEOSGeometry*> snapped;
    snapped.reserve(shapes.size());
    ArcSnapBenchGeos::Hits hits;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (!snapOnly.empty() && !snapOnly[i]) {
            snapped.push_back(GEOSGeom_clone_r(h, shapes[i]));
            continue;
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSGeom_getXMin_r(h, shapes[i], &x0);
        GEOSGeom_getYMin_r(h, shapes[i], &y0);
        GEOSGeom_getXMax_r(h, shapes[i], &x1);
        GEOSGeom_getYMax_r(h, shapes[i], &y1);
        GEOSGeometry* window =
            GEOSGeom_createRectangle_r(h, x0 - distance, y0 - distance, x1 + distance, y1 + distance);
        hits.found.clear();
        GEOSSTRtree_query_r(h, tree, window, ArcSnapBenchGeos::collect, &hits);
        GEOSGeom_destroy_r(h, window);
        std::vector<GEOSGeometry*> neighbours;
        for (std::size_t j : hits.found)
            if (j != i)
                neighbours.push_back(GEOSGeom_clone_r(h, shapes[j]));
        if (neighbours.empty()) {
            snapped.push_back(GEOSGeom_clone_r(h, shapes[i]));
            continue;
        }
        GEOSGeometry* around = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, neighbours.data(),
                                                           static_cast<unsigned>(neighbours.size()));
        GEOSGeometry* joined = unionNeighbours ? GEOSUnaryUnion_r(h, around) : nullptr;
        GEOSGeometry* onto = unionNeighbours ? joined : around;
        GEOSGeometry* moved = onto != nullptr ? GEOSSnap_r(h, shapes[i], onto, distance) : nullptr;
        snapped.push_back(moved != nullptr ? moved : GEOSGeom_clone_r(h, shapes[i]));
        GEOSGeom_destroy_r(h, joined);
        GEOSGeom_destroy_r(h, around);
    }
    GEOSSTRtree_destroy_r(h, tree);
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, snapped.data(), static_cast<unsigned>(snapped.size()));
    GEOSGeometry* result = GEOSNode_r(h, all);

    state.PauseTiming();
    noded = ArcSnapBenchGeos::lines(h, result);
    const bool failed = result == nullptr;
    GEOSGeom_destroy_r(h, result);
    GEOSGeom_destroy_r(h, all);
    for (GEOSGeometry* shape : shapes)
        GEOSGeom_destroy_r(h, shape);
    state.ResumeTiming();
    return !failed;
}

} // namespace BenchRoads
