/*
 * Nodes and snaps line strings under a distance epsilon, changing the caller's lines in place.
 * Lines are added first, which puts the box of each segment into a tree under an id that is also
 * its position in the segment list. process() then searches the tree around each vertex and
 * inserts foot points into the segments it nearly touches, updating the index as it goes.
 * process1() instead moves each group of near vertices to their common centroid. The lines are not
 * owned and must stay alive while they are registered.
 */
#include <Algorithm/noding/FuzzyIntersection.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include "index/SegmentRect.h"
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Tolerance of the distance and projection helpers: the fuzzy epsilon decides
// nearness, this only keeps their axis shortcuts stable.
const double MEASURE_TOLERANCE = 1e-9;

Envelope windowAround(const Point& p, double epsilon)
{
    Envelope window(p, p);
    window.expandBy(epsilon);
    return window;
}

}  // namespace

FuzzyIntersection* FuzzyIntersection::create()
{
    return new FuzzyIntersection();
}

void FuzzyIntersection::destroy(FuzzyIntersection*& instance)
{
    delete instance;
    instance = nullptr;
}

FuzzyIntersection::FuzzyIntersection() = default;

FuzzyIntersection::~FuzzyIntersection()
{
    reset();
}

// All four containers go together, since the tree and the per-line maps hold ids that are
// positions in the segment list. The lines themselves are not deleted, and the epsilon stays.
void FuzzyIntersection::reset()
{
    m_lines.clear();
    m_segments.clear();
    m_lineSegments.clear();
    m_tree.removeAll();
}

void FuzzyIntersection::indexSegment(LineString* line, std::uint64_t index)
{
    // The id is the position the segment takes at the push_back below, so nothing may be appended
    // in between.
    const std::uint64_t id = m_segments.size();
    double lo[2], hi[2];
    segmentRect(line->getPoint(index), line->getPoint(index + 1), lo, hi);
    m_tree.insertRect(lo, hi, id);
    m_lineSegments[line][index] = id;
    m_segments.push_back(Segment{index, line});
}

void FuzzyIntersection::addLineString(LineString* line)
{
    if (!line)
        return;
    m_lines.push_back(line);
    // Written as i + 1 < count because the count is unsigned: count - 1 would wrap for an empty
    // line. A line of one point adds no segment.
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i)
        indexSegment(line, i);
}

// Replaces the contents of found with the ids of segments whose boxes meet the window. These are
// candidates only: a long slanting segment has a large box and may pass far from p.
void FuzzyIntersection::searchWindow(const Point& p, std::vector<std::uint64_t>& found)
{
    const Envelope window = windowAround(p, m_epsilon);
    const double lo[2] = {window.getMinX(), window.getMinY()};
    const double hi[2] = {window.getMaxX(), window.getMaxY()};
    found = m_tree.searchRect(lo, hi);
}

// ---- noding ----

void FuzzyIntersection::process()
{
    // Every foot point is gathered before any line changes: inserting during the search would
    // shift the vertex indexes and disturb the point list being walked.
    std::map<std::uint64_t, std::vector<Point>> footPoints = collectFootPoints();
    std::set<LineString*> done;
    for (LineString* line : m_lines) {
        // A line registered twice is handled once, as a second pass would insert the same foot
        // points again.
        if (done.insert(line).second)
            insertFootPoints(line, footPoints);
    }
}

