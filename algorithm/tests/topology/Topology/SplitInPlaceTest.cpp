#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include "topology/TopologyConsistency.h"
#include "topology/TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;

namespace {

// Pieces along the arc through the given interior points, in line order.
AlgorithmVectorT<TopoArc*> piecesThrough(const TopoArc* arc, const std::vector<XY>& cuts)
{
    std::vector<XY> stops;
    stops.push_back(XY(arc->getStartPoint().getX(), arc->getStartPoint().getY()));
    stops.insert(stops.end(), cuts.begin(), cuts.end());
    stops.push_back(XY(arc->getEndPoint().getX(), arc->getEndPoint().getY()));
    AlgorithmVectorT<TopoArc*> pieces;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        pieces.push_back(TopoArc::createArc(line({stops[i], stops[i + 1]}), true));
    return pieces;
}

// The corners a ring passes, walking its list from the first entry (each
// arc from the node the walk stands at), back to where it started; empty
// when the list breaks off or does not close.
std::vector<XY> walkOf(const TopoPolygon* ring)
{
    const AlgorithmVectorT<TopoArc*>& arcs = ring->getTopoArcs();
    if (arcs.empty() || arcs[0] == nullptr)
        return std::vector<XY>();
    for (const TopoNode* first : {arcs[0]->getStartNode(), arcs[0]->getEndNode()}) {
        std::vector<XY> corners;
        const TopoNode* at = first;
        bool whole = true;
        for (const TopoArc* arc : arcs) {
            corners.push_back(XY(at->getPoint().getX(), at->getPoint().getY()));
            if (arc != nullptr && arc->getStartNode() == at)
                at = arc->getEndNode();
            else if (arc != nullptr && arc->getEndNode() == at)
                at = arc->getStartNode();
            else
                whole = false;
            if (!whole)
                break;
        }
        if (whole && at == first)
            return corners;
    }
    return std::vector<XY>();
}

// The topology's faces and the walk of each (none empty), each face's
// list first given room for extraRoom more arcs.
void takeWalks(Topology& topology, std::size_t extraRoom, std::vector<NetPolygon*>& faces,
               std::vector<std::vector<XY> >& walks)
{
    for (NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        if (extraRoom != 0)
            face->getTopoArcs().reserve(face->getArcsSize() + extraRoom);
        faces.push_back(face);
        walks.push_back(walkOf(face));
        ASSERT_FALSE(walks.back().empty());
    }
}

// The points, the nearest to origin first.
std::vector<XY> fromNearest(const XY& origin, std::vector<XY> points)
{
    std::sort(points.begin(), points.end(), [&origin](const XY& a, const XY& b) {
        return std::hypot(a.first - origin.first, a.second - origin.second) <
            std::hypot(b.first - origin.first, b.second - origin.second);
    });
    return points;
}

// Where a walk passes from one end of an arc cut at the points to the
// other, it passes the points between, the nearest first.
void passCutPoints(std::vector<std::vector<XY> >& walks, const XY& from, const XY& to, const std::vector<XY>& points)
{
    for (std::vector<XY>& walk : walks)
        for (std::size_t i = 0; i < walk.size(); ++i) {
            const XY& next = walk[(i + 1) % walk.size()];
            const bool forward = walk[i] == from && next == to;
            if (!forward && !(walk[i] == to && next == from))
                continue;
            const std::vector<XY> between = fromNearest(walk[i], points);
            walk.insert(walk.begin() + static_cast<std::ptrdiff_t>(i + 1), between.begin(), between.end());
            i += between.size();
        }
}

double areaOf(const TopoPolygon* face)
{
    return std::fabs(face->getPolygon()->getAera());
}

} // namespace

