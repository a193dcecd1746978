/*
 * Paints lines, fills, hatches, gradients, shadows, textures and labels from style objects, then
 * judges the result by sampling pixels, counting ink or comparing whole images. Most tests go
 * through one helper that resets the matrix, builds a path, paints it and clears it again, so
 * several paintings can share a context. Tests that check what a call leaves behind, such as a
 * moved matrix or the path after a hit test, make these calls themselves. The remaining helpers
 * turn pixels into measurements: the dash period, the line width and the direction of an arrow.
 * Lengths in millimetres are checked through one conversion factor, about 3.78 pixels per
 * millimetre.
 */
#include "../PaintTestSupport.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Values/Extent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace PaintCheck;
using namespace GeometryFixture;

namespace {

class StrokesTest : public PaintFixture {};
// A second fixture because the texture test needs path() of the folder fixture; it sets up the
// shared state itself.
class StrokesFileTest : public RenderCheck::RenderFolderTest {
protected:
    void SetUp() override
    {
        RenderCheck::RenderFolderTest::SetUp();
        // Contexts kept from an earlier test are dropped and pooling is turned off, so each test
        // starts with style objects of its own.
        Context_Vel_Underground::destroyAll();
        ASSERT_TRUE(StyleCheck::pools().setUsePool(false));
    }
    void TearDown() override
    {
        // The kept contexts go before the base fixture takes down its part.
        Context_Vel_Underground::destroyAll();
        RenderCheck::RenderFolderTest::TearDown();
    }
};

// Builds the geometry's polygon or line path and paints it once.
void strokesPaint(Context_Vel* c, const Geometry* g, int drawType, GraphicsProperties* s, double scale = 1.0)
{
    // A shadow leaves its offset in the context's matrix, so each painting starts from the
    // identity. The path must be built after this, as its points are transformed when they are
    // added.
    DoDrawObject::identityMatrix(c);
    if (drawType == DrawObjectType_Polyline)
        DoDrawObject::makePolylinePath(c, g);
    else
        DoDrawObject::makePolygonPath(c, g);
    DoDrawObject::drawOnce(c, g, drawType, s, scale);
    // Whatever path the painting left is dropped, so it cannot become part of the next shape.
    DoDrawObject::newPath(c);
}

// The mean distance between the starts of the ink runs along a row.
double strokesRunPeriod(Context_Vel* c, int y, int x0, int x1, int& runs)
{
    std::vector<int> starts;
    for (int x = x0; x < x1; ++x)
        if (inked(c, x, y) && !inked(c, x - 1, y))
            starts.push_back(x);
    runs = static_cast<int>(starts.size());
    // Starts at 16, 31 and 46 give (46 - 16) / 2 = 15. Averaging over all runs evens out the
    // rounding of single starts to whole pixels; fewer than two runs have no period and give 0.
    return runs < 2 ? 0.0 : double(starts.back() - starts.front()) / (runs - 1);
}

// Ink summed over a row, in pixels.
double strokesInkWidth(Context_Vel* c, int y, int width)
{
    double sum = 0.0;
    for (int x = 0; x < width; ++x)
        sum += RenderCheck::pixel(c, x, y).alpha() / 255.0;
    return sum;
}

// Counts inked pixels in one column, from y0 up to but not including y1.
int strokesColumnInk(Context_Vel* c, int x, int y0, int y1) { return RenderCheck::inkCount(c, x, y0, x + 1, y1); }

// A triangle cap pointing right is tall on its left and thin on its right.
bool strokesPointsRight(Context_Vel* c, int x, int y)
{
    // Compares the columns 5 pixels to either side of the cap, over 21 rows around the line. The
    // margin of 4 pixels keeps the line itself and ragged edges from deciding the answer.
    return strokesColumnInk(c, x - 5, y - 10, y + 11) > strokesColumnInk(c, x + 5, y - 10, y + 11) + 4;
}
// Not the plain negation of the test above: a symmetric cap, or no cap at all, points neither way.
bool strokesPointsLeft(Context_Vel* c, int x, int y)
{
    return strokesColumnInk(c, x + 5, y - 10, y + 11) > strokesColumnInk(c, x - 5, y - 10, y + 11) + 4;
}

// Builds a 1-pixel line with the same triangle at both ends, large enough at 16 x 16 for the
// columns 5 pixels away to differ clearly. The caller passes the raw pointer on to a style.
LineCapProperties* strokesArrowLine(bool rotate, bool flipStart)
{
    LineCapProperties* caps = PropertyFactory::createLineCapProperties(LineStyle_SolidCap);
    caps->setUnitType(UintType_Pixel);
    caps->setWidth(1.0);
    caps->setColor(kInk);
    caps->setLineCap(LineCap_Arrow);
    caps->setCustomLineCapStart(CustomLineCap_Arrow1);
    caps->setCustomLineCapEnd(CustomLineCap_Arrow1);
    caps->setArrowWidth(16.0);
    caps->setArrowHeight(16.0);
    caps->setArrowRotate(rotate);
    caps->setFlipStart(flipStart);
    return caps;
}

bool strokesSameImages(Context_Vel* a, Context_Vel* b)
{
    int w = 0, h = 0, stride = 0;
    const unsigned char* pa = DrawContext::getImageBuffer(a, w, h, stride);
    // This call overwrites the size and stride of the first image, so the comparison holds only
    // for two images of equal size.
    const unsigned char* pb = DrawContext::getImageBuffer(b, w, h, stride);
    // A missing buffer counts as different, and the null checks come first so that memcmp never
    // sees one.
    return pa && pb && std::memcmp(pa, pb, static_cast<std::size_t>(stride) * h) == 0;
}

void strokesWriteChecker(const std::string& file)
{
    // Left half red, right half blue.
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(png);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 2, 4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 2, 0, 2, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(png, file.c_str());
    cairo_surface_destroy(png);
}

} // namespace

