/*
 * Tests the scarp symbol, which draws long and short teeth, prick marks, end teeth and dots along
 * one line or a pair of lines. A scarp gets its parameters from a numbered style or from single
 * setters, then its lines and scale, and symbolizeScarpLines turns them into two-vertex lines and
 * polygons that it owns. The helpers split those results by kind and keep their order, and many
 * checks rely on that order to tell the kinds of teeth apart. The closing tests cover intervals
 * that give no usable count, and what cloning, assignment and reset keep or drop.
 */
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>

#include "support/OrnamentFixtures.h"

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;
using Vel::OrnamentTest::makeLine;
using Vel::OrnamentTest::OwnedLine;

namespace {

// Any two-vertex line of the result: base is its first vertex, on the scarp line for a tooth or on
// the tooth for a prick mark, and end is its tip.
struct Tooth {
    Point base, end;
};

// The results split by kind: two-vertex lines and dots.
struct Drawn {
    std::vector<Tooth> lines;
    // Points into the scarp's own results, so these hold just as long as the scarp keeps them.
    // After runStyle the scarp is gone, and only the number of dots may be used.
    std::vector<const Polygon*> dots;
};

// Lines are copied by value, in the order in which the scarp made them. EXPECT is used because
// ASSERT cannot return from a function with a result.
Drawn drawn(ScarpGeneration& scarp)
{
    Drawn out;
    for (Geometries::Geometry* g : scarp.getScarpSymbolize()) {
        if (g->getGeometryType() == Geometries::GeometryType_LineString) {
            const auto* line = static_cast<const LineString*>(g);
            EXPECT_EQ(line->getPointsCount(), 2u);
            out.lines.push_back({line->getStart(), line->getEnd()});
        } else {
            EXPECT_EQ(g->getGeometryType(), Geometries::GeometryType_Polygon);
            out.dots.push_back(static_cast<const Polygon*>(g));
        }
    }
    return out;
}

// Positive when p lies left of the direction a to b. For a (0,0), b (0,-3), p (0.5,-1) it is 0 -
// (-3 * 0.5) = 1.5: going down, left is towards +x.
double cross(const Point& a, const Point& b, const Point& p)
{
    return (b.getX() - a.getX()) * (p.getY() - a.getY()) - (b.getY() - a.getY()) * (p.getX() - a.getX());
}

// Checks direction as well as place: a tooth drawn from tip to base fails.
void expectTooth(const Tooth& t, double bx, double by, double ex, double ey)
{
    EXPECT_NEAR(t.base.getX(), bx, 1e-6);
    EXPECT_NEAR(t.base.getY(), by, 1e-6);
    EXPECT_NEAR(t.end.getX(), ex, 1e-6);
    EXPECT_NEAR(t.end.getY(), ey, 1e-6);
}

// One line scarp of the given style on the line.
Drawn runStyle(const LineString* line, int type, bool isMapScale, double mapScale)
{
    ScarpGeneration scarp(type);
    // The setter takes a line that is not const. The caller's line is used directly, so it must
    // live through the run.
    scarp.setUpLineString(const_cast<LineString*>(line));
    scarp.setIsMapScale(isMapScale);
    scarp.setMapScale(mapScale);
    scarp.symbolizeScarpLines();
    return drawn(scarp);
}

} // namespace

