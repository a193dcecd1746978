// The overlay clip: cut, dropped and copied features, the appended clip
// features, selections on both sides, the one-by-one mode, layer kinds and
// failures.

#include "ClipTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataOverlayClip.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataOverlayClip;

// Runs DataOverlayClip over small layers of rectangles and lines and compares the tags, areas or
// counts in the result layers with values worked out by hand. A run is set up by adding origin,
// clip and result stores, then optional selections and flags, and ends with process(); the reason
// for a failure is read from LastError. Selections are tied to a store by its pointer. Without the
// one-by-one flag the clip polygons cut the origins and are then appended to a polygon result;
// with it they cut but are not appended.
class DataOverlayClipTest : public ClipLayerTest {};

// Three 10 by 10 squares of area 100, standing 10 apart along x, so a clip rectangle from x 5 to
// 15 reaches A without touching B. The row order gives the feature numbers used by the selections:
// A is 1, B is 2, C is 3.
const RelateRows& overlayClipOrigins()
{
    static const RelateRows rows = {
        {"A", relateRect(0, 0, 10, 10)}, {"B", relateRect(20, 0, 30, 10)}, {"C", relateRect(40, 0, 50, 10)}};
    return rows;
}

// The filter selection acts differently by mode. Without one-by-one, an origin feature outside the
// selection is copied whole, even when dropping: with {2} A is still written at 100. One-by-one
// leaves such a feature out of the result: with {1, 3} B is missing.
TEST_F(DataOverlayClipTest, CutsDropsAndCopiesByModeAndSelection)
{
    // Ten wide and twenty high, so K itself has area 200. It covers A from x 5 to 10, which takes
    // 5 x 10 = 50 and leaves 50.
    const std::string overHalfOfA = relateRect(5, -5, 15, 15);
    struct Case {
        const char* name;
        RelateRows origins;
        RelateRows clips;
        Geometries::GeometryType clipType;
        bool clip;
        bool oneByOne;
        std::vector<int> filter; // empty: none
        // Numbers count the clip rows from 1. With K1 and K2 listed, {2} picks K2, 7 x 20 = 140,
        // which takes 2 x 10 = 20 from A and leaves 80; K1 neither cuts nor is appended.
        std::vector<int> clipSelection; // empty: none
        bool moveClipData;
        ClipPieces written;
    };
    // Areas to recheck when a row changes: K1 from x 5 to 8 and K2 from 7 to 15 share the strip 7
    // to 8, yet united they take just 5 x 10 = 50 from A. D, x 6 to 9 and y 1 to 4, lies wholly
    // within K and leaves no row.
    const std::vector<Case> cases = {
        {"clip mode: A cut, B and C after it, the clip polygon appended", overlayClipOrigins(),
         {{"K", overHalfOfA}}, Geometries::GeometryType_Polygon, true, false, {}, {}, false,
         {{"A", 50}, {"B", 100}, {"C", 100}, {"K", 200}}},
        {"drop mode: A missing", overlayClipOrigins(), {{"K", overHalfOfA}}, Geometries::GeometryType_Polygon,
         false, false, {}, {}, false, {{"B", 100}, {"C", 100}, {"K", 200}}},
        {"filter selection without A: A copied unchanged", overlayClipOrigins(), {{"K", overHalfOfA}},
         Geometries::GeometryType_Polygon, true, false, {2, 3}, {}, false,
         {{"A", 100}, {"B", 100}, {"C", 100}, {"K", 200}}},
        {"filter selection without A, drop mode: A still copied", overlayClipOrigins(), {{"K", overHalfOfA}},
         Geometries::GeometryType_Polygon, false, false, {2}, {}, false,
         {{"A", 100}, {"B", 100}, {"C", 100}, {"K", 200}}},
        {"one by one: clip selection without the only polygon over A", overlayClipOrigins(),
         {{"K", overHalfOfA}, {"F", relateRect(100, 0, 110, 10)}}, Geometries::GeometryType_Polygon, true, true, {},
         {2}, false, {{"A", 100}, {"B", 100}, {"C", 100}}},
        {"an origin polygon inside the clip area is not written",
         {{"A", relateRect(0, 0, 10, 10)}, {"D", relateRect(6, 1, 9, 4)}, {"B", relateRect(20, 0, 30, 10)}},
         {{"K", overHalfOfA}}, Geometries::GeometryType_Polygon, true, false, {}, {}, false,
         {{"A", 50}, {"B", 100}, {"K", 200}}},
        {"a clip layer of lines: origins copied whole, nothing appended", overlayClipOrigins(),
         {{"L", "LINESTRING (5 -5, 5 15)"}}, Geometries::GeometryType_LineString, true, false, {}, {}, false,
         {{"A", 100}, {"B", 100}, {"C", 100}}},
        {"one by one: two polygons over A united before the cut", overlayClipOrigins(),
         {{"K1", relateRect(5, -5, 8, 15)}, {"K2", relateRect(7, -5, 15, 15)}}, Geometries::GeometryType_Polygon,
         true, true, {}, {}, false, {{"A", 50}, {"B", 100}, {"C", 100}}},
        {"one by one: only the filter selection is read", overlayClipOrigins(), {{"K", overHalfOfA}},
         Geometries::GeometryType_Polygon, true, true, {1, 3}, {}, false, {{"A", 50}, {"C", 100}}},
        {"process: two polygons over A, one selected", overlayClipOrigins(),
         {{"K1", relateRect(5, -5, 15, 15)}, {"K2", relateRect(-5, -5, 2, 15)}}, Geometries::GeometryType_Polygon,
         true, false, {}, {2}, false, {{"A", 80}, {"B", 100}, {"C", 100}, {"K2", 140}}},
        {"move clip data false changes nothing", overlayClipOrigins(), {{"K", overHalfOfA}},
         Geometries::GeometryType_Polygon, true, false, {}, {}, false,
         {{"A", 50}, {"B", 100}, {"C", 100}, {"K", 200}}},
        {"move clip data true changes nothing", overlayClipOrigins(), {{"K", overHalfOfA}},
         Geometries::GeometryType_Polygon, true, false, {}, {}, true,
         {{"A", 50}, {"B", 100}, {"C", 100}, {"K", 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* origin = layer("origin", c.origins);
        DataStore* clips = layer("clips", c.clips, c.clipType);
        DataStore* result = layer("result", {});
        DataOverlayClip op;
        op.addOriginDataStore(origin);
        op.addClipDataStore(clips);
        op.addResultDataStore(result);
        if (!c.filter.empty())
            op.addFilterSelections(origin, clipFids(c.filter));
        if (!c.clipSelection.empty())
            op.addClipSelections(clips, clipFids(c.clipSelection));
        op.setClip(c.clip);
        op.setOneByOneClip(c.oneByOne);
        op.setMoveClipDataToResult(c.moveClipData);
        // ASSERT leaves the whole test, so a failed run also stops the cases after it.
        ASSERT_TRUE(op.process()) << LastError::text();
        // The pieces are passed as read, without sorting, so the expected lists follow the writing
        // order: origin features first, then clip features.
        expectClipPieces(clipPiecesOf(result), c.written);
    }
}

TEST_F(DataOverlayClipTest, CutsTheFeatureByTheUnionOfTheClipPolygonsOverIt)
{
    // Two overlapping clip polygons over A and a hole-making one inside B:
    // the remainders are the GEOS differences with the whole clip area.
    DataStore* origin = layer("origin", overlayClipOrigins());
    DataStore* clips = layer("clips", {{"K1", relateRect(5, -5, 15, 15)}, {"K2", relateRect(-5, 5, 8, 20)},
                                       {"K3", relateRect(22, 2, 24, 4)}});
    DataStore* result = layer("result", {});
    DataOverlayClip op;
    op.addOriginDataStore(origin);
    op.addClipDataStore(clips);
    op.addResultDataStore(result);
    ASSERT_TRUE(op.process()) << LastError::text();
    // A loses 5 x 10 = 50 to K1 and 8 x 5 = 40 to K2, but their shared 3 x 5 = 15 counts once, so
    // 75 goes and 25 stays. B loses the 2 x 2 hole of K3 and keeps 96. The clip polygons are
    // appended whole, overlap included: 200, 13 x 15 = 195 and 4.
    expectClipPieces(clipPiecesOf(result),
                     {{"A", 25}, {"B", 96}, {"C", 100}, {"K1", 200}, {"K2", 195}, {"K3", 4}});
}

// The last two runs use the same layers in opposite order. Whether K is appended depends on which
// pair was added first, so swapping the add calls changes the output.
TEST_F(DataOverlayClipTest, ClipFeaturesGoOnlyIntoAResultLayerOfTheirKind)
{
    // Origin lines cut by a polygon; the polygons never enter the line layer.
    DataStore* lines = layer("lines", {{"l1", "LINESTRING (0 0, 10 0)"}, {"l2", "LINESTRING (0 20, 10 20)"}},
                             Geometries::GeometryType_LineString);
    DataStore* polygons = layer("polygons", overlayClipOrigins());
    DataStore* clips = layer("clips", {{"K", relateRect(5, -5, 15, 15)}});
    {
        DataStore* lineResult = layer("lineResult", {}, Geometries::GeometryType_LineString);
        DataOverlayClip op;
        op.addOriginDataStore(lines);
        op.addClipDataStore(clips);
        op.addResultDataStore(lineResult);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(tagsInOrder(lineResult), (std::vector<std::string>{"l1", "l2"}));
        // l1 loses its part from x 5 to 10 and stays one line; l2 at y 20 lies above K, whose top
        // is 15, and is not cut.
        EXPECT_EQ(clipCount(lineResult), 2u);
    }
    {
        // Polygons first: the clip polygon is appended there.
        DataStore* polygonResult = layer("polygonResult", {});
        DataStore* lineResult = layer("lineResult2", {}, Geometries::GeometryType_LineString);
        DataOverlayClip op;
        op.addOriginDataStore(polygons);
        op.addOriginDataStore(lines);
        op.addClipDataStore(clips);
        op.addResultDataStore(polygonResult);
        op.addResultDataStore(lineResult);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(tagsInOrder(polygonResult), (std::vector<std::string>{"A", "B", "C", "K"}));
        EXPECT_EQ(tagsInOrder(lineResult), (std::vector<std::string>{"l1", "l2"}));
    }
    {
        // Lines first: no clip feature is written anywhere.
        DataStore* lineResult = layer("lineResult3", {}, Geometries::GeometryType_LineString);
        DataStore* polygonResult = layer("polygonResult3", {});
        DataOverlayClip op;
        op.addOriginDataStore(lines);
        op.addOriginDataStore(polygons);
        op.addClipDataStore(clips);
        op.addResultDataStore(lineResult);
        op.addResultDataStore(polygonResult);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(tagsInOrder(lineResult), (std::vector<std::string>{"l1", "l2"}));
        EXPECT_EQ(tagsInOrder(polygonResult), (std::vector<std::string>{"A", "B", "C"}));
    }
}

TEST_F(DataOverlayClipTest, RefusesRunsItCannotMakeAndReportsFailedWrites)
{
    DataStore* origin = layer("origin", overlayClipOrigins());
    DataStore* second = layer("second", overlayClipOrigins());
    DataStore* third = layer("third", overlayClipOrigins());
    DataStore* clips = layer("clips", {{"K", relateRect(5, -5, 15, 15)}});
    DataStore* out1 = layer("out1", {});
    DataStore* out2 = layer("out2", {});
    {
        SCOPED_TRACE("missing lists");
        DataOverlayClip op;
        op.addOriginDataStore(origin);
        op.addResultDataStore(out1);
        EXPECT_FALSE(op.process());
        EXPECT_FALSE(op.processClip());
        EXPECT_FALSE(LastError::text().empty());
    }
    {
        SCOPED_TRACE("two results for three origins");
        DataOverlayClip op;
        for (DataStore* store : {origin, second, third})
            op.addOriginDataStore(store);
        op.addClipDataStore(clips);
        op.addResultDataStore(out1);
        op.addResultDataStore(out2);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("cannot pair"), std::string::npos) << LastError::text();
        // Both stay empty: the pairing is checked before anything is written, so a refused run
        // leaves no partial output.
        EXPECT_EQ(clipCount(out1), 0u);
        EXPECT_EQ(clipCount(out2), 0u);
    }
    // A result layer refusing at the first write (the cut), at the copies
    // of the kept features and at the clip features: each run fails.
    for (int allowed : {0, 1, 3}) {
        for (bool oneByOne : {false, true}) {
            SCOPED_TRACE(std::to_string(allowed) + (oneByOne ? " one by one" : ""));
            // One-by-one appends no K, so its three writes A, B and C would fit a limit of 3 and
            // nothing would be refused; that mode is tried with limit 0 alone.
            if (oneByOne && allowed > 0)
                continue;
            DataStore* inner = layer("refusing" + std::to_string(allowed), {});
            OperatorRunSupport::RefusingStore refusing(inner, allowed);
            DataOverlayClip op;
            op.addOriginDataStore(origin);
            op.addClipDataStore(clips);
            op.addResultDataStore(&refusing);
            op.setOneByOneClip(oneByOne);
            LastError::clear();
            EXPECT_FALSE(op.process());
            // A refusal has to be counted, or the run could have failed for another reason before
            // it reached the store.
            EXPECT_GT(refusing.refusals, 0);
            EXPECT_FALSE(LastError::text().empty());
        }
    }
}

// Tag A tells both effects apart. In drop mode A is missing only when no filter selection leaves
// it out, so its absence shows that the filter is gone and, after reset, that the clip flag is
// still false.
TEST_F(DataOverlayClipTest, ResetKeepsTheFlagsAndClearDataStoresOnlyTheOrigins)
{
    DataStore* origin = layer("origin", overlayClipOrigins());
    DataStore* clips = layer("clips", {{"K", relateRect(5, -5, 15, 15)}});
    DataStore* result = layer("result", {});
    DataOverlayClip op;
    op.addOriginDataStore(origin);
    // A null store is not taken into the list: the count stays 1, and asking for index 1, past the
    // end, gives null.
    op.addOriginDataStore(nullptr);
    EXPECT_EQ(op.getOriginDataStoreCount(), 1u);
    EXPECT_EQ(op.getOriginDataStore(0), origin);
    EXPECT_EQ(op.getOriginDataStore(1), nullptr);
    op.addFilterSelections(origin, clipFids({2}));
    op.clearDataStores();
    EXPECT_EQ(op.getOriginDataStoreCount(), 0u);
    op.addOriginDataStore(origin);
    op.addClipDataStore(clips);
    op.addResultDataStore(result);
    op.setClip(false);
    ASSERT_TRUE(op.process()) << LastError::text();
    // The filter selection went with the origins: A was dropped.
    EXPECT_EQ(tagsInOrder(result), (std::vector<std::string>{"B", "C", "K"}));
    op.reset();
    EXPECT_FALSE(op.process());
    DataStore* again = layer("again", {});
    op.addOriginDataStore(origin);
    op.addClipDataStore(clips);
    op.addResultDataStore(again);
    ASSERT_TRUE(op.process());
    EXPECT_EQ(tagsInOrder(again), (std::vector<std::string>{"B", "C", "K"}));
}

} // namespace
} // namespace OverlayOpsTests
