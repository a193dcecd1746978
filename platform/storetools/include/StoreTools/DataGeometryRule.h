#ifndef VEL_STORETOOLS_DATAGEOMETRYRULE_H
#define VEL_STORETOOLS_DATAGEOMETRYRULE_H

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace GeosBridge {
struct PreparedGeometry;
}

namespace StoreTools {

// Geometry rules of the store services: the members of one kind inside a
// geometry, the dissolve of a list of areas into one geometry, and spatial
// relations between geometries and between the features of layers.
class DataGeometryRule {
public:
    // ---- Relations of two geometries --------------------------------------
    //
    // Whether a stands in the relation to b (a Contains b, a Within b, a
    // CoveredBy b, ...; Inside is Within, EnvelopeIntersects compares the
    // envelopes). A pattern is a DE-9IM text of nine characters from
    // "TF*012", a's cells first; any other text never holds. False for a
    // null geometry.
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                const StoreCore::SpatialOperations& op);
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b, const char* pattern);
    // The same with a prepared first operand (GeosBridge::GeometryPreparedAlgo).
    static bool spatialRelation(const GeosBridge::PreparedGeometry* a, const Geometries::Geometry* b,
                                const StoreCore::SpatialOperations& op);
    static bool spatialRelation(const GeosBridge::PreparedGeometry* a, const Geometries::Geometry* b,
                                const char* pattern);
    // Whether the text is a DE-9IM pattern: nine characters from "TF*012"
    // (upper or lower case t and f).
    static bool isRelatePattern(const char* pattern);

    // ---- Rules over layers -------------------------------------------------
    //
    // The FIDs (ascending) of the tested layer's features that break the
    // rule. Each tested feature with a geometry is the first operand against
    // its candidates: the reference features whose envelopes meet its own
    // (never the feature itself when both layers are one). With forbidden
    // set, a feature breaks the rule when the relation holds with some
    // candidate. Otherwise the relation is required: when two disjoint
    // geometries of the pair's dimensions satisfy it (Disjoint, or a pattern
    // such as "FF*F*****"), every candidate must satisfy it, since every
    // other reference feature does; any other required relation must hold
    // with at least one candidate. Features without geometry are passed
    // over. Empty for a null layer, a layer without schema or a text that is
    // no pattern. The layers' filters and reading passes are left alone.
    static StoreCore::StoreCoreVectorT<int> spatialRelation(StoreCore::DataStore* tested,
        StoreCore::DataStore* reference, const StoreCore::SpatialOperations& op, bool forbidden);
    static StoreCore::StoreCoreVectorT<int> spatialRelation(StoreCore::DataStore* tested,
        StoreCore::DataStore* reference, const char* pattern, bool forbidden);
    // The one-layer forms: the layer is its own reference.
    static StoreCore::StoreCoreVectorT<int> spatialRelation(StoreCore::DataStore* store,
        const StoreCore::SpatialOperations& op, bool forbidden);
    static StoreCore::StoreCoreVectorT<int> spatialRelation(StoreCore::DataStore* store, const char* pattern,
        bool forbidden);
    // Whether two disjoint geometries of these dimensions (0 point, 1 line,
    // 2 area) satisfy the pattern.
    static bool disjointSatisfies(const char* pattern, int dimensionA, int dimensionB);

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
