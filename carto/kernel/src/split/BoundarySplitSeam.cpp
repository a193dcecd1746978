/*
 * Dissolves the seam arcs left where polygons were cut apart and draws new borders through the
 * pieces they separated. preProcess prepares the boundary and road zones; postProcess filters arcs
 * against them, groups the polygons joined by road seams and sends each group to one of six cases.
 * The cases change nothing themselves but collect arcs to remove and arcs to add, which
 * applyChanges carries out together. As applyChanges also releases the zones, each postProcess
 * needs a preProcess before it. The reset method drops the topology and the input geometries
 * without freeing them.
 */
#include <CartoKernel/split/BoundarySplitSeam.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/split/PolygonSplit.h>

#include "ZoneEdges.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::OwnedGeometry;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

namespace {

// Deleter for the outline topology that splitOutline builds for one call.
struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

struct PreparedRelease {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
// Owner for a prepared geometry local to a method. The prepared zones kept as members are raw
// pointers and are freed by releaseZones.
typedef std::unique_ptr<PreparedGeometry, PreparedRelease> OwnedPrepared;

// Whether the zone contains the arc's line. A line clear of the zone's
// boundary is answered from the zone's edges (the same answer), any other
// by GEOS.
bool contains(const PreparedGeometry* zone, const ZoneEdges* edges, const TopoArc* arc)
{
    // A missing zone contains nothing, so without preProcess no arc passes as a seam.
    if (zone == nullptr || arc == nullptr)
        return false;
    const LineString* line = arc->getLineString();
    // The edges are optional: a zone without them, such as the road buffer in postProcess, goes
    // straight to the full test.
    if (edges != nullptr && line != nullptr) {
        switch (edges->sideOf(*line)) {
        case ZoneEdges::Side::Inside:
            return true;
        case ZoneEdges::Side::Outside:
            return false;
        case ZoneEdges::Side::Unknown:
            break;
        }
    }
    return GeometryPreparedAlgo::preparedcontains(zone, line);
}

// The arcs of both polygons, ordered by creation.
BoundarySplitSeam::ArcSet arcsOf(const NetPolygon* left, const NetPolygon* right)
{
    // An arc shared by both polygons is held once: two polygons of three arcs with a common seam
    // give five arcs, not six.
    BoundarySplitSeam::ArcSet arcs;
    for (const NetPolygon* polygon : {left, right})
        if (polygon != nullptr)
            for (TopoArc* arc : polygon->getTopoArcs())
                if (arc != nullptr)
                    arcs.insert(arc);
    return arcs;
}

// The polygon's arc other than the given one: its first, or its second
// when the first is the given one.
TopoArc* otherArc(const NetPolygon* polygon, const TopoArc* arc)
{
    // Gives a unique answer only for a polygon of two arcs, which is what class 1 stands for.
    TopoArc* first = polygon->getArc(0);
    return first != arc ? first : polygon->getArc(1);
}

// Every line of the list becomes a new arc that owns a copy of it, with the
// line's entity list: (layer id, feature id) of its own, then its common
// features. Lines for which skip says so are left out.
template <class Skip>
std::size_t appendLines(const PolygonSplit::GeometryList& lines, const PolygonSplit::EntityLists& ids,
                        const Skip& skip, BoundarySplitSeam::ArcList& newArcs)
{
    std::size_t added = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Geometry* geometry = lines[i];
        if (geometry == nullptr
            || (geometry->getGeometryType() != Geometries::GeometryType_LineString
                && geometry->getGeometryType() != Geometries::GeometryType_LinearRing))
            continue;
        const LineString* line = static_cast<const LineString*>(geometry);
        // The length is tested before skip is asked, because the skip functions read the first and
        // the last point of the line.
        if (line->getPointsCount() < 2 || skip(line))
            continue;
        TopoArc* arc = TopoArc::createArc(const_cast<LineString*>(line), false);
        // Both ids stay -1 when the line has no entity list or one with fewer than two entries.
        arc->setLayerID(-1);
        arc->setID(-1);
        if (i < ids.size() && ids[i].size() >= 2) {
            const AlgorithmVectorT<int>& pairs = ids[i];
            arc->setLayerID(pairs[0]);
            arc->setID(pairs[1]);
            // The list 3, 17, 4, 22 gives layer 3, feature 17 and the common entries 4 and 22. The
            // bound k + 1 keeps the loop from reading past the end of a list of odd length, whose
            // last entry is ignored.
            for (std::size_t k = 2; k + 1 < pairs.size(); k += 2) {
                arc->getCommonFIDs().push_back(pairs[k]);
                arc->getCommonFIDs().push_back(pairs[k + 1]);
            }
        }
        newArcs.push_back(arc);
        ++added;
    }
    return added;
}

// Compares the coordinates exactly, without a tolerance.
bool samePoint(const Point& a, const Point& b) { return a.getX() == b.getX() && a.getY() == b.getY(); }

// Takes out one occurrence only, so the same arc entered by another case stays in the list.
void eraseFirst(BoundarySplitSeam::ArcList& list, const TopoArc* arc)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == arc) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Undoes the entries of one case. The cases append at the end, so cutting back to the size noted
// at their start leaves the earlier entries alone. The arcs themselves are not freed.
void truncate(BoundarySplitSeam::ArcList& list, std::size_t size)
{
    while (list.size() > size)
        list.pop_back();
}

} // namespace

