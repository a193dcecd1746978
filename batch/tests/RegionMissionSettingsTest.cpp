// Feature selection by buffered regions and the edge-matching settings of a
// mission.

#include "MissionTestSupport.h"

#include <TaskRunner/RegionMissionSettings.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {

using TaskRunner::buildBufferRegion;
using TaskRunner::runEdgeMatching;

namespace {

// Lets unique_ptr give a store back through releaseDataStore instead of delete. unique_ptr does
// not call it for a null pointer, so a store that failed to open needs no special care.
struct StoreCloser {
    void operator()(DataStore* store) const { TaskRunner::releaseDataStore(store); }
};
using StorePtr = std::unique_ptr<DataStore, StoreCloser>;

} // namespace

class BufferRegionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before makeLayer writes any file for the test.
        MissionFixture::SetUp();
        // Tested points, by CLASS.
        makeLayer("points.shp", "points",
                  {{100, 200, "center"},
                   {105, 200, "inner"},
                   {112, 200, "ring"},
                   {0, 0, "origin"},
                   {50, 50, "regionA"},
                   {300, 300, "far"},
                   // Inside the true circle of radius 10 round (100, 200)
                   // but outside its 200-point polygon, and just inside it.
                   {100 + 9.9992 * std::cos(kHalfStep), 200 + 9.9992 * std::sin(kHalfStep), "arc"},
                   {100 + 9.998 * std::cos(kHalfStep), 200 + 9.998 * std::sin(kHalfStep), "chord"}});
        // Square a spans (45, 45) to (55, 55) and holds only regionA; square b spans (95, 195) to
        // (115, 215) and holds center, inner, ring, arc and chord. The same squares are written as
        // a shapefile and as the layer zones of a database, so that conditions can be tried on
        // both.
        makeLayer("regions.shp", "regions", {{45, 45, "a", "", 10}, {95, 195, "b", "", 20}});
        makeLayer("regions.sqlite", "zones", {{45, 45, "a", "", 10}, {95, 195, "b", "", 20}});
    }

    // The CLASS texts of the points selected by the filter text.
    std::vector<std::string> selected(const std::string& filter, const std::string& kind = "1")
    {
        StorePtr points(openStore(path("points.shp")));
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty list returned. The record keeps that list from passing as a case that
        // rightly selects nothing.
        EXPECT_NE(points, nullptr);
        if (!points)
            return {};
        ParsedMission mission("<Mission><ParaIn/>" + filter + "</Mission>");
        // With an empty filter text the mission has no GeometryFilter element; the result of that
        // search is handed on as it is and has to select nothing.
        const StoreCore::StoreCoreVectorT<int> ids = buildBufferRegion(
            TaskRunner::firstChildElement(mission.mission(), "GeometryFilter"), points.get(), kind, dir_);
        std::vector<std::string> classes;
        for (int id : ids) {
            StoreCore::Feature* feature = points->GetFeature(id);
            if (feature == nullptr)
                continue;
            // Field 1 is CLASS. The text is copied into a std::string before the feature it came
            // from is destroyed.
            classes.push_back(feature->Attributemap().at(1).toString());
            StoreCore::Feature::DestroyFeature(feature);
        }
        // The order of the ids is not part of what is tested, so the texts are sorted; the
        // expected lists in the cases have to be in alphabetical order to match.
        std::sort(classes.begin(), classes.end());
        return classes;
    }

    // Half of one of the 200 steps round the circle, about 0.0157 radians. In this direction the
    // polygon's first edge comes closest to the centre: 10 * cos(0.0157) is about 9.9988. The
    // point arc at 9.9992 therefore falls outside and chord at 9.998 inside.
    static constexpr double kHalfStep = 6.2831852 / 200 / 2;
};

