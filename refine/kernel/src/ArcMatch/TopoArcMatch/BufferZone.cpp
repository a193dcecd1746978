// TopoArcMatch: the buffer zone rebuilt for edge matching. The source arcs
// with vertices in the zone and the match-edge arcs leave the topology; in a
// topology of their own the zone's vertices go onto the edge, everything is
// noded, the pieces left inside the zone are dropped and the identities
// meeting at the edge are merged; the result goes back into the topology.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopologyUtil;
using Algorithm::TopoSerialSet;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Flags of a vertex move.
const unsigned char kMoveOfEndVertex = 0x1;
// Must stay the higher bit: applyVertexMoves sorts ends by flag, and an extended end (0x1 | 0x2 =
// 3) has to come after one moved to the nearest point (1).
const unsigned char kMoveByExtension = 0x2;

// The link-arc style of the rebuilt zone's topology.
const unsigned char kZoneLinkArcStyle = 7;
// Share of new arcs above which the insertion rebuilds every face.
const double kInsertionFaceRebuildRatio = 0.2;

// Takes the extremes of both ends, so the direction of the segment does not matter: (5,1) to (2,4)
// gives the box 2,1 to 5,4.
Geometries::Envelope boxOfSegment(const Point& a, const Point& b)
{
    return Geometries::Envelope(std::fmin(a.getX(), b.getX()), std::fmin(a.getY(), b.getY()),
                                std::fmax(a.getX(), b.getX()), std::fmax(a.getY(), b.getY()));
}

// The numbers found are positions in the segment list built along with the tree, not vertex
// indexes.
void searchSegmentBox(const Algorithm::RTree<std::uint64_t>& tree, const Geometries::Envelope& box,
               std::vector<std::uint64_t>& hits)
{
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    tree.searchRect(low, high, hits);
}

// Reads the vertices from the line at the time of the call, so the line must still exist and keep
// its vertices for as long as the index is in use. The second vertex is there because only
// segments with both ends were indexed.
LineSegment segmentOfReference(const LineSegmentReference& reference)
{
    return LineSegment(reference.second->getPoint(reference.first), reference.second->getPoint(reference.first + 1));
}

// One update for the whole list, completed by its post-processing. Callers copy what they still
// need from the arcs beforehand.
void removeArcsAtOnce(Topology& topology, AlgorithmVectorT<TopoArc*>& arcs)
{
    if (arcs.empty())
        return;
    Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(arcs, false);
    topology.updateArcPostProcess(info);
}

} // namespace

// Called at both ends of modifyBufferTopoArcs. The pointer is nulled, so a second call finds
// nothing to destroy.
void TopoArcMatch::releaseRebuildSearches()
{
    m_edgeSegments.clear();
    m_boundarySegments.clear();
    if (m_edgeGeometry != nullptr) {
        Geometries::Geometry* geometry = m_edgeGeometry;
        Geometries::GeometryFactory::destoryGeometry(geometry);
        m_edgeGeometry = nullptr;
    }
}

// ---- processData2 ----------------------------------------------------------------

void TopoArcMatch::processData2()
{
    if (!hasArcs() || m_preparedBuffer == nullptr)
        return;
    // The arcs with edge points, by creation serial, each with its vertices.
    std::map<TopoArc*, std::vector<std::uint64_t>, Algorithm::TopoSerialLess> byArc;
    // Groups the edge points by arc, so that an arc with many points is copied and removed once. A
    // vertex may be listed twice here; vertexMoves drops the repeats.
    for (const EdgePointInformation& point : m_edgePoints)
        byArc[point.arc].push_back(point.vertexIndex);
    AlgorithmVectorT<TopoArc*> removal;
    AlgorithmVectorT<TopoArc*> arcCopies;
    AlgorithmVectorT<TopoArc*> edgeCopies;
    std::vector<std::vector<std::uint64_t> > indexLists;
    // Copies are detached at once: the nodes and faces they would name are
    // freed with the arcs they were copied from.
    for (const auto& entry : byArc) {
        removal.push_back(entry.first);
        // Pushed in step with arcCopies: entry i of one belongs to entry i of the other. The edge
        // copies made below have no vertex list, which is why they are kept apart.
        indexLists.push_back(entry.second);
        TopoArc* copy = entry.first->clone();
        TopologyUtil::setTopoNull(copy);
        arcCopies.push_back(copy);
    }
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        // An edge arc that has edge points itself was taken by the loop above. Taking it again
        // would remove it twice and put its line into the rebuild twice.
        if (arc == nullptr || arc->getLayerID() != m_matchEdgeLayerID || byArc.count(arc) != 0)
            continue;
        removal.push_back(arc);
        TopoArc* copy = arc->clone();
        TopologyUtil::setTopoNull(copy);
        // The working layer marks these copies through the rebuild: insertRebuiltArcs can tell
        // bare edge pieces by it, and settleEdgeArcs exchanges it for the match-edge layer at the
        // end.
        copy->setLayerID(kWorkingEdgeLayerID);
        edgeCopies.push_back(copy);
    }
    // The points name arcs that the next call removes, so they are dropped first.
    m_edgePoints.clear();
    removeArcsAtOnce(*m_topology, removal);

    Topology* rebuilt = modifyBufferTopoArcs(kWorkingEdgeLayerID, arcCopies, edgeCopies, indexLists);
    insertRebuiltArcs(*rebuilt);
    settleEdgeArcs(kWorkingEdgeLayerID);
    // Insertion cloned what it needed, so the zone's topology can go without touching the arcs now
    // in the main one.
    Topology::destroyTopology(rebuilt);
}

