/*
 * Computes skeleton lines from a triangulation, or from lines handed in, and leaves them in one
 * result geometry. process first tries the ring-shape shortcut; failing that, it fills the source
 * line list, builds an arc topology from it, prunes branches in that topology and collects the
 * remaining arcs. The source list steers the run: lines already there suppress extraction from the
 * triangulation, and a list still empty afterwards skips the pruning. reset empties the object
 * between runs but keeps the topology and the ring-shape helper for reuse.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include "../SkeletonShared.h"

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

namespace {

// The rebuild ratio of the branch passes' modifications.
constexpr double kModifyRebuildRatio = 0.2;

} // namespace

SkeletonLineExtract::SkeletonLineExtract() = default;

SkeletonLineExtract::~SkeletonLineExtract()
{
    // reset empties the topology without destroying it, so the topology and the ring-shape helper
    // have to be released separately here.
    reset();
    Algorithm::Topology::destroyTopology(m_topology);
    delete m_ringShapeIdentify;
}

SkeletonLineExtract* SkeletonLineExtract::create()
{
    return new SkeletonLineExtract();
}

void SkeletonLineExtract::destroy(SkeletonLineExtract*& extract)
{
    delete extract;
    extract = nullptr;
}

void SkeletonLineExtract::addSourceSkeletonLine(Geometries::Geometry* line, bool takeOver)
{
    SkeletonShared::addOwnedGeometry(m_sourceSkeletonLines, line, takeOver);
}

void SkeletonLineExtract::reset()
{
    if (m_topology)
        m_topology->clear(false);
    // Dropped without being freed: this class does not own the triangulation or its generator, and
    // both must be set again before a run that needs them.
    m_delaunayTopology = nullptr;
    m_triangleGenerate = nullptr;
    // These arcs are the clones made by recordRemoveArc, so this list is their owner.
    for (Algorithm::TopoArc*& arc : m_removeArcs)
        Algorithm::TopoArc::destroyArc(arc);
    m_removeArcs.clear();
    Geometries::GeometryFactory::destoryGeometry(m_resultSkeletonLines);
    m_resultSkeletonLines = nullptr;
    SkeletonShared::destroyGeometries(m_sourceSkeletonLines);
    m_ristrictPoints.clear();
}

bool SkeletonLineExtract::process()
{
    if (extractLineNormalPolygon())
        return true;
    // The long-edge step needs the generator that built the triangulation;
    // without one it is skipped.
    if (m_modeStyle & 0x01)
        optimizeOriginalPolygon();
    extractSkeletonLines();
    buildSkeletonLinesTopology();
    if (!m_sourceSkeletonLines.empty()) {
        removeSmallBranch();
        processCrossBranch();
        processTCrossBranch();
    }
    return cacResultSkeletonLines();
}

void SkeletonLineExtract::optimizeOriginalPolygon()
{
    SkeletonShared::splitLongEdges(m_triangleGenerate, m_fuzzyTolerance);
}

bool SkeletonLineExtract::extractLineNormalPolygon()
{
    // The shortcut reads the generator's sources; without a generator the
    // normal road is taken.
    if (!(m_modeStyle & 0x02) || !m_triangleGenerate)
        return false;
    if (!m_ringShapeIdentify)
        m_ringShapeIdentify = new RingShapeIdentify();
    Geometries::Geometry* lines =
        SkeletonShared::ringShapeSkeleton(m_triangleGenerate, m_delaunayTopology, *m_ringShapeIdentify);
    if (!lines)
        return false;
    SkeletonShared::replaceResult(m_resultSkeletonLines, lines);
    return true;
}

void SkeletonLineExtract::extractSkeletonLines()
{
    if (!m_sourceSkeletonLines.empty() || !m_delaunayTopology)
        return;
    Algorithm::DelaunayTopology& triangulation = *m_delaunayTopology;
    SkeletonShared::TriangleList first;
    SkeletonShared::prepareSpecialTriangles(triangulation, (m_modeStyle & 0x01) != 0, m_tShapeLength, true, first);
    SkeletonShared::extractTreeLines(triangulation, m_sourceSkeletonLines);
    // The branch passes read this flag later: searchTrianglesOnLine keeps flagged triangles only,
    // and the width measures step to flagged neighbours. The flags are therefore set once the tree
    // lines are drawn and before any branch is measured.
    for (Algorithm::TriTopoPolygon* t : first)
        t->setFlag(true);
}

void SkeletonLineExtract::buildSkeletonLinesTopology()
{
    if (m_sourceSkeletonLines.empty())
        return;
    if (!m_topology)
        m_topology = Algorithm::Topology::createTopology();
    SkeletonShared::buildLineTopology(*m_topology, m_sourceSkeletonLines, m_fuzzyTolerance, m_intersectionEpsilon,
                                      m_redundancyVertexTolerance, true, Algorithm::kStepsArcCleanup);
}

bool SkeletonLineExtract::cacResultSkeletonLines()
{
    if (!m_topology)
        return false;
    SkeletonShared::cleanLineTopology(*m_topology);
    // With no arcs left the call reports failure and leaves m_resultSkeletonLines as it was.
    if (m_topology->getTopoArcsSize() == 0)
        return false;
    SkeletonShared::replaceResult(m_resultSkeletonLines, SkeletonShared::collectArcLines(*m_topology));
    return true;
}

void SkeletonLineExtract::recordRemoveArc(const TopoArcList& arcs)
{
    if (!m_recordRemoveArc)
        return;
    for (Algorithm::TopoArc* arc : arcs) {
        if (!arc)
            continue;
        // A copy is kept because the original is handed to the topology for removal right after
        // this call. The list owns the copy until reset.
        Algorithm::TopoArc* copy = arc->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        m_removeArcs.push_back(copy);
    }
}

void SkeletonLineExtract::updateRemoveArc(const TopoArcSet& arcs, bool psudoNode)
{
    if (!m_topology || arcs.empty())
        return;
    TopoArcList list;
    for (Algorithm::TopoArc* arc : arcs)
        list.push_back(arc);
    recordRemoveArc(list);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(list, psudoNode);
    m_topology->updateArcPostProcess(info);
}

void SkeletonLineExtract::updateModifyArc(const TopoArcLineMap& arcs, bool psudoNode)
{
    if (!m_topology || arcs.empty())
        return;
    TopoArcList list;
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    // One loop fills both lists, so lines[i] belongs to list[i]; updateModifyArc takes them as
    // parallel lists. Unlike a removal, a modification is not recorded.
    for (const auto& entry : arcs) {
        list.push_back(entry.first);
        lines.push_back(entry.second);
    }
    Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(list, lines, true, psudoNode, kModifyRebuildRatio);
    m_topology->updateArcPostProcess(info);
}

} // namespace RefineKernel
} // namespace Vel
