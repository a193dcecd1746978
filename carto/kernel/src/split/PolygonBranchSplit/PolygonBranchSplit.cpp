/*
 * Splits one polygon into parts around the branch nodes of its skeleton, working on triangles
 * instead of on the outline. A run triangulates the source, builds the skeleton's arc topology or
 * takes the one it was given, drops short dangles, collects the triangles the skeleton crosses,
 * and then lets splitWithNodeTri group triangles and unite the groups into polygons. The steps
 * share the triangulation, the skeleton topology and a serial order of the triangles, so triangle
 * sets hold for one triangulation. When a source is set but cannot be split, the result is a copy
 * of it.
 */
#include <CartoKernel/split/PolygonBranchSplit.h>

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../../narrow/PolygonNarrowExtract/InsideTriangles.h"
#include "BranchSplitDetail.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using InsideTriangles::isInside;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::MultiPolygon;
using Geometries::Polygon;

namespace {

// Densification to b / 2 through the generator's negative scale.
constexpr double kDensityScale = -1.0;
constexpr double kDensityShare = 0.5;
// Arguments of the build for the inside of one polygon.
constexpr unsigned char kFlatTypeBits = 2;
// Every building and cleaning step up to short dangles, no faces.
constexpr std::uint16_t kSkeletonTopologySteps = Algorithm::kStepsArcs;

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryHolder;

} // namespace

// ---- Outlines and neighbours shared by the steps of a run -----------------------

namespace BranchSplitDetail {

// Writes the triangle as a closed line by repeating the first node at the end, so three nodes give
// four points. The caller passes in the line and its old points are dropped, which lets one
// scratch line serve a whole loop. Without nodes the line stays empty.
void cacTriangleOutline(const TriTopoPolygon* triangle, LineString& outline)
{
    outline.clear(true);
    for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i)
        outline.appendPoint(triangle->getNode(i)->getPoint());
    if (triangle->getNodesSize() > 0)
        outline.appendPoint(triangle->getNode(0)->getPoint());
}

// An arc may have the triangle on its left or on its right, so the side is found by comparison.
// Null comes back when the edge has no arc or when nothing lies on the far side, and callers have
// to test for both at once.
TriTopoPolygon* acrossEdge(const TriTopoPolygon* triangle, unsigned long long edge)
{
    const TriTopoArc* arc = triangle->getArc(edge);
    if (arc == nullptr)
        return nullptr;
    const TriTopoPolygon* other = arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
    return const_cast<TriTopoPolygon*>(other);
}

// Keeps the order of the set, so the list comes out in the set's serial order.
TriangleList toList(const TriangleSet& triangles)
{
    TriangleList list;
    list.reserve(triangles.size());
    for (TriTopoPolygon* triangle : triangles)
        list.push_back(triangle);
    return list;
}

// Such a triangle has inside triangles across all three edges, which makes it a place where the
// interior forks. Triangles along a plain corridor touch the outline and have fewer.
bool isThreeNeighbour(const TriTopoPolygon* triangle)
{
    return isInside(triangle) && triangle->getFlagedNeighborPolygonSize(true) == 3;
}

// The envelope collapses to the point itself, so the lookup gives few triangles, and the exact
// interior test then decides. The first match wins; null means that no three-neighbour triangle
// holds the point.
TriTopoPolygon* threeNeighbourHolding(const DelaunayTopology* topology, const Geometries::Point& point)
{
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(Geometries::Envelope(point, point)))
        if (isThreeNeighbour(triangle) && triangle->isInteriorPoint(point))
            return triangle;
    return nullptr;
}

// The outline is tested as a line, not as an area: a piece of skeleton lying wholly within the
// triangle without touching an edge does not count as crossing. The scratch outline is overwritten
// by the call.
bool skeletonCrosses(const GeosBridge::PreparedGeometry* skeleton, const TriTopoPolygon* triangle, LineString& outline)
{
    if (skeleton == nullptr || triangle == nullptr)
        return false;
    cacTriangleOutline(triangle, outline);
    return GeometryPreparedAlgo::preparedintersects(skeleton, &outline);
}

