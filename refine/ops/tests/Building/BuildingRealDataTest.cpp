// The Liechtenstein buildings through the pattern recognition with the
// municipalities as districts, and the roads with the buildings through
// the road job: what is written comes from the sources, once, valid for
// GEOS, readable by ogrinfo, and the same on a second run.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/Building/DataBuildingPatternRecognize.h>
#include <RefineOps/Building/DataPipeLinkBuilding/DataPipeLinkBuilding.h>

#include <StoreCore/LastError.h>

#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataBuildingPatternRecognize;
using Vel::RefineOps::DataPipeLinkBuilding;

// Pairs each object made by T::create() with T::destroy(), so it is released on every way out of a
// scope, including the early return of a failed ASSERT.
template <class T>
struct BuildingRealDeleter {
    void operator()(T* op) const { T::destroy(op); }
};
template <class T>
using BuildingRealPtr = std::unique_ptr<T, BuildingRealDeleter<T>>;

const double kBuildingRealPi = 3.14159265358979323846;

// The pattern kernel triangulates every district: a sanitizer build reads
// the buildings of a smaller square in Vaduz than the other data tests.
const char* buildingRealPatternWindow()
{
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
    // Corner coordinates as x and y of the lower left, then of the upper right: a square of 1700
    // by 1700 units.
    return "540000 5219500 541700 5221200";
#else
    return "";
#endif
}

class BuildingRealDataTest : public RefineOpsFolderTest {
public:
    BuildingRealDataTest() : RefineOpsFolderTest("refineops-buildreal") {}

    // One pattern run into out<run>.shp; the written features as
    // "osm_id/osm_way_id|class|number" with their WKT.
    std::multiset<std::string> patternRun(int run)
    {
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        DataStore* admin = openShapefile(m_data + "/admin.shp");
        EXPECT_TRUE(buildings && admin);
        // EXPECT_TRUE only records a failure and runs on, and an ASSERT cannot be used in a
        // function that returns a value. The explicit test keeps null stores away from the
        // operation; the empty result then also fails the caller's check for a non-empty run.
        if (buildings == nullptr || admin == nullptr)
            return {};
        // The run number goes into the file name, so run 1 writes patterns1.shp beside
        // patterns0.shp instead of over it.
        const std::string name = "patterns" + std::to_string(run);
        DataStore* out = emptyLike(buildings, m_folder + "/" + name + ".shp");
        EXPECT_NE(out, nullptr);
        BuildingRealPtr<DataBuildingPatternRecognize> op(DataBuildingPatternRecognize::create());
        op->addSourceLayer(buildings);
        op->addDistrictLayer(admin);
        op->addOutputLayer(out);
        op->setAreaRatio(0.3);
        op->setFacingRatio(0.3);
        op->setVisualDistance(20);
        op->setMaxBufferWidth(20);
        // Both orientation limits are passed in radians: 15 degrees become about 0.2618.
        op->setLOrientDiff(15 * kBuildingRealPi / 180);
        op->setGOrientDiff(15 * kBuildingRealPi / 180);
        op->setProcessMode(1);
        op->setClassifyField("PCLASS");
        op->setIdentifyField("PNUMBER");
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        // The results are read from the store the operation reports as its first destination, not
        // from the handle passed in above.
        out = op->getDstDataStores()[0];
        EXPECT_EQ(firstInvalidGeometry(out), "");
        std::multiset<std::string> written;
        // The keys are copied out as strings before releaseAll(), since the stores must not be
        // read after it.
        const std::multiset<std::string> keys = featureKeysOf(out, {"osm_id", "osm_way_id", "PCLASS", "PNUMBER"});
        releaseAll();
        // Runs after the stores are released, so the file is read back by name, independently of
        // the handles that wrote it. Only readability is tested here: a count of 0 would pass too.
        EXPECT_GE(ogrFeatureCount(m_folder + "/" + name + ".shp", name), 0);
        return keys;
    }
};

