#pragma once

// Deleter that lets a std::unique_ptr own a geometry made by GeometryFactory.

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace Geometries {

struct GeometryDestroyer {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};

} // namespace Geometries
} // namespace Vel
