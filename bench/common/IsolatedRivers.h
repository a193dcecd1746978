#pragma once

// Inputs and the plain peer of the isolated-river benches. The lines carry
// layer 1 when they restrict (the Rhine, its riverbanks and the canals of
// the Liechtenstein waterways) and 0 when they are streams. The peer finds
// the connected components by union-find over the arcs' end nodes and, for
// every dangling node of a component that reaches no restrict arc, the
// nearest restrict arc within the search distance from a GEOS STRtree.
// Needs support/ShapeLayerReader.h of the carto kernel tests on the include
// path.

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <geos_c.h>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace BenchIsolated {

struct Line {
    std::vector<Vel::Geometries::Point> points;
    int layer;
};

// The Liechtenstein waterways in a side x side grid of copies; empty when
// the data is missing.
inline std::vector<Line> waterwayTiles(int side)
{
    using Vel::Geometries::Point;
    std::vector<Line> out;
    Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return out;
    std::vector<Line> one;
    Vel::Geometries::Envelope extent;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string kind = layer.text(i, "waterway");
        int id = -1;
        if (kind == "river" || kind == "riverbank" || kind == "canal")
            id = 1;
        else if (kind == "stream" || kind == "drain" || kind == "ditch")
            id = 0;
        if (id < 0)
            continue;
        for (const Vel::KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
            Line copy{{line->begin(), line->end()}, id};
            for (const Point& p : copy.points)
                extent.expandToInclude(p);
            one.push_back(copy);
        }
    }
    const double dx = extent.getWidth() + 1000;
    const double dy = extent.getMaxY() - extent.getMinY() + 1000;
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col)
            for (const Line& line : one) {
                Line moved = line;
                for (Point& p : moved.points)
                    p = Point(p.getX() + col * dx, p.getY() + row * dy);
                out.push_back(moved);
            }
    return out;
}

// A new topology of the lines, ids in their order, arcs cleaned up; the
// caller destroys it.
inline Vel::Algorithm::Topology* linesTopology(const std::vector<Line>& lines)
{
    Vel::Algorithm::Topology* topology = Vel::Algorithm::Topology::createTopology();
    int id = 0;
    for (const Line& line : lines) {
        Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
        for (const Vel::Geometries::Point& p : line.points)
            points.push_back(p);
        Vel::Geometries::LineString* geometry = Vel::Geometries::GeometryFactory::createLineString(points);
        topology->addGeometry(geometry, id++, line.layer, 0, -1);
        Vel::Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
    return topology;
}

struct UnionFind {
    std::vector<std::size_t> parent;
    std::size_t find(std::size_t i)
    {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
};

struct NearestQuery {
    GEOSContextHandle_t handle;
    const GEOSGeometry* point;
    double best;
    int found;
};

// The restrict arcs (layer 1) of the arcs as GEOS lines of the handle; the
// caller destroys them.
inline std::vector<GEOSGeometry*> restrictLines(GEOSContextHandle_t handle,
                                                const std::vector<Vel::Algorithm::TopoArc*>& arcs)
{
    std::vector<GEOSGeometry*> lines;
    for (Vel::Algorithm::TopoArc* arc : arcs) {
        if (arc->getLayerID() != 1)
            continue;
        const Vel::Geometries::LineString* line = arc->getLineString();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(handle, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::uint64_t k = 0; k < line->getPointsCount(); ++k)
            GEOSCoordSeq_setXY_r(handle, seq, static_cast<unsigned>(k), line->getPoint(k).getX(),
                                 line->getPoint(k).getY());
        lines.push_back(GEOSGeom_createLineString_r(handle, seq));
    }
    return lines;
}

// The peer's run: the dangling ends of components that reach no restrict
// arc and find one within distance.
inline std::size_t peerReached(GEOSContextHandle_t handle, const std::vector<Vel::Algorithm::TopoArc*>& arcs,
                               const std::vector<GEOSGeometry*>& lines, double distance)
{
    using Vel::Algorithm::TopoNode;
    std::unordered_map<const TopoNode*, std::size_t> nodeIndex;
    auto indexOf = [&](const TopoNode* node) { return nodeIndex.emplace(node, nodeIndex.size()).first->second; };
    std::vector<std::pair<std::size_t, std::size_t> > ends;
    for (Vel::Algorithm::TopoArc* arc : arcs)
        ends.emplace_back(indexOf(arc->getStartNode()), indexOf(arc->getEndNode()));
    UnionFind sets;
    sets.parent.resize(nodeIndex.size());
    std::iota(sets.parent.begin(), sets.parent.end(), 0);
    for (const auto& e : ends)
        sets.parent[sets.find(e.first)] = sets.find(e.second);
    std::vector<char> reaches(nodeIndex.size(), 0);
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (arcs[a]->getLayerID() == 1)
            reaches[sets.find(ends[a].first)] = 1;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(handle, 10);
    for (GEOSGeometry* line : lines)
        GEOSSTRtree_insert_r(handle, tree, line, line);
    std::size_t reached = 0;
    for (std::size_t a = 0; a < arcs.size(); ++a) {
        for (const TopoNode* node : {arcs[a]->getStartNode(), arcs[a]->getEndNode()}) {
            if (node->getArcSpokeSize() != 1 || reaches[sets.find(indexOf(node))])
                continue;
            const Vel::Geometries::Point& p = node->getPoint();
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(handle, p.getX(), p.getY());
            GEOSGeometry* window = GEOSGeom_createRectangle_r(handle, p.getX() - distance, p.getY() - distance,
                                                              p.getX() + distance, p.getY() + distance);
            NearestQuery query{handle, point, 1e300, 0};
            GEOSSTRtree_query_r(
                handle, tree, window,
                [](void* item, void* data) {
                    NearestQuery* q = static_cast<NearestQuery*>(data);
                    double d = 0;
                    if (GEOSDistance_r(q->handle, static_cast<GEOSGeometry*>(item), q->point, &d) == 1 &&
                        d < q->best) {
                        q->best = d;
                        q->found = 1;
                    }
                },
                &query);
            reached += static_cast<std::size_t>(query.found);
            GEOSGeom_destroy_r(handle, window);
            GEOSGeom_destroy_r(handle, point);
        }
    }
    GEOSSTRtree_destroy_r(handle, tree);
    return reached;
}

} // namespace BenchIsolated
