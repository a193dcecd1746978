/*
 * Simplifies building outlines so that edges shorter than m_lengthThreshold are removed or widened
 * while right angles and area are largely kept. The source geometry is split into rings and open
 * lines, and each is loaded into m_workPoints, the buffer the vertex loop edits in place. The loop
 * slides a window of five vertices along the list, classifies the first four as a Z or U shape,
 * sharpens the middle two, then rebuilds the shape if its middle edge is still too short. Source
 * and thresholds have to be set before simplify() runs. Because the working points and a
 * temporarily changed threshold are members, one object handles one ring or line at a time.
 */
#include <CartoKernel/building/BuildingSimplifier.h>

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kPi = 3.14159265358979323846;
const double kHalfPi = kPi / 2.0;
// Corners within a ninth of a right angle (10 degrees) count as right.
const double kRightAngleBand = kHalfPi / 9.0;
// Radians. Arms whose directions differ by less than this count as exactly parallel, and
// sharpenUshape returns their corner points as they are.
const double kParallelZero = 1e-5;
const double kPreFuzzyTolerance = 1e-9;
const double kPreIntersectionEpsilon = 1e-10;
const int kThreePointAngleMethod = 7;

double zero() { return GeometryAlgorithm::GeoALG_ZERO; }

double dist(const Point& a, const Point& b) { return std::sqrt(GeometryAlgorithm::cacPtDist(a, b, false)); }
// Squared distance, which saves the root. Whatever is compared with it must be squared too, as in
// dist2(s0, s1) > L * L.
double dist2(const Point& a, const Point& b) { return GeometryAlgorithm::cacPtDist(a, b, false); }

Point foot(const Point& p, const Point& a, const Point& b)
{
    Point out;
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, out, zero());
    return out;
}

// t is measured from a towards b, so 0 gives a and 1 gives b. The area formulas of the shape
// methods depend on this direction.
Point atFraction(const Point& a, const Point& b, double t)
{
    Point out;
    GeometryAlgorithm::cacPointOnLine(a, b, out, t, true, zero());
    return out;
}

double lineDistance(const Point& p, const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, p, true, true, zero());
}

// The vertex of the angle is the first argument, a; b and c are the ends of its two legs.
double angleAt(const Point& a, const Point& b, const Point& c) { return GeometryAlgorithm::cacAngle(a, b, c, zero()); }

// Angle between the vectors p1 - p2 and p3 - p4.
double vectorAngle(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    return GeometryAlgorithm::cacAngle(p1, p2, p3, p4, zero());
}

// Point at distance h from m, square to the line a-b. Swapping a and b selects the other side,
// which simplifyU2shape relies on.
Point across(const Point& m, const Point& a, const Point& b, double h)
{
    Point out;
    GeometryAlgorithm::cacPPLDN(m, a, b, out, h, zero());
    return out;
}

Point add(const Point& p, double dx, double dy) { return Point(p.getX() + dx, p.getY() + dy); }
// p + (a - b)
Point shifted(const Point& p, const Point& a, const Point& b)
{
    return add(p, a.getX() - b.getX(), a.getY() - b.getY());
}
Point mid(const Point& a, const Point& b) { return Point((a.getX() + b.getX()) / 2.0, (a.getY() + b.getY()) / 2.0); }

// Nulls the caller's pointer after freeing, so a second reset() or the destructor finds nothing
// left to free.
void destroy(Geometry*& g)
{
    if (g != nullptr)
        GeometryFactory::destoryGeometry(g);
    g = nullptr;
}

typedef Geometries::GeoVectorT<Point> PointList;

void eraseAt(PointList& list, std::size_t index) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(index)); }
void insertAt(PointList& list, std::size_t index, const Point& p)
{
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), p);
}

} // namespace

// Angles are in radians: 10 degrees for parallel, 170 for collinear, 45 for sharpening and 5 for
// the pre-simplification. The length threshold starts at 0, and simplify() returns false until it
// has another value.
BuildingSimplifier::BuildingSimplifier()
    : m_sourceGeometry(nullptr), m_resultGeometry(nullptr), m_parallelAngleEpsilon(kPi / 18.0),
      m_collinearAngleEpsilon(17.0 * kPi / 18.0), m_sharpenAngleEpsilon(kPi / 4.0), m_angleThreshold(5.0 * kPi / 180.0),
      m_areaThreshold(0.0), m_lengthThreshold(0.0), m_holeSimplify(true), m_outputHole(true), m_regression(true),
      m_resultSelfIntersect(false), m_lastLoopSteps(0)
{
}

// The owning pointers start as null because copyFrom() overwrites them without freeing what they
// held.
BuildingSimplifier::BuildingSimplifier(const BuildingSimplifier& other)
    : m_sourceGeometry(nullptr), m_resultGeometry(nullptr), m_lastLoopSteps(0)
{
    copyFrom(other);
}

BuildingSimplifier& BuildingSimplifier::operator=(const BuildingSimplifier& other)
{
    // The self check is needed because reset() would free the geometries that copyFrom() is about
    // to clone.
    if (this != &other) {
        reset();
        copyFrom(other);
    }
    return *this;
}

