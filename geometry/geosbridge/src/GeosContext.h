#pragma once

#include <geos_c.h>

#include <memory>

namespace Vel {
namespace GeosBridge {

// The one GEOS context the bridge runs on. It is made on first use with no
// notice or error handlers, so GEOS failures show only as return values.
// It is never finished: prepared geometries and GEOS buffers that callers
// still hold when static destructors run stay valid, and the handle remains
// reachable, so leak checkers do not count it.
class GeosContext
{
public:
    static GEOSContextHandle_t handle();
};

// Owning handles of GEOS objects made on the bridge's context.
struct GeosGeometryDeleter
{
    void operator()(GEOSGeometry* geometry) const;
};
using GeosGeometryPtr = std::unique_ptr<GEOSGeometry, GeosGeometryDeleter>;

struct GeosCoordSequenceDeleter
{
    void operator()(GEOSCoordSequence* sequence) const;
};
using GeosCoordSequencePtr = std::unique_ptr<GEOSCoordSequence, GeosCoordSequenceDeleter>;

struct GeosPreparedGeometryDeleter
{
    void operator()(const GEOSPreparedGeometry* prepared) const;
};
using GeosPreparedGeometryPtr = std::unique_ptr<const GEOSPreparedGeometry, GeosPreparedGeometryDeleter>;

} // namespace GeosBridge
} // namespace Vel
