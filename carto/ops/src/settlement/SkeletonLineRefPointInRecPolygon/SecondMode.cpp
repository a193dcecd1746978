/*
 * Finds a centre line for each polygon by joining the two edge midpoints that lie farthest apart,
 * and bends that line through a third point when the straight one leaves the polygon. process2
 * runs one short-lived SecondModeSkeleton for each polygon part, which tries the straight line
 * first and then bend points sought around the pieces that fall outside. Found lines are collected
 * in RefPointPending and written layer by layer. Features left without a line are copied unchanged
 * to a polygon layer when one was given. Mode flags decide whether the ends may slide along their
 * edges.
 */
#include "../../support/FeatureBlocks.h"

#include <CartoOps/settlement/SkeletonLineRefPointInRecPolygon.h>

#include "RefPointSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

const char* const kSecondModeOperation = "polygon centre lines";
// The share of an end segment a line is shortened by before it is tested
// against its polygon, so that ends on the outline count as inside.
const double kSecondModeShortening = 0.01;

// Both pointer types own what they hold; a line that is to outlive its search is handed on with
// release().
typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> SecondModeGeometryPtr;
typedef std::unique_ptr<LineString, Geometries::GeometryDestroyer> SecondModeLinePtr;

struct SecondModePreparedDeleter {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

SecondModeLinePtr secondModeLine(const std::vector<Point>& points)
{
    SecondModeLinePtr line(Geometries::GeometryFactory::createLineString());
    for (const Point& point : points)
        line->appendPoint(point);
    return line;
}

// The line with its ends drawn in by one hundredth of their end segments.
SecondModeLinePtr secondModeShortened(const std::vector<Point>& points)
{
    std::vector<Point> moved = points;
    const std::size_t n = moved.size();
    if (n >= 2) {
        // A closed line gets the same moved point at both ends, so that it stays closed.
        const bool closed = moved.front() == moved.back();
        moved[0] = GeometryAlgorithm::cacPointOnLine(points[0], points[1], kSecondModeShortening);
        if (closed)
            moved[n - 1] = moved[0];
        else
            moved[n - 1] = GeometryAlgorithm::cacPointOnLine(moved[n - 1], moved[n - 2], kSecondModeShortening);
    }
    return secondModeLine(moved);
}

double secondModeDistance(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPtDist(a, b, true);
}

// The summed length of the line-string parts of a geometry.
double secondModeLineLength(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0.0;
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
    double total = 0.0;
    // Points and other parts without length add nothing, which matters when a difference or its
    // parts are mixed.
    for (const Geometries::Geometry* part : parts)
        if (const auto* line = dynamic_cast<const LineString*>(part))
            total += line->getLength();
    return total;
}

// The pair of points farthest apart, the earlier index first. The pair lies
// on the points' convex hull; ties go to the lowest first index, then the
// lowest second one.
std::pair<std::size_t, std::size_t> secondModeFarthestPair(const std::vector<Point>& points)
{
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices and not points, so that the result can refer to the caller's order. The index
    // as last key gives equal points a fixed order.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (points[a].getX() != points[b].getX())
            return points[a].getX() < points[b].getX();
        if (points[a].getY() != points[b].getY())
            return points[a].getY() < points[b].getY();
        return a < b;
    });
    // Positive for a left turn at a, negative for a right turn and zero for points in line: from
    // (0,0) over (1,0) to (2,1) it is 1, to (2,-1) it is -1.
    const auto cross = [&](std::size_t o, std::size_t a, std::size_t b) {
        return (points[a].getX() - points[o].getX()) * (points[b].getY() - points[o].getY())
            - (points[a].getY() - points[o].getY()) * (points[b].getX() - points[o].getX());
    };
    // Monotone chain keeping collinear hull points, so that no tied pair is lost.
    std::vector<std::size_t> hull;
    // The first pass builds the lower chain from left to right, the second the upper chain from
    // right to left.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = pass == 0 ? order[k] : order[order.size() - 1 - k];
            // Counting from base keeps the second pass from removing points of the first chain.
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), i) < 0.0)
                hull.pop_back();
            hull.push_back(i);
        }
    }
    // The chains share their end points, hence the removal of duplicates. Ascending order also
    // makes the search below meet tied pairs in the promised order, where the strict comparison
    // keeps the first.
    std::sort(hull.begin(), hull.end());
    hull.erase(std::unique(hull.begin(), hull.end()), hull.end());
    // Expects at least two points, which find() ensures. Starting the distance below zero lets
    // coincident points, at distance 0, still set a pair.
    std::pair<std::size_t, std::size_t> best(0, 1);
    double bestDistance = -1.0;
    for (std::size_t x = 0; x < hull.size(); ++x) {
        for (std::size_t y = x + 1; y < hull.size(); ++y) {
            const double d = GeometryAlgorithm::cacPtDist(points[hull[x]], points[hull[y]], false);
            if (d > bestDistance) {
                bestDistance = d;
                best = std::make_pair(hull[x], hull[y]);
            }
        }
    }
    return best;
}

