/*
 * Draws a balloon whose whole shape is stored as one line string: points 0 to 3 are the corners of
 * the body and the last point is the tip of the pointer. initGeometry lays these points out the
 * same way for each balloon type; type, rounding and gap rate take effect when makePath turns the
 * points into a cairo path. makePath asks gapPoints where the pointer meets the body, then builds
 * a rectangle itself or sends ellipse and cloud outlines through drwaFlattenArc. Editing is
 * limited to the tip, which movePoint replaces.
 */
#include <GraphicsKit/Objects/DrawBalloon.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>

#include <Geometries/GeometryFactory.h>

#include <cairo.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

const LineString* balloonLine(const Geometries::Geometry* geometry)
{
    if (!geometry)
        return nullptr;
    // The type check is what makes the static_cast below valid. A linear ring is accepted too and
    // read as a line string; any other kind gives null, just as a missing geometry does.
    const auto t = geometry->getGeometryType();
    if (t != Geometries::GeometryType_LineString && t != Geometries::GeometryType_LinearRing)
        return nullptr;
    return static_cast<const LineString*>(geometry);
}

Geometries::Point balloonAlong(const Geometries::Point& o, const Geometries::Point& r, double f)
{
    // f is not clamped: 0 gives o, 1 gives r, and values outside that range land on the same line
    // beyond them.
    return Geometries::Point(o.getX() + f * (r.getX() - o.getX()), o.getY() + f * (r.getY() - o.getY()));
}

double balloonDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

// The position of p along a -> b, by x unless the x values agree.
double balloonPosition(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b)
{
    if (a.getX() != b.getX())
        return (p.getX() - a.getX()) / (b.getX() - a.getX());
    if (a.getY() != b.getY())
        return (p.getY() - a.getY()) / (b.getY() - a.getY());
    // Reached when a and b coincide. The large negative value fails both tests in makePath, > 1.0
    // and > 0.0, so no corner is adjusted against an empty gap.
    return -999999.0;
}

} // namespace

DrawBalloon::DrawBalloon(const Point& p1, const Point& p2, BalloonType type, double rectRound, double gapRate)
    : m_balloonType(type), m_rectRound(rectRound), m_gapRate(gapRate)
{
    Geometry* line = nullptr;
    initGeometry(p1, p2, line, type, rectRound, gapRate);
    setGeometry(line, true);
}

void DrawBalloon::init(const Point& p1, const Point& p2, BalloonType type, double rectRound, double gapRate)
{
    m_balloonType = type;
    m_rectRound = rectRound;
    m_gapRate = gapRate;
    Geometry* line = nullptr;
    initGeometry(p1, p2, line, type, rectRound, gapRate);
    replaceGeometry(line);
}

// Sorts the two opposite corners, so the body has the same point order whichever way it was
// dragged. out is overwritten without releasing what it held, so callers pass an empty pointer and
// receive a new line string.
void DrawBalloon::initGeometry(const Point& p1, const Point& p2, Geometry*& out, BalloonType type, double rectRound,
                               double gapRate) const
{
    (void)type;
    (void)rectRound;
    (void)gapRate;
    LineString* line = GeometryFactory::createLineString();
    if (p1 == p2) {
        // Five equal points keep the layout, so code that indexes the corners and the tip still
        // works, while isValid rejects the shape for having no size.
        for (int k = 0; k < 5; ++k)
            line->appendPoint(p1);
    } else {
        const double x0 = std::min(p1.getX(), p2.getX()), x1 = std::max(p1.getX(), p2.getX());
        const double y0 = std::min(p1.getY(), p2.getY()), y1 = std::max(p1.getY(), p2.getY());
        line->appendPoint(x0, y0);
        line->appendPoint(x1, y0);
        line->appendPoint(x1, y1);
        line->appendPoint(x0, y1);
        // The tip starts half a body height beyond y1, in line with x0: corners (0, 0) and (10, 4)
        // give a tip at (0, 6).
        line->appendPoint(x0, 1.5 * y1 - 0.5 * y0);
    }
    out = line;
}

DrawObject* DrawBalloon::clone() const
{
    auto* copy = new DrawBalloon();
    copy->m_balloonType = m_balloonType;
    copy->m_rectRound = m_rectRound;
    copy->m_gapRate = m_gapRate;
    fillDrawObjectFields(copy);
    return copy;
}

