/*
 * Paints the current cairo path with a style's fill, outline, hatch and arrow caps, and also
 * offers simple shape drawing, hit testing and clipping. DoDrawObject::drawOnce decides which of
 * these apply and hands them to paintPath, which expects the outline to be on the context already
 * and uses it for fill, stroke and hatch in that order. The cairo context is the shared state:
 * source, dash, line width, clip and fill rule persist between calls, so the helpers set what they
 * need just before painting. Lengths given in a style's unit are multiplied by getWorld2Display,
 * while the simple drawing calls take widths and dashes as they come.
 */
#include <GraphicsKit/Paint/DoDrawObject.h>

#include "PaintState.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/Library/LibrarySupport.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Values/Extent.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace GraphicsKit {

using Geometries::Point;
using GA = Geometry_Algorithm;

namespace {

// Replaces the context's current source, including a gradient or texture set earlier, so it has to
// come after any fill that still needs that pattern.
void strokeSource(cairo_t* cr, const Color& color)
{
    cairo_set_source_rgba(cr, color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

// A null line counts as invisible. paintPath relies on this: with its stroke flag set it uses the
// line without a further null test.
bool strokeVisible(const LineProperties* line)
{
    return line && line->getWidth() != 0.0 && line->getColor().alpha() != 0;
}

// A style's kind names its class, but the factory also makes an object of
// one class with another class's kind (a plain line of the dash kind, say):
// the fields a kind promises are read only from an object that has them.
const LineCapProperties* strokeCapPart(const LineProperties* line)
{
    if (!line || (line->getLineStyle() != LineStyle_SolidCap && line->getLineStyle() != LineStyle_DashCap))
        return nullptr;
    return dynamic_cast<const LineCapProperties*>(line);
}

// The dash part of a dashed line, which a dashed line with caps holds
// beside the cap part it travels as.
const DashLineProperties* strokeDashPart(const LineProperties* line)
{
    if (!line)
        return nullptr;
    if (line->getLineStyle() == LineStyle_Dash)
        return dynamic_cast<const DashLineProperties*>(line);
    if (line->getLineStyle() == LineStyle_DashCap) {
        const auto* both = dynamic_cast<const DashLineCapProperties*>(line);
        return both ? both->dashPart() : nullptr;
    }
    return nullptr;
}

// Tells drawOnce to drop fill and hatch. For the unknown draw type the geometry decides, and a
// missing geometry counts as a line, so such a path is at most stroked.
bool strokeIsLineType(int drawType, const Geometries::Geometry* geometry)
{
    switch (drawType) {
    case DrawObjectType_Polyline:
    case DrawObjectType_Bezier:
    case DrawObjectType_Curve:
    case DrawObjectType_LinkLine: return true;
    case DrawObjectType_Unknown:
        if (!geometry)
            return true;
        switch (geometry->getGeometryType()) {
        case Geometries::GeometryType_Unknow:
        case Geometries::GeometryType_Point:
        case Geometries::GeometryType_LineString:
        case Geometries::GeometryType_LinearRing:
        case Geometries::GeometryType_MultiPoint:
        case Geometries::GeometryType_MultiLineString: return true;
        default: return false;
        }
    default: return false;
    }
}

// The hatch spacing in device units; 0 when the pattern cannot hatch (no
// line to stroke it with, no positive distance).
double strokeHatchSpacing(const PatternProperties* pattern)
{
    if (!pattern || pattern->getPatternStyle() <= PatternStyle_None || !pattern->getLineProperties())
        return 0.0;
    const double spacing =
        pattern->getDistance() * Context_Vel_Underground::getWorld2Display(pattern->getUnitType(), true);
    // A NaN fails the first comparison and an infinity the second. Callers read 0 as "no hatch",
    // so a positive result also means that the pattern's line is not null.
    return spacing > 0.0 && std::isfinite(spacing) ? spacing : 0.0;
}

// Sets up the pen without drawing. The scale affects the line width but not the dashes: with a
// unit factor of 4 and a scale of 0.5, a width of 2 becomes 4 and a dash of 3 becomes 12. A scale
// of 0 is taken as 1, since it would otherwise give a line of no width.
void applyLineProperties(cairo_t* cr, const LineProperties* line, double scale)
{
    if (scale == 0.0)
        scale = 1.0;
    const double w = Context_Vel_Underground::getWorld2Display(line->getUnitType(), true);
    // The dash list stays on the context between strokes, so it is cleared first; otherwise a
    // plain line would take over the dashes of the line before it.
    cairo_set_dash(cr, nullptr, 0, 0.0);
    if (const DashLineProperties* dash = strokeDashPart(line)) {
        const int count = dash->heldDashValues();
        if (count > 0) {
            // The lengths are scaled in a copy, so the style keeps its own values for the next
            // drawing. cairo_set_dash copies the list, so the vector may go out of scope
            // afterwards.
            std::vector<double> lengths(dash->getDashPattern(), dash->getDashPattern() + count);
            for (double& length : lengths)
                length *= w;
            cairo_set_dash(cr, lengths.data(), count, dash->getDashOffset() * w);
        }
    }
    if (const LineCapProperties* caps = strokeCapPart(line)) {
        const LineCap cap = caps->getLineCap();
        // The cast relies on Flat to Square having the same numbers as cairo's butt, round and
        // square caps. Values outside that range are not passed to cairo.
        if (cap >= LineCap_Flat && cap <= LineCap_Square)
            cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(cap));
    }
    // The join is cast to cairo's enum by number, where 0 to 2 are miter, round and bevel.
    // Anything else falls back to the miter join.
    const int join = line->getLineJoin();
    cairo_set_line_join(cr, static_cast<cairo_line_join_t>(join >= 0 && join <= 2 ? join : LineJoin_Miter));
    strokeSource(cr, line->getColor());
    cairo_set_line_width(cr, line->getWidth() * w * scale);
}

// Returns null for a cap that is neither of the two arrow shapes, and also when the shape is still
// not there after being made, so callers test the result. The shape is shared and must not be
// changed or freed by them.
const Geometries::Geometry* strokeCapShape(CustomLineCap cap)
{
    if (cap != CustomLineCap_Arrow1 && cap != CustomLineCap_Arrow2)
        return nullptr;
    const unsigned char kind = cap == CustomLineCap_Arrow1 ? 1 : 2;
    // Released caps (after destroyAll) are made again on their next use.
    if (!Context_Vel_Underground::getArrowCapGeometry(kind))
        Context_Vel_Underground::initialArrowCapGeometry();
    return Context_Vel_Underground::getArrowCapGeometry(kind);
}

// Fills one arrow cap at the place given by the matrix. The transformation changes a geometry in
// place, so it works on a clone that is freed at the end; transforming the shared shape would
// distort every later cap.
void strokeOneCap(Context_Vel* context, const Geometries::Geometry* shape, int kind, const Mathematics::Matrix3T<double>& m,
                  const Color& color)
{
    Geometries::Geometry* clone = shape->clone();
    if (!Mathematics::Matrix3T<double>::Equals(m, Mathematics::Matrix3T<double>::Identity()))
        GA::transformGeometry(m, clone);
    if (kind == 1) {
        DoDrawObject::makePolygonPath(context, clone);
    } else {
        Geometries::GeoVectorT<const Geometries::LineString*> rings;
        GA::geometry2LineStringAryConst(clone, rings);
        // Two barbs of three points each are read from the first ring, at indexes 0 to 2 and 3 to
        // 5, hence the minimum of six points. With fewer, no barb is added to the path.
        if (!rings.empty() && rings[0]->getPointsCount() >= 6) {
            const Geometries::LineString& r = *rings[0];
            for (int barb = 0; barb < 2; ++barb) {
                const Point& a = r.getPoint(3 * barb);
                const Point& c = r.getPoint(3 * barb + 1);
                const Point& b = r.getPoint(3 * barb + 2);
                cairo_move_to(context->cairo, a.getX(), a.getY());
                // The middle point of a barb serves as both control points of the curve, and
                // closing the path adds the straight side back to the start.
                cairo_curve_to(context->cairo, c.getX(), c.getY(), c.getX(), c.getY(), b.getX(), b.getY());
                cairo_close_path(context->cairo);
            }
        }
    }
    DoDrawObject::fillSimple(context, color, false);
    Geometries::GeometryFactory::destoryGeometry(clone);
}

// Draws the start and end caps on every line string of the geometry, so a multi-line gets arrows
// on each part. It builds and fills new paths, so it has to run after the outline's path has been
// used up.
void drawArrowCaps(Context_Vel* context, const Geometries::Geometry* geometry, const LineProperties* line)
{
    const LineCapProperties* caps = strokeCapPart(line);
    if (!caps || !geometry || caps->getLineCap() != LineCap_Arrow)
        return;
    const CustomLineCap kinds[2] = {caps->getCustomLineCapStart(), caps->getCustomLineCapEnd()};
    const Geometries::Geometry* shapes[2] = {strokeCapShape(kinds[0]), strokeCapShape(kinds[1])};
    if (!shapes[0] && !shapes[1])
        return;
    using Matrix = Mathematics::Matrix3T<double>;
    const double w = Context_Vel_Underground::getWorld2Display(line->getUnitType(), true);
    // The factor grows with the arrow size in device units: an arrow width of 4 with a unit factor
    // of 2 gives 4 * 2 * 0.125 = 1, which leaves the shape's width unchanged.
    const Matrix base = Matrix::Scaling(caps->getArrowWidth() * w * 0.125, caps->getArrowHeight() * w * 0.125, 1.0);
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    GA::geometry2LineStringAryConst(geometry, lines);
    for (int end = 0; end < 2; ++end) {
        if (!shapes[end])
            continue;
        for (const Geometries::LineString* part : lines) {
            // A part with a single point has no direction to turn the arrow to, and the n - 2
            // index below would wrap round.
            if (!part || part->getPointsCount() < 2)
                continue;
            const std::uint64_t n = part->getPointsCount();
            const Point& tip = end == 0 ? part->getPoint(0) : part->getPoint(n - 1);
            Matrix m = base;
            if (caps->getArrowRotate()) {
                // Both angles follow the order of the points, from the first to the second and
                // from the last but one to the last. A flip adds half a turn to make the arrow
                // face the other way.
                double angle = end == 0 ? GA::cacOrientationAngle(part->getPoint(0), part->getPoint(1))
                                        : GA::cacOrientationAngle(part->getPoint(n - 2), part->getPoint(n - 1));
                if (end == 0 ? caps->getFlipStart() : caps->getFlipEnd())
                    angle += GA::SGA_M_PI;
                m = m * Matrix::Rotation(angle);
            }
            // Matrix products do not commute, so the order of scaling, rotation and translation
            // has to stay as it is.
            m = m * Matrix::Translation(tip.getX(), tip.getY());
            strokeOneCap(context, shapes[end], kinds[end] == CustomLineCap_Arrow1 ? 1 : 2, m, line->getColor());
        }
    }
}

// Returns a surface that the caller must destroy, or null for an empty name, a failed load or an
// image without pixels. cairo reports a failed load through the status of a non-null surface, so a
// null test on its own would not notice it.
cairo_surface_t* strokeLoadPng(const char* file)
{
    if (!file || !*file)
        return nullptr;
    cairo_surface_t* image = cairo_image_surface_create_from_png(file);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(image) <= 0
        || cairo_image_surface_get_height(image) <= 0) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    return image;
}

// Makes the image the current source, fitted to the geometry's envelope and turned about its
// centre. Returns false when there is no geometry or image, or when the context is in an error
// state afterwards.
bool setTextureSource(cairo_t* cr, const Geometries::Geometry* geometry, const TextureFillProperties* texture)
{
    if (!geometry)
        return false;
    // File names are UTF-8 on this system whatever the style's tag says.
    cairo_surface_t* image = strokeLoadPng(texture->getImage());
    if (!image)
        return false;
    const double imageW = cairo_image_surface_get_width(image);
    const double imageH = cairo_image_surface_get_height(image);
    const Geometries::Envelope envelope = geometry->getEnvelope();
    const double ew = envelope.getWidth(), eh = envelope.getHeight();
    const double cx = (envelope.getMinX() + envelope.getMaxX()) / 2.0;
    const double cy = (envelope.getMinY() + envelope.getMaxY()) / 2.0;
    const double zero = GA::SGA_ZERO;
    // Guards the divisions by the envelope and image sizes below. An envelope with no width or
    // height, such as that of a straight level line, gets the image at its own size.
    const bool sized = ew > zero && eh > zero && imageW > zero && imageH > zero;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // The origin is moved to the centre, turned by the angle in degrees, then moved on to the
    // envelope's minimum corner, so the image starts at that corner but turns about the middle.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, texture->getAngle() * GA::SGA_M_PI / 180.0);
    cairo_translate(cr, envelope.getMinX() - cx, envelope.getMinY() - cy);
    if (texture->getRepeat()) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        if (sized) {
            cairo_matrix_t tiles;
            // A pattern matrix maps from user space to the image, so the factors are the inverse
            // of a drawing scale. With an envelope 200 wide, an image 50 wide and 4 repeats, the
            // factor is 50 / 200 * 4 = 1: the 200 units cover 200 image pixels, which is four
            // tiles.
            cairo_matrix_init_scale(&tiles, imageW / ew * texture->getRepeatWidth(),
                                    imageH / eh * texture->getRepeatHeight());
            cairo_pattern_set_matrix(pattern, &tiles);
        }
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    } else {
        // Without repeats a single image is stretched over the envelope: 50 pixels over 200 units
        // gives a scale of 4.
        if (sized)
            cairo_scale(cr, ew / imageW, eh / imageH);
        cairo_set_source_surface(cr, image, 0.0, 0.0);
    }
    // The context's source holds its own reference to the image, so the local one can go. cairo
    // ties a source to the transformation in force when it was set, so restoring the matrix does
    // not move the texture.
    cairo_surface_destroy(image);
    cairo_set_matrix(cr, &saved);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Adds the end colours and, if asked, the middle ones. cairo orders stops by offset, so adding the
// middle stops last does no harm.
void strokeGradientStops(cairo_pattern_t* pattern, const GradientFillProperties* gradient, bool middle)
{
    auto stop = [pattern](double offset, const Color& c) {
        cairo_pattern_add_color_stop_rgba(pattern, offset, c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
    };
    stop(0.0, gradient->getStartColor());
    stop(1.0, gradient->getEndColor());
    if (!middle)
        return;
    // The smallest of the declared count and the two held counts is used, so neither array is read
    // past its end when they differ in length.
    const int count = std::min({gradient->getMidColorCount(), gradient->heldMidColors(), gradient->heldMidPercents()});
    for (int i = 0; i < count; ++i)
        stop(gradient->getMidPercents()[i], gradient->getMidColors()[i]);
}

// Sets the source for a fill but paints nothing. The result is false when the fill's class does
// not match its kind, the kind is not handled here or a texture could not be set; paintPath then
// leaves the fill out.
bool setFillSource(cairo_t* cr, const Geometries::Geometry* geometry, const FillProperties* fill)
{
    const double w = Context_Vel_Underground::getWorld2Display(fill->getUnitType(), true);
    Geometries::Envelope envelope(0.0, 0.0, 0.0, 0.0);
    if (geometry)
        envelope = geometry->getEnvelope();
    switch (fill->getFillStyle()) {
    case FillStyle_Soild: {
        const auto* solid = dynamic_cast<const SolidFillProperties*>(fill);
        if (!solid)
            return false;
        strokeSource(cr, solid->getColor());
        return true;
    }
    case FillStyle_LinerGradual: {
        const auto* gradient = dynamic_cast<const GradientFillProperties*>(fill);
        if (!gradient)
            return false;
        // The default gradient runs level from the left to the right edge of the envelope; both
        // points share the same y, so the colour does not change with height.
        Location start(envelope.getMinX(), envelope.getMinY()), end(envelope.getMaxX(), envelope.getMinY());
        if (!gradient->getUseDefault()) {
            start = gradient->getStartPoint();
            end = gradient->getEndPoint();
        }
        cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        strokeGradientStops(pattern, gradient, true);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    case FillStyle_RadiaGradual: {
        const auto* radial = dynamic_cast<const RadialFillProperties*>(fill);
        if (!radial)
            return false;
        const double cx = (envelope.getMinX() + envelope.getMaxX()) / 2.0;
        const double cy = (envelope.getMinY() + envelope.getMaxY()) / 2.0;
        const double d = std::max(envelope.getWidth(), envelope.getHeight());
        // The default circles share the envelope's centre and depend on its longer side: a 200 by
        // 100 box gives radii of 50 and 100. For a gradient with its own circles, the radii are
        // converted from the style's unit and the points are used as they stand.
        cairo_pattern_t* pattern =
            radial->getUseDefault()
                ? cairo_pattern_create_radial(cx, cy, 0.25 * d, cx, cy, 0.5 * d)
                : cairo_pattern_create_radial(radial->getStartPoint().x, radial->getStartPoint().y,
                                              radial->getStartRadias() * w, radial->getEndPoint().x,
                                              radial->getEndPoint().y, radial->getEndRadias() * w);
        strokeGradientStops(pattern, radial, false);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    case FillStyle_Texture: {
        const auto* texture = dynamic_cast<const TextureFillProperties*>(fill);
        return texture && setTextureSource(cr, geometry, texture);
    }
    default: return false;
    }
}

// Hatches the inside of the current path, which it uses up. The spacing must be positive, as
// strokeHatchSpacing gives it when there is a hatch.
void drawHatchPattern(Context_Vel* context, const Geometries::Geometry* geometry, const PatternProperties* pattern,
                      double spacing, double scale)
{
    cairo_t* cr = context->cairo;
    // The hatch lines run past the outline, so the outline becomes the clip that cuts them.
    // cairo_clip also empties the path, which keeps the outline from being stroked along with the
    // hatch.
    cairo_clip(cr);
    applyLineProperties(cr, pattern->getLineProperties(), scale);
    if (geometry && (pattern->getPatternStyle() == PatternStyle_Line || pattern->getPatternStyle() == PatternStyle_Grid)) {
        const Geometries::Envelope box = geometry->getEnvelope();
        const int passes = pattern->getPatternStyle() == PatternStyle_Grid ? 2 : 1;
        std::vector<DoDrawObject::Segment> segments;
        for (int pass = 0; pass < passes; ++pass) {
            // makeHatchLines appends to the list, so without this the second pass of a grid would
            // add the first pass's lines to the path again.
            segments.clear();
            // A grid is two sets of lines a quarter turn apart, such as 30 and 120 degrees. If one
            // set is refused, the other is still drawn.
            if (!DoDrawObject::makeHatchLines(box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY(),
                                              pattern->getAngle() + 90.0 * pass, spacing, segments))
                continue;
            for (const DoDrawObject::Segment& s : segments) {
                cairo_move_to(cr, s.from.getX(), s.from.getY());
                cairo_line_to(cr, s.to.getX(), s.to.getY());
            }
        }
    }
    cairo_stroke(cr);
    cairo_reset_clip(cr);
}

// Paints fill, then outline, then hatch, so that later layers lie over earlier ones. An ordinary
// cairo fill or stroke drops the path, so the preserving form is used while a later step still
// needs it.
void paintPath(Context_Vel* context, const Geometries::Geometry* geometry, GraphicsProperties* style, bool fill,
               bool stroke, double hatchSpacing, double scale)
{
    cairo_t* cr = context->cairo;
    LineProperties* line = style->getLineProperties();
    const bool hatch = hatchSpacing > 0.0;
    if (fill) {
        if (setFillSource(cr, geometry, style->getFillProperties()))
            (stroke || hatch) ? cairo_fill_preserve(cr) : cairo_fill(cr);
        else if (!stroke && !hatch)
            cairo_new_path(cr);
        paintRecover(context);
    }
    if (stroke) {
        applyLineProperties(cr, line, scale);
        // With a hatch the arrow caps wait until after it, because drawing them now would replace
        // the path that the hatch clips to, and the hatch would then cover them.
        if (hatch) {
            cairo_stroke_preserve(cr);
        } else {
            cairo_stroke(cr);
            drawArrowCaps(context, geometry, line);
        }
    }
    if (hatch) {
        drawHatchPattern(context, geometry, style->getPatternProperties(), hatchSpacing, scale);
        // A hatch has a line of its own, so the style may reach this point without an outline
        // line.
        if (line)
            drawArrowCaps(context, geometry, line);
    }
}

} // namespace

// Expects the object's path to be on the context already. The geometry supplies the envelope for
// gradients, textures and hatches and the ends for arrow caps; it does not supply the outline
// itself.
void DoDrawObject::drawOnce(Context_Vel* context, const Geometry* geometry, int drawType, GraphicsProperties* style,
                            double scale)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !style)
        return;
    const bool stroke = strokeVisible(style->getLineProperties());
    bool fill = style->getFillProperties() && style->getFillProperties()->getFill();
    double hatchSpacing = strokeHatchSpacing(style->getPatternProperties());
    if (strokeIsLineType(drawType, geometry)) {
        fill = false;
        hatchSpacing = 0.0;
    }
    if (!stroke && !fill && hatchSpacing <= 0.0)
        return;
    const auto* shadow =
        style->getDrawProperty() == DrawProperty_Shadow ? dynamic_cast<const ShadowProperties*>(style) : nullptr;
    if (shadow) {
        const double w = Context_Vel_Underground::getWorld2Display(shadow->getUnitType(), true);
        const double dx = shadow->getOffsetX() * w, dy = shadow->getOffsetY() * w;
        if (dx != 0.0 || dy != 0.0)
            cairo_translate(cr, dx, dy);
    }
    paintPath(context, geometry, style, fill, stroke, hatchSpacing, scale);
    // A polygon with holes switched the rule for its own painting only.
    cairo_set_fill_rule(context->cairo, CAIRO_FILL_RULE_WINDING);
}

// Has two separate uses: with caps set it draws the arrow caps at once and ignores the scale,
// otherwise it sets up the pen for a stroke that the caller makes.
void DoDrawObject::setLineProperty(Context_Vel* context, LineProperties* line, const Geometry* geometry,
                                   double scale, bool caps)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !line)
        return;
    if (caps)
        drawArrowCaps(context, geometry, line);
    else
        applyLineProperties(cr, line, scale);
}

