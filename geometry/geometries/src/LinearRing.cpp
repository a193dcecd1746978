/*
 * Treats the vertices of a LineString as a ring and answers questions about area, winding, shape
 * and containment. Storage and editing come from the base class; the methods here pass the current
 * points to the ring algorithms and keep no results of their own, so each call works on the
 * vertices as they are then.
 */
#include <Geometries/LinearRing.h>

#include <cmath>

#include "RingAlgorithms.h"

namespace Vel {
namespace Geometries {

LinearRing::LinearRing()
{
}

// The points are stored as given: no closing vertex is added and the winding is not changed here.
LinearRing::LinearRing(const GeoVectorT<Point>& points) : LineString(points)
{
}

LinearRing::LinearRing(GeoVectorT<Point>&& points) : LineString(std::move(points))
{
}

LinearRing::LinearRing(const LinearRing& other) : LineString(other)
{
}

LinearRing::~LinearRing()
{
}

LinearRing* LinearRing::clone() const
{
    return new LinearRing(*this);
}

double LinearRing::getSignAera() const
{
    return detail::signedArea(getPoints());
}

// Dropping the sign makes the result independent of winding, which lets Polygon subtract hole
// areas whichever way the holes run.
double LinearRing::getAera() const
{
    return std::fabs(getSignAera());
}

bool LinearRing::isCounterclockwise() const
{
    return detail::listIsCounterclockwise(getPoints());
}

// The static overloads work on a bare point list, so a caller can test points without building a
// ring first.
double LinearRing::signedArea(const GeoVectorT<Point>& points)
{
    return detail::signedArea(points);
}

bool LinearRing::isCounterclockwise(const GeoVectorT<Point>& points)
{
    return detail::listIsCounterclockwise(points);
}

bool LinearRing::isCounterclockwise(const Point& a, const Point& b, const Point& c)
{
    return detail::cornerIsCounterclockwise(a, b, c);
}

// The three indexes are passed by reference so that the helper can write them; the bool is its own
// return value.
bool LinearRing::cacDelegateTriPoints(const GeoVectorT<Point>& points, int& top, int& previous, int& next)
{
    return detail::delegateTriPoints(points, top, previous, next);
}

bool LinearRing::isCloseToRectangle(double toleranceDegrees) const
{
    return detail::closeToRectangle(getPoints(), toleranceDegrees);
}

bool LinearRing::containNode(const Point& p) const
{
    return detail::hasVertex(getPoints(), p);
}

bool LinearRing::containPoint(const Point& p) const
{
    return detail::ringContainsPoint(getPoints(), p);
}

bool LinearRing::containPointOnlyIn(const Point& p, double angleTolerance) const
{
    return detail::ringContainsPointOnlyIn(getPoints(), p, angleTolerance);
}

} // namespace Geometries
} // namespace Vel
