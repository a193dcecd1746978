// The link-arc classification over the link modes, the spoke and
// direction routines shared by the stroke builders, and the grouping of
// linked name ids.

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include "RoadNetworkTestSupport.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;

// Loose arcs of the cases, by letter: (id, layer, attribute, name).
struct ArcSpec {
    // The letter stands for the arc in the expected strings. Two candidates of one case need
    // different letters, or the text could not tell them apart.
    char key;
    int id;
    int layer;
    std::uint64_t attribute;
    // A name of -1 means no name, and two arcs that both have -1 do not count as having the same
    // name.
    int name;
};

struct ClassifyCase {
    const char* what;
    unsigned char mode;
    // Selects the bit looked up in the current arc's attribute: 8 tests 0x4, so an attribute of
    // 0x4 counts as set and 0x8 as clear.
    std::uint64_t maxAttributeID;
    ArcSpec current;
    std::vector<ArcSpec> candidates;
    // Keys of the four classes after the call, e.g. "b|a||".
    const char* expected;
};

// Spells one class in list order, so the comparison checks the order of the arcs as well as their
// class. Arcs are found by address, and owned and specs must run in parallel because the index
// found in one reads the letter from the other. An arc that is not in owned adds nothing to the
// text.
std::string classText(const RoadArcList& cls, const std::vector<std::unique_ptr<TopoArc> >& owned,
                      const std::vector<ArcSpec>& specs)
{
    std::string text;
    for (const TopoArc* arc : cls)
        for (std::size_t i = 0; i < owned.size(); ++i)
            if (owned[i].get() == arc)
                text += specs[i].key;
    return text;
}

TEST(RoadLinkRoutinesTest, ClassifiesCandidatesByLinkMode)
{
    // Current arc: feature 1 of layer 0, name 7.
    const ArcSpec cur{'x', 1, 0, 0, 7};
    const ArcSpec curBit{'x', 1, 0, 0x4, 7};
    const ArcSpec curHighBit{'x', 1, 0, 0x8, 7};
    // Shares id and layer with the current arc but not the name, so landing in the first class of
    // mode 1 shows that the feature counts before the layer.
    const ArcSpec sameFeature{'e', 1, 0, 0, 3};
    // Another feature on another layer, so the name is all it has in common with the current arc.
    const ArcSpec sameName{'n', 2, 1, 0, 7};
    const ArcSpec sameName2{'m', 3, 1, 0, 7};
    const ArcSpec sameLayer{'l', 4, 0, 0, 5};
    const ArcSpec other{'o', 5, 2, 0, 9};
    const ArcSpec noName{'u', 6, 2, 0, -1};
    // The bars separate the four classes. In the first case the candidates come as n, e, yet the
    // result is "e|n||": e matches by feature and goes to the first class, n matches by name and
    // goes to the second, and the other two stay empty.
    const ClassifyCase cases[] = {
        {"mode 1: the same feature is preferred to a same-name arc", 1, 0, cur, {sameName, sameFeature}, "e|n||"},
        {"mode 1: layer and the rest", 1, 0, cur, {other, sameLayer}, "||l|o"},
        {"mode 1: a name of -1 never matches", 1, 0, {'x', 1, 0, 0, -1}, {noName}, "|||u"},
        {"mode 2: layer before name", 2, 0, cur, {sameName, sameLayer, sameFeature}, "e|l|n|"},
        {"mode 3, bit set: one same-name arc fills the first class", 3, 8, curBit, {sameName, other}, "n|||o"},
        {"mode 3, bit set: two same-name arcs compete in the third", 3, 8, curBit, {sameName, sameName2, other},
         "||nm|o"},
        {"mode 3, maxAttributeID 8 tests 0x4, not 0x8", 3, 8, curHighBit, {sameName, sameName2, other}, "nm|||o"},
        {"mode 3, bit clear: a class of every candidate moves to the third", 3, 8, cur, {sameName, sameName2},
         "||nm|"},
        {"mode 3: same feature second", 3, 0, cur, {sameFeature, sameName}, "n|e||"},
        {"mode 5: name goes to the third class", 5, 0, cur, {sameName, sameLayer}, "l||n|"},
        {"mode 8: no fourth class", 8, 0, cur, {other, sameLayer, sameFeature}, "e|l|o|"},
        {"mode 12, bit set: one same-name arc fills the second class", 12, 1, {'x', 1, 0, 1, 7},
         {sameName, sameLayer}, "l|n||"},
        {"mode 13: two arcs of the feature stay first", 13, 0, cur, {sameFeature, {'f', 1, 0, 0, 4}}, "ef|||"},
        {"mode 14: others go to the third", 14, 0, cur, {other, sameName}, "n||o|"},
        {"mode 16 classifies nothing", 16, 0, cur, {sameFeature, sameName, other}, "|||"},
        {"mode 0 classifies nothing", 0, 0, cur, {sameFeature, sameName, other}, "|||"},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the arcs alive while the candidate list and the classes hold bare pointers to
        // them. Each arc has its own allocation, so its address stays valid when the vector grows.
        std::vector<std::unique_ptr<TopoArc> > owned;
        std::vector<ArcSpec> specs = c.candidates;
        RoadArcList candidates;
        for (const ArcSpec& s : specs) {
            owned.emplace_back(new TopoArc(s.id, s.layer, s.attribute, s.name));
            candidates.push_back(owned.back().get());
        }
        const TopoArc current(c.current.id, c.current.layer, c.current.attribute, c.current.name);
        // New lists for each case, since the call appends and would otherwise carry over arcs of
        // the case before.
        RoadArcList classes[4];
        classifyLinkArcs(candidates, &current, c.mode, c.maxAttributeID, classes[0], classes[1], classes[2],
                         classes[3]);
        const std::string text = classText(classes[0], owned, specs) + "|" + classText(classes[1], owned, specs) +
                                 "|" + classText(classes[2], owned, specs) + "|" +
                                 classText(classes[3], owned, specs);
        EXPECT_EQ(c.expected, text);
    }
}

