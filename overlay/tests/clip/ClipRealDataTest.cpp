// The overlay clip of Liechtenstein's buildings by its residential land
// use and the scattered selection of the land use cut by the roads, through
// the shapefile and the database provider, checked against GEOS; outputs
// staged and listed by ogrinfo.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataOverlayClip.h>
#include <OverlayOps/clip/DataPolygonScatterSel.h>

#include <OverlayOps/DataStoreExtract.h>

#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace ClipRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataOverlayClip;
using OverlayOps::DataPolygonScatterSel;

#ifdef VEL_TEST_HAVE_GEOS

// A feature copied out of its store: its rid value and its geometry as text. A row holds no
// pointer into the store, so the checks can still use it after the store has been released.
struct ClipRealRow {
    int rid;
    std::string wkt;
};

// Copies all features out in reading order. The tests rely on that order, since they compare
// written rows with expected ones by position. A feature without the attribute gets rid -1, and a
// geometry that gives no text gets an empty string.
std::vector<ClipRealRow> clipRealRows(DataStore* store)
{
    // Looked up by name because the layers differ in their other columns, so the key belongs to
    // this store only.
    const int key = store->GetFeatureSchema()->GetFieldIndex("rid");
    std::vector<ClipRealRow> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        rows.push_back({feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -1,
                        text != nullptr ? text : ""});
        // The row above already keeps its own copy in a std::string, so the buffer can go before
        // the next feature is read; otherwise one would leak per feature.
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

// One GEOS context with a WKT reader; geometries read are released with it.
class ClipRealGeos {
public:
    // The reader is made from h, which works only because h is declared before m_reader: members
    // are initialised in the order of their declaration, not in the order of this list.
    ClipRealGeos() : h(GEOS_init_r()), m_reader(GEOSWKTReader_create_r(h)) {}
    ~ClipRealGeos()
    {
        // Geometries and reader both belong to the context and need it to be destroyed, so the
        // context is finished last.
        for (GEOSGeometry* geometry : m_owned)
            GEOSGeom_destroy_r(h, geometry);
        GEOSWKTReader_destroy_r(h, m_reader);
        GEOS_finish_r(h);
    }
    // A copy would destroy the same geometries, reader and context a second time, so copying is
    // ruled out.
    ClipRealGeos(const ClipRealGeos&) = delete;
    ClipRealGeos& operator=(const ClipRealGeos&) = delete;

    // GEOS returns null for text it cannot parse; own() hands that null on without registering it.
    GEOSGeometry* read(const std::string& wkt) { return own(GEOSWKTReader_read_r(h, m_reader, wkt.c_str())); }
    // Registers a geometry for release in the destructor and returns it, so that a GEOS call can
    // be wrapped in place. Pass each geometry once only, or it is destroyed twice. Null passes
    // through unregistered, which lets the caller test the result.
    GEOSGeometry* own(GEOSGeometry* geometry)
    {
        if (geometry != nullptr)
            m_owned.push_back(geometry);
        return geometry;
    }
    // The value starts at 0 and the return code is not looked at, so an area GEOS cannot compute
    // reads as 0.
    double area(const GEOSGeometry* geometry) const
    {
        double value = 0;
        GEOSArea_r(h, geometry, &value);
        return value;
    }
    // The union of the geometries (taken as they are, not copied).
    GEOSGeometry* unite(const std::vector<GEOSGeometry*>& geometries)
    {
        // A GEOS collection takes over the members it is given. The inputs are already registered
        // through own(), so clones go into the collection and the originals stay usable.
        std::vector<GEOSGeometry*> copies;
        for (GEOSGeometry* geometry : geometries)
            copies.push_back(GEOSGeom_clone_r(h, geometry));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, copies.data(),
            static_cast<unsigned>(copies.size()));
        // The unary union dissolves overlaps and shared edges, so ground covered twice counts once
        // in the area of the result.
        GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
        // Frees the clones together with the collection; the union is a geometry of its own and is
        // registered on the next line.
        GEOSGeom_destroy_r(h, collection);
        return own(united);
    }

    // Has to stay above m_reader, which is created from it. It is public because the tests call
    // GEOS functions directly with it.
    GEOSContextHandle_t h;

private:
    GEOSWKTReader* m_reader;
    std::vector<GEOSGeometry*> m_owned;
};

// The tolerance scales with b, the expected value, but does not fall below that of 1. With
// relative 1e-6, b = 5000 allows a difference of 0.005, while b = 0.2 allows 0.000001 instead of a
// fifth of that. Swapping the arguments can change the answer slightly.
bool clipRealNear(double a, double b, double relative) { return std::fabs(a - b) <= relative * std::max(1.0, std::fabs(b)); }

