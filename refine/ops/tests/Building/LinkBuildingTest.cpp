// Pipes, walls and roads linked to buildings over stores: one id sequence
// over the roles, link lines written into the results they pair with, the
// runs that refuse, and the road job joining road ends inside buildings on
// one topology, each road written once.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/Building/DataPipeLinkBuilding/DataPipeLinkBuilding.h>
#include <RefineOps/Building/DataWallLinkBuilding.h>

#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataPipeLinkBuilding;
using Vel::RefineOps::DataWallLinkBuilding;

// The operators are made by a static create and released by a static destroy. With this deleter
// they are also released when an ASSERT leaves the test early.
struct PipeLinkOpDeleter {
    void operator()(DataPipeLinkBuilding* op) const { DataPipeLinkBuilding::destroy(op); }
};
using PipeLinkOpPtr = std::unique_ptr<DataPipeLinkBuilding, PipeLinkOpDeleter>;
struct WallLinkOpDeleter {
    void operator()(DataWallLinkBuilding* op) const { DataWallLinkBuilding::destroy(op); }
};
using WallLinkOpPtr = std::unique_ptr<DataWallLinkBuilding, WallLinkOpDeleter>;

const double kLinkTestPi = 3.14159265358979323846;

class LinkBuildingTest : public RefineOpsFolderTest {
public:
    LinkBuildingTest() : RefineOpsFolderTest("refineops-linkbuild") {}

    // All shapes of a layer get the layer's name as their ID, so the ID tells the layer and not
    // the single building.
    DataStore* polygons(const std::string& name, const std::vector<std::string>& shapes)
    {
        std::vector<TextRow> rows;
        for (const std::string& shape : shapes)
            rows.push_back({shape, {name}});
        return textLayer(name, Geometries::GeometryType_Polygon, {"ID"}, rows);
    }

    // Roads (ID, NAME): one row per road.
    DataStore* roads(const std::string& name, const std::vector<TextRow>& rows)
    {
        return textLayer(name, Geometries::GeometryType_LineString, {"ID", "NAME"}, rows);
    }

