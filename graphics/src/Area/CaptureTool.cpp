/*
 * Snaps the cursor to notable points of nearby drawing objects and draws a triangular marker at
 * the point found. setCaptureAttri converts the cursor to map coordinates, gathers candidates
 * around it and tries the enabled kinds in the order of m_relation; the first point found ends the
 * search. The kind and the point are kept in the tool, where getCapturePoint and drawCapture read
 * them, so a search has to come before drawing. Failed searches answer with a point whose two
 * coordinates are SGA_MINVALUE, which the helpers pass on and test with captureNoPoint. Tolerances
 * are stored in pixels and scaled to map units for each search.
 */
#include <GraphicsKit/Area/CaptureTool.h>

#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Document/GraphicsKitVector.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace GraphicsKit {

using Geometries::Point;

namespace {

// The order is the priority: near a corner both a node and an edge may be in reach, and the node
// wins because it is tried first.
const std::vector<CaptureType> captureNormalOrder = {
    CaptureType_Node,      CaptureType_PrjPoint, CaptureType_HorizalLine, CaptureType_VerticalLine, CaptureType_Intersect,
    CaptureType_MidPoint,  CaptureType_Edge,     CaptureType_Center,      CaptureType_AddedLine};

// Exact comparison is right here, as the marker value is assigned and never computed. Both
// coordinates must match; one alone is an ordinary location.
bool captureNoPoint(const Location& p)
{
    return p.x == Geometry_Algorithm::SGA_MINVALUE && p.y == Geometry_Algorithm::SGA_MINVALUE;
}

Point capturePt(const Location& l) { return Point(l.x, l.y); }

// Reading past the last vertex is part of normal use: callers ask for segment + 1 or a neighbour
// index and test the answer with captureNoPoint.
Location captureVertex(const DrawObject* object, int i, int ring, int part)
{
    return object->getPoint(i, ring, part, true);
}

bool captureStraight(int type)
{
    return type == DrawObjectType_Rectangle || type == DrawObjectType_Polyline || type == DrawObjectType_Polygon
           || type == DrawObjectType_LinkLine;
}

bool captureCurve(int type) { return type == DrawObjectType_Bezier || type == DrawObjectType_BezierClosed; }

// The segment, ring and part indices belong to the object stored here, which may be a member of
// the candidate and not the candidate itself. Vertices must therefore be read from this object.
struct CaptureHit {
    DrawObject* object = nullptr;
    Location at;
    int segment = -1;
    int ring = 0;
    int part = 0;
};

// The hit is reset first because hitOutline writes into its fields, and a reused hit would
// otherwise keep indices of an earlier search. When no member is named the candidate stands in.
// Success needs both a non-negative result and a segment.
bool captureOutline(DrawObject* candidate, const Location& cursor, double tol, bool reverse, CaptureHit& hit)
{
    hit = CaptureHit();
    DrawObject* member = candidate;
    const int r = candidate->hitOutline(member, cursor, hit.at, hit.segment, hit.ring, hit.part, tol, reverse, true);
    hit.object = member ? member : candidate;
    return r >= 0 && hit.segment >= 0;
}

// Evaluates the cubic Bezier by its Bernstein weights, which add up to 1. At t = 0.5 they are
// 0.125, 0.375, 0.375 and 0.125; t = 0 gives p[0] and t = 1 gives p[3].
Point captureCubic(const Point p[4], double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return Point(a * p[0].getX() + b * p[1].getX() + c * p[2].getX() + d * p[3].getX(),
                 a * p[0].getY() + b * p[1].getY() + c * p[2].getY() + d * p[3].getY());
}

// Adds up 1000 chords, so the result is at most the true arc length. The parameter is computed
// from i each time, so rounding does not build up over the steps.
double captureCubicLength(const Point p[4])
{
    double length = 0.0;
    Point prev = p[0];
    for (int i = 1; i <= 1000; ++i) {
        const Point next = captureCubic(p, i * 0.001);
        length += Geometry_Algorithm::cacPtDist(prev, next, true);
        prev = next;
    }
    return length;
}

// The control points of the cubic from vertex seg of the hit object; a
// missing last control point makes a straight cubic from vertex 0 to seg.
void captureCubicOf(const CaptureHit& h, Point out[4])
{
    const Location v3 = captureVertex(h.object, h.segment + 3, h.ring, h.part);
    if (captureNoPoint(v3)) {
        const Point a = capturePt(captureVertex(h.object, 0, h.ring, h.part));
        const Point b = capturePt(captureVertex(h.object, h.segment, h.ring, h.part));
        out[0] = a;
        out[1] = a;
        out[2] = b;
        out[3] = b;
        return;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = capturePt(captureVertex(h.object, h.segment + k, h.ring, h.part));
}

// Narrows the curve to the stretch that passes through the square of half-width tol around the
// cursor, so that the crossing search can spend its fixed number of pieces there. Without an entry
// into the square, or without a positive tolerance, the whole range 0 to 1 is returned.
void captureRange(const Point p[4], const Location& cursor, double tol, double& t0, double& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    if (tol <= 0)
        return;
    const double length = captureCubicLength(p);
    // The step covers about a tenth of the tolerance: a length of 100 and a tolerance of 5 give
    // 0.005. A curve without length gets the step 1, since a zero step would never end the loop.
    double step = length > 0 ? std::min(1.0, tol / length * 0.1) : 1.0;
    if (step <= 0)
        step = 1.0;
    bool entered = false;
    for (double t = 0.0; t <= 1.0; t += step) {
        const Point q = captureCubic(p, t);
        const bool inside = std::fabs(q.getX() - cursor.x) <= tol && std::fabs(q.getY() - cursor.y) <= tol;
        if (!entered && inside) {
            entered = true;
            t0 = t;
        } else if (entered && !inside) {
            // Only the first pass through the square is reported; a curve that comes back later is
            // cut off here.
            t1 = t;
            return;
        }
    }
    if (!entered)
        t0 = 0.0;
    t1 = 1.0;
}

// Cuts both stretches into 100 chords and tests each pair, up to 10000 tests. The first crossing
// along a is returned, not the one nearest the cursor, and its precision is that of the chords.
Location captureCubicCrossing(const Point a[4], const Point b[4], const Location& cursor, double tol)
{
    double a0, a1, b0, b1;
    captureRange(a, cursor, tol, a0, a1);
    captureRange(b, cursor, tol, b0, b1);
    const int n = 100;
    for (int i = 0; i < n; ++i) {
        const Point p1 = captureCubic(a, a0 + (a1 - a0) * i / n);
        const Point p2 = captureCubic(a, a0 + (a1 - a0) * (i + 1) / n);
        for (int j = 0; j < n; ++j) {
            const Point q1 = captureCubic(b, b0 + (b1 - b0) * j / n);
            const Point q2 = captureCubic(b, b0 + (b1 - b0) * (j + 1) / n);
            Point out;
            if (Geometry_Algorithm::cacIntersectPoint(p1, p2, q1, q2, out) == 1)
                return Location(out.getX(), out.getY());
        }
    }
    return Location(Geometry_Algorithm::SGA_MINVALUE, Geometry_Algorithm::SGA_MINVALUE);
}

// The crossing found by the line equations, measured again from the first
// segment's start: the normalised equations lose about 1e-5 at coordinates
// of millions (projected metres), the offsets from a1 keep full precision.
Point captureCrossingNearA(const Point& a1, const Point& a2, const Point& b1, const Point& b2, const Point& found)
{
    const double ux = a2.getX() - a1.getX(), uy = a2.getY() - a1.getY();
    const double vx = b2.getX() - b1.getX(), vy = b2.getY() - b1.getY();
    const double wx = b1.getX() - a1.getX(), wy = b1.getY() - a1.getY();
    const double den = ux * vy - uy * vx;
    // Parallel directions have no single crossing, so the point already found is kept instead of
    // dividing by zero.
    if (den == 0.0)
        return found;
    // Solves for the fraction along the first segment. From (0,0)-(10,0) and (5,-5)-(5,5), den is
    // 100 and t is 0.5, which gives (5,0).
    const double t = (wx * vy - wy * vx) / den;
    return Point(a1.getX() + t * ux, a1.getY() + t * uy);
}

// The vertex being placed of an object under construction; -1 for none.
int captureMovingIndex(const DrawObject* edited, bool polygonTwoPointRule, bool& refuse)
{
    refuse = false;
    const Geometries::Geometry* g = edited->getGeometry();
    if (!g)
        return -1;
    const Geometries::GeometryType type = g->getFlattenGeometryType();
    // For a line the index is one past the stored points: with three points it is 3, so the
    // neighbour below is 2, the last point placed.
    if (type == Geometries::GeometryType_LineString)
        return static_cast<int>(static_cast<const Geometries::LineString*>(g)->getPointsCount());
    if (type == Geometries::GeometryType_Polygon) {
        const Geometries::LineString* ring = static_cast<const Geometries::Polygon*>(g)->getExteriorRing();
        if (!ring || ring->getPointsCount() == 0)
            return -1;
        const int n = static_cast<int>(ring->getPointsCount()) - 1;
        // Recognises a ring of four stored points A, B, A, A, in which only two places differ. The
        // index is then 2, and refuse lets the caller decline a projection onto the object itself.
        if (polygonTwoPointRule && n == 3 && ring->getPoint(0) != ring->getPoint(1)
            && ring->getPoint(0) == ring->getPoint(2) && ring->getPoint(0) == ring->getPoint(3)) {
            refuse = true;
            return 2;
        }
        return n;
    }
    return -1;
}

} // namespace

// The tool starts at the no-point value, with the normal priority order and a marker ring of its
// own, which it reuses for each drawing.
CaptureTool::CaptureTool()
    : m_captureX(Geometry_Algorithm::SGA_MINVALUE), m_captureY(Geometry_Algorithm::SGA_MINVALUE),
      m_markerRing(Geometries::GeometryFactory::createLineString()), m_relation(captureNormalOrder)
{
}

CaptureTool::~CaptureTool() { Geometries::GeometryFactory::destoryGeometry(m_markerRing); }

// The constructor gives the copy its own marker ring. Copying the pointer would have both
// destructors destroy the same ring.
CaptureTool* CaptureTool::clone() const
{
    CaptureTool* copy = new CaptureTool();
    copy->m_captureSwitch = m_captureSwitch;
    copy->m_isCaptured = m_isCaptured;
    copy->m_captureType = m_captureType;
    copy->m_captureTypeCur = m_captureTypeCur;
    copy->m_relation = m_relation;
    std::copy(std::begin(m_tolerance), std::end(m_tolerance), std::begin(copy->m_tolerance));
    return copy;
}

void CaptureTool::setCaptureTypeRelationNormal() { m_relation = captureNormalOrder; }

Location CaptureTool::getCapturePoint(const TransformClientImpl* client, bool toClient) const
{
    Location p(m_captureX, m_captureY);
    // Converting in place works because transMapToClient takes its inputs by value. Without a
    // transform the map coordinates are returned even when client ones were asked for.
    if (toClient && client)
        client->transMapToClient(p.x, p.y, p.x, p.y);
    return p;
}

double CaptureTool::tolerance(int kind, const TransformClientImpl* client, bool inPixels) const
{
    return inPixels ? m_tolerance[kind] : m_tolerance[kind] * Geometry_Algorithm::getTransformScale(client, false);
}

// Searches anew on each call. A vertexIndex of 0 or more names the vertex being dragged, -2 asks
// for the vertex under construction to be derived from the geometry, and -1 keeps the edited
// object out of the candidate loop. Without an area or a list the previous result stays as it was.
void CaptureTool::setCaptureAttri(DrawArea* area, const Location& cursorClient, DrawObject* edited, int vertexIndex,
                                  int ring, int part)
{
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    if (!list)
        return;
    const TransformClientImpl* client = area->getTransformClientImpl();
    Location cursor = cursorClient;
    // Without a transform the client position is used as a map position.
    if (client)
        client->transClientToMap(cursorClient.x, cursorClient.y, cursor.x, cursor.y);
    const double s = Geometry_Algorithm::getTransformScale(client, false);
    GraphicsKitVector<DrawObject*> candidates;
    // The preselection box reaches 4 pixels each way whatever the tolerances of the kinds: at 0.5
    // map units per pixel it reaches 2 units. A larger tolerance therefore brings in no further
    // objects.
    const double half = 4.0 * s;
    list->select(Extent(cursor.x - half, cursor.y - half, cursor.x + half, cursor.y + half), candidates);
    // Kinds that depend only on the edited object still need one candidate to run the loop, so the
    // edited object serves when nothing else is near.
    if (candidates.empty() && edited)
        candidates.push_back(edited);
    // The former result is cleared only after the candidates are known. After a miss the
    // coordinates are 0,0, which is also a valid location, so m_isCaptured has to be asked first.
    m_isCaptured = false;
    m_captureTypeCur = CaptureType_None;
    m_captureX = m_captureY = 0.0;

    const Location none(Geometry_Algorithm::SGA_MINVALUE, Geometry_Algorithm::SGA_MINVALUE);
    const Point at(cursor.x, cursor.y);

    // For a candidate other than the edited object the first vertex hit is the answer. On the
    // edited object the dragged vertex lies under the cursor and would capture itself, so a second
    // hit test with one flag reversed looks for another vertex there.
    auto node = [&](DrawObject* c, double tol) -> Location {
        DrawObject* member = c;
        int r1 = 0, p1 = 0;
        const int v1 = c->hitTest(member, r1, p1, cursor, tol, false, true);
        if (v1 < 0)
            return none;
        DrawObject* first = member ? member : c;
        if (c != edited && first != edited)
            return captureVertex(first, v1, r1, p1);
        DrawObject* member2 = c;
        int r2 = 0, p2 = 0;
        const int v2 = c->hitTest(member2, r2, p2, cursor, tol, true, true);
        // Both tests ended on the same vertex, so nothing besides that one is in reach.
        if (v2 < 0 || (v1 == v2 && r1 == r2 && p1 == p2))
            return none;
        DrawObject* second = member2 ? member2 : c;
        // If the second test found the dragged vertex, the first one is the other vertex; in the
        // remaining case the second is returned.
        if (v2 == vertexIndex && p2 == part && r2 == ring)
            return captureVertex(first, v1, r1, p1);
        return captureVertex(second, v2, r2, p2);
    };

    // Pairs the segment of c under the cursor with the segment under the cursor of each candidate,
    // c included, and returns the first true crossing. The partner is searched with reverse set,
    // so that an object crossing itself can yield a second segment.
    auto intersect = [&](DrawObject* c, double tol) -> Location {
        CaptureHit h1;
        if (!captureOutline(c, cursor, tol, false, h1))
            return none;
        const int type = c->getType();
        for (DrawObject* other : candidates) {
            if (!other)
                continue;
            CaptureHit h2;
            if (!captureOutline(other, cursor, tol, true, h2))
                continue;
            if (other == c) {
                const bool apart = std::abs(h1.segment - h2.segment) >= 2;
                // Self-crossing is considered only while no vertex is being dragged, and then for
                // segments at least two apart or sharing a part or ring index.
                if (!(vertexIndex < 0 && (apart || h1.part == h2.part || h1.ring == h2.ring)))
                    continue;
                // The same segment crosses nothing of itself.
                if (h1.segment == h2.segment && h1.part == h2.part && h1.ring == h2.ring)
                    continue;
            }
            if (captureStraight(type)) {
                const Point a1 = capturePt(captureVertex(h1.object, h1.segment, h1.ring, h1.part));
                const Point a2 = capturePt(captureVertex(h1.object, h1.segment + 1, h1.ring, h1.part));
                const Point b1 = capturePt(captureVertex(h2.object, h2.segment, h2.ring, h2.part));
                const Point b2 = capturePt(captureVertex(h2.object, h2.segment + 1, h2.ring, h2.part));
                Point out;
                // Segments that only share an end meet without crossing.
                const bool sharedEnd = (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2)
                                       && (out = (a1 == b1 || a1 == b2) ? a1 : a2, true);
                // The library decides whether the segments cross; its point is then refined from
                // the first segment's start. The finite check guards against a nearly zero
                // denominator.
                if (!sharedEnd && Geometry_Algorithm::cacIntersectPoint(a1, a2, b1, b2, out) == 1) {
                    out = captureCrossingNearA(a1, a2, b1, b2, out);
                    if (std::isfinite(out.getX()) && std::isfinite(out.getY()))
                        return Location(out.getX(), out.getY());
                }
            } else if (captureCurve(type)) {
                Point a[4], b[4];
                captureCubicOf(h1, a);
                captureCubicOf(h2, b);
                const Location found = captureCubicCrossing(a, b, cursor, tol);
                if (!captureNoPoint(found))
                    return found;
            }
        }
        return none;
    };

    // Serves two kinds: the nearest outline hit itself, or the middle of the segment hit.
    auto outlinePoint = [&](DrawObject* c, double tol, bool mid) -> Location {
        CaptureHit h;
        if (!captureOutline(c, cursor, tol, false, h))
            return none;
        DrawObject* copy = nullptr;
        // While a vertex is dragged, its two segments follow the cursor and would always be hit.
        // The test is therefore repeated on a clone without that vertex, and fails if the vertex
        // cannot be removed.
        if (vertexIndex >= 0 && (c == edited || h.object == edited)) {
            copy = h.object->clone();
            if (!copy || copy->removePoint(vertexIndex, h.ring, h.part) != 0) {
                delete copy;
                return none;
            }
            // From here the hit may point into the clone, which is why the clone is deleted only
            // after the last vertex has been read.
            if (!captureOutline(copy, cursor, tol, false, h)) {
                delete copy;
                return none;
            }
        }
        Location result = none;
        if (!mid) {
            result = h.at;
        } else {
            const int type = h.object->getType();
            Location m = none;
            if (captureStraight(type)) {
                const Location a = captureVertex(h.object, h.segment, h.ring, h.part);
                const Location b = captureVertex(h.object, h.segment + 1, h.ring, h.part);
                // A missing end vertex leaves the start as the middle; otherwise (0,0) and (10,4)
                // give (5,2).
                m = captureNoPoint(b) ? a : Location((a.x + b.x) / 2, (a.y + b.y) / 2);
            } else if (captureCurve(type)) {
                Point p[4];
                const Location v0 = captureVertex(h.object, 0, h.ring, h.part);
                for (int k = 0; k < 4; ++k) {
                    Location v = captureVertex(h.object, h.segment + k, h.ring, h.part);
                    // A missing first control point falls back to the segment's start, any other
                    // missing one to vertex 0, which closes the curve.
                    if (captureNoPoint(v))
                        v = k == 1 ? captureVertex(h.object, h.segment, h.ring, h.part) : v0;
                    p[k] = capturePt(v);
                }
                const double total = captureCubicLength(p);
                double run = 0.0;
                Point prev = p[0];
                for (int i = 1; i <= 1000; ++i) {
                    const Point next = captureCubic(p, i * 0.001);
                    run += Geometry_Algorithm::cacPtDist(prev, next, true);
                    // The middle of a curve is where half its length is reached, which is
                    // generally not t = 0.5. If step 400 passes the half, the point at t = 0.3995,
                    // the centre of that step, is taken.
                    if (run >= total / 2) {
                        const Point half = captureCubic(p, (i - 0.5) * 0.001);
                        m = Location(half.getX(), half.getY());
                        break;
                    }
                    prev = next;
                }
            }
            // The distance is measured from the outline hit, not from the cursor. Too far away,
            // the kind finds nothing and does not fall back to the edge point.
            if (!captureNoPoint(m) && Geometry_Algorithm::cacPtDist(h.at.x, h.at.y, m.x, m.y, true) < tol)
                result = m;
        }
        delete copy;
        return result;
    };

    // Uses the centre of the extent, so for an irregular shape the point may lie outside the
    // outline.
    auto center = [&](DrawObject* c, double tol) -> Location {
        const Extent e = c->getExtent();
        const double cx = (e.getMinX() + e.getMaxX()) / 2, cy = (e.getMinY() + e.getMaxY()) / 2;
        if (Geometry_Algorithm::cacPtDist(cx, cy, cursor.x, cursor.y, true) < tol)
            return Location(cx, cy);
        return none;
    };

    // Finds where a perpendicular from a neighbour of the placed vertex meets the segment under
    // the cursor. Placing the vertex there makes the new edge stand at a right angle to that
    // segment. Both objects must be of a straight kind.
    auto prjPoint = [&](DrawObject* c, double tol) -> Location {
        if (!edited || !captureStraight(c->getType()) || !captureStraight(edited->getType()))
            return none;
        int n = vertexIndex;
        if (n == -2) {
            bool twoPoints = false;
            n = captureMovingIndex(edited, true, twoPoints);
            if (twoPoints && c == edited)
                return none;
        }
        if (n < 0)
            return none;
        CaptureHit h;
        if (!captureOutline(c, cursor, tol, false, h))
            return none;
        const Location s0 = captureVertex(h.object, h.segment, h.ring, h.part);
        const Location e0 = captureVertex(h.object, h.segment + 1, h.ring, h.part);
        if (captureNoPoint(e0))
            return none;
        double minX = std::min(s0.x, e0.x), maxX = std::max(s0.x, e0.x);
        double minY = std::min(s0.y, e0.y), maxY = std::max(s0.y, e0.y);
        // A level or upright segment has a box without thickness, and rounding in the foot would
        // fail the range test. For (0,0)-(10,0) the y range becomes -tol to tol.
        if (minX == maxX) {
            minX -= tol;
            maxX += tol;
        }
        if (minY == maxY) {
            minY -= tol;
            maxY += tol;
        }
        // The neighbour before is tried first, then the one after; index -1 for vertex 0 and
        // indices past the end are skipped.
        for (int k : {n - 1, n + 1}) {
            if (k < 0)
                continue;
            const Location v = captureVertex(edited, k, ring, part);
            if (captureNoPoint(v))
                continue;
            double fx = 0, fy = 0;
            Geometry_Algorithm::cacPrjPoint2Line(s0.x, s0.y, e0.x, e0.y, v.x, v.y, fx, fy);
            // The foot must lie within the segment's box, differ from the neighbour itself and be
            // near the cursor. With segment (0,0)-(10,0), neighbour (4,6), cursor (4.2,0.1) and
            // tolerance 0.5, the foot (4,0) is about 0.22 away and is taken.
            if (fx >= minX && fx <= maxX && fy >= minY && fy <= maxY && !(fx == v.x && fy == v.y)
                && Geometry_Algorithm::cacPtDist(fx, fy, cursor.x, cursor.y, true) < tol)
                return Location(fx, fy);
        }
        return none;
    };

    // Aligns the vertex with a neighbour of the edited object; the candidate plays no part. One
    // coordinate comes from the neighbour and the other from the cursor: a neighbour at y = 20 and
    // a cursor at (7, 20.3) with tolerance 0.5 give (7, 20).
    auto levelLine = [&](double tol, bool horizontal) -> Location {
        if (!edited)
            return none;
        const int type = edited->getType();
        if (!(captureStraight(type) && type != DrawObjectType_LinkLine) && !captureCurve(type)
            && type != DrawObjectType_Curve && type != DrawObjectType_CurveClosed)
            return none;
        int n = vertexIndex;
        if (n == -2) {
            bool twoPoints = false;
            n = captureMovingIndex(edited, type == DrawObjectType_Polygon, twoPoints);
        }
        if (n < 0)
            return none;
        for (int k : {n - 1, n + 1}) {
            if (k < 0)
                continue;
            const Location v = captureVertex(edited, k, ring, part);
            if (captureNoPoint(v))
                continue;
            if (horizontal && std::fabs(v.y - cursor.y) < tol)
                return Location(cursor.x, v.y);
            if (!horizontal && std::fabs(v.x - cursor.x) < tol)
                return Location(v.x, cursor.y);
        }
        return none;
    };

    // Snaps to the straight extension of a selected object's segments, beyond their ends. It works
    // on the selection and not on the candidates, as the extension may run far from the object.
    auto addedLine = [&](DrawObject* selected, double tol) -> Location {
        if (!selected || !captureStraight(selected->getType()) || !selected->getGeometry())
            return none;
        Geometries::GeoVectorT<const Geometries::LineString*> lines;
        Geometry_Algorithm::geometry2LineStringAryConst(selected->getGeometry(), lines);
        const bool polygon = selected->getType() == DrawObjectType_Polygon;
        for (const Geometries::LineString* line : lines) {
            if (!line)
                continue;
            const std::uint64_t count = line->getPointsCount();
            // An unclosed polygon ring gets a closing segment: four points give four segments, the
            // last from point 3 back to point 0. A closed ring of five points has that segment
            // already and also gives four.
            const std::uint64_t segments = count < 2 ? 0 : (polygon && !line->isClosed() ? count : count - 1);
            for (std::uint64_t i = 0; i < segments; ++i) {
                const Point& a = line->getPoint(i);
                const Point& b = line->getPoint((i + 1) % count);
                // A segment without length has no direction to extend.
                if (Geometry_Algorithm::cacPtDist(a, b, true) < Geometry_Algorithm::SGA_ZERO)
                    continue;
                Point foot;
                Geometry_Algorithm::cacPrjPoint2Line(a, b, at, foot);
                // A foot on the segment itself is an ordinary edge point and is left to the other
                // kinds.
                if (Geometry_Algorithm::checkPointOnLine(a, b, foot))
                    continue;
                if (Geometry_Algorithm::cacPtDist(foot, at, true) < tol)
                    return Location(foot.getX(), foot.getY());
            }
        }
        return none;
    };

    // The outer loop runs over kinds and the inner one over objects, so a kind of higher priority
    // on a later object beats a lower one on the first. Within a kind the first object to answer
    // wins, not the closest.
    for (CaptureType kind : m_relation) {
        if (!(m_captureType & kind))
            continue;
        int slot = 0;
        // Each kind is a single bit, and its position is the index into the tolerances: the value
        // 4 gives slot 2. A value that is none of the nine bits is passed over.
        while (slot < 9 && (1 << slot) != kind)
            ++slot;
        if (slot >= 9)
            continue;
        // The tolerances are kept in the order of the kinds' bits.
        const double tol = m_tolerance[slot] * s;
        Location found = none;
        if (kind == CaptureType_AddedLine) {
            GraphicsKitVector<DrawObject*> selection;
            list->getSelection(selection);
            for (DrawObject* selected : selection) {
                found = addedLine(selected, tol);
                if (!captureNoPoint(found))
                    break;
            }
        } else {
            for (DrawObject* c : candidates) {
                // At -1 the edited object would otherwise offer its own points as targets.
                if (!c || (c == edited && vertexIndex == -1))
                    continue;
                switch (kind) {
                case CaptureType_Node: found = node(c, tol); break;
                case CaptureType_Intersect: found = intersect(c, tol); break;
                case CaptureType_MidPoint: found = outlinePoint(c, tol, true); break;
                case CaptureType_Edge: found = outlinePoint(c, tol, false); break;
                case CaptureType_Center: found = center(c, tol); break;
                case CaptureType_PrjPoint: found = prjPoint(c, tol); break;
                case CaptureType_HorizalLine: found = levelLine(tol, true); break;
                case CaptureType_VerticalLine: found = levelLine(tol, false); break;
                default: break;
                }
                if (!captureNoPoint(found))
                    break;
            }
        }
        if (!captureNoPoint(found)) {
            m_isCaptured = true;
            m_captureTypeCur = kind;
            m_captureX = found.x;
            m_captureY = found.y;
            return;
        }
    }
}

void CaptureTool::drawNone(DrawArea* area)
{
    if (area && area->getContextBack() && area->getContextFront())
        DoDrawObject::swapContextBuffer(area->getContextBack(), area->getContextFront());
}

// Draws an upright triangle around the captured point in client pixels, so its size does not
// change with the zoom. The erasing step comes first, as it would otherwise act on the marker just
// drawn; with width 0 it is the only thing done.
void CaptureTool::drawMarker(DrawArea* area, bool eraseFirst, unsigned char r, unsigned char g, unsigned char b,
                             double width)
{
    if (!area)
        return;
    if (eraseFirst)
        drawNone(area);
    Context_Vel* front = area->getContextFront();
    if (!front || width == 0)
        return;
    const Location p = getCapturePoint(area->getTransformClientImpl(), true);
    const double size = m_markerSize;
    m_markerRing->clear(true);
    // Client y grows downwards, so subtracting puts the tip at the top. Around (100,50) with size
    // 5 the corners are (100,45), (105,55) and (95,55).
    m_markerRing->appendPoint(p.x, p.y - size);
    m_markerRing->appendPoint(p.x + size, p.y + size);
    m_markerRing->appendPoint(p.x - size, p.y + size);
    if (!DoDrawObject::makePolygonPath(front, m_markerRing))
        return;
    DoDrawObject::strokeSimple(front, Color(255, r, g, b), width, 3, nullptr, 0, 0.0, false);
}

void CaptureTool::drawCaptureNode(DrawArea* area, bool eraseFirst) { drawMarker(area, eraseFirst, 0, 255, 0, 1); }
// Crossings are stroked with width 2; the other kinds use 1.
void CaptureTool::drawCaptureIntersect(DrawArea* area, bool eraseFirst)
{
    drawMarker(area, eraseFirst, 255, 0, 255, 2);
}
void CaptureTool::drawCaptureMidPoint(DrawArea* area, bool eraseFirst) { drawMarker(area, eraseFirst, 0, 0, 255, 1); }
void CaptureTool::drawCaptureEdge(DrawArea* area, bool eraseFirst) { drawMarker(area, eraseFirst, 255, 255, 0, 1); }
void CaptureTool::drawCaptureAddedLine(DrawArea* area, bool eraseFirst)
{
    drawMarker(area, eraseFirst, 0, 255, 255, 1);
}
void CaptureTool::drawCaptureCenter(DrawArea* area, bool eraseFirst) { drawCaptureAddedLine(area, eraseFirst); }
void CaptureTool::drawCaptureHorizal(DrawArea* area, bool eraseFirst) { drawCaptureAddedLine(area, eraseFirst); }
void CaptureTool::drawCapturePrjPoint(DrawArea* area, bool eraseFirst) { drawCaptureAddedLine(area, eraseFirst); }
void CaptureTool::drawCaptureVertical(DrawArea* area, bool eraseFirst) { drawCaptureAddedLine(area, eraseFirst); }

// Chooses the marker by the kind of the last search. The kinds without a case share the marker of
// the added line. The answer is true in every case, even when nothing was captured.
bool CaptureTool::drawCapture(DrawArea* area, bool eraseFirst)
{
    switch (m_captureTypeCur) {
    case CaptureType_Node: drawCaptureNode(area, eraseFirst); break;
    case CaptureType_Intersect: drawCaptureIntersect(area, eraseFirst); break;
    case CaptureType_MidPoint: drawCaptureMidPoint(area, eraseFirst); break;
    case CaptureType_Edge: drawCaptureEdge(area, eraseFirst); break;
    // Without a capture not even the erasing step runs; drawNone does that on its own.
    case CaptureType_None: break;
    default: drawCaptureAddedLine(area, eraseFirst); break;
    }
    return true;
}

} // namespace GraphicsKit
} // namespace Vel