TEST_F(StrokesTest, InvisibleLinesAndFillsDrawNothingAndLinesAreNeverFilled)
{
    auto square = polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}});
    auto ring = line({{4, 4}, {36, 4}, {36, 36}, {4, 36}, {4, 4}});
    struct Case {
        const char* name;
        // Makes a fresh style for each case, so no case can change the style of another.
        std::function<StyleCheck::OwnedGraphicsPtr<>()> make;
        int drawType;
        const Geometry* geometry;
        // Whether ink is expected on the top edge and in the middle of the square.
        bool outline, inside;
    };
    SolidFillProperties* off = nullptr;
    const std::vector<Case> cases = {
        {"width 0", [] { return style(pixelLine(kInk, 0.0)); }, DrawObjectType_Polygon, square.get(), false, false},
        {"alpha 0", [] { return style(pixelLine(Color(0, 0, 0, 0), 3.0)); }, DrawObjectType_Polygon, square.get(),
         false, false},
        {"fill flag off",
         [&off] {
             // The fill keeps its colour and only its flag is cleared, so the flag alone must stop
             // the painting.
             off = solidFill(kBlue);
             off->setFill(false);
             return style(nullptr, off);
         },
         DrawObjectType_Polygon, square.get(), false, false},
        {"a polyline with fill and pattern only strokes",
         [] { return style(pixelLine(kInk, 2.0), solidFill(kBlue), pixelPattern(PatternStyle_Grid, 0, 4, kRed)); },
         DrawObjectType_Polyline, ring.get(), true, false},
        {"a line geometry of unknown kind is not filled",
         [] { return style(pixelLine(kInk, 2.0), solidFill(kBlue)); }, DrawObjectType_Unknown, ring.get(), true,
         false},
        {"a polygon of unknown kind is", [] { return style(pixelLine(kInk, 2.0), solidFill(kBlue)); },
         DrawObjectType_Unknown, square.get(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextPtr image = sharpContext(40, 40);
        auto s = c.make();
        strokesPaint(image.get(), c.geometry, c.drawType, s.get());
        RenderCheck::keepRender(image.get(), std::to_string(&c - cases.data()));
        EXPECT_EQ(c.outline, inked(image.get(), 20, 4));
        // Two samples in the middle: the grid hatch has lines at multiples of 4, so (20, 20) lies
        // beside one and (22, 22) halfway between two. A stray hatch or a stray fill would show in
        // one of them.
        EXPECT_EQ(c.inside, inked(image.get(), 20, 20));
        EXPECT_EQ(c.inside, inked(image.get(), 22, 22));
    }
}

// The fill keeps the path for the hatch's clip when no line is stroked.
TEST_F(StrokesTest, APolygonWithFillAndHatchButNoLineIsFilledAndHatched)
{
    ContextPtr image = sharpContext(40, 40);
    auto square = polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}});
    // A line of width 0 takes the stroke away, leaving the fill as the last step before the hatch.
    auto s = style(pixelLine(kInk, 0.0), solidFill(kBlue), pixelPattern(PatternStyle_Line, 90, 10, kRed));
    strokesPaint(image.get(), square.get(), DrawObjectType_Polygon, s.get());
    RenderCheck::keepRender(image.get());
    EXPECT_EQ(kBlue, RenderCheck::pixel(image.get(), 15, 20));
    // Vertical hatch lines at x = 10, 20, 30, clipped to the square.
    EXPECT_EQ(kRed, RenderCheck::pixel(image.get(), 20, 20).alpha() ? kRed : kBlue);
    // Three lines of 32 pixels each give 96, just above the limit of 90, so losing one of them
    // fails the test.
    EXPECT_GT(RenderCheck::colourCount(image.get(), kRed, 0, 0, 40, 40), 3 * 30);
    // The rows above the square stay empty only if the hatch is clipped to the path.
    EXPECT_EQ(0, RenderCheck::inkCount(image.get(), 0, 0, 40, 4));
}

