/*
 * Picks characteristic vertices of a polyline or ring and stores them beside direction angles in
 * parallel result lists. A caller sets a line, then runs process(), which prepares a private copy
 * if asked, selects vertices by angle or by simplification and can add evenly spaced samples.
 * Alternatively, processFeaturePoints() starts from given points and either matches them to
 * vertices or finds the middles of the stretches between them. Both entry points set m_side before
 * any angle is computed, because the bisector code reads it. Results are appended, so they pile up
 * over repeated runs until reset().
 */
#include <CartoKernel/line/LineStringFeaturePoint.h>

#include "../skeleton/LineBreakIndexes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Tolerance handed to the angle, orientation and left/right calls, so that all of them judge
// degenerate cases alike.
constexpr double kZero = 1e-9;
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 0.5 * 3.14159265358979323846;
// The hit tolerance that places a middle point on its segment.
constexpr double kMiddleHitTolerance = 1e-6;
// Marks a missing neighbour in the links of collinearRemoval(); as the largest size_t it cannot
// clash with a real vertex index.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> IndexTree;

// Brings an angle into the range from 0 up to, but not including, a full turn by adding or
// subtracting whole turns: 5π/2 becomes π/2 and -π/2 becomes 3π/2. The callers pass sums of a few
// angles, so the loops run a few times at most.
double normalized(double angle)
{
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0)
        angle += kTwoPi;
    return angle;
}

double direction(const Point& from, const Point& to)
{
    return GeometryAlgorithm::cacOrientationAngle(from, to, kZero);
}

// Twice the signed area; positive for a counter-clockwise ring.
double signedArea2(const GeoVectorT<Point>& v)
{
    double sum = 0;
    // Relies on the closing vertex being stored, since no term joins the last vertex back to the
    // first. Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping
    // the unsigned bound.
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        sum += v[i].getX() * v[i + 1].getY() - v[i + 1].getX() * v[i].getY();
    return sum;
}

double subLineLength(const GeoVectorT<Point>& v, std::size_t first, std::size_t last)
{
    double length = 0;
    for (std::size_t i = first; i < last; ++i)
        length += GeometryAlgorithm::cacPtDist(v[i], v[i + 1], true);
    return length;
}

// The point at the distance along the vertices first..last, with the index
// of the vertex that starts its segment.
Point pointAlong(const GeoVectorT<Point>& v, std::size_t first, std::size_t last, double distance,
                 std::size_t& segment)
{
    segment = first;
    for (std::size_t i = first; i < last; ++i) {
        const double step = GeometryAlgorithm::cacPtDist(v[i], v[i + 1], true);
        segment = i;
        // The last segment takes whatever distance is left, so rounding in the summed length
        // cannot run past the end; t is clamped to 1 there. With segments of 3 and 4 and a
        // distance of 5, the first uses up 3, and the remaining 2 gives t = 0.5 on the second. A
        // segment without length gives t = 0 instead of a division by zero.
        if (distance <= step || i + 1 == last) {
            const double t = step > 0 ? std::min(1.0, std::max(0.0, distance / step)) : 0.0;
            return Point(v[i].getX() + t * (v[i + 1].getX() - v[i].getX()),
                         v[i].getY() + t * (v[i + 1].getY() - v[i].getY()));
        }
        distance -= step;
    }
    // Reached when first is not below last, so that there is no segment to walk.
    return v[first];
}

// Collects the ids in a square box around p, so a corner hit may lie farther away than widen: an
// offset of (0.9, 0.9) matches a widen of 1. A widen of 0 leaves an exact coordinate match.
void searchBox(const IndexTree& tree, const Point& p, double widen, std::vector<std::size_t>& found)
{
    found.clear();
    const double lo[2] = {p.getX() - widen, p.getY() - widen};
    const double hi[2] = {p.getX() + widen, p.getY() + widen};
    tree.searchRect(lo, hi, found);
    // Sorting makes the outcome independent of the tree's layout; middlePoints() takes front() and
    // so gets the lowest vertex index in the box, not the nearest vertex.
    std::sort(found.begin(), found.end());
}

