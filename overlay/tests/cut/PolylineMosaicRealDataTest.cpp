// The polyline mosaic of Liechtenstein's land use by its roads, through the
// shapefile and the database provider: the pieces of every polygon cover it
// exactly (GEOS), polygons no road meets come out as they were, and with the
// municipalities as reference the pieces keep the same total area.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/cut/DataPolylineMosaic.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <map>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace PolylineMosaicRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataPolylineMosaic;

// Cuts real land use polygons by real roads and lets GEOS judge the pieces. The fixture makes the
// input layers for each test; run() adds an empty output layer, fills a staged copy of it through
// the operator, and commits or abandons that copy, after which result() reads the layer named by
// the latest run. The row id is carried along as the attribute lid, so the pieces can be grouped
// by the polygon they came from. The source and road stores are kept by run(), so it has to come
// before anything that reads them.
constexpr const char* kPolylineRealSql = "SELECT CAST(ROWID AS INTEGER) AS lid, landuse, geometry FROM landuse";
// WHERE 0 holds for no row: the output layer gets the columns of the source, lid among them, but
// no features.
constexpr const char* kPolylineRealEmptySql =
    "SELECT CAST(ROWID AS INTEGER) AS lid, landuse, geometry FROM landuse WHERE 0";

// Attributes are held as text, so values read through either provider compare in the same way.
struct PolylineRealFeature {
    std::string lid;
    std::string landuse;
    std::string wkt;
};

std::vector<PolylineRealFeature> polylineRealFeatures(DataStore* store)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    const int lid = schema->GetFieldIndex("lid");
    const int landuse = schema->GetFieldIndex("landuse");
    // A field the schema lacks (a negative key) and an attribute the feature lacks both give an
    // empty string, so at() is never called for a missing key.
    const auto text = [](const Feature& feature, int key) {
        return key >= 0 && feature.Attributemap().find(key)
            ? OverlayOps::variantToString(feature.Attributemap().at(key))
            : std::string();
    };
    std::vector<PolylineRealFeature> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        rows.push_back({text(feature, lid), text(feature, landuse), wkt != nullptr ? wkt : ""});
        GeosBridge::GeometryAlgo::freeBuffer(wkt);
        return true;
    }));
    return rows;
}

class PolylineMosaicRealDataTest : public OperatorRunTest {
protected:
    PolylineMosaicRealDataTest() : OperatorRunTest("polylinemosaic") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be asked
        // for here before layers are made.
        if (IsSkipped())
            return;
#ifndef VEL_TEST_HAVE_GEOS
        GTEST_SKIP() << "GEOS not found";
#endif
        ASSERT_TRUE(makeLayer("landuse", "landuse", kPolylineRealSql));
        ASSERT_TRUE(makeLayer("roads", "roads"));
        ASSERT_TRUE(makeLayer("admin", "admin"));
    }

    // One run into a new staged layer, committed when it succeeded.
    bool run(OperatorProvider provider, bool reference, int refuseAfter = -1)
    {
        // Each run writes to a new layer, cut1, cut2 and so on, so a second run in the same test
        // does not add to the first. The name is set before anything can fail, because the tests
        // look up m_result after failed runs too.
        m_result = "cut" + std::to_string(++m_runs);
        if (!makeLayer(m_result, "landuse", kPolylineRealEmptySql))
            return false;
        DataStore* landuse = open(provider, "landuse", false);
        DataStore* roads = open(provider, "roads", false);
        DataStore* admin = open(provider, "admin", false);
        DataStore* staged = stageCopy(provider, m_result);
        if (landuse == nullptr || roads == nullptr || admin == nullptr || staged == nullptr)
            return false;
        // Declared before the operator, so it is destroyed after it: the operator never outlives
        // the store it was given. With the default of -1 no wrapper is made and the staged store
        // is written to directly.
        std::unique_ptr<RefusingStore> refusing;
        if (refuseAfter >= 0)
            refusing.reset(new RefusingStore(staged, refuseAfter));
        DataPolylineMosaic mosaic;
        mosaic.addOriginDataStore(landuse);
        mosaic.addMosaicDataStore(roads);
        if (reference)
            mosaic.addRefEntityDataStore(admin);
        mosaic.addResultDataStore(refusing ? refusing.get() : staged);
        const bool ok = mosaic.process();
        // Kept even when the cut failed. The tests read the source polygons and the roads through
        // these stores after the run.
        m_landuse = landuse;
        m_roads = roads;
        if (!ok) {
            // An expectation rather than an assertion, since this function returns a value. The
            // staged copy is dropped before the failure is reported, so the caller can look for
            // leftovers.
            EXPECT_TRUE(abandonStaged());
            return false;
        }
        EXPECT_TRUE(commitStaged());
        return true;
    }

    std::vector<PolylineRealFeature> result(OperatorProvider provider)
    {
        // Opens the layer anew, so what is read is the committed state. A store that cannot be
        // opened gives an empty list.
        DataStore* store = open(provider, m_result, false);
        return store != nullptr ? polylineRealFeatures(store) : std::vector<PolylineRealFeature>();
    }

    std::string m_result;
    int m_runs = 0;
    DataStore* m_landuse = nullptr;
    DataStore* m_roads = nullptr;
};

