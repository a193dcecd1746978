#include "RectTestSupport.h"

#include "../../../src/building/RectPolygonSimplify/StepLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;
using Vel::CartoKernel::RectPolygonSimplifyTestAccess;
using Vel::CartoKernel::RectLine::StepLine;

namespace {

// An irregular counter-clockwise ring of twelve vertices: no two edges
// alike, so a vertex out of place shows.
Points stepLineRing()
{
    return {{0, 0}, {4, -1}, {9, 0.5}, {13, 0}, {15, 4}, {14, 9}, {16, 13}, {11, 15}, {7, 14}, {3, 16}, {-1, 12},
        {1, 6}};
}

Points stepLinePoints(const StepLine& ring)
{
    Vel::CartoKernel::RectLine::Points pts;
    ring.take(pts);
    return Points(pts.begin(), pts.end());
}

bool stepLineSame(const Points& a, const Points& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The record of the given kind for the unit at vertex i, counted on the
// ring forward or turned.
RectPolygonSimplify::SimplifyPointInfo stepLineRecord(const LineString* line, int i, bool turned, unsigned char kind,
    const Point& point)
{
    OwnedLine counted(GeometryFactory::createLineString(line->getPoints()));
    if (turned)
        counted->reverse();
    int idx[4];
    RectPolygonSimplifyTestAccess::window(counted.get(), i, idx);
    RectPolygonSimplify::SimplifyPointInfo info;
    info.forward = turned ? 0 : 1;
    info.index0 = idx[0];
    info.index1 = idx[1];
    info.index2 = idx[2];
    info.index3 = idx[3];
    info.editKind = kind;
    info.newPoint = point;
    return info;
}

} // namespace

// Every edit the step pass applies, forward and turned, at every place of
// the ring, across its start included, and again on the edited rings: the
// slots give the points, the first vertex among them, of the contiguous
// edit.
TEST(RectStepLineTest, EditsMatchTheContiguousRing)
{
    struct Kind {
        unsigned char kind;
        bool withPoint;
    };
    const Kind kinds[] = {{0x01, true}, {0x20, false}, {0x02, true}, {0x08, true}, {0x40, true}, {0x10, true}};
    for (const Kind& k : kinds) {
        for (bool turned : {false, true}) {
            for (int i = 0; i < 12; ++i) {
                SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << (turned ? " turned" : "") << " at " << i);
                OwnedLine line(makeLine(stepLineRing(), true));
                StepLine ring(line->getPoints(), true, -1.0);
                // Edits one after another from the same place: the ring's
                // start moves on as the vertices at it go.
                for (int round = 0; round < 3; ++round) {
                    const int at = (i + 5 * round) % (static_cast<int>(line->getPointsCount()) - 1);
                    const Point p = k.withPoint ? Point(100.0 + at, 50.0 + round) : Vel::CartoKernel::RectLine::noPoint();
                    RectPolygonSimplify::SimplifyPointInfo info = stepLineRecord(line.get(), at, turned, k.kind, p);
                    RectPolygonSimplify s;
                    ASSERT_TRUE(ring.applyEdit(info));
                    RectPolygonSimplifyTestAccess::update(s, line.get(), info);
                    ASSERT_TRUE(stepLineSame(pointsOf(line.get()), stepLinePoints(ring)));
                    EXPECT_EQ(static_cast<int>(line->getPointsCount()), ring.count());
                }
            }
        }
    }
    // A record the slots do not take is left to the contiguous edit.
    OwnedLine line(makeLine(stepLineRing(), true));
    StepLine ring(line->getPoints(), true, -1.0);
    RectPolygonSimplify::SimplifyPointInfo none = stepLineRecord(line.get(), 3, false, 0, Point(1, 1));
    EXPECT_FALSE(ring.applyEdit(none));
    EXPECT_TRUE(stepLineSame(pointsOf(line.get()), stepLinePoints(ring)));
}

