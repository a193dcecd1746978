// Store intersection: the data of a store inside or outside a clip store,
// a list of geometries, one geometry or a rectangle.

#include "OverlayExtractSupport.h"

#include <Geometries/Envelope.h>

#include <functional>
#include <utility>

namespace OverlayExtractTests {
namespace {

using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

// Runs the overloads of DataStoreExtract::intersectDataStore over small layers and reads the
// written layers back. A typical test fills its sources with layer(), makes an empty output with
// target(), calls the overload and compares rows(), fids() or codes() with areas and numbers
// worked out by hand. The fixture wraps a layer in its recorder only after filling it, so
// insertedFids shows the inserts of the call and not those of the setup. Clipped pieces are
// expected to be inserted with FID -1, while features copied whole keep their source FID. The last
// argument selects inside (true) or outside (false), and the number before it is the geometry kind
// to keep.
class IntersectStoreTest : public OverlayExtractTest {};

// The clip polygons cover x from -1 to 3 and from 6 to 9. The first square spans 0 to 8 on both
// axes, so it is cut into strips 3 and 2 wide: 3 * 8 = 24 and 2 * 8 = 16. Both strips keep CODE 1
// of their source. The square at (50, 50) meets neither clip polygon and leaves nothing.
TEST_F(IntersectStoreTest, StoreFormClipsOnePiecePerClipPolygonOfTheKind)
{
    RecordingStore* squares = layer("src", Geometries::GeometryType_Polygon, {square(0, 0), square(50, 50)});
    RecordingStore* clips = layer("clip", Geometries::GeometryType_Polygon,
                                  {"POLYGON((-1 -1,3 -1,3 9,-1 9,-1 -1))", "POLYGON((6 -1,9 -1,9 9,6 9,6 -1))"});
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(squares, clips, result, 4, true));
    const std::vector<Row> pieces = rows(result);
    // Stops the test on a wrong count, because pieces[0] and pieces[1] are indexed further down.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(result->insertedFids, (std::vector<int>{-1, -1}));
    // Comparing the sum keeps the check independent of which strip is written first.
    EXPECT_NEAR(pieces[0].area + pieces[1].area, 24.0 + 16.0, 1e-9);
    EXPECT_EQ(codes(result), (std::vector<int>{1, 1}));
    EXPECT_TRUE(result->batchesArePaused());
    // The clip store's attributes are read again after the call.
    EXPECT_EQ(codes(clips), (std::vector<int>{1, 2}));

    // Lines clipped with kind 4 keep nothing.
    RecordingStore* lines = layer("lines", Geometries::GeometryType_LineString, {"LINESTRING(0 4,8 4)"});
    RecordingStore* none = target("none", Geometries::GeometryType_LineString);
    // The line does cross both clip polygons, but the parts inside are lines and kind 4 keeps
    // polygons. The call still returns true: a result with no rows is a success, unlike an empty
    // input.
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(lines, clips, none, 4, true));
    EXPECT_TRUE(rows(none).empty());
}

TEST_F(IntersectStoreTest, StoreFormWithLineKindWritesTheLineOfALineAndPoint)
{
    // The U-shaped line runs along the bottom of the clip polygon and
    // touches the tip of its spike on the top: a line and a point.
    RecordingStore* lines
        = layer("lines", Geometries::GeometryType_LineString, {"LINESTRING(0 0,10 0,10 10,0 10)"});
    RecordingStore* clips = layer("clip", Geometries::GeometryType_Polygon,
                                  {"POLYGON((-1 -1,5 -1,5 1,3 1,3 10,2 1,-1 1,-1 -1))"});
    RecordingStore* kept = target("kept", Geometries::GeometryType_LineString);
    // Kind 2 keeps the line part. The bottom edge lies inside the clip polygon from x = 0 to x =
    // 5, hence the length 5. The spike reaches the top edge only with its tip at (3, 10), and that
    // point is dropped here.
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(lines, clips, kept, 2, true));
    const std::vector<Row> pieces = rows(kept);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].geometryType, Geometries::GeometryType_LineString);
    EXPECT_NEAR(pieces[0].length, 5.0, 1e-9);
    RecordingStore* points = target("points", Geometries::GeometryType_Point);
    // The same inputs with kind 1 keep the other part, the single point at the spike's tip.
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(lines, clips, points, 1, true));
    ASSERT_EQ(rows(points).size(), 1u);
    EXPECT_EQ(rows(points)[0].geometryType, Geometries::GeometryType_Point);
}

