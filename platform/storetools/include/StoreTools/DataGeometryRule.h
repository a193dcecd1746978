#ifndef VEL_STORETOOLS_DATAGEOMETRYRULE_H
#define VEL_STORETOOLS_DATAGEOMETRYRULE_H

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace StoreTools {

// Geometry rules of the store services: the members of one kind inside a
// geometry, and the dissolve of a list of areas into one geometry.
class DataGeometryRule {
public:
    // Appends a copy of every simple member of the kind found in the
    // geometry, searched through multi geometries and collections: the kind
    // names points (Point, MultiPoint), lines (LineString, LinearRing,
    // MultiLineString; a ring counts as a line) or polygons (Polygon,
    // MultiPolygon). The copies belong to the caller
    // (GeometryFactory::destoryGeometry). Nothing for a null geometry or
    // another kind. Returns the number appended.
    static int getPureGeometry(const Geometries::Geometry* geometry, Geometries::GeometryType kind,
                               Geometries::GeoVectorT<Geometries::Geometry*>& out);
    // Whether the geometry holds a member of the kind (as getPureGeometry
    // counts them).
    static bool hasPureGeometry(const Geometries::Geometry* geometry, Geometries::GeometryType kind);
    // The union of every non-null member dissolved into one new geometry
    // (GEOS unary union), owned by the caller; null for an empty list or
    // when the union cannot be computed. The members stay the caller's.
    static Geometries::Geometry* mergePolygons(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries);
    // The kind of a geometry or layer type: GeometryType_Point for points and
    // multipoints, GeometryType_LineString for lines, rings and multi-lines,
    // GeometryType_Polygon for polygons and multipolygons; 0 for collections
    // and any other value.
    static int kindOf(int geometryType);

    DataGeometryRule() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