BuildingSimplifier::~BuildingSimplifier() { reset(); }

// Deep copy: geometries are cloned, so both objects free their own. Call it on an object that owns
// nothing, either newly built or just reset, or the old geometries leak.
void BuildingSimplifier::copyFrom(const BuildingSimplifier& other)
{
    m_sourceGeometry = other.m_sourceGeometry != nullptr ? other.m_sourceGeometry->clone() : nullptr;
    m_workPoints = other.m_workPoints;
    m_resultGeometry = other.m_resultGeometry != nullptr ? other.m_resultGeometry->clone() : nullptr;
    m_parallelAngleEpsilon = other.m_parallelAngleEpsilon;
    m_collinearAngleEpsilon = other.m_collinearAngleEpsilon;
    m_sharpenAngleEpsilon = other.m_sharpenAngleEpsilon;
    m_angleThreshold = other.m_angleThreshold;
    m_areaThreshold = other.m_areaThreshold;
    m_lengthThreshold = other.m_lengthThreshold;
    m_holeSimplify = other.m_holeSimplify;
    m_outputHole = other.m_outputHole;
    m_regression = other.m_regression;
    m_resultSelfIntersect = other.m_resultSelfIntersect;
    m_resultGeometries.clear();
    // Null entries are copied as null, so positions in the list match those of the other object.
    for (std::size_t i = 0; i < other.m_resultGeometries.size(); ++i)
        m_resultGeometries.push_back(other.m_resultGeometries[i] != nullptr ? other.m_resultGeometries[i]->clone()
                                                                            : nullptr);
    m_lastLoopSteps = other.m_lastLoopSteps;
}

// Frees the geometries and clears the working state but leaves thresholds and option flags alone,
// so the object can take a new source with the same settings.
void BuildingSimplifier::reset()
{
    destroy(m_sourceGeometry);
    destroy(m_resultGeometry);
    for (std::size_t i = 0; i < m_resultGeometries.size(); ++i)
        destroy(m_resultGeometries[i]);
    m_resultGeometries.clear();
    m_workPoints.clear();
    m_resultSelfIntersect = false;
}

// The pointers handed out still belong to this object. They dangle after reset(), after an
// assignment to the object or once it is destroyed.
void BuildingSimplifier::getResGeos(Geometries::GeoVectorT<Geometry*>& geometries) const
{
    geometries.clear();
    for (std::size_t i = 0; i < m_resultGeometries.size(); ++i)
        geometries.push_back(m_resultGeometries[i]);
}

void BuildingSimplifier::setSourceGeometry(const Geometry* geometry)
{
    // Results computed from an earlier source go together with it. A null argument therefore
    // leaves the object without a source, and simplify() then returns false.
    if (m_sourceGeometry != nullptr)
        reset();
    if (geometry == nullptr)
        return;
    // The angle threshold is used here and not in simplify(), so a new value takes effect with the
    // next source that is set. A negative value turns the pre-simplification off and keeps a plain
    // clone.
    if (m_angleThreshold >= 0.0)
        m_sourceGeometry = LineStringSimplifier::simplifyGeometryGeneral(
            geometry, m_angleThreshold, kThreePointAngleMethod, true, false, false, kPreFuzzyTolerance,
            kPreIntersectionEpsilon);
    else
        m_sourceGeometry = geometry->clone();
}

bool BuildingSimplifier::simplify()
{
    // A zero threshold ends the call before anything is touched, so an earlier result stays in
    // place although the return value is false.
    if (m_lengthThreshold == 0.0)
        return false;
    m_resultSelfIntersect = false;
    // The source is read but not consumed, so simplify() can run again with other thresholds. The
    // old result is freed after the new one has been built.
    Geometry* result = simplifyGeometryAll(m_sourceGeometry);
    destroy(m_resultGeometry);
    m_resultGeometry = result;
    return m_resultGeometry != nullptr;
}

// The ring path goes first and returns null for open lines and multi-lines, which then take the
// second path. A closed line rejected by the ring path, say for its small area, is refused there
// too and stays null.
Geometry* BuildingSimplifier::simplifyGeometryAll(const Geometry* geometry)
{
    Geometry* result = simplifyGeometry(geometry);
    if (result == nullptr)
        result = simplifyGeometryNoRing(geometry);
    return result;
}

