/*
 * Puts the bounding box of every two-point segment of the lines into an R-tree for box searches.
 * The number stored with a box is a position in the parallel reference list, which gives the start
 * vertex and the line.
 */
#include <RefineKernel/ArcMatch/LinesSegmentRTree.h>

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

void buildLinesSegmentRTree(const Geometries::GeoVectorT<Geometries::LineString*>& lines,
                            Algorithm::RTree<std::uint64_t>& tree, std::vector<LineSegmentReference>& segments)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Geometries::LineString* line = lines[i];
        if (line == nullptr)
            continue;
        const std::uint64_t count = line->getPointsCount();
        // Adding to j rather than subtracting from count keeps empty lines out: zero minus one
        // would wrap round.
        for (std::uint64_t j = 0; j + 1 < count; ++j) {
            const Geometries::Point& a = line->getPoint(j);
            const Geometries::Point& b = line->getPoint(j + 1);
            const double low[2] = {std::fmin(a.getX(), b.getX()), std::fmin(a.getY(), b.getY())};
            const double high[2] = {std::fmax(a.getX(), b.getX()), std::fmax(a.getY(), b.getY())};
            tree.insertRect(low, high, static_cast<std::uint64_t>(segments.size()));
            segments.emplace_back(j, line);
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
