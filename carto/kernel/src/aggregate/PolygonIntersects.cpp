#include "PolygonIntersects.h"

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cstdint>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::Polygon;

namespace {

bool isPolygonal(const Geometry* geometry)
{
    const Geometries::GeometryType type = geometry->getGeometryType();
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

// Calls fn(polygon) for the polygon or every member of the multipolygon,
// until one answers true.
template <class Fn>
bool anyPolygon(const Geometry* geometry, Fn fn)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return fn(static_cast<const Polygon*>(geometry));
    const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
    for (std::uint64_t k = 0; k < multi->getCount(); ++k)
        if (multi->getGeometry(k) != nullptr && fn(static_cast<const Polygon*>(multi->getGeometry(k))))
            return true;
    return false;
}

} // namespace

bool polygonsIntersect(const Geometry* a, const Geometry* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (!isPolygonal(a) || !isPolygonal(b))
        return GeosBridge::GeometryAlgo::intersects(a, b);
    // Two polygonal geometries intersect when some member of one meets
    // some member of the other. A pair the coordinate test does not answer
    // (an odd ring, a coordinate that is not finite) sends the whole
    // question to GEOS, unless another pair already answered yes.
    bool undecided = false;
    const bool met = anyPolygon(a, [&](const Polygon* pa) {
        return anyPolygon(b, [&](const Polygon* pb) {
            const int answer = GeosBridge::GeometryPreparedAlgo::polygonsIntersect(pa, pb);
            undecided = undecided || answer < 0;
            return answer == 1;
        });
    });
    if (met)
        return true;
    return undecided && GeosBridge::GeometryAlgo::intersects(a, b);
}

} // namespace CartoKernel
} // namespace Vel
