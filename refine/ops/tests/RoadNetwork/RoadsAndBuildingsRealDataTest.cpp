// The Liechtenstein roads and buildings through the road widths, the
// building split and the roads' feature points: every road arc written
// once with a width text that reads as a number, the roads of the built-up
// areas with widths; building pieces valid and covering no more than their
// building; points at the road junctions; every output opened by ogrinfo
// and the same on a second run.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/Building/DataBuildingSplitRefRoad.h>
#include <RefineOps/PointAngle/DataFeaturePoint.h>
#include <RefineOps/RoadNetwork/DataRoadWidthRefBuilding.h>

#include <StoreCore/LastError.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataBuildingSplitRefRoad;
using Vel::RefineOps::DataFeaturePoint;
using Vel::RefineOps::DataRoadWidthRefBuilding;

// Lets a unique_ptr end an operator through its own static destroy(), the counterpart of create(),
// instead of delete. The operator is then also released when an ASSERT leaves a test early.
template <class T>
struct RoadsBuildingsDeleter {
    void operator()(T* op) const { T::destroy(op); }
};
template <class T>
using RoadsBuildingsPtr = std::unique_ptr<T, RoadsBuildingsDeleter<T>>;

// The width kernel triangulates the buildings around every arc: a
// sanitizer build reads the roads and buildings of a smaller square in
// Vaduz than the other data tests.
const char* roadsBuildingsWidthWindow()
{
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
    return "540000 5219500 541700 5221200";
#else
    return liechtensteinTestWindow();
#endif
}

// Fixture with one helper per operator run. The helpers return plain values read from the output,
// so two runs can be compared after their stores have been released.
class RoadsAndBuildingsRealDataTest : public RefineOpsFolderTest {
public:
    RoadsAndBuildingsRealDataTest() : RefineOpsFolderTest("refineops-roadbuildreal") {}

    // Called by each test and not from SetUp(), because the width test may need a smaller window
    // than the others. It stops at the first layer that can't be copied.
    bool copyLayers(const char* window)
    {
        return copySharedLayer("liechtenstein", "roads", window)
               && copySharedLayer("liechtenstein", "buildings", window);
    }

    // One road width run into widths<run>.shp: osm_id|WIDTH of every arc.
    std::multiset<std::string> widthRun(int run)
    {
        // A multiset is used because one road can be written as several arcs: equal pairs of
        // osm_id and width are kept and counted, so a lost or doubled arc changes the result.
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        const std::string name = "widths" + std::to_string(run);
        DataStore* out = emptyLike(roads, m_folder + "/" + name + ".shp");
        RoadsBuildingsPtr<DataRoadWidthRefBuilding> op(DataRoadWidthRefBuilding::create());
        op->addLineSourceLayer(roads);
        op->addBuildingLayer(buildings);
        op->addOutputLayer(out);
        op->addNameFields("name");
        op->addFlagField("WIDTH");
        op->setFuzzyTolerance(0.01);
        op->setMaxBufferWidth(30);
        op->setDensityThreshold(2);
        op->setModeStyle(1);
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and can't
        // be used in a function that returns one.
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        // From here the layer is the one the operator reports, not the pointer that was passed in.
        // The keys are read from it before releaseAll().
        out = op->getResultLayers()[0];
        const std::multiset<std::string> keys = featureKeysOf(out, {"osm_id", "WIDTH"});
        releaseAll();
        EXPECT_GT(ogrFeatureCount(m_folder + "/" + name + ".shp", name), 0);
        return keys;
    }

    // One split run into pieces<run>.shp: osm_way_id -> piece areas.
    std::map<std::string, std::vector<double>> splitRun(int run, std::string& invalid)
    {
        // `invalid` is overwritten on each call with what firstInvalidGeometry() returns for the
        // output; the caller expects an empty string from it.
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        const std::string name = "pieces" + std::to_string(run);
        DataStore* out = emptyLike(buildings, m_folder + "/" + name + ".shp");
        RoadsBuildingsPtr<DataBuildingSplitRefRoad> op(DataBuildingSplitRefRoad::create());
        op->addBuildingDataStore(buildings);
        op->addRoadDataStore(roads);
        op->addResBuildingDataStore(out);
        op->setFuzzyTolerance(0.01);
        op->setIntersectionEpsilon(1e-6);
        op->setRedundancyVertexTolerance(0.01);
        op->setLineWidth(6);
        op->setCutLengthEpsilon(40);
        op->setCutLengthRatioEpsilon(0.5);
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        // The validity and the areas are both read from the open output, so they come before
        // releaseAll().
        invalid = firstInvalidGeometry(out);
        std::map<std::string, std::vector<double>> areas = areasByWay(out);
        releaseAll();
        EXPECT_GT(ogrFeatureCount(m_folder + "/" + name + ".shp", name), 0);
        return areas;
    }

    // Groups the areas by both ids, as a feature may carry only one of them: an empty osm_id with
    // osm_way_id 42 gives the key "||42". Features with equal ids share an entry, with their areas
    // in reading order, so comparing two runs also compares the order of the pieces.
    std::map<std::string, std::vector<double>> areasByWay(DataStore* store)
    {
        std::map<std::string, std::vector<double>> areas;
        GeosSession geos;
        const int way = store->GetFeatureSchema()->GetFieldIndex("osm_way_id");
        const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            std::string key;
            for (int field : {osm, way}) {
                const char* text = field >= 0 && feature->Attributemap().find(field)
                                       ? feature->Attributemap().at(field).toString()
                                       : nullptr;
                key += std::string("|") + (text != nullptr ? text : "");
            }
            GEOSGeometry* g = geos.read(wktOf(feature->GetGeometry()));
            // An unreadable geometry still adds an entry, with area 0, so the number of areas
            // stays the number of features.
            double area = 0;
            if (g != nullptr)
                GEOSArea_r(geos.context, g, &area);
            GEOSGeom_destroy_r(geos.context, g);
            areas[key].push_back(area);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return areas;
    }

};

