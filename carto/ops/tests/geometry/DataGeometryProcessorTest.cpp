/*
 * Checks the geometry conversions of DataGeometryProcessor, its outer ring extraction, its
 * graticules and its random points on small shapefile layers. The conversions come in three forms,
 * store to store, store to path and path to path, and one table drives them all, so that each form
 * must give the same result. Layers are read back through OGR as short texts with counts, areas or
 * lengths. A store that a test holds on the written layer is let go first, so that the file is
 * complete when it is read.
 */
#include <CartoOps/geometry/DataGeometryProcessor.h>

#include "GeometryOpsTestSupport.h"

#include <Geometries/Envelope.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

using StoreRun = std::function<bool(StoreCore::DataStore*, StoreCore::DataStore*)>;
using ToPathRun = std::function<bool(StoreCore::DataStore*, const char*)>;
using PathRun = std::function<bool(const char*, const char*)>;

// One conversion with its three callable forms, which must all turn the filled source into the
// same expected summaries. targetType picks the geometry type of the hand-made target and is also
// compared with the type of the layers that the path forms create. The two flags come last and
// have defaults, so a row can leave them out.
struct ConversionCase {
    const char* name;
    Geometries::GeometryType sourceType;
    // Fills the source layer (FID, "LEN", "name").
    std::function<void(StoreCore::DataStore*)> fill;
    StoreRun store;
    ToPathRun toPath;
    PathRun byPath;
    OGRwkbGeometryType targetType;
    std::vector<std::string> expected;
    // The store may hand back the parts of a multipart feature in another
    // order.
    bool anyOrder = false;
    // A source without features is refused (false, nothing written).
    bool emptyRefused = true;
};

// Sorting touches only the summaries read back, so a row with anyOrder must already list its
// expected texts in sorted order, such as "POLYGON rings=1 area=1" before "POLYGON rings=1
// area=4".
std::vector<std::string> inCaseOrder(std::vector<std::string> summaries, bool anyOrder)
{
    if (anyOrder)
        std::sort(summaries.begin(), summaries.end());
    return summaries;
}

class DataGeometryProcessorTest : public LayerFolderTest {
protected:
    static Geometries::Polygon* holed() { return polygonWithHoles(squareCoords(0, 0, 10), {squareCoords(2, 2, 2)}); }
    static std::vector<ConversionCase> conversionCases();
};

