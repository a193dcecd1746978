// The path twins of the distance, width, hierarchical merge and
// simplification forms of the building facade: each writes what its store
// form writes, into the shapefile it was given or a new one that opens with
// ogrinfo, and a missing input creates nothing.

#include "BuildingMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

using BuildingPathFormsTest = PolygonMergeTest;

// Runs each path form twice, first on a good input, whose written layer is read back and compared,
// then on a missing one.
TEST_F(BuildingPathFormsTest, WriteWhereTheirStoreFormsWrite)
{
    struct Case {
        const char* what;
        // Runs the form on the input and output paths (an empty output for
        // the forms writing in place).
        std::function<bool(const std::string&, const std::string&)> run;
        // Decides which file is read back: the input itself for a form writing in place, otherwise
        // the output.
        bool inPlace;
        const char* field;
        // The texts of the field by FID of the layer written.
        std::map<int, std::string> expected;
        std::size_t features;
    };
    // Declared before the table because the lambda of the second case holds it by reference and
    // runs later, in the loop.
    StoreCoreVectorT<int> listed;
    const std::vector<Case> cases{
        {"two-store distance",
            [](const std::string& in, const std::string& out) {
                // The squares cover x from 0 to 10, 12 to 22 and 300 to 310. A text starts with
                // the feature's own FID and 0, followed by pairs of neighbour and distance: FID 1
                // has FID 0 at 12 - 10 = 2 and FID 2 at 300 - 22 = 278. FIDs 0 and 2 do not name
                // each other, as FID 1 stands between them.
                return BuildingProcessor::processBuildingDistance(in.c_str(), out.c_str(), "DIST", 1, 0.5);
            },
            false, "DIST", {{0, "0,0,1,2"}, {1, "1,0,0,2,2,278"}, {2, "2,0,1,278"}}, 3},
        {"FID-list distance in place",
            [&](const std::string& in, const std::string&) {
                // Filled afresh on each run, since the loop calls the form twice. FID 2 is not
                // listed: its text stays empty, and FID 1 loses the pair "2,278" it has in the
                // case above.
                listed = StoreCoreVectorT<int>();
                listed.push_back(0);
                listed.push_back(1);
                return BuildingProcessor::processBuildingDistance(in.c_str(), listed, "DIST", 1, 0.5);
            },
            true, "DIST", {{0, "0,0,1,2"}, {1, "1,0,0,2"}, {2, ""}}, 3},
        {"distance by class in place",
            [](const std::string& in, const std::string&) {
                // The three names differ, so each building is alone in its class and its text
                // holds just its own FID and 0.
                return BuildingProcessor::processBuildingDistanceByClass(in.c_str(), "NAME", "DIST", 1, 0.5);
            },
            true, "DIST", {{0, "0,0"}, {1, "1,0"}, {2, "2,0"}}, 3},
        {"hierarchical merge",
            [](const std::string& in, const std::string& out) {
                // An empty list stands for all buildings. The two squares 2 apart become one
                // feature listing "0,1", and the one 278 away stays alone.
                StoreCoreVectorT<int> every;
                return BuildingProcessor::processBuildingHierarchicalMerge(in.c_str(), every, out.c_str(), "IDS",
                    0.5, 5.0, 0, 0);
            },
            false, "IDS", {{0, "0,1"}, {1, "2"}}, 2},
        {"simplification without a list",
            [](const std::string& in, const std::string& out) {
                // No field is compared for this case; the layer written must still have all three
                // features.
                return BuildingProcessor::processBuildingSimplify(in.c_str(), out.c_str(), 1000, 0, 0, false, true,
                    false);
            },
            false, nullptr, {}, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        // Every case starts from a new shapefile, because the forms working in place change their
        // input.
        const std::string input = shapefileOf("paths_in" + suffix, Geometries::GeometryType_Polygon,
            {{squareWkt(0, 0), 1, "a"}, {squareWkt(12, 0), 2, "b"}, {squareWkt(300, 0), 3, "c"}});
        const std::string output = c.inPlace ? "" : m_folder + "/paths_out" + suffix + ".shp";
        ASSERT_TRUE(c.run(input, output)) << LastError::text();
        const std::string written = c.inPlace ? input : output;
        DataStore* store = OverlayOps::DataStoreImport::importDataStore(written.c_str(), nullptr, DatastoreType_SHP,
            Encoding_ASCII, false);
        ASSERT_NE(store, nullptr);
        // The result layer is named after its path.
        EXPECT_EQ(std::string(store->GetLayerName()), c.inPlace ? "paths_in" + suffix : "paths_out" + suffix);
        // Counts the features through CODE, which also shows that the attribute came along into
        // the written layer.
        EXPECT_EQ(fieldTextsByFid(store, "CODE").size(), c.features);
        if (c.field != nullptr) {
            EXPECT_EQ(fieldTextsByFid(store, c.field), c.expected);
        }
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        EXPECT_EQ(std::system(("ogrinfo -ro -so '" + written + "' >/dev/null 2>&1").c_str()), 0);

        // A missing input creates nothing.
        const std::string none = m_folder + "/paths_none" + suffix + ".shp";
        // The second run keeps the convention of the first: forms in place get an empty output
        // path.
        EXPECT_FALSE(c.run(m_folder + "/missing.shp", c.inPlace ? "" : none));
        EXPECT_FALSE(std::filesystem::exists(none));
    }
}

// A rectangle of 40 by 6 has to come out about 6 wide, its shorter side, within 0.5. The value is
// written into the input file.
TEST_F(BuildingPathFormsTest, WidthIsThePolygonProcessorsWidth)
{
    const std::string input = shapefileOf("paths_width", Geometries::GeometryType_Polygon,
        {{rectangleWkt(0, 0, 40, 6), 1, "a"}});
    ASSERT_TRUE(BuildingProcessor::processBuildingWidth(input.c_str(), "WIDTH", 0.0)) << LastError::text();
    DataStore* store = OverlayOps::DataStoreImport::importDataStore(input.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(store, nullptr);
    const std::map<int, std::string> widths = fieldTextsByFid(store, "WIDTH");
    // The texts are already copied into the map, so the store can go before the asserts, which may
    // leave the test early.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_NEAR(std::atof(widths.at(0).c_str()), 6.0, 0.5) << widths.at(0);
    EXPECT_FALSE(BuildingProcessor::processBuildingWidth((m_folder + "/missing.shp").c_str(), "WIDTH", 0.0));
}

} // namespace
} // namespace PolygonMergeTests
