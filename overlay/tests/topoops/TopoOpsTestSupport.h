#pragma once

// Fixtures of the topology operator tests: a private folder with the SQLite
// and shapefile providers, layers made from WKT (CODE, NAME), result
// layers, features read back as WKT, and topologies saved through the
// topology store to import again.

#include "../OverlayTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace TopoOpsTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

struct TopoOpsFeature {
    std::string wkt;
    int code = 0;
};

inline OverlayOps::TopologyOperatorFrame::FidList topoOpsFids(std::initializer_list<int> ids)
{
    OverlayOps::TopologyOperatorFrame::FidList list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

inline std::vector<int> topoOpsFidVector(const OverlayOps::TopologyOperatorFrame::FidList& list)
{
    return std::vector<int>(list.begin(), list.end());
}

class TopoOpsTest : public ProviderFolderTest {
protected:
    TopoOpsTest() : ProviderFolderTest("topoops", true) {}

    // A new SQLite layer in data.sqlite holding the features in order.
    DataStore* layerOf(const char* name, Geometries::GeometryType type, const std::vector<TopoOpsFeature>& features)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const TopoOpsFeature& spec : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(spec.code));
            feature.AddAttribute(2, Variant("n"));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(spec.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << spec.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    DataStore* layerOf(const char* name, Geometries::GeometryType type, const std::vector<std::string>& wkts)
    {
        std::vector<TopoOpsFeature> features;
        for (const std::string& text : wkts)
            features.push_back({text, 0});
        return layerOf(name, type, features);
    }

    DataStore* resultLayer(const char* name, Geometries::GeometryType type)
    {
        return layerOf(name, type, std::vector<TopoOpsFeature>());
    }

    // The geometries of the store as WKT, sorted.
    static std::vector<std::string> wktsOf(DataStore* store)
    {
        std::vector<std::string> texts;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr) {
                char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
                texts.push_back(text != nullptr ? text : "");
                GeosBridge::GeometryAlgo::freeBuffer(text);
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    static std::vector<std::string> normalised(const std::vector<std::string>& wkts)
    {
        std::vector<std::string> texts;
        for (const std::string& source : wkts) {
            GeometryPtr geometry = wkt(source);
            char* text = geometry ? GeosBridge::GeometryAlgo::geometryToWKT(geometry.get()) : nullptr;
            texts.push_back(text != nullptr ? text : "");
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Saves the topology built from the stores (duplicate arcs merged, faces
    // built) under the connection string.
    static bool saveTopology(const std::vector<DataStore*>& stores, const std::string& connection)
    {
        OverlayOps::DataSpatialCheck check;
        for (DataStore* store : stores)
            check.addOriginDataStore(store);
        check.setMemeoryLinkFIDs(true);
        check.setLinkArcStyle(7);
        check.buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
        return check.getTopology() != nullptr
            && OverlayOps::TopologyStoreCore::topologyExport(check.getTopology(), connection.c_str(), true, false,
                                                             stores.empty() ? nullptr : stores[0]);
    }
};

} // namespace TopoOpsTests