// The shared edge of two faces (then one of its pieces) and an edge of an
// island, each cut at interior points: the faces and the island stay (same
// objects, same areas) and list the pieces, each piece has the arc's faces,
// each new node two spokes, and the record names the arc as removed and the
// pieces as new; the same with the rings rewritten once, when a
// SplitRingScope ends, and with the indexes rebuilt once, when a
// SplitIndexScope ends (the pieces and nodes then indexed, the arcs cut
// not).
TEST(TopologySplitInPlace, PiecesTakeTheArcsPlaceInFacesAndIslands)
{
    struct Cut {
        XY from, to;
        std::initializer_list<XY> points;
    };
    const Cut cuts[] = {{{10, 0}, {10, 10}, {{10, 3}, {10, 7}}}, {{2, 2}, {6, 2}, {{4, 2}}}, {{10, 3}, {10, 7}, {{10, 5}}}};
    for (const int deferred : {0, 1, 2}) {
        SCOPED_TRACE(deferred == 2   ? "rings and indexes rebuilt when the scopes end"
                         : deferred ? "rings rewritten when the scope ends"
                                    : "rings rewritten at once");
        Topology topology;
        addGrid(topology, 2, 1, 10);
        addSquare(topology, 2, 2, 4);
        topology.buildTopoPolygon();
        NetPolygon* left = faceAt(topology, 1, 1);
        NetPolygon* right = faceAt(topology, 15, 1);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        ASSERT_EQ(1u, left->getIslandPolygonSize());
        IslandPolygon* island = left->getIslandPolygon(0);
        const std::size_t faces = topology.getNetPolygonsSize();
        const double leftArea = areaOf(left);
        const double rightArea = areaOf(right);
        const double islandArea = areaOf(island);
        const std::size_t arcs = topology.getTopoArcsSize();
        const std::size_t nodes = topology.getTopoNodesSize();

        std::unique_ptr<Topology::SplitRingScope> rings(deferred ? new Topology::SplitRingScope(&topology) : nullptr);
        std::unique_ptr<Topology::SplitIndexScope> indexes(deferred == 2 ? new Topology::SplitIndexScope(&topology)
                                                                         : nullptr);
        // Within a scope the removed arcs stay allocated until the rings
        // are rewritten.
        std::vector<TopoUpdateInfo> done;
        std::size_t made = 0;
        for (const Cut& cut : cuts) {
            TopoArc* arc = arcBetween(topology, cut.from, cut.to);
            ASSERT_NE(arc, nullptr);
            NetPolygon* arcLeft = arc->getLeftPolygon();
            NetPolygon* arcRight = arc->getRightPolygon();
            AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arc, cut.points);
            TopoUpdateInfo info;
            ASSERT_TRUE(topology.splitArcInPlace(arc, pieces, info));
            ASSERT_EQ(1u, info.removedArcs->size());
            EXPECT_EQ(arc, (*info.removedArcs)[0]);
            EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), info.addedArcs->begin(), info.addedArcs->end()));
            EXPECT_TRUE(info.removedNetPolygons->empty());
            EXPECT_TRUE(info.addedNetPolygons->empty());
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                EXPECT_EQ(arcLeft, pieces[i]->getLeftPolygon());
                EXPECT_EQ(arcRight, pieces[i]->getRightPolygon());
                if (i > 0) {
                    EXPECT_EQ(pieces[i - 1]->getEndNode(), pieces[i]->getStartNode());
                    EXPECT_EQ(2u, pieces[i]->getStartNode()->getArcSpokeSize());
                }
            }
            made += pieces.size();
            done.push_back(info);
        }
        indexes.reset();
        rings.reset();
        for (const TopoUpdateInfo& info : done) {
            const AlgorithmVectorT<TopoArc*> hits = topology.searchTopoArcs((*info.removedArcs)[0]->getEnvelope());
            EXPECT_EQ(hits.end(), std::find(hits.begin(), hits.end(), (*info.removedArcs)[0]));
        }
        for (TopoUpdateInfo& info : done)
            topology.updateArcPostProcess(info);
        expectConsistent(topology);
        EXPECT_EQ(arcs - 3 + made, topology.getTopoArcsSize());
        EXPECT_EQ(nodes + made - 3, topology.getTopoNodesSize());
        EXPECT_EQ(faces, topology.getNetPolygonsSize());
        EXPECT_EQ(left, faceAt(topology, 1, 1));
        EXPECT_EQ(right, faceAt(topology, 15, 1));
        EXPECT_EQ(7u, left->getArcsSize());
        EXPECT_EQ(7u, right->getArcsSize());
        EXPECT_EQ(5u, island->getArcsSize());
        EXPECT_DOUBLE_EQ(leftArea, areaOf(left));
        EXPECT_DOUBLE_EQ(rightArea, areaOf(right));
        EXPECT_DOUBLE_EQ(islandArea, areaOf(island));
    }
}

// Each ring lists the arcs an arc was split into where it listed the arc,
// in the direction it walks the arc, and nothing else changes: the walk
// from its first entry passes the corners it passed, with the cut points
// between. Cuts of edges each face walks one way or the other, of a dangle
// a face walks out and back, and of an arc made by an earlier cut; rings
// rewritten at once and when the scopes end, and lists with and without
// room for the new arcs.
TEST(TopologySplitInPlace, RingsWalkTheSplitArcWhereTheyWalkedTheArc)
{
    struct Cut {
        XY from, to;
        std::vector<XY> points;
    };
    const std::vector<Cut> cuts = {{{10, 0}, {10, 10}, {{10, 3}, {10, 7}}},
                                   {{0, 0}, {10, 0}, {{4, 0}}},
                                   {{20, 10}, {10, 10}, {{16, 10}, {12, 10}, {14, 10}}},
                                   {{0, 10}, {4, 6}, {{2, 8}}},
                                   {{10, 3}, {10, 7}, {{10, 5}}}};
    for (const int deferred : {0, 1, 2}) {
        for (const bool room : {false, true}) {
            SCOPED_TRACE(deferred == 2   ? "rings and indexes rebuilt when the scopes end"
                             : deferred ? "rings rewritten when the scope ends"
                                        : "rings rewritten at once");
            SCOPED_TRACE(room ? "lists with room" : "lists without room");
            Topology topology;
            addGrid(topology, 2, 1, 10);
            addLine(topology, {{0, 10}, {4, 6}});
            topology.buildTopoPolygon();
            std::vector<NetPolygon*> faces;
            std::vector<std::vector<XY> > walks;
            ASSERT_NO_FATAL_FAILURE(takeWalks(topology, room ? 16 : 0, faces, walks));
            std::unique_ptr<Topology::SplitRingScope> rings(deferred ? new Topology::SplitRingScope(&topology)
                                                                     : nullptr);
            std::unique_ptr<Topology::SplitIndexScope> indexes(deferred == 2 ? new Topology::SplitIndexScope(&topology)
                                                                             : nullptr);
            std::vector<TopoUpdateInfo> done;
            for (const Cut& cut : cuts) {
                TopoArc* arc = arcBetween(topology, cut.from, cut.to);
                ASSERT_NE(arc, nullptr);
                // The new arcs from the arc's start on.
                XY from(arc->getStartPoint().getX(), arc->getStartPoint().getY());
                AlgorithmVectorT<TopoArc*> split;
                for (const XY& to : fromNearest(from, cut.points)) {
                    split.push_back(TopoArc::createArc(line({from, to}), true));
                    from = to;
                }
                split.push_back(
                    TopoArc::createArc(line({from, XY(arc->getEndPoint().getX(), arc->getEndPoint().getY())}), true));
                TopoUpdateInfo info;
                ASSERT_TRUE(topology.splitArcInPlace(arc, split, info));
                done.push_back(info);
                passCutPoints(walks, cut.from, cut.to, cut.points);
            }
            indexes.reset();
            rings.reset();
            for (std::size_t f = 0; f < faces.size(); ++f)
                EXPECT_EQ(walks[f], walkOf(faces[f])) << "face " << f;
            for (TopoUpdateInfo& info : done)
                topology.updateArcPostProcess(info);
            expectConsistent(topology);
        }
    }
}