// One polygon's centre line search.
class SecondModeSkeleton {
public:
    SecondModeSkeleton(const Geometries::Polygon& polygon, std::uint64_t modeStyle, double extendDistance,
        double reduceRatio, double hitTolerance, double offset)
        : m_polygon(polygon), m_ring(*polygon.getExteriorRing()), m_modeStyle(modeStyle),
          m_extendDistance(extendDistance), m_reduceRatio(reduceRatio), m_hitTolerance(hitTolerance), m_offset(offset)
    {
    }

    // Returns a new line that the caller owns, or null when no line was found. For the ring (0,0),
    // (10,0), (10,4), (0,4), (0,0) the midpoints are (5,0), (10,2), (5,4) and (0,2); the second
    // and fourth are farthest apart, so the line runs from (10,2) to (0,2).
    LineString* find()
    {
        std::vector<Point> midpoints;
        // The closed ring repeats its first vertex at the end, so stopping one short visits each
        // edge once.
        for (std::size_t k = 0; k + 1 < m_ring.getPointsCount(); ++k)
            midpoints.push_back(GeometryAlgorithm::cacPointOnLine(m_ring.getPoint(k), m_ring.getPoint(k + 1), 0.5));
        if (midpoints.size() < 2)
            return nullptr;
        const std::pair<std::size_t, std::size_t> pair = secondModeFarthestPair(midpoints);
        const Point a = midpoints[pair.first];
        const Point b = midpoints[pair.second];
        // Has to be built before the first call of contains(), which tests against it. The
        // prepared form spares the repeated tests from analysing the polygon anew.
        m_prepared.reset(GeosBridge::GeometryPreparedAlgo::create(&m_polygon));
        if (m_prepared == nullptr)
            return nullptr;
        if (contains({a, b})) {
            Point d;
            Point e;
            // When the ends cannot be adjusted, d and e may be half filled and are ignored in
            // favour of the plain line.
            if ((m_modeStyle & SkeletonLineRefPointInRecPolygon::kAdjustStraightEnds) != 0
                && adjustStraightEnds(a, b, d, e))
                return secondModeLine({d, e}).release();
            return secondModeLine({a, b}).release();
        }
        return bent(a, b);
    }

private:
    bool contains(const std::vector<Point>& points) const
    {
        SecondModeLinePtr shortened = secondModeShortened(points);
        return GeosBridge::GeometryPreparedAlgo::preparedcontains(m_prepared.get(), shortened.get());
    }

    double outsideLength(const std::vector<Point>& points) const
    {
        SecondModeLinePtr shortened = secondModeShortened(points);
        SecondModeGeometryPtr outside(GeosBridge::GeometryAlgo::difference(shortened.get(), &m_polygon));
        return secondModeLineLength(outside.get());
    }

    // The outline edge the point hits, when it has a length.
    bool hitEdge(const Point& point, std::size_t& edge) const
    {
        Point hit;
        int segment = -1;
        double distance = 0.0;
        if (!GeometryAlgorithm::hitOutline(&m_ring, point, m_hitTolerance, &hit, &segment, &distance, false, false,
                true, GeometryAlgorithm::GeoALG_ZERO)
            || segment < 0 || static_cast<std::size_t>(segment) + 1 >= m_ring.getPointsCount())
            return false;
        edge = static_cast<std::size_t>(segment);
        // Refusing an edge without length keeps li + lj above zero in adjustStraightEnds, which
        // divides by it.
        return secondModeDistance(m_ring.getPoint(edge), m_ring.getPoint(edge + 1)) > 0.0;
    }

