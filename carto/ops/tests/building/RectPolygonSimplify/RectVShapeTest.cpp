#include "RectTestSupport.h"

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;
using Vel::CartoKernel::RectPolygonSimplifyTestAccess;

namespace {

// A 100 x 50 rectangle whose top edge carries a needle: from Pp (59.21, 50)
// up to the tip V (50, 53.9) and back down to Pn (50.89, 50), so the arms
// are 10 and 4 long.
Points rectSpikeRing()
{
    const double h = 3.9;
    return {{0, 0}, {100, 0}, {100, 50}, {50 + std::sqrt(100 - h * h), 50}, {50, 50 + h},
        {50 + std::sqrt(16 - h * h), 50}, {0, 50}};
}

bool rectHasPoint(const Points& points, const Point& p)
{
    for (const Point& q : points)
        if (std::fabs(q.getX() - p.getX()) < 1e-9 && std::fabs(q.getY() - p.getY()) < 1e-9)
            return true;
    return false;
}

} // namespace

TEST(RectVShapeTest, DefaultsChangeNothing)
{
    RectPolygonSimplify s;
    s.setAcuteAngleLimit(1.0);
    LineString* line = makeLine(rectSpikeRing(), true);
    const Points before = pointsOf(line);
    EXPECT_TRUE(s.dealVShape(line));
    EXPECT_TRUE(s.dealFVShape(line));
    OwnedLine owner(line);
    EXPECT_TRUE(samePoints(before, pointsOf(line)));
    s.setLimitLengthRateAcute(0.3);
    EXPECT_FALSE(s.dealVShape(line));
}

TEST(RectVShapeTest, SpikeCutOrRemoved)
{
    const Points ring = rectSpikeRing();
    const Point tip = ring[4];
    const Point longEnd = ring[3];
    struct SpikeCase {
        const char* name;
        double rate;
        double acuteArea;
        int points;      // of the ring afterwards, closing point included
        bool cutPoint;   // the tip replaced by the point 4 from it on the longer arm
    };
    const SpikeCase cases[] = {
        {"rate 0: cut at the shorter arm's length", 0.0, 100, 8, true},
        // The arms' feet, now on the straight top edge, go in the next scan.
        {"rate 0.3: the whole vertex goes", 0.3, 100, 5, false},
        {"rate 0.3, triangle too large: kept", 0.3, 10, 8, false},
    };
    for (const SpikeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        s.setAcuteAngleLimit(1.0);
        s.setAcuteArea(c.acuteArea);
        s.setLimitLengthRateAcute(c.rate);
        LineString* line = makeLine(ring, true);
        EXPECT_TRUE(s.dealVShape(line));
        OwnedLine owner(line);
        const Points after = pointsOf(line);
        EXPECT_EQ(c.points, static_cast<int>(after.size()));
        EXPECT_TRUE(line->isClosed());
        const Point cut(tip.getX() + 0.4 * (longEnd.getX() - tip.getX()), tip.getY() + 0.4 * (longEnd.getY() - tip.getY()));
        EXPECT_EQ(c.cutPoint, rectHasPoint(after, cut));
        EXPECT_EQ(c.points == 8 && !c.cutPoint, rectHasPoint(after, tip));
    }
}

TEST(RectVShapeTest, ThirdFlatRunUsesHalfTheShare)
{
    // A flat vertex of triangle area 5 on a ring of about 1005: the first
    // two runs (limit 4) pass it by; the third (limit 8) takes it only when
    // half of AcuteAreaPercent still covers it.
    const Points ring{{0, 0}, {100, 0}, {100, 10}, {60, 10}, {50, 10.5}, {40, 10}, {0, 10}};
    for (const double share : {0.008, 0.016}) {
        SCOPED_TRACE(share);
        RectPolygonSimplify s;
        s.setFlattenAngleArea(4);
        s.setFlattenAngleAreaMin(8);
        s.setAcuteAreaPercent(share);
        LineString* line = makeLine(ring, true);
        EXPECT_TRUE(s.dealFVShape(line));
        OwnedLine owner(line);
        EXPECT_EQ(share > 0.01, !rectHasPoint(pointsOf(line), {50, 10.5}));
        EXPECT_EQ(share > 0.01 ? 5u : 8u, pointsOf(line).size());
    }
}

TEST(RectVShapeTest, SpikeRepairCollapsesNeedleAndCorner)
{
    // The needle A (20, 50) between B (60, 50) and the new corner C (30, 51).
    const Points ring{{0, 0}, {100, 0}, {100, 50}, {60, 50}, {20, 50}, {30, 51}, {0, 60}};
    RectPolygonSimplify s;
    s.setAcuteArea(10);
    LineString* line = makeLine(ring, true);
    RectPolygonSimplifyTestAccess::micro(s, line, 4, 4, true, areaOf(line));
    OwnedLine owner(line);
    const Points after = pointsOf(line);
    const double dac = std::sqrt(101.0);
    const Point q(20 + dac, 50);
    EXPECT_TRUE(samePoints({q}, {after[4]}));
    EXPECT_TRUE(samePoints({q}, {after[5]}));
    // Too large a triangle for AcuteArea: nothing moves.
    s.setAcuteArea(1);
    LineString* kept = makeLine(ring, true);
    RectPolygonSimplifyTestAccess::micro(s, kept, 4, 4, true, areaOf(kept));
    OwnedLine keptOwner(kept);
    EXPECT_TRUE(samePoints(pointsOf(OwnedLine(makeLine(ring, true)).get()), pointsOf(kept)));
}

TEST(RectVShapeTest, EndlessSpikeCutsStopAtTheBound)
{
    // Spike cuts with a positive rate rescan after every cut; on a needle
    // 1000 long whose every cut leaves another spike the pass stops at its
    // bound with the line closed and the reason left.
    const Points ring{{0, 0}, {2000, 0}, {2000, 10}, {1000, 10}, {0, 10.5}, {999, 10}};
    RectPolygonSimplify s;
    s.setAcuteAngleLimit(1.6);
    s.setAcuteArea(1e6);
    s.setAcuteAreaPercent(1.0);
    s.setLimitLengthRateAcute(0.9);
    Vel::StoreCore::LastError::clear();
    LineString* line = makeLine(ring, true);
    EXPECT_TRUE(s.dealVShape(line));
    OwnedLine owner(line);
    ASSERT_NE(nullptr, line);
    EXPECT_TRUE(line->isClosed());
    EXPECT_NE(std::string::npos, Vel::StoreCore::LastError::text().find("spike pass did not settle"));
    // A pass that settles leaves no reason.
    Vel::StoreCore::LastError::clear();
    s.setAcuteAngleLimit(1.0);
    s.setLimitLengthRateAcute(0.3);
    LineString* settled = makeLine(rectSpikeRing(), true);
    EXPECT_TRUE(s.dealVShape(settled));
    OwnedLine settledOwner(settled);
    EXPECT_FALSE(Vel::StoreCore::LastError::has());
}
