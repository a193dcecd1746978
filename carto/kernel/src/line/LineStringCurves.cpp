/*
 * Simplifies a line by finding its left and right bends, measuring them, grouping them in threes
 * along the line and removing or replacing those that fall below the set limits. The passes repeat
 * on a private clone until too few vertices or bends are left or a pass changes nothing; then
 * self-intersections are repaired. Without m_dealMode a pass collects vertex indexes in
 * m_deleteIndexes, with it replacement points in m_newCurvePoints, and deletePtsOnLine() applies
 * either. The collected indexes refer to the line as it was measured, so the vertices must not
 * change between measuring and applying. The clone belongs to this object until process() hands it
 * out.
 */
#include <CartoKernel/line/LineStringCurves.h>

#include <CartoKernel/repair/RingSelftwineProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// A point list with a movable gap: the points before the gap sit in `m_head`
// in order, the points after it in `m_tail` in reverse order. Editing at the
// gap costs nothing; moving the gap costs the distance moved.
class GapBuffer {
public:
    // The gap starts at the end of the list, which suits edits made from the last to the first.
    explicit GapBuffer(const LineString::PointVector& points) : m_head(points.begin(), points.end()) {}

    std::uint64_t size() const { return m_head.size() + m_tail.size(); }

    // The new point takes index `at`, and the points from there on move up by one.
    void insert(std::uint64_t at, const Point& point)
    {
        moveGap(at);
        m_tail.push_back(point);
    }

    // Removes the points [first, end).
    void erase(std::uint64_t first, std::uint64_t end)
    {
        // With the gap at `first`, the points to remove are the last ones of m_tail, so cutting
        // its end drops them without moving others. The count is clamped to what m_tail holds;
        // `end` must not be below `first`, as the difference is unsigned.
        moveGap(first);
        const std::uint64_t count = std::min<std::uint64_t>(end - first, m_tail.size());
        m_tail.resize(m_tail.size() - count);
    }

    void release(LineString::PointVector& points) const
    {
        points.clear();
        points.reserve(size());
        for (const Point& point : m_head)
            points.push_back(point);
        for (auto it = m_tail.rbegin(); it != m_tail.rend(); ++it)
            points.push_back(*it);
    }

private:
    // An `at` past the end leaves the gap behind the last point.
    void moveGap(std::uint64_t at)
    {
        while (m_head.size() > at) {
            m_tail.push_back(m_head.back());
            m_head.pop_back();
        }
        while (m_head.size() < at && !m_tail.empty()) {
            m_head.push_back(m_tail.back());
            m_tail.pop_back();
        }
    }

    std::vector<Point> m_head;
    std::vector<Point> m_tail;
};


// Consecutive vertices closer than this (squared) are one vertex.
constexpr double kDuplicateTolerance = 0.001;
// Tolerances of the self-intersection test and its repair.
constexpr double kFuzzyTolerance = 0.001;
constexpr double kIntersectionEpsilon = 1e-5;
constexpr unsigned char kSegmentMode = 4;
constexpr double kHoleRate = 0.001;
// Index of the slot of a triple.
constexpr int kFirst = 0;
constexpr int kSecond = 1;
constexpr int kThird = 2;

typedef Geometries::GeoVectorT<Point> PointVector;

// Negative where the line turns left at vertex i, positive where it turns
// right.
double cacTurnValue(const PointVector& p, std::uint64_t i)
{
    // The cross product of the steps from p[i - 1] to the next two vertices, with its sign turned:
    // (0,0), (1,0), (1,1) turns left and gives 0 * 1 - 1 * 1 = -1. The vertex needs a neighbour on
    // both sides.
    return (p[i].getY() - p[i - 1].getY()) * (p[i + 1].getX() - p[i - 1].getX()) -
           (p[i].getX() - p[i - 1].getX()) * (p[i + 1].getY() - p[i - 1].getY());
}

