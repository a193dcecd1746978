/*
 * Picks places on a line where it runs nearly straight over a given radius, with a direction for
 * each. A circle round each candidate midpoint gives two crossings with the line, and the chord
 * between them divided by the path along the line measures straightness. Crossings and midpoints
 * are inserted as vertices into a clone, so that path lengths can be summed from vertex to vertex
 * while the caller's line stays as it was. The candidates are then filtered by ratio, by the bend
 * between their neighbours and by spacing.
 */
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

constexpr double kZero = 1e-9;
// How close a crossing or midpoint must lie to the line to be snapped onto it.
constexpr double kSnap = 1e-7;

struct LineRelease {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};

// index refers to both points and crossings, which run in parallel until the final list replaces
// points.
struct Stretch {
    std::size_t index; // position in the point list
    double ratio;      // chord over path length between the two crossings
};

// The crossing of the circle with the segment nearest to `toward` (the
// later one on equal distances); false when there is none.
bool crossingNear(const Point& centre, double radius, const Point& a, const Point& b, const Point& toward,
                  Point& out)
{
    Geometries::GeoVectorT<Point> crossings;
    GeometryAlgorithm::cacLineSegmentToCircle(centre, radius, a, b, crossings, kZero);
    if (crossings.empty())
        return false;
    double best = -1;
    for (const Point& c : crossings) {
        const double d = GeometryAlgorithm::cacPtDist(c, toward, false);
        if (best < 0 || d <= best) {
            best = d;
            out = c;
        }
    }
    return true;
}

// Inserts the foot of the point on the line as a vertex and moves the point
// there; nothing when the point is not on the line.
void snapOnto(LineString* line, Point& point)
{
    Point foot;
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(line, point, kSnap, &foot, &segment, nullptr, false, false, true, kZero) ||
        segment < 0)
        return;
    // The foot lies between vertices segment and segment + 1, so a hit on segment 3 is inserted as
    // vertex 4. Later vertices move up by one, which is why positions are looked up again by point
    // and not remembered as indexes.
    line->insert(static_cast<std::uint64_t>(segment) + 1, foot);
    point = foot;
}

bool vertexAt(const LineString* line, const Point& point, int& index)
{
    Point hit;
    return GeometryAlgorithm::hitNode(line, point, kSnap, &hit, &index, nullptr, false, false, true) && index >= 0;
}

// Chord over path length between the vertices at the two points.
bool chordRatio(const LineString* line, const Point& a, const Point& b, double& ratio)
{
    int i = -1;
    int j = -1;
    if (!vertexAt(line, a, i) || !vertexAt(line, b, j))
        return false;
    const std::size_t lo = static_cast<std::size_t>(std::min(i, j));
    const std::size_t hi = static_cast<std::size_t>(std::max(i, j));
    double path = 0;
    for (std::size_t k = lo; k < hi; ++k)
        path += GeometryAlgorithm::cacPtDist(line->getPoint(k), line->getPoint(k + 1), true);
    const double chord = GeometryAlgorithm::cacPtDist(line->getPoint(lo), line->getPoint(hi), true);
    ratio = path > 0 ? chord / path : 0;
    return true;
}

} // namespace

