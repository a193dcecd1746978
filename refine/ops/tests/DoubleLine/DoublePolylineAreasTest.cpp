/*
 * Runs two opposite operations on small layers written from WKT: areas split into pairs of bank
 * lines, and banks closed into areas. The tests give each source feature a NAME and read the names
 * back from the outputs, so a name tells which source an output came from. Splitting needs only
 * process after its layers are added, while the way back to areas takes buildTopology, process and
 * exportResultData in that order. Tests that loop over cases release their stores and empty the
 * data folder first, because the layer names recur.
 */
#include <RefineOps/DoubleLine/DataDoublePolylineEntity.h>
#include <RefineOps/DoubleLine/DataEntityDoublePolyline.h>

#include "../LineEdit/LineEditTestSupport.h"

#include <StoreCore/LastError.h>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataDoublePolylineEntity;
using Vel::RefineOps::DataEntityDoublePolyline;

// A plain 100 by 10 rectangle, closed by repeating its first point. Having no hole, it is the
// outline that splits into two banks.
const char* const kStreetOutline = "POLYGON((0 0,100 0,100 10,0 10,0 0))";
// The same rectangle with a hole from (10,2) to (20,8). The error test expects this shape in the
// error layer and not among the banks.
const char* const kHoledOutline = "POLYGON((0 0,100 0,100 10,0 10,0 0),(10 2,20 2,20 8,10 8,10 2))";

class DoublePolylineAreasTest : public RefineOpsFolderTest {
public:
    DoublePolylineAreasTest() : RefineOpsFolderTest("double-polyline-areas") {}

    // Takes NAME and WKT as a pair; a TextRow wants the geometry first, so the two swap places on
    // the way.
    DataStore* polygons(const std::string& name, const std::vector<std::pair<int, std::string>>& rows)
    {
        std::vector<TextRow> text;
        for (const auto& row : rows)
            text.push_back({row.second, {std::to_string(row.first)}});
        return textLayer(name, Vel::Geometries::GeometryType_Polygon, {"NAME"}, text);
    }
    // Makes a layer without features, of whatever geometry type the caller asks for. Results and
    // error layers come from here too, polygons included.
    DataStore* lines(const std::string& name, Vel::Geometries::GeometryType type)
    {
        return textLayer(name, type, {"NAME"}, {});
    }
    // The NAME of every feature of a layer, sorted.
    static std::multiset<std::string> namesOf(DataStore* store)
    {
        std::multiset<std::string> names;
        // A key carries a separator ahead of the value, so "|1" becomes "1". The multiset keeps
        // duplicates, so a feature written twice makes the comparison fail.
        for (const std::string& key : featureKeysOf(store, {"NAME"}))
            names.insert(key.substr(1));
        return names;
    }
};

// ---- Areas into double polylines --------------------------------------------

