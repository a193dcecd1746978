/*
 * Splits a polygon into a thin and a wide part by triangulating it and judging the inside
 * triangles against a width. split() first settles the easy cases: no usable skeleton, a tiny area
 * or a long rectangle. Otherwise the triangulation is built, short skeleton dangles are removed,
 * and the inside triangles are sorted into thin and wide lists, which are grouped by adjacency and
 * traced back into polygons. Triangle sets are ordered by the serials in m_order, so these have to
 * be assigned after each triangulation and before a set is filled. The skeleton lines and crossed
 * triangles are borrowed from one run and have to be cleared before their sources change.
 */
#include <CartoKernel/split/PolygonNarrowSplit.h>

#include <CartoKernel/narrow/PolygonNarrowExtract.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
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
#include <CartoKernel/split/PolygonBranchSplit.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../../narrow/PolygonNarrowExtract/InsideTriangles.h"
#include "../../narrow/PolygonNarrowExtract/RectangularShape.h"
#include "../PolygonBranchSplit/BranchSplitDetail.h"
#include "LineTriangleMeeting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using BranchSplitDetail::cacTriangleOutline;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::MultiLineString;
using Geometries::Point;
using Geometries::Polygon;
using InsideTriangles::isInside;

namespace {

// No position: a missing neighbour, or a triangle outside the grouping.
constexpr std::uint32_t kNoSerial = ~std::uint32_t(0);

// Above this share of small-triangle area the whole polygon is thin and the skeleton is not
// consulted.
constexpr double kThinWholeShare = 0.9;
// Thin test: small triangles hold more than this share of the area ...
constexpr double kThinShare = 0.5;
// ... and at least this share, or the mean width is at most w.
constexpr double kSurelyThinShare = 0.65;
constexpr double kDensityScale = -1.0;
// The density threshold is this share of the width epsilon, so a width of 10 gives 5.
constexpr double kDensityShare = 0.5;
constexpr unsigned char kFlatTypeBits = 2;
constexpr std::uint16_t kSkeletonTopologySteps = Algorithm::kStepsArcs;

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryHolder;

// The end of a dangling arc that no other arc uses. If both ends are free, the start node is
// returned here and the end node by innerNodeOf, so the two still differ.
TopoNode* danglingEndOf(const TopoArc* arc)
{
    return arc->getStartNode()->getArcSpokeSize() == 1 ? arc->getStartNode() : arc->getEndNode();
}

TopoNode* innerNodeOf(const TopoArc* arc)
{
    return arc->getStartNode()->getArcSpokeSize() == 1 ? arc->getEndNode() : arc->getStartNode();
}

} // namespace

// ---- Lifecycle ---------------------------------------------------------------------

void PolygonNarrowSplit::GeneratorDeleter::operator()(TriangleGenerate* generate) const
{
    if (generate != nullptr)
        generate->reset();
    TriangleGenerate::destroy(generate);
}

void PolygonNarrowSplit::ExtractDeleter::operator()(PolygonNarrowExtract* extract) const
{
    PolygonNarrowExtract::destroy(extract);
}

// The multi-line only borrows the lines of the skeleton arcs. They are taken out without being
// destroyed before the container goes; otherwise the topology would be left with released lines.
void PolygonNarrowSplit::BorrowedLinesDeleter::operator()(MultiLineString* lines) const
{
    if (lines == nullptr)
        return;
    lines->clear(false);
    GeometryFactory::destoryGeometry(lines);
}

void PolygonNarrowSplit::PreparedDeleter::operator()(GeosBridge::PreparedGeometry* prepared) const
{
    GeometryPreparedAlgo::destroy(prepared);
}

// The comparator of m_crossTriangles keeps a raw pointer to the order object, so m_order has to
// exist before the set and stay the same object while the set is in use.
PolygonNarrowSplit::PolygonNarrowSplit()
    : m_order(new TriangleOrder()), m_crossTriangles(TriangleSerialLess{m_order.get()})
{
}

// reset() only empties the held topology for reuse; the object itself is destroyed here.
PolygonNarrowSplit::~PolygonNarrowSplit()
{
    reset();
    Topology::destroyTopology(m_skeletonTopology);
}

PolygonNarrowSplit* PolygonNarrowSplit::create()
{
    return new PolygonNarrowSplit();
}

void PolygonNarrowSplit::destroy(PolygonNarrowSplit*& split)
{
    delete split;
    split = nullptr;
}

