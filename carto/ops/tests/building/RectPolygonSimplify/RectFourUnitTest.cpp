#include "RectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;
using Vel::CartoKernel::RectPolygonSimplifyTestAccess;
using Info = RectPolygonSimplify::SimplifyPointInfo;

namespace {

// The hand-checked units: a slanted step whose legs' lines cross beyond
// both legs, a parallel-legged step on five and six points, and a step
// whose far corner is dropped from the other end.
const Points kFourSlanted{{0, 0}, {10, 0}, {11, 1}, {13, 10}, {20, 10}, {20, 20}};
const Points kFourParallel5{{0, 0}, {10, 0}, {10, 1}, {20, 1}, {20, 10}};
const Points kFourParallel6{{0, 0}, {10, 0}, {10, 1}, {20, 1}, {20, 10}, {30, 10}};
const Points kFourFarCorner{{0, 0}, {10, 0}, {10, 1}, {20, 1}, {30, 1}, {30, 10}};

struct FourCase {
    const char* name;
    const Points* line;
    double lengthZ, areaZ, angleZ, acute;
    bool admitted;
    unsigned char forward;
    int index0;
    Point newPoint;
    unsigned char kind, moveEnd;
    double area, middle;
};

} // namespace

TEST(RectFourUnitTest, HandCheckedUnits)
{
    const FourCase cases[] = {
        {"legs cross beyond both", &kFourSlanted, 2, 20, 0, 0, true, 1, 0, {97.0 / 9.0, 0}, 1, 2, 7.0 / 18.0, 2},
        {"acute crossing refused", &kFourSlanted, 2, 20, 0, 1.8, false, 1, 0, {}, 0, 0, 0, 0},
        {"area above the limit", &kFourSlanted, 2, 0.3, 0, 0, false, 1, 0, {}, 0, 0, 0, 0},
        {"parallel legs, five points", &kFourParallel5, 2, 10, 0, 0, true, 1, 0, {20, 0}, 4, 2, 10, 1},
        {"parallel legs, six points", &kFourParallel6, 2, 10, 0, 0, true, 1, 0, {20, 0}, 2, 2, 10, 1},
        {"far corner from the other end", &kFourFarCorner, 2, 10, 0.2, 0, true, 0, 2, {10, 0}, 16, 2, 5, 1},
        {"no area allowed, slanted", &kFourSlanted, 2, 0, 0, 0, false, 1, 0, {}, 0, 0, 0, 0},
        {"no area allowed, parallel", &kFourParallel6, 2, 0, 0, 0, false, 1, 0, {}, 0, 0, 0, 0},
        {"no area allowed, far corner", &kFourFarCorner, 2, 0, 0.2, 0, false, 1, 0, {}, 0, 0, 0, 0},
    };
    for (const FourCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        s.setLimitLengthZ(c.lengthZ);
        s.setLimitAreaZ(c.areaZ);
        s.setLimitAngleZ(c.angleZ);
        s.setAcuteAngleLimit(c.acute);
        OwnedLine line(makeLine(*c.line, false));
        const Points before = pointsOf(line.get());
        Info results[2];
        bool admitted[2];
        for (int flag = 0; flag < 2; ++flag) {
            admitted[flag] = RectPolygonSimplifyTestAccess::fourUnit(s, line.get(), 1, flag == 1, results[flag]);
            EXPECT_TRUE(samePoints(before, pointsOf(line.get())));
        }
        // The bool argument changes neither the answer nor the record.
        EXPECT_EQ(admitted[0], admitted[1]);
        EXPECT_EQ(results[0].newPoint, results[1].newPoint);
        EXPECT_EQ(results[0].editKind, results[1].editKind);
        EXPECT_EQ(results[0].index0, results[1].index0);
        ASSERT_EQ(c.admitted, admitted[0]);
        const Info& r = results[0];
        if (!c.admitted) {
            EXPECT_EQ(0, r.editKind); // a refused unit leaves the record as it was
            continue;
        }
        EXPECT_EQ(c.forward, r.forward);
        EXPECT_EQ(c.index0, r.index0);
        EXPECT_EQ(c.index0 + 3, r.index3);
        EXPECT_NEAR(c.newPoint.getX(), r.newPoint.getX(), 1e-9);
        EXPECT_NEAR(c.newPoint.getY(), r.newPoint.getY(), 1e-9);
        EXPECT_EQ(c.kind, r.editKind);
        EXPECT_EQ(c.moveEnd, r.moveEnd);
        EXPECT_NEAR(c.area, r.changeArea, 1e-9);
        EXPECT_NEAR(c.middle, r.middleLength, 1e-9);
    }
}

TEST(RectFourUnitTest, StepPassAppliesTheRecord)
{
    struct PassCase {
        const char* name;
        const Points* line;
        double areaZ;
        Points expected;
    };
    const PassCase cases[] = {
        // P1 and P2 give way to the crossing of the legs' lines.
        {"crossing", &kFourSlanted, 20, {{0, 0}, {97.0 / 9.0, 0}, {13, 10}, {20, 10}, {20, 20}}},
        // The foot of P3 replaces the step; the then straight vertex goes.
        {"foot", &kFourParallel5, 10, {{0, 0}, {20, 0}, {20, 10}}},
        // P3 moves to the crossing with the next edge, P1 and P2 go.
        {"moved corner", &kFourParallel6, 10, {{0, 0}, {20, 0}, {20, 10}, {30, 10}}},
        {"nothing admitted", &kFourParallel6, 0, kFourParallel6},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        s.setLimitLengthZ(2);
        s.setLimitAreaZ(c.areaZ);
        LineString* line = makeLine(*c.line, false);
        EXPECT_TRUE(s.dealZShapeRect3(line, false));
        OwnedLine owner(line);
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(samePoints(c.expected, pointsOf(line)));
    }
}
