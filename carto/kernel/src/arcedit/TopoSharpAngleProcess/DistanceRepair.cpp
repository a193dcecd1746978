// The distance repair of one sharp pair: where the other arc O parts from
// the standard arc S (its last vertex, seen from the shared node, that lies
// within the distance epsilon of S), O is cut back to S, and the piece of S
// between the node and the cut becomes a new arc with O's identity.

#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>
#include <Geometries/GeometryDestroyer.h>

#include "ArcSegmentCrossings.h"
#include "StandardLineCut.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
typedef Geometries::GeoVectorT<Point> Points;

namespace {

double halfPi()
{
    return Mathematics::MathT<double>::PI_HALF;
}
// Half length of the perpendicular that decides on which side of the
// other arc's middle two cuts fall.
const double kSideLineLength = 100.0;

using GeometryRelease = Geometries::GeometryDestroyer;
typedef std::unique_ptr<Geometries::Geometry, GeometryRelease> GeometryPtr;

// Left squared so that comparing distances needs no square root; callers compare it with a squared
// epsilon.
double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// Where a vertex meets the standard line: a projection onto segment
// `index`, or standard vertex `index` itself.
struct Location {
    bool found = false;
    // For a projection the point lies between S[index] and S[index + 1]; for a vertex it is
    // S[index]. In both cases a split goes after S[index]. It stays -1 when nothing was found.
    long index = -1;
    Point point = Point(0.0, 0.0);
};

// The segments of the standard line in an R-tree, built once for the line
// and asked for every vertex of the other line.
class StandardLineIndex {
public:
    // The line is kept by reference and must outlive the index. A line of fewer than two points
    // gives an empty tree, and locate then finds nothing.
    StandardLineIndex(const Points& line, double epsilon) : m_line(line), m_epsilon(epsilon)
    {
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const double min[2] = {std::min(line[k].getX(), line[k + 1].getX()),
                                   std::min(line[k].getY(), line[k + 1].getY())};
            const double max[2] = {std::max(line[k].getX(), line[k + 1].getX()),
                                   std::max(line[k].getY(), line[k + 1].getY())};
            m_tree.insertRect(min, max, static_cast<std::uint64_t>(k));
        }
    }

    // The nearest projection within epsilon (strictly), else the nearest
    // segment end within epsilon; segments in line order, ties to the first.
    Location locate(const Point& v)
    {
        Location location;
        // The square around v is wider than the circle of radius epsilon, so a hit is only a
        // candidate. With epsilon 5 the limit is 25: a foot at offset (3, 3) has 18 and counts,
        // one at (4, 4) has 32 and does not.
        const double min[2] = {v.getX() - m_epsilon, v.getY() - m_epsilon};
        const double max[2] = {v.getX() + m_epsilon, v.getY() + m_epsilon};
        std::vector<std::uint64_t> hits = m_tree.searchRect(min, max);
        if (hits.empty())
            return location;
        // Segment numbers are sorted because the strict comparison with best below keeps the first
        // of equal distances, and first has to mean first along the line.
        std::sort(hits.begin(), hits.end());
        const double limit = m_epsilon * m_epsilon;
        double best = std::numeric_limits<double>::infinity();
        for (std::uint64_t hit : hits) {
            const std::size_t k = static_cast<std::size_t>(hit);
            // A vertex that coincides with a standard vertex is taken at once under that vertex's
            // own index. Without this, the end of segment k would be reported as a projection with
            // index k instead of k + 1.
            if (v == m_line[k])
                return at(static_cast<long>(k), m_line[k]);
            if (v == m_line[k + 1])
                return at(static_cast<long>(k + 1), m_line[k + 1]);
            Point foot(0.0, 0.0);
            GeometryAlgorithm::cacPrjPoint2Line(m_line[k], m_line[k + 1], v, foot, GeometryAlgorithm::GeoALG_ZERO);
            // The foot is computed for the segment's line and may fall beyond its ends. Only
            // result 3, taken here as lying on the segment, lets it count.
            if (GeometryAlgorithm::cacLeftRightOn(m_line[k], m_line[k + 1], foot, GeometryAlgorithm::GeoALG_ZERO) != 3)
                continue;
            const double d = squaredDistance(v, foot);
            if (d < limit && d < best) {
                best = d;
                location = at(static_cast<long>(k), foot);
            }
        }
        if (location.found)
            return location;
        std::vector<std::size_t> ends;
        // Reached only when no projection was accepted, so best is still infinity. Neighbouring
        // segments share an end: hits 2 and 3 give 2, 3, 3, 4, and after sorting and unique 2, 3,
        // 4.
        for (std::uint64_t hit : hits) {
            ends.push_back(static_cast<std::size_t>(hit));
            ends.push_back(static_cast<std::size_t>(hit) + 1);
        }
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        for (std::size_t k : ends) {
            const double d = squaredDistance(v, m_line[k]);
            // The limit itself is allowed here, unlike for projections: with epsilon 5, a segment
            // end exactly 5 away is still a location.
            if (d <= limit && d < best) {
                best = d;
                location = at(static_cast<long>(k), m_line[k]);
            }
        }
        return location;
    }

private:
    static Location at(long index, const Point& point)
    {
        Location location;
        location.found = true;
        location.index = index;
        location.point = point;
        return location;
    }