void TopoArcMatch::insertRebuiltArcs(Topology& rebuilt)
{
    // Copies of the rebuilt arcs go back, detached; pure match-edge pieces,
    // which carry no feature of their own, stay out.
    AlgorithmVectorT<TopoArc*> insertion;
    for (const TopoArc* arc : rebuilt.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (arc->getLayerID() == kWorkingEdgeLayerID && arc->getCommonFIDs().empty() && arc->getLinkFIDs().empty())
            continue;
        TopoArc* copy = arc->clone();
        TopologyUtil::setTopoNull(copy);
        insertion.push_back(copy);
    }
    // The precision is switched for both ways of inserting and put back at the end; a return added
    // in between would leave the topology with the wrong setting.
    const int precision = m_topology->getPrecision();
    m_topology->setPrecision(-1);
    // A large insertion adds the arcs singly and then normalizes and nodes the whole topology; a
    // smaller one goes through an incremental update. With nothing to insert neither runs.
    if (insertion.size() >= kRebuildArcCount) {
        for (TopoArc* arc : insertion)
            m_topology->addTopoArc(arc, true, -1, -1);
        if (m_wholeInsertionAsBuildInput)
            m_topology->normalizeAsBuildInput();
        else
            m_topology->normalize();
        m_topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    } else if (!insertion.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(insertion, true, kInsertionFaceRebuildRatio);
        m_topology->updateArcPostProcess(info);
    }
    m_topology->setPrecision(precision);
}

void TopoArcMatch::settleEdgeArcs(int workingLayer)
{
    // The steps below read the faces left and right of each edge arc, so the faces have to match
    // the arcs just inserted.
    m_topology->buildTopoPolygon();
    // Listed once, before anything changes: the last loop replaces the working layer by which
    // these arcs are picked.
    std::vector<TopoArc*> edgeArcs;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && isMatchEdgeArc(arc, workingLayer))
            edgeArcs.push_back(arc);
    for (TopoArc* arc : edgeArcs) {
        AlgorithmVectorT<int> featureIds;
        AlgorithmVectorT<int> layerIds;
        Algorithm::TopologyEntityBuild::searchArcEntityInfo(arc, featureIds, layerIds);
        // Arcs with up to three entries are left alone; from the fourth on, the ids are cut
        // against the face on either side.
        if (featureIds.size() > 3) {
            searchArcEntityCutCommonID(arc, arc->getLeftPolygon(), workingLayer, featureIds, layerIds);
            searchArcEntityCutCommonID(arc, arc->getRightPolygon(), workingLayer, featureIds, layerIds);
        }
    }
    for (TopoArc* arc : edgeArcs) {
        setArcLayerID(arc, workingLayer, m_matchEdgeLayerID);
        // A side without a face adds nothing.
        if (arc->getLeftPolygon() != nullptr)
            m_unCertaintyPolygons.insert(arc->getLeftPolygon());
        if (arc->getRightPolygon() != nullptr)
            m_unCertaintyPolygons.insert(arc->getRightPolygon());
        arc->getLinkFIDs().clear();
    }
}

// ---- modifyBufferTopoArcs ------------------------------------------------------------