    // The written lines' total length per ID.
    std::map<std::string, double> lengthsById(DataStore* store)
    {
        std::map<std::string, double> lengths;
        GeosSession geos;
        const int id = store->GetFeatureSchema()->GetFieldIndex("ID");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const char* text = feature->Attributemap().find(id) ? feature->Attributemap().at(id).toString() : nullptr;
            // Lengths are summed per ID, so a road that is written twice shows up as double its
            // length and a road left in pieces still gives its full length.
            lengths[text != nullptr ? text : ""] += geos.length(wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lengths;
    }
};

TEST_F(LinkBuildingTest, PipeIdsRunOverTheRolesAndOneResultTakesEveryLine)
{
    // Both pipes stop 1 short of the shed, which spans x = 0 to 10: one at x = 11, the other at x
    // = -1. That is within the buffer distance of 2 set below. The last argument is the code by
    // which a written line can be traced to its layer.
    DataStore* east = lineLayer("east", {"LINESTRING (30 5, 11 5)"}, 10);
    DataStore* west = lineLayer("west", {"LINESTRING (-20 5, -1 5)"}, 20);
    // Far from both pipes, this layer only takes up an id between the pipes and the shed.
    DataStore* houses = polygons("houses", {"POLYGON ((200 200, 210 200, 210 210, 200 210, 200 200))"});
    DataStore* sheds = polygons("sheds", {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
    ASSERT_TRUE(east && west && houses && sheds);
    DataStore* out = emptyLike(east, m_data + "/links.shp");
    ASSERT_NE(out, nullptr);
    PipeLinkOpPtr op(DataPipeLinkBuilding::create());
    op->addWallLayer(east);
    op->addWallLayer(west);
    op->addBuildingLayer(houses);
    op->addAttachmentLayer(sheds);
    op->addResultLayer(out);
    op->setBufferDistance(2);
    op->setLinkAngleEpsilon(kLinkTestPi / 6);
    op->setLinkMode(0x2);
    ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    // Ids are given out by role, first lines, then buildings, then attachments: 0 and 1 for the
    // pipes, 2 for the houses, 3 for the sheds.
    EXPECT_EQ(op->layers().lineIds(), (std::set<int>{0, 1}));
    EXPECT_EQ(op->layers().buildingIds(), (std::set<int>{2}));
    EXPECT_EQ(op->layers().attachmentIds(), (std::set<int>{3}));
    // The link across the shed carries the east pipe's values.
    const StoreContent content = contentOf(out);
    // The result holds the link alone, from x = 11 to x = -1; the two pipes themselves are not
    // copied into it.
    ASSERT_EQ(content.geometries.size(), 1u);
    EXPECT_EQ(content.codes.begin()->second, 10);
    EXPECT_EQ(content.geometries.begin()->second, wktOf(wkt("LINESTRING (11 5, -1 5)").get()));
}

TEST_F(LinkBuildingTest, PipeRunsWithoutAttachmentsRefused)
{
    DataStore* pipes = lineLayer("pipes", {"LINESTRING (30 5, 11 5)"});
    DataStore* houses = polygons("houses", {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
    ASSERT_TRUE(pipes && houses);
    DataStore* out = emptyLike(pipes, m_data + "/links.shp");
    PipeLinkOpPtr op(DataPipeLinkBuilding::create());
    op->addWallLayer(pipes);
    op->addBuildingLayer(houses);
    op->addResultLayer(out);
    op->setBufferDistance(2);
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(contentOf(out).geometries.empty());
    // The road job needs no attachments.
    op->setLinkMode(0x11);
    EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(contentOf(out).geometries.size(), 1u);
}

TEST_F(LinkBuildingTest, WallIdsRunOverTheRoles)
{
    DataStore* walls = lineLayer("walls", {"LINESTRING (30 5, 11 5)"});
    DataStore* houses = polygons("houses", {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
    DataStore* barns = polygons("barns", {"POLYGON ((0 20, 10 20, 10 30, 0 30, 0 20))"});
    DataStore* sheds = polygons("sheds", {"POLYGON ((12 0, 14 0, 14 2, 12 2, 12 0))"});
    ASSERT_TRUE(walls && houses && barns && sheds);
    DataStore* out = emptyLike(walls, m_data + "/links.shp");
    WallLinkOpPtr op(DataWallLinkBuilding::create());
    op->addWallLayer(walls);
    op->addBuildingLayer(houses);
    op->addBuildingLayer(barns);
    op->addResultLayer(out);
    op->setBufferDistance(2);
    // Refused as long as there is no attachment layer; the second call below differs only in
    // having one.
    EXPECT_FALSE(op->process());
    op->addAttachmentLayer(sheds);
    // The return value is left out on purpose of the check: what counts here are the ids, with the
    // single wall layer taking 0, the two building layers 1 and 2, and the attachments 3.
    op->process();
    EXPECT_EQ(op->layers().lineIds(), (std::set<int>{0}));
    EXPECT_EQ(op->layers().buildingIds(), (std::set<int>{1, 2}));
    EXPECT_EQ(op->layers().attachmentIds(), (std::set<int>{3}));
}

// Works on LinkBuildingLayers directly, without an operator, so the lines to write can be made up
// freely.
TEST_F(LinkBuildingTest, LinesNamingBuildingsGoIntoTheLastResult)
{
    DataStore* east = lineLayer("east", {"LINESTRING (30 5, 11 5)"}, 10);
    DataStore* west = lineLayer("west", {"LINESTRING (-20 5, -1 5)"}, 20);
    DataStore* houses = lineLayer("houses", {"LINESTRING (0 0, 0 10)"}, 30);
    DataStore* sheds = lineLayer("sheds", {"LINESTRING (5 0, 5 10)"}, 40);
    ASSERT_TRUE(east && west && houses && sheds);
    DataStore* eastOut = emptyLike(east, m_data + "/eastout.shp");
    DataStore* westOut = emptyLike(east, m_data + "/westout.shp");
    ASSERT_TRUE(eastOut && westOut);
    Vel::RefineOps::LinkBuildingLayers layers;
    layers.addLineLayer(east);
    layers.addLineLayer(west);
    layers.addBuildingLayer(houses);
    layers.addAttachmentLayer(sheds);
    layers.addResultLayer(eastOut);
    layers.addResultLayer(westOut);
    // Has to come before write(), which is given lines that name their layers by id: 0 and 1 for
    // the line layers, 2 for the building layer, 3 for the attachment layer.
    ASSERT_TRUE(layers.preProcess("links", "pipe"));
    std::vector<Vel::RefineOps::LinkBuildingLayers::LinkLine> links;
    for (int layer : {0, 1, 2, 3}) {
        GeometryPtr line = wkt("LINESTRING (0 " + std::to_string(layer) + ", 1 " + std::to_string(layer) + ")");
        // Ownership passes from the GeometryPtr to the link line, hence release(). The cast relies
        // on the WKT above being a line string.
        links.push_back({std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>(
                             static_cast<Geometries::LineString*>(line.release())),
                         0, layer});
    }
    ASSERT_TRUE(layers.write(links, "links")) << Vel::StoreCore::LastError::text();
    auto codesOf = [](DataStore* store) {
        // A multiset keeps repeated codes, so a line written twice would be noticed as well as one
        // that is missing.
        std::multiset<int> codes;
        for (const auto& code : contentOf(store).codes)
            codes.insert(code.second);
        return codes;
    };
    // Layers 0 and 1 go to the result at their own position. Layers 2 and 3 have no result of
    // their own and follow layer 1 into the last one, which gives 20, 30 and 40 there.
    EXPECT_EQ(codesOf(eastOut), (std::multiset<int>{10}));
    EXPECT_EQ(codesOf(westOut), (std::multiset<int>{20, 30, 40}));
}

// The road job on two pieces of one road that stop 5 apart inside a
// building, and the variations that keep them apart.
TEST_F(LinkBuildingTest, RoadEndsJoinedInsideBuildings)
{
    // A square of 20 round the gap: the road ends at x = 47.5 and x = 52.5 both lie inside it.
    const std::string building = "POLYGON ((40 -10, 60 -10, 60 10, 40 10, 40 -10))";
    const TextRow west = {"LINESTRING (-50 0, 47.5 0)", {"a", "Main"}};
    const TextRow east = {"LINESTRING (52.5 0, 120 0)", {"b", "Main"}};
    const TextRow far = {"LINESTRING (0 200, 100 200)", {"f", "Main"}};
    struct Case {
        const char* name;
        std::vector<TextRow> roads;
        std::vector<std::string> buildings;
        double linkLength;
        std::map<std::string, double> lengths;
    };
    // In the joined case the pieces measure 97.5 and 67.5 and the link 5, together 170 under "a",
    // the longer piece. The bend case leaves the gap at about 52 degrees, more than the 30 allowed
    // below. In the crossing case road "c" runs along x = 50, right through the gap. In the last
    // case a link length of 0 rules out the gap of 5, and the western piece passes through both
    // buildings. Where nothing is joined, the roads keep their own lengths.
    const std::vector<Case> cases = {
        // The link and both pieces merge at their pseudo nodes into one road.
        {"joined with the longer piece's values", {west, east, far}, {building}, 10, {{"a", 170}, {"f", 100}}},
        {"different names", {west, {east.wkt, {"b", "High"}}}, {building}, 10, {{"a", 97.5}, {"b", 67.5}}},
        {"a common far node",
         {{"LINESTRING (47.5 0, 0 0, 0 -30)", {"a", "Main"}},
          {"LINESTRING (52.5 0, 100 0, 100 -30, 0 -30)", {"b", "Main"}},
          // A third road at the far node, into the building, keeps it a node.
          {"LINESTRING (0 -30, 45 -5)", {"c", "Other"}}},
         {building}, 10, {{"a", 77.5}, {"b", 177.5}, {"c", std::hypot(45, 25)}}},
        {"a bend beyond the angle", {west, {"LINESTRING (52.5 0, 100 60)", {"b", "Main"}}}, {building}, 10,
         {{"a", 97.5}, {"b", std::hypot(47.5, 60)}}},
        {"a link crossing another road",
         {west, east, {"LINESTRING (50 -5, 50 100)", {"c", "Cross"}}}, {building}, 10,
         {{"a", 97.5}, {"b", 67.5}, {"c", 105}}},
        {"link length 0, a road in two buildings", {west, east},
         {building, "POLYGON ((-30 -10, -10 -10, -10 10, -30 10, -30 -10))"}, 0, {{"a", 97.5}, {"b", 67.5}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(run++);
        DataStore* source = roads("roads" + tag, c.roads);
        DataStore* houses = polygons("houses" + tag, c.buildings);
        ASSERT_TRUE(source && houses);
        DataStore* out = emptyLike(source, m_data + "/out" + tag + ".shp");
        ASSERT_NE(out, nullptr);
        PipeLinkOpPtr op(DataPipeLinkBuilding::create());
        op->addWallLayer(source);
        op->addBuildingLayer(houses);
        op->addResultLayer(out);
        op->addNameFields("NAME");
        op->setLengthRatio(0.02);
        op->setLinkLengthEpsilon(c.linkLength);
        op->setLinkAngleEpsilon(kLinkTestPi / 6);
        op->setLinkMode(0x11);
        ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        const std::map<std::string, double> lengths = lengthsById(out);
        // Comparing the sizes first catches an ID that should have been merged away; the loop over
        // the expected IDs alone would not see it.
        ASSERT_EQ(lengths.size(), c.lengths.size());
        for (const auto& expected : c.lengths)
            EXPECT_NEAR(lengths.at(expected.first), expected.second, 1e-6) << expected.first;
        // Each road written once, however many buildings it crosses.
        EXPECT_EQ(featureKeysOf(out, {"ID"}).size(), c.lengths.size());
    }
}

// One line layer and no result layer at all: there is nothing to pair the roads with, so the run
// has to fail.
TEST_F(LinkBuildingTest, RoadJobRefusesUnpairedResults)
{
    DataStore* source = roads("roads", {{"LINESTRING (0 0, 10 0)", {"a", "Main"}}});
    DataStore* houses = polygons("houses", {"POLYGON ((0 -1, 5 -1, 5 1, 0 1, 0 -1))"});
    ASSERT_TRUE(source && houses);
    PipeLinkOpPtr op(DataPipeLinkBuilding::create());
    op->addWallLayer(source);
    op->addBuildingLayer(houses);
    op->setLinkMode(0x10);
    EXPECT_FALSE(op->process());
}

} // namespace
