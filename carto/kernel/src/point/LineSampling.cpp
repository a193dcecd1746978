/*
 * Places points on a line and thins sets of indices, evenly along the line or at random.
 * NearSegmentFinder indexes the line's segments once; find then gives the foot and segment of a
 * nearby point, and position turns such a record into a distance along the line. sampleAlongLine
 * sorts its candidates by that distance and spreads the kept ones over them. Both thinning
 * functions work out their target with truncatedCount and add to the caller's selection without
 * clearing it.
 */
#include "LineSampling.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <random>
#include <utility>

namespace Vel {
namespace CartoKernel {
namespace LineSampling {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The zero tolerance of the projections and of the on-segment test.
constexpr double kZero = 1e-9;

// Leaves out the square root, so results must be compared with squared tolerances.
double squaredDistance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, false);
}

} // namespace

// ---- Finding where a point meets a line --------------------------------------

NearSegmentFinder::NearSegmentFinder(const LineString* line) : m_line(nullptr)
{
    // A line without a segment leaves m_line null, which find and position take as having nothing
    // to search.
    if (line == nullptr || line->getPointsCount() < 2)
        return;
    m_line = line;
    const std::size_t count = line->getPointsCount();
    m_prefix.assign(count, 0.0);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = line->getPoint(i + 1);
        // m_prefix[i] is the length from the start to vertex i.
        m_prefix[i + 1] = m_prefix[i] + Point::Distance(a, b, true);
        const double min[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
        const double max[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
        m_tree.insertRect(min, max, static_cast<unsigned long long>(i));
    }
}

// Looks first for the nearest projection that falls on a segment, then for the nearest end vertex.
// foot and segment are written only when something is found.
bool NearSegmentFinder::find(const Point& point, double tolerance, Point& foot, int& segment) const
{
    if (m_line == nullptr)
        return false;
    // The box search is a coarse filter: a segment's box can meet it while the segment itself is
    // farther off than the tolerance.
    const double min[2] = {point.getX() - tolerance, point.getY() - tolerance};
    const double max[2] = {point.getX() + tolerance, point.getY() + tolerance};
    std::vector<unsigned long long> candidates;
    m_tree.searchRect(min, max, candidates);
    if (candidates.empty())
        return false;

    double best = tolerance * tolerance;
    bool cameNear = false;
    bool found = false;
    for (unsigned long long j : candidates) {
        const Point& a = m_line->getPoint(j);
        const Point& b = m_line->getPoint(j + 1);
        Point projection;
        GeometryAlgorithm::cacPrjPoint2Line(a, b, point, projection, kZero);
        const double d = squaredDistance(point, projection);
        // Written as a negation so that a distance that is not a number is dropped too. On equal
        // distances the later candidate wins.
        if (!(d <= best))
            continue;
        // Set even if the projection misses the segment, since one of its end vertices may still
        // be in reach.
        cameNear = true;
        if (GeometryAlgorithm::checkPointOnLine(a, b, projection, kZero)) {
            best = d;
            foot = projection;
            segment = static_cast<int>(j);
            found = true;
        }
    }
    if (found)
        return true;
    if (!cameNear)
        return false;

    // No projection falls on a segment: the nearest end vertex of the
    // segments found, in vertex order.
    std::vector<unsigned long long> vertices;
    vertices.reserve(2 * candidates.size());
    for (unsigned long long j : candidates) {
        vertices.push_back(j);
        vertices.push_back(j + 1);
    }
    std::sort(vertices.begin(), vertices.end());
    // Neighbouring segments share a vertex, which needs testing just once.
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    bool winner = false;
    for (unsigned long long v : vertices) {
        const double d = squaredDistance(point, m_line->getPoint(v));
        // best still holds the squared tolerance here. A vertex exactly at the tolerance is
        // refused, and the earlier vertex wins a tie.
        if (d < best) {
            best = d;
            foot = m_line->getPoint(v);
            // This can be the line's last vertex, where no segment starts; position accepts it for
            // that reason.
            segment = static_cast<int>(v);
            winner = true;
        }
    }
    return winner;
}

// Length up to the segment's first vertex plus the distance from there to the foot. With vertices
// at 0, 10 and 25 along the line, a foot 4 beyond vertex 1 gives 14. Indices out of range give 0.
double NearSegmentFinder::position(const BorderPointRecord& record) const
{
    if (m_line == nullptr || record.segmentIndex < 0 || record.segmentIndex > lastVertex())
        return 0.0;
    const std::size_t s = static_cast<std::size_t>(record.segmentIndex);
    return m_prefix[s] + Point::Distance(m_line->getPoint(s), record.foot, true);
}

// Indexes the whole line for one query; for many points on one line, keep a NearSegmentFinder
// instead.
bool findNearSegment(const LineString* line, const Point& point, double tolerance, Point& foot, int& segment)
{
    return NearSegmentFinder(line).find(point, tolerance, foot, segment);
}

double calcPositionOnLine(const Point& foot, int segment, const LineString* line)
{
    BorderPointRecord record;
    record.segmentIndex = segment;
    record.foot = foot;
    return NearSegmentFinder(line).position(record);
}

// ---- Thinning ------------------------------------------------------------------

std::size_t truncatedCount(double value, std::size_t limit)
{
    // The negated test also turns a value that is not a number into 0.
    if (!(value >= 1.0))
        return 0;
    // Must precede the cast, as converting a double too large for the integer type is undefined.
    if (value >= static_cast<double>(limit))
        return limit;
    return static_cast<std::size_t>(value);
}

void sampleAlongLine(const Algorithm::AlgorithmVectorT<unsigned long long>& indices,
                     const std::vector<BorderPointRecord>& records, const NearSegmentFinder& line, double share,
                     bool keepEnds, IndexSet& selected)
{
    if (records.empty())
        return;
    const std::size_t n = indices.size();
    std::vector<std::pair<double, unsigned long long> > candidates;
    // Surplus indices or records without a partner are ignored, though the target below is still
    // taken from all indices.
    const std::size_t paired = std::min(n, records.size());
    candidates.reserve(paired);
    for (std::size_t i = 0; i < paired; ++i)
        candidates.emplace_back(line.position(records[i]), indices[i]);
    // Stable, so points at the same position keep their input order and runs repeat.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const std::pair<double, unsigned long long>& a,
                        const std::pair<double, unsigned long long>& b) { return a.first < b.first; });
    // The target k rounds n * share; a target beyond n is n.
    const std::size_t k = truncatedCount(static_cast<double>(n) * share + 0.5, n);

    if (!keepEnds) {
        evenSelection(candidates.size(), k, share, [&](std::size_t e) {
            selected.insert(candidates[e].second);
            return selected.size();
        });
        return;
    }
    if (k == 0 || candidates.empty())
        return;
    selected.insert(candidates.front().second);
    if (k == 1)
        return;
    selected.insert(candidates.back().second);
    // Interior candidates spread evenly between the two ends.
    const std::size_t last = candidates.size() - 1;
    // With 10 candidates and k = 4, the interior picks are 3 and 6, between the ends 0 and 9.
    for (std::size_t j = 1; j + 1 < k && last > 1; ++j) {
        const std::size_t at = static_cast<std::size_t>(std::floor(static_cast<double>(j * last) / (k - 1) + 0.5));
        if (at > 0 && at < last)
            selected.insert(candidates[at].second);
    }
}