void PolygonNarrowSplit::clearRunState()
{
    // These point into the triangulation and the skeleton arcs of one run.
    m_crossTriangles.clear();
    // The prepared geometry was built on the multi-line, so it goes first.
    m_preparedSkeleton.reset();
    m_skeletonLines.reset();
}

// Drops the input, the results and the run data, but keeps the settings such as the width epsilon,
// as well as the generator, extraction and topology objects for the next run. Crossed triangles
// are cleared before the serials, because their set is sorted by them.
void PolygonNarrowSplit::reset()
{
    m_sourcePolygon.reset();
    m_skeletonLine.reset();
    m_widePart.reset();
    m_thinPart.reset();
    clearRunState();
    if (m_triangleGenerate)
        m_triangleGenerate->reset();
    m_order->assign(TriangleList());
    m_neighbourSerials.clear();
    m_memberAt.clear();
    if (m_skeletonTopology != nullptr)
        m_skeletonTopology->clear(false);
    if (m_narrowExtract)
        m_narrowExtract->reset(true);
    m_preWideNameIDs.clear();
    m_wideStrokeNameIDs.clear();
    m_thinAreaRatio = 0;
}

// With noCopy the object takes over the given polygon and releases it later; otherwise it works on
// a clone and the caller keeps the original. Null leaves no source, and split() then returns
// false.
void PolygonNarrowSplit::setSourcePolygon(Polygon* polygon, bool noCopy)
{
    m_sourcePolygon.reset();
    if (polygon != nullptr)
        m_sourcePolygon.reset(noCopy ? polygon : static_cast<Polygon*>(polygon->clone()));
}

void PolygonNarrowSplit::setSkeletonLine(Geometry* line, bool noCopy)
{
    m_skeletonLine.reset();
    if (line != nullptr)
        m_skeletonLine.reset(noCopy ? line : line->clone());
}

// The early return matters: going on with the topology already held would destroy it and then
// store the dead pointer.
void PolygonNarrowSplit::setSkeletonLineTopology(Topology* topology)
{
    if (topology == m_skeletonTopology)
        return;
    // The skeleton multi-line borrows the old topology's lines.
    clearRunState();
    // A held topology is the object's own: null detaches it for the
    // caller, another topology replaces and releases it.
    if (topology != nullptr)
        Topology::destroyTopology(m_skeletonTopology);
    m_skeletonTopology = topology;
}

DelaunayTopology* PolygonNarrowSplit::getDelaunayTopology() const
{
    return m_triangleGenerate ? m_triangleGenerate->getDelaunayTopology() : nullptr;
}

// Takes ownership of both geometries and releases the earlier ones. Null means that the polygon
// has no such part.
void PolygonNarrowSplit::setParts(Geometry* thin, Geometry* wide)
{
    m_thinPart.reset(thin);
    m_widePart.reset(wide);
}

// ---- The run --------------------------------------------------------------------------

bool PolygonNarrowSplit::split()
{
    if (!m_sourcePolygon)
        return false;
    clearRunState();
    // Results of an earlier run without reset are released here.
    setParts(nullptr, nullptr);
    // A topology without arcs counts as no skeleton.
    const bool hasTopology = m_skeletonTopology != nullptr && !m_skeletonTopology->getTopoArcs().empty();
    if ((!m_skeletonLine && !hasTopology) || m_processMode == 0)
        return triangleSplit();
    const double w = m_widthEpsilon;
    // A polygon smaller than a square with side w is thin as a whole: with w = 4, any area below
    // 16 is decided here without a triangulation.
    if (GeometryAlgorithm::cacGeometryArea(m_sourcePolygon.get()) < w * w) {
        setParts(m_sourcePolygon->clone(), nullptr);
        return true;
    }
    if (decideRectangular())
        return true;
    return splitWithTriangle();
}

// Hands the polygon to PolygonNarrowExtract, which works without a skeleton. The settings are
// passed on at every call, because they may have changed while the extraction object was kept.
bool PolygonNarrowSplit::triangleSplit()
{
    if (!m_narrowExtract)
        m_narrowExtract.reset(PolygonNarrowExtract::create());
    PolygonNarrowExtract& extract = *m_narrowExtract;
    extract.setWidthEpsilon(m_widthEpsilon);
    extract.setFilterWidthLength(m_filterWidthLength);
    extract.setFilterWidthArea(m_filterWidthArea);
    extract.setThinToWidthAreaRatio(m_thinToWidthAreaRatio);
    extract.setThinToWidthLength(m_thinToWidthLength);
    extract.setEndThinToWidthLength(m_endThinToWidthLength);
    extract.setProcessMode(m_processMode);
    extract.setFuzzyTolerance(m_fuzzyTolerance);
    extract.setIntersectionEpsilon(m_intersectionEpsilon);
    extract.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // The extraction borrows the source for the run and forgets it after.
    extract.setSourcePolygon(m_sourcePolygon.get(), true);
    const bool done = extract.split();
    // The parts are fetched before the reset below, which makes the extraction forget its run.
    setParts(extract.getThinPart(), extract.getWidePart());
    extract.reset(true);
    return done;
}

