// The stroke-end family over its three variants: stroke ends, small faces
// with stroke-end arcs, lengths by the cache and the arc index, and the
// pseudo-node walks.

#include "RoadShape/StrokeEndFamily.h"

#include "RoadShapeTestSupport.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::RoadFixture;

typedef std::vector<TopoArc*> ShapeArcs;

const StrokeEndVariant kVariants[] = {StrokeEndVariant::BackShape, StrokeEndVariant::Mesh,
                                      StrokeEndVariant::SmallShape};

StrokeEndFamily familyOver(StrokeEndVariant variant, RoadFixture& f, double link = 0, double gap = 0,
                           double area = 0, TopologyArcFilter* filter = nullptr,
                           const RoadArcLengths* lengths = nullptr, const std::set<int>* restrict = nullptr)
{
    StrokeEndOwner owner;
    owner.topology = f.topology();
    owner.arcFilter = filter;
    owner.arcLengths = lengths;
    owner.linkArcLength = link;
    owner.linkArcLength2 = gap;
    owner.polygonArea = area;
    owner.restrictLayerIDs = restrict;
    return StrokeEndFamily(variant, owner);
}

// Road 3 through the node (0, 0) from the west and on to the east.
void roadThree(RoadFixture& f)
{
    f.road({{-10, 0}, {0, 0}}, 3);
    f.road({{0, 0}, {10, 0}}, 3);
}

struct StrokeEndCase {
    const char* name;
    // Builds the network and returns the arc asked about; the node is (0, 0)
    // unless the case says otherwise.
    std::function<TopoArc*(RoadFixture&)> build;
    RoadShapeTest::XY node;
    double link;
    double gap;
    // arcIsStrokeEnd instead of nodeIsStrokeEnd.
    bool wholeArc;
    bool backShape, mesh, smallShape;
};