// The largest squared distance of an interior vertex from the line through
// the end vertices. When the ends coincide the distance to that point is
// taken, squared too, so that every height is on the scale of the squared
// height limit.
double cacMaxHeight(const PointVector& p, std::uint64_t start, std::uint64_t end)
{
    const bool closed = p[start] == p[end];
    double height = 0;
    for (std::uint64_t k = start + 1; k < end; ++k) {
        const double d = closed ? GeometryAlgorithm::cacPtDist(p[start], p[k], false)
                                : GeometryAlgorithm::cacPtDistToLine(p[start], p[end], p[k], true, false,
                                                                     GeometryAlgorithm::GeoALG_ZERO);
        height = std::max(height, d);
    }
    return height;
}

// Keeps the points whose flag is false, in order.
void compact(LineString* line, const std::vector<bool>& removed)
{
    auto& points = line->getPoints();
    std::uint64_t out = 0;
    for (std::uint64_t k = 0; k < points.size(); ++k) {
        if (!removed[k]) {
            // `out` never runs ahead of k, so a point is read before its place is overwritten.
            if (out != k)
                points[out] = points[k];
            ++out;
        }
    }
    points.resize(out);
}

// Removes duplicate vertices, then every interior vertex where the line runs
// within tolerance of a straight angle; the angles are all taken before any
// removal.
void removeStraightVertices(LineString* line, double tolerance)
{
    // Duplicates go first because a vertex that coincides with a neighbour has no defined angle;
    // the count below is therefore taken afterwards.
    GeometryAlgorithm::removeRedundancyVertex(line, true, kDuplicateTolerance);
    const std::uint64_t n = line->getPointsCount();
    if (n < 3)
        return;
    const PointVector& p = static_cast<const LineString*>(line)->getPoints();
    const double pi = Mathematics::MathT<double>::PI;
    std::vector<bool> removed(n, false);
    bool any = false;
    // The first and last vertex are never flagged, so the line keeps its ends.
    for (std::uint64_t i = 1; i + 1 < n; ++i) {
        const double angle = GeometryAlgorithm::cacAngle(p[i], p[i - 1], p[i + 1], GeometryAlgorithm::GeoALG_ZERO);
        if (std::fabs(pi - angle) < tolerance) {
            removed[i] = true;
            any = true;
        }
    }
    if (any)
        compact(line, removed);
}

// A bend found by getBands() spans at least two segments, so 0 and 0 can only be a slot that was
// never filled.
bool isEmptySlot(const LineStringCurves::BasicBend& bend)
{
    return bend.startIndex == 0 && bend.endIndex == 0;
}

} // namespace

LineStringCurves::~LineStringCurves()
{
    releaseUnhandedLine();
}

LineStringCurves* LineStringCurves::create()
{
    return new LineStringCurves();
}

void LineStringCurves::destroy(LineStringCurves*& object)
{
    delete object;
    object = nullptr;
}

void LineStringCurves::releaseUnhandedLine()
{
    // Only a line that was not returned by process() is freed; in both cases the object forgets
    // the pointer.
    if (m_sourceLine && !m_handedOut)
        GeometryFactory::destoryGeometry(m_sourceLine);
    m_sourceLine = nullptr;
    m_handedOut = false;
}

void LineStringCurves::addSourceLineString(const LineString* line)
{
    if (!line)
        return;
    // A copy already handed out is the caller's; one that is not is ours.
    releaseUnhandedLine();
    // Working on a clone leaves the caller's line unchanged.
    m_sourceLine = line->clone();
}

// Drops intermediate results only; the source line and the question of who owns it are untouched.
void LineStringCurves::reset()
{
    m_leftBasicBends.clear();
    m_rightBasicBends.clear();
    m_deleteIndexes.clear();
}