// A nearly rectangular polygon that is long against its perimeter is
// decided whole by the short side of its minimum box.
bool PolygonNarrowSplit::decideRectangular()
{
    double shortSide = 0;
    if (!RectangularShape::longRectangleShortSide(m_sourcePolygon.get(), shortSide))
        return false;
    // A short side equal to the width counts as thin: with a width of 5, a side of 5 goes thin and
    // one of 5.1 goes wide.
    if (shortSide > m_widthEpsilon)
        setParts(nullptr, m_sourcePolygon->clone());
    else
        setParts(m_sourcePolygon->clone(), nullptr);
    return true;
}

// Triangulates the source polygon, numbers the triangles through m_order and records each
// triangle's neighbours by serial for groupTriangles. Every triangle pointer and serial from an
// earlier run is invalid afterwards.
bool PolygonNarrowSplit::buildTriangleTopology()
{
    if (!m_sourcePolygon)
        return false;
    // Emptied before the generator is reset and the serials change, since the set points to the
    // old triangles and sorts by their serials.
    m_crossTriangles.clear();
    if (!m_triangleGenerate)
        m_triangleGenerate.reset(new TriangleGenerate());
    m_triangleGenerate->reset();
    m_triangleGenerate->setDensityScale(kDensityScale);
    m_triangleGenerate->setDensityThreshold(m_widthEpsilon * kDensityShare);
    m_triangleGenerate->setFlagInGeosSeedMethod(true);
    m_triangleGenerate->addSourceGeometry(m_sourcePolygon.get(), TriangleGenerate::kNoAttribute);
    m_triangleGenerate->buildDelaunayTopo(false, true, false, kFlatTypeBits, true, true);
    DelaunayTopology* topology = m_triangleGenerate->getDelaunayTopology();
    if (topology == nullptr)
        return false;
    const TriangleList& triangles = topology->getTriTopoPolygons();
    m_order->assign(triangles);
    m_neighbourSerials.clear();
    m_memberAt.clear();
    // Too many triangles for 32-bit positions: the table stays empty, and groupTriangles notices
    // the wrong size and takes another path.
    if (triangles.size() >= kNoSerial)
        return true;
    // Three slots per triangle: the neighbours of serial i stand at 3 * i to 3 * i + 2, so those
    // of serial 4 are at 12 to 14. Slots without a numbered neighbour keep kNoSerial.
    m_neighbourSerials.assign(3 * triangles.size(), kNoSerial);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const TriTopoPolygon* triangle = triangles[i];
        // A repeated triangle keeps its first position.
        if (triangle == nullptr || m_order->serial(triangle) != i)
            continue;
        for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k) {
            const std::uint64_t serial = m_order->serial(triangle->getNeighborPolygon(k));
            if (serial < triangles.size())
                m_neighbourSerials[3 * i + k] = static_cast<std::uint32_t>(serial);
        }
    }
    return true;
}

// Prepares the skeleton arcs, from the held line if there is one and else from the arcs of the
// given topology. It returns false for a plain LineString or a missing skeleton, and the caller
// then decides the polygon as a whole.
bool PolygonNarrowSplit::buildSkeletonLineTopology()
{
    if (m_skeletonLine) {
        if (m_skeletonLine->getGeometryType() == Geometries::GeometryType_LineString)
            return false;
        if (m_skeletonTopology == nullptr)
            m_skeletonTopology = Topology::createTopology();
        m_skeletonTopology->setFuzzyTolerance(m_fuzzyTolerance);
        m_skeletonTopology->setIntersectionEpsilon(m_intersectionEpsilon);
        m_skeletonTopology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
        m_skeletonTopology->addGeometry(m_skeletonLine.get(), -1, -1, 0, -1);
        m_skeletonTopology->dealNodeArcTopology(kSkeletonTopologySteps);
    } else if (m_skeletonTopology == nullptr || m_skeletonTopology->getTopoArcs().empty()) {
        return false;
    }
    // Needs the triangulation, so buildTriangleTopology has to come first; without it no dangle
    // would be removed.
    removePartDangleArc();
    return true;
}