void BoundarySplitSeam::SplitRelease::operator()(PolygonSplit* split) const { PolygonSplit::destroy(split); }

// Defined here because ZoneEdges.h is included here: delete needs the complete type to run its
// destructor.
void BoundarySplitSeam::ZoneEdgesRelease::operator()(ZoneEdges* edges) const { delete edges; }

// One splitter is made for the life of the object and used again for each outline; splitOutline
// resets it before use.
BoundarySplitSeam::BoundarySplitSeam() : m_polygonSplit(PolygonSplit::create()) {}

BoundarySplitSeam::~BoundarySplitSeam() { releaseZones(); }

BoundarySplitSeam* BoundarySplitSeam::create() { return new BoundarySplitSeam(); }

void BoundarySplitSeam::destroy(BoundarySplitSeam*& seam)
{
    delete seam;
    seam = nullptr;
}

// Also resets the splitter and takes its source polygon away. The prepared zones are not touched;
// preProcess, applyChanges and the destructor release them.
void BoundarySplitSeam::reset()
{
    m_boundaryBuffer = nullptr;
    m_roadGeometry = nullptr;
    m_topology = nullptr;
    m_polygonSplit->reset();
    m_polygonSplit->setSourcePolygon(nullptr);
}

void BoundarySplitSeam::releaseZones()
{
    GeometryPreparedAlgo::destroy(m_preparedBoundary);
    GeometryPreparedAlgo::destroy(m_preparedRoad);
    m_boundaryEdges.reset();
    m_roadEdges.reset();
}

// Sorts a seam by the number of arcs of its two polygons, the seam included: 2 and 2 give class 1,
// 2 and 3 class 2, 2 and 4 class 3. A seam with a polygon on one side only is -1 and gets no
// treatment. Other combinations, such as 3 and 4, are class 5.
int BoundarySplitSeam::arcClass(const TopoArc* arc)
{
    const NetPolygon* left = arc->getLeftPolygon();
    const NetPolygon* right = arc->getRightPolygon();
    if (left == nullptr || right == nullptr)
        return -1;
    const std::size_t nl = left->getArcsSize();
    const std::size_t nr = right->getArcsSize();
    if (nl == 2 && nr == 2)
        return 1;
    if ((nl == 2 && nr == 3) || (nl == 3 && nr == 2))
        return 2;
    if ((nl == 2 && nr > 3) || (nl > 3 && nr == 2))
        return 3;
    if (nl == 3 && nr == 3) {
        // Class 4 asks that the other arcs of both polygons are single segments. One arc with a
        // vertex in between makes it class 5.
        bool straight = true;
        for (const NetPolygon* polygon : {left, right})
            for (const TopoArc* other : polygon->getTopoArcs())
                if (other != arc && other != nullptr && other->getPointsCount() > 2)
                    straight = false;
        if (straight)
            return 4;
    }
    return 5;
}

