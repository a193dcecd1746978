/*
 * Ranks geometries as points, lines or areas so that callers can compare them by one number. A
 * single type is looked up in a table of cases; a collection is searched through its nested
 * members with that same lookup, and the largest result wins.
 */
#ifndef VEL_STORETOOLS_GEOMETRYDIMENSION_H
#define VEL_STORETOOLS_GEOMETRYDIMENSION_H

#include <StoreTools/DataGeometryRule.h>

#include <Geometries/GeometryCollection.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace StoreTools {

// The dimension of a geometry type's kind: 0 points, 1 lines, 2 areas; -1
// for collections and unknown types.
inline int dimensionOfType(int type)
{
    switch (DataGeometryRule::kindOf(type)) {
    case Geometries::GeometryType_Point: return 0;
    case Geometries::GeometryType_LineString: return 1;
    case Geometries::GeometryType_Polygon: return 2;
    default: break;
    }
    // Reached when the kind is none of the three above; here the raw type is matched, not its
    // kind.
    switch (type) {
    case Geometries::GeometryType_LineStringZ:
    case Geometries::GeometryType_LinearRingZ:
    case Geometries::GeometryType_MultiLineStringZ: return 1;
    case Geometries::GeometryType_PolygonZ:
    case Geometries::GeometryType_MultiPolygonZ: return 2;
    case Geometries::GeometryType_MultiPointZ: return 0;
    default: return -1;
    }
}

// The highest dimension among the geometry's members.
inline int dimensionOf(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return -1;
    const int own = dimensionOfType(geometry->getGeometryType());
    // Only a collection goes on to the search; another type without a dimension returns -1 here.
    if (own >= 0 || geometry->getGeometryType() != Geometries::GeometryType_GeometryCollection)
        return own;
    int highest = -1;
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack.
    // Visiting order does not matter for a maximum.
    std::vector<const Geometries::Geometry*> stack{geometry};
    while (!stack.empty()) {
        const Geometries::Geometry* current = stack.back();
        stack.pop_back();
        if (current == nullptr)
            continue;
        if (current->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
            const auto* collection = static_cast<const Geometries::GeometryCollection*>(current);
            for (std::uint64_t i = 0; i < collection->getCount(); ++i)
                stack.push_back(collection->getGeometry(i));
            continue;
        }
        // A point beside a nested collection holding a polygon gives 2; an empty collection, or
        // one with only null members, stays at -1.
        highest = std::max(highest, dimensionOfType(current->getGeometryType()));
    }
    return highest;
}

} // namespace StoreTools
} // namespace Vel

#endif
