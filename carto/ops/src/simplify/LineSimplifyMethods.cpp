/*
 * Simplifies lines, rings, polygons and their multi-part collections by one of three methods:
 * dropping sharp spikes, Douglas-Peucker with a capped number of splits, or walking a circle along
 * the line. simplifyGeometryExt descends by geometry type until simplifyLineExt has a single line
 * or ring to work on. That method asks getClosedState how the ends lie, simplifies a closed or
 * nearly closed line as two halves and rejoins them, and falls back to the whole line when the cut
 * or the join fails. Input geometries are left unchanged, results are new objects the caller must
 * destroy, and null means that nothing was kept or that the input is not handled.
 */
#include <CartoOps/simplify/LineSimplifyMethods.h>
#include <Geometries/GeometryDestroyer.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSplitter.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

using GeometryDeleter = Geometries::GeometryDestroyer;
using LinePtr = std::unique_ptr<LineString, GeometryDeleter>;
using GeometryPtr = std::unique_ptr<Geometry, GeometryDeleter>;

// A nearly closed line is cut at its farthest vertex only when its ends lie
// apart by more than this; closer ends give no usable chord.
constexpr double kChordMinimum = 1e-6;
// A tolerance of exactly 0 for method 12 keeps only the ends.
constexpr double kUnlimitedTolerance = 1e30;
// Four radii: beyond this a walk step jumps whole radii along the segment.
constexpr double kFarFactorSquared = 16.0;

// The false flag leaves out the square root, so results must be compared with a squared tolerance
// or radius, never with the plain one.
double squaredDistance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, false);
}

LineString* lineOf(const std::vector<Point>& points)
{
    LineString* line = GeometryFactory::createLineString();
    for (const Point& point : points)
        line->appendPoint(point);
    return line;
}

// Both bounds are inclusive, so two ranges that meet at an index each carry that vertex. The
// halves rely on this shared vertex to be joined again.
LineString* lineOfRange(const LineString* line, size_t first, size_t last)
{
    LineString* part = GeometryFactory::createLineString();
    for (size_t i = first; i <= last; ++i)
        part->appendPoint(line->getPoint(i));
    return part;
}

Point midpoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) / 2.0, (a.getY() + b.getY()) / 2.0);
}

// The halves of a nearly closed line cut at the interior vertex farthest
// from its chord; false without an interior vertex.
bool splitAtFarthestVertex(const LineString* line, LinePtr& first, LinePtr& second)
{
    const size_t n = line->getPointsCount();
    if (n < 3)
        return false;
    const Point& start = line->getPoint(0);
    const Point& end = line->getPoint(n - 1);
    const bool chord = Point::Distance(start, end, true) >= kChordMinimum;
    // Without a usable chord each distance counts as 0; the first interior vertex then beats the
    // starting -1 and the cut falls at vertex 1. The strict comparison below also lets the
    // earliest of equally distant vertices win.
    size_t farthest = 1;
    double best = -1.0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const double distance = chord ? std::fabs(GeometryAlgorithm::cacPtDistToLine(start, end, line->getPoint(i),
                                            true, true, GeometryAlgorithm::GeoALG_ZERO))
                                      : 0.0;
        if (distance > best) {
            best = distance;
            farthest = i;
        }
    }
    first.reset(lineOfRange(line, 0, farthest));
    second.reset(lineOfRange(line, farthest, n - 1));
    return true;
}

// The two sides of a closed line on either side of its main skeleton; false
// unless the skeleton is one line and cuts the ring in exactly two.
bool splitRingBySkeleton(const LineString* line, LinePtr& first, LinePtr& second)
{
    std::unique_ptr<Geometries::LinearRing, GeometryDeleter> ring(
        GeometryFactory::createLinearRing(line->getPoints()));
    Algorithm::PolygonSplitter::LineStringList parts =
        Algorithm::PolygonSplitter::splitLinearRingByMainSkeleton(ring.get());
    // The parts are raw pointers that this function owns. With any count but two they are all
    // destroyed here; with two, ownership passes to first and second, which the caller holds.
    if (parts.size() != 2) {
        for (LineString* part : parts)
            GeometryFactory::destoryGeometry(part);
        return false;
    }
    first.reset(parts[0]);
    second.reset(parts[1]);
    return true;
}