// Tells whether the arc names are of use for the stroke split. It fails when there is no skeleton
// or when every arc carries the void name: {void} gives false, {void, 7} gives true.
bool PolygonNarrowSplit::hasValidNameID() const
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

bool PolygonNarrowSplit::hasBranchNode() const
{
    if (m_skeletonTopology == nullptr)
        return false;
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node->getArcSpokeSize() > 2)
            return true;
    return false;
}

// ---- Short dangles ----------------------------------------------------------------------

TriTopoPolygon* PolygonNarrowSplit::cacArcCrossTriangles(const TopoArc* arc, TriangleList& crossed,
                                                         bool nearest) const
{
    // Collects the inside triangles that the arc meets and returns one of them, or null when there
    // are none. With nearest set it is the triangle whose center is closest to the free end of the
    // arc; otherwise it is just the first one found.
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr || arc == nullptr)
        return nullptr;
    const TriangleList near = topology->getTriTopoPolygons(arc->getEnvelope());
    if (near.empty())
        return nullptr;
    PreparedHolder prepared(GeometryPreparedAlgo::create(arc->getLineString()));
    if (!prepared)
        return nullptr;
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    NarrowSplitDetail::LineTriangleMeeting meeting(arc->getLineString());
    for (TriTopoPolygon* triangle : near) {
        if (!isInside(triangle))
            continue;
        const NarrowSplitDetail::Meeting meets = meeting.meets(triangle);
        // Orientation signs settle most triangles cheaply. Touching or nearly touching ones come
        // back as unsure and go to the exact prepared test, so rounding does not decide them.
        if (meets == NarrowSplitDetail::Meeting::kUnsure) {
            cacTriangleOutline(triangle, outline);
            if (GeometryPreparedAlgo::preparedintersects(prepared.get(), &outline))
                crossed.push_back(triangle);
        } else if (meets == NarrowSplitDetail::Meeting::kYes) {
            crossed.push_back(triangle);
        }
    }
    if (crossed.empty())
        return nullptr;
    // Callers that do not ask for the nearest triangle use the result only as a sign that
    // something was crossed.
    if (crossed.size() == 1 || !nearest)
        return crossed.front();
    const Point end = danglingEndOf(arc)->getPoint();
    TriTopoPolygon* best = nullptr;
    double closest = 0;
    for (TriTopoPolygon* triangle : crossed) {
        const double distance = Point::Distance(triangle->getCenter(), end, false);
        // The strict comparison keeps the earlier triangle when two are equally far away.
        if (best == nullptr || distance < closest) {
            best = triangle;
            closest = distance;
        }
    }
    return best;
}

// Removes skeleton dangles whose part inside the polygon is short. Candidates are collected first,
// then those that continue named strokes are spared, and the rest are removed in one update.
bool PolygonNarrowSplit::removePartDangleArc()
{
    if (!m_sourcePolygon || getDelaunayTopology() == nullptr || m_skeletonTopology == nullptr)
        return true;
    std::vector<TopoArc*> dangles;
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes()) {
        if (node->getArcSpokeSize() != 1)
            continue;
        TopoArc* arc = node->getSpoke(0);
        // A closed arc has no free end and is not a dangle.
        if (arc->getStartNode() != arc->getEndNode())
            dangles.push_back(arc);
    }
    if (dangles.empty())
        return true;

    // The part of a dangle inside the polygon lies in the inside triangles
    // it crosses: clipping by them costs what the dangle reaches, not the
    // whole outline of the polygon.
    Algorithm::PolygonSetOperator clipper;
    clipper.setPolyFillType(Algorithm::PolygonSetOperator::NonZero);
    PolygonBranchSplit::ArcSet candidates;
    for (TopoArc* arc : dangles) {
        TriangleList crossed;
        // A dangle that crosses no inside triangle is no candidate and stays in the topology.
        if (cacArcCrossTriangles(arc, crossed, false) == nullptr)
            continue;
        if (BranchSplitDetail::isShortInsideCrossed(clipper, arc, crossed))
            candidates.insert(arc);
    }

    PolygonBranchSplit::ArcList removed;
    // Strokes are spared only in stroke mode with usable names; otherwise every candidate is
    // removed.
    const bool keepStrokes = (m_processMode & kStrokeMode) != 0 && hasValidNameID();
    for (TopoArc* arc : candidates) {
        bool keep = false;
        const TopoArc* branch = keepStrokes ? PolygonBranchSplit::cacBranchArcOfDangle(arc) : nullptr;
        if (branch != nullptr) {
            // Two named lines meeting through a short side arc, each with a
            // short continuation: not stubs.
            const TopoNode* inner = innerNodeOf(arc);
            const TopoNode* far = branch->getStartNode() == inner ? branch->getEndNode() : branch->getStartNode();
            if (far->getArcSpokeSize() == 3)
                for (TopoArc* other : far->getArcSpokes()) {
                    // At the far end of the side arc, the first other candidate decides: this
                    // dangle is kept if that one has a branch arc too.
                    if (other == branch || candidates.find(other) == candidates.end())
                        continue;
                    keep = PolygonBranchSplit::cacBranchArcOfDangle(other) != nullptr;
                    break;
                }
        }
        if (!keep)
            removed.push_back(arc);
    }
    if (removed.empty())
        return true;
    // All removals are made together after the loop, because the loop still reads spokes and end
    // nodes that a removal would change.
    Algorithm::TopoUpdateInfo info = m_skeletonTopology->updateRemoveArc(removed, true);
    m_skeletonTopology->updateArcPostProcess(info);
    return true;
}

