/*
 * Checks the BoundarySplitArcs helpers on hand-built arcs: moving and removing layer and feature
 * identities, grouping connected arcs, finding chain ends and testing segments for crossings.
 * SplitArcFixture makes the arcs, joins them through shared nodes and destroys them at the end of
 * its scope. An arc carries one identity of its own and a flat list of further ones, which
 * splitArcCommon turns back into pairs for comparison.
 */
#include <CartoOps/boundary/BoundarySplitArcs.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
namespace BSA = CartoKernel::BoundarySplitArcs;

// Pairs of layer and feature, in that order; feature -1 marks an arc that belongs to no feature.
typedef std::vector<BSA::LayerFeature> SplitArcPairs;

// Loose arcs between shared nodes, each with its identity; nodes are made
// once per point.
class SplitArcFixture {
public:
    SplitArcFixture() = default;
    // The destructor destroys what the containers point to, so a copy would destroy the same arcs
    // and nodes a second time.
    SplitArcFixture(const SplitArcFixture&) = delete;
    SplitArcFixture& operator=(const SplitArcFixture&) = delete;
    ~SplitArcFixture()
    {
        // Arcs go first, while the nodes they are attached to still exist. Each node is stored
        // once in the map, however many arcs share it, so it is destroyed once.
        for (TopoArc*& arc : m_arcs)
            TopoArc::destroyArc(arc);
        for (auto& entry : m_nodes)
            TopoNode::destroyTopoNode(entry.second);
    }

    // Builds a line from the points, sets the identities and hooks the arc to the nodes at both
    // ends. The points must not be empty. The fixture keeps the arc, so callers must not destroy
    // it.
    TopoArc* arc(const std::vector<std::pair<double, double>>& points, BSA::LayerFeature own = {0, -1},
                 const SplitArcPairs& common = {})
    {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
        for (const auto& p : points)
            line->appendPoint(p.first, p.second);
        TopoArc* made = TopoArc::createArc(line, true);
        made->setLayerID(own.first);
        made->setID(own.second);
        // The list is flat, layer and feature alternating: the pairs {2, 7} and {0, 3} are stored
        // as 2, 7, 0, 3.
        for (const BSA::LayerFeature& pair : common) {
            made->getCommonFIDs().push_back(pair.first);
            made->getCommonFIDs().push_back(pair.second);
        }
        TopoNode* start = node(points.front());
        TopoNode* end = node(points.back());
        made->setStartNode(start);
        made->setEndNode(end);
        // A closed arc has the same node at both ends and is added to it twice; the ring check in
        // the group test builds on this.
        start->addArcSpoke(made);
        end->addArcSpoke(made);
        m_arcs.push_back(made);
        return made;
    }
    // Looks nodes up by exact coordinates, so arcs connect only where their end points are written
    // with equal numbers.
    TopoNode* node(std::pair<double, double> point)
    {
        auto found = m_nodes.find(point);
        if (found != m_nodes.end())
            return found->second;
        TopoNode* made = TopoNode::createTopoNode(Geometries::Point(point.first, point.second), 0);
        m_nodes.emplace(point, made);
        return made;
    }

private:
    std::vector<TopoArc*> m_arcs;
    std::map<std::pair<double, double>, TopoNode*> m_nodes;
};

SplitArcPairs splitArcCommon(const TopoArc& arc)
{
    SplitArcPairs pairs;
    // Comparing k + 1 with the size keeps an empty list from underflowing and stops before a lone
    // last number.
    for (std::size_t k = 0; k + 1 < arc.getCommonFIDs().size(); k += 2)
        pairs.emplace_back(arc.getCommonFIDs()[k], arc.getCommonFIDs()[k + 1]);
    return pairs;
}

TEST(BoundarySplitArcs, IdentityTransferKeepsEachPairOnce)
{
    struct Case {
        const char* what;
        BSA::LayerFeature toOwn;
        SplitArcPairs toCommon;
        BSA::LayerFeature fromOwn;
        SplitArcPairs fromCommon;
        BSA::LayerFeature ownAfter;
        SplitArcPairs commonAfter;
    };
    const Case cases[] = {
        {"an arc without a feature takes the identity", {0, -1}, {}, {2, 7}, {{0, 3}}, {2, 7}, {{0, 3}}},
        {"an arc with a feature keeps it and lists the others", {0, 1}, {}, {2, 7}, {{0, 3}}, {0, 1},
         {{2, 7}, {0, 3}}},
        {"a pair it carries is not listed again", {0, 1}, {{2, 7}}, {2, 7}, {{0, 1}}, {0, 1}, {{2, 7}}},
    };
    for (const Case& c : cases) {
        SplitArcFixture fixture;
        TopoArc* to = fixture.arc({{0, 0}, {1, 0}}, c.toOwn, c.toCommon);
        TopoArc* from = fixture.arc({{1, 0}, {2, 0}}, c.fromOwn, c.fromCommon);
        // The attribute moves along with the identity: a target without a feature takes the 5,
        // while one that has its own feature stays at 0.
        from->setAttribute(5);
        BSA::transferIdentity(*to, *from);
        EXPECT_EQ(BSA::LayerFeature(to->getLayerID(), to->getID()), c.ownAfter) << c.what;
        EXPECT_EQ(splitArcCommon(*to), c.commonAfter) << c.what;
        EXPECT_EQ(to->getAttribute(), c.toOwn.second == -1 ? 5u : 0u) << c.what;
    }
    // List to list, repeated: the lists do not grow with the product of
    // their sizes.
    SplitArcFixture fixture;
    std::vector<TopoArc*> targets = {fixture.arc({{0, 0}, {1, 0}}, {0, 1}), fixture.arc({{1, 0}, {2, 0}}, {0, 2})};
    std::vector<TopoArc*> sources = {fixture.arc({{2, 0}, {3, 0}}, {1, 5}, {{2, 9}}),
                                     fixture.arc({{3, 0}, {4, 0}}, {1, 5}, {{2, 9}})};
    // Three rounds with two sources of two pairs offer each target 12 pairs, yet just the two
    // distinct ones may remain.
    for (int round = 0; round < 3; ++round)
        BSA::transferIdentity(targets, sources);
    EXPECT_EQ(splitArcCommon(*targets[0]), SplitArcPairs({{1, 5}, {2, 9}}));
    EXPECT_EQ(splitArcCommon(*targets[1]), SplitArcPairs({{1, 5}, {2, 9}}));
}

