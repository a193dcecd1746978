/*
 * Runs the line-orienting operation on small layers with hand-computed answers and reads the
 * results back as WKT text. The fixture builds line and height layers from text, op() wires one
 * source, one reference layer and one result with shared defaults, and written() turns a result
 * into sorted records that the tests compare. Height points drive the ordering of the two parts of
 * a double line and the height difference of a single line, while polygon reference layers drive
 * the river tests. Settings changed after op() override its defaults and must be in place before
 * process() or processByBuffer() is called.
 */
#include <RefineOps/LineOrient/DataLineOrientedRefPoint.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataLineOrientedRefPoint;

namespace {

// The operation comes from create() and has to go back through destroy(), so a plain delete does
// not fit. Holding it in a unique_ptr also releases it when a failing ASSERT returns early from a
// test.
struct LineOrientOpDeleter {
    void operator()(DataLineOrientedRefPoint* op) const { DataLineOrientedRefPoint::destroy(op); }
};
using LineOrientOpPtr = std::unique_ptr<DataLineOrientedRefPoint, LineOrientOpDeleter>;

// The two parts of the test double line, 10 apart.
const char* const kLineOrientA = "0 0, 25 0, 50 0, 75 0, 100 0";
// Both parts run in the +x direction, so the left side of each is +y. B lies to the left of A, and
// the outer sides of the pair are y below 0 and y above 10.
const char* const kLineOrientB = "0 10, 25 10, 50 10, 75 10, 100 10";

// A written line: its NAME and its parts as canonical WKT.
struct LineOrientWritten {
    std::string name;
    // Kept in stored order and not sorted, because the order of the parts is what most double-line
    // checks are about.
    std::vector<std::string> parts;
    // Text of the DIFF field. It stays empty when the layer has no such field or the feature holds
    // no value for it.
    std::string difference;
};

class DataLineOrientedRefPointTest : public RefineOpsFolderTest {
public:
    DataLineOrientedRefPointTest() : RefineOpsFolderTest("vel-line-orient") {}

    // Sends the coordinates through the same parser and printer as the written geometries, so
    // expected and actual texts can be compared without depending on how numbers are formatted.
    static std::string part(const std::string& coordinates)
    {
        return wktOf(wkt("LINESTRING (" + coordinates + ")").get());
    }

    // Each row is a NAME followed by a WKT text. TextRow wants the geometry first, so the pair is
    // turned round while copying. The type has to suit the shapes: tests with plain line strings
    // pass GeometryType_LineString where the layer type matters.
    DataStore* lines(const std::string& name, const std::vector<std::pair<std::string, std::string>>& rows,
                     Geometries::GeometryType type = Geometries::GeometryType_MultiLineString)
    {
        std::vector<TextRow> text;
        for (const auto& row : rows)
            text.push_back({row.second, {row.first}});
        return textLayer(name, type, {"NAME"}, text);
    }

    // Reference points with their HEIGHT texts.
    DataStore* heights(const std::string& name, const std::vector<std::pair<std::string, std::string>>& points)
    {
        std::vector<TextRow> rows;
        for (const auto& p : points)
            rows.push_back({"POINT (" + p.first + ")", {p.second}});
        return textLayer(name, Geometries::GeometryType_Point, {"HEIGHT"}, rows);
    }

    // Reads the whole layer into records sorted by NAME, so tests can index them without relying
    // on the order in which features were written. The read cursor is reset before and after,
    // which leaves the store ready for another pass.
    static std::vector<LineOrientWritten> written(DataStore* store)
    {
        std::vector<LineOrientWritten> out;
        // An index below zero means the layer lacks the field. Most results here have no DIFF, and
        // the loop below then leaves that text empty.
        const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
        const int diff = store->GetFeatureSchema()->GetFieldIndex("DIFF");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            LineOrientWritten w;
            // Pairs each field index with the string it fills, so both fields go through the same
            // three guards: the field exists in the schema, the feature has a value for it, and
            // its text is not null.
            for (const auto& field : {std::make_pair(name, &w.name), std::make_pair(diff, &w.difference)})
                if (field.first >= 0 && feature->Attributemap().find(field.first)) {
                    const char* text = feature->Attributemap().at(field.first).toString();
                    *field.second = text != nullptr ? text : "";
                }
            for (const Geometries::LineString* line : linePartsOf(feature->GetGeometry()))
                w.parts.push_back(wktOf(line));
            out.push_back(w);
            // A feature returned by GetNextFeature() belongs to the caller. It is destroyed after
            // its texts and WKT have been copied into the record.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(out.begin(), out.end(),
                  [](const LineOrientWritten& a, const LineOrientWritten& b) { return a.name < b.name; });
        return out;
    }