std::vector<ConversionCase> DataGeometryProcessorTest::conversionCases()
{
    using P = DataGeometryProcessor;
    return {
        {"multi-line to polygon, first line the exterior", Geometries::GeometryType_MultiLineString,
            [](StoreCore::DataStore* s) {
                // The second line lies inside the first and becomes its hole, which gives one
                // polygon of 100 - 4 = 96 rather than two polygons.
                add(s, "a", 0, multiLine({squareCoords(0, 0, 10), squareCoords(2, 2, 2)}));
            },
            [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return P::processPolyline2Polygon(s, t); },
            [](StoreCore::DataStore* s, const char* t) { return P::processSHPPolyline2Polygon(s, t); },
            [](const char* s, const char* t) { return P::processSHPPolyline2Polygon(s, t); }, wkbPolygon,
            {"POLYGON rings=2 area=96"}},
        {"polygon with a hole to one multi-line, exterior first", Geometries::GeometryType_Polygon,
            [](StoreCore::DataStore* s) {
                // Both rings end up in one feature. first=40 is the perimeter of the exterior, 4 x
                // 10, and so proves that it comes before the hole, whose perimeter is 8. The layer
                // type is still wkbLineString, since a shapefile has one line type for single and
                // multipart lines.
                add(s, "a", 0, polygonWithHoles(squareCoords(0, 0, 10), {squareCoords(2, 2, 2)}));
            },
            [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return P::processPolygon2Polyline(s, t); },
            [](StoreCore::DataStore* s, const char* t) { return P::processSHPPolygon2Polyline(s, t); },
            [](const char* s, const char* t) { return P::processSHPPolygon2Polyline(s, t); }, wkbLineString,
            {"MULTILINESTRING parts=2 first=40"}},
        {"multipolygon to single polygons", Geometries::GeometryType_MultiPolygon,
            [](StoreCore::DataStore* s) {
                // Sides 1 and 2 give different areas, 1 and 4, so a part that is lost or written
                // twice shows in the list.
                add(s, "a", 0, multiPolygon({square(0, 0, 1), square(5, 0, 2)}));
            },
            [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return P::processMulti2Single(s, t); },
            [](StoreCore::DataStore* s, const char* t) { return P::processSHPMulti2Single(s, t); },
            [](const char* s, const char* t) { return P::processSHPMulti2Single(s, t); }, wkbPolygon,
            {"POLYGON rings=1 area=1", "POLYGON rings=1 area=4"}, true},
        {"multi-line to single lines", Geometries::GeometryType_MultiLineString,
            [](StoreCore::DataStore* s) {
                add(s, "a", 0, multiLine({{{0, 0}, {3, 0}}, {{0, 5}, {0, 9}, {1, 9}}}));
            },
            [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return P::processMulti2Single(s, t); },
            [](StoreCore::DataStore* s, const char* t) { return P::processSHPMulti2Single(s, t); },
            [](const char* s, const char* t) { return P::processSHPMulti2Single(s, t); }, wkbLineString,
            {"LINESTRING points=2 length=3", "LINESTRING points=3 length=5"}, true},
        {"every ring filled, exterior then hole", Geometries::GeometryType_Polygon,
            [](StoreCore::DataStore* s) {
                // The hole becomes a polygon of its own and the exterior is filled, so the areas
                // are 100 and 4, not 96.
                add(s, "a", 0, polygonWithHoles(squareCoords(0, 0, 10), {squareCoords(2, 2, 2)}));
            },
            [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return P::processPolygon2SingleExhaustive(s, t); },
            [](StoreCore::DataStore* s, const char* t) { return P::processSHPPolygon2SingleExhaustive(s, t); },
            [](const char* s, const char* t) { return P::processSHPPolygon2SingleExhaustive(s, t); }, wkbPolygon,
            {"POLYGON rings=1 area=100", "POLYGON rings=1 area=4"}},
        {"island polygons by field, one per value", Geometries::GeometryType_Polygon,
            [](StoreCore::DataStore* s) {
                // The two squares named "a" are separated by "b", so grouping has to gather equal
                // values from across the layer. The small "a" square lies inside the large one and
                // turns into its hole, 100 - 4 = 96, while "b" stays alone with 3 x 3 = 9.
                add(s, "a", 0, square(0, 0, 10));
                add(s, "b", 0, square(50, 0, 3));
                add(s, "a", 0, square(2, 2, 2));
            },
            [](StoreCore::DataStore* s, StoreCore::DataStore* t) {
                return P::processPolygons2IslandPolygon(s, "name", t);
            },
            [](StoreCore::DataStore* s, const char* t) { return P::processSHPPolygons2IslandPolygon(s, "name", t); },
            [](const char* s, const char* t) { return P::processSHPPolygons2IslandPolygon(s, "name", t); },
            wkbPolygon, {"POLYGON rings=2 area=96", "POLYGON rings=1 area=9"}, false, false},
    };
}

} // namespace

TEST_F(DataGeometryProcessorTest, ConversionsGiveTheSameFeaturesInEveryForm)
{
    int index = 0;
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        const std::string sourceName = "src" + std::to_string(index);
        {
            // The enclosing scope ends the store's life before the path form opens the same file,
            // so that the features added here are in it by then.
            StorePtr source = namedLayer(sourceName, c.sourceType);
            c.fill(source.get());
            // Store form: a target of the conversion's kind made by hand.
            const Geometries::GeometryType targetType = c.targetType == wkbPolygon
                ? Geometries::GeometryType_Polygon
                : Geometries::GeometryType_LineString;
            SchemaPtr schema = layerTestSchema(targetType);
            StorePtr target = createLayer("store" + std::to_string(index), schema.get());
            ASSERT_TRUE(c.store(source.get(), target.get())) << StoreCore::LastError::text();
            target.reset();
            EXPECT_EQ(c.expected, inCaseOrder(layerSummaries(path("store" + std::to_string(index) + ".shp")), c.anyOrder));

            const std::string toPath = path("topath" + std::to_string(index) + ".shp");
            ASSERT_TRUE(c.toPath(source.get(), toPath.c_str())) << StoreCore::LastError::text();
            EXPECT_EQ(c.expected, inCaseOrder(layerSummaries(toPath), c.anyOrder));
            EXPECT_EQ(c.targetType, readLayer(toPath).type);
        }
        const std::string byPath = path("bypath" + std::to_string(index) + ".shp");
        ASSERT_TRUE(c.byPath(path(sourceName + ".shp").c_str(), byPath.c_str())) << StoreCore::LastError::text();
        EXPECT_EQ(c.expected, inCaseOrder(layerSummaries(byPath), c.anyOrder));
        EXPECT_EQ(c.targetType, readLayer(byPath).type);
        // A path form that fails leaves nothing at its target path.
        const std::string failed = path("failed" + std::to_string(index) + ".shp");
        // The island conversion opts out: its row sets emptyRefused to false, so nothing is
        // asserted about an empty source there.
        if (c.emptyRefused) {
            { StorePtr empty = namedLayer("empty" + std::to_string(index), c.sourceType); }
            EXPECT_FALSE(c.byPath(path("empty" + std::to_string(index) + ".shp").c_str(), failed.c_str()));
            EXPECT_FALSE(std::filesystem::exists(failed));
        }
        EXPECT_FALSE(c.byPath(nullptr, failed.c_str()));
        EXPECT_FALSE(c.byPath(path(sourceName + ".shp").c_str(), ""));
        ++index;
    }
}