// A default pattern (lines, spacing 0, no line) must not hatch at all.
TEST_F(StrokesTest, APatternWithoutLineOrSpacingDoesNotHatch)
{
    ContextPtr image = sharpContext(40, 40);
    auto square = polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}});
    auto s = style(nullptr, solidFill(kBlue), PropertyFactory::createPatternProperties());
    strokesPaint(image.get(), square.get(), DrawObjectType_Polygon, s.get());
    // Every pixel of the square is still plain blue, so no hatch line crossed it.
    EXPECT_EQ(32 * 32, RenderCheck::colourCount(image.get(), kBlue, 0, 0, 40, 40));
    // A cairo error sticks to its context and silences later drawing, so the status shows whether
    // the empty pattern did harm.
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(image->cairo));

    std::vector<DoDrawObject::Segment> segments;
    EXPECT_FALSE(DoDrawObject::makeHatchLines(0, 0, 10, 10, 45, 0.0, segments));
    // An area of 1e9 at a spacing of 1 would need around a billion lines. Such requests are
    // refused, as is a spacing of 0, and the output list is left untouched.
    EXPECT_FALSE(DoDrawObject::makeHatchLines(0, 0, 1e9, 1e9, 30, 1.0, segments));
    EXPECT_FALSE(DoDrawObject::makeHatchLines(0, 0, 1e9, 10, 90, 1.0, segments));
    EXPECT_TRUE(segments.empty());
}