TEST_F(IntersectStoreTest, StoreFormWithoutClipCopiesTheFeaturesThatMeetNoClipPolygon)
{
    RecordingStore* squares
        = layer("src", Geometries::GeometryType_Polygon, {square(0, 0), square(20, 0), square(40, 0)});
    RecordingStore* clips = layer("clip", Geometries::GeometryType_Polygon, {square(5, 5), square(45, -5)});
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    // The first clip square spans 5 to 13 and overlaps square 1; the second spans x 45 to 53 and y
    // -5 to 3 and overlaps square 3. Only square 2, from x = 20 to 28, is free of both, so it is
    // copied with its own FID and its full area of 8 * 8 = 64.
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(squares, clips, result, 4, false));
    EXPECT_EQ(fids(result), (std::vector<int>{2}));
    EXPECT_NEAR(totalArea(result), 64.0, 1e-9);
}

TEST_F(IntersectStoreTest, EmptyInputsGiveFalseAndWriteNothing)
{
    RecordingStore* squares = layer("src", Geometries::GeometryType_Polygon, {square(0, 0)});
    RecordingStore* empty = target("empty", Geometries::GeometryType_Polygon);
    RecordingStore* clips = layer("clip", Geometries::GeometryType_Polygon, {square(2, 2)});
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    GeometryPtr cover = wkt(square(2, 2));
    EXPECT_FALSE(DataStoreExtract::intersectDataStore(squares, empty, result, 4, true));
    EXPECT_FALSE(DataStoreExtract::intersectDataStore(empty, clips, result, 4, true));
    EXPECT_FALSE(DataStoreExtract::intersectDataStore(squares, GeometryList(), result, true, 4, true));
    EXPECT_FALSE(DataStoreExtract::intersectDataStore(empty, cover.get(), result, true, 4, true));
    // The cast gives the null the type of the single-geometry overload.
    EXPECT_FALSE(DataStoreExtract::intersectDataStore(
        squares, static_cast<const Geometries::Geometry*>(nullptr), result, true, 4, true));
    // Checked once after all five calls, which share this result store: one recorded event from
    // any of them would fail the test.
    EXPECT_TRUE(result->events.empty());
}

// Pairs a refused call with the words its error text must contain, so that a refusal for the wrong
// reason is noticed too. The lambdas capture by reference and run in the loop below, while the
// layers and the cover geometry are still alive.
TEST_F(IntersectStoreTest, RefusedCallsLeaveTheirReason)
{
    RecordingStore* squares = layer("src", Geometries::GeometryType_Polygon, {square(0, 0)});
    RecordingStore* empty = target("empty", Geometries::GeometryType_Polygon);
    RecordingStore* clips = layer("clip", Geometries::GeometryType_Polygon, {square(2, 2)});
    RecordingStore* result = target("result", Geometries::GeometryType_Polygon);
    GeometryPtr cover = wkt(square(2, 2));
    const std::vector<std::pair<std::function<bool()>, std::string>> refused = {
        {[&] { return DataStoreExtract::intersectDataStore(squares, empty, result, 4, true); }, "clip store"},
        {[&] { return DataStoreExtract::intersectDataStore(empty, clips, result, 4, true); }, "no feature"},
        {[&] { return DataStoreExtract::intersectDataStore(nullptr, clips, result, 4, true); }, "no store"},
        {[&] { return DataStoreExtract::intersectDataStore(squares, GeometryList(), result, true, 4, true); },
         "no clip geometry"},
        {[&] { return DataStoreExtract::intersectDataStore(empty, cover.get(), result, true, 4, true); },
         "no feature"},
        {[&] {
             return DataStoreExtract::intersectDataStore(squares, static_cast<const Geometries::Geometry*>(nullptr),
                                                         result, true, 4, true);
         },
         "no clip geometry"},
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        // Without clearing, the text left by the previous entry could satisfy the checks of a call
        // that sets no reason itself.
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(refused[i].first()) << i;
        const std::string reason = Vel::StoreCore::LastError::text();
        // Two substrings are looked for: the name of the operation, common to all entries, and the
        // cause that belongs to this one. The index i in the message tells which entry failed.
        EXPECT_NE(reason.find("store intersection"), std::string::npos) << i << ": " << reason;
        EXPECT_NE(reason.find(refused[i].second), std::string::npos) << i << ": " << reason;
    }
}