TEST_F(DataGeometryProcessorTest, OuterRingsByPathWithoutAnIslandPathWriteNoIslandLayer)
{
    {
        StorePtr source = namedLayer("lakes", Geometries::GeometryType_Polygon);
        add(source.get(), "a", 0, holed());
    }
    // The empty third argument means that no island layer is wanted. The call still succeeds, and
    // the outer ring comes out filled, with area 100 instead of 96.
    ASSERT_TRUE(DataGeometryProcessor::polygonExcludeIsland(path("lakes.shp").c_str(), path("outer.shp").c_str(), ""))
        << StoreCore::LastError::text();
    EXPECT_EQ((std::vector<std::string>{"POLYGON rings=1 area=100"}), layerSummaries(path("outer.shp")));
    std::vector<std::string> shapefiles;
    // A shapefile has sidecar files such as .shx and .dbf, so only names ending in .shp are
    // counted. The size check keeps substr from being given a start before the beginning of a
    // short name.
    for (const std::string& file : folderFiles())
        if (file.size() > 4 && file.substr(file.size() - 4) == ".shp")
            shapefiles.push_back(file);
    EXPECT_EQ((std::vector<std::string>{"lakes.shp", "outer.shp"}), shapefiles);

    ASSERT_TRUE(DataGeometryProcessor::polygonExcludeIsland(path("lakes.shp").c_str(), path("outer2.shp").c_str(),
        path("islands.shp").c_str()));
    EXPECT_EQ((std::vector<std::string>{"POLYGON rings=1 area=4"}), layerSummaries(path("islands.shp")));
}

TEST_F(DataGeometryProcessorTest, GraticuleByPathWritesIntoAnOpenLineLayerAndCreatesOneOnlyWhenNoneOpens)
{
    const Geometries::Envelope extent(0, 0, 30, 20);
    { StorePtr lines = namedLayer("lines", Geometries::GeometryType_LineString); }
    ASSERT_TRUE(DataGeometryProcessor::generateGratituleMesh(path("lines.shp").c_str(), extent, 3, 2))
        << StoreCore::LastError::text();
    // Rows + 1 west-east lines of columns + 1 vertices, then columns + 1
    // south-north lines; the existing layer keeps its own fields.
    const std::vector<std::string> expected{"LINESTRING points=4 length=30", "LINESTRING points=4 length=30",
        "LINESTRING points=4 length=30", "LINESTRING points=3 length=20", "LINESTRING points=3 length=20",
        "LINESTRING points=3 length=20", "LINESTRING points=3 length=20"};
    EXPECT_EQ(expected, layerSummaries(path("lines.shp")));
    EXPECT_EQ((std::vector<std::string>{"LEN", "name"}), readLayer(path("lines.shp")).fields);

    ASSERT_TRUE(DataGeometryProcessor::generateGratituleMesh(path("mesh.shp").c_str(), extent, 3, 2))
        << StoreCore::LastError::text();
    EXPECT_EQ(expected, layerSummaries(path("mesh.shp")));
    const LayerRead mesh = readLayer(path("mesh.shp"));
    EXPECT_EQ(wkbLineString, mesh.type);
    // A layer created for the mesh has these two fields, whereas the existing one above kept "LEN"
    // and "name", so the fields tell which way was taken.
    EXPECT_EQ((std::vector<std::string>{"vl_xname", "vl_yname"}), mesh.fields);

    // A point layer at the path opens and refuses the lines.
    { StorePtr points = namedLayer("points", Geometries::GeometryType_Point); }
    EXPECT_FALSE(DataGeometryProcessor::generateGratituleMesh(path("points.shp").c_str(), extent, 3, 2));
    // The list is empty rather than {"<absent>"}, but empty() alone shows that the layer still
    // opens and took no lines.
    EXPECT_TRUE(layerSummaries(path("points.shp")).empty());
    EXPECT_FALSE(DataGeometryProcessor::generateGratituleMesh("", extent, 3, 2));
}