bool DoDrawObject::setFillProperty(Context_Vel* context, FillProperties* fill, const Geometry* geometry)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !fill)
        return false;
    const bool set = setFillSource(cr, geometry, fill);
    paintRecover(context);
    return set;
}

void DoDrawObject::strokeSimple(Context_Vel* context, const Color& color, double width, int join, double* dashes,
                                int dashCount, double dashOffset, bool keepPath)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || width == 0.0 || color.alpha() == 0)
        return;
    if (join < 0 || join > 2)
        join = LineJoin_Miter;
    // A null list or a negative count becomes a count of 0, which gives a solid line and also
    // clears dashes left by an earlier stroke.
    cairo_set_dash(cr, dashes, dashes ? std::max(dashCount, 0) : 0, dashOffset);
    cairo_set_line_join(cr, static_cast<cairo_line_join_t>(join));
    strokeSource(cr, color);
    cairo_set_line_width(cr, width);
    keepPath ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
    // A refused dash list (a negative length) would stop every later stroke.
    paintRecover(context);
}

// Fills the current path with one colour. With keepPath the path stays for an outline, as
// strokeFillAndOutline needs; the arrow caps let it go so that the next cap starts afresh.
void DoDrawObject::fillSimple(Context_Vel* context, const Color& color, bool keepPath)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || color.alpha() == 0)
        return;
    strokeSource(cr, color);
    keepPath ? cairo_fill_preserve(cr) : cairo_fill(cr);
}