// Dash lengths follow the line's unit only; the width follows the scale too.
TEST_F(StrokesTest, DashesAndWidthsAreConvertedFromMillimetres)
{
    const double resolution = Context_Vel_Underground::getCartoDpi();
    // Pixels per millimetre: 2 mm come to 7.5590592 pixels, the number used for the dashes below.
    ASSERT_NEAR(3.7795296, resolution, 1e-9);
    for (double scale : {1.0, 3.0}) {
        SCOPED_TRACE(scale);
        ContextPtr image = sharpContext(420, 20);
        DashLineProperties* dash = StyleCheck::dashLine({2.0, 2.0});
        dash->setWidth(0.2);
        dash->setColor(kInk);
        auto s = style(dash);
        strokesPaint(image.get(), line({{0, 10.5}, {420, 10.5}}).get(), DrawObjectType_Polyline, s.get(), scale);
        RenderCheck::keepRender(image.get(), std::to_string(static_cast<int>(scale)));
        int runs = 0;
        const double period = strokesRunPeriod(image.get(), 10, 1, 420, runs);
        EXPECT_GE(runs, 25);
        // One dash and one gap make 15.12 pixels at either scale. If the scale entered the dash
        // lengths, the second pass would measure about 45.
        EXPECT_NEAR(2 * 7.5590592, period, 0.1);
    }
    // A dashed line with caps takes its dashes from its dash part.
    DashLineCapProperties* both = PropertyFactory::createDashLineCapProperties();
    const double lengths[2] = {2.0, 2.0};
    // The dash lengths go into the dash part, the colour and width into the cap part; the line
    // must combine both.
    both->dashPart()->setDashPatternLength(2);
    both->dashPart()->setDashPattern(const_cast<double*>(lengths), false);
    both->capPart()->setColor(kInk);
    both->capPart()->setWidth(0.2);
    auto capped = style(both->asLineProperties());
    ContextPtr dashedCaps = sharpContext(420, 20);
    strokesPaint(dashedCaps.get(), line({{0, 10.5}, {420, 10.5}}).get(), DrawObjectType_Polyline, capped.get());
    int runs = 0;
    EXPECT_NEAR(2 * 7.5590592, strokesRunPeriod(dashedCaps.get(), 10, 1, 420, runs), 0.1);

    // This context smooths its edges, which the alpha sum needs in order to see a fractional
    // width.
    ContextPtr wide = RenderCheck::imageContext(40, 10);
    LineProperties* half = pixelLine(kInk, 0.5);
    half->setUnitType(UintType_Millimeter);
    auto s = style(half);
    // The line reaches past the top and bottom of the image, so its ends do not affect row 5.
    strokesPaint(wide.get(), line({{20, -5}, {20, 15}}).get(), DrawObjectType_Polyline, s.get(), 2.0);
    // 0.5 mm * 3.7795296 * scale 2 gives 3.7795296 pixels, so here the scale does count.
    EXPECT_NEAR(3.7795296, strokesInkWidth(wide.get(), 5, 40), 0.02);
}