TEST_F(IntersectStoreTest, ListFormWithLayerKindKeepsThePolygonsOfAMultipolygonLayer)
{
    RecordingStore* parcels = layer("src", Geometries::GeometryType_MultiPolygon,
                                    {"MULTIPOLYGON(((0 0,8 0,8 8,0 8,0 0)),((20 0,28 0,28 8,20 8,20 0)))",
                                     "MULTIPOLYGON(((40 0,48 0,48 8,40 8,40 0)))"});
    // The first geometry cuts both members of feature 1; the second only
    // touches feature 2 along an edge (a line, which polygons do not keep).
    GeometryPtr cut = wkt("POLYGON((4 -1,24 -1,24 9,4 9,4 -1))");
    GeometryPtr touch = wkt("POLYGON((48 0,60 0,60 8,48 8,48 0))");
    GeometryList list;
    // The list gets bare pointers from get(), so cut and touch must outlive the call that reads
    // it.
    list.push_back(cut.get());
    list.push_back(touch.get());
    RecordingStore* result = target("result", Geometries::GeometryType_MultiPolygon);
    // The cut spans x from 4 to 24. It takes 4 to 8 from the first member and 20 to 24 from the
    // second, each 4 * 8 = 32. The two parts come out as separate rows of type Polygon, both with
    // CODE 1, and not as one multipolygon.
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(parcels, list, result, true, 16, true));
    const std::vector<Row> pieces = rows(result);
    ASSERT_EQ(pieces.size(), 2u);
    for (const Row& piece : pieces) {
        EXPECT_EQ(piece.geometryType, Geometries::GeometryType_Polygon);
        EXPECT_EQ(piece.code, 1);
        EXPECT_NEAR(piece.area, 32.0, 1e-9);
    }
    EXPECT_EQ(result->insertedFids, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(result->batchesArePaused());
}

TEST_F(IntersectStoreTest, OutsideSelectionIsCopiedWholeWhateverTheClipFlag)
{
    RecordingStore* squares
        = layer("src", Geometries::GeometryType_Polygon, {square(0, 0), square(20, 0), square(40, 0)});
    GeometryPtr cover = wkt(square(4, 4));
    for (bool clip : {true, false}) {
        // The name changes with the flag so that the two rounds write into separate layers.
        RecordingStore* result = target(clip ? "clipped" : "copied", Geometries::GeometryType_Polygon);
        // The cover spans 4 to 12 on both axes and meets square 1 only. Squares 2 and 3 lie
        // outside it and have nothing to cut, so either flag gives the same rows: 2 * 64 = 128.
        ASSERT_TRUE(DataStoreExtract::intersectDataStore(squares, cover.get(), result, clip, 4, false));
        EXPECT_EQ(fids(result), (std::vector<int>{2, 3})) << clip;
        EXPECT_NEAR(totalArea(result), 128.0, 1e-9) << clip;
    }
    // Inside without clip: the features that meet the geometry, whole.
    RecordingStore* inside = target("inside", Geometries::GeometryType_Polygon);
    // With the clip flag off, square 1 is written with its full area of 64, although only the
    // corner from 4 to 8, 4 * 4 = 16, lies under the cover.
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(squares, cover.get(), inside, false, 4, true));
    EXPECT_EQ(fids(inside), (std::vector<int>{1}));
    EXPECT_NEAR(totalArea(inside), 64.0, 1e-9);
}

TEST_F(IntersectStoreTest, RectangleFormEqualsTheGeometryFormWithItsPolygon)
{
    RecordingStore* squares
        = layer("src", Geometries::GeometryType_Polygon, {square(0, 0), square(10, 0), square(40, 0)});
    // The arguments are the lower left corner followed by the upper right one, matching the
    // polygon on the next line.
    const Geometries::Envelope box(4, 2, 14, 6);
    GeometryPtr polygon = wkt("POLYGON((4 2,14 2,14 6,4 6,4 2))");
    RecordingStore* byBox = target("bybox", Geometries::GeometryType_Polygon);
    RecordingStore* byPolygon = target("bypolygon", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(squares, box, byBox, true, 4, true));
    ASSERT_TRUE(DataStoreExtract::intersectDataStore(squares, polygon.get(), byPolygon, true, 4, true));
    const std::vector<Row> a = rows(byBox);
    const std::vector<Row> b = rows(byPolygon);
    ASSERT_EQ(a.size(), 2u);
    // Guards the loop, which uses one index for both vectors.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The rows are compared by position. That works because rows() sorts by FID, so both forms
        // have to number their pieces in the same order. The box takes x 4 to 8 from square 1 and
        // 10 to 14 from square 2, both with y from 2 to 6: 4 * 4 = 16. The square at x = 40 is not
        // reached.
        EXPECT_EQ(a[i].code, b[i].code);
        EXPECT_NEAR(a[i].area, b[i].area, 1e-9);
        EXPECT_NEAR(a[i].area, 16.0, 1e-9);
    }
}

} // namespace
} // namespace OverlayExtractTests