    // The distance of 20 reaches every point that the height tests place beside a part. Tests that
    // need a tighter zone call setBufferDistance() again on the returned operation, before
    // processing.
    LineOrientOpPtr op(DataStore* source, DataStore* restrict, DataStore* result)
    {
        LineOrientOpPtr o(DataLineOrientedRefPoint::create());
        o->addSourceDataStore(source);
        o->addRestrictDataStore(restrict);
        o->addOutputDataStore(result);
        o->setHeightField("HEIGHT");
        o->setBufferDistance(20);
        return o;
    }
};

// Double lines ordered by the heights beside their parts.
TEST_F(DataLineOrientedRefPointTest, DoubleLinesAreOrderedByTheHeightsBesideThem)
{
    struct Row {
        const char* what;
        // Coordinates and height of each reference point. A lies at y 0 and B at y 10, so "50 -5"
        // is 5 outside A and "50 15" is 5 outside B.
        std::vector<std::pair<std::string, std::string>> points;
        bool outputOrder;
        // True when B is expected to be stored before A in the result.
        bool swapped;
    };
    // In the first row A has 100 beside it and B has 120, so with output order true B moves to the
    // front. With output order false the comparison turns round: 120 beside A and 100 beside B
    // also puts B first. A tie, or a part without a height of its own, leaves the stored order
    // alone.
    const Row rows[] = {
        {"the higher second part comes first", {{"50 -5", "100"}, {"50 15", "120"}}, true, true},
        {"equal heights keep the order", {{"50 -5", "100"}, {"50 15", "100"}}, true, false},
        {"the higher first part stays first", {{"50 -5", "130"}, {"50 15", "120"}}, true, false},
        {"output order false puts the lower first", {{"50 -5", "120"}, {"50 15", "100"}}, false, true},
        {"one point in the search area", {{"50 -5", "100"}}, true, false},
        {"points beside one part only", {{"30 -5", "100"}, {"70 -5", "130"}}, true, false},
        // A's neighbours are 200 near its start and 100 at its middle: the
        // middle one decides (the mean, 150, would tie with B).
        {"of two neighbours the one nearer the middle", {{"10 -5", "200"}, {"50 -5", "100"}, {"50 15", "150"}}, true,
         true},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The running number keeps layer names and result files apart, since all rows share one
        // test folder.
        const std::string tag = std::to_string(run++);
        // A is stored first in every row, so an unchanged order reads A, B and a swap reads B, A.
        DataStore* source = lines("s" + tag, {{"d", std::string("MULTILINESTRING ((") + kLineOrientA + "), ("
                                                      + kLineOrientB + "))"}});
        DataStore* points = heights("h" + tag, row.points);
        DataStore* result = emptyLike(source, m_data + "/r" + tag + ".shp");
        ASSERT_TRUE(source && points && result);
        LineOrientOpPtr o = op(source, points, result);
        o->setOutPutOrder(row.outputOrder);
        ASSERT_TRUE(o->process()) << LastError::text();
        const std::vector<LineOrientWritten> out = written(result);
        ASSERT_EQ(out.size(), 1u);
        const std::vector<std::string> expected = row.swapped
                                                      ? std::vector<std::string>{part(kLineOrientB), part(kLineOrientA)}
                                                      : std::vector<std::string>{part(kLineOrientA), part(kLineOrientB)};
        EXPECT_EQ(out[0].parts, expected);
        EXPECT_EQ(out[0].name, "d");
    }
}

