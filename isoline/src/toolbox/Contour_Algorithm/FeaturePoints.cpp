/*
 * Sorts ring vertices into valley and ridge points by the direction of their turn, and picks the
 * vertex on ring b that best answers a vertex of ring a. For the pick, the candidates on b are
 * reduced to the run of consecutive vertices around the one nearest to the given vertex. Each
 * vertex of that run is scored by direction, bend and distance, and the highest score wins. The
 * start point search uses the same bend weight on a single ring. Nothing is stored between calls,
 * and unusable input gives an empty list, false, 0 or index -1.
 */
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace IsolineKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

// E > 0: a right (clockwise) turn at cur.
double turnValue(const Point& prev, const Point& cur, const Point& next)
{
    // The sign follows the travel direction: (0,0), (1,0), (1,1) gives 0 * 1 - 1 * 1 = -1, a left
    // turn. Three points in line give 0.
    return (cur.getY() - prev.getY()) * (next.getX() - prev.getX()) -
           (cur.getX() - prev.getX()) * (next.getY() - prev.getY());
}

double vertexAngle(const Point& prev, const Point& cur, const Point& next)
{
    // The vertex goes first, then its two neighbours.
    return GeometryAlgorithm::cacAngle(cur, prev, next, GeometryAlgorithm::GeoALG_ZERO);
}

// Neighbours of stored point k taken modulo count.
void modularNeighbours(const LinearRing& ring, std::uint64_t k, std::uint64_t count, Point& prev, Point& cur,
                       Point& next)
{
    // Adding count before subtracting 1 keeps the unsigned value from wrapping below zero at k =
    // 0. The count decides what precedes vertex 0: of 5 stored points, count 4 gives point 3, and
    // count 5 gives point 4, the closing copy of vertex 0.
    prev = ring.getPoint((k + count - 1) % count);
    cur = ring.getPoint(k % count);
    next = ring.getPoint((k + 1) % count);
}

// Index of the largest value, the first kept on ties; a value that is not a
// number stays the best only when it comes first.
template <class Better>
std::size_t bestIndex(const std::vector<double>& values, Better better)
{
    // An empty list gives 0 as well, so callers must make sure there is a value before they use
    // the index.
    std::size_t best = 0;
    for (std::size_t k = 1; k < values.size(); ++k)
        if (better(values[k], values[best]))
            best = k;
    return best;
}

// Four stored points are a triangle with its closing point, the smallest ring that can enclose an
// area.
bool usableRing(const LinearRing* ring)
{
    return ring != nullptr && ring->getPointsCount() >= 4;
}

} // namespace

// A valley turns against the ring's own direction: right on a counter-clockwise ring, left on a
// clockwise one. A straight vertex is no valley.
bool Contour_Algorithm::isValleyPoint(const Point& prev, const Point& cur, const Point& next, const LinearRing* ring)
{
    if (ring == nullptr)
        return false;
    const double e = turnValue(prev, cur, next);
    return ring->isCounterclockwise() ? e > 0.0 : e < 0.0;
}

// Reads the neighbours without wrapping, so the first and the closing point are refused. With 5
// stored points, indices 1 to 3 are accepted.
bool Contour_Algorithm::isValleyPoint(std::uint64_t index, const LinearRing* ring)
{
    if (ring == nullptr || index == 0 || index + 1 >= ring->getPointsCount())
        return false;
    return isValleyPoint(ring->getPoint(index - 1), ring->getPoint(index), ring->getPoint(index + 1), ring);
}

// The complement of isValleyPoint, so a straight vertex counts as ridge. Null is handled first,
// since negating the false for a null ring would give true.
bool Contour_Algorithm::isRidgePoint(const Point& prev, const Point& cur, const Point& next, const LinearRing* ring)
{
    if (ring == nullptr)
        return false;
    return !isValleyPoint(prev, cur, next, ring);
}

bool Contour_Algorithm::isRidgePoint(std::uint64_t index, const LinearRing* ring)
{
    // The range is checked before the negation; otherwise an index out of range would come back as
    // a ridge.
    if (ring == nullptr || index == 0 || index + 1 >= ring->getPointsCount())
        return false;
    return isRidgePoint(ring->getPoint(index - 1), ring->getPoint(index), ring->getPoint(index + 1), ring);
}

