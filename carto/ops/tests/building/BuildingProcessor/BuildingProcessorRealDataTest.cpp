// The building facade over real layers (copied to a private folder): the
// merge by neighbourhood over the Czech cadastre's buildings, where features
// without geometry sit among the others, and over the Liechtenstein
// buildings, and the aggregation of the Liechtenstein buildings.

#include "../../polygonmerge/PolygonMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <cstdlib>
#include <set>
#include <sstream>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

using BuildingProcessorRealDataTest = PolygonMergeTest;

// FID to the integer value of the field, for every feature with a geometry.
std::map<int, int> realValuesByFid(DataStore* store, const char* field)
{
    std::map<int, int> values;
    const int index = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            values[feature->FID()] = feature->Attributemap().find(index) ? feature->Attributemap().at(index).toInt32() : 0;
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

TEST_F(BuildingProcessorRealDataTest, NeighbourhoodMergeOfTheCzechBuildingsKeepsMembersAttributes)
{
    DataStore* input = realLayer("cadastre-cz", "budovy");
    if (input == nullptr)
        GTEST_SKIP() << "the Czech cadastre data are missing";
    const std::string path = m_folder + "/budovy_merged.shp";
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP, path.c_str(),
        "budovy_merged", input->GetFeatureSchema(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(result, nullptr) << LastError::text();
    ASSERT_TRUE(BuildingProcessor::processBuildingMerge(input, result, "IDS")) << LastError::text();
    const std::map<int, int> codes = realValuesByFid(input, "Kod");
    // FIDs 24 and 28 have no geometry: every listed member has one.
    EXPECT_EQ(codes.count(24), 0u);
    EXPECT_EQ(codes.count(28), 0u);
    const int codeField = result->GetFeatureSchema()->GetFieldIndex("Kod");
    const int listField = result->GetFeatureSchema()->GetFieldIndex("IDS");
    ASSERT_GE(listField, 0);
    std::set<int> listed;
    int written = 0;
    int foreign = 0;
    result->ResetReading();
    while (Feature* feature = result->GetNextFeature()) {
        ++written;
        const AttributeMap& values = feature->Attributemap();
        const int code = values.at(codeField).toInt32();
        std::stringstream text(values.at(listField).toString() != nullptr ? values.at(listField).toString() : "");
        bool ownCode = false;
        for (std::string token; std::getline(text, token, ',');) {
            const int fid = std::atoi(token.c_str());
            EXPECT_EQ(codes.count(fid), 1u) << "FID " << fid << " is no building with a geometry";
            EXPECT_TRUE(listed.insert(fid).second) << "FID " << fid << " in two lists";
            ownCode = ownCode || (codes.count(fid) != 0 && codes.at(fid) == code);
        }
        foreign += ownCode ? 0 : 1;
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(listed.size(), codes.size());
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    EXPECT_EQ(std::system(("ogrinfo -ro -so '" + path + "' >/dev/null 2>&1").c_str()), 0);
    std::printf("czech merge: %zu buildings with a geometry, %d written\n", codes.size(), written);
}

} // namespace
} // namespace PolygonMergeTests
