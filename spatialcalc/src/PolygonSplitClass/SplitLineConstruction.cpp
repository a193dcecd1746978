// Split lines of PolygonSplitClass at one junction node: flag points at
// nearby boundary corners on either side of a branch, the straight line
// between them cut back where it leaves the polygon, and the choice of the
// branches to cut for three, four and more branches.

#include <SpatialCalc/PolygonSplitClass.h>

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "SplitGeometry.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoNode.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

using Geometries::GeometryFactory;
using Geometries::LineSegment;
using namespace SplitGeometry;
// Turns the bisector records of the current node into split lines, which m_splitLines then owns.
// Each record leads to a flag point on the boundary, found by walking the ring from the record's
// segment to a change of direction. Two flag points on either side of a branch are joined, and the
// join is shortened or bent where it crosses the boundary. The three process methods choose the
// branches to cut, usually sparing the pair that runs straightest through the node. They rely on
// branches in angular order and on both segment trees being filled.
typedef GeoSpatialCaculation G;

namespace {

// A node gets no split line when two of its three records are this many
// times farther from the node than the nearest one.
const double kThreeBranchRatio = 5.0;
// Relative width difference that makes one corridor of a plus junction win.
const double kFourBranchTolerance = 0.15;

// Difference of two undirected segment orientations.
double orientationDifference(double a, double b)
{
    // A difference beyond PI is reduced by PI: orientations 0.5 and 4.0 differ by 3.5, which
    // becomes about 0.36.
    double d = std::fabs(a - b);
    if (d > ConstValue::PI)
        d -= ConstValue::PI;
    return d;
}

// The pair of branches with the largest angle at the node; the first wins
// ties, and (0, 0) stays when no angle exceeds 0.
std::pair<int, int> findMainBranchPair(const Point& node, const PolygonSplitClass::BranchLines& lines)
{
    // A real pair has i < j, so (0, 0) cannot be mistaken for one and serves as the sign that no
    // pair was found.
    std::pair<int, int> best(0, 0);
    double bestAngle = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const double angle = branchesAngle(lines[i], lines[j], node);
            if (angle > bestAngle) {
                bestAngle = angle;
                best = std::make_pair(static_cast<int>(i), static_cast<int>(j));
            }
        }
    return best;
}

// The start wins when both ends are equally far away.
Point nearerSegmentEnd(const Point& p, const LineSegment& segment)
{
    return G::PtDist(p, segment.getStart(), false) <= G::PtDist(p, segment.getEnd(), false) ? segment.getStart()
                                                                                            : segment.getEnd();
}

Geometries::GeoVectorT<Point> pointList(const Point& a, const Point& b, const Point& c)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    points.push_back(c);
    return points;
}

// Puts the records back in order around the node, so that neighbours in the list can be compared
// by branchIndex. The three-branch case needs this after its sort by distance.
void sortByBranch(PolygonSplitClass::Records& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const HalfAnglePoint& a, const HalfAnglePoint& b) { return a.branchIndex < b.branchIndex; });
}

} // namespace

// Walks the ring segment by segment from the record's segment and returns the vertex where the
// boundary turns by more than the tolerance. With firstOnly the first turn is returned; otherwise
// directly following turns are pursued and the last one counts. The none point means no turn was
// found within reach.
PolygonSplitClass::Point PolygonSplitClass::findBoundaryTurnPoint(const Geometries::GeoVectorT<Point>& ring,
                                                                  const HalfAnglePoint& record, int direction,
                                                                  double orientation, double tolerance,
                                                                  bool firstOnly) const
{
    const int n = static_cast<int>(ring.size());
    // The walk covers corners up to twice the record's distance from the node. The limit is
    // squared to match the squared distances it is compared with.
    const double radius = 2.0 * record.distance;
    const double limit = radius * radius;
    int i = record.segmentIndex;
    double running = orientation;
    bool found = false;
    Point turn = nonePoint();
    // A ring of n points has n - 1 segments, so n - 2 steps visit each of the others once without
    // returning to the starting one.
    for (int step = 0; step < n - 2; ++step) {
        // The last point of a ring repeats the first, so segments run from 0 to n - 2. With six
        // points, going forward from segment 4 leads to 0 and going back from 0 leads to 4.
        i += direction;
        if (direction > 0 && i >= n - 1)
            i = 0;
        if (direction < 0 && i < 0)
            i = n - 2;
        const Point& from = ring[i];
        const Point& to = i + 1 >= n - 1 ? ring[0] : ring[i + 1];
        // The entry is the end of the segment that the walk reaches first, which is the corner
        // shared with the segment before it.
        const Point& entry = direction > 0 ? from : to;
        if (G::PtDist(record.nodePoint, entry, false) > limit)
            break;
        const double o = G::LineOrientation(from, to);
        // With a start of 0, a tolerance of 0.3 and segments at 0.8, 1.6 and 1.7, the first two
        // are turns and the third differs from 1.6 by just 0.1, which ends the walk. The result is
        // the corner where the 1.6 segment begins; firstOnly would have given the one before it.
        if (orientationDifference(orientation, o) > tolerance && orientationDifference(running, o) > tolerance) {
            if (firstOnly)
                return entry;
            turn = entry;
            running = o;
            found = true;
        } else if (found) {
            break;
        }
    }
    return turn;
}