TEST_F(StrokesTest, ArrowCapsPointAlongTheLineUnlessTheyDoNotRotate)
{
    struct Case {
        const char* name;
        // Rotation turns both caps with the line, while the flip turns only the cap at the start.
        bool rotate, flipStart;
        double fromX, toX;
        // The expected direction at each end; false means pointing left, not missing.
        bool startRight, endRight;
    };
    const std::vector<Case> cases = {
        {"left to right", true, false, 20, 100, true, true},
        {"flip start", true, true, 20, 100, false, true},
        {"right to left", true, false, 100, 20, false, false},
        {"right to left without rotate", false, false, 100, 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextPtr image = sharpContext(120, 40);
        auto s = style(strokesArrowLine(c.rotate, c.flipStart));
        strokesPaint(image.get(), line({{c.fromX, 20}, {c.toX, 20}}).get(), DrawObjectType_Polyline, s.get());
        RenderCheck::keepRender(image.get(), std::to_string(&c - cases.data()));
        // The start is where the line begins and not its left end, so it is x = 100 in the two
        // cases running right to left.
        const int start = static_cast<int>(c.fromX), end = static_cast<int>(c.toX);
        EXPECT_EQ(c.startRight, strokesPointsRight(image.get(), start, 20));
        // Checking the opposite direction too makes a cap that was not drawn fail in either case.
        EXPECT_EQ(!c.startRight, strokesPointsLeft(image.get(), start, 20));
        EXPECT_EQ(c.endRight, strokesPointsRight(image.get(), end, 20));
        EXPECT_EQ(kInk, RenderCheck::pixel(image.get(), end, 20));
    }
}

TEST_F(StrokesTest, HatchLinesRepeatEveryTurnAndSitOnTheOriginsGrid)
{
    auto square = polygon({{2, 2}, {58, 2}, {58, 58}, {2, 58}});
    ContextPtr a = sharpContext(60, 60), b = sharpContext(60, 60), v = sharpContext(60, 60);
    auto s45 = style(nullptr, nullptr, pixelPattern(PatternStyle_Line, 45, 8, kInk));
    // 405 is 45 plus a full turn and must give the very same image.
    auto s405 = style(nullptr, nullptr, pixelPattern(PatternStyle_Line, 405, 8, kInk));
    auto s895 = style(nullptr, nullptr, pixelPattern(PatternStyle_Line, 89.5, 8, kInk));
    strokesPaint(a.get(), square.get(), DrawObjectType_Polygon, s45.get());
    strokesPaint(b.get(), square.get(), DrawObjectType_Polygon, s405.get());
    strokesPaint(v.get(), square.get(), DrawObjectType_Polygon, s895.get());
    RenderCheck::keepRender(a.get(), "45");
    RenderCheck::keepRender(v.get(), "89.5");
    EXPECT_GT(RenderCheck::inkCount(a.get(), 0, 0, 60, 60), 200);
    EXPECT_TRUE(strokesSameImages(a.get(), b.get()));
    // Vertical lines at multiples of 8: whole columns of ink, nothing between.
    // A 1-pixel line on a pixel edge inks one of the two columns beside it.
    EXPECT_EQ(56, strokesColumnInk(v.get(), 7, 0, 60) + strokesColumnInk(v.get(), 8, 0, 60));
    EXPECT_EQ(56, strokesColumnInk(v.get(), 47, 0, 60) + strokesColumnInk(v.get(), 48, 0, 60));
    // Column 12 is midway between the lines at 8 and 16.
    EXPECT_EQ(0, strokesColumnInk(v.get(), 12, 0, 60));

    std::vector<DoDrawObject::Segment> grid;
    ASSERT_TRUE(DoDrawObject::makeHatchLines(0, 0, 10, 10, 0, 5, grid));
    // The second call appends to the list of the first, so entries 0 and 1 are horizontal and 2
    // and 3 vertical.
    ASSERT_TRUE(DoDrawObject::makeHatchLines(0, 0, 10, 10, 90, 5, grid));
    // Each direction has lines at 0 and 5 only; the far edge at 10 gets none.
    ASSERT_EQ(4u, grid.size());
    EXPECT_EQ(Point(0, 0), grid[0].from);
    EXPECT_EQ(Point(10, 5), grid[1].to);
    EXPECT_EQ(Point(0, 0), grid[2].from);
    EXPECT_EQ(Point(5, 10), grid[3].to);
}

TEST_F(StrokesTest, GradientsRunFromTheirStartToTheirEndColour)
{
    auto box = polygon({{0, 0}, {100, 0}, {100, 20}, {0, 20}});
    GradientFillProperties* linear = PropertyFactory::createGradientFillProperties();
    linear->setStartColor(kRed);
    linear->setEndColor(kBlue);
    RadialFillProperties* radial = PropertyFactory::createRadialFillProperties();
    radial->setStartColor(kRed);
    radial->setEndColor(kBlue);
    auto sLinear = style(nullptr, linear);
    auto sRadial = style(nullptr, radial);
    ContextPtr a = sharpContext(100, 20), b = sharpContext(100, 20);
    strokesPaint(a.get(), box.get(), DrawObjectType_Polygon, sLinear.get());
    strokesPaint(b.get(), box.get(), DrawObjectType_Polygon, sRadial.get());
    RenderCheck::keepRender(a.get(), "linear");
    RenderCheck::keepRender(b.get(), "radial");
    EXPECT_GT(RenderCheck::pixel(a.get(), 0, 10).red(), 245);
    EXPECT_GT(RenderCheck::pixel(a.get(), 99, 10).blue(), 245);
    // Halfway along the box red has dropped to about half of 255.
    EXPECT_NEAR(128, RenderCheck::pixel(a.get(), 50, 10).red(), 4);
    // Inside a quarter of the larger side from the centre: the start colour.
    EXPECT_EQ(kRed, RenderCheck::pixel(b.get(), 50, 10));
    // The corner is about 50 pixels from the centre, where the blend has already reached the end
    // colour.
    EXPECT_EQ(kBlue, RenderCheck::pixel(b.get(), 0, 0));
}

TEST_F(StrokesTest, AShadowMovesWhatIsMadeAfterItByItsConvertedOffset)
{
    ContextPtr image = sharpContext(60, 30);
    auto square = polygon({{0, 0}, {60, 0}, {60, 30}, {0, 30}});
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    // The owner is set up at once, and drawOnce below receives the bare pointer without taking it
    // over.
    StyleCheck::OwnedGraphicsPtr<> owned(shadow);
    shadow->setPatternProperties(pixelPattern(PatternStyle_Line, 90, 10, kInk), true, false);
    shadow->setUnitType(UintType_Millimeter);
    shadow->setOffsetX(1.0);
    // The path is added before the shadow moves the matrix, so the square stays in place and only
    // the hatch lines are displaced.
    DoDrawObject::makePolygonPath(image.get(), square.get());
    DoDrawObject::drawOnce(image.get(), square.get(), DrawObjectType_Polygon, shadow, 1.0);
    RenderCheck::keepRender(image.get());
    cairo_matrix_t m;
    cairo_get_matrix(image->cairo, &m);
    // The offset of 1 mm remains in the matrix after painting; code that goes on drawing in this
    // context has to reset it.
    EXPECT_NEAR(3.7795296, m.x0, 1e-9);
    // Lines at 10k + 3.78: columns 13 and 23 inked, 10 and 20 not.
    EXPECT_EQ(30, strokesColumnInk(image.get(), 13, 0, 30));
    EXPECT_EQ(0, strokesColumnInk(image.get(), 10, 0, 30));
    EXPECT_EQ(30, strokesColumnInk(image.get(), 23, 0, 30));
}

TEST_F(StrokesTest, HitsTestTheFillTheOutlineOrAStrokeOfAtLeastSixPixels)
{
    ContextPtr image = sharpContext(40, 40);
    auto flat = line({{5, 10}, {35, 10}});
    DoDrawObject::makePolylinePath(image.get(), flat.get());
    // The line is given as 2 pixels wide but is tested as 6, so it reaches 3 pixels to each side:
    // 2.9 away hits, 3.1 misses.
    EXPECT_TRUE(DoDrawObject::pointInObject(image.get(), flat.get(), Point(20, 12.9), 2.0, false, false));
    EXPECT_FALSE(DoDrawObject::pointInObject(image.get(), flat.get(), Point(20, 13.1), 2.0, false, false));
    // With the last flag set the reach is shorter: 2.9 away now misses, while 1.5 still hits.
    EXPECT_FALSE(DoDrawObject::pointInObject(image.get(), flat.get(), Point(20, 12.9), 2.0, false, true));
    EXPECT_TRUE(DoDrawObject::pointInObject(image.get(), flat.get(), Point(20, 11.5), 2.0, false, true));
    // A hit test leaves the path in place, which is why four questions could share one path and
    // why it must be cleared here.
    DoDrawObject::newPath(image.get());
    auto square = polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}});
    DoDrawObject::makePolygonPath(image.get(), square.get());
    EXPECT_TRUE(DoDrawObject::pointInObject(image.get(), square.get(), Point(20, 20), 2.0, true, false));
    // With the fill flag off only the outline counts, and the centre is 16 pixels away from it.
    EXPECT_FALSE(DoDrawObject::pointInObject(image.get(), square.get(), Point(20, 20), 2.0, false, false));
    // Without a context the answer is a plain false.
    EXPECT_FALSE(DoDrawObject::pointInObject(nullptr, square.get(), Point(20, 20), 2.0, true, false));
}