// ---- Triangle-based split ------------------------------------------------------------------

bool PolygonNarrowSplit::splitWithTriangle()
{
    // The order of steps matters: the thin ratio is computed before the skeleton is built, because
    // simpleSplit needs it when the skeleton turns out to be unusable.
    if (!m_sourcePolygon || !buildTriangleTopology())
        return false;
    const TriangleList all = getDelaunayTopology()->getFlagedTriTopoPolygons(true);
    if (all.empty())
        return false;
    TriangleList small;
    m_thinAreaRatio = cacSmallTriangles(all, small);
    // With a ratio of 0.93 the whole polygon is thin; at exactly 0.9 the run goes on.
    if (m_thinAreaRatio > kThinWholeShare) {
        setParts(m_sourcePolygon->clone(), nullptr);
        return true;
    }
    if (!buildSkeletonLineTopology()) {
        simpleSplit();
        return true;
    }
    TriangleList thin;
    TriangleList wide;
    splitWithTriangle(thin, wide);
    // The call above may have set a part already through simpleSplit when the skeleton has no
    // branch node. The triangle lists are then empty and must not replace that result.
    if (!m_thinPart && !m_widePart) {
        TriangleGroupList thinGroups;
        groupTriangles(thin, thinGroups);
        TriangleGroupList wideGroups;
        groupTriangles(wide, wideGroups);
        setParts(cacGroupPolygons(thinGroups), cacGroupPolygons(wideGroups));
    }
    // If the groups gave no polygon at all, the polygon is still decided as a whole.
    if (!m_thinPart && !m_widePart)
        simpleSplit();
    return true;
}

// Gives the whole polygon to one part by m_thinAreaRatio, which has to be set for the current
// polygon: 0.6 makes it thin, while 0.5 or less makes it wide.
void PolygonNarrowSplit::simpleSplit()
{
    if (m_thinAreaRatio > kThinShare)
        setParts(m_sourcePolygon->clone(), nullptr);
    else
        setParts(nullptr, m_sourcePolygon->clone());
}

