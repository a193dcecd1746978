#pragma once

#include <geos_c.h>

namespace Vel {
namespace GeosBridge {

// The prepared handle refers to the source handle, so the source is released
// after the prepared handle, never before.
struct PreparedGeometry
{
    const GEOSPreparedGeometry* prepared;
    GEOSGeometry* source;
};

} // namespace GeosBridge
} // namespace Vel