// Rings that grow to every length round the rooms their lists may take (up
// to 12 arcs, up to 15, longer), in two batches one after the other, the
// second growing the lists the first made (within their room or past it):
// the square's ring, which walks two of its sides along their arcs and two
// against them, walks all the cut points, each side cut into its count of
// pieces by the first batch, then its first piece into more by the second.
TEST(TopologySplitInPlace, RingsOfEveryLengthWalkTheCutsOfSuccessiveBatches)
{
    struct Case {
        int first[4];
        int second[4];
    };
    const Case cases[] = {
        {{2, 2, 2, 2}, {1, 1, 1, 1}},    // 8 arcs
        {{3, 3, 3, 3}, {1, 1, 1, 1}},    // 12
        {{3, 3, 3, 4}, {1, 1, 1, 1}},    // 13
        {{4, 4, 4, 3}, {1, 1, 1, 1}},    // 15
        {{4, 4, 4, 4}, {1, 1, 1, 1}},    // 16
        {{10, 9, 11, 10}, {1, 1, 1, 1}}, // 40
        {{2, 2, 2, 2}, {2, 3, 1, 1}},    // 8, then 11 within the room taken
        {{3, 3, 3, 3}, {2, 1, 1, 1}},    // 12, then 13
        {{3, 3, 3, 3}, {2, 2, 2, 1}},    // 12, then 15
        {{4, 4, 4, 3}, {2, 1, 1, 1}},    // 15, then 16
        {{2, 2, 2, 2}, {9, 1, 1, 1}},    // 8, then 16
    };
    const XY corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const Case& c : cases) {
        for (const bool indexDeferred : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "sides cut into " << c.first[0] << ", " << c.first[1] << ", "
                                              << c.first[2] << ", " << c.first[3] << " then " << c.second[0] << ", "
                                              << c.second[1] << ", " << c.second[2] << ", " << c.second[3]
                                              << (indexDeferred ? ", indexes rebuilt when the scopes end" : ""));
            Topology topology;
            addGrid(topology, 1, 1, 10);
            topology.buildTopoPolygon();
            std::vector<NetPolygon*> faces;
            std::vector<std::vector<XY> > walks;
            ASSERT_NO_FATAL_FAILURE(takeWalks(topology, 0, faces, walks));
            ASSERT_EQ(1u, faces.size());
            // Side s runs from corner s to the next one; each batch cuts the
            // arc from the side's first corner on into equal pieces.
            XY firstPieceEnd[4];
            std::vector<TopoUpdateInfo> done;
            for (const bool second : {false, true}) {
                const Topology::SplitRingScope rings(&topology);
                std::unique_ptr<Topology::SplitIndexScope> indexes(
                    indexDeferred ? new Topology::SplitIndexScope(&topology) : nullptr);
                for (int s = 0; s < 4; ++s) {
                    const XY from = corners[s];
                    const XY to = second ? firstPieceEnd[s] : corners[(s + 1) % 4];
                    const int count = second ? c.second[s] : c.first[s];
                    if (count < 2)
                        continue;
                    TopoArc* arc = arcBetween(topology, from, to);
                    ASSERT_NE(arc, nullptr);
                    const bool fromStart = arc->getStartPoint().getX() == from.first &&
                        arc->getStartPoint().getY() == from.second;
                    const XY start = fromStart ? from : to;
                    const XY end = fromStart ? to : from;
                    std::vector<XY> points;
                    for (int k = 1; k < count; ++k)
                        points.push_back(XY(start.first + (end.first - start.first) * k / count,
                                            start.second + (end.second - start.second) * k / count));
                    if (!second)
                        firstPieceEnd[s] = fromStart ? points.front() : points.back();
                    AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arc, points);
                    TopoUpdateInfo info;
                    ASSERT_TRUE(topology.splitArcInPlace(arc, pieces, info));
                    done.push_back(info);
                    passCutPoints(walks, from, to, points);
                }
            }
            for (std::size_t f = 0; f < faces.size(); ++f)
                EXPECT_EQ(walks[f], walkOf(faces[f])) << "face " << f;
            for (TopoUpdateInfo& info : done)
                topology.updateArcPostProcess(info);
            expectConsistent(topology);
        }
    }
}