// Needs four corners plus a tip, and a body with both width (point 0 differs from 1) and height
// (point 0 differs from 3). The tip itself is not checked.
bool DrawBalloon::isValid(const Geometry* geometry) const
{
    const LineString* line = balloonLine(geometry);
    return line && line->getPointsCount() > 4 && !(line->getPoint(0) == line->getPoint(1))
           && !(line->getPoint(0) == line->getPoint(3));
}

int DrawBalloon::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation,
                            int& pointIndex, int& ringIndex, int& partIndex, double tolerance, bool reverse,
                            bool firstHit)
{
    (void)hitObject, (void)location, (void)hitLocation, (void)pointIndex, (void)ringIndex, (void)partIndex;
    (void)tolerance, (void)reverse, (void)firstHit;
    return -1;
}

// Points are addressed by fixed index throughout, so removal and insertion are both refused with
// -1 and the layout stays intact.
int DrawBalloon::removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex)
{
    (void)pointIndex, (void)ringIndex, (void)partIndex;
    return -1;
}

int DrawBalloon::insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                             std::int32_t partIndex, bool after)
{
    (void)x, (void)y, (void)pointIndex, (void)ringIndex, (void)partIndex, (void)after;
    return -1;
}

// Hands back the given index whether or not anything moved, so the result does not tell a caller
// that the tip changed. Corner indexes are accepted but leave the geometry as it is.
int DrawBalloon::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                           std::int32_t partIndex)
{
    (void)ringIndex;
    (void)partIndex;
    // balloonLine returns a const pointer; the cast is needed because the tip is edited in place
    // in the stored geometry.
    auto* line = const_cast<LineString*>(balloonLine(getGeometry()));
    if (pointIndex < 0 || !line || line->getPointsCount() <= 4)
        return pointIndex;
    Point p(x, y);
    transformToNoMatrix(p, false);
    if (static_cast<std::uint64_t>(pointIndex) == line->getPointsCount() - 1)
        line->getPoint(line->getPointsCount() - 1) = p;
    return pointIndex;
}

void DrawBalloon::drawTracker(Context_Vel* context, Geometry* geometry)
{
    if (!context || !isValid(geometry))
        return;
    cairo_t* cr = context->cairo;
    const Point& tip = balloonLine(geometry)->getEnd();
    // With the identity matrix the handle stays 10 units wide at any zoom, but the tip must then
    // already be in device units.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, tip.getX() - 5.0, tip.getY() - 5.0, 10.0, 10.0);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    // The path is kept after the fill so that the stroke below outlines the same square.
    cairo_fill_preserve(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 0.1);
    cairo_stroke(cr);
}

// Returns a new geometry, or null when there is none to copy. While a tool is active the balloon
// is rebuilt from stored point 0 and the current mouse position, so the preview follows the drag
// and the stored points stay unchanged.
Geometries::Geometry* DrawBalloon::getDrawGeometry() const
{
    const LineString* own = balloonLine(getGeometry());
    if (!getGeometry())
        return nullptr;
    if (!getTool() || !own || own->getPointsCount() == 0)
        return getGeometry()->clone();
    Geometry* line = nullptr;
    initGeometry(own->getPoint(0), toolMapLocation(), line, m_balloonType, m_rectRound, m_gapRate);
    return line;
}

double DrawBalloon::getGapPoint(Point& a, Point& b, const Geometry* geometry) const
{
    bool found = false;
    return gapPoints(a, b, geometry, found);
}