// Keeps the key vertices that turn right, the valley side of a counter-clockwise ring, and whose
// angle is strictly below maxAngle. The indices stay in the order of the key vertices.
Contour_Algorithm::IndexList Contour_Algorithm::getValleyPoints(const LinearRing* ring, double tolerance,
                                                               double maxAngle)
{
    IndexList kept;
    if (!usableRing(ring))
        return kept;
    // The closing point is left out of the modulus, so the neighbours of vertex 0 are real ones.
    const std::uint64_t m = ring->getPointsCount() - 1;
    Point prev, cur, next;
    for (std::uint64_t c : getRingKeyIndices(ring, tolerance)) {
        modularNeighbours(*ring, c, m, prev, cur, next);
        if (turnValue(prev, cur, next) > 0.0 && vertexAngle(prev, cur, next) < maxAngle)
            kept.push_back(c);
    }
    return kept;
}

// Tests the stored points themselves, with no tolerance to thin them first. The modulus is the
// full count, closing point included.
Contour_Algorithm::IndexList Contour_Algorithm::getValleyPoints(const LinearRing* ring, double maxAngle)
{
    IndexList kept;
    if (!usableRing(ring))
        return kept;
    const std::uint64_t n = ring->getPointsCount();
    Point prev, cur, next;
    for (std::uint64_t k = 0; k < n; ++k) {
        modularNeighbours(*ring, k, n, prev, cur, next);
        if (turnValue(prev, cur, next) > 0.0 && vertexAngle(prev, cur, next) < maxAngle)
            kept.push_back(k);
    }
    return kept;
}

// Works for both ring directions and has no angle limit. The comparisons include zero, so a
// straight key vertex is kept as ridge, in line with isRidgePoint.
Contour_Algorithm::IndexList Contour_Algorithm::getRidgePoints(const LinearRing* ring, double tolerance)
{
    IndexList kept;
    if (!usableRing(ring))
        return kept;
    const bool counterClockwise = ring->isCounterclockwise();
    const std::uint64_t m = ring->getPointsCount() - 1;
    Point prev, cur, next;
    for (std::uint64_t c : getRingKeyIndices(ring, tolerance)) {
        modularNeighbours(*ring, c, m, prev, cur, next);
        const double e = turnValue(prev, cur, next);
        if (counterClockwise ? e <= 0.0 : e >= 0.0)
            kept.push_back(c);
    }
    return kept;
}

// The angle times dPrev * dNext / (dPrev + dNext): with 3 and 6 the factor is 18 / 9 = 2. The
// shorter side limits the factor, so a long side can't make up for a tiny one. At least one
// distance must be above zero, or the division is 0 / 0.
double Contour_Algorithm::vertexBendWeight(const Point& prev, const Point& cur, const Point& next)
{
    const double dPrev = GeometryAlgorithm::cacPtDist(cur, prev, true);
    const double dNext = GeometryAlgorithm::cacPtDist(cur, next, true);
    return dPrev * vertexAngle(prev, cur, next) * dNext / (dPrev + dNext);
}

// Returns the first and last place, both inclusive, of the unbroken run of indices around nearest.
// Candidates 2, 5, 6, 7, 9 with nearest = 2 give {1, 3}. The list must be ascending, and a run is
// not continued across the start of the ring.
std::pair<std::size_t, std::size_t> Contour_Algorithm::consecutiveRun(const IndexList& candidates,
                                                                       std::size_t nearest)
{
    if (nearest >= candidates.size())
        return {nearest, nearest};
    std::size_t first = nearest;
    while (first > 0 && candidates[first - 1] + 1 == candidates[first])
        --first;
    std::size_t last = nearest;
    while (last + 1 < candidates.size() && candidates[last] + 1 == candidates[last + 1])
        ++last;
    return {first, last};
}

// Takes the valley points of b as candidates and hands over to the overload below. If b is null or
// too small the list is empty, which ends there as index -1.
Contour_Algorithm::FeaturePoint Contour_Algorithm::calculateFeaturePoint(std::uint64_t index, const LinearRing* a,
                                                                         const LinearRing* b,
                                                                         double directionWeight, double bendWeight,
                                                                         double distanceWeight, double tolerance,
                                                                         double maxAngle)
{
    if (!usableRing(a) || index + 1 >= a->getPointsCount())
        return FeaturePoint(Point(), -1);
    return calculateFeaturePoint(index, a, b, getValleyPoints(b, tolerance, maxAngle), directionWeight, bendWeight,
                                 distanceWeight);
}