    const Points& m_line;
    double m_epsilon;
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> m_tree;
};

// A place where the other line is to be cut back to the standard line.
struct Cut {
    // Index of the vertex of the other line where it is cut. The scan covers interior vertices
    // only, so a found cut has a value from 1 to n - 2, and -1 marks no cut.
    long other = -1;
    long standard = -1;
    Point point = Point(0.0, 0.0);
    bool found() const { return other >= 0; }
};

enum class FromEnd { Start, End };

// The cut search from one end of the other line (see searchFrom).
class CutSearch {
public:
    // Both lines' data are held by reference and must outlive the search. One CutSearch serves the
    // searches from both ends, so they share the located vertices.
    CutSearch(const Points& other, StandardLineIndex& standard, std::size_t standardCount)
        : m_other(other), m_standard(standard), m_standardCount(standardCount), m_locations(other.size()),
          m_located(other.size(), false)
    {
    }

    // Locates a vertex on first request and remembers the result, including a negative one. The
    // returned reference stays valid because m_locations keeps the size it was given at
    // construction.
    const Location& locationOf(std::size_t vertex)
    {
        if (!m_located[vertex]) {
            m_locations[vertex] = m_standard.locate(m_other[vertex]);
            m_located[vertex] = true;
        }
        return m_locations[vertex];
    }

    // The interior vertices are scanned from the far end towards the end in
    // question; the first with a location is the cut. Each test then moves
    // the scan on past the cuts it rejects: the turn test (the line turns
    // back towards the standard line there), the half test (only for arcs
    // sharing both nodes, halfCode 5 or 6: the cut lies in the far half of
    // the standard line) and the heading test (the offset at the cut points
    // against the line's first direction).
    Cut search(FromEnd from, char halfCode)
    {
        const long n = static_cast<long>(m_other.size());
        // From Start the scan begins at n - 2 and runs down to 1, from End it begins at 1 and runs
        // up. The first hit is therefore the vertex furthest from the node that still lies near S,
        // which makes the replaced stretch as long as possible.
        Cut cut = scan(from, from == FromEnd::Start ? n - 2 : 1);
        while (cut.found() && turnRejects(from, cut))
            cut = scan(from, next(from, cut));
        // The three tests run as separate passes. A later pass goes on from where the one before
        // stopped, and a cut it moves to is not put through the earlier tests again, so their
        // order affects the result. Each rejection moves the scan by one vertex, which guarantees
        // an end.
        if (halfCode != 0)
            while (cut.found() && halfRejects(from, halfCode, cut))
                cut = scan(from, next(from, cut));
        while (cut.found() && headingRejects(from, cut))
            cut = scan(from, next(from, cut));
        return cut;
    }

private:
    static long next(FromEnd from, const Cut& cut) { return from == FromEnd::Start ? cut.other - 1 : cut.other + 1; }