TEST(BoundarySplitArcs, IdentityRemovalHandsTheArcToTheSmallestPair)
{
    struct Case {
        const char* what;
        BSA::LayerFeature own;
        SplitArcPairs common;
        BSA::LayerFeature removed;
        BSA::LayerFeature ownAfter;
        SplitArcPairs commonAfter;
    };
    // Pairs compare by layer first, so {0, 9} comes before {1, 2}. In the second case the arc's
    // own pair {1, 2} was not removed, but it still gives way to the smaller {0, 4} and moves to
    // the list. When nothing is removed the identity stays, even if a listed pair is smaller. The
    // last case keeps layer 2 and loses just the feature.
    const Case cases[] = {
        {"its own pair goes", {0, 4}, {{1, 2}, {0, 9}}, {0, 4}, {0, 9}, {{1, 2}}},
        {"a listed pair goes", {1, 2}, {{0, 4}, {0, 9}}, {0, 9}, {0, 4}, {{1, 2}}},
        {"a pair it lacks changes nothing", {1, 2}, {{0, 4}}, {3, 3}, {1, 2}, {{0, 4}}},
        {"its only pair leaves feature -1", {2, 6}, {}, {2, 6}, {2, -1}, {}},
    };
    for (const Case& c : cases) {
        SplitArcFixture fixture;
        TopoArc* arc = fixture.arc({{0, 0}, {1, 0}}, c.own, c.common);
        BSA::removeIdentity(*arc, c.removed);
        EXPECT_EQ(BSA::LayerFeature(arc->getLayerID(), arc->getID()), c.ownAfter) << c.what;
        EXPECT_EQ(splitArcCommon(*arc), c.commonAfter) << c.what;
    }
}

// Two chains, 0-1-2 (length 2) and 5-6-8 (length 3), given interleaved: the
// groups follow the first arcs, the longest is the second, the chain ends
// are the free ends.
TEST(BoundarySplitArcs, GroupsLengthsAndChainEnds)
{
    SplitArcFixture fixture;
    TopoArc* a = fixture.arc({{0, 0}, {1, 0}});
    TopoArc* d = fixture.arc({{5, 0}, {6, 0}});
    TopoArc* b = fixture.arc({{1, 0}, {2, 0}});
    TopoArc* e = fixture.arc({{6, 0}, {8, 0}});
    // a and b share the node (1, 0), d and e the node (6, 0). The input alternates between the
    // chains, so neighbours in the list are not neighbours on the ground.
    const std::vector<BSA::ArcList> groups = BSA::connectedGroups({a, d, b, e});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], BSA::ArcList({a, b}));
    EXPECT_EQ(groups[1], BSA::ArcList({d, e}));
    EXPECT_DOUBLE_EQ(BSA::groupLength(groups[1]), 3.0);
    EXPECT_EQ(BSA::longestGroup(groups), 1u);
    EXPECT_EQ(BSA::longestGroup({groups[0], groups[0]}), 0u) << "the first of equal maxima";
    // node returns the nodes the arcs already made at these points, so the comparison is by
    // identity and not by coordinates.
    EXPECT_EQ(BSA::chainEnds(groups[0]), BSA::NodeList({fixture.node({0, 0}), fixture.node({2, 0})}));
    // Two arcs have four ends, but the shared middle node is listed once.
    EXPECT_EQ(BSA::nodesOf(groups[0]).size(), 3u);
    TopoArc* ring = fixture.arc({{10, 0}, {11, 0}, {11, 1}, {10, 0}});
    EXPECT_TRUE(BSA::chainEnds({ring}).empty()) << "a closed arc ends twice at its node";
}

TEST(BoundarySplitArcs, ACrossingAwayFromAllEndPoints)
{
    SplitArcFixture fixture;
    BSA::SegmentIndex index;
    // Three points make two segments, which meet in a corner at (10, 0).
    index.add({fixture.arc({{0, 0}, {10, 0}, {10, 10}})});
    EXPECT_EQ(index.size(), 2u);
    struct Case {
        const char* what;
        Geometries::LineSegment segment;
        bool crosses;
    };
    // The first segment meets the line at (5, 0), inside both. The third passes through the corner
    // (10, 0), an end point of both indexed segments, so it does not count; neither does a
    // collinear overlap from x = 2 to 4.
    const Case cases[] = {
        {"through the middle of a segment", {5, -5, 5, 5}, true},
        {"ending on the line", {5, -5, 5, 0}, false},
        {"through a vertex of the line", {8, -2, 12, 2}, false},
        {"beside the line", {5, -5, 5, -1}, false},
        {"along the line", {2, 0, 4, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.crosses(c.segment, 1e-6, 1e-10), c.crosses) << c.what;
}

} // namespace