// For every vertex, the foot points on the interiors of other segments within
// the epsilon, by segment id.
std::map<std::uint64_t, std::vector<Point>> FuzzyIntersection::collectFootPoints()
{
    std::map<std::uint64_t, std::vector<Point>> footPoints;
    // Squared, to be compared with the helper's result without a root.
    const double limit = m_epsilon * m_epsilon;
    std::vector<std::uint64_t> found;
    for (LineString* line : m_lines) {
        for (const Point& p : line->getPoints()) {
            searchWindow(p, found);
            // A vertex always lies in the box of its own segment.
            if (found.size() == 1)
                continue;
            const Envelope window = windowAround(p, m_epsilon);
            for (std::uint64_t id : found) {
                const Segment& segment = m_segments[id];
                const Point& a = segment.line->getPoint(segment.index);
                const Point& b = segment.line->getPoint(segment.index + 1);
                // Skips p's own segments and every segment with an end near p.
                if (window.contain(a) || window.contain(b))
                    continue;
                if (GeometryAlgorithm::cacPtDistToLine(a, b, p, true, false, MEASURE_TOLERANCE) > limit)
                    continue;
                // The dot product of p to b and a to p, positive only when the foot falls strictly
                // between a and b. With a (0,0) and b (10,0), p (4,1) gives 6*4 - 1*1 = 23 and is
                // kept; p (12,1) gives -2*12 - 1*1 = -25 and is skipped. The negated test also
                // drops NaN.
                const double along = (b.getX() - p.getX()) * (p.getX() - a.getX()) +
                                     (b.getY() - p.getY()) * (p.getY() - a.getY());
                if (!(along > 0))
                    continue;
                Point foot(0, 0);
                GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, MEASURE_TOLERANCE);
                // Feet arrive in the order of the vertices that cast them, not along the segment;
                // insertFootPoints() sorts them.
                footPoints[id].push_back(foot);
            }
        }
    }
    return footPoints;
}

// Inserts the foot points of each segment of the line, nearest its first
// vertex first, and brings the index up to date: the first piece of a split
// segment keeps its id, later pieces get new ids, and later segments shift.
void FuzzyIntersection::insertFootPoints(LineString* line, std::map<std::uint64_t, std::vector<Point>>& footPoints)
{
    auto segmentsOfLine = m_lineSegments.find(line);
    if (segmentsOfLine == m_lineSegments.end())
        return;
    const std::map<std::uint64_t, std::uint64_t> oldSegments = segmentsOfLine->second;
    std::map<std::uint64_t, std::uint64_t> newSegments;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> addedPieces;  // (vertex index, id)
    std::uint64_t shift = 0;

    // The map runs in ascending vertex index, so shift is the number of points already inserted
    // before this segment. With segments at 0, 1 and 2 and two feet on the first, the first stays
    // at 0, its new pieces start at 1 and 2, and the others move to 3 and 4.
    for (const auto& entry : oldSegments) {
        const std::uint64_t id = entry.second;
        const std::uint64_t index = entry.first + shift;
        m_segments[id].index = index;
        newSegments[index] = id;

        auto feet = footPoints.find(id);
        if (feet == footPoints.end() || feet->second.empty())
            continue;
        std::vector<Point>& points = feet->second;
        // Copies, not references: the inserts below may move the line's points, and both ends are
        // needed afterwards to rebuild the old box.
        const Point start = line->getPoint(index);
        const Point end = line->getPoint(index + 1);
        std::stable_sort(points.begin(), points.end(), [&start](const Point& l, const Point& r) {
            return Point::Distance(l, start, false) < Point::Distance(r, start, false);
        });
        for (std::size_t k = 0; k < points.size(); ++k)
            line->insert(index + 1 + k, points[k]);

        // The first piece keeps the id under its new box.
        double lo[2], hi[2];
        // The tree entry is removed with the box it was inserted under, that of the whole segment
        // before the split.
        segmentRect(start, end, lo, hi);
        m_tree.removeRect(lo, hi, id);
        segmentRect(start, points.front(), lo, hi);
        m_tree.insertRect(lo, hi, id);
        // Piece k starts at the k-th foot. Its id stays 0 until the loop below assigns one.
        for (std::size_t k = 1; k <= points.size(); ++k)
            addedPieces.emplace_back(index + k, 0);
        shift += points.size();
    }

    // The line now has all its points, so vertices piece.first and piece.first + 1 are the ends of
    // the piece.
    for (auto& piece : addedPieces) {
        piece.second = m_segments.size();
        double lo[2], hi[2];
        segmentRect(line->getPoint(piece.first), line->getPoint(piece.first + 1), lo, hi);
        m_tree.insertRect(lo, hi, piece.second);
        m_segments.push_back(Segment{piece.first, line});
        newSegments[piece.first] = piece.second;
    }
    // The whole map is replaced, as keys after a split are no longer valid vertex indexes for
    // their ids.
    segmentsOfLine->second = std::move(newSegments);
}