// Gives 0 to 3. An edge with no inside neighbour adds nothing, so the count can be lower than the
// number of edges the skeleton passes.
std::size_t crossedInsideNeighbours(const GeosBridge::PreparedGeometry* skeleton, const TriTopoPolygon* triangle,
                                    LineString& outline)
{
    std::size_t count = 0;
    for (unsigned long long i = 0; i < 3; ++i) {
        const TriTopoPolygon* neighbour = triangle->getFlagedNeighborPolygon(i, true);
        if (neighbour != nullptr && skeletonCrosses(skeleton, neighbour, outline))
            ++count;
    }
    return count;
}

// Adds to the crossed set without clearing it. The cheap tests come first: the neighbour count,
// then the envelope, and only what passes both pays for building an outline and running the
// prepared intersection.
void collectCrossTriangles(const TriangleList& inside, const Geometries::Envelope& reach,
                           const GeosBridge::PreparedGeometry* skeleton, TriangleSet& crossed)
{
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    for (TriTopoPolygon* triangle : inside)
        if (isThreeNeighbour(triangle) && reach.intersect(triangle->getEnvelope()) &&
            skeletonCrosses(skeleton, triangle, outline))
            crossed.insert(triangle);
}

// Searches a square of half-width radius around the point, in two rounds: first among the
// candidates the skeleton is already known to cross, then among all candidates. Null is returned
// without a triangulation or when no three-neighbour triangle is in reach.
TriTopoPolygon* threeNeighbourNear(const DelaunayTopology* topology, const Geometries::Point& point, double radius,
                                   const TriangleSet& crossed, const GeosBridge::PreparedGeometry* skeleton)
{
    if (topology == nullptr)
        return nullptr;
    Geometries::Envelope reach(point, point);
    reach.expandBy(radius);
    TriangleList candidates;
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(reach))
        if (isThreeNeighbour(triangle))
            candidates.push_back(triangle);
    if (candidates.empty())
        return nullptr;
    // The spatial lookup promises no order. Sorting with the comparator of the crossed set puts
    // the candidates in serial order, so the choice between them does not depend on how the lookup
    // walked its index.
    std::stable_sort(candidates.begin(), candidates.end(), crossed.key_comp());
    TriangleList crossing;
    for (TriTopoPolygon* triangle : candidates)
        if (crossed.find(triangle) != crossed.end())
            crossing.push_back(triangle);
    TriTopoPolygon* best = PolygonBranchSplit::cacBestThreeTriTopoPolygon(crossing, point, skeleton);
    // The second round runs when the crossing candidates yield no best triangle. It passes no
    // skeleton, since these candidates need not be crossed by it.
    return best != nullptr ? best : PolygonBranchSplit::cacBestThreeTriTopoPolygon(candidates, point, nullptr);
}

