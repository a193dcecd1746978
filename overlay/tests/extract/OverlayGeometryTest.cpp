// The geometry form of the store overlay.

#include "OverlayExtractSupport.h"


namespace OverlayExtractTests {
namespace {

// Checks how DataStoreExtract::overlayDataStore divides a source layer between two outputs, given
// one geometry and an operation type. Features the geometry meets are worked on and go to the
// result, while features it does not meet are copied into the rest with their FIDs. Select keeps
// the source FIDs in the result too, whereas merge, erase, intersect and split insert with FID -1.
// A feature that is met but leaves nothing appears in neither output. Single operations have their
// own tests; refusals and splits run from tables of cases, where a row gives the inputs and the
// expected counts.
class OverlayGeometryTest : public OverlayExtractTest {
protected:
    // Five squares of side 8 along the x axis, at x = 0, 10, 20, 30, 40
    // (FIDs and CODEs 1 to 5).
    RecordingStore* fiveSquares()
    {
        // The squares are 8 wide and start 10 apart, which leaves a gap of 2 between neighbours. A
        // test geometry can therefore end in a gap, as at x = 29, and not touch the next square.
        return layer("src", Geometries::GeometryType_Polygon,
                     {square(0, 0), square(10, 0), square(20, 0), square(30, 0), square(40, 0)});
    }
};

TEST_F(OverlayGeometryTest, SelectCopiesTheMetFeaturesWithTheirFidsAndTheOthersIntoTheRest)
{
    RecordingStore* source = fiveSquares();
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    RecordingStore* rest = target("rest", Geometries::GeometryType_Polygon);
    // Meets squares 2 and 5 only.
    GeometryPtr g = wkt("MULTIPOLYGON(((12 2,14 2,14 4,12 4,12 2)),((46 6,50 6,50 10,46 10,46 6)))");
    // The first patch lies inside square 2 (x 10 to 18) and the second overlaps the corner of
    // square 5 (x 40 to 48). Both squares are selected whole and not cut to the patches, so the
    // result area is 2 * 64 = 128.
    ASSERT_TRUE(DataStoreExtract::overlayDataStore(source, g.get(), Vel::OverlayOps::OverlayType_Select, result,
                                                   rest));
    EXPECT_EQ(fids(result), (std::vector<int>{2, 5}));
    EXPECT_EQ(codes(result), (std::vector<int>{2, 5}));
    EXPECT_EQ(fids(rest), (std::vector<int>{1, 3, 4}));
    EXPECT_NEAR(totalArea(result), 128.0, 1e-9);
    EXPECT_TRUE(result->batchesArePaused());
    EXPECT_TRUE(rest->batchesArePaused());
}

TEST_F(OverlayGeometryTest, MergeWritesOneFeatureWithTheFirstAttributesAndANewFid)
{
    RecordingStore* source = fiveSquares();
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    RecordingStore* rest = target("rest", Geometries::GeometryType_Polygon);
    GeometryPtr g = wkt("LINESTRING(14 4,24 4)"); // meets squares 2 and 3
    // The two squares are separated by the gap from 18 to 20, so the merged feature holds both as
    // disjoint parts: 64 + 64 = 128. The line only chooses the features and adds nothing to the
    // area. CODE 2 comes from square 2, the first one met.
    ASSERT_TRUE(
        DataStoreExtract::overlayDataStore(source, g.get(), Vel::OverlayOps::OverlayType_Merge, result, rest));
    const std::vector<Row> merged = rows(result);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].code, 2);
    EXPECT_EQ(result->insertedFids, (std::vector<int>{-1}));
    EXPECT_NEAR(merged[0].area, 128.0, 1e-9);
    EXPECT_EQ(fids(rest), (std::vector<int>{1, 4, 5}));
}