// Prepares the zones and appends to the list the arcs around class 5 road seams that have no
// common entries. An arc that borders two such seams is appended twice. Without a road geometry
// only the boundary zone is prepared and the list stays as it is.
void BoundarySplitSeam::preProcess(ArcList& arcs)
{
    if (m_topology == nullptr || m_boundaryBuffer == nullptr)
        return;
    // Zones of an earlier call are freed first, as the pointers are overwritten below.
    releaseZones();
    m_preparedBoundary = GeometryPreparedAlgo::create(m_boundaryBuffer);
    m_boundaryEdges.reset(new ZoneEdges(m_boundaryBuffer));
    if (m_roadGeometry == nullptr)
        return;
    OwnedGeometry<Geometry> inside(GeosBridge::GeometryAlgo::intersection(m_boundaryBuffer, m_roadGeometry));
    if (!inside)
        return;
    // Widened by the tolerance because an area does not contain a line that lies wholly on its
    // edge; arcs along the rim of the road would be missed otherwise.
    OwnedGeometry<Geometry> zone(GeosBridge::GeometryAlgo::buffer(inside.get(), m_topology->getFuzzyTolerance()));
    if (!zone)
        return;
    m_preparedRoad = GeometryPreparedAlgo::create(zone.get());
    m_roadEdges.reset(new ZoneEdges(zone.get()));

    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || !contains(m_preparedRoad, m_roadEdges.get(), arc) || arcClass(arc) != 5)
            continue;
        for (TopoArc* other : arcsOf(arc->getLeftPolygon(), arc->getRightPolygon()))
            if (other != arc && other->getCommonFIDs().empty())
                arcs.push_back(other);
    }
}

// Collects two kinds of arcs in one pass: seams inside the boundary zone, which are simply
// removed, and seams inside the road zone, whose polygons are grouped and given new borders.
void BoundarySplitSeam::postProcess()
{
    if (m_topology == nullptr)
        return;
    OwnedPrepared roadBuffer;
    // This buffer is built only when the neighbouring arcs are to be tested too. It is twice the
    // tolerance wide, against one for the road zone.
    if (m_relateArcInRoad && m_roadGeometry != nullptr) {
        GeometryUtilBufferNormalize normalizer;
        normalizer.setFuzzyTolerance(m_topology->getFuzzyTolerance());
        normalizer.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
        normalizer.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());
        OwnedGeometry<Geometry> buffer(normalizer.getBuffer(m_roadGeometry, 2 * m_topology->getFuzzyTolerance()));
        roadBuffer.reset(GeometryPreparedAlgo::create(buffer.get()));
    }

    // Seam filters.
    ArcSet seamArcs;
    // The two maps describe the same relation from both sides, polygon to seams and seam to
    // polygons, and the grouping below walks back and forth between them. Serial order keeps the
    // order of the groups independent of addresses.
    std::map<NetPolygon*, ArcSet, Algorithm::TopoSerialLess> roadArcsOf;
    std::map<TopoArc*, PolygonSet, Algorithm::TopoSerialLess> polygonsOf;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const AlgorithmVectorT<int>& common = arc->getCommonFIDs();
        // Only arcs with one or two common entries go on. The next test relies on this, as it
        // reads the first entry.
        if (common.size() != 1 && common.size() != 2)
            continue;
        if (m_seamGridCount > 1 && common[0] == arc->getLayerID())
            continue;
        // Keeps seams whose ends agree in x or in y. With an epsilon of 0.01, ends at (0, 0) and
        // (0.005, 8) pass, while (0, 0) and (3, 8) do not. Vertices in between are not looked at,
        // and an epsilon of 0 turns the test off.
        if (m_horVerEpsilon > 0 && arc->getStartNode() != nullptr && arc->getEndNode() != nullptr) {
            const Point& a = arc->getStartNode()->getPoint();
            const Point& b = arc->getEndNode()->getPoint();
            if (std::fabs(a.getX() - b.getX()) > m_horVerEpsilon && std::fabs(a.getY() - b.getY()) > m_horVerEpsilon)
                continue;
        }
        NetPolygon* left = arc->getLeftPolygon();
        NetPolygon* right = arc->getRightPolygon();
        // Independent of the road test that follows, so an arc can be a boundary seam and a road
        // seam at the same time.
        if (left != nullptr && right != nullptr && contains(m_preparedBoundary, m_boundaryEdges.get(), arc))
            seamArcs.insert(arc);
        if (!contains(m_preparedRoad, m_roadEdges.get(), arc))
            continue;
        if (m_relateArcInRoad) {
            // One arc of either polygon outside the road buffer is enough to leave the seam out of
            // the road groups.
            bool inRoad = true;
            for (const NetPolygon* polygon : {left, right})
                if (polygon != nullptr)
                    for (const TopoArc* other : polygon->getTopoArcs())
                        if (other != arc && !contains(roadBuffer.get(), nullptr, other))
                            inRoad = false;
            if (!inRoad)
                continue;
        }
        PolygonSet& sides = polygonsOf[arc];
        for (NetPolygon* polygon : {left, right})
            if (polygon != nullptr) {
                sides.insert(polygon);
                roadArcsOf[polygon].insert(arc);
            }
    }
    roadBuffer.reset();

    // Groups of polygons joined by road seam arcs, grown depth-first.
    std::vector<std::pair<PolygonSet, ArcSet>> groups;
    PolygonSet grouped;
    for (const auto& entry : roadArcsOf) {
        if (grouped.count(entry.first) != 0)
            continue;
        // If seam a joins P1 and P2 and seam b joins P2 and P3, all three polygons and both seams
        // form one group, which goes to case6. A polygon with a single seam of its own gives a
        // group of one arc.
        groups.emplace_back();
        PolygonSet& polygons = groups.back().first;
        ArcSet& arcs = groups.back().second;
        std::vector<NetPolygon*> stack(1, entry.first);
        grouped.insert(entry.first);
        while (!stack.empty()) {
            NetPolygon* polygon = stack.back();
            stack.pop_back();
            polygons.insert(polygon);
            for (TopoArc* arc : roadArcsOf[polygon]) {
                // Each seam is reached again from its second polygon; the failed insert stops it
                // from being followed twice.
                if (!arcs.insert(arc).second)
                    continue;
                // Polygons are marked when they are pushed and not when they are popped, so none
                // of them gets onto the stack twice.
                for (NetPolygon* other : polygonsOf[arc])
                    if (grouped.insert(other).second)
                        stack.push_back(other);
            }
        }
    }

    ArcList removals;
    ArcList newArcs;
    for (const auto& group : groups) {
        const ArcSet& arcs = group.second;
        if (arcs.empty())
            continue;
        if (arcs.size() > 1) {
            case6(arcs, group.first, removals, newArcs);
            continue;
        }
        TopoArc* arc = *arcs.begin();
        NetPolygon* left = arc->getLeftPolygon();
        NetPolygon* right = arc->getRightPolygon();
        // Classes 1 to 5 imply a polygon on both sides, so the cases use left and right without a
        // null check. A class of -1 falls to the default and leaves the arcs alone.
        switch (arcClass(arc)) {
        case 1:
            case1(arc, left, right, removals);
            break;
        case 2:
            case2(arc, left, right, removals);
            break;
        case 3:
            case3(arc, left, right, removals);
            break;
        case 4:
            case4(arc, left, right, removals, newArcs);
            break;
        case 5:
            case5(arc, left, right, removals, newArcs);
            break;
        default:
            break;
        }
    }
    applyChanges(seamArcs, removals, newArcs);
}