Topology* TopoArcMatch::modifyBufferTopoArcs(int workingLayer, AlgorithmVectorT<TopoArc*>& arcs,
                                             AlgorithmVectorT<TopoArc*>& edgeArcs,
                                             std::vector<std::vector<std::uint64_t> >& indexLists)
{
    // buildLinesSegmentRTree appends to the lists it is given, so leftovers of an earlier run
    // would stay searchable and refer to that run's lines.
    releaseRebuildSearches();
    m_edgeGeometry = Geometries::GeometryFactory::createMultiLineString(m_matchEdgeLines, false);
    // Each index is built only if it will be asked: the edge segments for direct extension, the
    // zone boundary only when inner vertices may extend too. With neither, extendOntoEdge finds an
    // empty index and moves go to the nearest edge point.
    if (m_directExtend) {
        buildLinesSegmentRTree(m_matchEdgeLines, m_edgeSegments.tree, m_edgeSegments.segments);
        if (!m_onlyExtendArcNode) {
            Geometries::GeoVectorT<LineString*> boundary;
            Algorithm::GeometryUtil::getLineString(m_mergedBuffer, boundary);
            buildLinesSegmentRTree(boundary, m_boundarySegments.tree, m_boundarySegments.segments);
        }
    }

    // The moves are all chosen on the lines as they came, then applied.
    std::vector<std::vector<VertexMove> > moves(arcs.size());
    // An arc without a line keeps an empty entry, so moves[i] still belongs to arcs[i].
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (arcs[i]->getLineString() != nullptr)
            moves[i] = vertexMoves(*arcs[i]->getLineString(), indexLists[i]);
    applyVertexMoves(arcs, moves);

    Topology* rebuilt = Topology::createTopology();
    rebuilt->setFuzzyTolerance(m_topology->getFuzzyTolerance());
    rebuilt->setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    rebuilt->setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());
    rebuilt->setLinkArcStyle(kZoneLinkArcStyle);
    rebuilt->setMemeoryLinkFIDs(true);
    for (AlgorithmVectorT<TopoArc*>* list : {&edgeArcs, &arcs})
        for (TopoArc* arc : *list) {
            TopologyUtil::setTopoNull(arc);
            rebuilt->addTopoArc(arc, false, -1, -1);
        }
    // Faces are built along with the noding because removeInnerPieces finds the inner pieces
    // through them.
    rebuilt->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);

    removeInnerPieces(*rebuilt, workingLayer);
    moveInnerDangles(*rebuilt, workingLayer);
    // The removal and the moved dangles have changed how the lines meet, so the arcs are noded
    // again before identities are merged across nodes.
    rebuilt->normalize();
    rebuilt->dealNodeArcTopology(Algorithm::kStepsArcCleanup);

    for (TopoArc* arc : rebuilt->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // The gathered identities are written to the arc before its link ids are cleared, so that
        // clearing the links cannot take away anything still to be gathered.
        applyIdentities(arc, allIdentities(arc));
        arc->getLinkFIDs().clear();
    }
    // The chains go first, so that the crossing merge adds to edge arcs that already carry what
    // their whole chain knows.
    mergeChainIdentities(*rebuilt, workingLayer);
    mergeCrossingIdentities(*rebuilt, workingLayer);
    // Not earlier: moveInnerDangles still searches the edge segments and the edge geometry.
    releaseRebuildSearches();
    return rebuilt;
}