Geometry* BuildingSimplifier::simplifyGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString: {
        const LineString* line = static_cast<const LineString*>(geometry);
        return line->isClosed() ? simplifyRing(line) : nullptr;
    }
    case Geometries::GeometryType_LinearRing:
        return simplifyRing(static_cast<const LineString*>(geometry));
    case Geometries::GeometryType_Polygon: {
        const Geometries::Polygon* polygon = static_cast<const Geometries::Polygon*>(geometry);
        if (polygon->getExteriorRing() == nullptr)
            return nullptr;
        LinearRing* exterior = simplifyRing(polygon->getExteriorRing());
        // Without an exterior ring the whole polygon is dropped, holes included. A hole that
        // simplifies to null is left out on its own and the polygon survives.
        if (exterior == nullptr)
            return nullptr;
        Geometries::Polygon* out = GeometryFactory::createPolygon(exterior, true);
        if (m_outputHole) {
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
                const LinearRing* hole = polygon->getInteriorRing(h);
                LinearRing* copy = m_holeSimplify ? simplifyRing(hole) : hole->clone();
                if (copy != nullptr)
                    out->addInteriorRing(copy, true);
            }
        }
        return out;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        Geometries::MultiPolygon* out = GeometryFactory::createMultiPolygon();
        for (std::uint64_t k = 0; k < polygons->getCount(); ++k) {
            Geometry* member = simplifyGeometry(polygons->getPolygon(k));
            if (member != nullptr)
                out->addPolygon(static_cast<Geometries::Polygon*>(member), true);
        }
        // When no member polygon survives, the empty collection is freed and null is returned, so
        // callers can take null to mean that nothing is left.
        if (out->getCount() == 0) {
            GeometryFactory::destoryGeometry(out);
            return nullptr;
        }
        return out;
    }
    default:
        return nullptr;
    }
}

Geometry* BuildingSimplifier::simplifyGeometryNoRing(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
        const LineString* line = static_cast<const LineString*>(geometry);
        return line->isClosed() ? nullptr : simplifyLineString(line);
    }
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const Geometries::MultiLineString* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        Geometries::MultiLineString* out = GeometryFactory::createMultiLineString();
        // Closed member lines yield null here and are left out. Unlike the multi-polygon case, a
        // collection that ends up empty is still returned.
        for (std::uint64_t k = 0; k < lines->getCount(); ++k) {
            Geometry* member = simplifyGeometryNoRing(lines->getLineString(k));
            if (member != nullptr)
                out->addLineString(static_cast<LineString*>(member), true);
        }
        return out;
    }
    return nullptr;
}

// If the threshold exceeds the longest edge, every edge counts as short. With m_regression set, a
// first pass then runs with the longest edge as threshold and a second pass applies the full value
// to its result. With a threshold of 12 and a longest edge of 8, the passes use 8 and then 12.
LinearRing* BuildingSimplifier::simplifyRing(const LineString* ring)
{
    bool handled = false;
    LinearRing* pre = preSimplifyRing(ring, handled);
    if (handled)
        return pre;
    int index = 0;
    const double longest = getMaxLengthIndex(ring, index);
    if (m_regression && m_lengthThreshold > longest) {
        const double full = m_lengthThreshold;
        m_lengthThreshold = longest;
        LinearRing* first = postSimplifyRing(ring);
        // The member has to be restored before the null check, or an early return would leave the
        // lowered threshold for the next ring.
        m_lengthThreshold = full;
        if (first == nullptr)
            return nullptr;
        // The first pass may have shrunk the ring, so the area and rectangle tests are repeated,
        // now against the full threshold.
        LinearRing* result = preSimplifyRing(first, handled);
        if (!handled)
            result = postSimplifyRing(first);
        GeometryFactory::destoryGeometry(first);
        return result;
    }
    return postSimplifyRing(ring);
}

// Settles rings that need no vertex loop. With handled true the return value is final, and null
// then means the ring is dropped; with handled false the return value is null and the caller goes
// on to postSimplifyRing().
LinearRing* BuildingSimplifier::preSimplifyRing(const LineString* ring, bool& handled) const
{
    handled = false;
    if (ring == nullptr) {
        handled = true;
        return nullptr;
    }
    if (m_areaThreshold != 0.0) {
        // The area of the closed vertex list, whatever the kind of line.
        LinearRing* probe = GeometryFactory::createLinearRing(ring->getPoints());
        const double area = probe->getAera();
        GeometryFactory::destoryGeometry(probe);
        if (area < m_areaThreshold) {
            handled = true;
            return nullptr;
        }
    }
    const Geometries::Box box = Algorithm::MinBox(ring);
    if (!box.isValid())
        return nullptr;
    Geometries::Polygon* rectangle = box.toPolygon();
    LinearRing* result = nullptr;
    if (rectangle != nullptr && rectangle->getExteriorRing() != nullptr &&
        rectangle->getExteriorRing()->getPointsCount() > 4) {
        const LinearRing* outline = rectangle->getExteriorRing();
        // Two neighbouring sides are enough, since opposite sides of a rectangle are equal. m is
        // the square of the shorter one. With a threshold of 5, a building of 4 by 20 gives 25 >=
        // 16 and is replaced by its bounding rectangle.
        const double m = std::min(dist2(outline->getPoint(0), outline->getPoint(1)),
                                  dist2(outline->getPoint(1), outline->getPoint(2)));
        if (m_lengthThreshold * m_lengthThreshold >= m) {
            handled = true;
            result = outline->clone();
        }
    }
    if (rectangle != nullptr)
        GeometryFactory::destoryGeometry(rectangle);
    return result;
}