void insertPoint(IndexTree& tree, const Point& p, std::size_t id)
{
    const double xy[2] = {p.getX(), p.getY()};
    tree.insertRect(xy, xy, id);
}

bool inBox(const Point& a, const Point& b, double widen)
{
    return std::fabs(a.getX() - b.getX()) <= widen && std::fabs(a.getY() - b.getY()) <= widen;
}

} // namespace

LineStringFeaturePoint::LineStringFeaturePoint()
    : m_line(nullptr), m_angleReference(0), m_angleEpsilon(0), m_lengthEpsilon(0), m_lengthRestrictStyle(0),
      m_processMode(0), m_lessAngleEpsilon(true), m_ownsLine(false), m_preProcessWithLengthEpsilon(false),
      m_collinearAngleEpsilon(-1), m_redundancyVertexEpsilon(-1), m_sampleLength(0), m_catchBuffer(0),
      m_simplifyEpsilon(0), m_side(true)
{
}

LineStringFeaturePoint::~LineStringFeaturePoint()
{
    reset();
}

// The line pointer and ownership flag must be set before the assignment, because operator= first
// calls releaseLine(), which reads both.
LineStringFeaturePoint::LineStringFeaturePoint(const LineStringFeaturePoint& other)
    : m_line(nullptr), m_ownsLine(false), m_side(true)
{
    *this = other;
}

LineStringFeaturePoint& LineStringFeaturePoint::operator=(const LineStringFeaturePoint& other)
{
    if (this == &other)
        return *this;
    releaseLine();
    m_ownsLine = other.m_ownsLine && other.m_line != nullptr;
    // An owned line is cloned so that two objects do not destroy the same geometry; a borrowed one
    // is shared, as neither object will free it. m_side is left out because each run computes it
    // again before use.
    m_line = m_ownsLine ? other.m_line->clone() : other.m_line;
    m_angleReference = other.m_angleReference;
    m_angleEpsilon = other.m_angleEpsilon;
    m_lengthEpsilon = other.m_lengthEpsilon;
    m_lengthRestrictStyle = other.m_lengthRestrictStyle;
    m_processMode = other.m_processMode;
    m_lessAngleEpsilon = other.m_lessAngleEpsilon;
    m_preProcessWithLengthEpsilon = other.m_preProcessWithLengthEpsilon;
    m_collinearAngleEpsilon = other.m_collinearAngleEpsilon;
    m_redundancyVertexEpsilon = other.m_redundancyVertexEpsilon;
    m_sampleLength = other.m_sampleLength;
    m_catchBuffer = other.m_catchBuffer;
    m_simplifyEpsilon = other.m_simplifyEpsilon;
    m_resultPoints = other.m_resultPoints;
    m_resultAngles = other.m_resultAngles;
    m_srsFeaturePoints = other.m_srsFeaturePoints;
    m_middlePoints = other.m_middlePoints;
    m_middleAngles = other.m_middleAngles;
    return *this;
}

LineStringFeaturePoint* LineStringFeaturePoint::create()
{
    return new LineStringFeaturePoint();
}

// Takes the pointer by reference so that the caller's variable is null afterwards; a second call
// then deletes null, which does nothing.
void LineStringFeaturePoint::destroy(LineStringFeaturePoint*& object)
{
    delete object;
    object = nullptr;
}

// Destroys the line only when it is a private copy made by preProcess() or by assignment. A
// borrowed line is just forgotten and stays with its owner.
void LineStringFeaturePoint::releaseLine()
{
    if (m_ownsLine)
        Geometries::GeometryFactory::destoryGeometry(m_line);
    m_line = nullptr;
    m_ownsLine = false;
}

// Borrows the line without copying it, so it must outlive its use here. Results and given points
// from earlier work stay in place; to start afresh, call reset() first, since it drops the line as
// well.
void LineStringFeaturePoint::setOriginalLine(LineString* line)
{
    releaseLine();
    m_line = line;
}

// Drops the line, the given points and the results but keeps the settings, so the object can be
// used again with the same limits and modes.
void LineStringFeaturePoint::reset()
{
    releaseLine();
    m_resultPoints.clear();
    m_resultAngles.clear();
    m_srsFeaturePoints.clear();
    m_middlePoints.clear();
    m_middleAngles.clear();
}