// Single lines get the height difference across them (0 for a closed
// line); mode style 3 orders double lines and makes the field without a
// difference; mode style 0 answers false and writes nothing; a reference
// layer without the height field copies the lines through unchanged and
// gains no field; point sources are dropped.
TEST_F(DataLineOrientedRefPointTest, SingleLineDifferencesAndModeStyles)
{
    // Sorted by NAME the results come back as closed, double, open, which is what the indices 0, 1
    // and 2 below rely on.
    DataStore* source = lines("single", {{"open", "LINESTRING (0 0, 50 0, 100 0)"},
                                         {"closed", "LINESTRING (0 0, 100 0, 100 -20, 0 0)"},
                                         {"double", std::string("MULTILINESTRING ((") + kLineOrientA + "), ("
                                                        + kLineOrientB + "))"}});
    // For the open line along y 0 the left side holds 120 and 125 and the right side 100 twice.
    // For the double line, the points outside A are 100 and the one outside B is 125, so B is the
    // higher part.
    DataStore* points = heights("h", {{"30 5", "120"}, {"70 -5", "100"}, {"50 -8", "100"}, {"50 15", "125"}});
    ASSERT_TRUE(source && points);

    DataStore* singleOut = emptyLike(source, m_data + "/singleOut.shp");
    LineOrientOpPtr single = op(source, points, singleOut);
    single->setModeStyle(2);
    single->setOutputHeightField("DIFF");
    ASSERT_TRUE(single->process()) << LastError::text();
    // Read through the operation's own output list and not through singleOut, so the check follows
    // the store the operation holds after adding the DIFF field.
    std::vector<LineOrientWritten> out = written(single->getOutputDataStores()[0]);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "closed");
    // atof gives 0 for an empty text too, so this accepts a written zero as well as a field left
    // without a value.
    EXPECT_EQ(std::atof(out[0].difference.c_str()), 0.0);
    EXPECT_EQ(out[1].name, "double");
    EXPECT_EQ(std::atof(out[1].difference.c_str()), 0.0);
    EXPECT_EQ(out[2].name, "open");
    // Left of the open line 120 and 125, right of it 100 twice.
    EXPECT_DOUBLE_EQ(std::atof(out[2].difference.c_str()), 22.5);

    DataStore* bothOut = emptyLike(source, m_data + "/bothOut.shp");
    LineOrientOpPtr both = op(source, points, bothOut);
    both->setModeStyle(3);
    both->setOutputHeightField("DIFF");
    ASSERT_TRUE(both->process()) << LastError::text();
    DataStore* made = both->getOutputDataStores()[0];
    // The field has to exist even though mode style 3 fills in no difference; the loop further
    // down checks that its texts are empty.
    EXPECT_GE(made->GetFeatureSchema()->GetFieldIndex("DIFF"), 0);
    out = written(made);
    ASSERT_EQ(out.size(), 3u);
    // Index 1 is the double line. B comes first because the height outside it is 125 against 100
    // outside A.
    EXPECT_EQ(out[1].parts, (std::vector<std::string>{part(kLineOrientB), part(kLineOrientA)}));
    for (const LineOrientWritten& w : out)
        EXPECT_EQ(w.difference, "") << w.name;

    DataStore* noneOut = emptyLike(source, m_data + "/noneOut.shp");
    LineOrientOpPtr none = op(source, points, noneOut);
    none->setModeStyle(0);
    EXPECT_FALSE(none->process());
    EXPECT_EQ(noneOut->GetFeatureCount(true), 0);

    // The point lies well within reach of A, so what stops the ordering is the missing HEIGHT
    // field and not the distance.
    DataStore* unnamed = textLayer("unnamed", Geometries::GeometryType_Point, {"OTHER"}, {{"POINT (50 -5)", {"1"}}});
    DataStore* copyOut = emptyLike(source, m_data + "/copyOut.shp");
    LineOrientOpPtr copy = op(source, unnamed, copyOut);
    ASSERT_TRUE(copy->process()) << LastError::text();
    EXPECT_EQ(contentOf(copyOut).geometries, contentOf(source).geometries);
    // Looking for the field must not add it to the reference layer either.
    EXPECT_LT(unnamed->GetFeatureSchema()->GetFieldIndex("HEIGHT"), 0);

    // A layer of the wrong geometry type is no error: process() still succeeds and the result
    // simply stays empty.
    DataStore* pointSource = heights("pointSource", {{"1 1", "5"}});
    DataStore* pointOut = emptyLike(pointSource, m_data + "/pointOut.shp");
    LineOrientOpPtr pointsDropped = op(pointSource, points, pointOut);
    ASSERT_TRUE(pointsDropped->process()) << LastError::text();
    EXPECT_EQ(pointOut->GetFeatureCount(true), 0);
}