    Cut scan(FromEnd from, long first)
    {
        const long n = static_cast<long>(m_other.size());
        const long step = from == FromEnd::Start ? -1 : 1;
        // The two end vertices are left out because they are the nodes of the arc. Running off
        // either side returns an empty cut, which ends the loops in search.
        for (long b = first; b >= 1 && b <= n - 2; b += step) {
            const Location& location = locationOf(static_cast<std::size_t>(b));
            if (location.found) {
                Cut cut;
                cut.other = b;
                cut.standard = location.index;
                cut.point = location.point;
                return cut;
            }
        }
        return Cut();
    }

    // Measures the angle at O[b] between the way to the cut point and the way on, away from the
    // node. With O[b] at (0, 0) and the cut at (0, -1), going on to (1, -1) gives 45 degrees and
    // is rejected, while (1, 1) gives 135 degrees and is kept.
    bool turnRejects(FromEnd from, const Cut& cut) const
    {
        const std::size_t b = static_cast<std::size_t>(cut.other);
        const Point& onward = from == FromEnd::Start ? m_other[b + 1] : m_other[b - 1];
        return GeometryAlgorithm::cacAngle(m_other[b], cut.point, onward, GeometryAlgorithm::GeoALG_ZERO) < halfPi();
    }

    bool halfRejects(FromEnd from, char code, const Cut& cut) const
    {
        const double m = static_cast<double>(m_standardCount);
        const double i = static_cast<double>(cut.standard);
        // True when the node in question is at the start of S, so that the distance from it grows
        // with the index. That holds for the same direction searched from Start and for the
        // reverse direction searched from End.
        const bool towardsEnd = (code == TopoSharpAngleProcess::CommonNode_BothSame) == (from == FromEnd::Start);
        // With m = 10 and the node at the start of S, index 6 gives 0.6 and is rejected, while
        // index 5 gives exactly 0.5 and stays. From the other end index 4 gives 0.6 and is
        // rejected. This keeps each cut in the half of S next to its own node.
        return (towardsEnd ? i / m : (m - i) / m) > 0.5;
    }

    bool headingRejects(FromEnd from, const Cut& cut) const
    {
        const std::size_t n = m_other.size();
        const std::size_t b = static_cast<std::size_t>(cut.other);
        // The pair runs from the vertex next to the node back to the node itself, and is set
        // against the pair from O[b] to the cut point. An angle above a right angle means the two
        // steps back to S point in different directions.
        const Point& head = from == FromEnd::Start ? m_other[1] : m_other[n - 2];
        const Point& tail = from == FromEnd::Start ? m_other[0] : m_other[n - 1];
        return GeometryAlgorithm::cacAngle(head, tail, m_other[b], cut.point, GeometryAlgorithm::GeoALG_ZERO) >
               halfPi();
    }

    const Points& m_other;
    StandardLineIndex& m_standard;
    std::size_t m_standardCount;
    std::vector<Location> m_locations;
    std::vector<bool> m_located;
};

// Copies the points from first to last, both included. A last index beyond the line is cut short
// at its final point.
Points range(const Points& line, std::size_t first, std::size_t last)
{
    Points points;
    for (std::size_t i = first; i <= last && i < line.size(); ++i)
        points.push_back(line[i]);
    return points;
}

// P, O[b], ..., O[n-1].
Points trimAtStart(const Points& other, const Cut& cut)
{
    Points points;
    points.push_back(cut.point);
    for (std::size_t i = static_cast<std::size_t>(cut.other); i < other.size(); ++i)
        points.push_back(other[i]);
    return points;
}

// O[0], ..., O[b], P.
Points trimAtEnd(const Points& other, const Cut& cut)
{
    Points points = range(other, 0, static_cast<std::size_t>(cut.other));
    points.push_back(cut.point);
    return points;
}

// S[0], ..., S[k], P and P, S[k+1], ..., S[last].
void splitAt(const Points& standard, const Cut& cut, Points& first, Points& second)
{
    // With five points in S and a cut on segment 1, first is S[0], S[1], P and second is P, S[2],
    // S[3], S[4]. P goes into both, so the two lines meet exactly. If k is the last index, second
    // holds P alone and is no line.
    const std::size_t k = static_cast<std::size_t>(cut.standard);
    first = range(standard, 0, k);
    first.push_back(cut.point);
    second = Points();
    second.push_back(cut.point);
    for (std::size_t i = k + 1; i < standard.size(); ++i)
        second.push_back(standard[i]);
}