// The turn of the ring, forward and turned, as the contiguous ring test
// answers it: a plain top vertex, a top vertex the ring passes twice, and a
// flat spike at the top.
TEST(RectStepLineTest, TurnMatchesTheRingTest)
{
    const Points rings[] = {
        stepLineRing(),
        {{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}},
        // Two lobes meeting at (5, 12): the first pass decides.
        {{0, 0}, {4, 0}, {5, 12}, {6, 0}, {10, 0}, {10, 4}, {5, 12}, {0, 4}},
        // A spike straight down from the top.
        {{0, 0}, {10, 0}, {10, 8}, {6, 8}, {6, 12}, {6, 9}, {0, 9}},
    };
    for (const Points& base : rings) {
        for (bool clockwise : {false, true}) {
            Points points = base;
            if (clockwise)
                std::reverse(points.begin(), points.end());
            OwnedLine line(makeLine(points, true));
            OwnedLine turned(makeLine(points, true));
            turned->reverse();
            const StepLine ring(line->getPoints(), true, -1.0);
            EXPECT_EQ(Vel::Geometries::LinearRing::isCounterclockwise(line->getPoints()), ring.counterclockwise(false));
            EXPECT_EQ(Vel::Geometries::LinearRing::isCounterclockwise(turned->getPoints()), ring.counterclockwise(true));
        }
    }
}

// The two clean-ups over the slots leave what the contiguous clean-up of
// the whole line leaves: coinciding and close vertices (a ring's closing
// pair and an open line's last pair among them), near-collinear ones (a
// ring's first vertex among them, never an open line's ends), and a ring
// that degenerates.
TEST(RectStepLineTest, CleanUpsMatchTheContiguousOnes)
{
    struct Case {
        const char* name;
        Points ring;
        double tolerance, angle;
        bool open = false;
    };
    const Case cases[] = {
        {"coinciding vertices", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {4, 10}, {4, 10}, {4, 10}, {0, 10}}, 0.0, 0.0},
        {"close chain and closing pair", {{0, 0}, {10, 0}, {10.3, 0.2}, {10.5, 0.4}, {10, 10}, {0, 10}, {0.2, 0.1}},
            0.5, 0.0},
        {"collinear first vertex", {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0.0, 0.01},
        {"collinear runs", {{0, 0}, {3, 0}, {6, 0.001}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}}, 0.0, 0.01},
        {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0.0, 0.01},
        {"open line, close last pair", {{0, 0}, {0.1, 0.1}, {10, 0}, {10, 10}, {0, 10}, {0.2, 10.1}}, 0.5, 0.0, true},
        {"open line in line at its ends", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}, 0.0, 0.01, true},
        {"open line on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.0, 0.01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineString* line = makeLine(c.ring, !c.open);
        StepLine ring(line->getPoints(), !c.open, c.tolerance * c.tolerance);
        ASSERT_TRUE(Vel::CartoKernel::RectLine::cleanLine(line, c.tolerance, c.angle) || line == nullptr);
        OwnedLine owner(line);
        ring.removeCloseVertices();
        const bool kept = ring.removeSameLinePoints(c.angle, true);
        EXPECT_EQ(line != nullptr, kept);
        if (line != nullptr && kept) {
            EXPECT_TRUE(stepLineSame(pointsOf(line), stepLinePoints(ring)));
        }
    }
}