// The indexes rebuilt when a SplitIndexScope ends hold every arc under its
// envelope and every node at its point: arcs not cut keep the rectangles
// they stand under, the pieces take their own; an index still waiting for
// its first packing (arcs entered with their marks only) is packed from the
// envelopes instead.
TEST(TopologySplitInPlace, IndexesRebuiltAtScopeEndFindEveryArcAndNode)
{
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "index waiting for its first packing" : "index packed");
        Topology topology;
        if (pending)
            topology.beginBuildInput();
        addGrid(topology, 3, 2, 10);
        if (pending)
            topology.endBuildInput();
        const std::size_t arcs = topology.getTopoArcsSize();
        std::vector<TopoUpdateInfo> done;
        {
            const Topology::SplitRingScope rings(&topology);
            const Topology::SplitIndexScope indexes(&topology);
            // Arcs at opposite corners, each cut in its middle.
            const XY cuts[][3] = {{{0, 0}, {10, 0}, {5, 0}}, {{30, 10}, {30, 20}, {30, 15}}};
            for (const auto& cut : cuts) {
                TopoArc* arc = arcBetween(topology, cut[0], cut[1]);
                ASSERT_NE(arc, nullptr);
                AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arc, {cut[2]});
                TopoUpdateInfo info;
                ASSERT_TRUE(topology.splitArcInPlace(arc, pieces, info));
                done.push_back(info);
            }
        }
        for (TopoUpdateInfo& info : done)
            topology.updateArcPostProcess(info);
        EXPECT_EQ(arcs + 2, topology.getTopoArcsSize());
        expectConsistent(topology);
        // An arc far from both cuts is found by a search of its own middle.
        TopoArc* far = arcBetween(topology, XY(20, 10), XY(20, 20));
        ASSERT_NE(far, nullptr);
        const AlgorithmVectorT<TopoArc*> hits = topology.searchTopoArcs(Vel::Geometries::Envelope(20, 15, 20, 15));
        EXPECT_NE(hits.end(), std::find(hits.begin(), hits.end(), far));
    }
}

// Loading ahead for splits reads only: over held arcs, arcs already split
// (out of the list, still allocated), pieces not listed yet and null, with
// no scope, a ring scope and an index scope open, the splits that follow
// leave the same lists as splits made without it.
TEST(TopologySplitInPlace, LoadingSplitsAheadLeavesTheSplitsAsTheyWere)
{
    for (int scopes = 0; scopes < 3; ++scopes) {
        SCOPED_TRACE(testing::Message() << scopes << " scopes open");
        typedef std::vector<std::vector<double> > Ends;
        auto run = [scopes](bool ahead) -> Ends {
            Topology topology;
            addGrid(topology, 2, 2, 10);
            topology.dealNodeArcTopology(kStepsAll);
            std::vector<TopoUpdateInfo> done;
            {
                const Topology::SplitRingScope rings(scopes >= 1 ? &topology : nullptr);
                const Topology::SplitIndexScope indexes(scopes >= 2 ? &topology : nullptr);
                const XY cuts[][3] = {{{10, 0}, {10, 10}, {10, 5}}, {{10, 10}, {20, 10}, {15, 10}}};
                const TopoArc* before = nullptr;
                for (const auto& cut : cuts) {
                    TopoArc* arc = arcBetween(topology, cut[0], cut[1]);
                    if (arc == nullptr) {
                        ADD_FAILURE() << "no arc from " << cut[0].first << ", " << cut[0].second;
                        return Ends();
                    }
                    AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arc, {cut[2]});
                    if (ahead) {
                        const TopoArc* run[] = {arc, nullptr, pieces[0], before, pieces[1]};
                        topology.loadSplitsAhead(run, before != nullptr ? 5 : 3);
                    }
                    TopoUpdateInfo info;
                    EXPECT_TRUE(topology.splitArcInPlace(arc, pieces, info));
                    done.push_back(info);
                    before = arc;
                }
            }
            for (TopoUpdateInfo& info : done)
                topology.updateArcPostProcess(info);
            expectConsistent(topology);
            Ends arcs;
            for (const TopoArc* arc : topology.getTopoArcs())
                arcs.push_back({arc->getStartPoint().getX(), arc->getStartPoint().getY(), arc->getEndPoint().getX(),
                                arc->getEndPoint().getY()});
            return arcs;
        };
        const Ends plain = run(false);
        EXPECT_EQ(plain, run(true));
        EXPECT_FALSE(plain.empty());
    }
}

