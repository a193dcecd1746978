/*
 * Edits and draws chains of cubic Bezier segments that are stored as ordinary line strings:
 * vertices whose index divides by 3 are anchors, and the two between them are control points, so m
 * segments take 3m + 1 vertices. hitOutline finds the segment under a location and keeps the
 * points that would split it, and insertPoint then uses them once, so it must follow a successful
 * hitOutline with the same indexes. hitTest remembers the vertex hit so that drawTracker can show
 * its handles. The closed kind shares this editing code and keeps its chain in a polygon ring.
 */
#include <GraphicsKit/Objects/DrawBezier.h>

#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <cairo.h>

#include <algorithm>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

LineString* bezierLine(Geometries::Geometry* addressed)
{
    if (!addressed)
        return nullptr;
    // The result is not const because insertPoint, removePoint and movePoint edit the stored
    // vertices through it.
    const auto t = addressed->getGeometryType();
    if (t == Geometries::GeometryType_LineString || t == Geometries::GeometryType_LinearRing)
        return static_cast<LineString*>(addressed);
    return nullptr;
}

Geometries::Point bezierAt(const Geometries::Point* p, double t)
{
    // p must point to four points. The weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375
    // and 0.125.
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * t * s * s, c = 3.0 * t * t * s, d = t * t * t;
    return Geometries::Point(a * p[0].getX() + b * p[1].getX() + c * p[2].getX() + d * p[3].getX(),
                             a * p[0].getY() + b * p[1].getY() + c * p[2].getY() + d * p[3].getY());
}

Geometries::Point bezierLerp(const Geometries::Point& a, const Geometries::Point& b, double t)
{
    return Geometries::Point((1.0 - t) * a.getX() + t * b.getX(), (1.0 - t) * a.getY() + t * b.getY());
}

// The first sampled point of the segment within tolerance of the location,
// as its parameter, or a negative value.
double bezierSampleHit(const Geometries::Point* p, const Geometries::Point& at, double tolerance)
{
    // A cubic Bezier stays inside the hull of its four points, so their box grown by the tolerance
    // rules out distant locations before the costly sampling.
    Geometries::Envelope box(p[0], p[1]);
    box.expandToInclude(p[2]);
    box.expandToInclude(p[3]);
    box.expandBy(tolerance);
    if (Geometry_Algorithm::cacPointInRectangle(box, at) == -1)
        return -1.0;
    const double squared = tolerance * tolerance;
    // Ten thousand steps keep a sample within a pixel of any drawn chain.
    for (int k = 1; k < 10000; ++k) {
        // t runs from 0.0001 to 0.9999, so a hit is above zero and never exactly on an end anchor.
        // The first sample in range wins, even if a later one is closer.
        const double t = k * 0.0001;
        const Geometries::Point b = bezierAt(p, t);
        const double dx = b.getX() - at.getX(), dy = b.getY() - at.getY();
        if (std::fabs(dx) <= tolerance && std::fabs(dy) <= tolerance && dx * dx + dy * dy <= squared)
            return t;
    }
    return -1.0;
}

void bezierSquares(cairo_t* cr, const LineString* line, std::uint64_t first, std::uint64_t last, bool anchorsOnly)
{
    // last is inclusive. The squares are only added to the current path; bezierPaintSquares paints
    // them all together.
    for (std::uint64_t i = first; i <= last && i < line->getPointsCount(); ++i) {
        if (anchorsOnly && i % 3 != 0)
            continue;
        const Geometries::Point& p = line->getPoint(i);
        cairo_rectangle(cr, p.getX() - 5.0, p.getY() - 5.0, 10.0, 10.0);
    }
}

void bezierPaintSquares(cairo_t* cr)
{
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_fill_preserve(cr);
    // Clears the dash pattern that drawTracker sets for the handle lines, which would otherwise
    // break up the outlines.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 0.5);
    // The stroke also empties the path, so drawTracker can start its next group of shapes from
    // nothing.
    cairo_stroke(cr);
}

} // namespace

DrawBezier::DrawBezier(const Point& first)
{
    // One anchor is not yet drawable: isValid asks for four vertices in each line, which is one
    // full segment.
    LineString* line = GeometryFactory::createLineString();
    line->appendPoint(first);
    setGeometry(line, true);
}

// The caller passes a new object of its own class, so the open and closed kinds share the copying
// and each clone keeps its type.
DrawObject* DrawBezier::cloneAs(DrawBezier* copy) const
{
    fillDrawObjectFields(copy);
    return copy;
}

