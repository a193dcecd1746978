/*
 * Runs DataPointExtendToLine on points, roads and blocks whose distances can be worked out by
 * hand, and reads the written lines back with their CODE and FLAG. Layers, tolerance, buffer
 * width, mode and flag are set before process, which does the joining and writing in one call;
 * there is no separate export step. Extensions and road parts end up in the same result layer, and
 * the tests tell them apart by the flag value. Where the result is a shapefile, the store must be
 * fetched from the operator after process.
 */
#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataPointExtendToLine.h>

#include <map>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataPointExtendToLine;

class DataPointExtendToLineTest : public TopoOpsTest {
protected:
    // Geometry WKT -> (CODE, FLAG) of the written lines.
    static std::multimap<std::string, std::pair<int, std::string>> linesOf(DataStore* store)
    {
        // A multimap, so that two features with the same geometry are both counted.
        std::multimap<std::string, std::pair<int, std::string>> lines;
        // A negative index means that the layer has no such field; every line then reads with an
        // empty flag.
        const int flag = store->GetFeatureSchema()->GetFieldIndex("FLAG");
        // Reading moves a cursor kept in the store, so it is rewound before the loop and again
        // after it for the next reader.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            const AttributeMap& values = feature->Attributemap();
            const int code = values.find(1) ? values.at(1).toInt32() : -1;
            const char* flagText = flag >= 0 && values.find(flag) ? values.at(flag).toString() : nullptr;
            lines.emplace(text != nullptr ? text : "", std::make_pair(code, std::string(flagText != nullptr ? flagText : "")));
            // The text belongs to the bridge and goes back to it; emplace has already copied it
            // into the key.
            GeosBridge::GeometryAlgo::freeBuffer(text);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lines;
    }

    // Brings an expected line into the text form used as key by linesOf, so both can be compared
    // as strings.
    static std::string line(const char* text) { return normalised({text})[0]; }
};

// Without polygons every point reaches its nearest line; the line met is
// written as two features with its attributes, the extensions with the
// flag value and the attributes of the last reference layer's first
// feature; with a buffer width a point without a line in its square gets
// none.
TEST_F(DataPointExtendToLineTest, EveryPointReachesItsNearestLineWhichIsSplitThere)
{
    struct Case {
        double buffer;
        std::vector<std::string> extensions;
    };
    // The point (10 5) is 5 away from its road and (190 50) is 10 away. Widths 0 and -1 set no
    // limit, 12 reaches both roads, 7 only the first and 3 none.
    const Case cases[] = {
        {0, {"LINESTRING(10 5,10 0)", "LINESTRING(190 50,200 50)"}},
        {-1, {"LINESTRING(10 5,10 0)", "LINESTRING(190 50,200 50)"}},
        {12, {"LINESTRING(10 5,10 0)", "LINESTRING(190 50,200 50)"}},
        {7, {"LINESTRING(10 5,10 0)"}},
        {3, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // All cases share one test fixture, so the suffix gives each its own layer names.
        const std::string suffix = std::to_string(index++);
        DataStore* roads = layerOf(("roads" + suffix).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 4}, {"LINESTRING(200 0,200 100)", 6}});
        DataStore* points = layerOf(("points" + suffix).c_str(), Geometries::GeometryType_Point,
                                    std::vector<std::string>{"POINT(10 5)", "POINT(190 50)"});
        DataStore* result = resultLayer(("joined" + suffix).c_str(), Geometries::GeometryType_LineString);
        ASSERT_NE(result, nullptr);
        DataPointExtendToLine op;
        op.addSrcPointDataStore(points);
        op.addRestrictDataStore(roads);
        op.addResLineDataStore(result);
        op.setFuzzyTolerance(0.001);
        op.setBufferWidth(c.buffer);
        op.setFlagField("FLAG");
        op.setFlagValue("ext");
        ASSERT_TRUE(op.process()) << c.buffer << ": " << LastError::text();
        EXPECT_EQ(op.getExtensionCount(), c.extensions.size()) << c.buffer;
        const auto written = linesOf(result);
        for (const std::string& extension : c.extensions) {
            // Looked up in one direction only: an extension starts at the point and ends on the
            // road.
            const auto found = written.find(line(extension.c_str()));
            ASSERT_NE(found, written.end()) << c.buffer << ": " << extension;
            EXPECT_EQ(found->second.second, "ext") << c.buffer;
            // The second extension meets the road with CODE 6 and still gets 4, since the value
            // comes from the first feature of the layer, not from the road met.
            EXPECT_EQ(found->second.first, 4) << "the first feature of the last reference layer";
        }
        // Counts the road parts, recognised by their empty flag.
        std::size_t references = 0;
        for (const auto& entry : written)
            if (entry.second.second.empty()) {
                ++references;
                // Both parts of a split road keep the CODE of that road.
                EXPECT_TRUE(entry.second.first == 4 || entry.second.first == 6) << entry.first;
            }
        EXPECT_EQ(written.size(), references + c.extensions.size()) << c.buffer;
        // Each extension splits the road it meets in two.
        EXPECT_EQ(references, 2 + c.extensions.size()) << c.buffer;
        // Whenever there is an extension, the one from (10 5) is among them, so the first road is
        // cut at (10 0). The direction of a part is left open, therefore both are counted.
        if (!c.extensions.empty()) {
            EXPECT_EQ(written.count(line("LINESTRING(0 0,10 0)")) + written.count(line("LINESTRING(10 0,0 0)")), 1u);
            EXPECT_EQ(written.count(line("LINESTRING(10 0,100 0)")) + written.count(line("LINESTRING(100 0,10 0)")), 1u);
        }
    }
}

