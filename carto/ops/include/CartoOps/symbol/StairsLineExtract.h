#pragma once

// A share of the stair lines (step edges) of every stair polygon, copied to
// an output layer. The polygons are the entity layer and the lines the
// need-entity layer of a relation engine that filters both and relates
// lines to polygons; the stair kernel picks each polygon's lines.
//
// Calling order: the layers, filters and relation rule, dealEntityFilter,
// dealNeedEntityFilter, dealEntityRelate, dealExtraction, then one of the
// exports. Selected lines accumulate over runs of dealExtraction; a line
// selected for several polygons is copied once. The layers are borrowed;
// the relation engine is owned. Failures answer false with the reason in
// StoreCore::LastError.

#include <OverlayOps/relate/DataEntityRelate.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class StairsLineExtract {
public:
    using FidList = StoreCore::StoreCoreVectorT<int>;

    StairsLineExtract();
    ~StairsLineExtract();
    // Owns its relation engine: not copied.
    StairsLineExtract(const StairsLineExtract&) = delete;
    StairsLineExtract& operator=(const StairsLineExtract&) = delete;

    static StairsLineExtract* create();
    // Releases the engine and the object and clears the pointer.
    static void destroy(StairsLineExtract*& extract);

    // ---- Handed to the relation engine --------------------------------------
    void setDataStore_Entity(StoreCore::DataStore* polygons);
    void setAttributeFilter_Entity(const char* where);
    void setSpatialFilter_Entity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    void setSpatialFilter_Entity(const Geometries::Geometry* geometry, const char* pattern);
    void setDataStore_NeedEntity(StoreCore::DataStore* lines);
    void setAttributeFilter_NeedEntity(const char* where);
    void setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    void setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, const char* pattern);
    void setEntityFilter(const FidList& polygonIds);
    void setNeedEntityFilter(const FidList& lineIds);
    void setFilterEntityBuffer(double buffer);
    void setRelateRule(StoreCore::SpatialOperations op);
    void setRelateRule(const char* pattern);
    void setIntersectGeometryType(int type);
    void setIntersectGeoLengthRatio(double ratio);
    void dealEntityFilter();
    void dealNeedEntityFilter();
    void dealEntityRelate();

    // ---- Own steps -------------------------------------------------------------
    // The share of each polygon's lines the kernel keeps, and how far it
    // shrinks the polygon for lines that do not cross it twice.
    void setExtractPercent(double percent) { m_extractPercent = percent; }
    void setEntityBuffer(double buffer) { m_entityBuffer = buffer; }
    // Selects each related polygon's lines. False when the relation gave no
    // polygons or lists that do not pair up. A polygon whose lines the
    // kernel rejects adds nothing.
    bool dealExtraction();
    // The selected lines, each once, copied into the output 512 at a time.
    // Nothing is written (false) without a line layer or a selected line,
    // or to an output whose connection does not allow updates.
    bool exportExtractResult(StoreCore::DataStore* output);
    // The same into a new shapefile after the line layer's schema, moved
    // into place only when every line was written.
    bool exportExtractResult(const char* path);

    const FidList& selectedLineIds() const { return m_selectedLineIds; }

private:
    struct RelateDeleter {
        void operator()(OverlayOps::DataEntityRelate* relate) const;
    };

    std::unique_ptr<OverlayOps::DataEntityRelate, RelateDeleter> m_relate;
    double m_extractPercent = 0.0;
    double m_entityBuffer = 0.0;
    FidList m_selectedLineIds;
};

} // namespace CartoKernel
} // namespace Vel