// Sorts the inside triangles into thin and wide. Junctions are found and cleaned of false ones
// first, then the stroke, thin-dangle and classification steps run as the mode bits ask, and the
// lists are combined at the end.
bool PolygonNarrowSplit::splitWithTriangle(TriangleList& thin, TriangleList& wide)
{
    if (m_skeletonTopology == nullptr)
        return false;
    if (!hasBranchNode()) {
        simpleSplit();
        return true;
    }
    DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr)
        return false;
    const TriangleList all = topology->getFlagedTriTopoPolygons(true);
    if (all.empty())
        return false;

    // Has to precede the junction search, which looks triangles up in the set filled here.
    cacCrossSkeletonTriangles();
    NodeList branchNodes;
    for (TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node->getArcSpokeSize() > 2)
            branchNodes.push_back(node);
    TriangleGroup junctions = makeGroup();
    cacNodeInThreeTriTopoPolygons(branchNodes, junctions);
    TriangleGroup added = makeGroup();
    PolygonBranchSplit::cacNeighborThreeTriangles(junctions, added);
    TriangleGroup falseSet = makeGroup();
    cacFalseThreeTriangle(all, junctions, falseSet);

    // A local copy, so that the fallback to classification below does not change the configured
    // mode.
    unsigned char mode = m_processMode;
    TriangleList strokeThin;
    TriangleList strokeWide;
    if ((mode & kStrokeMode) != 0 && hasValidNameID()) {
        splitWithStroke(junctions, strokeThin, strokeWide);
    } else {
        // Without usable stroke names the classification has to supply the result, even if the
        // mode did not ask for it.
        mode |= kClassifyMode;
    }

    TriangleList kept = all;
    TriangleList dangles;
    TriangleGroupList branchGroups;
    TriangleGroupList junctionGroups;
    NeighbourLists neighbours;
    WideFlags wideFlags;
    if ((mode & kThinDangleMode) != 0) {
        thin.clear();
        wide.clear();
        // A first classification that serves to find the thin tips. If classification is on, it is
        // repeated below without those tips.
        cacWideThinTriangle(junctions, all, thin, wide, branchGroups, junctionGroups, neighbours, wideFlags);
        if (!junctions.empty()) {
            TriangleGroupList thinGroups;
            groupTriangles(thin, thinGroups);
            PositionList positions;
            removeThinDanglePolygon(thinGroups, positions);
            for (std::size_t position : positions)
                for (TriTopoPolygon* triangle : thinGroups[position])
                    dangles.push_back(triangle);
            // cacDifTriangles appends, so the full list has to be emptied first.
            kept.clear();
            cacDifTriangles(all, dangles, kept);
            // Clearing the flag hides the tips from the neighbour count below. A junction that
            // loses a neighbour this way no longer has three flagged ones and stops being a
            // junction, so its branches can merge.
            for (TriTopoPolygon* triangle : dangles)
                triangle->setFlag(false);
            for (auto it = junctions.begin(); it != junctions.end();)
                if ((*it)->getFlagedNeighborPolygonSize(true) != 3)
                    it = junctions.erase(it);
                else
                    ++it;
        }
    }
    if ((mode & kClassifyMode) != 0) {
        // The lists still hold the first classification. As the callee appends, leftovers would
        // shift the positions that link neighbours and wideFlags to their groups.
        thin.clear();
        wide.clear();
        branchGroups.clear();
        junctionGroups.clear();
        neighbours.clear();
        wideFlags.clear();
        cacWideThinTriangle(junctions, kept, thin, wide, branchGroups, junctionGroups, neighbours, wideFlags);
        cacMergeNodeInThreeTriTopoPolygons(junctionGroups, thin, wide, neighbours, wideFlags);
    }
    if ((mode & kThinDangleMode) != 0)
        for (TriTopoPolygon* triangle : dangles) {
            thin.push_back(triangle);
            // The flag is restored for each tip; otherwise later grouping would not take it for an
            // inside triangle.
            triangle->setFlag(true);
        }

    if (!strokeWide.empty() && (mode & kClassifyMode) != 0) {
        // Wide strokes are added to the classified wide triangles, and wide wins where both lists
        // claim a triangle. With thin {1, 2, 3}, wide {4} and wide strokes {2}, the result is wide
        // {2, 4} and thin {1, 3}.
        TriangleGroup united = makeGroup();
        united.insert(wide.begin(), wide.end());
        united.insert(strokeWide.begin(), strokeWide.end());
        wide.clear();
        for (TriTopoPolygon* triangle : united)
            wide.push_back(triangle);
        if (!thin.empty() && !wide.empty()) {
            TriangleList rest;
            cacDifTriangles(thin, wide, rest);
            thin = rest;
        }
    } else if ((mode & kStrokeMode) != 0 && (mode & kClassifyMode) == 0) {
        // Without classification the stroke lists are the whole result and replace whatever the
        // thin-dangle step left in thin and wide.
        thin = strokeThin;
        wide = strokeWide;
    }
    return true;
}

// ---- Triangle lists ------------------------------------------------------------------------------

PolygonNarrowSplit::TriangleGroup PolygonNarrowSplit::makeGroup() const
{
    // Each group sorts by the serials in m_order at the time of use. Assigning new serials while a
    // group still holds triangles would break its order.
    return TriangleGroup(TriangleSerialLess{m_order.get()});
}

namespace {

// Triangles with their serials, looked up once: pairs sort as the serial
// order does (serial, then address).
typedef std::vector<std::pair<std::uint64_t, TriTopoPolygon*> > KeyedTriangles;

// The keyed triangles in serial order without repeats; true when the list
// was in that order already.
bool keyedInOrder(const TriangleOrder& order, const TriangleList& triangles, KeyedTriangles& keyed)
{
    keyed.clear();
    keyed.reserve(triangles.size());
    bool ordered = true;
    for (TriTopoPolygon* triangle : triangles) {
        keyed.emplace_back(order.serial(triangle), triangle);
        // The strict comparison also catches repeats. Serials 3, 5, 5 count as unordered and come
        // out as 3, 5.
        if (keyed.size() > 1 && !(keyed[keyed.size() - 2] < keyed.back()))
            ordered = false;
    }
    if (!ordered) {
        std::sort(keyed.begin(), keyed.end());
        keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    }
    return ordered;
}

} // namespace

