/*
 * Keeps a rectangle as a line of four corners and offers eight handles on it: the corners as 0 to
 * 3 and the edge midpoints as 4 to 7. hitTest yields such a handle number, and movePoint and
 * getPoint take it back under the same numbering. The midpoints are not stored; they are worked
 * out whenever handles are drawn, hit or asked for. Corner order may become mirrored through
 * dragging, and getGeometryTransform straightens it on a copy, while hitTest keeps the stored
 * order.
 */
#include <GraphicsKit/Objects/DrawRectangle.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Tools/Tool.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

// Accepts two opposite corners in any order and writes the rectangle from its smallest x and y,
// without a closing point. (5, 1) and (2, 7) give (2, 1), (5, 1), (5, 7), (2, 7).
void rectangleCorners(const Geometries::Point& a, const Geometries::Point& b, LineString* line)
{
    const double x0 = std::min(a.getX(), b.getX()), x1 = std::max(a.getX(), b.getX());
    const double y0 = std::min(a.getY(), b.getY()), y1 = std::max(a.getY(), b.getY());
    line->clear(true);
    line->appendPoint(x0, y0);
    line->appendPoint(x1, y0);
    line->appendPoint(x1, y1);
    line->appendPoint(x0, y1);
}

Geometries::Point rectangleMid(const Geometries::Point& a, const Geometries::Point& b)
{
    return Geometries::Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

// Appends the midpoint of edge k to k + 1 after the existing points. For the four corners (0, 0),
// (4, 0), (4, 2), (0, 2), indices 4 to 7 become (2, 0), (4, 1), (2, 2), (0, 1). A line with fewer
// points comes back as a plain copy, and the caller must destroy the result.
LineString* rectangleHandlesOf(const LineString* line)
{
    LineString* out = line->clone();
    if (line->getPointsCount() >= 4)
        for (std::uint64_t k = 0; k < 4; ++k)
            out->appendPoint(rectangleMid(line->getPoint(k), line->getPoint((k + 1) % 4)));
    return out;
}

Geometries::LinearRing* rectangleHandlesOfRing(const Geometries::LinearRing* ring)
{
    LineString* handles = rectangleHandlesOf(ring);
    Geometries::LinearRing* out = GeometryFactory::createLinearRing(handles->getPoints());
    GeometryFactory::destoryGeometry(handles);
    return out;
}

// Rings keep their order, so the ring index of a hit on the handles also fits the source polygon.
Geometries::Polygon* rectangleHandlesOfPolygon(const Geometries::Polygon* polygon)
{
    Geometries::Polygon* out = GeometryFactory::createPolygon();
    if (polygon->getExteriorRing())
        out->setExteriorRing(rectangleHandlesOfRing(polygon->getExteriorRing()), true);
    for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
        out->addInteriorRing(rectangleHandlesOfRing(polygon->getInteriorRing(k)), true);
    return out;
}

// Each line followed by the midpoints of its first four edges; null for a
// geometry without lines.
Geometries::Geometry* rectangleHandles(const Geometries::Geometry* g)
{
    if (!g)
        return nullptr;
    switch (g->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing: return rectangleHandlesOf(static_cast<const LineString*>(g));
    case Geometries::GeometryType_Polygon: return rectangleHandlesOfPolygon(static_cast<const Geometries::Polygon*>(g));
    case Geometries::GeometryType_MultiLineString: {
        auto* in = static_cast<const Geometries::GeometryCollection*>(g);
        Geometries::MultiLineString* out = GeometryFactory::createMultiLineString();
        for (std::uint64_t k = 0; k < in->getCount(); ++k)
            out->addGeometry(rectangleHandlesOf(static_cast<const LineString*>(in->getGeometry(k))), true);
        return out;
    }
    case Geometries::GeometryType_MultiPolygon: {
        auto* in = static_cast<const Geometries::GeometryCollection*>(g);
        Geometries::MultiPolygon* out = GeometryFactory::createMultiPolygon();
        for (std::uint64_t k = 0; k < in->getCount(); ++k)
            out->addGeometry(rectangleHandlesOfPolygon(static_cast<const Geometries::Polygon*>(in->getGeometry(k))),
                             true);
        return out;
    }
    default: return nullptr;
    }
}

// Reads points 0, 1 and 3, so callers check for at least four points first. A rectangle of no
// width or no height does not count as normalised, because both comparisons are strict.
bool rectangleNormalised(const LineString* line)
{
    return line->getPoint(0).getX() < line->getPoint(1).getX() && line->getPoint(0).getY() < line->getPoint(3).getY();
}

Geometries::Point rectangleProj(const Geometries::Point& q, const Geometries::Point& a, const Geometries::Point& b)
{
    Geometries::Point out;
    Geometry_Algorithm::cacPrjPoint2Line(a, b, q, out);
    return out;
}

// Finds the corner opposite c when a and b are its two neighbours. With c (0, 0), a (4, 0) and b
// (0, 2) the answer is (4, 2), and the sum holds for rotated rectangles too.
Geometries::Point rectangleComplete(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c)
{
    return Geometries::Point(a.getX() + b.getX() - c.getX(), a.getY() + b.getY() - c.getY());
}

} // namespace

