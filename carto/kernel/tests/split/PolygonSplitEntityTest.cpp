// Entity pairs of PolygonSplit: which source features the skeleton lines,
// boundary lines and pieces belong to, and how they are handed out.

#include "split/PolygonSplitTestSupport.h"
#include "split/PolygonSplit/BoundaryArcs.h"
#include "split/PolygonSplit/EntityPairs.h"
#include "split/PolygonSplitProbe.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace SplitTest;
using Vel::Algorithm::TopoArc;
using Vel::CartoKernel::PolygonSplitProbe;
typedef PolygonSplit::EntityLists Ids;
typedef std::vector<int> Flat;
typedef std::vector<Flat> Lists;

Lists plain(const Ids& ids)
{
    Lists out;
    for (const auto& list : ids)
        out.push_back(Flat(list.begin(), list.end()));
    return out;
}

// A lens A (feature 2) between B (feature 1) on its left and C (feature 3)
// on its right, all of layer 0, each added as its whole ring so that the
// shared arcs name both features. The lens's ring is its two shared arcs,
// meeting at (2,0) and (2,4), where four arcs meet: its two split nodes.
TopologyPtr lensBetweenTwo()
{
    return build({{{{0, 0}, {2, 0}, {1, 2}, {2, 4}, {0, 4}, {0, 0}}, 1, 0},
                  {{{2, 0}, {3, 2}, {2, 4}, {1, 2}, {2, 0}}, 2, 0},
                  {{{2, 0}, {4, 0}, {4, 4}, {2, 4}, {3, 2}, {2, 0}}, 3, 0}});
}

// A ring of one closed arc, alone.
TopologyPtr lonelyRing(int id, int layer) { return build({{{{0, 0}, {4, 0}, {4, 1}, {0, 1}, {0, 0}}, id, layer}}); }

Ids sentinel()
{
    Ids ids;
    Vel::Algorithm::AlgorithmVectorT<int> marker;
    marker.push_back(99);
    ids.push_back(marker);
    return ids;
}

TEST(PolygonSplitEntityTest, LinesOfAPolygonThatNeedsNoSplit)
{
    TopologyPtr topology = lonelyRing(1, 1);
    for (bool polyline : {false, true}) {
        SCOPED_TRACE(polyline ? "polyline-split mode" : "normal mode");
        PolygonSplit split;
        // One split node admitted: the main skeleton is made, no split needed.
        split.setSplitNodeCountCondition(PolygonSplit::kCountGreaterOrEqual);
        split.setSplitEntityInfo(3, 42);
        split.setSourcePolygon(faceAt(*topology, {2, 0.5}));
        split.calcSkeletonLines();
        ASSERT_FALSE(split.getNeedSplit());
        const std::size_t count = split.getSkeletonLines().size();
        ASSERT_GT(count, 0u);
        split.setPolylineSplitPolygon(polyline);
        Ids ids = sentinel();
        const PolygonSplit::GeometryList& lines = split.getSkeletonLines(ids);
        if (polyline) {
            EXPECT_EQ(lines.size(), count);
            Lists expected{Flat{99}};
            expected.insert(expected.end(), count, Flat{3, 42});
            EXPECT_EQ(plain(ids), expected);
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(plain(ids), Lists{Flat{99}});
        }
    }
}

TEST(PolygonSplitEntityTest, SinglePieceTakesTheFirstRingArcsSet)
{
    struct Case {
        int id;
        Flat expected;
    };
    for (const Case& c : {Case{5, Flat{1, 5}}, Case{-1, Flat{-1, -1}}}) {
        SCOPED_TRACE(c.id);
        TopologyPtr topology = lonelyRing(c.id, 1);
        PolygonSplit split;
        split.setSourcePolygon(faceAt(*topology, {2, 0.5}));
        split.calcSplitedPolygons();
        Ids ids;
        ASSERT_EQ(split.getSplitedPolygons(ids).size(), 1u);
        EXPECT_EQ(plain(ids), Lists{c.expected});
    }
}

// The lens is cut along one line from (2,0) to (2,4): the left piece
// borders B, the right one C; the lens's own feature, common to both, drops
// out. The skeleton line between them names both neighbours.
TEST(PolygonSplitEntityTest, TwoPiecesBetweenTwoNeighbours)
{
    TopologyPtr topology = lensBetweenTwo();
    NetPolygon* lens = faceAt(*topology, {2, 2});
    ASSERT_NE(lens, nullptr);
    PolygonSplit split;
    split.setSourcePolygon(lens);
    split.calcSplitedPolygons();
    Ids pieceIds;
    const PolygonSplit::GeometryList& pieces = split.getSplitedPolygons(pieceIds);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(pieceIds.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* piece = static_cast<const Vel::Geometries::Polygon*>(pieces[i]);
        const bool left = piece->containPoint(Vel::Geometries::Point(1.6, 2));
        EXPECT_EQ(plain(pieceIds)[i], left ? Flat({0, 1}) : Flat({0, 3})) << i;
    }

    Ids lineIds;
    const PolygonSplit::GeometryList& lines = split.getSkeletonLines(lineIds);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(plain(lineIds), Lists{Flat({0, 1, 0, 3})});
}

