// Crossing tests between line segments over an R-tree of their boxes.

#include <RefineKernel/DoubleLine/LineSegmentCross.h>

#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The extension mode of the crossing test: only the segment whose
// parameter falls outside [0, 1] is extended (by tolerance1).
const unsigned char kCrossMode = 4;

// Writes the axis-aligned box of p and q, grown by expand on each side. Min and max let the
// segment run either way: p (5, 1), q (2, 4) and expand 0.5 give low (1.5, 0.5) and high (5.5,
// 4.5).
void segmentWindow(const Point& p, const Point& q, double expand, double low[2], double high[2])
{
    low[0] = std::min(p.getX(), q.getX()) - expand;
    low[1] = std::min(p.getY(), q.getY()) - expand;
    high[0] = std::max(p.getX(), q.getX()) + expand;
    high[1] = std::max(p.getY(), q.getY()) + expand;
}

// The indexed segments whose boxes meet that of P -> Q grown by expand.
std::vector<std::uint64_t> segmentsNear(const Point& p, const Point& q, double expand, const LinesSegmentRTree& tree)
{
    double low[2];
    double high[2];
    segmentWindow(p, q, expand, low, high);
    std::vector<std::uint64_t> hits;
    tree.searchRect(low, high, hits);
    return hits;
}

} // namespace

// One segment reporting the meeting point as inside itself is enough for true. The pointer at may
// be null and is written only on success, so a caller's older value survives a failed test.
bool isSegmentCrossing(const Point& p0, const Point& p1, const Point& q0, const Point& q1, double tolerance1,
                       double tolerance2, Point* at)
{
    const LineSegment::IntersectionInfo meet = LineSegment::IntersectionWithInformation(
        LineSegment(p0, p1), LineSegment(q0, q1), tolerance1, tolerance2, kCrossMode);
    if (meet.first.first != LineSegment::InsideSegment && meet.first.second != LineSegment::InsideSegment)
        return false;
    if (at != nullptr)
        *at = meet.second;
    return true;
}

// Gives the crossing nearest to p, with the ends of the crossed segment in s0 and s1. On false,
// s0, s1 and x are left as they were.
bool cacLineCrossPoints(const Point& p, const Point& q, const LineString* line, Point& s0, Point& s1, Point& x,
                        double tolerance1, double tolerance2)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    bool found = false;
    double best = 0.0;
    for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
        const Point& a = line->getPoint(i - 1);
        const Point& b = line->getPoint(i);
        if (!isSegmentCrossing(p, q, a, b, tolerance1, tolerance2, &x))
            continue;
        const double dx = x.getX() - p.getX();
        const double dy = x.getY() - p.getY();
        // Squared distances rank like distances. With p (0, 0), crossings at (0, 2) and then (3,
        // 4) give 4 and 25: the first stays best although x already holds the second. On a tie the
        // earlier segment stays.
        const double d = dx * dx + dy * dy;
        if (!found || d < best) {
            found = true;
            best = d;
            s0 = a;
            s1 = b;
        }
    }
    if (found) {
        // X holds the last crossing seen; give back the nearest one's.
        Point nearest;
        isSegmentCrossing(p, q, s0, s1, tolerance1, tolerance2, &nearest);
        x = nearest;
    }
    return found;
}

// Adds one box per segment, so a line of 4 points gives 3. The references hold pointers to the
// lines, which have to outlive them. Tree and references must match on entry: both empty, or both
// filled by the same earlier calls.
void buildLinesSegmentRTree(const Geometries::GeoVectorT<LineString*>& lines, LinesSegmentRTree& tree,
                            LineSegmentReferences& references)
{
    double low[2];
    double high[2];
    for (const LineString* line : lines) {
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        for (std::uint64_t j = 0; j + 1 < line->getPointsCount(); ++j) {
            segmentWindow(line->getPoint(j), line->getPoint(j + 1), 0.0, low, high);
            // The id is the index that the next reference will take, so it is read before
            // emplace_back; in the other order each id would name the entry after its own.
            tree.insertRect(low, high, references.size());
            references.emplace_back(j, line);
        }
    }
}

// True only for exactly one hit. Each hit overwrites x, so x is meaningful only with a true
// result; two hits at the same place count as two.
bool cacSingleCrossPoint(const Point& p, const Point& q, Point& x, const LinesSegmentRTree& tree,
                         const LineSegmentReferences& references, double expand, double tolerance)
{
    const LineSegment pq(p, q);
    int count = 0;
    for (std::uint64_t id : segmentsNear(p, q, expand, tree)) {
        const LineSegmentReference& ref = references[id];
        const LineSegment::IntersectionResult meet = LineSegment::Intersection(
            pq, LineSegment(ref.second->getPoint(ref.first), ref.second->getPoint(ref.first + 1)), tolerance);
        if (!meet.first)
            continue;
        x = meet.second;
        ++count;
    }
    return count == 1;
}

bool isSegmentFreeOfCross(const Point& p, const Point& q, Point& x, const LinesSegmentRTree& tree,
                          const LineSegmentReferences& references, double tolerance1, double tolerance2)
{
    // The window grows by tolerance1 because the crossing test may extend a segment by that much.
    // The search ends at the first crossing in tree order, not the nearest one, and x then holds
    // that point.
    for (std::uint64_t id : segmentsNear(p, q, tolerance1, tree)) {
        const LineSegmentReference& ref = references[id];
        if (isSegmentCrossing(p, q, ref.second->getPoint(ref.first), ref.second->getPoint(ref.first + 1), tolerance1,
                              tolerance2, &x))
            return false;
    }
    return true;
}

bool hasLinesCross(const Geometries::GeoVectorT<LineString*>& lines, double tolerance1, double tolerance2)
{
    LinesSegmentRTree tree;
    LineSegmentReferences references;
    buildLinesSegmentRTree(lines, tree, references);
    double low[2];
    double high[2];
    std::vector<std::uint64_t> hits;
    for (std::uint64_t i = 0; i < references.size(); ++i) {
        const Point& a = references[i].second->getPoint(references[i].first);
        const Point& b = references[i].second->getPoint(references[i].first + 1);
        segmentWindow(a, b, 0.0, low, high);
        hits.clear();
        tree.searchRect(low, high, hits);
        // The box of segment i meets its own window, so i itself turns up among the hits and has
        // to be passed over.
        for (std::uint64_t id : hits) {
            if (id == i)
                continue;
            const LineSegmentReference& ref = references[id];
            if (isSegmentCrossing(a, b, ref.second->getPoint(ref.first), ref.second->getPoint(ref.first + 1),
                                  tolerance1, tolerance2, nullptr))
                return true;
        }
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