// The two halves as one line (or ring): the first arrangement in which they
// meet end to start; empty when they do not meet.
LineString* joinSimplifiedHalves(LineString* first, LineString* second, bool asRing)
{
    const size_t a = first->getPointsCount();
    const size_t b = second->getPointsCount();
    // Two halves reduced to the same segment, in either direction, would join into a line that
    // runs out and back over itself. One copy of the segment is returned instead; a ring skips
    // this test.
    if (!asRing && a == 2 && b == 2) {
        const Point& f0 = first->getPoint(0);
        const Point& f1 = first->getPoint(1);
        const Point& s0 = second->getPoint(0);
        const Point& s1 = second->getPoint(1);
        if ((f0 == s0 && f1 == s1) || (f0 == s1 && f1 == s0))
            return static_cast<LineString*>(first->clone());
    }
    LineString* joined = asRing ? GeometryFactory::createLinearRing() : GeometryFactory::createLineString();
    if (a == 0 || b == 0)
        return joined;
    // The vertex where the halves meet is already in the joined line, so the second piece starts
    // at index 1. For a ring, A B C and C D A give A B C D A, closed by the last vertex without
    // further work.
    auto appendAfterFirst = [joined](const LineString* line) {
        for (size_t i = 1; i < line->getPointsCount(); ++i)
            joined->appendPoint(line->getPoint(i));
    };
    if (first->getPoint(a - 1) == second->getPoint(0)) {
        joined->appendPoints(first->getPoints());
        appendAfterFirst(second);
    } else if (first->getPoint(0) == second->getPoint(0)) {
        // This turns the caller's half around in place, which is harmless to simplifyLineExt
        // because its halves are temporary copies that it drops after the join.
        first->reverse();
        joined->appendPoints(first->getPoints());
        appendAfterFirst(second);
    } else if (second->getPoint(b - 1) == first->getPoint(0)) {
        joined->appendPoints(second->getPoints());
        appendAfterFirst(first);
    }
    return joined;
}

// The tolerance serves as distance limit or as walk radius depending on the method. Only spike
// removal reads acuteAngle, and only the limited Douglas-Peucker reads stepCount.
LineString* simplifyByMethod(const LineString* line, double tolerance, int method, double fuzzyTolerance,
    int stepCount, double acuteAngle)
{
    switch (method) {
    case LineSimplifyMethods::kSpikeRemoval:
        return LineSimplifyMethods::removeSharpSpikes(line, tolerance, acuteAngle);
    case LineSimplifyMethods::kLimitedDouglasPeucker:
        return LineSimplifyMethods::simplifyDPLimited(line, tolerance, fuzzyTolerance, stepCount);
    case LineSimplifyMethods::kCircleWalk:
        return LineSimplifyMethods::simplifyCircleWalk(line, tolerance, fuzzyTolerance);
    default:
        return nullptr;
    }
}

// A ring of the line's vertices, closed when the line is not; null below
// four vertices.
Geometries::LinearRing* ringOf(const LineString* line)
{
    if (line == nullptr)
        return nullptr;
    Geometries::LinearRing* ring = GeometryFactory::createLinearRing(line->getPoints());
    // Simplifying may leave a ring's vertices open, so the first one is repeated before counting.
    // An open A B C becomes A B C A and passes with four vertices, while A B A stays at three and
    // is destroyed.
    if (ring->getPointsCount() > 0 && !ring->isClosed())
        ring->appendPoint(ring->getPoint(0));
    if (ring->getPointsCount() < 4) {
        GeometryFactory::destoryGeometry(ring);
        return nullptr;
    }
    return ring;
}

