// The linking (17, 19, 1701) and conversion (20, 21, 33, 38, 39, 44)
// missions of the default handler on small shapefile layers: which form of
// each operation the settings choose, the output's geometry, and the
// required settings failing before any output is made.

#include "MissionTestSupport.h"

#include <TaskRunner/LinkMissionSettings.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

// Builds two small layers afresh for each test, so the expected counts can be worked out by hand
// from the coordinates in SetUp.
class LinkConvertMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the layers are made. Each road row gives a start
        // point, the CLASS and AUX values, and then the further points of the line. The parcels
        // are squares with side 4, so those at x 0 and x 4 share an edge.
        MissionFixture::SetUp();
        // A chain a/x, a/y, b/y from (0, 0) to (3, 0), and a line a apart.
        makeLayer("roads.shp", "roads",
            {{0, 0, "a", "x", 0.0, {{1, 0}}}, {1, 0, "a", "y", 0.0, {{2, 0}}}, {2, 0, "b", "y", 0.0, {{3, 0}}},
                {10, 0, "a", "", 0.0, {{11, 0}}}});
        // Two squares p side by side and a square q apart.
        makeLayer("parcels.shp", "parcels", {{0, 0, "p", "", 4}, {4, 0, "p", "", 4}, {20, 20, "q", "", 4}});
    }

    bool mission(int id, const std::string& input, const std::string& settings, const std::string& output,
        const std::string& paraOutExtra = "")
    {
        // Settings are pasted in as markup, so callers pass whole elements. paraOutExtra lands
        // inside ParaOut after its FilePath, which is where mission 38 is given its island layer.
        // Names are relative and resolve against the test's own folder.
        return run("<Mission id=\"" + std::to_string(id) + "\"><ParaIn><FilePath>" + input + "</FilePath>" + settings
                + "</ParaIn><ParaOut><FilePath>" + output + "</FilePath>" + paraOutExtra + "</ParaOut></Mission>",
            dir_);
    }

    // The geometry type and feature count of a shapefile output; -1 count
    // when it does not open.
    std::pair<Geometries::GeometryType, int> summary(const std::string& name) const
    {
        // Missions are given output names without an extension, while the file on disk has one, so
        // it is added here. The count of -1 keeps "no layer" apart from 0, a layer that was made
        // but is empty.
        DataStore* store = openStore(path(name + ".shp"));
        if (store == nullptr)
            return {Geometries::GeometryType_Unknow, -1};
        const std::pair<Geometries::GeometryType, int> result{
            store->GetFeatureSchema()->GetGeomType(), store->GetFeatureCount(true)};
        // Type and count are already copied into the pair, so the store can go before the return.
        TaskRunner::releaseDataStore(store);
        return result;
    }
};