DrawRectangle::DrawRectangle(const Point& p1, const Point& p2) { DrawRectangle::init(p1, p2); }

void DrawRectangle::init(const Point& p1, const Point& p2)
{
    // An existing line is rewritten in place, so the object keeps the same geometry instead of
    // getting a new one.
    if (auto* line = dynamic_cast<LineString*>(getGeometry())) {
        rectangleCorners(p1, p2, line);
        return;
    }
    LineString* line = GeometryFactory::createLineString();
    rectangleCorners(p1, p2, line);
    setGeometry(line, true);
}

DrawObject* DrawRectangle::clone() const
{
    auto* copy = new DrawRectangle();
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawRectangle::isValid(const Geometry* geometry) const
{
    // Equal points 0 and 2 mean that the diagonal has no length. A rectangle flat in one direction
    // still passes.
    return everyLineString(geometry, [](const LineString* line) {
        return line->getPointsCount() >= 4 && !(line->getPoint(0) == line->getPoint(2));
    });
}

bool DrawRectangle::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makePolygonPath(context, geometry);
}

void DrawRectangle::drawTracker(Context_Vel* context, Geometry* geometry)
{
    // The base class draws the tracker on a temporary geometry that includes the midpoints, which
    // is how the edge handles become visible.
    Geometry* handles = rectangleHandles(geometry);
    if (!handles)
        return;
    DrawObject::drawTracker(context, handles);
    GeometryFactory::destoryGeometry(handles);
}

Geometries::Geometry* DrawRectangle::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    Geometry* copy = getGeometry()->clone();
    auto* line = dynamic_cast<LineString*>(copy);
    if (!getTool() || !line || line->getPointsCount() == 0)
        return copy;
    // The stored point 0 is the fixed corner and the mouse the opposite one. The copy may list the
    // fixed corner elsewhere after sorting, but the stored line is untouched, so the next call
    // starts from the same anchor.
    rectangleCorners(Point(line->getPoint(0)), toolMapLocation(), line);
    return copy;
}

int DrawRectangle::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                           double tolerance, bool reverse, bool firstHit)
{
    if (!getGeometry())
        return -1;
    hitObject = this;
    ringIndex = 0;
    partIndex = 0;
    Geometry* g = getGeometry();
    // Calling the base version by name bypasses the override below, which may reorder corners.
    // Handle numbers therefore refer to the stored point order that movePoint works with. A true
    // result means g now points to a copy that has to be destroyed here.
    const bool owned = DrawObject::getGeometryTransform(g, true, true);
    int handle = -1;
    Geometries::Envelope envelope = g->getEnvelope();
    // The box test, widened by the tolerance, spares building the handles when the location is too
    // far away.
    envelope.expandBy(tolerance);
    const Point at(location.x, location.y);
    if (envelope.contain(at)) {
        if (Geometry* handles = rectangleHandles(g)) {
            Point hit;
            Geometry_Algorithm::hitNode(handles, at, tolerance, &hit, &partIndex, &ringIndex, &handle, reverse,
                                        firstHit);
            GeometryFactory::destoryGeometry(handles);
        }
    }
    if (owned)
        GeometryFactory::destoryGeometry(g);
    return handle;
}

int DrawRectangle::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation,
                              int& pointIndex, int& ringIndex, int& partIndex, double tolerance, bool reverse,
                              bool firstHit)
{
    startOutlineHit(hitObject, hitLocation, pointIndex, ringIndex, partIndex);
    if (!getGeometry())
        return -1;
    Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, getTransformClientImpl(), true);
    Geometry* g = getGeometry();
    // Without a converted copy, g would still be the stored geometry. Cloning it keeps the ring
    // closing and the destroy call below away from the object's own data.
    if (!getGeometryMapClient(g, true, true))
        g = g->clone();
    // Four stored corners give three segments; closing adds the edge from corner 3 back to corner
    // 0, so that it can be hit as well.
    Geometry_Algorithm::closeRing(g, true);
    Point hit;
    const bool found =
        Geometry_Algorithm::hitOutline(g, at, tolerance, &hit, &partIndex, &ringIndex, &pointIndex, reverse, firstHit);
    GeometryFactory::destoryGeometry(g);
    if (!found)
        return -1;
    hitLocation = clientHitToMap(hit);
    return 0;
}

