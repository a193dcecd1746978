/*
 * Measures how near points and lines lie to each other, and sorts points along a line. Lines go
 * into a segment tree that is either made here or supplied by the caller; a distance query first
 * checks that its line is in that tree, then uses an entry kept for that line alone, with a tree
 * of its own for long lines and a scan for short ones. Comparisons use squared distances and the
 * root is taken at the end. The cacNearestPoint() methods work through GeosBridge instead and need
 * no line added beforehand. Lines are held by address, so they must outlive their use here.
 */
#include <CartoKernel/line/LineStringDistance.h>

#include "SegmentNearest.h"

#include <CartoKernel/index/LineSegmentRTree.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;

using detail::squaredDistance;

namespace {
// Lines of at most this many vertices are scanned instead of indexed.
constexpr std::uint64_t kScanLimit = 32;
} // namespace

namespace detail {

// Turns a tree item back into the segment from `vertex` to `vertex + 1` and measures it. Items of
// other lines are refused, which is what allows a tree to hold many lines.
bool nearestOnIndexedSegment(const LineSegmentRTree& index, std::uint64_t id, const LineString* line,
                             const Point& point, double limit, std::uint64_t& vertex, Point& foot, double& squared,
                             bool& onSegment)
{
    LineString* owner = nullptr;
    if (!index.getSearchInfo(id, owner, vertex) || owner != line)
        return false;
    return nearestOnSegment(point, line->getPoint(vertex), line->getPoint(vertex + 1), limit, foot, squared,
                            onSegment);
}

namespace {

bool bestCandidate(LineSegmentRTree& index, const LineSegmentRTree::ItemList& items, const LineString* line,
                   const Point& point, double limit, SegmentHit& out)
{
    bool found = false;
    for (LineSegmentRTree::ItemId id : items) {
        std::uint64_t vertex = 0;
        Point candidate;
        double d = 0;
        bool on = false;
        if (!nearestOnIndexedSegment(index, id, line, point, limit, vertex, candidate, d, on))
            continue;
        // Equal distances go to the lower segment, because the tree may return items in any order.
        // A point nearest to vertex 3 is matched by segments 2 and 3, and 2 is reported, as in
        // nearestByScan().
        if (!found || d < out.squared || (d == out.squared && vertex < out.segment)) {
            found = true;
            out.segment = vertex;
            out.squared = d;
            out.onSegment = on;
            out.foot = candidate;
        }
    }
    return found;
}

} // namespace

// A limit of zero or more needs one search of the square around the point. A negative limit means
// no bound: the square starts at `hint`, or at a size guessed from the line's box, and grows until
// something is found. A poor hint costs extra searches but does not change the answer.
bool nearestInIndex(LineSegmentRTree& index, const Point& point, const LineString* line, double limit, double hint,
                    SegmentHit& out, const Geometries::Envelope* lineBox)
{
    if (line == nullptr)
        return false;
    LineSegmentRTree::ItemList items;
    if (limit >= 0) {
        index.search(squareAround(point, limit), items);
        return bestCandidate(index, items, line, point, limit, out);
    }
    if (line->getPointsCount() < 2)
        return false;
    Geometries::Envelope box;
    bool haveBox = false;
    // The box is needed only without a usable hint or after an empty search, so it is fetched on
    // first use.
    auto lineEnvelope = [&]() -> const Geometries::Envelope& {
        if (!haveBox) {
            box = lineBox != nullptr ? *lineBox : line->getEnvelope();
            haveBox = true;
        }
        return box;
    };
    const double px = point.getX();
    const double py = point.getY();
    double radius = hint;
    // Written as a negation so that NaN counts as no hint too.
    if (!(radius >= 0)) {
        const Geometries::Envelope& e = lineEnvelope();
        // The gap between the point and the box along the worse axis, negative inside the box. For
        // a box 64 wide and 32 high and a point 10 to its right, the radius starts at 10 + 64 / 64
        // = 11.
        const double outside =
            std::max(std::max(e.getMinX() - px, px - e.getMaxX()), std::max(e.getMinY() - py, py - e.getMaxY()));
        const double size = std::max(e.getMaxX() - e.getMinX(), e.getMaxY() - e.getMinY());
        radius = std::max(outside, 0.0) + size / 64;
    }
    for (;;) {
        index.search(squareAround(point, radius), items);
        if (bestCandidate(index, items, line, point, -1, out)) {
            const double reach = std::sqrt(out.squared);
            // A square reaches farther at its corners than at its sides. With radius 10 a hit in a
            // corner may be 14 away while a segment 11 to the side was not met, so only a hit
            // within the radius is final.
            if (reach <= radius)
                return true;
            // The square of the distance found holds the nearest segment.
            index.search(squareAround(point, reach), items);
            return bestCandidate(index, items, line, point, -1, out);
        }
        // Nothing yet: grow until the square holds the whole line.
        const Geometries::Envelope& e = lineEnvelope();
        // A square of this half width covers the whole box, so an empty search at that size means
        // the index holds no matching segment.
        const double farthest = std::max(std::max(std::fabs(px - e.getMinX()), std::fabs(px - e.getMaxX())),
                                         std::max(std::fabs(py - e.getMinY()), std::fabs(py - e.getMaxY())));
        if (!(farthest >= 0) || radius >= farthest)
            return false;
        // Growth is fourfold and capped: with a farthest side at 100, radius 10 goes to 40 and
        // then 100. A zero radius would stay zero under multiplication and gets a fresh start.
        radius = std::min(radius > 0 ? radius * 4 : farthest / 64, farthest);
    }
}

// Tests the segments in line order; a line of fewer than two vertices has none and gives false.
bool nearestByScan(const Point& point, const LineString* line, double limit, SegmentHit& out)
{
    if (line == nullptr)
        return false;
    const std::uint64_t count = line->getPointsCount();
    const double px = point.getX();
    const double py = point.getY();
    bool found = false;
    for (std::uint64_t k = 0; k + 1 < count; ++k) {
        const Point& v = line->getPoint(k);
        const Point& w = line->getPoint(k + 1);
        // Skips segments whose box lies wholly outside the limit square, before the costlier exact
        // measurement.
        if (limit >= 0 && (std::min(v.getX(), w.getX()) > px + limit || std::max(v.getX(), w.getX()) < px - limit ||
                           std::min(v.getY(), w.getY()) > py + limit || std::max(v.getY(), w.getY()) < py - limit))
            continue;
        Point candidate;
        double d = 0;
        bool on = false;
        if (!nearestOnSegment(point, v, w, limit, candidate, d, on))
            continue;
        // The strict comparison keeps the first of equally near segments, in agreement with
        // bestCandidate().
        if (!found || d < out.squared) {
            found = true;
            out.segment = k;
            out.squared = d;
            out.onSegment = on;
            out.foot = candidate;
        }
    }
    return found;
}

} // namespace detail

