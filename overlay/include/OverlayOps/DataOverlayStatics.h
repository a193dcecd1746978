#pragma once

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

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

    // What the feature match adds up per group of origin features: their
    // lengths (0 and any other value), their areas (1) or their number (2).
    enum FeatureMatchType {
        FeatureMatchType_Length = 0,
        FeatureMatchType_Area = 1,
        FeatureMatchType_Count = 2,
    };

    DataOverlayStatics() = default;

    // Null when no memory can be had.
    static DataOverlayStatics* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataOverlayStatics*& statics);

    // Clears the origin and result stores, the target filter, the filter
    // selections and the identity fields; the target store, the parameters
    // and the tool layer field stay.
    void reset();

    // Null is ignored.
    void setTargetDataStore(StoreCore::DataStore* store);
    StoreCore::DataStore* getTargetDataStore() const { return m_targetDataStore; }
    // Replaces the target filter with a copy; an empty list takes the whole
    // target layer.
    void setTargetFilter(const StoreCore::StoreCoreVectorT<int>& fids) { m_targetFilter.replace(fids); }
    const StoreCore::StoreCoreVectorT<int>& getTargetFilter() const { return m_targetFilter.fids(); }
    // Null is ignored.
    void addResultDataStore(StoreCore::DataStore* store);
    size_t getResultDataStoreCount() const { return m_resultDataStores.size(); }
    // Keyed append (FID form and where form, see SelectionMap). A where text
    // the store refuses makes the next featureMatch fail.
    void addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
    {
        m_filterSelections.add(store, fids);
    }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }
    const SelectionMap& getFilterSelections() const { return m_filterSelections; }
    void setFeatureMatchStyle(int style) { m_featureMatchStyle = style; }
    int getFeatureMatchStyle() const { return m_featureMatchStyle; }
    // Appends the name (UTF-8) unless it is null or empty.
    void addIdentityField(const char* name);
    size_t getIdentityFieldCount() const { return m_identityFields.size(); }
    // Keeps the name (UTF-8) and finds its index in the target store's
    // schema (-1 when missing or without target); an empty name changes
    // nothing.
    void setToolLayerField(const char* name);
    const std::string& getToolLayerField() const { return m_toolLayerField; }
    int getToolLayerFieldIndex() const { return m_toolLayerFieldIndex; }
    void setTargetUpdateOrigin(bool value) { m_targetUpdateOrigin = value; }
    void setTargetLayFieldUpdate(bool value) { m_targetLayFieldUpdate = value; }
    double getAreaRatio() const { return m_areaRatio; }
    double getLengthRatio() const { return m_lengthRatio; }

    // Matches each target feature (under the target filter) with the origin
    // features the association type relates to it, then: with result stores,
    // copies every matched origin feature into the result store of its
    // origin store (by position), once; otherwise with the target update
    // flag, overwrites each matched origin feature with the values (by field
    // name) and geometry of the first target feature read that matched it;
    // otherwise gives each matched target feature the values of its winning
    // origin feature: the one that opened the group (by the identity fields'
    // values) of the largest total measure, the group opened first on a tie;
    // an origin feature that wins for several targets gives its values to
    // each of them.
    //
    // With the tool layer narrowing on, a target's candidates are those whose
    // tool layer field begins (ASCII letters without regard to case) with the
    // first three bytes of the target's value, cut back to a whole character.
    //
    // False, with the reason in LastError, without a target store, after a
    // where selection was refused, or when a read or write failed.
    bool featureMatch();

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

    // The second forms that also hand back each accepted candidate's shared
    // measure: appended to measures in step with the result (the list is not
    // cleared); with largestOnly the list is cleared and holds the one
    // largest measure when a candidate is accepted. The early exits (no
    // candidate, a single candidate, the plain candidates) leave it as it
    // was.
    static StoreCore::StoreCoreVectorT<int> spatialIntersectAreaFilter3(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, StoreCore::StoreCoreVectorT<double>& measures, double minimum,
        bool single, bool largestOnly);
    static StoreCore::StoreCoreVectorT<int> spatialIntersectLengthFilter3(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, StoreCore::StoreCoreVectorT<double>& measures, double minimum,
        bool single, bool largestOnly);
    static StoreCore::StoreCoreVectorT<int> spatialIntersectFilter3(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, StoreCore::StoreCoreVectorT<double>& measures, double minimumArea,
        double minimumLength, bool single, bool largestOnly);

private:
    // One (target FID, origin FIDs) pair per target feature and origin
    // store, origin stores in order.
    struct Match {
        int target;
        StoreCore::StoreCoreVectorT<int> origins;
        // The target's tool layer prefix (UTF-8) when the narrowing is on.
        std::string toolPrefix;
    };

    bool selectFeature(const std::vector<Match>& matches);
    bool packEntityInfo(const std::vector<Match>& matches);
    bool doTargetUpdateOrigin(const std::vector<Match>& matches);
    bool narrowsByToolField() const { return m_targetLayFieldUpdate && m_toolLayerFieldIndex != -1; }

    // Members of the association queries and the feature match; the stores
    // are the caller's.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_originDataStores;
    StoreCore::DataStore* m_targetDataStore = nullptr;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultDataStores;
    RoleSelection m_targetFilter;
    int m_associationType = SpatialAssociationType_Intersects;
    SelectionMap m_filterSelections;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
    std::vector<std::string> m_identityFields;
    int m_featureMatchStyle = FeatureMatchType_Count;
    bool m_targetUpdateOrigin = false;
    bool m_targetLayFieldUpdate = false;
    int m_toolLayerFieldIndex = -1;
    std::string m_toolLayerField;
};

} // namespace OverlayOps
} // namespace Vel