DrawObject* DrawBezier::clone() const { return cloneAs(new DrawBezier()); }

bool DrawBezier::isValid(const Geometry* geometry) const
{
    return everyLineString(geometry, [](const LineString* line) { return line->getPointsCount() >= 4; });
}

bool DrawBezier::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makeBezierPath(context, geometry);
}

int DrawBezier::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                        double tolerance, bool reverse, bool firstHit)
{
    const int hit = DrawObject::hitTest(hitObject, ringIndex, partIndex, location, tolerance, reverse, firstHit);
    // A miss is stored as well, so drawTracker stops showing the handles of an earlier hit.
    m_hitPointIndex = hit;
    m_hitRingIndex = ringIndex;
    m_hitGeometryIndex = partIndex;
    return hit;
}

// Works in client coordinates throughout and converts the results at the end. A hit returns 0 and
// a miss -1; the segment is reported through pointIndex as the index of its first anchor.
int DrawBezier::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                           int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit)
{
    (void)firstHit;
    startOutlineHit(hitObject, hitLocation, pointIndex, ringIndex, partIndex);
    if (!getGeometry())
        return -1;
    Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, getTransformClientImpl(), true);
    Geometry* g = getGeometry();
    // owned tells whether g is a separate geometry that has to be released here. If it is not, g
    // must not be changed either.
    const bool owned = getGeometryMapClient(g, true, true);
    Geometries::Envelope whole = g->getEnvelope();
    whole.expandBy(tolerance);
    bool found = false;
    Point split[5];
    if (whole.contain(at)) {
        Geometries::GeoVectorT<LineString*> lines;
        Geometry_Algorithm::geometry2LineStringAry(g, lines);
        for (std::uint64_t u = 0; u < lines.size() && !found; ++u) {
            LineString* line = lines[u];
            if (!line)
                continue;
            LineString* closedCopy = nullptr;
            if (isClosed() && line->getPointsCount() > 0 && !(line->getStart() == line->getEnd())) {
                // The path closes such a ring with a straight segment: a
                // Bezier whose controls sit on its ends traces it.
                if (!owned)
                    line = closedCopy = line->clone();
                const Point last = line->getEnd();
                const Point start = line->getStart();
                // Adds the controls and end anchor of the closing segment. A ring of 4 vertices
                // becomes 7, and a hit on the new segment reports index 3, the last original
                // vertex, which insertPoint recognises.
                line->appendPoint(last);
                line->appendPoint(start);
                line->appendPoint(start);
            }
            Geometries::Envelope box = line->getEnvelope();
            box.expandBy(tolerance);
            const auto n = static_cast<std::int64_t>(line->getPointsCount());
            if (box.contain(at) && n >= 4) {
                // A backward search starts at the last segment's first anchor and steps by whole
                // segments: 7 vertices give 3 and then 0.
                std::int64_t v = reverse ? n - 4 : 0;
                while (v >= 0 && v + 3 < n) {
                    Point p[4] = {line->getPoint(v), line->getPoint(v + 1), line->getPoint(v + 2),
                                  line->getPoint(v + 3)};
                    const double t = bezierSampleHit(p, at, tolerance);
                    if (t > 0.0) {
                        // Splits the segment at t by repeated interpolation. split[0] and split[1]
                        // are the outer controls next to the old anchors, split[3] is the new
                        // anchor, and split[2] and split[4] are the controls on either side of it.
                        // Together they trace the same curve in two pieces.
                        const Point m = bezierLerp(p[1], p[2], t);
                        split[0] = bezierLerp(p[0], p[1], t);
                        split[1] = bezierLerp(p[2], p[3], t);
                        split[2] = bezierLerp(split[0], m, t);
                        split[3] = bezierAt(p, t);
                        split[4] = bezierLerp(m, split[1], t);
                        pointIndex = static_cast<int>(v);
                        partIndex = static_cast<int>(u);
                        found = true;
                        break;
                    }
                    v += reverse ? -3 : 3;
                }
            }
            // split holds points by value, so it outlives both this temporary ring and g.
            if (closedCopy)
                GeometryFactory::destoryGeometry(closedCopy);
        }
    }
    if (owned)
        GeometryFactory::destoryGeometry(g);
    if (!found)
        return -1;
    // Must come before the loop, which converts split[3] in place out of client coordinates.
    hitLocation = clientHitToMap(split[3]);
    for (int k = 0; k < 5; ++k) {
        transformToNoMatrix(split[k], true);
        m_splitPoints[k] = Location(split[k].getX(), split[k].getY());
    }
    m_splitSet = true;
    m_splitPointIndex = pointIndex;
    m_splitRingIndex = ringIndex;
    m_splitPartIndex = partIndex;
    return 0;
}