// Empties the list after the removal, and an empty list returns at once, so no arc is removed by a
// second call.
void BoundarySplitSeam::removeArcs(ArcList& removals)
{
    if (removals.empty())
        return;
    TopoUpdateInfo info = m_topology->updateRemoveArc(removals, false);
    m_topology->updateArcPostProcess(info);
    removals.clear();
}

void BoundarySplitSeam::applyChanges(const ArcSet& seamArcs, ArcList& removals, ArcList& newArcs)
{
    // The set merges the entries of all cases, so an arc entered by two groups is removed once.
    // The boundary seams are added too: a seam that case5 took off the list still goes if it is
    // one of them.
    ArcSet removalSet(removals.begin(), removals.end());
    removalSet.insert(seamArcs.begin(), seamArcs.end());
    removals.clear();
    for (TopoArc* arc : removalSet)
        removals.push_back(arc);

    // Few new arcs are worked in one update after another. From kRebuildArcCount on, the polygons
    // are dropped, the arcs exchanged and the polygons built again in one go at the end.
    const bool rebuild = newArcs.size() >= kRebuildArcCount;
    if (!rebuild)
        removeArcs(removals);

    const int precision = m_topology->getPrecision();
    // The precision is -1 only while arcs are put in; the value saved above is set again before
    // the method ends, so a return in between would leave it changed.
    m_topology->setPrecision(-1);
    if (!newArcs.empty()) {
        if (rebuild) {
            // The polygons are cleared before the arcs are removed, which is why the removal is
            // held back until here in this mode.
            m_topology->clearNodeArcPolygons(false, false, true);
            removeArcs(removals);
        }
        if (!m_insertPreparedArc) {
            TopoUpdateInfo info = m_topology->updateInsertArc(newArcs, true, kInsertRebuildRatio);
            m_topology->updateArcPostProcess(info);
        } else {
            ArcList linked;
            for (TopoArc* arc : newArcs) {
                m_topology->addTopoArc(arc, true, -1, -1);
                // The arc is tested after addTopoArc, so an entry that is null by then is not
                // passed to the update.
                if (arc != nullptr)
                    linked.push_back(arc);
            }
            // With a rebuild, adding the arcs is enough, because buildTopoPolygon follows.
            if (!rebuild) {
                AlgorithmVectorT<TopoNode*> nodes = Algorithm::TopologyUtil::getNodesFromArcs(linked);
                TopoUpdateInfo info;
                m_topology->updateInsertPreparedArc(linked, nodes, info);
                m_topology->updateArcPostProcess(info);
            }
        }
        if (rebuild)
            m_topology->buildTopoPolygon();
    }
    m_topology->setPrecision(precision);
    releaseZones();
}