// Three attempts in order: the last turn on the side towards the branch, the first turn on the
// other side, then the nearer end of the record's own segment. The last attempt cannot fail, so
// the none point comes back for a missing polygon or line and for indexes that fit no ring or
// segment.
PolygonSplitClass::Point PolygonSplitClass::calFlagPt(const HalfAnglePoint& record, const LineString* line) const
{
    if (!m_sourcePolygon || !line)
        return nonePoint();
    const Geometries::LinearRing* ring = nullptr;
    if (record.ringIndex == -1)
        ring = m_sourcePolygon->getExteriorRing();
    else if (record.ringIndex >= 0
             && static_cast<std::uint64_t>(record.ringIndex) < m_sourcePolygon->getInteriorRingsCount())
        ring = m_sourcePolygon->getInteriorRing(static_cast<std::uint64_t>(record.ringIndex));
    if (!ring)
        return nonePoint();
    const Geometries::GeoVectorT<Point>& r = ring->getPoints();
    const int n = static_cast<int>(r.size());
    const int s = record.segmentIndex;
    if (n < 2 || s < 0 || s > n - 1)
        return nonePoint();
    const Point start = r[s];
    // The closing segment ends at the first point, using the same wrap as the ring walk.
    const Point end = s + 1 >= n - 1 ? r[0] : r[s + 1];
    const double o0 = G::LineOrientation(start, end);
    const Point& node = record.nodePoint;
    // Walk towards S when S lies more towards the branch than E does.
    const int direction = pointLineAngle(node, end, line) > pointLineAngle(node, start, line) ? -1 : 1;
    // If the angle to the branch is 1.2 from the end and 0.4 from the start, direction is -1 and
    // the walk goes towards lower indexes.
    Point flag = findBoundaryTurnPoint(r, record, direction, o0, m_angleTor, false);
    if (isNone(flag))
        flag = findBoundaryTurnPoint(r, record, -direction, o0, m_angleTor, true);
    if (isNone(flag))
        flag = G::PtDist(node, start, false) < G::PtDist(node, end, false) ? start : end;
    return flag;
}

// Returns each crossed segment with its crossing point, in the order of the tree search and not
// along a-b. A caller that needs them in sequence has to sort them.
std::vector<PolygonSplitClass::Crossing> PolygonSplitClass::findBoundaryCrossings(const Point& a,
                                                                                  const Point& b) const
{
    const Geometries::Envelope e = G::MakeEnvelope(a, b, 0.0);
    const double lo[2] = {e.getMinX(), e.getMinY()}, hi[2] = {e.getMaxX(), e.getMaxY()};
    std::vector<std::uint64_t> hits;
    m_boundaryIndex->searchRect(lo, hi, hits);
    const LineSegment ab(a, b);
    std::vector<Crossing> crossings;
    for (std::uint64_t id : hits) {
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(ab, m_boundarySegments[id], 0.0, 1e-10, 0);
        if (info.first.first == LineSegment::InsideSegment)
            crossings.push_back(Crossing{m_boundarySegments[id], info.second});
    }
    return crossings;
}