Geometry* simplifyPolygon(const Geometries::Polygon* polygon, double tolerance, int method, bool removeShortRing,
    bool removeShortLine, double fuzzyTolerance, int stepCount, double acuteAngle)
{
    // A polygon stands or falls with its exterior: if that simplifies to nothing, or to fewer than
    // four ring vertices, the result is null whatever the holes would give.
    if (polygon->getExteriorRing() == nullptr)
        return nullptr;
    LinePtr exterior(LineSimplifyMethods::simplifyLineExt(polygon->getExteriorRing(), tolerance, method,
        removeShortRing, removeShortLine, fuzzyTolerance, stepCount, acuteAngle));
    Geometries::LinearRing* exteriorRing = ringOf(exterior.get());
    if (exteriorRing == nullptr)
        return nullptr;
    Geometries::Polygon* result = GeometryFactory::createPolygon(exteriorRing, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        LinePtr hole(LineSimplifyMethods::simplifyLineExt(polygon->getInteriorRing(i), tolerance, method,
            removeShortRing, removeShortLine, fuzzyTolerance, stepCount, acuteAngle));
        Geometries::LinearRing* holeRing = ringOf(hole.get());
        // A hole that collapses is left out and the polygon lives on without it.
        if (holeRing != nullptr)
            result->addInteriorRing(holeRing, true);
    }
    return result;
}

} // namespace

// simplifyLineExt turns away any other method number with null, so a new method needs an entry
// here as well as a case in simplifyByMethod.
bool LineSimplifyMethods::isOwnMethod(int method)
{
    return method == kSpikeRemoval || method == kLimitedDouglasPeucker || method == kCircleWalk;
}

Geometry* LineSimplifyMethods::simplifyGeometryExt(const Geometry* geometry, double tolerance, int method,
    bool removeShortRing, bool removeShortLine, double fuzzyTolerance, int stepCount, double acuteAngle)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        return simplifyLineExt(static_cast<const LineString*>(geometry), tolerance, method, removeShortRing,
            removeShortLine, fuzzyTolerance, stepCount, acuteAngle);
    case Geometries::GeometryType_Polygon:
        return simplifyPolygon(static_cast<const Geometries::Polygon*>(geometry), tolerance, method,
            removeShortRing, removeShortLine, fuzzyTolerance, stepCount, acuteAngle);
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_MultiPolygon: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        GeometryPtr result(geometry->getGeometryType() == Geometries::GeometryType_MultiLineString
                ? static_cast<Geometry*>(GeometryFactory::createMultiLineString())
                : static_cast<Geometry*>(GeometryFactory::createMultiPolygon()));
        auto* members = static_cast<Geometries::GeometryCollection*>(result.get());
        // Members go through the same function again, so a polygon inside a multipolygon is
        // treated like a lone one. Members that vanish are skipped, which means positions in the
        // result need not match those in the input.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            Geometry* member = simplifyGeometryExt(collection->getGeometry(i), tolerance, method, removeShortRing,
                removeShortLine, fuzzyTolerance, stepCount, acuteAngle);
            if (member != nullptr)
                members->addGeometry(member, true);
        }
        // An empty collection is not returned: result keeps ownership, destroys it on leaving, and
        // the caller gets null.
        return members->getCount() > 0 ? result.release() : nullptr;
    }
    default:
        return nullptr;
    }
}

// Returns 1 for a closed line, 2 for a nearly closed one and 0 for an open, empty or null one.
// State 2 needs ends within the tolerance and an envelope whose longer side exceeds it. With
// tolerance 5 and ends 3 apart, an envelope of 40 by 20 gives 2, but one of 4 by 2 gives 0, since
// the whole line is then just short.
int LineSimplifyMethods::getClosedState(const LineString* line, double tolerance)
{
    const size_t n = line != nullptr ? line->getPointsCount() : 0;
    if (n == 0)
        return 0;
    if (line->isClosed())
        return 1;
    if (squaredDistance(line->getPoint(0), line->getPoint(n - 1)) <= tolerance * tolerance) {
        const Geometries::Envelope envelope = line->getEnvelope();
        if (std::max(envelope.getWidth(), envelope.getHeight()) > tolerance)
            return 2;
    }
    return 0;
}

