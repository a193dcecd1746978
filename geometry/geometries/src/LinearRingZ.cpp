/*
 * Adds ring queries for area, winding, shape and containment to the vertices held by LineStringZ.
 * Each query runs the same ring algorithms as the 2D ring on the current points, and nothing is
 * cached between calls.
 */
#include <Geometries/LinearRingZ.h>

#include <cmath>

#include "RingAlgorithms.h"

namespace Vel {
namespace Geometries {

LinearRingZ::LinearRingZ()
{
}

// Takes the points in the order given, neither closing the ring nor changing its direction.
LinearRingZ::LinearRingZ(const GeoVectorT<PointZ>& points) : LineStringZ(points)
{
}

LinearRingZ::LinearRingZ(GeoVectorT<PointZ>&& points) : LineStringZ(std::move(points))
{
}

LinearRingZ::LinearRingZ(const LinearRingZ& other) : LineStringZ(other)
{
}

LinearRingZ::~LinearRingZ()
{
}

LinearRingZ* LinearRingZ::clone() const
{
    return new LinearRingZ(*this);
}

double LinearRingZ::getSignAera() const
{
    return detail::signedArea(getPoints());
}

// Always the magnitude: a signed area of -12 gives 12, so callers needing the direction must use
// the signed value.
double LinearRingZ::getAera() const
{
    return std::fabs(getSignAera());
}

bool LinearRingZ::isCounterclockwise() const
{
    return detail::listIsCounterclockwise(getPoints());
}

bool LinearRingZ::isCloseToRectangle(double toleranceDegrees) const
{
    return detail::closeToRectangle(getPoints(), toleranceDegrees);
}

bool LinearRingZ::containNode(const PointZ& p) const
{
    return detail::hasVertex(getPoints(), p);
}

bool LinearRingZ::containPoint(const PointZ& p) const
{
    return detail::ringContainsPoint(getPoints(), p);
}

} // namespace Geometries
} // namespace Vel