// Compares the length of the arc inside the crossed triangles with a limit taken from the longest
// edge among those triangles, so the measure of short follows the local width of the polygon and
// not a fixed distance.
bool isShortInsideCrossed(Algorithm::PolygonSetOperator& clipper, const TopoArc* arc, const TriangleList& crossed)
{
    // Neighbouring triangles share an arc; the set keeps it once, so its length is measured once.
    std::set<const TriTopoArc*> edges;
    for (const TriTopoPolygon* triangle : crossed)
        for (unsigned long long i = 0; i < 3; ++i)
            if (triangle->getArc(i) != nullptr)
                edges.insert(triangle->getArc(i));
    double longest = 0;
    for (const TriTopoArc* edge : edges)
        longest = std::max(longest, GeometryAlgorithm::cacPtDist(edge->getStartNode()->getPoint(),
                                                                 edge->getEndNode()->getPoint(), false));
    // The root is taken once, after the maximum is known. With longest at 25 the limit is 5: an
    // inside length of 4.9 is short, while exactly 5 is not, because both comparisons are strict.
    const double limit = std::sqrt(longest);
    // The part inside is no longer than the whole arc: a short arc needs
    // no clipping.
    if (GeometryAlgorithm::cacGeometryLength(arc->getLineString()) < limit)
        return true;
    // The clipper is reused from one dangle to the next, so the pieces and the arc of the previous
    // call have to go first; otherwise they would add to this arc's inside length.
    clipper.clear();
    for (const TriTopoPolygon* triangle : crossed) {
        GeometryHolder piece(triangle->toPolygon());
        clipper.addGeometry(piece.get(), Algorithm::PolygonSetOperator::Clip, 0);
    }
    clipper.addGeometry(arc->getLineString(), Algorithm::PolygonSetOperator::Subject, 0);
    GeometryHolder inside(clipper.execute(Algorithm::PolygonSetOperator::Intersection));
    const double insideLength = GeometryAlgorithm::cacGeometryLength(inside.get());
    return insideLength < limit;
}

} // namespace BranchSplitDetail

using BranchSplitDetail::acrossEdge;
using BranchSplitDetail::cacTriangleOutline;
using BranchSplitDetail::isThreeNeighbour;

// ---- Lifecycle ------------------------------------------------------------------

void PolygonBranchSplit::GeneratorDeleter::operator()(TriangleGenerate* generate) const
{
    if (generate != nullptr)
        generate->reset();
    TriangleGenerate::destroy(generate);
}

// The line strings in this collection belong to topology arcs. It is emptied first, with false, so
// that destroying the collection does not take the arcs' lines with it.
void PolygonBranchSplit::BorrowedLinesDeleter::operator()(MultiLineString* lines) const
{
    if (lines == nullptr)
        return;
    lines->clear(false);
    GeometryFactory::destoryGeometry(lines);
}

void PolygonBranchSplit::PreparedDeleter::operator()(GeosBridge::PreparedGeometry* prepared) const
{
    GeometryPreparedAlgo::destroy(prepared);
}

// Comparators hold a plain pointer to the order object, so that object has to exist before the
// first set is made and must outlive the sets. Its content is replaced in place for a new
// triangulation, which leaves the pointers valid.
PolygonBranchSplit::PolygonBranchSplit()
    : m_order(new TriangleOrder()), m_crossTriangles(TriangleSerialLess{m_order.get()})
{
}

PolygonBranchSplit::~PolygonBranchSplit()
{
    reset();
    Topology::destroyTopology(m_skeletonTopology);
}