// ---- Vertex tests and records ------------------------------------------------

bool LineStringFeaturePoint::passesLength(const Point& v, const Point& p, const Point& n) const
{
    if (m_lengthRestrictStyle == 0)
        return true;
    // The limit is squared to compare with squared distances, which avoids the roots. With a limit
    // of 5 and segments of 6 and 4, 36 exceeds 25 but 16 does not: the either-segment style
    // accepts the vertex and the both-segments style rejects it. A length equal to the limit does
    // not count as longer.
    const double limit = m_lengthEpsilon * m_lengthEpsilon;
    const bool before = GeometryAlgorithm::cacPtDist(v, p, false) > limit;
    const bool after = GeometryAlgorithm::cacPtDist(v, n, false) > limit;
    return ((m_lengthRestrictStyle & kEitherSegmentLonger) != 0 && (before || after)) ||
           ((m_lengthRestrictStyle & kBothSegmentsLonger) != 0 && before && after);
}

bool LineStringFeaturePoint::passesAngle(const Point& v, const Point& p, const Point& n) const
{
    const double delta = std::fabs(GeometryAlgorithm::cacAngle(v, p, n, kZero) - m_angleReference);
    // Both comparisons are strict, so a deviation exactly equal to m_angleEpsilon is rejected in
    // either mode. With a reference of π and an epsilon of 0.1, an angle of 3.0 deviates by about
    // 0.14: rejected in the less-than mode, accepted in the other.
    return m_lessAngleEpsilon ? delta < m_angleEpsilon : delta > m_angleEpsilon;
}

// Chooses the side of the line for bisectors. A counter-clockwise ring flips the choice, so that
// the same mode flags mean the same side of the ring whichever way its vertices run. Open lines,
// clockwise rings and rings of zero area keep the plain choice.
bool LineStringFeaturePoint::sideFlag() const
{
    if ((m_processMode & (kBisector | kMiddlePoints)) == 0)
        return true;
    const bool otherSide = (m_processMode & kOtherSide) != 0;
    if (m_line == nullptr || !m_line->isClosed() || signedArea2(m_line->getPoints()) <= 0)
        return !otherSide;
    return otherSide;
}

double LineStringFeaturePoint::bisector(const Point& v, const Point& p, const Point& n) const
{
    // cacAngle gives the angle between the two segments, whichever way the line turns. The half
    // angle is added to a base direction, so the sweep from that base has to be known; for one
    // turn it is the rest of the full circle. With m_side true, an angle of π/2, a side of 1 and a
    // base of π, alpha becomes 3π/2 and the result is π + 3π/4 = 7π/4.
    double alpha = GeometryAlgorithm::cacAngle(v, p, n, kZero);
    const int side = GeometryAlgorithm::cacLeftRightOn(p, v, n, kZero);
    double base;
    if (m_side) {
        if (side == 1)
            alpha = kTwoPi - alpha;
        base = direction(v, p);
    } else {
        if (side == 2)
            alpha = kTwoPi - alpha;
        base = direction(v, n);
    }
    return normalized(base + alpha / 2);
}

// Points and angles must be pushed in pairs, as the two lists are read by the same index. A vertex
// yields one entry for the first group of modes and two for kSegmentDirs, towards n and then
// towards p; samplePoints() steps through the list by that count, so a change here must be made
// there too.
void LineStringFeaturePoint::record(const Point& v, const Point& p, const Point& n)
{
    if ((m_processMode & (kBisector | kPlain | kMiddlePoints)) != 0) {
        m_resultPoints.push_back(v);
        m_resultAngles.push_back((m_processMode & kBisector) != 0 ? bisector(v, p, n) : 0.0);
    }
    if ((m_processMode & kSegmentDirs) != 0) {
        m_resultPoints.push_back(v);
        m_resultAngles.push_back(direction(v, n));
        m_resultPoints.push_back(v);
        m_resultAngles.push_back(direction(v, p));
    }
}

