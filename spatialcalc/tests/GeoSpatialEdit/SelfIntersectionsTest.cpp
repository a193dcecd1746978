/*
 * Checks self-intersection search and removal against hand-worked shapes and against a plain
 * double loop over segment pairs. The double loop gives the expected first crossing, its two
 * segment indices and the full list of points, so both the results and their order are fixed. The
 * removal tests first pin the exact output for one crossing, then the inputs that leave nothing to
 * open, and last the line and polygon forms. Those forms run the copying call before the in-place
 * one, because the second changes the geometry that the first is compared with.
 */
#include <SpatialCalc/GeoSpatialEdit.h>

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialEdit E;
typedef SpatialCalc::GeoSpatialCaculation G;

// Expands to a single EXPECT_TRUE, so a message can still be streamed after it.
#define EXPECT_SAME(a, b) EXPECT_TRUE(samePoints(a, b))

TEST(SelfIntersectionTest, DetectsCrossingsAndTouches)
{
    struct Case {
        const char* name;
        Points line;
        // A touch counts as a crossing: the line that ends on (2, 0), inside its first segment,
        // expects true. The shared start and end of a closed ring do not count, and neither do two
        // neighbouring segments that fold back on each other, as in the three-point case.
        bool crosses;
    } cases[] = {
        {"closed square ring", squarePoints(0, 0, 4), false},
        {"figure eight ring", points({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}), true},
        {"open zigzag", points({{0, 0}, {1, 1}, {2, 0}, {3, 1}}), false},
        {"repeated middle point touches", points({{0, 0}, {1, 0}, {1, 0}, {1, 1}}), true},
        {"end touching an earlier segment", points({{0, 0}, {4, 0}, {4, 2}, {2, 0}}), true},
        {"collinear overlap", points({{0, 0}, {4, 0}, {4, 1}, {3, 0}, {1, 0}}), true},
        {"parallel but apart", points({{0, 0}, {4, 0}, {4, 1}, {0, 1}}), false},
        {"three points", points({{0, 0}, {2, 2}, {0, 0}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.crosses, E::ExistSelfIntersect(c.line)) << c.name;
        Owned<Geometries::LineString> line(GeometryFactory::createLineString(c.line));
        EXPECT_EQ(c.crosses, E::ExistSelfIntersect(line.get())) << c.name;
    }
    // The casts choose the overload, since a bare nullptr would fit more than one pointer type.
    EXPECT_FALSE(E::ExistSelfIntersect(static_cast<const Geometries::LineString*>(nullptr)));
    EXPECT_FALSE(E::ExistSelfIntersect(static_cast<const Geometries::Polygon*>(nullptr)));

    EXPECT_TRUE(E::SelfIntersectPoints(squarePoints(0, 0, 4)).empty());
    // Only the diagonals meet, at (1, 1). The closing segment from (0, 2) returns to the ring's
    // start, and that shared point is not listed.
    EXPECT_SAME(points({{1, 1}}), E::SelfIntersectPoints(points({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}})));

    // A polygon whose hole crosses itself.
    Owned<Geometries::Polygon> polygon = squarePolygon(-10, -10, 30);
    // The outer ring is shown to be free of crossings first, so the true result below can only
    // come from the hole.
    EXPECT_FALSE(E::ExistSelfIntersect(polygon.get()));
    polygon->addInteriorRing(GeometryFactory::createLinearRing(points({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}})),
                             true);
    EXPECT_TRUE(E::ExistSelfIntersect(polygon.get()));
}

// The all-pairs reference: the first crossing in increasing i, then j.
bool bruteFirst(const Points& p, int& fi, int& fj, Point& x)
{
    Points cut;
    // Written as i + 1 < size, because size() - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        // A segment of almost no length is passed over as the first of a pair, but it still takes
        // up an index. In (0,0), (1,0), (1,0), (1,1) segments 0 and 2 are therefore compared and
        // meet at (1, 0).
        if (std::fabs(p[i].getX() - p[i + 1].getX()) < ConstValue::ZERO
            && std::fabs(p[i].getY() - p[i + 1].getY()) < ConstValue::ZERO)
            continue;
        // Starts two further on, because segment i + 1 always shares the point p[i + 1].
        for (std::size_t j = i + 2; j + 1 < p.size(); ++j) {
            // The last segment of a closed ring ends where segment 0 starts. In a ring of five
            // points this leaves out the pair i = 0, j = 3.
            if (j == p.size() - 2 && p[j + 1] == p[i])
                continue;
            if (G::GetIntersectPoint(p[i], p[i + 1], p[j], p[j + 1], cut) && !cut.empty()) {
                fi = static_cast<int>(i);
                fj = static_cast<int>(j);
                // One pair can yield several points, and only the first is taken here; the full
                // list below takes them all.
                x = cut[0];
                return true;
            }
        }
    }
    return false;
}