// Loads the ring without its repeated closing vertex, because the loop wraps from the last vertex
// to the first by itself. The list is rotated to begin at the longest edge, so the windows start
// from the most stable side.
void BuildingSimplifier::resortSourcePoints(const LineString* ring)
{
    m_workPoints.clear();
    const PointList& points = ring->getPoints();
    std::size_t n = points.size();
    if (n > 1 && points[0] == points[n - 1])
        --n;
    if (n == 0)
        return;
    int index = 0;
    getMaxLengthIndex(ring, index);
    const std::size_t start = static_cast<std::size_t>(index) < n ? static_cast<std::size_t>(index) : 0;
    for (std::size_t k = 0; k < n; ++k)
        m_workPoints.push_back(points[(start + k) % n]);
}

LinearRing* BuildingSimplifier::postSimplifyRing(const LineString* ring)
{
    resortSourcePoints(ring);
    postSimplifyPoints(false);
    if (m_workPoints.empty())
        return nullptr;
    PointList closed = m_workPoints;
    closed.push_back(m_workPoints[0]);
    LinearRing* result = GeometryFactory::createLinearRing(closed);
    // Simplifying can shrink the ring, so the area limit is checked again on the result.
    if (m_areaThreshold != 0.0 && result->getAera() < m_areaThreshold) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    // The flag is set here and cleared in simplify(), so it covers all rings and lines of one run.
    // The intermediate ring of a two-pass run counts as well.
    if (GeometryAlgorithm::isLineStringSelfIntersect(result, 0.0, 1e-10, 4, zero()))
        m_resultSelfIntersect = true;
    return result;
}

LineString* BuildingSimplifier::simplifyLineString(const LineString* line)
{
    int index = 0;
    const double longest = getMaxLengthIndex(line, index);
    // Same two passes as for rings, but without area or rectangle tests, which have no meaning for
    // an open line.
    if (m_regression && m_lengthThreshold > longest) {
        const double full = m_lengthThreshold;
        m_lengthThreshold = longest;
        LineString* first = postSimplifyLineString(line);
        m_lengthThreshold = full;
        if (first == nullptr)
            return nullptr;
        LineString* result = postSimplifyLineString(first);
        GeometryFactory::destoryGeometry(first);
        return result;
    }
    return postSimplifyLineString(line);
}

LineString* BuildingSimplifier::postSimplifyLineString(const LineString* line)
{
    // An open line enters in its own order: its windows never wrap past its
    // ends, so the end vertices stay where they are.
    m_workPoints = line->getPoints();
    postSimplifyPoints(true);
    if (m_workPoints.empty())
        return nullptr;
    LineString* result = GeometryFactory::createLineString(m_workPoints);
    if (GeometryAlgorithm::isLineStringSelfIntersect(result, 0.0, 1e-10, 4, zero()))
        m_resultSelfIntersect = true;
    return result;
}

// Runs the loop on a given closed outline. Pass the vertices without a repeated closing point,
// since the last and first entries are treated as neighbours.
PointList BuildingSimplifier::runVertexLoop(const PointList& points)
{
    m_workPoints = points;
    postSimplifyPoints(false);
    return m_workPoints;
}