TEST_F(BufferRegionTest, RegionsByKindBufferAndFilter)
{
    struct Case {
        const char* label;
        std::string filter;
        std::vector<std::string> classes;
    };
    const std::string circle = "<Circle r=\"10\" x=\"100\" y=\"200\"/>";
    // With the buffer, ring at distance 12 and arc come in as well, so the text 5mm is read as a
    // number despite its unit. A radius of 0 or less and an inverted box give no region rather
    // than a failure. A store that does not open leaves the box beside it in force, which still
    // finds origin.
    const std::vector<Case> cases = {
        {"no GeometryFilter", "", {}},
        {"no region child", "<GeometryFilter><BufferDis>5</BufferDis></GeometryFilter>", {}},
        {"circle as it is", "<GeometryFilter>" + circle + "</GeometryFilter>", {"center", "chord", "inner"}},
        {"circle grown", "<GeometryFilter><BufferDis>5mm</BufferDis>" + circle + "</GeometryFilter>",
         {"arc", "center", "chord", "inner", "ring"}},
        {"radius 0", "<GeometryFilter><Circle r=\"0\" x=\"100\" y=\"200\"/></GeometryFilter>", {}},
        {"negative radius", "<GeometryFilter><Circle r=\"-3\" x=\"100\" y=\"200\"/></GeometryFilter>", {}},
        {"box", "<GeometryFilter><BoundingBox minx=\"-1\" miny=\"-1\" maxx=\"1\" maxy=\"1\"/></GeometryFilter>",
         {"origin"}},
        {"inverted box", "<GeometryFilter><BoundingBox minx=\"1\" miny=\"-1\" maxx=\"-1\" maxy=\"1\"/></GeometryFilter>",
         {}},
        {"store, empty SQL", "<GeometryFilter><FilePath SQL=\"\">regions.shp</FilePath></GeometryFilter>",
         {"arc", "center", "chord", "inner", "regionA", "ring"}},
        {"store, SQL", "<GeometryFilter><FilePath SQL=\"CLASS = 'a'\">regions.shp</FilePath></GeometryFilter>",
         {"regionA"}},
        // The condition runs as one read-only query: a second statement is
        // refused (no region), and the layer keeps its features.
        {"SQL with a second statement",
         "<GeometryFilter><FilePath SQL=\"CLASS = 'a'; DELETE FROM zones\">regions.sqlite;zones</FilePath>"
         "</GeometryFilter>",
         {}},
        {"database layer, SQL", "<GeometryFilter><FilePath SQL=\"CLASS = 'b'\">regions.sqlite;zones</FilePath>"
                                "</GeometryFilter>",
         {"arc", "center", "chord", "inner", "ring"}},
        {"store that does not open",
         "<GeometryFilter><FilePath>nothere.shp</FilePath><BoundingBox minx=\"-1\" miny=\"-1\" maxx=\"1\" "
         "maxy=\"1\"/></GeometryFilter>",
         {"origin"}},
        {"DataSource ignored", "<GeometryFilter><DataSource>regions.shp</DataSource></GeometryFilter>", {}},
    };
    // SetUp runs once for the whole list, so the cases share their files. The database case with
    // CLASS = 'b' comes after the one with the second statement and would find no region if the
    // DELETE had run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(selected(c.filter), c.classes);
    }
}

// Fixes where the polygon's vertices lie, which the half-step points of SetUp depend on. Turned by
// half a step, the polygon would reach only to about x = 109.9988 and miss the point at 110. It
// also shows that a point merely touching the boundary is selected.
TEST_F(BufferRegionTest, CircleStartsAtItsEasternPoint)
{
    // The first vertex is (110, 200): a point there meets the circle, one a
    // little farther east does not.
    makeLayer("east.shp", "east", {{110, 200, "first"}, {110.001, 200, "beyond"}});
    StorePtr east(openStore(path("east.shp")));
    ASSERT_NE(east, nullptr);
    ParsedMission mission("<Mission><GeometryFilter><Circle r=\"10\" x=\"100\" y=\"200\"/></GeometryFilter></Mission>");
    const StoreCore::StoreCoreVectorT<int> ids =
        buildBufferRegion(TaskRunner::firstChildElement(mission.mission(), "GeometryFilter"), east.get(), "1", dir_);
    // Guards the read of ids[0] and at the same time shows that the point at 110.001 was not
    // taken.
    ASSERT_EQ(ids.size(), 1u);
    StoreCore::Feature* feature = east->GetFeature(ids[0]);
    ASSERT_NE(feature, nullptr);
    EXPECT_STREQ(feature->Attributemap().at(1).toString(), "first");
    StoreCore::Feature::DestroyFeature(feature);
}