// Pieces through points off the arcs, some beyond the faces' envelopes:
// under a deferred index every piece stands in the index under exactly its
// envelope once the scope ends, and each face's envelope is the one the
// same cuts give with the indexes kept up at every split (grown where a
// piece reaches out of it), and holds every arc it lists.
TEST(TopologySplitInPlace, DeferredIndexEntersPiecesUnderTheirEnvelopes)
{
    struct Cut {
        XY from, to;
        std::initializer_list<XY> points;
    };
    const Cut cuts[] = {{{0, 0}, {10, 0}, {{4, -1.5}}},
                        {{10, 0}, {10, 10}, {{10.75, 2}, {10.5, 8}}},
                        {{10, 10}, {20, 10}, {{13, 10}, {16, 12.25}}},
                        {{20, 0}, {20, 10}, {{20, 5}}}};
    std::map<std::pair<double, double>, std::vector<double> > immediateFaces;
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "indexes rebuilt when the scope ends" : "indexes kept up at every split");
        Topology topology;
        addGrid(topology, 2, 1, 10);
        topology.buildTopoPolygon();
        std::vector<TopoUpdateInfo> done;
        {
            const Topology::SplitRingScope rings(&topology);
            std::unique_ptr<Topology::SplitIndexScope> indexes(deferred ? new Topology::SplitIndexScope(&topology)
                                                                        : nullptr);
            for (const Cut& cut : cuts) {
                TopoArc* arc = arcBetween(topology, cut.from, cut.to);
                ASSERT_NE(arc, nullptr);
                AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arc, cut.points);
                TopoUpdateInfo info;
                ASSERT_TRUE(topology.splitArcInPlace(arc, pieces, info));
                done.push_back(info);
            }
        }
        for (TopoUpdateInfo& info : done)
            topology.updateArcPostProcess(info);
        expectConsistent(topology);
        std::vector<std::pair<RTreeRect, TopoArc*> > entries;
        topology.searchTopoArcEntries(Vel::Geometries::Envelope(-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX), entries);
        ASSERT_EQ(topology.getTopoArcsSize(), entries.size());
        for (const auto& entry : entries) {
            const Vel::Geometries::Envelope e = entry.second->getEnvelope();
            EXPECT_EQ(e.getMinX(), entry.first.m_min[0]);
            EXPECT_EQ(e.getMinY(), entry.first.m_min[1]);
            EXPECT_EQ(e.getMaxX(), entry.first.m_max[0]);
            EXPECT_EQ(e.getMaxY(), entry.first.m_max[1]);
        }
        for (NetPolygon* face : topology.getNetPolygons()) {
            if (face == nullptr)
                continue;
            const Vel::Geometries::Envelope& e = face->getEnvelope();
            for (const TopoArc* arc : face->getTopoArcs())
                EXPECT_TRUE(e.contain(arc->getEnvelope()));
            const std::pair<double, double> at(e.getMinX() + e.getMaxX(), e.getMinY() + e.getMaxY());
            const std::vector<double> corners = {e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()};
            if (!deferred)
                immediateFaces[at] = corners;
            else
                EXPECT_EQ(immediateFaces[at], corners);
        }
    }
    // The faces did grow: the first cut reaches below the grid.
    bool below = false;
    for (const auto& face : immediateFaces)
        below = below || face.second[1] == -1.5;
    EXPECT_TRUE(below);
}

// Under a deferred index the end nodes of the arcs cut sort their spokes
// once, when the scope ends: every node's spokes stand in the order that
// sorting after each split gives, on a grid with diagonals (nodes of up to
// six spokes, each touched by up to all of their splits, axis spokes that
// tie on y alone) where every arc is cut, some at two points, through
// points off the arc that turn the pieces past their neighbours at the
// nodes, so that the sorts change the order. A larger grid holds several
// runs of the nodes sorted at scope end, the last one short.
TEST(TopologySplitInPlace, DeferredIndexSortsSpokesAsEverySplitDoes)
{
    // Per node by position: its spokes by the points they lead to first.
    typedef std::vector<std::pair<std::pair<double, double>, std::vector<std::pair<double, double> > > > Stars;
    auto run = [](int columns, int rows, bool deferred, bool& reordered) {
        Topology topology;
        addGrid(topology, columns, rows, 10);
        addLine(topology, {{0, 0}, {columns * 10.0, rows * 10.0}});
        addLine(topology, {{0, rows * 10.0}, {columns * 10.0, 0}});
        topology.dealNodeArcTopology(kStepsAll);
        std::vector<TopoArc*> arcs(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
        std::sort(arcs.begin(), arcs.end(), TopoSerialLess());
        // Each node's spokes by the arc they are or were cut from.
        std::map<const TopoArc*, std::size_t> origin;
        for (std::size_t i = 0; i < arcs.size(); ++i)
            origin[arcs[i]] = i;
        const std::vector<TopoNode*> nodes(topology.getTopoNodes().begin(), topology.getTopoNodes().end());
        auto origins = [&origin](const TopoNode* node) {
            std::vector<std::size_t> list;
            for (TopoArc* spoke : node->getArcSpokes())
                list.push_back(origin[spoke]);
            return list;
        };
        std::vector<std::vector<std::size_t> > before;
        for (const TopoNode* node : nodes)
            before.push_back(origins(node));
        std::vector<TopoUpdateInfo> done;
        {
            const Topology::SplitRingScope rings(deferred ? &topology : nullptr);
            const Topology::SplitIndexScope indexes(deferred ? &topology : nullptr);
            for (std::size_t i = 0; i < arcs.size(); ++i) {
                TopoArc* arc = arcs[i];
                const double ax = arc->getStartPoint().getX();
                const double ay = arc->getStartPoint().getY();
                const double dx = arc->getEndPoint().getX() - ax;
                const double dy = arc->getEndPoint().getY() - ay;
                // Off the arc by nearly half its length, to either side.
                const double side = i % 2 == 0 ? 0.45 : -0.45;
                const XY first(ax + 0.375 * dx - side * dy, ay + 0.375 * dy + side * dx);
                AlgorithmVectorT<TopoArc*> pieces = i % 3 == 0
                    ? piecesThrough(arc, {first, XY(ax + 0.75 * dx + side * dy, ay + 0.75 * dy - side * dx)})
                    : piecesThrough(arc, {first});
                for (TopoArc* piece : pieces)
                    origin[piece] = i;
                TopoUpdateInfo info;
                EXPECT_TRUE(topology.splitArcInPlace(arc, pieces, info));
                done.push_back(info);
            }
        }
        reordered = false;
        for (std::size_t n = 0; n < nodes.size(); ++n)
            reordered = reordered || origins(nodes[n]) != before[n];
        for (TopoUpdateInfo& info : done)
            topology.updateArcPostProcess(info);
        expectConsistent(topology);
        Stars stars;
        for (TopoNode* node : topology.getTopoNodes()) {
            std::vector<std::pair<double, double> > ends;
            for (TopoArc* spoke : node->getArcSpokes()) {
                const bool atStart = spoke->getStartNode() == node;
                const Vel::Geometries::Point& p = spoke->getPoint(atStart ? 1 : spoke->getPointsCount() - 2);
                ends.push_back(std::make_pair(p.getX(), p.getY()));
            }
            stars.push_back(std::make_pair(std::make_pair(node->getPoint().getX(), node->getPoint().getY()), ends));
        }
        std::sort(stars.begin(), stars.end());
        return stars;
    };
    struct Case {
        int columns, rows;
        std::size_t mostSpokes;
    };
    for (const Case& c : {Case{3, 3, 6}, Case{7, 5, 4}}) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        bool reorderedAtOnce = false;
        bool reorderedDeferred = false;
        const Stars atOnce = run(c.columns, c.rows, false, reorderedAtOnce);
        const Stars deferred = run(c.columns, c.rows, true, reorderedDeferred);
        EXPECT_TRUE(reorderedAtOnce) << "no sort changed an order: the case shows nothing";
        EXPECT_TRUE(reorderedDeferred);
        ASSERT_EQ(atOnce.size(), deferred.size());
        for (std::size_t i = 0; i < atOnce.size(); ++i)
            EXPECT_EQ(atOnce[i], deferred[i]) << "node at " << atOnce[i].first.first << ", " << atOnce[i].first.second;
        std::size_t most = 0;
        for (const auto& star : atOnce)
            most = std::max(most, star.second.size());
        EXPECT_EQ(c.mostSpokes, most);
    }
}

