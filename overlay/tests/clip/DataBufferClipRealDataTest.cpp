// The buffer clip of Liechtenstein's buildings by 10 m buffers of its roads,
// through the shapefile and the database provider, checked with GEOS
// against the clip area the run made.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/clip/DataBufferClip.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace BufferClipRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataBufferClip;

// The rowid goes along as bid, so that each piece written by the clip can be traced back to the
// building it was cut from.
constexpr const char* kBufferClipBuildingsSql = "SELECT rowid AS bid, building, geometry FROM buildings";
// WHERE 0 matches no row, so a layer made from this has the columns of the buildings, bid among
// them, and starts with no features.
constexpr const char* kBufferClipEmptySql = "SELECT rowid AS bid, building, geometry FROM buildings WHERE 0";

class DataBufferClipRealDataTest : public OperatorRunTest {
protected:
    DataBufferClipRealDataTest() : OperatorRunTest("bufferclip") {}

    void SetUp() override
    {
        // A skip in the base set-up only returns from that function, so it has to be asked for
        // here before the layers are made.
        OperatorRunTest::SetUp();
        if (IsSkipped())
            return;
#ifndef VEL_TEST_HAVE_GEOS
        GTEST_SKIP() << "GEOS not found";
#endif
        ASSERT_TRUE(makeLayer("bldg", "buildings", kBufferClipBuildingsSql));
        ASSERT_TRUE(makeLayer("roads", "roads"));
        // The two result layers are made empty before each test, so whatever is counted in them
        // later was written by the run under test.
        ASSERT_TRUE(makeLayer("inside", "buildings", kBufferClipEmptySql));
        ASSERT_TRUE(makeLayer("outside", "buildings", kBufferClipEmptySql));
    }
};

#ifdef VEL_TEST_HAVE_GEOS

// GEOS forms of the features of a store: building id to geometries.
class BufferClipGeos {
public:
    // The reader needs the context, so m_context must stay declared before m_reader: members are
    // initialised in the order of their declaration.
    BufferClipGeos() : m_context(GEOS_init_r()), m_reader(GEOSWKTReader_create_r(m_context)) {}
    ~BufferClipGeos()
    {
        // Geometries and reader are destroyed through the context, so the context has to be
        // finished last.
        for (GEOSGeometry* g : m_owned)
            GEOSGeom_destroy_r(m_context, g);
        GEOSWKTReader_destroy_r(m_context, m_reader);
        GEOS_finish_r(m_context);
    }
    // A copy would hold the same GEOS pointers and destroy them a second time.
    BufferClipGeos(const BufferClipGeos&) = delete;
    BufferClipGeos& operator=(const BufferClipGeos&) = delete;

