// The buffer clip with fusion: fusion lines cut by the buffers of origin
// features, outside pieces with their touching ends extended onto the origin
// lines, pairing, selections, the snap tolerance by coordinate kind and
// failures.

#include "../buffer/BufferMergeTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataBufferClipFusion.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace BufferMergeTests {
namespace {

using OverlayOps::DataBufferClipFusion;

// Builds small line and polygon layers and turns written results into comparable text. The members
// are public because the table's lambdas reach them through a reference to the fixture from
// outside the class.
class DataBufferClipFusionTest : public BufferLayerTest {
public:
    // Projected by default: small coordinates without a reference would be
    // taken for longitudes and latitudes.
    DataStore* lines(const std::vector<SourceFeature>& features, const char* reference = "32632",
                     SpatialReferenceType referenceType = SpatialReferenceType_EPSG)
    {
        // The counter gives each layer a name of its own, as one test makes many of them.
        const std::string name = "fl" + std::to_string(m_count++);
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), reference, referenceType, false);
        for (const SourceFeature& source : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(source.code));
            feature.AddAttribute(2, Variant(source.name.c_str()));
            // The smart pointer gives the geometry up and the feature receives it, so nothing here
            // may free it afterwards.
            feature.SetGeometry(wkt(source.wkt).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        // Puts reading back to the start, so that the operator given this store begins at its
        // first feature.
        store->ResetReading();
        return store;
    }
    DataStore* areas(const std::vector<SourceFeature>& features)
    {
        const std::string name = "fa" + std::to_string(m_count++);
        return polygons(name.c_str(), features);
    }
    // A result layer for line pieces. Cases whose parts are polygons need areas({}) instead.
    DataStore* empty() { return lines({}); }
    // "code:WKT" of each written feature, sorted.
    static std::vector<std::string> fusionSummary(DataStore* store)
    {
        // Sorting makes the comparison independent of the order in which pieces are written; a
        // duplicate piece still shows up as an additional row.
        std::vector<std::string> out;
        for (const Written& w : readBack(store))
            out.push_back(std::to_string(w.code) + ":" + w.wkt);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Brings the expected rows into the form of fusionSummary. The row is split at its first
    // colon: for "1:LINESTRING (-1 0, 1 0)" the prefix "1:" is kept and the rest goes through
    // canonical. Rows are sorted afterwards, so a table entry may list them in any order.
    static std::vector<std::string> fusionExpected(const std::vector<std::string>& rows)
    {
        std::vector<std::string> out;
        for (const std::string& row : rows) {
            const size_t colon = row.find(':');
            out.push_back(row.substr(0, colon + 1) + canonical(row.substr(colon + 1)));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int m_count = 0;
};

// A road along the y axis, buffered by 1: the strip -1 <= x <= 1.
const std::string kFusionRoad = "LINESTRING (0 -10, 0 10)";
// Crosses the road at (0 0) and the edges of its buffer at x = -1 and x = 1, which gives two
// outside pieces of length 4 and an inside part of length 2.
const std::string kFusionCrossing = "LINESTRING (-5 0, 5 0)";

// One row of the table. setUp configures the operator and appends the stores it creates; the
// expected lists are matched to those stores by position. It therefore has to append at least as
// many stores as there are expected lists, or the comparison would read past the end.
struct FusionCase {
    const char* name;
    std::function<void(DataBufferClipFusionTest&, DataBufferClipFusion&, std::vector<DataStore*>& results,
                       std::vector<DataStore*>& intersects)>
        setUp;
    // The expected return value of process().
    bool processed;
    std::vector<std::vector<std::string> > results;
    std::vector<std::vector<std::string> > intersects;
};

// Runs each row of the table with a fresh operator. In the expectations the outer list stands for
// stores and the inner one for their features: {{}} means one store that must stay empty, while {}
// means that no store of that kind is compared.
TEST_F(DataBufferClipFusionTest, CutsAndExtendsAsTabled)
{
    // Adds one result store and one intersect store, which belong together by their position in
    // the two lists.
    auto pair = [](DataBufferClipFusionTest& t, DataBufferClipFusion& op, std::vector<DataStore*>& r,
                   std::vector<DataStore*>& x) {
        r.push_back(t.empty());
        x.push_back(t.empty());
        op.addResultDataStore(r.back());
        op.addResultDataStoreIntersect(x.back());
    };
    // The usual origin: the road with a buffer distance of 1. Its code 9 must not appear in
    // results, as pieces carry the code of the fusion feature.
    auto road = [](DataBufferClipFusionTest& t, DataBufferClipFusion& op) {
        op.addOriginDataStore(t.lines({{9, "road", kFusionRoad}}));
        op.setBufferDis(1.0);
    };
    const std::vector<FusionCase> cases{
        {"a crossing line: both pieces extended to the crossing, the inside part apart",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // The cut leaves -5 to -1 and 1 to 5. Each piece then gains the crossing (0 0) at its
             // cut end and keeps the cut point as a vertex, so its length grows from 4 to 5. The
             // inside part stays at 2, and the extensions run over the same ground.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", kFusionCrossing}}));
             pair(t, op, r, x);
         },
         true, {{"1:LINESTRING (-5 0, -1 0, 0 0)", "1:LINESTRING (0 0, 1 0, 5 0)"}}, {{"1:LINESTRING (-1 0, 1 0)"}}},
        {"valid length changes nothing",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             road(t, op);
             // Longer than the whole line of 10, so the pieces would vanish if this value acted as
             // a minimum length.
             op.setValidLength(100.0);
             op.addFusionDataStore(t.lines({{1, "w", kFusionCrossing}}));
             pair(t, op, r, x);
         },
         true, {{"1:LINESTRING (-5 0, -1 0, 0 0)", "1:LINESTRING (0 0, 1 0, 5 0)"}}, {{"1:LINESTRING (-1 0, 1 0)"}}},
        {"no origin feature: lines at least the rough length copied whole, nothing inside",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // A store without features gives no buffer, so nothing is cut. The crossing line is
             // 10 long and passes the rough length of 1, while the short one with 0.5 is left out.
             op.addOriginDataStore(t.lines({}));
             op.setBufferDis(1.0);
             op.setRoughValidLength(1.0);
             op.addFusionDataStore(t.lines({{1, "long", kFusionCrossing}, {2, "short", "LINESTRING (0 0, 0.5 0)"}}));
             pair(t, op, r, x);
         },
         true, {{"1:" + kFusionCrossing}}, {{}}},
        {"a short line meeting no buffer is not written",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             road(t, op);
             op.setRoughValidLength(1.0);
             op.addFusionDataStore(t.lines({{2, "short", "LINESTRING (20 0, 20.5 0)"}}));
             pair(t, op, r, x);
         },
         true, {{}}, {{}}},
        {"a short outside piece touching a buffer is dropped",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // The cut leaves -1.5 to -1 on the left, only 0.5 long and below the limit of 1, and
             // 1 to 5 on the right. The length is judged before extension: with the added unit the
             // left piece would measure 1.5 and stay.
             road(t, op);
             op.setRoughValidLength(1.0);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (-1.5 0, 5 0)"}}));
             pair(t, op, r, x);
         },
         true, {{"1:LINESTRING (0 0, 1 0, 5 0)"}}, {{"1:LINESTRING (-1 0, 1 0)"}}},
        {"polygon fusion features: the inside written, no outside member",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // The box meets the strip in a polygon from x = -1 to 1 and y = 0 to 1, so the
             // intersect store has to be a polygon layer. The line layer for outside pieces
             // receives nothing.
             road(t, op);
             op.addFusionDataStore(t.areas({{1, "a", box(-5, 0, 5, 1)}}));
             r.push_back(t.empty());
             x.push_back(t.areas({}));
             op.addResultDataStore(r.back());
             op.addResultDataStoreIntersect(x.back());
         },
         true, {{}}, {{"1:POLYGON ((-1 1, 1 1, 1 0, -1 0, -1 1))"}}},
        {"a filter selection buffers its origin features only",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // The unselected line at x = 3 would have a buffer from 2 to 4 and split the
             // right-hand piece. That piece is expected whole from 1 to 5.
             DataStore* origin = t.lines({{8, "other", "LINESTRING (3 -10, 3 10)"}, {9, "road", kFusionRoad}});
             op.addOriginDataStore(origin);
             op.addFilterSelections(origin, "CODE = 9");
             op.setBufferDis(1.0);
             op.addFusionDataStore(t.lines({{1, "w", kFusionCrossing}}));
             pair(t, op, r, x);
         },
         true, {{"1:LINESTRING (-5 0, -1 0, 0 0)", "1:LINESTRING (0 0, 1 0, 5 0)"}}, {{"1:LINESTRING (-1 0, 1 0)"}}},
        {"one result store for two fusion stores",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // Each line starts on the road, so it leaves one outside piece and one inside part.
             // The codes 1 and 2 show that both fusion stores end up in the single pair of
             // results.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "a", "LINESTRING (0 0, 5 0)"}}));
             op.addFusionDataStore(t.lines({{2, "b", "LINESTRING (0 3, 5 3)"}}));
             pair(t, op, r, x);
         },
         true, {{"1:LINESTRING (0 0, 1 0, 5 0)", "2:LINESTRING (0 3, 1 3, 5 3)"}},
         {{"1:LINESTRING (0 0, 1 0)", "2:LINESTRING (0 3, 1 3)"}}},
        {"three result stores for five fusion stores: the last two are not cut",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // The lines lie far from the buffer and are copied whole, so the code alone tells
             // which fusion store reached which result. Codes 4 and 5 appear nowhere.
             road(t, op);
             for (int k = 1; k <= 5; ++k)
                 op.addFusionDataStore(t.lines({{k, "f", "LINESTRING (20 0, 25 0)"}}));
             for (int k = 0; k < 3; ++k) {
                 r.push_back(t.empty());
                 op.addResultDataStore(r.back());
             }
         },
         true, {{"1:LINESTRING (20 0, 25 0)"}, {"2:LINESTRING (20 0, 25 0)"}, {"3:LINESTRING (20 0, 25 0)"}}, {}},
        {"selections: a store without an entry reads nothing once another has one (a where matching nothing adds none)",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             road(t, op);
             DataStore* chosen = t.lines({{1, "a", "LINESTRING (20 0, 25 0)"}, {2, "b", "LINESTRING (20 5, 25 5)"}});
             DataStore* skipped = t.lines({{3, "c", "LINESTRING (20 0, 25 0)"}});
             DataStore* unlisted = t.lines({{4, "d", "LINESTRING (20 0, 25 0)"}});
             op.addFusionDataStore(chosen);
             op.addFusionDataStore(skipped);
             op.addFusionDataStore(unlisted);
             // This selection takes feature ids, not codes. The second feature inserted has id 2
             // and also code 2, which is the one row expected.
             StoreCoreVectorT<int> second;
             second.push_back(2);
             op.addFusionSelections(chosen, second);
             op.addFusionSelections(skipped, "CODE = 0");
             pair(t, op, r, x);
         },
         true, {{"2:LINESTRING (20 5, 25 5)"}}, {{}}},
        {"an end 0.002 from its buffer stays",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // The far end is 1.002 - 1 = 0.002 from the buffer's edge, above the snap tolerance
             // of 0.001 for projected data, so it does not count as touching. The other end lies
             // on the edge at (1 0) and is extended to the road.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (0 0, 5 0, 5 -3, 1.002 -3)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (0 0, 1 0, 5 0, 5 -3, 1.002 -3)"}}, {}},
        {"an end 0.0005 from its buffer goes to the nearest road point past the last crossing",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // Here the gap is 0.0005, within the tolerance of 0.001. The end is extended to (0
             // -3), the road point nearest to it, and its own vertex 1.0005 stays in the line.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (0 0, 5 0, 5 -3, 1.0005 -3)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (0 0, 1 0, 5 0, 5 -3, 1.0005 -3, 0 -3)"}}, {}},
        {"a piece running along its buffer keeps its end",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // The outside piece runs from x = 1 to 2.5 and is 1.5 long. Measured from the road, a
             // distance of 2 covers it up to x = 2, which is 1 of 1.5 or about 67%. That is over
             // 60%, so the piece counts as running along and is not extended.
             road(t, op);
             op.setAlongBufferDis(2.0);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (0 0, 2.5 0)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (1 0, 2.5 0)"}}, {}},
        {"a piece exactly 60% along its buffer is extended",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // The piece runs from 1 to 6, and a distance of 4 from the road covers 1 to 4: 3 of
             // 5, exactly 60%. The limit has to be exceeded, so this piece is still extended.
             road(t, op);
             op.setAlongBufferDis(4.0);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (0 0, 6 0)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (0 0, 1 0, 6 0)"}}, {}},
        {"a line short of the road gets the road's nearest point",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // The line ends at x = 0.5, inside the buffer but before the road, so there is no
             // crossing to extend to. The nearest road point (0 0) is used instead, and the vertex
             // at 0.5 does not appear in the piece.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (5 0, 0.5 0)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (5 0, 1 0, 0 0)"}}, {}},
        {"a line sharing a stretch with the road is not extended",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // From (0 0) to (0 3) the line runs on the road itself, so they share a stretch
             // instead of a single point, and the piece ends at the cut (1 0).
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (5 0, 0 0, 0 3)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (5 0, 1 0)"}}, {}},
        {"a crossing at the line's first vertex: the start copied down to it",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto&) {
             // The crossing is the very vertex the line starts with. The added start must appear
             // once, followed by the cut point at 1.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", "LINESTRING (0 0, 5 0)"}}));
             r.push_back(t.empty());
             op.addResultDataStore(r.back());
         },
         true, {{"1:LINESTRING (0 0, 1 0, 5 0)"}}, {}},
        {"distance 0 with polygon origins: the polygons are the buffers",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto& r, auto& x) {
             // No buffer distance is set, and the box itself does the cutting. The pieces end at
             // its edges x = -1 and x = 1 without an extension.
             op.addOriginDataStore(t.areas({{9, "area", box(-1, -10, 1, 10)}}));
             op.addFusionDataStore(t.lines({{1, "w", kFusionCrossing}}));
             pair(t, op, r, x);
         },
         true, {{"1:LINESTRING (-5 0, -1 0)", "1:LINESTRING (1 0, 5 0)"}}, {{"1:LINESTRING (-1 0, 1 0)"}}},
        {"intersect stores alone: the inside parts only",
         [&](DataBufferClipFusionTest& t, DataBufferClipFusion& op, auto&, auto& x) {
             // Without result stores the outside pieces are written nowhere, and neither is the
             // far line, which meets no buffer.
             road(t, op);
             op.addFusionDataStore(t.lines({{1, "w", kFusionCrossing}, {2, "far", "LINESTRING (20 0, 25 0)"}}));
             x.push_back(t.empty());
             op.addResultDataStoreIntersect(x.back());
         },
         true, {}, {{"1:LINESTRING (-1 0, 1 0)"}}},
    };
    for (const FusionCase& c : cases) {
        DataBufferClipFusion op;
        std::vector<DataStore*> results;
        std::vector<DataStore*> intersects;
        c.setUp(*this, op, results, intersects);
        EXPECT_EQ(op.process(), c.processed) << c.name << ": " << LastError::text();
        // Compares as many stores as the row lists expectations for, so a store that setUp adds
        // beyond those goes unchecked.
        for (size_t i = 0; i < c.results.size(); ++i)
            EXPECT_EQ(fusionSummary(results[i]), fusionExpected(c.results[i])) << c.name << " result " << i;
        for (size_t i = 0; i < c.intersects.size(); ++i)
            EXPECT_EQ(fusionSummary(intersects[i]), fusionExpected(c.intersects[i])) << c.name << " intersect " << i;
    }
}

// Pieces on both sides of the cut must carry the code and name of the fusion line (7, river) and
// not those of the road that cut it.
TEST_F(DataBufferClipFusionTest, PiecesCarryTheirSource)
{
    DataBufferClipFusion op;
    op.addOriginDataStore(lines({{9, "road", kFusionRoad}}));
    op.addFusionDataStore(lines({{7, "river", kFusionCrossing}}));
    DataStore* outside = empty();
    DataStore* inside = empty();
    op.addResultDataStore(outside);
    op.addResultDataStoreIntersect(inside);
    op.setBufferDis(1.0);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(op.getBufferCount(), 1u);
    for (DataStore* store : {outside, inside}) {
        for (const Written& w : readBack(store)) {
            EXPECT_EQ(w.code, 7);
            EXPECT_EQ(w.name, "river");
            EXPECT_GT(w.fid, 0);
        }
    }
    // The loop above would pass on empty stores, so the numbers of pieces are checked as well.
    EXPECT_EQ(readBack(outside).size(), 2u);
    EXPECT_EQ(readBack(inside).size(), 1u);
}

// A thousandth of a degree is about 100 m: on geographic data an end that far
// from a buffer is not extended.
TEST_F(DataBufferClipFusionTest, SnapToleranceFollowsTheOriginData)
{
    // One kind of coordinates, with the four tolerances the operator should report after the run
    // and the piece that follows from them.
    struct Kind {
        const char* name;
        const char* reference;
        SpatialReferenceType type;
        double snap, fuzzy, epsilon, redundancy;
        const char* piece;
    };
    // The last vertex is 0.0105 - 0.01 = 0.0005 from the buffer's edge. That is within the
    // projected tolerance of 0.001 but far beyond the geographic 1e-8, so the same numbers give an
    // added vertex (0 -0.03) in one case and none in the other.
    const char* line = "LINESTRING (0 0, 0.05 0, 0.05 -0.03, 0.0105 -0.03)";
    for (const Kind& kind :
         {Kind{"geographic", "4326", SpatialReferenceType_EPSG, 1e-8, 1e-8, 1e-10, 1e-8,
               "LINESTRING (0 0, 0.01 0, 0.05 0, 0.05 -0.03, 0.0105 -0.03)"},
          Kind{"projected", "32632", SpatialReferenceType_EPSG, 0.001, 0.001, 1e-5, 0.001,
               "LINESTRING (0 0, 0.01 0, 0.05 0, 0.05 -0.03, 0.0105 -0.03, 0 -0.03)"}}) {
        DataBufferClipFusion op;
        // Only the origin layer takes the reference under test. The fusion and result layers keep
        // the projected default in both rounds, so a change in the tolerances can come from the
        // origin alone.
        op.addOriginDataStore(lines({{9, "road", "LINESTRING (0 -0.1, 0 0.1)"}}, kind.reference, kind.type));
        op.addFusionDataStore(lines({{1, "w", line}}));
        DataStore* outside = empty();
        op.addResultDataStore(outside);
        op.setBufferDis(0.01);
        ASSERT_TRUE(op.process()) << kind.name << ": " << LastError::text();
        // Read after process(), since the tolerances depend on the data of the run. Exact
        // comparison is meant: these are set values, not computed ones.
        EXPECT_EQ(op.getSnapTolerance(), kind.snap) << kind.name;
        EXPECT_EQ(op.getFuzzyTolerance(), kind.fuzzy) << kind.name;
        EXPECT_EQ(op.getIntersectionEpsilon(), kind.epsilon) << kind.name;
        EXPECT_EQ(op.getRedundancyVertexTolerance(), kind.redundancy) << kind.name;
        EXPECT_EQ(fusionSummary(outside), fusionExpected({std::string("1:") + kind.piece})) << kind.name;
    }
}

// Lists of stores that do not fit together must make process() return false, and so must an insert
// that the result store refuses.
TEST_F(DataBufferClipFusionTest, StoresThatDoNotFitAndRefusedWrites)
{
    {
        DataBufferClipFusion op;
        op.addFusionDataStore(lines({{1, "w", kFusionCrossing}}));
        op.addResultDataStore(empty());
        EXPECT_FALSE(op.process()) << "no origin store";
    }
    {
        DataBufferClipFusion op;
        op.addOriginDataStore(lines({{9, "road", kFusionRoad}}));
        op.addFusionDataStore(lines({{1, "w", kFusionCrossing}}));
        EXPECT_FALSE(op.process()) << "no result store";
        // The same operator now gets two result stores and one intersect store. They pair by
        // position, so lists of unequal length are turned down.
        op.addResultDataStore(empty());
        op.addResultDataStore(empty());
        op.addResultDataStoreIntersect(empty());
        EXPECT_FALSE(op.process()) << "lists of different lengths";
    }
    // A refused insert of the cut pieces, and of a line meeting no buffer.
    for (const char* fusion : {"LINESTRING (-5 0, 5 0)", "LINESTRING (20 0, 25 0)"}) {
        DataStore* result = empty();
        // A limit of 0 refuses the very first insert. The two lines take different ways to that
        // insert: one is cut into pieces, the other meets no buffer and is copied whole.
        OperatorRunSupport::RefusingStore refusing(result, 0);
        DataBufferClipFusion op;
        op.addOriginDataStore(lines({{9, "road", kFusionRoad}}));
        op.addFusionDataStore(lines({{1, "w", fusion}}));
        op.addResultDataStore(&refusing);
        op.setBufferDis(1.0);
        // Clears what earlier failures left behind, so the text searched below must come from this
        // run.
        LastError::clear();
        EXPECT_FALSE(op.process()) << fusion;
        EXPECT_NE(LastError::text().find("writing the pieces"), std::string::npos) << LastError::text();
        EXPECT_GE(refusing.refusals, 1) << fusion;
    }
}

} // namespace
} // namespace BufferMergeTests