// The all-pairs list of crossing points, in pair order.
Points bruteAll(const Points& p)
{
    Points all, cut;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        if (std::fabs(p[i].getX() - p[i + 1].getX()) < ConstValue::ZERO
            && std::fabs(p[i].getY() - p[i + 1].getY()) < ConstValue::ZERO)
            continue;
        for (std::size_t j = i + 2; j + 1 < p.size(); ++j)
            if (!(j == p.size() - 2 && p[j + 1] == p[i]) && G::GetIntersectPoint(p[i], p[i + 1], p[j], p[j + 1], cut))
                for (const Point& x : cut)
                    all.push_back(x);
    }
    return all;
}

TEST(SelfIntersectionTest, IndexedSearchKeepsTheAllPairsOrder)
{
    // Random walks cross themselves many times; the first crossing and the
    // full list must be those of the plain double loop.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    std::vector<Points> lines;
    for (int trial = 0; trial < 20; ++trial) {
        Points walk;
        Point at(0, 0);
        for (int k = 0; k < 150; ++k) {
            walk.push_back(at);
            // The added 0.2 makes the walk drift towards +x, with steps between -0.8 and 1.2.
            at = Point(at.getX() + step(random) + 0.2, at.getY() + step(random));
        }
        lines.push_back(walk);
    }
    // A zigzag of long segments across the whole extent (each would fill a
    // row of grid cells), and one whose first crossing comes late.
    Points zigzag, late;
    // Points two apart differ in y by at least 0.19, so this line never crosses itself and takes
    // the branch without a crossing below.
    for (int k = 0; k < 400; ++k)
        zigzag.push_back(Point(k % 2 ? 100.0 : 0.0, 0.1 * k + (k % 3) * 0.01));
    for (int k = 0; k < 300; ++k)
        late.push_back(Point(k, (k % 2) * 1.0));
    // The closing segment runs from (299, 1) down through y = 0 at x = 274.25, so the first pair
    // that meets is i = 275, j = 299.
    late.push_back(Point(150.5, -5));
    lines.push_back(zigzag);
    lines.push_back(late);
    for (std::size_t trial = 0; trial < lines.size(); ++trial) {
        const Points& walk = lines[trial];
        int bi = -1, bj = -1;
        Point bx;
        const bool crosses = bruteFirst(walk, bi, bj, bx);
        // Starts at 0, not -1, so that the -1 expected for a line without a crossing must have
        // been written by the call.
        int i = 0, j = 0;
        const Point x = E::FirstSelfIntersection(walk, i, j);
        EXPECT_EQ(crosses, E::ExistSelfIntersect(walk)) << trial;
        EXPECT_SAME(bruteAll(walk), E::SelfIntersectPoints(walk)) << trial;
        if (crosses) {
            EXPECT_EQ(bi, i) << trial;
            EXPECT_EQ(bj, j) << trial;
            EXPECT_EQ(bx, x) << trial;
        } else {
            EXPECT_EQ(-1, i);
            EXPECT_EQ(ConstValue::MAXVALUE, x.getX());
        }
    }
}

