// The small-shape processor: stroke classes, the stroke-end pass and its
// decisions, the back-shape pass, the triangle pass, the passes no entry
// point runs, copies and reset.

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "RoadShape/StrokeEndFamily.h"

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

typedef std::vector<TopoArc*> SmallArcs;

struct SmallProbe : RoadSmallShapeProcessor {
    using RoadSmallShapeProcessor::dealNetPolygonCanRemove1;
    using RoadSmallShapeProcessor::dealNetPolygonCanRemove2;
    using RoadSmallShapeProcessor::dealStrokeEnd;
    using RoadSmallShapeProcessor::dealTwoStrokeEndCanRemove;
    using RoadSmallShapeProcessor::isExtendArcCount3;
    using RoadSmallShapeProcessor::netPolygonHasBackShape;
    using RoadSmallShapeProcessor::process2;
    using RoadSmallShapeProcessor::processBackShape;
    using RoadSmallShapeProcessor::processNameEqualArcCount3;
    using RoadSmallShapeProcessor::processNameLessArcCount3;
    using RoadSmallShapeProcessor::processOneStroke;
    using RoadSmallShapeProcessor::processShortStroke;
    using RoadSmallShapeProcessor::processStrokeEnd;
    using RoadSmallShapeProcessor::rebuildArcLengths;
    using RoadSmallShapeProcessor::refillArcFilterByNameID;
    using RoadSmallShapeProcessor::removeStrokeNoDangle;
    using RoadSmallShapeProcessor::searchNetPolygonOfNameEqualArc;
    using RoadSmallShapeProcessor::searchNetPolygonOfNameLessArc;
    using RoadSmallShapeProcessor::strokeEndFamily;

    explicit SmallProbe(RoadFixture& f)
    {
        setTopology(f.topology());
        rebuildArcLengths();
        refillArcFilterByNameID();
    }
};

SmallArcs arcsOf(const NetPolygon* face)
{
    return SmallArcs(face->getTopoArcs().begin(), face->getTopoArcs().end());
}

SmallArcs endsOf(SmallProbe& probe, NetPolygon* face)
{
    SmallArcs ends;
    probe.strokeEndFamily().hasStrokeEndArc(face, ends);
    return ends;
}

// ---- Stroke classes -------------------------------------------------------

const int kRestrict = 0;
const int kPlain = 1;

struct ClassCase {
    const char* name;
    std::vector<int> restrictLayers;
    // Adds the roads and returns each asked-about arc with its class.
    std::function<std::map<TopoArc*, std::uint64_t>(RoadFixture&)> build;
};

// Road `name` of the restricting layer `layer` through the point, north to
// south.
void crossing(RoadFixture& f, XY at, int name, int layer = kRestrict)
{
    f.chain({{at.first, at.second + 10}, at, {at.first, at.second - 10}}, name, layer);
}