// A negative setting means redundancy removal is off; it becomes 0 here, since a negative widen
// would turn the search box inside out.
double LineStringFeaturePoint::catchDistance() const
{
    return m_redundancyVertexEpsilon >= 0 ? m_redundancyVertexEpsilon : 0.0;
}

// ---- Preparation -------------------------------------------------------------

bool LineStringFeaturePoint::preProcess()
{
    if (m_line == nullptr || m_line->getPointsCount() < 3)
        return false;
    // An owned line has already been prepared or was cloned from another object, so a repeated run
    // uses it as it stands. Changed preparation settings take effect once setOriginalLine()
    // supplies a line again.
    if (m_ownsLine)
        return true;
    if (m_redundancyVertexEpsilon >= 0) {
        LineString* copy = m_line->clone();
        GeometryAlgorithm::removeRedundancyVertex(copy, m_redundancyVertexEpsilon, true, true, false);
        // m_line is replaced only after this test, so on failure the object still refers to the
        // borrowed line.
        if (copy == nullptr)
            return false;
        m_line = copy;
        m_ownsLine = true;
    }
    if (m_collinearAngleEpsilon >= 0) {
        // collinearRemoval() rewrites the vertex list in place, so it must work on a private copy;
        // the one made for redundancy removal is reused if it exists.
        if (!m_ownsLine) {
            m_line = m_line->clone();
            m_ownsLine = true;
        }
        collinearRemoval();
    }
    return true;
}

// Passes over the interior vertices erase, at the end of each pass, every
// vertex that passes the length restriction and the angle filter with its
// current neighbours, until a pass erases nothing. A vertex's test depends
// only on its two neighbours, so after the first pass only the neighbours of
// erased vertices are tested again: the same vertices go as with full
// passes, in linear time.
bool LineStringFeaturePoint::collinearRemoval()
{
    GeoVectorT<Point>& v = m_line->getPoints();
    const std::size_t n = v.size();
    if (n < 3)
        return false;
    // The links let vertices drop out while the indexes of the rest stay fixed; the vertex list is
    // rebuilt once at the end. The first and last vertices are not candidates, so every candidate
    // has a neighbour on both sides.
    std::vector<std::size_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = i == 0 ? kNone : i - 1;
        next[i] = i + 1 == n ? kNone : i + 1;
    }
    std::vector<char> alive(n, 1);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 1; i + 1 < n; ++i)
        candidates.push_back(i);
    bool removedAny = false;
    std::vector<std::size_t> selected;
    while (!candidates.empty()) {
        // Selection and erasure are separate loops, so every test in a pass sees the same
        // neighbours and the order of testing does not matter.
        selected.clear();
        for (std::size_t i : candidates) {
            const Point& p = v[prev[i]];
            const Point& q = v[next[i]];
            if (passesLength(v[i], p, q) && passesAngle(v[i], p, q))
                selected.push_back(i);
        }
        if (selected.empty())
            break;
        removedAny = true;
        // Candidates are in ascending order, which makes runs of erased vertices unlink correctly.
        // Erasing 2 and 3 from 1-2-3-4 first links 1 to 3, then 1 to 4.
        for (std::size_t i : selected) {
            alive[i] = 0;
            next[prev[i]] = next[i];
            prev[next[i]] = prev[i];
        }
        candidates.clear();
        for (std::size_t i : selected) {
            for (std::size_t j : {prev[i], next[i]}) {
                // Links of erased vertices may point at other erased ones.
                while (j != kNone && !alive[j])
                    j = j < i ? prev[j] : next[j];
                if (j != kNone && j != 0 && j + 1 != n)
                    candidates.push_back(j);
            }
        }
        std::sort(candidates.begin(), candidates.end());
        // Two erased vertices can share a surviving neighbour, which needs one test only. The sort
        // serves unique() and also keeps the ascending order that unlinking depends on.
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    if (removedAny) {
        GeoVectorT<Point> kept;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i])
                kept.push_back(v[i]);
        v = kept;
    }
    return removedAny;
}

// ---- Feature points --------------------------------------------------------------

