// Both polygon set operators over Liechtenstein's land use with the
// municipality of Vaduz as clip, through the shapefile and the database
// provider: piece areas against GEOS's overlay of the same layers, the
// values of the land-use polygon under each piece, the overlaps of the land
// use with itself, and a refused insert.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/polygonset/DataPolygonOperator.h>
#include <OverlayOps/polygonset/DataPolygonOperatorGeos.h>

#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <cstdlib>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

// The sanitizer build reads the GeoPackage for the intersection only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_POLYSET_REAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VEL_POLYSET_REAL_SANITIZED)
// Compilers without __has_feature are recognised by this macro instead. The second condition keeps
// the name from being defined twice where both ways apply.
#define VEL_POLYSET_REAL_SANITIZED 1
#endif

namespace PolygonSetRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataPolygonOperator;
using OverlayOps::DataPolygonOperatorGeos;

#ifdef VEL_TEST_HAVE_GEOS

// Adding 1 keeps 0 out of the ids even when the source counts its rows from 0. The tests need 0 to
// mean that no land-use polygon lies under a piece.
constexpr const char* kPolySetRealLanduseSql = "SELECT rowid + 1 AS rid, landuse, geometry FROM landuse";
// The condition is false for every row, so the query yields the columns of the land use without
// any features, as a layer for the pieces to be written into.
constexpr const char* kPolySetRealEmptySql = "SELECT rowid + 1 AS rid, landuse, geometry FROM landuse WHERE 0";

// A feature as plain data. The geometry is kept as text, so the rows stay usable after their store
// has been released.
struct PolySetRealRow {
    int rid;
    std::string wkt;
};

// The rid as the provider typed it.
int polySetRealRid(const Variant& value)
{
    // The column's type depends on the provider and on how the layer was made, so the same id may
    // arrive as an integer, a double or text. The double is rounded, not cut off, and a null text
    // gives 0.
    switch (value.type()) {
    case DataType_Int64: return static_cast<int>(value.toInt64());
    case DataType_Double: return static_cast<int>(std::lround(value.toDouble()));
    // An empty layer made by a query has text fields.
    case DataType_String: return value.toString() != nullptr ? std::atoi(value.toString()) : 0;
    default: return value.toInt32();
    }
}

// Reads a whole store into rows, in reading order. A feature without the rid attribute gets 0 and
// one whose geometry gives no text gets an empty string, so no feature is dropped and the row
// count stays comparable.
std::vector<PolySetRealRow> polySetRealRows(DataStore* store)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex("rid");
    std::vector<PolySetRealRow> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        rows.push_back({feature.Attributemap().find(key) ? polySetRealRid(feature.Attributemap().at(key)) : 0,
            text != nullptr ? text : ""});
        // The row has already copied the characters into its own string, so the buffer can be
        // freed here. Freeing it any earlier would leave the copy reading released memory.
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

// GEOS geometries of rows, released with the holder.
class PolySetRealGeos {
public:
    PolySetRealGeos() : m_h(GEOS_init_r()) {}
    // The geometries go first, because destroying them needs the context that GEOS_finish_r ends.
    ~PolySetRealGeos()
    {
        for (GEOSGeometry* g : m_owned)
            GEOSGeom_destroy_r(m_h, g);
        GEOS_finish_r(m_h);
    }
    // A copy would hold the same pointers and destroy them a second time.
    PolySetRealGeos(const PolySetRealGeos&) = delete;
    PolySetRealGeos& operator=(const PolySetRealGeos&) = delete;

