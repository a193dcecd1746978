/*
 * Draws, measures, edits and hit-tests circular arcs, stored as line strings whose vertices 0, 1
 * and 2 are centre, start and end. The distance from centre to start is the radius, and the sweep
 * runs towards growing angles from start to end. The arch adds the chord between the ends, and the
 * pie adds the two radii through the centre. Hit tests convert the point and the geometry to
 * client space, search there and convert the hit back to map space. Edits turn points around the
 * centre so that the end stays on the circle.
 */
#include <GraphicsKit/Objects/DrawArc.h>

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
#include <cmath>
#include <vector>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

// A quarter turn in radians; two and three times this give the left and bottom directions.
const double kArcHalfPi = std::atan(1.0) * 2.0;

void arcInclude(Extent& box, double x, double y) { box.expandToInclude(Location(x, y)); }

// The arc line strings of a geometry with the part and ring index each is
// reported under; false for a geometry the outline test does not visit.
struct ArcVisit {
    // Borrowed from the visited geometry, so a visit must not be used after that geometry is
    // destroyed.
    LineString* line;
    int part;
    int ring;
};

// Appends to out without clearing it. Plain lines each count as a part of their own with ring 0,
// while polygons number their rings within each part: the second ring of the first polygon is part
// 0, ring 1.
bool arcVisits(Geometries::Geometry* g, std::vector<ArcVisit>& out)
{
    switch (g->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString: {
        Geometries::GeoVectorT<LineString*> lines;
        Geometry_Algorithm::geometry2LineStringAry(g, lines);
        for (std::size_t k = 0; k < lines.size(); ++k)
            out.push_back({lines[k], static_cast<int>(k), 0});
        return true;
    }
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon: {
        Geometries::GeoVectorT<Geometries::Geometry*> parts;
        // Splitting first lets a single polygon and a multi-polygon share the loop.
        Geometry_Algorithm::geometryMulti2SingleAry(g, parts);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            Geometries::GeoVectorT<LineString*> rings;
            Geometry_Algorithm::geometry2LineStringAry(parts[k], rings);
            for (std::size_t r = 0; r < rings.size(); ++r)
                out.push_back({rings[r], static_cast<int>(k), static_cast<int>(r)});
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

DrawArc::DrawArc(const Point& centre, const Point& start, const Point& end)
{
    LineString* line = GeometryFactory::createLineString();
    // This order is the storage rule that the other methods rely on when they read vertices 0, 1
    // and 2.
    line->appendPoint(centre);
    line->appendPoint(start);
    line->appendPoint(end);
    setGeometry(line, true);
}

// Each of the three classes creates its own type here, so a copy keeps its own path and hit
// behaviour; the shared fields are filled in by one common helper.
DrawObject* DrawArc::clone() const
{
    auto* copy = new DrawArc();
    fillDrawObjectFields(copy);
    return copy;
}

DrawObject* DrawArch::clone() const
{
    auto* copy = new DrawArch();
    fillDrawObjectFields(copy);
    return copy;
}

DrawObject* DrawPie::clone() const
{
    auto* copy = new DrawPie();
    fillDrawObjectFields(copy);
    return copy;
}

// Builds the box from both ends plus those of the four outermost points of the circle that the
// sweep passes. The extent is reset first, and the result is false when no line has at least three
// vertices.
bool DrawArc::getCircleArcExtent(const Geometry* geometry, Extent& extent, bool withCentres)
{
    extent = Extent();
    if (!geometry)
        return false;
    Geometries::GeoVectorT<const LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAryConst(geometry, lines);
    bool used = false;
    for (const LineString* line : lines) {
        if (!line || line->getPointsCount() <= 2)
            continue;
        const Point& c = line->getPoint(0);
        const Point& s = line->getPoint(1);
        const Point& e = line->getPoint(2);
        const double r = Geometry_Algorithm::cacPtDist(c, s, true);
        const double a1 = Geometry_Algorithm::cacOrientationAngle(c, s);
        const double a2 = Geometry_Algorithm::cacOrientationAngle(c, e);
        const double pi = kArcHalfPi * 2.0, threeHalf = kArcHalfPi * 3.0;
        Extent box;
        arcInclude(box, s.getX(), s.getY());
        arcInclude(box, e.getX(), e.getY());
        if (withCentres)
            arcInclude(box, c.getX(), c.getY());
        bool top, left, bottom, right;
        // The sweep passes angle 0, so the rightmost point is on it. Any other direction is
        // covered if it lies after the start or before the end. From 300 to 100 degrees, top is
        // covered because 100 >= 90, but left and bottom are not: 180 and 270 are neither past 300
        // nor up to 100.
        if (a1 > a2) {
            right = true;
            top = a2 >= kArcHalfPi || a1 < kArcHalfPi;
            left = a2 >= pi || a1 < pi;
            bottom = a2 >= threeHalf || a1 < threeHalf;
        } else {
            // No wrap, so a direction counts only when strictly between the two angles; the ends
            // themselves are in the box already. From 45 to 200 degrees this takes in top and left
            // but not bottom.
            right = false;
            top = a1 < kArcHalfPi && kArcHalfPi < a2;
            left = a1 < pi && pi < a2;
            bottom = a1 < threeHalf && threeHalf < a2;
        }
        if (right)
            arcInclude(box, c.getX() + r, c.getY());
        if (top)
            arcInclude(box, c.getX(), c.getY() + r);
        if (left)
            arcInclude(box, c.getX() - r, c.getY());
        if (bottom)
            arcInclude(box, c.getX(), c.getY() - r);
        extent.expandToInclude(box);
        used = true;
    }
    return used;
}

Extent DrawArc::arcExtent(bool withCentres) const
{
    Extent extent;
    const Geometry* own = getGeometry();
    if (!own)
        return extent;
    if (Matrix::Equals(getMatrix(), Matrix::Identity())) {
        getCircleArcExtent(own, extent, withCentres);
        return extent;
    }
    // The matrix is applied to a clone so that the stored vertices stay as they are. Radius and
    // angles are then worked out from the transformed points, and the clone is destroyed before
    // returning.
    Geometry* copy = own->clone();
    Geometry_Algorithm::transformGeometry(getMatrix(), copy);
    getCircleArcExtent(copy, extent, withCentres);
    GeometryFactory::destoryGeometry(copy);
    return extent;
}

Extent DrawArc::getExtent() const { return arcExtent(false); }

// The two radii of a pie meet at the centre, so the centre belongs in its box; for an arc it is
// only a construction point.
Extent DrawPie::getExtent() const { return arcExtent(true); }

bool DrawArc::isValid(const Geometry* geometry) const
{
    // A start equal to the end is a full turn; a centre on either is none.
    return everyLineString(geometry, [](const LineString* line) {
        return line->getPointsCount() > 3
               || (line->getPointsCount() == 3 && !(line->getPoint(0) == line->getPoint(1))
                   && !(line->getPoint(0) == line->getPoint(2)));
    });
}

bool DrawArc::makePath(Context_Vel* context, Geometry* geometry) const
{
    // The readiness test comes first and stops the chain, so no path is started when it fails. The
    // type constant tells the shared builder which of the three shapes to make.
    return pathContextReady(context, geometry) && DoDrawObject::makeArcPath(context, geometry, DrawObjectType_Arc);
}

bool DrawArch::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makeArcPath(context, geometry, DrawObjectType_Arch);
}

bool DrawPie::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makeArcPath(context, geometry, DrawObjectType_Pie);
}

// Puts the centre exactly at p, but uses p only as a direction for other targets: the reference
// vertex is turned around the centre to the angle of p and keeps its own distance. With centre (0,
// 0), reference (2, 0) and p (0, 5), the new vertex is (0, 2). A wrong geometry type or an index
// out of range changes nothing.
void DrawArc::replacePoint(Geometry* geometry, const Point& p, int target, int& reference) const
{
    auto* line = dynamic_cast<LineString*>(geometry);
    if (!line || target < 0 || reference < 0 || static_cast<std::uint64_t>(target) >= line->getPointsCount()
        || static_cast<std::uint64_t>(reference) >= line->getPointsCount())
        return;
    Point next = p;
    if (target != 0) {
        const Point c = line->getPoint(0);
        const Point b = line->getPoint(static_cast<std::uint64_t>(reference));
        const double theta =
            Geometry_Algorithm::cacOrientationAngle(c, p) - Geometry_Algorithm::cacOrientationAngle(c, b);
        const double bx = b.getX() - c.getX(), by = b.getY() - c.getY();
        next = Point(c.getX() + bx * std::cos(theta) - by * std::sin(theta),
                     c.getY() + bx * std::sin(theta) + by * std::cos(theta));
    }
    const auto t = static_cast<std::uint64_t>(target);
    // Erasing and inserting at the same index keeps the number and order of vertices. The new
    // point is complete by now, so p may refer to a vertex of this same line.
    line->erase(line->getPoints().begin() + static_cast<std::ptrdiff_t>(t));
    line->insert(t, next);
}

int DrawArc::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                       std::int32_t partIndex)
{
    Geometry* addressed = Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex);
    auto* line = dynamic_cast<LineString*>(addressed);
    // Only the centre, the start and the end can be dragged.
    if (!line || line->getPointsCount() < 3 || pointIndex < 0 || pointIndex > 2)
        return -1;
    Point p(x, y);
    // Stored vertices do not include the object's matrix, as arcExtent shows by applying it, so
    // the dragged point must be brought to the same coordinates first.
    transformToNoMatrix(p, false);
    // With the vertex as its own reference, dragging the start or the end only turns it around the
    // centre and keeps its distance.
    int reference = pointIndex;
    replacePoint(line, p, pointIndex, reference);
    // Moving the centre changes the radius, so the end is put back on the new circle in its own
    // direction. With start (2, 0) and end (0, 2), moving the centre from (0, 0) to (-1, 0) makes
    // the radius 3 and the end about (0.34, 2.68).
    if (pointIndex == 0) {
        reference = 1;
        replacePoint(line, Point(line->getPoint(2)), 2, reference);
    }
    return 0;
}

