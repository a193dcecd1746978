/*
 * Simplifies arcs in a line or ring by replacing runs of vertices that look like a curve with one,
 * two or three points. processCircleArc collects runs of at least three consecutive arc vertices
 * and hands them one by one to replaceCircleArcRun, which trims the ends and picks the replacement
 * from the sag of the run against its chord. The runs are remembered by their coordinates, because
 * each replacement shifts the indices of those that follow. A closed line repeats its first point
 * at the end, and the index arithmetic throughout relies on this.
 */
#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

// Vertex angles at or below this are spikes, never arc vertices.
constexpr double kArcMinAngle = 1e-8;
// Sag shares of the chord: a flat arc becomes its middle vertex, a deep one
// keeps three points, a half-disc of small measure becomes a box.
constexpr double kArcFlatSag = 0.15;
constexpr double kArcMiddleSag = 0.35;
constexpr double kArcBoxSag = 0.6;

// The corner at `at` square to a -> b at height sag, on the side of m (the
// left side when both are equally near).
Point arcBoxCorner(const Point& at, const Point& a, const Point& b, const Point& m, double sag)
{
    // One candidate lies on each side of a -> b at the same distance, and the one nearer to m is
    // taken, so that the box bulges the same way as the arc.
    Point left(1e60, 1e60), right(1e60, 1e60);
    GeometryAlgorithm::cacPPLDN(at, a, b, left, sag, GeometryAlgorithm::GeoALG_ZERO);
    GeometryAlgorithm::cacPPLDN(at, a, b, right, -sag, GeometryAlgorithm::GeoALG_ZERO);
    return Point::Distance(right, m, false) < Point::Distance(left, m, false) ? right : left;
}

} // namespace

// True means that the settings are on and the line has enough points, not that an arc was
// replaced.
bool RectPolygonSimplify::dealCircularArcChazhi(LineString*& line) const
{
    const RectSimplifySettings& s = m_settings;
    if (line == nullptr)
        return false;
    const std::uint64_t n = line->getPointsCount();
    if (n < 5 || (isClosedLine(line) && n < 6))
        return false;
    // ArcAngleDifference only switches the case on.
    if (s.arcAngleLimit <= 0.0 || s.arcSegmentRatio <= 0.0 || s.arcAngleDifference <= 0.0)
        return false;
    processCircleArc(line);
    return true;
}

bool RectPolygonSimplify::processCircleArc(LineString*& line) const
{
    const RectSimplifySettings& s = m_settings;
    if (line == nullptr)
        return false;
    const bool closed = isClosedLine(line);
    const int n = static_cast<int>(line->getPointsCount());
    if (n <= 4 || (closed && n <= 5))
        return false;
    const Points& pts = line->getPoints();
    std::vector<std::vector<int>> runs;
    // On a ring, vertex 0 is tested with n - 2 as its predecessor, since n - 1 is the same point.
    // On an open line the two end points are left out because they have no angle.
    for (int i = closed ? 0 : 1; i <= n - 2; ++i) {
        const Point& before = pts[i == 0 ? n - 2 : i - 1];
        const Point& after = pts[i + 1];
        const double theta = vertexAngle(pts[i], before, after);
        const double d1 = Point::Distance(before, pts[i], true), d2 = Point::Distance(pts[i], after, true);
        // The two neighbouring edges must be of similar length: with a ratio of 1.5, edges of 4
        // and 6 qualify, and edges of 4 and 7 do not.
        const bool arc = theta > kArcMinAngle && theta >= s.arcAngleLimit
            && std::max(d1, d2) <= std::min(d1, d2) * s.arcSegmentRatio;
        if (!arc)
            continue;
        // A gap in the indices starts a new run, so each run holds consecutive vertices.
        if (runs.empty() || runs.back().back() != i - 1)
            runs.emplace_back();
        runs.back().push_back(i);
    }
    if (closed && !runs.empty() && runs.front().front() == 0 && runs.back().back() == n - 2) {
        // A run across the start: the last run goes in front of the first;
        // one run round the whole ring joins with itself and is dropped.
        if (runs.size() == 1) {
            runs.clear();
        } else {
            // With n = 12, the runs {0,1}, {4,5,6}, {9,10} become {9,10,0,1}, {4,5,6}. Indices in
            // a joined run are thus not ascending.
            std::vector<int> joined = runs.back();
            joined.insert(joined.end(), runs.front().begin(), runs.front().end());
            runs.front() = std::move(joined);
            runs.pop_back();
        }
    }
    std::vector<Points> recorded;
    std::vector<int> firstRun;
    for (const std::vector<int>& run : runs) {
        // Tested after the joining, so two short pieces on either side of the start can still make
        // up a full run.
        if (run.size() < 3)
            continue;
        // These indices hold only while the line is unchanged, which is true for the first
        // replacement alone.
        if (recorded.empty())
            firstRun = run;
        Points points;
        for (int i : run)
            points.push_back(pts[i]);
        recorded.push_back(std::move(points));
    }
    if (recorded.empty())
        return false;
    bool replaced = false;
    for (std::size_t k = 0; k < recorded.size() && line != nullptr; ++k) {
        // Later runs are found again: earlier replacements moved the vertices.
        const std::vector<int> run = k == 0 ? firstRun : renewRunIndices(line, recorded[k]);
        if (run.size() < 3)
            continue;
        // The replacement reports nothing back, so a copy is compared point by point to see
        // whether the line changed.
        const Points before = line->getPoints();
        replaceCircleArcRun(line, run);
        if (!(line->getPoints().size() == before.size() && std::equal(before.begin(), before.end(), line->getPoints().begin())))
            replaced = true;
    }
    return replaced;
}