void BuildingSimplifier::postSimplifyPoints(bool openLine)
{
    PointList& wp = m_workPoints;
    m_lastLoopSteps = 0;
    std::size_t n = wp.size();
    if (n < 4)
        return;
    // Bounds of the loop: it stops after a full pass over the list that
    // changed nothing, and after at most as many passes as the list had
    // vertices.
    const unsigned long long startCount = n;
    // Based on the initial size, although n shrinks on the way: 12 vertices allow 144 steps.
    const unsigned long long stepBudget = startCount * startCount;
    std::size_t unchangedSteps = 0;
    std::size_t i = 0;
    bool guard = true;
    const double L = m_lengthThreshold;
    PointList window;
    PointList sharpened;
    PointList quad;
    PointList shaped;
    while (true) {
        // Reaching the last vertex ends the pass. The guard is off for one round after i has
        // stepped back from 0 to n - 1, as the loop would otherwise stop at once.
        if (guard && i == n - 1)
            break;
        // Four vertices cannot fill a window of five distinct ones. Rings get their own treatment
        // here; open lines skip it because processFourPoints() may rotate the list and so change
        // where the line starts.
        if (n == 4) {
            if (!openLine)
                processFourPoints();
            break;
        }
        if (m_lastLoopSteps >= stepBudget || unchangedSteps >= n)
            break;
        ++m_lastLoopSteps;
        i %= n;
        // The whole window i to i + 4 must fit. With 6 vertices, positions 0 and 1 are worked on
        // and 2 ends the loop, so the last vertex is at most read as window[4].
        if (openLine && i + 4 >= n)
            break;
        std::size_t idx[5];
        window.clear();
        for (std::size_t k = 0; k < 5; ++k) {
            idx[k] = (i + k) % n;
            window.push_back(wp[idx[k]]);
        }
        const char code = getShapeType(window[0], window[1], window[2], window[3]);
        bool nextGuard = true;
        if (!sharpenPoints(window, code, sharpened)) {
            ++i;
            guard = true;
            ++unchangedSteps;
            continue;
        }
        const std::size_t hi = std::max(idx[1], idx[2]);
        const std::size_t lo = std::min(idx[1], idx[2]);
        // The two middle vertices collapse into one point or vanish. The higher index is erased
        // first so that the lower one stays valid. i is kept, so the same place is examined again
        // with its new neighbours.
        if (sharpened.size() < 2) {
            eraseAt(wp, hi);
            eraseAt(wp, lo);
            if (sharpened.size() == 1)
                insertAt(wp, lo, sharpened[0]);
            n = wp.size();
            unchangedSteps = 0;
        } else {
            const Point& s0 = sharpened[0];
            const Point& s1 = sharpened[1];
            // Compare before writing. Sharpening often returns the same two points, and counting
            // that as a change would keep resetting unchangedSteps, leaving only the step budget
            // to stop the loop.
            const bool changed = !(wp[idx[1]] == s0) || !(wp[idx[2]] == s1);
            wp[idx[1]] = s0;
            wp[idx[2]] = s1;
            unchangedSteps = changed ? 0 : unchangedSteps + 1;
            // The middle edge is long enough after sharpening, so the shape needs no rebuilding.
            if (dist2(s0, s1) > L * L) {
                ++i;
                guard = true;
                continue;
            }
            quad.clear();
            quad.push_back(window[0]);
            quad.push_back(s0);
            quad.push_back(s1);
            quad.push_back(window[3]);
            // code still describes the shape before sharpening. window[4] is passed along because
            // the corner at window[3] decides whether that vertex can go.
            simplifyShape(quad, code, shaped, window[4]);
            if (shaped.empty()) {
                ++i;
                guard = true;
                continue;
            }
            // Erasing from the highest index down keeps the others valid. In a wrapped window the
            // new points go to the front: with 6 vertices and i = 4 the indices 4, 5, 0, 1 are
            // removed and the shape is inserted at 0, ahead of old vertices 2 and 3, which keeps
            // the cyclic order.
            std::size_t order[4] = {idx[0], idx[1], idx[2], idx[3]};
            std::sort(order, order + 4);
            for (int k = 3; k >= 0; --k)
                eraseAt(wp, order[k]);
            for (std::size_t k = 0; k < shaped.size(); ++k)
                insertAt(wp, order[0] + k, shaped[k]);
            n = wp.size();
            unchangedSteps = 0;
            // A rebuilt U of four points is skipped by two positions, since its new middle edge is
            // already long enough. If points were lost, i steps back by one so that the preceding
            // vertex is checked against its new neighbours. A Z leaves i alone.
            if (code != kShapeZ && n > 0) {
                if (shaped.size() == 4) {
                    i = (i + 2) % n;
                } else {
                    const std::size_t old = i;
                    i = (i + n - 1) % n;
                    if (old == 0)
                        nextGuard = false;
                }
            }
        }
        if (n < 4)
            break;
        guard = nextGuard;
    }
}

// Final touch for a ring reduced to four corners: nearly rectangular ones are squared up. The
// rotation to the longest edge stays in place even when a later check returns early.
void BuildingSimplifier::processFourPoints()
{
    PointList& c = m_workPoints;
    if (c.size() != 4)
        return;
    std::size_t longest = 0;
    double longestLength = -1.0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double d = dist2(c[k], c[(k + 1) % 4]);
        if (d > longestLength) {
            longestLength = d;
            longest = k;
        }
    }
    PointList rotated;
    for (std::size_t k = 0; k < 4; ++k)
        rotated.push_back(c[(longest + k) % 4]);
    c = rotated;
    double shortest = longestLength;
    for (std::size_t k = 0; k < 4; ++k)
        shortest = std::min(shortest, dist2(c[k], c[(k + 1) % 4]));
    // A quadrilateral with a side not above the threshold is left with its corners unmoved.
    if (shortest <= m_lengthThreshold * m_lengthThreshold)
        return;
    double smallest = kPi;
    double largest = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double a = angleAt(c[k], c[(k + 3) % 4], c[(k + 1) % 4]);
        smallest = std::min(smallest, a);
        largest = std::max(largest, a);
    }
    // Testing the smallest and largest corner covers the two between them. With the default of 10
    // degrees, corners strictly between 80 and 100 degrees pass.
    if (std::fabs(smallest - kHalfPi) < m_parallelAngleEpsilon && std::fabs(largest - kHalfPi) < m_parallelAngleEpsilon) {
        // The midpoints of the two sides next to the longest edge are projected onto that edge and
        // onto the opposite one. All four feet are computed before c is overwritten, because each
        // needs the old corners.
        const Point m1 = mid(c[1], c[2]);
        const Point m2 = mid(c[3], c[0]);
        const Point n0 = foot(m2, c[0], c[1]);
        const Point n1 = foot(m1, c[0], c[1]);
        const Point n2 = foot(m1, c[2], c[3]);
        const Point n3 = foot(m2, c[2], c[3]);
        c[0] = n0;
        c[1] = n1;
        c[2] = n2;
        c[3] = n3;
    }
}