// In polyline-split mode the line between the lens's two split nodes takes
// its entity from the outside arcs at those nodes: one of the neighbours,
// never the lens itself, and the boundary is not handed out.
TEST(PolygonSplitEntityTest, PolylineSplitLineTakesANeighbourAroundIt)
{
    TopologyPtr topology = lensBetweenTwo();
    PolygonSplit split;
    split.setPolylineSplitPolygon(true);
    split.setSourcePolygon(faceAt(*topology, {2, 2}));
    split.calcSkeletonLines();
    ASSERT_TRUE(split.getNeedSplit());
    Ids ids;
    const PolygonSplit::GeometryList& lines = split.getSkeletonLines(ids);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(ids.size(), 1u);
    const Flat set = plain(ids)[0];
    EXPECT_TRUE(set == Flat({0, 1}) || set == Flat({0, 3})) << ::testing::PrintToString(set);
}

// A second getter call after the first hands out the same sets without
// computing them again (the boundary is added to the skeleton topology
// once).
TEST(PolygonSplitEntityTest, SetsAreComputedOnceBetweenResets)
{
    TopologyPtr topology = lensBetweenTwo();
    PolygonSplit split;
    split.setSourcePolygon(faceAt(*topology, {2, 2}));
    split.calcSkeletonLines();
    Ids first;
    split.getSkeletonLines(first);
    const std::size_t arcs = split.getTopology()->getTopoArcsSize();
    Ids second;
    split.getSkeletonLines(second);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(plain(first), plain(second));
    EXPECT_EQ(split.getTopology()->getTopoArcsSize(), arcs);

    split.reset();
    split.calcSkeletonLines();
    Ids afterReset;
    split.getSkeletonLines(afterReset);
    EXPECT_EQ(plain(afterReset), plain(first));
}

// Three skeleton lines from (0,0) to the three nodes of a triangle-like
// ring, of lengths 5, 2 and 9, all ending on boundary nodes: no true split,
// so the two longest are kept.
TEST(PolygonSplitEntityTest, WithoutTrueSplitsTheTwoLongestOfThreeLinesAreKept)
{
    TopologyPtr topology = build({{{{5, 0}, {0, 2}}, 1, 0}, {{{0, 2}, {-9, 0}}, 2, 0}, {{{-9, 0}, {0, -3}, {5, 0}}, 3, 0}});
    PolygonSplit split;
    split.setDistinguishTrueSplitArc(true);
    split.setSourcePolygon(faceAt(*topology, {0, 0.5}));
    PolygonSplitProbe::setSkeleton(split, {{{0, 0}, {5, 0}}, {{0, 0}, {0, 2}}, {{0, 0}, {-9, 0}}});
    Ids ids;
    const PolygonSplit::GeometryList& lines = split.getSkeletonLines(ids);
    // The three skeleton lines, then the three boundary lines.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(split.getOriginBoudaryStartIndex(), 3u);
    const auto& index = split.getTrueSplitSkeletonIndex();
    EXPECT_EQ(std::vector<std::uint64_t>(index.begin(), index.end()), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_FALSE(split.getTrueSplitSkeletonEnable());
}

// Z - Y - X in a chain, X attributed; Y takes X's entity in the first pass,
// Z takes it from Y in the second. W touches nothing attributed.
TEST(PolygonSplitEntityTest, LinesWithoutEntityTakeTheirNeighboursOverPasses)
{
    TopologyPtr topology = build({{{{0, 0}, {1, 0}}, 5, 0},
                                  {{{1, 0}, {2, 0}}, -1, -1, 0, 1},
                                  {{{2, 0}, {3, 0}}, -1, -1, 0, 2},
                                  {{{10, 0}, {11, 0}}, -1, -1, 0, 3}});
    auto arcAt = [&](double x) -> TopoArc* {
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getStartPoint().getX() == x)
                return arc;
        return nullptr;
    };
    const std::vector<TopoArc*> lines = {arcAt(2), arcAt(1), arcAt(10)};
    for (TopoArc* arc : lines)
        ASSERT_NE(arc, nullptr);
    std::vector<PolygonSplit::EntitySet> sets(3);
    const std::size_t passes = Vel::CartoKernel::SplitEntity::resolveLineEntities(lines, sets);
    const PolygonSplit::EntitySet x{{0, 5}};
    EXPECT_EQ(sets[0], x);
    EXPECT_EQ(sets[1], x);
    EXPECT_TRUE(sets[2].empty());
    EXPECT_EQ(passes, 3u);
}

// Entities gathered with their serials come out once each in serial order,
// whether they were gathered in that order, with repeats, or out of it,
// and whether their serials lie close together or far apart.
TEST(PolygonSplitEntityTest, GatheredEntitiesComeOnceInCreationOrder)
{
    int a = 0, b = 0, c = 0;
    typedef std::pair<std::uint64_t, int*> Entry;
    struct Case {
        const char* name;
        std::vector<Entry> gathered;
    };
    const std::uint64_t far = std::uint64_t(1) << 40;
    const std::vector<int*> expected = {&a, &b, &c};
    for (const Case& t : {Case{"in order", {{1, &a}, {2, &b}, {3, &c}}},
                          Case{"in order with repeats", {{1, &a}, {1, &a}, {2, &b}, {3, &c}, {3, &c}}},
                          Case{"reversed", {{3, &c}, {2, &b}, {1, &a}}},
                          Case{"mixed with repeats", {{12, &b}, {7, &a}, {30, &c}, {12, &b}, {7, &a}}},
                          Case{"far apart", {{far, &b}, {5, &a}, {2 * far, &c}, {far, &b}}}}) {
        SCOPED_TRACE(t.name);
        std::vector<Entry> entries = t.gathered;
        EXPECT_EQ(Vel::CartoKernel::SplitArcs::inCreationOrder(entries), expected);
    }
}

} // namespace
