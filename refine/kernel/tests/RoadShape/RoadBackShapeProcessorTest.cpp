// The back-shape processor: its frame and driver, the back-arc pass of
// modes 1, 2 and 4 and the side-polygon filter.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

struct ProcessorRelease {
    void operator()(RoadBackShapeProcessor* p) const { RoadBackShapeProcessor::destroy(p); }
};
typedef std::unique_ptr<RoadBackShapeProcessor, ProcessorRelease> ProcessorPtr;

ProcessorPtr processorOn(RoadFixture& f)
{
    ProcessorPtr processor(RoadBackShapeProcessor::create());
    processor->setLineTopology(f.topology());
    return processor;
}

bool allAlive(const RoadFixture& f, const std::vector<TopoArc*>& arcs)
{
    for (const TopoArc* arc : arcs)
        if (!f.alive(arc))
            return false;
    return true;
}

bool noneAlive(const RoadFixture& f, const std::vector<TopoArc*>& arcs)
{
    for (const TopoArc* arc : arcs)
        if (f.alive(arc))
            return false;
    return true;
}

// Road 3 along y = 0 from x = -20 to 20 beyond the last bump, inside a box
// of road 1 30 high; each bump a chain of its name up from road 3 at x0,
// across at its height and down at x1, its arcs on the layers given
// (default 1).
struct BumpSpec {
    double x0, x1, height;
    int name;
    std::vector<int> layers;
};

struct BoxedBumps {
    RoadFixture f;
    std::vector<std::vector<TopoArc*> > bumps;
    explicit BoxedBumps(const std::vector<BumpSpec>& specs,
                        const std::function<void(RoadFixture&)>& more = nullptr)
    {
        double east = 0;
        std::vector<XY> along = {{-20, 0}};
        for (const BumpSpec& b : specs) {
            along.emplace_back(b.x0, 0);
            along.emplace_back(b.x1, 0);
            east = b.x1 + 20;
        }
        along.emplace_back(east, 0);
        f.chain(along, 3);
        f.chain({{east, 0}, {east, 30}, {-20, 30}, {-20, 0}}, 1);
        for (const BumpSpec& b : specs) {
            const XY points[] = {{b.x0, 0}, {b.x0, b.height}, {b.x1, b.height}, {b.x1, 0}};
            std::vector<TopoArc*> bump;
            for (int i = 0; i < 3; ++i) {
                const int layer = b.layers.empty() ? 1 : b.layers[i];
                bump.push_back(f.road({points[i], points[i + 1]}, b.name, layer));
            }
            bumps.push_back(bump);
        }
        if (more)
            more(f);
        f.build();
    }
};

