#pragma once

// The bend test and the bend-tree pass loop shared by the simplify entries
// and method 0 of the line simplifier.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
}

namespace CartoKernel {

struct BendTest {
    // Tolerance and Circle: squared radius around the chord's midpoint;
    // Height, Base: a length; HeightRatio: a ratio; Area: an area; Off
    // flattens nothing.
    enum class Kind { Tolerance, Circle, Height, Base, HeightRatio, Area, Off };
    Kind kind;
    double value;

    bool isFlat(const Geometries::GeoVectorT<Geometries::Point>& points, std::uint64_t s, std::uint64_t e) const;
};

// Takes the line over and returns it or its replacement; null when a line
// that crosses itself cannot be cleaned.
Geometries::LineString* simplifyByBendTree(Geometries::LineString* line, const BendTest& test);

} // namespace CartoKernel
} // namespace Vel
