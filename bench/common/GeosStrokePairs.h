#pragma once

// The GEOS peer of the parallel stroke recognition: the candidate work over
// GEOS of the same arcs. Every arc made a GEOS line, buffered at the
// interval (8 segments a quadrant), the lines in an STRtree queried with
// each buffer's envelope, candidates of the same feature or sharing a node
// left out, the prepared buffer's intersects, and the discrete Hausdorff
// distance of every intersecting pair not already accepted (accepted
// within the interval, both orders).

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace BenchStrokePairs {

// The ordered pairs accepted (each pair both ways); the caller's context.
template <class ArcList>
std::size_t geosParallelPairs(GEOSContextHandle_t h, const ArcList& arcs, double interval)
{
    using Vel::Algorithm::TopoArc;
    std::vector<GEOSGeometry*> lines(arcs.size(), nullptr);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const auto& points = arcs[i]->getLineString()->getPoints();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
        for (unsigned k = 0; k < points.size(); ++k)
            GEOSCoordSeq_setXY_r(h, sequence, k, points[k].getX(), points[k].getY());
        lines[i] = GEOSGeom_createLineString_r(h, sequence);
        GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i));
    }
    std::set<std::pair<std::size_t, std::size_t> > accepted;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        GEOSGeometry* buffer = GEOSBuffer_r(h, lines[i], interval, 8);
        if (buffer == nullptr)
            continue;
        GEOSGeometry* box = GEOSEnvelope_r(h, buffer);
        near.clear();
        GEOSSTRtree_query_r(
            h, tree, box,
            [](void* item, void* out) {
                static_cast<std::vector<std::size_t>*>(out)->push_back(reinterpret_cast<std::size_t>(item));
            },
            &near);
        std::sort(near.begin(), near.end());
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, buffer);
        const TopoArc* a = arcs[i];
        for (std::size_t j : near) {
            const TopoArc* c = arcs[j];
            if (j == i || c->getID() == a->getID() || accepted.count(std::make_pair(i, j)) != 0)
                continue;
            if (c->getStartNode() == a->getStartNode() || c->getStartNode() == a->getEndNode() ||
                c->getEndNode() == a->getStartNode() || c->getEndNode() == a->getEndNode())
                continue;
            if (GEOSPreparedIntersects_r(h, prepared, lines[j]) != 1)
                continue;
            double distance = 0.0;
            if (GEOSHausdorffDistance_r(h, lines[i], lines[j], &distance) == 1 && distance <= interval) {
                accepted.emplace(i, j);
                accepted.emplace(j, i);
            }
        }
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, box);
        GEOSGeom_destroy_r(h, buffer);
    }
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    return accepted.size();
}

} // namespace BenchStrokePairs
