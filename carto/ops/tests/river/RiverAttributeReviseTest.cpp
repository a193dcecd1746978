/*
 * Checks how river lines lying in river polygons get a new code, taken from the polygon, from a
 * neighbouring line or from a fallback value. A table row gives lines, polygons, the passes to
 * make and the code text that selects the lines to revise. reviseRun builds the layers, sets up
 * the operator, calls reviseProcess and then outPutResult, and returns the written features as
 * sorted text of code and bounding box. A last test works on a shapefile and checks an arc shared
 * by two lines.
 */
#include "RiverOpsTestSupport.h"

#include <CartoOps/river/RiverAttributeRevise.h>

#include <Geometries/Envelope.h>

#include <cmath>
#include <sstream>
#include <type_traits>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RiverAttributeRevise;

static_assert(!std::is_copy_constructible<RiverAttributeRevise>::value, "the topology builder has one owner");

// Serves the polygon rows as well as the lines, since both layers have the same fields.
struct ReviseLine {
    std::string wkt;
    std::string code;
};

// One call of addRiverPolygonCodeValues: a polygon code to handle and whether its polygons are
// treated as swag. The order of passes counts, as an arc reached by two passes ends with the code
// of the later one.
struct RevisePass {
    std::string code;
    bool swag;
};

struct ReviseCase {
    const char* what;
    std::vector<ReviseLine> lines;
    std::vector<ReviseLine> polygons;
    std::vector<RevisePass> passes;
    // Selects the lines to revise by part of their code rather than the whole: "s" picks s1 to s4,
    // and "it's" picks "it's a" but not "its b".
    std::string revised;
    std::vector<std::string> excluded;
    // Added to the codes of revised arcs, whether resolved or not. With "_r" an arc taking its
    // neighbour's code M is written as "M_r", while the neighbour itself stays "M".
    std::string append;
    // Length to which a code is cut before the append text is added: 4 turns 210101 into 2101 and
    // then 2101_r. The rows with 0 get the code at full length.
    int polygonLength;
    // "code|minX minY maxX maxY" of every written feature, sorted.
    std::vector<std::string> expected;
};

