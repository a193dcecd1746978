/*
 * Builds cairo paths from geometries, points and extents, and sets the matrix, clip and fill state
 * they are drawn with. The path lives in the context and grows with each make call until
 * strokePath, fillPath or setClip consumes it or newPath drops it. The geometry variants share two
 * walkers, one over line strings and one over polygon rings, which skip parts with too few points
 * and report whether anything was appended. flattenPath goes the other way and turns the current
 * path into a geometry. A null context makes the calls do nothing or return false.
 */
#include <GraphicsKit/Paint/DoDrawObject.h>

#include "PaintState.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/Library/LibrarySupport.h>
#include <GraphicsKit/Values/Extent.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace GraphicsKit {

using Geometries::Envelope;
using Geometries::Point;
using GA = Geometry_Algorithm;

bool paintRecover(Context_Vel* context)
{
    if (!context || !context->cairo || cairo_status(context->cairo) == CAIRO_STATUS_SUCCESS)
        return false;
    // The new context takes the old one's place in context->cairo, so a cairo_t pointer fetched
    // before this call is dead afterwards.
    cairo_t* fresh = cairo_create(context->surface);
    cairo_destroy(context->cairo);
    context->cairo = fresh;
    // A new context starts with default font options, so the stored ones are applied again.
    if (context->fontOptions)
        cairo_set_font_options(fresh, context->fontOptions);
    return true;
}

namespace {

using PathLines = Geometries::GeoVectorT<const Geometries::LineString*>;

PathLines pathLinesOf(const Geometries::Geometry* geometry)
{
    PathLines lines;
    GA::geometry2LineStringAryConst(geometry, lines);
    return lines;
}

// Calls build(cairo, line) on every line string of at least minPoints
// points, a new sub-path before each after the first appended.
template <class Build>
bool pathEachLine(Context_Vel* context, const Geometries::Geometry* geometry, std::uint64_t minPoints, Build build)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !geometry)
        return false;
    bool appended = false;
    for (const Geometries::LineString* line : pathLinesOf(geometry)) {
        if (!line || line->getPointsCount() < minPoints)
            continue;
        // Without a new sub-path cairo_arc would draw a straight line from the end of the previous
        // part to the start of the arc. The first part gets none, so a first arc does join a path
        // already begun in the context.
        if (appended)
            cairo_new_sub_path(cr);
        build(cr, *line);
        appended = true;
    }
    return appended;
}

// The same over the rings of each polygon, then even-odd after a polygon
// with holes so that they stay empty.
template <class Build>
bool pathEachRing(Context_Vel* context, const Geometries::Geometry* geometry, std::uint64_t minPoints, Build build)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !geometry)
        return false;
    bool appended = false;
    for (const Geometries::Polygon* polygon : collectMultiPolygonParts(geometry)) {
        const std::vector<const Geometries::LinearRing*> rings = collectPolygonRings(polygon);
        for (std::size_t r = 0; r < rings.size(); ++r) {
            // A skipped ring does not stop the walk: the remaining rings and polygons are still
            // appended.
            if (!rings[r] || rings[r]->getPointsCount() < minPoints)
                continue;
            if (appended || r > 0)
                cairo_new_sub_path(cr);
            build(cr, *rings[r]);
            cairo_close_path(cr);
            appended = true;
        }
        // The rule stays set on the context after the return, so it also governs later fills until
        // fillRule changes it.
        if (appended && rings.size() >= 2)
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    return appended;
}

// Reads point 0 without a check, so callers pass lines that have at least one point.
void pathPolyline(cairo_t* cr, const Geometries::LineString& line)
{
    const Point& first = line.getPoint(0);
    cairo_move_to(cr, first.getX(), first.getY());
    for (std::uint64_t i = 1; i < line.getPointsCount(); ++i)
        cairo_line_to(cr, line.getPoint(i).getX(), line.getPoint(i).getY());
}

// Points run as start, then two controls and an end for each curve, and each end starts the next
// curve. Seven points give (7 - 1) / 3 = 2 curves; with eight the last point is ignored. Callers
// ensure at least four.
void pathBezier(cairo_t* cr, const Geometries::LineString& line)
{
    const std::uint64_t n = line.getPointsCount();
    cairo_move_to(cr, line.getPoint(0).getX(), line.getPoint(0).getY());
    for (std::uint64_t k = 0; k < (n - 1) / 3; ++k) {
        const Point& c1 = line.getPoint(3 * k + 1);
        const Point& c2 = line.getPoint(3 * k + 2);
        const Point& end = line.getPoint(3 * k + 3);
        cairo_curve_to(cr, c1.getX(), c1.getY(), c2.getX(), c2.getY(), end.getX(), end.getY());
    }
}

