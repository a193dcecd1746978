/*
 * Builds and edits a right-angled connector that leaves its start vertically, crosses over
 * horizontally and reaches its end vertically. Even indices are corners and odd indices are
 * handles between them. A new connector has seven points, and dragging the corner next to either
 * end adds four more. Moves shift the neighbouring corners too, which keeps the segments at right
 * angles.
 */
#include <GraphicsKit/Objects/DrawLine.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Tools/Tool.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

Geometries::Point linkMid(const Geometries::Point& a, const Geometries::Point& b)
{
    return Geometry_Algorithm::cacPointOnLine(a, b, 0.5);
}

} // namespace

DrawLinkLine::DrawLinkLine(const Point& from, const Point& to) { DrawLinkLine::init(from, to); }

void DrawLinkLine::init(const Point& from, const Point& to)
{
    Geometry* made = nullptr;
    initGeometry(from, to, made);
    if (made)
        setGeometry(made, true);
}

void DrawLinkLine::initGeometry(const Point& from, const Point& to, Geometry*& out) const
{
    LineString* line = GeometryFactory::createLineString();
    const double x1 = from.getX(), y1 = from.getY(), x2 = to.getX(), y2 = to.getY();
    // Coincident ends still produce seven points, so the index layout holds for a connector that
    // is only just being started.
    if (from == to) {
        for (int k = 0; k < 7; ++k)
            line->appendPoint(from);
    } else {
        // From (0, 0) to (10, 8), q is 2 and the points are (0, 0), (0, 2), (0, 4), (5, 4), (10,
        // 4), (10, 6) and (10, 8).
        const double q = (y2 - y1) * 0.25;
        line->appendPoint(x1, y1);
        line->appendPoint(x1, y1 + q);
        line->appendPoint(x1, y1 + 2 * q);
        line->appendPoint((x1 + x2) * 0.5, y1 + 2 * q);
        line->appendPoint(x2, y1 + 2 * q);
        line->appendPoint(x2, y1 + 3 * q);
        line->appendPoint(x2, y2);
    }
    out = line;
}

DrawObject* DrawLinkLine::clone() const
{
    auto* copy = new DrawLinkLine();
    fillDrawObjectFields(copy);
    return copy;
}

int DrawLinkLine::removePoint(std::int32_t, std::int32_t, std::int32_t)
{
    const auto* line = dynamic_cast<const LineString*>(getGeometry());
    if (!getGeometry() || (line && line->getPointsCount() <= 7))
        return -1;
    return 0;
}

void DrawLinkLine::replacePoint(std::uint64_t index, const Point& p, LineString*& line) const
{
    // Erasing and inserting at the same index keeps the count and all other indices as they were.
    // The index must exist already.
    line->erase(line->getPoints().begin() + static_cast<std::ptrdiff_t>(index));
    line->insert(index, p);
}

Geometries::Geometry* DrawLinkLine::getDrawGeometry() const
{
    Geometry* own = getGeometry();
    if (!own)
        return nullptr;
    const auto* line = dynamic_cast<const LineString*>(own);
    if (!getTool() || !line || line->getPointsCount() == 0)
        return own->clone();
    Geometry* made = nullptr;
    // The preview is laid out afresh from the stored start to the mouse and belongs to the caller;
    // the stored connector is not touched.
    initGeometry(line->getStart(), toolMapLocation(), made);
    return made;
}