    // Converts by way of WKT. The result belongs to this object and stays valid until it is
    // destroyed, so callers must not destroy it. Null comes back when there is no text or GEOS
    // cannot parse it.
    GEOSGeometry* read(const Geometries::Geometry* geometry)
    {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
        GEOSGeometry* g = text != nullptr ? GEOSWKTReader_read_r(m_context, m_reader, text) : nullptr;
        GeosBridge::GeometryAlgo::freeBuffer(text);
        if (g != nullptr)
            m_owned.push_back(g);
        return g;
    }
    // bid -> geometries of the store.
    std::multimap<long, GEOSGeometry*> store(DataStore* store)
    {
        // A multimap is used because a cut building can come back as several rows with one bid.
        // Features without a usable bid are gathered under -1, and a geometry that could not be
        // read stays in the map as null.
        const int key = store->GetFeatureSchema()->GetFieldIndex("bid");
        std::multimap<long, GEOSGeometry*> out;
        EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
            const long bid = key >= 0 && feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -1;
            out.emplace(bid, read(feature.GetGeometry()));
            return true;
        }));
        return out;
    }
    double area(const GEOSGeometry* g) const
    {
        // Stays 0 for a null geometry, so unreadable entries add nothing to a total.
        double a = 0.0;
        if (g != nullptr)
            GEOSArea_r(m_context, g, &a);
        return a;
    }
    double total(const std::multimap<long, GEOSGeometry*>& all) const
    {
        double sum = 0.0;
        for (const auto& entry : all)
            sum += area(entry.second);
        return sum;
    }
    // The geometry clipped by halves of its envelope (GEOSClipByRect)
    // until each piece is small, so that intersections stay local.
    void tiles(const GEOSGeometry* g, int depth, std::vector<GEOSGeometry*>& out)
    {
        // A piece is small enough at 512 coordinates; the depth limit ends the recursion where
        // halving does not bring the count down. The leaf is cloned because g may be part of a
        // piece that the calling level destroys.
        if (depth > 20 || GEOSGetNumCoordinates_r(m_context, g) <= 512) {
            out.push_back(GEOSGeom_clone_r(m_context, g));
            m_owned.push_back(out.back());
            return;
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSGeom_getXMin_r(m_context, g, &x0);
        GEOSGeom_getYMin_r(m_context, g, &y0);
        GEOSGeom_getXMax_r(m_context, g, &x1);
        GEOSGeom_getYMax_r(m_context, g, &y1);
        // The longer side is halved. With x 0 to 10 and y 0 to 4, mx is 5 and the rectangles are
        // (-1, -1, 5, 5) and (5, -1, 11, 5): the margin of 1 keeps the outer edges from cutting,
        // so only the middle line does.
        const bool wide = x1 - x0 >= y1 - y0;
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        for (int half = 0; half < 2; ++half) {
            GEOSGeometry* piece = wide ? GEOSClipByRect_r(m_context, g, half == 0 ? x0 - 1 : mx, y0 - 1,
                                                          half == 0 ? mx : x1 + 1, y1 + 1)
                                       : GEOSClipByRect_r(m_context, g, x0 - 1, half == 0 ? y0 - 1 : my, x1 + 1,
                                                          half == 0 ? my : y1 + 1);
            if (piece == nullptr)
                continue;
            // The parts are borrowed from the piece, so the recursion must be done with them
            // before the piece is destroyed.
            for (int k = 0; k < GEOSGetNumGeometries_r(m_context, piece); ++k)
                tiles(GEOSGetGeometryN_r(m_context, piece, k), depth + 1, out);
            GEOSGeom_destroy_r(m_context, piece);
        }
    }
    GEOSContextHandle_t context() const { return m_context; }

private:
    GEOSContextHandle_t m_context;
    GEOSWKTReader* m_reader;
    std::vector<GEOSGeometry*> m_owned;
};