// Draws a smooth curve through all the points, with the tension handed on to
// computeCurveControlPoints. Two points or a tension of 0 give straight segments instead.
void pathCardinal(cairo_t* cr, const Geometries::LineString& line, float tension)
{
    const std::uint64_t n = line.getPointsCount();
    if (n == 2 || tension == 0.0f) {
        pathPolyline(cr, line);
        return;
    }
    const Point* points = line.getPoints().data();
    // The array holds one tangent offset for each point and is freed on leaving the function.
    std::unique_ptr<Point[]> tangents(computeCurveControlPoints(points, static_cast<int>(n), tension));
    cairo_move_to(cr, points[0].getX(), points[0].getY());
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Point& p = points[i];
        const Point& q = points[i + 1];
        // The offset is added on the way out of a point and subtracted on the way in, so both
        // handles lie on one line and the curve has no kink there. From (0, 0) with offset (1, 0)
        // to (10, 0) with offset (1, 2) the controls are (1, 0) and (9, -2).
        cairo_curve_to(cr, p.getX() + tangents[i].getX(), p.getY() + tangents[i].getY(),
                       q.getX() - tangents[i + 1].getX(), q.getY() - tangents[i + 1].getY(), q.getX(), q.getY());
    }
}

// A corner of a rounded rectangle: one curve with both control points on it.
void pathCorner(cairo_t* cr, double cornerX, double cornerY, double x, double y)
{
    // This is tighter than a quarter circle: from (0, 10) to (10, 0) around the corner (0, 0) the
    // middle of the curve is at (1.25, 1.25).
    cairo_curve_to(cr, cornerX, cornerY, cornerX, cornerY, x, y);
}

// Treats the point as a row vector, with the translation in m20 and m21: with 5 and 7 there and an
// otherwise identity matrix, (1, 2) becomes (6, 9). setMatrix passes the fields to cairo in the
// same sense.
Point pathTransform(const Mathematics::Matrix3T<double>& m, const Point& p)
{
    return Point(p.getX() * m.m00 + p.getY() * m.m10 + m.m20, p.getX() * m.m01 + p.getY() * m.m11 + m.m21);
}

} // namespace

void DoDrawObject::newPath(Context_Vel* context)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_new_path(cr);
}

void DoDrawObject::newSubPath(Context_Vel* context)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_new_sub_path(cr);
}

void DoDrawObject::closePath(Context_Vel* context)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_close_path(cr);
}

void DoDrawObject::moveto(Context_Vel* context, const Point& point)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_move_to(cr, point.getX(), point.getY());
}

// Without a current point cairo takes this as a move.
void DoDrawObject::lineto(Context_Vel* context, const Point& point)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_line_to(cr, point.getX(), point.getY());
}

// Needs a current point: without one cairo puts the context in error, and later drawing is ignored
// until paintRecover replaces it.
void DoDrawObject::rellineto(Context_Vel* context, const Point& offset)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_rel_line_to(cr, offset.getX(), offset.getY());
}

void DoDrawObject::curveto(Context_Vel* context, const Point& c1, const Point& c2, const Point& end)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_curve_to(cr, c1.getX(), c1.getY(), c2.getX(), c2.getY(), end.getX(), end.getY());
}

void DoDrawObject::identityMatrix(Context_Vel* context)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_identity_matrix(cr);
}

// Replaces the whole matrix, whereas translate, scale and rotate build on the one in force.
void DoDrawObject::setMatrix(Context_Vel* context, const Matrix& m)
{
    cairo_t* cr = paintCairo(context);
    if (!cr)
        return;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.m00, m.m01, m.m10, m.m11, m.m20, m.m21);
    cairo_set_matrix(cr, &matrix);
}

void DoDrawObject::translate(Context_Vel* context, double dx, double dy)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_translate(cr, dx, dy);
}

// A factor of 0 leaves a matrix that cannot be inverted, which cairo answers with an error on the
// context.
void DoDrawObject::scale(Context_Vel* context, double sx, double sy)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_scale(cr, sx, sy);
}

// The angle goes to cairo as it is, in radians, unlike the degrees that drawImage takes.
void DoDrawObject::rotate(Context_Vel* context, double angle)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_rotate(cr, angle);
}