    bool nearestOnEdge(std::size_t edge, const Point& point, Point& nearest) const
    {
        // Working on the edge as a two-point line keeps the result between its vertices.
        SecondModeLinePtr segment = secondModeLine({m_ring.getPoint(edge), m_ring.getPoint(edge + 1)});
        return LineStringDistance::cacNearestPoint(point, segment.get(), nearest, false);
    }

    bool adjustStraightEnds(const Point& a, const Point& b, Point& d, Point& e) const
    {
        std::size_t i = 0;
        std::size_t j = 0;
        if (!hitEdge(a, i) || !hitEdge(b, j))
            return false;
        const double li = secondModeDistance(m_ring.getPoint(i), m_ring.getPoint(i + 1));
        const double lj = secondModeDistance(m_ring.getPoint(j), m_ring.getPoint(j + 1));
        // Divides a-b in proportion to the edge lengths, so q lies closer to the shorter edge.
        // With edges of 4 and 12 and a-b from (0,0) to (16,0), q is at 4 / 16 of the way, (4,0).
        const Point q = GeometryAlgorithm::cacPointOnLine(a, b, li / (li + lj));
        if (!nearestOnEdge(i, q, d) || !nearestOnEdge(j, q, e))
            return false;
        const double span = secondModeDistance(d, e);
        // The new line must have a length, be shorter than a-b and still lie inside; otherwise
        // find() keeps a-b.
        return span > 0.0 && span < secondModeDistance(a, b) && contains({d, e});
    }

    bool adjustBentEnds(const Point& a, const Point& b, const Point& w, Point& d, Point& e) const
    {
        std::size_t i = 0;
        std::size_t j = 0;
        if (!hitEdge(a, i) || !nearestOnEdge(i, w, d) || !hitEdge(b, j) || !nearestOnEdge(j, w, e))
            return false;
        // The bend is given up here: w merely guides where the ends go, and the direct line
        // between them must fit by itself.
        return !(d == e) && contains({d, e});
    }

    LineString* bent(const Point& a, const Point& b)
    {
        // Uses the same shortened line as contains(), so that the ends on the outline do not show
        // up as outside pieces.
        SecondModeLinePtr straight = secondModeShortened({a, b});
        SecondModeGeometryPtr outside(GeosBridge::GeometryAlgo::difference(straight.get(), &m_polygon));
        if (outside == nullptr)
            return nullptr;
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getSingleGeometry(outside.get(), parts);
        std::vector<std::pair<double, const LineString*>> ordered;
        for (const Geometries::Geometry* part : parts) {
            const auto* line = dynamic_cast<const LineString*>(part);
            // Parts that are no usable line get a chord of zero, which sorts them last, and the
            // loop below skips them.
            const double chord
                = line != nullptr && line->getPointsCount() >= 2 ? secondModeDistance(line->getStart(), line->getEnd()) : 0.0;
            ordered.emplace_back(chord, line);
        }
        // Longest chord first; equal chords keep the difference's order.
        std::stable_sort(ordered.begin(), ordered.end(),
            [](const std::pair<double, const LineString*>& x, const std::pair<double, const LineString*>& y) {
                return x.first > y.first;
            });
        // The reference for the relaxed test in bentSearch. It stays zero when the ratio is not
        // positive, which turns that test off.
        m_straightOutside = m_reduceRatio > 0.0 ? secondModeLineLength(outside.get()) : 0.0;
        for (const auto& entry : ordered) {
            const LineString* part = entry.second;
            if (part == nullptr || part->getPointsCount() < 2)
                continue;
            // Pieces are tried in turn and the first bent line found is final; no better one is
            // looked for among the rest.
            if (LineString* line = probe(a, b, *part))
                return line;
        }
        return nullptr;
    }

