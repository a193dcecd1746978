// The buffer clip: the clip area from polygons and line buffers, inside and
// outside pieces and untouched features, store pairing, selections, repair
// tolerances by coordinate kind, the single mode and failures.

#include "../buffer/BufferMergeTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataBufferClip.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace BufferMergeTests {
namespace {

using OverlayOps::DataBufferClip;

// Adds line layers and self-numbering names to the polygon layers of the base fixture, so that one
// test can make many stores without a clash of names.
class DataBufferClipTest : public BufferLayerTest {
public:
    DataStore* named(const char* prefix, const std::vector<SourceFeature>& features)
    {
        const std::string name = prefix + std::to_string(m_count++);
        return polygons(name.c_str(), features);
    }
    // Writes the features straight into a new SQLite layer. The default reference is empty and of
    // unknown type; the tolerance test passes a real one to choose the coordinate kind.
    DataStore* lines(const std::vector<SourceFeature>& features, const char* reference = "",
                     SpatialReferenceType referenceType = SpatialReferenceType_Uknown)
    {
        const std::string name = "cl" + std::to_string(m_count++);
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), reference, referenceType, false);
        for (const SourceFeature& source : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(source.code));
            feature.AddAttribute(2, Variant(source.name.c_str()));
            // The geometry is released from its smart pointer, so that the holder does not delete
            // it at the end of the statement.
            feature.SetGeometry(wkt(source.wkt).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        // Reading starts again from the first feature when the operator gets the store.
        store->ResetReading();
        return store;
    }
    DataStore* empty() { return named("cr", {}); }
    // Shared by named, lines and empty, and raised at each call, so a prefix may be used again
    // within a test.
    int m_count = 0;
};

// One row of the table. setUp fills the operator and pushes its result stores in the order they
// are added, because the expected lists are matched to them by index. Each expected string is a
// feature code and an area: "1:3" is area 3 from the feature with code 1.
struct ClipCase {
    const char* name;
    std::function<void(DataBufferClipTest&, DataBufferClip&, std::vector<DataStore*>& results,
                       std::vector<DataStore*>& intersects)>
        setUp;
    bool processed;
    // An inner empty list expects a store with no features, while an outer empty list means that
    // no store is looked at.
    std::vector<std::vector<std::string> > results;
    std::vector<std::vector<std::string> > intersects;
};

// At a distance of 0.5 this line becomes the strip x 1.5 to 2.5, which takes an area of 1 out of
// box(0, 0, 4, 1) and leaves 3.
const std::string kClipStrip = "LINESTRING (2 -5, 2 5)";

