#include "../OverlayTestSupport.h"

#include <OverlayOps/DataSchemaModify.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;
using OverlayOps::DataFusion;

class DataFusionRealDataTest : public ProviderFolderTest {
protected:
    DataFusionRealDataTest() : ProviderFolderTest("overlayfusion-real", true) {}
};

TEST_F(DataFusionRealDataTest, ParcelAreasInHectaresGoIntoAnAddedField)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        const std::filesystem::path target = std::filesystem::path(m_folder) / (std::string("parcely") + extension);
        std::filesystem::copy_file(data / (std::string("parcely") + extension), target);
        std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    const std::string path = m_folder + "/parcely.shp";
    DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), true, false, DatastoreType_SHP, Encoding_ASCII));
    ASSERT_NE(store, nullptr);
    m_stores.push_back(store);
    DataStore*& held = m_stores.back();
    std::unique_ptr<Field, void (*)(Field*)> field(Field::CreateField("HEKTARY", "", DataType_Double, 19, 6, ""),
                                                  Field::DestroyField);
    ASSERT_TRUE(OverlayOps::DataSchemaModify::dataInsertField(held, field.get()));
    store = held;
    ASSERT_EQ(store->GetFeatureCount(true), 644);

    StoreCoreVectorT<const char*> fields;
    fields.push_back("VymeraParc");
    StoreCoreVectorT<const char*> constants;
    constants.push_back("10000");
    ASSERT_TRUE(DataFusion::dataArithmetic(store, fields, "HEKTARY", constants, 4, true));

    const FeatureSchema* schema = store->GetFeatureSchema();
    const int area = schema->GetFieldIndex("VymeraParc");
    const int hectares = schema->GetFieldIndex("HEKTARY");
    ASSERT_GE(area, 0);
    ASSERT_GE(hectares, 0);
    int checked = 0;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& attributes = feature->Attributemap();
        if (attributes.find(area) && attributes.find(hectares)) {
            EXPECT_NEAR(attributes.at(hectares).toDouble(), attributes.at(area).toDouble() / 10000.0, 1e-6)
                << "feature " << feature->FID();
            ++checked;
        }
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(checked, 644);
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(held, true));

    // GDAL reads the new field back from the written file.
    const std::string report = commandOutput(
        "ogrinfo -ro -q -sql \"SELECT COUNT(*) AS n FROM parcely WHERE HEKTARY * 10000 - VymeraParc BETWEEN -0.01 AND 0.01\" '"
        + path + "' 2>&1");
    if (report.find("not found") != std::string::npos && report.find("ogrinfo") != std::string::npos)
        GTEST_SKIP() << "ogrinfo missing";
    EXPECT_NE(report.find(") = 644"), std::string::npos) << report;
}

} // namespace
