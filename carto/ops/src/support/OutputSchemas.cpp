/*
 * Builds a feature schema from scratch, with the FID column first, the caller's text fields next
 * and the geometry column last, and hands it over in an owning pointer.
 */
#include "OutputSchemas.h"

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/SpatialLayerMeta.h>

namespace Vel {
namespace CartoKernel {

// Defined here because the header only forward-declares FeatureSchema, while the destroying call
// needs the full type.
void OutputSchemaDeleter::operator()(StoreCore::FeatureSchema* schema) const
{
    StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
}

OutputSchemaPtr makeTextFieldSchema(const char* schemaName,
    const std::vector<std::pair<const char*, int>>& textFields, Geometries::GeometryType type)
{
    OutputSchemaPtr schema(StoreCore::FeatureSchema::CreateFeatureSchema(schemaName));
    schema->SetStringEncoding(StoreCore::Encoding_ASCII);
    schema->SetGeomType(type);
    // Counts the columns as they are added. With two text fields the FID is at 0, the texts at 1
    // and 2 and the geometry at 3; with none the geometry is at 1.
    int position = 0;
    const char* fidName = StoreCore::SpatialLayerMeta::GetSpatialTableOfFIDField();
    StoreCore::Field* fid = StoreCore::Field::CreateField(fidName, "", StoreCore::DataType_Int32, 10, 0, "");
    fid->SetPrimaryKey(true);
    fid->SetNotNULL(true);
    schema->AddField(position++, fid, true);
    // The schema is told the column names separately from AddField, so each name must be the one
    // its field was created with.
    schema->SetFIDColumn(fidName);
    for (const auto& field : textFields)
        schema->AddField(position++,
            StoreCore::Field::CreateField(field.first, "", StoreCore::DataType_String, field.second, 0, ""), true);
    const char* geometryName = StoreCore::SpatialLayerMeta::GetSpatialTableOfGeometryField();
    schema->AddField(position,
        StoreCore::Field::CreateField(geometryName, "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn(geometryName);
    return schema;
}

} // namespace CartoKernel
} // namespace Vel
