// The parallel canal selection's splitting and grouping: chains of a
// stroke with and without gaps, the two direction groups, and the points,
// bands and reference lines of the sweep.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::arcSet;
using CanalTest::ArcIdSet;
using CanalTest::CanalBlock;
using CanalTest::CanalProbe;
using CanalTest::listOf;
using Geometries::Point;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

const double kSplittingPi = Mathematics::MathT<double>::PI;

double canalRadians(double degrees)
{
    return degrees * kSplittingPi / 180;
}

// Gathered without order, so {2, 1} and {1, 2} compare equal while two pieces of the same size
// still count twice.
std::multiset<std::size_t> pieceSizes(const ParallelCanalSelect::StrokeList& pieces)
{
    std::multiset<std::size_t> sizes;
    for (const ParallelCanalSelect::ArcList& piece : pieces)
        sizes.insert(piece.size());
    return sizes;
}

TEST(CanalSplittingTest, Chains)
{
    struct Case {
        const char* name;
        std::function<std::vector<TopoArc*>(RoadFixture&)> build;
        std::multiset<std::size_t> sizes;
    };
    const Case cases[] = {
        {"no arc", [](RoadFixture&) { return std::vector<TopoArc*>(); }, {}},
        {"a closed arc", [](RoadFixture& f) { return std::vector<TopoArc*>{f.road({{0, 0}, {10, 0}, {5, 5}, {0, 0}}, 1)}; },
         {1}},
        {"a Y of three arcs",
         [](RoadFixture& f) {
             // Three arcs leave one node, and the expected sizes {2, 1} mean that two of them run
             // on through it as one chain while the third is left alone. The sizes leave open
             // which two are joined.
             return std::vector<TopoArc*>{f.road({{0, 0}, {-10, 0}}, 1), f.road({{0, 0}, {10, 0}}, 1),
                                          f.road({{0, 0}, {0, 10}}, 1)};
         },
         {2, 1}},
        {"a ring of three arcs", [](RoadFixture& f) { return f.chain({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1); }, {3}},
        {"a chain and an arc apart",
         [](RoadFixture& f) {
             std::vector<TopoArc*> arcs = f.chain({{0, 0}, {10, 0}, {20, 0}}, 1);
             arcs.push_back(f.road({{50, 0}, {60, 0}}, 1));
             return arcs;
         },
         {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::vector<TopoArc*> arcs = c.build(f);
        f.build();
        CanalProbe probe;
        ParallelCanalSelect::StrokeList pieces;
        probe.splitStroke(listOf(arcs), pieces);
        EXPECT_EQ(pieceSizes(pieces), c.sizes);
        // A partition of the input.
        ArcIdSet seen;
        // The set comparison shows that no arc is lost or invented, and the running total shows
        // that none is held by two pieces: with three input arcs, pieces of {a, b} and {b, c}
        // would match the set but add up to 4.
        std::size_t total = 0;
        for (const ParallelCanalSelect::ArcList& piece : pieces) {
            total += piece.size();
            seen.insert(piece.begin(), piece.end());
        }
        EXPECT_EQ(seen, arcSet(arcs));
        EXPECT_EQ(total, arcs.size());
    }
}

TEST(CanalSplittingTest, ChainsAcrossGaps)
{
    const double g = 10;
    struct Case {
        const char* name;
        // Where the second chain starts; the first ends at (100, 0).
        XY start;
        double gap;
        std::size_t pieces;
    };
    // The expected counts describe a square window and not a circle. At g = 10 the diagonal start
    // is 13 away but only 9.19 off on each axis, so it lies inside the window and the chains join;
    // the start on the axis is just 11 away, yet 11 exceeds 10 and they stay apart. A gap of 0
    // joins nothing across a distance of 5.
    const Case cases[] = {
        {"5 apart at gap 10", {105, 0}, 10, 1},
        {"5 apart at gap 4", {105, 0}, 4, 2},
        {"1.3 g away on the window's diagonal", {100 + 1.3 * g / std::sqrt(2.0), 1.3 * g / std::sqrt(2.0)}, g, 1},
        {"1.1 g away on an axis", {100 + 1.1 * g, 0}, g, 2},
        {"5 apart at gap 0", {105, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<TopoArc*> arcs = f.chain({{0, 0}, {50, 0}, {100, 0}}, 1);
        const std::vector<TopoArc*> second =
            f.chain({c.start, {c.start.first + 50, c.start.second}, {c.start.first + 100, c.start.second}}, 1);
        arcs.insert(arcs.end(), second.begin(), second.end());
        f.build();
        CanalProbe probe;
        ParallelCanalSelect::StrokeList pieces;
        probe.splitStroke(listOf(arcs), c.gap, pieces);
        ASSERT_EQ(pieces.size(), c.pieces);
        if (c.pieces == 1) {
            EXPECT_EQ(arcSet(pieces[0]), arcSet(arcs));
        }
    }
}

TEST(CanalSplittingTest, ChainsJoinedByTheirEnds)
{
    struct Case {
        const char* name;
        // Where the second chain starts (the first runs from (0, 0) to
        // (80, 0)); none without a second chain.
        std::vector<XY> second;
        bool third;
        double g;
        // The pieces as the positions of the chains they hold.
        std::vector<std::vector<int> > pieces;
        // The expected return value of splitStroke2: true in the cases that end with several
        // pieces, false where all chains stay together.
        bool cut;
    };
    const Case cases[] = {
        {"one chain", {}, false, 5, {{0}}, false},
        {"ends 3 apart at gap 5", {{83, 0}}, false, 5, {{0, 1}}, false},
        {"ends 20 apart at gap 5", {{100, 0}}, false, 5, {{0}, {1}}, true},
        // The far ends of a chain stay with its near ends.
        {"two joined, one apart", {{83, 0}}, true, 5, {{0, 1}, {2}}, true},
        {"ends 3 apart at gap 0", {{83, 0}}, false, 0, {{0}, {1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<std::vector<TopoArc*> > chains = {f.chain({{0, 0}, {40, 0}, {80, 0}}, 1)};
        for (const XY& start : c.second)
            chains.push_back(f.chain({start, {start.first + 40, 0}, {start.first + 80, 0}}, 1));
        if (c.third)
            chains.push_back(f.chain({{500, 0}, {540, 0}, {580, 0}}, 1));
        f.build();
        std::vector<TopoArc*> all;
        for (const std::vector<TopoArc*>& chain : chains)
            all.insert(all.end(), chain.begin(), chain.end());
        CanalProbe probe;
        ParallelCanalSelect::StrokeList pieces;
        EXPECT_EQ(probe.splitStroke2(listOf(all), c.g, pieces), c.cut);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        // Pieces are compared by position, unlike in pieceSizes: a joined piece is expected at the
        // place of its first chain, so {0, 1} comes before {2}.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ArcIdSet expected;
            for (int chain : c.pieces[i])
                expected.insert(chains[static_cast<std::size_t>(chain)].begin(),
                                chains[static_cast<std::size_t>(chain)].end());
            EXPECT_EQ(arcSet(pieces[i]), expected) << "piece " << i;
            EXPECT_EQ(pieces[i].size(), expected.size());
        }
    }
    CanalProbe probe;
    ParallelCanalSelect::StrokeList pieces;
    EXPECT_FALSE(probe.splitStroke2(ParallelCanalSelect::ArcList(), 5, pieces));
    EXPECT_TRUE(pieces.empty());
}

// Straight strokes of one arc each, named from 1, loaded and prepared.
struct GroupField {
    // The block stands before the probe so that it is destroyed after it: the probe is handed the
    // block's topology and polygon by pointer.
    CanalBlock block;
    CanalProbe probe;
    int nextName = 1;
    std::vector<TopoArc*> canals;
    std::vector<TopoArc*> crossing;

    TopoArc* line(const XY& from, double degrees, double length, std::vector<TopoArc*>& into)
    {
        TopoArc* arc = block.f.road({from, CanalTest::towards(from, degrees, length)}, nextName++);
        into.push_back(arc);
        return arc;
    }
    // A bent line of ten legs from (x, 0) to (x, 300), 360.6 long.
    void zigzag(double x)
    {
        std::vector<XY> points;
        // Odd points are shifted by 20 and each leg climbs 30, so a leg measures about 36.06. The
        // ends are only 300 apart, about 0.83 of the length.
        for (int j = 0; j <= 10; ++j)
            points.push_back(XY(x + (j % 2) * 20.0, 30.0 * j));
        for (TopoArc* arc : block.f.chain(points, nextName))
            crossing.push_back(arc);
        // Raised once after the whole chain: all ten legs share one name and so form one stroke.
        ++nextName;
    }
    void prepare()
    {
        // The order matters: load reads the arcs from the built topology, and prepareStrokes works
        // on what load has set.
        block.f.build();
        block.load(probe);
        ASSERT_TRUE(probe.prepareStrokes());
    }
    // The arcs of the strokes of a group.
    ArcIdSet arcsOf(const ParallelCanalSelect::StrokeIndexList& group) const
    {
        ArcIdSet out;
        for (std::uint64_t i : group)
            out.insert(probe.m_strokes[i].begin(), probe.m_strokes[i].end());
        return out;
    }
};

TEST(CanalSplittingTest, TenStrokesAreNotGrouped)
{
    GroupField field;
    for (int i = 0; i < 10; ++i)
        field.line({0, 30.0 * i}, 0, 100, field.canals);
    field.prepare();
    // Ten strokes do not exceed the argument 10, and nothing is grouped; the next test makes the
    // same call with more strokes and gets groups. Flat canals give an average of pi there, so the
    // 0 here shows that no direction was worked out.
    field.probe.groupStrokes(10);
    EXPECT_TRUE(field.probe.m_firstGroup.empty());
    EXPECT_TRUE(field.probe.m_secondGroup.empty());
    EXPECT_EQ(field.probe.m_averageOriAngle, 0);
}

TEST(CanalSplittingTest, LongerSecondGroupWithoutSecondDirection)
{
    GroupField field;
    // Eleven canals of 100 make 1100 against 30 ditches of 50, which make 1500. With eleven canals
    // the ten longest are canals throughout, so no second direction arises and the canals stay the
    // first group although they are shorter together.
    for (int i = 0; i < 11; ++i)
        field.line({0, 30.0 * i}, 0, 100, field.canals);
    // Short upright ditches, longer together than the canals, none among
    // the ten longest.
    for (int i = 0; i < 30; ++i)
        field.line({300 + 20.0 * i, 0}, 90, 50, field.crossing);
    field.prepare();
    field.probe.groupStrokes(10);
    EXPECT_EQ(field.arcsOf(field.probe.m_firstGroup), arcSet(field.canals));
    EXPECT_EQ(field.arcsOf(field.probe.m_secondGroup), arcSet(field.crossing));
    EXPECT_NEAR(field.probe.m_averageOriAngle, kSplittingPi, 1e-12);
    EXPECT_FALSE(field.probe.m_mainDirVertical);
}

TEST(CanalSplittingTest, LongerSecondGroupTakesTheLead)
{
    // Six canals lead the ten longest; four straight cross strokes (88, 90,
    // 92 and 60 degrees) give the second direction, 82.5 degrees. Bent
    // cross lines make the cross group the longer.
    for (int bent = 1; bent <= 2; ++bent) {
        SCOPED_TRACE(bent);
        GroupField field;
        for (int i = 0; i < 6; ++i)
            field.line({0, 30.0 * i}, 0, 100, field.canals);
        double x = 400;
        for (double degrees : {88.0, 90.0, 92.0, 60.0}) {
            // At 99 these are just shorter than the canals of 100 and rank behind them. Together
            // the four make 396 against 600 for the canals; one bent line of 360.6 lifts the cross
            // group to 756.6 and past them, the second to about 1117.
            field.line({x, 0}, degrees, 99, field.crossing);
            x += 100;
        }
        for (int i = 0; i < bent; ++i)
            field.zigzag(1000 + 100.0 * i);
        field.prepare();
        field.probe.groupStrokes(10);
        EXPECT_EQ(field.arcsOf(field.probe.m_firstGroup), arcSet(field.crossing));
        EXPECT_EQ(field.arcsOf(field.probe.m_secondGroup), arcSet(field.canals));
        // The flag goes with the swap of the groups: the upright direction now leads. For the
        // angle below, the four straight strokes average (88 + 90 + 92 + 60) / 4 = 82.5, and
        // without the 60 the mean is 270 / 3 = 90.
        EXPECT_TRUE(field.probe.m_mainDirVertical);
        // Five strokes keep the second direction; six refine it from the
        // straight ones near their median (60 degrees is not).
        EXPECT_NEAR(field.probe.m_averageOriAngle, canalRadians(bent == 1 ? 82.5 : 90), 1e-9);
    }
}

// A field of 20 canals 300 long, 40 apart, turned by the jitter, and five
// ditches across it, shorter and together shorter than the canals.
TEST(CanalSplittingTest, FieldsGroupWhateverTheirDirection)
{
    // The turns add up to 0 and 20 canals use the table four times over, so the jitter leaves the
    // mean direction of the field unchanged.
    const std::vector<double> jitter = {-2, 2, -1, 1, 0};
    for (double degrees : {0.0, 30.0, 45.0, 44.0, 135.0, 90.0}) {
        SCOPED_TRACE(degrees);
        GroupField field;
        field.canals = CanalTest::canalField(field.block.f, 20, degrees, 300, 40, 1, 1, jitter);
        for (int i = 0; i < 5; ++i) {
            // The canals have their middles on a line through the origin and reach 150 along the
            // direction, so ditches starting at 200 to 280 lie beyond their ends and touch none.
            // Five ditches of 200 make 1000 against 6000 for the canals, which keeps the canals in
            // the lead.
            const XY from = CanalTest::towards(CanalTest::towards(XY(0, 0), degrees, 200 + 20.0 * i), degrees + 90, 50);
            field.crossing.push_back(
                field.block.f.road({from, CanalTest::towards(from, degrees + 90, 200)}, 100 + i));
        }
        field.prepare();
        field.probe.preProcessStrokes(10);
        field.probe.groupStrokes(10);
        EXPECT_EQ(field.arcsOf(field.probe.m_firstGroup), arcSet(field.canals));
        EXPECT_EQ(field.arcsOf(field.probe.m_secondGroup), arcSet(field.crossing));
        // Compared as orientations because 0 and pi mean the same line; a plain difference could
        // come out as a half turn for the field at 0 degrees.
        EXPECT_LT(CanalProbe::orientationGap(field.probe.m_averageOriAngle, canalRadians(degrees)), canalRadians(1));
        EXPECT_GE(field.probe.m_averageOriAngle, 0);
        // No layer is artificial: the selection gives every arc back.
        EXPECT_TRUE(field.probe.process());
        EXPECT_EQ(arcSet(field.probe.getResultTopoArcs()),
                  CanalTest::ArcIdSet(field.probe.m_blockArcs.begin(), field.probe.m_blockArcs.end()));
    }
}

TEST(CanalSplittingTest, AgentAndSteppedPoints)
{
    CanalBlock block;
    const std::vector<TopoArc*> chain = block.f.chain({{0, 0}, {30, 0}, {30, 30}}, 1);
    block.f.build();
    CanalProbe probe;
    Point agent(-1, -1);
    EXPECT_FALSE(probe.cacAgentPoint(ParallelCanalSelect::ArcList(), agent));
    EXPECT_EQ(agent.getX(), -1);
    // The shared vertex counts once for each arc.
    EXPECT_TRUE(probe.cacAgentPoint(listOf(chain), agent));
    // The two arcs give the points (0, 0), (30, 0), (30, 0) and (30, 30), so x is 90 / 4 = 22.5
    // and y is 30 / 4 = 7.5. Counting the corner once would give 20 and 10.
    EXPECT_DOUBLE_EQ(agent.getX(), 22.5);
    EXPECT_DOUBLE_EQ(agent.getY(), 7.5);

    probe.m_strokes.push_back(listOf(chain));
    probe.m_strokes.push_back(ParallelCanalSelect::ArcList());
    probe.m_strokeAgentPoints.push_back(agent);
    probe.m_strokeAgentPoints.push_back(Point(5, 5));
    struct Case {
        int index;
        bool positive, alongX;
        Point origin, stepped;
        bool result;
    };
    // Index -1 steps 10 from the origin passed in; index 0 first replaces that origin by the
    // stroke's agent point (22.5, 7.5). The empty stroke 1 and the index 7 past the end return
    // false and must leave both points as they were, which the start value (-3, -3) makes visible.
    const Case cases[] = {
        {-1, true, true, {1, 2}, {11, 2}, true},
        {-1, false, false, {1, 2}, {1, -8}, true},
        {0, true, false, {22.5, 7.5}, {22.5, 17.5}, true},
        {0, false, true, {22.5, 7.5}, {12.5, 7.5}, true},
        {1, true, true, {1, 2}, {-3, -3}, false},
        {7, true, true, {1, 2}, {-3, -3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Point origin(1, 2);
        Point stepped(-3, -3);
        EXPECT_EQ(probe.cacStepPoint(c.index, c.positive, 10, c.alongX, origin, stepped), c.result);
        EXPECT_EQ(origin.getX(), c.origin.getX());
        EXPECT_EQ(origin.getY(), c.origin.getY());
        EXPECT_EQ(stepped.getX(), c.stepped.getX());
        EXPECT_EQ(stepped.getY(), c.stepped.getY());
    }
}

// Each far corner of a band lies the block's diagonal from its point.
TEST(CanalSplittingTest, BandsAndReferenceLines)
{
    CanalProbe probe;
    EXPECT_EQ(probe.cacBufferGeos(Point(0, 0), Point(0, 10), 0), nullptr);
    RoadShapeTest::PolygonPtr block = RoadShapeTest::rectangle(0, 0, 300, 400);
    probe.setBlockPolygon(block.get());
    struct Case {
        const char* name;
        Point p1, p2;
        double angle;
    };
    const Case cases[] = {
        {"from inside the block", {100, 100}, {100, 130}, 0},
        {"from above the block", {100, 500}, {100, 520}, 0},
        {"below the block, at an angle", {-50, -200}, {-40, -210}, canalRadians(45)},
        {"beyond pi", {100, 450}, {110, 440}, canalRadians(225)},
    };
    const double diagonal = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the returned band and must release it through GeometryDestroyer.
        std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> band(
            probe.cacBufferGeos(c.p1, c.p2, c.angle));
        ASSERT_NE(band, nullptr);
        const Geometries::Polygon* polygon = static_cast<const Geometries::Polygon*>(band.get());
        const Geometries::LinearRing* ring = polygon->getExteriorRing();
        ASSERT_EQ(ring->getPointsCount(), 5u);
        // The ring is closed: it takes both far corners of p1, then both of p2, and returns to its
        // first corner. Corners in another order would fail the distances below.
        const std::vector<const Point*> from = {&c.p1, &c.p1, &c.p2, &c.p2, &c.p1};
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(Point::Distance(ring->getPoint(i), *from[i], true), diagonal, 1e-9) << i;
        // The distance of p2 from p1 across the direction; movement along it adds nothing. From
        // (-50, -200) to (-40, -210) at 45 degrees it is 7.07 + 7.07 = 14.14, so the band covers 2
        // * 500 * 14.142, about 14142.
        const double width = std::fabs((c.p2.getX() - c.p1.getX()) * std::sin(c.angle) -
                                       (c.p2.getY() - c.p1.getY()) * std::cos(c.angle));
        EXPECT_NEAR(polygon->getAera(), 2 * diagonal * width, 1e-6);
    }
    const Geometries::LineSegment line = probe.cacReferLine(Point(10, 20), canalRadians(30));
    EXPECT_NEAR(line.getLength(), 2 * diagonal, 1e-9);
    EXPECT_NEAR((line.getStart().getX() + line.getEnd().getX()) / 2, 10, 1e-9);
    EXPECT_NEAR((line.getStart().getY() + line.getEnd().getY()) / 2, 20, 1e-9);

    // The next block measures its own diagonal.
    probe.reset();
    // A 30 by 40 block has a diagonal of 50, so the line must be 100 long; a diagonal kept from
    // the block before would give 1000.
    RoadShapeTest::PolygonPtr next = RoadShapeTest::rectangle(0, 0, 30, 40);
    probe.setBlockPolygon(next.get());
    EXPECT_NEAR(probe.cacReferLine(Point(0, 0), 0).getLength(), 100, 1e-9);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