// An end node whose spokes stand in order, one of them cut at a point of
// its first segment: the end piece takes the arc's place and the node's
// spokes stand in the order the sort gives, after the split or when a
// deferred index ends. The piece runs along the arc (the order stands), or
// off it by a unit in the last place (it ties with the neighbour that
// nearly ties with the arc, and the tie is ordered by y) or by two (past
// the neighbour); or the spoke cut is the one farthest from the x axis,
// whose y the keys of the others are taken with: two of them swap. The
// same after an earlier batch that cut another spoke of the node (spoke 3,
// on an axis in every case, at its middle: the order stands), so that the
// node was sorted before the batch that reorders it.
TEST(TopologySplitInPlace, EndPieceSortsPastTheSpokesItNowPasses)
{
    const double off = std::nextafter(0.5, 1.0);
    const std::vector<XY> close = {{10, 1}, {20, 2 * std::nextafter(1.0, 2.0)}, {-10, 0}, {0, -10}, {10, 0}};
    struct Case {
        const char* name;
        std::vector<XY> ends;
        std::size_t cut;
        XY at;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"along the arc", close, 0, {5, 0.5}, {0, 1, 2, 3, 4}},
        {"a unit in the last place off", close, 0, {5, off}, {1, 0, 2, 3, 4}},
        {"two units off", close, 0, {5, std::nextafter(off, 1.0)}, {1, 0, 2, 3, 4}},
        {"the reference cut", {{9, 7}, {27.0 / 7.0, 3}, {0, 11}, {-10, 0}}, 2, {0, 10}, {1, 0, 2, 3}},
    };
    constexpr std::size_t kEarlier = 3;
    for (const Case& c : cases)
        for (const bool deferred : {false, true})
            for (const bool earlier : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << (deferred ? ", deferred" : "")
                                                << (earlier ? ", after an earlier batch" : ""));
                Topology topology;
                std::vector<TopoArc*> arcs;
                for (const XY& end : c.ends)
                    arcs.push_back(addLine(topology, {{0, 0}, end}));
                topology.buildTopoPolygon();
                TopoNode* node = arcs[0]->getStartNode();
                ASSERT_EQ(c.ends.size(), node->getArcSpokeSize());
                auto order = [&arcs, node] {
                    std::vector<std::size_t> positions;
                    for (TopoArc* spoke : node->getArcSpokes())
                        positions.push_back(
                            static_cast<std::size_t>(std::find(arcs.begin(), arcs.end(), spoke) - arcs.begin()));
                    return positions;
                };
                TopologyUtil::sortArcSpokesByAngle(node);
                std::vector<std::size_t> listed(c.ends.size());
                for (std::size_t i = 0; i < listed.size(); ++i)
                    listed[i] = i;
                ASSERT_EQ(listed, order()) << "the case lists the spokes in their order";
                std::vector<TopoUpdateInfo> done;
                auto split = [&](std::size_t spoke, const XY& at) {
                    AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arcs[spoke], {at});
                    TopoArc* piece = pieces.front();
                    TopoUpdateInfo info;
                    {
                        const Topology::SplitRingScope rings(deferred ? &topology : nullptr);
                        const Topology::SplitIndexScope indexes(deferred ? &topology : nullptr);
                        ASSERT_TRUE(topology.splitArcInPlace(arcs[spoke], pieces, info));
                    }
                    arcs[spoke] = piece;
                    done.push_back(info);
                };
                if (earlier) {
                    const XY end = c.ends[kEarlier];
                    ASSERT_TRUE(end.first == 0 || end.second == 0);
                    ASSERT_NO_FATAL_FAILURE(split(kEarlier, XY(end.first / 2, end.second / 2)));
                    ASSERT_EQ(listed, order()) << "the earlier batch leaves the order as it was";
                }
                ASSERT_NO_FATAL_FAILURE(split(c.cut, c.at));
                EXPECT_EQ(c.expected, order());
                for (TopoUpdateInfo& info : done)
                    topology.updateArcPostProcess(info);
                expectConsistent(topology);
            }
}