// After an edit the clean-ups ask only the vertices it touched, with the
// result of the whole ring's clean-up: a replacement corner landing on the
// line of its neighbours goes, and so does the vertex it leaves in line.
TEST(RectStepLineTest, CleanUpsAfterAnEditAskOnlyTheTouchedVertices)
{
    const Points flat{{0, 0}, {2, 0}, {4, 0.5}, {6, 0}, {8, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 11}, {4, 10}, {0, 10}};
    const Points slanted{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 12}, {4, 11}, {0, 6}};
    struct Case {
        const char* name;
        Points base;
        int unit;
        Point point;
    };
    const Case cases[] = {
        {"new corner in line with its neighbours", flat, 1, Point(4, 0)},
        {"bump flattened onto the top edge", flat, 7, Point(5, 10)},
        {"corner kept off the line", flat, 1, Point(4, -1)},
        // Only the vertex before the new corner falls in line.
        {"vertex before the new corner in line", slanted, 4, Point(3, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points& base = c.base;
        LineString* line = makeLine(base, true);
        StepLine ring(line->getPoints(), true, 0.0);
        ring.removeCloseVertices();
        ASSERT_TRUE(ring.removeSameLinePoints(0.01, true));
        ASSERT_TRUE(Vel::CartoKernel::RectLine::cleanLine(line, 0.0, 0.01));
        ring.takeTouched();
        // The unit's vertex is found again on the cleaned ring by its place.
        int at = -1;
        for (int k = 0; k + 1 < static_cast<int>(line->getPointsCount()); ++k)
            if (line->getPoint(k) == base[static_cast<std::size_t>(c.unit)])
                at = k;
        ASSERT_GE(at, 0);
        RectPolygonSimplify::SimplifyPointInfo info = stepLineRecord(line, at, false, 0x01, c.point);
        RectPolygonSimplify s;
        ASSERT_TRUE(ring.applyEdit(info));
        RectPolygonSimplifyTestAccess::update(s, line, info);
        ring.removeCloseVertices();
        ASSERT_TRUE(ring.removeSameLinePoints(0.01, false));
        ASSERT_TRUE(Vel::CartoKernel::RectLine::cleanLine(line, 0.0, 0.01));
        OwnedLine owner(line);
        EXPECT_TRUE(stepLineSame(pointsOf(line), stepLinePoints(ring)));
    }
}

// Long rings that the opening clean-ups reduce end the step pass as the
// contiguous pass ends it: a densified rectangle at its five points, a
// densified triangle at its corners, a ring on one line destroyed.
TEST(RectStepLineTest, LongRingsReducedByTheCleanUps)
{
    auto densified = [](const Points& corners, int perEdge) {
        Points out;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Point& a = corners[k];
            const Point& b = corners[(k + 1) % corners.size()];
            for (int j = 0; j < perEdge; ++j) {
                const double t = static_cast<double>(j) / perEdge;
                out.push_back({a.getX() + t * (b.getX() - a.getX()), a.getY() + t * (b.getY() - a.getY())});
            }
        }
        return out;
    };
    const Points rings[] = {
        densified({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, 20),
        densified({{0, 0}, {40, 0}, {20, 30}}, 30),
        densified({{0, 0}, {40, 0}}, 40),
    };
    RectPolygonSimplify s;
    s.setDealStyle(0x4);
    s.setLimitLengthZ(1.5);
    s.setLimitAreaZ(4);
    s.setSameLinePointAngle(0.01);
    for (const Points& points : rings) {
        LineString* line = makeLine(points, true);
        ASSERT_GE(line->getPointsCount(), 64u);
        LineString* expected = makeLine(points, true);
        Vel::CartoKernel::RectLine::cleanLine(expected, 0.0, 0.01);
        OwnedLine expectedOwner(expected);
        EXPECT_TRUE(s.dealZShapeRect3(line, true));
        OwnedLine owner(line);
        ASSERT_EQ(expected == nullptr, line == nullptr);
        if (line != nullptr) {
            EXPECT_TRUE(stepLineSame(pointsOf(expected), pointsOf(line)));
        }
    }
}

namespace {

// A 40 x 20 rectangle whose bottom edge carries `teeth` teeth 0.6 wide and
// high: the step pass takes the ring down to a few points.
Points stepLineTeeth(int teeth)
{
    Points points{{0, 0}};
    for (int k = 0; k < teeth; ++k) {
        const double x = 2.0 + 2.0 * k;
        points.push_back({x, 0});
        points.push_back({x, 0.6});
        points.push_back({x + 0.6, 0.6});
        points.push_back({x + 0.6, 0});
    }
    points.push_back({40, 0});
    points.push_back({40, 20});
    points.push_back({0, 20});
    return points;
}

// Stairs whose every corner is shifted by up to `noise` from a fixed
// pseudo-random sequence: legs neither parallel nor right-angled.
Points stepLineNoisyStairs(int steps, double noise, unsigned seed)
{
    Points points = stairSteps(steps, 1.0, 0.7);
    unsigned state = seed;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xffff) / 65535.0 - 0.5;
    };
    for (std::size_t k = 0; k + 2 < points.size(); ++k)
        points[k] = Point(points[k].getX() + 2.0 * noise * next(), points[k].getY() + 2.0 * noise * next());
    return points;
}

} // namespace

