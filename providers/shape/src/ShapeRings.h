#pragma once

#include <shapefil.h>

#include <vector>

namespace Vel {
namespace Geometries {
class LinearRing;
class Polygon;
}  // namespace Geometries

namespace StoreCore {

// Turns the rings of a polygon record into polygons by how they nest, not
// by their orientation: the largest ring opens a group and takes every ring
// that lies inside it; in a group the first ring is the exterior, the rings
// directly inside it are its holes, and rings inside those holes are
// polygons of their own again.
class ShapeRings {
public:
    // The part's vertices in order, unchanged.
    static Geometries::LinearRing* ringFromPart(const SHPObject& record, int part);

    // Groups of ring positions, largest ring first in each group and groups
    // in order of their first ring's area, largest first.
    static std::vector<std::vector<int>> groupRings(const std::vector<Geometries::LinearRing*>& rings,
                                                    const std::vector<int>& positions);

    // Polygons taking over every ring: an outer polygon, then the polygons
    // standing on islands inside its holes (depth first).
    static std::vector<Geometries::Polygon*> ringsToPolygons(const std::vector<Geometries::LinearRing*>& rings);

    ShapeRings() = delete;
};

}  // namespace StoreCore
}  // namespace Vel
