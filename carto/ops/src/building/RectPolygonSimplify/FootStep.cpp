/*
 * Finds staircases, runs of corners with legs of similar length whose overall direction stays
 * steady, and replaces them by a straight join or one fill point. The line is cleaned first, then
 * corners are gathered into runs by the direction between their two neighbours, and the runs are
 * split and widened. Edits are then made one run at a time. An edit shifts the indices behind it,
 * so the runs are also kept as points and looked up again once the line has changed. An edit that
 * would destroy the shape is rolled back.
 */
#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

constexpr double kFootMinAngle = 1e-8;

using FootRun = std::vector<int>;
using FootMap = std::map<int, double>;

bool footOpposite(const Point& a, const Point& b, const Point& x, const Point& y)
{
    // Both points must lie strictly off the line; a side value other than 1 or 2 counts as not
    // opposite.
    const int sx = sideOf(a, b, x), sy = sideOf(a, b, y);
    return (sx == 1 && sy == 2) || (sx == 2 && sy == 1);
}

// Even-odd crossing count over the stored edges, the last point joined to
// the first.
bool footInside(const Points& pts, const Point& p)
{
    bool inside = false;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        // The half-open comparison counts a vertex at exactly the height of p once. It also skips
        // horizontal and zero-length edges, such as the one from a repeated closing point, so the
        // division below has a non-zero divisor.
        if ((a.getY() < p.getY()) != (b.getY() < p.getY())) {
            const double x = a.getX() + (p.getY() - a.getY()) / (b.getY() - a.getY()) * (b.getX() - a.getX());
            if (x < p.getX())
                inside = !inside;
        }
    }
    return inside;
}

// The step runs split where the chord direction turns by more than the
// tolerance; sub-runs shorter than three are dropped.
std::vector<FootRun> footSplit(const FootRun& run, const FootMap& map, double tol)
{
    // map.at throws for an unknown index, so this must run before the runs are widened with
    // vertices that may have no recorded direction.
    auto diff = [&](int x, int y) { return std::fabs(map.at(x) - map.at(y)); };
    std::vector<FootRun> subs;
    FootRun cur;
    auto finish = [&]() {
        if (!cur.empty())
            subs.push_back(cur);
        cur.clear();
    };
    const std::size_t m = run.size();
    for (std::size_t j = 0; j < m; ++j) {
        const int k = run[j];
        // Reading run[1] relies on the caller passing runs of at least three.
        if (j == 0) {
            if (diff(k, run[1]) <= tol)
                cur.push_back(k);
        } else if (j == m - 1) {
            if (diff(k, run[j - 1]) <= tol) {
                cur.push_back(k);
                finish();
            } else {
                finish();
            }
        } else if (cur.empty()) {
            // A vertex opens a sub-run when it agrees with the one after it. Directions 0, 0, 0,
            // 1, 1, 1 with a tolerance of 0.2 split into two sub-runs of three.
            if (diff(k, run[j + 1]) < tol)
                cur.push_back(k);
        } else if (diff(k, run[j - 1]) < tol) {
            cur.push_back(k);
        } else {
            finish();
            if (diff(k, run[j + 1]) < tol)
                cur.push_back(k);
        }
    }
    finish();
    std::vector<FootRun> kept;
    for (FootRun& sub : subs)
        if (sub.size() >= 3)
            kept.push_back(std::move(sub));
    return kept;
}

} // namespace