TEST_F(DataBufferClipTest, ClipsAsTabled)
{
    // Gives the operator one outside and one inside store and keeps both for the comparison. The
    // cases hold this lambda by reference, so it must live as long as the table.
    auto pair = [](DataBufferClipTest& t, DataBufferClip& op, std::vector<DataStore*>& r,
                   std::vector<DataStore*>& x) {
        r.push_back(t.empty());
        x.push_back(t.empty());
        op.addResultDataStore(r.back());
        op.addResultDataStoreIntersect(x.back());
    };
    const std::vector<ClipCase> cases{
        {"distance 0 with polygon clips unites them unbuffered",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             // The clips unite to x 0 to 3. Of the feature, x -1 to 4 with an area of 5, 3 lie
             // inside and 2 outside. Cut by each clip separately, the overlap x 1 to 2 would count
             // twice and give 4 inside.
             op.addClipDataStore(t.named("c", {{1, "c1", box(0, 0, 2, 2)}, {2, "c2", box(1, 0, 3, 2)}}));
             op.addOriginDataStore(t.named("o", {{1, "f", box(-1, 0, 4, 1)}}));
             pair(t, op, r, x);
         },
         true, {{"1:2"}}, {{"1:3"}}},
        {"a line clip at distance 0 gives no clip area: features copied whole",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             // A line has no area of its own, so without a distance nothing is cut: the whole area
             // of 4 goes to the outside store, the inside store stays empty and the run still
             // succeeds.
             op.addClipDataStore(t.lines({{1, "l", kClipStrip}}));
             op.addOriginDataStore(t.named("o", {{1, "f", box(0, 0, 4, 1)}}));
             pair(t, op, r, x);
         },
         true, {{"1:4"}}, {{}}},
        {"a polygon cut by a line buffer; a touching square and a far one stay whole",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             // The touching square begins at x 2.5, just where the strip ends. They share an edge
             // but no area, so the square is kept whole outside and gives no inside piece.
             op.addClipDataStore(t.lines({{1, "l", kClipStrip}}));
             op.addOriginDataStore(t.named("o", {{1, "cut", box(0, 0, 4, 1)}, {2, "touch", box(2.5, 2, 3.5, 3)},
                                                 {3, "far", box(10, 10, 11, 11)}}));
             op.setBufferDis(0.5);
             pair(t, op, r, x);
         },
         true, {{"1:3", "2:1", "3:1"}}, {{"1:1"}}},
        {"the same cut by the polygon set operator",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             op.addClipDataStore(t.lines({{1, "l", kClipStrip}}));
             op.addOriginDataStore(t.named("o", {{1, "cut", box(0, 0, 4, 1)}, {3, "far", box(10, 10, 11, 11)}}));
             op.setBufferDis(0.5);
             // Only this switch differs from the cut above, and the areas must not change with it.
             op.setPrepairedClipPolygon(true);
             pair(t, op, r, x);
         },
         true, {{"1:3", "3:1"}}, {{"1:1"}}},
        {"the same with the outside as the feature less its inside piece",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             op.addClipDataStore(t.lines({{1, "l", kClipStrip}}));
             op.addOriginDataStore(t.named("o", {{1, "cut", box(0, 0, 4, 1)}, {3, "far", box(10, 10, 11, 11)}}));
             op.setBufferDis(0.5);
             // The outside is 4 less the inside piece of 1, so it must again be 3.
             op.setDifferenceLine(true);
             pair(t, op, r, x);
         },
         true, {{"1:3", "3:1"}}, {{"1:1"}}},
        {"three origins, one result store",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto&) {
             // The clip lies far from the squares, so each is copied whole and the table shows
             // only which store an origin is written to. Here all three share the single result
             // store.
             op.addClipDataStore(t.named("c", {{9, "c", box(100, 100, 101, 101)}}));
             for (int k = 1; k <= 3; ++k)
                 op.addOriginDataStore(t.named("o", {{k, "f", box(k * 3, 0, k * 3 + 1, 1)}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:1", "2:1", "3:1"}}, {}},
        {"three origins, two result stores: the first two",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto&) {
             // With two result stores for three origins, the stores are paired by position: code 1
             // goes to the first and code 2 to the second. The third origin is written nowhere,
             // and the run still reports success.
             op.addClipDataStore(t.named("c", {{9, "c", box(100, 100, 101, 101)}}));
             for (int k = 1; k <= 3; ++k)
                 op.addOriginDataStore(t.named("o", {{k, "f", box(k * 3, 0, k * 3 + 1, 1)}}));
             for (int k = 0; k < 2; ++k) {
                 r.push_back(t.empty());
                 op.addResultDataStore(r.back());
             }
         },
         true, {{"1:1"}, {"2:1"}}, {}},
        {"a selection cuts its features and copies the others",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             // The clip crosses both boxes, yet only the selected one is cut, into 1 inside and 3
             // outside. The other keeps its whole area of 4 in the outside store, so a selection
             // limits the cutting and not the output.
             op.addClipDataStore(t.named("c", {{9, "c", box(1, -5, 2, 5)}}));
             DataStore* origin = t.named("o", {{1, "a", box(0, 0, 4, 1)}, {2, "b", box(0, 2, 4, 3)}});
             op.addOriginDataStore(origin);
             StoreCoreVectorT<int> first;
             first.push_back(1);
             op.addFilterSelections(origin, first);
             pair(t, op, r, x);
         },
         true, {{"1:3", "2:4"}}, {{"1:1"}}},
        {"single mode with a distance: the ordinary pass, features meeting no clip nowhere",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             op.addClipDataStore(t.lines({{1, "l", kClipStrip}}));
             // The cut is the same as in the ordinary mode, but the far square, which that mode
             // copies to the outside store, is written to neither store here.
             op.addOriginDataStore(t.named("o", {{1, "cut", box(0, 0, 4, 1)}, {2, "far", box(10, 10, 11, 11)}}));
             op.setBufferDis(0.5);
             op.setClipPolygonSingle(true);
             pair(t, op, r, x);
         },
         true, {{"1:3"}}, {{"1:1"}}},
        {"single mode at 0: a piece per clip feature, the outside once, part by part",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             // The clips are not united: each gives its own piece of area 2, with the overlap x 1
             // to 2 in both. The outside is what neither covers, x -1 to 0 and x 3 to 4, written
             // as two rows of area 1. The far square appears nowhere.
             op.addClipDataStore(t.named("c", {{1, "c1", box(0, 0, 2, 2)}, {2, "c2", box(1, 0, 3, 2)}}));
             op.addOriginDataStore(t.named("o", {{1, "f", box(-1, 0, 4, 1)}, {2, "far", box(10, 10, 11, 11)}}));
             op.setClipPolygonSingle(true);
             pair(t, op, r, x);
         },
         true, {{"1:1", "1:1"}}, {{"1:2", "1:2"}}},
        {"single mode at 0 with no feature met",
         [&](DataBufferClipTest& t, DataBufferClip& op, auto& r, auto& x) {
             // Here a run that meets no feature reports failure, unlike the ordinary mode, where a
             // feature that is not met is copied and the run succeeds.
             op.addClipDataStore(t.named("c", {{1, "c1", box(0, 0, 2, 2)}}));
             op.addOriginDataStore(t.named("o", {{2, "far", box(10, 10, 11, 11)}}));
             op.setClipPolygonSingle(true);
             pair(t, op, r, x);
         },
         false, {{}}, {{}}},
    };
    for (const ClipCase& c : cases) {
        // A new operator for each case, so that no distance, switch or store carries over from the
        // one before.
        DataBufferClip op;
        std::vector<DataStore*> results;
        std::vector<DataStore*> intersects;
        c.setUp(*this, op, results, intersects);
        EXPECT_EQ(op.process(), c.processed) << c.name << ": " << LastError::text();
        // The loops run over the expected lists, so a case without intersect lists makes no check
        // there.
        for (size_t i = 0; i < c.results.size(); ++i)
            EXPECT_EQ(summary(results[i]), c.results[i]) << c.name << " result " << i;
        for (size_t i = 0; i < c.intersects.size(); ++i)
            EXPECT_EQ(summary(intersects[i]), c.intersects[i]) << c.name << " intersect " << i;
    }
}