PolygonBranchSplit* PolygonBranchSplit::create()
{
    return new PolygonBranchSplit();
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void PolygonBranchSplit::destroy(PolygonBranchSplit*& split)
{
    delete split;
    split = nullptr;
}

void PolygonBranchSplit::clearRunState()
{
    // Every one of these points into the triangulation or the skeleton arcs
    // of one run: a later run on a new triangulation and a refilled
    // topology must not meet them.
    m_crossTriangles.clear();
    // The prepared geometry refers to the multi-line it was made from, so it is released before
    // that multi-line.
    m_preparedSkeleton.reset();
    m_skeletonLines.reset();
    m_preparedSource.reset();
}

// Brings the object back to the state before any input was set. The split polygons still held here
// are destroyed too, so a caller must not go on using them afterwards.
void PolygonBranchSplit::reset()
{
    m_sourcePolygon.reset();
    m_skeletonLine.reset();
    clearRunState();
    if (m_triangleGenerate)
        m_triangleGenerate->reset();
    // Emptying the order must follow clearRunState: a set that still held triangles would be left
    // with a comparator that no longer matches the order they were inserted in.
    m_order->assign(TriangleList());
    if (m_skeletonTopology != nullptr)
        m_skeletonTopology->clear(false);
    for (Polygon* polygon : m_splitPolygons)
        GeometryFactory::destoryGeometry(polygon);
    m_splitPolygons.clear();
}

// With noCopy the object takes over the polygon itself and the caller must not free it; otherwise
// a clone is kept and the caller's polygon stays its own. Null just removes the present source.
void PolygonBranchSplit::setSourcePolygon(Polygon* polygon, bool noCopy)
{
    m_sourcePolygon.reset();
    if (polygon != nullptr)
        m_sourcePolygon.reset(noCopy ? polygon : static_cast<Polygon*>(polygon->clone()));
}

void PolygonBranchSplit::setSkeletonLine(Geometry* line, bool noCopy)
{
    m_skeletonLine.reset();
    if (line != nullptr)
        m_skeletonLine.reset(noCopy ? line : line->clone());
}

void PolygonBranchSplit::setSkeletonLineTopology(Topology* topology)
{
    // Setting the same topology again has to leave early, since the code below could destroy the
    // very object that is being set.
    if (topology == m_skeletonTopology)
        return;
    // The skeleton multi-line borrows the old topology's lines.
    clearRunState();
    if (m_builtTopology)
        Topology::destroyTopology(m_skeletonTopology);
    m_skeletonTopology = topology;
    m_builtTopology = false;
}

DelaunayTopology* PolygonBranchSplit::getDelaunayTopology() const
{
    return m_triangleGenerate ? m_triangleGenerate->getDelaunayTopology() : nullptr;
}

// Groups are bound to this object's order, so they must not outlive the object, and they sort
// properly only for triangles of the current triangulation. A new group has to be made here so
// that its comparator gets that pointer.
PolygonBranchSplit::TriangleGroup PolygonBranchSplit::makeGroup() const
{
    return TriangleGroup(TriangleSerialLess{m_order.get()});
}

// ---- The run ----------------------------------------------------------------------

bool PolygonBranchSplit::split()
{
    // Without a source there is nothing to copy, so this is the one early exit that adds no
    // polygon.
    if (!m_sourcePolygon)
        return false;
    clearRunState();
    const bool hasTopology = m_skeletonTopology != nullptr && !m_skeletonTopology->getTopoArcs().empty();
    // preProcess is reached only with a skeleton line or a topology with arcs. If either check
    // fails, the caller gets an unsplit copy together with false and need not treat the result
    // list as a special case.
    if ((!m_skeletonLine && !hasTopology) || !preProcess()) {
        m_splitPolygons.push_back(static_cast<Polygon*>(m_sourcePolygon->clone()));
        return false;
    }
    const bool done = splitWithNodeTri();
    // The grouping can end without a polygon, for example when no triangle is flagged inside. The
    // copy of the source then stands in, while the return value still reports what
    // splitWithNodeTri said.
    if (m_splitPolygons.empty())
        m_splitPolygons.push_back(static_cast<Polygon*>(m_sourcePolygon->clone()));
    return done;
}

// The order of the steps matters: dangles are judged by the triangles they cross, so the
// triangulation comes first, and crossing triangles are collected last, from the arcs that
// survived. False means that there is nothing to split by.
bool PolygonBranchSplit::preProcess()
{
    buildTriangleTopology();
    if (getDelaunayTopology() == nullptr)
        return false;
    if (!buildSkeletonLineTopology())
        return false;
    // A node with more than two arcs is needed for a split. A skeleton that is one chain, with one
    // arc at its ends and two at its inner nodes, stops here and the source stays whole.
    bool branches = false;
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node->getArcSpokeSize() > 2) {
            branches = true;
            break;
        }
    if (!branches)
        return false;
    removePartDangleArc();
    // Has to follow the dangle removal: it borrows the line strings of the arcs, and arcs removed
    // afterwards would leave it holding lines that are no longer part of the skeleton.
    cacCrossSkeletonTriangles();
    return true;
}

