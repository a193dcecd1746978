/*
 * Runs the layer edits on small shapefiles in the fixture's folder and reads the files back with
 * OGR, so the checks see what reached the disk. Both tests start from the same houses and zones
 * and look at the field that the edit adds to the houses. One goes by file path; the other works
 * on open stores and has to close the edited one before the file is read.
 */
#include <CartoOps/layer/LayerEdit.h>

#include "LayerTestSupport.h"

#include <StoreCore/LastError.h>

#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

class LayerEditTest : public LayerFolderTest {
protected:
    // Zone z0 spans -1 to 2 on both axes and holds h0; z1 spans 9 to 12 in x and holds h1; h2 at
    // 50 lies in neither.
    void writeBlocks()
    {
        StorePtr houses = namedLayer("houses", Geometries::GeometryType_Polygon);
        add(houses.get(), "h0", 0, square(0, 0, 1));
        add(houses.get(), "h1", 0, square(10, 0, 1));
        add(houses.get(), "h2", 0, square(50, 50, 1));
        StorePtr zones = namedLayer("zones", Geometries::GeometryType_Polygon);
        add(zones.get(), "z0", 0, square(-1, -1, 3));
        add(zones.get(), "z1", 0, square(9, -1, 3));
    }
    // The values of a field of the layer, by feature, read with OGR.
    std::vector<std::string> values(const std::string& file, const char* field)
    {
        std::vector<std::string> out;
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpenEx(path(file).c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, dataset);
        if (dataset == nullptr)
            return out;
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        const int index = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), field);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            out.push_back(index >= 0 ? OGR_F_GetFieldAsString(feature, index) : "<none>");
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
        return out;
    }
};

} // namespace

TEST_F(LayerEditTest, SpatialStatisticsAddsItsField)
{
    writeBlocks();
    // The operator's "name" is copied; without an operator field its FIDs.
    ASSERT_TRUE(LayerEdit::spatialStatistics(path("houses.shp").c_str(), "ZONE", path("zones.shp").c_str(), "name",
        StoreCore::SpatialOperations_Within))
        << StoreCore::LastError::text();
    EXPECT_EQ((std::vector<std::string>{"z0", "z1", ""}), values("houses.shp", "ZONE"));
    ASSERT_TRUE(LayerEdit::spatialStatistics(path("houses.shp").c_str(), "ZONEID", path("zones.shp").c_str(),
        "missing", StoreCore::SpatialOperations_Within));
    EXPECT_EQ((std::vector<std::string>{"0", "1", ""}), values("houses.shp", "ZONEID"));
    const LayerRead read = readLayer(path("houses.shp"));
    // LEN, name, ZONE and ZONEID, so index 2 below is ZONE.
    ASSERT_EQ(4u, read.fields.size());
    EXPECT_EQ(OFTString, read.fieldTypes[2]);
    EXPECT_EQ(32, read.fieldWidths[2]);
    EXPECT_FALSE(LayerEdit::spatialStatistics(path("houses.shp").c_str(), "ZONE", "", "name",
        StoreCore::SpatialOperations_Within));
}

TEST_F(LayerEditTest, EntityStoreInPlaceReachesTheCaller)
{
    writeBlocks();
    StorePtr houses = reopen("houses.shp", true);
    StorePtr zones = reopen("zones.shp", false);
    // The smart pointer gives up the store because the call may change the raw pointer; ownership
    // returns to it afterwards.
    StoreCore::DataStore* entity = houses.release();
    LayerEdit::TextList pairs;
    // Zone first, then house: only h1 gets a value, z1_1.
    pairs.push_back("z1");
    pairs.push_back("h1");
    // The entity field is added on the way: the handle the caller holds
    // afterwards is the layer with the field.
    ASSERT_TRUE(LayerEdit::dataEntity(entity, "name", "ENT", zones.get(), "name", pairs, 0))
        << StoreCore::LastError::text();
    ASSERT_NE(nullptr, entity);
    houses.reset(entity);
    EXPECT_GE(houses->GetFeatureSchema()->GetFieldIndex("ENT"), 0);
    houses.reset();
    EXPECT_EQ((std::vector<std::string>{"", "z1_1", ""}), values("houses.shp", "ENT"));
}