// Both polygons consist of the seam and one other arc. Removing the other arcs opens each piece to
// the neighbour beyond it, with the seam left as the line between them unless it is also a
// boundary seam.
void BoundarySplitSeam::case1(TopoArc* arc, NetPolygon* left, NetPolygon* right, ArcList& removals)
{
    removals.push_back(otherArc(left, arc));
    removals.push_back(otherArc(right, arc));
}

// Besides the other arcs of both polygons, this takes the spokes at their nodes away from the
// seam. With 2 and 3 arcs there is one such corner: three arcs of the polygons plus, say, one arc
// leading outwards from it make four removals. The set keeps arcs found both ways from being
// listed twice.
void BoundarySplitSeam::case2(TopoArc* arc, NetPolygon* left, NetPolygon* right, ArcList& removals)
{
    ArcSet found;
    for (TopoArc* other : arcsOf(left, right))
        if (other != arc)
            found.insert(other);
    for (const NetPolygon* polygon : {left, right})
        for (TopoNode* node : polygon->getTopoNodes()) {
            if (node == arc->getStartNode() || node == arc->getEndNode())
                continue;
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && spoke != arc)
                    found.insert(spoke);
        }
    for (TopoArc* other : found)
        removals.push_back(other);
}

// Removes only those arcs that touch an end of the seam. With polygons of 2 and 5 arcs these are
// the one other arc of the first and two arcs of the second, whose two middle arcs stay.
void BoundarySplitSeam::case3(TopoArc* arc, NetPolygon* left, NetPolygon* right, ArcList& removals)
{
    ArcSet ends;
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
        if (node != nullptr)
            for (TopoArc* spoke : node->getArcSpokes())
                ends.insert(spoke);
    for (const NetPolygon* polygon : {left, right})
        for (TopoArc* other : polygon->getTopoArcs())
            if (other != arc && ends.count(other) != 0)
                removals.push_back(other);
}

// Removes the arcs around the two pieces and joins their far corners by one new line. The corners
// are the nodes that are not ends of the seam, collected once each.
void BoundarySplitSeam::case4(TopoArc* arc, NetPolygon* left, NetPolygon* right, ArcList& removals,
                              ArcList& newArcs)
{
    const std::size_t before = removals.size();
    std::set<TopoNode*, Algorithm::TopoSerialLess> corners;
    for (const NetPolygon* polygon : {left, right})
        for (TopoArc* other : polygon->getTopoArcs()) {
            if (other != arc)
                removals.push_back(other);
            for (TopoNode* node : {other->getStartNode(), other->getEndNode()})
                if (node != nullptr && node != arc->getStartNode() && node != arc->getEndNode())
                    corners.insert(node);
        }
    if (corners.size() == 2) {
        const Point& p0 = (*corners.begin())->getPoint();
        const Point& p1 = (*corners.rbegin())->getPoint();
        Geometries::GeoVectorT<Point> points;
        points.push_back(p0);
        // Adds the midpoint, so corners at (0, 0) and (4, 2) give a line of three points through
        // (2, 1).
        points.push_back(Algorithm::GeometryAlgorithm::cacPointOnLine(p0, p1, 0.5));
        points.push_back(p1);
        // With true the arc takes over the line just made, so it is not released here; appendLines
        // passes false because its lines belong to the splitter.
        TopoArc* line = TopoArc::createArc(GeometryFactory::createLineString(points), true);
        line->setID(-1);
        line->setLayerID(-1);
        newArcs.push_back(line);
        return;
    }
    // The far corners coincide: only this pair's removals are withdrawn
    // and the general case takes over.
    truncate(removals, before);
    case5(arc, left, right, removals, newArcs);
}