// Returns null without a source line; otherwise the result is the clone itself, edited in place,
// and the caller owns it from then on.
LineString* LineStringCurves::process()
{
    if (!m_sourceLine)
        return nullptr;
    // Three degrees in radians: a vertex with an angle of 178 degrees is dropped as straight, one
    // with 176 degrees stays.
    const double straightTolerance = Mathematics::MathT<double>::PI / 60;
    for (;;) {
        removeStraightVertices(m_sourceLine, straightTolerance);
        if (m_sourceLine->getPointsCount() < 3)
            break;
        std::vector<Bend> leftBands;
        getLeftBands(leftBands);
        // A line that bends to one side only, such as a plain arc, has nothing to alternate with
        // and is left as it is.
        if (leftBands.empty())
            break;
        std::vector<Bend> rightBands;
        getRightBands(rightBands);
        if (rightBands.empty())
            break;
        // A pass that formed no triple leaves its bends behind; each pass
        // measures afresh.
        m_leftBasicBends.clear();
        m_rightBasicBends.clear();
        getBasicBands(leftBands, m_leftBasicBends);
        getBasicBands(rightBands, m_rightBasicBends);
        std::vector<TripleBends> triples;
        getTripleBends(triples);
        // deleteBend() fills the edit lists that deletePtsOnLine() applies, so the order matters.
        // Without m_dealMode each pass that goes on has removed at least one vertex, which brings
        // the loop to an end.
        if (!deleteBend(triples) || !deletePtsOnLine())
            break;
    }
    m_deleteIndexes.clear();
    m_newCurvePoints.clear();
    dealSelfIntersection();
    // From here on neither the destructor nor addSourceLineString() frees the line, though
    // m_sourceLine still points to it.
    m_handedOut = true;
    return m_sourceLine;
}

void LineStringCurves::getLeftBands(std::vector<Bend>& bands) const
{
    getBands(bands, true);
}

void LineStringCurves::getRightBands(std::vector<Bend>& bands) const
{
    getBands(bands, false);
}

// A run of same-side turns becomes a bend from the vertex before the first turn to the vertex
// where the line turns back; straight vertices neither open nor close a run. With seven vertices
// turning left, left, right, right, left at 1 to 5, the left bends are 0-3 and 4-6 and the right
// bend is 2-5. Neighbouring bends thus share one segment.
void LineStringCurves::getBands(std::vector<Bend>& bands, bool left) const
{
    enum class State { None, InRun, AfterRun };
    const PointVector& p = static_cast<const LineString*>(m_sourceLine)->getPoints();
    const std::uint64_t n = p.size();
    if (n < 3)
        return;
    State state = State::None;
    std::uint64_t start = 0;
    for (std::uint64_t i = 1; i + 1 < n; ++i) {
        // Turning the sign for the right side lets one set of conditions serve both.
        const double value = left ? cacTurnValue(p, i) : -cacTurnValue(p, i);
        if (value < 0 && state != State::InRun) {
            start = i - 1;
            state = State::InRun;
        } else if (value > 0 && state == State::InRun) {
            bands.push_back(Bend{start, i});
            state = State::AfterRun;
        }
        // A run still open at the last interior vertex meets no turn back, so its bend ends at the
        // last vertex of the line.
        if (i == n - 2 && state == State::InRun)
            bands.push_back(Bend{start, n - 1});
    }
}

