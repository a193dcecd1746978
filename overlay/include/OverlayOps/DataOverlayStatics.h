#pragma once

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Which features of a layer overlap a query geometry, in several strengths:
// by the share (or the amount) of their length or area that lies in the
// query, or by having their interior point or middle points inside it.
//
// Geometry classes, by geometry type: points (1, 5), lines (2, 6) and areas
// (4, 7). Rings, collections and the Z types belong to none of them. A
// store's class is its schema's geometry type.
//
// Every filter first asks the store's spatial index for the features that
// intersect the query (the candidates) and measures only those; candidates
// that the query contains need no intersection. Results are feature ids in
// the order in which the candidates were read. A null store or query
// geometry gives an empty list; so does a store without schema in the area,
// length and dispatching forms. Every comparison with a threshold is
// strict, so an intersection without geometry (measure 0) is rejected.
class DataOverlayStatics {
public:
    // ---- Queries of the origin layers with one chosen association ---------

    // How a geometry is related to an origin layer: 0 the store's spatial
    // query with Contains, 1 with Intersects, 2 the point filter, 3 the area
    // filter with the area ratio, 4 the length filter with the length ratio
    // (both measuring every candidate); any other value selects nothing.
    enum SpatialAssociationType {
        SpatialAssociationType_Contains = 0,
        SpatialAssociationType_Intersects = 1,
        SpatialAssociationType_Point = 2,
        SpatialAssociationType_Area = 3,
        SpatialAssociationType_Length = 4,
    };

    DataOverlayStatics() = default;

    // A copy of the list, null entries included.
    void setOriginDataStores(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores) { m_originDataStores = stores; }
    // Null is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    // Null beyond the end.
    StoreCore::DataStore* getOriginDataStore(size_t index) const;
    size_t getOriginDataStoreCount() const { return m_originDataStores.size(); }
    void setAssociationType(int type) { m_associationType = type; }
    int getAssociationType() const { return m_associationType; }
    void setAreaRatio(double ratio) { m_areaRatio = ratio; }
    void setLengthRatio(double ratio) { m_lengthRatio = ratio; }

    // The ids of the store's features that the association type selects
    // against the geometry.
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry) const;
    // Appends one id list per origin store, in order, empty lists included.
    void spatialFilterQuery(const Geometries::Geometry* geometry,
        StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int> >& groups) const;

    // ---- Static filters ---------------------------------------------------

    // Area candidates are accepted when their interior point lies inside
    // the query; other candidates when every one of their middle points
    // does (also when they have none).
    static StoreCore::StoreCoreVectorT<int> spatialIntersectPointFilter(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry);

    // Area layer, area query: a candidate inside the query, or one whose
    // area in the query exceeds ratio times its own area. With single and
    // exactly one candidate, that candidate unmeasured. Empty for any other
    // pairing of classes.
    static StoreCore::StoreCoreVectorT<int> spatialIntersectAreaFilter(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, double ratio, bool single);

    // Point layers, point queries and line layers under line queries: the
    // plain candidates. Under an area query, a candidate inside the query or
    // whose length in the query exceeds ratio times its own length (for area
    // candidates the perimeters count); under any other query, a candidate
    // that holds the whole query or holds more than ratio times the query's
    // length.
    static StoreCore::StoreCoreVectorT<int> spatialIntersectLengthFilter(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, double ratio, bool single);

    // The plain candidates for point layers, point queries and two line
    // classes; the area filter for two area classes; the length filter for
    // any other pairing.
    static StoreCore::StoreCoreVectorT<int> spatialIntersectFilter(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, double areaRatio, double lengthRatio, bool single);

    // The same tests against a minimum shared measure in layer units
    // (square units for areas) instead of a ratio; a contained candidate
    // shares all of its own measure (under a line query: all of the query's).
    // With largestOnly the result is the one accepted candidate of the
    // largest shared measure, the first accepted on a tie.
    static StoreCore::StoreCoreVectorT<int> spatialIntersectAreaFilter2(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, double minimum, bool single, bool largestOnly);
    static StoreCore::StoreCoreVectorT<int> spatialIntersectLengthFilter2(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, double minimum, bool single, bool largestOnly);
    static StoreCore::StoreCoreVectorT<int> spatialIntersectFilter2(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, double minimumArea, double minimumLength, bool single,
        bool largestOnly);

private:
    // Members of the association queries; the stores are the caller's.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_originDataStores;
    int m_associationType = SpatialAssociationType_Intersects;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
};

} // namespace OverlayOps
} // namespace Vel