    // Takes over a geometry and hands the same pointer back, so it can wrap a GEOS call directly.
    // A null from a failed call passes through without being stored. A geometry must be handed in
    // only once, or it would be destroyed twice.
    GEOSGeometry* keep(GEOSGeometry* g)
    {
        if (g != nullptr)
            m_owned.push_back(g);
        return g;
    }
    // Gives one entry per row, with null where the text can't be parsed. Positions therefore match
    // those of the rows, and the tests rely on this to find the rid that belongs to a geometry.
    std::vector<GEOSGeometry*> read(const std::vector<PolySetRealRow>& rows)
    {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(m_h);
        std::vector<GEOSGeometry*> out;
        for (const PolySetRealRow& row : rows)
            out.push_back(keep(GEOSWKTReader_read_r(m_h, reader, row.wkt.c_str())));
        GEOSWKTReader_destroy_r(m_h, reader);
        return out;
    }
    GEOSGeometry* unite(const std::vector<GEOSGeometry*>& list)
    {
        // A GEOS collection takes ownership of its members. The originals still belong to this
        // holder, so clones go in, and destroying the collection releases them.
        std::vector<GEOSGeometry*> clones;
        for (GEOSGeometry* g : list)
            clones.push_back(GEOSGeom_clone_r(m_h, g));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(
            m_h, GEOS_GEOMETRYCOLLECTION, clones.data(), static_cast<unsigned>(clones.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(m_h, collection);
        GEOSGeom_destroy_r(m_h, collection);
        return keep(united);
    }
    // A null geometry counts as area 0, so a failed overlay shows up as a wrong area in the
    // comparison and does not crash the test.
    double area(const GEOSGeometry* g) const
    {
        double a = 0;
        if (g != nullptr)
            GEOSArea_r(m_h, g, &a);
        return a;
    }

    GEOSContextHandle_t m_h;
    std::vector<GEOSGeometry*> m_owned;
};

class PolygonSetRealDataTest : public OperatorRunTest {
protected:
    PolygonSetRealDataTest() : OperatorRunTest("polygonset") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip in the base SetUp only leaves that function. Without this return the layers would
        // be made even though the test is to be skipped.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("lu", "landuse", kPolySetRealLanduseSql));
        ASSERT_TRUE(makeLayer(
            "vaduz", "admin", "SELECT rowid + 1 AS rid, name, geometry FROM admin WHERE name = 'Vaduz'"));
        remakeOutput(false);
    }

    // Makes the piece layer empty. The first call creates it, and the later ones replace what a
    // run has committed. The geometry type is stated as polygon because a query without rows
    // offers no geometry to take it from.
    void remakeOutput(bool overwrite)
    {
        ASSERT_TRUE(makeLayer("piece", "landuse", kPolySetRealEmptySql, overwrite ? "-nlt POLYGON -overwrite" : "-nlt POLYGON"));
    }

    // One run of either operator, exported into the staged output and
    // committed; the rows written.
    std::vector<PolySetRealRow> polySetRealRun(
        OperatorProvider provider, bool geos, int op, bool withClip, bool allValid = true)
    {
        DataStore* land = open(provider, "lu", false);
        DataStore* clip = withClip ? open(provider, "vaduz", false) : nullptr;
        DataStore* out = stageCopy(provider, "piece");
        // GoogleTest's fatal checks need a function returning void, so this one records the
        // failure and the next lines return early.
        EXPECT_TRUE(land != nullptr && out != nullptr && (!withClip || clip != nullptr));
        if (land == nullptr || out == nullptr)
            return {};
        bool exported = false;
        if (geos) {
            DataPolygonOperatorGeos operatorGeos;
            operatorGeos.addSubjectDataStore(land);
            if (clip != nullptr)
                operatorGeos.addClipDataStore(clip);
            operatorGeos.addResultDataStore(out);
            operatorGeos.execute(op);
            exported = operatorGeos.exportResultData();
        } else {
            DataPolygonOperator operatorGrid;
            operatorGrid.addSubjectDataStore(land);
            if (clip != nullptr)
                operatorGrid.addClipDataStore(clip);
            operatorGrid.addResultDataStore(out);
            operatorGrid.execute(op);
            exported = operatorGrid.exportResultData();
        }
        EXPECT_TRUE(exported) << LastError::text();
        // The inputs are closed before the staged output is committed, and the result is then read
        // through a newly opened store. The rows compared are thus the ones that reached the file
        // or database.
        release(land);
        if (clip != nullptr)
            release(clip);
        EXPECT_TRUE(commitStaged());
        DataStore* written = open(provider, "piece", false);
        std::vector<PolySetRealRow> rows = written != nullptr ? polySetRealRows(written) : std::vector<PolySetRealRow>();
        if (written != nullptr)
            release(written);
        // A second count, taken by another route than the provider's reader, so pieces lost in
        // reading or in writing don't go unnoticed.
        const OgrListing listing = ogrListing(provider, "piece");
        EXPECT_EQ(listing.count, static_cast<long>(rows.size()));
        // The caller switches this off for runs whose pieces may be invalid polygons; the count is
        // compared in either case.
        if (allValid) {
            EXPECT_EQ(listing.valid, listing.count);
        }
        // The runs share the one layer name piece, so it is emptied again for the next of them.
        remakeOutput(true);
        return rows;
    }
};

TEST_F(PolygonSetRealDataTest, LanduseWithVaduzAgreesWithGeos)
{
    // Declared first, as it owns the geometries that the cases below point to until the test ends.
    PolySetRealGeos geos;
    std::vector<PolySetRealRow> landRows;
    std::vector<PolySetRealRow> clipRows;
    {
        DataStore* land = open(OperatorProvider::Shapefile, "lu", false);
        DataStore* clip = open(OperatorProvider::Shapefile, "vaduz", false);
        ASSERT_TRUE(land != nullptr && clip != nullptr);
        // The reference is read once, through the shapefile provider, and serves both providers. A
        // difference between them therefore shows as a mismatch with the same numbers.
        landRows = polySetRealRows(land);
        clipRows = polySetRealRows(clip);
        release(land);
        release(clip);
    }
    // Must be fatal, because the first clip geometry is taken by index just below.
    ASSERT_EQ(clipRows.size(), 1u);
    const std::vector<GEOSGeometry*> land = geos.read(landRows);
    GEOSGeometry* vaduz = geos.read(clipRows)[0];
    // The land-use polygons overlap in places. Uniting them first counts such ground once in the
    // expected areas.
    GEOSGeometry* landUnion = geos.unite(land);
    struct Case {
        int op;
        GEOSGeometry* expected;
    };
    const std::vector<Case> cases = {{0, geos.keep(GEOSIntersection_r(geos.m_h, landUnion, vaduz))},
        {1, geos.keep(GEOSDifference_r(geos.m_h, landUnion, vaduz))},
        {3, geos.keep(GEOSSymDifference_r(geos.m_h, landUnion, vaduz))}};
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        for (bool useGeos : {false, true}) {
            for (const Case& c : cases) {
#ifdef VEL_POLYSET_REAL_SANITIZED
                // In that build this leaves three operations for the shapefile and one for the
                // GeoPackage, with both operators: 8 runs in place of 12.
                if (provider == OperatorProvider::GeoPackage && c.op != 0)
                    continue;
#endif
                SCOPED_TRACE(std::string(providerName(provider)) + (useGeos ? " geos" : " grid") + " op "
                    + std::to_string(c.op));
                // The grid's feature-by-feature symmetric difference gives each
                // land-use polygon less Vaduz, and Vaduz less all land use once
                // (the repair switch is off).
                const bool gridXor = !useGeos && c.op == 3;
                const std::vector<PolySetRealRow> rows = polySetRealRun(provider, useGeos, c.op, true, !gridXor);
                ASSERT_FALSE(rows.empty());
                const std::vector<GEOSGeometry*> pieces = geos.read(rows);
                if (gridXor) {
                    // Feature by feature: each land-use polygon less Vaduz, and
                    // the part of Vaduz outside all land use written once.
                    double expected = geos.area(geos.keep(GEOSDifference_r(geos.m_h, vaduz, landUnion)));
                    // Summed polygon by polygon and not over the union: ground under two land-use
                    // polygons is written twice, so it has to be expected twice.
                    for (GEOSGeometry* g : land)
                        expected += geos.area(geos.keep(GEOSDifference_r(geos.m_h, g, vaduz)));
                    double got = 0;
                    for (GEOSGeometry* g : pieces)
                        got += geos.area(g);
                    // The tolerance grows with the area, one part in a million, because
                    // coordinates that went through a file and text don't give exactly the same
                    // area.
                    EXPECT_NEAR(got, expected, 1e-6 * expected);
                    continue;
                }
                const double expected = geos.area(c.expected);
                // Uniting the pieces makes the check independent of how the result is cut up. It
                // also counts ground once where pieces of overlapping polygons cover each other.
                EXPECT_NEAR(geos.area(geos.unite(pieces)), expected, 1e-6 * expected);
                // Each piece carries the land-use polygon under its interior point.
                size_t orphans = 0;
                for (size_t i = 0; i < pieces.size(); ++i) {
                    // A point on the surface lies within the piece even when it is curved or has a
                    // hole, where a centroid could fall outside.
                    GEOSGeometry* probe = geos.keep(GEOSPointOnSurface_r(geos.m_h, pieces[i]));
                    // Several polygons may hold the point, since the land use overlaps itself.
                    // With holders 12 and 40 the export must give 12, while the grid's difference
                    // may give either.
                    std::vector<int> holders;
                    for (size_t k = 0; k < land.size(); ++k)
                        if (GEOSContains_r(geos.m_h, land[k], probe) == 1)
                            holders.push_back(landRows[k].rid);
                    if (holders.empty()) {
                        ++orphans;
                        EXPECT_EQ(rows[i].rid, 0) << rows[i].wkt.substr(0, 80);
                    } else if (!useGeos && c.op == 1) {
                        // Feature by feature: the piece's own land-use polygon, one of those under it.
                        EXPECT_NE(std::find(holders.begin(), holders.end(), rows[i].rid), holders.end())
                            << rows[i].wkt.substr(0, 80);
                    } else {
                        // The export: the lowest of those under it.
                        EXPECT_EQ(rows[i].rid, *std::min_element(holders.begin(), holders.end()))
                            << rows[i].wkt.substr(0, 80);
                    }
                }
                // Intersection and difference give only ground that lies within the land use, so a
                // piece without a polygon under it is an error there. The symmetric difference may
                // also hold parts of Vaduz outside the land use.
                if (c.op != 3) {
                    EXPECT_EQ(orphans, 0u);
                }
            }
        }
    }
}

