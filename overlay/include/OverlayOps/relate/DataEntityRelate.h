#pragma once

// Features of two layers related: for every selected entity feature (the
// driving layer), the selected need-entity features that stand in the chosen
// relation to it, optionally after buffering the entity. One record is kept
// per entity with at least one related feature, in reading order; records
// are only ever appended.
//
// Relate mode (intersect geometry type below 0): a relate pattern wins,
// else association type -1 hands over to the relate operation, else the
// association type picks the query. Intersect mode: the need-entity
// features meeting the driving geometry whose intersection holds parts of
// the target type, optionally with more than a share of their own length or
// area; on a point layer only the nearest point's feature.
//
// The records are written back as flags (the entity id on each related
// feature, or the related ids on the entity), as entity attributes copied to
// related features, or as the nearest related geometry given to the entity.
// The write-backs may replace the store objects when they add fields: read
// the stores back through the getters. Names and prefixes are UTF-8 and put
// into each store's code page.

#include <StoreCore/Enumerations.h>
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

class DataEntityRelate {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // 0 Contains query, 1 Intersects query, 2 point filter, 3 and 4 the
    // overlap filter with the two ratios; -1 leaves the choice to the relate
    // operation; any other value relates nothing.
    enum SpatialAssociationType {
        SpatialAssociationType_None = -1,
        SpatialAssociationType_Contains = 0,
        SpatialAssociationType_Intersects = 1,
        SpatialAssociationType_Point = 2,
        SpatialAssociationType_Area = 3,
        SpatialAssociationType_Length = 4,
    };

    DataEntityRelate();
    ~DataEntityRelate();
    DataEntityRelate(const DataEntityRelate& other) = default;
    DataEntityRelate& operator=(const DataEntityRelate& other) = default;

    // Null when no memory can be had.
    static DataEntityRelate* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataEntityRelate*& op);

    void setDataStore_Entity(StoreCore::DataStore* store) { m_entity.store = store; }
    StoreCore::DataStore* getDataStore_Entity() const { return m_entity.store; }
    void setAttributeFilter_Entity(const char* where) { m_entity.where = where != nullptr ? where : ""; }
    void setSpatialFilter_Entity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    void setSpatialFilter_Entity(const Geometries::Geometry* geometry, const char* pattern);
    void setDataStore_NeedEntity(StoreCore::DataStore* store) { m_needEntity.store = store; }
    StoreCore::DataStore* getDataStore_NeedEntity() const { return m_needEntity.store; }
    void setAttributeFilter_NeedEntity(const char* where) { m_needEntity.where = where != nullptr ? where : ""; }
    void setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    void setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, const char* pattern);

    void setEntityFilter(const FidList& fids) { m_entitySelection = fids; }
    void setNeedEntityFilter(const FidList& fids) { m_needEntitySelection = fids; }
    FidList& getEntityFilter() { return m_entitySelection; }
    FidList& getNeedEntityFilter() { return m_needEntitySelection; }

    void setFilterEntityBuffer(double value) { m_filterEntityBuffer = value; }
    double getFilterEntityBuffer() const { return m_filterEntityBuffer; }
    void setRelateRule(StoreCore::SpatialOperations op) { m_relateOperation = op; }
    void setRelateRule(const char* pattern) { m_relatePattern = pattern != nullptr ? pattern : ""; }
    void setRelateRule(SpatialAssociationType type) { m_associationType = type; }
    void setIntersectGeometryType(int type) { m_intersectGeometryType = type; }
    void setIntersectGeoLengthRatio(double ratio) { m_intersectLengthRatio = ratio; }
    void setIntersectGeoAreaRatio(double ratio) { m_intersectAreaRatio = ratio; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }

    // Complete an empty selection: the features passing the spatial filter
    // (pattern when given, else operation) and the where text (UTF-8, asked
    // in the store's code page). A caller-given selection stays.
    void dealEntityFilter();
    void dealNeedEntityFilter();
    // Relates and appends the records.
    void dealEntityRelate();
    // Appends, record by record, the entity id and a copy of its list.
    void getEntityResult(FidList& ids, StoreCore::StoreCoreVectorT<FidList>& related) const;

    // Write-backs. True when every field insertion and every write went
    // through (also when there was nothing to write); false, with the reason
    // in StoreCore::LastError, otherwise. With bit 0 of the process mode the
    // first three replace geometries instead.
    //
    // The entity id (prefixed "prefix_" when a prefix is given) into the
    // flag field of each related need-entity feature.
    bool flagEntityResult(const char* flagField, const char* prefix);
    // The related ids joined by "," (in list order, prefixed the same way)
    // into the flag field of the entity.
    bool flagEntityResult_Entity(const char* flagField, const char* prefix);
    // The k-th entity field's value into the k-th need-entity field of every
    // related feature; the entity fields are copied into the need-entity
    // layer under the need-entity names first.
    bool needEntityUpdateEntity(StoreCore::StoreCoreVectorT<std::string>& needEntityFields,
        StoreCore::StoreCoreVectorT<std::string>& entityFields);
    // The entity takes a copy of the geometry of its nearest related feature.
    bool replaceGeometry();

private:
    struct LayerFilter {
        StoreCore::DataStore* store = nullptr;
        std::string where;
        const Geometries::Geometry* geometry = nullptr;
        StoreCore::SpatialOperations operation = StoreCore::SpatialOperations_Contains;
        std::string pattern;
    };
    struct Record {
        int fid;
        FidList related;
    };

    void dealFilter(LayerFilter& filter, FidList& selection);
    void dealEntityRelate_single();
    FidList spatialFilterQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry) const;
    FidList intersectCandidates(StoreCore::DataStore* store, const Geometries::Geometry* driving,
        const Geometries::Geometry* own, int targetType);

    LayerFilter m_entity;
    LayerFilter m_needEntity;
    double m_filterEntityBuffer;
    StoreCore::SpatialOperations m_relateOperation;
    std::string m_relatePattern;
    SpatialAssociationType m_associationType;
    FidList m_entitySelection;
    FidList m_needEntitySelection;
    std::vector<Record> m_results;
    int m_intersectGeometryType;
    double m_intersectLengthRatio;
    double m_intersectAreaRatio;
    unsigned char m_processMode;
};

} // namespace OverlayOps
} // namespace Vel