namespace {

// The early returns of drawRectangle and drawPolygon share this test with strokeFillAndOutline, so
// they agree on when there is an outline to draw.
bool strokeOutlined(const Color& line, double width) { return width != 0.0 && line.alpha() != 0; }

void strokeFillAndOutline(Context_Vel* context, const Color& fill, const Color& line, double width)
{
    const bool outline = strokeOutlined(line, width);
    if (fill.alpha() > 0)
        DoDrawObject::fillSimple(context, fill, outline);
    if (outline) {
        cairo_t* cr = context->cairo;
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        strokeSource(cr, line);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
    // Stroking has already emptied the path when there is an outline; this also covers the case
    // where neither fill nor outline was painted.
    cairo_new_path(context->cairo);
}

} // namespace

void DoDrawObject::drawRectangle(Context_Vel* context, const Extent& extent, const Color& fill, const Color& line,
                                 double width)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || (fill.alpha() == 0 && !strokeOutlined(line, width)))
        return;
    // The extent is taken as device units, so a transformation left on the context must not be
    // applied to it.
    cairo_identity_matrix(cr);
    if (makeRectanglePath(context, extent))
        strokeFillAndOutline(context, fill, line, width);
}

// Tests for an invisible line before building the path, because strokeSimple would return early
// for such a line and leave the path on the context.
void DoDrawObject::drawPolyline(Context_Vel* context, const Geometry* geometry, const Color& color, double width,
                                int join, double* dashes, int dashCount, double dashOffset)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !geometry || width == 0.0 || color.alpha() == 0)
        return;
    cairo_identity_matrix(cr);
    if (makePolylinePath(context, geometry))
        strokeSimple(context, color, width, join, dashes, dashCount, dashOffset, false);
}