// Returns true once candidate staircases were found, even if every one of them is then turned
// down, so true does not prove that the line changed.
bool RectPolygonSimplify::dealFootStep(LineString*& line, bool rightAngleMode) const
{
    const RectSimplifySettings& s = m_settings;
    if (line == nullptr)
        return false;
    // A ring needs one point more because its first point is stored twice.
    if (line->getPointsCount() < 5 || (isClosedLine(line) && line->getPointsCount() < 6))
        return false;
    if (s.rightAngleLimit <= 0.0 || s.ratioRightAngle < 1.0)
        return false;
    if (!cleanLine(line, s.redundancyVertexTolerance, s.sameLinePointAngle))
        return false;
    const bool closed = isClosedLine(line);
    const double total = ringMeasure(line, closed, s.dealStyle);
    const double ratio = s.ratioRightAngle;
    const double ral = s.rightAngleLimit;
    // This equals atan(ratio) - atan(1 / ratio), the largest turn of the chord between
    // right-angled steps whose leg ratios stay within the limit. A ratio of 2 gives atan(0.75),
    // about 0.64, and a ratio of 1 gives 0.
    const double n0 = std::atan(std::fabs(ratio * ratio - 1.0) / (2.0 * ratio));
    const double N = rightAngleMode ? n0 + ral : ral;
    const double bandLow = M_PI / 2.0 - ral, bandHigh = M_PI / 2.0 + ral;

    const Points& pts = line->getPoints();
    const int n = static_cast<int>(pts.size());
    FootMap map;
    std::vector<FootRun> runs;
    FootRun cur;
    auto close = [&]() {
        if (!cur.empty())
            runs.push_back(cur);
        cur.clear();
    };
    double thetaPrev = 0.0;
    // An open line has no corner at its ends. In a ring, vertex 0 is a corner whose predecessor is
    // n - 2, as n - 1 repeats vertex 0.
    for (int i = closed ? 0 : 1; i <= n - 2; ++i) {
        const Point& before = pts[i == 0 ? n - 2 : i - 1];
        const Point& after = pts[i + 1];
        const double theta = vertexAngle(pts[i], before, after);
        if (theta <= kFootMinAngle) {
            close();
            continue;
        }
        // A corner outside the band ends the current run but is not skipped; it may still start
        // the next one.
        if (rightAngleMode && (theta < bandLow || theta > bandHigh) && !cur.empty())
            close();
        const double a = Point::Distance(before, pts[i], false), b = Point::Distance(pts[i], after, false);
        const double lo = std::min(a, b), hi = std::max(a, b);
        // The distances are squared, so the ratio is squared too. With a ratio of 2, legs of 1 and
        // 2 compare 4 with 4 and still pass. A zero-length leg is refused before the division.
        if (lo <= 0.0 || hi / lo > ratio * ratio) {
            close();
            continue;
        }
        // In a staircase the edges alternate, but the chord from the vertex before to the vertex
        // after keeps its direction, which is why runs are judged by it.
        const double o = GeometryAlgorithm::cacOrientationAngle(before, after, GeometryAlgorithm::GeoALG_ZERO);
        if (cur.empty()) {
            cur.push_back(i);
        } else if (i == cur.back() + 1 && std::fabs(o - map[cur.back()]) < N) {
            // Outside right-angle mode the corner angle must stay steady as well. If it jumps, the
            // old run ends and this vertex starts a new one.
            if (!rightAngleMode && std::fabs(theta - thetaPrev) > N)
                close();
            cur.push_back(i);
        } else {
            close();
            cur.push_back(i);
        }
        // Vertices skipped above get no entry, so a key in the map later means that the corner
        // passed the tests.
        map[i] = o;
        if (i == n - 2)
            close();
        if (!rightAngleMode)
            thetaPrev = theta;
    }
    close();
    // Joins a staircase that crosses the ring's start. With n = 9, runs 0, 1, 2 and 5, 6, 7 become
    // 5, 6, 7, 0, 1, 2, so indices in a run need not ascend. Two runs are required, otherwise the
    // front and back would be the same run.
    if (closed && runs.size() >= 2 && runs.front().front() == 0 && runs.back().back() == n - 2
        && std::fabs(map[n - 2] - map[0]) < N) {
        FootRun joined = runs.back();
        joined.insert(joined.end(), runs.front().begin(), runs.front().end());
        runs.front() = std::move(joined);
        runs.pop_back();
    }

    const double tol = std::min(N, 2.0 * ral);
    std::vector<FootRun> subs;
    for (const FootRun& run : runs) {
        if (run.size() < 3)
            continue;
        std::vector<FootRun> split = footSplit(run, map, tol);
        if (split.empty())
            continue;
        // Extended at the outer ends only.
        FootRun& front = split.front();
        const int frontCandidate = front.front() == 0 ? n - 2 : front.front() - 1;
        if ((!closed && frontCandidate == 0) || front.size() < 5 || map.count(frontCandidate) != 0)
            front.insert(front.begin(), frontCandidate);
        // With a single sub-run this is the same object as front, so a vertex just added there
        // already counts. A run of four grows to five and is then no longer short at this end.
        FootRun& back = split.back();
        const int backCandidate = back.back() == n - 1 ? 1 : back.back() + 1;
        if ((!closed && backCandidate == n - 1) || back.size() < 5 || map.count(backCandidate) != 0)
            back.push_back(backCandidate);
        subs.insert(subs.end(), split.begin(), split.end());
    }
    if (subs.empty())
        return false;

    std::vector<Points> recorded;
    for (const FootRun& sub : subs) {
        Points points;
        for (int i : sub)
            points.push_back(line->getPoint(i));
        recorded.push_back(std::move(points));
    }
    bool changed = false;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        if (subs[k].size() < 3)
            continue;
        FootRun r = subs[k];
        if (changed) {
            // Looks up the recorded points on the edited line. Fewer than four remaining indices
            // are too few for a staircase, and the run is left alone.
            r = renewRunIndices(line, recorded[k]);
            if (r.size() < 4)
                continue;
        }
        const Points& cp = line->getPoints();
        const int cn = static_cast<int>(cp.size());
        // The staircase must leave its neighbours on the far side of its
        // first and last steps; a longer run gives up one step to get there.
        int beforeIndex = -1;
        if (closed)
            beforeIndex = r[0] >= 2 ? r[0] - 1 : (r[0] == 1 ? 0 : cn - 2);
        else if (r[0] >= 2)
            beforeIndex = r[0] - 1;
        if (beforeIndex >= 0 && !footOpposite(cp[r[0]], cp[r[1]], cp[beforeIndex], cp[r[2]])) {
            // After the removal at least four vertices must remain, because the second test reads
            // r[3].
            if (r.size() <= 4)
                continue;
            r.erase(r.begin());
            if (!footOpposite(cp[r[1]], cp[r[2]], cp[r[0]], cp[r[3]]))
                continue;
        }
        const int last = r.back();
        int afterIndex = -1;
        // Past cn - 2 comes the closing copy at cn - 1, and past that copy comes vertex 1, since
        // vertex 0 is the same point.
        if (closed)
            afterIndex = last < cn - 2 ? last + 1 : (last == cn - 2 ? cn - 1 : 1);
        else if (last < cn - 2)
            afterIndex = last + 1;
        const std::size_t L = r.size() - 1;
        // The same test from the far end, again keeping at least four vertices after a removal.
        if (afterIndex >= 0 && !footOpposite(cp[r[L]], cp[r[L - 1]], cp[afterIndex], cp[r[L - 2]])) {
            if (r.size() <= 4)
                continue;
            r.pop_back();
            const std::size_t M = r.size() - 1;
            if (!footOpposite(cp[r[M - 1]], cp[r[M - 2]], cp[r[M]], cp[r[M - 3]]))
                continue;
        }
        const int W = r.front(), X = r.back();
        // A limit of zero or below switches off both area tests, including the one against the
        // ring's total.
        if (s.rightAreaLimit > 0.0) {
            double S = 0.0;
            const int lo = std::min(W, X), hi = std::max(W, X);
            for (int j = lo; j + 2 <= hi; ++j)
                S = std::max(S, cacPointsArea({cp[j], cp[j + 1], cp[j + 2]}));
            if (S > s.rightAreaLimit || (closed && S > total * s.limitAreaPercent))
                continue;
        }
        Point fill(1e60, 1e60);
        // Without an accepted fill point the ends W and X are joined directly.
        Point y = noPoint();
        if (cacUShapePointFill2(line, closed, total, fill, W, X) > 0.0) {
            const Point foot = footOnLine(fill, cp[W], cp[X]);
            // The fill point counts when its foot falls between W and X and it lies outside the
            // outline.
            if (GeometryAlgorithm::checkPointOnLine(cp[W], cp[X], foot, GeometryAlgorithm::GeoALG_ZERO)
                && (cn < 3 || !footInside(cp, fill)))
                y = fill;
        }
        // A replacement that would leave no ring (or no line) is not made.
        const Points kept = cp;
        replaceVertexRange(W, X, y, line);
        if (!keepsShape(line->getPoints(), closed)) {
            // A real copy is needed for this, as cp refers to the points being edited. changed
            // stays as it was, so indices that were still valid remain in use.
            line->getPoints() = kept;
            continue;
        }
        changed = true;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