TEST_F(DataBufferClipTest, PiecesCarryTheirSourceAndPolygonPartsOnly)
{
    DataBufferClip op;
    op.addClipDataStore(lines({{1, "l", kClipStrip}}));
    op.addOriginDataStore(named("o", {{1, "cut", box(0, 0, 4, 1)}, {2, "touch", box(2.5, 2, 3.5, 3)}}));
    DataStore* inside = empty();
    // Only an inside store is given, so the run must also work without a place for the outside
    // pieces.
    op.addResultDataStoreIntersect(inside);
    op.setBufferDis(0.5);
    ASSERT_TRUE(op.process()) << LastError::text();
    ASSERT_NE(op.getClipArea(), nullptr);
    // The strip is 1 wide and 10 long. An area of exactly 10 means that the line ends are cut
    // flat; round ends would add about 0.785.
    EXPECT_NEAR(areaOfWkt(toWkt(op.getClipArea())), 10.0, 1e-9);
    const std::vector<Written> written = readBack(inside);
    ASSERT_EQ(written.size(), 1u); // the touching square meets the strip in a line only
    EXPECT_EQ(written[0].code, 1);
    EXPECT_EQ(written[0].name, "cut");
    // rfind with position 0 tests the start of the text only, so a MULTIPOLYGON or a collection
    // would fail here.
    EXPECT_EQ(written[0].wkt.rfind("POLYGON", 0), 0u) << written[0].wkt;
    EXPECT_GT(written[0].fid, 0);
}

