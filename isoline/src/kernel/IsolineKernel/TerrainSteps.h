#pragma once

// Shared pieces of the contour steps: owning pointers for features,
// schemas and lines, a line made of points, and the schema of a new layer
// with given fields.

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {
namespace terrain_steps {

struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDeleter>;
struct SchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};
using SchemaPtr = std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter>;
using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;

// The feature's line; null for no feature or another geometry.
inline const Geometries::LineString* lineOf(const StoreCore::Feature* feature)
{
    return feature != nullptr ? dynamic_cast<const Geometries::LineString*>(feature->GetGeometry()) : nullptr;
}

inline LinePtr lineFrom(const std::vector<Geometries::Point>& points)
{
    Geometries::GeoVectorT<Geometries::Point> vertices;
    for (const Geometries::Point& p : points)
        vertices.push_back(p);
    return LinePtr(Geometries::GeometryFactory::createLineString(std::move(vertices)));
}

// An integer value whatever numeric type the store read it as (a
// shapefile gives Int64 or Double for its number columns); def otherwise.
inline int intValue(const StoreCore::AttributeMap& values, int key, int def)
{
    if (key < 0 || !values.find(key))
        return def;
    const StoreCore::Variant& value = values.at(key);
    switch (value.type()) {
    case StoreCore::DataType_Int16:
        return value.toInt16();
    case StoreCore::DataType_Int32:
        return value.toInt32();
    case StoreCore::DataType_Int64:
        return static_cast<int>(value.toInt64());
    case StoreCore::DataType_Double:
        return static_cast<int>(std::lround(value.toDouble()));
    case StoreCore::DataType_Single:
        return static_cast<int>(std::lround(value.toFloat()));
    default:
        return def;
    }
}

struct FieldSpec {
    const char* name;
    StoreCore::DataType type;
    int length;
};

// An id column under key 0, the fields under keys 1.., then the geometry.
inline SchemaPtr makeSchema(const std::vector<FieldSpec>& fields, Geometries::GeometryType geometryType,
                            StoreCore::Encoding encoding)
{
    using namespace StoreCore;
    SchemaPtr schema(FeatureSchema::CreateFeatureSchema(""));
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    std::uint64_t key = 1;
    for (const FieldSpec& field : fields)
        schema->AddField(key++, Field::CreateField(field.name, "", field.type, field.length, 0, ""), true);
    schema->AddField(key, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(geometryType);
    schema->SetStringEncoding(encoding);
    return schema;
}

} // namespace terrain_steps
} // namespace IsolineKernel
} // namespace Vel
