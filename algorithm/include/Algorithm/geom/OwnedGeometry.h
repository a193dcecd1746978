#pragma once

// Ownership of geometries made by GeometryFactory (or cloned) inside the
// library: a unique_ptr that hands them back to destoryGeometry.

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <memory>

namespace Vel {
namespace Algorithm {

struct GeometryRelease {
    void operator()(const Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};

template <class T>
using OwnedGeometry = std::unique_ptr<T, GeometryRelease>;

} // namespace Algorithm
} // namespace Vel