bool LineStringFeaturePoint::process()
{
    if (!preProcess())
        return false;
    // Must follow preProcess(), which may replace the line whose orientation is read here.
    m_side = sideFlag();
    const bool result = m_simplifyEpsilon > 0 ? featurePointsBySimplification() : featurePointsByAngle();
    // Runs after the selection because the features just recorded divide the line into the
    // stretches to be sampled.
    if ((m_processMode & kSamplePoints) != 0)
        samplePoints();
    return result;
}

bool LineStringFeaturePoint::featurePointsByAngle()
{
    const GeoVectorT<Point>& v = m_line->getPoints();
    const std::size_t n = v.size();
    // A closed line repeats its first vertex at the end, so the neighbour before v[0] is v[n - 2].
    // In the ring A B C D A that is D; v[n - 1] would be A itself.
    if (m_line->isClosed() && passesLength(v[0], v[n - 2], v[1]) && passesAngle(v[0], v[n - 2], v[1]))
        record(v[0], v[n - 2], v[1]);
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (passesLength(v[i], v[i - 1], v[i + 1]) && passesAngle(v[i], v[i - 1], v[i + 1]))
            record(v[i], v[i - 1], v[i + 1]);
    return true;
}

bool LineStringFeaturePoint::featurePointsBySimplification()
{
    GeoVectorT<Point>& v = m_line->getPoints();
    const std::size_t n = v.size();
    const bool closed = m_line->isClosed();
    Algorithm::AlgorithmVectorT<unsigned long long> kept;
    if (!closed) {
        const GeoVectorT<Point> saved = v;
        // The call gets the line itself, so the vertices are saved and put back; the indexes in
        // kept are then applied to the list they were counted on.
        cacLineBreakIndexes(m_line, m_simplifyEpsilon, 0, kept);
        m_line->getPoints() = saved;
    } else {
        std::size_t far = 1;
        double farDistance = -1;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double d = GeometryAlgorithm::cacPtDist(v[0], v[i], false);
            // A ring starts and ends at the same point, so it is cut at the vertex farthest from
            // v[0] into two open halves with distinct ends. On equal distances the later vertex
            // wins.
            if (d >= farDistance) {
                farDistance = d;
                far = i;
            }
        }
        // A ring that stays within the length limit of its start yields no features; this also
        // stops a ring whose vertices all coincide.
        if (farDistance <= m_lengthEpsilon * m_lengthEpsilon)
            return false;
        GeoVectorT<Point> firstHalf;
        GeoVectorT<Point> secondHalf;
        firstHalf.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(far) + 1);
        secondHalf.assign(v.begin() + static_cast<std::ptrdiff_t>(far), v.end());
        Algorithm::OwnedGeometry<LineString> a(Geometries::GeometryFactory::createLineString(firstHalf));
        Algorithm::OwnedGeometry<LineString> b(Geometries::GeometryFactory::createLineString(secondHalf));
        Algorithm::AlgorithmVectorT<unsigned long long> keptA, keptB;
        cacLineBreakIndexes(a.get(), m_simplifyEpsilon, 0, keptA);
        cacLineBreakIndexes(b.get(), m_simplifyEpsilon, 0, keptB);
        for (unsigned long long i : keptA)
            kept.push_back(i);
        for (unsigned long long i : keptB)
            if (!(i == 0 && !kept.empty() && kept.back() == far))
                kept.push_back(i + far);
    }
    // The start of a ring is recorded here, and the loop below skips both end indexes, so it is
    // not recorded twice. In this mode the vertices face the length test but not the angle test.
    if (closed && passesLength(v[0], v[n - 2], v[1]))
        record(v[0], v[n - 2], v[1]);
    for (unsigned long long i : kept)
        if (i > 0 && i + 1 < n && passesLength(v[i], v[i - 1], v[i + 1]))
            record(v[i], v[i - 1], v[i + 1]);
    return true;
}