// Runs the splitter on the outline of the given arcs and appends the resulting lines as new arcs.
// The excluded test applies to the skeleton lines and not to the boundary lines. Returns false
// when there is no outline or no line was added, which tells the caller to withdraw its removals.
template <class Excluded>
bool BoundarySplitSeam::splitOutline(const ArcList& arcs, const Excluded& excluded, ArcList& newArcs)
{
    // The arcs are cloned into a topology of their own, whose first island polygon serves as the
    // outline. It has to live until the splitter has let go of that polygon.
    std::unique_ptr<Topology, TopologyRelease> outline(Algorithm::TopologyStandardize::clone(arcs, true));
    if (!outline || outline->getIslandPolygonsSize() == 0)
        return false;
    PolygonSplit& split = *m_polygonSplit;
    split.reset();
    split.setFuzzyTolerance(m_topology->getFuzzyTolerance());
    split.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    split.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());
    split.setSourcePolygon(outline->getIslandPolygon(0));
    split.setSplitPsudoNode(true);
    split.calcSkeletonLines();
    split.setBoudarySkeletonSplit(true);

    std::size_t added = 0;
    PolygonSplit::EntityLists ids;
    // The lists belong to the splitter and are held by reference; appendLines copies the lines
    // before the splitter is used again.
    const PolygonSplit::GeometryList& skeleton = split.getSkeletonLines(ids);
    added += appendLines(skeleton, ids, excluded, newArcs);
    PolygonSplit::EntityLists boundaryIds;
    const PolygonSplit::GeometryList& boundary = split.getCommonBoudaryLines(boundaryIds);
    added += appendLines(boundary, boundaryIds, [](const LineString*) { return false; }, newArcs);
    // The source polygon belongs to the outline topology, which goes now.
    split.setSourcePolygon(nullptr);
    return added > 0;
}

// The general case for a single seam: all arcs of both polygons, the seam included, go to the
// splitter, and the lines it returns replace them. On success the seam is taken off the list
// again, so whether it goes depends on the boundary seams.
void BoundarySplitSeam::case5(TopoArc* arc, NetPolygon* left, NetPolygon* right, ArcList& removals,
                              ArcList& newArcs)
{
    const std::size_t before = removals.size();
    ArcList arcs;
    for (TopoArc* other : arcsOf(left, right)) {
        arcs.push_back(other);
        removals.push_back(other);
    }
    const Point& start = arc->getStartPoint();
    const Point& end = arc->getEndPoint();
    // Skeleton lines that begin or end exactly at an end of the seam are left out of the new arcs.
    auto atSeamEnd = [&start, &end](const LineString* line) {
        for (const Point* p : {&line->getPoint(0), &line->getPoint(line->getPointsCount() - 1)})
            if (samePoint(*p, start) || samePoint(*p, end))
                return true;
        return false;
    };
    // Without a new line the two pieces would lose their borders and merge
    // with whatever lies around them: their arcs stay, the seam arc among
    // them, and an entry an earlier case made stays too.
    if (!splitOutline(arcs, atSeamEnd, newArcs))
        truncate(removals, before);
    else
        eraseFirst(removals, arc);
}

// Handles several linked seams at once. Unlike case5, the seams are kept out of the outline and of
// the removals, so only the arcs around and between the polygons go to the splitter. If no line
// comes back, the removals of this case are withdrawn.
void BoundarySplitSeam::case6(const ArcSet& seamArcs, const PolygonSet& polygons, ArcList& removals,
                              ArcList& newArcs)
{
    const std::size_t before = removals.size();
    // Neighbouring polygons of the group share arcs, and the set lists each of those once.
    ArcSet all;
    for (const NetPolygon* polygon : polygons)
        for (TopoArc* arc : polygon->getTopoArcs())
            if (arc != nullptr)
                all.insert(arc);
    ArcList arcs;
    for (TopoArc* arc : all)
        if (seamArcs.count(arc) == 0) {
            arcs.push_back(arc);
            removals.push_back(arc);
        }

    // With several seams the ends are kept as coordinate pairs in a set, so a line end is looked
    // up instead of compared with each seam. The match is exact, as in case5.
    std::set<std::pair<double, double>> seamEnds;
    for (const TopoArc* arc : seamArcs)
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                seamEnds.insert(std::make_pair(node->getPoint().getX(), node->getPoint().getY()));
    auto atSeamEnd = [&seamEnds](const LineString* line) {
        for (const Point* p : {&line->getPoint(0), &line->getPoint(line->getPointsCount() - 1)})
            if (seamEnds.count(std::make_pair(p->getX(), p->getY())) != 0)
                return true;
        return false;
    };
    if (!splitOutline(arcs, atSeamEnd, newArcs))
        truncate(removals, before);
}

} // namespace CartoKernel
} // namespace Vel
