// The parallel canal selection's first group before the sweep: the median
// stroke length, the order across the dominant direction and the rotation
// that gives it, and the importance of strokes fed by long cross strokes.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::CanalProbe;
using CanalTest::XY;
using Geometries::LineSegment;
using Geometries::Point;

const double kPi = Mathematics::MathT<double>::PI;

TEST(CanalOrderingTest, MedianStrokeLength)
{
    struct Case {
        const char* name;
        std::vector<double> lengths;
        std::vector<bool> straight;
        double median;
    };
    const Case cases[] = {
        {"four straight", {40, 30, 20, 10}, {true, true, true, true}, 20},
        {"none straight: all count", {10, 40, 20, 30}, {false, false, false, false}, 20},
        {"only the straight ones", {40, 30, 20, 10}, {true, false, false, true}, 10},
        {"three", {10, 30, 20}, {true, true, true}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalProbe probe;
        std::vector<std::pair<LineSegment, double> > strokes;
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            const double chord = c.straight[i] ? c.lengths[i] : c.lengths[i] / 2;
            strokes.emplace_back(LineSegment(Point(10.0 * i, 0), Point(10.0 * i, chord)), c.lengths[i]);
            probe.m_strokeAgentPoints.push_back(Point(10.0 * i, chord / 2));
        }
        CanalTest::giveStrokes(probe, strokes);
        ParallelCanalSelect::StrokeIndexList group = {0, 1, 2};
        if (c.lengths.size() == 4)
            group.push_back(3);
        probe.sortFirstGroup(group);
        EXPECT_EQ(probe.m_medianStrokeLength, c.median);
    }
}