// Measures each bend as the shape closed by its chord. `order` is the bend's place within its own
// side, not along the whole line.
void LineStringCurves::getBasicBands(const std::vector<Bend>& bands, std::vector<BasicBend>& out) const
{
    const PointVector& p = static_cast<const LineString*>(m_sourceLine)->getPoints();
    for (std::uint64_t k = 0; k < bands.size(); ++k) {
        const std::uint64_t s = bands[k].startIndex;
        const std::uint64_t e = bands[k].endIndex;
        BasicBend bend;
        bend.startIndex = s;
        bend.endIndex = e;
        double twiceArea = 0;
        for (std::uint64_t i = s; i < e; ++i) {
            bend.length += GeometryAlgorithm::cacPtDist(p[i], p[i + 1], true);
            // Shoelace sum over the bend: for (0,0), (1,1), (2,0) the terms are 0 and -2, the
            // closing term is 0, and half the absolute sum is 1. The absolute value makes left and
            // right bends comparable.
            twiceArea += p[i].getX() * p[i + 1].getY() - p[i + 1].getX() * p[i].getY();
        }
        // The term of the chord from the last vertex back to the first; without it the area would
        // depend on where the origin lies.
        twiceArea += p[e].getX() * p[s].getY() - p[s].getX() * p[e].getY();
        bend.area = std::fabs(twiceArea) / 2;
        // Taken in the squared form, like the height, while the lengths above are plain distances
        // because squares cannot be added up to a path length.
        bend.chordLength = GeometryAlgorithm::cacPtDist(p[s], p[e], false);
        bend.height = cacMaxHeight(p, s, e);
        bend.order = k;
        out.push_back(bend);
    }
}

// Merges the two sides back into line order and cuts the sequence into threes. With four left and
// three right bends, left first, the triples are L0 R0 L1, then R1 L2 R2, and L3 is left over in a
// triple with two unfilled slots. Fewer than three bends in all give no triple, which ends the
// loop in process().
void LineStringCurves::getTripleBends(std::vector<TripleBends>& out)
{
    if (m_leftBasicBends.empty() || m_rightBasicBends.empty())
        return;
    const std::uint64_t total = m_leftBasicBends.size() + m_rightBasicBends.size();
    const std::uint64_t tripleCount = total / 3;
    if (tripleCount == 0)
        return;
    // The bends alternate along the line, starting with the side whose first
    // bend starts the line.
    const bool leftFirst = m_leftBasicBends.front().startIndex == 0;
    const std::vector<BasicBend>& firstSide = leftFirst ? m_leftBasicBends : m_rightBasicBends;
    const std::vector<BasicBend>& otherSide = leftFirst ? m_rightBasicBends : m_leftBasicBends;
    // Even positions come from the first side and odd ones from the other, at half the position:
    // position 3 is index 1 of the other side. A position past its side leaves the slot unfilled.
    auto atPosition = [&](std::uint64_t position, BasicBend& slot) {
        const std::vector<BasicBend>& side = position % 2 == 0 ? firstSide : otherSide;
        const std::uint64_t index = position / 2;
        if (index < side.size())
            slot = side[index];
    };
    for (std::uint64_t t = 0; t < tripleCount; ++t) {
        TripleBends triple;
        for (int slot = kFirst; slot <= kThird; ++slot)
            atPosition(3 * t + static_cast<std::uint64_t>(slot), triple.bends[slot]);
        out.push_back(triple);
    }
    const std::uint64_t remaining = total - 3 * tripleCount;
    if (remaining > 0) {
        // The parity of the first position not yet used tells which side comes next. At most two
        // bends remain, one per side, so each is the last of its side.
        const bool nextIsFirst = (3 * tripleCount) % 2 == 0;
        const std::vector<BasicBend>& nextSide = nextIsFirst ? firstSide : otherSide;
        const std::vector<BasicBend>& laterSide = nextIsFirst ? otherSide : firstSide;
        TripleBends triple;
        triple.bends[kFirst] = nextSide.back();
        if (remaining == 2)
            triple.bends[kSecond] = laterSide.back();
        out.push_back(triple);
    }
    // The triples hold copies, so the side lists can go.
    m_leftBasicBends.clear();
    m_rightBasicBends.clear();
}