// Tells whether a and b lie on the same side of the line c-d by the signs of two cross products.
// For c = (0,0), d = (10,0), a = (0,5) and b = (10,-3) these are 50 and -30, so the answer is no.
// A point on the line gives 0 and counts as the same side.
bool BuildingSimplifier::isOnSameSide(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const double sa = (a.getY() - c.getY()) * (d.getX() - c.getX()) - (a.getX() - c.getX()) * (d.getY() - c.getY());
    const double sb = (b.getY() - d.getY()) * (d.getX() - c.getX()) - (b.getX() - d.getX()) * (d.getY() - c.getY());
    return sa * sb >= 0.0;
}

// Returns the length of the longest edge and sets index to its start vertex; the first of equally
// long edges wins. For a null line (-1) or fewer than two points (0), index is not written, so
// callers initialise it.
double BuildingSimplifier::getMaxLengthIndex(const LineString* line, int& index)
{
    if (line == nullptr)
        return -1.0;
    const PointList& p = line->getPoints();
    if (p.size() < 2)
        return 0.0;
    double best = -1.0;
    for (std::size_t k = 0; k + 1 < p.size(); ++k) {
        const double d = dist2(p[k], p[k + 1]);
        if (d > best) {
            best = d;
            index = static_cast<int>(k);
        }
    }
    return std::sqrt(best);
}

char BuildingSimplifier::getShapeType(const PointList& points) const
{
    if (points.size() < 4)
        return kShapeNone;
    return getShapeType(points[0], points[1], points[2], points[3]);
}

// Ends on opposite sides of the middle edge make a Z. Otherwise the arms are compared with a
// tolerance of a fifth of the threshold. With a threshold of 10, arms of 8 and 5 differ by more
// than 2 and give U1, 5 and 8 give U2, and 8 and 7 give U3.
char BuildingSimplifier::getShapeType(const Point& q0, const Point& q1, const Point& q2, const Point& q3) const
{
    if (!isOnSameSide(q0, q3, q1, q2))
        return kShapeZ;
    const double d01 = dist(q0, q1);
    const double d23 = dist(q2, q3);
    const double fifth = m_lengthThreshold / 5.0;
    if (d01 > d23 && d01 - d23 > fifth)
        return kShapeU1;
    if (d23 > d01 && d23 - d01 > fifth)
        return kShapeU2;
    return kShapeU3;
}

char BuildingSimplifier::getShapeType(const Point& q0, const Point& q1, const Point& q2, const Point& q3, double d1,
                                      double d2) const
{
    if (!isOnSameSide(q0, q2, q3, q1))
        return kShapeZ;
    const double fifth = m_lengthThreshold / 5.0;
    if (d1 > d2 && d1 - d2 > fifth)
        return kShapeU1;
    if (d2 > d1 && d2 - d1 > fifth)
        return kShapeU2;
    return kShapeU3;
}

char BuildingSimplifier::getShapeUZType(const PointList& points)
{
    if (points.size() < 4)
        return '0';
    return getShapeUZType(points[0], points[1], points[2], points[3]);
}

char BuildingSimplifier::getShapeUZType(const Point& q0, const Point& q1, const Point& q2, const Point& q3)
{
    return isOnSameSide(q0, q3, q1, q2) ? 'u' : 'z';
}

// On true, out holds the replacement for window[1] and window[2]: none, one or two points. On
// false the list stays as it is. The letters 'z' and 'u' from getShapeUZType() are accepted beside
// the shape constants.
bool BuildingSimplifier::sharpenPoints(const PointList& window, char code, PointList& out) const
{
    if (window.size() < 5)
        return false;
    out.clear();
    if (code == kShapeZ || code == 'z')
        return sharpenZshape(window, out);
    if (code == kShapeU1 || code == kShapeU2 || code == kShapeU3 || code == 'u')
        return sharpenUshape(window, out);
    return false;
}

bool BuildingSimplifier::sharpenZshape(const PointList& q, PointList& out) const
{
    const double L = m_lengthThreshold;
    const double a = lineDistance(q[1], q[2], q[3]);
    const double b = lineDistance(q[2], q[1], q[0]);
    // One corner close to the opposite arm's line is enough to act on a Z; a U needs both.
    if (!(a < L || b < L))
        return false;
    const double d01 = dist(q[0], q[1]);
    const double d12 = dist(q[1], q[2]);
    const double d23 = dist(q[2], q[3]);
    const double theta = vectorAngle(q[0], q[1], q[2], q[3]);
    const double eps = m_parallelAngleEpsilon;
    // The arms run nearly parallel and in the same direction, so the Z is a step in a wall.
    if (theta < eps) {
        const double phi = angleAt(q[1], q[0], q[2]);
        const double longer = std::max(d01, d23);
        const double r = longer > 0.0 ? std::min(d01, d23) / longer : 0.0;
        // Returning true with out empty removes both middle points. That happens when the bend at
        // q[1] is nearly flat, within 15 degrees by default, and the shorter arm exceeds 13
        // percent of the longer.
        if (r > 0.13 && kPi - phi < 1.5 * eps)
            return true;
        if (!(std::fabs(kHalfPi - phi) < 1.5 * eps)) {
            // The first arm is a stub. The new point lies as far beyond q[2] as q[0] lies before
            // q[1], so with parallel arms the new edge cuts the middle edge at its midpoint and
            // the areas gained and lost balance. Arms of 2 and 20 give the fraction 0.1.
            if (d12 / 3.0 > d01 && d23 > d12) {
                out.push_back(atFraction(q[2], q[3], d01 / d23));
                return true;
            }
            if (d12 / 3.0 > d23 && d01 > d12) {
                out.push_back(atFraction(q[1], q[0], d23 / d01));
                return true;
            }
        }
        // Turns the step square to the arms while keeping it at its midpoint, so both arms change
        // length by about the same amount.
        const Point m = mid(q[1], q[2]);
        out.push_back(foot(m, q[0], q[1]));
        out.push_back(foot(m, q[2], q[3]));
        return true;
    }
    if (d23 > 1.5 * d12 && d01 > d12) {
        const double e0 = lineDistance(q[0], q[2], q[1]);
        const double e3 = lineDistance(q[3], q[2], q[1]);
        if (e3 + e0 <= 0.0)
            return false;
        // Replaces the step by one point that balances the two cut triangles. With e0 = 3 and e3 =
        // 9 the fraction is 0.75, and 3 * 0.75 equals 9 * 0.25.
        out.push_back(atFraction(q[1], q[2], e3 / (e3 + e0)));
        return true;
    }
    return false;
}