TEST(RoadSmallShapeProcessorTest, StrokeClassesByTheRestrictingRoadsMet)
{
    const ClassCase cases[] = {
        {"two restricting roads give 1, none 4",
         {kRestrict},
         [](RoadFixture& f) {
             crossing(f, {0, 0}, 1);
             crossing(f, {10, 0}, 2);
             TopoArc* s = f.road({{0, 0}, {10, 0}}, 10, kPlain);
             TopoArc* free = f.road({{50, 0}, {60, 0}}, 11, kPlain);
             return std::map<TopoArc*, std::uint64_t>{{s, 1}, {free, 4}};
         }},
        {"the same restricting road at both ends gives 2",
         {kRestrict},
         [](RoadFixture& f) {
             crossing(f, {0, 0}, 1);
             crossing(f, {10, 0}, 1);
             return std::map<TopoArc*, std::uint64_t>{{f.road({{0, 0}, {10, 0}}, 10, kPlain), 2}};
         }},
        {"two restricting roads at one node: the first in spoke order counts",
         {kRestrict},
         [](RoadFixture& f) {
             f.road({{0, 10}, {0, 0}}, 1, kRestrict);
             f.road({{0, 0}, {0, -10}}, 2, kRestrict);
             return std::map<TopoArc*, std::uint64_t>{{f.road({{0, 0}, {10, 0}}, 10, kPlain), 2}};
         }},
        {"one name on two restricting layers is two roads",
         {kRestrict, 2},
         [](RoadFixture& f) {
             crossing(f, {0, 0}, 1, kRestrict);
             crossing(f, {10, 0}, 1, 2);
             return std::map<TopoArc*, std::uint64_t>{{f.road({{0, 0}, {10, 0}}, 10, kPlain), 1}};
         }},
        {"a road of several arcs is classed as one",
         {kRestrict},
         [](RoadFixture& f) {
             crossing(f, {0, 0}, 1);
             crossing(f, {30, 0}, 2);
             const SmallArcs road = f.chain({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 10, kPlain);
             std::map<TopoArc*, std::uint64_t> out;
             for (TopoArc* arc : road)
                 out[arc] = 1;
             return out;
         }},
        {"unnamed arcs are roads of their own",
         {kRestrict},
         [](RoadFixture& f) {
             crossing(f, {0, 0}, 1);
             TopoArc* met = f.road({{0, 0}, {10, 0}}, -1, kPlain);
             TopoArc* alone = f.road({{50, 0}, {60, 0}}, -1, kPlain);
             return std::map<TopoArc*, std::uint64_t>{{met, 2}, {alone, 4}};
         }},
        {"without restricting layers every road is 4",
         {},
         [](RoadFixture& f) {
             crossing(f, {0, 0}, 1);
             return std::map<TopoArc*, std::uint64_t>{{f.road({{0, 0}, {10, 0}}, 10, kPlain), 4}};
         }},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::map<TopoArc*, std::uint64_t> expected = c.build(f);
        f.build();
        // The restricting arcs' attributes must survive.
        for (TopoArc* arc : f.topology()->getTopoArcs())
            if (expected.count(arc) == 0)
                arc->setAttribute(77);
        RoadSmallShapeProcessor processor;
        processor.setTopology(f.topology());
        for (int layer : c.restrictLayers)
            processor.addRistrictLayerID(layer);
        ASSERT_TRUE(processor.classifyStroke());
        for (const auto& entry : expected)
            EXPECT_EQ(entry.first->getAttribute(), entry.second);
        // The restricting arcs keep their attribute.
        for (TopoArc* arc : f.topology()->getTopoArcs()) {
            const bool restricting =
                std::count(c.restrictLayers.begin(), c.restrictLayers.end(), arc->getLayerID()) != 0;
            if (expected.count(arc) == 0 && restricting) {
                EXPECT_EQ(arc->getAttribute(), 77u);
            }
        }
        EXPECT_TRUE(processor.getRemoveArcs().empty());
    }
    RoadSmallShapeProcessor none;
    EXPECT_FALSE(none.classifyStroke());
}

TEST(RoadSmallShapeProcessorTest, ShortUnrelatedRoadsGoByTheirWholeName)
{
    // Road 10: 10 m on layer 1 and 30 m on layer 3, meeting no restricting
    // road; unnamed arcs of 10 m and 100 m; a 5 m restricting stub.
    struct Removal {
        double bound;
        bool tenGoes, shortUnnamedGoes, longUnnamedGoes;
    };
    const Removal cases[] = {
        {0, false, false, false},
        {25, false, true, false},
        {50, true, true, false},
    };
    for (const Removal& c : cases) {
        SCOPED_TRACE(c.bound);
        RoadFixture f;
        TopoArc* ten1 = f.road({{0, 0}, {10, 0}}, 10, kPlain);
        TopoArc* ten3 = f.road({{0, 50}, {30, 50}}, 10, 3);
        TopoArc* shortUnnamed = f.road({{100, 0}, {110, 0}}, -1, kPlain);
        TopoArc* longUnnamed = f.road({{100, 50}, {200, 50}}, -1, kPlain);
        TopoArc* stub = f.road({{300, 0}, {305, 0}}, 4, kRestrict);
        f.build();
        RoadSmallShapeProcessor processor;
        processor.setTopology(f.topology());
        processor.addRistrictLayerID(kRestrict);
        processor.setNoRelateRistrictStrokeLength(c.bound);
        ASSERT_TRUE(processor.classifyStroke());
        EXPECT_EQ(!f.alive(ten1), c.tenGoes);
        EXPECT_EQ(!f.alive(ten3), c.tenGoes);
        EXPECT_EQ(!f.alive(shortUnnamed), c.shortUnnamedGoes);
        EXPECT_EQ(!f.alive(longUnnamed), c.longUnnamedGoes);
        EXPECT_TRUE(f.alive(stub));
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        EXPECT_TRUE(processor.getRemoveArcs().empty());
    }
}

// ---- Stroke-end pass ----------------------------------------------------------

// Faces 10 high between x = 0 and the last x, inside an outline of road 1,
// parted by dividers: each a road of its own name from the bottom to the
// top, bent out to the east by `bend` at mid-height.
struct DividerSpec {
    double x;
    int name;
    double bend;
};

struct DividedStrip {
    RoadFixture f;
    std::vector<TopoArc*> dividers;
    DividedStrip(double east, const std::vector<DividerSpec>& specs,
                 const std::function<void(RoadFixture&)>& more = nullptr)
    {
        std::vector<XY> outline = {{0, 0}};
        for (const DividerSpec& d : specs)
            outline.emplace_back(d.x, 0);
        outline.emplace_back(east, 0);
        outline.emplace_back(east, 10);
        for (auto d = specs.rbegin(); d != specs.rend(); ++d)
            outline.emplace_back(d->x, 10);
        outline.emplace_back(0, 10);
        outline.emplace_back(0, 0);
        f.chain(outline, 1);
        for (const DividerSpec& d : specs) {
            if (d.bend == 0)
                dividers.push_back(f.road({{d.x, 0}, {d.x, 10}}, d.name));
            else
                dividers.push_back(f.road({{d.x, 0}, {d.x + d.bend, 5}, {d.x, 10}}, d.name));
        }
        if (more)
            more(f);
        f.build();
    }
    std::size_t alive() const
    {
        std::size_t n = 0;
        for (const TopoArc* d : dividers)
            n += f.alive(d);
        return n;
    }
};

TEST(RoadSmallShapeProcessorTest, StrokeEndPassTakesFacesUpToTheArea)
{
    struct AreaCase {
        double limit;
        bool removes;
    };
    for (const AreaCase c : {AreaCase{100, true}, AreaCase{99.999, false}, AreaCase{0, false}}) {
        SCOPED_TRACE(c.limit);
        // The middle face has two stroke-end arcs, the side faces one.
        DividedStrip strip(30, {{10, 7, 0}, {20, 8, 0}});
        SmallProbe probe(strip.f);
        probe.setSmallNetPolygonArea(c.limit);
        EXPECT_EQ(probe.processStrokeEnd(), c.removes);
        EXPECT_EQ(strip.alive(), c.removes ? 1u : 2u);
        EXPECT_TRUE(RoadShapeTest::consistent(strip.f.topology()));
    }
}

TEST(RoadSmallShapeProcessorTest, FacesSharingAChosenArcWaitForTheNextRepetition)
{
    // Dividers 7, 8 and 9 bent out 3, 2 and 1: each middle face takes its
    // longer divider. When the east face comes first it takes 8, which the
    // west face shares: the west face waits (taking 7 at once would be
    // the fault); when the west face comes first it takes 7 and leaves the
    // east face free to take 8.
    const std::vector<DividerSpec> dividers = {{10, 7, 3}, {20, 8, 2}, {30, 9, 1}};
    DividedStrip strip(40, dividers);
    const NetPolygon* west = strip.f.faceAt(15, 5);
    const NetPolygon* east = strip.f.faceAt(25, 5);
    const auto& faces = strip.f.topology()->getNetPolygons();
    const bool eastFirst = std::find(faces.begin(), faces.end(), east) < std::find(faces.begin(), faces.end(), west);
    SmallProbe probe(strip.f);
    probe.setSmallNetPolygonArea(200);
    EXPECT_TRUE(probe.processStrokeEnd());
    EXPECT_FALSE(strip.f.alive(strip.dividers[1]));
    EXPECT_EQ(strip.f.alive(strip.dividers[0]), eastFirst);
    EXPECT_TRUE(strip.f.alive(strip.dividers[2]));
    if (eastFirst) {
        // The merged middle face (190 m²) is a candidate of its own now.
        EXPECT_TRUE(probe.processStrokeEnd());
        EXPECT_FALSE(strip.f.alive(strip.dividers[0]));
    }
    EXPECT_FALSE(probe.processStrokeEnd());
    EXPECT_EQ(strip.alive(), 1u);
    EXPECT_TRUE(RoadShapeTest::consistent(strip.f.topology()));
    EXPECT_TRUE(probe.getRemoveArcs().empty());

    // process repeats the pass itself.
    DividedStrip again(40, dividers);
    RoadSmallShapeProcessor processor;
    processor.setTopology(again.f.topology());
    processor.setSmallNetPolygonArea(200);
    EXPECT_TRUE(processor.process());
    EXPECT_EQ(again.alive(), 1u);
    EXPECT_TRUE(processor.getRemoveArcs().empty());
}

TEST(RoadSmallShapeProcessorTest, StrokeEndDecisions)
{
    // Every boundary arc an end, three names: the longest goes.
    {
        RoadFixture f;
        f.road({{0, 0}, {30, 0}}, 1);
        TopoArc* longest = f.road({{30, 0}, {0, 20}}, 2);
        f.road({{0, 20}, {0, 0}}, 3);
        f.build();
        SmallProbe probe(f);
        NetPolygon* face = f.faceAt(5, 5);
        RoadArcSet removal;
        EXPECT_TRUE(probe.dealNetPolygonCanRemove1(face->getTopoArcs(), arcsOf(face), removal));
        EXPECT_EQ(removal, RoadArcSet{longest});
        // Fewer ends than arcs: not this decision.
        removal.clear();
        EXPECT_FALSE(probe.dealNetPolygonCanRemove1(face->getTopoArcs(), {longest}, removal));
        EXPECT_TRUE(removal.empty());
    }
    // Names 5, 5, 7 and 9: the longer arc of name 5.
    {
        RoadFixture f;
        f.road({{0, 0}, {10, 0}}, 5);
        TopoArc* longerFive = f.road({{10, 0}, {12, 5}, {10, 10}}, 5);
        f.road({{10, 10}, {0, 10}}, 7);
        f.road({{0, 10}, {0, 0}}, 9);
        f.build();
        SmallProbe probe(f);
        NetPolygon* face = f.faceAt(5, 5);
        RoadArcSet removal;
        EXPECT_TRUE(probe.dealNetPolygonCanRemove1(face->getTopoArcs(), arcsOf(face), removal));
        EXPECT_EQ(removal, RoadArcSet{longerFive});
    }
    // Two ends of road 5 joined at a pseudo node above road 3, in a box of
    // road 1: not every arc an end (decision 1 does not apply); their one
    // group goes by decision 2.
    {
        RoadFixture f;
        f.chain({{-20, 0}, {0, 0}, {40, 0}, {60, 0}}, 3);
        f.chain({{60, 0}, {60, 60}, {-20, 60}, {-20, 0}}, 1);
        const SmallArcs vee = f.chain({{0, 0}, {20, 30}, {40, 0}}, 5);
        f.build();
        SmallProbe probe(f);
        NetPolygon* face = f.faceAt(20, 10);
        const SmallArcs ends = endsOf(probe, face);
        ASSERT_EQ(ends.size(), 2u);
        RoadArcSet removal;
        EXPECT_FALSE(probe.dealNetPolygonCanRemove1(face->getTopoArcs(), ends, removal));
        EXPECT_TRUE(probe.dealNetPolygonCanRemove2(face->getTopoArcs(), ends, removal));
        EXPECT_EQ(removal, RoadArcSet(vee.begin(), vee.end()));
        EXPECT_FALSE(probe.dealNetPolygonCanRemove2(face->getTopoArcs(), {}, removal));
    }
    // Two ends of different names: the group leaving the shorter rest of
    // its road goes, even when it is the shorter group; of one name, the
    // longer group.
    struct TwoEnds {
        const char* name;
        int eightName;
        double sevenRest, eightRest;
        bool sevenGoes;
    };
    const TwoEnds cases[] = {
        {"7 leaves less, and is shorter", 8, 5, 50, true},
        {"8 leaves less", 8, 50, 5, false},
        {"one name: the longer", 7, 5, 50, false},
    };
    for (const TwoEnds& c : cases) {
        SCOPED_TRACE(c.name);
        DividedStrip strip(30, {{10, 7, 0}, {20, c.eightName, 2}}, [&c](RoadFixture& f) {
            f.road({{0, 100}, {c.sevenRest, 100}}, 7);
            f.road({{0, 200}, {c.eightRest, 200}}, c.eightName);
        });
        SmallProbe probe(strip.f);
        NetPolygon* middle = strip.f.faceAt(15, 5);
        const SmallArcs ends = endsOf(probe, middle);
        ASSERT_EQ(ends.size(), 2u);
        RoadArcSet removal;
        EXPECT_TRUE(probe.dealTwoStrokeEndCanRemove(ends, removal));
        EXPECT_EQ(removal, RoadArcSet{strip.dividers[c.sevenGoes ? 0 : 1]});
        EXPECT_FALSE(probe.dealTwoStrokeEndCanRemove({}, removal));
    }
}

TEST(RoadSmallShapeProcessorTest, TheDispatcherSkipsAndSelects)
{
    DividedStrip strip(30, {{10, 7, 0}, {20, 8, 0}});
    SmallProbe probe(strip.f);
    probe.setSmallNetPolygonArea(100);
    StrokeEndFamily::PolygonList faces;
    std::vector<SmallArcs> ends;
    ASSERT_TRUE(probe.strokeEndFamily().searchPossibleNetPolygon(faces, ends, false));
    ASSERT_EQ(faces.size(), 1u);
    RoadArcSet removal;
    const RoadPolygonSet none;
    EXPECT_FALSE(probe.dealStrokeEnd(faces, ends, none, removal, RoadSmallShapeProcessor::kDecideAllEnds |
                                                                     RoadSmallShapeProcessor::kDecideGroups));
    EXPECT_FALSE(probe.dealStrokeEnd(faces, ends, {faces[0]}, removal, RoadSmallShapeProcessor::kDecideTwoEnds));
    EXPECT_TRUE(removal.empty());
    EXPECT_TRUE(probe.dealStrokeEnd(faces, ends, none, removal, RoadSmallShapeProcessor::kDecideTwoEnds));
    EXPECT_EQ(removal.size(), 1u);
    // A face one of whose arcs is taken already is passed by.
    EXPECT_FALSE(probe.dealStrokeEnd(faces, ends, none, removal, RoadSmallShapeProcessor::kDecideTwoEnds));

    // Faces of one stroke-end arc are found and nothing is removed.
    EXPECT_FALSE(probe.processOneStroke());
    EXPECT_EQ(strip.alive(), 2u);
}

TEST(RoadSmallShapeProcessorTest, ShortStrokesGoWithTheNameRepair)
{
    // Road 3 (30 m) and road 8 (10 m) meet a 5 m road 5 of the restricting
    // layer, which goes all the same: the joined road takes name 3.
    RoadFixture f;
    TopoArc* three = f.road({{-30, 0}, {0, 0}}, 3);
    TopoArc* eight = f.road({{0, 0}, {10, 0}}, 8);
    TopoArc* five = f.road({{0, 0}, {0, 5}}, 5, kRestrict);
    f.build();
    SmallProbe probe(f);
    probe.addRistrictLayerID(kRestrict);
    EXPECT_FALSE(probe.processShortStroke());
    probe.setShortStrokeLength(6);
    EXPECT_TRUE(probe.processShortStroke());
    EXPECT_FALSE(f.alive(five));
    EXPECT_EQ(three->getNameID(), 3);
    EXPECT_EQ(eight->getNameID(), 3);
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
}

// ---- Back shapes ----------------------------------------------------------------

// Road 3 along y = 0 from x = -100 to 140 (with nodes at x -10 and 50 for
// an outer shape) in a box of road 1 100 high; a U of road 5 (its top of
// topName) from (0, 0) up 40, across 40 and down to (40, 0): 120 long
// between junctions 40 apart.
struct BoxedU {
    RoadFixture f;
    SmallArcs u;
    explicit BoxedU(int topName = 5, const std::function<void(RoadFixture&)>& more = nullptr)
    {
        f.chain({{-100, 0}, {-10, 0}, {0, 0}, {40, 0}, {50, 0}, {140, 0}}, 3);
        f.chain({{140, 0}, {140, 100}, {-100, 100}, {-100, 0}}, 1);
        u.push_back(f.road({{0, 0}, {0, 40}}, 5));
        u.push_back(f.road({{0, 40}, {40, 40}}, topName));
        u.push_back(f.road({{40, 40}, {40, 0}}, 5));
        if (more)
            more(f);
        f.build();
    }
    NetPolygon* inner() { return f.faceAt(20, 20); }
};

TEST(RoadSmallShapeProcessorTest, BackShapeByLengthRatioAndArea)
{
    struct BackCase {
        const char* name;
        double length, ratio, area;
        bool backShape;
    };
    const BackCase cases[] = {
        {"ratio 3 against 2.5", 150, 2.5, 2000, true},
        {"ratio 3 against 3.5", 150, 3.5, 2000, false},
        {"ratio equal", 150, 3, 2000, true},
        {"length equal", 120, 2.5, 2000, true},
        {"too long", 119.9, 2.5, 2000, false},
        {"face area equal", 150, 2.5, 1600, true},
        {"face too large", 150, 2.5, 1599.9, false},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxedU shape;
        SmallProbe probe(shape.f);
        probe.setBackShapeLength(c.length);
        probe.setBackShapeBendRatio(c.ratio);
        probe.setBackShapeArea(c.area);
        RoadArcSet removal;
        NetPolygon* inner = shape.inner();
        EXPECT_EQ(probe.netPolygonHasBackShape(inner, inner->getAera(), removal), c.backShape);
        if (c.backShape) {
            EXPECT_EQ(removal, RoadArcSet(shape.u.begin(), shape.u.end()));
        }
    }
}

TEST(RoadSmallShapeProcessorTest, BackShapesThatStay)
{
    // Two names on the piece.
    {
        BoxedU shape(6);
        SmallProbe probe(shape.f);
        probe.setBackShapeLength(150);
        probe.setBackShapeBendRatio(2.5);
        probe.setBackShapeArea(2000);
        RoadArcSet removal;
        EXPECT_FALSE(probe.netPolygonHasBackShape(shape.inner(), 1600, removal));
    }
    // One group of one name with one junction: a spur of road 5 inside the
    // box. A topology's face lists no dangle, so a face listing the spur is
    // made by hand.
    {
        RoadFixture f;
        f.chain({{-100, 0}, {0, 0}, {140, 0}}, 3);
        f.chain({{140, 0}, {140, 100}, {-100, 100}, {-100, 0}}, 1);
        const SmallArcs spur = f.chain({{0, 0}, {0, 15}, {0, 30}}, 5);
        f.build();
        SmallProbe probe(f);
        probe.setBackShapeLength(150);
        probe.setBackShapeArea(1e9);
        NetPolygon* listing = NetPolygon::createNetPolygon();
        for (TopoArc* arc : spur)
            listing->addArc(arc);
        ASSERT_EQ(endsOf(probe, listing).size(), 2u);
        RoadArcSet removal;
        EXPECT_FALSE(probe.netPolygonHasBackShape(listing, 1, removal));
        NetPolygon::destroyNetPolygon(listing);
    }
    // No face.
    {
        BoxedU shape;
        SmallProbe probe(shape.f);
        probe.setBackShapeArea(1e9);
        RoadArcSet removal;
        EXPECT_FALSE(probe.netPolygonHasBackShape(nullptr, 0, removal));
    }
}

TEST(RoadSmallShapeProcessorTest, BackShapePassReachesTheFacesItMakes)
{
    // An outer U of road 6 (160 long, junctions 60 apart) round the inner
    // one: the face between them has two groups, so only once the inner U
    // is gone does the merged face (3,000 m²), entering the queue at its
    // area, show the outer U.
    SmallArcs outer;
    BoxedU shape(5, [&outer](RoadFixture& f) { outer = f.chain({{-10, 0}, {-10, 50}, {50, 50}, {50, 0}}, 6); });
    RoadSmallShapeProcessor processor;
    processor.setTopology(shape.f.topology());
    processor.setBackShapeArea(3500);
    processor.setBackShapeLength(200);
    processor.setBackShapeBendRatio(2.5);
    // No small face: the stroke-end pass finds nothing, the back-shape pass
    // runs after it.
    processor.setSmallNetPolygonArea(1);
    EXPECT_TRUE(processor.process());
    for (const TopoArc* arc : shape.u)
        EXPECT_FALSE(shape.f.alive(arc));
    for (const TopoArc* arc : outer)
        EXPECT_FALSE(shape.f.alive(arc));
    EXPECT_EQ(shape.f.faceCount(), 1u);
    EXPECT_TRUE(RoadShapeTest::consistent(shape.f.topology()));
    EXPECT_TRUE(processor.getRemoveArcs().empty());

    // Off at an area of 0 or less.
    BoxedU idle;
    RoadSmallShapeProcessor off;
    off.setTopology(idle.f.topology());
    off.setBackShapeLength(200);
    EXPECT_TRUE(off.process());
    EXPECT_EQ(idle.f.arcCount(), 11u);
}

// ---- Triangles by name counts -------------------------------------------------------

TEST(RoadSmallShapeProcessorTest, TrianglesLoseOneArcByTheirNames)
{
    // The triangle (0, 0), (30, 0), (0, 20): its legs from (0, 0) are 30 and
    // 20 long, the side opposite 36.
    struct TriangleCase {
        const char* name;
        int bottom, left, side;
        bool goesOnEast, goesOnNorth;
        int removed; // 0 bottom, 1 left, 2 side, -1 none
    };
    const TriangleCase cases[] = {
        {"one name: the shortest", 5, 5, 5, false, false, 1},
        {"two names, the pair's road goes on at both far nodes: the odd arc", 5, 5, 7, true, true, 2},
        {"two names, the pair's road goes on at one far node: the pair's longer", 5, 5, 7, true, false, 0},
        {"the pair need not be the legs", 5, 7, 5, false, false, 2},
        {"three names: nothing", 5, 6, 7, true, true, -1},
    };
    for (const TriangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const SmallArcs arcs = {f.road({{0, 0}, {30, 0}}, c.bottom), f.road({{0, 0}, {0, 20}}, c.left),
                                f.road({{30, 0}, {0, 20}}, c.side)};
        if (c.goesOnEast)
            f.road({{30, 0}, {50, 0}}, 5);
        if (c.goesOnNorth)
            f.road({{0, 20}, {0, 40}}, 5);
        f.build();
        SmallProbe probe(f);
        probe.setSmallNetPolygonArea(300);
        EXPECT_TRUE(probe.process2());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.alive(arcs[i]), i != c.removed) << i;
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }
}