// Lets the owning pointer in an entry free its tree through destroy(), the counterpart of
// create().
void LineStringDistance::LineIndexDeleter::operator()(LineSegmentRTree* index) const
{
    LineSegmentRTree::destroy(index);
}

LineStringDistance::LineStringDistance() : m_index(nullptr), m_externalIndex(false) {}

LineStringDistance::~LineStringDistance()
{
    releaseIndex();
}

// The members are set first because the assignment calls releaseIndex(), which reads them.
LineStringDistance::LineStringDistance(const LineStringDistance& other) : m_index(nullptr), m_externalIndex(false)
{
    *this = other;
}

// A tree supplied from outside is shared by pointer; an own tree is built anew over the same
// lines, which are not cloned. The per-line entries are not copied and form again on demand.
LineStringDistance& LineStringDistance::operator=(const LineStringDistance& other)
{
    // Without this check, assigning an object to itself would release the tree it is about to
    // copy.
    if (this == &other)
        return *this;
    releaseIndex();
    if (other.m_index == nullptr)
        return *this;
    if (other.m_externalIndex) {
        m_index = other.m_index;
        m_externalIndex = true;
        return *this;
    }
    m_index = LineSegmentRTree::create();
    for (LineString* line : other.m_ownedLines)
        m_index->insertLineString(line);
    m_ownedLines = other.m_ownedLines;
    m_ownedLineSet = other.m_ownedLineSet;
    return *this;
}

