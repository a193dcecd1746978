#pragma once

// Picks up to n of the candidate points of one grid cell so that they
// spread over it: an m x m sub-grid (GridQuota::subGridSize) gives in each
// sub-cell the candidate nearest to the mean of its candidates (equal
// distances keep candidate order); picks whose spacing squares (half-width
// 0.5 sqrt(cell area / n)) overlap an earlier pick's are dropped first when
// there are too many and the last ones cut; too few are topped up by up to
// ten rounds of random draws over every candidate that keep the spacing,
// the spacing shrinking by 0.75 a round. The draws come from a generator of
// the picker's own, seeded once, so that a run repeats exactly.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
}

namespace RefineOps {

class GridCellPicker {
public:
    struct Point {
        double x;
        double y;
    };
    static constexpr std::uint32_t kDefaultSeed = 5489u;

    explicit GridCellPicker(std::uint32_t seed = kDefaultSeed) : m_random(seed) {}
    void setSeed(std::uint32_t seed) { m_random.seed(seed); }

    // Indices into points, in pick order; an index may appear twice when
    // one candidate is the nearest in two neighbouring sub-cells.
    std::vector<std::size_t> selectPointsInGrid(const std::vector<Point>& points, int n,
                                                const Geometries::Envelope& cell);

private:
    std::mt19937 m_random;
};

} // namespace RefineOps
} // namespace Vel