// The shape depends on exactly these three vertices, so removing and inserting are both refused
// with -1.
int DrawArc::removePoint(std::int32_t, std::int32_t, std::int32_t) { return -1; }

int DrawArc::insertPoint(const double&, const double&, std::int32_t, std::int32_t, std::int32_t, bool) { return -1; }

Geometries::Geometry* DrawArc::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    // The preview is built on a clone, so following the mouse does not alter the stored arc. The
    // clone is returned as it is when there is no tool or the line has fewer than three vertices.
    Geometry* copy = getGeometry()->clone();
    auto* line = dynamic_cast<LineString*>(copy);
    if (!getTool() || !line || line->getPointsCount() < 3)
        return copy;
    const Point mouse = toolMapLocation();
    // A start that still equals the centre has not been placed yet, so it follows the mouse and
    // sets the radius. After that the end follows the mouse, held to the circle through the start.
    if (line->getPoint(0) == line->getPoint(1)) {
        line->getPoint(1) = mouse;
    } else {
        int reference = 1;
        replacePoint(line, mouse, 2, reference);
    }
    return copy;
}

int DrawArc::arcHitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                           int& ringIndex, int& partIndex, double tolerance, bool firstHit)
{
    startOutlineHit(hitObject, hitLocation, pointIndex, ringIndex, partIndex);
    if (!getGeometry())
        return -1;
    Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, getTransformClientImpl(), true);
    Geometry* g = getGeometry();
    // May replace g with a converted geometry; the result says whether this method must destroy
    // it.
    const bool owned = getGeometryMapClient(g, true, true);
    double bound = tolerance * Geometry_Algorithm::getTransformScale(getTransformClientImpl(), true);
    std::vector<ArcVisit> visits;
    bool hit = false;
    Point hitPoint;
    if (arcVisits(g, visits)) {
        for (const ArcVisit& v : visits) {
            if (!v.line || v.line->getPointsCount() < 2)
                continue;
            const Point& c = v.line->getPoint(0);
            const double r = Geometry_Algorithm::cacPtDist(c, v.line->getPoint(1), true);
            const double d = Geometry_Algorithm::cacPtDist(c, at, true);
            const double diff = std::fabs(d - r);
            if (!(diff < tolerance))
                continue;
            const double angle = Geometry_Algorithm::cacOrientationAngle(c, at);
            // The reported point is the mouse position projected onto the circle along the ray
            // from the centre, not the mouse position itself.
            const Point onCircle(c.getX() + r * std::cos(angle), c.getY() + r * std::sin(angle));
            if (firstHit) {
                hit = true;
                hitPoint = onCircle;
                break;
            }
            // The bound shrinks to the best distance so far, so the nearest circle wins, and a
            // later one wins a tie. With firstHit the loop has already stopped at the first match.
            if (diff <= bound) {
                bound = diff;
                hit = true;
                hitPoint = onCircle;
                partIndex = v.part;
                ringIndex = v.ring;
            }
        }
    }
    // Destroyed only after the last use of the visits, which point into it. The hit point is a
    // value of its own and remains valid.
    if (owned)
        GeometryFactory::destoryGeometry(g);
    if (!hit)
        return -1;
    hitLocation = clientHitToMap(hitPoint);
    pointIndex = 0;
    return 0;
}

