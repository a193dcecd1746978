#pragma once

#include "GeosContext.h"

namespace Vel {
namespace GeosBridge {

// The prepared handle refers to the source handle; members are destroyed in
// reverse order, so the source outlives it.
struct PreparedGeometry
{
    GeosGeometryPtr source;
    GeosPreparedGeometryPtr prepared;
};

} // namespace GeosBridge
} // namespace Vel
