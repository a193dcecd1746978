/*
 * Finds the triangles that fill short gaps between polygons, together with the small helpers that
 * prepare its input. Callers add densified copies to a triangulation, each under its own
 * attribute, and selectGapTriangles() then narrows the mesh down by clearing flags. The flags are
 * its working state and part of its output, so callers may read them afterwards.
 */
#include "GapTriangles.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>

#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;

namespace {

// Densify step bounds and mode of the geometry algorithms' densify.
constexpr double kDensifyMinFactor = 1.2;
constexpr double kDensifyMaxFactor = 2;
constexpr char kDensifyMode = 127;

} // namespace

double gapLengthLimit(double regionThreshold, double factor)
{
    // A threshold of 10 with factor 1.5 gives 15, and with factor 0 falls back to 10. A threshold
    // of 0 stays 0, which rejects every triangle with a positive mean edge.
    const double limit = regionThreshold * factor;
    return limit == 0 ? regionThreshold : limit;
}

Geometry* densifiedCopy(const Geometry* geometry, double threshold)
{
    if (geometry == nullptr)
        return nullptr;
    if (threshold > 0) {
        Geometry* copy = Algorithm::GeometryAlgorithm::densityGeometry(geometry, threshold, kDensifyMinFactor,
                                                                       kDensifyMaxFactor, kDensifyMode);
        if (copy != nullptr)
            return copy;
    }
    // Also reached when densifying yields nothing, so a source is not lost for that reason. The
    // caller owns the result either way.
    return geometry->clone();
}

std::set<long long> cornerAttributes(const TriTopoPolygon* triangle)
{
    // A set of one means that all corners come from the same source; two or three mean that the
    // triangle spans a gap.
    std::set<long long> attributes;
    for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
        if (triangle->getNode(k) != nullptr)
            attributes.insert(static_cast<long long>(triangle->getNode(k)->getAttribute()));
    return attributes;
}

Algorithm::AlgorithmVectorT<TriTopoPolygon*> selectGapTriangles(DelaunayTopology& topology,
                                                                const Geometries::GeoVectorT<Geometry*>& sources,
                                                                double limit)
{
    // The build flags every triangle, so it has to run before the passes that clear flags.
    topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    for (const Geometry* source : sources)
        if (source != nullptr)
            topology.setTriangleFlagInGeometry(source, false, false);

    const DelaunayTopology::TriTopoPolygonList& triangles = topology.getTriTopoPolygons();
    for (TriTopoPolygon* triangle : triangles)
        if (triangle->getFlag() && triangle->getAverageLength() > limit)
            triangle->setFlag(false);

    // Decided on the flags as they stand, then only the kept stay flagged.
    std::vector<bool> keep(triangles.size(), false);
    Algorithm::AlgorithmVectorT<TriTopoPolygon*> kept;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const TriTopoPolygon* triangle = triangles[t];
        if (!triangle->getFlag())
            continue;
        const std::set<long long> attributes = cornerAttributes(triangle);
        // Corners {1, 2, 2} span two sources and suffice by themselves. Corners {2, 2, 2}, as in a
        // notch of one polygon, need a flagged neighbour.
        keep[t] = attributes.size() >= 2 || triangle->getFlagedNeighborPolygonSize(true) > 0;
    }
    // Flags are cleared in a second pass because the neighbour counts above read them; clearing
    // them on the way would make the outcome depend on triangle order.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (keep[t])
            kept.push_back(triangles[t]);
        else
            triangles[t]->setFlag(false);
    }
    return kept;
}

} // namespace CartoKernel
} // namespace Vel