int DrawArc::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                        int& ringIndex, int& partIndex, double tolerance, bool, bool firstHit)
{
    return arcHitOutline(hitObject, location, hitLocation, pointIndex, ringIndex, partIndex, tolerance, firstHit);
}

// Tries the curve first and the straight edges only if that misses, so the curve wins where both
// are in reach. The edge search then resets the outputs and converts the point and geometry again.
int DrawArc::edgeHitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation,
                            int& pointIndex, int& ringIndex, int& partIndex, double tolerance, bool reverse,
                            bool firstHit, bool pie)
{
    if (arcHitOutline(hitObject, location, hitLocation, pointIndex, ringIndex, partIndex, tolerance, firstHit) >= 0)
        return 0;
    startOutlineHit(hitObject, hitLocation, pointIndex, ringIndex, partIndex);
    if (!getGeometry())
        return -1;
    Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, getTransformClientImpl(), true);
    Geometry* g = getGeometry();
    const bool owned = getGeometryMapClient(g, true, true);
    // The edges as one multi-line, parts in the order the arcs are visited;
    // a hit's part names the arc it came from.
    std::vector<ArcVisit> visits;
    Geometries::MultiLineString* edges = GeometryFactory::createMultiLineString();
    std::vector<ArcVisit> edgeOf;
    if (arcVisits(g, visits)) {
        for (const ArcVisit& v : visits) {
            if (!v.line || v.line->getPointsCount() < 3)
                continue;
            LineString* edge = GeometryFactory::createLineString();
            // The arch gets one segment from start to end; the pie passes through the centre and
            // gets two.
            edge->appendPoint(v.line->getPoint(1));
            if (pie)
                edge->appendPoint(v.line->getPoint(0));
            edge->appendPoint(v.line->getPoint(2));
            edges->addGeometry(edge, true);
            // Arcs with fewer than three vertices give no edge, so edge numbers can differ from
            // arc numbers. If the first of two lines is skipped, edge 0 leads through this list to
            // the visit of part 1.
            edgeOf.push_back(v);
        }
    }
    const double scaled = tolerance * Geometry_Algorithm::getTransformScale(getTransformClientImpl(), true);
    Point hitPoint;
    int part = 0, ring = 0, segment = -1;
    // With no edges the search is skipped and the result is a miss.
    const bool hit = !edgeOf.empty()
                     && Geometry_Algorithm::hitOutline(edges, at, scaled, &hitPoint, &part, &ring, &segment, reverse,
                                                       firstHit);
    GeometryFactory::destoryGeometry(edges);
    if (owned)
        GeometryFactory::destoryGeometry(g);
    if (!hit)
        return -1;
    if (part >= 0 && static_cast<std::size_t>(part) < edgeOf.size()) {
        partIndex = edgeOf[static_cast<std::size_t>(part)].part;
        ringIndex = edgeOf[static_cast<std::size_t>(part)].ring;
    }
    // On an edge hit the index is the segment of the built edge, not a vertex of the stored arc.
    pointIndex = segment;
    hitLocation = clientHitToMap(hitPoint);
    return 0;
}

int DrawArch::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                         int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit)
{
    return edgeHitOutline(hitObject, location, hitLocation, pointIndex, ringIndex, partIndex, tolerance, reverse,
                          firstHit, false);
}

int DrawPie::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                        int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit)
{
    return edgeHitOutline(hitObject, location, hitLocation, pointIndex, ringIndex, partIndex, tolerance, reverse,
                          firstHit, true);
}

} // namespace GraphicsKit
} // namespace Vel