// Intersects the current path with the clip already set and consumes the path. Clips can only
// shrink this way; resetClip lifts them.
void DoDrawObject::setClip(Context_Vel* context)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_clip(cr);
}

void DoDrawObject::resetClip(Context_Vel* context)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_reset_clip(cr);
}

// Off selects cairo's default antialiasing, which is not the same as none.
void DoDrawObject::setAntialias(Context_Vel* context, bool on)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_set_antialias(cr, on ? CAIRO_ANTIALIAS_SUBPIXEL : CAIRO_ANTIALIAS_DEFAULT);
}

// The tolerance is the largest distance, in device units, between a curve and the segments that
// stand for it. It also decides how many points flattenPath gets from a curve.
void DoDrawObject::setTolerance(Context_Vel* context, double tolerance)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_set_tolerance(cr, tolerance);
}

// With keep the path survives, so one path can be filled first and then stroked.
void DoDrawObject::strokePath(Context_Vel* context, bool keep)
{
    if (cairo_t* cr = paintCairo(context))
        keep ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
}

void DoDrawObject::fillPath(Context_Vel* context, bool keep)
{
    if (cairo_t* cr = paintCairo(context))
        keep ? cairo_fill_preserve(cr) : cairo_fill(cr);
}

void DoDrawObject::fillRule(Context_Vel* context, bool winding)
{
    if (cairo_t* cr = paintCairo(context))
        cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// Each line gives centre, start and end. The third point supplies only the end angle, so its
// distance from the centre has no effect. A pie is led from the centre to the start and closed
// back to the centre, an arch is closed by its chord, and other kinds stay open.
bool DoDrawObject::makeArcPath(Context_Vel* context, const Geometry* geometry, int kind)
{
    return pathEachLine(context, geometry, 3, [kind](cairo_t* cr, const Geometries::LineString& line) {
        const Point& centre = line.getPoint(0);
        const Point& start = line.getPoint(1);
        const double radius = GA::cacPtDist(centre, start, true);
        const double startAngle = GA::cacOrientationAngle(centre, start);
        const double endAngle = GA::cacOrientationAngle(centre, line.getPoint(2));
        if (kind == DrawObjectType_Pie) {
            cairo_move_to(cr, centre.getX(), centre.getY());
            cairo_line_to(cr, start.getX(), start.getY());
        }
        // cairo sweeps towards growing angles and adds full turns to an end smaller than the
        // start: from a half pi to 0 it covers three quarters of a circle.
        cairo_arc(cr, centre.getX(), centre.getY(), radius, startAngle, endAngle);
        if (kind == DrawObjectType_Pie || kind == DrawObjectType_Arch)
            cairo_close_path(cr);
    });
}

bool DoDrawObject::makeArcPath(Context_Vel* context, const Point& centre, double radius, double startAngle,
                               double endAngle)
{
    cairo_t* cr = paintCairo(context);
    // Written as a negation so that a NaN radius is refused too.
    if (!cr || !(radius > 0.0))
        return false;
    // A current point gets joined to the start of the arc by a line; newSubPath before the call
    // avoids that.
    cairo_arc(cr, centre.getX(), centre.getY(), radius, startAngle, endAngle);
    return true;
}

bool DoDrawObject::makeCirclePath(Context_Vel* context, const Point& centre, const double& radius)
{
    return makeArcPath(context, centre, radius, 0.0, 2.0 * GA::SGA_M_PI);
}

// The second point may lie anywhere on the circle, since only its distance from the centre is
// used.
bool DoDrawObject::makeCirclePath(Context_Vel* context, const Geometry* geometry)
{
    return pathEachLine(context, geometry, 2, [](cairo_t* cr, const Geometries::LineString& line) {
        const Point& centre = line.getPoint(0);
        cairo_arc(cr, centre.getX(), centre.getY(), GA::cacPtDist(centre, line.getPoint(1), true), 0.0,
                  2.0 * GA::SGA_M_PI);
    });
}

// An untransformed ellipse fills the envelope of the line. With a transform the points are already
// in transformed space, so they are taken back by the inverse to find the upright box, and the
// curve made there is sent forward again.
bool DoDrawObject::makeEllipsePath(Context_Vel* context, const Geometry* geometry, const Matrix& transform)
{
    const bool transformed = !Matrix::Equals(transform, Matrix::Identity());
    // A transformed ellipse takes its frame's corners from P0 and P2.
    const std::uint64_t minPoints = transformed ? 3 : 2;
    const Matrix inverse = transformed ? Matrix::Invert(transform) : transform;
    return pathEachLine(context, geometry, minPoints, [&](cairo_t* cr, const Geometries::LineString& line) {
        Envelope box = line.getEnvelope();
        if (transformed) {
            // For a quarter turn that maps (x, y) to (-y, x), corners (0, 0) and (-2, 4) go back
            // to (0, 0) and (4, 2), a box 4 wide and 2 high.
            const Point a = pathTransform(inverse, line.getPoint(0));
            const Point b = pathTransform(inverse, line.getPoint(2));
            box = Envelope(std::fmin(a.getX(), b.getX()), std::fmin(a.getY(), b.getY()),
                           std::fmax(a.getX(), b.getX()), std::fmax(a.getY(), b.getY()));
        }
        // One start point and three points for each of four curves; c[3], c[6] and c[9] end one
        // curve and begin the next.
        Point c[13];
        GA::convertEllipseToBezier(box, c);
        for (Point& p : c)
            p = pathTransform(transform, p);
        cairo_move_to(cr, c[0].getX(), c[0].getY());
        for (int k = 0; k < 4; ++k)
            cairo_curve_to(cr, c[3 * k + 1].getX(), c[3 * k + 1].getY(), c[3 * k + 2].getX(), c[3 * k + 2].getY(),
                           c[3 * k + 3].getX(), c[3 * k + 3].getY());
        cairo_close_path(cr);
    });
}

bool DoDrawObject::makeRectanglePath(Context_Vel* context, const Geometry* geometry)
{
    return pathEachLine(context, geometry, 2, [](cairo_t* cr, const Geometries::LineString& line) {
        const Point& a = line.getPoint(0);
        const Point& b = line.getPoint(1);
        // The two points are opposite corners in either order: (10, 8) and (2, 3) give a rectangle
        // at (2, 3), 8 wide and 5 high. Unlike the extent variant, this one accepts a size of
        // zero.
        cairo_rectangle(cr, std::fmin(a.getX(), b.getX()), std::fmin(a.getY(), b.getY()),
                        std::fabs(b.getX() - a.getX()), std::fabs(b.getY() - a.getY()));
    });
}

bool DoDrawObject::makeRectanglePath(Context_Vel* context, const Extent& extent)
{
    cairo_t* cr = paintCairo(context);
    const double w = extent.getWidth();
    const double h = extent.getHeight();
    if (!cr || !(w > 0.0) || !(h > 0.0))
        return false;
    cairo_rectangle(cr, extent.getMinX(), extent.getMinY(), w, h);
    return true;
}

bool DoDrawObject::makeRoundedRectanglePath(Context_Vel* context, const Extent& extent, double r)
{
    cairo_t* cr = paintCairo(context);
    const double w = extent.getWidth();
    const double h = extent.getHeight();
    if (!cr || !(w > 0.0) || !(h > 0.0))
        return false;
    const double a = extent.getMinX(), b = extent.getMinY(), e = extent.getMaxX(), d = extent.getMaxY();
    const double cx = (a + e) / 2.0, cy = (b + d) / 2.0;
    // Each axis is judged alone, and where the radius exceeds half a side the corners meet in the
    // middle of that side. On 100 by 40 a radius of 10 fits both ways, 30 fits only the width, and
    // 60 fits neither.
    const bool fitsWide = r <= w / 2.0;
    const bool fitsHigh = r <= h / 2.0;
    if (fitsWide && fitsHigh) {
        cairo_move_to(cr, a, b + r);
        pathCorner(cr, a, b, a + r, b);
        cairo_line_to(cr, e - r, b);
        pathCorner(cr, e, b, e, b + r);
        cairo_line_to(cr, e, d - r);
        pathCorner(cr, e, d, e - r, d);
        cairo_line_to(cr, a + r, d);
        pathCorner(cr, a, d, a, d - r);
    } else if (fitsWide) {
        // The left and right sides have no straight part here: their corners meet at cy.
        cairo_move_to(cr, a, cy);
        pathCorner(cr, a, b, a + r, b);
        cairo_line_to(cr, e - r, b);
        pathCorner(cr, e, b, e, cy);
        pathCorner(cr, e, d, e - r, d);
        cairo_line_to(cr, a + r, d);
        pathCorner(cr, a, d, a, cy);
    } else if (fitsHigh) {
        // The mirrored case, with the corners meeting at cx on the sides of constant y.
        cairo_move_to(cr, a, b + r);
        pathCorner(cr, a, b, cx, b);
        pathCorner(cr, e, b, e, b + r);
        cairo_line_to(cr, e, d - r);
        pathCorner(cr, e, d, cx, d);
        pathCorner(cr, a, d, a, d - r);
    } else {
        cairo_move_to(cr, a, cy);
        pathCorner(cr, a, b, cx, b);
        pathCorner(cr, e, b, e, cy);
        pathCorner(cr, e, d, cx, d);
        pathCorner(cr, a, d, a, cy);
    }
    cairo_close_path(cr);
    return true;
}

bool DoDrawObject::makePolylinePath(Context_Vel* context, const Geometry* geometry)
{
    return pathEachLine(context, geometry, 2, pathPolyline);
}

bool DoDrawObject::makePolygonPath(Context_Vel* context, const Geometry* geometry)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !geometry)
        return false;
    const Geometries::GeometryType type = geometry->getGeometryType();
    // A bare line string is taken as one ring and closed here, so it need not repeat its first
    // point.
    if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
        const auto* line = static_cast<const Geometries::LineString*>(geometry);
        if (line->getPointsCount() < 3)
            return false;
        pathPolyline(cr, *line);
        cairo_close_path(cr);
        return true;
    }
    return pathEachRing(context, geometry, 3, pathPolyline);
}