// Gives the straight line a-b, a bent line of three points, or null when no part qualifies. The
// crossings are taken by value because they are sorted here, and the new line belongs to the
// caller.
PolygonSplitClass::LineString* PolygonSplitClass::adjustSplitLines(const Point& a, const Point& b,
                                                                   std::vector<Crossing> crossings) const
{
    Geometries::GeoVectorT<Point> points;
    const auto crossesCenterLine = [this](const Point& p, const Point& q) {
        return countCenterLineCrossings(p, q) > 0;
    };
    // The last leg runs from m, inside, to an end of the crossed boundary
    // segment: the nearer end as a rule, but a concave boundary can put it
    // out of sight, and a leg that crosses the boundary would leave the
    // polygon. Then the other end when it can be seen, else the crossing
    // point itself, which lies on m's side of the boundary.
    const auto visibleSegmentEnd = [this](const Point& m, const Crossing& x) {
        const Point nearer = nearerSegmentEnd(m, x.segment);
        if (findBoundaryCrossings(m, nearer).empty())
            return nearer;
        // The nearer point is a copy of one of the two ends, so a comparison with zero tolerance
        // is enough to tell which.
        const Point other = Point::Equal(nearer, x.segment.getStart(), 0) ? x.segment.getEnd() : x.segment.getStart();
        if (findBoundaryCrossings(m, other).empty())
            return other;
        return x.point;
    };
    if (crossings.empty()) {
        // A segment that does not cross the boundary stays on one side of it, so its midpoint
        // decides for the whole. If the midpoint is not strictly inside, no line is made.
        if (G::PointInPolygon(G::PointCenter(a, b), m_sourcePolygon) == 1) {
            points.push_back(a);
            points.push_back(b);
        }
    } else if (crossings.size() == 1) {
        const Crossing& x = crossings[0];
        // The crossing divides a-b in two, and the part that cuts a centre line is the one worth
        // keeping. The side of a is tried first; if neither part cuts one, the result is null.
        if (crossesCenterLine(a, x.point)) {
            const Point m = G::PointCenter(a, x.point);
            points = pointList(a, m, visibleSegmentEnd(m, x));
        } else if (crossesCenterLine(b, x.point)) {
            const Point m = G::PointCenter(b, x.point);
            points = pointList(b, m, visibleSegmentEnd(m, x));
        }
    } else {
        // After this sort, neighbouring crossings bound the successive stretches of a-b, counted
        // from a.
        std::stable_sort(crossings.begin(), crossings.end(), [&a](const Crossing& p, const Crossing& q) {
            return G::PtDist(a, p.point, false) < G::PtDist(a, q.point, false);
        });
        bool made = false;
        for (std::size_t t = 0; t < crossings.size() && !made; ++t) {
            // The first crossing with a centre line between it and a marks the stretch to keep.
            // With crossings 2, 5 and 9 from a and a centre line at 4, t = 0 fails and t = 1
            // succeeds, so the stretch from 2 to 5 is used and m lies at 3.5.
            if (!crossesCenterLine(a, crossings[t].point))
                continue;
            made = true;
            if (t == 0) {
                const Point m = G::PointCenter(a, crossings[0].point);
                points = pointList(a, m, visibleSegmentEnd(m, crossings[0]));
            } else {
                const Point m = G::PointCenter(crossings[t - 1].point, crossings[t].point);
                points = pointList(visibleSegmentEnd(m, crossings[t]), m,
                                                       visibleSegmentEnd(m, crossings[t - 1]));
            }
        }
        // No centre line was met up to the last crossing, which leaves the stretch from there to
        // b. It is used without a centre line test of its own.
        if (!made) {
            const Crossing& x = crossings.back();
            const Point m = G::PointCenter(x.point, b);
            points = pointList(b, m, visibleSegmentEnd(m, x));
        }
    }
    if (points.empty())
        return nullptr;
    return GeometryFactory::createLineString(std::move(points));
}

// A missing flag point is a marker with huge coordinates, so it must be caught before it is used
// as an end of a segment.
PolygonSplitClass::LineString* PolygonSplitClass::getSingleSplitLines(const Point& a, const Point& b) const
{
    if (isNone(a) || isNone(b))
        return nullptr;
    return adjustSplitLines(a, b, findBoundaryCrossings(a, b));
}

