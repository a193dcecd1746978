#pragma once

// Ownership of geometries made by GeometryFactory (or cloned) inside the
// library: a unique_ptr that hands them back to destoryGeometry.

#include <Geometries/GeometryDestroyer.h>

#include <memory>

namespace Vel {
namespace Algorithm {

using GeometryRelease = Geometries::GeometryDestroyer;

template <class T>
using OwnedGeometry = std::unique_ptr<T, GeometryRelease>;

} // namespace Algorithm
} // namespace Vel
