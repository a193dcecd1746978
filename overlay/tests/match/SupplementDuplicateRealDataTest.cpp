// The supplement of a road layer made from Liechtenstein's roads (every
// tenth road left out, every twentieth of three or more vertices without
// its last segment) by the roads
// themselves, and the duplicate removal of the buildings beside a copy of
// them; through the shapefile and the database provider, checked with GEOS
// and ogrinfo.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/match/DataDuplicateRemove.h>
#include <OverlayOps/match/DataSupplement.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace SupplementDuplicateRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataDuplicateRemove;
using OverlayOps::DataSupplement;

// The source layer below takes its rid from the same rowid, so a road and its shortened copy can
// be paired by it.
constexpr const char* kSupplementRoadsSql = "SELECT rowid AS rid, osm_id, geometry FROM roads";
// Road 21 is missing here because 21 % 10 is 1. Road 25 is shortened because 25 % 20 is 5: with
// four vertices it loses the one at index 3, as the index counts from 0. Roads of two vertices
// stay whole, since a single point is no line. The two rules cannot meet, because a rowid with
// remainder 5 by 20 has remainder 5 by 10.
constexpr const char* kSupplementSourceSql =
    "SELECT rowid AS rid, osm_id, CASE WHEN rowid % 20 = 5 AND ST_NPoints(geometry) >= 3 "
    "THEN ST_RemovePoint(geometry, ST_NPoints(geometry) - 1) ELSE geometry END AS geometry FROM roads "
    "WHERE rowid % 10 != 1";
constexpr const char* kSupplementEmptySql = "SELECT rowid AS rid, osm_id, geometry FROM roads WHERE 0";
constexpr const char* kDuplicateBuildingsSql = "SELECT rowid AS rid, geometry FROM buildings";
constexpr const char* kDuplicateEmptySql = "SELECT rowid AS rid, geometry FROM buildings WHERE 0";

// A copy of what the checks need, independent of the store it came from. A feature without the
// attribute gets the rid -1.
struct SupplementRealRow {
    int rid;
    std::string wkt;
};

// Reads the whole layer into memory, so the tests can release the stores before the commit and
// still check against these rows.
std::vector<SupplementRealRow> supplementRealRows(DataStore* store)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex("rid");
    std::vector<SupplementRealRow> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        rows.push_back({feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -1,
                        text != nullptr ? text : ""});
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

#ifdef VEL_TEST_HAVE_GEOS

// Owns the context, the reader and the geometries made by read. Members are initialised in the
// order they are declared, so h has to stay ahead of reader, which is created with it. Geometries
// that callers get from GEOS directly are theirs to destroy.
struct SupplementGeos {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<GEOSGeometry*> owned;

    // Everything made with the context goes before the context itself.
    ~SupplementGeos()
    {
        for (GEOSGeometry* g : owned)
            GEOSGeom_destroy_r(h, g);
        GEOSWKTReader_destroy_r(h, reader);
        GEOS_finish_r(h);
    }
    // The returned geometry belongs to this object, so callers must not destroy it.
    GEOSGeometry* read(const std::string& wkt)
    {
        owned.push_back(GEOSWKTReader_read_r(h, reader, wkt.c_str()));
        return owned.back();
    }
    double length(const GEOSGeometry* g)
    {
        double value = 0;
        GEOSLength_r(h, g, &value);
        return value;
    }
    // Length of a inside b.
    double sharedLength(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        // Lines that merely cross share points, which have no length, so the value is above 0 just
        // for stretches they run along together. An intersection that GEOS cannot compute counts
        // as 0.
        GEOSGeometry* shared = GEOSIntersection_r(h, a, b);
        const double value = shared != nullptr ? length(shared) : 0.0;
        if (shared != nullptr)
            GEOSGeom_destroy_r(h, shared);
        return value;
    }
};