// Splits under a deferred index whose end pieces leave a node exactly along
// other spokes (a different length, the same key), so that its spokes tie
// when the scope ends: the node then takes the sorts split by split, and
// its spokes stand in the order that sorting after each split gives. The
// node is changed by several splits, at the start of some arcs and the end
// of others; the cut of the arc to the far side (on its line) changes no
// direction.
TEST(TopologySplitInPlace, DeferredIndexSortsTiedSpokesAsEverySplitDoes)
{
    const std::vector<std::pair<XY, XY> > lines = {
        {{0, 0}, {10, 1}}, {{0, 10}, {0, 0}}, {{0, 0}, {-10, 0}}, {{0, -10}, {0, 0}}, {{0, 0}, {10, -1}}};
    struct Cut {
        std::size_t arc;
        XY at;
    };
    const std::vector<Cut> cuts = {{1, {5, 0.5}}, {3, {5, -0.5}}, {0, {2.5, 0.25}}, {2, {-5, 0}}};
    // The node's spokes by the line each is or was cut from.
    auto run = [&](bool deferred) {
        Topology topology;
        std::vector<TopoArc*> arcs;
        for (const std::pair<XY, XY>& ends : lines)
            arcs.push_back(addLine(topology, {ends.first, ends.second}));
        topology.buildTopoPolygon();
        TopoNode* node = arcs[0]->getStartNode();
        EXPECT_EQ(lines.size(), node->getArcSpokeSize());
        TopologyUtil::sortArcSpokesByAngle(node);
        std::vector<TopoUpdateInfo> done;
        {
            const Topology::SplitRingScope rings(deferred ? &topology : nullptr);
            const Topology::SplitIndexScope indexes(deferred ? &topology : nullptr);
            for (const Cut& cut : cuts) {
                const bool endsHere = arcs[cut.arc]->getEndNode() == node;
                AlgorithmVectorT<TopoArc*> pieces = piecesThrough(arcs[cut.arc], {cut.at});
                TopoUpdateInfo info;
                EXPECT_TRUE(topology.splitArcInPlace(arcs[cut.arc], pieces, info));
                arcs[cut.arc] = endsHere ? pieces.back() : pieces.front();
                done.push_back(info);
            }
        }
        std::vector<std::size_t> order;
        for (TopoArc* spoke : node->getArcSpokes())
            order.push_back(static_cast<std::size_t>(std::find(arcs.begin(), arcs.end(), spoke) - arcs.begin()));
        EXPECT_FALSE(TopologyUtil::sortArcSpokesByAngleIfDetermined(node)) << "the spokes tie: the case shows nothing";
        for (TopoUpdateInfo& info : done)
            topology.updateArcPostProcess(info);
        expectConsistent(topology);
        return order;
    };
    const std::vector<std::size_t> atOnce = run(false);
    // The pieces of lines 1 and 0 tie, and the sort after each split puts
    // them in the order of their y, the later one first.
    EXPECT_EQ((std::vector<std::size_t>{1, 0, 2, 3, 4}), atOnce);
    EXPECT_EQ(atOnce, run(true));
}

