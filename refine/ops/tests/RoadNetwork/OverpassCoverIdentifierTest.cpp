/*
 * Runs OverpassCoverIdentifier on two made-up road crossings and checks the covers it writes. The
 * fixture stores roads, cover squares and road areas as layers, and identifier() returns an
 * operation loaded with them. A test then adds the search areas and an output layer and calls
 * process(), or calls buildTopology() alone to look at the arcs. Results are judged by number,
 * feature id, copied name and position inside a cover square. The failure test leaves out one
 * layer at a time, then uses an output that refuses its features.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/OverpassCoverIdentifier.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::OverpassCoverIdentifier;

// Lets unique_ptr give the operation back through destroy(), the counterpart of the create() that
// made it.
struct CoverOpDeleter {
    void operator()(OverpassCoverIdentifier* op) const { OverpassCoverIdentifier::destroy(op); }
};
using CoverOpPtr = std::unique_ptr<OverpassCoverIdentifier, CoverOpDeleter>;

// Returns a closed ring in double parentheses without a geometry keyword, the first corner
// repeated at the end. The same text can therefore follow "POLYGON " or be one member of a
// "MULTIPOLYGON (...)" list.
std::string coverRect(double x0, double y0, double x1, double y1)
{
    auto p = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
    return "((" + p(x0, y0) + ", " + p(x1, y0) + ", " + p(x1, y1) + ", " + p(x0, y1) + ", " + p(x0, y0) + "))";
}

// Two four-arm crossings, at (0, 0) and (500, 0): the roads leave each
// crossing 50 far; a 12 wide square cover sits on the crossing, and the
// road area beside it (four 8 wide arms) shares a boundary piece with
// each of the cover's sides, so that the kernel finds two covers (one
// across each road) at each crossing.
struct CoverFixture {
    std::vector<std::string> roads;
    std::vector<RefineOpsFolderTest::TextRow> covers;
    std::vector<RefineOpsFolderTest::TextRow> areas;

    CoverFixture()
    {
        for (double cx : {0.0, 500.0}) {
            // Each road starts at the crossing and ends 50 away, so the four roads of a crossing
            // share just their first point. The crossings are 500 apart and their roads end at x
            // 50 and x 450, so they never touch.
            for (const auto& end : std::vector<std::pair<double, double>>{{50, 0}, {0, 50}, {-50, 0}, {0, -50}})
                roads.push_back("LINESTRING (" + std::to_string(cx) + " 0, " + std::to_string(cx + end.first) + " "
                                + std::to_string(end.second) + ")");
            covers.push_back({"POLYGON " + coverRect(cx - 6, -6, cx + 6, 6), {"cover"}});
            // The arms begin exactly where the square ends. The east arm of the first crossing
            // starts at x 6 and spans y -4 to 4, so it shares 8 of the 12 units of that side. A
            // gap or an overlap here would remove the common boundary piece.
            areas.push_back({"MULTIPOLYGON (" + coverRect(cx + 6, -4, cx + 50, 4) + ", "
                                 + coverRect(cx - 50, -4, cx - 6, 4) + ", " + coverRect(cx - 4, 6, cx + 4, 50) + ", "
                                 + coverRect(cx - 4, -50, cx + 4, -6) + ")",
                             {"road area"}});
        }
    }
};

class OverpassCoverIdentifierTest : public RefineOpsFolderTest {
public:
    OverpassCoverIdentifierTest() : RefineOpsFolderTest("refineops-cover") {}

    void SetUp() override
    {
        // The base class is set up first, before any layer is created through its helpers.
        RefineOpsFolderTest::SetUp();
        CoverFixture fixture;
        m_roads = lineLayer("roads", fixture.roads);
        m_covers = textLayer("covers", Geometries::GeometryType_Polygon, {"NAME"}, fixture.covers);
        m_areas = textLayer("areas", Geometries::GeometryType_Polygon, {"NAME"}, fixture.areas);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // three layers without checking them again.
        ASSERT_NE(m_roads, nullptr);
        ASSERT_NE(m_covers, nullptr);
        ASSERT_NE(m_areas, nullptr);
    }

    // Returns an operation with sources and tolerances but no search areas and no output layer.
    // Tests that call process() must add both, and one test below leaves the search areas out on
    // purpose.
    CoverOpPtr identifier(bool tesselation = false)
    {
        CoverOpPtr op(OverpassCoverIdentifier::create());
        op->addLineSourceLayer(m_roads);
        op->addPolygonSourceLayer(m_covers);
        op->addPolygonSourceLayer(m_areas);
        op->setTesselationMode(tesselation);
        op->setDistanceEpsilon_Source(8);
        op->setLenghtEpsilon_Source(1.2);
        op->setAngleEpsilon_Source(0.1);
        return op;
    }

    // Search areas with their names.
    DataStore* regions(const std::string& name, const std::vector<std::pair<std::string, std::string>>& areas)
    {
        std::vector<TextRow> rows;
        for (const auto& area : areas)
            rows.push_back({area.second, {area.first}});
        // The pairs come as name and then shape, while a TextRow wants the shape first, hence the
        // swap in the loop above.
        return textLayer(name, Geometries::GeometryType_Polygon, {"NAME"}, rows);
    }

    DataStore* m_roads = nullptr;
    DataStore* m_covers = nullptr;
    DataStore* m_areas = nullptr;
};

// The written covers carry the attributes of the search area that holds
// them and new feature ids; a second and-polygon layer replaces the first;
// every polygon of a multipolygon area is searched on its own.
TEST_F(OverpassCoverIdentifierTest, CoversCarryTheirSearchAreasAttributes)
{
    const std::string far1 = "POLYGON " + coverRect(200, 200, 300, 300);
    // This square encloses the whole crossing at (0, 0), whose arms reach out to 50. It is stored
    // below as the middle row under the name "second", between two areas that hold no crossing, so
    // taking the attributes of the wrong row would show.
    const std::string first = "POLYGON " + coverRect(-100, -100, 100, 100);
    const std::string far2 = "POLYGON " + coverRect(-300, 200, -200, 300);
    DataStore* three = regions("three", {{"first", far1}, {"second", first}, {"third", far2}});
    DataStore* empty = regions("empty", {{"nothing", far1}});
    // One feature whose two parts enclose one crossing each, so covers from both parts must carry
    // the same name.
    DataStore* twoParts = regions(
        "two_parts", {{"both", "MULTIPOLYGON (" + coverRect(-100, -100, 100, 100) + ", " + coverRect(400, -100, 600, 100) + ")"}});
    struct Row {
        const char* name;
        std::vector<DataStore*> andLayers;
        std::string expectedName;
        std::size_t expectedCovers;
    };
    // Each enclosed crossing yields two covers, hence 2 for one crossing and 4 for both. In the
    // second row the layer added first holds no crossing, so if it stayed in force nothing would
    // be found.
    const std::vector<Row> rows = {
        {"covers in the second of three areas", {three}, "second", 2},
        {"a later and-polygon layer replaces the first", {empty, three}, "second", 2},
        {"a two-part multipolygon area", {twoParts}, "both", 4},
        {"an area without crossings", {empty}, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CoverOpPtr op = identifier();
        for (DataStore* layer : row.andLayers)
            op->addAndPolygonSourceLayer(layer);
        // The output copies the schema of the search areas, which gives it the NAME field to fill.
        // The number of stores is part of the file name to keep the rows of the table from sharing
        // a file.
        DataStore* output = emptyLike(three, m_data + "/found" + std::to_string(m_stores.size()) + ".shp");
        op->setOutputLayer(output);
        ASSERT_TRUE(op->process()) << LastError::text();
        const int nameField = output->GetFeatureSchema()->GetFieldIndex("NAME");
        // A set drops repeated ids, so its size matches the number of covers only when every cover
        // has an id of its own.
        std::set<int> fids;
        std::vector<std::string> geometries;
        output->ResetReading();
        while (Feature* feature = output->GetNextFeature()) {
            fids.insert(feature->FID());
            // The attribute is looked up before at() reads it, so a cover written without a name
            // ends the test with a clear failure.
            ASSERT_TRUE(feature->Attributemap().find(nameField));
            EXPECT_STREQ(feature->Attributemap().at(nameField).toString(), row.expectedName.c_str());
            geometries.push_back(wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        EXPECT_EQ(geometries.size(), row.expectedCovers);
        EXPECT_EQ(fids.size(), row.expectedCovers);
        EXPECT_EQ(firstInvalidGeometry(output), "");
        // Each cover is the ring of two opposite sides of a cover square.
        for (const std::string& text : geometries) {
            GeometryPtr cover = wkt(text);
            GeometryPtr square0 = wkt("POLYGON " + coverRect(-6, -6, 6, 6));
            GeometryPtr square1 = wkt("POLYGON " + coverRect(494, -6, 506, 6));
            // covers() also accepts points on the boundary, which matters because the sides of a
            // cover lie on the edge of its square.
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(square0.get(), cover.get())
                        || GeosBridge::GeometryAlgo::covers(square1.get(), cover.get()))
                << text;
        }
    }
}

// The tesselation mode reaches the polygon reader alone: the road topology
// is built the same either way.
TEST_F(OverpassCoverIdentifierTest, TesselationModeChangesOnlyThePolygonTopology)
{
    // One entry per mode, each a multiset of arc texts. The comparison thus ignores the order of
    // the arcs but still notices a duplicated or lost one.
    std::vector<std::multiset<std::string>> roadArcs;
    for (bool tesselation : {false, true}) {
        SCOPED_TRACE(tesselation ? "tesselation" : "plain");
        CoverOpPtr op = identifier(tesselation);
        // buildTopology() is called directly, which needs neither search areas nor an output
        // layer.
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        EXPECT_EQ(op->getPolygonDataSpatialCheck()->getTesselationMode(), tesselation);
        EXPECT_FALSE(op->getLineDataSpatialCheck()->getTesselationMode());
        std::multiset<std::string> arcs;
        Algorithm::Topology* lines = op->getLineTopology();
        // Slots without an arc are skipped, so the count checked below is that of real arcs and
        // not of slots.
        for (std::size_t i = 0; i < lines->getTopoArcsSize(); ++i)
            if (Algorithm::TopoArc* arc = lines->getTopoArc(i))
                arcs.insert(wktOf(arc->getLineString()));
        roadArcs.push_back(arcs);
        EXPECT_NE(op->getPolygonTopology(), nullptr);
    }
    // Two crossings with four roads each give eight arcs, as the roads meet only at their ends and
    // none is split. The fixed number also keeps two empty sets from passing as equal.
    EXPECT_EQ(roadArcs[0].size(), 8u);
    EXPECT_EQ(roadArcs[0], roadArcs[1]);
}

// Missing layers answer false with a reason; an output layer that refuses
// the covers fails the run, and the staged outputs are abandoned as they
// were.
TEST_F(OverpassCoverIdentifierTest, FailuresAreReportedAndLeaveNoOutput)
{
    DataStore* area = regions("area", {{"second", "POLYGON " + coverRect(-100, -100, 100, 100)}});
    {
        // Everything but the search areas is given here, so the reason has to name the and-polygon
        // layer.
        CoverOpPtr op = identifier();
        op->setOutputLayer(emptyLike(area, m_data + "/unused.shp"));
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("and-polygon"), std::string::npos) << LastError::text();
    }
    {
        // Built by hand because identifier() always adds the roads, and the missing road layer is
        // the point of this case.
        CoverOpPtr op(OverpassCoverIdentifier::create());
        op->addPolygonSourceLayer(m_covers);
        op->addAndPolygonSourceLayer(area);
        DataStore* output = emptyLike(area, m_data + "/never.shp");
        op->setOutputLayer(output);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(output->GetFeatureCount(true), 0);
    }
    RefusedRun run;
    stageRefusedRun(area, "area", "covers", run);
    // An ASSERT inside a helper returns from that helper only, so the test has to ask for itself
    // whether the staging failed.
    ASSERT_FALSE(HasFatalFailure());
    CoverOpPtr op = identifier();
    op->addAndPolygonSourceLayer(area);
    op->setOutputLayer(run.refusing);
    // An old reason is planted before the run. has() alone would be true because of it, so the
    // last check demands that the failed run replaced the text with its own.
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    // The operation still refers to the refusing output, so it is destroyed before the staged run
    // is abandoned.
    op.reset();
    abandonRefusedRun(run);
}

} // namespace
