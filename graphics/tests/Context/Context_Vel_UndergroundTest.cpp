/*
 * Checks the static helpers that contexts share: unit conversion at a settable resolution, the
 * arrow cap shapes, and the extras attached to a single context. Resolution and caps live for the
 * whole process, so tests that change them affect whatever runs later unless the state is put
 * back. A background context, font options and label properties belong to one context instead, are
 * made on demand and are released with it.
 */
#include "../RenderCheck.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <vector>

using namespace Vel::GraphicsKit;
using RenderCheck::ContextPtr;

namespace {

// Saves the static resolution before each test and puts it back afterwards, because the unit test
// below overwrites it.
class Context_Vel_UndergroundTest : public ::testing::Test {
protected:
    void SetUp() override { m_cartoDpi = Context_Vel_Underground::getCartoDpi(); }
    void TearDown() override { Context_Vel_Underground::setCartoDpi(m_cartoDpi); }

    double m_cartoDpi = 0.0;
};

// Returns the exterior ring as plain pairs. A null pointer or another geometry type fails the cast
// and gives an empty vector, so a missing cap shows up as a failed comparison and not as a crash.
std::vector<std::pair<double, double>> undergroundTestRing(const Vel::Geometries::Geometry* cap)
{
    std::vector<std::pair<double, double>> points;
    const auto* polygon = dynamic_cast<const Vel::Geometries::Polygon*>(cap);
    if (!polygon)
        return points;
    const Vel::Geometries::LinearRing* ring = polygon->getExteriorRing();
    for (int i = 0; i < static_cast<int>(ring->getPointsCount()); ++i)
        points.emplace_back(ring->getPoint(i).getX(), ring->getPoint(i).getY());
    return points;
}

} // namespace