// The buffer method: each part's own buffer search gives the mean height
// that orders a double line; a single line gets the mean height around it,
// and a part without references leaves the order as it was.
TEST_F(DataLineOrientedRefPointTest, TheBufferMethodUsesTheMeansAroundEachPart)
{
    DataStore* source = lines("s", {{"double", std::string("MULTILINESTRING ((") + kLineOrientA + "), ("
                                                   + kLineOrientB + "))"},
                                    {"single", "LINESTRING (0 100, 100 100)"}});
    // Each point lies 3 from the part it is meant for. A finds 100, B finds 120 and 130 with a
    // mean of 125, and the single line at y 100 finds 40 and 60 with a mean of 50.
    DataStore* points = heights("h", {{"50 -3", "100"}, {"50 13", "120"}, {"60 13", "130"}, {"50 103", "40"},
                                      {"60 97", "60"}});
    DataStore* ordered = emptyLike(source, m_data + "/ordered.shp");
    DataStore* means = emptyLike(source, m_data + "/means.shp");
    ASSERT_TRUE(source && points && ordered && means);
    LineOrientOpPtr order = op(source, points, ordered);
    // Replaces the 20 set by op(). At 20 both parts of the double line would find all three points
    // near them, 13 being the farthest, and their means would be equal.
    order->setBufferDistance(4);
    ASSERT_TRUE(order->processByBuffer()) << LastError::text();
    std::vector<LineOrientWritten> out = written(ordered);
    ASSERT_EQ(out.size(), 2u);
    // B's mean of 125 beats A's 100. The output order is not set here, so this also pins the
    // default of putting the higher part first.
    EXPECT_EQ(out[0].parts, (std::vector<std::string>{part(kLineOrientB), part(kLineOrientA)}));

    LineOrientOpPtr single = op(source, points, means);
    single->setBufferDistance(4);
    single->setModeStyle(2);
    single->setOutputHeightField("DIFF");
    ASSERT_TRUE(single->processByBuffer()) << LastError::text();
    out = written(single->getOutputDataStores()[0]);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::atof(out[0].difference.c_str()), 0.0);
    // On a single line this method writes the mean of 40 and 60, not a left minus right
    // difference.
    EXPECT_DOUBLE_EQ(std::atof(out[1].difference.c_str()), 50.0);
}

// The river method around one polygon (0 0 to 100 50, zone 5 wide): which
// candidates it takes in which mode, the share of a part that must lie in
// the zone, and single lines reversed so that the polygon lies on their
// left.
TEST_F(DataLineOrientedRefPointTest, RiverPolygonsOrientTheLinesAlongThem)
{
    const std::string polygonWkt = "POLYGON ((0 0, 100 0, 100 50, 0 50, 0 0))";
    // One line feature with its settings: multi picks the geometry type of the source layer, the
    // next two flags go to the operation's mode setters, and expected lists the parts in the order
    // and direction they should be written.
    struct Row {
        const char* what;
        const char* line;
        bool multi;
        bool useDouble;
        bool singleMulti;
        std::vector<std::string> expected;
    };
    // A line running +x at y 53 has the polygon below it, on its right, and is reversed. For the
    // share, the part from y 53 to 63 has 2 of its 10 units inside the zone that ends at y 55,
    // exactly 20 %, while the one from y 52 to 62 has 3 of 10. The far part at 300 300 lies
    // outside the zone and serves as the partner that shows whether the order changed.
    const Row rows[] = {
        {"double-line mode passes a single line over", "LINESTRING (0 53, 100 53)", false, true, false,
         {part("0 53, 100 53")}},
        {"the polygon on the right: reversed", "LINESTRING (0 53, 100 53)", false, false, false,
         {part("100 53, 0 53")}},
        {"the polygon on the left: kept", "LINESTRING (100 53, 0 53)", false, false, false, {part("100 53, 0 53")}},
        {"inside the zone the far boundary decides", "LINESTRING (0 45, 100 45)", false, false, false,
         {part("100 45, 0 45")}},
        {"single-line-mode-multi passes a line string over", "LINESTRING (0 53, 100 53)", false, false, true,
         {part("0 53, 100 53")}},
        {"single-line-mode-multi orients a multi line", "MULTILINESTRING ((0 53, 100 53), (300 300, 320 300))", true,
         false, true, {part("100 53, 0 53"), part("300 300, 320 300")}},
        {"exactly 20 % in the zone does not qualify", "MULTILINESTRING ((50 53, 50 63), (300 300, 320 300))", true,
         true, false, {part("50 53, 50 63"), part("300 300, 320 300")}},
        {"30 % in the zone qualifies and goes last", "MULTILINESTRING ((50 52, 50 62), (300 300, 320 300))", true, true,
         false, {part("300 300, 320 300"), part("50 52, 50 62")}},
        {"of two parts inside the farther from the boundary goes last",
         "MULTILINESTRING ((10 20, 40 20), (10 48, 40 48))", true, true, false,
         {part("10 48, 40 48"), part("10 20, 40 20")}},
    };
    // This layer has no HEIGHT field although op() names one. With polygons as references the
    // lines are still oriented, unlike the point layer above that lacked the field.
    DataStore* river = textLayer("river", Geometries::GeometryType_Polygon, {"NAME"}, {{polygonWkt, {"r"}}});
    ASSERT_TRUE(river);
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string tag = std::to_string(run++);
        DataStore* source = lines("s" + tag, {{"l", row.line}},
                                  row.multi ? Geometries::GeometryType_MultiLineString
                                            : Geometries::GeometryType_LineString);
        DataStore* result = emptyLike(source, m_data + "/r" + tag + ".shp");
        ASSERT_TRUE(source && result);
        LineOrientOpPtr o = op(source, river, result);
        o->setBufferDistance(5);
        o->setUseDoubleLineMode(row.useDouble);
        o->setSingleLineModeMulti(row.singleMulti);
        ASSERT_TRUE(o->process()) << LastError::text();
        const std::vector<LineOrientWritten> out = written(result);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].parts, row.expected);
        EXPECT_EQ(out[0].name, "l");
    }
}