// Holds the layers of both operators: the roads with their thinned source and an empty result, and
// the buildings twice with an empty output for each.
class SupplementDuplicateRealDataTest : public OperatorRunTest {
protected:
    SupplementDuplicateRealDataTest() : OperatorRunTest("supplementdup") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // The base class may have skipped the test, and that does not leave this function by
        // itself.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("roads", "roads", kSupplementRoadsSql));
        ASSERT_TRUE(makeLayer("source", "roads", kSupplementSourceSql, "-nlt LINESTRING"));
        ASSERT_TRUE(makeLayer("missing", "roads", kSupplementEmptySql, "-nlt LINESTRING"));
        ASSERT_TRUE(makeLayer("bldg", "buildings", kDuplicateBuildingsSql));
        ASSERT_TRUE(makeLayer("bldgcopy", "buildings", kDuplicateBuildingsSql));
        ASSERT_TRUE(makeLayer("kept0", "buildings", kDuplicateEmptySql, "-nlt POLYGON"));
        ASSERT_TRUE(makeLayer("kept1", "buildings", kDuplicateEmptySql, "-nlt POLYGON"));
    }

    std::vector<SupplementRealRow> committedRows(OperatorProvider provider, const char* layer)
    {
        DataStore* out = open(provider, layer, false);
        if (out == nullptr)
            return {};
        std::vector<SupplementRealRow> rows = supplementRealRows(out);
        // Closed first, so that ogrinfo reads the layer without this store holding it.
        release(out);
        const OgrListing listing = ogrListing(provider, layer);
        EXPECT_EQ(listing.count, static_cast<long>(rows.size()));
        EXPECT_EQ(listing.valid, listing.count);
        return rows;
    }
};

