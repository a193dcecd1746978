/*
 * Checks the path builders in two ways: by stroking the built path and sampling pixels, and by
 * reading back the operations cairo recorded. The builders append to the context's current path,
 * so a test that builds several shapes on one context clears the path between them or lets
 * painting use it up. Further tests follow state that outlasts a call, namely the fill rule, the
 * transformation and the antialias mode, and turn finished paths back into geometries. Most
 * coordinates of stroked shapes end in .5, which puts a 1-pixel line exactly on one row or column
 * of pixels.
 */
#include "../PaintTestSupport.h"

#include <GraphicsKit/Values/Extent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace PaintCheck;
using namespace GeometryFixture;
using Vel::Mathematics::Matrix3T;

namespace {

class PathsTest : public PaintFixture {};

// One table row: a builder call, its expected answer and the pixels to sample after stroking.
struct PathsRenderCase {
    const char* name;
    // Builds the path on the context and answers what the builder answered.
    std::function<bool(Context_Vel*)> build;
    // False means the builder refused its input; the path is stroked all the same to show that
    // nothing was left behind.
    bool appended;
    // Pixel positions in image coordinates, after any translation the build function applied.
    std::vector<std::pair<int, int>> on;
    std::vector<std::pair<int, int>> off;
};

// Turns each list of coordinates into one part. The parts are handed over with true and no pointer
// to them is kept, so nothing is freed here.
Owned<MultiLineString> pathsMultiLine(std::initializer_list<XY> parts)
{
    Owned<MultiLineString> multi(GeometryFactory::createMultiLineString());
    for (const XY& part : parts)
        multi->addLineString(GeometryFactory::createLineString(points(part)), true);
    return multi;
}

} // namespace

// Stroked 1 pixel wide: ink where the shape runs, none where it does not.
TEST_F(PathsTest, BuildersAppendTheShapesOfTheirGeometries)
{
    const std::vector<PathsRenderCase> cases = {
        {"polyline parts of 3, 1 and 2 points: two sub-paths, no joining line",
         [](Context_Vel* c) {
             // Pixel (20, 30) lies between the lone point and the third part, so ink there would
             // reveal a line joining the two.
             auto multi = pathsMultiLine({{{2.5, 2.5}, {20.5, 2.5}, {20.5, 10.5}}, {{30.5, 30.5}}, {{2.5, 30.5}, {12.5, 30.5}}});
             return DoDrawObject::makePolylinePath(c, multi.get());
         },
         true,
         {{10, 2}, {20, 6}, {7, 30}},
         {{16, 20}, {30, 30}, {20, 30}}},
        {"a polyline of one point appends nothing",
         [](Context_Vel* c) { return DoDrawObject::makePolylinePath(c, line({{5, 5}}).get()); },
         false,
         {},
         {{5, 5}}},
        {"arc from (10, 0) to (0, 10) about the origin, left open",
         [](Context_Vel* c) {
             // The shift puts the centre in the middle of pixel (5, 5). Pixel (12, 12) is then 7
             // right and 7 down of it, 9.9 away and so on the arc of radius 10, while (10, 5) and
             // (5, 10) lie on the radii that an arc must not draw.
             DoDrawObject::translate(c, 5.5, 5.5);
             return DoDrawObject::makeArcPath(c, line({{0, 0}, {10, 0}, {0, 10}}).get(), DrawObjectType_Arc);
         },
         true,
         {{12, 12}, {15, 6}, {5, 15}},
         {{10, 5}, {5, 10}}},
        {"pie: the radius to the start, the arc, closed back to the centre",
         [](Context_Vel* c) {
             // Same points and shift as the arc, but now both radii carry ink. Pixel (9, 9) lies
             // within the sector and stays empty because the path is only stroked.
             DoDrawObject::translate(c, 5.5, 5.5);
             return DoDrawObject::makeArcPath(c, line({{0, 0}, {10, 0}, {0, 10}}).get(), DrawObjectType_Pie);
         },
         true,
         {{12, 12}, {10, 5}, {5, 10}},
         {{9, 9}}},
        {"rounded rectangle of radius 0 is the plain rectangle",
         [](Context_Vel* c) { return DoDrawObject::makeRoundedRectanglePath(c, Extent(4.5, 4.5, 30.5, 20.5), 0.0); },
         true,
         {{4, 4}, {30, 20}, {17, 4}, {4, 12}},
         {{17, 12}}},
        {"rounded rectangle with an oversized radius loses its corners",
         [](Context_Vel* c) { return DoDrawObject::makeRoundedRectanglePath(c, Extent(4.5, 4.5, 30.5, 20.5), 100.0); },
         true,
         {{4, 12}, {17, 4}, {30, 12}, {17, 20}},
         {{4, 4}, {30, 20}}},
        {"rectangle of zero width",
         [](Context_Vel* c) { return DoDrawObject::makeRectanglePath(c, Extent(5, 5, 5, 20)); },
         false,
         {},
         {{5, 10}}},
        {"ellipse with a transform needs the third corner point",
         [](Context_Vel* c) {
             // Two points are enough for the identity matrix in the next case, but not for any
             // real transform, so this call must refuse and append nothing.
             return DoDrawObject::makeEllipsePath(c, line({{2, 2}, {30, 20}}).get(),
                                                  Matrix3T<double>::Translation(1.0, 1.0));
         },
         false,
         {},
         {{2, 11}}},
        {"ellipse inside the envelope of its points",
         [](Context_Vel* c) {
             // The envelope gives the centre (17.5, 12.5) and radii of 15 and 10, so the four
             // extremes fall into the sampled pixels while the envelope's corner stays empty.
             return DoDrawObject::makeEllipsePath(c, line({{2.5, 2.5}, {32.5, 22.5}}).get(), Matrix3T<double>::Identity());
         },
         true,
         {{2, 12}, {32, 12}, {17, 2}, {17, 22}},
         {{2, 2}, {17, 12}}},
    };
    for (const PathsRenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContextPtr image = sharpContext(40, 40);
        EXPECT_EQ(c.appended, c.build(image.get()));
        // cairo stores path points already transformed, so resetting the matrix leaves the shape
        // where it was and only the pen goes back to plain pixels.
        DoDrawObject::identityMatrix(image.get());
        DoDrawObject::strokeSimple(image.get(), kInk, 1.0, LineJoin_Miter, nullptr, 0, 0.0, false);
        // The element's address gives its index for the image name. This works because c is a
        // reference into the vector; a copy would have an unrelated address.
        RenderCheck::keepRender(image.get(), std::to_string(&c - cases.data()));
        for (const auto& p : c.on)
            EXPECT_TRUE(inked(image.get(), p.first, p.second)) << p.first << "," << p.second;
        for (const auto& p : c.off)
            EXPECT_FALSE(inked(image.get(), p.first, p.second)) << p.first << "," << p.second;
    }
}

