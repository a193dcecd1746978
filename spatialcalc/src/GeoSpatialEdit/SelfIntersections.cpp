// The self-intersection family of GeoSpatialEdit: whether a line or ring
// crosses itself, the crossing points, and the removal of crossings one at a
// time by reversing the loop between the two crossing segments.

#include <SpatialCalc/GeoSpatialEdit.h>

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "SegmentPairs.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <utility>

namespace Vel {
namespace SpatialCalc {

namespace {

// Vertex lists are searched through SegmentPairs, and candidate filters the pairs for every search
// here. The yes/no check then asks pairMeets and stops at the first hit, while the point queries
// and the removal rely on G::GetIntersectPoint over pairs sorted by index. Removal runs through
// removeCrossings, which repeats clean up, find first crossing, rebuild list until a pass finds
// nothing or cannot go on. The public overloads only unwrap lines and polygons, then return
// points, refill the given object or build a new one. Rings of a polygon are handled one by one,
// so a crossing between two rings is not looked for.
typedef GeoSpatialEdit::PointVector PointVector;
typedef Geometries::Point Point;
typedef Geometries::LineString LineString;
typedef Geometries::LinearRing LinearRing;
typedef Geometries::Polygon Polygon;
typedef Geometries::GeometryFactory Factory;
typedef GeoSpatialCaculation G;

// The tolerance applies to each axis separately and is strict, so a difference of exactly
// ConstValue::ZERO counts as length.
bool zeroLength(const Point& a, const Point& b)
{
    return std::fabs(a.getX() - b.getX()) < ConstValue::ZERO && std::fabs(a.getY() - b.getY()) < ConstValue::ZERO;
}

// Pairs that may be crossings at all: a first segment of some length, no
// neighbours, and not the closing touch of the last segment.
bool candidate(const PointVector& p, int i, int j)
{
    if (j < i + 2 || zeroLength(p[i], p[i + 1]))
        return false;
    // Index of the last segment, one less than that of the last vertex. In a closed ring of 5
    // points the segments are 0 to 3, and pair (0, 3) is dropped because p[4] equals p[0].
    const std::size_t last = p.size() - 2;
    return !(static_cast<std::size_t>(j) == last && p[last + 1] == p[i]);
}

// The meeting test of ExistSelfIntersect: parallel pairs meet only where an
// end of one lies on the other.
bool pairMeets(const PointVector& p, int i, int j)
{
    const Point& a = p[i];
    const Point& b = p[i + 1];
    const Point& c = p[j];
    const Point& d = p[j + 1];
    if (!G::IsLinesIntersect(a, b, c, d))
        return false;
    if (!G::IsLinesParallel(a, b, c, d))
        return true;
    if (G::IsPointOnLine(a, c, d) || G::IsPointOnLine(b, c, d))
        return true;
    // Ends shared with the first segment are skipped here, so this loop does not report two
    // parallel segments that merely have a vertex in common.
    for (const Point* end : {&c, &d})
        if (*end != a && *end != b && G::IsPointOnLine(*end, a, b))
            return true;
    return false;
}

// At most this many removal passes per vertex of the input (a guard against
// inputs whose openings keep making new crossings).
const std::size_t kPassesPerPoint = 4;
const std::size_t kMinPasses = 64;

PointVector removeCrossings(const PointVector& points, double d)
{
    // Three points give two segments, which are neighbours, so no crossing is possible; such a
    // list comes back without even the equal-point clean-up.
    if (points.size() <= 3)
        return points;
    PointVector w = points;
    // Written as a negation so that a NaN distance also ends here, with equal points removed but
    // crossings left in place.
    if (!(d > 0))
        return GeoSpatialEdit::RemoveEqualPoint_P(w);
    // For 10 points this allows 64 + 4 * 10 = 104 passes. When the limit is reached, the list is
    // returned as the last pass left it.
    const std::size_t maxPasses = kMinPasses + kPassesPerPoint * points.size();
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        // The clean-up must come before the search, because i and j index the cleaned list. It is
        // repeated in each pass since an inserted x may coincide with a vertex beside it.
        if (GeoSpatialEdit::ExistNearPoint(w, ConstValue::ZERO))
            w = GeoSpatialEdit::RemoveEqualPoint_P(w);
        if (GeoSpatialEdit::ExistDuplicateSegment(w))
            w = GeoSpatialEdit::DeleteDuplicateSegment_P(w);
        int i = -1;
        int j = -1;
        const Point x = GeoSpatialEdit::FirstSelfIntersection(w, i, j);
        if (i < 0 || j < 0 || i > j || static_cast<std::size_t>(j) + 1 > w.size())
            break;
        // e lies on segment i, the distance d before the crossing. If d is longer than the stretch
        // from w[i] to x, e would fall outside it, and the midpoint is taken instead.
        Point e = G::PointExtend(w[i], x, -d);
        if (G::PointInLine(e, w[i], x) != 0)
            e = G::PointCenter(w[i], x);
        // A crossing at the start of segment i leaves no room to open it.
        if (G::IsPointsEqual(e, x))
            break;
        // With i = 1, j = 3 and six vertices the new order is 0, 1, e, 3, 2, x, 4, 5. The path now
        // leaves segment i at e and passes x only once, on its way out of the reversed loop. The
        // first and last vertices stay in place, so this step keeps a closed ring closed.
        PointVector next;
        next.reserve(w.size() + 2);
        for (int k = 0; k <= i; ++k)
            next.push_back(w[k]);
        next.push_back(e);
        for (int k = j; k > i; --k)
            next.push_back(w[k]);
        next.push_back(x);
        for (std::size_t k = static_cast<std::size_t>(j) + 1; k < w.size(); ++k)
            next.push_back(w[k]);
        w = std::move(next);
    }
    return w;
}

void refill(LineString* line, const PointVector& points)
{
    // The line is emptied first, so points must not refer to its own list; callers pass the
    // separate vector made by removeCrossings.
    line->clear(true);
    line->appendPoints(points);
}

} // namespace

bool GeoSpatialEdit::ExistSelfIntersect(const PointVector& p)
{
    // Two segments that are not neighbours need at least four vertices.
    if (p.size() < 4)
        return false;
    return SegmentPairs::forEach(p, [&p](int i, int j) { return candidate(p, i, j) && pairMeets(p, i, j); });
}

bool GeoSpatialEdit::ExistSelfIntersect(const LineString* line)
{
    return line != nullptr && ExistSelfIntersect(line->getPoints());
}

bool GeoSpatialEdit::ExistSelfIntersect(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return false;
    if (ExistSelfIntersect(polygon->getExteriorRing()))
        return true;
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        if (ExistSelfIntersect(polygon->getInteriorRing(h)))
            return true;
    return false;
}

GeoSpatialEdit::PointVector GeoSpatialEdit::SelfIntersectPoints(const PointVector& p)
{
    PointVector result;
    if (p.size() < 4)
        return result;
    PointVector cut;
    // Sorted pairs make the order of the result independent of the grid. A place where several
    // pairs cross is listed once for each pair.
    for (const auto& pair : SegmentPairs::sorted(p)) {
        if (!candidate(p, pair.first, pair.second))
            continue;
        if (G::GetIntersectPoint(p[pair.first], p[pair.first + 1], p[pair.second], p[pair.second + 1], cut))
            for (const Point& x : cut)
                result.push_back(x);
    }
    return result;
}

GeoSpatialEdit::Point GeoSpatialEdit::FirstSelfIntersection(const PointVector& p, int& i, int& j)
{
    // Both indices stay -1 when nothing is found; removeCrossings tests them rather than the
    // returned point.
    i = -1;
    j = -1;
    const Point none(ConstValue::MAXVALUE, ConstValue::MAXVALUE);
    if (p.size() < 4)
        return none;
    PointVector cut;
    // First means lowest i, then lowest j: of crossings at (2, 5), (2, 4) and (1, 7), the last is
    // returned. It need not be the nearest one along segment i.
    for (const auto& pair : SegmentPairs::sorted(p)) {
        if (!candidate(p, pair.first, pair.second))
            continue;
        if (G::GetIntersectPoint(p[pair.first], p[pair.first + 1], p[pair.second], p[pair.second + 1], cut)
            && !cut.empty()) {
            i = pair.first;
            j = pair.second;
            return cut[0];
        }
    }
    return none;
}

GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveSelfIntersect_P(const PointVector& points, double d)
{
    return removeCrossings(points, d);
}

GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveSelfIntersect_P(const LineString* line, double d)
{
    return line == nullptr ? PointVector() : removeCrossings(line->getPoints(), d);
}

void GeoSpatialEdit::RemoveSelfIntersect(LineString*& line, double d)
{
    if (line != nullptr)
        refill(line, removeCrossings(line->getPoints(), d));
}

void GeoSpatialEdit::RemoveSelfIntersect(Polygon*& polygon, double d)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return;
    // The rings are refilled in place, so the polygon and its ring objects remain the same.
    // Without an exterior ring the holes are not touched either.
    refill(polygon->getExteriorRing(), removeCrossings(polygon->getExteriorRing()->getPoints(), d));
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        if (LinearRing* hole = polygon->getInteriorRing(h))
            refill(hole, removeCrossings(hole->getPoints(), d));
}

GeoSpatialEdit::LineString* GeoSpatialEdit::RemoveSelfIntersect_N(const LineString* line, double d)
{
    // A null line yields a new default line, whereas the polygon overload answers null with
    // nullptr.
    if (line == nullptr)
        return Factory::createLineString();
    return Factory::createLineString(removeCrossings(line->getPoints(), d));
}

GeoSpatialEdit::Polygon* GeoSpatialEdit::RemoveSelfIntersect_N(const Polygon* polygon, double d)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    Polygon* out = Factory::createPolygon();
    out->setExteriorRing(Factory::createLinearRing(removeCrossings(polygon->getExteriorRing()->getPoints(), d)),
                         true);
    // Null holes are skipped, so later holes can have a lower index in the copy than in the
    // source.
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        if (const LinearRing* hole = polygon->getInteriorRing(h))
            out->addInteriorRing(Factory::createLinearRing(removeCrossings(hole->getPoints(), d)), true);
    return out;
}

} // namespace SpatialCalc
} // namespace Vel
