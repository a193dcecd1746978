// The positions of a polygon too thin or too lopsided for a symbol grid:
// evenly spaced points along the centre line of a long polygon wide enough
// to carry them, else one interior point.

#include <CartoOps/symbol/SymbolPolygonSelection.h>
#include <CartoOps/polygonselect/PolygonSelection.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

struct SymbolCentreRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

} // namespace

bool SymbolPolygonSelection::generateSpecialPoint(const Polygon* polygon, PointList& points)
{
    if (polygon == nullptr)
        return !points.empty();
    bool alongCentre = false;
    if (PolygonSelection::PolygonNarrow(polygon) > m_narrowLength) {
        if (m_averageWidth <= 0.0) {
            alongCentre = true;
        } else {
            GeometryWidth width;
            width.setCollinearAngleEpsilon(m_collinearAngleEpsilon);
            width.setDensityScale(m_densityScale);
            width.setSourcePolygon(polygon);
            width.calcPolygonWidth();
            alongCentre = width.getPolygonWidth() >= m_averageWidth * 0.001 * m_scale;
        }
    }
    if (alongCentre)
        return generatePointSkeletonLine(polygon, points);
    std::unique_ptr<Point, SymbolCentreRelease> inner(
        Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
    if (inner != nullptr)
        points.push_back(*inner);
    return !points.empty();
}

bool SymbolPolygonSelection::generatePointSkeletonLine(const Polygon* polygon, PointList& points)
{
    if (polygon == nullptr)
        return false;
    std::unique_ptr<LineString, SymbolCentreRelease> centre(
        Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(polygon, true));
    if (centre == nullptr)
        return false;
    const double length = centre->getLength();
    if (!(length > 0.0))
        return false;
    const double end = m_scale * m_bothEndSeparationWidth * 0.001 / length;
    const double step = m_scale * m_specialSeparationWidth * 0.001 / length;
    const double zero = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
    // Without a step the walk would never leave its first point: the
    // middle stands for the line, as when the ends leave no room.
    if (end > 1.0 - end || !(step > 0.0)) {
        points.push_back(Algorithm::GeometryAlgorithm::cacPointOnLineString(centre.get(), 0.5, zero));
        return true;
    }
    for (std::size_t k = 0;; ++k) {
        const double at = end + static_cast<double>(k) * step;
        if (!(at <= 1.0 - end))
            break;
        points.push_back(Algorithm::GeometryAlgorithm::cacPointOnLineString(centre.get(), at, zero));
    }
    return !points.empty();
}

} // namespace CartoKernel
} // namespace Vel
