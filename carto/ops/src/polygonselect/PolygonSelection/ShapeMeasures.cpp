/*
 * Measures how elongated or wide a polygon is and offers a filter that needs no configured
 * selection object's limits. Most of the ratios rest on perimeter and net area, from which a
 * rectangle of the same perimeter and area is derived; PolygonNarrow2 divides skeleton length by
 * width instead. The ratio functions return 0 when they cannot measure, so callers that take a
 * reciprocal have to replace the 0 first.
 */
#include <CartoOps/polygonselect/PolygonSelection.h>

#include "../SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

// Perimeter P (every ring) and net area A of the polygon.
void shapeMeasuresOf(const Geometries::Polygon& polygon, double& perimeter, double& area)
{
    // Islands lengthen the perimeter and reduce the area, so both raise the narrowness. A 10 by 10
    // square with a 2 by 2 island has perimeter 48 and area 96.
    perimeter = 0.0;
    if (const Geometries::LinearRing* exterior = polygon.getExteriorRing())
        perimeter += exterior->getLength();
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        perimeter += polygon.getInteriorRing(i)->getLength();
    area = polygon.getAera();
}

// The sides of the rectangle of perimeter P and area A. A shape more
// compact than a square (q² < A: a circle, a regular hexagon) has no such
// rectangle; the radicand is clamped at 0 so that it counts as a square
// instead of giving NaN.
void equivalentRectangle(double perimeter, double area, double& longSide, double& shortSide)
{
    // The sides add up to P/2 and multiply to A, which makes them the roots of a quadratic. For P
    // = 20 and A = 16, q is 5 and the root is 3, so the sides are 8 and 2.
    const double q = perimeter / 4.0;
    longSide = q + std::sqrt(std::max(0.0, q * q - area));
    shortSide = perimeter / 2.0 - longSide;
}

// The rectangle's sides for a polygon of area other than 0; false for null
// or an area of exactly 0.
bool equivalentRectangleOf(const Geometries::Polygon* polygon, double& longSide, double& shortSide)
{
    // On false the two sides are left untouched.
    if (polygon == nullptr)
        return false;
    double perimeter = 0.0;
    double area = 0.0;
    shapeMeasuresOf(*polygon, perimeter, area);
    if (area == 0.0)
        return false;
    equivalentRectangle(perimeter, area, longSide, shortSide);
    return true;
}

} // namespace

double PolygonSelection::PolygonNarrow(const Geometries::Polygon* polygon)
{
    if (polygon == nullptr)
        return 0.0;
    double perimeter = 0.0;
    double area = 0.0;
    shapeMeasuresOf(*polygon, perimeter, area);
    if (area == 0.0)
        return 0.0;
    // The area of the square with the same perimeter, divided by the real area. A square gives 1,
    // an 8 by 2 rectangle 25 / 16 = 1.5625, and a circle about 0.785, so values below 1 are
    // possible.
    const double q = perimeter / 4.0;
    return q * q / area;
}

double PolygonSelection::PolygonNarrow3(const Geometries::Polygon* polygon)
{
    double longSide = 0.0;
    double shortSide = 0.0;
    if (!equivalentRectangleOf(polygon, longSide, shortSide))
        return 0.0;
    // The ratio of the sides: 8 by 2 gives 4 and a square gives 1. A shorter side that is not
    // above 0 gives 0 instead of a division by zero.
    const double smaller = std::min(longSide, shortSide);
    return smaller > 0.0 ? std::max(longSide, shortSide) / smaller : 0.0;
}

double PolygonSelection::PolygonExtend(const Geometries::Polygon* polygon)
{
    double longSide = 0.0;
    double shortSide = 0.0;
    if (!equivalentRectangleOf(polygon, longSide, shortSide))
        return 0.0;
    // Compares the long side of the equivalent rectangle with that of the bounding box. A bent
    // strip with an equivalent length of 8 in a box 4 long gives 2.
    const Geometries::Box box = Algorithm::MinBox(polygon);
    if (!box.isValid())
        return 0.0;
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> boxPolygon(box.toPolygon());
    const Geometries::LinearRing* ring = boxPolygon != nullptr ? boxPolygon->getExteriorRing() : nullptr;
    // Four corners plus the repeated first point make 5. Two adjacent sides are enough, as
    // opposite sides of a box are equal.
    if (ring == nullptr || ring->getPointsCount() < 5)
        return 0.0;
    const double side = std::max(Algorithm::GeometryAlgorithm::cacPtDist(ring->getPoint(0), ring->getPoint(1), true),
        Algorithm::GeometryAlgorithm::cacPtDist(ring->getPoint(1), ring->getPoint(2), true));
    return side > 0.0 ? std::max(longSide, shortSide) / side : 0.0;
}

double PolygonSelection::PolygonNarrow2(const Geometries::Polygon* polygon, double width)
{
    if (polygon == nullptr)
        return 0.0;
    // A width of 0 or less asks for it to be measured here, with GeometryWidth's default settings.
    if (width <= 0.0) {
        GeometryWidth measure;
        measure.setSourcePolygon(polygon);
        measure.calcPolygonWidth();
        width = measure.getPolygonWidth();
    }
    // Also catches a NaN passed in by the caller, which the comparison above lets through.
    if (width == 0.0 || !std::isfinite(width))
        return 0.0;
    std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> skeleton(
        Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(polygon, true));
    if (skeleton == nullptr)
        return 0.0;
    // A skeleton 30 long and a width of 5 give 6.
    return skeleton->getLength() / width;
}

// Works from its arguments alone and erases nothing. A limit of 0 or less switches its test off,
// and a null polygon gives the result of a combination without tests.
bool PolygonSelection::filterPolygon(const Geometries::Polygon* polygon, int method, bool isUnion, double limitArea,
    double limitNarrow, double limitWidth, double limitLength)
{
    SelectionCombination combination(isUnion);
    if (polygon == nullptr)
        return combination.result();
    if (limitArea > 0.0)
        combination.add(compareSelection(method, polygon->getAera(), limitArea));
    if (!combination.decided() && limitLength > 0.0)
        combination.add(
            compareSelection(method, Algorithm::GeometryAlgorithm::cacGeometryLength(polygon), limitLength));
    if (!combination.decided() && limitNarrow > 0.0) {
        // Narrowness is compared by reciprocals here without a choice, as in the reversed form of
        // narrowOutcome(): 4 against a limit of 2 becomes 0.25 against 0.5.
        double narrow = PolygonNarrow3(polygon);
        if (narrow == 0.0)
            narrow = 1e-20;
        combination.add(compareSelection(method, 1.0 / narrow, 1.0 / limitNarrow));
    }
    if (!combination.decided() && limitWidth > 0.0) {
        GeometryWidth measure;
        // Only the reference width is set; unlike in narrowByWidth(), the other settings keep
        // their defaults.
        measure.setRefWidth(limitWidth);
        measure.setSourcePolygon(polygon);
        measure.calcPolygonWidth();
        const bool narrow = measure.getPolygonWidth() > 0.0;
        bool passes = false;
        // The same mapping of method codes as in widthOutcome(); the two have to be changed
        // together to stay consistent.
        if (method == 0 || method == 3)
            passes = narrow;
        else if (method == 2 || method == 4)
            passes = !narrow;
        else
            passes = isUnion ? narrow : !narrow;
        combination.add(passes ? SelectionOutcome::Pass : SelectionOutcome::Fail);
    }
    return combination.result();
}

} // namespace CartoKernel
} // namespace Vel