// Flattens nested collections into a list of lines. Points and other types are passed over, since
// an intersection can also leave mere touching points. The pointers belong to the geometry passed
// in and are valid only as long as it lives.
void collectLines(const Geometries::Geometry* geometry, std::vector<const LineString*>& lines)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        lines.push_back(static_cast<const LineString*>(geometry));
        break;
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            collectLines(collection->getGeometry(i), lines);
        break;
    }
    default:
        break;
    }
}

// The edits one unit makes, applied together once the unit is decided.
struct Repair {
    // The flags tell an unchanged line from a new one, so an arc without a decision keeps its line
    // and its index entries.
    bool otherChanged = false;
    Points other;
    bool standardChanged = false;
    Points standard;
    std::vector<Points> newLines;
};

} // namespace

bool SharpAngle::cutAtPieceEnds(const LineString* line, Point start, Point end, double tolerance, Points& head,
                                Points& middle, Points& tail)
{
    if (line == nullptr)
        return false;
    int t = -1;
    int u = -1;
    Point hit(0.0, 0.0);
    // Only the segment numbers t and u are used from the hits. The cut points are the piece's own
    // ends, not the hit points, so that both arcs carry identical coordinates where they meet.
    if (!GeometryAlgorithm::hitOutline(line, start, tolerance, &hit, &t, nullptr, false, false, false,
                                       GeometryAlgorithm::GeoALG_ZERO) ||
        !GeometryAlgorithm::hitOutline(line, end, tolerance, &hit, &u, nullptr, false, false, false,
                                       GeometryAlgorithm::GeoALG_ZERO))
        return false;
    // The piece may run against the line. Swapping the segment numbers and the ends together keeps
    // each end with its segment; start and end are by-value parameters, so the caller's points do
    // not change.
    if (t > u) {
        std::swap(t, u);
        std::swap(start, end);
    }
    const Points& points = line->getPoints();
    // With six points, t = 1 and u = 3, head is points 0, 1, start; middle is start, 2, 3, end;
    // and tail is end, 4, 5. When t equals u the middle consists of the two ends alone.
    head = range(points, 0, static_cast<std::size_t>(t));
    head.push_back(start);
    middle = Points();
    middle.push_back(start);
    for (std::size_t i = static_cast<std::size_t>(t) + 1; i <= static_cast<std::size_t>(u); ++i)
        middle.push_back(points[i]);
    middle.push_back(end);
    tail = Points();
    tail.push_back(end);
    for (std::size_t i = static_cast<std::size_t>(u) + 1; i < points.size(); ++i)
        tail.push_back(points[i]);
    return true;
}

// Reduces a planned line that crosses an arc to its single stretch inside the face shared by the
// other arc and the crossed one. False means that the planned line is to be used whole, either
// because nothing crosses or because no single stretch could be chosen. In the second case crossed
// is already set, so callers may rely on it only after true.
bool TopoSharpAngleProcess::findCrossingPiece(const Points& polyline, TopoArc* other, ArcSegmentCrossings& crossings,
                                              Points& piece, TopoArc*& crossed)
{
    const double fuzzy = m_topology->getFuzzyTolerance();
    // The other arc itself is skipped, because the planned line follows its old line and would
    // meet it along the way.
    crossed = crossings.firstCrossing(polyline, other, fuzzy, m_topology->getIntersectionEpsilon());
    if (crossed == nullptr)
        return false;
    if (!crossed->getCommonFIDs().empty())
        m_messages.push_back("not empty! wrong arc!");
    Algorithm::NetPolygon* face = nullptr;
    // The face must border both arcs. The left one is tried first, and the right one only if the
    // left does not contain the crossed arc.
    if (other->getLeftPolygon() != nullptr && other->getLeftPolygon()->containArc(crossed))
        face = other->getLeftPolygon();
    else if (other->getRightPolygon() != nullptr && other->getRightPolygon()->containArc(crossed))
        face = other->getRightPolygon();
    const Geometries::Polygon* polygon = face != nullptr ? face->getPolygon() : nullptr;
    if (polygon == nullptr)
        return false;

    GeometryPtr line(GeometryFactory::createLineString(polyline));
    // Clipping can give several lines, including ones that merely follow the boundary. The test of
    // each line's middle point below keeps those that really run through the interior.
    GeometryPtr clipped(GeosBridge::GeometryAlgo::intersection(polygon, line.get()));
    std::vector<const LineString*> lines;
    collectLines(clipped.get(), lines);
    const LineString* inside = nullptr;
    int count = 0;
    for (const LineString* candidate : lines) {
        const Point middle = GeometryAlgorithm::cacPointOnLineString(candidate, 0.5, GeometryAlgorithm::GeoALG_ZERO);
        GeometryPtr probe(GeometryFactory::createPoint(middle));
        if (GeosBridge::GeometryAlgo::contains(polygon, probe.get())) {
            inside = candidate;
            ++count;
        }
    }
    // With none or several stretches there is no clear choice. A message such as "interLines count
    // is 2." is recorded and the caller falls back to the planned line.
    if (count != 1) {
        char text[64];
        std::snprintf(text, sizeof text, "interLines count is %d.", count);
        m_messages.push_back(text);
        return false;
    }
    // Copied here because inside points into clipped, which is released on return.
    piece = inside->getPoints();
    return true;
}