// Works on the line as it was set, without the preparation that process() does. The given points
// are indexed and each vertex looks for one nearby, so a vertex is recorded at most once however
// many given points surround it, and with its own coordinates rather than theirs.
bool LineStringFeaturePoint::processFeaturePoints()
{
    if (m_line == nullptr || m_line->getPointsCount() <= 2 || m_srsFeaturePoints.empty())
        return false;
    m_side = sideFlag();
    if ((m_processMode & kMiddlePoints) != 0)
        return middlePoints();
    IndexTree given;
    for (std::size_t i = 0; i < m_srsFeaturePoints.size(); ++i)
        insertPoint(given, m_srsFeaturePoints[i], i);
    const GeoVectorT<Point>& v = m_line->getPoints();
    const std::size_t n = v.size();
    std::vector<std::size_t> found;
    auto examine = [&](std::size_t i, const Point& p, const Point& q) {
        searchBox(given, v[i], catchDistance(), found);
        if (!found.empty() && passesLength(v[i], p, q) && passesAngle(v[i], p, q))
            record(v[i], p, q);
    };
    if (m_line->isClosed())
        examine(0, v[n - 2], v[1]);
    for (std::size_t i = 1; i + 1 < n; ++i)
        examine(i, v[i - 1], v[i + 1]);
    return true;
}

// ---- Middle and sample points -------------------------------------------------------

bool LineStringFeaturePoint::middlePoints()
{
    const GeoVectorT<Point>& v = m_line->getPoints();
    const bool closed = m_line->isClosed();
    // Leaves out the repeated closing vertex of a ring; otherwise the start would be found under
    // two indexes and the modulo steps to the neighbours below would be off by one.
    const std::size_t count = closed ? v.size() - 1 : v.size();
    const double widen = catchDistance();
    IndexTree vertices;
    for (std::size_t i = 0; i < count; ++i)
        insertPoint(vertices, v[i], i);

    std::vector<std::size_t> matched;
    std::vector<std::size_t> found;
    for (const Point& given : m_srsFeaturePoints) {
        searchBox(vertices, given, widen, found);
        // A given point off the line leaves its stretches undefined.
        if (found.empty())
            return false;
        matched.push_back(found.front());
    }
    std::sort(matched.begin(), matched.end());
    // Two given points on one vertex leave a stretch without length: the
    // call fails and the caller reports it.
    if (std::adjacent_find(matched.begin(), matched.end()) != matched.end())
        return false;

    const bool side = m_side;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        // An open line has one stretch fewer than matched points. A ring also has the stretch from
        // the last match round to the first, and a single match yields the whole ring.
        if (k + 1 == matched.size() && !closed)
            break;
        const std::size_t c = matched[k];
        const std::size_t c2 = matched[(k + 1) % matched.size()];
        GeoVectorT<Point> sub;
        if (c2 > c) {
            sub.assign(v.begin() + static_cast<std::ptrdiff_t>(c), v.begin() + static_cast<std::ptrdiff_t>(c2) + 1);
        } else {
            sub.assign(v.begin() + static_cast<std::ptrdiff_t>(c), v.end());
            // Starts at the second vertex because the tail just copied already ends with the
            // repeated start. In a ring of five stored points, going from 3 to 1 gives v[3], v[4],
            // v[1].
            sub.insert(sub.end(), v.begin() + 1, v.begin() + static_cast<std::ptrdiff_t>(c2) + 1);
        }
        if (sub.size() < 2)
            continue;
        std::size_t segment = 0;
        const Point middle = pointAlong(sub, 0, sub.size() - 1, subLineLength(sub, 0, sub.size() - 1) / 2, segment);
        m_middlePoints.push_back(middle);

        double angle = 0;
        searchBox(vertices, middle, widen, found);
        // A middle point close to a vertex gets the bisector of that vertex's two segments, by the
        // same rule as bisector(). Elsewhere the angle is a right angle to the segment that was
        // hit.
        if (!found.empty()) {
            const std::size_t e = found.front();
            const Point& p = v[(e + count - 1) % count];
            const Point& q = v[(e + 1) % count];
            double alpha = GeometryAlgorithm::cacAngle(middle, p, q, kZero);
            const int turn = GeometryAlgorithm::cacLeftRightOn(p, middle, q, kZero);
            if (side) {
                if (turn == 1)
                    alpha = kTwoPi - alpha;
                angle = normalized(direction(middle, p) + alpha / 2);
            } else {
                if (turn == 2)
                    alpha = kTwoPi - alpha;
                angle = normalized(direction(middle, q) + alpha / 2);
            }
        } else {
            Point hit;
            int hitSegment = -1;
            double distance = 0;
            if (GeometryAlgorithm::hitOutline(m_line, middle, kMiddleHitTolerance, &hit, &hitSegment, &distance, false,
                                              false, true, 0) &&
                hitSegment >= 0 && static_cast<std::size_t>(hitSegment) + 1 < v.size()) {
                const std::size_t s = static_cast<std::size_t>(hitSegment);
                const double base = side ? direction(v[s + 1], v[s]) : direction(v[s], v[s + 1]);
                angle = normalized(base + kHalfPi);
            }
        }
        // Pushed for every middle point, even when no segment was hit and the angle is still 0, so
        // that the two lists keep the same length.
        m_middleAngles.push_back(angle);
    }
    return true;
}