bool BuildingSimplifier::sharpenUshape(const PointList& q, PointList& out) const
{
    const double L = m_lengthThreshold;
    const double a = lineDistance(q[1], q[2], q[3]);
    const double b = lineDistance(q[2], q[0], q[1]);
    if (!(a < L && b < L))
        return false;
    // Both vectors point towards the middle edge, so parallel arms of a U give an angle of 0.
    const double theta = vectorAngle(q[1], q[0], q[2], q[3]);
    if (theta < kParallelZero || kPi - theta < kParallelZero) {
        out.push_back(q[1]);
        out.push_back(q[2]);
        return true;
    }
    const double d01 = dist(q[0], q[1]);
    const double d23 = dist(q[2], q[3]);
    const double d12 = dist(q[1], q[2]);
    // Arms that are slightly askew: the end of the shorter arm is projected onto the longer one,
    // which makes the middle edge perpendicular to the longer arm. The shorter arm keeps its
    // corner.
    if (theta < m_sharpenAngleEpsilon) {
        if (d01 > d23 && d23 > d12) {
            out.push_back(foot(q[2], q[0], q[1]));
            out.push_back(q[2]);
            return true;
        }
        if (d23 >= d01 && d01 > d12) {
            out.push_back(q[1]);
            out.push_back(foot(q[1], q[2], q[3]));
            return true;
        }
        return false;
    }
    // Between the sharpening angle and 7.5 times the parallel angle, by default 45 to 75 degrees,
    // the shape is neither a clear U nor a cut corner and is left alone.
    if (theta < 7.5 * m_parallelAngleEpsilon)
        return false;
    // A cut-off corner is restored by extending both arms to their crossing. The points (0,0),
    // (9,0), (10,1), (10,10) get (10,0) in place of the middle two.
    if (d01 > d12 && d23 > d12) {
        Point cross;
        if (!GeometryAlgorithm::cacPointOn2Line(q[0], q[1], q[2], q[3], cross, zero()))
            return false;
        out.push_back(cross);
        return true;
    }
    if (d01 < d12 / 3.0) {
        if (!(d23 > d12 / 3.0))
            out.push_back(q[2]);
        return true;
    }
    if (d23 < d12 / 3.0) {
        out.push_back(q[1]);
        return true;
    }
    return false;
}

void BuildingSimplifier::simplifyShape(const PointList& quad, char code, PointList& out, const Point& p) const
{
    if (quad.size() < 4)
        return;
    // Angle at the last vertex of the shape, between the shape and the vertex after it.
    const bool notRight = std::fabs(angleAt(quad[3], quad[2], p) - kHalfPi) > kRightAngleBand;
    simplifyShape(quad, code, out, notRight);
}

void BuildingSimplifier::simplifyShape(const PointList& quad, char code, PointList& out, bool notRight) const
{
    if (quad.size() < 4)
        return;
    out.clear();
    switch (code) {
    case kShapeZ:
        simplifyZshape(quad, out);
        break;
    case kShapeU1:
        simplifyU1shape(quad, out, notRight);
        break;
    case kShapeU2:
        simplifyU2shape(quad, out);
        break;
    case kShapeU3:
        simplifyU3shape(quad, out);
        break;
    default:
        break;
    }
}

// Flattens the step into a single edge that balances the areas, so the longer arm moves less. With
// arms of 30 and 10 and a step of 4 between them, c lies 1 from a[1] and 3 from a[2], and 30 * 1
// equals 10 * 3. If both arms have no length, out stays empty and the loop moves on.
void BuildingSimplifier::simplifyZshape(const PointList& a, PointList& out) const
{
    const double d01 = dist(a[0], a[1]);
    const double d23 = dist(a[2], a[3]);
    if (d01 + d23 <= 0.0)
        return;
    const Point c = atFraction(a[1], a[2], d23 / (d01 + d23));
    out.push_back(shifted(a[0], c, a[1]));
    out.push_back(shifted(a[3], c, a[2]));
}