TEST_F(RoadsAndBuildingsRealDataTest, LiechtensteinRoadWidthsFromTheirBuildings)
{
    if (!copyLayers(roadsBuildingsWidthWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    const std::multiset<std::string> first = widthRun(0);
    ASSERT_FALSE(first.empty());
    std::size_t withWidth = 0;
    for (const std::string& key : first) {
        // "|osm_id|WIDTH"
        const std::string text = key.substr(key.rfind('|') + 1);
        // strtod() leaves `end` at the first character it can't use, so "12.5" ends at the
        // terminator while "12m" stops at the m. An empty text would also end at the terminator,
        // hence the separate test for it.
        char* end = nullptr;
        const double width = std::strtod(text.c_str(), &end);
        EXPECT_TRUE(!text.empty() && *end == '\0' && width >= 0) << key;
        // Zero is a valid text but means that the arc got no width, so it is not counted.
        if (width > 0)
            ++withWidth;
    }
    // Vaduz and the villages line many of their roads with buildings.
    std::printf("road arcs %zu, with a width %zu\n", first.size(), withWidth);
    // Bounds the share from both sides: of 1000 arcs, from 101 to 999 must have a width. Giving
    // none or all of them a width would fail.
    EXPECT_GT(withWidth, first.size() / 10);
    EXPECT_LT(withWidth, first.size());
    // The second run writes to its own file and must give the same pairs the same number of times.
    EXPECT_EQ(widthRun(1), first);
}

TEST_F(RoadsAndBuildingsRealDataTest, LiechtensteinBuildingsCutAlongTheirRoads)
{
    if (!copyLayers(liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    // The areas before the split, taken through the same function so that the keys match. The
    // block releases the buildings before splitRun() opens them again.
    std::map<std::string, std::vector<double>> sources;
    {
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        ASSERT_NE(buildings, nullptr);
        sources = areasByWay(buildings);
        releaseAll();
    }
    std::string invalid;
    const std::map<std::string, std::vector<double>> first = splitRun(0, invalid);
    EXPECT_EQ(invalid, "");
    std::size_t cut = 0;
    for (const auto& entry : first) {
        auto source = sources.find(entry.first);
        // Each piece must keep the ids of its building. ASSERT is needed because the iterator is
        // dereferenced below.
        ASSERT_NE(source, sources.end()) << entry.first;
        double total = 0;
        for (double area : entry.second)
            total += area;
        double before = 0;
        for (double area : source->second)
            before += area;
        // The areas are compared as sums per key, so it doesn't matter which piece came from which
        // building. For 1000 square metres the allowance is 1e-6 + 1e-6 = 2e-6, enough for
        // rounding but not for overlapping pieces.
        EXPECT_LE(total, before * (1 + 1e-9) + 1e-6) << entry.first;
        // More features than before under the same key means that at least one building was
        // divided.
        if (entry.second.size() > source->second.size())
            ++cut;
    }
    // Every building is written: cut or whole.
    EXPECT_EQ(first.size(), sources.size());
    std::printf("buildings %zu, cut %zu\n", sources.size(), cut);
    EXPECT_EQ(splitRun(1, invalid), first);
}

TEST_F(RoadsAndBuildingsRealDataTest, LiechtensteinRoadJunctionPoints)
{
    if (!copyLayers(liechtensteinTestWindow()))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    std::multiset<std::string> runs[2];
    for (int run = 0; run < 2; ++run) {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        const std::string name = "junctions" + std::to_string(run);
        // Starts as an empty point layer with only osm_id. The ANGLE values are read from the
        // layer that the operator returns after extract().
        DataStore* out = textLayer(name, Geometries::GeometryType_Point, {"osm_id"}, {});
        RoadsBuildingsPtr<DataFeaturePoint> op(DataFeaturePoint::create());
        op->addSourceDataStore(roads);
        op->addOutputDataStore(out);
        op->setFuzzyTolerance(0.01);
        op->setTopoNodeArcSize(3);
        op->setTopoNodeArcSizeMode(4);
        op->setProcessMode(1);
        op->setAngleReference(3.14159265358979323846 / 2);
        op->setAngleEpsilon(0.3);
        op->setAngleField("ANGLE");
        // The topology has to be built after the settings and before extract(), which works on its
        // nodes.
        op->buildTopology();
        ASSERT_TRUE(op->extract()) << Vel::StoreCore::LastError::text();
        out = op->getOutputDataStores()[0];
        runs[run] = featureKeysOf(out, {"ANGLE"});
        for (const std::string& key : runs[run]) {
            char* end = nullptr;
            // The key starts with a bar, so the number is read from the second character on.
            const double angle = std::strtod(key.c_str() + 1, &end);
            EXPECT_TRUE(*end == '\0' && angle >= 0 && angle <= 360) << key;
        }
        releaseAll();
        // textLayer() puts its file in m_data, so the count looks there and not in m_folder as in
        // the other tests.
        EXPECT_GT(ogrFeatureCount(m_data + "/" + name + ".shp", name), 0);
    }
    // Two empty runs would compare as equal, so the first must be shown to hold points.
    EXPECT_FALSE(runs[0].empty());
    std::printf("junction points %zu\n", runs[0].size());
    EXPECT_EQ(runs[1], runs[0]);
}

} // namespace