// The step pass over long rings held in slots gives, edit for edit, what it
// gives over contiguous points: stairs either way round, started inside a
// stair, with coinciding, close and collinear vertices, two stair lobes
// meeting at the top, and teeth that take the ring down to a few points.
TEST(RectStepLineTest, LongRingsStepAsContiguousRings)
{
    Points rotated = stairSteps(60, 1.0, 0.9);
    std::rotate(rotated.begin(), rotated.begin() + 37, rotated.end());
    Points clockwise = stairSteps(60, 0.8, 0.9);
    std::reverse(clockwise.begin(), clockwise.end());
    Points doubled;
    for (const Point& p : stairSteps(50, 1.0, 0.5)) {
        doubled.push_back(p);
        if (doubled.size() % 9 == 0)
            doubled.push_back(p);
        else if (doubled.size() % 13 == 0)
            doubled.push_back({p.getX() + 0.1, p.getY() + 0.05});
    }
    Points split;
    const Points plain = stairSteps(40, 1.2, 0.4);
    for (std::size_t k = 0; k < plain.size(); ++k) {
        const Point& a = plain[k];
        const Point& b = plain[(k + 1) % plain.size()];
        split.push_back(a);
        split.push_back({0.5 * (a.getX() + b.getX()), 0.5 * (a.getY() + b.getY())});
    }
    // Two stair lobes whose tops meet at one point.
    Points lobes;
    for (const Point& p : stairSteps(30, 1.0, 0.6))
        lobes.push_back(p);
    const Point top = lobes[lobes.size() - 2];
    const double width = top.getX();
    for (const Point& p : stairSteps(30, 1.0, 0.6))
        lobes.push_back({2.0 * width - p.getX() + 0.0, p.getY()});
    lobes.erase(lobes.end() - 1);
    struct Ring {
        const char* name;
        Points points;
        bool open = false;
    };
    const Ring rings[] = {
        {"open stairs", stairSteps(60, 1.0, 0.9), true},
        {"open noisy stairs", stepLineNoisyStairs(80, 0.3, 5u), true},
        {"open teeth", stepLineTeeth(18), true},
        {"uneven stairs", stairSteps(60, 1.0, 0.9)},
        {"started inside a stair", rotated},
        {"clockwise", clockwise},
        {"coinciding and close vertices", doubled},
        {"collinear midpoints", split},
        {"lobes meeting at the top", lobes},
        {"teeth", stepLineTeeth(18)},
        {"noisy stairs", stepLineNoisyStairs(80, 0.25, 7u)},
        {"noisier stairs", stepLineNoisyStairs(80, 0.45, 11u)},
    };
    struct Settings {
        const char* name;
        double acute, redundancy, sameLine, area;
    };
    const Settings settings[] = {
        {"step settings", 0.0, 0.0, 0.0, 4.0},
        {"acute limit", 1.4, 0.0, 0.0, 4.0},
        {"clean-ups", 0.0, 0.2, 0.02, 4.0},
        {"small areas", 0.5, 0.0, 0.0, 1.5},
    };
    for (const Ring& r : rings) {
        for (const Settings& c : settings) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << c.name);
            RectPolygonSimplify s;
            s.setDealStyle(0x4);
            s.setLimitLengthZ(1.5);
            s.setLimitAreaZ(c.area);
            s.setLimitAngleZ(0.2);
            s.setAcuteAngleLimit(c.acute);
            s.setRedundancyVertexTolerance(c.redundancy);
            s.setSameLinePointAngle(c.sameLine);
            LineString* slots = makeLine(r.points, !r.open);
            LineString* contiguous = makeLine(r.points, !r.open);
            ASSERT_GE(slots->getPointsCount(), 64u);
            const std::uint64_t before = slots->getPointsCount();
            EXPECT_TRUE(s.dealZShapeRect3(slots, true));
            EXPECT_TRUE(RectPolygonSimplifyTestAccess::contiguousSteps(s, contiguous));
            OwnedLine slotsOwner(slots), contiguousOwner(contiguous);
            ASSERT_EQ(contiguous == nullptr, slots == nullptr);
            if (slots != nullptr) {
                EXPECT_LT(slots->getPointsCount(), before);
                EXPECT_TRUE(stepLineSame(pointsOf(contiguous), pointsOf(slots)));
            }
        }
    }
}