// points and directions should come in empty: points[k] is paired with crossings[k] by position,
// and directions is only appended to.
bool SkeletonLineRepairAngle::cacFlattenMiddlePoints(LineString* line, Geometries::GeoVectorT<Point>& points,
                                                     Geometries::GeoVectorT<double>& directions, double radius,
                                                     double straightness)
{
    if (line == nullptr)
        return false;
    const Geometries::GeoVectorT<Point>& v = line->getPoints();
    const std::size_t n = v.size();
    const double r2 = radius * radius;
    std::vector<std::pair<Point, Point> > crossings;

    // Midpoints whose circle crosses the line both before and after them.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Point m = GeometryAlgorithm::cacPointOnLine(v[i], v[i + 1], 0.5);
        Point c;
        Point d;
        bool before = false;
        // Walks back to the nearest vertex outside the circle; the segment from there towards the
        // midpoint is the one that leaves it. The walk starts at v[i], so a long segment can hold
        // both crossings: from (0,0) to (10,0) with radius 1 the midpoint is (5,0), and choosing
        // the crossing nearest to each end gives x = 4 before and x = 6 after.
        for (std::size_t k = i; k >= 1 && !before; --k)
            if (GeometryAlgorithm::cacPtDist(v[k], m, false) > r2)
                before = crossingNear(m, radius, v[k], v[k + 1], v[k], c);
        bool after = false;
        for (std::size_t k = i + 1; k < n && !after; ++k)
            if (GeometryAlgorithm::cacPtDist(v[k], m, false) > r2)
                after = crossingNear(m, radius, v[k - 1], v[k], v[k], d);
        if (before && after) {
            points.push_back(m);
            crossings.emplace_back(c, d);
        }
    }
    if (crossings.empty())
        return false;

    std::unique_ptr<LineString, LineRelease> work(line->clone());
    // All insertions are finished before a ratio is measured. The snapped positions are written
    // back, so vertexAt can find them later.
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        snapOnto(work.get(), crossings[k].first);
        snapOnto(work.get(), crossings[k].second);
        snapOnto(work.get(), points[k]);
    }
    std::vector<Stretch> stretches;
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        double ratio = 0;
        if (chordRatio(work.get(), crossings[k].first, crossings[k].second, ratio))
            stretches.push_back(Stretch{k, ratio});
        else
            stretches.push_back(Stretch{0, 0});
    }
    auto byRatio = [](const Stretch& a, const Stretch& b) { return a.ratio > b.ratio; };
    std::stable_sort(stretches.begin(), stretches.end(), byRatio);

    // Without a limit, all midpoints are returned in line order, with no thinning and no
    // directions.
    if (straightness <= 0)
        return true;
    // The stretches are sorted, so if the first one fails, they all do.
    if (stretches.front().ratio < straightness) {
        points.clear();
        return false;
    }
    stretches.erase(std::remove_if(stretches.begin(), stretches.end(),
                                   [&](const Stretch& s) { return s.ratio < straightness; }),
                    stretches.end());
    if (stretches.size() >= 3) {
        // Back to line order, because the next test compares each stretch with its neighbours
        // along the line.
        std::stable_sort(stretches.begin(), stretches.end(),
                         [](const Stretch& a, const Stretch& b) { return a.index < b.index; });
        // Bent stretches are only marked in this loop, so each one is judged against its original
        // neighbours. The first and the last have one neighbour only and always stay.
        std::vector<bool> bent(stretches.size(), false);
        for (std::size_t j = 1; j + 1 < stretches.size(); ++j) {
            double ratio = 0;
            if (chordRatio(work.get(), points[stretches[j - 1].index],
                                                 points[stretches[j + 1].index], ratio) &&
                ratio < straightness)
                bent[j] = true;
        }
        std::vector<Stretch> straight;
        for (std::size_t j = 0; j < stretches.size(); ++j)
            if (!bent[j])
                straight.push_back(stretches[j]);
        stretches.swap(straight);
        std::stable_sort(stretches.begin(), stretches.end(), byRatio);
    }

    // The straightest first, each at least the radius (per axis) from
    // those kept before it.
    Geometries::GeoVectorT<Point> kept;
    for (const Stretch& s : stretches) {
        const Point& p = points[s.index];
        bool crowded = false;
        // Both axes must be close for a point to be crowded out: with radius 10 and a kept point
        // at (0,0), (8,6) is dropped but (8,30) stays.
        for (const Point& q : kept)
            if (std::fabs(q.getX() - p.getX()) <= radius && std::fabs(q.getY() - p.getY()) <= radius)
                crowded = true;
        if (crowded)
            continue;
        kept.push_back(p);
        int i = -1;
        int j = -1;
        double direction = 0;
        // Ordering the two vertices by index makes the direction follow the line from start to
        // end. It stays 0 if either crossing is not found, so that directions keeps one entry per
        // kept point.
        if (vertexAt(work.get(), crossings[s.index].first, i) && vertexAt(work.get(), crossings[s.index].second, j))
            direction = GeometryAlgorithm::cacOrientationAngle(work->getPoint(static_cast<std::size_t>(std::min(i, j))),
                                                               work->getPoint(static_cast<std::size_t>(std::max(i, j))),
                                                               kZero);
        directions.push_back(direction);
    }
    // Only now may points be replaced, since the loop reads it through the stretch indexes.
    points = kept;
    return !points.empty();
}

} // namespace CartoKernel
} // namespace Vel