TEST_F(BufferRegionTest, AbsoluteValueSwitchesToMinimumSharedArea)
{
    // A square of area 100 of which the box covers 50: more than 0.6 in
    // layer units, less than 0.6 of the square's own area.
    makeLayer("squares.shp", "squares", {{0, 0, "square", "", 10}});
    struct Case {
        const char* flag;
        std::size_t count;
    };
    // Only the lower-case word switches to the absolute area, where 50 exceeds 0.6. True and an
    // empty text leave the relative test, where 50 / 100 = 0.5 stays below 0.6 and nothing is
    // selected.
    for (const Case& c : {Case{"true", 1u}, Case{"True", 0u}, Case{"", 0u}}) {
        SCOPED_TRACE(c.flag);
        StorePtr squares(openStore(path("squares.shp")));
        ASSERT_NE(squares, nullptr);
        ParsedMission mission(std::string("<Mission><GeometryFilter><IsAbsoluteValue>") + c.flag
                              + "</IsAbsoluteValue><AreaEpsilon>0.6</AreaEpsilon>"
                                "<BoundingBox minx=\"5\" miny=\"0\" maxx=\"15\" maxy=\"10\"/></GeometryFilter></Mission>");
        EXPECT_EQ(buildBufferRegion(TaskRunner::firstChildElement(mission.mission(), "GeometryFilter"),
                                    squares.get(), "3", dir_)
                      .size(),
                  c.count);
    }
}

// Each test writes the two sheets with makeSheets and then calls run, which opens them, matches
// them into a new out.shp and counts what that file holds.
class EdgeMatchingTest : public MissionFixture {
protected:
    // Two sheets west and east of x = 10 whose roads meet at (10, 5).
    void makeSheets(const std::string& eastClass, const std::string& eastAux)
    {
        makeLayer("west.shp", "west", {{0, 0, "road", "x", 0, {{10, 5}}}});
        makeLayer("east.shp", "east", {{10, 5, eastClass, eastAux, 0, {{20, 0}}}});
    }

    // Runs the settings over the sheets into a new output; the output's
    // feature count, or -1 when the run failed.
    int run(const std::string& settings, bool readOnlyOutput = false)
    {
        StorePtr west(openStore(path("west.shp")));
        StorePtr east(openStore(path("east.shp")));
        EXPECT_TRUE(west && east);
        // Returns the same -1 as a failed matching, but the EXPECT above has already marked the
        // test as failed.
        if (!west || !east)
            return -1;
        DataStore* created = nullptr;
        EXPECT_TRUE(TaskRunner::createStoreLikeSource(west.get(), path("out.shp"), "out", created,
                                                      Geometries::GeometryType(0), nullptr));
        TaskRunner::releaseDataStore(created);
        // The file was created and closed just before; the flag decides only how it is opened
        // again. Either way output owns the store.
        StorePtr output(readOnlyOutput ? openStore(path("out.shp"))
                                       : dynamic_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
                                             nullptr, path("out.shp").c_str(), true, false,
                                             StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8)));
        EXPECT_NE(output, nullptr);
        ParsedMission mission("<Mission><ParaIn>" + settings + "</ParaIn></Mission>");
        // The list only borrows the stores; west and east keep owning them and have to outlive the
        // run.
        TaskRunner::DataStoreList sources;
        sources.push_back(west.get());
        sources.push_back(east.get());
        DataStore* out = output.get();
        const bool ok = runEdgeMatching(mission.paraIn(), sources, out, dir_);
        // The run was given out, not the smart pointer, so output first lets go of its old pointer
        // without closing the store and then takes whatever out holds now. Calling reset alone
        // would close the old store even if out still pointed to it.
        output.release();
        output.reset(out);
        if (!ok)
            return -1;
        // Closes the output before features reads the same path, so the count is taken from the
        // finished file.
        output.reset();
        return static_cast<int>(features(path("out.shp")).size());
    }
};