int drawRandom()
{
    // One fixed-seed generator per thread: runs repeat, and the static
    // operations stay re-entrant.
    thread_local std::mt19937 engine(5489u);
    // Keeps the upper 15 of 32 bits, giving 0 to 32767, which matches the divisor in
    // selectRandomPositions.
    return static_cast<int>(engine() >> 17);
}

void selectRandomPositions(unsigned long long count, double share, IndexSet& selected)
{
    // A share above 1 selects nothing, while exactly 1 selects every position without drawing.
    if (share > 1.0)
        return;
    if (share == 1.0) {
        for (unsigned long long i = 0; i < count; ++i)
            selected.insert(i);
        return;
    }
    // Rounds down: 10 positions with a share of 0.35 make 3, with at most 6 draws. Repeated
    // positions use up draws, so fewer than wanted may be selected.
    const std::size_t wanted = truncatedCount(static_cast<double>(count) * share, count);
    // Every position can be drawn: r / 32768 * count stays below count.
    for (std::size_t draw = 0; draw < 2 * wanted && selected.size() < wanted; ++draw) {
        const double r = static_cast<double>(drawRandom());
        selected.insert(static_cast<unsigned long long>(r / 32768.0 * static_cast<double>(count)));
    }
}

} // namespace LineSampling
} // namespace CartoKernel
} // namespace Vel
