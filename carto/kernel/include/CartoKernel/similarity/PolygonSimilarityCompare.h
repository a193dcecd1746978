#pragma once

// Shape comparison of two rings. The descriptor's building blocks are here:
// resampling a ring at equal steps of its perimeter (counter-clockwise,
// at least nine samples, the first at the ring's start), the distances of
// the samples from the centroid of the vertices, and the chord angles of
// a sample at every level up to half the sample count. The measure that
// would combine them is not defined yet: getSingleSimilarity answers 0.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LinearRing;
} // namespace Geometries

namespace CartoKernel {

class PolygonSimilarityCompare {
public:
    // A sample: its vertex index in the resampled ring and its point.
    typedef std::pair<std::uint64_t, Geometries::Point> Sample;

    PolygonSimilarityCompare() = default;
    ~PolygonSimilarityCompare() = default;
    PolygonSimilarityCompare(const PolygonSimilarityCompare&) = delete;
    PolygonSimilarityCompare& operator=(const PolygonSimilarityCompare&) = delete;

    static PolygonSimilarityCompare* create();
    static void destroy(PolygonSimilarityCompare*& compare);

    // 0 for any pair of rings; changes nothing.
    double getSingleSimilarity(const Geometries::LinearRing* first, const Geometries::LinearRing* second);
    // Nothing to release: the samples belong to the next resampling.
    void reset() {}

private:
    friend class PolygonSimilarityCompareProbe;

    // Turns the ring counter-clockwise and inserts the samples into it;
    // a ring of fewer than 3 distinct vertices is left alone, as are the
    // samples of an earlier ring.
    void resampleLinearRing(Geometries::LinearRing* ring);
    // Appends the distance of each sample from the mean of the ring's
    // distinct vertices.
    void getCenterDistance(const Geometries::LinearRing* ring, Algorithm::AlgorithmVectorT<double>& distances) const;
    // Appends the chord angles of sample k: level 0 at the sample's ring
    // neighbours, then one a level over the samples round the list.
    void getBendingMutilevelChordFunction(const Geometries::LinearRing* ring, std::uint64_t k,
                                          Algorithm::AlgorithmVectorT<double>& angles) const;

    std::vector<Sample> m_samples;
};

} // namespace CartoKernel
} // namespace Vel
