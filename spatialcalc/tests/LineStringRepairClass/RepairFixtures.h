#pragma once

// Fixture helpers of the line repair tests: a repair object with chosen
// fields, running a pass on an owned copy and comparing vertex lists.

#include <SpatialCalc/LineStringRepairClass.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace Vel {
namespace SpatialCalcTest {

typedef SpatialCalc::LineStringRepairClass Repair;

inline std::string describe(const Points& p)
{
    std::ostringstream out;
    for (std::size_t k = 0; k < p.size(); ++k)
        out << (k ? ", " : "") << "(" << p[k].getX() << ", " << p[k].getY() << ")";
    return out.str();
}

// Same vertices within a coordinate tolerance.
inline ::testing::AssertionResult nearPoints(const Points& actual, const Points& expected, double tolerance = 1e-9)
{
    bool same = actual.size() == expected.size();
    for (std::size_t k = 0; same && k < actual.size(); ++k)
        same = std::fabs(actual[k].getX() - expected[k].getX()) <= tolerance
            && std::fabs(actual[k].getY() - expected[k].getY()) <= tolerance;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got [" << describe(actual) << "], expected [" << describe(expected)
                                         << "]";
}

// A new line or ring of the points, owned through the returned pointer.
inline Owned<Geometries::LineString> shape(bool isRing, const Points& p)
{
    if (isRing)
        return Owned<Geometries::LineString>(GeometryFactory::createLinearRing(p));
    return Owned<Geometries::LineString>(GeometryFactory::createLineString(p));
}

} // namespace SpatialCalcTest
} // namespace Vel
