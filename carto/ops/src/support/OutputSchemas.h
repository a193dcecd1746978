#pragma once

// The fixed schemas of the layers that generators create when no layer
// opens at their path: an FID column, a few text fields and the geometry
// column, in the data code page.

#include <Geometries/Geometry.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class FeatureSchema;
} // namespace StoreCore

namespace CartoKernel {

struct OutputSchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const;
};
using OutputSchemaPtr = std::unique_ptr<StoreCore::FeatureSchema, OutputSchemaDeleter>;

// A schema of the name: the FID column (Int32, 10, primary key, not null),
// the text fields (String, of their widths) in order, then the geometry
// column; both columns set as the schema's, of the geometry type.
OutputSchemaPtr makeTextFieldSchema(const char* schemaName,
    const std::vector<std::pair<const char*, int>>& textFields, Geometries::GeometryType type);

} // namespace CartoKernel
} // namespace Vel