// Chooses a target for each listed vertex without changing the line: first by extension where the
// settings allow it, else the nearest point of the edge. A vertex for which both fail gets no move
// and stays where it is. The index list is taken by value because it is sorted here.
std::vector<TopoArcMatch::VertexMove> TopoArcMatch::vertexMoves(const LineString& line,
                                                                std::vector<std::uint64_t> indexes) const
{
    std::vector<VertexMove> moves;
    const std::uint64_t count = line.getPointsCount();
    // A line this short has no segment to extend along, and with no points the subtraction below
    // would wrap.
    if (count < 2)
        return moves;
    const std::uint64_t last = count - 1;
    std::sort(indexes.begin(), indexes.end());
    // Repeats would move a vertex twice: 4, 0, 4 becomes 0, 4.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (const std::uint64_t w : indexes) {
        // The indexes ascend, so all that follow are past the end as well.
        if (w > last)
            break;
        const bool isEnd = w == 0 || w == last;
        const unsigned char flag = isEnd ? kMoveOfEndVertex : 0;
        VertexMove move;
        move.index = w;
        // For an inner vertex the segment before it is tried first. If that one crosses the
        // boundary but its extension fails, the segment after it is not tried, and the nearest
        // point decides.
        bool extended = false;
        if (m_directExtend) {
            if (isEnd) {
                // The direction comes from the neighbouring vertex: in a line of five points,
                // vertex 0 extends away from 1 and vertex 4 away from 3.
                extended = extendOntoEdge(line, w, w == 0 ? 1 : last - 1, move.target);
            } else if (!m_onlyExtendArcNode) {
                // An inner vertex extends along the segment by which its arc
                // enters the zone.
                if (crossesZoneBoundary(line, w, w - 1))
                    extended = extendOntoEdge(line, w, w - 1, move.target);
                else if (crossesZoneBoundary(line, w, w + 1))
                    extended = extendOntoEdge(line, w, w + 1, move.target);
            }
        }
        // A failed extension may have written to the target already; the nearest-point search then
        // replaces it, or the move is dropped.
        if (extended) {
            move.flag = flag | kMoveByExtension;
            moves.push_back(move);
        } else if (nearestEdgePoint(line.getPoint(w), move.target)) {
            move.flag = flag;
            moves.push_back(move);
        }
    }
    return moves;
}

void TopoArcMatch::applyVertexMoves(AlgorithmVectorT<TopoArc*>& arcs,
                                    const std::vector<std::vector<VertexMove> >& moves) const
{
    // The copies have no nodes: the working lines of the shared accessor
    // know a closed line by its equal end vertices and move both ends.
    ArcSnap::ArcLines lines;
    // Moves gather in working lines, and the arcs get their new lines in one go at the end.
    lines.setWorkingCopies(true);
    std::vector<EndMove> ends;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // Inner vertices belong to one arc and move at once. Ends may be shared between arcs, so
        // they are collected over all arcs first.
        for (const VertexMove& move : moves[i])
            if ((move.flag & kMoveOfEndVertex) == 0)
                lines.moveArcEnd(arcs[i], move.index, move.target);
        for (const VertexMove& move : moves[i])
            if ((move.flag & kMoveOfEndVertex) != 0) {
                EndMove end;
                // The position before any end has moved, which is what tells which ends belonged
                // together. Both ends of a closed line start at the same point and so fall into
                // one run.
                end.start = lines.point(arcs[i], move.index);
                end.arc = arcs[i];
                end.index = move.index;
                end.target = move.target;
                end.flag = move.flag;
                ends.push_back(end);
            }
    }
    // Ends that start together stay together: each run of equal start
    // positions takes the target of its last move, an extension's when
    // there is one.
    std::stable_sort(ends.begin(), ends.end(), [](const EndMove& a, const EndMove& b) {
        if (a.start.getX() != b.start.getX())
            return a.start.getX() < b.start.getX();
        if (a.start.getY() != b.start.getY())
            return a.start.getY() < b.start.getY();
        // Ascending, to put extensions last in their run. The sort is stable: between equal flags,
        // the end gathered last decides.
        return a.flag < b.flag;
    });
    for (std::size_t first = 0; first < ends.size();) {
        std::size_t next = first + 1;
        while (next < ends.size() && ends[next].start == ends[first].start)
            ++next;
        // With flags 1, 1 and 3 at one start position, all three ends go to the target of the
        // third.
        const Point target = ends[next - 1].target;
        for (std::size_t k = first; k < next; ++k)
            lines.moveArcEnd(ends[k].arc, ends[k].index, target);
        first = next;
    }
    for (const auto& entry : lines.takeWorkingLines())
        entry.first->setLineString(entry.second, true);
}