Contour_Algorithm::FeaturePoint Contour_Algorithm::calculateFeaturePoint(std::uint64_t index, const LinearRing* a,
                                                                         const LinearRing* b,
                                                                         const IndexList& candidates,
                                                                         double directionWeight, double bendWeight,
                                                                         double distanceWeight)
{
    const FeaturePoint none(Point(), -1);
    // The closing point of a is refused as index, so index + 1 can be read below. The candidates
    // must be valid indices of b.
    if (!usableRing(a) || b == nullptr || index + 1 >= a->getPointsCount() || candidates.empty())
        return none;

    const Point p = a->getPoint(index);
    std::vector<double> distances;
    distances.reserve(candidates.size());
    for (std::uint64_t v : candidates)
        distances.push_back(GeometryAlgorithm::cacPtDist(p, b->getPoint(v), true));
    // The nearest candidate fixes the run but need not win: a neighbour in the run can beat it by
    // direction or bend.
    const std::size_t nearest = bestIndex(distances, [](double x, double best) { return x < best; });
    const std::pair<std::size_t, std::size_t> run = consecutiveRun(candidates, nearest);

    // Vertex 0 reaches across the closing point to vertex N - 2.
    const std::uint64_t previous = index == 0 ? a->getPointsCount() - 2 : index - 1;
    const Point bisector =
        SpatialCalc::GeoSpatialCaculation::LinesHalfAnglePoint(p, a->getPoint(previous), a->getPoint(index + 1), false);

    const std::uint64_t n = b->getPointsCount();
    // These lists start at the run, not at the candidates: entry r belongs to candidate run.first
    // + r. distances keeps the numbering of the candidates.
    std::vector<double> cosines, weights, reach;
    Point prev, cur, next;
    for (std::size_t r = run.first; r <= run.second; ++r) {
        const std::uint64_t v = candidates[r];
        modularNeighbours(*b, v, n, prev, cur, next);
        // The angle at p between the candidate and the bisector; its cosine is largest when the
        // candidate lies straight along the bisector.
        cosines.push_back(std::cos(GeometryAlgorithm::cacAngle(p, cur, bisector, GeometryAlgorithm::GeoALG_ZERO)));
        weights.push_back(vertexBendWeight(prev, cur, next));
        reach.push_back(distances[r]);
    }
    const auto larger = [](double x, double best) { return x > best; };
    // The best values within the run serve as scale, so lengths, angles and cosines can be added
    // up as ratios.
    const double maxC = cosines[bestIndex(cosines, larger)];
    const double maxW = weights[bestIndex(weights, larger)];
    const double minE = reach[bestIndex(reach, [](double x, double best) { return x < best; })];

    std::vector<double> scores;
    // A vertex with half the largest bend weight, the best cosine and twice the least distance
    // scores 0.5 * bendWeight + directionWeight + 0.5 * distanceWeight. The distance ratio is
    // turned over so that nearer means higher.
    for (std::size_t r = 0; r < cosines.size(); ++r)
        scores.push_back(bendWeight * weights[r] / maxW + directionWeight * cosines[r] / maxC +
                         distanceWeight * minE / reach[r]);
    // Back from the place in the run to the place in candidates: run {1, 3} with best score at 2
    // gives candidate 3.
    const std::size_t best = run.first + bestIndex(scores, larger);
    return FeaturePoint(b->getPoint(candidates[best]), static_cast<int>(candidates[best]));
}

// Returns the index of the vertex with the largest bend weight, the first one on ties. A null or
// empty ring gives 0, the same value as a hit at vertex 0, so a caller that must tell them apart
// has to check the ring itself.
std::uint64_t Contour_Algorithm::calculateStartFeaturePoint(const LinearRing* ring)
{
    if (ring == nullptr || ring->getPointsCount() == 0)
        return 0;
    const std::uint64_t n = ring->getPointsCount();
    std::vector<double> weights;
    weights.reserve(n);
    Point prev, cur, next;
    for (std::uint64_t k = 0; k < n; ++k) {
        modularNeighbours(*ring, k, n, prev, cur, next);
        weights.push_back(vertexBendWeight(prev, cur, next));
    }
    return bestIndex(weights, [](double x, double best) { return x > best; });
}

} // namespace IsolineKernel
} // namespace Vel