LineStringDistance* LineStringDistance::create()
{
    return new LineStringDistance();
}

void LineStringDistance::destroy(LineStringDistance*& object)
{
    delete object;
    object = nullptr;
}

// Destroys the tree only if it was made here, and never the lines.
void LineStringDistance::releaseIndex()
{
    if (m_index != nullptr && !m_externalIndex)
        LineSegmentRTree::destroy(m_index);
    m_index = nullptr;
    m_externalIndex = false;
    m_ownedLines.clear();
    m_ownedLineSet.clear();
    m_lineIndexes.clear();
}

// An own tree is emptied and kept for further lines, while one from outside is only let go, with
// its content unchanged.
void LineStringDistance::reset()
{
    if (m_index == nullptr)
        return;
    m_lineIndexes.clear();
    if (m_externalIndex) {
        m_index = nullptr;
        m_externalIndex = false;
        return;
    }
    m_index->clear();
    m_ownedLines.clear();
    m_ownedLineSet.clear();
}

// The first call creates an own tree when none is set, even for a null line. With a tree from
// outside the line is inserted into that tree as well, but not listed here, since lineIndex() then
// asks the tree itself.
void LineStringDistance::addLine(LineString* line)
{
    if (m_index == nullptr) {
        m_index = LineSegmentRTree::create();
        m_externalIndex = false;
    }
    if (line == nullptr)
        return;
    m_index->insertLineString(line);
    if (!m_externalIndex) {
        m_ownedLines.push_back(line);
        m_ownedLineSet.insert(line);
    }
    // A line added again gets its index rebuilt on its next query.
    m_lineIndexes.erase(line);
}

// The caller keeps ownership of the tree. Null leaves the object without one, and the next
// addLine() makes its own.
void LineStringDistance::setLineSegmentRTree(LineSegmentRTree* index)
{
    releaseIndex();
    m_index = index;
    m_externalIndex = index != nullptr;
}

// Queries go to an index of the line's own segments, made on the line's
// first query once the line is known to be in the object's index: a search
// square then meets only that line's segments, however many other lines the
// shared index holds.
LineStringDistance::LineEntry* LineStringDistance::lineIndex(const LineString* line)
{
    if (line == nullptr || m_index == nullptr)
        return nullptr;
    const auto known = m_lineIndexes.find(line);
    if (known != m_lineIndexes.end())
        return &known->second;
    bool indexed = false;
    // Lines of an own tree are known from the set. A tree from outside is searched at the line's
    // first segment for an item that names this line, so a line without a segment is not found
    // there.
    if (!m_externalIndex) {
        indexed = m_ownedLineSet.count(line) != 0;
    } else if (line->getPointsCount() >= 2) {
        LineSegmentRTree::ItemList items;
        const Point& v = line->getPoint(0);
        const Point& w = line->getPoint(1);
        m_index->search(Geometries::Envelope(std::min(v.getX(), w.getX()), std::min(v.getY(), w.getY()),
                                             std::max(v.getX(), w.getX()), std::max(v.getY(), w.getY())),
                        items);
        for (LineSegmentRTree::ItemId id : items) {
            LineString* owner = nullptr;
            std::uint64_t vertex = 0;
            if (m_index->getSearchInfo(id, owner, vertex) && owner == line) {
                indexed = true;
                break;
            }
        }
    }
    // A miss is not remembered, so a line added later is found by its next query.
    if (!indexed)
        return nullptr;
    LineEntry entry;
    // An entry without a tree tells nearestOnLine() to scan. The entry describes the line as it is
    // now; later changes to the line do not reach it.
    if (line->getPointsCount() > kScanLimit) {
        entry.index.reset(LineSegmentRTree::create());
        entry.index->insertLineString(const_cast<LineString*>(line));
        entry.box = line->getEnvelope();
    }
    return &m_lineIndexes.emplace(line, std::move(entry)).first->second;
}