void TopoArcMatch::removeInnerPieces(Topology& rebuilt, int workingLayer)
{
    // An arc between two inner faces is met from both; the set keeps it once, so it is removed
    // once.
    TopoSerialSet<TopoArc> inner;
    const Geometries::Envelope zoneBox = *m_mergedBuffer->getPreparedEnvelope();
    for (NetPolygon* polygon : rebuilt.getNetPolygons()) {
        // The cheap box test spares most outlying faces the exact containment test.
        if (polygon == nullptr || !zoneBox.contain(polygon->getEnvelope()))
            continue;
        const Geometries::Polygon* geometry = polygon->getPolygon();
        if (geometry == nullptr || !GeometryPreparedAlgo::preparedcontains(m_preparedBuffer, geometry))
            continue;
        // Has to run while the faces still exist; they are cleared below.
        getNetPolygonInfo(polygon, workingLayer);
        for (TopoArc* arc : polygon->getTopoArcs())
            if (arc != nullptr && !isMatchEdgeArc(arc, workingLayer)
                && GeometryPreparedAlgo::preparedcontains(m_preparedBuffer, arc->getLineString()))
                inner.insert(arc);
    }
    // The faces have served their purpose once the inner arcs are known. Nodes and arcs let go of
    // them before the removal, and the later steps work on nodes and arcs alone.
    rebuilt.clearNodeArcPolygons(false, false, false);
    for (TopoArc* arc : rebuilt.getTopoArcs())
        TopologyUtil::setTopoPolygonNull(arc);
    AlgorithmVectorT<TopoArc*> removal;
    for (TopoArc* arc : inner)
        removal.push_back(arc);
    removeArcsAtOnce(rebuilt, removal);
}

// Arcs that lost their continuation in removeInnerPieces may now end loose inside the zone. Such
// an end, known by its node's single spoke, is drawn onto the edge in the same way as in
// vertexMoves.
void TopoArcMatch::moveInnerDangles(Topology& rebuilt, int workingLayer)
{
    ArcSnap::ArcLines lines;
    for (TopoNode* node : rebuilt.getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        TopoArc* arc = node->getSpoke(0);
        if (arc == nullptr || arc->getLayerID() == workingLayer || !zoneContains(node->getPoint()))
            continue;
        const LineString* line = arc->getLineString();
        const std::uint64_t count = line == nullptr ? 0 : line->getPointsCount();
        if (count < 2)
            continue;
        // The node tells which end is loose: of six vertices, the end node means vertex 5 with
        // neighbour 4, the start node vertex 0 with neighbour 1.
        const bool atEnd = arc->getEndNode() == node;
        const std::uint64_t w = atEnd ? count - 1 : 0;
        const std::uint64_t p = atEnd ? count - 2 : 1;
        Point target(0.0, 0.0);
        const bool found = (m_directExtend && extendOntoEdge(*line, w, p, target))
            || nearestEdgePoint(line->getPoint(w), target);
        // With no target the dangle stays as it is.
        if (found)
            lines.moveArcEnd(arc, w, target);
    }
}

// Walks from each edge arc through both its ends to the arcs that continue it, and gives all of
// them the union of their identities.
void TopoArcMatch::mergeChainIdentities(Topology& rebuilt, int workingLayer)
{
    // Members of a chain are marked together, so a chain is walked once, from whichever of its
    // edge arcs comes first.
    TopoSerialSet<TopoArc> assigned;
    for (TopoArc* arc : rebuilt.getTopoArcs()) {
        if (arc == nullptr || assigned.count(arc) != 0)
            continue;
        if (!isMatchEdgeArc(arc, workingLayer)) {
            assigned.insert(arc);
            continue;
        }
        AlgorithmVectorT<TopoArc*> walked;
        if (arc->getStartNode() != nullptr)
            CartoKernel::TopoArcDelete::getFalseDangleArc(arc, arc->getStartNode(), walked);
        if (arc->getEndNode() != nullptr)
            CartoKernel::TopoArcDelete::getFalseDangleArc(arc, arc->getEndNode(), walked);
        TopoSerialSet<TopoArc> group(walked.begin(), walked.end());
        // Makes sure the starting arc is in the group, whether or not the walks list it; the set
        // absorbs a repeat.
        group.insert(arc);
        assigned.insert(group.begin(), group.end());
        // A lone arc has nothing to share.
        if (group.size() < 2)
            continue;
        // The union is complete before any member is written: arcs with A and with B both end up
        // with A and B.
        IdentitySet identities;
        for (const TopoArc* member : group) {
            const IdentitySet own = allIdentities(member);
            identities.insert(own.begin(), own.end());
        }
        for (TopoArc* member : group)
            applyIdentities(member, identities);
    }
}