TEST_F(SupplementDuplicateRealDataTest, MissingRoadsAndCutOffPiecesAreSupplied)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        // Both rules run on the same input but must give different results: by identity a
        // shortened road counts as present, by geometry its cut-off piece is supplied.
        for (bool identity : {false, true}) {
            SCOPED_TRACE(std::string(providerName(provider)) + (identity ? " identity rule" : " geometric rule"));
            DataStore* roads = open(provider, "roads", false);
            DataStore* source = open(provider, "source", false);
            ASSERT_TRUE(roads != nullptr && source != nullptr);
            // Taken before the operator runs, so the expectations do not depend on anything it
            // does to the stores.
            const std::vector<SupplementRealRow> roadRows = supplementRealRows(roads);
            const std::vector<SupplementRealRow> sourceRows = supplementRealRows(source);
            DataStore* out = stageCopy(provider, "missing");
            ASSERT_NE(out, nullptr);
            DataSupplement op;
            op.addSourceLayer(source);
            op.addSupplementLayer(roads);
            op.setResultLayer(out);
            op.setBufferWidth(1.0);
            op.setProcessMode(identity ? 3 : 1);
            op.setIdentityField(identity ? "osm_id" : "");
            // This operator writes its result within process, so the inputs can be released right
            // after it.
            ASSERT_TRUE(op.process()) << LastError::text();
            release(roads);
            release(source);
            ASSERT_TRUE(commitStaged());
            const std::vector<SupplementRealRow> written = committedRows(provider, "missing");

            std::set<int> leftOut;
            // The same condition as in the source layer's WHERE clause; the two have to change
            // together.
            for (const SupplementRealRow& row : roadRows)
                if (row.rid % 10 == 1)
                    leftOut.insert(row.rid);
            if (identity) {
                std::set<int> rids;
                for (const SupplementRealRow& row : written)
                    rids.insert(row.rid);
                // A set hides repetitions, so the size is compared as well: three rows with the
                // rids 1, 11 and 11 would pass the first check against {1, 11} but not the second.
                EXPECT_EQ(rids, leftOut);
                EXPECT_EQ(written.size(), leftOut.size());
            } else {
                // Declared ahead of the containers below, which borrow its geometries, so it is
                // destroyed after them.
                SupplementGeos geos;
                std::map<int, GEOSGeometry*> road;
                for (const SupplementRealRow& row : roadRows)
                    road[row.rid] = geos.read(row.wkt);
                std::vector<GEOSGeometry*> sources;
                // The tree hands back bare geometry pointers, and this map leads from them to the
                // road they came from.
                std::map<const GEOSGeometry*, int> sourceRid;
                GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.h, 10);
                for (const SupplementRealRow& row : sourceRows) {
                    sources.push_back(geos.read(row.wkt));
                    sourceRid[sources.back()] = row.rid;
                    GEOSSTRtree_insert_r(geos.h, tree, sources.back(), sources.back());
                }
                // Finds the source roads that meet the envelope of g, grown by the given distance.
                // The tree narrows by envelopes, the exact test follows. A midpoint's envelope is
                // the point itself, and a buffer with one segment per quarter circle makes it a
                // square standing on its corner, with the corners at the given distance. The
                // results stay owned by geos.
                auto sourcesNear = [&](const GEOSGeometry* g, double grow) {
                    std::vector<GEOSGeometry*> found;
                    GEOSGeometry* envelope = GEOSEnvelope_r(geos.h, g);
                    GEOSGeometry* grown = GEOSBuffer_r(geos.h, envelope, grow, 1);
                    GEOSSTRtree_query_r(geos.h, tree, grown,
                        [](void* item, void* data) {
                            static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item));
                        },
                        &found);
                    std::vector<GEOSGeometry*> meeting;
                    for (GEOSGeometry* s : found)
                        if (GEOSIntersects_r(geos.h, grown, s) == 1)
                            meeting.push_back(s);
                    GEOSGeom_destroy_r(geos.h, grown);
                    GEOSGeom_destroy_r(geos.h, envelope);
                    return meeting;
                };
                // Sums over all pieces, since one road may be supplied in several.
                std::map<int, double> writtenLength;
                for (const SupplementRealRow& row : written) {
                    // Has to stop the test here, because road[...] would add a null geometry for
                    // an unknown rid.
                    ASSERT_EQ(road.count(row.rid), 1u) << "written feature " << row.rid << " is no supplement road";
                    GEOSGeometry* piece = geos.read(row.wkt);
                    // Computed vertices seldom lie exactly on the line, so the road is widened by
                    // a millionth before asking whether it covers the piece.
                    GEOSGeometry* around = GEOSBuffer_r(geos.h, road[row.rid], 1e-6, 4);
                    EXPECT_EQ(GEOSCovers_r(geos.h, around, piece), 1) << "piece of " << row.rid << " leaves its road";
                    GEOSGeom_destroy_r(geos.h, around);
                    const double length = geos.length(piece);
                    writtenLength[row.rid] += length;
                    // A piece as long as its road is a road that was written whole and is left out
                    // of this check. The others must run along no source road.
                    if (std::fabs(length - geos.length(road[row.rid])) > 1e-6 * length) {
                        for (GEOSGeometry* s : sourcesNear(piece, 0))
                            EXPECT_LT(geos.sharedLength(piece, s), 1e-6) << "piece of " << row.rid << " lies on a source";
                    }
                }
                // Roads whose middle square meets no other source road.
                size_t checked = 0;
                for (const SupplementRealRow& row : roadRows) {
                    GEOSGeometry* whole = road[row.rid];
                    GEOSGeometry* middle = GEOSInterpolateNormalized_r(geos.h, whole, 0.5);
                    const std::vector<GEOSGeometry*> near = sourcesNear(middle, 1.0);
                    GEOSGeom_destroy_r(geos.h, middle);
                    const double length = geos.length(whole);
                    // With no source near its middle, a left-out road is expected in full. Where
                    // another road passes close by, the expected length is not known here, so the
                    // road is passed over.
                    if (leftOut.count(row.rid) != 0) {
                        if (!near.empty())
                            continue;
                        ++checked;
                        // The map gives 0 for a road that was not written, so a missing one fails
                        // here as a length of 0.
                        EXPECT_NEAR(writtenLength[row.rid], length, 1e-6 * length) << "left-out road " << row.rid;
                    } else if (row.rid % 20 == 5) {
                        // Its own shortened copy only, and a cut-off piece
                        // longer than the buffer width.
                        if (near.size() != 1 || sourceRid[near[0]] != row.rid)
                            continue;
                        // A road of 120 whose copy measures 100 must be supplied with 20. A road
                        // of two vertices was not shortened, gives 0 and is passed over by the
                        // next test.
                        const double cutOff = length - geos.length(near[0]);
                        if (cutOff <= 1.0)
                            continue;
                        ++checked;
                        EXPECT_NEAR(writtenLength[row.rid], cutOff, 1e-6 * length) << "cut road " << row.rid;
                    }
                }
                // The conditions above pass over many roads; this makes sure that enough of them
                // were really compared.
                EXPECT_GT(checked, 150u);
                GEOSSTRtree_destroy_r(geos.h, tree);
            }
            // The next rule and provider again start from an empty result layer.
            ASSERT_TRUE(makeLayer("missing", "roads", kSupplementEmptySql, "-nlt LINESTRING -overwrite"));
        }
    }
}