LineString* LineSimplifyMethods::simplifyLineExt(const LineString* line, double tolerance, int method,
    bool removeShortRing, bool removeShortLine, double fuzzyTolerance, int stepCount, double acuteAngle)
{
    if (line == nullptr || !isOwnMethod(method))
        return nullptr;
    const int closedState = getClosedState(line, tolerance);
    LinePtr first;
    LinePtr second;
    bool split = false;
    // Simplified in one piece, a line whose ends coincide or nearly do offers almost no baseline
    // between them. Cutting it first gives each half two ends of its own, and these stay fixed in
    // the Douglas-Peucker and circle walk methods.
    if (closedState == 2)
        split = splitAtFarthestVertex(line, first, second);
    else if (closedState == 1)
        split = splitRingBySkeleton(line, first, second);

    LinePtr result;
    if (split) {
        LinePtr a(simplifyByMethod(first.get(), tolerance, method, fuzzyTolerance, stepCount, acuteAngle));
        LinePtr b(simplifyByMethod(second.get(), tolerance, method, fuzzyTolerance, stepCount, acuteAngle));
        if (a != nullptr && b != nullptr)
            result.reset(joinSimplifiedHalves(a.get(), b.get(), closedState == 1));
        // A half that vanished, or halves that no longer meet: the line is
        // simplified whole, as after a failed cut.
        if (result == nullptr || result->getPointsCount() == 0) {
            result.reset();
            split = false;
        }
    }
    // Reached for open lines, for a cut that failed and for halves that could not be joined.
    // Because split is false by then, the length checks below treat the result as an ordinary line
    // even if the input was closed.
    if (!split)
        result.reset(simplifyByMethod(line, tolerance, method, fuzzyTolerance, stepCount, acuteAngle));
    if (result == nullptr)
        return nullptr;

    const size_t count = result->getPointsCount();
    if (removeShortRing && split) {
        // Three points in a closed result are A B A, a ring folded flat with no area.
        if (closedState == 1 && count == 3)
            return nullptr;
    } else if (removeShortLine) {
        // The length limit follows the number of segments. With tolerance 5, an unsplit result of
        // two points is dropped up to length 5, and a nearly closed one of three points up to
        // length 10.
        if (split) {
            if (closedState == 2 && count == 3 && result->getLength() <= 2.0 * tolerance)
                return nullptr;
        } else if (count == 2 && result->getLength() <= tolerance) {
            return nullptr;
        }
    }
    return result.release();
}

// Removes a vertex when it and its two current neighbours all lie within the tolerance of each
// other and the angle at it is at most acuteAngle, which must be in the unit cacAngle returns.
// Each removal changes the neighbours' angles, so the test is repeated until no candidate is left.
LineString* LineSimplifyMethods::removeSharpSpikes(const LineString* line, double tolerance, double acuteAngle)
{
    const size_t n = line != nullptr ? line->getPointsCount() : 0;
    if (n < 2)
        return nullptr;
    if (n == 2)
        return static_cast<LineString*>(line->clone());
    const bool closed = line->isClosed();
    // The closing vertex of a closed line repeats the first, so it is left out of the work list
    // and added again at the end. Otherwise the start would have itself as a neighbour at distance
    // 0.
    const size_t m = closed ? n - 1 : n;
    const size_t keepAtLeast = closed ? 1 : 2;
    const double squaredTolerance = tolerance * tolerance;

    // The work list as a linked list over the positions; a vertex is tested
    // again only when a neighbour goes, and the lowest pending position is
    // always the next one tested, so the removal order is that of restarting
    // from the first vertex after every removal.
    std::vector<size_t> previous(m);
    std::vector<size_t> next(m);
    std::vector<bool> alive(m, true);
    for (size_t i = 0; i < m; ++i) {
        previous[i] = i == 0 ? m - 1 : i - 1;
        next[i] = i + 1 == m ? 0 : i + 1;
    }
    // The ends of an open line are never candidates and so always survive; in a closed line the
    // start vertex may go like any other.
    auto testable = [&](size_t i) {
        return alive[i] && (closed || (i != 0 && i != m - 1));
    };
    auto isSpike = [&](size_t i) {
        const Point& v = line->getPoint(i);
        const Point& p = line->getPoint(previous[i]);
        const Point& q = line->getPoint(next[i]);
        // The three sides are checked before the angle, so a long sharp point is kept however
        // acute it is. A side exactly as long as the tolerance still counts as short.
        if (squaredDistance(p, q) > squaredTolerance || squaredDistance(p, v) > squaredTolerance
            || squaredDistance(v, q) > squaredTolerance)
            return false;
        return GeometryAlgorithm::cacAngle(v, p, q, GeometryAlgorithm::GeoALG_ZERO) <= acuteAngle;
    };
    std::set<size_t> pending;
    for (size_t i = 0; i < m; ++i) {
        if (testable(i))
            pending.insert(i);
    }
    size_t remaining = m;
    while (remaining > keepAtLeast && !pending.empty()) {
        const size_t i = *pending.begin();
        pending.erase(pending.begin());
        if (!testable(i) || !isSpike(i))
            continue;
        alive[i] = false;
        --remaining;
        // Unlinking must come before the neighbours are queued again, so that their next test sees
        // the new neighbour across the gap. If 5 goes from 4, 5, 6, then 4 is next tested against
        // 6.
        next[previous[i]] = next[i];
        previous[next[i]] = previous[i];
        if (testable(previous[i]))
            pending.insert(previous[i]);
        if (testable(next[i]))
            pending.insert(next[i]);
    }
    std::vector<Point> kept;
    for (size_t i = 0; i < m; ++i) {
        if (alive[i])
            kept.push_back(line->getPoint(i));
    }
    // If the original start was removed, the ring now begins at its lowest surviving position, and
    // that vertex is the one repeated to close it.
    if (closed && !kept.empty())
        kept.push_back(kept.front());
    if (kept.size() < 2)
        return nullptr;
    return lineOf(kept);
}