TEST_F(DataBufferClipTest, TiledCutEqualsTheWholeAreaCut)
{
    // A zigzag road of 600 vertices: its buffer is one large part, cut into
    // tiles for the per-feature cut.
    std::string zigzag = "LINESTRING (";
    // The vertices run from x 0 to 59.9 and swing between y 3 and y 3.7.
    for (int k = 0; k < 600; ++k)
        zigzag += (k > 0 ? ", " : "") + std::to_string(k * 0.1) + " " + std::to_string((k % 2) * 0.7 + 3);
    zigzag += ")";
    std::vector<SourceFeature> squares;
    for (int i = 0; i < 30; ++i) {
        // Thirty columns of three squares, each 1.6 wide with gaps of 0.4, coded 0 to 89. The
        // middle row, y 2.5 to 4.1, holds the whole swing of the road, so at least its 30 squares
        // are cut.
        for (int j = 0; j < 3; ++j)
            squares.push_back({i * 3 + j, "s", box(i * 2.0 + 0.3, j * 2.0 + 0.5, i * 2.0 + 1.9, j * 2.0 + 2.1)});
    }
    DataBufferClip op;
    op.addClipDataStore(lines({{1, "z", zigzag}}));
    DataStore* origin = named("o", squares);
    op.addOriginDataStore(origin);
    DataStore* inside = empty();
    DataStore* outside = empty();
    op.addResultDataStore(outside);
    op.addResultDataStoreIntersect(inside);
    op.setBufferDis(0.3);
    ASSERT_TRUE(op.process()) << LastError::text();
    ASSERT_NE(op.getClipArea(), nullptr);
    std::map<int, double> cut;
    // A square may be written in several pieces, so the areas are added up by code.
    for (const AreaRow& row : rows(inside))
        cut[row.code] += row.area;
    size_t met = 0;
    for (const SourceFeature& square : squares) {
        // The expected value comes from cutting the square with the whole clip area in one step,
        // apart from the way the operator cuts it. No result counts as an area of 0.
        GeometryPtr whole(GeosBridge::GeometryAlgo::intersection(wkt(square.wkt).get(), op.getClipArea()));
        const double expected = whole ? Algorithm::GeometryAlgorithm::cacGeometryArea(whole.get()) : 0.0;
        met += expected > 0.0 ? 1 : 0;
        // A square without a piece reads as 0 from the map and is compared as well. The floor of
        // 1.0 keeps the tolerance from shrinking to nothing where the expected area is 0.
        EXPECT_NEAR(cut[square.code], expected, std::max(expected, 1.0) * 1e-9) << square.code;
    }
    // Without this the comparison could pass with no square met at all.
    EXPECT_GT(met, 20u);
    double outsideArea = 0.0;
    for (const AreaRow& row : rows(outside))
        outsideArea += row.area;
    double insideArea = 0.0;
    for (const auto& entry : cut)
        insideArea += entry.second;
    // The squares do not overlap, so inside and outside must add up to 90 squares of 2.56, which
    // is 230.4.
    EXPECT_NEAR(insideArea + outsideArea, 90 * 1.6 * 1.6, 1e-9 * 90 * 1.6 * 1.6);
}