    LineString* probe(const Point& a, const Point& b, const LineString& part)
    {
        const Point first = part.getStart();
        const Point last = part.getEnd();
        // t is the middle of the outside piece, and the search goes from there towards the outline
        // point o nearest to it.
        const Point t = GeometryAlgorithm::cacPointOnLine(first, last, 0.5);
        Point o;
        const bool hasO = LineStringDistance::cacNearestPoint(t, &m_ring, o, false);
        Point m;
        bool hasM = false;
        if (hasO) {
            const int side = GeometryAlgorithm::cacLeftRightOn(first, last, o, GeometryAlgorithm::GeoALG_ZERO);
            // A side other than 1 or 2 gives no direction to step in, so m is left out and the
            // search starts with o.
            if (side == 1 || side == 2) {
                GeometryAlgorithm::cacPPLDN(t, first, last, m, m_offset, GeometryAlgorithm::GeoALG_ZERO);
                // Checks on which side the offset point came out and takes the opposite offset if
                // it is not the side of o.
                if (GeometryAlgorithm::cacLeftRightOn(first, last, m, GeometryAlgorithm::GeoALG_ZERO) != side)
                    GeometryAlgorithm::cacPPLDN(t, first, last, m, -m_offset, GeometryAlgorithm::GeoALG_ZERO);
                hasM = true;
            }
        }
        // Order is priority: the small step off the line, the nearest outline point, then the ends
        // of the edge it lies on, nearer one first.
        std::vector<Point> sources;
        if (hasM)
            sources.push_back(m);
        if (hasO) {
            sources.push_back(o);
            std::size_t edge = 0;
            Point hit;
            int segment = -1;
            double distance = 0.0;
            if (GeometryAlgorithm::hitOutline(&m_ring, o, m_hitTolerance, &hit, &segment, &distance, false, false,
                    true, GeometryAlgorithm::GeoALG_ZERO)
                && segment >= 0 && static_cast<std::size_t>(segment) + 1 < m_ring.getPointsCount()) {
                edge = static_cast<std::size_t>(segment);
                const Point& start = m_ring.getPoint(edge);
                const Point& end = m_ring.getPoint(edge + 1);
                // Equal distances count the start as nearer.
                const bool endNearer = secondModeDistance(end, t) < secondModeDistance(start, t);
                sources.push_back(endNearer ? end : start);
                sources.push_back(endNearer ? start : end);
            }
        }
        for (const Point& x : sources) {
            const double reach = secondModeDistance(x, t);
            // Without a distance there is no direction, and the division below would be by zero.
            if (!(reach > 0.0))
                continue;
            // Lengthens the ray past x by m_extendDistance. With t at (0,0), x at (3,4) and a
            // distance of 10, the scale is 1 + 10 / 5 = 3, so p is (9,12), 15 away from t.
            const double scale = 1.0 + m_extendDistance / reach;
            const Point p(t.getX() + scale * (x.getX() - t.getX()), t.getY() + scale * (x.getY() - t.getY()));
            SecondModeLinePtr ray = secondModeLine({t, p});
            // Bend points are taken from the stretch of the ray inside the polygon, as t itself
            // lies outside.
            SecondModeGeometryPtr inside(GeosBridge::GeometryAlgo::intersection(ray.get(), &m_polygon));
            if (inside == nullptr)
                continue;
            if (LineString* line = bentSearch(a, b, *inside))
                return line;
        }
        return nullptr;
    }

    LineString* bentSearch(const Point& a, const Point& b, const Geometries::Geometry& inside)
    {
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getSingleGeometry(&inside, parts);
        // The middle is tried first, then the quarters: on a stretch from (0,0) to (0,8) the bend
        // points are (0,4), (0,2) and (0,6).
        static const double kFractions[3] = {0.5, 0.25, 0.75};
        for (const Geometries::Geometry* part : parts) {
            const auto* line = dynamic_cast<const LineString*>(part);
            if (line == nullptr || line->getPointsCount() < 2)
                continue;
            for (double fraction : kFractions) {
                const Point w = GeometryAlgorithm::cacPointOnLine(line->getStart(), line->getEnd(), fraction);
                bool accepted = contains({a, w, b});
                // A line that still leaves the polygon is accepted when it does so much less than
                // the straight one. With 8 outside at first and a ratio of 0.25, a bent line with
                // 2 outside passes and one with 3 does not.
                if (!accepted && m_straightOutside > 0.0 && m_reduceRatio > 0.0)
                    accepted = outsideLength({a, w, b}) / m_straightOutside <= m_reduceRatio;
                if (!accepted)
                    continue;
                Point d;
                Point e;
                // A failed adjustment does not reject w; the line a, w, b is returned instead.
                if ((m_modeStyle & SkeletonLineRefPointInRecPolygon::kAdjustBentEnds) != 0
                    && adjustBentEnds(a, b, w, d, e))
                    return secondModeLine({d, e}).release();
                return secondModeLine({a, w, b}).release();
            }
        }
        return nullptr;
    }

