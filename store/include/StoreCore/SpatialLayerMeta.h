#ifndef VEL_STORECORE_SPATIALLAYERMETA_H
#define VEL_STORECORE_SPATIALLAYERMETA_H

namespace Vel {
namespace StoreCore {

// Fixed table and column names of the metadata tables of database feature
// stores, and the names that stores give the feature-id and geometry columns.
class SpatialLayerMeta {
public:
    // The layer metadata table: one row per layer.
    static const char* GetFeatureMetaTableName();
    static const char* GetFeatureMetaTableOfLayerNameField();
    static const char* GetFeatureMetaTableOfFIDField();
    static const char* GetFeatureMetaTableOfGeometryField();
    static const char* GetFeatureMetaTableOfGeometryTypeField();
    static const char* GetFeatureMetaTableOfDimensionField();
    static const char* GetFeatureMetaTableOfSRIDField();
    static const char* GetFeatureMetaTableOfSpatialIdxEnableField();
    static const char* GetFeatureMetaTableOfLayerExtentField();

    // The spatial index table of a layer: prefix + layer name + suffix.
    static const char* GetSpatialIdxTablePreName();
    static const char* GetSpatialIdxTableExtName();
    static const char* GetSpatialIdxTableOfFIDField();
    static const char* GetSpatialIdxTableOfXMinField();
    static const char* GetSpatialIdxTableOfXMaxField();
    static const char* GetSpatialIdxTableOfYMinField();
    static const char* GetSpatialIdxTableOfYMaxField();

    // The feature-id and geometry columns of a layer table.
    static const char* GetSpatialTableOfFIDField();
    static const char* GetSpatialTableOfGeometryField();

    // The spatial reference table, kept in a database file of its own.
    static const char* GetRefSysTableName();
    static const char* GetRefSysTableOfSRIDField();
    static const char* GetRefSysTableOfAuthNameField();
    static const char* GetRefSysTableOfAuthSRIDField();
    static const char* GetRefSysTableOfSRSField();
    static const char* GetRefSysLibName();

    SpatialLayerMeta() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
