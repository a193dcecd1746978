#include "GeosContext.h"

namespace Vel {
namespace GeosBridge {

GEOSContextHandle_t GeosContext::handle()
{
    // GEOS_init_r installs no handlers; none are added here on purpose.
    static const GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

void GeosGeometryDeleter::operator()(GEOSGeometry* geometry) const
{
    GEOSGeom_destroy_r(GeosContext::handle(), geometry);
}

void GeosCoordSequenceDeleter::operator()(GEOSCoordSequence* sequence) const
{
    GEOSCoordSeq_destroy_r(GeosContext::handle(), sequence);
}

void GeosPreparedGeometryDeleter::operator()(const GEOSPreparedGeometry* prepared) const
{
    GEOSPreparedGeom_destroy_r(GeosContext::handle(), prepared);
}

} // namespace GeosBridge
} // namespace Vel
