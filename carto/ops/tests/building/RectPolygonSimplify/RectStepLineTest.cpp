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
                StepLine ring(line->getPoints(), -1.0);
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
    StepLine ring(line->getPoints(), -1.0);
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
            const StepLine ring(line->getPoints(), -1.0);
            EXPECT_EQ(Vel::Geometries::LinearRing::isCounterclockwise(line->getPoints()), ring.counterclockwise(false));
            EXPECT_EQ(Vel::Geometries::LinearRing::isCounterclockwise(turned->getPoints()), ring.counterclockwise(true));
        }
    }
}

// The two clean-ups over the slots leave what the contiguous clean-up of
// the whole ring leaves: coinciding and close vertices (the closing pair
// among them), near-collinear ones (the first vertex among them), and a
// ring that degenerates.
TEST(RectStepLineTest, CleanUpsMatchTheContiguousOnes)
{
    struct Case {
        const char* name;
        Points ring;
        double tolerance, angle;
    };
    const Case cases[] = {
        {"coinciding vertices", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {4, 10}, {4, 10}, {4, 10}, {0, 10}}, 0.0, 0.0},
        {"close chain and closing pair", {{0, 0}, {10, 0}, {10.3, 0.2}, {10.5, 0.4}, {10, 10}, {0, 10}, {0.2, 0.1}},
            0.5, 0.0},
        {"collinear first vertex", {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0.0, 0.01},
        {"collinear runs", {{0, 0}, {3, 0}, {6, 0.001}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}}, 0.0, 0.01},
        {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0.0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineString* line = makeLine(c.ring, true);
        StepLine ring(line->getPoints(), c.tolerance * c.tolerance);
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
        StepLine ring(line->getPoints(), 0.0);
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