TEST(RoadBackShapeProcessorTest, ModeOneRemovesShortSideChains)
{
    const struct {
        const char* name;
        double backArcLength;
        bool removed;
    } cases[] = {
        {"shorter than the limit", 50, true},
        {"as long as the limit", 40, false},
        {"no limit", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxedBumps box({{0, 20, 10, 7, {}}});
        ASSERT_EQ(box.f.faceAreas(), (std::vector<double>{200, 1600}));
        ProcessorPtr processor = processorOn(box.f);
        processor->setBackArcLength(c.backArcLength);
        EXPECT_EQ(processor->process(1), c.removed);
        EXPECT_TRUE(RoadShapeTest::consistent(box.f.topology()));
        if (c.removed) {
            EXPECT_TRUE(noneAlive(box.f, box.bumps[0]));
            // The two faces beside the chain are one now.
            EXPECT_EQ(box.f.faceAreas(), std::vector<double>{1800});
        } else {
            EXPECT_TRUE(allAlive(box.f, box.bumps[0]));
            EXPECT_EQ(box.f.faceAreas(), (std::vector<double>{200, 1600}));
        }
        EXPECT_EQ(box.f.arcCount(), c.removed ? 6u : 9u);
    }
}

TEST(RoadBackShapeProcessorTest, ChainFromAThreeWayToAFourWayNodeIsNoCandidate)
{
    BoxedBumps box({{0, 20, 10, 7, {}}}, [](RoadFixture& f) { f.road({{20, 0}, {30, 5}}, 5); });
    ProcessorPtr processor = processorOn(box.f);
    for (int mode : {1, 2})
        EXPECT_FALSE(processor->process(mode));
    EXPECT_TRUE(allAlive(box.f, box.bumps[0]));
}

// A 20 x 20 box: road 3 along the bottom, road 5 along the top, roads 1
// and 2 up the sides, and a connector up the middle, split at y = 10 when
// its two halves are to lie on different layers.
struct Connector {
    RoadFixture f;
    std::vector<TopoArc*> connector;
    Connector(int name, int upperLayer = -1)
    {
        f.chain({{0, 0}, {10, 0}, {20, 0}}, 3);
        f.chain({{0, 20}, {10, 20}, {20, 20}}, 5);
        f.road({{0, 0}, {0, 20}}, 1);
        f.road({{20, 0}, {20, 20}}, 2);
        if (upperLayer < 0) {
            connector.push_back(f.road({{10, 0}, {10, 20}}, name));
        } else {
            connector.push_back(f.road({{10, 0}, {10, 10}}, name));
            connector.push_back(f.road({{10, 10}, {10, 20}}, name, upperLayer));
        }
        f.build();
    }
};

TEST(RoadBackShapeProcessorTest, ModeTwoRemovesConnectorsBetweenOtherRoads)
{
    Connector nine(9);
    ProcessorPtr processor = processorOn(nine.f);
    processor->setIArcLength(30);
    // One road on each side: no side chain of one road.
    EXPECT_FALSE(processor->process(1));
    EXPECT_TRUE(processor->process(2));
    EXPECT_TRUE(noneAlive(nine.f, nine.connector));
    EXPECT_EQ(nine.f.faceAreas(), std::vector<double>{400});
    EXPECT_TRUE(RoadShapeTest::consistent(nine.f.topology()));

    // A connector carrying the name of a road it links is part of it.
    Connector three(3);
    ProcessorPtr other = processorOn(three.f);
    other->setIArcLength(30);
    EXPECT_FALSE(other->process(2));
    EXPECT_TRUE(allAlive(three.f, three.connector));
}

// A 20 x 20 box of road 1 with road 8 inside it, a Y from (5, 10) to the
// left side (5 long), the right side (15) and the bottom (10): three ends,
// 30 long. Faces: 200 above the Y, 50 and 150 below it. The arm to the
// right may lie on another layer.
struct NamedY {
    RoadFixture f;
    TopoArc* left;
    TopoArc* right;
    TopoArc* down;
    explicit NamedY(int rightLayer = 1)
    {
        f.chain({{0, 0}, {5, 0}, {20, 0}, {20, 10}, {20, 20}, {0, 20}, {0, 10}, {0, 0}}, 1);
        left = f.road({{5, 10}, {0, 10}}, 8);
        right = f.road({{5, 10}, {20, 10}}, 8, rightLayer);
        down = f.road({{5, 10}, {5, 0}}, 8);
        f.build();
    }
    std::vector<TopoArc*> arms() const { return {left, right, down}; }
};

TEST(RoadBackShapeProcessorTest, ModeFourRemovesShortNamedRoads)
{
    {
        NamedY y;
        ASSERT_EQ(y.f.faceAreas(), (std::vector<double>{50, 150, 200}));
        ProcessorPtr processor = processorOn(y.f);
        processor->setFArcLength(31);
        EXPECT_TRUE(processor->process(4));
        EXPECT_TRUE(noneAlive(y.f, y.arms()));
        EXPECT_EQ(y.f.faceAreas(), std::vector<double>{400});
        EXPECT_TRUE(RoadShapeTest::consistent(y.f.topology()));
    }
    NamedY y;
    ProcessorPtr processor = processorOn(y.f);
    processor->setFArcLength(30);
    EXPECT_FALSE(processor->process(4));
    EXPECT_TRUE(allAlive(y.f, y.arms()));
}

TEST(RoadBackShapeProcessorTest, RestrictingArcKeepsItsCandidateInEveryMode)
{
    for (bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "restricted" : "free");
        const int layer = restricted ? 0 : 1;
        {
            BoxedBumps box({{0, 20, 10, 7, {1, layer, 1}}});
            ProcessorPtr processor = processorOn(box.f);
            processor->addRestrictLayerID(0);
            EXPECT_EQ(processor->process(1), !restricted) << "mode 1";
            EXPECT_EQ(allAlive(box.f, box.bumps[0]), restricted);
        }
        {
            Connector nine(9, layer);
            ProcessorPtr processor = processorOn(nine.f);
            processor->addRestrictLayerID(0);
            processor->setIArcLength(30);
            EXPECT_EQ(processor->process(2), !restricted) << "mode 2";
            EXPECT_EQ(allAlive(nine.f, nine.connector), restricted);
        }
        {
            NamedY y(layer);
            ProcessorPtr processor = processorOn(y.f);
            processor->addRestrictLayerID(0);
            processor->setFArcLength(31);
            EXPECT_EQ(processor->process(4), !restricted) << "mode 4";
            EXPECT_EQ(allAlive(y.f, y.arms()), restricted);
        }
    }
}

