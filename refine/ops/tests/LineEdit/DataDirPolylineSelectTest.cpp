/*
 * Checks the selection on small drawings whose answer can be worked out by hand. A table of single
 * lines covers the sides, the buffer and the association types through select(), which builds,
 * runs and destroys one operation per case. The remaining tests set up the operation themselves,
 * because they need a result layer that is already filled, several line layers, absent layers or a
 * result layer that refuses its features. Layers are handed over first, then the settings, and
 * process() reports failure by its return value with the reason in LastError.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/DataDirPolylineSelect.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataDirPolylineSelect;
using Vel::StoreCore::LastError;

// Beside the line (0 0) -> (100 0): left is +y.
const char* const kDirSelectLeftSquare = "POLYGON ((40 5, 60 5, 60 25, 40 25, 40 5))";
// The mirror image of the left square: its nearest edge is also 5 from the line, but on the -y
// side.
const char* const kDirSelectRightSquare = "POLYGON ((40 -5, 60 -5, 60 -25, 40 -25, 40 -5))";
// Its lower edge lies on the line itself, so the distance is 0 and there is no side to decide,
// although the whole area is at +y.
const char* const kDirSelectTouchingSquare = "POLYGON ((40 0, 60 0, 60 20, 40 20, 40 0))";
const char* const kDirSelectCrossingSquare = "POLYGON ((40 -10, 60 -10, 60 10, 40 10, 40 -10))";

// With y values around 5.2 million, neighbouring doubles are about 1e-9 apart, so a computed
// crossing point seldom falls exactly on a slanted segment. Taken literally, that tiny offset
// would count as a side.
const char* const kDirSelectSlantRoad =
    "LINESTRING (543533.1938862714450806 5217672.2207084009423852, 543518.2793243044288829 5217660.5977924391627312)";
const char* const kDirSelectSlantBuilding =
    "POLYGON ((543528.465630465 5217673.45294418, 543532.714684553 5217668.24970404, 543518.565478971 "
    "5217656.75465111, 543514.308761135 5217661.96895843, 543528.465630465 5217673.45294418))";

class DataDirPolylineSelectTest : public RefineOpsFolderTest {
public:
    DataDirPolylineSelectTest() : RefineOpsFolderTest("refineops-dirselect") {}

    // Each polygon becomes a feature of its own, and all of them carry the layer name as their
    // NAME.
    DataStore* squares(const std::string& name, const std::vector<std::string>& polygons)
    {
        std::vector<TextRow> rows;
        for (const std::string& polygon : polygons)
            rows.push_back({polygon, {name}});
        return textLayer(name, Vel::Geometries::GeometryType_Polygon, {"NAME"}, rows);
    }

    struct Settings {
        double buffer = 10;
        int association = 1;
        unsigned char mode = 3;
    };

    // The selected lines of one run of the lines against the reference
    // layer, into a new result layer.
    std::vector<WrittenLine> select(DataStore* lines, DataStore* reference, const Settings& settings,
                                    const std::string& name)
    {
        DataStore* result = emptyLike(lines, m_data + "/" + name + ".shp");
        DataDirPolylineSelect* op = DataDirPolylineSelect::create();
        op->addLineLayer(lines);
        op->addPolygonLayer(reference);
        op->addResultLayer(result);
        op->setBufferDistance(settings.buffer);
        op->setAssociationType(settings.association);
        op->setProcessMode(settings.mode);
        EXPECT_TRUE(op->process()) << LastError::text();
        DataDirPolylineSelect::destroy(op);
        // destroy() takes the pointer by reference and clears it.
        EXPECT_EQ(op, nullptr);
        // Updating of the spatial index must be on when the run is over, whatever the run did with
        // it in between.
        EXPECT_TRUE(result->GetUpdateSpatialIndex());
        return writtenLines(result);
    }
};

// Every case has one line and expects it either whole or not at all.
TEST_F(DataDirPolylineSelectTest, APartIsSelectedOnlyByAReferenceBesideItOnAChosenSide)
{
    // In the table, association 1 asks for a reference that meets the buffer, 2 for one whose
    // interior point lies in it, and 3 and 4 for a large enough shared area. Other values match
    // nothing. The mode works like two flags: 1 for left, 2 for right, 3 for both and 0 for
    // neither.
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> references;
        double buffer;
        int association;
        unsigned char mode;
        bool selected;
    };
    const std::string line = "LINESTRING (0 0, 100 0)";
    // The left square spans y 5 to 25, so a buffer of 4 misses it and one of 10 meets it. Its area
    // is 20 * 20 = 400, of which the 10 buffer covers 20 * 5 = 100, a quarter, while the 30 buffer
    // covers all of it. Its interior point at y 15 is outside the 10 buffer and inside the 20 one.
    // Nearly every setting thus appears with a partner case that differs in one value and gives
    // the other answer.
    const std::vector<Case> cases = {
        {"mode 0 asks for no side", line, {kDirSelectLeftSquare}, 10, 1, 0, false},
        {"left, mode 1", line, {kDirSelectLeftSquare}, 10, 1, 1, true},
        {"left, mode 2", line, {kDirSelectLeftSquare}, 10, 1, 2, false},
        {"left, mode 3", line, {kDirSelectLeftSquare}, 10, 1, 3, true},
        {"right, mode 1", line, {kDirSelectRightSquare}, 10, 1, 1, false},
        {"right, mode 2", line, {kDirSelectRightSquare}, 10, 1, 2, true},
        {"right, mode 3", line, {kDirSelectRightSquare}, 10, 1, 3, true},
        {"reversed line: the left square lies on its right", "LINESTRING (100 0, 0 0)", {kDirSelectLeftSquare}, 10,
         1, 2, true},
        {"reversed line, mode 1", "LINESTRING (100 0, 0 0)", {kDirSelectLeftSquare}, 10, 1, 1, false},
        // Left of the extended first segment, right of the rising second
        // one, which is the one nearest to it.
        {"the nearest segment decides", "LINESTRING (0 0, 100 0, 100 100)",
         {"POLYGON ((105 40, 125 40, 125 60, 105 60, 105 40))"}, 10, 1, 2, true},
        {"the nearest segment decides, mode 1", "LINESTRING (0 0, 100 0, 100 100)",
         {"POLYGON ((105 40, 125 40, 125 60, 105 60, 105 40))"}, 10, 1, 1, false},
        {"a square touching the line", line, {kDirSelectTouchingSquare}, 10, 1, 3, false},
        {"a square crossing the line", line, {kDirSelectCrossingSquare}, 10, 1, 3, false},
        // A road of Liechtenstein crossing a building at a slant: the two
        // nearest points on the line are off its segment by rounding only.
        {"a slanting crossing, mode 1", kDirSelectSlantRoad, {kDirSelectSlantBuilding}, 20, 1, 1, false},
        {"a slanting crossing, mode 2", kDirSelectSlantRoad, {kDirSelectSlantBuilding}, 20, 1, 2, false},
        {"beyond the buffer", line, {kDirSelectLeftSquare}, 4, 1, 3, false},
        {"buffer 0 meets only the squares on the line", line,
         {kDirSelectLeftSquare, kDirSelectTouchingSquare, kDirSelectCrossingSquare}, 0, 1, 3, false},
        {"a touching square does not hide one beside", line, {kDirSelectTouchingSquare, kDirSelectLeftSquare}, 10, 1,
         1, true},
        // The left square's interior point (50 15) lies in a 20 buffer only.
        {"point filter, point outside", line, {kDirSelectLeftSquare}, 10, 2, 3, false},
        {"point filter, point inside", line, {kDirSelectLeftSquare}, 20, 2, 3, true},
        // A quarter of the square lies in the 10 buffer, all of it in 30.
        {"shared area below the ratio, type 3", line, {kDirSelectLeftSquare}, 10, 3, 3, false},
        {"shared area below the ratio, type 4", line, {kDirSelectLeftSquare}, 10, 4, 3, false},
        {"shared area above the ratio, type 3", line, {kDirSelectLeftSquare}, 30, 3, 3, true},
        {"shared area above the ratio, type 4", line, {kDirSelectLeftSquare}, 30, 4, 3, true},
        {"type 5 finds no neighbour", line, {kDirSelectLeftSquare}, 30, 5, 3, false},
        {"type -1 finds no neighbour", line, {kDirSelectLeftSquare}, 30, -1, 3, false},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one data folder, so each needs its own layer and file names.
        const std::string suffix = std::to_string(k++);
        DataStore* lines = lineLayer("lines" + suffix, {c.line}, 40);
        DataStore* reference = squares("squares" + suffix, c.references);
        Settings settings;
        settings.buffer = c.buffer;
        settings.association = c.association;
        settings.mode = c.mode;
        const std::vector<WrittenLine> written = select(lines, reference, settings, "selected" + suffix);
        // An ASSERT, because written[0] below would be out of range if nothing was written.
        ASSERT_EQ(written.size(), c.selected ? 1u : 0u);
        if (c.selected) {
            // The 40 given to lineLayer is the CODE of its line and must come through unchanged.
            EXPECT_EQ(written[0].code, 40);
            // The vertex order is compared too, so a line drawn westwards may not be turned round
            // to decide its side.
            EXPECT_EQ(written[0].vertices, verticesOf(c.line));
        }
    }
}

TEST_F(DataDirPolylineSelectTest, OnlyThePartBesideAReferenceIsWrittenWithTheSourceValuesUnderANewId)
{
    // The result layer holds a feature already: a part inserted under its
    // source id (0) would collide with it.
    DataStore* lines = codedLineLayer("lines", {{7, "MULTILINESTRING ((0 0, 100 0), (0 100, 100 100))"}});
    // The square is 5 from the first part at y 0 but 75 from the second at y 100, so one part of
    // the feature qualifies and the other does not.
    DataStore* reference = squares("squares", {kDirSelectLeftSquare});
    DataStore* result = emptyLike(lines, m_data + "/selected.shp");
    {
        // Put in a block of its own so that this feature is gone before the operation runs; the
        // stored copy is what counts from then on.
        Feature existing(-1, "", result->GetFeatureSchema());
        existing.AddAttribute(result->GetFeatureSchema()->GetFieldIndex("CODE"), Variant(1));
        existing.SetGeometry(wkt("LINESTRING (500 500, 600 500)").release(), true);
        ASSERT_GE(result->InsertFeature(&existing), 0);
    }
    DataDirPolylineSelect* op = DataDirPolylineSelect::create();
    op->addLineLayer(lines);
    op->addPolygonLayer(reference);
    op->addResultLayer(result);
    // The association type is not set here or in the tests below, so they also depend on the
    // default accepting a square that is 5 away with a buffer of 10.
    op->setBufferDistance(10);
    op->setProcessMode(1);
    ASSERT_TRUE(op->process()) << LastError::text();
    DataDirPolylineSelect::destroy(op);

    const StoreContent content = contentOf(result);
    // The feature that was there before plus one part; a third would mean that the far part was
    // written as well.
    ASSERT_EQ(content.geometries.size(), 2u);
    // Turns id to code around into code to id, which works because the two codes, 1 and 7, differ.
    std::map<int, int> byCode;
    for (const auto& entry : content.codes)
        byCode[entry.second] = entry.first;
    ASSERT_EQ(byCode.count(1), 1u);
    ASSERT_EQ(byCode.count(7), 1u);
    EXPECT_NE(byCode[7], byCode[1]);
    EXPECT_EQ(verticesOf(content.geometries.at(byCode[7])), verticesOf("LINESTRING (0 0, 100 0)"));
    EXPECT_EQ(verticesOf(content.geometries.at(byCode[1])), verticesOf("LINESTRING (500 500, 600 500)"));
}

TEST_F(DataDirPolylineSelectTest, EveryLineLayerIsRunAndALayerOfOtherGeometriesIsSkipped)
{
    // A point layer first: skipping it must not stop the line layers, whose
    // parts all go into the one result layer.
    DataStore* points = textLayer("points", Vel::Geometries::GeometryType_Point, {"NAME"},
                                  {{"POINT (50 10)", {"p"}}});
    // The second line gets code 1 and lies 135 from the nearest square, whose lower edge is at y
    // -65. It must be missing from the result.
    DataStore* a = lineLayer("a", {"LINESTRING (0 0, 100 0)", "LINESTRING (0 -200, 100 -200)"}, 0);
    DataStore* b = lineLayer("b", {"LINESTRING (0 50, 100 50)"}, 100);
    // Running from x 100 to 0 its direction is (-100, 0), so for a point 5 below the side product
    // is -100 * -5 = 500, which is positive and means left.
    DataStore* c = lineLayer("c", {"LINESTRING (100 -50, 0 -50)"}, 200);
    // Left of a's first line and of b; left of c (drawn westwards) too.
    DataStore* reference =
        squares("squares", {kDirSelectLeftSquare, "POLYGON ((40 55, 60 55, 60 65, 40 65, 40 55))",
                            "POLYGON ((40 -55, 60 -55, 60 -65, 40 -65, 40 -55))"});
    DataStore* result = emptyLike(a, m_data + "/selected.shp");
    DataDirPolylineSelect* op = DataDirPolylineSelect::create();
    for (DataStore* layer : {points, a, b, c})
        op->addLineLayer(layer);
    op->addPolygonLayer(reference);
    op->addResultLayer(result);
    op->setBufferDistance(10);
    op->setProcessMode(1);
    EXPECT_TRUE(op->process()) << LastError::text();
    DataDirPolylineSelect::destroy(op);

    std::vector<int> codes;
    for (const WrittenLine& line : writtenLines(result))
        codes.push_back(line.code);
    // Only the set of selected codes is checked, not the order in which the layers are written.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 100, 200}));
}

TEST_F(DataDirPolylineSelectTest, AMissingLineReferenceOrResultLayerAnswersFalseAndWritesNothing)
{
    DataStore* lines = lineLayer("lines", {"LINESTRING (0 0, 100 0)"});
    DataStore* reference = squares("squares", {kDirSelectLeftSquare});
    struct Case {
        const char* name;
        bool line, referenceLayer, resultLayer;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no line layer", false, true, true, "line layer"},
        {"no reference layer", true, false, true, "reference layer"},
        {"no result layer", true, true, false, "result layer"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* result = emptyLike(lines, m_data + "/selected" + std::to_string(k++) + ".shp");
        DataDirPolylineSelect* op = DataDirPolylineSelect::create();
        // A null line or reference layer is handed over on purpose and must be reported like one
        // that was never added. The result layer is tested by not adding it at all.
        op->addLineLayer(c.line ? lines : nullptr);
        op->addPolygonLayer(c.referenceLayer ? reference : nullptr);
        if (c.resultLayer)
            op->addResultLayer(result);
        op->setBufferDistance(10);
        op->setProcessMode(3);
        EXPECT_FALSE(op->process());
        // The message must name the layer that is absent, so that the three failures can be told
        // apart.
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        DataDirPolylineSelect::destroy(op);
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

TEST_F(DataDirPolylineSelectTest, ARefusedPartFailsTheRunAndTheStagedOutputStaysUnwritten)
{
    DataStore* lines = lineLayer("lines", {"LINESTRING (0 0, 100 0)"});
    DataStore* reference = squares("squares", {kDirSelectLeftSquare});
    RefusedRun run;
    // Fills run with two layers: refusing is handed to the operation and makes the insertion fail,
    // while staged is where any output would show up.
    stageRefusedRun(lines, "lines", "selected", run);
    DataDirPolylineSelect* op = DataDirPolylineSelect::create();
    op->addLineLayer(lines);
    op->addPolygonLayer(reference);
    op->addResultLayer(run.refusing);
    op->setBufferDistance(10);
    op->setProcessMode(3);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("result layer"), std::string::npos) << LastError::text();
    // The failing path must leave index updating switched on, just as a successful run does.
    EXPECT_TRUE(run.refusing->GetUpdateSpatialIndex());
    DataDirPolylineSelect::destroy(op);
    // The staged layer has to be read before abandonRefusedRun ends the run.
    EXPECT_EQ(run.staged->GetFeatureCount(true), 0);
    abandonRefusedRun(run);
}

} // namespace
