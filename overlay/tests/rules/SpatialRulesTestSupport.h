#pragma once

// Fixtures of the spatial rule tests: small SQLite layers made from WKT
// (features without geometry written for an empty text), their FIDs in
// insertion order, and rules named in tables.

#include "../OverlayTestSupport.h"

#include <OverlayOps/rules/DataSpatialRelation.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SpatialRulesTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;
using Vel::OverlayOps::DataSpatialRelation;

typedef DataSpatialRelation::FidList RuleFids;

inline std::vector<int> ruleFidVector(const RuleFids& list) { return std::vector<int>(list.begin(), list.end()); }

// A layer and the FIDs its features got, in the order given.
struct RuleLayer {
    DataStore* store = nullptr;
    std::vector<int> fids;

    // The FIDs of the features at these positions.
    std::vector<int> at(const std::vector<int>& positions) const
    {
        std::vector<int> result;
        for (int position : positions)
            result.push_back(fids.at(static_cast<size_t>(position)));
        return result;
    }
};

class SpatialRulesTest : public ProviderFolderTest {
protected:
    SpatialRulesTest() : ProviderFolderTest("spatialrules", true) {}

    RuleLayer ruleLayer(const char* name, Geometries::GeometryType type, const std::vector<std::string>& wkts)
    {
        RuleLayer layer;
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        layer.store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(layer.store, nullptr) << name;
        if (layer.store == nullptr)
            return layer;
        for (size_t i = 0; i < wkts.size(); ++i) {
            Feature feature(-1, "", layer.store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(static_cast<int>(i)));
            feature.AddAttribute(2, Variant("n"));
            if (!wkts[i].empty()) {
                Geometries::Geometry* geometry = GeosBridge::GeometryAlgo::geometryFromWKT(wkts[i].c_str());
                EXPECT_NE(geometry, nullptr) << wkts[i];
                feature.SetGeometry(geometry, true);
            }
            const int fid = layer.store->InsertFeature(&feature);
            EXPECT_GE(fid, 0) << wkts[i];
            layer.fids.push_back(fid);
        }
        layer.store->ResetReading();
        return layer;
    }

    // How many features the store holds.
    static int featureCount(DataStore* store)
    {
        int count = 0;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            ++count;
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return count;
    }
};

// An error text the rule made (malloc), released when the holder goes.
struct RuleErrorText {
    char* text = nullptr;
    ~RuleErrorText() { std::free(text); }
    std::string value() const { return text != nullptr ? text : "<null>"; }
};

} // namespace SpatialRulesTests