TEST_F(BuildingRealDataTest, PatternsOfTheLiechtensteinBuildingsByMunicipality)
{
    // The second copy is not tried when the first fails, and either failure skips the test rather
    // than failing it.
    if (!copySharedLayer("liechtenstein", "buildings", buildingRealPatternWindow())
        || !copySharedLayer("liechtenstein", "admin"))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    std::set<std::string> sources;
    {
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        ASSERT_NE(buildings, nullptr);
        // Keys of the two id fields alone have the form "|osm_id|osm_way_id", the same text as the
        // front part cut from the written keys below.
        for (const std::string& key : featureKeysOf(buildings, {"osm_id", "osm_way_id"}))
            sources.insert(key);
        releaseAll();
    }
    const std::multiset<std::string> first = patternRun(0);
    // Without this check an empty run would pass, because the loop below would have nothing to
    // test and two empty runs compare equal.
    EXPECT_FALSE(first.empty());
    std::set<std::string> distinct;
    // For a key such as "|123|456|1|7" the second separator is at 4 and the third, classAt, at 8.
    // The text before it, "|123|456", names the building, and the one character between 8 and the
    // next separator at 10 is the class "1".
    for (const std::string& key : first) {
        // "|osm_id|osm_way_id|class|number"
        const std::size_t classAt = key.find('|', key.find('|', 1) + 1);
        const std::string building = key.substr(0, classAt);
        const std::string cls = key.substr(classAt + 1, key.find('|', classAt + 1) - classAt - 1);
        EXPECT_EQ(sources.count(building), 1u) << key;
        EXPECT_TRUE(cls == "1" || cls == "2") << key;
        // The whole key is compared, so a building may appear again under another class or number,
        // but not twice under the same pair.
        EXPECT_TRUE(distinct.insert(key).second) << "written twice for one pattern: " << key;
    }
    // Multisets ignore the order of features in the file but not how often a key occurs, so the
    // second run must give the same members, classes and numbers.
    EXPECT_EQ(patternRun(1), first);
}

TEST_F(BuildingRealDataTest, LiechtensteinRoadEndsJoinedInsideBuildings)
{
    if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow())
        || !copySharedLayer("liechtenstein", "buildings", liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    GeosSession geos;
    // Sums the lengths GEOS computes from the WKT of each feature. The same function measures
    // source and output, so the two totals can be compared directly.
    auto totalLength = [&](DataStore* store) {
        double total = 0;
        for (const OsmFeature& f : osmFeatures(store, nullptr))
            total += geos.length(f.wkt);
        return total;
    };
    double sourceLength = 0;
    std::set<std::string> sourceIds;
    {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        ASSERT_NE(roads, nullptr);
        // Length and ids are taken from the untouched source first, as the reference for all three
        // runs.
        sourceLength = totalLength(roads);
        for (const OsmFeature& f : osmFeatures(roads, nullptr))
            sourceIds.insert(f.osmId);
        releaseAll();
    }
    std::vector<std::multiset<std::string>> runs;
    // The run with link length 0 checks the plain copy of the roads; the two equal runs with 10
    // are there to be compared with each other at the end.
    for (const double linkLength : {0.0, 10.0, 10.0}) {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        ASSERT_TRUE(roads && buildings);
        // runs grows by one per pass, so the outputs are roads0, roads1 and roads2 and no pass
        // writes over another.
        const std::string name = "roads" + std::to_string(runs.size());
        DataStore* out = emptyLike(roads, m_folder + "/" + name + ".shp");
        ASSERT_NE(out, nullptr);
        BuildingRealPtr<DataPipeLinkBuilding> op(DataPipeLinkBuilding::create());
        op->addWallLayer(roads);
        op->addBuildingLayer(buildings);
        op->addResultLayer(out);
        op->addNameFields("name");
        op->setLengthRatio(0.1);
        op->setLinkLengthEpsilon(linkLength);
        op->setLinkAngleEpsilon(30 * kBuildingRealPi / 180);
        op->setLinkMode(0x11);
        ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        EXPECT_EQ(firstInvalidGeometry(out), "");
        const double written = totalLength(out);
        // Every road written once: nothing lost, nothing doubled; links
        // add at most their own short lengths.
        if (linkLength == 0)
            EXPECT_NEAR(written, sourceLength, 1e-3 * sourceLength);
        else
            EXPECT_GE(written, sourceLength * (1 - 1e-6));
        std::multiset<std::string> keys;
        for (const OsmFeature& f : osmFeatures(out, nullptr)) {
            EXPECT_EQ(sourceIds.count(f.osmId), 1u) << f.osmId;
            // The geometry is part of the key, so a link placed differently in the repeated run
            // shows up even when the road ids agree.
            keys.insert(f.osmId + " " + f.wkt);
        }
        runs.push_back(keys);
        releaseAll();
        EXPECT_GE(ogrFeatureCount(m_folder + "/" + name + ".shp", name), 0);
    }
    // Index 0 holds the run without link length and is left out. Both indices exist here, because
    // a pass that fails an ASSERT ends the test before this line.
    EXPECT_EQ(runs[1], runs[2]);
}

} // namespace
