#pragma once

// Pairs the features of an entity layer (named places, say) with those of a
// need-entity layer (the polygons, lines or points that should receive
// their names or shapes): for each selected entity feature the need-entity
// features in the chosen spatial relation are found, those whose compared
// texts are alike enough are kept, and the pairs are written as up to six
// layers (matched, possible and unmatched, for each side; every feature at
// most once a side). Write-back operations flag the partners' ids, copy
// attribute values or give need-entity features their entity's geometry.
//
// The stores and the filter geometries are borrowed. Field names are given
// in UTF-8 and looked up in each schema's code page.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
}

namespace CartoKernel {

// The likeness of a need-entity text a to an entity text b: the share of
// the distinct byte values of b that also occur in a; 0 when either is
// empty. Bytes are compared in the stored code page, in any order.
double cacTextMatchRatio(const std::string& a, const std::string& b);

// The matched ids of one entity feature after the match mode: with bit 1
// and at least two scores (parallel to the ids) the single id of the
// largest score (the first of equal largest); otherwise all of them.
StoreCore::StoreCoreVectorT<int> pruneMatchesByMode(const StoreCore::StoreCoreVectorT<int>& ids,
    const std::vector<double>& scores, unsigned char matchMode);

class DataEntityMatchRelate {
public:
    // The association rules of setRelateRule: -1 none (the pattern or the
    // operation decides), 0 contained, 1 intersecting, 2 representative
    // point inside, 3 and 4 enough shared length or area.
    using SpatialAssociationType = int;

    // An entity feature and the need-entity features paired with it.
    struct RelateRecord {
        int entityId = -1;
        StoreCore::StoreCoreVectorT<int> needEntityIds;
    };

    DataEntityMatchRelate();
    ~DataEntityMatchRelate();
    // Copies would share the borrowed stores and the records.
    DataEntityMatchRelate(const DataEntityMatchRelate&) = delete;
    DataEntityMatchRelate& operator=(const DataEntityMatchRelate&) = delete;

    static DataEntityMatchRelate* create();
    static void destroy(DataEntityMatchRelate*& object);

    // Empties the field-name lists and the records of a run; stores,
    // filters and settings stay.
    void reset();

    void setDataStore_Entity(StoreCore::DataStore* store) { m_entityStore = store; }
    StoreCore::DataStore* getDataStore_Entity() const { return m_entityStore; }
    void setDataStore_NeedEntity(StoreCore::DataStore* store) { m_needEntityStore = store; }
    StoreCore::DataStore* getDataStore_NeedEntity() const { return m_needEntityStore; }

    void setAttributeFilter_Entity(const char* where) { m_entity.where = where != nullptr ? where : ""; }
    void setSpatialFilter_Entity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    void setSpatialFilter_Entity(const Geometries::Geometry* geometry, const char* pattern);
    void setAttributeFilter_NeedEntity(const char* where) { m_needEntity.where = where != nullptr ? where : ""; }
    void setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    void setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, const char* pattern);

    void setOutPutEntityDataStore(StoreCore::DataStore* store) { m_outEntity = store; }
    void setOutPutNeedEntityDataStore(StoreCore::DataStore* store) { m_outNeedEntity = store; }
    void setOutPutEntityDataStore_Possible(StoreCore::DataStore* store) { m_outEntityPossible = store; }
    void setOutPutNeedEntityDataStore_Possible(StoreCore::DataStore* store) { m_outNeedEntityPossible = store; }
    void setOutPutEntityDataStore_NoPossible(StoreCore::DataStore* store) { m_outEntityNoPossible = store; }
    void setOutPutNeedEntityDataStore_NoPossible(StoreCore::DataStore* store) { m_outNeedEntityNoPossible = store; }

    // The ids to relate; a filter holding ids is used as it is.
    void setEntityFilter(const StoreCore::StoreCoreVectorT<int>& ids) { m_entity.filter = ids; }
    void setNeedEntityFilter(const StoreCore::StoreCoreVectorT<int>& ids) { m_needEntity.filter = ids; }
    StoreCore::StoreCoreVectorT<int>& getEntityFilter() { return m_entity.filter; }
    StoreCore::StoreCoreVectorT<int>& getNeedEntityFilter() { return m_needEntity.filter; }