void LineStringCurves::judgeBendByEpsilon(BasicBend& bend) const
{
    // An unfilled slot must not be judged: its zero measures would lie below every positive limit.
    if (isEmptySlot(bend))
        return;
    const double pairs[4][2] = {{bend.chordLength, m_widthEpsilon},
                                {bend.area, m_areaEpsilon},
                                {bend.height, m_heightEpsilon},
                                {bend.length, m_lengthEpsilon}};
    bool any = false;
    bool all = true;
    for (const auto& pair : pairs) {
        const double measure = pair[0];
        const double limit = pair[1];
        // A limit of zero or less is switched off and counts neither for nor against the bend.
        if (limit <= 0)
            continue;
        // The comparison is strict: a measure equal to its limit does not count as small.
        if (limit > measure)
            any = true;
        else
            all = false;
    }
    if (m_anyOneCondition ? any : all)
        bend.isDeleted = 1;
}

// Marks the bends of each triple and chooses the edit by the number marked. True means that a bend
// was marked, not that an edit was recorded: in m_dealMode a bend with one interior vertex may be
// marked and yet add nothing, and then deletePtsOnLine() reports false.
bool LineStringCurves::deleteBend(std::vector<TripleBends>& triples)
{
    bool changed = false;
    for (TripleBends& triple : triples) {
        BasicBend& b1 = triple.bends[kFirst];
        BasicBend& b2 = triple.bends[kSecond];
        BasicBend& b3 = triple.bends[kThird];
        judgeBendByEpsilon(b1);
        judgeBendByEpsilon(b2);
        judgeBendByEpsilon(b3);
        // Each flag is 0 or 1, so the sum is the number of marked bends.
        const std::uint64_t marked = b1.isDeleted + b2.isDeleted + b3.isDeleted;
        if (marked == 0)
            continue;
        changed = true;
        if (marked == 1)
            deleteSingleBend(b1.isDeleted ? b1 : (b2.isDeleted ? b2 : b3));
        else if (marked == 2)
            dealTwoBends(b1, b2, b3);
        else
            dealThreeBends(b1, b2, b3);
    }
    return changed;
}

void LineStringCurves::deleteSingleBend(const BasicBend& bend)
{
    if (m_dealMode) {
        getNewPtOnCurve(bend.startIndex, bend.endIndex);
        return;
    }
    // The end vertices stay, since the rest of the line joins there: bend 2-5 loses 3 and 4.
    for (std::uint64_t k = bend.startIndex + 1; k < bend.endIndex; ++k)
        m_deleteIndexes.push_back(k);
}

void LineStringCurves::dealTwoBends(const BasicBend& b1, const BasicBend& b2, const BasicBend& b3)
{
    // The outer bends are not neighbours, so each is handled by itself.
    if (b1.isDeleted && b3.isDeleted) {
        deleteSingleBend(b1);
        deleteSingleBend(b3);
        return;
    }
    // Two neighbours: b1 and b2, or b2 and b3.
    const BasicBend& front = b1.isDeleted ? b1 : b2;
    const BasicBend& back = b1.isDeleted ? b2 : b3;
    if (m_dealMode) {
        // One new point replaces everything between the outer ends of the pair.
        addJointPoint(front.startIndex, back.endIndex);
        return;
    }
    // On equal areas the later bend of the pair goes.
    deleteSingleBend(front.area < back.area ? front : back);
}

// With areas 2, 5, 2 the middle bend stays, since 5 > 4, and both outer ones go; with 2, 3, 2 only
// the middle one goes. What stays is measured again in the next pass.
void LineStringCurves::dealThreeBends(const BasicBend& b1, const BasicBend& b2, const BasicBend& b3)
{
    if (m_dealMode) {
        addJointPoint(b1.startIndex, b3.endIndex);
        return;
    }
    // A dominant middle bend (larger than the two outer ones together) is
    // kept and the outer ones go; otherwise the middle one goes.
    if (b2.area >= b1.area && b2.area >= b3.area && b2.area > b1.area + b3.area) {
        deleteSingleBend(b1);
        deleteSingleBend(b3);
    } else {
        deleteSingleBend(b2);
    }
}

