#pragma once

// A private folder with a provider registry naming the SQLite and the
// shapefile providers, polygon layers made through the store facades, and
// topologies built from polygons.

#include "OverlayTestSupport.h"

#include <Algorithm/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TopologyStoreTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

struct TopologyDeleter {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
using TopologyPtr = std::unique_ptr<Algorithm::Topology, TopologyDeleter>;

// One polygon feature: its geometry and the CODE and NAME values.
struct PolygonRow {
    std::string wkt;
    int code;
    std::string name;
};

class TopologyStoreTest : public ProviderFolderTest {
protected:
    TopologyStoreTest() : ProviderFolderTest("topostore", true) {}

    // A new SQLite layer in data.sqlite, released at the end of the test.
    DataStore* layer(const char* name, Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        std::unique_ptr<FeatureSchema> layerSchema(codeNameSchema(type));
        return sqliteLayer(name, layerSchema.get(), "", SpatialReferenceType_Uknown, false);
    }

    static void fill(DataStore* store, const std::vector<PolygonRow>& rows)
    {
        for (const PolygonRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(row.code));
            feature.AddAttribute(2, Variant(row.name.c_str()));
            feature.SetGeometry(wkt(row.wkt).release(), true);
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
    }

    // A topology of the polygons, layer by layer, with feature ids from 1
    // as the SQLite layers number them; cleaned and with faces built.
    static TopologyPtr topologyOf(const std::vector<std::vector<std::string> >& layers)
    {
        TopologyPtr topology(Algorithm::Topology::createTopology());
        for (std::size_t layerId = 0; layerId < layers.size(); ++layerId) {
            for (std::size_t i = 0; i < layers[layerId].size(); ++i) {
                GeometryPtr geometry = wkt(layers[layerId][i]);
                topology->addGeometry(geometry.get(), static_cast<int>(i) + 1, static_cast<int>(layerId), 0, -1);
            }
        }
        topology->dealNodeArcTopology(0x1F | 0x100);
        return topology;
    }
};

} // namespace TopologyStoreTests