// The position comes from the stored split and not from x and y, so the new anchor lies exactly on
// the curve and its shape does not change.
int DrawBezier::insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                            std::int32_t partIndex, bool after)
{
    (void)x;
    (void)y;
    (void)after;
    LineString* line = bezierLine(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
    if (!line)
        return -1;
    // The split points belong to one segment of one hit; any other index
    // would splice points of another segment (or none at all) into the chain.
    if (!m_splitSet || pointIndex != m_splitPointIndex || ringIndex != m_splitRingIndex
        || partIndex != m_splitPartIndex)
        return -1;
    const auto n = static_cast<std::int64_t>(line->getPointsCount());
    const std::int64_t a = pointIndex;
    auto point = [this](int k) { return Point(m_splitPoints[k].x, m_splitPoints[k].y); };
    // The hit was on the straight closing segment, which has no vertices of its own. Another
    // straight segment is appended from the last anchor to the split point, and the ring then
    // closes from there.
    if (isClosed() && a == n - 1) {
        const Point last = line->getEnd();
        line->appendPoint(last);
        line->appendPoint(point(3));
        line->appendPoint(point(3));
    } else {
        if (a < 0 || a + 3 >= n)
            return -1;
        // Turns p0 p1 p2 p3 into p0 s0 s2 s3 s4 s1 p3, where s is the split. s1 is written first
        // and pushed back by the three inserts, so their order and rising indexes matter.
        line->getPoint(a + 1) = point(0);
        line->getPoint(a + 2) = point(1);
        line->insert(static_cast<std::uint64_t>(a + 2), point(2));
        line->insert(static_cast<std::uint64_t>(a + 3), point(3));
        line->insert(static_cast<std::uint64_t>(a + 4), point(4));
    }
    // The chain has changed, so the split is spent; another insertion needs a new hitOutline.
    m_splitSet = false;
    return 0;
}

int DrawBezier::removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex)
{
    LineString* line = bezierLine(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
    // A single segment of four vertices cannot lose an anchor and remain a curve.
    if (!line || line->getPointsCount() < 5)
        return -1;
    const auto n = static_cast<std::int64_t>(line->getPointsCount());
    const std::int64_t a = pointIndex;
    if (a < 0 || a >= n)
        return -1;
    // A control stands for the anchor it is attached to: 4 goes back to 3, and 5 goes on to 6.
    const std::int64_t anchor = a % 3 == 0 ? a : (a % 3 == 1 ? a - 1 : a + 1);
    // Three vertices go at once, which keeps the anchor spacing. In a chain of 7, removing anchor
    // 3 erases 2 to 4, anchor 0 erases 0 to 2, and anchor 6 erases 4 to 6.
    const std::int64_t start = anchor == 0 ? 0 : (anchor == n - 1 ? anchor - 2 : anchor - 1);
    // A chain that is not 3m + 1 long can name an anchor or a range past its
    // last vertex.
    if (start < 0 || start + 3 > n)
        return -1;
    auto& points = line->getPoints();
    points.erase(points.begin() + start, points.begin() + start + 3);
    return 0;
}

int DrawBezier::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                          std::int32_t partIndex)
{
    const std::int64_t a = pointIndex;
    bool joint = false;
    if (isClosed()) {
        LineString* ring = bezierLine(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
        if (!ring)
            return -1;
        const auto n = static_cast<std::int64_t>(ring->getPointsCount());
        // When a ring's first and last vertices coincide, dragging either must move both, or the
        // ring would come apart.
        joint = n > 1 && ring->getStart() == ring->getEnd() && (a == 0 || a == n - 1);
    }
    // A control point moves alone through the base class; what follows handles anchors, which
    // carry their controls along.
    if (a % 3 != 0 && !joint)
        return DrawObject::movePoint(x, y, pointIndex, ringIndex, partIndex);
    LineString* line = bezierLine(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
    if (!line)
        return -1;
    const auto n = static_cast<std::int64_t>(line->getPointsCount());
    if (a < 0 || a >= n)
        return -1;
    Point p(x, y);
    transformToNoMatrix(p, false);
    // The offset has to be taken before the anchor is overwritten, because the neighbours are
    // shifted by the same amount to keep the shape of the handles.
    const double dx = p.getX() - line->getPoint(a).getX();
    const double dy = p.getY() - line->getPoint(a).getY();
    auto shift = [&](std::int64_t i) {
        // End anchors have one neighbour, so the missing one is skipped here.
        if (i < 0 || i >= n)
            return;
        Point& q = line->getPoint(static_cast<std::uint64_t>(i));
        q.setX(q.getX() + dx);
        q.setY(q.getY() + dy);
    };
    if (joint) {
        // Vertices 0 and n - 1 are one point; short rings must not move it twice.
        const std::int64_t moved[] = {0, 1, n - 2, n - 1};
        for (int k = 0; k < 4; ++k) {
            if (std::count(moved, moved + k, moved[k]) == 0)
                shift(moved[k]);
        }
        return 0;
    }
    shift(a - 1);
    shift(a + 1);
    line->getPoint(a) = p;
    return 0;
}

void DrawBezier::drawTracker(Context_Vel* context, Geometry* geometry)
{
    if (!context || !isValid(geometry))
        return;
    cairo_t* cr = context->cairo;
    // The squares and handle lines are placed in device units, so the geometry passed in must
    // already be converted.
    cairo_identity_matrix(cr);
    Geometries::GeoVectorT<LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAry(geometry, lines);
    for (LineString* line : lines) {
        if (line && line->getPointsCount())
            bezierSquares(cr, line, 0, line->getPointsCount() - 1, true);
    }
    bezierPaintSquares(cr);
    if (m_hitPointIndex == -1 || m_hitGeometryIndex == -1 || m_hitPointIndex < 0)
        return;
    LineString* line = bezierLine(Geometry_Algorithm::getGeometryByIndex(geometry, m_hitRingIndex, m_hitGeometryIndex));
    if (!line || line->getPointsCount() == 0)
        return;
    const auto n = static_cast<std::int64_t>(line->getPointsCount());
    // Rounds down to the anchor at or before the hit. For a hit at 5 in a chain of 10, c is 3 and
    // the range is 0 to 7.
    const std::int64_t c = m_hitPointIndex - m_hitPointIndex % 3;
    const std::int64_t first = std::max<std::int64_t>(0, c - 4);
    const std::int64_t last = std::min<std::int64_t>(n - 1, c + 4);
    for (std::int64_t i = first; i < last; ++i) {
        // Leaves out the line between the two controls of a segment, such as 1 to 2, and keeps the
        // anchor to control lines like 2 to 3 and 3 to 4.
        if (i % 3 != 0 && (i + 1) % 3 != 0)
            continue;
        cairo_move_to(cr, line->getPoint(i).getX(), line->getPoint(i).getY());
        cairo_line_to(cr, line->getPoint(i + 1).getX(), line->getPoint(i + 1).getY());
    }
    const double dashes[] = {3.0, 3.0};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    if (first <= last)
        bezierSquares(cr, line, static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last), false);
    bezierPaintSquares(cr);
}

// Returns a copy, which the preview points are added to, so the stored chain does not change while
// drawing.
Geometries::Geometry* DrawBezier::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    Geometry* copy = getGeometry()->clone();
    if (!getTool())
        return copy;
    const Point mouse = toolMapLocation();
    Geometries::GeoVectorT<LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAry(copy, lines);
    for (LineString* line : lines) {
        if (!line || line->getPointsCount() < 2)
            continue;
        const std::uint64_t n = line->getPointsCount();
        // Ends the chain with a segment whose controls and end all sit on the mouse: 4 vertices
        // become 7.
        if (n % 3 != 0) {
            for (int k = 0; k < 3; ++k)
                line->appendPoint(mouse);
        } else {
            // The last vertex is to become an anchor while the mouse pulls its handle. The
            // opposite handle is mirrored through it to keep the joint smooth: anchor (4, 4) and
            // mouse (6, 5) give (2, 3), inserted before the anchor.
            const Point last = line->getEnd();
            line->insert(n - 1, Point(2.0 * last.getX() - mouse.getX(), 2.0 * last.getY() - mouse.getY()));
            line->appendPoint(mouse);
        }
    }
    return copy;
}

DrawBezierClosed::DrawBezierClosed(const Point& first)
{
    // The ring starts with a single point and is not closed by a repeated vertex; hitOutline and
    // insertPoint allow for rings whose ends differ.
    Geometries::GeoVectorT<Point> ring;
    ring.push_back(first);
    setGeometry(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true), true);
}

DrawObject* DrawBezierClosed::clone() const { return cloneAs(new DrawBezierClosed()); }

bool DrawBezierClosed::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makeBezierClosedPath(context, geometry);
}

} // namespace GraphicsKit
} // namespace Vel