// Replaces part of a bend by the foot of a perpendicular dropped from one of its ends onto a later
// or earlier segment. A bend with a single interior vertex is left alone, and when neither
// direction finds a foot the whole bend is cut to one joint point.
void LineStringCurves::getNewPtOnCurve(std::uint64_t s, std::uint64_t e)
{
    if (e <= s + 2)
        return;
    const PointVector& p = static_cast<const LineString*>(m_sourceLine)->getPoints();
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    NewCurvePoint record;
    Point foot;
    auto removeRange = [&record](std::uint64_t first, std::uint64_t last) {
        for (std::uint64_t k = first; k <= last; ++k)
            record.removeIndexes.push_back(k);
    };
    // Forward: the first later segment that the perpendicular from the start
    // vertex meets.
    for (std::uint64_t k = s + 3; k <= e; ++k) {
        GeometryAlgorithm::cacPrjPoint2Line(p[k - 1], p[k], p[s], foot, zero);
        if (GeometryAlgorithm::cacPointLeftRightOnLine(p[k - 1], p[k], foot, zero) == 3) {
            record.insertIndex = k;
            record.point = foot;
            removeRange(s + 1, k - 1);
            m_newCurvePoints.push_back(record);
            return;
        }
    }
    // Backward: the same from the end vertex.
    for (std::uint64_t i = e - 2; i >= s + 1; --i) {
        GeometryAlgorithm::cacPrjPoint2Line(p[i], p[i - 1], p[e], foot, zero);
        if (GeometryAlgorithm::cacPointLeftRightOnLine(p[i], p[i - 1], foot, zero) == 3) {
            // Here the insertion index is also the first removed one; deletePtsOnLine() moves it
            // behind the removed range, so the foot ends up between i - 1 and e.
            record.insertIndex = i;
            record.point = foot;
            removeRange(i, e - 1);
            m_newCurvePoints.push_back(record);
            return;
        }
    }
    addJointPoint(s, e);
}

// Replaces all vertices between a and e by the foot of the perpendicular from a onto the line
// through the last segment. For (0,0), (1,3), (4,2), (4,-1) the foot is (4,0), and the result is
// (0,0), (4,0), (4,-1). With nothing between a and e no record is made.
void LineStringCurves::addJointPoint(std::uint64_t a, std::uint64_t e)
{
    if (e <= a + 1)
        return;
    const PointVector& p = static_cast<const LineString*>(m_sourceLine)->getPoints();
    NewCurvePoint record;
    GeometryAlgorithm::cacPrjPoint2Line(p[e - 1], p[e], p[a], record.point, GeometryAlgorithm::GeoALG_ZERO);
    record.insertIndex = e;
    for (std::uint64_t k = a + 1; k < e; ++k)
        record.removeIndexes.push_back(k);
    m_newCurvePoints.push_back(record);
}

