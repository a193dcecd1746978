// The city merge over three Liechtenstein municipalities cut from the
// shared roads and buildings.

#include "MissionTestSupport.h"

#include <TaskRunner/CityMergeRunner.h>

#include <sys/stat.h>

namespace MissionTest {
namespace {

// Clips shared shapefiles into one folder per county with ogr2ogr, merges them and checks the
// result by feature counts. The expected total of each layer is summed while the folders are
// filled, so no fixed number stands in the test. A second merge over one damaged county must fail
// and leave the counts of the first. The steps depend on each other: the second half needs the
// output of the first.
class CityMergeRealDataTest : public MissionFixture {
protected:
    // Gives -1 for a store that does not open, which keeps it apart from an empty layer with 0.
    long long count(const std::string& shp) const
    {
        DataStore* store = openStore(shp);
        if (store == nullptr)
            return -1;
        const long long result = store->GetFeatureCount(true);
        TaskRunner::releaseDataStore(store);
        return result;
    }
};

TEST_F(CityMergeRealDataTest, MunicipalitiesMergeIntoOneLayerEach)
{
#ifndef VEL_OGR2OGR
    GTEST_SKIP() << "ogr2ogr is not installed";
#else
    const std::string data = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
    if (!exists(data + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    // The layers are opened from a copy: opening may write beside them.
    std::filesystem::copy(data, path("data"));
    ASSERT_EQ(mkdir(path("city").c_str(), 0755), 0);
    const std::vector<std::string> counties = {"Balzers", "Schaan", "Vaduz"};
    std::map<std::string, long long> expected;
    for (const std::string& county : counties) {
        const std::string folder = path("city/" + county);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        // The double quotes are part of the text, so a shell takes the whole condition as one
        // word.
        const std::string where = "\"name='" + county + "'\"";
        ASSERT_EQ(command(std::string(VEL_OGR2OGR) + " -where " + where + " " + folder + "/admin.shp "
                      + path("data/admin.shp")),
            0) << readFile(path("command.out"));
        for (const char* layer : {"roads", "buildings"}) {
            // A road crossing a border is cut into a piece per county, so the sums come from the
            // clipped files, not from the source layer.
            ASSERT_EQ(command(std::string(VEL_OGR2OGR) + " -clipsrc " + path("data/admin.shp") + " -clipsrcwhere "
                          + where + " " + folder + "/" + layer + ".shp " + path("data/") + layer + ".shp"),
                0) << readFile(path("command.out"));
            const long long n = count(folder + "/" + layer + ".shp");
            // Stops on a failed open as well, before -1 could spoil the sum.
            ASSERT_GT(n, 0) << county << " " << layer;
            expected[layer] += n;
        }
    }
    TaskRunner::CityMergeRunner runner;
    runner.setSrcFilePath(path("city").c_str());
    runner.setDstFilePath(path("out").c_str());
    runner.setLcaName("admin");
    EXPECT_TRUE(runner.exportDataResult()) << runner.error();
    EXPECT_EQ(runner.error(), "");
    for (const char* layer : {"roads", "buildings"})
        EXPECT_EQ(count(path("out/") + layer + ".shp"), expected[layer]) << layer;
    // The layer named by setLcaName is not merged; each county keeps its own copy.
    EXPECT_FALSE(exists(path("out/admin.shp")));
    for (const std::string& county : counties)
        EXPECT_EQ(count(path("out/" + county + "/admin.shp")), 1) << county;

    // Schaan's roads cut short, as a copy broken half way leaves them: the
    // merge fails naming the county and the layer, and the merged roads of
    // the run before stay whole.
    const std::string schaanRoads = path("city/Schaan/roads.shp");
    std::filesystem::resize_file(schaanRoads, std::filesystem::file_size(schaanRoads) / 2);
    TaskRunner::CityMergeRunner again;
    again.setSrcFilePath(path("city").c_str());
    again.setDstFilePath(path("out").c_str());
    again.setLcaName("admin");
    EXPECT_FALSE(again.exportDataResult());
    EXPECT_NE(again.error().find("county Schaan: layer roads"), std::string::npos) << again.error();
    EXPECT_EQ(count(path("out/roads.shp")), expected["roads"]);
    EXPECT_EQ(count(path("out/buildings.shp")), expected["buildings"]);
#endif
}

} // namespace
} // namespace MissionTest