// Gives each test three filled input layers (bldg, lu, roads) and three empty result layers
// (clipped, wide, thin) with the columns of the data they receive.
class ClipRealDataTest : public OperatorRunTest {
protected:
    ClipRealDataTest() : OperatorRunTest("clip") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip in the base class only returns from the base's SetUp, so it has to be asked for
        // here before layers are made.
        if (IsSkipped())
            return;
        // The rowid is stored as an ordinary attribute. Operators carry it into their results,
        // which is how a written piece is traced back to its input feature.
        ASSERT_TRUE(makeLayer("bldg", "buildings", "SELECT rowid AS rid, building, geometry FROM buildings"));
        ASSERT_TRUE(makeLayer("lu", "landuse", "SELECT rowid AS rid, landuse, geometry FROM landuse"));
        ASSERT_TRUE(makeLayer("roads", "roads", "SELECT rowid AS rid, geometry FROM roads"));
        // WHERE 0 selects no row but keeps the columns, so the result layer has the schema of its
        // input and no features.
        ASSERT_TRUE(makeLayer("clipped", "buildings",
            "SELECT rowid AS rid, building, geometry FROM buildings WHERE 0", "-nlt POLYGON"));
        ASSERT_TRUE(makeLayer("wide", "landuse", "SELECT rowid AS rid, landuse, geometry FROM landuse WHERE 0",
            "-nlt POLYGON"));
        ASSERT_TRUE(makeLayer("thin", "landuse", "SELECT rowid AS rid, landuse, geometry FROM landuse WHERE 0",
            "-nlt POLYGON"));
    }
};