TEST_F(Context_Vel_UndergroundTest, World2DisplayOverEveryUnitAndBothResolutions)
{
    const double screen = Context_Vel_Underground::getScreenCartoDpi();
    EXPECT_EQ(3.7795296, screen);
    // Differs from the screen value, so the two settings of the flag give different results: true
    // selects this resolution, false the screen's.
    Context_Vel_Underground::setCartoDpi(11.811);
    // Holds the length of one unit in millimetres, which is multiplied by a resolution in pixels
    // per millimetre. One inch at 11.811 gives 25.4 * 11.811 = 299.9994 pixels, and at the
    // screen's value about 96.
    struct Case {
        // Kept as int so that the table can also hold 12 and -1, which are no listed units and
        // convert like an inch, as the unknown unit does.
        int unit;
        double millimetres; // 0 for pixels
    };
    const std::vector<Case> cases = {
        {UintType_Uknown, 25.4},     {UintType_Pixel, 0},       {UintType_Point, 0.3527777777777778},
        {UintType_Inch, 25.4},       {UintType_Document, 0.08466666666666667},
        {UintType_Millimeter, 1.0},  {UintType_Centimeter, 10}, {UnitType_Meter, 1000},
        {UnitType_Kilometer, 1e6},   {UnitType_Degree, 111319490.79},
        {12, 25.4},                  {-1, 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const UnitType unit = static_cast<UnitType>(c.unit);
        // Compares exactly, without a tolerance, so the factor has to come from the same single
        // multiplication. A pixel is 1 at either resolution.
        EXPECT_EQ(c.millimetres == 0 ? 1.0 : c.millimetres * 11.811, Context_Vel_Underground::getWorld2Display(unit, true));
        EXPECT_EQ(c.millimetres == 0 ? 1.0 : c.millimetres * screen, Context_Vel_Underground::getWorld2Display(unit, false));
    }
    EXPECT_EQ(Context_Vel_Underground::getCartoDpi(), Context_Vel_Underground::getWorld2Display(UintType_Millimeter, true));
    EXPECT_EQ(screen, Context_Vel_Underground::getWorld2Display(UintType_Millimeter, false));
    // Also sets the carto resolution back to the screen's value, which the next check relies on
    // when it passes true: 0.5 * 3.7795296 = 1.8897648.
    EXPECT_EQ(screen, Context_Vel_Underground::initialCartoDpi());
    // A 0.5 mm line at the screen's resolution.
    EXPECT_DOUBLE_EQ(1.8897648, 0.5 * Context_Vel_Underground::getWorld2Display(UintType_Millimeter, true));
}

TEST_F(Context_Vel_UndergroundTest, ArrowCapsAreBuiltOnceAndReleasedByDestroyAll)
{
    Context_Vel_Underground::initialArrowCapGeometry();
    const Vel::Geometries::Geometry* cap1 = Context_Vel_Underground::getArrowCapGeometry(1);
    ASSERT_NE(nullptr, cap1);
    // Both caps lie within -4 to 4 and have their tip at (4, 0). The rings are listed as stored,
    // without the first point repeated at the end.
    EXPECT_EQ((std::vector<std::pair<double, double>>{{-4, -4}, {4, 0}, {-4, 4}}), undergroundTestRing(cap1));
    EXPECT_EQ((std::vector<std::pair<double, double>>{{-4, -4}, {-4, 0}, {4, 0}, {4, 0}, {-4, 0}, {-4, 4}}),
              undergroundTestRing(Context_Vel_Underground::getArrowCapGeometry(2)));
    // A repeated call must keep the existing shapes; the unchanged pointer shows that nothing was
    // rebuilt.
    Context_Vel_Underground::initialArrowCapGeometry();
    EXPECT_EQ(cap1, Context_Vel_Underground::getArrowCapGeometry(1));
    // Only kinds 1 and 2 have a shape. The neighbours 0 and 3 and the largest unsigned char must
    // give null.
    for (unsigned char kind : {0, 3, 255})
        EXPECT_EQ(nullptr, Context_Vel_Underground::getArrowCapGeometry(kind));

    // After this call cap1 no longer points at a live geometry, so only fresh lookups are used
    // from here on.
    Context_Vel_Underground::destroyAll();
    EXPECT_EQ(nullptr, Context_Vel_Underground::getArrowCapGeometry(1));
    EXPECT_EQ(nullptr, Context_Vel_Underground::getArrowCapGeometry(2));
    Context_Vel_Underground::initialArrowCapGeometry();
    EXPECT_NE(nullptr, Context_Vel_Underground::getArrowCapGeometry(2));
}

TEST_F(Context_Vel_UndergroundTest, BackgroundContextIsMadeOnceAtWholePixelsAndGoesWithItsOwner)
{
    EXPECT_EQ(nullptr, Context_Vel_Underground::getImageContextFromBackgroud(nullptr));
    EXPECT_EQ(nullptr, Context_Vel_Underground::getFontOptions(nullptr));
    EXPECT_EQ(nullptr, Context_Vel_Underground::getLabelAdvanceProperties(nullptr));

    // The fractional size is cut down to whole pixels, not rounded up: 100.7 by 50.2 becomes a
    // background of 100 by 50.
    Context_Vel* owner = DrawContext::createContext(SurfaceType_Image, 100.7, 50.2, 0, nullptr);
    ContextPtr ownerGuard(owner);
    ASSERT_NE(nullptr, owner);
    // Still null at this point; the same call succeeds further down, after the background context
    // has been made.
    EXPECT_EQ(nullptr, Context_Vel_Underground::getLabelAdvanceProperties(owner));
    const Color blue(0, 0, 255);
    RenderCheck::fill(owner, blue);

    Context_Vel* background = Context_Vel_Underground::getImageContextFromBackgroud(owner);
    ASSERT_NE(nullptr, background);
    EXPECT_EQ(SurfaceType_Image, background->type);
    EXPECT_EQ(100.0, background->width);
    EXPECT_EQ(50.0, background->height);
    EXPECT_EQ(100, cairo_image_surface_get_width(background->surface));
    EXPECT_EQ(50, cairo_image_surface_get_height(background->surface));
    EXPECT_FALSE(cairo_has_current_point(background->cairo));

    // Drawn on, it leaves the owner's pixels as they were.
    cairo_set_source_rgb(background->cairo, 1, 0, 0);
    // Edges on whole pixels leave no blended border, so exactly 30 * 20 = 600 pixels turn red.
    cairo_rectangle(background->cairo, 10, 10, 30, 20);
    cairo_fill(background->cairo);
    // Leaves an open path on purpose. Fetching the background again must return the same context
    // with that path dropped, or it would join the next drawing.
    cairo_move_to(background->cairo, 5, 5);
    cairo_line_to(background->cairo, 60, 40);
    RenderCheck::keepRender(background, "background");
    RenderCheck::keepRender(owner, "owner");
    EXPECT_EQ(30 * 20, RenderCheck::colourCount(background, Color(255, 0, 0), 0, 0, 100, 50));
    EXPECT_EQ(100 * 50, RenderCheck::colourCount(owner, blue, 0, 0, 100, 50));

    EXPECT_EQ(background, Context_Vel_Underground::getImageContextFromBackgroud(owner));
    EXPECT_FALSE(cairo_has_current_point(background->cairo));

    // Font options without hinting, set on both cairo contexts.
    for (Context_Vel* each : {owner, background}) {
        auto* options = static_cast<cairo_font_options_t*>(Context_Vel_Underground::getFontOptions(each));
        ASSERT_NE(nullptr, options);
        EXPECT_EQ(CAIRO_HINT_STYLE_NONE, cairo_font_options_get_hint_style(options));
        EXPECT_EQ(CAIRO_HINT_METRICS_OFF, cairo_font_options_get_hint_metrics(options));
        // Reads the options back from cairo itself, which shows that they were applied and not
        // merely stored in the record.
        cairo_font_options_t* applied = cairo_font_options_create();
        cairo_get_font_options(each->cairo, applied);
        EXPECT_EQ(CAIRO_HINT_METRICS_OFF, cairo_font_options_get_hint_metrics(applied));
        cairo_font_options_destroy(applied);
    }
    // Label advance properties of the owner with a default line and solid
    // fill of its own, released with the owner (the sanitizer build sees a
    // leak otherwise).
    LabelAdvanceProperties* label = Context_Vel_Underground::getLabelAdvanceProperties(owner);
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, label->getLineProperties());
    EXPECT_EQ(LineStyle_Solid, label->getLineProperties()->getLineStyle());
    ASSERT_NE(nullptr, label->getFillProperties());
    EXPECT_EQ(FillStyle_Soild, label->getFillProperties()->getFillStyle());
    EXPECT_NE(nullptr, background->labelAdvanceProperties);
    // Owner and background each hold label properties of their own; they must not share one
    // object.
    EXPECT_NE(label, background->labelAdvanceProperties);
}