TEST(RoadBackShapeProcessorTest, OneCandidateBesideAFacePerPass)
{
    // Bump 7 (arcs 5 and 20 long) comes before bump 8 (10 and 30); both
    // border the box's big face.
    BoxedBumps box({{0, 20, 5, 7, {}}, {50, 80, 10, 8, {}}});
    ProcessorPtr processor = processorOn(box.f);
    EXPECT_TRUE(processor->process(1));
    EXPECT_TRUE(noneAlive(box.f, box.bumps[0]));
    EXPECT_TRUE(allAlive(box.f, box.bumps[1]));
    // The next pass sees the merged face.
    EXPECT_TRUE(processor->process(1));
    EXPECT_TRUE(noneAlive(box.f, box.bumps[1]));
    EXPECT_FALSE(processor->process(1));

    // The driver runs sweeps until one removes nothing.
    BoxedBumps again({{0, 20, 5, 7, {}}, {50, 80, 10, 8, {}}});
    ProcessorPtr driver = processorOn(again.f);
    EXPECT_TRUE(driver->process());
    EXPECT_TRUE(noneAlive(again.f, again.bumps[0]));
    EXPECT_TRUE(noneAlive(again.f, again.bumps[1]));
    EXPECT_EQ(again.f.faceAreas(), std::vector<double>{120 * 30});
    EXPECT_TRUE(RoadShapeTest::consistent(again.f.topology()));
}

TEST(RoadBackShapeProcessorTest, AverageSideAreaLimit)
{
    // Style 2: the faces beside the chain, 200 and 1600, average 900.
    for (double area : {0.0, 899.0, 900.0}) {
        SCOPED_TRACE(area);
        BoxedBumps box({{0, 20, 10, 7, {}}});
        ProcessorPtr processor = processorOn(box.f);
        processor->setNetPolygonStyle(2);
        processor->setPolygonArea(area);
        EXPECT_EQ(processor->process(1), area == 900.0);
    }
}

TEST(RoadBackShapeProcessorTest, WholeCandidatesByStroke)
{
    for (bool byStroke : {false, true}) {
        SCOPED_TRACE(byStroke);
        // Faces below 100 pass: the right arm, between the faces of 200 and
        // 150, is kept.
        NamedY y;
        ProcessorPtr processor = processorOn(y.f);
        processor->setFArcLength(31);
        processor->setPolygonMethod(0);
        processor->setPolygonArea(100);
        processor->setIsProcessByStroke(byStroke);
        EXPECT_EQ(processor->process(4), !byStroke);
        EXPECT_TRUE(y.f.alive(y.right));
        EXPECT_EQ(y.f.alive(y.left), byStroke);
        EXPECT_EQ(y.f.alive(y.down), byStroke);
        EXPECT_TRUE(RoadShapeTest::consistent(y.f.topology()));
    }
}