// Paints the polygons of a multi-polygon one by one, each with its own path, so a later part's
// fill can cover an earlier part's outline.
void DoDrawObject::drawPolygon(Context_Vel* context, const Geometry* geometry, const Color& fill, const Color& line,
                               double width)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !geometry || (fill.alpha() == 0 && !strokeOutlined(line, width)))
        return;
    for (const Geometries::Polygon* polygon : collectMultiPolygonParts(geometry)) {
        cairo_identity_matrix(cr);
        if (makePolygonPath(context, polygon))
            strokeFillAndOutline(context, fill, line, width);
        // A part with holes may have changed the fill rule, which would otherwise carry over to
        // the next part and to later drawings.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
}

// Tests the point against the path on the context, so that path must be built first; the outline
// test by geometry uses the geometry instead. The inside is tried before the outline.
bool DoDrawObject::pointInObject(Context_Vel* context, Geometry* geometry, const Point& point, double tolerance,
                                 bool testFill, bool testOutlineByGeometry)
{
    cairo_t* cr = paintCairo(context);
    if (!cr)
        return false;
    if (testFill && cairo_in_fill(cr, point.getX(), point.getY()))
        return true;
    if (testOutlineByGeometry)
        return GA::hitOutline(geometry, point, tolerance, nullptr, nullptr, nullptr, nullptr, false, true);
    // The line width is the full band around the path, with a minimum of 6: a tolerance of 2 still
    // accepts points up to 3 units either side, and a tolerance of 10 accepts up to 5.
    cairo_set_line_width(cr, std::max(tolerance, 6.0));
    return cairo_in_stroke(cr, point.getX(), point.getY());
}