TriangleList PolygonNarrowSplit::sortedList(const TriangleList& triangles) const
{
    // Most lists come from sets or from the triangulation, already in order
    // and without repeats: one pass checks that instead of a sort.
    KeyedTriangles keyed;
    if (keyedInOrder(*m_order, triangles, keyed))
        return triangles;
    TriangleList sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed)
        sorted.push_back(entry.second);
    return sorted;
}

// Collects the small triangles and returns their share of the total area, for example 30 of 40
// gives 0.75. An empty list or zero area gives 0, which never passes as thin.
double PolygonNarrowSplit::cacSmallTriangles(const TriangleList& triangles, TriangleList& small) const
{
    const double limit = kSmallEdgeFactor * m_widthEpsilon;
    double smallArea = 0;
    double allArea = 0;
    InsideTriangles::collectSmallTriangles(triangles, limit, small, smallArea, allArea);
    return allArea > 0 ? smallArea / allArea : 0;
}

// With a width of 5, a ratio of 0.7 is thin at any mean width, 0.55 is thin at a mean width of 4
// but not of 6, and 0.5 is not thin.
bool PolygonNarrowSplit::isThinByRatio(double ratio, double meanWidth, double width)
{
    // A NaN mean width (no triangle with an inside neighbour) fails.
    return ratio > kThinShare && (ratio >= kSurelyThinShare || meanWidth <= width);
}

bool PolygonNarrowSplit::passesThinTest(const TriangleList& triangles) const
{
    TriangleList small;
    const double ratio = cacSmallTriangles(triangles, small);
    // The ratio settles most lists by itself. The mean width, which needs a sorted group, is
    // computed only for ratios above 0.5 and below 0.65.
    if (!(ratio > kThinShare))
        return false;
    if (ratio >= kSurelyThinShare)
        return true;
    TriangleGroup group = makeGroup();
    group.insert(triangles.begin(), triangles.end());
    return isThinByRatio(ratio, PolygonNarrowExtract::cacGroupMeanWidth(group), m_widthEpsilon);
}