// Four canals 30 apart, tilted by 0.1 radians off the axis, with agent
// points far apart along them: the order goes canal by canal across,
// wherever the point lies along its canal. (Turned by twice the tilt, the
// points 600 apart along would move 120 across.)
TEST(CanalOrderingTest, OrderAcrossTheDirection)
{
    struct Case {
        const char* name;
        bool vertical;
        double direction;
        ParallelCanalSelect::StrokeIndexList order;
    };
    // Upright: by rotated x; flat: by rotated y.
    const Case cases[] = {
        {"upright", true, kPi / 2 + 0.1, {1, 2, 0, 3}},
        {"flat", false, kPi + 0.1, {1, 2, 0, 3}},
        {"upright tilted the other way", true, kPi / 2 - 0.1, {1, 2, 0, 3}},
        {"flat tilted the other way", false, kPi - 0.1, {1, 2, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point along(std::cos(c.direction), std::sin(c.direction));
        // Across, to increasing x (upright) or y (flat).
        const Point across(along.getY(), -along.getX());
        const auto at = [&](double canal, double t) {
            return Point(30 * canal * across.getX() + t * along.getX(), 30 * canal * across.getY() + t * along.getY());
        };
        CanalProbe probe;
        const std::vector<std::pair<double, double> > places = {{2, -300}, {0, 300}, {1, 0}, {3, 300}};
        std::vector<std::pair<LineSegment, double> > strokes;
        for (const auto& place : places) {
            strokes.emplace_back(LineSegment(at(place.first, place.second - 50), at(place.first, place.second + 50)),
                                 100);
            probe.m_strokeAgentPoints.push_back(at(place.first, place.second));
        }
        CanalTest::giveStrokes(probe, strokes);
        probe.m_mainDirVertical = c.vertical;
        probe.m_averageOriAngle = c.direction;
        ParallelCanalSelect::StrokeIndexList group = {0, 1, 2, 3};
        probe.sortFirstGroup(group);
        EXPECT_EQ(group, c.order);
        // The rotation centre is the main stroke's middle.
        EXPECT_NEAR(probe.m_rotateCenter.getX(), at(2, -300).getX(), 1e-9);
        EXPECT_NEAR(probe.m_rotateCenter.getY(), at(2, -300).getY(), 1e-9);
    }
}

// The rotation turns the direction onto its axis: both ends of a canal
// get one rotated y (flat) or x (upright), whichever way the field tilts
// and whichever of the line's two angles the direction holds.
TEST(CanalOrderingTest, RotationRemovesTheTilt)
{
    struct Case {
        const char* name;
        double degrees;
        bool shiftByPi;
    };
    const Case cases[] = {
        {"flat +10", 10, false},      {"flat -10", -10, false},   {"flat +30", 30, false},
        {"upright 100", 100, false},  {"upright 80", 80, false},  {"upright 80 beyond pi", 80, true},
        {"flat +10 beyond pi", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double r = c.degrees * kPi / 180;
        const Point a(100 - 500 * std::cos(r), 50 - 500 * std::sin(r));
        const Point b(100 + 500 * std::cos(r), 50 + 500 * std::sin(r));
        double angle = 0;
        const bool upright = CanalProbe::orientationAngle(a, b, LineSegment(a, b).getEnvelope(), angle);
        if (c.shiftByPi)
            angle = angle >= kPi ? angle - kPi : angle + kPi;
        CanalProbe probe;
        probe.m_mainDirVertical = upright;
        probe.m_averageOriAngle = angle;
        probe.m_rotateCenter = Point(7, 3);
        const Point ra = probe.rotatePoint(a);
        const Point rb = probe.rotatePoint(b);
        if (upright)
            EXPECT_NEAR(ra.getX(), rb.getX(), 1e-9);
        else
            EXPECT_NEAR(ra.getY(), rb.getY(), 1e-9);
        EXPECT_LT(std::fabs(probe.rotationAngle()), kPi / 2 + 1e-12);
        // The turn keeps the sense of the sweep's axis: a step across the
        // direction moves the rotated axis the same way.
        const Point stepped(a.getX() + (upright ? 1 : 0), a.getY() + (upright ? 0 : 1));
        const Point rs = probe.rotatePoint(stepped);
        EXPECT_GT(upright ? rs.getX() - ra.getX() : rs.getY() - ra.getY(), 0);
    }
}

// A canal of three arcs fed by cross strokes at its inner nodes; another
// canal far off has none. The neighbour length counts the strokes outside
// the group that end on the canal in T junctions and are at least
// 2 interValDis (300) long.
TEST(CanalOrderingTest, ImportanceFromTheStrokesEndingOnIt)
{
    struct Case {
        const char* name;
        std::vector<std::vector<XY> > crossing;
        bool counts;
    };
    const Case cases[] = {
        {"exactly 2 interValDis", {{{100, 0}, {100, -300}}}, true},
        {"just shorter", {{{100, 0}, {100, -299.99}}}, false},
        {"a node of four spokes", {{{100, 300}, {100, 0}, {100, -300}}}, false},
        {"two spokes outside at the canal's end", {{{300, 300}, {300, 0}, {300, -300}}}, false},
        {"two short ones", {{{100, 0}, {100, -200}}, {{200, 0}, {200, -200}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalTest::CanalBlock block;
        CanalProbe probe;
        probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 1)));
        probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{0, 900}, {300, 900}}, 2)));
        int name = 10;
        for (const std::vector<XY>& line : c.crossing)
            probe.m_strokes.push_back(CanalTest::listOf(block.f.chain(line, name++)));
        block.f.build();
        CanalTest::cacheLengths(probe, block.f);
        for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes)
            probe.m_strokeLengths.push_back(probe.cacArcsLength(stroke));
        probe.cacStrokeImportance({0, 1});
        ASSERT_EQ(probe.m_strokeImportance.size(), 2u);
        // Equal lengths: that criterion adds 0, the other has all weight.
        EXPECT_DOUBLE_EQ(probe.m_strokeImportance.at(0), c.counts ? 1.0 : 0.0);
        EXPECT_DOUBLE_EQ(probe.m_strokeImportance.at(1), 0.0);
    }

    // A cross stroke met at two T junctions counts once: the canal it
    // feeds weighs as much as one fed by a stroke of that length at one.
    CanalTest::CanalBlock block;
    CanalProbe probe;
    probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 1)));
    probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{0, 900}, {150, 900}, {300, 900}}, 2)));
    probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{0, -900}, {300, -900}}, 3)));
    probe.m_strokes.push_back(
        CanalTest::listOf(block.f.chain({{100, 0}, {100, -200}, {200, -200}, {200, 0}}, 10)));
    probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{150, 900}, {150, 1400}}, 11)));
    block.f.build();
    CanalTest::cacheLengths(probe, block.f);
    for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes)
        probe.m_strokeLengths.push_back(probe.cacArcsLength(stroke));
    probe.cacStrokeImportance({0, 1, 2});
    EXPECT_DOUBLE_EQ(probe.m_strokeImportance.at(0), probe.m_strokeImportance.at(1));
    EXPECT_GT(probe.m_strokeImportance.at(0), probe.m_strokeImportance.at(2));

    // Strokes of the group do not feed each other; without arcs nothing is
    // weighed.
    probe.cacStrokeImportance({0, 1, 2, 3, 4});
    EXPECT_DOUBLE_EQ(probe.m_strokeImportance.at(0), probe.m_strokeImportance.at(2));
    CanalProbe empty;
    CanalTest::giveStrokes(empty, {{LineSegment(Point(0, 0), Point(0, 10)), 10}});
    empty.cacStrokeImportance({0});
    EXPECT_TRUE(empty.m_strokeImportance.empty());
}

TEST(CanalOrderingTest, GroupIndexSkipsStrokesWithoutArcs)
{
    CanalTest::CanalBlock block;
    CanalProbe probe;
    probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{0, 0}, {100, 0}, {100, 50}}, 1)));
    probe.m_strokes.push_back(ParallelCanalSelect::ArcList());
    probe.m_strokes.push_back(CanalTest::listOf(block.f.chain({{500, 0}, {600, 0}}, 2)));
    block.f.build();
    probe.buildFirstGroupRTree({0, 1, 2, 7});
    RoadShapeTest::PolygonPtr band = RoadShapeTest::rectangle(90, 40, 110, 60);
    ParallelCanalSelect::StrokeIndexList found;
    probe.cacBufferInStrokes(band.get(), found, false);
    EXPECT_EQ(found, ParallelCanalSelect::StrokeIndexList({0}));
    RoadShapeTest::PolygonPtr all = RoadShapeTest::rectangle(-10, -10, 700, 100);
    found.clear();
    probe.cacBufferInStrokes(all.get(), found, false);
    EXPECT_EQ(found, ParallelCanalSelect::StrokeIndexList({0, 2}));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
