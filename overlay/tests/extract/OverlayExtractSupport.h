#pragma once

// Fixture of the store overlay tests: SQLite layers of the CODE/NAME schema
// filled from WKT (CODE i + 1 and FID i + 1 for the i-th geometry), wrapped
// in recording stores, and the rows a layer holds.

#include "../OverlayTestSupport.h"
#include "RecordingStore.h"

#include <OverlayOps/DataStoreExtract.h>

#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace OverlayExtractTests {

using namespace OverlayTestSupport;
using Vel::OverlayOps::DataStoreExtract;
using Vel::OverlayOps::OverlayType;

struct Row {
    int fid;
    int code;
    int geometryType;
    double area;
    double length;
};

class OverlayExtractTest : public ProviderFolderTest {
protected:
    explicit OverlayExtractTest(bool shapefiles = false) : ProviderFolderTest("overlay-extract", shapefiles) {}

    // A layer holding the geometries (null entries make features without
    // geometry); the geometries are taken over.
    RecordingStore* layerOf(const char* name, Geometries::GeometryType type,
                            const std::vector<Geometries::Geometry*>& geometries)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        // One shared connection: two layers written in one batch share its
        // transaction.
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, true);
        EXPECT_NE(store, nullptr);
        if (store == nullptr)
            return nullptr;
        for (std::size_t i = 0; i < geometries.size(); ++i) {
            Feature feature(static_cast<int>(i) + 1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(static_cast<int>(i) + 1));
            feature.AddAttribute(2, Variant(("n" + std::to_string(i + 1)).c_str()));
            if (geometries[i] != nullptr)
                feature.SetGeometry(geometries[i], true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        m_recorders.push_back(std::make_unique<RecordingStore>(store));
        return m_recorders.back().get();
    }

    RecordingStore* layer(const char* name, Geometries::GeometryType type, const std::vector<std::string>& wkts)
    {
        std::vector<Geometries::Geometry*> geometries;
        for (const std::string& text : wkts) {
            geometries.push_back(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
            EXPECT_NE(geometries.back(), nullptr) << text;
        }
        return layerOf(name, type, geometries);
    }

    // The features of the store, in FID order (read past the recorder).
    static std::vector<Row> rows(RecordingStore* recorder)
    {
        DataStore* store = recorder->inner();
        std::vector<Row> out;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* g = feature->GetGeometry();
            const AttributeMap& values = feature->Attributemap();
            out.push_back(Row{feature->FID(), values.find(1) ? values.at(1).toInt32() : -1,
                              g != nullptr ? static_cast<int>(g->getGeometryType()) : 0,
                              g != nullptr ? GeosBridge::GeometryAlgo::getArea(g) : 0.0,
                              g != nullptr ? GeosBridge::GeometryAlgo::getLength(g) : 0.0});
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.fid < b.fid; });
        return out;
    }

    static std::vector<int> fids(RecordingStore* recorder)
    {
        std::vector<int> out;
        for (const Row& row : rows(recorder))
            out.push_back(row.fid);
        return out;
    }

    static std::vector<int> codes(RecordingStore* recorder)
    {
        std::vector<int> out;
        for (const Row& row : rows(recorder))
            out.push_back(row.code);
        std::sort(out.begin(), out.end());
        return out;
    }

    static double totalArea(RecordingStore* recorder)
    {
        double sum = 0;
        for (const Row& row : rows(recorder))
            sum += row.area;
        return sum;
    }

    // An empty layer of the type to write into.
    RecordingStore* target(const char* name, Geometries::GeometryType type) { return layerOf(name, type, {}); }

    // The square of side 8 whose lower left corner is (x, y).
    static std::string square(double x, double y, double side = 8)
    {
        auto n = [](double v) { return std::to_string(v); };
        return "POLYGON((" + n(x) + " " + n(y) + "," + n(x + side) + " " + n(y) + "," + n(x + side) + " "
            + n(y + side) + "," + n(x) + " " + n(y + side) + "," + n(x) + " " + n(y) + "))";
    }

    std::vector<std::unique_ptr<RecordingStore>> m_recorders;
};

} // namespace OverlayExtractTests