// A point inside a polygon long in x: the way down to the near road leaves
// the polygon's box through a long side, the way right to the far road
// through a short one. Mode 1 takes the far road, 2 and 3 the near one, 0
// ignores the polygon; a point outside every polygon gets no extension.
TEST_F(DataPointExtendToLineTest, TheProcessModeDecidesThroughWhichSidesAnExtensionLeaves)
{
    struct Case {
        unsigned char mode;
        double buffer;
        const char* extension;
    };
    // From (20 15) the near road is 15 away, through the side y = 10 of length 40; the far road is
    // 40 away, through the side x = 40 of length 10. A width of 50 covers both distances, so it
    // must not change the choice made by the mode.
    const Case cases[] = {
        {1, 0, "LINESTRING(20 15,60 15)"}, {2, 0, "LINESTRING(20 15,20 0)"}, {3, 0, "LINESTRING(20 15,20 0)"},
        {0, 0, "LINESTRING(20 15,20 0)"},  {1, 50, "LINESTRING(20 15,60 15)"}, {2, 50, "LINESTRING(20 15,20 0)"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        DataStore* roads = layerOf(("sideRoads" + suffix).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<std::string>{"LINESTRING(0 0,40 0)", "LINESTRING(60 -10,60 40)"});
        // The second point lies outside the block, 20 below the near road. It shows whether the
        // mode takes polygons into account at all.
        DataStore* points = layerOf(("sidePoints" + suffix).c_str(), Geometries::GeometryType_Point,
                                    std::vector<std::string>{"POINT(20 15)", "POINT(20 -20)"});
        DataStore* blocks = layerOf(("sideBlocks" + suffix).c_str(), Geometries::GeometryType_Polygon,
                                    std::vector<std::string>{"POLYGON((0 10,40 10,40 20,0 20,0 10))"});
        DataStore* result = resultLayer(("sideOut" + suffix).c_str(), Geometries::GeometryType_LineString);
        ASSERT_NE(result, nullptr);
        DataPointExtendToLine op;
        op.addSrcPointDataStore(points);
        op.addRestrictDataStore(roads);
        op.addSrcPolygonDataStore(blocks);
        op.addResLineDataStore(result);
        op.setFuzzyTolerance(0.001);
        op.setProcessMode(c.mode);
        op.setBufferWidth(c.buffer);
        ASSERT_TRUE(op.process()) << LastError::text();
        // Mode 0 also extends the outside point, which makes 2. The mode is cast to int because an
        // unsigned char would be printed as a character.
        EXPECT_EQ(op.getExtensionCount(), c.mode == 0 ? 2u : 1u) << int(c.mode) << " " << c.buffer;
        EXPECT_EQ(linesOf(result).count(line(c.extension)), 1u) << int(c.mode) << " " << c.buffer;
    }
}

TEST_F(DataPointExtendToLineTest, WithoutPointsOrLinesNothingIsWritten)
{
    DataStore* roads = layerOf("noRoads", Geometries::GeometryType_LineString, std::vector<std::string>{});
    DataStore* points = layerOf("noPoints", Geometries::GeometryType_Point, std::vector<std::string>{});
    DataStore* result = resultLayer("noOut", Geometries::GeometryType_LineString);
    ASSERT_NE(result, nullptr);
    DataPointExtendToLine op;
    // Both layers are registered but hold no features, so this tests missing features, not missing
    // layers.
    op.addSrcPointDataStore(points);
    op.addRestrictDataStore(roads);
    op.addResLineDataStore(result);
    // Cleared first, so that the error seen afterwards was set by process.
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(LastError::has());
    EXPECT_TRUE(wktsOf(result).empty());
}

// A shapefile result is opened again once the flag field is added: the
// lines go through the new handle, which the operator hands back.
TEST_F(DataPointExtendToLineTest, AShapefileResultTakesTheFlagFieldAndTheLines)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* roads = layerOf("flagRoads", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"LINESTRING(0 0,100 0)"});
    DataStore* points = layerOf("flagPoints", Geometries::GeometryType_Point, std::vector<std::string>{"POINT(10 5)"});
    // This schema has no FLAG field, so process has to add it before it can write the lines.
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
    const std::string path = m_folder + "/flagged.shp";
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, path.c_str(), "flagged", schema.get(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(result, nullptr);
    DataPointExtendToLine op;
    op.addSrcPointDataStore(points);
    op.addRestrictDataStore(roads);
    op.addResLineDataStore(result);
    op.setFlagField("FLAG");
    op.setFlagValue("ext");
    const bool processed = op.process();
    // Fetched only after process, because adding the field replaces the handle; from here on the
    // test uses written and no longer result.
    DataStore* written = op.getResultDataStores()[0];
    EXPECT_TRUE(processed) << LastError::text();
    ASSERT_GE(written->GetFeatureSchema()->GetFieldIndex("FLAG"), 0);
    const auto lines = linesOf(written);
    // Two parts of the road cut at (10 0) plus one extension.
    EXPECT_EQ(lines.size(), 3u);
    const auto extension = lines.find(line("LINESTRING(10 5,10 0)"));
    ASSERT_NE(extension, lines.end());
    EXPECT_EQ(extension->second.second, "ext");
    // The test opened this store and its connection itself, so it also releases them, through the
    // handle that is valid now.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(written, true);
}

} // namespace
} // namespace CartoTopologyTests