void BuildingSimplifier::simplifyU1shape(const PointList& a, PointList& out, bool notRight) const
{
    const double L = m_lengthThreshold;
    const double d12 = dist(a[1], a[2]);
    const double d23 = dist(a[2], a[3]);
    // Too small to keep: the limit is half the square of the threshold, so with 10 an area below
    // 50 is removed.
    if (d12 * d23 < L * L / 2.0) {
        if (d23 > d12) {
            out.push_back(a[0]);
            out.push_back(foot(a[3], a[0], a[1]));
            // With a right corner at a[3] and near-parallel arms, the foot, a[3] and the next
            // vertex lie almost on one line, so a[3] can be dropped.
            if (notRight)
                out.push_back(a[3]);
        } else if (notRight) {
            out.push_back(a[0]);
            out.push_back(a[1]);
            out.push_back(a[2]);
        }
        return;
    }
    if (d12 <= 0.0 || L <= 0.0)
        return;
    // Widens the middle edge to L and shortens the last arm to d12 * d23 / L, which keeps the
    // area. For L = 10, d12 = 4 and d23 = 20 the fraction is 0.6, the arm becomes 8, and 10 * 8
    // equals 4 * 20.
    const Point e = atFraction(a[2], a[3], 1.0 - d12 / L);
    const Point b = shifted(a[1], e, a[2]);
    const double k = L / d12 - 1.0;
    const Point c = add(e, k * (e.getX() - b.getX()), k * (e.getY() - b.getY()));
    const Point g = shifted(c, a[3], e);
    out.push_back(a[0]);
    out.push_back(b);
    out.push_back(c);
    out.push_back(g);
}

// Counterpart of U1 with the short arm first. A small shape is removed by moving a[0] over by the
// middle edge, onto the side of the long arm.
void BuildingSimplifier::simplifyU2shape(const PointList& a, PointList& out) const
{
    const double L = m_lengthThreshold;
    const double d01 = dist(a[0], a[1]);
    const double d12 = dist(a[1], a[2]);
    if (d01 * d12 < L * L / 2.0) {
        out.push_back(shifted(a[0], a[2], a[1]));
        out.push_back(a[3]);
        return;
    }
    if (L <= 0.0)
        return;
    // b lies d01 * d12 / L from a[0], which becomes the length of the new short arm. With 20, 4
    // and 10 that is 8, again an area of 80.
    const Point b = atFraction(a[0], a[1], d12 / L);
    const Point c = shifted(a[2], b, a[1]);
    Point d = across(c, a[3], a[2], L);
    // The side on which across() places the point depends on the order of the line's ends, so the
    // order is swapped when d lands opposite a[0].
    if (!isOnSameSide(a[0], d, a[2], a[3]))
        d = across(c, a[2], a[3], L);
    const Point e = shifted(d, a[0], b);
    out.push_back(e);
    out.push_back(d);
    out.push_back(c);
    out.push_back(a[3]);
}

void BuildingSimplifier::simplifyU3shape(const PointList& a, PointList& out) const
{
    const double L = m_lengthThreshold;
    const double d01 = dist(a[0], a[1]);
    const double d12 = dist(a[1], a[2]);
    const double d23 = dist(a[2], a[3]);
    // Either arm making too small an area is enough to cut the shape off, leaving a straight edge
    // between its ends.
    if (d01 * d12 < L * L / 2.0 || d12 * d23 < L * L / 2.0) {
        out.push_back(a[0]);
        out.push_back(a[3]);
        return;
    }
    if (d12 <= 0.0)
        return;
    const double vx = a[1].getX() - a[2].getX();
    const double vy = a[1].getY() - a[2].getY();
    // Both ends move outwards by (L - d12) / 2 along the middle edge, so the shape widens evenly
    // to both sides.
    const double k = (L / d12 - 1.0) / 2.0;
    const Point b = add(a[0], k * vx, k * vy);
    const Point c = add(a[3], -k * vx, -k * vy);
    const double h = lineDistance(a[1], a[0], a[3]);
    const double denominator = dist(b, c) + L;
    // H is the old height minus the height at which the wider trapezoid has the same area. For a
    // shape 6 wide and 15 high with L = 10, the new height is 12 * 15 / 20 = 9 and H is 6; 6 * 15
    // equals 10 * 9.
    const double H = denominator > 0.0 ? h - (dist(a[0], a[3]) + d12) * h / denominator : h;
    const Point m = mid(a[1], a[2]);
    const Point g = across(m, a[1], a[2], H);
    // Half of L in units of the vector a[1] - a[2], so the new middle edge is centred on g and
    // exactly L long.
    const double u = L / d12 / 2.0;
    out.push_back(b);
    out.push_back(add(g, u * vx, u * vy));
    out.push_back(add(g, -u * vx, -u * vy));
    out.push_back(c);
}

} // namespace CartoKernel
} // namespace Vel