// Each piece ends on its nodes: the arc's nodes at the outer ends, where
// an end piece's vertex moves onto the node when the arc's line stands
// apart from it (the node moved since the build), and a new node at each
// joint, where the vertices stay bit for bit as the pieces brought them
// (the joint stands at the point both pieces end at, a zero of either
// sign too).
TEST(TopologySplitInPlace, PiecesEndOnTheirNodes)
{
    // The arc runs from (0, 0) to (10, 0); its nodes are moved to startNode
    // and endNode first. The end vertices of the end pieces move onto a
    // node apart from them and keep their own bits at a node they equal.
    struct Case {
        const char* name;
        XY startNode;
        XY endNode;
        std::vector<std::vector<XY> > pieces;
        XY firstVertex;
        XY lastVertex;
    };
    const double negativeZero = -0.0;
    const std::vector<Case> cases = {
        {"joints where the pieces meet",
         {0, 0},
         {10, 0},
         {{{0, 0}, {3, 0}}, {{3, 0}, {4, 1}, {6, 0}}, {{6, 0}, {10, 0}}},
         {0, 0},
         {10, 0}},
        {"the start node apart from the line",
         {0, 0.5},
         {10, 0},
         {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}},
         {0, 0.5},
         {10, 0}},
        {"the end node apart from the line",
         {0, 0},
         {10, -0.5},
         {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}},
         {0, 0},
         {10, -0.5}},
        {"end nodes of zeros of the other sign",
         {negativeZero, 0},
         {10, negativeZero},
         {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}},
         {0, 0},
         {10, 0}},
        {"a joint of zeros of either sign",
         {0, 0},
         {10, 0},
         {{{0, 0}, {5, 0}}, {{5, negativeZero}, {10, 0}}},
         {0, 0},
         {10, 0}},
    };
    const auto sameBits = [](const Vel::Geometries::Point& p, const XY& xy) {
        return p.getX() == xy.first && p.getY() == xy.second && std::signbit(p.getX()) == std::signbit(xy.first) &&
            std::signbit(p.getY()) == std::signbit(xy.second);
    };
    for (const Case& c : cases)
        for (const bool deferred : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (deferred ? ", deferred" : ""));
            Topology topology;
            TopoArc* arc = addLine(topology, {{0, 0}, {10, 0}});
            topology.buildTopoPolygon();
            TopoNode* start = arc->getStartNode();
            TopoNode* end = arc->getEndNode();
            start->setPoint(Vel::Geometries::Point(c.startNode.first, c.startNode.second));
            end->setPoint(Vel::Geometries::Point(c.endNode.first, c.endNode.second));
            AlgorithmVectorT<TopoArc*> pieces;
            for (const std::vector<XY>& stops : c.pieces) {
                Vel::Geometries::GeoVectorT<Vel::Geometries::Point> vertices;
                for (const XY& stop : stops)
                    vertices.push_back(Vel::Geometries::Point(stop.first, stop.second));
                pieces.push_back(TopoArc::createArc(Vel::Geometries::GeometryFactory::createLineString(vertices), true));
            }
            TopoUpdateInfo info;
            {
                const Topology::SplitRingScope rings(deferred ? &topology : nullptr);
                const Topology::SplitIndexScope indexes(deferred ? &topology : nullptr);
                ASSERT_TRUE(topology.splitArcInPlace(arc, pieces, info));
            }
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                SCOPED_TRACE(k);
                const TopoArc* piece = pieces[k];
                const std::vector<XY>& stops = c.pieces[k];
                EXPECT_EQ(k == 0 ? start : pieces[k - 1]->getEndNode(), piece->getStartNode());
                if (k + 1 == pieces.size()) {
                    EXPECT_EQ(end, piece->getEndNode());
                }
                EXPECT_TRUE(piece->getStartPoint() == piece->getStartNode()->getPoint());
                EXPECT_TRUE(piece->getEndPoint() == piece->getEndNode()->getPoint());
                ASSERT_EQ(stops.size(), piece->getPointsCount());
                for (std::size_t v = 0; v < stops.size(); ++v) {
                    const bool first = k == 0 && v == 0;
                    const bool last = k + 1 == pieces.size() && v + 1 == stops.size();
                    EXPECT_TRUE(sameBits(piece->getPoint(v), first ? c.firstVertex : last ? c.lastVertex : stops[v]))
                        << v;
                }
            }
            for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
                EXPECT_TRUE(sameBits(pieces[k]->getEndNode()->getPoint(), c.pieces[k].back()));
            topology.updateArcPostProcess(info);
        }
}

// Refusals leave the topology as it was.
TEST(TopologySplitInPlace, RefusesWhatItCannotPlace)
{
    struct Case {
        const char* name;
        std::function<TopoArc*(Topology&)> arc;
        std::function<AlgorithmVectorT<TopoArc*>(const TopoArc*)> pieces;
    };
    auto edge = [](Topology& t) { return arcBetween(t, {0, 0}, {10, 0}); };
    const Case cases[] = {
        {"an arc the topology does not hold",
         [](Topology&) { return TopoArc::createArc(line({{0, 0}, {10, 0}}), true); },
         [](const TopoArc* a) { return piecesThrough(a, {{5, 0}}); }},
        {"a closed arc",
         [](Topology& t) { return addLine(t, {{20, 0}, {30, 0}, {30, 10}, {20, 0}}); },
         [](const TopoArc* a) { return piecesThrough(a, {{30, 0}}); }},
        {"one piece", edge, [](const TopoArc* a) { return piecesThrough(a, {}); }},
        {"a gap between the pieces", edge,
         [](const TopoArc*) {
             AlgorithmVectorT<TopoArc*> p;
             p.push_back(TopoArc::createArc(line({{0, 0}, {4, 0}}), true));
             p.push_back(TopoArc::createArc(line({{5, 0}, {10, 0}}), true));
             return p;
         }},
        {"pieces short of the end", edge,
         [](const TopoArc*) {
             AlgorithmVectorT<TopoArc*> p;
             p.push_back(TopoArc::createArc(line({{0, 0}, {4, 0}}), true));
             p.push_back(TopoArc::createArc(line({{4, 0}, {9, 0}}), true));
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        addGrid(topology, 1, 1, 10);
        topology.buildTopoPolygon();
        TopoArc* arc = c.arc(topology);
        ASSERT_NE(arc, nullptr);
        const bool held = contains(topology.getTopoArcs(), arc);
        const std::size_t arcs = topology.getTopoArcsSize();
        const std::size_t nodes = topology.getTopoNodesSize();
        AlgorithmVectorT<TopoArc*> pieces = c.pieces(arc);
        TopoUpdateInfo info;
        EXPECT_FALSE(topology.splitArcInPlace(arc, pieces, info));
        EXPECT_TRUE(info.removedArcs->empty());
        EXPECT_TRUE(info.addedArcs->empty());
        EXPECT_EQ(arcs, topology.getTopoArcsSize());
        EXPECT_EQ(nodes, topology.getTopoNodesSize());
        // (A closed arc is twice among its node's spokes.)
        if (arc->getStartNode() != arc->getEndNode())
            expectConsistent(topology);
        for (TopoArc*& piece : pieces)
            TopoArc::destroyArc(piece);
        if (!held)
            TopoArc::destroyArc(arc);
    }
}