// Rebuilds the triangulation from the source and everything derived from it: the serial order, the
// inside bit in the triangle types and the prepared source. False means no source or no
// triangulation.
bool PolygonBranchSplit::buildTriangleTopology()
{
    if (!m_sourcePolygon)
        return false;
    // The set holds pointers to triangles of the previous triangulation, so it is emptied before
    // the generator is reset and before the order is reassigned.
    m_crossTriangles.clear();
    if (!m_triangleGenerate)
        m_triangleGenerate.reset(new TriangleGenerate());
    m_triangleGenerate->reset();
    m_triangleGenerate->setDensityScale(kDensityScale);
    // A buffer distance of 4 gives a threshold of 2. The density settings have to be in place
    // before the build call below, which uses them.
    m_triangleGenerate->setDensityThreshold(m_bufferDistance * kDensityShare);
    m_triangleGenerate->setFlagInGeosSeedMethod(true);
    m_triangleGenerate->addSourceGeometry(m_sourcePolygon.get(), TriangleGenerate::kNoAttribute);
    m_triangleGenerate->buildDelaunayTopo(false, true, false, kFlatTypeBits, true, true);
    DelaunayTopology* topology = m_triangleGenerate->getDelaunayTopology();
    if (topology == nullptr)
        return false;
    // Gives the triangles their serials. Sets and sorts compare by them, so this must happen
    // before a group is filled.
    m_order->assign(topology->getTriTopoPolygons());
    for (unsigned long long i = 0; i < topology->getTriTopoPolygonSize(); ++i) {
        TriTopoPolygon* triangle = topology->getTriTopoPolygon(i);
        if (triangle->getFlag())
            triangle->setType(static_cast<unsigned char>(triangle->getType() + kInsideValue));
    }
    m_preparedSource.reset(GeometryPreparedAlgo::create(m_sourcePolygon.get()));
    return true;
}

// Without a skeleton line the given topology is used as it is, and it must have arcs. A plain
// LineString is refused, which makes the run return the unsplit source. Other types are added to
// the existing topology or to a new one.
bool PolygonBranchSplit::buildSkeletonLineTopology()
{
    if (!m_skeletonLine)
        return m_skeletonTopology != nullptr && !m_skeletonTopology->getTopoArcs().empty();
    if (m_skeletonLine->getGeometryType() == Geometries::GeometryType_LineString)
        return false;
    if (m_skeletonTopology == nullptr) {
        m_skeletonTopology = Topology::createTopology();
        m_builtTopology = true;
    }
    // The tolerances steer how nodes and arcs are formed, so they are set before the geometry is
    // processed.
    m_skeletonTopology->setFuzzyTolerance(m_fuzzyTolerance);
    m_skeletonTopology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_skeletonTopology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_skeletonTopology->addGeometry(m_skeletonLine.get(), -1, -1, 0, -1);
    m_skeletonTopology->dealNodeArcTopology(kSkeletonTopologySteps);
    return true;
}

// ---- Short dangles ------------------------------------------------------------------

namespace {

// For a dangle this is the end where it meets the rest of the skeleton. If both ends are free the
// end node is returned; it has one arc, so a caller asking for three arcs turns it down.
TopoNode* innerNodeOf(const TopoArc* arc)
{
    return arc->getStartNode()->getArcSpokeSize() == 1 ? arc->getEndNode() : arc->getStartNode();
}

} // namespace