TEST(ScarpGeneration, StyleTenStandsSixTeethOnTheRightAndScalesWithTheMap)
{
    struct Case {
        const char* what;
        double length;
        bool isMapScale;
        double mapScale;
        double spacing, tooth;
    };
    // A length of 11 holds five whole intervals of 2, which makes six teeth at 0 to 10 with 1 left
    // over. At scale 10000 lengths grow by 10000 / 1000 = 10, so a line of 110 has the same six,
    // 20 apart and 7.5 long. The scale counts just when the flag is set and it is not 0.
    const std::vector<Case> cases = {
        {"unscaled", 11, false, 0, 2, 0.75},
        {"map scale 10000", 110, true, 10000, 20, 7.5},
        {"flag false: unscaled", 11, false, 10000, 2, 0.75},
        {"map scale 0: unscaled", 11, true, 0, 2, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = makeLine({{0, 0}, {c.length, 0}});
        const Drawn d = runStyle(line.get(), 10, c.isMapScale, c.mapScale);
        ASSERT_EQ(d.lines.size(), 6u);
        EXPECT_TRUE(d.dots.empty());
        // The line runs towards +x, so its right side is at negative y.
        for (std::size_t i = 0; i < 6; ++i)
            expectTooth(d.lines[i], i * c.spacing, 0, i * c.spacing, -c.tooth);
    }
}

TEST(ScarpGeneration, ToothCases)
{
    // A case is a function because the setups differ too much for a table of values. A failed
    // ASSERT leaves just its own function, and the loop goes on with the next case.
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"ShortLineOffset above rem drops the last short tooth",
         [] {
             auto line = makeLine({{0, 0}, {11, 0}});  // I 2: n 5, rem 1
             for (double offset : {0.5, 1.0, 1.5}) {
                 ScarpGeneration s;
                 s.setUpLineString(line.get());
                 s.setFlag(1);
                 s.setLongLineInterval(2);
                 s.setLongLineSymbolLength(1);
                 s.setShortLineSymbolLength(0.5);
                 s.setShortLineOffset(offset);
                 s.symbolizeScarpLines();
                 const Drawn d = drawn(s);
                 // The sixth short tooth would stand at offset + 10. For 0.5 and 1.0 that is at
                 // most 11, the end of the line, and it is kept. For 1.5 it is 11.5, past the end,
                 // so five remain.
                 const std::size_t shorts = offset > 1.0 ? 5 : 6;
                 // The six long teeth come first in the results and the short ones follow, which
                 // is why the short ones are read from index 6.
                 ASSERT_EQ(d.lines.size(), 6 + shorts) << offset;
                 for (std::size_t i = 0; i < shorts; ++i)
                     expectTooth(d.lines[6 + i], offset + 2.0 * i, 0, offset + 2.0 * i, -0.5);
             }
         }},
        {"a base on an interior vertex stands on the right of the segment ending there",
         [] {
             auto line = makeLine({{0, 0}, {2, 0}, {2, 4}});  // teeth at 0, 2, 4, 6
             const Drawn d = runStyle(line.get(), 10, false, 0);
             ASSERT_EQ(d.lines.size(), 4u);
             // The base at distance 2 is the corner. It uses the segment towards +x, whose right
             // is -y. The next base, at distance 4, is on the segment towards +y, whose right is
             // +x.
             expectTooth(d.lines[1], 2, 0, 2, -0.75);
             expectTooth(d.lines[2], 2, 2, 2.75, 2);
             expectTooth(d.lines[3], 2, 4, 2.75, 4);
         }},
        {"opposite drawing directions pair points from the same end",
         [] {
             auto up = makeLine({{0, 0}, {10, 0}});
             // Drawn from right to left, against the up line. The points must still pair at equal
             // x, or the joining lines would cross between the two.
             auto down = makeLine({{10, -4}, {0, -4}});
             for (double length : {0.0, 1.0}) {
                 ScarpGeneration s(12);
                 s.setUpLineString(up.get());
                 s.setDownLineString(down.get());
                 s.setLongLineSymbolLength(length);
                 s.symbolizeScarpLines();
                 const Drawn d = drawn(s);
                 ASSERT_EQ(d.lines.size(), 6u);
                 // Length 0 joins the two lines; otherwise the tooth runs towards the down line.
                 for (std::size_t i = 0; i < 6; ++i)
                     expectTooth(d.lines[i], 2.0 * i, 0, 2.0 * i, length == 0.0 ? -4 : -length);
             }
             // The pairing must not reverse the caller's line itself.
             EXPECT_TRUE(down->getStart() == Point(10, -4));
         }},
        {"opposite teeth face each other with mode 0 and turn away with 1, without prick marks",
         [] {
             auto up = makeLine({{0, 0}, {10, 0}});
             auto down = makeLine({{0, -4}, {10, -4}});
             for (int mode : {0, 1}) {
                 ScarpGeneration s;
                 s.setUpLineString(up.get());
                 s.setDownLineString(down.get());
                 s.setFlag(2);
                 s.setOppositeDirection(true);
                 s.setOppositeMode(mode);
                 s.setLongLineInterval(2);
                 s.setLongLineSymbolLength(1);
                 // Prick values are set on purpose: the count of 12 below, six teeth for each
                 // line, shows that no marks are drawn for opposite teeth.
                 s.setLongLineSymbolPrickInterval(0.25);
                 s.setLongLineSymbolPrickLength(0.2);
                 s.symbolizeScarpLines();
                 const Drawn d = drawn(s);
                 ASSERT_EQ(d.lines.size(), 12u) << mode;
                 // The down line lies at y -4 below the up line, so facing teeth go up from it to
                 // -3 and down from the up line to -1. Mode 1 flips both signs.
                 const double toward = mode == 0 ? 1 : -1;
                 for (std::size_t i = 0; i < 6; ++i) {
                     // The down line's teeth come before those of the up line.
                     expectTooth(d.lines[i], 2.0 * i, -4, 2.0 * i, -4 + toward);
                     expectTooth(d.lines[6 + i], 2.0 * i, 0, 2.0 * i, -toward);
                 }
             }
         }},
        {"style 5 turns long and short teeth of both lines away from each other",
         [] {
             auto up = makeLine({{0, 0}, {12, 0}});
             auto down = makeLine({{0, -4}, {12, -4}});
             // The style brings an interval of 4, tooth lengths 1.5 and 0.75 and a short offset of
             // 2. A length of 12 holds three whole intervals, so a line has four long teeth. The
             // fourth short one would stand at 14, past the end, which leaves three.
             ScarpGeneration s(5);
             s.setUpLineString(up.get());
             s.setDownLineString(down.get());
             s.symbolizeScarpLines();
             const Drawn d = drawn(s);
             ASSERT_EQ(d.lines.size(), 14u);  // 4 + 4 long, 3 + 3 short (offset 2 > rem 0)
             for (std::size_t i = 0; i < 4; ++i) {
                 expectTooth(d.lines[i], 4.0 * i, -4, 4.0 * i, -5.5);
                 expectTooth(d.lines[4 + i], 4.0 * i, 0, 4.0 * i, 1.5);
             }
             for (std::size_t i = 0; i < 3; ++i) {
                 // The order turns round for the short teeth: those of the up line come first,
                 // while for the long teeth the down line comes first.
                 expectTooth(d.lines[8 + i], 2 + 4.0 * i, 0, 2 + 4.0 * i, 0.75);
                 expectTooth(d.lines[11 + i], 2 + 4.0 * i, -4, 2 + 4.0 * i, -4.75);
             }
         }},
        {"end teeth of facing lines: up start, down start, up end, down end, towards each other",
         [] {
             auto up = makeLine({{0, 0}, {10, 0}});
             auto down = makeLine({{10, -4}, {0, -4}});
             ScarpGeneration s;
             s.setUpLineString(up.get());
             s.setDownLineString(down.get());
             s.setFlag(2);
             s.setOppositeDirection(true);
             s.setMode(3);
             // An interval as long as the line gives two long teeth on each line. They fill
             // indices 0 to 3, and the end teeth follow from index 4.
             s.setLongLineInterval(10);
             s.setLongLineSymbolLength(1);
             s.symbolizeScarpLines();
             const Drawn d = drawn(s);
             ASSERT_EQ(d.lines.size(), 8u);
             expectTooth(d.lines[4], 0, 0, 0, -1);
             // The down line was drawn from x 10 to x 0, yet its start tooth is at x 0: start and
             // end follow the up line.
             expectTooth(d.lines[5], 0, -4, 0, -3);
             expectTooth(d.lines[6], 10, 0, 10, -1);
             expectTooth(d.lines[7], 10, -4, 10, -3);
         }},
        {"short length 0 with a centre distance gives dots only",
         [] {
             auto line = makeLine({{0, 0}, {10, 0}});
             ScarpGeneration s;
             s.setUpLineString(line.get());
             s.setFlag(1);
             s.setLongLineInterval(2);
             s.setLongLineSymbolLength(1);
             s.setShortLineOffset(1);
             // The short tooth length stays unset, so no short tooth is drawn, but its places
             // still carry the dots, 0.5 to the right of the line.
             s.setCenterToShortExtremityLength(0.5);
             s.setRadius(0.2);
             s.setPointCount(18);
             s.symbolizeScarpLines();
             const Drawn d = drawn(s);
             EXPECT_EQ(d.lines.size(), 6u);  // the long teeth alone
             // With offset 1 and interval 2 the places are 1, 3, 5, 7 and 9. A sixth at 11 would
             // lie past the end.
             ASSERT_EQ(d.dots.size(), 5u);
             for (std::size_t i = 0; i < d.dots.size(); ++i) {
                 const auto* ring = d.dots[i]->getExteriorRing();
                 // 18 points round the circle and a repeat of the first to close the ring.
                 ASSERT_EQ(ring->getPointsCount(), 19u);
                 EXPECT_TRUE(ring->getStart() == ring->getEnd());
                 double x = 0, y = 0;
                 for (std::size_t k = 0; k < 18; ++k) {
                     // The mean leaves out the closing vertex. Counting the start twice would pull
                     // the centre towards it.
                     x += ring->getPoint(k).getX() / 18;
                     y += ring->getPoint(k).getY() / 18;
                     EXPECT_NEAR(std::hypot(ring->getPoint(k).getX() - (1 + 2.0 * i), ring->getPoint(k).getY() + 0.5),
                         0.2, 1e-9);
                 }
                 EXPECT_NEAR(x, 1 + 2.0 * i, 1e-9);
                 EXPECT_NEAR(y, -0.5, 1e-9);
             }
         }},
        {"mode 3 adds two end teeth, mode 4 two oblique teeth",
         [] {
             auto line = makeLine({{0, 0}, {10, 0}});
             for (int mode : {3, 4}) {
                 ScarpGeneration s(10);
                 s.setUpLineString(line.get());
                 s.setMode(mode);
                 s.setPointAngle(0.785);
                 s.setStartToPosition(1.25);
                 s.symbolizeScarpLines();
                 const Drawn d = drawn(s);
                 // The six teeth of the style come first, then the two extra ones at the ends.
                 ASSERT_EQ(d.lines.size(), 8u) << mode;
                 if (mode == 3) {
                     // End teeth of mode 3 take the long tooth length of the style, 0.75. The
                     // oblique teeth of mode 4 take StartToPosition, 1.25, and turn by the point
                     // angle.
                     expectTooth(d.lines[6], 0, 0, 0, -0.75);
                     expectTooth(d.lines[7], 10, 0, 10, -0.75);
                 } else {
                     for (std::size_t k : {6u, 7u}) {
                         const Tooth& t = d.lines[k];
                         EXPECT_NEAR(std::hypot(t.end.getX() - t.base.getX(), t.end.getY() - t.base.getY()), 1.25, 1e-9);
                     }
                     // Start: along 0 + (0.785 + 1.57) + 1.57; end: along pi + 0.785 + 1.57.
                     const double a = 0.785 + 1.57;
                     // The angle has to be built with 1.57 and not with pi/2. The two differ by
                     // about 0.0008, which over a length of 1.25 moves the end by about 0.001, far
                     // more than the tolerance of 1e-6.
                     expectTooth(d.lines[6], 0, 0, 1.25 * std::cos(a + 1.57), 1.25 * std::sin(a + 1.57));
                     expectTooth(d.lines[7], 10, 0, 10 + 1.25 * std::cos(M_PI + a), 1.25 * std::sin(M_PI + a));
                 }
             }
         }},
        {"prick marks: two on a tooth of 3, three on one of 3.5, on the tooth's left",
         [] {
             auto line = makeLine({{0, 0}, {10, 0}});
             for (double length : {3.0, 3.5}) {
                 ScarpGeneration s;
                 s.setUpLineString(line.get());
                 s.setFlag(1);
                 s.setLongLineInterval(10);  // two teeth
                 s.setLongLineSymbolLength(length);
                 s.setLongLineSymbolPrickInterval(1);
                 s.setLongLineSymbolPrickLength(0.5);
                 s.symbolizeScarpLines();
                 const Drawn d = drawn(s);
                 // Marks stand at whole prick intervals from the base. On a tooth of 3 the third
                 // would fall on the tip itself and is left out. A tooth of 3.5 has room for those
                 // at 1, 2 and 3.
                 const std::size_t marks = length == 3.0 ? 2 : 3;
                 ASSERT_EQ(d.lines.size(), 2 + 2 * marks) << length;
                 for (std::size_t k = 2; k < d.lines.size(); ++k) {
                     // The two teeth come first, then the marks of the first tooth, then those of
                     // the second. With three marks per tooth, k = 5 gives (5 - 2) / 3 = 1, the
                     // second tooth.
                     const Tooth& tooth = d.lines[(k - 2) / marks];
                     const Tooth& mark = d.lines[k];
                     // The mark must end on the left of the tooth, seen from its base to its tip.
                     EXPECT_GT(cross(tooth.base, tooth.end, mark.end), 0);
                     EXPECT_NEAR(std::hypot(mark.end.getX() - mark.base.getX(), mark.end.getY() - mark.base.getY()), 0.5, 1e-9);
                     // The marks count from the base downwards: -1, -2 and, on the longer tooth,
                     // -3.
                     EXPECT_NEAR(mark.base.getY(), -double((k - 2) % marks + 1), 1e-9);
                 }
             }
         }},
        {"a line shorter than one interval gets one long tooth",
         [] {
             auto line = makeLine({{0, 0}, {1.5, 0}});
             const Drawn d = runStyle(line.get(), 10, false, 0);
             // 1.5 / 2 holds no whole interval, and the count plus one still leaves the tooth at
             // the start.
             ASSERT_EQ(d.lines.size(), 1u);
             expectTooth(d.lines[0], 0, 0, 0, -0.75);
         }},
        {"flag 1 with both lines uses the up line, with none draws nothing",
         [] {
             auto up = makeLine({{0, 0}, {4, 0}});
             // Ten times as long as the up line, so a run on the wrong line would give 21 teeth
             // instead of 3.
             auto down = makeLine({{0, 9}, {40, 9}});
             ScarpGeneration both(10);
             both.setUpLineString(up.get());
             both.setDownLineString(down.get());
             both.symbolizeScarpLines();
             EXPECT_EQ(drawn(both).lines.size(), 3u);
             ScarpGeneration none(10);
             // Mode 3 asks for end teeth, to show that these too are left out when there is no
             // line.
             none.setMode(3);
             none.symbolizeScarpLines();
             EXPECT_TRUE(none.getScarpSymbolize().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

// Tooth counts of a quotient that is not finite or beyond 32 bits used to be
// converted to an integer all the same (undefined behaviour): such scarps get
// no long and no short teeth, and their end teeth still.
TEST(ScarpGeneration, IntervalsWithoutAWholeCountGiveEndTeethOnly)
{
    auto up = makeLine({{0, 0}, {10, 0}});
    auto down = makeLine({{0, -4}, {10, -4}});
    // Over a length of 10 these give an infinite quotient, -5, about 1e301, 1e10 and NaN. None is
    // a count from zero up that fits in 32 bits.
    for (double interval : {0.0, -2.0, 1e-300, 1e-9, std::nan("")}) {
        for (int flag : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << "interval " << interval << " flag " << flag);
            ScarpGeneration s;
            s.setUpLineString(up.get());
            if (flag == 2)
                s.setDownLineString(down.get());
            s.setFlag(flag);
            s.setMode(3);
            s.setLongLineInterval(interval);
            s.setLongLineSymbolLength(1);
            s.setShortLineSymbolLength(0.5);
            s.symbolizeScarpLines();
            const Drawn d = drawn(s);
            // Two also for flag 2: opposite teeth are not switched on, so the down line gets no
            // end teeth of its own.
            ASSERT_EQ(d.lines.size(), 2u);
            expectTooth(d.lines[0], 0, 0, 0, -1);
            expectTooth(d.lines[1], 10, 0, 10, -1);
        }
    }
}

TEST(ScarpGeneration, CloneRunsAlikeAndResetZeroesTheParameters)
{
    auto up = makeLine({{0, 0}, {7, 1}, {13, -2}});
    auto down = makeLine({{0, -5}, {14, -6}});
    ScarpGeneration original(4);
    // Lines with bends and slopes, and a scale of 500 that halves the parameters, so that the
    // comparison covers more than round numbers.
    original.setUpLineString(up.get());
    original.setDownLineString(down.get());
    original.setLongLineStartOffset(0.5);
    original.setLongLineSymbolPrickInterval(0.3);
    original.setLongLineSymbolPrickLength(0.1);
    original.setMode(3);
    original.setIsMapScale(true);
    original.setMapScale(500);
    original.setSymbolName("scarp");
    // Cloned before the first run, so both scarps start from the same parameters and neither has
    // results.
    ScarpGeneration* clone = original.clone();
    // The name is not carried over to the clone.
    EXPECT_EQ(clone->getSymbolName(), "");
    original.symbolizeScarpLines();
    clone->symbolizeScarpLines();
    const Drawn a = drawn(original);
    const Drawn b = drawn(*clone);
    ASSERT_EQ(a.lines.size(), b.lines.size());
    ASSERT_EQ(a.dots.size(), b.dots.size());
    // Keeps the comparison below from passing on empty or nearly empty results, and makes sure
    // that this style draws dots.
    EXPECT_GT(a.lines.size(), 6u);
    EXPECT_GT(a.dots.size(), 0u);
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        // Compared without a tolerance, since the same parameters go through the same arithmetic.
        EXPECT_TRUE(a.lines[i].base == b.lines[i].base);
        EXPECT_TRUE(a.lines[i].end == b.lines[i].end);
    }
    // A copy shares no results; assignment releases the target's own first.
    ScarpGeneration copy(*clone);
    EXPECT_TRUE(copy.getScarpSymbolize().empty());
    ScarpGeneration assigned(10);
    assigned.setUpLineString(up.get());
    assigned.symbolizeScarpLines();
    // The target needs results of its own here, or the check after the assignment would prove
    // nothing about their release.
    ASSERT_FALSE(assigned.getScarpSymbolize().empty());
    assigned = *clone;
    EXPECT_TRUE(assigned.getScarpSymbolize().empty());
    EXPECT_EQ(assigned.getScarpSymbolType(), 4);
    EXPECT_EQ(assigned.getLongLineStartOffset(), clone->getLongLineStartOffset());
    ScarpGeneration::destroy(clone);
    // destroy takes the pointer by reference and sets it to null.
    EXPECT_EQ(clone, nullptr);

    // Clears the results and zeroes the numeric parameters, and with them the flag, the modes and
    // the opposite direction. The lines, the style number, the map scale flag and the name stay. A
    // scarp has to be given its parameters again before the next run, as the kept style number
    // does not bring them back.
    original.reset();
    EXPECT_TRUE(original.getScarpSymbolize().empty());
    for (double v : {original.getLongLineStartOffset(), original.getLongLineEndOffset(), original.getLongLineInterval(),
             original.getShortLineOffset(), original.getLongLineSymbolPrickInterval(),
             original.getLongLineSymbolPrickLength(), original.getLongLineSymbolLength(),
             original.getShortLineSymbolLength(), original.getRadius(), original.getPointAngle(),
             original.getStartToPosition(), original.getCenterToShortExtremityLength(), original.getMapScale()})
        EXPECT_EQ(v, 0.0);
    for (int v : {original.getPointCount(), original.getFlag(), original.getMode(), original.getOppositeMode()})
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(original.getOppositeDirection());
    EXPECT_EQ(original.getUpLineString(), up.get());
    EXPECT_EQ(original.getDownLineString(), down.get());
    EXPECT_EQ(original.getScarpSymbolType(), 4);
    // The flag stays set while the scale is now 0, and with a scale of 0 the lengths are taken
    // unscaled.
    EXPECT_TRUE(original.getIsMapScale());
    EXPECT_EQ(original.getSymbolName(), "scarp");
}

TEST(ScarpGeneration, KindsOfTheClass)
{
    ScarpGeneration* s = ScarpGeneration::create();
    EXPECT_EQ(s->getFeatureLineSymbolType(), FeatureLineSymbolType_ScarpSimple);
    // Through a base pointer the answer is Unknown: the call follows the static type and is not
    // dispatched to the scarp. Code holding a base pointer cannot learn the kind of symbol from
    // it.
    EXPECT_EQ(static_cast<FeatureLineSymbol*>(s)->getFeatureLineSymbolType(), FeatureLineSymbolType_Unknown);
    ScarpGeneration::destroy(s);
}