// The run needs at least three indices, which the caller ensures: the mean below divides by m - 1,
// and the trimming reads the second and the last but one.
void RectPolygonSimplify::replaceCircleArcRun(LineString*& line, const std::vector<int>& r) const
{
    const RectSimplifySettings& s = m_settings;
    const bool closed = isClosedLine(line);
    const Points pts = line->getPoints();
    const int n = static_cast<int>(pts.size());
    const int m = static_cast<int>(r.size());
    Points q;
    for (int i : r)
        q.push_back(pts[i]);
    double along = 0.0;
    for (int k = 1; k < m; ++k)
        along += Point::Distance(q[k - 1], q[k], true);
    // The longest gap still counted as part of the arc. Gaps of 4, 5 and 9 have a mean of 6, so a
    // ratio of 1.5 allows 9.
    const double limit = along / (m - 1) * s.arcSegmentRatio;

    int start = r[0];
    // The first vertex is given up when the gap on either side of it is too long, as where a
    // straight side runs into the arc. The other end is trimmed in the same way.
    if (Point::Distance(q[0], q[1], true) > limit) {
        start = r[1];
    } else {
        // -1 marks the start of an open line, where nothing comes before and the first vertex
        // stays.
        const int before = r[0] == 0 ? (closed ? n - 2 : -1) : r[0] - 1;
        if (before >= 0)
            start = Point::Distance(q[0], pts[before], true) > limit ? r[1] : r[0];
    }
    int end = r[m - 1];
    if (Point::Distance(q[m - 1], q[m - 2], true) > limit) {
        end = r[m - 2];
    } else {
        const int after = (closed && r[m - 1] == n - 1) ? 1 : r[m - 1] + 1;
        if (after < n)
            end = Point::Distance(q[m - 1], pts[after], true) > limit ? r[m - 2] : r[m - 1];
    }

    Points out;
    // Happens when a run of three is trimmed at both ends: its middle vertex is removed and
    // nothing is inserted. If that is vertex 0 of a ring, its repeat at the end goes too, and the
    // ring is closed again on its new first point.
    if (start == end) {
        for (int i = 0; i < n; ++i)
            if (i != start && !(closed && start == 0 && i == n - 1))
                out.push_back(pts[i]);
        if (closed && start == 0 && !out.empty())
            out.push_back(out.front());
    } else {
        const Point A = pts[start], B = pts[end], M = pts[r[m / 2]];
        const double chord = Point::Distance(A, B, true);
        const double sag = Point::Distance(M, footOnLine(M, A, B), true);
        std::vector<Point> inserted;
        // Longer runs are sampled near the quarters: nine vertices give q[2], q[4] and q[6].
        auto threePoints = [&]() {
            if (m == 3)
                inserted = {q[0], q[1], q[2]};
            else
                inserted = {q[m / 4], q[m / 2], q[3 * (m / 4)]};
        };
        // For a chord of 10, a sag up to 1.5 leaves the middle vertex, and one up to 3.5 or from 6
        // on leaves three points. Between 3.5 and 6 the size of the run decides.
        if (sag <= kArcFlatSag * chord) {
            inserted = {M};
        } else if (sag <= kArcMiddleSag * chord || sag >= kArcBoxSag * chord) {
            threePoints();
        } else {
            Points ring = q;
            ring.push_back(q[0]);
            // The deal style chooses whether the closed run is measured by length or by area;
            // limitArea is the bound in both cases.
            const double measure = (s.dealStyle & kRectDealByLength) != 0 ? cacPointsLength(ring, false)
                                                                           : cacPointsArea(ring, ring.size());
            if (s.limitArea > measure)
                inserted = {arcBoxCorner(A, A, B, M, sag), arcBoxCorner(B, A, B, M, sag)};
            else
                threePoints();
        }
        // The vertices from start to end inclusive give way to the inserted points, and the rest
        // keeps its order.
        if (start < end) {
            for (int i = 0; i < start; ++i)
                out.push_back(pts[i]);
            for (const Point& p : inserted)
                out.push_back(p);
            for (int i = end + 1; i < n; ++i)
                out.push_back(pts[i]);
        } else {
            for (const Point& p : inserted)
                out.push_back(p);
            // The run crosses the ring's start, so what survives lies between its end and its
            // start: for {9,10,0,1} untrimmed, vertices 2 to 8.
            for (int i = end + 1; i < start; ++i)
                out.push_back(pts[i]);
        }
        // Closes the ring again by repeating the last point in front; in the example above it then
        // begins and ends at old vertex 8.
        if (closed && !out.empty() && !(out.front() == out.back())) {
            const Point last = out.back();
            out.insert(out.begin(), last);
        }
    }
    // A replacement that would leave no ring (or no line) is not made.
    if (!keepsShape(out, closed))
        return;
    // The points are exchanged inside the same line object, so the caller's pointer stays valid.
    line->getPoints() = std::move(out);
}

} // namespace CartoKernel
} // namespace Vel