    // The polygon and its ring are referenced, not copied, so both must outlive the search, and
    // the ring must exist before construction; process2 checks that.
    const Geometries::Polygon& m_polygon;
    const Geometries::LinearRing& m_ring;
    std::uint64_t m_modeStyle;
    double m_extendDistance;
    double m_reduceRatio;
    double m_hitTolerance;
    double m_offset;
    // Set by bent() before the probes start, and read by bentSearch().
    double m_straightOutside = 0.0;
    std::unique_ptr<GeosBridge::PreparedGeometry, SecondModePreparedDeleter> m_prepared;
};

} // namespace

bool SkeletonLineRefPointInRecPolygon::process2()
{
    if (m_rectangles.size() == 0 || m_lines.size() == 0)
        return StoreCore::LastError::fail(kSecondModeOperation, "no polygon or result line layers given");
    // The polygon layers set the number of rounds, so surplus line layers stay unused.
    if (m_lines.size() < m_rectangles.size())
        return StoreCore::LastError::fail(kSecondModeOperation,
            std::to_string(m_rectangles.size()) + " polygon layers need as many result line layers");
    // The layers for unlined polygons are optional. If there are fewer than sources, the last one
    // takes the rest: with three sources and two such layers, the third source uses the second.
    for (std::size_t i = 0; i < m_rectangles.size(); ++i)
        if (m_rectangles[i] == nullptr || m_lines[i] == nullptr
            || (m_polygons.size() > 0 && m_polygons[std::min(i, m_polygons.size() - 1)] == nullptr))
            return StoreCore::LastError::fail(kSecondModeOperation, "layer set " + std::to_string(i) + " is incomplete");

    // The first layer decides for all, so the sources should agree in being geographic or not.
    const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(m_rectangles[0]);
    // Geographic coordinates need far smaller limits. In both cases the offset is ten times the
    // hit tolerance.
    const double hitTolerance = geographic ? 1e-7 : 0.001;
    const double offset = geographic ? 1e-6 : 0.01;

    for (std::size_t i = 0; i < m_rectangles.size(); ++i) {
        StoreCore::DataStore* source = m_rectangles[i];
        RefPointPending pending(m_lines[i]);
        StoreCore::StoreCoreVectorT<int> lined;
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        const bool visited = visitFeatureParts(source,
            [&](StoreCore::Feature& source, const Geometries::GeoVectorT<const Geometries::Geometry*>& parts) {
                StoreCore::Feature* feature = &source;
                bool gotLine = false;
                for (const Geometries::Geometry* part : parts) {
                    const auto* polygon = dynamic_cast<const Geometries::Polygon*>(part);
                    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
                        continue;
                    SecondModeSkeleton skeleton(*polygon, m_modeStyle, m_extendDistance, m_reduceRatio, hitTolerance,
                        offset);
                    // The line found passes into the ownership of pending.
                    if (LineString* line = skeleton.find()) {
                        pending.add(*feature, line);
                        gotLine = true;
                    }
                }
                // One lined part is enough for the whole feature to count as lined, so its other
                // parts are not copied as leftovers.
                if (gotLine)
                    lined.push_back(feature->FID());
                return true;
            });
        // Lines are written before the leftovers are worked out, so a refused insert leaves the
        // polygon layer of this round untouched.
        if (!visited || !pending.write(kSecondModeOperation))
            return false;
        if (m_polygons.size() == 0)
            continue;
        StoreCore::StoreCoreVectorT<int> all = source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        std::sort(all.begin(), all.end());
        std::sort(lined.begin(), lined.end());
        StoreCore::StoreCoreVectorT<int> unlined;
        // Keeps the ids of the source that got no line: 1, 2, 3, 4 without 2, 4 leaves 1, 3.
        StoreTools::DataStoreFilter::aggregateOperate(all, lined, unlined, StoreTools::AggregateType_Difference);
        // Leaves early so that the reader below is not given an empty selection.
        if (unlined.size() == 0)
            continue;
        // Passing null to add leaves each clone its own geometry, so the polygons arrive unchanged
        // under the result layer's schema.
        RefPointPending copies(m_polygons[std::min(i, m_polygons.size() - 1)]);
        StoreTools::DataStoreRead selected;
        selected.setDataStore(source);
        selected.setFilterSelection(unlined);
        selected.resetReading(true);
        while (selected.getNextBlock(fids, features))
            for (StoreCore::Feature* feature : features)
                if (feature != nullptr)
                    copies.add(*feature, nullptr);
        if (!copies.write(kSecondModeOperation))
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