// Works out with GEOS what should become of each building and compares that with the written layer
// row by row, including the order in which the operator writes.
TEST_F(ClipRealDataTest, BuildingsClippedByTheResidentialLanduse)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* landuse = open(provider, "lu", false);
        ASSERT_NE(buildings, nullptr);
        ASSERT_NE(landuse, nullptr);
        // Both inputs are copied out in reading order; the expected lists below are filled from
        // these rows and so inherit that order.
        const std::vector<ClipRealRow> buildingRows = clipRealRows(buildings);
        const std::vector<ClipRealRow> landuseRows = clipRealRows(landuse);
        DataStore* out = stageCopy(provider, "clipped");
        ASSERT_NE(out, nullptr);
        DataOverlayClip op;
        op.addOriginDataStore(buildings);
        op.addClipDataStore(landuse);
        op.addClipSelections(landuse, "landuse = 'residential'");
        op.addResultDataStore(out);
        op.setClip(true);
        ASSERT_TRUE(op.process()) << LastError::text();
        ASSERT_TRUE(commitStaged());

        ClipRealGeos geos;
        std::vector<GEOSGeometry*> residential;
        // The same condition as given to the operator, so both sides work with the same clip
        // polygons.
        const StoreCoreVectorT<int> residentialFids =
            OverlayOps::DataStoreExtract::attributeFilterQuery(landuse, "landuse = 'residential'");
        ASSERT_GT(residentialFids.size(), 0u);
        std::map<int, std::string> landuseByRid;
        for (const ClipRealRow& row : landuseRows)
            landuseByRid[row.rid] = row.wkt;
        // The residential rows, by their rid (ogr2ogr's rowid, FID order).
        std::vector<int> residentialRids;
        {
            // The filter answers with feature ids, while the rows are keyed by the rid attribute.
            // A second read translates one into the other and leaves residentialRids in reading
            // order, which the last check of the rows depends on.
            const std::set<int> fids(residentialFids.begin(), residentialFids.end());
            const int key = landuse->GetFeatureSchema()->GetFieldIndex("rid");
            OverlayOps::readBlocks(landuse, nullptr, [&](int fid, Feature& feature) {
                if (fids.count(fid) != 0)
                    residentialRids.push_back(feature.Attributemap().at(key).toInt32());
                return true;
            });
        }
        for (int rid : residentialRids)
            residential.push_back(geos.read(landuseByRid[rid]));
        // One united area lets a building lying across two adjoining residential polygons be cut
        // by both in a single difference.
        GEOSGeometry* area = geos.unite(residential);
        // Preparing the area speeds up testing it against many buildings. The prepared form refers
        // to the area, so it is destroyed first: explicitly after the loop, while the area lives
        // as long as geos.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, area);

        // What each building should become: unchanged, cut, or nothing.
        std::vector<std::pair<int, double> > cut;
        // Buildings clear of the residential area are expected with their geometry text unchanged.
        std::vector<std::pair<int, std::string> > kept;
        for (const ClipRealRow& row : buildingRows) {
            GEOSGeometry* building = geos.read(row.wkt);
            // Intersects is also true for mere contact. A building of 100 square metres that only
            // touches the area therefore goes on to the difference, keeps 100 and is expected
            // among the cut ones, not the kept ones.
            if (!GEOSPreparedIntersects_r(geos.h, prepared, building)) {
                kept.emplace_back(row.rid, row.wkt);
                continue;
            }
            GEOSGeometry* difference = geos.own(GEOSDifference_r(geos.h, building, area));
            const double left = difference != nullptr ? geos.area(difference) : 0.0;
            // A building wholly inside leaves area 0 and enters neither list: it must be missing
            // from the output.
            if (left > 0)
                cut.emplace_back(row.rid, left);
        }
        GEOSPreparedGeom_destroy_r(geos.h, prepared);
        // Without enough cut buildings the comparisons below would pass while testing next to
        // nothing.
        ASSERT_GT(cut.size(), 10u);

        DataStore* written = open(provider, "clipped", false);
        ASSERT_NE(written, nullptr);
        const std::vector<ClipRealRow> rows = clipRealRows(written);
        // The output holds three runs one after the other: cut buildings, kept buildings,
        // residential polygons. With 12 cut, 500 kept and 30 residential there are 542 rows, and
        // the first residential one has index 512. The assertion also guards the indexing below.
        ASSERT_EQ(rows.size(), cut.size() + kept.size() + residentialRids.size());
        for (size_t i = 0; i < cut.size(); ++i) {
            ASSERT_EQ(rows[i].rid, cut[i].first) << i;
            // Only areas are compared, as two engines may start the same ring at different
            // vertices.
            const double got = geos.area(geos.read(rows[i].wkt));
            EXPECT_TRUE(clipRealNear(got, cut[i].second, 1e-6)) << rows[i].rid << ": " << got << " " << cut[i].second;
        }
        for (size_t i = 0; i < kept.size(); ++i) {
            const ClipRealRow& row = rows[cut.size() + i];
            ASSERT_EQ(row.rid, kept[i].first) << i;
            // An untouched building must come back with the very same text, not merely the same
            // area.
            EXPECT_EQ(row.wkt, kept[i].second) << row.rid;
        }
        for (size_t i = 0; i < residentialRids.size(); ++i)
            EXPECT_EQ(rows[cut.size() + kept.size() + i].rid, residentialRids[i]);
        // The rows are copies, so the store can be let go before ogrinfo, a separate program,
        // opens the layer.
        release(written);
        const OgrListing listing = ogrListing(provider, "clipped");
        EXPECT_EQ(listing.count, static_cast<long>(rows.size()));
        EXPECT_EQ(listing.valid, listing.count);
    }
}

