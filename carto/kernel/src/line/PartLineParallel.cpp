/*
 * Judges whether two lines run parallel and close to each other, and builds the polygon enclosed
 * between their facing stretches. Both tasks first densify the lines, measure how much of each is
 * covered by the other, and apply the same ratio rule before going on. The parallel test then cuts
 * out the stretch between the hit points and compares the two runs by a discrete Fréchet distance,
 * while the overlay joins the two stretches into one ring. The parallel test keeps its dense lines
 * and hit points as members, so ownership flags decide which lines are destroyed; the overlay
 * works on local copies.
 */
#include <CartoKernel/line/PartLineParallel.h>

#include "SegmentNearest.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using detail::squaredDistance;

namespace {

constexpr double kPi = 3.14159265358979323846;
// In radians: 30 degrees, about 0.5236.
constexpr double kDefaultAngleEpsilon = kPi * 30 / 180;
constexpr double kHitTolerance = 0.001;
constexpr double kHitZero = 1e-9;
constexpr double kStraightness = 0.9;
constexpr double kDensityMinFactor = 1.2;
constexpr double kDensityMaxFactor = 2;
constexpr double kHausdorffStart = 1e33;
constexpr double kBandLimit = 2147483647.0;
const char* const kInsertFailure = "insertPointNotOnLine failure!";

// Lets a unique_ptr give the line back to GeometryFactory instead of calling delete, the same way
// owned members are released.
struct LineDeleter {
    void operator()(LineString* line) const { GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<LineString, LineDeleter> LinePtr;

double distance(const Point& a, const Point& b)
{
    return std::sqrt(squaredDistance(a, b));
}

double straightness(const LineString* line)
{
    // The negated test also turns away a NaN length. A closed line has a chord of 0 and so gives
    // 0, which sends it down the curved path of cacLineStringHitRatio().
    const double length = line->getLength();
    if (!(length > 0) || line->getPointsCount() < 2)
        return 0;
    return distance(line->getStart(), line->getEnd()) / length;
}

// How much of the nearly straight line g the chord of l covers.
void chordOverlap(const LineString* g, const LineString* l, double& hitLength, GeoVectorT<Point>& hits)
{
    const Point& gs = g->getStart();
    const Point& ge = g->getEnd();
    Point pa;
    Point pb;
    // The ends of l are projected on the chord of g and classed as before, within or beyond it.
    // With g from (0,0) to (10,0) and l from (4,1) to (15,1), pa is (4,0) and within, pb is (15,0)
    // and beyond, so the hit length is the 6 units from pa to the end of g.
    GeometryAlgorithm::cacPrjPoint2Line(gs, ge, l->getStart(), pa, GeometryAlgorithm::GeoALG_ZERO);
    GeometryAlgorithm::cacPrjPoint2Line(gs, ge, l->getEnd(), pb, GeometryAlgorithm::GeoALG_ZERO);
    const int ca = GeometryAlgorithm::cacPointLeftRightOnLine(gs, ge, pa, GeometryAlgorithm::GeoALG_ZERO);
    const int cb = GeometryAlgorithm::cacPointLeftRightOnLine(gs, ge, pb, GeometryAlgorithm::GeoALG_ZERO);
    Point nearStart;
    Point nearEnd;
    // On failure no hits are added and hitLength keeps the value the caller gave it.
    if (!LineStringDistance::cacGeoNearestPoint(l->getStart(), g, nearStart, false) ||
        !LineStringDistance::cacGeoNearestPoint(l->getEnd(), g, nearEnd, false))
        return;
    enum { kBefore = 1, kBeyond = 2, kWithin = 3 };
    if (ca == kWithin && cb == kWithin)
        hitLength = distance(pa, pb);
    else if (ca == kWithin && cb == kBefore)
        hitLength = distance(gs, pa);
    else if (ca == kWithin && cb == kBeyond)
        hitLength = distance(pa, ge);
    else if (ca == kBefore && cb == kWithin)
        hitLength = distance(gs, pb);
    else if (ca == kBeyond && cb == kWithin)
        hitLength = distance(pb, ge);
    else if ((ca == kBefore && cb == kBeyond) || (ca == kBeyond && cb == kBefore))
        hitLength = g->getLength();
    else
        hitLength = 0;
    // The hits are the nearest points on g itself, not the projections, which may lie past its
    // ends. They follow the order of l's start and end, and are added even when the hit length is
    // 0.
    hits.push_back(nearStart);
    hits.push_back(nearEnd);
}

// The points of l nearest to p1 and p2, hit-tested on l. Measuring: the
// length along l between them. Ordering: the two are appended in the order
// of their segments (on one segment the one nearer its end vertex first).
void curveHit(const LineString* l, const Point& p1, const Point& p2, double tolerance, bool measuring,
              double& hitLength, GeoVectorT<Point>& hits)
{
    hitLength = 0;
    Point n1;
    Point n2;
    if (!LineStringDistance::cacGeoNearestPoint(p1, l, n1, false) ||
        !LineStringDistance::cacGeoNearestPoint(p2, l, n2, false))
        return;
    Point h1;
    Point h2;
    int s1 = -1;
    int s2 = -1;
    // A failed hit test leaves hits as they were and the length at 0, which is why the caller
    // checks that two points came back.
    if (!GeometryAlgorithm::hitOutline(l, n1, tolerance, &h1, &s1, nullptr, false, false, true, kHitZero) ||
        !GeometryAlgorithm::hitOutline(l, n2, tolerance, &h2, &s2, nullptr, false, false, true, kHitZero))
        return;
    if (measuring) {
        if (s1 == s2) {
            hitLength = distance(h1, h2);
        } else {
            // With hits on segments 1 and 3, the length is the way from the earlier hit to vertex
            // 2, then vertex 2 to 3, then vertex 3 to the later hit. Sorting by segment first
            // makes the sum independent of which point was given first.
            const bool firstEarlier = s1 < s2;
            const Point& early = firstEarlier ? h1 : h2;
            const Point& late = firstEarlier ? h2 : h1;
            const int se = firstEarlier ? s1 : s2;
            const int sl = firstEarlier ? s2 : s1;
            hitLength = distance(early, l->getPoint(se + 1));
            for (int k = se + 1; k < sl; ++k)
                hitLength += distance(l->getPoint(k), l->getPoint(k + 1));
            hitLength += distance(l->getPoint(sl), late);
        }
        // When measuring, the hits stay in the order of p1 and p2, whatever their place along l.
        hits.push_back(h1);
        hits.push_back(h2);
        return;
    }
    bool firstComesFirst = s1 < s2;
    if (s1 == s2) {
        const Point& segmentEnd = l->getPoint(s1 + 1);
        firstComesFirst = squaredDistance(h1, segmentEnd) <= squaredDistance(h2, segmentEnd);
    }
    hits.push_back(firstComesFirst ? h1 : h2);
    hits.push_back(firstComesFirst ? h2 : h1);
}

// The ratio rule shared by the parallel test and the overlay polygon.
bool ratiosPass(double ratioA, double ratioB, double hitA, double hitB, double threshold, double distanceThreshold)
{
    if (ratioA <= threshold && ratioB <= threshold)
        return false;
    // When only one line is well covered, the shorter hit length must also reach
    // distanceThreshold. With a threshold of 0.3, ratios of 0.1 and 0.8 and hit lengths of 2 and
    // 2.5 fail a distanceThreshold of 3 but pass one of 2.
    if ((ratioA < threshold && ratioB > threshold) || (ratioB < threshold && ratioA > threshold))
        return std::min(hitA, hitB) >= distanceThreshold;
    return true;
}

// Inserts p into the line at its hit segment unless it is one of that
// segment's vertices already (no zero-length segments), and gives where the
// run starts or ends: the vertex at p, else the segment p lies on.
bool insertHitPoint(LineString* line, const Point& p, int& index)
{
    Point hit;
    int s = -1;
    if (!GeometryAlgorithm::hitOutline(line, p, kHitTolerance, &hit, &s, nullptr, false, false, true, kHitZero) ||
        s < 0)
        return false;
    const std::uint64_t next = static_cast<std::uint64_t>(s) + 1;
    if (!(p == line->getPoint(s)) && !(p == line->getPoint(next)))
        line->insert(next, p);
    // The insertion changes the segments, so the point is searched for again. It may now be
    // reported as the end of a segment: a point inserted as vertex 3 and hit on segment 2 has its
    // index raised to 3.
    s = -1;
    if (!GeometryAlgorithm::hitOutline(line, p, kHitTolerance, &hit, &s, nullptr, false, false, true, kHitZero) ||
        s < 0)
        return false;
    if (line->getPoint(static_cast<std::uint64_t>(s) + 1) == hit)
        ++s;
    index = s;
    return true;
}

// Both ends are included and the vertices come in ascending order, so from 5 to 2 gives vertices
// 2, 3, 4, 5. The caller has to deal with direction separately.
GeoVectorT<Point> runOf(const LineString* line, int from, int to)
{
    GeoVectorT<Point> run;
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    for (int k = lo; k <= hi; ++k)
        run.push_back(line->getPoint(k));
    return run;
}

void reverseRun(GeoVectorT<Point>& run)
{
    std::reverse(run.begin(), run.end());
}

} // namespace

// With the default distance threshold of 0, process() can succeed only if the compared runs are at
// distance 0.
PartLineParallel::PartLineParallel()
    : m_parallelAngleEpsilon(kDefaultAngleEpsilon), m_distanceThreshold(0), m_densityThreshold(0),
      m_lineHitRatioThreshold(0.3), m_hitTolerance(kHitTolerance), m_first(nullptr), m_second(nullptr),
      m_ownsFirst(false), m_ownsSecond(false)
{
}

PartLineParallel::~PartLineParallel()
{
    reset();
}

// The lines must be null and the flags false before the assignment, because operator= begins by
// releasing whatever this object owns.
PartLineParallel::PartLineParallel(const PartLineParallel& other)
    : m_parallelAngleEpsilon(kDefaultAngleEpsilon), m_distanceThreshold(0), m_densityThreshold(0),
      m_lineHitRatioThreshold(0.3), m_hitTolerance(kHitTolerance), m_first(nullptr), m_second(nullptr),
      m_ownsFirst(false), m_ownsSecond(false)
{
    *this = other;
}

PartLineParallel& PartLineParallel::operator=(const PartLineParallel& other)
{
    if (this == &other)
        return *this;
    releaseLines();
    m_parallelAngleEpsilon = other.m_parallelAngleEpsilon;
    m_distanceThreshold = other.m_distanceThreshold;
    m_densityThreshold = other.m_densityThreshold;
    m_lineHitRatioThreshold = other.m_lineHitRatioThreshold;
    m_hitTolerance = other.m_hitTolerance;
    // Owned lines are cloned so that each object destroys its own; borrowed lines are shared by
    // pointer and remain the property of whoever supplied them.
    m_ownsFirst = other.m_ownsFirst && other.m_first != nullptr;
    m_ownsSecond = other.m_ownsSecond && other.m_second != nullptr;
    m_first = m_ownsFirst ? other.m_first->clone() : other.m_first;
    m_second = m_ownsSecond ? other.m_second->clone() : other.m_second;
    m_firstHits = other.m_firstHits;
    m_secondHits = other.m_secondHits;
    m_message = other.m_message;
    return *this;
}

PartLineParallel* PartLineParallel::create()
{
    return new PartLineParallel();
}

void PartLineParallel::destroy(PartLineParallel*& object)
{
    // Deleting null does nothing, and clearing the caller's pointer makes a second call harmless.
    delete object;
    object = nullptr;
}

void PartLineParallel::releaseLines()
{
    if (m_ownsFirst)
        GeometryFactory::destoryGeometry(m_first);
    if (m_ownsSecond)
        GeometryFactory::destoryGeometry(m_second);
    // Borrowed lines are not destroyed. If neither line is owned, both pointers stay set, so
    // reset() leaves borrowed sources in place and drops only the hits and the message.
    if (m_ownsFirst || m_ownsSecond) {
        m_first = nullptr;
        m_second = nullptr;
    }
    m_ownsFirst = false;
    m_ownsSecond = false;
}

void PartLineParallel::addSourceLineString(LineString* first, LineString* second)
{
    // A copy made by an earlier process is released when replaced.
    if (first != nullptr) {
        if (m_ownsFirst && first != m_first)
            GeometryFactory::destoryGeometry(m_first);
        // Ownership lasts only if the very same pointer is passed in again. Any other line stays
        // the caller's and must live as long as this object uses it. A null argument keeps the
        // line already held.
        m_ownsFirst = m_ownsFirst && first == m_first;
        m_first = first;
    }
    if (second != nullptr) {
        if (m_ownsSecond && second != m_second)
            GeometryFactory::destoryGeometry(m_second);
        m_ownsSecond = m_ownsSecond && second == m_second;
        m_second = second;
    }
}

void PartLineParallel::reset()
{
    releaseLines();
    m_firstHits.clear();
    m_secondHits.clear();
    m_message.clear();
}

void PartLineParallel::cacLineStringHitRatio(LineString* a, LineString* b, double& hitLengthA, double& hitLengthB,
                                             double& ratioA, double& ratioB, double tolerance, double& lengthA,
                                             double& lengthB, GeoVectorT<Point>& hitPointsA,
                                             GeoVectorT<Point>& hitPointsB)
{
    // Unusable input returns before any output is written, so callers must initialise the lengths
    // and ratios themselves.
    if (a == nullptr || b == nullptr || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return;
    hitLengthA = 0;
    hitLengthB = 0;
    lengthA = a->getLength();
    lengthB = b->getLength();
    // Nearly straight lines are compared through their chords; a chord of 9.5 on a length of 10
    // gives 0.95 and qualifies. If either line is more bent than that, the lengths are measured
    // along the lines themselves.
    if (straightness(a) > kStraightness && straightness(b) > kStraightness) {
        chordOverlap(a, b, hitLengthA, hitPointsA);
        chordOverlap(b, a, hitLengthB, hitPointsB);
    } else {
        GeoVectorT<Point> onA;
        GeoVectorT<Point> onB;
        double unused = 0;
        // The first pass finds on each line the points nearest the other line's ends. The second
        // pass takes those points back to the opposite line and measures between them, so the
        // stretches face each other. If either first pass fails, both hit lengths stay 0 and no
        // hit points are added.
        curveHit(a, b->getStart(), b->getEnd(), tolerance, false, unused, onA);
        curveHit(b, a->getStart(), a->getEnd(), tolerance, false, unused, onB);
        if (onA.size() == 2 && onB.size() == 2) {
            curveHit(a, onB.front(), onB.back(), tolerance, true, hitLengthA, hitPointsA);
            curveHit(b, onA.front(), onA.back(), tolerance, true, hitLengthB, hitPointsB);
        }
    }
    // A line of zero length gets ratio 0 instead of a division by zero.
    ratioA = lengthA > 0 ? hitLengthA / lengthA : 0;
    ratioB = lengthB > 0 ? hitLengthB / lengthB : 0;
}

void PartLineParallel::cacLineStringHitRatio(LineString* a, LineString* b, double& ratioA, double& ratioB,
                                             double tolerance)
{
    // Only the ratios reach the caller; for unusable lines they keep the values passed in.
    double hitA = 0;
    double hitB = 0;
    double lengthA = 0;
    double lengthB = 0;
    GeoVectorT<Point> hitsA;
    GeoVectorT<Point> hitsB;
    cacLineStringHitRatio(a, b, hitA, hitB, ratioA, ratioB, tolerance, lengthA, lengthB, hitsA, hitsB);
}

double PartLineParallel::cacFrechetDistance(const GeoVectorT<Point>& p, const GeoVectorT<Point>& q,
                                            double threshold, double& mean, bool& hasMean)
{
    mean = 0;
    hasMean = false;
    const std::size_t n = p.size();
    const std::size_t m = q.size();
    // With fewer than three points on either side the result is the symmetric Hausdorff distance
    // and hasMean stays false. The search runs on squared distances and takes one root at the end.
    // If just one side is empty, the result is the root of kHausdorffStart, a huge distance; if
    // both are, it is 0.
    if (n < 3 || m < 3) {
        auto directed = [](const GeoVectorT<Point>& from, const GeoVectorT<Point>& to) {
            double largest = 0;
            for (const Point& a : from) {
                double smallest = kHausdorffStart;
                for (const Point& b : to)
                    smallest = std::min(smallest, squaredDistance(a, b));
                largest = std::max(largest, smallest);
            }
            return largest;
        };
        return std::sqrt(std::max(directed(p, q), directed(q, p)));
    }
    // Two rows: every cell is computed once, from the row above and the cell
    // to its left, as the memoised recursion from the last cell would.
    std::vector<double> above(m);
    std::vector<double> row(m);
    double sum = 0;
    std::size_t count = 0;
    auto examine = [&](std::size_t i, std::size_t j, double value) {
        bool counted = false;
        // With a positive threshold, the mean covers all cells below it. Otherwise it covers the
        // cells directly beside the diagonal, where i and j differ by one.
        if (threshold > 0)
            counted = value < threshold;
        else
            counted = (i + 1 == j || j + 1 == i) && value > -1 && value < kBandLimit;
        if (counted) {
            sum += value;
            ++count;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            // A cell holds the smallest possible largest gap over all ways of walking both runs up
            // to points i and j. For points at x = 0, 1, 2 on y = 0 against the same on y = 1, the
            // diagonal cells are 1 and the result is 1, while the cells beside the diagonal are
            // about 1.414, which is also the mean for threshold 0.
            const double d = distance(p[i], q[j]);
            double value;
            if (i == 0 && j == 0)
                value = d;
            else if (i == 0)
                value = std::max(row[j - 1], d);
            else if (j == 0)
                value = std::max(above[0], d);
            else
                value = std::max(std::min(std::min(row[j - 1], above[j - 1]), above[j]), d);
            row[j] = value;
            examine(i, j, value);
        }
        // After the swap the finished row is in above, so the result is read from there once the
        // loop ends.
        std::swap(above, row);
    }
    if (count > 0) {
        mean = sum / static_cast<double>(count);
        hasMean = true;
    }
    return above[m - 1];
}

bool PartLineParallel::process()
{
    if (m_first == nullptr || m_second == nullptr || m_first->getPointsCount() < 2 ||
        m_second->getPointsCount() < 2)
        return false;
    const double theta = GeometryAlgorithm::cacAngle(m_first->getStart(), m_first->getEnd(), m_second->getStart(),
                                                     m_second->getEnd(), GeometryAlgorithm::GeoALG_ZERO);
    // Lines drawn in opposite directions count as parallel too: at 170 degrees the chords are 10
    // degrees off opposite, which passes the default limit of 30.
    if (!(theta < m_parallelAngleEpsilon || std::fabs(kPi - theta) < m_parallelAngleEpsilon))
        return false;

    // The dense lines are made before releaseLines(), because on a repeated call m_first and
    // m_second may be the copies owned from the previous call and are still needed as sources.
    // Until release() the smart pointers free them on an early return.
    LinePtr first(GeometryAlgorithm::densityLineString(m_first, m_densityThreshold, kDensityMinFactor,
                                                       kDensityMaxFactor));
    LinePtr second(GeometryAlgorithm::densityLineString(m_second, m_densityThreshold, kDensityMinFactor,
                                                        kDensityMaxFactor));
    if (!first || !second)
        return false;
    releaseLines();
    m_first = first.release();
    m_second = second.release();
    m_ownsFirst = true;
    m_ownsSecond = true;

    double hitA = 0;
    double hitB = 0;
    double ratioA = 0;
    double ratioB = 0;
    double lengthA = 0;
    double lengthB = 0;
    cacLineStringHitRatio(m_first, m_second, hitA, hitB, ratioA, ratioB, m_hitTolerance, lengthA, lengthB,
                          m_firstHits, m_secondHits);
    if (!ratiosPass(ratioA, ratioB, hitA, hitB, m_lineHitRatioThreshold, m_distanceThreshold))
        return false;
    if (m_first->getStart() == m_first->getEnd())
        return false;
    if (m_firstHits.size() < 2 || m_secondHits.size() < 2)
        return false;

    int firstIndex[2] = {-1, -1};
    int secondIndex[2] = {-1, -1};
    bool inserted = true;
    for (int k = 0; k < 2; ++k) {
        if (!insertHitPoint(m_first, m_firstHits[k], firstIndex[k])) {
            inserted = false;
            continue;
        }
        if (!insertHitPoint(m_second, m_secondHits[k], secondIndex[k]))
            inserted = false;
    }

    GeoVectorT<Point> runA;
    GeoVectorT<Point> runB;
    if (inserted) {
        runA = runOf(m_first, firstIndex[0], firstIndex[1]);
        runB = runOf(m_second, secondIndex[0], secondIndex[1]);
        if (firstIndex[0] > firstIndex[1] || secondIndex[0] > secondIndex[1])
            reverseRun(runA);
    } else {
        // A failed insertion does not end the test: the whole dense lines are compared instead of
        // the facing runs, and m_message records it.
        runA = static_cast<const LineString*>(m_first)->getPoints();
        runB = static_cast<const LineString*>(m_second)->getPoints();
        m_message = kInsertFailure;
    }

    double mean = 0;
    bool hasMean = false;
    const double frechet = cacFrechetDistance(runA, runB, 0, mean, hasMean);
    if (frechet <= m_distanceThreshold)
        return true;
    if (hasMean && mean > frechet) {
        reverseRun(runA);
        reverseRun(runB);
    }
    // The second pass averages the cells below the Fréchet distance, so one wide gap need not
    // reject the pair. With a distance threshold of 1 and a Fréchet distance of 1.5, cells below
    // 1.5 that average 0.9 still give true. If no cell is below it, or a run has fewer than three
    // points, there is no mean and the answer is false.
    cacFrechetDistance(runA, runB, frechet, mean, hasMean);
    return hasMean && mean > 0 && mean <= m_distanceThreshold;
}

bool PartLineParallel::cacOverlayPolygon(LineString* a, LineString* b, Geometries::Polygon*& polygon,
                                         double tolerance, double distanceThreshold, double densityThreshold,
                                         double hitRatioThreshold)
{
    if (a == nullptr || b == nullptr)
        return false;
    // The hit points are later inserted into these dense lines, and the smart pointers free them
    // on every return.
    LinePtr first(GeometryAlgorithm::densityLineString(a, densityThreshold, kDensityMinFactor, kDensityMaxFactor));
    LinePtr second(GeometryAlgorithm::densityLineString(b, densityThreshold, kDensityMinFactor, kDensityMaxFactor));
    if (!first || !second)
        return false;
    double hitA = 0;
    double hitB = 0;
    double ratioA = 0;
    double ratioB = 0;
    double lengthA = 0;
    double lengthB = 0;
    GeoVectorT<Point> ha;
    GeoVectorT<Point> hb;
    cacLineStringHitRatio(first.get(), second.get(), hitA, hitB, ratioA, ratioB, tolerance, lengthA, lengthB, ha,
                          hb);
    if (!ratiosPass(ratioA, ratioB, hitA, hitB, hitRatioThreshold, distanceThreshold))
        return false;
    if (ha.size() != 2 || hb.size() != 2)
        return false;

    const double squaredTolerance = tolerance * tolerance;
    // forward tells whether the second line is walked from hb[0] to hb[1] after the first line has
    // ended at ha[1]. Where two hits coincide, the walk is chosen so that they become neighbours
    // in the ring: if ha[1] meets hb[0], the second line starts there.
    bool forward = false;
    if (Point::Equal2(ha[1], hb[1], squaredTolerance)) {
        forward = false;
    } else if (Point::Equal2(ha[1], hb[0], squaredTolerance)) {
        forward = true;
    } else if (Point::Equal2(ha[0], hb[0], squaredTolerance)) {
        forward = false;
    } else if (Point::Equal2(ha[0], hb[1], squaredTolerance)) {
        forward = true;
    } else {
        // With no shared ends, the links ha[1]-hb[1] and ha[0]-hb[0] are tested for a crossing.
        // For ha (0,0), (10,0) and hb (10,1), (0,1) they cross at (5,0.5), so the ring must go on
        // from (10,0) to hb[0] at (10,1) and forward is true.
        const auto info = Geometries::LineSegment::IntersectionWithInformation(
            Geometries::LineSegment(ha[1], hb[1]), Geometries::LineSegment(ha[0], hb[0]), tolerance,
            squaredTolerance, 4);
        forward = info.first.first == Geometries::LineSegment::InsideSegment &&
                  info.first.second == Geometries::LineSegment::InsideSegment;
    }

    auto insertAll = [&](LineString* line, const GeoVectorT<Point>& hits) {
        for (const Point& p : hits) {
            Point hit;
            int s = -1;
            if (!GeometryAlgorithm::hitOutline(line, p, tolerance, &hit, &s, nullptr, false, true, true,
                                               GeometryAlgorithm::GeoALG_ZERO) ||
                s < 0)
                return false;
            const std::uint64_t next = static_cast<std::uint64_t>(s) + 1;
            // A hit within tolerance of an end of its segment is not inserted; that vertex stands
            // in for it and is found by the node search below.
            if (!Point::Equal(p, line->getPoint(s), tolerance) && !Point::Equal(p, line->getPoint(next), tolerance))
                line->insert(next, p);
        }
        return true;
    };
    if (!insertAll(first.get(), ha) || !insertAll(second.get(), hb))
        return false;
    auto vertexIndices = [&](const LineString* line, const GeoVectorT<Point>& hits, int indices[2]) {
        for (int k = 0; k < 2; ++k) {
            Point hit;
            if (!GeometryAlgorithm::hitNode(line, hits[k], tolerance, &hit, &indices[k], nullptr, false, false,
                                            true))
                return false;
        }
        return true;
    };
    // Indices are looked up only after both hits are in, since an insertion shifts every vertex
    // behind it.
    int ia[2] = {-1, -1};
    int ib[2] = {-1, -1};
    if (!vertexIndices(first.get(), ha, ia) || !vertexIndices(second.get(), hb, ib))
        return false;

    GeoVectorT<Point> ring;
    // The exit test comes after the push, so the last vertex is included and a run of one vertex
    // still adds its point. Indices 4 and 2 give vertices 4, 3, 2.
    const int stepA = ia[0] <= ia[1] ? 1 : -1;
    for (int k = ia[0];; k += stepA) {
        ring.push_back(first->getPoint(k));
        if (k == ia[1])
            break;
    }
    const int from = forward ? ib[0] : ib[1];
    const int to = forward ? ib[1] : ib[0];
    const int stepB = from <= to ? 1 : -1;
    for (int k = from;; k += stepB) {
        ring.push_back(second->getPoint(k));
        if (k == to)
            break;
    }
    // Repeating the first point closes the ring.
    ring.push_back(first->getPoint(ia[0]));

    // A polygon passed in is emptied and reused; a null pointer receives a new one. The false
    // returns all come earlier, so on failure the caller's polygon is unchanged.
    if (polygon != nullptr)
        polygon->clear(true);
    else
        polygon = GeometryFactory::createPolygon();
    polygon->setExteriorRing(GeometryFactory::createLinearRing(std::move(ring)), true);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