TEST(RoadLinkRoutinesTest, OutputsAreAppendedTo)
{
    // Never a candidate, and unlike the current arc in id, layer and name, so it can only be in a
    // list because it was put there beforehand.
    TopoArc before(9, 9, 0, 9);
    TopoArc current(1, 0, 0x4, 7);
    TopoArc a(2, 1, 0, 7);
    TopoArc b(3, 1, 0, 7);
    RoadArcList candidates;
    candidates.push_back(&a);
    candidates.push_back(&b);
    // Mode 3 without the bit: both same-name arcs fill the first class,
    // which then takes every candidate and gives way to the third. What the
    // lists held before stays in front.
    RoadArcList first, second, third, fourth;
    first.push_back(&before);
    third.push_back(&before);
    classifyLinkArcs(candidates, &current, 3, 0, first, second, third, fourth);
    // Only the arcs of this call move to the third class: a and b leave the first list, and the
    // held arc stays behind in it.
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(&before, first[0]);
    ASSERT_EQ(3u, third.size());
    EXPECT_EQ(&before, third[0]);
    EXPECT_EQ(&a, third[1]);
    EXPECT_EQ(&b, third[2]);
    // With the bit and one same-name arc, the held arc fills the first class
    // even though it held an arc before the call.
    RoadArcList one;
    one.push_back(&a);
    // The lists are not cleared in between, so the first one still holds its earlier arc and a
    // becomes its second entry.
    classifyLinkArcs(one, &current, 3, 8, first, second, third, fourth);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(&a, first[1]);
}

