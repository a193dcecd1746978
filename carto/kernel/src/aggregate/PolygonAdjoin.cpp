/*
 * Makes neighbouring polygons meet by dividing the gap between them along its centre line.
 * Densified copies of the sources are triangulated, the kept gap triangles give a bridge polygon
 * and a skeleton line, and all of these go into one topology. Dissolving the arcs that are not
 * skeleton arcs joins each piece of the bridge to the polygon beside it. The bridge and the
 * skeleton can also be supplied by the caller, in which case they are not computed. The region
 * threshold must be set before geometries are added, since it governs the densifying.
 */
#include <CartoKernel/aggregate/PolygonAdjoin.h>

#include "../repair/OwnedGeometry.h"
#include "GapTriangles.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

constexpr int kNoLayer = -1;
constexpr int kVoidNameId = -1;
// The dissolve leaves the nodes where it removed arcs as they are, so that
// skeleton arcs and polygon arcs never fuse into one arc of either id.
constexpr bool kJoinPseudoNodes = false;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

struct TriangulationRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};

// An arc between two faces that did not come from the skeleton line.
TopoArc* dissolvableArc(Topology& topology, int skeletonId)
{
    // The ids given in adjoinTopologize() make this test work: sources and bridge lie below
    // skeletonId. Outer arcs have a face on one side only and are never chosen.
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr &&
            arc->getID() < skeletonId)
            return arc;
    return nullptr;
}

} // namespace

void PolygonAdjoin::TopologyDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

PolygonAdjoin::PolygonAdjoin() : m_triangulation(DelaunayTopology::create()) {}

PolygonAdjoin::~PolygonAdjoin()
{
    reset();
}

void PolygonAdjoin::reset()
{
    m_triangulation->clear(true);
    // Allows cacBridgeGeometry() to triangulate again for the next set of sources.
    m_triangulated = false;
    GeometryFactory::destoryGeometry(m_bridge);
    m_bridge = nullptr;
    GeometryFactory::destoryGeometry(m_skeleton);
    m_skeleton = nullptr;
    releaseAll(m_origins);
    releaseAll(m_results);
}

void PolygonAdjoin::addGeometry(const Geometry* geometry)
{
    Geometry* copy = densifiedCopy(geometry, m_regionThreshold);
    if (copy == nullptr)
        return;
    m_origins.push_back(copy);
    // The attribute is the size after the append, so sources count from 1. It must differ per
    // source, as the gap selection tells polygons apart by it.
    m_triangulation->addGeometry(copy, static_cast<double>(m_origins.size()), true, false);
}

void PolygonAdjoin::setBridgePolygon(const Geometry* geometry)
{
    // The clone is made before the old bridge is destroyed, so passing the current bridge is fine.
    // Null removes the bridge.
    Geometry* copy = geometry == nullptr ? nullptr : geometry->clone();
    GeometryFactory::destoryGeometry(m_bridge);
    m_bridge = copy;
}

void PolygonAdjoin::setSkeletonLine(const Geometry* geometry)
{
    Geometry* copy = geometry == nullptr ? nullptr : geometry->clone();
    GeometryFactory::destoryGeometry(m_skeleton);
    m_skeleton = copy;
}

// Computes the bridge at most once between resets: a later call returns the stored one whatever
// its factor, and a run that found no gap is not repeated. The result may be null and stays owned
// by this object, so callers must not destroy it.
Geometry* PolygonAdjoin::cacBridgeGeometry(double factor)
{
    if (m_bridge != nullptr || m_triangulated || m_origins.empty())
        return m_bridge;
    m_triangulated = true;
    const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> kept =
        selectGapTriangles(*m_triangulation, m_origins, gapLengthLimit(m_regionThreshold, factor));
    if (kept.empty())
        return nullptr;
    // The clone holds only the kept triangles, so its contour is the outline of the gap area. The
    // clone is freed on return, while the contour is kept in m_bridge.
    std::unique_ptr<DelaunayTopology, TriangulationRelease> copy(m_triangulation->clone(kept));
    if (copy)
        m_bridge = copy->getTrianglesContour(false);
    return m_bridge;
}

void PolygonAdjoin::adjoinTopologize(double factor)
{
    // Must come first, because the skeleton is drawn from the triangles that this call leaves
    // flagged. If the caller supplied the bridge and nothing was triangulated, no skeleton is
    // extracted.
    cacBridgeGeometry(factor);
    if (m_skeleton == nullptr && m_triangulated &&
        !m_triangulation->getFlagedTriTopoPolygons(true).empty())
        m_skeleton = Algorithm::PolygonSkeletonExtractor::extractSkeletonLines(m_triangulation.get(), true, false);

    std::unique_ptr<Topology, TopologyRelease> topology(Topology::createTopology());
    // Sources take ids 0 to n - 1, the bridge n and the skeleton n + 1. With three sources the
    // bridge is 3 and the skeleton 4, so arcs with an id below 4 between two faces dissolve.
    const int n = static_cast<int>(m_origins.size());
    for (int i = 0; i < n; ++i)
        topology->addGeometry(m_origins[static_cast<std::size_t>(i)], i, kNoLayer, 0, kVoidNameId);
    if (m_bridge != nullptr)
        topology->addGeometry(m_bridge, n, kNoLayer, 0, kVoidNameId);
    if (m_skeleton != nullptr)
        topology->addGeometry(m_skeleton, n + 1, kNoLayer, 0, kVoidNameId);
    // Faces are built along with the arcs, since dissolvableArc() asks for the polygon on either
    // side.
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);

    // Every arc between two faces that is not a skeleton arc goes, which
    // merges the faces on its sides; the skeleton arcs stay as the shared
    // boundaries.
    while (TopoArc* arc = dissolvableArc(*topology, n + 1)) {
        // The search starts anew after each deletion, as deleting changes the arc list. If the
        // count did not drop, the same arc could be found for ever, so the loop ends.
        const std::size_t before = topology->getTopoArcsSize();
        topology->updateDeleteArc(arc, kJoinPseudoNodes);
        if (topology->getTopoArcsSize() >= before)
            break;
    }

    for (Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        const Geometries::Polygon* polygon = face->getPolygonWithIsland();
        // The face polygons belong to the topology, which is destroyed on return, so the results
        // need clones.
        if (polygon != nullptr)
            m_results.push_back(polygon->clone());
    }
}

} // namespace CartoKernel
} // namespace Vel