// The pointer is placed on the geometry the path is built from: the stored
// geometry would put it in map units under a path drawn in client pixels.
double DrawBalloon::gapPoints(Point& a, Point& b, const Geometry* geometry, bool& found) const
{
    // The meaning of the returned number depends on found. When it is true, the number is a half
    // side index from 0 to 7; otherwise it is the angle from centre to tip, or 0.0 for an unusable
    // geometry. a and b are written for a cloud and for a rectangle with a matching side, and are
    // otherwise left as the caller set them.
    found = false;
    const LineString* line = balloonLine(geometry);
    if (!line || line->getPointsCount() <= 4)
        return 0.0;
    const Point& p0 = line->getPoint(0);
    const Point& p1 = line->getPoint(1);
    const Point& p2 = line->getPoint(2);
    const Point& tip = line->getEnd();
    const Point centre((p0.getX() + p2.getX()) * 0.5, (p0.getY() + p2.getY()) * 0.5);
    const double angle = Geometry_Algorithm::cacOrientationAngle(centre, tip);
    if (m_balloonType == BalloonType_Cloud) {
        const Point e = Geometry_Algorithm::cacPointOnEllipse(centre, balloonDistance(p0, p1) * 0.5,
                                                              balloonDistance(p1, p2) * 0.5, angle);
        // These are the centres of the two middle bubbles, 35% and 70% of the way from the tip to
        // the ellipse's edge.
        a = balloonAlong(tip, e, 0.35);
        b = balloonAlong(tip, e, 0.7);
        return angle;
    }
    if (m_balloonType != BalloonType_Rect)
        return angle;
    // A tip on the centre points nowhere.
    if (tip == centre)
        return angle;
    Point corner[4];
    for (int k = 0; k < 4; ++k)
        corner[k] = line->getPoint(static_cast<std::uint64_t>(k));
    // Each side is tried as two halves: j / 2 is the side and j % 2 the half, so j = 5 is the
    // second half of the side from corner 2 to corner 3.
    for (int j = 0; j < 8; ++j) {
        const Point& c = corner[j / 2];
        const Point& n = corner[(j / 2 + 1) % 4];
        const Point mid = balloonAlong(c, n, 0.5);
        const Point o = j % 2 == 0 ? c : mid;
        const Point r = j % 2 == 0 ? mid : n;
        Point cross;
        if (!Geometry_Algorithm::cacPointOn2Line(centre, tip, o, r, cross))
            continue;
        // The crossing has to lie within the half side itself, not merely on the line through it.
        const Geometries::Envelope box(o, r);
        if (!box.contain(cross))
            continue;
        // The gap is centred on the half side and sized as a fraction of it. On a half side from x
        // = 0 to 5, a gap rate of 0.1 puts a at 2 and b at 3.
        a = balloonAlong(o, r, 0.5 - m_gapRate);
        b = balloonAlong(o, r, 0.5 + m_gapRate);
        found = true;
        return j;
    }
    return angle;
}

void DrawBalloon::drwaFlattenArc(Context_Vel* context, double start, double end, double radius, double ratio,
                                 const Point& centre) const
{
    // The arc is built as a circle on a second context, because the path there is cleared before
    // and after, which would destroy the outline being collected in context.
    Context_Vel* scratch = Context_Vel_Underground::getImageContextFromBackgroud(context);
    if (!scratch || !scratch->cairo)
        return;
    cairo_t* sc = scratch->cairo;
    cairo_new_path(sc);
    cairo_identity_matrix(sc);
    cairo_translate(sc, centre.getX(), centre.getY());
    DoDrawObject::makeArcPath(scratch, Point(0, 0), radius, start, end);
    // cairo keeps path points in device space, so undoing the translation after the arc makes them
    // read back with the centre included.
    cairo_translate(sc, -centre.getX(), -centre.getY());
    Geometry* flat = nullptr;
    DoDrawObject::flattenPath(scratch, flat);
    cairo_new_path(sc);
    auto* line = dynamic_cast<LineString*>(flat);
    if (line && line->getPointsCount()) {
        cairo_t* cr = context->cairo;
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
            const Point& p = line->getPoint(i);
            // Squeezes the circle into an ellipse about its centre: with ratio 0.5 and centre y
            // 10, a point at y 14 moves to 12.
            const double y = centre.getY() + ratio * (p.getY() - centre.getY());
            // The move starts a new subpath, so successive calls add separate outlines instead of
            // joining them.
            if (i == 0)
                cairo_move_to(cr, p.getX(), y);
            else
                cairo_line_to(cr, p.getX(), y);
        }
    }
    // The flattened geometry belongs to this function and is released even if it was not a line
    // string.
    if (flat)
        GeometryFactory::destoryGeometry(flat);
}