void DoDrawObject::clipContext(Context_Vel* source, Geometry* polygon, Context_Vel* target)
{
    cairo_t* cr = paintCairo(target);
    if (!cr || !source || !source->surface)
        return;
    // Identity first: a source set under the target's transformation would
    // sit apart from the polygon, which is in device units.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, source->surface, 0.0, 0.0);
    // A path left on the target would otherwise be joined to the polygon and widen the clip.
    cairo_new_path(cr);
    makePolygonPath(target, polygon);
    cairo_clip(cr);
    cairo_paint(cr);
}

// Appends the parallel lines that cover a box, at multiples of the spacing s counted from the
// origin, so neighbouring boxes hatch in step. Lines may reach outside the box and the caller
// clips them. It returns false for a bad spacing or angle or for too many lines; true with no
// lines added is also possible.
bool DoDrawObject::makeHatchLines(double minX, double minY, double maxX, double maxY, double angle, double s,
                                  std::vector<Segment>& segments)
{
    if (!(s > 0.0) || !std::isfinite(angle))
        return false;
    // The sign of the angle is dropped and whole turns are removed, so -45 and 765 both act as 45.
    double a = std::fabs(angle);
    a -= 360.0 * std::trunc(a / 360.0);
    // Angles within one degree of an axis are drawn exactly along it. This also keeps 0 and 180
    // degrees, where the slope below is 0, away from the divisions by t.
    const bool vertical = std::fabs(a - 90.0) < 1.0 || std::fabs(a - 270.0) < 1.0;
    const bool horizontal = std::fabs(a) < 1.0 || std::fabs(a - 180.0) < 1.0;
    if (vertical || horizontal) {
        const double low = vertical ? minX : minY;
        const double high = vertical ? maxX : maxY;
        // Truncation may put the first line just outside the box. With s = 10 and a range from 25
        // to 100, first is 2 and last is 10, lowered to 9 because 100 is an exact multiple: lines
        // run from 20 to 90 and none lies on the far edge.
        const double first = std::trunc(low / s);
        double last = std::trunc(high / s);
        if (std::fabs(high / s - last) < 0.0001)
            last -= 1.0;
        // Written as a negated comparison so that a NaN from unusable bounds is refused as well.
        // The check comes before the loop, so a tiny spacing cannot fill the memory with lines.
        if (!(last - first + 1.0 <= static_cast<double>(kMaxHatchLines)))
            return false;
        const bool reversed = vertical ? std::fabs(a - 270.0) < 1.0 : std::fabs(a - 180.0) < 1.0;
        for (double i = first; i <= last; i += 1.0) {
            const double v = i * s;
            Segment segment = vertical ? Segment{Point(v, minY), Point(v, maxY)} : Segment{Point(minX, v), Point(maxX, v)};
            if (reversed)
                std::swap(segment.from, segment.to);
            segments.push_back(segment);
        }
        return true;
    }
    const double pi = Mathematics::MathT<double>::PI;
    const double t = std::tan(a * pi / 180.0);
    const double aPrime = a > 180.0 ? a - 180.0 : a;
    const double step = std::fabs(s / std::cos(aPrime * pi / 180.0));
    const Point origin(0.0, 0.0), direction(10.0, 10.0 * t);
    // These are the two corners that the outermost lines pass near. A rising slope starts from the
    // greatest y intercept and steps down, a falling one starts from the smallest and steps up.
    const Point corner1 = t > 0.0 ? Point(minX, maxY) : Point(minX, minY);
    const Point corner2 = t > 0.0 ? Point(maxX, minY) : Point(maxX, maxY);
    // Gives the y intercept of the line at or next to a corner, as a whole number of steps from
    // the origin. A corner 7.07 spacings away gives 7 steps, negated when it lies on side 2. For
    // the second corner an exact hit is moved one line closer to the origin, before the sign is
    // applied.
    auto offset = [&](const Point& corner, bool lowerOnExact) {
        const double d = GA::cacPtDistToLine(origin, direction, corner, true, true) / s;
        double k = std::trunc(d);
        if (lowerOnExact && std::fabs(d - k) < 0.0001)
            k -= 1.0;
        if (GA::cacLeftRightOn(origin, direction, corner) == 2)
            k = -k;
        return k * step;
    };
    const double b1 = offset(corner1, false);
    const double b2 = offset(corner2, true);
    const double count = std::trunc((t > 0.0 ? b1 - b2 : b2 - b1) / step);
    // No line falls between the corners, which is a valid empty result, not a failure. The negated
    // test sends a NaN count here too.
    if (!(count >= 0.0))
        return true;
    if (!(count + 1.0 <= static_cast<double>(kMaxHatchLines)))
        return false;
    for (double i = 0.0; i <= count; i += 1.0) {
        const double b = t > 0.0 ? b1 - i * step : b1 + i * step;
        // Solves y = t * x + b for x at the bottom and top of the box, so the ends have the box's
        // y but may lie left or right of it.
        const Point lower((minY - b) / t, minY), upper((maxY - b) / t, maxY);
        // Angles above 180 give the same lines as their opposite but drawn from the other end, so
        // 225 reverses 45; with a dashed pen this changes where the dashes start.
        segments.push_back(a > 180.0 ? Segment{upper, lower} : Segment{lower, upper});
    }
    return true;
}

} // namespace GraphicsKit
} // namespace Vel