TEST(StrokeEndFamilyTest, NodeIsStrokeEndByVariant)
{
    const StrokeEndCase cases[] = {
        {"another spoke carries the name",
         [](RoadFixture& f) {
             f.road({{-10, 0}, {0, 0}}, 3);
             TopoArc* a = f.road({{0, 0}, {10, 0}}, 3);
             f.road({{0, 0}, {0, 10}}, 5);
             return a;
         },
         {0, 0}, 0, 0, false, false, false, false},
        {"T junction of other names only",
         [](RoadFixture& f) {
             roadThree(f);
             return f.road({{0, 10}, {0, 0}}, 7);
         },
         {0, 0}, 0, 0, false, true, true, true},
        {"connector shorter than linkArcLength to the same name",
         [](RoadFixture& f) {
             TopoArc* a = f.road({{0, 30}, {0, 10}}, 7);
             f.road({{0, 10}, {0, 5}}, 9);
             f.road({{0, 5}, {0, -20}}, 7);
             return a;
         },
         {0, 10}, 6, 0, false, false, false, false},
        {"connector exactly linkArcLength long",
         [](RoadFixture& f) {
             TopoArc* a = f.road({{0, 30}, {0, 10}}, 7);
             f.road({{0, 10}, {0, 5}}, 9);
             f.road({{0, 5}, {0, -20}}, 7);
             return a;
         },
         {0, 10}, 5, 0, false, true, true, true},
        {"same name beyond a gap, straight ahead",
         [](RoadFixture& f) {
             roadThree(f);
             TopoArc* a = f.road({{0, 10}, {0, 0}}, 7);
             f.road({{0, -4}, {0, -20}}, 7);
             return a;
         },
         {0, 0}, 0, 5, false, false, false, false},
        {"same name within the gap radius on the arc's own side",
         [](RoadFixture& f) {
             roadThree(f);
             TopoArc* a = f.road({{0, 10}, {0, 0}}, 7);
             f.road({{3, 3}, {20, 20}}, 7);
             return a;
         },
         {0, 0}, 0, 5, false, true, true, true},
        {"the arc's ring back through two-arc nodes",
         [](RoadFixture& f) {
             f.road({{-10, 0}, {0, 0}}, 3);
             TopoArc* r1 = f.road({{0, 0}, {0, 10}}, 7);
             f.road({{0, 10}, {10, 10}}, 7);
             f.road({{10, 10}, {0, 0}}, 7);
             return r1;
         },
         {0, 0}, 0, 0, false, true, true, false},
        {"closed arc at a junction, arcIsStrokeEnd",
         [](RoadFixture& f) {
             roadThree(f);
             return f.road({{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 7);
         },
         {0, 0}, 0, 0, true, true, true, false},
    };
    for (const StrokeEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* arc = c.build(f);
        f.build();
        TopoNode* node = f.node(c.node.first, c.node.second);
        ASSERT_NE(node, nullptr);
        const bool expected[] = {c.backShape, c.mesh, c.smallShape};
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(v);
            const StrokeEndFamily family = familyOver(kVariants[v], f, c.link, c.gap);
            EXPECT_EQ(c.wholeArc ? family.arcIsStrokeEnd(arc) : family.nodeIsStrokeEnd(node, arc), expected[v]);
        }
    }
}

TEST(StrokeEndFamilyTest, NullNodeOrArcIsNoStrokeEnd)
{
    RoadFixture f;
    roadThree(f);
    TopoArc* a = f.road({{0, 10}, {0, 0}}, 7);
    f.build();
    for (StrokeEndVariant variant : kVariants) {
        const StrokeEndFamily family = familyOver(variant, f);
        EXPECT_FALSE(family.nodeIsStrokeEnd(nullptr, a));
        EXPECT_FALSE(family.nodeIsStrokeEnd(f.node(0, 0), nullptr));
        EXPECT_FALSE(family.arcIsStrokeEnd(nullptr));
    }
}

// A strip of three 10 x 10 faces inside an outline of road 1, parted by
// road 7 at x = 10 and road 8 at x = 20: each divider ends at T junctions
// of road 1, so the middle face has two stroke-end arcs and each side face
// one. The outline's arcs have a face on one side only and never count.
struct Strip {
    RoadFixture f;
    TopoArc* divider7;
    TopoArc* divider8;
    explicit Strip(int dividerLayer8 = 1)
    {
        f.chain({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {10, 10}, {0, 10}, {0, 0}}, 1);
        divider7 = f.road({{10, 0}, {10, 10}}, 7);
        divider8 = f.road({{20, 0}, {20, 10}}, 8, dividerLayer8);
        f.build();
    }
};

TEST(StrokeEndFamilyTest, SmallFacesWithStrokeEndArcs)
{
    Strip strip;
    StrokeEndFamily::PolygonList polygons;
    std::vector<ShapeArcs> ends;
    // A face of area exactly the limit is kept.
    ASSERT_TRUE(familyOver(StrokeEndVariant::BackShape, strip.f, 0, 0, 100).searchPossibleNetPolygon(polygons, ends));
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(polygons[0], strip.f.faceAt(15, 5));
    EXPECT_EQ(std::set<TopoArc*>(ends[0].begin(), ends[0].end()),
              (std::set<TopoArc*>{strip.divider7, strip.divider8}));

    polygons.clear();
    ends.clear();
    EXPECT_TRUE(familyOver(StrokeEndVariant::BackShape, strip.f, 0, 0, 99.999).searchPossibleNetPolygon(polygons, ends));
    EXPECT_TRUE(polygons.empty());
    // Limit 0 stops the search.
    EXPECT_FALSE(familyOver(StrokeEndVariant::BackShape, strip.f, 0, 0, 0).searchPossibleNetPolygon(polygons, ends));
    EXPECT_FALSE(familyOver(StrokeEndVariant::SmallShape, strip.f, 0, 0, 0).searchPossibleNetPolygon(polygons, ends, true));
    EXPECT_TRUE(polygons.empty());
    EXPECT_TRUE(ends.empty());

    // Faces of exactly one stroke-end arc: the two side faces.
    ASSERT_TRUE(familyOver(StrokeEndVariant::SmallShape, strip.f, 0, 0, 100).searchPossibleNetPolygon(polygons, ends, true));
    EXPECT_EQ(std::set<Algorithm::NetPolygon*>(polygons.begin(), polygons.end()),
              (std::set<Algorithm::NetPolygon*>{strip.f.faceAt(5, 5), strip.f.faceAt(25, 5)}));
}

TEST(StrokeEndFamilyTest, RestrictingLayersGiveNoStrokeEndArcsOfSmallShapes)
{
    Strip strip(0);
    const std::set<int> restrict = {0};
    ShapeArcs small;
    ShapeArcs back;
    Algorithm::NetPolygon* middle = strip.f.faceAt(15, 5);
    EXPECT_TRUE(familyOver(StrokeEndVariant::SmallShape, strip.f, 0, 0, 100, nullptr, nullptr, &restrict)
                    .hasStrokeEndArc(middle, small));
    EXPECT_EQ(small, ShapeArcs{strip.divider7});
    EXPECT_TRUE(familyOver(StrokeEndVariant::BackShape, strip.f, 0, 0, 100, nullptr, nullptr, &restrict)
                    .hasStrokeEndArc(middle, back));
    EXPECT_EQ(back.size(), 2u);
    EXPECT_FALSE(familyOver(StrokeEndVariant::BackShape, strip.f).hasStrokeEndArc(nullptr, back));
}

// Road 3 of arcs 10, 20 and 30 long and road 5, 15 long, at (10, 0).
struct TwoRoads {
    RoadFixture f;
    ShapeArcs three;
    TopoArc* five;
    TopologyArcFilter filter;
    RoadArcLengths lengths;
    TwoRoads()
    {
        three = f.chain({{0, 0}, {10, 0}, {30, 0}, {60, 0}}, 3);
        five = f.road({{10, 0}, {10, 15}}, 5);
        f.build();
        filter.addTopoArc(f.topology()->getTopoArcs());
        filter.setIdentityWithNameID(true);
        filter.buildEntityArcInfo();
        for (const TopoArc* arc : f.topology()->getTopoArcs())
            lengths[arc] = arc->getLineString()->getLength();
    }
    StrokeEndFamily family(StrokeEndVariant variant = StrokeEndVariant::BackShape)
    {
        return familyOver(variant, f, 0, 0, 0, &filter, &lengths);
    }
};

TEST(StrokeEndFamilyTest, RoadLengthsByTheCacheAndTheIndex)
{
    TwoRoads roads;
    const StrokeEndFamily family = roads.family();
    EXPECT_DOUBLE_EQ(family.cacNameIDLength(3), 60);
    EXPECT_DOUBLE_EQ(family.cacNameIDLength(5), 15);
    EXPECT_DOUBLE_EQ(family.cacNameIDLength(42), 0);
    // A group holding the whole road leaves nothing of it.
    EXPECT_DOUBLE_EQ(family.cacArcsLength2(roads.three, {}), 0);
    // Only the first arc's road is measured.
    EXPECT_DOUBLE_EQ(family.cacArcsLength2({roads.three[0], roads.five}, {}), 50);
    EXPECT_DOUBLE_EQ(family.cacArcsLength2({roads.three[0], roads.five}, {roads.three[2]}), 20);
    EXPECT_DOUBLE_EQ(family.cacArcsLength2({}, {}), 0);
    EXPECT_DOUBLE_EQ(family.cacArcsLength(ShapeArcs{roads.three[1], roads.three[1]}), 40);

    // An arc the cache does not hold counts 0, except for the longest and
    // shortest arcs, which fall back on its line.
    roads.lengths.erase(roads.three[1]);
    const StrokeEndFamily partial = roads.family(StrokeEndVariant::SmallShape);
    EXPECT_DOUBLE_EQ(partial.cacArcLength(roads.three[1]), 0);
    EXPECT_DOUBLE_EQ(partial.cacNameIDLength(3), 40);
    EXPECT_EQ(partial.cacMaxLengthArc({roads.three[0], roads.three[1]}, true), roads.three[1]);
    EXPECT_EQ(partial.cacMaxLengthArc({roads.three[0], roads.three[1]}, false), roads.three[0]);
}

TEST(StrokeEndFamilyTest, LongestAndShortestOfEquals)
{
    RoadFixture f;
    TopoArc* p = f.road({{0, 0}, {10, 0}}, 1);
    TopoArc* q = f.road({{0, 5}, {10, 5}}, 2);
    TopoArc* r = f.road({{0, 9}, {7, 9}}, 3);
    f.build();
    RoadArcLengths lengths = {{p, 10}, {q, 10}, {r, 7}};
    const StrokeEndFamily family = familyOver(StrokeEndVariant::SmallShape, f, 0, 0, 0, nullptr, &lengths);
    EXPECT_EQ(family.cacMaxLengthArc({p, q}, true), p);
    EXPECT_EQ(family.cacMaxLengthArc({p, q}, false), q);
    EXPECT_EQ(family.cacMaxLengthArc({r, p, q}, false), r);
    EXPECT_EQ(family.cacMaxLengthArc({}, true), nullptr);

    // Groups 10, 17 and 7 long: the answer is an index into the positions.
    const std::vector<ShapeArcs> groups = {{p}, {q, r}, {r}};
    std::uint64_t out = 99;
    EXPECT_FALSE(family.cacMaxLengthArc(groups, {}, out));
    EXPECT_EQ(out, 99u);
    EXPECT_TRUE(family.cacMaxLengthArc(groups, {2}, out));
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(family.cacMaxLengthArc(groups, {2, 0}, out));
    EXPECT_EQ(out, 1u);
    EXPECT_TRUE(family.cacMaxLengthArc(groups, {2, 1, 0}, out));
    EXPECT_EQ(out, 1u);
    // Equal lengths: the first index.
    EXPECT_TRUE(family.cacMaxLengthArc({{p}, {q}}, {1, 0}, out));
    EXPECT_EQ(out, 0u);
}

TEST(StrokeEndFamilyTest, PseudoNodeWalks)
{
    RoadFixture f;
    // An isolated triangle of road 7, and a line a-b with a spur s at (50, 0).
    const ShapeArcs ring = f.chain({{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 7);
    TopoArc* a = f.road({{40, 0}, {50, 0}}, 3);
    TopoArc* b = f.road({{50, 0}, {60, 0}}, 3);
    TopoArc* s = f.road({{50, 0}, {50, 5}}, 4);
    f.build();
    const StrokeEndFamily family = familyOver(StrokeEndVariant::BackShape, f);

    // Round a ring the walk stops after the arc that closes it.
    ShapeArcs out;
    RoadNodeSet visited;
    family.walkPseudoNodes(ring[0]->getStartNode(), ring[0], {}, visited, out);
    EXPECT_EQ(out, (ShapeArcs{ring[2], ring[1], ring[0]}));

    // A junction stops the walk unless the removal set takes its third arc.
    out.clear();
    family.cacStrokeEndRelatePsudoNodeArc(a, {}, out);
    EXPECT_EQ(out, ShapeArcs{a});
    out.clear();
    family.cacStrokeEndRelatePsudoNodeArc(a, {s}, out);
    EXPECT_EQ(out, (ShapeArcs{a, b}));

    // Groups: an arc swept into an earlier group starts none.
    std::vector<ShapeArcs> groups;
    RoadArcSet done;
    family.cacStrokeEndRelatePsudoNodeArc({b, a}, {s}, groups, done);
    EXPECT_EQ(groups, (std::vector<ShapeArcs>{{b, a}}));
    EXPECT_EQ(done, (RoadArcSet{a, b}));

    StrokeEndFamily::ArcsByName byName;
    family.classifyTopoArcs(f.topology()->getTopoArcs(), byName);
    // In the topology's list order.
    EXPECT_EQ(std::set<TopoArc*>(byName[3].begin(), byName[3].end()), (std::set<TopoArc*>{a, b}));
    EXPECT_EQ(byName[7].size(), 3u);
    EXPECT_EQ(byName.size(), 3u);
}

TEST(StrokeEndFamilyTest, EndBurrsStopAtTwoEnds)
{
    RoadFixture f;
    roadThree(f);
    // d ends its road at both nodes; e at both too, further east.
    TopoArc* d = f.road({{0, 0}, {0, 10}}, 9);
    TopoArc* e = f.road({{10, 0}, {20, 5}}, 8);
    f.build();
    const StrokeEndFamily family = familyOver(StrokeEndVariant::Mesh, f);
    std::vector<TopoNode*> nodes;
    ShapeArcs ends;
    EXPECT_TRUE(family.hasEndBurr({d, e}, nodes, ends));
    EXPECT_EQ(nodes, (std::vector<TopoNode*>{d->getStartNode(), d->getEndNode()}));
    EXPECT_EQ(ends, (ShapeArcs{d, d}));

    // One node already listed: the two of d pass the count of two by, and
    // the scan runs on to the end.
    nodes = {f.node(-10, 0)};
    ends.clear();
    EXPECT_TRUE(family.hasEndBurr({d, e}, nodes, ends));
    EXPECT_EQ(nodes.size(), 5u);
    EXPECT_EQ(ends, (ShapeArcs{d, d, e, e}));

    nodes.clear();
    EXPECT_FALSE(family.hasEndBurr({}, nodes, ends));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