TEST_F(OverlayGeometryTest, EraseWritesThePartOutsideAndLeavesUntouchedFeaturesInTheRest)
{
    // Square 2 is half covered, square 3 wholly (its difference is empty).
    RecordingStore* source = fiveSquares();
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    RecordingStore* rest = target("rest", Geometries::GeometryType_Polygon);
    GeometryPtr g = wkt("POLYGON((14 -1,29 -1,29 9,14 9,14 -1))");
    // The eraser spans x from 14 to 29. Square 2 keeps 10 to 14, which is 4 * 8 = 32. Square 3 (20
    // to 28) vanishes: it yields no row in the result and, having been met, is not in the rest
    // either. Square 4 starts at 30 and stays untouched.
    ASSERT_TRUE(
        DataStoreExtract::overlayDataStore(source, g.get(), Vel::OverlayOps::OverlayType_Erase, result, rest));
    const std::vector<Row> erased = rows(result);
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0].code, 2);
    EXPECT_NEAR(erased[0].area, 32.0, 1e-9);
    EXPECT_EQ(result->insertedFids, (std::vector<int>{-1}));
    EXPECT_EQ(fids(rest), (std::vector<int>{1, 4, 5}));
    EXPECT_TRUE(result->batchesArePaused());
}

// Both intersect types write the parts inside with FID -1; the untouched
// features go into the rest. (A null result is dropped as in erase above,
// where square 3 leaves nothing.)
TEST_F(OverlayGeometryTest, IntersectWritesThePartsInside)
{
    // Both types must give identical outcomes, so one body serves them. The trace adds the type
    // number to a failure message, which otherwise would not tell the rounds apart.
    for (OverlayType type : {Vel::OverlayOps::OverlayType_Intersect, Vel::OverlayOps::OverlayType_Intersect2}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Used as a suffix for the layer names, since both rounds create their layers within the
        // same test.
        const std::string suffix = std::to_string(static_cast<int>(type));
        RecordingStore* source = layer(("src" + suffix).c_str(), Geometries::GeometryType_Polygon,
                                       {square(0, 0), square(10, 0), square(30, 0)});
        RecordingStore* result = target(("result" + suffix).c_str(), Geometries::GeometryType_Polygon);
        RecordingStore* rest = target(("rest" + suffix).c_str(), Geometries::GeometryType_Polygon);
        GeometryPtr g = wkt("POLYGON((4 -5,20 -5,20 20,4 20,4 -5))");
        // The geometry spans x from 4 to 20. It cuts square 1 down to 4 to 8, area 32, and covers
        // square 2 (10 to 18) completely, area 64. The square at x = 30 is out of reach and goes
        // into the rest as FID 3.
        ASSERT_TRUE(DataStoreExtract::overlayDataStore(source, g.get(), type, result, rest));
        const std::vector<Row> pieces = rows(result);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(codes(result), (std::vector<int>{1, 2}));
        EXPECT_NEAR(pieces[0].area + pieces[1].area, 32.0 + 64.0, 1e-9);
        EXPECT_EQ(result->insertedFids, (std::vector<int>{-1, -1}));
        EXPECT_EQ(fids(rest), (std::vector<int>{3}));
        EXPECT_TRUE(result->batchesArePaused());
    }
}

// The calls that refuse or write nothing.
struct RefusalCase {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique there and consist of letters, digits or underscores.
    const char* name;
    Geometries::GeometryType layerType;
    const char* layerWkt;
    const char* geometryWkt; // null: no geometry
    // A plain int, cast to OverlayType at the call, so that a row can also hold numbers the call
    // has to refuse, such as 0 and 10.
    int type;
    bool ok;
    // The source layer holds the row's geometry twice, so 2 means one output row per source
    // feature.
    std::size_t resultCount;
    std::size_t restCount;
};

// Adds the table parameter to the common fixture; GetParam() returns the current row.
class OverlayGeometryRefusalTest : public OverlayExtractTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    OverlayGeometryRefusalTest() = default;
};

TEST_P(OverlayGeometryRefusalTest, AnswersAndWrites)
{
    const RefusalCase& c = GetParam();
    RecordingStore* source = layer("src", c.layerType, {c.layerWkt, c.layerWkt});
    RecordingStore* result = target("result", c.layerType);
    RecordingStore* rest = target("rest", c.layerType);
    // An empty GeometryPtr makes g.get() null, which is how the row without a geometry reaches the
    // call.
    GeometryPtr g = c.geometryWkt != nullptr ? wkt(c.geometryWkt) : GeometryPtr();
    // A non-fatal check, so the row counts below are compared even when the answer is wrong. For a
    // refused call they show that neither output was written to.
    EXPECT_EQ(DataStoreExtract::overlayDataStore(source, g.get(), static_cast<OverlayType>(c.type), result, rest),
              c.ok);
    EXPECT_EQ(rows(result).size(), c.resultCount);
    EXPECT_EQ(rows(rest).size(), c.restCount);
}