#ifdef VEL_TEST_HAVE_GEOS

// Owns the GEOS context, the reader and every geometry handed to read() or keep(). Members are
// initialized in the order of their declaration, so h has to stay ahead of reader, which is
// created from it. Destruction goes the other way: geometries, then reader, then context.
struct PolylineRealGeos {
    PolylineRealGeos() : h(GEOS_init_r()), reader(GEOSWKTReader_create_r(h)) {}
    ~PolylineRealGeos()
    {
        for (GEOSGeometry* g : owned)
            GEOSGeom_destroy_r(h, g);
        GEOSWKTReader_destroy_r(h, reader);
        GEOS_finish_r(h);
    }
    // A copy would destroy the same geometries and context a second time.
    PolylineRealGeos(const PolylineRealGeos&) = delete;
    PolylineRealGeos& operator=(const PolylineRealGeos&) = delete;
    GEOSGeometry* read(const std::string& wkt)
    {
        // GEOS returns null for text it cannot parse, and that null is passed on to the caller.
        owned.push_back(GEOSWKTReader_read_r(h, reader, wkt.c_str()));
        return owned.back();
    }
    GEOSGeometry* keep(GEOSGeometry* g)
    {
        owned.push_back(g);
        return g;
    }
    double area(const GEOSGeometry* g)
    {
        // Stays 0 for a null geometry.
        double a = 0.0;
        if (g != nullptr)
            GEOSArea_r(h, g, &a);
        return a;
    }
    GEOSContextHandle_t h;
    GEOSWKTReader* reader;
    std::vector<GEOSGeometry*> owned;
};