TEST(RoadBackShapeProcessorTest, InteriorBranchKeepsACandidate)
{
    // A side road leaves the bump at (0, 10): removing the bump would cut it off.
    for (bool preserve : {true, false}) {
        SCOPED_TRACE(preserve);
        BoxedBumps box({{0, 20, 10, 7, {}}}, [](RoadFixture& f) { f.road({{0, 10}, {-10, 20}}, 5); });
        ProcessorPtr processor = processorOn(box.f);
        processor->setPreserveTopology(preserve);
        // Mode 4 takes the whole road 7, ending at (0, 0) and (20, 0).
        processor->setFArcLength(100);
        processor->setBackArcLength(100);
        processor->setIArcLength(100);
        EXPECT_EQ(processor->process(4), !preserve);
        EXPECT_EQ(allAlive(box.f, box.bumps[0]), preserve);
    }
}

TEST(RoadBackShapeProcessorTest, FilterPolygon)
{
    RoadBackShapeProcessor processor;
    const RoadShapeTest::PolygonPtr square = RoadShapeTest::rectangle(0, 0, 10, 10);
    // Area 80, perimeter 60.
    const RoadShapeTest::PolygonPtr holed = RoadShapeTest::polygonOf(
        {{0, 0}, {12, 0}, {12, 8}, {0, 8}, {0, 0}}, {{{2, 3}, {2, 5}, {10, 5}, {10, 3}, {2, 3}}});
    // Area 80, perimeter 36.
    const RoadShapeTest::PolygonPtr compact = RoadShapeTest::rectangle(0, 0, 10, 8);
    std::vector<XY> octagon;
    for (int i = 0; i <= 8; ++i)
        octagon.emplace_back(10 * std::cos(i * 0.7853981633974483), 10 * std::sin(i * 0.7853981633974483));
    const RoadShapeTest::PolygonPtr round = RoadShapeTest::polygonOf(octagon);
    const RoadShapeTest::PolygonPtr strip = RoadShapeTest::rectangle(0, 0, 40, 2);

    const struct {
        const char* name;
        const Geometries::Polygon* polygon;
        int method;
        bool isUnion;
        double area, narrow, width, length;
        bool expected;
    } cases[] = {
        {"unknown method, OR, nothing active", square.get(), -1, true, 0, 0, 0, -1, true},
        {"unknown method, OR, one active", square.get(), -1, true, 0, 0, 0, 10, false},
        {"unknown method, AND, all active", square.get(), -1, false, 1, 1, 1, 1, true},
        {"less, AND: the perimeter fails", holed.get(), 0, false, 100, 0, 0, 50, false},
        {"less, AND: both hold", compact.get(), 0, false, 100, 0, 0, 50, true},
        {"less, OR: the area holds", holed.get(), 0, true, 100, 0, 0, 50, true},
        {"at most, exact area", square.get(), 3, false, 100, 0, 0, 0, true},
        {"equal, exact area", square.get(), 1, false, 100, 0, 0, 0, true},
        {"greater, exact area", square.get(), 2, true, 100, 0, 0, 0, false},
        {"less: more elongated than the narrow length", strip.get(), 0, false, 0, 5, 0, 0, true},
        {"less: a square is not narrow", square.get(), 0, false, 0, 2, 0, 0, false},
        // A roundabout's face measures as a square and fails as one.
        {"less: a round face is not narrow", round.get(), 0, false, 0, 2, 0, 0, false},
        {"width below the limit", strip.get(), 0, false, 0, 0, 3, 0, true},
        {"width above the limit", square.get(), 0, false, 0, 0, 3, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processor.filterPolygon(c.polygon, c.method, c.isUnion, c.area, c.narrow, c.width, c.length),
                  c.expected);
    }
    EXPECT_FALSE(processor.filterPolygon(nullptr, -1, true, 0, 0, 0, 0));
}