// Takes ownership of the line. Null is ignored, so callers can pass the result of
// getSingleSplitLines straight in.
void PolygonSplitClass::appendSplitLine(LineString* line)
{
    if (line)
        m_splitLines.push_back(line);
}

// Cuts each branch outside the main pair with one line. Its callers pass as many records as
// branches, so after sorting, record k lies just after branch k and record k - 1 just before it.
// The records are a copy, which leaves the caller's order alone.
void PolygonSplitClass::getNotMainSplitLines(const BranchLines& lines, Records records,
                                             std::pair<int, int> mainPair, bool threeBranch)
{
    sortByBranch(records);
    const std::size_t n = lines.size();
    const std::size_t m = records.size();
    if (m == 0)
        return;
    for (std::size_t k = 0; k < n; ++k) {
        if (static_cast<int>(k) == mainPair.first || static_cast<int>(k) == mainPair.second)
            continue;
        const HalfAnglePoint& after = records[k % m];
        const HalfAnglePoint& before = records[(k + m - 1) % m];
        Point f1, f2;
        if (threeBranch) {
            // With three branches the flags are sought towards the neighbouring branches. For k =
            // 2 these are branch 0 with record 2 and branch 1 with record 1.
            f1 = calFlagPt(after, lines[(k + 1) % n]);
            f2 = calFlagPt(before, lines[(k + n - 1) % n]);
        } else {
            f1 = calFlagPt(after, lines[k]);
            f2 = calFlagPt(before, lines[k]);
        }
        appendSplitLine(getSingleSplitLines(f1, f2));
    }
}

// Used when some gaps have no record. A branch is cut if both gaps beside it have one, without
// regard to a main pair. With four branches and records 0, 1 and 3, branch 1 is cut between
// records 0 and 1, and branch 0 between 3 and 0.
void PolygonSplitClass::dealPtsCnNotEqualLinesCn(const BranchLines& lines, Records records)
{
    sortByBranch(records);
    const std::size_t m = records.size();
    if (m == 0)
        return;
    for (std::size_t t = 0; t + 1 < m; ++t) {
        if (records[t + 1].branchIndex != records[t].branchIndex + 1)
            continue;
        const LineString* branch = lines[records[t + 1].branchIndex];
        appendSplitLine(getSingleSplitLines(calFlagPt(records[t], branch), calFlagPt(records[t + 1], branch)));
    }
    // Closes the circle: the last gap and gap 0 flank branch 0. The records are sorted, so the
    // unsigned subtraction cannot wrap.
    if (m >= 2 && records[m - 1].branchIndex - records[0].branchIndex == lines.size() - 1) {
        const LineString* branch = lines[records[0].branchIndex];
        appendSplitLine(getSingleSplitLines(calFlagPt(records[m - 1], branch), calFlagPt(records[0], branch)));
    }
}