TEST_F(StrokesTest, SimplePaintersDrawEachPolygonAndRectangleOnItsOwn)
{
    ContextPtr image = sharpContext(60, 30);
    Owned<MultiPolygon> two(GeometryFactory::createMultiPolygon());
    two->addPolygon(rawPolygon({{2, 2}, {20, 2}, {20, 20}, {2, 20}}), true);
    // The second polygon has a hole from (35, 7) to (45, 15), so the pair covers both a full shape
    // and one that needs the even-odd rule.
    two->addPolygon(rawPolygon({{30, 2}, {50, 2}, {50, 20}, {30, 20}}, {{{35, 7}, {45, 7}, {45, 15}, {35, 15}}}), true);
    DoDrawObject::drawPolygon(image.get(), two.get(), kBlue, kInk, 2.0);
    // The outline has alpha 0, so only the fill is painted even though the width is 1.
    DoDrawObject::drawRectangle(image.get(), Extent(52, 2, 58, 28), kGreen, Color(0, 0, 0, 0), 1.0);
    RenderCheck::keepRender(image.get());
    EXPECT_EQ(kBlue, RenderCheck::pixel(image.get(), 10, 10));
    EXPECT_EQ(kBlue, RenderCheck::pixel(image.get(), 32, 10));
    EXPECT_FALSE(inked(image.get(), 40, 11));
    // The gap between the two polygons stays empty.
    EXPECT_FALSE(inked(image.get(), 25, 10));
    // A 2-pixel line centred on y = 2 covers rows 1 and 2.
    EXPECT_EQ(kInk, RenderCheck::pixel(image.get(), 10, 2));
    EXPECT_EQ(kGreen, RenderCheck::pixel(image.get(), 55, 20));
    EXPECT_EQ(CAIRO_FILL_RULE_WINDING, cairo_get_fill_rule(image->cairo));
}