TEST_F(PolylineMosaicRealDataTest, PiecesCoverEveryPolygonExactly)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        ASSERT_TRUE(run(provider, false)) << LastError::text();
        const std::vector<PolylineRealFeature> sources = polylineRealFeatures(m_landuse);
        // Holds pointers into the list of written pieces, which must therefore stay alive and
        // unchanged while the map is in use.
        std::map<std::string, std::vector<const PolylineRealFeature*>> pieces;
        const std::vector<PolylineRealFeature> written = result(provider);
        for (const PolylineRealFeature& piece : written)
            pieces[piece.lid].push_back(&piece);

        PolylineRealGeos geos;
        std::vector<GEOSGeometry*> roadLines;
        for (const PolylineRealFeature& road : polylineRealFeatures(m_roads))
            roadLines.push_back(GEOSGeom_clone_r(geos.h, geos.read(road.wkt)));
        GEOSGeometry* roads = geos.keep(GEOSGeom_createCollection_r(
            geos.h, GEOS_MULTILINESTRING, roadLines.data(), static_cast<unsigned>(roadLines.size())));
        // Preparing the roads once makes the intersection test for every polygon cheap. The
        // prepared form refers to the road geometry, so it is destroyed before geos goes out of
        // scope.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, roads);
        size_t cut = 0;
        for (const PolylineRealFeature& source : sources) {
            SCOPED_TRACE(source.lid);
            GEOSGeometry* shape = geos.read(source.wkt);
            const double area = geos.area(shape);
            const auto found = pieces.find(source.lid);
            // Every source polygon must turn up in the output, whether a road meets it or not.
            ASSERT_NE(found, pieces.end());
            if (GEOSPreparedIntersects_r(geos.h, prepared, shape) != 1) {
                // Untouched: the polygon itself, with its attributes.
                ASSERT_EQ(found->second.size(), 1u);
                EXPECT_EQ(found->second[0]->landuse, source.landuse);
                // A tolerance of 0 demands the same vertices in the same order, not merely the
                // same area.
                EXPECT_EQ(GEOSEqualsExact_r(geos.h, geos.read(found->second[0]->wkt), shape, 0.0), 1);
                continue;
            }
            // A road may meet a polygon without dividing it, so only polygons with more than one
            // piece count. The check after the loop then proves that the run cut something at all.
            cut += found->second.size() > 1 ? 1 : 0;
            std::vector<GEOSGeometry*> parts;
            double sum = 0.0;
            for (const PolylineRealFeature* piece : found->second) {
                EXPECT_EQ(piece->landuse, source.landuse);
                parts.push_back(GEOSGeom_clone_r(geos.h, geos.read(piece->wkt)));
                sum += geos.area(parts.back());
            }
            GEOSGeometry* collection = geos.keep(GEOSGeom_createCollection_r(
                geos.h, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size())));
            GEOSGeometry* united = geos.keep(GEOSUnaryUnion_r(geos.h, collection));
            GEOSGeometry* difference = geos.keep(GEOSSymDifference_r(geos.h, united, shape));
            // The symmetric difference catches lost and surplus area at once. Overlaps need the
            // sum below: pieces of 60 and 50 covering a polygon of 100 have a union of 100 but add
            // up to 110.
            EXPECT_LT(geos.area(difference), 1e-6 * area);
            // Pieces that overlapped would add up to more than their union.
            EXPECT_NEAR(sum, geos.area(united), 1e-6 * area);
        }
        GEOSPreparedGeom_destroy_r(geos.h, prepared);
        EXPECT_GT(cut, 0u);
        // Counts the features and checks their validity from outside the provider that wrote them.
        const OgrListing listing = ogrListing(provider, m_result);
        EXPECT_EQ(listing.count, static_cast<long>(written.size()));
        EXPECT_EQ(listing.valid, listing.count);
    }
}

TEST_F(PolylineMosaicRealDataTest, ReferencePiecesKeepTheTotalArea)
{
    ASSERT_TRUE(run(OperatorProvider::Shapefile, false)) << LastError::text();
    PolylineRealGeos geos;
    double plain = 0.0;
    // Read before the second run, which points m_result at another layer.
    const std::vector<PolylineRealFeature> plainPieces = result(OperatorProvider::Shapefile);
    for (const PolylineRealFeature& piece : plainPieces)
        plain += geos.area(geos.read(piece.wkt));
    ASSERT_TRUE(run(OperatorProvider::Shapefile, true)) << LastError::text();
    double referenced = 0.0;
    const std::vector<PolylineRealFeature> referencedPieces = result(OperatorProvider::Shapefile);
    for (const PolylineRealFeature& piece : referencedPieces)
        referenced += geos.area(geos.read(piece.wkt));
    // The reference layer may change neither the number of pieces nor, beyond rounding, their
    // total area.
    EXPECT_EQ(referencedPieces.size(), plainPieces.size());
    EXPECT_NEAR(referenced, plain, 1e-9 * plain);
}

TEST_F(PolylineMosaicRealDataTest, RefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        // The refusal comes after a count of 50 rather than at once, so the staged copy may
        // already hold pieces when the run fails. The checks below demand an error text, no
        // staging leftovers and an output layer that is still empty.
        EXPECT_FALSE(run(provider, false, 50));
        EXPECT_FALSE(LastError::text().empty());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, m_result).count, 0);
    }
}

#endif

} // namespace
} // namespace PolylineMosaicRealDataTests
