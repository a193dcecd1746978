// Source memberships of an arc: its own pair and the pairs of its common-FID
// and link-FID lists.

#include "../../src/topology/ArcMembership.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;

// Hands the arc back through destroyArc, the counterpart of createArc, also when a failed ASSERT
// leaves a test early.
struct ArcDeleter {
    void operator()(TopoArc* arc) const { TopoArc::destroyArc(arc); }
};
using ArcPtr = std::unique_ptr<TopoArc, ArcDeleter>;

// The two lists are flat runs of layer and feature numbers: {1, 5, 2, 6} stands for the pairs (1,
// 5) and (2, 6).
ArcPtr arcOf(int layerId, int featureId, std::initializer_list<int> common, std::initializer_list<int> link)
{
    ArcPtr arc(TopoArc::createArc());
    arc->setLayerID(layerId);
    arc->setID(featureId);
    for (int value : common)
        arc->getCommonFIDs().push_back(value);
    for (int value : link)
        arc->getLinkFIDs().push_back(value);
    return arc;
}

// One arc, the question put to it and both expected answers. The ask fields serve
// arcBelongsToFeature as a pair, while arcHasLaterLayer gets askLayer alone.
struct MembershipCase {
    std::string what;
    int layerId, featureId;
    std::vector<int> common, link;
    int askLayer, askFeature;
    bool member;
    // arcHasLaterLayer(askLayer)
    bool later;
};

TEST(ArcMembershipTest, MembershipsAndLaterLayers)
{
    // A pair counts as a whole and at even positions. With {4, 5, 6, 11} the pairs are (4, 5) and
    // (6, 11), so the arc is no member of (4, 11), though 6 makes it have a layer later than 4. In
    // {1, 2, 9} the 9 has no partner and is not taken as a layer.
    const std::vector<MembershipCase> cases = {
        {"own pair, whatever the lists", 2, 7, {5, 1}, {9, 9}, 2, 7, true, true},
        {"own layer, other feature, no pair", 2, 7, {2, 8}, {3, 7}, 2, 9, false, true},
        {"pair only in the link list", 0, 1, {}, {4, 11}, 4, 11, true, false},
        {"pair only in the common list", 0, 1, {4, 11}, {}, 4, 11, true, false},
        {"layer in one pair, feature in another", 0, 1, {4, 5, 6, 11}, {}, 4, 11, false, true},
        {"one element gives no pair", 0, 1, {4}, {4}, 4, 1, false, false},
        {"odd last element ignored (sought layer)", 0, 1, {3, 2, 4}, {}, 4, 2, false, false},
        {"odd last element ignored (above L)", 0, 1, {}, {1, 2, 9}, 1, 2, true, false},
        {"greatest layer equals L: not later", 3, 1, {1, 2}, {3, 99}, 3, 99, true, false},
        {"link layer one above L", 0, 1, {}, {2, 1}, 1, 1, false, true},
        {"arc without ids is member of (-1, -1)", -1, -1, {}, {}, -1, -1, true, false},
        {"arc without ids, L = 5", -1, -1, {}, {}, 5, -1, false, false},
        {"negative ids compare as numbers", -3, 2, {-2, 4}, {}, -3, 2, true, true},
    };
    for (const MembershipCase& c : cases) {
        SCOPED_TRACE(c.what);
        ArcPtr arc(TopoArc::createArc());
        arc->setLayerID(c.layerId);
        arc->setID(c.featureId);
        for (int v : c.common)
            arc->getCommonFIDs().push_back(v);
        for (int v : c.link)
            arc->getLinkFIDs().push_back(v);
        EXPECT_EQ(Vel::OverlayOps::arcBelongsToFeature(arc.get(), c.askLayer, c.askFeature), c.member);
        EXPECT_EQ(Vel::OverlayOps::arcHasLaterLayer(arc.get(), c.askLayer), c.later);
        // The tests change nothing.
        EXPECT_EQ(arc->getCommonFIDs().size(), c.common.size());
        EXPECT_EQ(arc->getLinkFIDs().size(), c.link.size());
    }
}

TEST(ArcMembershipTest, ArcWithoutIdsHasNoLayerAboveAnyLayerFromMinusOne)
{
    ArcPtr arc = arcOf(-1, -1, {}, {});
    for (int layer : {-1, 0, 1, 100})
        EXPECT_FALSE(Vel::OverlayOps::arcHasLaterLayer(arc.get(), layer)) << layer;
    // The unset layer -1 is compared like any other number, and -1 is greater than -2.
    EXPECT_TRUE(Vel::OverlayOps::arcHasLaterLayer(arc.get(), -2));
}

TEST(ArcMembershipTest, SelectionAppendsArcsAtOrBelowTheLayer)
{
    // Its own layer is 2 and its lists name layers 1, 2 and 0, so nothing exceeds the limit of 2.
    ArcPtr kept = arcOf(2, 1, {1, 5, 2, 6}, {0, 3});
    // Own layer and first link pair would pass; the second pair, on layer 3, rules the arc out.
    ArcPtr linkAbove = arcOf(2, 1, {}, {1, 1, 3, 1});
    ArcPtr ownAbove = arcOf(3, 1, {}, {});
    // The trailing 9 has no partner, so it must not push this arc above the limit.
    ArcPtr oddTail = arcOf(1, 1, {0, 1, 9}, {});
    // Sits in the output beforehand with layer 9, showing that existing entries are neither
    // filtered nor cleared.
    ArcPtr before = arcOf(9, 9, {}, {});

    AlgorithmVectorT<TopoArc*> output;
    output.push_back(before.get());
    AlgorithmVectorT<TopoArc*> empty;
    Vel::OverlayOps::selectArcsUpToLayer(2, empty, output);
    ASSERT_EQ(output.size(), 1u);

    AlgorithmVectorT<TopoArc*> input;
    input.push_back(nullptr);
    input.push_back(kept.get());
    input.push_back(linkAbove.get());
    input.push_back(ownAbove.get());
    input.push_back(oddTail.get());
    input.push_back(kept.get());
    Vel::OverlayOps::selectArcsUpToLayer(2, input, output);
    // Null is skipped, input order is kept, and an arc given twice is appended twice.
    const std::vector<TopoArc*> expected = {before.get(), kept.get(), oddTail.get(), kept.get()};
    EXPECT_EQ(std::vector<TopoArc*>(output.begin(), output.end()), expected);
    EXPECT_EQ(input.size(), 6u);
}

} // namespace