bool LineStringFeaturePoint::samplePoints()
{
    const double step = m_sampleLength;
    // Written as a negation so that a step that is not a number is turned away along with zero and
    // negative ones.
    if (!(step > 0) || m_line == nullptr || m_line->getPointsCount() < 2)
        return false;
    const GeoVectorT<Point>& v = m_line->getPoints();
    const std::size_t n = v.size();
    if (m_resultPoints.empty() && m_line->getLength() < 2 * step)
        return true;

    // Number of result entries per feature, as record() writes them: 3 when a mode of each group
    // is set. A group of 0 must skip the loop below, which would otherwise not advance.
    const std::size_t group = ((m_processMode & (kBisector | kPlain | kMiddlePoints)) != 0 ? 1 : 0) +
                              ((m_processMode & kSegmentDirs) != 0 ? 2 : 0);
    std::vector<std::size_t> stops;
    stops.push_back(0);
    if (group > 0) {
        const double widen = catchDistance();
        // All stops are gathered before the first sample, because recordSample() appends to the
        // same result list.
        for (std::size_t r = 0; r < m_resultPoints.size(); r += group) {
            const Point feature = m_resultPoints[r];
            for (std::size_t i = 0; i < n; ++i)
                if (inBox(v[i], feature, widen)) {
                    stops.push_back(i);
                    break;
                }
        }
    }
    stops.push_back(n - 1);

    auto recordSample = [&](const Point& m, double reference) {
        if ((m_processMode & (kBisector | kPlain | kMiddlePoints)) != 0) {
            m_resultPoints.push_back(m);
            m_resultAngles.push_back((m_processMode & kBisector) != 0 ? normalized(reference + kHalfPi) : 0.0);
        }
        if ((m_processMode & kSegmentDirs) != 0) {
            m_resultPoints.push_back(m);
            m_resultAngles.push_back(normalized(reference));
            m_resultPoints.push_back(m);
            m_resultAngles.push_back(normalized(reference + kPi));
        }
    };
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        const std::size_t first = stops[k];
        const std::size_t last = stops[k + 1];
        // Skips empty stretches, such as the one that arises when the ring's start is itself a
        // feature and index 0 occurs twice.
        if (last <= first)
            continue;
        const double length = subLineLength(v, first, last);
        if (length <= 1.8 * step)
            continue;
        std::size_t segment = first;
        // With a step of 10, a stretch of up to 18 gets no sample. One of 19 gets a single sample
        // at 9.5, which takes its direction from the straight line between the ends of the
        // stretch.
        if (length < 2 * step) {
            recordSample(pointAlong(v, first, last, length / 2, segment), direction(v[first], v[last]));
            continue;
        }
        // Rounds length / step to the nearest whole number of intervals and takes one less as the
        // number of samples. For a step of 10, a length of 34 gives 2 samples about 11.3 apart and
        // 36 gives 3 samples 9 apart. The length is at least two steps here, so h is at least 1.
        const long h = static_cast<long>(length / step - 1 + 0.5);
        for (long j = 1; j <= h; ++j) {
            const Point m = pointAlong(v, first, last, length * static_cast<double>(j) / static_cast<double>(h + 1),
                                       segment);
            recordSample(m, direction(v[segment], v[segment + 1]));
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