// Keeps the ends and at most stepCount split vertices; a negative stepCount sets no cap. The list
// kept holds the start, then the splits in the order they were found, then the end, and is sorted
// into line order only after the cap is applied.
LineString* LineSimplifyMethods::simplifyDPLimited(const LineString* line, double tolerance, double fuzzyTolerance,
    int stepCount)
{
    if (tolerance == 0.0)
        tolerance = kUnlimitedTolerance;
    const size_t n = line != nullptr ? line->getPointsCount() : 0;
    if (n < 2)
        return nullptr;
    // Trailing vertices equal to the first give no baseline, so h counts the vertices up to the
    // last one that differs. For A B C A it is 3 and the first baseline runs from A to C; if all
    // vertices coincide it reaches 0 and the result is null.
    size_t h = n;
    while (h > 0 && line->getPoint(0) == line->getPoint(h - 1))
        --h;
    if (h < 2)
        return nullptr;
    const double squaredTolerance = tolerance * tolerance;

    std::vector<size_t> kept{0};
    if (h != 2) {
        // Pre-order: a split vertex, then those of its left part, then those
        // of its right part (the right range waits below the left one).
        std::vector<std::pair<size_t, size_t>> ranges{{0, h - 1}};
        while (!ranges.empty()) {
            const auto range = ranges.back();
            ranges.pop_back();
            const Point& a = line->getPoint(range.first);
            const Point& b = line->getPoint(range.second);
            size_t farthest = 0;
            double best = -1.0;
            for (size_t i = range.first + 1; i < range.second; ++i) {
                // The false flag asks for the distance without its root, which is why best is held
                // against the squared tolerance.
                const double distance = std::fabs(
                    GeometryAlgorithm::cacPtDistToLine(a, b, line->getPoint(i), true, false, fuzzyTolerance));
                if (distance > best) {
                    best = distance;
                    farthest = i;
                }
            }
            if (best <= squaredTolerance)
                continue;
            kept.push_back(farthest);
            if (range.second - farthest > 1)
                ranges.emplace_back(farthest, range.second);
            if (farthest - range.first > 1)
                ranges.emplace_back(range.first, farthest);
        }
    }
    // On a closed line the last distinct vertex served as an end of the baseline, so it has to be
    // kept beside the closing vertex.
    if (h < n)
        kept.push_back(h - 1);
    kept.push_back(n - 1);

    if (line->getPoint(0) == line->getPoint(n - 1)) {
        // Three entries on a closed line mean that no vertex was split off. A B C A has become A C
        // A, and dropping the closing vertex leaves the plain segment A C.
        if (kept.size() == 3) {
            kept.pop_back();
        } else if (kept.size() == 4) {
            const double distance = std::fabs(GeometryAlgorithm::cacPtDistToLine(
                line->getPoint(0), line->getPoint(1), line->getPoint(2), true, false, fuzzyTolerance));
            if (distance <= squaredTolerance)
                kept.resize(2);
        }
    }
    if (kept.size() < 2)
        return nullptr;
    const size_t last = kept.back();
    kept.pop_back();
    // The end is set aside so that the cap cannot remove it, and the extra 1 stands for the start.
    // With stepCount 1, entries 0, 5, 3, 8 are cut to 0, 5 and the end follows. Cutting drops the
    // splits found last, which need not be the ones with the smallest distances.
    if (stepCount >= 0 && kept.size() > static_cast<size_t>(stepCount) + 1)
        kept.resize(static_cast<size_t>(stepCount) + 1);
    kept.push_back(last);
    std::sort(kept.begin(), kept.end());
    LineString* result = GeometryFactory::createLineString();
    for (size_t index : kept)
        result->appendPoint(line->getPoint(index));
    return result;
}