// Applies the edits collected in this pass and empties the list used; false means there was
// nothing to apply.
bool LineStringCurves::deletePtsOnLine()
{
    if (!m_dealMode) {
        if (m_deleteIndexes.empty())
            return false;
        const std::uint64_t n = m_sourceLine->getPointsCount();
        // All indexes refer to the line before any removal, so they are turned into flags first
        // and the points are moved once.
        std::vector<bool> removed(n, false);
        for (std::uint64_t index : m_deleteIndexes) {
            if (index < n)
                removed[index] = true;
        }
        compact(m_sourceLine, removed);
        m_deleteIndexes.clear();
        return true;
    }
    if (m_newCurvePoints.empty())
        return false;
    // The records are applied from the last to the first, so the edits walk
    // the line backwards: a gap buffer keeps each insertion and removal local
    // and the whole pass linear in the vertices.
    GapBuffer points(m_sourceLine->getPoints());
    // Going backwards also keeps the indexes of the earlier records valid, since each edit lies
    // behind them.
    for (std::uint64_t r = m_newCurvePoints.size(); r-- > 0;) {
        NewCurvePoint& record = m_newCurvePoints[r];
        std::vector<std::uint64_t>& removal = record.removeIndexes;
        // A record can lose its only removal to the adjustment made below for its successor; it is
        // then dropped together with its new point.
        if (removal.empty())
            continue;
        std::uint64_t insertAt = record.insertIndex;
        if (r > 0) {
            NewCurvePoint& previous = m_newCurvePoints[r - 1];
            // When both records aim at the same place, this point goes behind its own removed
            // range so that the two keep their order along the line.
            if (previous.insertIndex == insertAt) {
                insertAt = removal.back() + 1;
            } else if (!previous.removeIndexes.empty() && removal.front() == previous.removeIndexes.back() + 1) {
                // Two removed ranges that touch would erase the vertex at which the bends meet.
                // The earlier record gives up its last removal: with ranges 1-2 and 3-4, vertex 2
                // stays between the two new points.
                previous.removeIndexes.pop_back();
                --previous.insertIndex;
            }
        }
        // Inserting in front of the range would shift the vertices to be removed by one; behind
        // it, their indexes still hold.
        if (insertAt == removal.front())
            insertAt = removal.back() + 1;
        if (insertAt > points.size())
            continue;
        points.insert(insertAt, record.point);
        const std::uint64_t first = removal.front();
        const std::uint64_t last = removal.back();
        // An unbroken range in front of the new point goes in one step; otherwise the vertices go
        // one by one from the highest index, so the lower ones stay valid.
        if (last < insertAt && last - first + 1 == removal.size()) {
            points.erase(first, last + 1);
        } else {
            for (std::uint64_t k = removal.size(); k-- > 0;) {
                if (removal[k] < points.size())
                    points.erase(removal[k], removal[k] + 1);
            }
        }
    }
    points.release(m_sourceLine->getPoints());
    m_newCurvePoints.clear();
    return true;
}

// Repairs crossings by replacing the points inside m_sourceLine, so the pointer that process()
// returns stays the same. When no usable repair is found the line is left as it is.
void LineStringCurves::dealSelfIntersection()
{
    if (m_sourceLine->getPointsCount() < 3 ||
        !GeometryAlgorithm::isLineStringSelfIntersect(m_sourceLine, kFuzzyTolerance, kIntersectionEpsilon,
                                                      kSegmentMode, GeometryAlgorithm::GeoALG_ZERO))
        return;
    // A closed line is treated as a ring and split into polygons, of which only the exterior ring
    // of the largest is kept; smaller loops and holes disappear.
    if (m_sourceLine->isClosed()) {
        RingSelftwineProcessor processor;
        processor.setSourceRing(m_sourceLine);
        processor.setFuzzyTolerance(kFuzzyTolerance);
        processor.setIntersectionEpsilon(kIntersectionEpsilon);
        processor.setRedundancyVertexTolerance(kFuzzyTolerance);
        processor.setHoleRate(kHoleRate);
        if (!processor.isSelftwine())
            return;
        processor.dealRingSelftwine();
        const Geometries::Polygon* largest = nullptr;
        // Starting below zero lets a polygon of zero area be chosen when there is no larger one.
        double largestArea = -1;
        for (const Geometries::Polygon* polygon : processor.getResultPolygons()) {
            const double area = polygon->getAera();
            if (polygon->getExteriorRing() && area > largestArea) {
                largest = polygon;
                largestArea = area;
            }
        }
        if (largest)
            m_sourceLine->getPoints() = largest->getExteriorRing()->getPoints();
        return;
    }
    // An open line is repaired into a separate line, whose points are copied only if at least two
    // remain; it is freed here either way.
    LineString* repaired = GeometryAlgorithm::removeLineSelfIntersection(m_sourceLine, kFuzzyTolerance,
                                                                         kIntersectionEpsilon);
    if (repaired) {
        if (repaired->getPointsCount() >= 2)
            m_sourceLine->getPoints() = static_cast<const LineString*>(repaired)->getPoints();
        GeometryFactory::destoryGeometry(repaired);
    }
}

} // namespace CartoKernel
} // namespace Vel
