#pragma once

// Small SQLite layers for the geometry collector and the layer R-tree: the
// CODE/NAME schema of the overlay tests, features made from WKT, and the
// written features read back as (CODE, NAME, WKT, further values) records.

#include "../OverlayTestSupport.h"

#include <Geometries/Geometry.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace GeometryOutputTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

struct SourceFeature {
    int code;
    std::string name;
    std::string wkt;
};

// A feature as read back: CODE, NAME, geometry as WKT and the texts of the
// fields named in the read.
struct Written {
    int fid = -1;
    int code = 0;
    std::string name;
    std::string wkt;
    std::vector<std::string> extra;
};

inline std::string toWkt(const Geometries::Geometry* geometry)
{
    char* text = geometry != nullptr ? GeosBridge::GeometryAlgo::geometryToWKT(geometry) : nullptr;
    std::string result = text != nullptr ? text : "";
    GeosBridge::GeometryAlgo::freeBuffer(text);
    return result;
}

inline StoreCoreVectorT<DataStore*> storeList(std::initializer_list<DataStore*> stores)
{
    StoreCoreVectorT<DataStore*> list;
    for (DataStore* store : stores)
        list.push_back(store);
    return list;
}

// The WKT GEOS writes for a WKT text, for comparisons with read-back forms.
inline std::string canonical(const std::string& text) { return toWkt(wkt(text).get()); }

class GeometryLayerTest : public ProviderFolderTest {
protected:
    GeometryLayerTest() : ProviderFolderTest("overlay-geometry", true) {}

    // A new SQLite layer of the CODE/NAME schema holding the features, FIDs
    // from 1 in order.
    DataStore* layer(const char* name, Geometries::GeometryType type, const std::vector<SourceFeature>& features,
                     Encoding encoding = Encoding_UTF8)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        schema->SetStringEncoding(encoding);
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        if (store == nullptr)
            return nullptr;
        for (const SourceFeature& source : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(source.code));
            feature.AddAttribute(2, Variant(source.name.c_str()));
            feature.SetGeometry(wkt(source.wkt).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << name;
        }
        store->ResetReading();
        return store;
    }

    // Every feature of the store in reading order, with the texts of the
    // named fields.
    static std::vector<Written> readBack(DataStore* store, const std::vector<std::string>& fields = {})
    {
        std::vector<Written> out;
        const FeatureSchema* schema = store->GetFeatureSchema();
        const int codeKey = schema->GetFieldIndex("CODE");
        const int nameKey = schema->GetFieldIndex("NAME");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            Written w;
            w.fid = feature->FID();
            const AttributeMap& values = feature->Attributemap();
            if (codeKey >= 0 && values.find(codeKey))
                w.code = values.at(codeKey).toInt32();
            if (nameKey >= 0 && values.find(nameKey) && values.at(nameKey).toString() != nullptr)
                w.name = values.at(nameKey).toString();
            w.wkt = toWkt(feature->GetGeometry());
            for (const std::string& field : fields) {
                const int key = schema->GetFieldIndex(field.c_str());
                const char* text = key >= 0 && values.find(key) ? values.at(key).toString() : nullptr;
                w.extra.push_back(text != nullptr ? text : "");
            }
            out.push_back(w);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }
};

} // namespace GeometryOutputTests