namespace {

// The walk of one section, from vertex s to vertex e: appends to out.
// False when the walk does not end within its bound.
bool walkSection(const LineString* line, size_t s, size_t e, double radius, double fuzzyTolerance,
    std::vector<Point>& out)
{
    const double squaredRadius = radius * radius;
    Point centre = line->getPoint(s);
    out.push_back(centre);
    size_t j = s;
    // Each step moves the centre at least one radius along the section or
    // passes a vertex; the bound only stops a walk that does neither.
    double length = 0.0;
    for (size_t i = s; i < e; ++i)
        length += Point::Distance(line->getPoint(i), line->getPoint(i + 1), true);
    // Ten segments of total length 100 with radius 5 allow 4 * (10 + 20) + 16 = 136 steps. The
    // caller must have made sure the radius is above 0, as it divides here.
    const double bound = 4.0 * (static_cast<double>(e - s) + length / radius) + 16.0;
    double steps = 0.0;
    auto pushUnlessLast = [&out](const Point& point) {
        if (out.empty() || !(out.back() == point))
            out.push_back(point);
    };
    while (j < e) {
        if (++steps > bound)
            return false;
        // Vertices strictly inside the circle are passed over and, apart from the cases below, do
        // not reach the output; this is where detail smaller than the radius disappears. Since j
        // starts at the centre's own vertex it moves at least once, so j - 1 is a valid index
        // afterwards.
        while (j < e && squaredDistance(line->getPoint(j), centre) < squaredRadius)
            ++j;
        if (j >= e)
            break;
        const double squaredFar = squaredDistance(centre, line->getPoint(j));
        const double far = squaredFar >= kFarFactorSquared * squaredRadius ? std::sqrt(squaredFar) : 1.0;
        const Point& before = line->getPoint(j - 1);
        const Point& after = line->getPoint(j);
        Geometries::GeoVectorT<Point> crossings;
        GeometryAlgorithm::cacLineSegmentToCircle(centre, radius, before, after, crossings, fuzzyTolerance);
        // With no crossing to step to, the walk goes straight to the vertex outside the circle and
        // keeps both ends of that segment. The centre now sits on vertex j, so the next pass moves
        // beyond it.
        if (crossings.size() == 0) {
            centre = after;
            if (!out.empty() && !(out.back() == before))
                out.push_back(before);
            pushUnlessLast(after);
            continue;
        }
        const Point previousCentre = centre;
        centre = crossings[0];
        // Once the centre lies on this segment, the circle can cross it both behind and ahead. The
        // crossing farther from the segment's start is the one ahead; taking the other would send
        // the walk backwards.
        if (crossings.size() > 1
            && squaredDistance(crossings[1], before) >= squaredDistance(crossings[0], before))
            centre = crossings[1];
        // Midpoints between successive centres are written out, not the centres themselves, which
        // rounds off the corners.
        out.push_back(midpoint(previousCentre, centre));
        if (far > 1.0) {
            const double d = Point::Distance(centre, before, true);
            const double segment = Point::Distance(before, after, true);
            if (segment > 0.0) {
                // Jumps over the whole radii that fit into the segment. With radius 1 and the walk
                // starting at a segment of length 10.5, the first crossing gives d = 1, trunc(9.5)
                // = 9 and a ratio of 10 / 10.5. The centre lands at 10, back at 9, and 9.5 is
                // written, so the section yields 0, 0.5, 9.5 and 10.5.
                const double ratio = (std::trunc((far - d) / radius) * radius + d) / segment;
                Point next;
                Point back;
                GeometryAlgorithm::cacPointOnLine(before, after, next, ratio, true, fuzzyTolerance);
                GeometryAlgorithm::cacPointOnLine(before, after, back, ratio - radius / segment, true,
                    fuzzyTolerance);
                centre = next;
                out.push_back(midpoint(centre, back));
            }
        }
    }
    // A section always finishes on its end vertex, however short the remaining stretch.
    // simplifyCircleWalk depends on this when it joins sections.
    pushUnlessLast(line->getPoint(e));
    return true;
}

} // namespace