TEST_F(DataGeometryProcessorTest, RandomPointsTakeTheirCountFromTheFieldOrTheDefault)
{
    struct Case {
        const char* value;
        int defaultCount;
        std::size_t points;
    };
    // Only a positive number in the field is used as the count. Zero, a negative number, empty
    // text and text that is no number fall back to the default, while "5" wins over a default of
    // 4.
    const std::vector<Case> cases{{"0", 4, 4}, {"-3", 4, 4}, {"", 4, 4}, {"5", 4, 5}, {"abc", 3, 3}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value '") + c.value + "'");
        const std::string name = "areas" + std::to_string(index);
        {
            StorePtr areas = namedLayer(name, Geometries::GeometryType_Polygon);
            // The count travels as text in the "name" field. The square covers x from 100 to 110
            // and y from 200 to 210, the inclusive bounds that each point is checked against
            // below.
            add(areas.get(), c.value, 0, square(100, 200, 10));
        }
        const std::string target = path("points" + std::to_string(index) + ".shp");
        ASSERT_TRUE(DataGeometryProcessor::generateRandPoints(target.c_str(), path(name + ".shp").c_str(), "name",
            c.defaultCount))
            << StoreCore::LastError::text();
        const std::vector<std::string> points = layerSummaries(target);
        EXPECT_EQ(c.points, points.size());
        forEachOgrFeature(target, [](OGRFeatureH feature) {
            OGRGeometryH point = OGR_F_GetGeometryRef(feature);
            EXPECT_TRUE(OGR_G_GetX(point, 0) >= 100 && OGR_G_GetX(point, 0) <= 110 && OGR_G_GetY(point, 0) >= 200
                && OGR_G_GetY(point, 0) <= 210);
        });
        ++index;
    }
}

TEST_F(DataGeometryProcessorTest, RandomPointsAnswerFalseForARefusedPolygonAndStillWriteTheOthers)
{
    StorePtr areas = namedLayer("areas", Geometries::GeometryType_Polygon);
    // Three like squares ask for 3, 1 and 2 points, and the middle one is refused. Shapefile ids
    // start at 0, so "feature 1" in the error text fits the second square.
    add(areas.get(), "3", 0, square(0, 0, 10));
    add(areas.get(), "1", 0, square(20, 0, 10));
    add(areas.get(), "2", 0, square(40, 0, 10));
    SchemaPtr schema = layerTestSchema(Geometries::GeometryType_Point);
    StorePtr points = createLayer("points", schema.get());
    // Clearing first ties the error text checked below to this call.
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataGeometryProcessor::generateRandPoints(points.get(), areas.get(), "name", 4));
    EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("feature 1"));
    points.reset();
    // The squares before and after the refused one still get their 3 + 2 points, and the refused
    // one adds none.
    EXPECT_EQ(5u, layerSummaries(path("points.shp")).size());
}

TEST_F(DataGeometryProcessorTest, RandomPointsRefuseBeforeReading)
{
    StorePtr areas = namedLayer("areas", Geometries::GeometryType_Polygon);
    add(areas.get(), "3", 0, square(0, 0, 10));
    SchemaPtr schema = layerTestSchema(Geometries::GeometryType_Point);
    StorePtr points = createLayer("points", schema.get());
    // Three refusals go to the same open target: a default count of zero, a field the layer lacks
    // and a null field name. The zero default is rejected even though the field holds a usable
    // "3".
    EXPECT_FALSE(DataGeometryProcessor::generateRandPoints(points.get(), areas.get(), "name", 0));
    EXPECT_FALSE(DataGeometryProcessor::generateRandPoints(points.get(), areas.get(), "missing", 3));
    EXPECT_FALSE(DataGeometryProcessor::generateRandPoints(points.get(), areas.get(), nullptr, 3));
    points.reset();
    EXPECT_TRUE(layerSummaries(path("points.shp")).empty());
    EXPECT_FALSE(DataGeometryProcessor::generateRandPoints(path("new.shp").c_str(), path("areas.shp").c_str(), "name", 0));
    // The path form must refuse before it creates its target, so not even an empty layer may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(path("new.shp")));
}