// Gives an edge arc between two junctions the identities found among the other arcs at both of
// them.
void TopoArcMatch::mergeCrossingIdentities(Topology& rebuilt, int workingLayer)
{
    for (TopoArc* arc : rebuilt.getTopoArcs()) {
        if (arc == nullptr || !isMatchEdgeArc(arc, workingLayer))
            continue;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        // Fewer than three spokes means no branching at that end: the edge runs on, which
        // mergeChainIdentities deals with, or stops.
        if (start == nullptr || end == nullptr || start->getArcSpokeSize() < 3 || end->getArcSpokeSize() < 3)
            continue;
        // The features that run on through both of the arc's junctions.
        IdentitySet atStart;
        IdentitySet atEnd;
        bool startHasOthers = false;
        bool endHasOthers = false;
        for (const TopoArc* spoke : start->getArcSpokes())
            if (spoke != arc) {
                const IdentitySet main = mainIdentities(spoke);
                atStart.insert(main.begin(), main.end());
                startHasOthers = true;
            }
        for (const TopoArc* spoke : end->getArcSpokes())
            if (spoke != arc) {
                const IdentitySet main = mainIdentities(spoke);
                atEnd.insert(main.begin(), main.end());
                endHasOthers = true;
            }
        if (!startHasOthers || !endHasOthers)
            continue;
        // Starts from the arc's own identities, so merging only adds. With 1 and 2 at the start
        // and 2 and 3 at the end, only 2 is added; 1 and 3 turn off at one junction and do not
        // follow the arc.
        IdentitySet identities = allIdentities(arc);
        for (const IdentityPair& pair : atStart)
            if (atEnd.count(pair) != 0)
                identities.insert(pair);
        applyIdentities(arc, identities);
    }
}

// ---- The vertex operations -------------------------------------------------------------

bool TopoArcMatch::extendOntoEdge(const LineString& line, std::uint64_t w, std::uint64_t p, Point& target) const
{
    // Also the case when direct extension is off, as the index is then never filled.
    if (m_edgeSegments.segments.empty())
        return false;
    const Point& from = line.getPoint(w);
    const Point& back = line.getPoint(p);
    const double dx = from.getX() - back.getX();
    const double dy = from.getY() - back.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Coinciding vertices give no direction and would divide by zero. Written as negated
    // comparisons, the tests also turn away values that are not numbers.
    if (!(length > 0.0) || !(m_matchEdgeBuffer > 0.0))
        return false;
    // The ray continues the segment by the buffer width: from (0,0) through (3,4), length 5, with
    // a width of 10, it runs from (3,4) to (9,12).
    const Point to(from.getX() + dx / length * m_matchEdgeBuffer, from.getY() + dy / length * m_matchEdgeBuffer);
    const LineSegment ray(from, to);
    Geometries::Envelope box = boxOfSegment(from, to);
    // A ray parallel to an axis has a box without width or height; the margin keeps edge segments
    // that lie within tolerance of it among the candidates.
    box.expandBy(m_fuzzyTolerance);
    std::vector<std::uint64_t> hits;
    searchSegmentBox(m_edgeSegments.tree, box, hits);
    std::size_t met = 0;
    for (const std::uint64_t hit : hits) {
        const LineSegment::IntersectionResult meeting =
            LineSegment::Intersection(ray, segmentOfReference(m_edgeSegments.segments[hit]), m_intersectionEpsilon);
        if (meeting.first) {
            target = meeting.second;
            ++met;
        }
    }
    // Only a single meeting is clear. With several the target holds just the last one found, so
    // callers must not use it after a false return. A ray through the common vertex of two edge
    // segments can count both and be refused.
    return met == 1;
}

// Both indexes must be valid; vertexMoves asks only for inner vertices, which have a neighbour on
// either side. One meeting with the boundary is enough.
bool TopoArcMatch::crossesZoneBoundary(const LineString& line, std::uint64_t w, std::uint64_t p) const
{
    if (m_boundarySegments.segments.empty())
        return false;
    const LineSegment segment(line.getPoint(p), line.getPoint(w));
    std::vector<std::uint64_t> hits;
    searchSegmentBox(m_boundarySegments.tree, boxOfSegment(segment.getStart(), segment.getEnd()), hits);
    for (const std::uint64_t hit : hits)
        if (LineSegment::Intersection(segment, segmentOfReference(m_boundarySegments.segments[hit]),
                                      m_intersectionEpsilon)
                .first)
            return true;
    return false;
}

// Needs the edge geometry, which exists only from the start of modifyBufferTopoArcs to its closing
// release.
bool TopoArcMatch::nearestEdgePoint(const Point& point, Point& target) const
{
    return CartoKernel::LineStringDistance::cacGeoNearestPoint(point, m_edgeGeometry, target, true);
}

} // namespace RefineKernel
} // namespace Vel