LineString* LineSimplifyMethods::simplifyCircleWalk(const LineString* line, double radius, double fuzzyTolerance)
{
    const size_t n = line != nullptr ? line->getPointsCount() : 0;
    if (n < 2)
        return nullptr;
    // A radius of 0 or less would never leave the first vertex.
    if (!(radius > 0.0))
        return static_cast<LineString*>(line->clone());
    const double squaredRadius = radius * radius;
    if (n == 2) {
        // A segment no longer than the radius vanishes altogether, in contrast to the other two
        // methods, which keep a two-point line with distinct ends.
        if (squaredRadius >= squaredDistance(line->getPoint(0), line->getPoint(1)))
            return nullptr;
        return static_cast<LineString*>(line->clone());
    }
    if (n == 3) {
        const Point& a = line->getPoint(0);
        const Point& c = line->getPoint(2);
        const double offset =
            std::fabs(GeometryAlgorithm::cacPtDistToLine(a, c, line->getPoint(1), true, true, fuzzyTolerance));
        // Three vertices are decided without a walk: a middle vertex farther than the radius from
        // the chord keeps the line as it is. Otherwise only the chord remains, or nothing if it is
        // no longer than the radius.
        if (offset > radius)
            return static_cast<LineString*>(line->clone());
        if (squaredRadius >= squaredDistance(a, c))
            return nullptr;
        return lineOf({a, c});
    }
    // Collects the vertices at which the line changes its turning side; they bound the sections
    // and are therefore kept. The first turn only sets the reference. With six vertices turning
    // left, left, right at i = 2, 3, 4, the list becomes 0, 4, 5, which gives the sections 0 to 4
    // and 4 to 5.
    std::vector<size_t> characteristic{0};
    int reference = -1;
    for (size_t i = 2; i + 2 <= n; ++i) {
        const int side = GeometryAlgorithm::cacLeftRightOn(line->getPoint(i - 2), line->getPoint(i - 1),
            line->getPoint(i), GeometryAlgorithm::GeoALG_ZERO);
        if (reference < 0) {
            reference = side;
        } else if (side != reference) {
            characteristic.push_back(i);
            reference = side;
        }
    }
    characteristic.push_back(n - 1);
    // Only the two ends were collected, so the turning side never changed, and the line is
    // returned as an unaltered copy.
    if (characteristic.size() < 3)
        return static_cast<LineString*>(line->clone());

    std::vector<Point> result;
    for (size_t k = 0; k + 1 < characteristic.size(); ++k) {
        std::vector<Point> section;
        // One section that fails to end gives up the whole result, so the caller receives a full
        // copy of the line and never a partly walked one.
        if (!walkSection(line, characteristic[k], characteristic[k + 1], radius, fuzzyTolerance, section))
            return static_cast<LineString*>(line->clone());
        const bool lastSection = k + 2 == characteristic.size();
        // The next section begins by writing this same vertex, so it is removed here to avoid a
        // double point; the last section keeps its end.
        if (!lastSection && !section.empty())
            section.pop_back();
        result.insert(result.end(), section.begin(), section.end());
    }
    if (result.size() < 2)
        return nullptr;
    return lineOf(result);
}

} // namespace CartoKernel
} // namespace Vel