TEST_F(DataBufferClipRealDataTest, BuildingsCutByTenMetreRoadBuffers)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* roads = open(provider, "roads", false);
        DataStore* inside = open(provider, "inside", true);
        DataStore* outside = open(provider, "outside", true);
        ASSERT_TRUE(buildings && roads && inside && outside);

        DataBufferClip op;
        op.addOriginDataStore(buildings);
        op.addClipDataStore(roads);
        op.addResultDataStore(outside);
        op.addResultDataStoreIntersect(inside);
        op.setBufferDis(10.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        ASSERT_NE(op.getClipArea(), nullptr);

        BufferClipGeos geos;
        GEOSGeometry* area = geos.read(op.getClipArea());
        ASSERT_NE(area, nullptr);
        // The prepared form refers to area, which geos owns, so it is destroyed below while geos
        // is still alive.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.context(), area);
        const auto input = geos.store(buildings);
        // The result stores are released before the layers are listed through OGR and then opened
        // afresh, so the checks read what was stored and not the state of the writing stores.
        release(inside);
        release(outside);
        for (const char* layer : {"inside", "outside"}) {
            const OgrListing listing = ogrListing(provider, layer);
            EXPECT_GT(listing.count, 0) << layer;
            EXPECT_EQ(listing.valid, listing.count) << layer;
        }
        inside = open(provider, "inside", false);
        outside = open(provider, "outside", false);
        const auto in = geos.store(inside);
        const auto out = geos.store(outside);
        // Area kept: inside + outside (with the untouched buildings) = input.
        const double inputArea = geos.total(input);
        // The tolerance is relative: an input of 1,000,000 square metres may differ by 1.
        EXPECT_NEAR(geos.total(in) + geos.total(out), inputArea, inputArea * 1e-6);

        // The buildings with an inside piece are those meeting the clip
        // area; the inside area is that of GEOS's intersections (with the
        // parts of the area meeting each building, found by an STRtree).
        std::vector<GEOSGeometry*> tiles;
        geos.tiles(area, 0, tiles);
        // The tree keeps only the tile pointers; the tiles themselves belong to geos and outlive
        // it. Each tile is both the geometry that gives the envelope and the item handed back by a
        // query.
        GEOSSTRtree* parts = GEOSSTRtree_create_r(geos.context(), 10);
        for (GEOSGeometry* tile : tiles)
            GEOSSTRtree_insert_r(geos.context(), parts, tile, tile);
        std::set<long> meeting;
        double expectedInside = 0.0;
        for (const auto& entry : input) {
            // GEOS answers 1 for true, 0 for false and 2 for an exception, so a failed test is
            // passed over like a building that is not met.
            if (GEOSPreparedIntersects_r(geos.context(), prepared, entry.second) != 1)
                continue;
            std::vector<GEOSGeometry*> near;
            // The query compares envelopes only, so near can hold parts that do not meet the
            // building; their intersection adds an area of 0.
            GEOSSTRtree_query_r(geos.context(), parts, entry.second,
                [](void* item, void* data) {
                    static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item));
                },
                &near);
            // The tiles meet only along their cut lines, so adding up the areas tile by tile
            // counts nothing twice.
            double shared = 0.0;
            for (GEOSGeometry* part : near) {
                GEOSGeometry* common = GEOSIntersection_r(geos.context(), entry.second, part);
                shared += geos.area(common);
                GEOSGeom_destroy_r(geos.context(), common);
            }
            expectedInside += shared;
            // A building that merely touches the clip area shares no area with it and is not
            // expected to have an inside piece.
            if (shared > 0.0)
                meeting.insert(entry.first);
        }
        GEOSSTRtree_destroy_r(geos.context(), parts);
        // The set folds several pieces of one building into one id, to compare with the buildings
        // met.
        std::set<long> cut;
        for (const auto& entry : in)
            cut.insert(entry.first);
        EXPECT_EQ(cut, meeting);
        EXPECT_NEAR(geos.total(in), expectedInside, expectedInside * 1e-6);
        GEOSPreparedGeom_destroy_r(geos.context(), prepared);
        RecordProperty(std::string(providerName(provider)) + "Cut", std::to_string(cut.size()));
    }
}

TEST_F(DataBufferClipRealDataTest, RefusedInsertLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* roads = open(provider, "roads", false);
        DataStore* staged = stageCopy(provider, "outside");
        ASSERT_NE(staged, nullptr);
        // The first 100 inserts pass into the staged copy and the next is refused, so the run
        // fails with output already written.
        RefusingStore refusing(staged, 100);
        DataBufferClip op;
        op.addOriginDataStore(buildings);
        op.addClipDataStore(roads);
        // The main roads are enough for a run that fails at its 101st feature.
        op.addClipSelections(roads, "highway = 'primary'");
        op.addResultDataStore(&refusing);
        op.setBufferDis(10.0);
        // Cleared so that the text checked after the run cannot be left from an earlier step.
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_FALSE(LastError::text().empty());
        // Once the staged copy is given up, nothing of it may remain, and the layer itself must
        // still be empty despite the inserts accepted before the refusal.
        EXPECT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "outside").count, 0);
    }
}

#endif

} // namespace
} // namespace BufferClipRealDataTests