TEST_F(DataBufferClipTest, RepairTolerancesFollowTheClipData)
{
    // A coordinate reference for the clip layer and the three tolerances the operator must hold
    // after a run with it.
    struct Kind {
        const char* name;
        const char* reference;
        SpatialReferenceType type;
        double fuzzy, epsilon, redundancy;
    };
    for (const Kind& kind : {Kind{"geographic", "4326", SpatialReferenceType_EPSG, 1e-8, 1e-10, 1e-8},
                             Kind{"projected", "32632", SpatialReferenceType_EPSG, 0.001, 1e-5, 0.001}}) {
        DataBufferClip op;
        // Only the clip layer is given the reference, and the shapes and the distance are the same
        // for both kinds, so the difference in tolerances comes from the clip data.
        op.addClipDataStore(lines({{1, "l", "LINESTRING (0 0, 0.001 0.001)"}}, kind.reference, kind.type));
        op.addOriginDataStore(named("o", {{1, "f", box(0, 0, 0.002, 0.0005)}}));
        op.addResultDataStore(empty());
        op.setBufferDis(0.0001);
        ASSERT_TRUE(op.process()) << kind.name << ": " << LastError::text();
        EXPECT_EQ(op.getFuzzyTolerance(), kind.fuzzy) << kind.name;
        EXPECT_EQ(op.getIntersectionEpsilon(), kind.epsilon) << kind.name;
        EXPECT_EQ(op.getRedundancyVertexTolerance(), kind.redundancy) << kind.name;
    }
    // A tolerance given is kept.
    DataBufferClip given;
    // Set before the run, this value must survive it, while the tolerance left unset is still
    // filled in. A clip layer without a reference gets 1e-10, the same epsilon as the geographic
    // one.
    given.setFuzzyTolerance(0.5);
    given.addClipDataStore(lines({{1, "l", kClipStrip}}));
    given.addOriginDataStore(named("o", {{1, "f", box(0, 0, 4, 1)}}));
    given.addResultDataStore(empty());
    given.setBufferDis(0.5);
    ASSERT_TRUE(given.process()) << LastError::text();
    EXPECT_EQ(given.getFuzzyTolerance(), 0.5);
    EXPECT_EQ(given.getIntersectionEpsilon(), 1e-10);
}

TEST_F(DataBufferClipTest, StoresThatDoNotFitAndRefusedWrites)
{
    DataStore* origin = named("o", {{1, "cut", box(0, 0, 4, 1)}, {2, "far", box(10, 10, 11, 11)}});
    DataStore* clip = lines({{1, "l", kClipStrip}});
    {
        DataBufferClip op;
        op.addOriginDataStore(origin);
        EXPECT_FALSE(op.process()); // no result store
        // The same operator goes on: it now has one origin, two result stores and one intersect
        // store, and the run must be refused for the second time.
        op.addResultDataStore(empty());
        op.addResultDataStore(empty());
        op.addResultDataStoreIntersect(empty());
        EXPECT_FALSE(op.process()); // lists of unequal length
        DataBufferClip none;
        none.addResultDataStore(empty());
        EXPECT_FALSE(none.process()); // no origin store
    }
    // An insert refused (cut pieces) and an untouched copy refused.
    for (int allowed : {0, 1}) {
        DataStore* result = empty();
        // With 0 allowed, the outside piece of the cut box is refused; with 1 that piece is
        // accepted and the copy of the far square is refused. The wrapper is declared before the
        // operator that points to it, so it outlives the operator.
        OperatorRunSupport::RefusingStore refusing(result, allowed);
        DataBufferClip op;
        op.addClipDataStore(clip);
        op.addOriginDataStore(origin);
        op.addResultDataStore(&refusing);
        op.setBufferDis(0.5);
        LastError::clear();
        EXPECT_FALSE(op.process()) << allowed;
        EXPECT_FALSE(LastError::text().empty()) << allowed;
        // Shows that the insert was really tried and refused, so the failure does not stem from an
        // earlier step.
        EXPECT_GE(refusing.refusals, 1) << allowed;
    }
}

} // namespace
} // namespace BufferMergeTests