// The common way into the line for all distance queries; false when the line is not indexed or
// nothing lies within the limit.
bool LineStringDistance::nearestOnLine(const Point& point, const LineString* line, double limit, double hint,
                                       Nearest& out)
{
    LineEntry* entry = lineIndex(line);
    if (entry == nullptr)
        return false;
    if (!entry->index)
        return detail::nearestByScan(point, line, limit, out);
    return detail::nearestInIndex(*entry->index, point, line, limit, hint, out, &entry->box);
}

// The outputs are written only on success. The limit and the result are plain distances, and a
// negative limit means none.
bool LineStringDistance::calcMinDisToLineString(const Point& point, const LineString* line,
                                                std::uint64_t& segmentIndex, double& distance, bool& onSegment,
                                                Point* nearest, double limit)
{
    Nearest found;
    if (!nearestOnLine(point, line, limit, -1, found))
        return false;
    segmentIndex = found.segment;
    distance = std::sqrt(found.squared);
    onSegment = found.onSegment;
    if (nearest != nullptr)
        *nearest = found.foot;
    return true;
}

// Takes each vertex of `a`, finds the nearest place on `b` and keeps the smallest or largest of
// these distances. `pa` receives the vertex of `a`, `pb` the place on `b`. Only vertices of `a`
// are starting points, so swapping the lines can change the result. A single vertex without a
// match, for instance beyond the limit, makes the whole result -1.
double LineStringDistance::directed(const LineString* a, const LineString* b, Point* pa, Point* pb, double limit,
                                    bool largest)
{
    if (a == nullptr || b == nullptr || a->getPointsCount() == 0)
        return -1;
    bool chosen = false;
    double best = 0;
    std::uint64_t bestVertex = 0;
    Point bestPoint;
    double hint = -1;
    const std::uint64_t count = a->getPointsCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        Nearest found;
        if (!nearestOnLine(a->getPoint(i), b, limit, hint, found))
            return -1;
        // Strict comparisons keep the first vertex among equals.
        if (!chosen || (largest ? found.squared > best : found.squared < best)) {
            chosen = true;
            best = found.squared;
            bestVertex = i;
            bestPoint = found.foot;
        }
        // The next vertex is at most one step farther from b.
        if (i + 1 < count)
            hint = std::sqrt(found.squared) + std::sqrt(squaredDistance(a->getPoint(i), a->getPoint(i + 1)));
    }
    if (pa != nullptr)
        *pa = a->getPoint(bestVertex);
    if (pb != nullptr)
        *pb = bestPoint;
    return std::sqrt(best);
}

double LineStringDistance::calcMinDis12(const LineString* a, const LineString* b, Point* pa, Point* pb,
                                        double limit)
{
    return directed(a, b, pa, pb, limit, false);
}

double LineStringDistance::calcMaxMinDis12(const LineString* a, const LineString* b, Point* pa, Point* pb,
                                           double limit)
{
    return directed(a, b, pa, pb, limit, true);
}

// The larger of the two directed results, which makes the measure the same in both orders. With 3
// from a to b and 5 from b to a, the answer is 5. Either direction failing gives -1, and by then
// the output points may already be written.
double LineStringDistance::calcMaxMinDis(const LineString* a, const LineString* b, Point* pa, Point* pb,
                                         double limit)
{
    if (a == nullptr || b == nullptr)
        return -1;
    const double d1 = directed(a, b, pa, pb, limit, true);
    if (d1 < 0)
        return -1;
    Point ta;
    Point tb;
    // This run starts from `b`, so its first output lies on `b` and its second on `a`; the
    // temporaries are passed crosswise to match.
    const double d2 = directed(b, a, &tb, &ta, limit, true);
    if (d2 < 0)
        return -1;
    if (d2 > d1) {
        if (pa != nullptr)
            *pa = ta;
        if (pb != nullptr)
            *pb = tb;
        return d2;
    }
    return d1;
}