// The pairs of rows for types 7 and 8 show what decides a refusal. Type 7 with a polygon is
// refused on lines but accepted on polygons, where the 10 by 10 square is cut at x = 5 and one row
// per feature is written. Type 8 on polygons is refused with a polygon but accepted with a line
// that enters through the edge x = 0 and ends inside. Type 9 succeeds without writing, and a null
// geometry meets nothing, so both features land in the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayGeometryRefusalTest,
    ::testing::Values(
        RefusalCase{"PolygonEraseOfLines", Geometries::GeometryType_LineString, "LINESTRING(0 0,10 10)",
                    "POLYGON((0 0,5 0,5 5,0 5,0 0))", 7, false, 0, 0},
        RefusalCase{"PolygonEraseOfPolygons", Geometries::GeometryType_Polygon, "POLYGON((0 0,10 0,10 10,0 10,0 0))",
                    "POLYGON((5 -1,11 -1,11 11,5 11,5 -1))", 7, true, 2, 0},
        RefusalCase{"SelectCrossingByPolygon", Geometries::GeometryType_Polygon,
                    "POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((5 -1,11 -1,11 11,5 11,5 -1))", 8, false, 0, 0},
        RefusalCase{"SelectCrossingByLine", Geometries::GeometryType_Polygon, "POLYGON((0 0,10 0,10 10,0 10,0 0))",
                    "LINESTRING(-5 5,5 5)", 8, true, 2, 0},
        RefusalCase{"ExplodeWritesNothing", Geometries::GeometryType_LineString, "LINESTRING(0 0,10 10)",
                    "POLYGON((0 0,5 0,5 5,0 5,0 0))", 9, true, 0, 0},
        RefusalCase{"TypeZeroIsRefused", Geometries::GeometryType_LineString, "LINESTRING(0 0,10 10)",
                    "POLYGON((0 0,5 0,5 5,0 5,0 0))", 0, false, 0, 0},
        RefusalCase{"TypeTenIsRefused", Geometries::GeometryType_LineString, "LINESTRING(0 0,10 10)",
                    "POLYGON((0 0,5 0,5 5,0 5,0 0))", 10, false, 0, 0},
        RefusalCase{"NullGeometryCopiesAllIntoTheRest", Geometries::GeometryType_LineString,
                    "LINESTRING(0 0,10 10)", nullptr, 3, true, 0, 2}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(OverlayGeometryTest, NullSourceOrResultIsRefused)
{
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    GeometryPtr g = wkt(square(0, 0));
    EXPECT_FALSE(
        DataStoreExtract::overlayDataStore(nullptr, g.get(), Vel::OverlayOps::OverlayType_Select, result, nullptr));
    // The empty result layer stands in as the source here, so the source is not null and the
    // missing result is what gets tested.
    EXPECT_FALSE(DataStoreExtract::overlayDataStore(result, g.get(), Vel::OverlayOps::OverlayType_Select, nullptr,
                                                    nullptr));
}

// Split (type 6), by the rows of the source layer and the geometry's type.
struct SplitCase {
    // Serves as the name of the generated test, with the same limits as the name in RefusalCase.
    const char* name;
    Geometries::GeometryType layerType;
    const char* layerWkt;
    const char* geometryWkt;
    std::size_t pieces;     // written into the result
    double measure;         // their total length (lines) or area (polygons)
    // Counts the far feature that the test adds itself. So 1 means only that one was left over,
    // and 2 means the row's own feature was not split and went there as well.
    std::size_t restCount;  // source features in the rest
};

// Takes its rows from the split table below, one test for one row.
class OverlaySplitTest : public OverlayExtractTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(OverlaySplitTest, WritesEveryPieceWithANewFid)
{
    const SplitCase& c = GetParam();
    // A second feature far away goes into the rest whole.
    const std::string far
        = c.layerType == Geometries::GeometryType_Polygon ? square(1000, 1000) : "LINESTRING(1000 1000,1010 1000)";
    // The row's geometry comes first and so gets CODE 1, and the far feature gets CODE 2. The
    // check of CODE 1 on the pieces therefore also shows that nothing of the far feature got into
    // the result.
    RecordingStore* source = layer("src", c.layerType, {c.layerWkt, far});
    RecordingStore* result = target("result", c.layerType);
    RecordingStore* rest = target("rest", c.layerType);
    GeometryPtr g = wkt(c.geometryWkt);
    ASSERT_TRUE(
        DataStoreExtract::overlayDataStore(source, g.get(), Vel::OverlayOps::OverlayType_Split, result, rest));
    const std::vector<Row> pieces = rows(result);
    EXPECT_EQ(pieces.size(), c.pieces);
    // The parentheses matter: they build a vector of c.pieces elements, all -1, where braces would
    // list two elements. With 0 pieces the vector is empty, so no insert is expected.
    EXPECT_EQ(result->insertedFids, std::vector<int>(c.pieces, -1));
    double measure = 0;
    for (const Row& row : pieces) {
        EXPECT_EQ(row.code, 1);
        measure += c.layerType == Geometries::GeometryType_Polygon ? row.area : row.length;
    }
    // Splitting must neither lose nor duplicate anything, so the pieces add up to the whole. For
    // the line cut at 30 and 60 that is 30 + 30 + 40 = 100.
    EXPECT_NEAR(measure, c.measure, 1e-6);
    EXPECT_EQ(rows(rest).size(), c.restCount);
    EXPECT_TRUE(result->batchesArePaused());
    EXPECT_TRUE(rest->batchesArePaused());
}

// The measures follow from the cut positions. The point at (40, 50) leaves the first part at 100
// and cuts the second into 40 and 60, in total 200. The line at x = 4 divides the square into 40
// and 60. The overlapping polygon separates the corner from 5 to 10, area 25, from the remaining
// 75. A point on the line's end still gives one piece in the result, while a line touching that
// same kind of spot sends the feature to the rest.
INSTANTIATE_TEST_SUITE_P(
    Rows, OverlaySplitTest,
    ::testing::Values(
        // The first part whole, the second in two pieces.
        SplitCase{"MultiLineByPointOnSecondPart", Geometries::GeometryType_LineString,
                  "MULTILINESTRING((0 0,100 0),(0 50,100 50))", "POINT(40 50)", 3, 200.0, 1},
        // Every point once: three pieces.
        SplitCase{"LineByMultipoint", Geometries::GeometryType_LineString, "LINESTRING(0 0,100 0)",
                  "MULTIPOINT(30 0,60 0)", 3, 100.0, 1},
        // A point on the line's end does not break it: whole, FID -1.
        SplitCase{"LineThatDoesNotBreak", Geometries::GeometryType_LineString, "LINESTRING(0 0,100 0)",
                  "POINT(0 0)", 1, 100.0, 1},
        SplitCase{"LineByLine", Geometries::GeometryType_LineString, "LINESTRING(0 0,100 0)",
                  "LINESTRING(50 -10,50 10)", 2, 100.0, 1},
        // A line that meets the splitting line without being cut goes into
        // the rest.
        SplitCase{"LineTouchingLineGoesToTheRest", Geometries::GeometryType_LineString, "LINESTRING(0 0,100 0)",
                  "LINESTRING(100 0,100 10)", 0, 0.0, 2},
        SplitCase{"PolygonByLine", Geometries::GeometryType_Polygon, "POLYGON((0 0,10 0,10 10,0 10,0 0))",
                  "LINESTRING(4 -5,4 15)", 2, 100.0, 1},
        SplitCase{"PolygonByPolygon", Geometries::GeometryType_Polygon, "POLYGON((0 0,10 0,10 10,0 10,0 0))",
                  "POLYGON((5 5,15 5,15 15,5 15,5 5))", 2, 100.0, 1}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace OverlayExtractTests