TEST(RoadBackShapeProcessorTest, FrameAndDriver)
{
    RoadBackShapeProcessor processor;
    EXPECT_FALSE(processor.process());
    processor.setFilterMethod(2);
    EXPECT_EQ(processor.getPolygonMethod(), 2);
    processor.setPolygonMethod(4);
    EXPECT_EQ(processor.getPolygonMethod(), 4);
    EXPECT_EQ(processor.getPolygonArea(), 0);
    EXPECT_TRUE(processor.getIsUnionPolygon());
    EXPECT_TRUE(processor.getNarrowLengthReverse());

    // Mode 0 succeeds untouched, and so do the face pass (the bump's face
    // has two names) and the restricting-road pass without restricting
    // layers; rings and mode 1 take the bump.
    const struct {
        std::uint8_t mode;
        std::size_t arcs;
    } runs[] = {{0, 9}, {0x08, 9}, {0x41, 6}, {0x80, 9}};
    for (const auto& run : runs) {
        SCOPED_TRACE(static_cast<int>(run.mode));
        BoxedBumps box({{0, 20, 10, 7, {}}});
        processor.setLineTopology(box.f.topology());
        processor.setBackMode(run.mode);
        EXPECT_TRUE(processor.process());
        EXPECT_EQ(box.f.arcCount(), run.arcs);
    }

    // reset keeps the parameters and forgets the restricting layers.
    BoxedBumps box({{0, 20, 10, 7, {}}});
    processor.setLineTopology(box.f.topology());
    processor.setBackMode(0x01);
    processor.setPolygonArea(5);
    processor.setIsUnionPolygon(false);
    processor.setPolygonMethod(-1);
    processor.addRestrictLayerID(1);
    processor.addRestrictLayerID(1);
    EXPECT_TRUE(processor.process());
    EXPECT_EQ(box.f.arcCount(), 9u);
    processor.reset();
    EXPECT_EQ(processor.getPolygonArea(), 5);
    EXPECT_FALSE(processor.getIsUnionPolygon());
    EXPECT_EQ(processor.getTopology(), box.f.topology());
    EXPECT_TRUE(processor.process());
    EXPECT_TRUE(noneAlive(box.f, box.bumps[0]));
}

// The frame's own members of the stroke-end family, over the index and the
// cache the frame refills.
struct FrameProbe : RoadBackShapeProcessor {
    using RoadBackShapeFrame::cacNameIDLength;
    using RoadBackShapeFrame::nodeIsStrokeEnd;
    using RoadBackShapeFrame::rebuildArcLengths;
    using RoadBackShapeFrame::searchPossibleNetPolygon;
};

TEST(RoadBackShapeProcessorTest, FrameStrokeEndFamily)
{
    BoxedBumps box({{0, 20, 10, 7, {}}});
    FrameProbe probe;
    probe.setLineTopology(box.f.topology());
    EXPECT_EQ(probe.cacNameIDLength(7), 0);
    probe.classifyShape();
    probe.rebuildArcLengths();
    EXPECT_DOUBLE_EQ(probe.cacNameIDLength(7), 40);
    EXPECT_DOUBLE_EQ(probe.cacNameIDLength(3), 60);
    EXPECT_TRUE(probe.nodeIsStrokeEnd(box.f.node(0, 0), box.bumps[0][0]));
    // The side arcs lie on the box's outline; the bump has faces both sides.
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> polygons;
    std::vector<std::vector<TopoArc*> > ends;
    probe.setPolygonArea(200);
    EXPECT_TRUE(probe.searchPossibleNetPolygon(polygons, ends));
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(ends[0].size(), 2u);
    // Road 7 goes on at (20, 0), at a right angle from (0, 10) seen from
    // the node: within the gap radius it is no end.
    probe.setLinkArcLength2(21);
    EXPECT_FALSE(probe.nodeIsStrokeEnd(box.f.node(0, 0), box.bumps[0][0]));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