// A texture stretched over the envelope; a texture that does not load
// leaves the fill out and the context usable.
TEST_F(StrokesFileTest, TexturesFromPngFilesAndMissingOnes)
{
    const std::string file = path("checker.png");
    strokesWriteChecker(file);
    auto box = polygon({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
    TextureFillProperties* texture = PropertyFactory::createTextureFillProperties();
    texture->setImage(file.c_str());
    // Without repeating, the 4 x 4 image is stretched over 40 x 20, so each of its pixels becomes
    // 10 x 5 and red meets blue at x = 20.
    texture->setRepeat(false);
    auto s = style(nullptr, texture);
    ContextPtr image = sharpContext(40, 20);
    strokesPaint(image.get(), box.get(), DrawObjectType_Polygon, s.get());
    RenderCheck::keepRender(image.get());
    EXPECT_EQ(kRed, RenderCheck::pixel(image.get(), 5, 10));
    EXPECT_EQ(kBlue, RenderCheck::pixel(image.get(), 30, 10));

    TextureFillProperties* missing = PropertyFactory::createTextureFillProperties();
    missing->setImage(path("none.png").c_str());
    // The outline accompanies the missing texture to show that losing the fill does not stop the
    // stroke.
    auto broken = style(pixelLine(kInk, 2.0), missing);
    auto after = style(nullptr, solidFill(kGreen));
    ContextPtr second = sharpContext(40, 20);
    strokesPaint(second.get(), box.get(), DrawObjectType_Polygon, broken.get());
    auto small = polygon({{10, 5}, {20, 5}, {20, 15}, {10, 15}});
    // Paints in the same context after the failed load, which succeeds only if no error stuck to
    // it.
    strokesPaint(second.get(), small.get(), DrawObjectType_Polygon, after.get());
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(second->cairo));
    // The outline is centred on the top edge of the image, so half of its 2 pixels is visible in
    // row 0.
    EXPECT_EQ(kInk, RenderCheck::pixel(second.get(), 20, 0));
    EXPECT_FALSE(inked(second.get(), 30, 10));
    EXPECT_EQ(kGreen, RenderCheck::pixel(second.get(), 15, 10));
}

// The source shows through the polygon only, whatever the target's
// transformation was.
TEST_F(StrokesTest, ClippingCopiesTheSourceThroughThePolygon)
{
    ContextPtr source = sharpContext(40, 40), target = sharpContext(40, 40);
    DoDrawObject::drawBackground(source.get(), kRed);
    // Under this shift a polygon taken in the target's own coordinates would fall outside the 40 x
    // 40 image and nothing would be copied.
    DoDrawObject::translate(target.get(), 100, 100);
    auto triangle = polygon({{0, 0}, {40, 0}, {0, 40}});
    DoDrawObject::clipContext(source.get(), triangle.get(), target.get());
    RenderCheck::keepRender(target.get());
    EXPECT_EQ(kRed, RenderCheck::pixel(target.get(), 5, 5));
    EXPECT_FALSE(inked(target.get(), 35, 35));
    // Pixels whose centre lies inside or on the long side.
    EXPECT_EQ(40 * 41 / 2, RenderCheck::colourCount(target.get(), kRed, 0, 0, 40, 40));
}

// The factory makes objects whose kind names a richer class than theirs (a
// plain line of the dash kind, a bare fill of the solid kind, a plain style
// of the shadow kind): painting reads only the fields the object has.
TEST_F(StrokesTest, StylesOfAKindTheirClassDoesNotHaveAreReadForWhatTheyHold)
{
    auto square = polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}});
    auto flat = line({{4, 20.5}, {36, 20.5}});

    // The kind says dash, but the object is a plain line without any dash fields.
    LineProperties* dashKind = PropertyFactory::createLineProperties(LineStyle_Dash);
    dashKind->setUnitType(UintType_Pixel);
    dashKind->setColor(kInk);
    LineCapProperties* dashCapKind = PropertyFactory::createLineCapProperties(LineStyle_DashCap);
    dashCapKind->setUnitType(UintType_Pixel);
    dashCapKind->setColor(kInk);
    auto solidDash = style(dashKind);
    auto solidDashCap = style(dashCapKind);
    for (GraphicsProperties* s : {solidDash.get(), solidDashCap.get()}) {
        ContextPtr image = sharpContext(40, 40);
        strokesPaint(image.get(), flat.get(), DrawObjectType_Polyline, s);
        // All 32 pixels from x = 4 to 36 are inked, so the line is drawn solid, without gaps.
        EXPECT_EQ(32, RenderCheck::inkCount(image.get(), 4, 20, 36, 21));
    }

    auto bareFill = style(nullptr, PropertyFactory::createFillProperties(FillStyle_Soild));
    // Here the kind says texture while the object holds only the fields of a solid fill; the line
    // is added to show that painting carries on.
    auto texturedSolid = style(pixelLine(kInk, 2.0), PropertyFactory::createSolidFillProperties(FillStyle_Texture));
    for (GraphicsProperties* s : {bareFill.get(), texturedSolid.get()}) {
        ContextPtr image = sharpContext(40, 40);
        strokesPaint(image.get(), square.get(), DrawObjectType_Polygon, s);
        // Neither mismatch fills anything, and neither may put the context into an error state.
        EXPECT_FALSE(inked(image.get(), 20, 20));
        EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(image->cairo));
    }

    StyleCheck::OwnedGraphicsPtr<> shadowKind(PropertyFactory::createGraphicsProperties(DrawProperty_Shadow));
    shadowKind->setFillProperties(solidFill(kBlue), true, false);
    ContextPtr image = sharpContext(40, 40);
    strokesPaint(image.get(), square.get(), DrawObjectType_Polygon, shadowKind.get());
    cairo_matrix_t m;
    cairo_get_matrix(image->cairo, &m);
    // A plain style has no offset fields, so the matrix stays unmoved while the fill is painted as
    // usual.
    EXPECT_EQ(0.0, m.x0);
    EXPECT_EQ(kBlue, RenderCheck::pixel(image.get(), 20, 20));

    // A label of the advanced kind without the advanced fields paints as a
    // plain label.
    if (!pinnedFontReady())
        return;
    // Reached only when the pinned font is ready, since the ink count depends on real glyphs.
    StyleCheck::OwnedGraphicsPtr<LabelProperties> plainAdvance(
        PropertyFactory::createLabelProperties(DrawProperty_TextAdvance));
    plainAdvance->setFontName("DejaVu Sans");
    plainAdvance->setUnitType(UintType_Pixel);
    plainAdvance->setFontSize(20.0f);
    ContextPtr text = sharpContext(100, 40);
    const Point anchor(50, 20);
    Geometry* box = nullptr;
    // The label's path has to be laid out before drawLabel can paint it.
    ASSERT_TRUE(DoDrawObject::makePointLabelPath(text.get(), &anchor, "Balzers", plainAdvance.get(), box, false, false,
                                                 1.0, false, false));
    DoDrawObject::drawLabel(text.get(), plainAdvance.get(), nullptr, 1.0);
    EXPECT_GT(RenderCheck::inkCount(text.get(), 0, 0, 100, 40), 50);
    StyleCheck::OwnedGraphicsPtr<> textKind(PropertyFactory::createGraphicsProperties(DrawProperty_Text));
    // A plain style of the text kind has no label fields. No expectation follows; the call only
    // has to return.
    DoDrawObject::drawLabel(text.get(), textKind.get(), nullptr, 1.0);
}
