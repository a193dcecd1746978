/*
 * Describes a polygon ring by samples taken at equal fractions of its length, as distances to the
 * ring's centre and as angles over ever wider chords. Resampling comes first: it fills m_samples,
 * which both descriptor methods read, and inserts the samples into the ring itself. The stored
 * indexes are therefore only valid for that resampled ring.
 */
#include <CartoKernel/similarity/PolygonSimilarityCompare.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

// The fewest samples a ring gets; the sample count is always odd.
constexpr std::uint64_t kMinSamples = 9;
constexpr std::uint64_t kMinDistinctVertices = 3;

// Grows with the natural logarithm of the vertex count, so the minimum holds for up to several
// thousand vertices. For 10000 the logarithm is about 9.2, rounded up to 10 and then made odd as
// 11.
std::uint64_t sampleCount(std::uint64_t distinctVertices)
{
    std::uint64_t n = static_cast<std::uint64_t>(std::ceil(std::log(static_cast<double>(distinctVertices))));
    if (n % 2 == 0)
        ++n;
    return std::max(n, kMinSamples);
}

} // namespace

PolygonSimilarityCompare* PolygonSimilarityCompare::create()
{
    return new PolygonSimilarityCompare();
}

// The caller's pointer is nulled, so a repeated call deletes null, which does nothing.
void PolygonSimilarityCompare::destroy(PolygonSimilarityCompare*& compare)
{
    delete compare;
    compare = nullptr;
}

double PolygonSimilarityCompare::getSingleSimilarity(const LinearRing*, const LinearRing*)
{
    return 0;
}

void PolygonSimilarityCompare::resampleLinearRing(LinearRing* ring)
{
    if (ring == nullptr || ring->getPointsCount() < kMinDistinctVertices + 1)
        return;
    const std::uint64_t distinct = ring->getPointsCount() - 1;
    // Sampling runs counterclockwise for every ring, so the order of samples does not depend on
    // how the ring was drawn.
    if (ring->isClockwise())
        ring->reverse();
    m_samples.clear();
    m_samples.emplace_back(0, ring->getStart());
    const std::uint64_t n = sampleCount(distinct);
    for (std::uint64_t i = 1; i < n; ++i) {
        std::size_t before = 0;
        std::size_t after = 0;
        const Point point = GeometryAlgorithm::cacPointOnLineString(ring, static_cast<double>(i) / n, before, after,
                                                                    GeometryAlgorithm::GeoALG_ZERO);
        // The ring's length does not change with an inserted point on it,
        // so later fractions land after this sample.
        ring->insert(static_cast<std::uint64_t>(after), point);
        m_samples.emplace_back(after, point);
    }
}

void PolygonSimilarityCompare::getCenterDistance(const LinearRing* ring,
                                                 Algorithm::AlgorithmVectorT<double>& distances) const
{
    if (ring == nullptr || ring->getPointsCount() < 2)
        return;
    // The closing point repeats the first and would weigh it twice in the mean.
    const std::uint64_t distinct = ring->getPointsCount() - 1;
    double x = 0;
    double y = 0;
    for (std::uint64_t i = 0; i < distinct; ++i) {
        x += ring->getPoint(i).getX();
        y += ring->getPoint(i).getY();
    }
    const Point centre(x / distinct, y / distinct);
    for (const Sample& sample : m_samples)
        distances.push_back(GeometryAlgorithm::cacPtDist(sample.second, centre, true));
}

void PolygonSimilarityCompare::getBendingMutilevelChordFunction(const LinearRing* ring, std::uint64_t k,
                                                                Algorithm::AlgorithmVectorT<double>& angles) const
{
    const std::uint64_t m = m_samples.size();
    if (ring == nullptr || k >= m || ring->getPointsCount() < kMinDistinctVertices + 1)
        return;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const std::uint64_t index = m_samples[k].first;
    const std::uint64_t last = ring->getPointsCount() - 1;
    // The vertex after the sample is read below, so the closing point cannot serve as the sample.
    if (index >= last)
        return;
    const Point& previous = ring->getPoint(index == 0 ? last - 1 : index - 1);
    const Point& next = ring->getPoint(index + 1);
    angles.push_back(GeometryAlgorithm::cacAngle(previous, ring->getPoint(index), next, zero));
    // An odd count pairs every other sample exactly once: 9 samples give 4 pairs. Adding m before
    // subtracting keeps the unsigned index from wrapping, so k = 0 and j = 1 lead to sample 8.
    for (std::uint64_t j = 1; j <= m / 2; ++j) {
        const Point& back = m_samples[(k + m - j % m) % m].second;
        const Point& ahead = m_samples[(k + j) % m].second;
        angles.push_back(GeometryAlgorithm::cacAngle(back, m_samples[k].second, ahead, zero));
    }
}

} // namespace CartoKernel
} // namespace Vel
