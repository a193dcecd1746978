#pragma once

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace CartoKernel {

// The geometries of a list, released with the list (and at clear).
struct OwnedGeometries {
    Geometries::GeoVectorT<Geometries::Geometry*> items;
    OwnedGeometries() = default;
    OwnedGeometries(const OwnedGeometries&) = delete;
    OwnedGeometries& operator=(const OwnedGeometries&) = delete;
    ~OwnedGeometries() { clear(); }
    void clear()
    {
        for (Geometries::Geometry* geometry : items)
            Geometries::GeometryFactory::destoryGeometry(geometry);
        items.clear();
    }
};

} // namespace CartoKernel
} // namespace Vel