TEST_F(PolygonSetRealDataTest, LanduseOverlapsItself)
{
    PolySetRealGeos geos;
    DataStore* landStore = open(OperatorProvider::Shapefile, "lu", false);
    ASSERT_NE(landStore, nullptr);
    const std::vector<GEOSGeometry*> land = geos.read(polySetRealRows(landStore));
    release(landStore);
    std::vector<GEOSGeometry*> overlaps;
    // Starting the inner index at i + 1 visits a pair once and never compares a polygon with
    // itself. The pattern asks for interiors that meet, which leaves out neighbours sharing just a
    // border.
    for (size_t i = 0; i < land.size(); ++i)
        for (size_t j = i + 1; j < land.size(); ++j)
            if (GEOSRelatePattern_r(geos.m_h, land[i], land[j], "T********") == 1)
                overlaps.push_back(geos.keep(GEOSIntersection_r(geos.m_h, land[i], land[j])));
    // Without any overlap the expected area would be 0 and the comparison below would prove
    // nothing.
    ASSERT_FALSE(overlaps.empty());
    // Ground covered by three polygons turns up in three pairs, and the union counts it once.
    const double expected = geos.area(geos.unite(overlaps));
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        for (bool useGeos : {false, true}) {
            SCOPED_TRACE(std::string(providerName(provider)) + (useGeos ? " geos" : " grid"));
            // Run without a clip, op 0 gives the ground that at least two subjects have in common,
            // which is what the pairs above describe.
            const std::vector<PolySetRealRow> rows = polySetRealRun(provider, useGeos, 0, false);
            EXPECT_NEAR(geos.area(geos.unite(geos.read(rows))), expected, 1e-6 * expected);
        }
    }
}