TEST_F(LinkConvertMissionTest, EachFormReachesItsOperation)
{
    using Geometries::GeometryType_LineString;
    using Geometries::GeometryType_Point;
    using Geometries::GeometryType_Polygon;
    // One mission run and what it must leave behind. When succeeds is false, type and count are
    // not looked at; they only fill the row.
    struct Row {
        const char* name;
        int id;
        const char* input;
        std::string settings;
        bool succeeds;
        Geometries::GeometryType type;
        int count; // -1: any number above 0
    };
    // The counts follow from the layers. Mission 17 without fields joins the three touching roads
    // and keeps the distant one: 2. Matching on CLASS joins a with a but leaves b and the distant
    // a: 3. With AUX as well, x differs from y and a from b, so all 4 stay. Method 9 gives 4 roads
    // times 2 ends: 8. Merging parcels by CLASS leaves one p and one q: 2.
    const std::vector<Row> rows{
        {"17 without fields: the chain joined whole", 17, "roads", "<Torlerence>0.001</Torlerence>", true,
            GeometryType_LineString, 2},
        {"17 one field: a with a only", 17, "roads", "<Torlerence>0.001</Torlerence><Field>CLASS</Field>", true,
            GeometryType_LineString, 3},
        {"17 two fields: no two neighbours agree", 17, "roads",
            "<Torlerence>0.001</Torlerence><Field>CLASS,AUX</Field>", true, GeometryType_LineString, 4},
        {"20 method 0: lines to polygons", 20, "roads", "<Method>0</Method>", true, GeometryType_Polygon, -1},
        {"20 method 1: outlines", 20, "parcels", "<Method>1</Method>", true, GeometryType_LineString, 3},
        {"20 method 2: single parts of the input's kind", 20, "parcels", "<Method>2</Method>", true,
            GeometryType_Polygon, 3},
        {"20 method 3", 20, "parcels", "<Method>3</Method>", true, GeometryType_Polygon, 3},
        // The island polygons' operation refuses a call without a field:
        // the pair fails with its reason.
        {"20 method 4: island polygons", 20, "parcels", "<Method>4</Method>", false, GeometryType_Polygon, 0},
        {"20 method 5: interior points", 20, "parcels", "<Method>5</Method>", true, GeometryType_Point, 3},
        {"20 method 6: hulls", 20, "parcels", "<Method>6</Method>", true, GeometryType_Polygon, 3},
        {"20 method 7: boxes", 20, "parcels", "<Method>7</Method>", true, GeometryType_Polygon, 3},
        {"20 method 8: centre points", 20, "roads", "<Method>8</Method>", true, GeometryType_Point, 4},
        {"20 method 9: start and end points", 20, "roads", "<Method>9</Method>", true, GeometryType_Point, 8},
        {"20 method 10: none", 20, "parcels", "<Method>10</Method>", false, GeometryType_Polygon, 0},
        {"21 method 0", 21, "parcels", "<Method>0</Method>", true, GeometryType_LineString, -1},
        {"21 method 1: points", 21, "parcels", "<Method>1</Method>", true, GeometryType_Point, 3},
        {"21 method 2", 21, "parcels", "<Method>2</Method>", true, GeometryType_LineString, -1},
        {"21 method 3", 21, "parcels", "<Method>3</Method>", true, GeometryType_LineString, -1},
        {"21 method 4", 21, "parcels", "<Method>4</Method>", true, GeometryType_LineString, -1},
        {"21 method 5: points", 21, "parcels", "<Method>5</Method>", true, GeometryType_Point, 3},
        {"21 method 6: points", 21, "parcels", "<Method>6</Method>", true, GeometryType_Point, 3},
        {"21 method 7: none", 21, "parcels", "<Method>7</Method>", false, GeometryType_Point, 0},
        {"33 by class", 33, "parcels", "<MergeField>CLASS</MergeField>", true, GeometryType_Polygon, 2},
        {"33 without MergeField", 33, "parcels", "", false, GeometryType_Polygon, 0},
        {"39 the selected lines buffered into polygons", 39, "roads",
            "<BufferFeatures><SQL>CLASS = 'b'</SQL></BufferFeatures><Distance>0.5</Distance>", true,
            GeometryType_Polygon, 1},
        {"39 a filter that selects nothing", 39, "roads",
            "<BufferFeatures><SQL>CLASS = 'zzz'</SQL></BufferFeatures><Distance>0.5</Distance>", false,
            GeometryType_Polygon, 0},
        {"44 polygons from the outlines", 44, "outlines", "", true, GeometryType_Polygon, 3},
        {"391 the roads within the parcels", 391, "roads", "<FilePathPoly>parcels</FilePathPoly>", true,
            GeometryType_LineString, -1},
        {"391 a polygon layer that does not open", 391, "roads", "<FilePathPoly>missing</FilePathPoly>", false,
            GeometryType_LineString, 0},
        {"1701 without LinkField", 1701, "roads", "<LinkNode><FilePath>ends</FilePath></LinkNode>", false,
            GeometryType_LineString, 0},
        {"1701 linked at the nodes of its own value", 1701, "roads",
            "<LinkField>CLASS</LinkField><LinkNode><FilePath>ends</FilePath><Tolerance>0.001</Tolerance>"
            "<LinkNodeField>CLASS</LinkNodeField></LinkNode>",
            true, GeometryType_LineString, -1},
    };
    // The outlines of 44 and the nodes of 1701 come from earlier bodies.
    ASSERT_TRUE(mission(20, "parcels", "<Method>1</Method>", "outlines"));
    // Asserted rather than expected, because the rows for 44 and 1701 read these two layers and
    // would otherwise fail for a reason of their own. The three outlines become three polygons
    // again in the row for 44.
    ASSERT_TRUE(mission(20, "roads", "<Method>9</Method>", "ends"));
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own output name, counted up for failing rows too. Otherwise a file from
        // an earlier row could pass for the output of this one.
        const std::string output = "out" + std::to_string(k++);
        // Clears the reason left by the previous row, since a failing row leaves its text behind
        // and the message below should speak of this row only.
        Vel::StoreCore::LastError::clear();
        EXPECT_EQ(mission(row.id, row.input, row.settings, output), row.succeeds) << Vel::StoreCore::LastError::text();
        const auto written = summary(output);
        if (!row.succeeds) {
            // A mission that fails must not leave a shapefile that opens.
            EXPECT_EQ(written.second, -1);
            continue;
        }
        EXPECT_EQ(written.first, row.type);
        // These rows fix only the geometry type and ask for at least one feature, without an exact
        // number.
        if (row.count < 0)
            EXPECT_GT(written.second, 0);
        else
            EXPECT_EQ(written.second, row.count);
    }
}