int DrawRectangle::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                             std::int32_t partIndex)
{
    auto* line = dynamic_cast<LineString*>(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
    if (!line || line->getPointsCount() < 4 || pointIndex < 0 || pointIndex > 7)
        return -1;
    Point p0 = line->getPoint(0), p1 = line->getPoint(1), p2 = line->getPoint(2), p3 = line->getPoint(3);
    Point g(x, y);
    // The new position is taken out of the object's matrix first, so a rotated rectangle is
    // resized along its own edges.
    transformToNoMatrix(g, false);
    switch (pointIndex) {
    // In each corner case the opposite corner stays put. Dragging corner 0 of (0, 0), (4, 0), (4,
    // 2), (0, 2) to (1, -1) projects p3 onto the top line at (1, 2), then p1 becomes (1, -1) + (4,
    // 2) - (1, 2) = (4, -1). The neighbour must be projected before the last corner is completed
    // from it.
    case 0:
        p0 = g;
        p3 = rectangleProj(p0, p2, p3);
        p1 = rectangleComplete(p0, p2, p3);
        break;
    case 1:
        p1 = g;
        p0 = rectangleProj(p1, p3, p0);
        p2 = rectangleComplete(p1, p3, p0);
        break;
    case 2:
        p2 = g;
        p1 = rectangleProj(p2, p1, p0);
        p3 = rectangleComplete(p2, p0, p1);
        break;
    case 3:
        p3 = g;
        p2 = rectangleProj(p3, p1, p2);
        p0 = rectangleComplete(p3, p1, p2);
        break;
    // An edge handle shifts its two corners along the adjoining edges, so movement parallel to the
    // dragged edge has no effect. In the same rectangle, dragging handle 4 to (3, -1) puts p0 at
    // (0, -1) and p1 at (4, -1).
    case 4:
        p0 = rectangleProj(g, p3, p0);
        p1 = rectangleProj(g, p2, p1);
        break;
    case 5:
        p1 = rectangleProj(g, p1, p0);
        p2 = rectangleProj(g, p2, p3);
        break;
    case 6:
        p3 = rectangleProj(g, p3, p0);
        p2 = rectangleProj(g, p2, p1);
        break;
    // The range check above leaves handle 7 for this case, the edge between corners 3 and 0.
    default:
        p0 = rectangleProj(g, p1, p0);
        p3 = rectangleProj(g, p2, p3);
        break;
    }
    // The corners were copied by value earlier, so emptying the line does not lose them.
    line->clear(true);
    for (const Point& p : {p0, p1, p2, p3})
        line->appendPoint(p);
    return pointIndex;
}

// Removing or inserting a vertex would break the four-corner shape, so both requests are refused
// with -1.
int DrawRectangle::removePoint(std::int32_t, std::int32_t, std::int32_t) { return -1; }

int DrawRectangle::insertPoint(const double&, const double&, std::int32_t, std::int32_t, std::int32_t, bool)
{
    return -1;
}

Location DrawRectangle::getPoint(std::int32_t handle, std::int32_t ringIndex, std::int32_t partIndex,
                                 bool transformed)
{
    // The unset value in both coordinates tells the caller that the handle or the line does not
    // exist.
    const double unset = Geometry_Algorithm::SGA_MINVALUE;
    Location answer(unset, unset);
    auto* line = dynamic_cast<LineString*>(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
    if (!line || handle < 0)
        return answer;
    const auto n = line->getPointsCount();
    const auto h = static_cast<std::uint64_t>(handle);
    Point found;
    if (h < 4) {
        if (h >= n)
            return answer;
        found = line->getPoint(h);
    } else {
        const std::uint64_t a = h - 4;
        if (a >= n || h >= 8)
            return answer;
        // Handle 7 gives a = 3; on a four-point line the next index falls off the end and wraps to
        // corner 0.
        found = Geometry_Algorithm::cacPointOnLine(line->getPoint(a), line->getPoint(a + 1 < n ? a + 1 : 0), 0.5);
    }
    if (transformed && !Matrix::Equals(getMatrix(), Matrix::Identity()))
        Geometry_Algorithm::transformGeometry(getMatrix(), &found);
    return Location(found.getX(), found.getY());
}

// A true result means that geometry was replaced by a new copy, which the caller then owns.
// Corners are put in order when a copy is allowed and some line needs it; otherwise the base class
// does the work.
bool DrawRectangle::getGeometryTransform(Geometry*& geometry, bool copy, bool forward)
{
    if (!geometry)
        return false;
    Geometries::GeoVectorT<LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAry(geometry, lines);
    bool normalised = true;
    for (const LineString* line : lines)
        if (line->getPointsCount() >= 4 && !rectangleNormalised(line))
            normalised = false;
    if (!copy || normalised)
        return DrawObject::getGeometryTransform(geometry, copy, forward);
    geometry = geometry->clone();
    // The pointers gathered so far lead into the source geometry. They are collected again from
    // the clone, or the reordering would change the source.
    lines.clear();
    Geometry_Algorithm::geometry2LineStringAry(geometry, lines);
    for (LineString* line : lines) {
        if (line->getPointsCount() < 4 || rectangleNormalised(line))
            continue;
        // The envelope of the untransformed line has the same corners in sorted order: (5, 7), (2,
        // 7), (2, 1), (5, 1) becomes (2, 1), (5, 1), (5, 7), (2, 7). This must precede the matrix,
        // since the envelope of a rotated rectangle is larger than the rectangle.
        const Geometries::Envelope box = line->getEnvelope();
        rectangleCorners(Point(box.getMinX(), box.getMinY()), Point(box.getMaxX(), box.getMaxY()), line);
    }
    if (!Matrix::Equals(getMatrix(), Matrix::Identity()))
        Geometry_Algorithm::transformGeometry(forward ? getMatrix() : Matrix::Invert(getMatrix()), geometry);
    return true;
}

} // namespace GraphicsKit
} // namespace Vel
