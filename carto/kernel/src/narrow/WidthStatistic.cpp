/*
 * Measures widths on single triangles and reduces a list of width samples to one number.
 * localWidth chooses the side to measure from by the number of flagged neighbours and leaves the
 * height to heightOverArc, while triangleWidth needs nothing but three points. The functions share
 * no state, and each answers 0 when its input gives no width.
 */
#include "WidthStatistic.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace Vel {
namespace CartoKernel {
namespace WidthStatistic {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

namespace {

// Both ends are included, so positions 2 to 6 divide by 5. Requires first <= last and last below
// the sample count.
double meanOf(const std::vector<double>& samples, std::size_t first, std::size_t last)
{
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i)
        sum += samples[i];
    return sum / static_cast<double>(last - first + 1);
}

// Must not get an empty list, since size() - 1 would wrap around; combineSamples returns before
// that can happen.
double plainMean(const std::vector<double>& samples)
{
    return meanOf(samples, 0, samples.size() - 1);
}

double distance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

} // namespace

// The samples are taken by value because the styles sort them; the caller's order is left alone.
double combineSamples(std::vector<double> samples, unsigned char style, double validScale, int eraseSize)
{
    const std::size_t n = samples.size();
    if (n == 0)
        return 0;
    // A negative size is larger than every count.
    const bool belowSize = eraseSize < 0 || n < static_cast<std::size_t>(eraseSize);
    if (style & 1) {
        if (belowSize)
            return plainMean(samples);
        // The share to drop is 1 - validScale. With 8 samples and a scale of 0.5, k is 4 and h is
        // 2, so positions 2 to 5 of the sorted list are summed and divided by 4.
        const double trimmed = (1 - validScale) * static_cast<double>(n);
        // Outside [0, n) the trimmed range is meaningless: keep every sample.
        const std::size_t k = trimmed > 0 && trimmed < static_cast<double>(n) ? static_cast<std::size_t>(trimmed) : 0;
        const std::size_t h = k / 2;
        std::sort(samples.begin(), samples.end());
        double sum = 0;
        for (std::size_t i = h; i + h < n; ++i)
            sum += samples[i];
        return sum / static_cast<double>(n - k);
    }
    if (style & 2) {
        std::sort(samples.begin(), samples.end());
        // For an even count this is the upper of the two middle positions: 6 samples give
        // samples[3]. Below 4 samples m is at most 1 and the plain mean is used instead.
        const std::size_t m = n / 2;
        return m > 1 ? samples[m] : plainMean(samples);
    }
    if (style & 4) {
        std::sort(samples.begin(), samples.end());
        const std::size_t m = n / 2;
        // Requiring m > eraseSize keeps m - e from wrapping below zero. With 9 samples and an
        // erase size of 2, m is 4 and positions 2 to 6 are averaged.
        if (eraseSize >= 0 && m > 1 && m > static_cast<std::size_t>(eraseSize)) {
            const std::size_t e = static_cast<std::size_t>(eraseSize);
            return meanOf(samples, m - e, std::min(m + e, n - 1));
        }
        return plainMean(samples);
    }
    return 0;
}

double triangleWidth(const Point& a, const Point& b, const Point& c)
{
    const Point g((a.getX() + b.getX() + c.getX()) / 3, (a.getY() + b.getY() + c.getY()) / 3);
    std::array<Point, 3> corners{a, b, c};
    // Farthest from the centroid first; equal distances keep ring order.
    std::stable_sort(corners.begin(), corners.end(),
                     [&g](const Point& p, const Point& q) { return distance(p, g) > distance(q, g); });
    const double side = distance(corners[0], corners[1]);
    if (side <= 0)
        return 0;
    // The centroid cuts off a third of the triangle's area over this side, that is side * height /
    // 6, so four times it over the side is 2/3 of the height. Corners (0,0), (8,0), (4,3) have
    // centroid (4,1): 4 * 4 / 8 = 2 for a height of 3.
    return 4 * TriTopoPolygon::getTriArea(corners[0], g, corners[1]) / side;
}

double heightOverArc(const TriTopoPolygon* triangle, int arcIndex)
{
    const TriTopoArc* arc = triangle->getArc(static_cast<unsigned long long>(arcIndex));
    if (arc == nullptr)
        return 0;
    const TriTopoNode* corner = triangle->getNodeNotOnArc(arc);
    if (corner == nullptr)
        return 0;
    return GeometryAlgorithm::cacPtDistToLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(),
                                              corner->getPoint(), true, true, GeometryAlgorithm::GeoALG_ZERO);
}

double localWidth(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr || triangle->getArcsSize() < 3)
        return 0;
    const unsigned long long k = triangle->getFlagedNeighborPolygonSize(true);
    if (k == 1) {
        // Arc indices are sorted by length, so order[1] names the middle side; stable sorting lets
        // the lower index go first among equal lengths.
        std::array<int, 3> order{0, 1, 2};
        std::stable_sort(order.begin(), order.end(), [triangle](int i, int j) {
            return triangle->getArc(static_cast<unsigned long long>(i))->getArcLength()
                < triangle->getArc(static_cast<unsigned long long>(j))->getArcLength();
        });
        return heightOverArc(triangle, order[1]);
    }
    if (k == 2) {
        const TriTopoPolygon* first = triangle->getFlagedNeighborPolygon(0, true);
        const TriTopoPolygon* second = triangle->getFlagedNeighborPolygon(1, true);
        // The free side is the one that neither flagged neighbour contains; the height over it is
        // the width across the strip running through the other two sides.
        for (int i = 0; i < 3; ++i) {
            const TriTopoArc* arc = triangle->getArc(static_cast<unsigned long long>(i));
            const bool shared = (first != nullptr && first->containArc(arc))
                || (second != nullptr && second->containArc(arc));
            if (!shared)
                return heightOverArc(triangle, i);
        }
        return 0;
    }
    if (k == 3)
        return std::max({heightOverArc(triangle, 0), heightOverArc(triangle, 1), heightOverArc(triangle, 2)});
    return 0;
}

} // namespace WidthStatistic
} // namespace CartoKernel
} // namespace Vel