// A line in the zones of two polygons is handled by the larger one only,
// whatever their reading order; the features of three sources land once
// each in two results, the third source's in the last.
TEST_F(DataLineOrientedRefPointTest, RiverPolygonsLargerFirstAndEveryFeatureOnce)
{
    // The small polygon of area 1000 is read first and the large one of area 5000 second, so
    // handling them in reading order would give a different result for a0.
    DataStore* rivers = textLayer("rivers", Geometries::GeometryType_Polygon, {"NAME"},
                                  {{"POLYGON ((0 60, 100 60, 100 70, 0 70, 0 60))", {"small"}},
                                   {"POLYGON ((0 0, 100 0, 100 50, 0 50, 0 0))", {"large"}}});
    // Inside both zones: the large one's far boundary is above it, the
    // small one's below it.
    DataStore* a = lines("a", {{"a0", "LINESTRING (0 55, 100 55)"}, {"a1", "LINESTRING (500 500, 600 500)"}},
                         Geometries::GeometryType_LineString);
    DataStore* b = lines("b", {{"b0", "LINESTRING (500 600, 600 600)"}}, Geometries::GeometryType_LineString);
    // c0 is 3 from the large polygon and 7 from the small one, beyond the distance of 6. It runs
    // in -x with the polygon on its left, so it is handled without needing a reversal.
    DataStore* c = lines("c", {{"c0", "LINESTRING (100 53, 0 53)"}}, Geometries::GeometryType_LineString);
    ASSERT_TRUE(rivers && a && b && c);
    DataStore* first = emptyLike(a, m_data + "/first.shp");
    DataStore* last = emptyLike(a, m_data + "/last.shp");
    // Three sources meet two results: a is paired with first, b with last, and c has no result of
    // its own, so its features go to the last one.
    LineOrientOpPtr o = op(a, rivers, first);
    o->addSourceDataStore(b);
    o->addSourceDataStore(c);
    o->addOutputDataStore(last);
    o->setBufferDistance(6);
    o->setUseDoubleLineMode(false);
    ASSERT_TRUE(o->process()) << LastError::text();
    const std::vector<LineOrientWritten> one = written(first);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].name, "a0");
    // a0 is 5 from both polygons. The large one is on its right and asks for a reversal, the small
    // one is on its left and asks for none. Handling by the small one alone, or by both in turn,
    // would leave it running from 0 to 100.
    EXPECT_EQ(one[0].parts, (std::vector<std::string>{part("100 55, 0 55")}));
    EXPECT_EQ(one[1].name, "a1");
    const std::vector<LineOrientWritten> two = written(last);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].name, "b0");
    EXPECT_EQ(two[1].name, "c0");

    // One result for two sources takes the unhandled features of both.
    DataStore* single = emptyLike(a, m_data + "/single.shp");
    // Double-line mode passes plain line strings over, so all three features are unhandled here
    // and have to arrive by the copying of the rest.
    LineOrientOpPtr merged = op(a, rivers, single);
    merged->addSourceDataStore(b);
    merged->setBufferDistance(6);
    merged->setUseDoubleLineMode(true);
    ASSERT_TRUE(merged->process()) << LastError::text();
    const std::vector<LineOrientWritten> all = written(single);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "a0");
    EXPECT_EQ(all[1].name, "a1");
    EXPECT_EQ(all[2].name, "b0");
}

} // namespace