TEST_F(PolygonSetRealDataTest, RefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        for (bool useGeos : {false, true}) {
            SCOPED_TRACE(std::string(providerName(provider)) + (useGeos ? " geos" : " grid"));
            DataStore* land = open(provider, "lu", false);
            DataStore* clip = open(provider, "vaduz", false);
            DataStore* out = stageCopy(provider, "piece");
            ASSERT_TRUE(land != nullptr && clip != nullptr && out != nullptr);
            RefusingStore refusing(out, 3);
            // Starts as true, so the check for false can only pass when the export itself has
            // reported the failure.
            bool exported = true;
            if (useGeos) {
                DataPolygonOperatorGeos op;
                op.addSubjectDataStore(land);
                op.addClipDataStore(clip);
                op.addResultDataStore(&refusing);
                op.execute(0);
                exported = op.exportResultData();
            } else {
                DataPolygonOperator op;
                op.addSubjectDataStore(land);
                op.addClipDataStore(clip);
                op.addResultDataStore(&refusing);
                // The difference makes the grid operator insert during execute. The refusal then
                // has to be carried over to the export, a different path from the GEOS run above.
                op.execute(1);
                exported = op.exportResultData();
            }
            EXPECT_FALSE(exported);
            EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
            release(land);
            release(clip);
            // The staged copy is given up instead of committed. Nothing of it may remain, and the
            // piece layer itself must still be empty, even if some rows were accepted before the
            // refusal.
            ASSERT_TRUE(abandonStaged());
            EXPECT_FALSE(stagingLeftovers());
            EXPECT_EQ(ogrListing(provider, "piece").count, 0);
        }
    }
}

#endif

} // namespace
} // namespace PolygonSetRealDataTests