bool DoDrawObject::makeBezierPath(Context_Vel* context, const Geometry* geometry)
{
    return pathEachLine(context, geometry, 4, pathBezier);
}

// The rings are closed with a straight segment when the last curve does not end at the first
// point.
bool DoDrawObject::makeBezierClosedPath(Context_Vel* context, const Geometry* geometry)
{
    return pathEachRing(context, geometry, 4, pathBezier);
}

bool DoDrawObject::makeCurvePath(Context_Vel* context, const Geometry* geometry, float tension)
{
    return pathEachLine(context, geometry, 2, [tension](cairo_t* cr, const Geometries::LineString& line) {
        pathCardinal(cr, line, tension);
    });
}

// The tangents come from the ring's points as an ordinary sequence; closing adds a straight
// segment if the ends differ.
bool DoDrawObject::makeCurveClosedPath(Context_Vel* context, const Geometry* geometry, float tension)
{
    return pathEachRing(context, geometry, 2, [tension](cairo_t* cr, const Geometries::LineString& line) {
        pathCardinal(cr, line, tension);
    });
}

void DoDrawObject::flattenPath(Context_Vel* context, Geometry*& result)
{
    // Cleared first, so a null result tells the caller that the path gave no usable geometry.
    result = nullptr;
    cairo_t* cr = paintCairo(context);
    if (!cr)
        return;
    // Returns a copy in which curves have become line segments; the path in the context stays.
    cairo_path_t* path = cairo_copy_path_flat(cr);
    if (!path)
        return;
    Geometries::GeoVectorT<Point> points;
    bool closed = false;
    bool moved = false;
    // The header's length counts the header itself, so a point sits at i + 1 and adding the length
    // reaches the next element.
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& element = path->data[i];
        switch (element.header.type) {
        case CAIRO_PATH_MOVE_TO:
            // cairo puts a move back to the start after each closed sub-path; taking only the
            // first move keeps that point from being added again.
            if (!moved)
                points.push_back(Point(path->data[i + 1].point.x, path->data[i + 1].point.y));
            moved = true;
            break;
        case CAIRO_PATH_LINE_TO: points.push_back(Point(path->data[i + 1].point.x, path->data[i + 1].point.y)); break;
        case CAIRO_PATH_CLOSE_PATH:
            if (!points.empty()) {
                // Copied first because push_back may move the storage that points[0] refers to.
                const Point first = points[0];
                points.push_back(first);
            }
            closed = true;
            break;
        default: break;
        }
    }
    cairo_path_destroy(path);
    if (closed) {
        if (points.size() > 2 && !(points[points.size() - 1] == points[0])) {
            const Point first = points[0];
            points.push_back(first);
        }
        // A ring needs four points, a triangle plus its repeated first point. Three, such as A, B,
        // A, enclose no area and leave the result null.
        if (points.size() > 2 && points.size() != 3)
            result = Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points),
                                                                true);
        return;
    }
    // Two equal points have no length and give no line.
    if (points.size() >= 2 && !(points.size() == 2 && points[0] == points[1]))
        result = Geometries::GeometryFactory::createLineString(points);
}

} // namespace GraphicsKit
} // namespace Vel