void TopoSharpAngleProcess::processByDistance(TopoArc* standard, TopoArc* other, char code,
                                              std::vector<TopoArc*>& newArcs, ArcSegmentCrossings& crossings)
{
    // Decides the new lines of both arcs first and writes them only at the end, so an early return
    // leaves both arcs untouched. The code says which ends of S and O share a node, S named first.
    // New arcs go to newArcs and are neither put into the topology nor into the crossing index
    // here.
    if (code == CommonNode_None || standard->getLineString() == nullptr || other->getLineString() == nullptr)
        return;
    // Read anew for each pair, because an earlier repair in the same run may already have replaced
    // either line.
    const Points ls = standard->getLineString()->getPoints();
    const Points lo = other->getLineString()->getPoints();
    const std::size_t n = lo.size();
    const std::size_t m = ls.size();
    if (n < 3 || m < 2)
        return; // no interior vertex to cut at, or no standard line left

    StandardLineIndex index(ls, m_distanceEpsilon);
    CutSearch search(lo, index, m);
    Repair repair;
    Points first;
    Points second;

    // A single cut from one end: O is trimmed there, and the piece of S on
    // the node's side becomes O's.
    auto applySingle = [&](const Cut& cut, FromEnd from, bool newIsFirst) {
        // For StartStart with a cut at O[2] on segment 1 of a five-point S, O becomes P, O[2] and
        // onwards, the new line is S[0], S[1], P, and S keeps P, S[2], S[3], S[4].
        repair.otherChanged = true;
        repair.other = from == FromEnd::Start ? trimAtStart(lo, cut) : trimAtEnd(lo, cut);
        splitAt(ls, cut, first, second);
        repair.standardChanged = true;
        repair.standard = newIsFirst ? second : first;
        repair.newLines.push_back(newIsFirst ? first : second);
    };

    switch (code) {
    case CommonNode_StartStart:
    case CommonNode_EndStart: {
        // O leaves the shared node at its own start. The node is at the start of S for StartStart,
        // which gives the first piece away, and at its end for EndStart, which gives the second.
        const Cut cut = search.search(FromEnd::Start, 0);
        if (cut.found())
            applySingle(cut, FromEnd::Start, code == CommonNode_StartStart);
        break;
    }
    case CommonNode_EndEnd:
    case CommonNode_StartEnd: {
        // The mirror case, with O's end at the node: StartEnd gives away the first piece of S and
        // EndEnd the second.
        const Cut cut = search.search(FromEnd::End, 0);
        if (cut.found())
            applySingle(cut, FromEnd::End, code == CommonNode_StartEnd);
        break;
    }
    default: {
        const bool same = code == CommonNode_BothSame;
        // Both nodes are shared here, so O may follow S from either end. The code is passed on to
        // switch on the half test, which the single-node cases leave out.
        Cut a = search.search(FromEnd::Start, code);
        Cut b = search.search(FromEnd::End, code);
        // A flagged cut is one where O's first vertex after the node is not near S: O leaves S at
        // once and only comes near it again further on. Such a cut has to pass the extra test
        // below when both cuts exist. Since n is at least 3, vertices 1 and n - 2 are interior.
        const bool flagA = a.found() && !search.locationOf(1).found;
        const bool flagB = b.found() && !search.locationOf(n - 2).found;
        if ((flagA || flagB) && a.found() && b.found()) {
            // Keep both only when the cuts fall on opposite sides of the
            // middle of O's cut stretch and their offsets point apart.
            const Point& va = lo[static_cast<std::size_t>(a.other)];
            const Point& vb = lo[static_cast<std::size_t>(b.other)];
            const Point middle((va.getX() + vb.getX()) / 2.0, (va.getY() + vb.getY()) / 2.0);
            Point side(0.0, 0.0);
            GeometryAlgorithm::cacPPLDN(middle, va, vb, side, kSideLineLength, GeometryAlgorithm::GeoALG_ZERO);
            // The line from middle to side separates the two cuts. Results 1 and 2 count as its
            // two sides, and any other result means the cuts are not opposite.
            const int sideA = GeometryAlgorithm::cacLeftRightOn(middle, side, a.point, GeometryAlgorithm::GeoALG_ZERO);
            const int sideB = GeometryAlgorithm::cacLeftRightOn(middle, side, b.point, GeometryAlgorithm::GeoALG_ZERO);
            const bool opposite = (sideA == 1 && sideB == 2) || (sideA == 2 && sideB == 1);
            if (!opposite || !(GeometryAlgorithm::cacAngle(va, a.point, vb, b.point, GeometryAlgorithm::GeoALG_ZERO) >
                               halfPi())) {
                // Only flagged cuts are dropped. If both are flagged neither remains, none of the
                // branches below applies, and both arcs stay as they are.
                if (flagA)
                    a = Cut();
                if (flagB)
                    b = Cut();
            }
        }
        // With one of the two cuts missing, the other is applied alone.
        auto onlyA = [&]() { applySingle(a, FromEnd::Start, same); };
        // Both helpers capture by reference, so they use a and b as they are at the time of the
        // call, after any dropping or swapping. When the arcs run the same way, O's end lies at
        // the end of S, hence the opposite flag to onlyA.
        auto onlyB = [&]() { applySingle(b, FromEnd::End, !same); };
        if (a.found() && !b.found()) {
            onlyA();
        } else if (b.found() && !a.found()) {
            onlyB();
        } else if (a.found() && b.found() && a.other != b.other) {
            // The scans start from opposite far ends, so the cut from Start can lie further along
            // O than the one from End. After the swap ia is less than ib, and both lo[ia + 1] and
            // lo[ib - 1] lie within the stretch between them.
            if (a.other > b.other)
                std::swap(a, b);
            const std::size_t ia = static_cast<std::size_t>(a.other);
            const std::size_t ib = static_cast<std::size_t>(b.other);
            const double t1 = GeometryAlgorithm::cacAngle(lo[ia], a.point, lo[ia + 1], GeometryAlgorithm::GeoALG_ZERO);
            const double t2 = GeometryAlgorithm::cacAngle(lo[ib], b.point, lo[ib - 1], GeometryAlgorithm::GeoALG_ZERO);
            // The cut with the sharper turn is given up if that turn is below a right angle. With
            // t1 = 2.0 and t2 = 1.0 only a is applied; with 1.8 and 1.7 both stay. Equal angles
            // keep both as well.
            if (t1 > t2 && t2 < halfPi()) {
                onlyA();
            } else if (t1 < t2 && t1 < halfPi()) {
                onlyB();
            } else {
                repair.otherChanged = true;
                // O is put together while a and b are in O's order. The swap that follows puts
                // them in the order of S, which is the other way round for arcs running in
                // reverse.
                repair.other = Points();
                repair.other.push_back(a.point);
                for (std::size_t i = ia; i <= ib; ++i)
                    repair.other.push_back(lo[i]);
                repair.other.push_back(b.point);
                if (a.standard > b.standard)
                    std::swap(a, b);
                const std::size_t ka = static_cast<std::size_t>(a.standard);
                const std::size_t kb = static_cast<std::size_t>(b.standard);
                // With cuts on segments 1 and 3 of a six-point S, head is S[0], S[1], Pa; S keeps
                // Pa, S[2], S[3], Pb; and tail is Pb, S[4], S[5]. Head and tail become two new
                // arcs, one at each node.
                Points head = range(ls, 0, ka);
                head.push_back(a.point);
                Points tail;
                tail.push_back(b.point);
                for (std::size_t i = kb + 1; i < m; ++i)
                    tail.push_back(ls[i]);
                repair.standardChanged = true;
                repair.standard = Points();
                repair.standard.push_back(a.point);
                for (std::size_t i = ka + 1; i <= kb; ++i)
                    repair.standard.push_back(ls[i]);
                repair.standard.push_back(b.point);
                repair.newLines.push_back(head);
                repair.newLines.push_back(tail);
            }
        } else if (a.found() && b.found()) {
            // Both ends hug S up to the same vertex of O: keep the part of O
            // on the side of the shorter stretch of S.
            const std::size_t ia = static_cast<std::size_t>(a.other);
            // Both cuts name the same vertex and so share one remembered location, which is why a
            // alone is used from here on.
            const long k = a.standard;
            const long mm = static_cast<long>(m);
            // Compares the point counts of S on both sides of the cut. With m = 10 and k = 3 there
            // are 4 before and 6 after plus the cut: for the same direction 4 < 7 keeps O's end
            // part, and for the reverse direction 7 < 4 fails and its start part is kept.
            const bool keepEnd = same ? (k + 1 < mm - k) : (mm - k < k + 1);
            Points planned;
            if (keepEnd) {
                planned = trimAtStart(lo, a);
            } else {
                planned = range(lo, 0, ia - 1);
                planned.push_back(a.point);
            }
            Points piece;
            TopoArc* crossed = nullptr;
            // The shortened O now runs to the cut on S and may cross another arc on the way, so it
            // is checked before it is accepted.
            if (findCrossingPiece(planned, other, crossings, piece, crossed)) {
                repair.otherChanged = true;
                repair.other = piece;
                // If the crossed arc is S, S is cut at both ends of the piece and its outer
                // stretches become new arcs. For any other arc only O changes and S stays whole.
                if (crossed == standard && piece.size() >= 2) {
                    Points head;
                    Points tail;
                    // An end that lies on no segment of S (the guard the cut
                    // needs): leave both lines as they are.
                    if (!SharpAngle::cutAtPieceEnds(standard->getLineString(), piece.front(), piece.back(),
                                                    m_topology->getFuzzyTolerance(), head, repair.standard, tail))
                        return;
                    repair.standardChanged = true;
                    repair.newLines.push_back(head);
                    repair.newLines.push_back(tail);
                }
            } else {
                repair.otherChanged = true;
                repair.other = planned;
                splitAt(ls, a, first, second);
                // The piece of S towards the node whose side of O was dropped.
                const bool newIsFirst = same == keepEnd;
                repair.standardChanged = true;
                repair.standard = newIsFirst ? second : first;
                // A cut at the last vertex of S leaves a piece of a single point, which is no
                // line.
                if ((newIsFirst ? first : second).size() > 1)
                    repair.newLines.push_back(newIsFirst ? first : second);
            }
        }
        break;
    }
    }

    if (repair.otherChanged) {
        // The arc must have its new line before lineChanged is called, since that call indexes the
        // line the arc holds at that moment. Later pairs are then checked against the repaired
        // lines.
        other->setLineString(GeometryFactory::createLineString(repair.other), true);
        crossings.lineChanged(other);
    }
    if (repair.standardChanged) {
        standard->setLineString(GeometryFactory::createLineString(repair.standard), true);
        crossings.lineChanged(standard);
    }
    for (const Points& line : repair.newLines) {
        // Head and tail pieces can shrink to a single point; no arc is made from those.
        if (line.size() < 2)
            continue;
        TopoArc* arc = TopoArc::createArc(GeometryFactory::createLineString(line), true);
        arc->setProperty(other, true, false);
        newArcs.push_back(arc);
    }
}

} // namespace CartoKernel
} // namespace Vel