bool DrawBalloon::makePath(Context_Vel* context, Geometry* geometry) const
{
    if (!pathContextReady(context, geometry))
        return false;
    cairo_t* cr = context->cairo;
    cairo_new_path(cr);
    const LineString* line = balloonLine(geometry);
    // Too few points still count as success, with an empty path; false is kept for a context or
    // geometry that is not ready.
    if (!line || line->getPointsCount() <= 4) {
        cairo_close_path(cr);
        return true;
    }
    Point a(0, 0), b(0, 0);
    bool pointer = false;
    const double gap = gapPoints(a, b, geometry, pointer);
    const Point& tip = line->getEnd();
    Point corner[4];
    for (int k = 0; k < 4; ++k)
        corner[k] = line->getPoint(static_cast<std::uint64_t>(k));
    auto lineTo = [cr](const Point& p) { cairo_line_to(cr, p.getX(), p.getY()); };
    if (m_balloonType == BalloonType_Rect) {
        // Without a side facing the tip the body is drawn without a pointer.
        const int gapSide = pointer ? static_cast<int>(gap) / 2 : -1;
        if (m_rectRound <= 0.0) {
            cairo_move_to(cr, corner[0].getX(), corner[0].getY());
            for (int i = 0; i < 4; ++i) {
                if (i == gapSide) {
                    lineTo(a);
                    lineTo(tip);
                    lineTo(b);
                }
                lineTo(corner[(i + 1) % 4]);
            }
        } else {
            const bool firstHalf = pointer && static_cast<int>(gap) % 2 == 0;
            // Each pass draws the side from p to c and then rounds the corner at c, which is why
            // the path starts on side 0 and corner 0 is rounded last.
            for (int i = 0; i < 4; ++i) {
                const Point& p = corner[i];
                const Point& c = corner[(i + 1) % 4];
                const Point& n = corner[(i + 2) % 4];
                const double l = balloonDistance(p, c), r = balloonDistance(c, n);
                // The shorter neighbouring side limits the rounding. With sides 10 and 4 and a
                // rounding of 0.25, the curve starts 1 before the corner and ends 1 after it.
                const double t = std::min(l, r) * m_rectRound;
                const Point in = l > 0.0 ? balloonAlong(c, p, t / l) : c;
                const Point out = r > 0.0 ? balloonAlong(c, n, t / r) : c;
                if (i == 0) {
                    // With the gap in the first half of side 0, the path starts at a, so the
                    // closing line cannot run across the pointer's opening.
                    const Point start = pointer && static_cast<int>(gap) == 0
                                            ? a
                                            : (l > 0.0 ? balloonAlong(p, c, t / l) : p);
                    cairo_move_to(cr, start.getX(), start.getY());
                }
                Point end = out;
                if (i == gapSide) {
                    lineTo(a);
                    lineTo(tip);
                    lineTo(b);
                    // If the rounding begins before b, going to it would double back over the gap,
                    // so the curve then starts directly at b.
                    if (balloonPosition(in, a, b) > 1.0)
                        lineTo(in);
                } else {
                    lineTo(in);
                    // This is the corner just before the gap side. If its rounding would end
                    // beyond a, it is cut short there: with a at x = 2 and b at 3, an end at 2.5
                    // has position 0.5 and is replaced by a.
                    if (pointer && (i + 1) % 4 == gapSide && firstHalf && balloonPosition(out, a, b) > 0.0)
                        end = a;
                }
                cairo_curve_to(cr, c.getX(), c.getY(), c.getX(), c.getY(), end.getX(), end.getY());
            }
        }
    } else if (m_balloonType == BalloonType_Ellipse || m_balloonType == BalloonType_Cloud) {
        const Point& c0 = corner[0];
        const Point& c2 = corner[2];
        const Point centre((c0.getX() + c2.getX()) * 0.5, (c0.getY() + c2.getY()) * 0.5);
        const double rx = std::fabs(c2.getX() - c0.getX()) * 0.5;
        // A body without width would divide by zero, so it falls back to an unscaled circle.
        const double ratio = rx > 0.0 ? std::fabs(c2.getY() - c0.getY()) * 0.5 / rx : 1.0;
        if (m_balloonType == BalloonType_Ellipse) {
            // Here the gap rate is an angle, not a fraction of a side. With a tip angle of 1.0 and
            // a rate of 0.4 the arc is asked for from 1.2 to 0.8, and the line to the tip plus the
            // final close form the pointer.
            drwaFlattenArc(context, gap + m_gapRate / 2.0, gap - m_gapRate / 2.0, rx, ratio, centre);
            lineTo(tip);
        } else {
            const double full = 2.0 * M_PI;
            // The bubbles shrink towards the tip: for rx = 100 their radii are 20, 10 and 5,
            // followed by the body itself.
            drwaFlattenArc(context, 0.0, full, 0.2 * rx, ratio, b);
            drwaFlattenArc(context, 0.0, full, 0.1 * rx, ratio, a);
            drwaFlattenArc(context, 0.0, full, 0.05 * rx, ratio, tip);
            drwaFlattenArc(context, 0.0, full, rx, ratio, centre);
        }
    }
    cairo_close_path(cr);
    return true;
}

} // namespace GraphicsKit
} // namespace Vel