TEST(RoadSmallShapeProcessorTest, FacesByNameCount)
{
    RoadFixture f;
    // A triangle of names 5, 5, 7 and one of names 1, 2, 3; a square of
    // road 9.
    f.chain({{0, 0}, {30, 0}, {0, 20}}, 5);
    f.road({{0, 20}, {0, 0}}, 7);
    f.road({{100, 0}, {130, 0}}, 1);
    f.road({{130, 0}, {100, 20}}, 2);
    f.road({{100, 20}, {100, 0}}, 3);
    f.chain({{200, 0}, {210, 0}, {210, 10}, {200, 10}, {200, 0}}, 9);
    f.build();
    SmallProbe probe(f);
    StrokeEndFamily::PolygonList faces;
    std::vector<RoadNameSet> names;
    EXPECT_FALSE(probe.searchNetPolygonOfNameLessArc(faces, names, 3));
    probe.setSmallNetPolygonArea(300);
    ASSERT_TRUE(probe.searchNetPolygonOfNameLessArc(faces, names, 3));
    EXPECT_EQ(std::vector<NetPolygon*>(faces.begin(), faces.end()), std::vector<NetPolygon*>{f.faceAt(5, 5)});
    EXPECT_EQ(names, std::vector<RoadNameSet>{RoadNameSet({5, 7})});
    faces.clear();
    names.clear();
    ASSERT_TRUE(probe.searchNetPolygonOfNameLessArc(faces, names, 0));
    EXPECT_EQ(faces.size(), 2u);
    faces.clear();
    names.clear();
    ASSERT_TRUE(probe.searchNetPolygonOfNameEqualArc(faces, names, 3));
    EXPECT_EQ(std::vector<NetPolygon*>(faces.begin(), faces.end()), std::vector<NetPolygon*>{f.faceAt(105, 5)});
    EXPECT_TRUE(probe.processNameEqualArcCount3(faces[0], names[0], {}));
    EXPECT_FALSE(probe.processNameEqualArcCount3(faces[0], names[0], {faces[0]->getTopoArcs()[0]}));
    EXPECT_FALSE(probe.processNameEqualArcCount3(f.faceAt(5, 5), {5, 7}, {}));
    // Arcs that share no node.
    EXPECT_FALSE(probe.isExtendArcCount3(f.faceAt(5, 5)->getTopoArcs()[0], f.faceAt(105, 5)->getTopoArcs()[0]));
    RoadArcSet removal;
    EXPECT_TRUE(probe.removeStrokeNoDangle(f.topology()->getTopoArcs(), removal));
    EXPECT_TRUE(removal.empty());
}

