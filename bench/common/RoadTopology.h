#pragma once

// Line sets (plain vertex lists) turned into topologies, counted, and noded
// by GEOS as the reference for one pass over the same lines, for the
// network and arc-editing benchmarks.

#include "TiledRoads.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace BenchRoads {

struct TopologyRelease {
    void operator()(Vel::Algorithm::Topology* t) const { Vel::Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Vel::Algorithm::Topology, TopologyRelease> TopologyPtr;

// One arc per line, built with the arc clean-up steps and, with `faces`,
// the faces as well.
inline TopologyPtr buildTopology(const std::vector<Path>& lines, bool faces = true)
{
    using Vel::Geometries::Point;
    TopologyPtr topology(Vel::Algorithm::Topology::createTopology());
    int id = 0;
    for (const Path& path : lines) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : path)
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup |
                                  (faces ? Vel::Algorithm::kStepFaces : std::uint16_t(0)));
    return topology;
}

inline std::size_t liveArcs(Vel::Algorithm::Topology& topology)
{
    std::size_t count = 0;
    for (const Vel::Algorithm::TopoArc* arc : topology.getTopoArcs())
        count += arc != nullptr;
    return count;
}

inline void geosMessage(const char*, ...) {}

// GEOSNode_r of the lines as one multi-line, timed; the count of noded
// lines goes to the "nodedLines" counter.
inline void runGeosNode(benchmark::State& state, const std::vector<Path>& lines)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosMessage);
    GEOSContext_setErrorHandler_r(h, geosMessage);
    std::vector<GEOSGeometry*> parts;
    for (const Path& path : lines) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(path.size()), 2);
        for (unsigned i = 0; i < path.size(); ++i)
            GEOSCoordSeq_setXY_r(h, sequence, i, path[i].getX(), path[i].getY());
        parts.push_back(GEOSGeom_createLineString_r(h, sequence));
    }
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    int noded = 0;
    for (auto _ : state) {
        GEOSGeometry* result = GEOSNode_r(h, collection);
        noded = result == nullptr ? -1 : GEOSGetNumGeometries_r(h, result);
        GEOSGeom_destroy_r(h, result);
    }
    state.counters["nodedLines"] = noded;
    GEOSGeom_destroy_r(h, collection);
    GEOS_finish_r(h);
}

} // namespace BenchRoads
