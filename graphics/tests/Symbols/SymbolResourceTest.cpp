/*
 * Checks the geometries shared by simple point symbols: first their coordinates and lifetime, then
 * the pixels they ink when drawn. SymbolResource hands out shapes only while it is initialised, so
 * both tests begin with that call. symbolParts flattens a shape into lists of points, which the
 * first test compares exactly and symbolDraw turns into cairo paths for the second.
 */
#include "../RenderCheck.h"

#include <GraphicsKit/Symbols/SymbolResource.h>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Vel::GraphicsKit;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryType;
using Vel::Geometries::LineString;

namespace {

using SymbolPoints = std::vector<std::pair<double, double>>;

SymbolPoints symbolPointsOf(const LineString& line)
{
    SymbolPoints points;
    for (std::uint64_t i = 0; i < line.getPointsCount(); ++i)
        points.emplace_back(line.getPoint(i).getX(), line.getPoint(i).getY());
    return points;
}

// The parts of a shape as point lists: one for a line or polygon, two for
// the crossing lines.
std::vector<SymbolPoints> symbolParts(const Geometry* shape)
{
    std::vector<SymbolPoints> parts;
    // The geometry type decides which class the pointer is cast to, as static_cast checks nothing
    // at run time.
    switch (shape->getGeometryType()) {
    case Vel::Geometries::GeometryType_LineString:
        parts.push_back(symbolPointsOf(*static_cast<const LineString*>(shape)));
        break;
    case Vel::Geometries::GeometryType_MultiLineString: {
        const auto* lines = static_cast<const Vel::Geometries::MultiLineString*>(shape);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            parts.push_back(symbolPointsOf(*lines->getLineString(i)));
        break;
    }
    case Vel::Geometries::GeometryType_Polygon:
        parts.push_back(symbolPointsOf(*static_cast<const Vel::Geometries::Polygon*>(shape)->getExteriorRing()));
        break;
    // Other kinds give an empty list. symbolDraw reads the first part without asking, so it must
    // be given one of the kinds above.
    default:
        break;
    }
    return parts;
}

// Square and circle as a box and a disc of their two points, crossing lines
// stroked, the diamond filled: how point objects draw them, at the scale,
// around the centre of the image.
void symbolDraw(Context_Vel* context, DrawPointType type, const Geometry* shape, double scale)
{
    cairo_t* cr = context->cairo;
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Moves the origin to the middle of a 64 by 64 image, so the unit shapes can be drawn with
    // their own signs. The context stays moved afterwards, so a second call on it would draw
    // elsewhere.
    cairo_translate(cr, 32, 32);
    const std::vector<SymbolPoints> parts = symbolParts(shape);
    const SymbolPoints& first = parts.front();
    // The two points are opposite corners: (-1, -1) and (1, 1) at scale 10 give a box starting at
    // (-10, -10), 20 wide and 20 high.
    if (type == DrawPointType_Square) {
        cairo_rectangle(cr, first[0].first * scale, first[0].second * scale,
                        (first[1].first - first[0].first) * scale, (first[1].second - first[0].second) * scale);
        cairo_fill(cr);
    } else if (type == DrawPointType_Circle) {
        // The first point is the centre and the second lies on the rim, so their distance is the
        // radius: (0, 0) and (1, 0) at scale 10 give 10.
        const double dx = first[1].first - first[0].first, dy = first[1].second - first[0].second;
        cairo_arc(cr, first[0].first * scale, first[0].second * scale, scale * std::sqrt(dx * dx + dy * dy), 0, 2 * M_PI);
        cairo_fill(cr);
    } else {
        // Each part begins with its own move, so the two crossing lines are not joined to each
        // other.
        for (const SymbolPoints& part : parts) {
            cairo_move_to(cr, part[0].first * scale, part[0].second * scale);
            for (size_t i = 1; i < part.size(); ++i)
                cairo_line_to(cr, part[i].first * scale, part[i].second * scale);
        }
        if (type == DrawPointType_Diamond) {
            // The diamond's ring lists its four corners without repeating the first, so the last
            // side is drawn by closing the path.
            cairo_close_path(cr);
            cairo_fill(cr);
        } else {
            // The points are multiplied by the scale, not the cairo context, so the stroke stays 2
            // pixels wide at any scale.
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    }
}

} // namespace

TEST(SymbolResource, UnitShapesAsPointObjectsTakeThem)
{
    SymbolResource::initialSimpleSymbolGeometry();
    struct Case {
        // A plain number, so the table ties each shape to the numeric value of its type as well as
        // to a name.
        int type;
        GeometryType kind;
        std::vector<SymbolPoints> parts;
    };
    // The coordinates are whole numbers, which doubles hold exactly, so the lists can be compared
    // without a tolerance. Types 0 and 1 both expect the same box diagonal.
    const std::vector<Case> cases = {
        {0, Vel::Geometries::GeometryType_LineString, {{{-1, -1}, {1, 1}}}},
        {1, Vel::Geometries::GeometryType_LineString, {{{-1, -1}, {1, 1}}}},
        {2, Vel::Geometries::GeometryType_LineString, {{{0, 0}, {1, 0}}}},
        {3, Vel::Geometries::GeometryType_MultiLineString, {{{-1, 0}, {1, 0}}, {{0, 1}, {0, -1}}}},
        {4, Vel::Geometries::GeometryType_MultiLineString, {{{-1, -1}, {1, 1}}, {{-1, 1}, {1, -1}}}},
        {5, Vel::Geometries::GeometryType_Polygon, {{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Geometry* shape = SymbolResource::getSimpleSymbolGeometry(static_cast<DrawPointType>(c.type));
        ASSERT_NE(nullptr, shape);
        EXPECT_EQ(c.kind, shape->getGeometryType());
        EXPECT_EQ(c.parts, symbolParts(shape));
    }
    EXPECT_EQ(SymbolResource::getSimpleSymbolGeometry(static_cast<DrawPointType>(0)),
              SymbolResource::getSimpleSymbolGeometry(DrawPointType_Square));
    // -1 and 6 lie just outside the valid range of 0 to 5 and must answer null.
    for (int type : {-1, 6, 100})
        EXPECT_EQ(nullptr, SymbolResource::getSimpleSymbolGeometry(static_cast<DrawPointType>(type)));

    const Geometry* before = SymbolResource::getSimpleSymbolGeometry(DrawPointType_X);
    // Initialising again must keep the existing shapes, because point objects may already hold
    // pointers to them.
    SymbolResource::initialSimpleSymbolGeometry();
    EXPECT_EQ(before, SymbolResource::getSimpleSymbolGeometry(DrawPointType_X));

    // Pointers taken earlier, before included, must not be followed after this call.
    SymbolResource::destroySimpleSymbolGeometry();
    for (int type = 0; type <= 5; ++type)
        EXPECT_EQ(nullptr, SymbolResource::getSimpleSymbolGeometry(static_cast<DrawPointType>(type)));
    SymbolResource::initialSimpleSymbolGeometry();
    for (int type = 0; type <= 5; ++type)
        EXPECT_NE(nullptr, SymbolResource::getSimpleSymbolGeometry(static_cast<DrawPointType>(type)));
}

TEST(SymbolResource, MarkersAtScaleTenInkExactlyTheirShape)
{
    // Initialising twice changes nothing, so this test runs alone or after the other one.
    SymbolResource::initialSimpleSymbolGeometry();
    // Probes around the centre (32, 32): at a box corner, on an axis near
    // the rim, and on the diagonal inside the unit circle.
    struct Case {
        DrawPointType type;
        bool corner;   // (40, 40)
        bool axis;     // (32, 40)
        bool diagonal; // (37, 37)
    };
    // Offsets from the centre explain the table. (40, 40) is 8 along both axes: inside the box of
    // 10, but 11.3 from the centre and so outside the circle. The diamond covers points whose two
    // offsets add up to at most 10. Pixel (37, 37) starts at 5 + 5 and lies just outside it, while
    // (32, 40) spans sums from 8 to 10 and lies inside.
    const std::vector<Case> cases = {
        {DrawPointType_Square, true, true, true},
        {DrawPointType_Circle, false, true, true},
        {DrawPointType_Cross, false, true, false},
        {DrawPointType_X, true, false, true},
        {DrawPointType_Diamond, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new image for each shape, since symbolDraw leaves its ink and its translation behind.
        RenderCheck::ContextPtr image = RenderCheck::imageContext(64, 64);
        ASSERT_NE(nullptr, image);
        symbolDraw(image.get(), c.type, SymbolResource::getSimpleSymbolGeometry(c.type), 10);
        RenderCheck::keepRender(image.get(), std::to_string(c.type));
        const int all = RenderCheck::inkCount(image.get(), 0, 0, 64, 64);
        // Without this, an empty image would pass the next comparison as 0 equal to 0.
        EXPECT_GT(all, 0);
        // Shapes reach 10 pixels from 32, from 22 to 42. The box leaves one more pixel on each
        // side for the corners of the diagonal strokes.
        EXPECT_EQ(all, RenderCheck::inkCount(image.get(), 21, 21, 43, 43)); // nothing past scale 10
        // A pixel counts as inked from about half coverage, so a faint antialiased edge does not
        // decide a probe.
        EXPECT_EQ(c.corner, RenderCheck::pixel(image.get(), 40, 40).alpha() >= 128);
        EXPECT_EQ(c.axis, RenderCheck::pixel(image.get(), 32, 40).alpha() >= 128);
        EXPECT_EQ(c.diagonal, RenderCheck::pixel(image.get(), 37, 37).alpha() >= 128);
    }
}