TEST_F(SupplementDuplicateRealDataTest, DuplicateBuildingsAreWrittenOnce)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* copy = open(provider, "bldgcopy", false);
        ASSERT_TRUE(buildings != nullptr && copy != nullptr);
        const std::vector<SupplementRealRow> rows = supplementRealRows(buildings);
        DataStore* out0 = stageCopy(provider, "kept0");
        ASSERT_NE(out0, nullptr);
        // The second output needs no staging of its own: it must stay empty.
        DataStore* out1 = open(provider, "kept1", true);
        ASSERT_NE(out1, nullptr);
        DataDuplicateRemove op;
        // Inputs and outputs are added in the same order, so the first output takes what remains
        // of the buildings and the second what remains of the copy. Since the copy repeats the
        // first layer, nothing of it may remain.
        op.addDataStore(buildings);
        op.addDataStore(copy);
        op.addOutputDataStore(out0);
        op.addOutputDataStore(out1);
        ASSERT_TRUE(op.process()) << LastError::text();
        release(buildings);
        release(copy);
        // This store was written without staging, so it is closed before the layer is opened again
        // for reading.
        release(out1);
        ASSERT_TRUE(commitStaged());
        EXPECT_TRUE(committedRows(provider, "kept1").empty());

        SupplementGeos geos;
        std::vector<GEOSGeometry*> shapes;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.h, 10);
        for (size_t i = 0; i < rows.size(); ++i) {
            shapes.push_back(geos.read(rows[i].wkt));
            GEOSSTRtree_insert_r(geos.h, tree, shapes.back(), reinterpret_cast<void*>(i + 1));
        }
        // The expectation is worked out with GEOS: a building stays unless an earlier row has the
        // same shape.
        std::set<int> expected;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::vector<size_t> found;
            GEOSSTRtree_query_r(geos.h, tree, shapes[i],
                [](void* item, void* data) {
                    static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
                },
                &found);
            // The query also returns the row itself, which j < i leaves out. If rows 4 and 9 are
            // equal, row 9 sees the earlier 4 and is dropped, while row 4 sees no earlier one and
            // stays. A tolerance of 0 asks for the same vertices in the same order.
            bool later = false;
            for (size_t j : found)
                later = later || (j < i && GEOSEqualsExact_r(geos.h, shapes[i], shapes[j], 0) == 1);
            if (!later)
                expected.insert(rows[i].rid);
        }
        GEOSSTRtree_destroy_r(geos.h, tree);
        // Keeps repetitions, so a building written twice differs from the expected single entry.
        std::multiset<int> kept;
        for (const SupplementRealRow& row : committedRows(provider, "kept0"))
            kept.insert(row.rid);
        EXPECT_EQ(kept, std::multiset<int>(expected.begin(), expected.end()));
        // The buildings hold equal shapes among themselves, so duplicates within one layer are put
        // to the test and not just those between the two.
        EXPECT_LT(expected.size(), rows.size());
        ASSERT_TRUE(makeLayer("kept0", "buildings", kDuplicateEmptySql, "-nlt POLYGON -overwrite"));
    }
}

TEST_F(SupplementDuplicateRealDataTest, RefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* roads = open(provider, "roads", false);
        DataStore* source = open(provider, "source", false);
        DataStore* out = stageCopy(provider, "missing");
        ASSERT_TRUE(roads != nullptr && source != nullptr && out != nullptr);
        // Both operators below write into this one wrapper, and its limit of 10 is far below the
        // number of left-out roads.
        RefusingStore refusing(out, 10);
        DataSupplement supplement;
        supplement.addSourceLayer(source);
        supplement.addSupplementLayer(roads);
        supplement.setResultLayer(&refusing);
        supplement.setBufferWidth(1.0);
        // As the inserts happen inside process, the refusal must make process itself fail.
        EXPECT_FALSE(supplement.process());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        DataDuplicateRemove duplicates;
        // A single input is enough here, since what is tested is the refused write and not the
        // comparison.
        duplicates.addDataStore(roads);
        duplicates.addOutputDataStore(&refusing);
        EXPECT_FALSE(duplicates.process());
        release(roads);
        release(source);
        // Nothing was committed, so the layer under its final name must still be empty and no
        // staging file may remain.
        ASSERT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "missing").count, 0);
    }
}

#endif

} // namespace
} // namespace SupplementDuplicateRealDataTests
