// GEOS set-up shared by the toolbox benchmarks: a context that prints GEOS's
// errors, and a line handed over to GEOS.

#pragma once

#include <cstdarg>
#include <cstdio>

#include <geos_c.h>

#include <Geometries/LineString.h>

namespace toolbox_bench {

inline void geosMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

inline GEOSContextHandle_t geosContext()
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSContext_setErrorHandler_r(context, geosMessage);
    return context;
}

inline GEOSGeometry* geosLineString(GEOSContextHandle_t context, const Vel::Geometries::LineString& line)
{
    const unsigned count = static_cast<unsigned>(line.getPointsCount());
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, count, 2);
    for (unsigned i = 0; i < count; ++i)
        GEOSCoordSeq_setXY_r(context, sequence, i, line.getPoint(i).getX(), line.getPoint(i).getY());
    return GEOSGeom_createLineString_r(context, sequence);
}

}  // namespace toolbox_bench