// Both directions are needed because the closest vertex may be on either line. For (0,0)-(10,0)
// and (5,1)-(5,4), the vertices of the first are about 5.1 away, but (5,1) is only 1 from the
// first line. One direction may fail and the other still counts.
double LineStringDistance::calcMinDis(const LineString* a, const LineString* b, Point* pa, Point* pb,
                                      double limit)
{
    if (a == nullptr || b == nullptr)
        return -1;
    const double c = directed(a, b, pa, pb, limit, false);
    Point ta;
    Point tb;
    const double e = directed(b, a, &tb, &ta, limit, false);
    if (e < 0)
        return c;
    if (c < 0 || e < c) {
        if (pa != nullptr)
            *pa = ta;
        if (pb != nullptr)
            *pb = tb;
        return e;
    }
    return c;
}

// `strict` decides what happens when every returned pair member equals the query point: it gives
// false when set, and otherwise the point itself. A result of a single point is accepted as it is,
// and an unexpected type gives false.
bool LineStringDistance::cacGeoNearestPoint(const Point& point, const Geometry* geometry, Point& nearest,
                                            bool strict)
{
    if (geometry == nullptr)
        return false;
    Geometry* query = GeometryFactory::createPoint(point.getX(), point.getY());
    Geometry* result = GeosBridge::GeometryAlgo::nearestPoints(query, geometry);
    // The query point and the result are both owned here; freeing the query before the null check
    // covers the early return as well.
    GeometryFactory::destoryGeometry(query);
    if (result == nullptr)
        return false;
    bool found = false;
    if (result->getGeometryType() == Geometries::GeometryType_Point) {
        nearest = *static_cast<const Point*>(result);
        found = true;
    } else if (result->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        // The pair is (query, nearest): the last member away from the query
        // is the answer; none means the point lies on the geometry.
        const auto* points = static_cast<const Geometries::MultiPoint*>(result);
        for (std::uint64_t i = 0; i < points->getCount(); ++i) {
            const Point* member = static_cast<const Point*>(points->getGeometry(i));
            if (!Point::Equal(*member, point, 0)) {
                nearest = *member;
                found = true;
            }
        }
        if (!found && !strict) {
            nearest = point;
            found = true;
        }
    }
    GeometryFactory::destoryGeometry(result);
    return found;
}

bool LineStringDistance::cacNearestPoint(const Point& point, const LineString* line, Point& nearest, bool strict)
{
    return cacGeoNearestPoint(point, line, nearest, strict);
}

bool LineStringDistance::cacNearestPoint(const Point& point, const Geometries::MultiLineString* lines,
                                         Point& nearest, bool strict)
{
    return cacGeoNearestPoint(point, lines, nearest, strict);
}

// Keeps the first of equally near lines. Null lines and lines without an answer are passed over,
// and the outputs stay untouched when none gives one.
bool LineStringDistance::cacNearestPoint(const Point& point, Geometries::GeoVectorT<LineString*>& lines,
                                         Point& nearest, LineString*& nearestLine, bool strict)
{
    bool found = false;
    double best = 0;
    for (LineString* line : lines) {
        Point candidate;
        if (!cacGeoNearestPoint(point, line, candidate, strict))
            continue;
        const double d = squaredDistance(point, candidate);
        if (!found || d < best) {
            best = d;
            nearest = candidate;
            nearestLine = line;
            found = true;
        }
    }
    return found;
}

// Gathers the lines of the geometry and leaves the choice to the list version above.
bool LineStringDistance::cacNearestPoint(const Point& point, Geometry* geometry, Point& nearest,
                                         LineString*& nearestLine, bool strict)
{
    if (geometry == nullptr)
        return false;
    Geometries::GeoVectorT<LineString*> lines;
    Algorithm::GeometryUtil::getLineString(geometry, lines);
    return cacNearestPoint(point, lines, nearest, nearestLine, strict);
}