TEST_F(DoublePolylineAreasTest, AreasPairWithDestinationsByTheLimitedRule)
{
    struct Case {
        const char* name;
        int destinations;
        // One set of expected names per destination, in the order the destinations are added.
        std::vector<std::multiset<std::string>> written;
    };
    // The first case is what tells the limited rule from the clamped one: clamped pairing would
    // send source 2 into the last destination and make its set {"1", "2"}.
    const Case cases[] = {
        {"three sources, two destinations: the third is not handled", 2, {{"0"}, {"1"}}},
        {"three sources, one destination: all of them", 1, {{"0", "1", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases write "areas0" and "banks0", so the stores of the previous case are let go
        // before their folder is deleted and made anew.
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        // The object comes from create and has to go back through destroy. The deleter does that
        // also when an ASSERT leaves the test early.
        std::unique_ptr<DataEntityDoublePolyline, void (*)(DataEntityDoublePolyline*)> op(
            DataEntityDoublePolyline::create(), [](DataEntityDoublePolyline* o) { DataEntityDoublePolyline::destroy(o); });
        op->setModeStyle(1);
        // All sources share one outline and differ only in NAME, which is the source index, so the
        // names alone show where a source ended up.
        for (int s = 0; s < 3; ++s)
            op->addSourceLayer(polygons("areas" + std::to_string(s), {{s, kStreetOutline}}));
        std::vector<DataStore*> outs;
        for (int d = 0; d < c.destinations; ++d) {
            outs.push_back(lines("banks" + std::to_string(d), Vel::Geometries::GeometryType_MultiLineString));
            op->addDstLayer(outs.back());
        }
        ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        for (int d = 0; d < c.destinations; ++d) {
            EXPECT_EQ(namesOf(outs[d]), c.written[d]) << d;
            // A street is written as one multi-line feature whose two parts are its banks, not as
            // two features.
            for (const auto& entry : contentOf(outs[d]).geometries)
                EXPECT_EQ(linePartsOf(wkt(entry.second).get()).size(), 2u) << entry.second;
        }
    }
}

TEST_F(DoublePolylineAreasTest, AFailingMultiPolygonReachesTheErrorLayerOnce)
{
    // Three members stacked at y 0, 50 and 100, the first two holed and the third plain. The two
    // rows after it are the unmixed cases: one that can only fail and one that can only split.
    std::vector<TextRow> rows = {
        {"MULTIPOLYGON(((0 0,100 0,100 10,0 10,0 0),(10 2,20 2,20 8,10 8,10 2)),"
         "((0 50,100 50,100 60,0 60,0 50),(10 52,20 52,20 58,10 58,10 52)),((0 100,100 100,100 110,0 110,0 100)))",
         {"multi"}},
        {kHoledOutline, {"holed"}},
        {kStreetOutline, {"street"}},
    };
    DataStore* source = textLayer("areas", Vel::Geometries::GeometryType_MultiPolygon, {"NAME"}, rows);
    DataStore* out = lines("banks", Vel::Geometries::GeometryType_MultiLineString);
    DataStore* errors = lines("errors", Vel::Geometries::GeometryType_MultiPolygon);
    std::unique_ptr<DataEntityDoublePolyline, void (*)(DataEntityDoublePolyline*)> op(
        DataEntityDoublePolyline::create(), [](DataEntityDoublePolyline* o) { DataEntityDoublePolyline::destroy(o); });
    op->setModeStyle(1);
    op->addSourceLayer(source);
    op->addDstLayer(out);
    op->addDstErrLayer(errors);
    // Features that cannot be split do not fail the run: process still returns true and the error
    // layer tells about them.
    ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    // The multi-polygon's third member splits; its two holed members send
    // it to the error layer once.
    EXPECT_EQ(namesOf(out), (std::multiset<std::string>{"multi", "street"}));
    // If each holed member wrote its own error feature, "multi" would stand here twice.
    EXPECT_EQ(namesOf(errors), (std::multiset<std::string>{"holed", "multi"}));

    // A source without a destination is refused by process itself.
    std::unique_ptr<DataEntityDoublePolyline, void (*)(DataEntityDoublePolyline*)> empty(
        DataEntityDoublePolyline::create(), [](DataEntityDoublePolyline* o) { DataEntityDoublePolyline::destroy(o); });
    empty->addSourceLayer(source);
    EXPECT_FALSE(empty->process());
}

// ---- Double polylines into areas --------------------------------------------

class DoublePolylineEntityRun {
public:
    // The wrapper owns the operation from create to destroy. Copying is deleted because two
    // wrappers around one pointer would destroy it twice.
    DoublePolylineEntityRun() : m_op(DataDoublePolylineEntity::create()) {}
    ~DoublePolylineEntityRun() { DataDoublePolylineEntity::destroy(m_op); }
    DoublePolylineEntityRun(const DoublePolylineEntityRun&) = delete;
    DoublePolylineEntityRun& operator=(const DoublePolylineEntityRun&) = delete;

    // Gives access to the single steps, for tests that call the export with paths instead of
    // stores.
    DataDoublePolylineEntity* operator->() { return m_op; }
    // Closes the banks' ends within 15 and 0.2 rad.
    void configure()
    {
        // The banks in these tests lie 10 apart, so 15 lets a link join (0,0) to (0,10). The stub
        // ending at (50,1000) is about 990 from the nearest bank end and stays open.
        m_op->setDistanceEpsilon(15);
        m_op->setAngleEpsilon(0.2);
        m_op->setLinkArcStyle(3);
    }
    // The steps depend on each other, and the && chain stops at the first one that fails. The
    // error list stays empty, which the store form accepts for one result; the path form refuses a
    // list that is merely shorter than the results.
    bool run(DataStore* result)
    {
        StoreCoreVectorT<DataStore*> results;
        results.push_back(result);
        StoreCoreVectorT<DataStore*> errors;
        return m_op->buildTopology() && m_op->process() && m_op->exportResultData(results, errors);
    }

private:
    DataDoublePolylineEntity* m_op;
};

// Links at x 0 and x 100 close the two banks into one area, which takes the NAME of the bank
// contributing the most arcs. Ties go to the lower layer, then to the lower FID.
TEST_F(DoublePolylineAreasTest, BanksClosedByLinksGiveOneAreaOfTheBankWithMostArcs)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<int, std::string>>> layers;
        std::string owner;
    };
    // In the second case the stub meets the upper bank at (50,10) and leaves it with two arcs, 0
    // to 50 and 50 to 100, against one for the lower bank. Bank 2 wins 2 to 1 although its FID is
    // higher, so the arc count goes before the FID.
    const Case cases[] = {
        {"one arc each: the lower FID",
         {{{1, "LINESTRING(0 0,100 0)"}, {2, "LINESTRING(0 10,100 10)"}}},
         "1"},
        {"a stub cuts the upper bank in two: the upper bank",
         {{{1, "LINESTRING(0 0,100 0)"}, {2, "LINESTRING(0 10,100 10)"}, {3, "LINESTRING(50 10,50 1000)"}}},
         "2"},
        {"one arc each in two layers: the lower layer",
         {{{1, "LINESTRING(0 0,100 0)"}}, {{2, "LINESTRING(0 10,100 10)"}}},
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        DoublePolylineEntityRun op;
        op.configure();
        for (std::size_t l = 0; l < c.layers.size(); ++l) {
            std::vector<TextRow> rows;
            for (const auto& row : c.layers[l])
                rows.push_back({row.second, {std::to_string(row.first)}});
            op->addSourceLayer(textLayer("banks" + std::to_string(l), Vel::Geometries::GeometryType_LineString,
                                         {"NAME"}, rows));
        }
        DataStore* areas = lines("areas", Vel::Geometries::GeometryType_Polygon);
        ASSERT_TRUE(op.run(areas)) << Vel::StoreCore::LastError::text();
        // A single name also means a single area: the stub adds none of its own.
        EXPECT_EQ(namesOf(areas), (std::multiset<std::string>{c.owner}));
        EXPECT_EQ(firstInvalidGeometry(areas), "");
    }
}

// The ring encloses 100 by 50 but has no open end to link, and its long sides are 50 apart, beyond
// the 15 of configure. The run succeeds with an empty result.
TEST_F(DoublePolylineAreasTest, ARingWithoutLinkIsNoEntity)
{
    DoublePolylineEntityRun op;
    op.configure();
    op->addSourceLayer(textLayer("banks", Vel::Geometries::GeometryType_LineString, {"NAME"},
                                 {{"LINESTRING(0 0,100 0,100 50,0 50,0 0)", {"ring"}}}));
    DataStore* areas = lines("areas", Vel::Geometries::GeometryType_Polygon);
    ASSERT_TRUE(op.run(areas)) << Vel::StoreCore::LastError::text();
    EXPECT_TRUE(namesOf(areas).empty());
}

TEST_F(DoublePolylineAreasTest, ThePathFormPutsEveryShapefileInPlaceOrNone)
{
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    {
        // The inner scope ends the operation, and releaseAll follows, before the outputs are read
        // from outside.
        DoublePolylineEntityRun op;
        op.configure();
        op->addSourceLayer(textLayer("banks", Vel::Geometries::GeometryType_LineString, {"NAME"},
                                     {{"LINESTRING(0 0,100 0)", {"a"}}, {"LINESTRING(0 10,100 10)", {"b"}}}));
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process());
        const std::vector<std::string> results = {out + "/streets.shp"};
        const std::vector<std::string> errors = {out + "/street_errors.shp"};
        // These lists hold bare pointers, so the path strings behind them have to live until the
        // export returns.
        StoreCoreVectorT<const char*> resultPaths = pathListOf(results);
        StoreCoreVectorT<const char*> errorPaths = pathListOf(errors);
        ASSERT_TRUE(op->exportResultData(resultPaths, errorPaths)) << Vel::StoreCore::LastError::text();
    }
    releaseAll();
    EXPECT_EQ(shapefilesIn(out), (std::vector<std::string>{"street_errors.shp", "streets.shp"}));
    EXPECT_EQ(ogrFeatureCount(out + "/streets.shp", "streets"), 1);
    // The error shapefile is created even when no feature failed.
    EXPECT_EQ(ogrFeatureCount(out + "/street_errors.shp", "street_errors"), 0);

    // Fewer error than result paths: nothing is created and the earlier
    // outputs stay as they were.
    const auto before = folderBytes(out);
    DoublePolylineEntityRun op;
    op.configure();
    for (const char* name : {"left", "right"})
        op->addSourceLayer(textLayer(name, Vel::Geometries::GeometryType_LineString, {"NAME"},
                                     {{"LINESTRING(0 0,100 0)", {"a"}}, {"LINESTRING(0 10,100 10)", {"b"}}}));
    ASSERT_TRUE(op->buildTopology());
    ASSERT_TRUE(op->process());
    // The first path names a file that already exists. An export that wrote result by result would
    // replace streets.shp before noticing the missing error path.
    const std::vector<std::string> results = {out + "/streets.shp", out + "/more.shp"};
    const std::vector<std::string> errors = {out + "/street_errors.shp"};
    StoreCoreVectorT<const char*> resultPaths = pathListOf(results);
    StoreCoreVectorT<const char*> errorPaths = pathListOf(errors);
    EXPECT_FALSE(op->exportResultData(resultPaths, errorPaths));
    // Comparing the whole folder catches a new more.shp as well as changed bytes in the earlier
    // outputs.
    EXPECT_EQ(folderBytes(out), before);
}

} // namespace