// At a three-arc node, finds the arc that leaves the dangle's stroke. If the dangle has name id 5
// and the others 5 and 7, the arc with 7 is returned. With 5 and 5, or with 7 and 8, the two
// comparisons agree, there is no single arc to pick, and the result is null.
TopoArc* PolygonBranchSplit::cacBranchArcOfDangle(const TopoArc* arc)
{
    if (arc == nullptr)
        return nullptr;
    const TopoNode* inner = innerNodeOf(arc);
    if (inner->getArcSpokeSize() != 3)
        return nullptr;
    TopoArc* others[2] = {nullptr, nullptr};
    std::size_t count = 0;
    for (TopoArc* spoke : inner->getArcSpokes())
        if (spoke != arc && count < 2)
            others[count++] = spoke;
    if (count != 2)
        return nullptr;
    const bool first = others[0]->getNameID() == arc->getNameID();
    const bool second = others[1]->getNameID() == arc->getNameID();
    if (first == second)
        return nullptr;
    return first ? others[1] : others[0];
}

// Appends the inside triangles whose outline the arc touches and returns the first of them. The
// caller uses the return value as a yes or no: null means nothing was crossed, or that the
// triangulation or the prepared arc is not available.
TriTopoPolygon* PolygonBranchSplit::cacDangleArcTriangles(LineString& outline, const TopoArc* arc,
                                                          TriangleList& crossed) const
{
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr)
        return nullptr;
    const TriangleList near = topology->getTriTopoPolygons(arc->getEnvelope());
    PreparedHolder prepared(GeometryPreparedAlgo::create(arc->getLineString()));
    if (!prepared)
        return nullptr;
    for (TriTopoPolygon* triangle : near) {
        if (!isInside(triangle))
            continue;
        cacTriangleOutline(triangle, outline);
        if (GeometryPreparedAlgo::preparedintersects(prepared.get(), &outline))
            crossed.push_back(triangle);
    }
    return crossed.empty() ? nullptr : crossed.front();
}

// Works on the skeleton topology in place: collects arcs with a free end, keeps those that are
// short inside the polygon as candidates, spares some by their name ids and removes the rest in
// one go. True is returned on every path, so it says nothing about whether an arc was removed.
bool PolygonBranchSplit::removePartDangleArc()
{
    if (!m_sourcePolygon || getDelaunayTopology() == nullptr || m_skeletonTopology == nullptr)
        return true;
    ArcList dangles;
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes()) {
        if (node->getArcSpokeSize() != 1)
            continue;
        TopoArc* arc = node->getSpoke(0);
        // An arc that starts and ends at the same node is a loop, not a dangle.
        if (arc->getStartNode() != arc->getEndNode())
            dangles.push_back(arc);
    }
    if (dangles.empty())
        return true;

    // The part of a dangle inside the polygon lies in the inside triangles
    // it crosses (a dangle crossing none is no candidate): clipping by them
    // costs what the dangle reaches, not the whole polygon's outline.
    Algorithm::PolygonSetOperator clipper;
    clipper.setPolyFillType(Algorithm::PolygonSetOperator::NonZero);
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    // An arc with two free ends is found from both of its nodes and so stands twice in the dangle
    // list; the set keeps it once, and it is removed once.
    ArcSet candidates;
    for (TopoArc* arc : dangles) {
        TriangleList crossed;
        if (cacDangleArcTriangles(outline, arc, crossed) == nullptr)
            continue;
        if (BranchSplitDetail::isShortInsideCrossed(clipper, arc, crossed))
            candidates.insert(arc);
    }

    ArcList removed;
    // Without usable name ids strokes cannot be told apart, so each short candidate goes.
    if (hasValidNameID()) {
        // A candidate stays when the arc leaving its stroke leads to a
        // three-arc node whose first other candidate leaves its stroke too:
        // two named lines meeting there, not a stub.
        ArcSet keep;
        for (TopoArc* arc : candidates) {
            // Example: dangle a has id 1 and meets arcs with ids 1 and 2, so the branch is the arc
            // with id 2. Its far node joins that branch, a candidate b with id 3 and another arc
            // with id 3. For b the arc leaving the stroke is again the one with id 2, so a is
            // kept. Starting from b, the same steps keep b as well.
            const TopoArc* branch = cacBranchArcOfDangle(arc);
            if (branch == nullptr)
                continue;
            const TopoNode* inner = innerNodeOf(arc);
            const TopoNode* far = branch->getStartNode() == inner ? branch->getEndNode() : branch->getStartNode();
            if (far->getArcSpokeSize() != 3)
                continue;
            for (TopoArc* other : far->getArcSpokes()) {
                if (other == branch || candidates.find(other) == candidates.end())
                    continue;
                if (cacBranchArcOfDangle(other) != nullptr)
                    keep.insert(arc);
                break;
            }
        }
        // Removal waits until the keep set is complete. Taking arcs out during the walk would
        // change the arc counts of the nodes that later candidates are judged by.
        for (TopoArc* arc : candidates)
            if (keep.find(arc) == keep.end())
                removed.push_back(arc);
    } else {
        for (TopoArc* arc : candidates)
            removed.push_back(arc);
    }
    Algorithm::TopoUpdateInfo info = m_skeletonTopology->updateRemoveArc(removed, true);
    m_skeletonTopology->updateArcPostProcess(info);
    return true;
}