class RiverAttributeReviseTest : public RiverOpsTest {
protected:
    // FEA_UID, CODE (String 16), GEOMETRY.
    DataStore* reviseLayer(const std::string& name, Geometries::GeometryType type, const std::vector<ReviseLine>& rows)
    {
        // The field order fixes CODE at index 1, which the inserts below and reviseRecords both
        // rely on.
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("CODE", "", DataType_String, 16, 0, ""), true);
        schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // here and the null is handed back by hand.
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        // Index updating is switched off for the inserts and on again before the layer is handed
        // out.
        store->SetUpdateSpatialIndex(false);
        for (const ReviseLine& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(row.code.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(row.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << row.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    static std::vector<std::string> reviseRecords(DataStore* store)
    {
        std::vector<std::string> records;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& values = feature->Attributemap();
            std::ostringstream text;
            // A code that is absent or null is written as empty text, so an uncoded line reads
            // "|-10 0 0 0".
            text << (values.find(1) && values.at(1).toString() != nullptr ? values.at(1).toString() : "") << "|";
            if (feature->GetGeometry() != nullptr) {
                // The box identifies an arc by its place and ignores the direction in which it was
                // written. Rounding lets the text be compared exactly.
                const Geometries::Envelope box = feature->GetGeometry()->getEnvelope();
                text << std::lround(box.getMinX()) << " " << std::lround(box.getMinY()) << " "
                     << std::lround(box.getMaxX()) << " " << std::lround(box.getMaxY());
            }
            records.push_back(text.str());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(records.begin(), records.end());
        return records;
    }

    std::vector<std::string> reviseRun(const ReviseCase& row, const std::string& tag)
    {
        // The result has the same fields as the inputs and starts without rows.
        DataStore* lines = reviseLayer("rarLines" + tag, Geometries::GeometryType_LineString, row.lines);
        DataStore* polygons = reviseLayer("rarPolygons" + tag, Geometries::GeometryType_Polygon, row.polygons);
        DataStore* result = reviseLayer("rarResult" + tag, Geometries::GeometryType_LineString, {});
        // The empty answer cannot pass for a good one, because all the rows expect at least one
        // record.
        if (lines == nullptr || polygons == nullptr || result == nullptr)
            return {};
        RiverAttributeRevise* op = RiverAttributeRevise::create();
        op->setRiverLineLayer(lines);
        op->setRiverPolygonLayer(polygons);
        op->setRevisedRiverLineLayer(result);
        op->setRivLineCodeFieldName("CODE");
        op->setRivPolygonCodeFieldName("CODE");
        op->setRivPolygonCodeFieldLength(row.polygonLength);
        op->setRivLineCodeRevisedValue(row.revised.c_str());
        for (const RevisePass& pass : row.passes)
            op->addRiverPolygonCodeValues(pass.code.c_str(), pass.swag);
        for (const std::string& code : row.excluded)
            op->addExcludeRiverLineCodeValues(code.c_str());
        op->setApendContent(row.append.c_str());
        op->setRiverLineBuffer(0.5);
        // The codes are worked out first and written second; outPutResult must follow
        // reviseProcess, and the result is read only after both.
        op->reviseProcess();
        EXPECT_TRUE(op->outPutResult()) << row.what;
        RiverAttributeRevise::destroy(op);
        EXPECT_EQ(op, nullptr);
        return reviseRecords(result);
    }
};

// Covers x from 2 to 18. Of two arcs 0 to 10 and 10 to 20, each has its inner end at 10 inside the
// box and its outer end at 0 or 20 outside, which makes both of them border arcs.
const char* const kRarBox = "POLYGON((2 -2,18 -2,18 2,2 2,2 -2))";

TEST_F(RiverAttributeReviseTest, ArcsTakePolygonNeighbourOrSwagCodes)
{
    // With false the polygon's own code is the fallback; with true it is not used, and undecided
    // arcs end as 210101.
    const std::vector<RevisePass> main{{"7101", false}};
    const std::vector<RevisePass> swag{{"8101", true}};
    // Swag: P1 and P2 decided at their starts (C2, C1), P3 undecided, P4
    // decided at its end (C2).
    const std::vector<ReviseLine> swagLines{{"LINESTRING(0 0,10 0)", "s1"},   {"LINESTRING(0 5,10 5)", "s2"},
                                           {"LINESTRING(10 0,10 5)", "s3"},  {"LINESTRING(10 5,20 5)", "s4"},
                                           {"LINESTRING(-10 0,0 0)", "C2"},  {"LINESTRING(-10 5,0 5)", "C1"},
                                           {"LINESTRING(20 5,30 5)", "C2"}};
    // Holds the inner nodes (10, 0) and (10, 5), while the ends at x 0 and x 20, where the coded
    // neighbours join, lie outside.
    const std::vector<ReviseLine> swagPolygon{{"POLYGON((1 -2,19 -2,19 7,1 7,1 -2))", "8101"}};
    // Keeps s1 to s4 and, of the neighbours, just the C2 line from 20 to 30. The start decisions
    // of s1 and s2 disappear, while s4 is still decided at its end, so no code is shared by both
    // kinds and the other three arcs stay unresolved.
    std::vector<ReviseLine> undecidedLines(swagLines.begin(), swagLines.begin() + 4);
    undecidedLines.push_back(swagLines[6]);
    // The length rule compares an arc with the neighbour it continues in a straight line. An arc
    // of 10 after a K of length 1 exceeds 3 and takes 7101; after a K of length 5 it stays below
    // 15 and takes K. In the swag row the start decisions are C2 and C1 and the only end decision
    // is C2, so the undecided s3 gets C2 although C1 is smaller. In the first row one arc alone is
    // a candidate, and it takes 7101 even though A and B meet its ends.
    const std::vector<ReviseCase> cases{
        {"one candidate takes the polygon code whatever its ends",
         {{"LINESTRING(-10 0,0 0)", "A"}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "B"}},
         {{"POLYGON((2 -2,8 -2,8 2,2 2,2 -2))", "7101"}}, main, "s", {}, "", 0,
         {"7101|0 0 10 0", "A|-10 0 0 0", "B|10 0 20 0"}},
        {"dangling arcs inside take the polygon code",
         {{"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"}, {"LINESTRING(10 0,10 10)", "C"}},
         {{"POLYGON((-2 -2,22 -2,22 2,-2 2,-2 -2))", "7101"}}, main, "s", {}, "", 0,
         {"7101|0 0 10 0", "7101|10 0 20 0", "C|10 0 10 10"}},
        {"border arcs take the outside neighbours' codes",
         {{"LINESTRING(-10 0,0 0)", "K"}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"},
          {"LINESTRING(20 0,30 0)", "M"}},
         {{kRarBox, "7101"}}, main, "s", {}, "", 0,
         {"K|-10 0 0 0", "K|0 0 10 0", "M|10 0 20 0", "M|20 0 30 0"}},
        {"a neighbour still carrying the revised value gives the polygon code",
         {{"LINESTRING(-10 0,0 0)", "s"}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"},
          {"LINESTRING(20 0,30 0)", "M"}},
         {{kRarBox, "7101"}}, main, "s", {}, "", 0,
         {"7101|0 0 10 0", "M|10 0 20 0", "M|20 0 30 0", "s|-10 0 0 0"}},
        {"an excluded neighbour code gives the polygon code",
         {{"LINESTRING(-10 0,0 0)", "X1"}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"},
          {"LINESTRING(20 0,30 0)", "M"}},
         {{kRarBox, "7101"}}, main, "s", {"X1"}, "", 0,
         {"7101|0 0 10 0", "M|10 0 20 0", "M|20 0 30 0", "X1|-10 0 0 0"}},
        {"straight on and over three times the neighbour's length gives the polygon code",
         {{"LINESTRING(-1 0,0 0)", "K"}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"},
          {"LINESTRING(10 0,10 10)", "T"}},
         {{kRarBox, "7101"}}, main, "s", {}, "", 0,
         {"7101|0 0 10 0", "7101|10 0 20 0", "K|-1 0 0 0", "T|10 0 10 10"}},
        {"straight on but not three times the neighbour's length keeps the neighbour's code",
         {{"LINESTRING(-5 0,0 0)", "K"}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"},
          {"LINESTRING(10 0,10 10)", "T"}},
         {{kRarBox, "7101"}}, main, "s", {}, "", 0,
         {"7101|10 0 20 0", "K|-5 0 0 0", "K|0 0 10 0", "T|10 0 10 10"}},
        {"an empty neighbour code is written unresolved with the append text",
         {{"LINESTRING(-10 0,0 0)", ""}, {"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "s2"},
          {"LINESTRING(20 0,30 0)", "M"}},
         {{kRarBox, "7101"}}, main, "s", {}, "_r", 0,
         {"210101_r|0 0 10 0", "M_r|10 0 20 0", "M|20 0 30 0", "|-10 0 0 0"}},
        {"a 999999 polygon is written unresolved with the append text",
         {{"LINESTRING(0 0,10 0)", "s1"}}, {{kRarBox, "999999"}}, {{"999999", false}}, "s", {}, "_r", 0,
         {"210101_r|0 0 10 0"}},
        {"a dangling start in a swag is unresolved, cut to four before the append text",
         {{"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "K"}}, {{"POLYGON((2 -2,8 -2,8 2,2 2,2 -2))", "8101"}},
         swag, "s", {}, "_r", 4, {"2101_r|0 0 10 0", "K|10 0 20 0"}},
        {"undecided swag arcs take the smallest code shared by start and end decisions", swagLines, swagPolygon,
         swag, "s", {}, "", 0,
         {"C1|-10 5 0 5", "C1|0 5 10 5", "C2|-10 0 0 0", "C2|0 0 10 0", "C2|10 0 10 5", "C2|10 5 20 5",
          "C2|20 5 30 5"}},
        {"without start decisions undecided swag arcs are unresolved", undecidedLines, swagPolygon, swag, "s", {}, "",
         0, {"210101|0 0 10 0", "210101|0 5 10 5", "210101|10 0 10 5", "C2|10 5 20 5", "C2|20 5 30 5"}},
        {"an arc in polygons of two codes is written once, with the last pass's code",
         {{"LINESTRING(0 0,10 0)", "s1"}},
         {{"POLYGON((2 -2,8 -2,8 2,2 2,2 -2))", "7101"}, {"POLYGON((3 -3,7 -3,7 3,3 3,3 -3))", "7102"}},
         {{"7101", false}, {"7102", false}}, "s", {}, "", 0, {"7102|0 0 10 0"}},
        {"a revised value holding a quote selects exactly its lines",
         {{"LINESTRING(0 0,10 0)", "it's a"}, {"LINESTRING(0 5,10 5)", "its b"}},
         {{"POLYGON((2 -2,8 -2,8 7,2 7,2 -2))", "7101"}}, main, "it's", {}, "", 0,
         {"7101|0 0 10 0", "its b|0 5 10 5"}},
        {"no matching line gives a plain copy",
         {{"LINESTRING(0 0,10 0)", "s1"}, {"LINESTRING(10 0,20 0)", "K"}}, {{kRarBox, "7101"}}, main, "zz", {}, "_r",
         0, {"K|10 0 20 0", "s1|0 0 10 0"}},
    };
    int index = 0;
    for (const ReviseCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string tag = std::to_string(index++);
        EXPECT_EQ(reviseRun(row, tag), row.expected);
        // The index has already moved on, so 11 means the eleventh row, the one where undecided
        // swag arcs share a code. Inserting or moving rows above it changes which row is run
        // twice. The longer tag gives the second run layers of its own.
        if (index == 11) {
            EXPECT_EQ(reviseRun(row, tag + "again"), row.expected) << "a second run writes the same layer";
        }
    }
}

// A revised arc along several lines is written for each line that runs
// along it and for no other: in a shapefile, whose first line has FID 0.
TEST_F(RiverAttributeReviseTest, SharedArcWrittenForItsLinesOnly)
{
    // The two s lines both run along (0 0,10 0) and part on either side of it. The K line lies far
    // away and has FID 0, so an arc wrongly credited to FID 0 would add a record.
    const std::string path = namedShapefile("rarShared", Geometries::GeometryType_LineString,
                                            {{"LINESTRING(100 100,110 100)", 0, "K"},
                                             {"LINESTRING(-10 0,0 0,10 0,20 0)", 1, "s1"},
                                             {"LINESTRING(-10 5,0 0,10 0,20 5)", 2, "s2"}});
    DataStore* lines = openShapefile(path);
    DataStore* polygons = namedLayer("rarSharedPolygons", Geometries::GeometryType_Polygon,
                                     {{"POLYGON((2 -2,8 -2,8 2,2 2,2 -2))", 0, "7101"}});
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(polygons, nullptr);
    // The result is set up from the line layer, and so carries its fields.
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        lines, (m_folder + "/rarSharedResult.shp").c_str(), "rarSharedResult", DatastoreType_SHP, true, false, nullptr);
    ASSERT_NE(result, nullptr);
    m_stores.push_back(result);
    RiverAttributeRevise* op = RiverAttributeRevise::create();
    op->setRiverLineLayer(lines);
    op->setRiverPolygonLayer(polygons);
    op->setRevisedRiverLineLayer(result);
    // In these layers the river code is held in NAME, the text field, on both the line and the
    // polygon side.
    op->setRivLineCodeFieldName("NAME");
    op->setRivPolygonCodeFieldName("NAME");
    op->setRivLineCodeRevisedValue("s");
    // The polygon spans 2 to 8 and meets just the shared arc, which therefore is the single
    // candidate and takes 7101.
    op->addRiverPolygonCodeValues("7101", false);
    op->setRiverLineBuffer(0.5);
    op->reviseProcess();
    EXPECT_TRUE(op->outPutResult());
    RiverAttributeRevise::destroy(op);
    // This layer was not built by reviseLayer, so the index of the code field is looked up instead
    // of being taken as 1.
    const int name = result->GetFeatureSchema()->GetFieldIndex("NAME");
    ASSERT_GE(name, 0);
    std::vector<std::string> records;
    result->ResetReading();
    while (Feature* feature = result->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        std::ostringstream text;
        text << (values.find(name) && values.at(name).toString() != nullptr ? values.at(name).toString() : "") << "|";
        if (feature->GetGeometry() != nullptr) {
            const Geometries::Envelope box = feature->GetGeometry()->getEnvelope();
            text << std::lround(box.getMinX()) << " " << std::lround(box.getMinY()) << " "
                 << std::lround(box.getMaxX()) << " " << std::lround(box.getMaxY());
        }
        records.push_back(text.str());
        Feature::DestroyFeature(feature);
    }
    result->ResetReading();
    std::sort(records.begin(), records.end());
    // Five records: the shared arc once for s1 and once for s2, the untouched K, and what remains
    // of the two lines. Those remainders keep their old codes, and each is one feature whose box
    // still spans -10 to 20, because it has a part on both sides of the arc.
    EXPECT_EQ(records, (std::vector<std::string>{"7101|0 0 10 0", "7101|0 0 10 0", "K|100 100 110 100",
                                                 "s1|-10 0 20 0", "s2|-10 0 20 5"}));
}

} // namespace
} // namespace CartoOperatorTests