// ---- Life cycle -----------------------------------------------------------------------

TEST(RoadSmallShapeProcessorTest, CopiesAreDeepAndResetForgetsTheRestrictingLayers)
{
    const auto configured = [](RoadSmallShapeProcessor& p) {
        p.setSmallNetPolygonArea(200);
        p.setBackShapeArea(2000);
        p.setBackShapeLength(150);
        p.setBackShapeBendRatio(2.5);
        p.addRistrictLayerID(kRestrict);
    };
    std::unique_ptr<RoadSmallShapeProcessor> original(RoadSmallShapeProcessor::create());
    configured(*original);
    DividedStrip first(40, {{10, 7, 0}, {20, 8, 2}, {30, 9, 0}});
    original->setTopology(first.f.topology());
    // A filled arc index is copied, not shared.
    ASSERT_TRUE(original->classifyStroke());
    RoadSmallShapeProcessor copy(*original);
    RoadSmallShapeProcessor assigned;
    assigned = *original;
    RoadSmallShapeProcessor* released = original.release();
    RoadSmallShapeProcessor::destroy(released);
    EXPECT_EQ(released, nullptr);
    RoadSmallShapeProcessor::destroy(released);

    for (RoadSmallShapeProcessor* p : {&copy, &assigned}) {
        DividedStrip strip(40, {{10, 7, 0}, {20, 8, 2}, {30, 9, 0}});
        p->setTopology(strip.f.topology());
        EXPECT_TRUE(p->process());
        EXPECT_EQ(strip.alive(), 1u);
    }

    // After reset the restricting layers are gone: every road is 4.
    RoadFixture f;
    crossing(f, {0, 0}, 1);
    crossing(f, {10, 0}, 2);
    TopoArc* s = f.road({{0, 0}, {10, 0}}, 10, kPlain);
    f.build();
    RoadSmallShapeProcessor processor;
    configured(processor);
    processor.setTopology(f.topology());
    ASSERT_TRUE(processor.classifyStroke());
    EXPECT_EQ(s->getAttribute(), 1u);
    processor.reset();
    ASSERT_TRUE(processor.classifyStroke());
    EXPECT_EQ(s->getAttribute(), 4u);
    EXPECT_EQ(processor.getTopology(), f.topology());
}

