// The scattered selection: edge slivers to the thin layer by the size and
// shape tests, the rest joined back into the wide layer, copies without
// lines, the union and method rules, and failures.

#include "ClipTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataPolygonScatterSel.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataPolygonScatterSel;

// Cuts polygons with lines through DataPolygonScatterSel and checks how the pieces are shared
// between a wide and a thin layer. Stores are added first, then the filter type and thresholds are
// set, and processAndExport() does the cutting, testing, joining and writing in one call. Pieces
// at the polygon's edge that pass the tests go thin; with a filter type other than 0 the remaining
// pieces of a polygon are joined and go wide. Without line stores the same call copies the origins
// instead. Output is appended, so a repeated run adds to what the layers already hold.
class DataPolygonScatterSelTest : public ClipLayerTest {};

// P is crossed by a line half a unit from its left edge (sliver 50, rest
// 9950); Q lies apart from every line.
const RelateRows& scatterOrigins()
{
    static const RelateRows rows = {{"P", relateRect(0, 0, 100, 100)}, {"Q", relateRect(200, 0, 210, 10)}};
    return rows;
}

// With the union flag the chosen tests must all pass: type 3 with a ratio limit of 0.001 keeps the
// sliver out of the thin layer although its area of 50 is below 100. Without the flag the area
// test of type 1 makes nothing thin by itself, and it takes the ratio test of type 3 to do so.
TEST_F(DataPolygonScatterSelTest, SortsEdgePiecesByTheTestsAndJoinsTheRest)
{
    // Runs 10 past P at both ends, so it crosses P fully and splits 10000 into 0.5 x 100 = 50 and
    // 9950.
    const char* nearEdge = "LINESTRING (0.5 -10, 0.5 110)";
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        int filterType;
        int method;
        double areaEpsilon;
        double areaRatio;
        bool isUnion;
        ClipPieces wide; // sorted
        ClipPieces thin; // sorted
    };
    // The ring shows that a small area is not enough: its inside, 20 x 20 = 400, is below the
    // limit of 20000 but does not touch P's edge and stays wide, while the outer 9600 goes thin.
    // Q, with area 100, is below that limit too, yet no line cuts it and it goes wide. Type 0 is
    // the one row where pieces of P stay apart in the wide layer.
    const std::vector<Case> cases = {
        {"type 3, union false: the sliver thin, the rest wide", {nearEdge}, 3, 0, 100, 0.05, false,
         {{"P", 9950}, {"Q", 100}}, {{"P", 50}}},
        {"type 1, union false: nothing thin, the pieces joined back", {nearEdge}, 1, 0, 100, 0.05, false,
         {{"P", 10000}, {"Q", 100}}, {}},
        {"type 1, union true: every edge piece below the area", {nearEdge}, 1, 0, 100, 0, true,
         {{"P", 9950}, {"Q", 100}}, {{"P", 50}}},
        {"type 3, union true, ratio test failing: nothing thin", {nearEdge}, 3, 0, 100, 0.001, true,
         {{"P", 10000}, {"Q", 100}}, {}},
        {"type 0: the pieces one by one", {nearEdge}, 0, 0, 100, 0.05, false,
         {{"P", 50}, {"P", 9950}, {"Q", 100}}, {}},
        {"a closed ring inside: the enclosed piece wide, the outer one thin",
         {"LINESTRING (40 40, 60 40, 60 60, 40 60, 40 40)"}, 1, 0, 20000, 0, true,
         {{"P", 400}, {"Q", 100}}, {{"P", 9600}}},
        {"method 7: every test fails, all joined back", {nearEdge}, 3, 7, 100, 0.05, false,
         {{"P", 10000}, {"Q", 100}}, {}},
        {"two lines: both slivers thin and united pieces per part",
         {nearEdge, "LINESTRING (99.5 -10, 99.5 110)"}, 3, 0, 100, 0.05, false,
         {{"P", 9900}, {"Q", 100}}, {{"P", 50}, {"P", 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* origin = layer("origin", scatterOrigins());
        RelateRows lineRows;
        for (const char* line : c.lines)
            lineRows.push_back({"road", line});
        DataStore* lines = layer("lines", lineRows, Geometries::GeometryType_LineString);
        DataStore* wide = layer("wide", {});
        DataStore* thin = layer("thin", {});
        DataPolygonScatterSel op;
        op.addOriginDataStore(origin);
        op.addLineDataStore(lines);
        op.addWideDataStore(wide);
        op.addThinDataStore(thin);
        op.setFilterType(c.filterType);
        op.setMethod(c.method);
        op.setAreaEpsilon(c.areaEpsilon);
        op.setAreaRatio(c.areaRatio);
        op.setIsUnion(c.isUnion);
        ASSERT_TRUE(op.processAndExport()) << LastError::text();
        // Sorting takes the writing order out of the comparison, so the expected lists must be
        // kept sorted too: 50 before 9950 under P.
        expectClipPieces(clipSorted(clipPiecesOf(wide)), c.wide);
        expectClipPieces(clipSorted(clipPiecesOf(thin)), c.thin);
    }
}

TEST_F(DataPolygonScatterSelTest, NarrownessAndWidthTestsFollowTheUnionRule)
{
    // The sliver (0.5 by 100) is narrow (index about 50) and 0.5 wide; the
    // rest (99.5 by 100) is neither.
    struct Case {
        const char* name;
        int filterType;
        double areaRatio;
        double narrowLength;
        double averageWidth;
        bool isUnion;
        bool sliverThin;
    };
    // The types add up: 5 is 1 plus narrowness, 9 is 1 plus width, 7 and 11 add the ratio to
    // these. A value passes below its limit: index 50 fails 20 and passes 60, width 0.5 passes 2
    // and fails 0.1. Under union a limit of 0 keeps the outcome of the test before it, so type 7
    // goes thin through the ratio while type 5 has nothing to keep.
    const std::vector<Case> cases = {
        {"narrowness alone", 5, 0, 20, 0, false, false},
        {"narrowness below a higher threshold", 5, 0, 60, 0, false, true},
        {"width alone", 9, 0, 0, 2, false, true},
        {"width, union, no width threshold and nothing before", 9, 0, 0, 0, true, false},
        {"ratio and width, union, both pass", 11, 0.05, 0, 2, true, true},
        {"ratio and width, union, width fails", 11, 0.05, 0, 0.1, true, false},
        {"narrowness without threshold in union needs the ratio passed", 7, 0.05, 0, 0, true, true},
        {"narrowness without threshold in union alone fails", 5, 0, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* origin = layer("origin", {{"P", relateRect(0, 0, 100, 100)}});
        DataStore* lines = layer("lines", {{"road", "LINESTRING (0.5 -10, 0.5 110)"}},
                                 Geometries::GeometryType_LineString);
        DataStore* wide = layer("wide", {});
        DataStore* thin = layer("thin", {});
        DataPolygonScatterSel op;
        op.addOriginDataStore(origin);
        op.addLineDataStore(lines);
        op.addWideDataStore(wide);
        op.addThinDataStore(thin);
        op.setFilterType(c.filterType);
        op.setMethod(0);
        op.setAreaEpsilon(100);
        op.setAreaRatio(c.areaRatio);
        op.setNarrowLength(c.narrowLength);
        op.setAverageWidth(c.averageWidth);
        op.setIsUnion(c.isUnion);
        ASSERT_TRUE(op.processAndExport()) << LastError::text();
        EXPECT_EQ(clipCount(thin), c.sliverThin ? 1u : 0u);
        // One wide feature in both outcomes: the rest of 9950 when the sliver is thin, or both
        // pieces joined back to 10000 when it is not.
        EXPECT_EQ(clipCount(wide), 1u);
    }
}

TEST_F(DataPolygonScatterSelTest, WithoutLinesCopiesTheOriginsToWideOrThin)
{
    DataStore* origin = layer("origin", scatterOrigins());
    {
        DataStore* wide = layer("wide", {});
        DataStore* thin = layer("thin", {});
        DataPolygonScatterSel op;
        op.addOriginDataStore(origin);
        op.addWideDataStore(wide);
        op.addThinDataStore(thin);
        op.addOriginDataStoreFilter(origin, clipFids({1}));
        ASSERT_TRUE(op.processAndExport()) << LastError::text();
        // The origin filter does not apply to the copy.
        EXPECT_EQ(tagsInOrder(wide), (std::vector<std::string>{"P", "Q"}));
        EXPECT_EQ(clipCount(thin), 0u);
    }
    {
        DataStore* thin = layer("thinOnly", {});
        DataPolygonScatterSel op;
        op.addOriginDataStore(origin);
        // Adding null leaves the run without a wide store, so the copies fall to the thin one,
        // which stays empty when both are given.
        op.addWideDataStore(nullptr);
        op.addThinDataStore(thin);
        ASSERT_TRUE(op.processAndExport()) << LastError::text();
        EXPECT_EQ(tagsInOrder(thin), (std::vector<std::string>{"P", "Q"}));
    }
}

TEST_F(DataPolygonScatterSelTest, SelectionsAndPairingOfLayers)
{
    DataStore* first = layer("first", scatterOrigins());
    DataStore* second = layer("second", {{"R", relateRect(0, 0, 100, 100)}});
    DataStore* lines = layer("lines", {{"near", "LINESTRING (0.5 -10, 0.5 110)"},
                                       {"far", "LINESTRING (50 -10, 50 110)"}},
                             Geometries::GeometryType_LineString);
    DataStore* wide1 = layer("wide1", {});
    DataStore* thin1 = layer("thin1", {});
    DataStore* wide2 = layer("wide2", {});
    DataStore* thin2 = layer("thin2", {});
    DataPolygonScatterSel op;
    op.addOriginDataStore(first);
    op.addOriginDataStore(second);
    op.addLineDataStore(lines);
    op.addWideDataStore(wide1);
    op.addWideDataStore(wide2);
    op.addThinDataStore(thin1);
    op.addThinDataStore(thin2);
    // Tied to the layer first by its pointer. In a run with lines this leaves Q, number 2, out of
    // the output altogether, while the layer second has no filter and R is processed.
    op.addOriginDataStoreFilter(first, clipFids({1}));
    op.addFilterSelections(lines, "TAG = 'near'");
    op.setFilterType(3);
    op.setAreaEpsilon(100);
    op.setAreaRatio(0.05);
    ASSERT_TRUE(op.processAndExport()) << LastError::text();
    // Layers pair by the order in which they were added: first goes to wide1 and thin1, second to
    // wide2 and thin2. P and R have the same shape and areas, so the tag is what tells the pairs
    // apart.
    expectClipPieces(clipSorted(clipPiecesOf(wide1)), {{"P", 9950}});
    expectClipPieces(clipSorted(clipPiecesOf(thin1)), {{"P", 50}});
    expectClipPieces(clipSorted(clipPiecesOf(wide2)), {{"R", 9950}});
    expectClipPieces(clipSorted(clipPiecesOf(thin2)), {{"R", 50}});

    // Wide and thin layers in different numbers, nothing to write to, no
    // origin, a refused where text.
    DataPolygonScatterSel uneven;
    uneven.addOriginDataStore(first);
    uneven.addLineDataStore(lines);
    uneven.addWideDataStore(wide1);
    uneven.addWideDataStore(wide2);
    uneven.addThinDataStore(thin1);
    EXPECT_FALSE(uneven.processAndExport());
    EXPECT_NE(LastError::text().find("pair"), std::string::npos) << LastError::text();
    DataPolygonScatterSel nowhere;
    nowhere.addOriginDataStore(first);
    nowhere.addLineDataStore(lines);
    EXPECT_FALSE(nowhere.processAndExport());
    DataPolygonScatterSel noOrigin;
    noOrigin.addWideDataStore(wide1);
    EXPECT_FALSE(noOrigin.processAndExport());
    DataPolygonScatterSel refused;
    refused.addOriginDataStore(first);
    refused.addLineDataStore(lines);
    refused.addWideDataStore(wide1);
    refused.addFilterSelections(lines, "NO_SUCH_FIELD = 1");
    EXPECT_FALSE(refused.processAndExport());
    // wide1 still holds just the 9950 piece of the successful run: three of the refused runs had
    // it as a target and wrote nothing into it.
    EXPECT_EQ(clipCount(wide1), 1u);
}

TEST_F(DataPolygonScatterSelTest, FailedWritesAndCopiesAreReported)
{
    DataStore* origin = layer("origin", scatterOrigins());
    DataStore* lines = layer("lines", {{"near", "LINESTRING (0.5 -10, 0.5 110)"}}, Geometries::GeometryType_LineString);
    for (bool withLines : {true, false}) {
        SCOPED_TRACE(withLines ? "cut" : "copy");
        DataStore* inner = layer(withLines ? "refusingCut" : "refusingCopy", {});
        // Takes no write at all, so the first piece or copy is refused. No thin store is added,
        // which makes this one the target both with and without lines.
        OperatorRunSupport::RefusingStore refusing(inner, 0);
        DataPolygonScatterSel op;
        op.addOriginDataStore(origin);
        if (withLines)
            op.addLineDataStore(lines);
        op.addWideDataStore(&refusing);
        // Cleared so that the text read below must come from this run and not from an earlier
        // failure.
        LastError::clear();
        EXPECT_FALSE(op.processAndExport());
        EXPECT_GT(refusing.refusals, 0);
        EXPECT_FALSE(LastError::text().empty());
    }
}

TEST_F(DataPolygonScatterSelTest, ResetReleasesTheLinesAndASecondRunGivesTheSamePieces)
{
    DataStore* origin = layer("origin", scatterOrigins());
    DataStore* lines = layer("lines", {{"near", "LINESTRING (0.5 -10, 0.5 110)"}}, Geometries::GeometryType_LineString);
    DataStore* wide = layer("wide", {});
    DataStore* thin = layer("thin", {});
    DataPolygonScatterSel* op = DataPolygonScatterSel::create();
    ASSERT_NE(op, nullptr);
    op->addOriginDataStore(origin);
    op->addLineDataStore(lines);
    op->addWideDataStore(wide);
    op->addThinDataStore(thin);
    op->setFilterType(3);
    op->setAreaEpsilon(100);
    op->setAreaRatio(0.05);
    ASSERT_TRUE(op->processAndExport());
    // Run again without reset: stores and settings are still in place and the output is appended,
    // so thin ends with two slivers of 50.
    ASSERT_TRUE(op->processAndExport());
    expectClipPieces(clipSorted(clipPiecesOf(thin)), {{"P", 50}, {"P", 50}});
    // Drops the added stores, so the next call has nothing to work on and fails.
    op->reset();
    EXPECT_FALSE(op->processAndExport());
    // Takes the pointer by reference and sets it to null, which the next line checks; an operator
    // made by create() is given back this way.
    DataPolygonScatterSel::destroy(op);
    EXPECT_EQ(op, nullptr);
}

} // namespace
} // namespace OverlayOpsTests