// Splits the triangles into sets connected through inside neighbours and appends them to groups.
// Repeats are dropped, and the union-find works on positions in the sorted list. Three ways of
// finding a neighbour's position follow, from a ready table to a hash map, depending on what
// serials are available.
bool PolygonNarrowSplit::groupTriangles(const TriangleList& triangles, TriangleGroupList& groups) const
{
    if (triangles.empty())
        return false;
    KeyedTriangles keyed;
    keyedInOrder(*m_order, triangles, keyed);
    const std::size_t count = keyed.size();
    const std::size_t serials = m_order->size();
    UnionFind sets(count);
    if (!keyed.empty() && keyed.back().first < serials && m_neighbourSerials.size() == 3 * serials) {
        // Every member is a triangle of the triangulation: a table over the
        // serials finds a neighbour's member position, and the neighbours'
        // serials are at hand.
        if (m_memberAt.size() != serials)
            m_memberAt.assign(serials, kNoSerial);
        std::vector<std::uint32_t>& memberAt = m_memberAt;
        std::vector<unsigned char> inside(count);
        for (std::size_t i = 0; i < count; ++i) {
            memberAt[keyed[i].first] = static_cast<std::uint32_t>(i);
            inside[i] = isInside(keyed[i].second) ? 1 : 0;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t* neighbours = &m_neighbourSerials[3 * keyed[i].first];
            for (int k = 0; k < 3; ++k) {
                if (neighbours[k] == kNoSerial)
                    continue;
                const std::uint32_t member = memberAt[neighbours[k]];
                // A neighbour links only if it is a member of this list and lies inside.
                if (member != kNoSerial && inside[member] != 0)
                    sets.unite(i, member);
            }
        }
        // The table is shared between calls and has to be all kNoSerial again. Resetting just the
        // members costs less than refilling it, and a leftover entry would link triangles of
        // different calls.
        for (const auto& entry : keyed)
            memberAt[entry.first] = kNoSerial;
    } else if (!keyed.empty() && keyed.back().first < serials) {
        std::vector<std::uint32_t> memberAt(serials, kNoSerial);
        for (std::size_t i = 0; i < count; ++i)
            memberAt[keyed[i].first] = static_cast<std::uint32_t>(i);
        for (std::size_t i = 0; i < count; ++i) {
            const TriTopoPolygon* triangle = keyed[i].second;
            for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k) {
                const TriTopoPolygon* neighbour = triangle->getNeighborPolygon(k);
                if (!isInside(neighbour))
                    continue;
                const std::uint64_t serial = m_order->serial(neighbour);
                if (serial < serials && memberAt[serial] != kNoSerial)
                    sets.unite(i, memberAt[serial]);
            }
        }
    } else {
        // Some member has no serial in the current triangulation, so positions are looked up by
        // address.
        std::unordered_map<const TriTopoPolygon*, std::size_t> position;
        position.reserve(count);
        std::vector<TriTopoPolygon*> list;
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(keyed[i].second);
            position.emplace(keyed[i].second, i);
        }
        InsideTriangles::uniteNeighbours(list, position, sets);
    }
    // Groups in the order of their first member, members in serial order.
    std::vector<std::size_t> groupOfRoot(count, count);
    std::vector<std::size_t> groupOf(count);
    std::size_t made = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t root = sets.find(i);
        // The value count marks a root without a group number, since valid numbers stay below it.
        if (groupOfRoot[root] == count)
            groupOfRoot[root] = made++;
        groupOf[i] = groupOfRoot[root];
    }
    // Filled one group after the other, so that each insertion at the end
    // finds the last member's serial still at hand.
    std::vector<std::size_t> start(made + 1, 0);
    // A counting sort by group. For groupOf {0, 1, 0} the starts become {0, 2, 3}, and filling
    // byGroup moves them to {2, 3, 3}. Afterwards start[g] is the end of group g, which the
    // insertion loop below relies on.
    for (std::size_t i = 0; i < count; ++i)
        ++start[groupOf[i] + 1];
    for (std::size_t g = 0; g < made; ++g)
        start[g + 1] += start[g];
    std::vector<TriTopoPolygon*> byGroup(count);
    for (std::size_t i = 0; i < count; ++i)
        byGroup[start[groupOf[i]]++] = keyed[i].second;
    // New groups go behind those already in the list.
    const std::size_t first = groups.size();
    groups.reserve(first + made);
    std::size_t next = 0;
    for (std::size_t g = 0; g < made; ++g) {
        groups.push_back(makeGroup());
        TriangleGroup& group = groups[first + g];
        for (const std::size_t end = start[g]; next < end; ++next)
            group.insert(group.end(), byGroup[next]);
    }
    return true;
}

// Appends the triangles of all that are not in part. The result is in serial order without
// repeats, except when part is empty: then all is copied as it stands.
void PolygonNarrowSplit::cacDifTriangles(const TriangleList& all, const TriangleList& part, TriangleList& out) const
{
    if (part.empty()) {
        for (TriTopoPolygon* triangle : all)
            out.push_back(triangle);
        return;
    }
    KeyedTriangles keyed;
    keyedInOrder(*m_order, all, keyed);
    const std::size_t serials = m_order->size();
    if (!keyed.empty() && keyed.back().first < serials) {
        // A triangle of the part with no serial is none of these.
        std::vector<unsigned char> removed(serials, 0);
        for (const TriTopoPolygon* triangle : part) {
            const std::uint64_t serial = m_order->serial(triangle);
            if (serial < serials)
                removed[serial] = 1;
        }
        for (const auto& entry : keyed)
            if (removed[entry.first] == 0)
                out.push_back(entry.second);
        return;
    }
    // Without serials for every triangle of all, membership is tested by address.
    const std::unordered_set<const TriTopoPolygon*> removed(part.begin(), part.end());
    for (const auto& entry : keyed)
        if (removed.find(entry.second) == removed.end())
            out.push_back(entry.second);
}

// Traces each group into polygons and returns null for none, the polygon itself for one, or a
// multi-polygon for several. The caller takes over the result, here by passing it to setParts.
Geometry* PolygonNarrowSplit::cacGroupPolygons(const TriangleGroupList& groups) const
{
    std::vector<Polygon*> polygons;
    for (const TriangleGroup& group : groups) {
        GeometryHolder united(InsideTriangles::traceTriangles(group));
        // A group whose triangles meet only at a corner unites into several
        // polygons: every one is kept so that no area goes missing.
        InsideTriangles::takeUnitedPolygons(united, polygons);
    }
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front();
    Geometries::GeoVectorT<Polygon*> list;
    for (Polygon* polygon : polygons)
        list.push_back(polygon);
    return GeometryFactory::createMultiPolygon(list, true);
}

} // namespace CartoKernel
} // namespace Vel