// ---- vertex snapping ----

void FuzzyIntersection::process1()
{
    // The groups are complete before any vertex moves, so a moved vertex cannot draw in others.
    for (const std::vector<VertexKey>& group : groupNearVertices()) {
        if (group.size() < 2)
            continue;
        double sumX = 0, sumY = 0;
        for (const VertexKey& key : group) {
            const Point& p = m_lines[key.first]->getPoint(key.second);
            sumX += p.getX();
            sumY += p.getY();
        }
        // The plain mean, in which coinciding vertices each count: (0,0), (0.2,0) and (0.1,0.3)
        // give (0.1,0.1).
        const Point centroid(sumX / group.size(), sumY / group.size());
        for (const VertexKey& key : group) {
            LineString* line = m_lines[key.first];
            // Erasing and inserting at the same index keeps the point count, so the keys of the
            // remaining groups stay valid.
            line->erase(line->begin() + key.second);
            line->insert(key.second, centroid);
        }
    }
}

// The connected groups of the relation "lies in the other's window", over the
// vertices of all lines; vertices and groups in line-list and index order so
// that the result does not depend on addresses.
std::vector<std::vector<FuzzyIntersection::VertexKey>> FuzzyIntersection::groupNearVertices()
{
    std::map<const LineString*, std::size_t> linePosition;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        linePosition.emplace(m_lines[i], i);

    // Neighbour lists of every vertex.
    std::vector<std::vector<std::vector<VertexKey>>> neighbours(m_lines.size());
    std::vector<std::uint64_t> found;
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        const LineString* line = m_lines[l];
        neighbours[l].resize(line->getPointsCount());
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
            const Point& p = line->getPoint(i);
            const Envelope window = windowAround(p, m_epsilon);
            searchWindow(p, found);
            for (std::uint64_t id : found) {
                const Segment& segment = m_segments[id];
                const std::size_t other = linePosition[segment.line];
                // A box that meets the window says nothing about the ends, so each is tested. A
                // vertex shared by two segments may be listed twice, which the grouped flags
                // absorb.
                for (std::uint64_t end : {segment.index, segment.index + 1}) {
                    if (window.contain(segment.line->getPoint(end)))
                        neighbours[l][i].emplace_back(other, end);
                }
            }
        }
    }

    std::vector<std::vector<bool>> grouped(m_lines.size());
    for (std::size_t l = 0; l < m_lines.size(); ++l)
        grouped[l].assign(m_lines[l]->getPointsCount(), false);

    std::vector<std::vector<VertexKey>> groups;
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        for (std::uint64_t i = 0; i < grouped[l].size(); ++i) {
            if (grouped[l][i])
                continue;
            std::vector<VertexKey> group;
            std::vector<VertexKey> stack{{l, i}};
            grouped[l][i] = true;
            // Nearness is followed from vertex to vertex, so a chain forms one group even if its
            // two ends are further apart than the epsilon.
            while (!stack.empty()) {
                const VertexKey current = stack.back();
                stack.pop_back();
                group.push_back(current);
                for (const VertexKey& next : neighbours[current.first][current.second]) {
                    if (!grouped[next.first][next.second]) {
                        // Marked when pushed, not when popped, so that no vertex enters the stack
                        // twice.
                        grouped[next.first][next.second] = true;
                        stack.push_back(next);
                    }
                }
            }
            // Sorted by line position, then vertex index, which fixes the order in which
            // process1() adds up the coordinates.
            std::sort(group.begin(), group.end());
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

}  // namespace Algorithm
}  // namespace Vel