TEST_F(EdgeMatchingTest, SettingsDecideWhetherTheRoadIsJoined)
{
    struct Case {
        const char* label;
        std::string eastClass;
        std::string eastAux;
        std::string settings;
        // 1 when the two halves were joined at (10, 5), 2 when they were copied as they are.
        int features;
    };
    // In CLASS,,AUX the empty piece must not end the list: x against y keeps the halves apart only
    // if AUX is compared too, as CLASS alone agrees. Negative lengths still join the road, since
    // its halves meet exactly and need no reach. An edge store that does not open does not fail
    // the run; the road is joined as it is with the sheets' extents.
    const std::vector<Case> cases = {
        {"sheet extents as edges", "road", "x", "<IdentityField>CLASS</IdentityField>", 1},
        {"other identity", "lane", "x", "<IdentityField>CLASS</IdentityField>", 2},
        {"empty list item keeps the second field", "road", "y", "<IdentityField>CLASS,,AUX</IdentityField>", 2},
        {"both fields agree", "road", "x", "<IdentityField>CLASS,,AUX</IdentityField>", 1},
        {"negative buffer is 0", "road", "x", "<MatchEdgeBuffer>-5</MatchEdgeBuffer><IdentityField>CLASS</IdentityField>",
         1},
        {"negative tolerance is 0", "road", "x", "<Tolerance>-1</Tolerance><IdentityField>CLASS</IdentityField>", 1},
        {"edge store that does not open", "road", "x",
         "<MatchEdgeFilePath>nothere.shp</MatchEdgeFilePath><IdentityField>CLASS</IdentityField>", 1},
        {"edge store", "road", "x",
         "<MatchEdgeFilePath>edges.shp</MatchEdgeFilePath><IdentityField>CLASS</IdentityField>", 1},
    };
    // A line along x = 10 from y = -50 to 50, through the point where the roads meet. It is made
    // once, and the clean-up in the loop leaves it alone, so the last case still finds it.
    makeLayer("edges.shp", "edges", {{10, -50, "edge", "", 0, {{10, 50}}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        makeSheets(c.eastClass, c.eastAux);
        EXPECT_EQ(run(c.settings), c.features);
        // Clears the sheets and the output so that the next case can create them anew under the
        // same names; run has closed its stores by now. remove only returns false for a file that
        // is not there, so it does not matter which side files were written.
        for (const char* stem : {"west", "east", "out"})
            for (const char* extension : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
                std::filesystem::remove(path(std::string(stem) + extension));
    }
}

TEST_F(EdgeMatchingTest, RefusesMissingStoresAndReportsAFailedWrite)
{
    makeSheets("road", "x");
    ParsedMission mission("<Mission><ParaIn/></Mission>");
    StorePtr west(openStore(path("west.shp")));
    ASSERT_NE(west, nullptr);
    TaskRunner::DataStoreList none;
    // A store that does exist, so the refusal that follows can only be due to the empty source
    // list.
    DataStore* output = west.get();
    EXPECT_FALSE(runEdgeMatching(mission.paraIn(), none, output, dir_));
    TaskRunner::DataStoreList sources;
    sources.push_back(west.get());
    // The reverse case: the source list is filled and only the output is absent.
    DataStore* null = nullptr;
    EXPECT_FALSE(runEdgeMatching(mission.paraIn(), sources, null, dir_));
    // An output opened read-only takes no feature: the run says so.
    EXPECT_EQ(run("<IdentityField>CLASS</IdentityField>", true), -1);
}

} // namespace MissionTest