int DrawLinkLine::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                            std::int32_t partIndex)
{
    if (pointIndex < 0)
        return -1;
    Geometry* addressed = Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex);
    auto* line = dynamic_cast<LineString*>(addressed);
    if (!line || line->getPointsCount() < 3)
        return -1;
    const std::uint64_t n = line->getPointsCount();
    const auto a = static_cast<std::uint64_t>(pointIndex);
    // A handle or corner beyond the connector is refused unchanged.
    if (a >= n)
        return -1;
    Point p(x, y);
    transformToNoMatrix(p, false);
    // Returns copies on purpose: the erasing and inserting below would invalidate references into
    // the line.
    auto at = [&line](std::uint64_t i) -> Point { return line->getPoint(i); };
    if (a % 2 == 1) {
        if (a + 1 >= n)
            return -1;
        Point d = at(a - 1), e = at(a + 1);
        const Point c = linkMid(d, e);
        // A vertical segment follows the mouse in x only, any other in y only. Dragging handle (5,
        // 4) between (0, 4) and (10, 4) to (6, 7) moves both corners to y = 7, and the handle
        // itself settles at (5, 7).
        if (d.getX() == e.getX()) {
            d.setX(d.getX() + p.getX() - c.getX());
            e.setX(e.getX() + p.getX() - c.getX());
        } else {
            d.setY(d.getY() + p.getY() - c.getY());
            e.setY(e.getY() + p.getY() - c.getY());
        }
        replacePoint(a - 1, d, line);
        replacePoint(a + 1, e, line);
    } else {
        const double dx = p.getX() - at(a).getX();
        const double dy = p.getY() - at(a).getY();
        // The start must stay put, so a new bend is inserted between it and the dragged corner. In
        // the example of initGeometry, moving (0, 4) to (3, 5) gives (0, 0), (0, 1), (0, 2), (1.5,
        // 2), (3, 2), (3, 3.5), (3, 5), and the far corner of the crossing goes to y = 5.
        if (a == 2) {
            if (a + 2 < n) {
                Point v4 = at(4);
                v4.setY(v4.getY() + dy);
                replacePoint(4, v4, line);
            }
            Point d = linkMid(at(0), at(2));
            d.setX(d.getX() + dx);
            const Point h = at(1);
            replacePoint(2, p, line);
            // Inserting repeatedly at one index means going backwards: each new point pushes the
            // earlier ones towards the end.
            line->insert(2, linkMid(d, p));
            line->insert(2, d);
            line->insert(2, linkMid(d, h));
            line->insert(1, linkMid(at(0), h));
            // Four points now lie ahead of the dragged corner, so its index has gone from 2 to 6;
            // the caller has to continue with the returned one.
            return 6;
        }
        // The mirror case keeps the end in place. The new points go behind the dragged corner, so
        // its index does not change.
        if (n >= 3 && a == n - 3) {
            if (a >= 2) {
                Point v = at(a - 2);
                v.setY(v.getY() + dy);
                replacePoint(a - 2, v, line);
            }
            Point d = linkMid(at(n - 1), at(n - 3));
            d.setX(d.getX() + dx);
            const Point h = at(n - 2);
            const Point end = at(n - 1);
            replacePoint(a, p, line);
            // Behind P: mid(d, P), d, mid(d, h), h, mid(h, end), then end.
            line->erase(line->getPoints().begin() + static_cast<std::ptrdiff_t>(a + 1), line->getPoints().end());
            line->appendPoint(linkMid(d, p));
            line->appendPoint(d);
            line->appendPoint(linkMid(d, h));
            line->appendPoint(h);
            line->appendPoint(linkMid(h, end));
            line->appendPoint(end);
            return static_cast<int>(a);
        }
        const bool hasD = a >= 2;
        const bool hasE = a + 2 < n;
        Point d = hasD ? at(a - 2) : Point();
        Point e = hasE ? at(a + 2) : Point();
        const Point v = at(a);
        // When the corner and its neighbours share one y, coordinates can't tell a collapsed
        // vertical segment from a horizontal one. The position decides instead: the segment after
        // a corner whose index is a multiple of four is vertical, and so is the one before any
        // other corner.
        bool straight = false;
        if (a == 0)
            straight = hasE && v.getY() == e.getY();
        else if (a == n - 1)
            straight = hasD && v.getY() == d.getY();
        else
            straight = hasD && hasE && d.getY() == v.getY() && v.getY() == e.getY();
        const bool fourth = a % 4 == 0;
        if (hasD) {
            // A neighbour across a vertical segment has to keep the same x and takes dx; one
            // across a horizontal segment has to keep the same y and takes dy.
            if (d.getY() != v.getY())
                d.setX(d.getX() + dx);
            else if (straight && !fourth)
                d.setX(d.getX() + dx);
            else
                d.setY(d.getY() + dy);
            replacePoint(a - 2, d, line);
        }
        if (hasE) {
            if (a == 0 && e.getX() == v.getX())
                e.setX(e.getX() + dx);
            else if (e.getY() != v.getY())
                e.setX(e.getX() + dx);
            else if (straight && fourth)
                e.setX(e.getX() + dx);
            else
                e.setY(e.getY() + dy);
            replacePoint(a + 2, e, line);
        }
        replacePoint(a, p, line);
    }
    // Puts the handles back in the middle of their segments after the corners have moved. Moving
    // the start from (0, 0) to (2, 1) takes the next corner from (0, 4) to (2, 4), so handle 1
    // goes to (2, 2.5).
    for (std::uint64_t i = 1; i + 1 < line->getPointsCount(); i += 2) {
        const Point m = linkMid(at(i - 1), at(i + 1));
        if (!(at(i) == m))
            replacePoint(i, m, line);
    }
    return pointIndex;
}

} // namespace GraphicsKit
} // namespace Vel