// Handles a junction where two corridors cross: one is kept whole and the arms of the other are
// cut off. It returns true with both lines or false with two null pointers, and needs four records
// and four valid pairs of flags.
bool PolygonSplitClass::dealNormalFourBranch(const BranchLines& lines, Records records, LineString*& first,
                                             LineString*& second) const
{
    first = nullptr;
    second = nullptr;
    sortByBranch(records);
    if (records.size() != 4 || lines.size() != 4)
        return false;
    Point f1[4], f2[4];
    for (std::size_t k = 0; k < 4; ++k) {
        // f1 comes from the gap after branch k and f2 from the gap before it, so the distance
        // between them measures the width of that arm.
        f1[k] = calFlagPt(records[k], lines[k]);
        f2[k] = calFlagPt(records[(k + 3) % 4], lines[k]);
        if (isNone(f1[k]) || isNone(f2[k]))
            return false;
    }
    double w[4];
    for (std::size_t k = 0; k < 4; ++k)
        w[k] = G::PtDist(f1[k], f2[k], true);
    // Each ratio is 1 for two equally wide arms and grows as they differ; the means compare the
    // widths of the two corridors.
    const double r02 = std::max(w[0], w[2]) / std::min(w[0], w[2]);
    const double r13 = std::max(w[1], w[3]) / std::min(w[1], w[3]);
    const double m02 = (w[0] + w[2]) / 2;
    const double m13 = (w[1] + w[3]) / 2;
    bool keep02;
    // A corridor that is both wider and more even wins outright. Otherwise width decides if the
    // lead is large enough: arms 10 and 12 against 8 and 8 give means 11 and 8, a lead of 0.375,
    // so 0-2 is kept. A mean of 8.4 against 8 leads by 0.05 and loses.
    if (m02 > m13 && r13 > r02)
        keep02 = true;
    else if (m13 > m02 && r02 > r13)
        keep02 = false;
    else if (m02 > m13)
        keep02 = m02 / m13 - 1 > kFourBranchTolerance;
    else if (m13 / m02 - 1 >= kFourBranchTolerance)
        keep02 = false;
    else
        keep02 = r13 / r02 - 1 > kFourBranchTolerance;

    // To keep corridor 0-2, the lines run along its sides: f1[0] and f2[2] lie on either side of
    // branch 1, f2[0] and f1[2] on either side of branch 3. The other case cuts branches 2 and 0
    // in the same way.
    if (keep02) {
        first = getSingleSplitLines(f1[0], f2[2]);
        second = getSingleSplitLines(f2[0], f1[2]);
    } else {
        first = getSingleSplitLines(f1[1], f2[3]);
        second = getSingleSplitLines(f2[1], f1[3]);
    }
    if (first && second)
        return true;
    // A single line would cut just one arm, so it is destroyed and the caller gets nothing to own.
    GeometryFactory::destoryGeometry(first);
    GeometryFactory::destoryGeometry(second);
    first = nullptr;
    second = nullptr;
    return false;
}

void PolygonSplitClass::processThreeBranchSplit(const BranchLines& lines, Records records)
{
    if (records.size() == 2) {
        dealPtsCnNotEqualLinesCn(lines, records);
        return;
    }
    if (records.size() != 3)
        return;
    // Sorting by distance puts the nearest record first for the ratio test; getNotMainSplitLines
    // sorts by branch again.
    std::stable_sort(records.begin(), records.end(),
                     [](const HalfAnglePoint& a, const HalfAnglePoint& b) { return a.distance < b.distance; });
    // Distances 1, 6 and 8 end here because both others exceed 5. With 1, 4 and 8 the node is
    // still split.
    if (records[2].distance > kThreeBranchRatio * records[0].distance
        && records[1].distance > kThreeBranchRatio * records[0].distance)
        return;
    getNotMainSplitLines(lines, records, findMainBranchPair(m_currentNode->getPoint(), lines), true);
}

void PolygonSplitClass::processFourBranchSplit(const BranchLines& lines, const Records& records)
{
    if (records.size() < lines.size()) {
        dealPtsCnNotEqualLinesCn(lines, records);
        return;
    }
    const std::pair<int, int> main = findMainBranchPair(m_currentNode->getPoint(), lines);
    if (main.first == 0 && main.second == 0)
        return;
    // Opposite branches differ by 2, as in (0, 2) or (1, 3). Any other pair is adjacent, including
    // (0, 3) across the wrap, and then the two remaining branches are cut one by one.
    if (std::abs(main.first - main.second) != 2) {
        getNotMainSplitLines(lines, records, main, false);
        return;
    }
    LineString* first = nullptr;
    LineString* second = nullptr;
    // On false both pointers are null and the node gets no split line.
    if (dealNormalFourBranch(lines, records, first, second)) {
        appendSplitLine(first);
        appendSplitLine(second);
    }
}

// For five branches or more with a full set of records, each branch outside the main pair is cut
// separately, so five branches give at most three lines. Without a main pair nothing is cut.
void PolygonSplitClass::processMultiBranchSplit(const BranchLines& lines, const Records& records)
{
    if (records.size() < lines.size()) {
        dealPtsCnNotEqualLinesCn(lines, records);
        return;
    }
    const std::pair<int, int> main = findMainBranchPair(m_currentNode->getPoint(), lines);
    if (main.first == 0 && main.second == 0)
        return;
    getNotMainSplitLines(lines, records, main, false);
}

} // namespace SpatialCalc
} // namespace Vel
