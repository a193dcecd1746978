// Valley and ridge points of one contour.

#include <IsolineKernel/terrain/TerrainPoints.h>
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include "../contour/RingArea.h"

namespace Vel {
namespace IsolineKernel {

// Takes the key vertices of the contour and keeps those that turn to the wanted side. A null
// contour or one of fewer than three points gives an empty list.
TerrainPoints::IndexList TerrainPoints::indices(const Geometries::LineString* contour, double tolerance, bool valley)
{
    IndexList kept;
    if (contour == nullptr || contour->getPointsCount() < 3)
        return kept;
    const bool ring = contour->isClosed();
    IndexList candidates = ring ? Contour_Algorithm::getRingKeyIndices(contour, tolerance)
                                : Contour_Algorithm::getLineKeyIndices(contour, tolerance);
    // The first and last candidates of an open line are taken off, because an end has no neighbour
    // on one side. With fewer than three candidates nothing would lie between them.
    if (!ring) {
        if (candidates.size() < 3)
            return kept;
        candidates.erase(candidates.begin());
        candidates.pop_back();
    }
    const auto& pts = contour->getPoints();
    // The closing point of a ring repeats point 0 and is left out of the modulus. With 5 stored
    // points n is 4, so vertex 0 has neighbours 3 and 1, not its own copy.
    const std::uint64_t n = ring ? pts.size() - 1 : pts.size();
    if (n < 3)
        return kept;
    // The sign of E that marks a valley: right turns on a counter-clockwise
    // ring and on a line, left turns on a clockwise ring.
    const bool clockwise = ring && signedRingArea(*contour) < 0.0;
    for (std::uint64_t i : candidates) {
        const Geometries::Point& prev = pts[(i + n - 1) % n];
        const Geometries::Point& cur = pts[i % n];
        const Geometries::Point& next = pts[(i + 1) % n];
        // Positive for a right turn: (0,0), (0,1), (1,1) gives 1 * 1 - 0 * 1 = 1. A straight
        // vertex gives 0 and is neither valley nor ridge.
        const double e = (cur.getY() - prev.getY()) * (next.getX() - prev.getX())
            - (cur.getX() - prev.getX()) * (next.getY() - prev.getY());
        const bool isValley = clockwise ? e < 0.0 : e > 0.0;
        const bool isRidge = clockwise ? e > 0.0 : e < 0.0;
        if (valley ? isValley : isRidge)
            kept.push_back(i);
    }
    return kept;
}

std::vector<Geometries::Point> TerrainPoints::points(const Geometries::LineString* contour, double tolerance,
                                                     bool valley)
{
    std::vector<Geometries::Point> result;
    const IndexList kept = indices(contour, tolerance, valley);
    // A null contour ends here too, since indices returns an empty list for it, before contour is
    // read below.
    if (kept.empty())
        return result;
    const auto& pts = contour->getPoints();
    // The same modulus as in indices, so an index of the closing point reads point 0.
    const std::uint64_t n = contour->isClosed() ? pts.size() - 1 : pts.size();
    for (std::uint64_t i : kept)
        result.push_back(pts[i % n]);
    return result;
}

TerrainPoints::IndexList TerrainPoints::valleyPointsIndices(const Geometries::LineString* contour, double tolerance)
{
    return indices(contour, tolerance, true);
}

TerrainPoints::IndexList TerrainPoints::ridgePointsIndices(const Geometries::LineString* contour, double tolerance)
{
    return indices(contour, tolerance, false);
}

std::vector<Geometries::Point> TerrainPoints::valleyPoints(const Geometries::LineString* contour, double tolerance)
{
    return points(contour, tolerance, true);
}

std::vector<Geometries::Point> TerrainPoints::ridgePoints(const Geometries::LineString* contour, double tolerance)
{
    return points(contour, tolerance, false);
}

} // namespace IsolineKernel
} // namespace Vel