TEST_F(PathsTest, PathOperationsOfArcsCurvesAndRoundedRectangles)
{
    ContextPtr image = sharpContext(40, 40);
    Context_Vel* c = image.get();

    ASSERT_TRUE(DoDrawObject::makeArcPath(c, line({{0, 0}, {10, 0}, {0, 10}}).get(), DrawObjectType_Arc));
    std::vector<PathOp> arc = pathOps(c);
    ASSERT_FALSE(arc.empty());
    EXPECT_EQ(CAIRO_PATH_MOVE_TO, arc.front().type);
    // The arc begins at the second point of the geometry and ends at the third; the first is the
    // centre.
    EXPECT_NEAR(10.0, arc.front().points[0].getX(), 1e-9);
    EXPECT_NEAR(0.0, arc.back().points.back().getX(), 1e-9);
    EXPECT_NEAR(10.0, arc.back().points.back().getY(), 1e-9);
    EXPECT_EQ(0, opCount(arc, CAIRO_PATH_CLOSE_PATH));
    // Without clearing, the next builder would add to the arc and the operation indexes below
    // would be off.
    DoDrawObject::newPath(c);
    ASSERT_TRUE(DoDrawObject::makeArcPath(c, line({{0, 0}, {10, 0}, {0, 10}}).get(), DrawObjectType_Pie));
    std::vector<PathOp> pie = pathOps(c);
    EXPECT_EQ(CAIRO_PATH_MOVE_TO, pie[0].type);
    // A pie starts at the centre, so its second operation is the line out to the start of the arc.
    EXPECT_EQ(0.0, pie[0].points[0].getX());
    EXPECT_EQ(CAIRO_PATH_LINE_TO, pie[1].type);
    EXPECT_EQ(1, opCount(pie, CAIRO_PATH_CLOSE_PATH));
    DoDrawObject::newPath(c);

    // Six points: one curve of points 1 to 3, points 4 and 5 left over.
    ASSERT_TRUE(DoDrawObject::makeBezierPath(c, line({{0, 0}, {1, 5}, {4, 5}, {5, 0}, {6, 6}, {7, 7}}).get()));
    std::vector<PathOp> bezier = pathOps(c);
    // One move and one curve; a curve operation holds two control points and then its end, here
    // (5, 0).
    ASSERT_EQ(2u, bezier.size());
    EXPECT_EQ(CAIRO_PATH_CURVE_TO, bezier[1].type);
    EXPECT_EQ(5.0, bezier[1].points[2].getX());
    DoDrawObject::newPath(c);

    ASSERT_TRUE(DoDrawObject::makeCurvePath(c, line({{0, 0}, {5, 5}, {10, 0}}).get(), 0.0f));
    std::vector<PathOp> straight = pathOps(c);
    // With a factor of 0 the three points are joined by two plain lines.
    EXPECT_EQ(2, opCount(straight, CAIRO_PATH_LINE_TO));
    EXPECT_EQ(0, opCount(straight, CAIRO_PATH_CURVE_TO));
    EXPECT_EQ(10.0, straight.back().points[0].getX());
    DoDrawObject::newPath(c);

    ASSERT_TRUE(DoDrawObject::makeCurvePath(c, line({{0, 0}, {6, 6}, {12, 0}}).get(), 0.5f));
    std::vector<PathOp> smooth = pathOps(c);
    ASSERT_EQ(2, opCount(smooth, CAIRO_PATH_CURVE_TO));
    // P0 + (P1 - P0) * 0.5 / 3, the first tangent being clamped at the end.
    EXPECT_NEAR(1.0, smooth[1].points[0].getX(), 1e-6);
    EXPECT_NEAR(1.0, smooth[1].points[0].getY(), 1e-6);
    DoDrawObject::newPath(c);

    ASSERT_TRUE(DoDrawObject::makeRoundedRectanglePath(c, Extent(0, 0, 20, 10), 0.0));
    std::vector<PathOp> plain = pathOps(c);
    // cairo keeps the zero-length corner curves as nothing: only the sides.
    EXPECT_EQ(0, opCount(plain, CAIRO_PATH_CURVE_TO));
    EXPECT_EQ(1, opCount(plain, CAIRO_PATH_CLOSE_PATH));
    for (const PathOp& op : plain)
        for (const Point& p : op.points)
            EXPECT_TRUE(p.getX() == 0 || p.getX() == 20 || p.getY() == 0 || p.getY() == 10);
    DoDrawObject::newPath(c);
    ASSERT_TRUE(DoDrawObject::makeRoundedRectanglePath(c, Extent(0, 0, 20, 10), 50.0));
    std::vector<PathOp> round = pathOps(c);
    // The radius of 50 is cut to half of each side, 10 across and 5 down, so neighbouring corner
    // curves meet and no straight side remains.
    EXPECT_EQ(0, opCount(round, CAIRO_PATH_LINE_TO));
    EXPECT_EQ(4, opCount(round, CAIRO_PATH_CURVE_TO));
}