// Missing required settings fail the mission naming them, before anything
// is created.
TEST_F(LinkConvertMissionTest, RequiredSettingsFailNamingThemBeforeAnyOutput)
{
    // The named text is the path of the setting from the mission element down, as it must appear
    // in the failure reason.
    struct Row {
        int id;
        std::string settings;
        const char* named;
    } rows[] = {
        {19, "", "ParaIn/TopoFilePath"},
        {19, "<TopoFilePath> </TopoFilePath>", "ParaIn/TopoFilePath"},
        {1701, "<LinkField/>", "ParaIn/LinkField"},
        {33, "", "ParaIn/MergeField"},
        {20, "<Method>10</Method>", "ParaIn/Method"},
        {391, "", "ParaIn/FilePathPoly"},
        {17, "<Torlerence>-1</Torlerence>", "ParaIn/Torlerence"},
    };
    // The rows cover more than absent elements: a TopoFilePath of a single blank and an empty
    // LinkField count as missing, while Method 10 and a Torlerence of -1 are present but refused
    // for their value.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " " + row.settings);
        Vel::StoreCore::LastError::clear();
        // All rows share one output name, so a file made by any of them also fails the rows after
        // it. The input layer exists and opens, which leaves the setting as the cause.
        EXPECT_FALSE(mission(row.id, "parcels", row.settings, "never"));
        const std::string reason = Vel::StoreCore::LastError::text();
        // Looks for the path anywhere in the reason, so the wording around it may change but the
        // setting's path may not.
        EXPECT_NE(reason.find(row.named), std::string::npos) << reason;
        // Stricter than opening the layer: even an unreadable file left at this path fails the
        // row.
        EXPECT_FALSE(std::filesystem::exists(path("never.shp")));
    }
}

// Mission 19: the first attribute of TopoFilePath chooses the link, and a
// topology read from its layers links the polygons that hold its interior
// points.
TEST_F(LinkConvertMissionTest, TopologyLinkFollowsTheFirstAttribute)
{
    using Link = TaskRunner::LinkMissionSettings::TopologyLink;
    // The first three rows choose by attribute: isPoint="true" links by points, any other word
    // such as "yes" does not, and layer="3" links lines of layer 3. With layer="-2" the number is
    // kept, yet the link stays Polygons. No attribute gives Polygons and layer 0.
    struct Row {
        const char* element;
        Link link;
        int layer;
    } rows[] = {
        {"<TopoFilePath isPoint=\"true\">t.shp</TopoFilePath>", Link::PolygonsByPoints, 0},
        {"<TopoFilePath isPoint=\"yes\">t.shp</TopoFilePath>", Link::Polygons, 0},
        {"<TopoFilePath layer=\"3\">t.shp</TopoFilePath>", Link::Lines, 3},
        {"<TopoFilePath layer=\"-2\">t.shp</TopoFilePath>", Link::Polygons, -2},
        {"<TopoFilePath>t.shp</TopoFilePath>", Link::Polygons, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        // Only the settings are read here and no mission runs, so t.shp need not exist. The parsed
        // mission stays in a local variable because the element handed to the reader belongs to
        // it.
        ParsedMission parsed(std::string("<Mission id=\"19\"><ParaIn>") + row.element + "</ParaIn></Mission>");
        TaskRunner::LinkMissionSettings settings;
        TaskRunner::readLinkMissionSettings(19, TaskRunner::firstChildElement(parsed.mission(), "ParaIn"), settings);
        EXPECT_EQ(settings.topologyLink, row.link);
        EXPECT_EQ(settings.topologyLayer, row.layer);
        EXPECT_EQ(settings.topologyPath, "t.shp");
    }
    // Mission 16 writes the topology that mission 19 reads next, so this must succeed before the
    // link can be judged. Its input is the same parcels layer that is linked afterwards.
    ASSERT_TRUE(run("<Mission id=\"16\"><ParaIn><Layers><FilePath>parcels</FilePath></Layers><Parameter>"
                    "<TopoProcessType>319</TopoProcessType><ExportTopoConnectionString>topo</ExportTopoConnectionString>"
                    "</Parameter></ParaIn></Mission>",
        dir_));
    // The topology is given by its full path with extension, while the input and output are bare
    // names resolved against the test's folder.
    ASSERT_TRUE(mission(19, "parcels", "<TopoFilePath isPoint=\"true\">" + path("topo.shp") + "</TopoFilePath>",
        "linked"))
        << Vel::StoreCore::LastError::text();
    // Three parcels go in and three come out: the two touching p squares are not merged by the
    // link.
    EXPECT_EQ(summary("linked"), std::make_pair(Geometries::GeometryType_Polygon, 3));
}

// Mission 38 writes the islands only into a layer it was given, which
// takes its place with the output.
TEST_F(LinkConvertMissionTest, IslandLayerOnlyWhenGiven)
{
    // The first run names no island layer and must still succeed, so FilePathIsland is optional.
    ASSERT_TRUE(mission(38, "parcels", "", "solid"));
    EXPECT_EQ(summary("solid"), std::make_pair(Geometries::GeometryType_Polygon, 3));
    ASSERT_TRUE(mission(38, "parcels", "", "solid2", "<FilePathIsland>holes.shp</FilePathIsland>"));
    EXPECT_EQ(summary("solid2").second, 3);
    // The parcels have no holes, so the island layer has nothing to hold, but it must exist as a
    // polygon layer. A count of 0 shows that; a layer never made would give -1.
    EXPECT_EQ(summary("holes"), std::make_pair(Geometries::GeometryType_Polygon, 0));
}

} // namespace
} // namespace MissionTest