// Measures to the rings and not to the area, so a point inside the polygon gets the nearest place
// on its boundary. The exterior ring is tried first and wins a tie against a hole.
bool LineStringDistance::cacNearestPoint(const Point& point, Geometries::Polygon* polygon, Point& nearest,
                                         LinearRing*& nearestRing, bool strict)
{
    if (polygon == nullptr)
        return false;
    bool found = false;
    double best = 0;
    auto consider = [&](LinearRing* ring) {
        Point candidate;
        if (ring == nullptr || !cacGeoNearestPoint(point, ring, candidate, strict))
            return;
        const double d = squaredDistance(point, candidate);
        if (!found || d < best) {
            best = d;
            nearest = candidate;
            nearestRing = ring;
            found = true;
        }
    };
    consider(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        consider(polygon->getInteriorRing(i));
    return found;
}

bool LineStringDistance::cacNearestPoint(const Point& point, const Geometries::Polygon* polygon, Point& nearest,
                                         bool strict)
{
    LinearRing* ring = nullptr;
    // The cast only reaches the version that also reports the ring; the ring is dropped here.
    return cacNearestPoint(point, const_cast<Geometries::Polygon*>(polygon), nearest, ring, strict);
}

namespace {

// These overloads let sortAlong() treat lists of points and lists of pointers alike.
const Point& pointOf(const Point& p)
{
    return p;
}

const Point& pointOf(const Point* p)
{
    return *p;
}

// A point held by value is never null, so the null check passes for such lists.
bool isNull(const Point&)
{
    return false;
}

bool isNull(const Point* p)
{
    return p == nullptr;
}

// Gives each point a key and sorts by it, either by path length along the line or by distance from
// its start. For (0,0), (4,0), (4,3) and the point (4,2), the path key is 4 + 2 = 6 and the other
// key is 16 + 4 = 20. The list is replaced only at the end, so a failure leaves it as it was.
template <class Item>
bool sortAlong(const LineString* line, Geometries::GeoVectorT<Item>& points, double tolerance, bool alongLine)
{
    if (line == nullptr || points.empty() || line->getPointsCount() == 0)
        return false;
    for (const Item& item : points)
        if (isNull(item))
            return false;
    std::vector<std::pair<double, std::size_t> > keys;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& point = pointOf(points[i]);
        double key = 0;
        if (alongLine) {
            int segment = -1;
            // One point that does not hit the line within the tolerance fails the whole sort.
            if (!Algorithm::GeometryAlgorithm::hitOutline(line, point, tolerance, nullptr, &segment, nullptr, false,
                                                          true, true, Algorithm::GeometryAlgorithm::GeoALG_ZERO) ||
                segment < 0)
                return false;
            // Adds the full lengths of the segments before the hit one; the part within that
            // segment follows.
            for (int k = 0; k < segment; ++k)
                key += std::sqrt(squaredDistance(line->getPoint(k), line->getPoint(k + 1)));
            key += std::sqrt(squaredDistance(line->getPoint(segment), point));
        } else {
            // The squared distance gives the same order as the distance itself, so no root is
            // needed.
            key = squaredDistance(line->getStart(), point);
        }
        keys.push_back(std::make_pair(key, i));
    }
    // Points with equal keys keep their order from the input.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    Geometries::GeoVectorT<Item> sorted;
    for (const auto& entry : keys)
        sorted.push_back(points[entry.second]);
    points = sorted;
    return true;
}

} // namespace

bool LineStringDistance::sortPointsOnLineString(const LineString* line, Geometries::GeoVectorT<Point>& points,
                                                double tolerance, bool alongLine)
{
    return sortAlong(line, points, tolerance, alongLine);
}

// Only the pointers change places; the points they refer to are not moved.
bool LineStringDistance::sortPointsOnLineString(const LineString* line, Geometries::GeoVectorT<Point*>& points,
                                                double tolerance, bool alongLine)
{
    return sortAlong(line, points, tolerance, alongLine);
}

} // namespace CartoKernel
} // namespace Vel