TEST(RoadLinkRoutinesTest, SpokesInSetAndDirections)
{
    TestSupport::RoadNet net;
    // West ends at the centre while the other two start there, which gives the direction checks
    // below both kinds of node.
    TopoArc* west = net.add({{-10, 0}, {-4, 3}, {0, 0}});
    TopoArc* east = net.add({{0, 0}, {5, 0}, {10, 0}});
    TopoArc* north = net.add({{0, 0}, {0, 10}});
    Algorithm::TopoNode* centre = net.nodeAt(0, 0);
    ASSERT_NE(nullptr, centre);
    ASSERT_EQ(3u, centre->getArcSpokeSize());

    Algorithm::TopoSerialSet<TopoArc> set;
    set.insert(north);
    set.insert(west);
    // East is outside the set but already in the output. It must be gone afterwards, because this
    // routine replaces the list where classifyLinkArcs appends to it.
    RoadArcList out;
    out.push_back(east);
    EXPECT_EQ(2u, getNodeArcsInSet(centre, set, out));
    ASSERT_EQ(2u, out.size());
    // Spoke order, not set order.
    std::vector<TopoArc*> expected;
    for (TopoArc* spoke : centre->getArcSpokes())
        if (spoke != east)
            expected.push_back(spoke);
    EXPECT_EQ(expected[0], out[0]);
    EXPECT_EQ(expected[1], out[1]);
    // A null node finds nothing and still empties the output, which held two arcs from the call
    // above.
    EXPECT_EQ(0u, getNodeArcsInSet(nullptr, set, out));
    EXPECT_TRUE(out.empty());

    // The vertex next to the node, at an end node and at a start node.
    const Geometries::Vector w = cacArcDirection(centre, west);
    // The vector runs from the node to the next vertex, (-4, 3) minus (0, 0), and keeps its length
    // of 5 instead of being scaled to 1.
    EXPECT_DOUBLE_EQ(-4.0, w.getX());
    EXPECT_DOUBLE_EQ(3.0, w.getY());
    const Geometries::Vector e = cacArcDirection(centre, east);
    EXPECT_DOUBLE_EQ(5.0, e.getX());
    EXPECT_DOUBLE_EQ(0.0, e.getY());
    // The node at (10, 0) is no end of west, so the result is the zero vector.
    const Geometries::Vector none = cacArcDirection(net.nodeAt(10, 0), west);
    EXPECT_DOUBLE_EQ(0.0, none.getX());
    EXPECT_DOUBLE_EQ(0.0, none.getY());
}

TEST(RoadLinkRoutinesTest, MergeSharedIdGroupsJoinsSetsThatShareAnId)
{
    typedef std::map<int, std::set<int> > Links;
    typedef std::vector<std::set<int> > Groups;
    struct Case {
        const char* what;
        Links links;
        Groups expected;
    };
    // In the out-of-order case {30, 10} shares 10 with the first group and 30 with the third. The
    // merged group takes the place of the first, ahead of {2, 20}. In the last case {7} joins {6,
    // 7}, the keys 5 and 9 do not appear, and the empty set remains a group of its own.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"disjoint sets stay apart, by ascending key", {{7, {7, 8}}, {1, {1, 2}}}, {{1, 2}, {7, 8}}},
        {"a chain of shared ids", {{5, {5, 9}}, {9, {9, 12}}, {12, {12, 20}}}, {{5, 9, 12, 20}}},
        {"two groups joined by a later set", {{1, {1, 2}}, {3, {3, 4}}, {6, {2, 4, 6}}, {8, {8}}},
         {{1, 2, 3, 4, 6}, {8}}},
        {"a later set joins groups out of order", {{1, {1, 10}}, {2, {2, 20}}, {3, {3, 30}}, {4, {30, 10}}},
         {{1, 3, 10, 30}, {2, 20}}},
        {"keys are not added", {{5, {6, 7}}, {9, {7}}, {11, {}}}, {{6, 7}, {}}},
    };
    for (const Case& c : cases) {
        // The 99 is in no expected result, so the call has to replace what the list held.
        Groups groups{{99}};
        mergeSharedIdGroups(c.links, groups);
        EXPECT_EQ(groups, c.expected) << c.what;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
