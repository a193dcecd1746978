#pragma once

// Any geometry of the geometry model as a GEOS geometry through WKB, for the
// benchmarks that hand mixed or multi-part shapes to GEOS.

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>

#include <geos_c.h>

#include <cstddef>

namespace BenchGeos {

// Null when the geometry cannot be written as WKB or GEOS cannot read it.
inline GEOSGeometry* fromWkb(GEOSContextHandle_t h, const Vel::Geometries::Geometry* geometry)
{
    std::size_t size = 0;
    unsigned char* wkb = Vel::GeosBridge::GeometryAlgo::geometryToWKB(geometry, size);
    GEOSGeometry* out = wkb == nullptr ? nullptr : GEOSGeomFromWKB_buf_r(h, wkb, size);
    Vel::GeosBridge::GeometryAlgo::freeBuffer(wkb);
    return out;
}

} // namespace BenchGeos
