#pragma once

// Valley and ridge points of one contour. The candidates are the contour's
// characteristic vertices at a tolerance (the ring selection for a closed
// contour, the interior of the line selection for an open one); a candidate
// is kept by the turn of the contour at it, measured on its unsimplified
// neighbours. On a ring a valley point is a reflex vertex and a ridge point
// a convex one, whatever the ring's orientation (read from the signed area
// of its points); on an open line a right turn marks a valley and a left
// turn a ridge. A collinear vertex is neither.

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace IsolineKernel {

class TerrainPoints {
public:
    using IndexList = std::vector<std::uint64_t>;

    // Candidate indices as the characteristic list holds them (not reduced
    // modulo the vertex count), in list order.
    static IndexList valleyPointsIndices(const Geometries::LineString* contour, double tolerance);
    static IndexList ridgePointsIndices(const Geometries::LineString* contour, double tolerance);
    // The vertices of those indices, in the same order.
    static std::vector<Geometries::Point> valleyPoints(const Geometries::LineString* contour, double tolerance);
    static std::vector<Geometries::Point> ridgePoints(const Geometries::LineString* contour, double tolerance);
    // valley true: the valley variant, else the ridge variant.
    static std::vector<Geometries::Point> points(const Geometries::LineString* contour, double tolerance, bool valley);
    static IndexList indices(const Geometries::LineString* contour, double tolerance, bool valley);
};

} // namespace IsolineKernel
} // namespace Vel
