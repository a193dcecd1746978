/*
 * Supplies the fixed table, column and file names used for layer metadata, spatial index tables
 * and the spatial reference table. Each method returns a string literal, so the pointer stays
 * valid for the whole run, needs no release and must not be written through. A changed literal no
 * longer matches tables that were created under the old name.
 */
#include <StoreCore/SpatialLayerMeta.h>

namespace Vel {
namespace StoreCore {

const char* SpatialLayerMeta::GetFeatureMetaTableName() { return "FEATURE_LAYER_META"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfLayerNameField() { return "F_TABLE_NAME"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfFIDField() { return "F_ID_COLUMN"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfGeometryField() { return "F_GEOMETRY_COLUMN"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfGeometryTypeField() { return "TYPE"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfDimensionField() { return "COORD_DIMENSION"; }
// The same text as GetRefSysTableOfSRIDField, but for a column of another table, so the two can
// change independently.
const char* SpatialLayerMeta::GetFeatureMetaTableOfSRIDField() { return "SRID"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfSpatialIdxEnableField() { return "SPATIAL_INDEX_ENABLED"; }
const char* SpatialLayerMeta::GetFeatureMetaTableOfLayerExtentField() { return "LAYER_EXTENT"; }
const char* SpatialLayerMeta::GetSpatialIdxTablePreName() { return "IX_"; }
const char* SpatialLayerMeta::GetSpatialIdxTableExtName() { return ""; }
// Equal to GetSpatialTableOfFIDField today. Use the getter of the table being addressed and do not
// rely on the match.
const char* SpatialLayerMeta::GetSpatialIdxTableOfFIDField() { return "FEA_UID"; }
const char* SpatialLayerMeta::GetSpatialIdxTableOfXMinField() { return "MINX"; }
const char* SpatialLayerMeta::GetSpatialIdxTableOfXMaxField() { return "MAXX"; }
const char* SpatialLayerMeta::GetSpatialIdxTableOfYMinField() { return "MINY"; }
const char* SpatialLayerMeta::GetSpatialIdxTableOfYMaxField() { return "MAXY"; }
const char* SpatialLayerMeta::GetSpatialTableOfFIDField() { return "FEA_UID"; }
const char* SpatialLayerMeta::GetSpatialTableOfGeometryField() { return "GEOMETRY"; }
const char* SpatialLayerMeta::GetRefSysTableName() { return "SPATIAL_REF_SYS_DMP"; }
const char* SpatialLayerMeta::GetRefSysTableOfSRIDField() { return "SRID"; }
const char* SpatialLayerMeta::GetRefSysTableOfAuthNameField() { return "AUTH_NAME"; }
const char* SpatialLayerMeta::GetRefSysTableOfAuthSRIDField() { return "AUTH_SRID"; }
const char* SpatialLayerMeta::GetRefSysTableOfSRSField() { return "REFERENCE"; }
// A file name, unlike the other results: the text of GetRefSysTableName followed by an extension.
const char* SpatialLayerMeta::GetRefSysLibName() { return "SPATIAL_REF_SYS_DMP.SQLITE"; }

} // namespace StoreCore
} // namespace Vel