// The hole of one polygon stays empty, and the even-odd rule it needs does
// not carry over to the self-overlapping polygon painted next.
TEST_F(PathsTest, HolesStayEmptyAndTheFillRuleIsRestoredAfterPainting)
{
    ContextPtr image = sharpContext(60, 30);
    auto holed = polygon({{2, 2}, {26, 2}, {26, 26}, {2, 26}}, {{{10, 10}, {18, 10}, {18, 18}, {10, 18}}});
    auto style = PaintCheck::style(nullptr, solidFill(kBlue));
    ASSERT_TRUE(DoDrawObject::makePolygonPath(image.get(), holed.get()));
    // Building a path with a hole switches the context to even-odd, and painting has to switch it
    // back.
    EXPECT_EQ(CAIRO_FILL_RULE_EVEN_ODD, cairo_get_fill_rule(image->cairo));
    DoDrawObject::drawOnce(image.get(), holed.get(), DrawObjectType_Polygon, style.get(), 1.0);
    EXPECT_EQ(CAIRO_FILL_RULE_WINDING, cairo_get_fill_rule(image->cairo));

    // Two squares overlapping in (40..46): under even-odd that would be a hole.
    auto twice = line({{34, 4}, {46, 4}, {46, 16}, {34, 16}, {34, 4}, {40, 10}, {52, 10}, {52, 22}, {40, 22}, {40, 10}});
    ASSERT_TRUE(DoDrawObject::makePolygonPath(image.get(), twice.get()));
    DoDrawObject::drawOnce(image.get(), twice.get(), DrawObjectType_Polygon, style.get(), 1.0);
    RenderCheck::keepRender(image.get());

    EXPECT_TRUE(inked(image.get(), 5, 5));
    EXPECT_FALSE(inked(image.get(), 14, 14));
    // Both squares run the same way round, so this pixel has a winding number of 2: filled under
    // the winding rule, empty under even-odd.
    EXPECT_TRUE(inked(image.get(), 43, 13));
    EXPECT_TRUE(inked(image.get(), 36, 6));

    auto plain = polygon({{0, 0}, {4, 0}, {4, 4}});
    // Set explicitly, so the check below does not lean on what the earlier painting left.
    cairo_set_fill_rule(image->cairo, CAIRO_FILL_RULE_WINDING);
    ASSERT_TRUE(DoDrawObject::makePolygonPath(image.get(), plain.get()));
    EXPECT_EQ(CAIRO_FILL_RULE_WINDING, cairo_get_fill_rule(image->cairo));
}