// The crossing at (1, 1) is opened by stopping short of it on the first segment and walking the
// loop backwards: (2, 0) now comes before (2, 2), then the line passes (1, 1) and goes on to (0,
// 2).
TEST(SelfIntersectionRemovalTest, OpensTheFirstCrossing)
{
    const Points line = points({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    // A step of 0.5 back along the diagonal is 0.5 / sqrt(2) = sqrt(0.125), about 0.354, on each
    // axis.
    const double h = std::sqrt(0.125);
    struct Case {
        double d;
        // The start is only about 1.414 from the crossing, so a distance of 5 does not fit, and
        // the point expected is halfway between them, (0.5, 0.5).
        Point e;
    } cases[] = {{0.5, Point(1 - h, 1 - h)}, {5, Point(0.5, 0.5)}};
    for (const Case& c : cases) {
        const Points out = E::RemoveSelfIntersect_P(line, c.d);
        ASSERT_EQ(6u, out.size()) << c.d;
        EXPECT_NEAR(c.e.getX(), out[1].getX(), 1e-12) << c.d;
        EXPECT_NEAR(c.e.getY(), out[1].getY(), 1e-12) << c.d;
        EXPECT_EQ(Point(0, 0), out[0]);
        EXPECT_EQ(Point(2, 0), out[2]);
        EXPECT_EQ(Point(2, 2), out[3]);
        EXPECT_EQ(Point(1, 1), out[4]);
        EXPECT_EQ(Point(0, 2), out[5]);
        EXPECT_FALSE(E::ExistSelfIntersect(out)) << c.d;
    }
}

TEST(SelfIntersectionRemovalTest, SmallAndDegenerateInputsEnd)
{
    // Three points come back as they are, without equal-point clean-up.
    const Points three = points({{0, 0}, {0, 0}, {1, 1}});
    EXPECT_SAME(three, E::RemoveSelfIntersect_P(three, 1));
    // A repeated point is cleaned first, so nothing is left to open.
    EXPECT_SAME(points({{0, 0}, {1, 0}, {1, 1}}),
                E::RemoveSelfIntersect_P(points({{0, 0}, {1, 0}, {1, 0}, {1, 1}}), 1));
    // Without an opening distance the line is only cleaned of equal points.
    const Points eight = points({{0, 0}, {2, 2}, {2, 2}, {2, 0}, {0, 2}});
    // The crossing at (1, 1) is still in the expected result; only the doubled (2, 2) is gone.
    EXPECT_SAME(points({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), E::RemoveSelfIntersect_P(eight, 0));
    EXPECT_SAME(points({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), E::RemoveSelfIntersect_P(eight, -1));
    // A crossing at the start of its segment cannot be opened: the passes end.
    const Points startCross = points({{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, -1}});
    EXPECT_FALSE(E::RemoveSelfIntersect_P(startCross, 0.1).empty());
    EXPECT_TRUE(E::RemoveSelfIntersect_P(static_cast<const Geometries::LineString*>(nullptr), 1).empty());
}

TEST(SelfIntersectionRemovalTest, GeometryFormsCleanEveryRing)
{
    Owned<Geometries::LineString> line = SpatialCalcTest::line({{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 6}});
    Owned<Geometries::LineString> copy(E::RemoveSelfIntersect_N(line.get(), 0.5));
    // The source must still cross itself, which shows that the copying form left it alone.
    EXPECT_TRUE(E::ExistSelfIntersect(line.get()));
    EXPECT_FALSE(E::ExistSelfIntersect(copy.get()));
    Geometries::LineString* raw = line.get();
    E::RemoveSelfIntersect(raw, 0.5);
    // Read through the owner and not through raw, so the object itself must have been changed in
    // place.
    EXPECT_SAME(copy->getPoints(), line->getPoints());

    Owned<Geometries::Polygon> polygon = squarePolygon(-10, -10, 30);
    polygon->addInteriorRing(GeometryFactory::createLinearRing(points({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}})),
                             true);
    Owned<Geometries::Polygon> cleaned(E::RemoveSelfIntersect_N(polygon.get(), 0.2));
    ASSERT_NE(nullptr, cleaned);
    EXPECT_FALSE(E::ExistSelfIntersect(cleaned.get()));
    // An outer ring without a crossing has to come through with the same points while the hole is
    // repaired.
    EXPECT_SAME(polygon->getExteriorRing()->getPoints(), cleaned->getExteriorRing()->getPoints());
    Geometries::Polygon* inPlace = polygon.get();
    E::RemoveSelfIntersect(inPlace, 0.2);
    EXPECT_SAME(cleaned->getInteriorRing(0)->getPoints(), polygon->getInteriorRing(0)->getPoints());
    // A null polygon gives a null result, whereas the point-list form above gives an empty list
    // for a null line.
    EXPECT_EQ(nullptr, E::RemoveSelfIntersect_N(static_cast<const Geometries::Polygon*>(nullptr), 1));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