// False when there is no skeleton at all or when the arcs share the void id. With a void id of 0,
// the ids {0} are not valid, while {0, 3} and {3} are.
bool PolygonBranchSplit::hasValidNameID() const
{
    const bool hasArcs = m_skeletonTopology != nullptr && !m_skeletonTopology->getTopoArcs().empty();
    if (!m_skeletonLine && !hasArcs)
        return false;
    std::set<int> names;
    if (m_skeletonTopology != nullptr)
        for (const TopoArc* arc : m_skeletonTopology->getTopoArcs())
            names.insert(arc->getNameID());
    return !(names.size() == 1 && *names.begin() == m_voidNameID);
}

// ---- Crossing triangles ------------------------------------------------------------

bool PolygonBranchSplit::cacCrossSkeletonTriangles()
{
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr || m_skeletonTopology == nullptr)
        return false;
    // The flag marks the triangles inside the polygon; the others of the triangulation play no
    // part here.
    const TriangleList inside = topology->getFlagedTriTopoPolygons(true);
    if (inside.empty())
        return false;
    // The multi-line and its prepared form are built once and reused until clearRunState drops
    // them. After a change to the skeleton arcs they would be stale, so the arcs must be final
    // when this is first reached.
    if (!m_skeletonLines) {
        m_skeletonLines.reset(GeometryFactory::createMultiLineString());
        for (const TopoArc* arc : m_skeletonTopology->getTopoArcs())
            m_skeletonLines->addLineString(arc->getLineString(), true);
        m_preparedSkeleton.reset(GeometryPreparedAlgo::create(m_skeletonLines.get()));
    }
    BranchSplitDetail::collectCrossTriangles(inside, m_skeletonLines->getEnvelope(), m_preparedSkeleton.get(),
                                             m_crossTriangles);
    return !m_crossTriangles.empty();
}

// ---- Triangle-set tools ---------------------------------------------------------------