TEST(RoadSmallShapeProcessorTest, AProcessorRunsAgainOnWhatAnEarlierRunLeft)
{
    const std::vector<DividerSpec> dividers = {{10, 7, 3}, {20, 8, 2}, {30, 9, 1}};
    // classifyStroke removes the unrelated short road 20 and leaves its
    // index filled; process on the same object without reset must work on
    // the arcs that are left, as a fresh object does.
    {
        TopoArc* stray = nullptr;
        DividedStrip reused(40, dividers, [&stray](RoadFixture& f) { stray = f.road({{0, 300}, {5, 300}}, 20); });
        DividedStrip fresh(40, dividers);
        RoadSmallShapeProcessor first;
        first.setTopology(reused.f.topology());
        first.setNoRelateRistrictStrokeLength(6);
        first.setSmallNetPolygonArea(200);
        ASSERT_TRUE(first.classifyStroke());
        EXPECT_FALSE(reused.f.alive(stray));
        EXPECT_TRUE(first.process());
        RoadSmallShapeProcessor second;
        second.setTopology(fresh.f.topology());
        second.setSmallNetPolygonArea(200);
        EXPECT_TRUE(second.process());
        EXPECT_EQ(reused.alive(), fresh.alive());
        EXPECT_TRUE(RoadShapeTest::consistent(reused.f.topology()));
    }
    // process leaves the index its back-shape pass filled; the caller then
    // deletes an arc of road 8 and runs the object again without reset. A
    // kept index would hand the deleted arc to the first pass's measure of
    // what is left of road 8.
    {
        TopoArc* far = nullptr;
        DividedStrip strip(40, dividers, [&far](RoadFixture& f) { far = f.road({{0, 300}, {5, 300}}, 8); });
        RoadSmallShapeProcessor processor;
        processor.setTopology(strip.f.topology());
        processor.setBackShapeArea(1000);
        processor.setBackShapeLength(100);
        processor.setBackShapeBendRatio(5);
        EXPECT_TRUE(processor.process());
        EXPECT_EQ(strip.alive(), 3u);
        Algorithm::AlgorithmVectorT<TopoArc*> gone;
        gone.push_back(far);
        Algorithm::TopoUpdateInfo info = strip.f.topology()->updateRemoveArc(gone, false);
        strip.f.topology()->updateArcPostProcess(info);
        processor.setSmallNetPolygonArea(200);
        EXPECT_TRUE(processor.process());
        EXPECT_EQ(strip.alive(), 1u);
        EXPECT_TRUE(RoadShapeTest::consistent(strip.f.topology()));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