TEST_F(PathsTest, FlattenedPathsBecomePolygonsOrLines)
{
    ContextPtr image = sharpContext(20, 20);
    Context_Vel* c = image.get();
    Geometry* result = nullptr;

    ASSERT_TRUE(DoDrawObject::makePolygonPath(c, line({{0, 0}, {10, 0}, {0, 10}}).get()));
    DoDrawObject::flattenPath(c, result);
    // Takes ownership of the geometry that flattenPath hands out through its reference argument.
    Owned<Geometry> triangle(result);
    ASSERT_NE(nullptr, triangle);
    ASSERT_EQ(GeometryType_Polygon, triangle->getGeometryType());
    // Three corners give four ring points, since the ring repeats its start.
    EXPECT_EQ(4u, static_cast<Polygon*>(triangle.get())->getExteriorRing()->getPointsCount());
    // Flattening reads the path and leaves it in the context.
    EXPECT_FALSE(pathOps(c).empty());

    DoDrawObject::newPath(c);
    DoDrawObject::moveto(c, Point(1, 1));
    DoDrawObject::lineto(c, Point(5, 5));
    DoDrawObject::closePath(c);
    // The variable still holds the triangle's address here, so the null below shows that the call
    // overwrites it when two points enclose no area.
    DoDrawObject::flattenPath(c, result);
    EXPECT_EQ(nullptr, result);

    DoDrawObject::newPath(c);
    ASSERT_TRUE(DoDrawObject::makeCurvePath(c, line({{0, 0}, {6, 6}, {12, 0}}).get(), 0.5f));
    DoDrawObject::flattenPath(c, result);
    Owned<Geometry> curve(result);
    ASSERT_NE(nullptr, curve);
    ASSERT_EQ(GeometryType_LineString, curve->getGeometryType());
    // An open path becomes a line, and its curves are broken into more points than the three they
    // were built from.
    EXPECT_GT(static_cast<LineString*>(curve.get())->getPointsCount(), 3u);
}

// Row-vector matrices reach cairo as (m00, m01, m10, m11, m20, m21).
TEST_F(PathsTest, MatricesReachCairoInRowVectorOrder)
{
    ContextPtr image = sharpContext(10, 10);
    const Matrix3T<double> m(2, 3, 0, 4, 5, 0, 6, 7, 1);
    DoDrawObject::setMatrix(image.get(), m);
    cairo_matrix_t set;
    cairo_get_matrix(image->cairo, &set);
    EXPECT_EQ(2, set.xx);
    EXPECT_EQ(3, set.yx);
    EXPECT_EQ(4, set.xy);
    EXPECT_EQ(5, set.yy);
    EXPECT_EQ(6, set.x0);
    EXPECT_EQ(7, set.y0);
    // A point maps as (x m00 + y m10 + m20, x m01 + y m11 + m21).
    double x = 1, y = 1;
    cairo_user_to_device(image->cairo, &x, &y);
    // For the point (1, 1) this is 2 + 4 + 6 = 12, and for y 3 + 5 + 7 = 15.
    EXPECT_EQ(12, x);
    EXPECT_EQ(15, y);
    DoDrawObject::setAntialias(image.get(), true);
    EXPECT_EQ(CAIRO_ANTIALIAS_SUBPIXEL, cairo_get_antialias(image->cairo));
    DoDrawObject::setAntialias(image.get(), false);
    // Turning the flag off selects cairo's default mode, which is not the same as no antialiasing.
    EXPECT_EQ(CAIRO_ANTIALIAS_DEFAULT, cairo_get_antialias(image->cairo));
}