    // Ground units; 0 relates the entity geometry itself.
    void setFilterEntityBuffer(double distance) { m_filterEntityBuffer = distance; }
    double getFilterEntityBuffer() const { return m_filterEntityBuffer; }
    void setRelateRule(StoreCore::SpatialOperations op) { m_relateOperation = op; }
    void setRelateRule(const char* pattern) { m_relatePattern = pattern != nullptr ? pattern : ""; }
    void setRelateRule(SpatialAssociationType rule) { m_relateRule = rule; }
    // 0 or more relates by the kind of the intersection (1 points, 2 lines,
    // 4 polygons, 0 the need-entity layer's kind) instead of the rules.
    void setIntersectGeometryType(int type) { m_intersectGeometryType = type; }
    void setIntersectGeoLengthRatio(double ratio) { m_intersectLengthRatio = ratio; }
    void setIntersectGeoAreaRatio(double ratio) { m_intersectAreaRatio = ratio; }
    // Bit 1: without possible outputs, possible matches go with the matches;
    // bit 2: with the unmatched.
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    // Bit 1: only the best-matching need-entity feature of an entity.
    void setMatchMode(unsigned char mode) { m_matchMode = mode; }
    void setMatchRatio(double ratio) { m_matchRatio = ratio; }
    void addEntityFieldName(const char* name) { m_entityFieldNames.push_back(name != nullptr ? name : ""); }
    void addNeedEntityFieldName(const char* name) { m_needEntityFieldNames.push_back(name != nullptr ? name : ""); }

    // Filters, relates, matches and writes the result layers. False, with
    // nothing written, without the matched need-entity output or either
    // store, and for empty or unequal field lists; false too when an output
    // refused a feature.
    bool process();
    void dealEntityFilter();
    void dealNeedEntityFilter();
    void dealEntityRelate();
    // Appends to matched the candidates whose texts match the entity
    // feature's, or copies every candidate into possible when the entity
    // feature has no text to compare.
    void dealMatch(int entityId, StoreCore::StoreCoreVectorT<int>& candidates,
        const StoreCore::StoreCoreVectorT<int>& entityFields, const StoreCore::StoreCoreVectorT<int>& needEntityFields,
        StoreCore::StoreCoreVectorT<int>& matched, StoreCore::StoreCoreVectorT<int>& possible);

    // Writes the result layers of the records; false when an output refused
    // a feature.
    bool outPutDataStore();
    // Copies the listed features that have a geometry, each once; false for
    // an empty list, a null output or a refused insert.
    bool exportResult(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& ids, StoreCore::DataStore* output);
    void getEntityResult(StoreCore::StoreCoreVectorT<int>& entityIds,
        StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int>>& needEntityIds) const;

    // Write-back into the source layers (open for update); each does only
    // its own work.
    // The entity id (prefix "_" id with a prefix) into each matched
    // need-entity feature.
    void flagEntityResult(const char* fieldName, const char* prefix);
    // The matched need-entity ids joined by "," into each matched entity.
    void flagEntityResult_Entity(const char* fieldName, const char* prefix);
    // The values of the entity fields into new need-entity fields, paired
    // by position.
    void needEntityUpdateEntity(StoreCore::StoreCoreVectorT<const char*>& needEntityFieldNames,
        StoreCore::StoreCoreVectorT<const char*>& entityFieldNames);
    // A copy of the entity geometry for each matched need-entity feature.
    void replaceGeometry();

    const std::vector<RelateRecord>& matchedRecords() const { return m_matched; }
    const std::vector<RelateRecord>& possibleRecords() const { return m_possible; }

private:
    // The selection settings of one side.
    struct SideFilter {
        std::string where;
        const Geometries::Geometry* geometry = nullptr;
        StoreCore::SpatialOperations operation = StoreCore::SpatialOperations_Contains;
        std::string pattern;
        StoreCore::StoreCoreVectorT<int> filter;
    };

    void fillFilter(StoreCore::DataStore* store, SideFilter& side);
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry);
    bool canUpdate(StoreCore::DataStore* store) const;
    // Each matched need-entity feature with a geometry, nearest to its
    // entity first, handed to change with the entity and updated.
    void visitPartnersByDistance(const std::function<void(const StoreCore::Feature&, StoreCore::Feature&)>& change);

    StoreCore::DataStore* m_entityStore = nullptr;
    SideFilter m_entity;
    StoreCore::DataStore* m_needEntityStore = nullptr;
    SideFilter m_needEntity;
    StoreCore::DataStore* m_outEntity = nullptr;
    StoreCore::DataStore* m_outNeedEntity = nullptr;
    StoreCore::DataStore* m_outEntityPossible = nullptr;
    StoreCore::DataStore* m_outNeedEntityPossible = nullptr;
    StoreCore::DataStore* m_outEntityNoPossible = nullptr;
    StoreCore::DataStore* m_outNeedEntityNoPossible = nullptr;
    double m_filterEntityBuffer = 0.0;
    StoreCore::SpatialOperations m_relateOperation = StoreCore::SpatialOperations_Contains;
    std::string m_relatePattern;
    SpatialAssociationType m_relateRule = -1;
    std::vector<RelateRecord> m_matched;
    std::vector<RelateRecord> m_possible;
    int m_intersectGeometryType = -1;
    double m_intersectLengthRatio = 0.0;
    double m_intersectAreaRatio = 0.0;
    unsigned char m_processMode = 1;
    unsigned char m_matchMode = 0;
    double m_matchRatio = 0.0;
    std::vector<std::string> m_entityFieldNames;
    std::vector<std::string> m_needEntityFieldNames;
};

} // namespace CartoKernel
} // namespace Vel
