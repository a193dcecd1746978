#pragma once

// A private folder with a provider registry naming the SQLite provider, and
// point layers made through the facades the way the system makes them.

#include "OverlayTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace OverlayOpsTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

inline std::vector<int> ids(const StoreCoreVectorT<int>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

inline StoreCoreVectorT<int> idList(std::initializer_list<int> values)
{
    StoreCoreVectorT<int> list;
    for (int id : values)
        list.push_back(id);
    return list;
}

class FacadeTest : public ProviderFolderTest {
protected:
    FacadeTest() : ProviderFolderTest("overlayops", false) {}

    static FeatureSchema* pointSchema() { return codeNameSchema(Geometries::GeometryType_Point); }

    // A new SQLite point layer, released at the end of the test.
    DataStore* create(const char* layer, const char* reference = "",
                      SpatialReferenceType referenceType = SpatialReferenceType_Uknown)
    {
        std::unique_ptr<FeatureSchema> schema(pointSchema());
        return sqliteLayer(layer, schema.get(), reference, referenceType, true);
    }

    // Points (i, i) with CODE codes[i] and NAME "n<code>"; FIDs from 1.
    static void fill(DataStore* store, const std::vector<int>& codes)
    {
        for (size_t i = 0; i < codes.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(codes[i]));
            feature.AddAttribute(2, Variant(("n" + std::to_string(codes[i])).c_str()));
            feature.SetGeometry(
                Geometries::GeometryFactory::createPoint(static_cast<double>(i), static_cast<double>(i)), true);
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
    }
};

} // namespace OverlayOpsTests