// Checks that the wide and thin pieces of each land use polygon together make up that polygon
// again, with neither gap nor overlap, and that thin pieces lie at its outline.
TEST_F(ClipRealDataTest, LanduseCutByTheRoadsTilesEachPolygon)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "lu", false);
        DataStore* roads = open(provider, "roads", false);
        ASSERT_NE(landuse, nullptr);
        ASSERT_NE(roads, nullptr);
        const std::vector<ClipRealRow> landuseRows = clipRealRows(landuse);
        // Only the wide layer goes through staging; the thin one is written in place and has to be
        // released before it is read back.
        DataStore* thin = open(provider, "thin", true);
        DataStore* wide = stageCopy(provider, "wide");
        ASSERT_NE(wide, nullptr);
        ASSERT_NE(thin, nullptr);
        DataPolygonScatterSel op;
        op.addOriginDataStore(landuse);
        op.addLineDataStore(roads);
        op.addWideDataStore(wide);
        op.addThinDataStore(thin);
        op.setFilterType(3);
        op.setMethod(0);
        op.setAreaEpsilon(5000);
        op.setAreaRatio(0.05);
        op.setIsUnion(false);
        ASSERT_TRUE(op.processAndExport()) << LastError::text();
        // The cutting topology loses ground in one forest polygon crossed by
        // tangled roads: it goes whole to the wide layer.
        EXPECT_LE(op.getUntiledPolygonCount(), 2u);
        ASSERT_TRUE(commitStaged());
        release(thin);

        ClipRealGeos geos;
        // Holds the pieces of both layers. thinByRid points to the same geometries, which geos
        // owns, so neither map frees anything.
        std::map<int, std::vector<GEOSGeometry*> > piecesByRid;
        std::map<int, std::vector<GEOSGeometry*> > thinByRid;
        for (const char* layer : {"wide", "thin"}) {
            DataStore* written = open(provider, layer, false);
            ASSERT_NE(written, nullptr);
            for (const ClipRealRow& row : clipRealRows(written)) {
                GEOSGeometry* piece = geos.read(row.wkt);
                piecesByRid[row.rid].push_back(piece);
                if (std::string(layer) == "thin")
                    thinByRid[row.rid].push_back(piece);
            }
            release(written);
            const OgrListing listing = ogrListing(provider, layer);
            EXPECT_GT(listing.count, 0) << layer;
            EXPECT_EQ(listing.valid, listing.count) << layer;
        }
        ASSERT_GT(thinByRid.size(), 3u);
        size_t split = 0;
        for (const ClipRealRow& row : landuseRows) {
            SCOPED_TRACE(row.rid);
            GEOSGeometry* whole = geos.read(row.wkt);
            const std::vector<GEOSGeometry*>& pieces = piecesByRid[row.rid];
            // The lookup creates an empty entry for a polygon that has no piece at all, and this
            // assertion then reports it.
            ASSERT_FALSE(pieces.empty());
            split += pieces.size() > 1 ? 1 : 0;
            // The sum alone is not enough, as a gap and an overlap of equal size cancel out. For a
            // polygon of 100, pieces of 60 and 40 pass both checks. Pieces of 60 and 40 that
            // overlap by 5 still sum to 100, but their union is only 95.
            double sum = 0;
            for (GEOSGeometry* piece : pieces)
                sum += geos.area(piece);
            const double wholeArea = geos.area(whole);
            EXPECT_TRUE(clipRealNear(sum, wholeArea, 1e-6)) << sum << " " << wholeArea;
            // No overlap: the pieces' union is as large as their sum.
            EXPECT_TRUE(clipRealNear(geos.area(geos.unite(pieces)), sum, 1e-6));
            GEOSGeometry* outline = geos.own(GEOSBoundary_r(geos.h, whole));
            for (GEOSGeometry* piece : thinByRid[row.rid]) {
                // Starts above the limit, so a call that writes no distance fails the check.
                double distance = 1;
                GEOSDistance_r(geos.h, piece, outline, &distance);
                EXPECT_LT(distance, 1e-6);
            }
        }
        // Makes sure the roads really divided polygons; whole polygons copied to the wide layer
        // would satisfy the area checks too.
        EXPECT_GT(split, 10u);
    }
}

// Runs both operators against a store that stops accepting inserts part of the way, and checks
// that the failure is reported and that abandoning the staged copy leaves the result layer as
// empty as SetUp made it.
TEST_F(ClipRealDataTest, ARefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        for (bool scatter : {false, true}) {
            SCOPED_TRACE(std::string(providerName(provider)) + (scatter ? " scattered" : " clip"));
            DataStore* landuse = open(provider, "lu", false);
            DataStore* other = open(provider, scatter ? "roads" : "bldg", false);
            DataStore* out = stageCopy(provider, scatter ? "wide" : "clipped");
            ASSERT_NE(out, nullptr);
            // Lets ten inserts through first, so the run fails with pieces already written to the
            // staged copy.
            RefusingStore refusing(out, 10);
            bool ran = false;
            if (scatter) {
                DataPolygonScatterSel op;
                op.addOriginDataStore(landuse);
                op.addLineDataStore(other);
                op.addWideDataStore(&refusing);
                ran = op.processAndExport();
            } else {
                DataOverlayClip op;
                op.addOriginDataStore(other);
                op.addClipDataStore(landuse);
                op.addClipSelections(landuse, "landuse = 'residential'");
                op.addResultDataStore(&refusing);
                ran = op.process();
            }
            EXPECT_FALSE(ran);
            EXPECT_GT(refusing.refusals, 0);
            EXPECT_FALSE(LastError::text().empty());
            // The run has failed, so the staged copy is dropped instead of committed. The ten
            // accepted features must vanish with it, which the count of 0 confirms.
            ASSERT_TRUE(abandonStaged());
            EXPECT_FALSE(stagingLeftovers());
            EXPECT_EQ(ogrListing(provider, scatter ? "wide" : "clipped").count, 0);
            release(landuse);
            release(other);
        }
    }
}

#endif

} // namespace
} // namespace ClipRealDataTests
