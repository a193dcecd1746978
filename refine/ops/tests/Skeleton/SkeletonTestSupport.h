#pragma once

// What the skeleton line operator tests share: layers of one NAME text
// field made from WKT rows, empty layers of another geometry type with the
// same fields, and the written features read back as (NAME, WKT) pairs.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SkeletonTestSupport {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::numberText;

// The features of a store as (NAME, geometry) in reading order.
struct NamedGeometry {
    std::string name;
    GeometryPtr geometry;
};

inline std::vector<NamedGeometry> namedGeometriesOf(DataStore* store)
{
    std::vector<NamedGeometry> out;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* f = store->GetNextFeature()) {
        out.push_back({f->Attributemap().find(name) ? f->Attributemap().at(name).toString() : std::string(),
                       wkt(wktOf(f->GetGeometry()))});
        Feature::DestroyFeature(f);
    }
    store->ResetReading();
    return out;
}

class SkeletonLayersTest : public RefineOpsFolderTest {
public:
    explicit SkeletonLayersTest(const char* prefix) : RefineOpsFolderTest(prefix) {}

    // A layer of the type whose rows are (WKT, NAME).
    DataStore* named(const std::string& layer, Geometries::GeometryType type,
                     const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TextRow> texts;
        for (const auto& row : rows)
            texts.push_back({row.first, {row.second}});
        return textLayer(layer, type, {"NAME"}, texts);
    }
    DataStore* lines(const std::string& layer, const std::vector<std::pair<std::string, std::string>>& rows)
    {
        return named(layer, Geometries::GeometryType_LineString, rows);
    }
    DataStore* polygons(const std::string& layer, const std::vector<std::pair<std::string, std::string>>& rows)
    {
        return named(layer, Geometries::GeometryType_Polygon, rows);
    }
    // An empty layer of the type with the NAME field.
    DataStore* empty(const std::string& layer, Geometries::GeometryType type) { return named(layer, type, {}); }

    // An empty shapefile at path with the fields, reference and the given
    // geometry type of the store.
    DataStore* layerLike(DataStore* store, const std::string& path, Geometries::GeometryType type)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(store->GetFeatureSchema()->Clone(),
                                                                         FeatureSchema::DestroyFeatureSchema);
        schema->SetGeomType(type);
        return keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), std::filesystem::path(path).stem().string().c_str(), schema.get(),
            store->GetSpatialRef(), store->GetRefFrameType(), true, false));
    }
};

} // namespace SkeletonTestSupport