bool PolygonBranchSplit::groupTriangles(const TriangleList& triangles, TriangleGroupList& groups) const
{
    if (triangles.empty())
        return false;
    // Walk in identity order so that groups come out ordered by their first
    // triangle; merging goes through disjoint sets, never renumbering groups.
    std::vector<TriTopoPolygon*> members;
    members.reserve(triangles.size());
    for (TriTopoPolygon* triangle : triangles)
        if (triangle != nullptr)
            members.push_back(triangle);
    const TriangleSerialLess less{m_order.get()};
    std::sort(members.begin(), members.end(), less);
    // std::unique removes neighbouring duplicates only, so it depends on the sort before it. A
    // duplicate left in place would shift the positions used by the disjoint sets.
    members.erase(std::unique(members.begin(), members.end()), members.end());
    std::unordered_map<const TriTopoPolygon*, std::size_t> position;
    position.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        position.emplace(members[i], i);
    UnionFind sets(members.size());
    InsideTriangles::uniteNeighbours(members, position, sets);
    // The member count serves as the mark for a root without a group yet, as no group number can
    // reach it. With four members where 0 joins 2 and 1 joins 3, the walk opens group 0 for {0, 2}
    // and group 1 for {1, 3}.
    std::vector<std::size_t> groupOfRoot(members.size(), members.size());
    std::vector<std::vector<TriTopoPolygon*> > made;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t root = sets.find(i);
        if (groupOfRoot[root] == members.size()) {
            groupOfRoot[root] = made.size();
            made.emplace_back();
        }
        made[groupOfRoot[root]].push_back(members[i]);
    }
    groups.reserve(groups.size() + made.size());
    for (const std::vector<TriTopoPolygon*>& entry : made) {
        groups.push_back(makeGroup());
        // Members are sorted: every insertion goes at the end.
        for (TriTopoPolygon* triangle : entry)
            groups.back().insert(groups.back().end(), triangle);
    }
    return true;
}

// Collects the triangles of a group that share an edge with an inside triangle outside the group
// whose bit differs. The bits must therefore be set before the call. One such edge is enough, so
// the inner loop stops at the first.
void PolygonBranchSplit::cacOneGroupBoudary(const TriangleGroup& group, TriangleGroup& boundary, int bit)
{
    for (TriTopoPolygon* triangle : group)
        for (unsigned long long i = 0; i < 3; ++i) {
            const TriTopoPolygon* other = acrossEdge(triangle, i);
            if (other == nullptr || group.find(const_cast<TriTopoPolygon*>(other)) != group.end())
                continue;
            if (isInside(triangle) && isInside(other)
                && TriTopoPolygon::isBitFlag(triangle, bit) != TriTopoPolygon::isBitFlag(other, bit)) {
                boundary.insert(triangle);
                break;
            }
        }
}

// Spreads from the seeds over connected three-neighbour triangles. On return, added holds what the
// walk found and seeds holds both. A seed without three inside neighbours stays in the set but is
// not spread from.
void PolygonBranchSplit::cacNeighborThreeTriangles(TriangleGroup& seeds, TriangleGroup& added)
{
    std::vector<TriTopoPolygon*> stack(seeds.begin(), seeds.end());
    while (!stack.empty()) {
        TriTopoPolygon* triangle = stack.back();
        stack.pop_back();
        if (!isThreeNeighbour(triangle))
            continue;
        for (unsigned long long i = 0; i < 3; ++i) {
            TriTopoPolygon* neighbour = triangle->getFlagedNeighborPolygon(i, true);
            // Looking in both sets keeps a triangle from being stacked twice, which is what ends
            // the walk where three-neighbour triangles form a ring.
            if (neighbour == nullptr || seeds.find(neighbour) != seeds.end() || added.find(neighbour) != added.end()
                || !isThreeNeighbour(neighbour))
                continue;
            stack.push_back(neighbour);
            added.insert(neighbour);
        }
    }
    seeds.insert(added.begin(), added.end());
}

// A group holds each triangle once, so no area is counted twice; an empty group gives 0.
double PolygonBranchSplit::cacTrianglesArea(const TriangleGroup& triangles)
{
    double area = 0;
    for (const TriTopoPolygon* triangle : triangles)
        area += triangle->getArea();
    return area;
}

// Unites each group and appends the polygons found. The result tells whether the list holds
// anything after the call, so polygons that were there before count too.
bool PolygonBranchSplit::cacGroupPolygons(const TriangleGroupList& groups, PolygonList& polygons) const
{
    if (groups.empty())
        return false;
    for (const TriangleGroup& group : groups) {
        GeometryHolder united(InsideTriangles::uniteTriangles(group));
        InsideTriangles::takeUnitedPolygons(united, polygons);
    }
    return !polygons.empty();
}

} // namespace CartoKernel
} // namespace Vel
