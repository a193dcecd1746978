// The buffer overlay over Liechtenstein's buildings, through the shapefile
// and the database provider: one group against GEOS's mitre buffer, union
// and negative buffer; class groups checked on the info field; the roads
// as obstacles against a link graph built with GEOS; a refused insert.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/buffer/DataBufferOverlay.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace BufferOverlayRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataBufferOverlay;

constexpr const char* kBufferRealSql = "SELECT osm_id AS bid, building, geometry FROM buildings";
// The result layer carries the info field already: the writer then keeps
// its store object. A shapefile's text stops at 254 bytes.
constexpr const char* kBufferRealEmptySql =
    "SELECT osm_id AS bid, building, CAST(NULL AS VARCHAR(254)) AS srcids, geometry FROM buildings WHERE 0";
constexpr size_t kBufferRealTextLimit = 254;
// The polygon offsets cut mitres longer than twice the distance; GEOS is
// asked for the same limit.
constexpr double kBufferRealMitreLimit = 2.0;
// Allowed departures from GEOS in the one-group test, for the number of areas and for their total.
// For 1,000 expected areas, 920 to 1,080 pass. Both sit just above the differences measured in
// that test, at 7.1 % and 1.3 %.
constexpr double kBufferRealCountShare = 0.08;
constexpr double kBufferRealAreaShare = 0.015;
// The name is also spelled out in kBufferRealEmptySql; both have to change together, or the result
// layer no longer carries the field beforehand.
constexpr const char* kBufferRealInfo = "srcids";
// The northern third of the buildings (1,030), for the obstacle run.
constexpr const char* kBufferRealNorthSql = "SELECT osm_id AS bid, building, geometry FROM buildings "
                                            "WHERE MbrIntersects(geometry, BuildMbr(536000, 5225000, 548000, 5240000))";

struct BufferRealFeature {
    int fid;
    std::string wkt;
    std::string building;
    std::string info;
    double area;
};

std::vector<BufferRealFeature> bufferRealFeatures(DataStore* store)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    const int buildingKey = schema->GetFieldIndex("building");
    const int infoKey = schema->GetFieldIndex(kBufferRealInfo);
    const auto text = [](const Feature& feature, int key) {
        return key >= 0 && feature.Attributemap().find(key)
            ? OverlayOps::variantToString(feature.Attributemap().at(key))
            : std::string();
    };
    std::vector<BufferRealFeature> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
        char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        // The area comes from the Algorithm library and not from GEOS, which keeps the two sides
        // of the area comparison independent.
        rows.push_back({fid, wkt != nullptr ? wkt : "", text(feature, buildingKey), text(feature, infoKey),
                        Algorithm::GeometryAlgorithm::cacGeometryArea(feature.GetGeometry())});
        GeosBridge::GeometryAlgo::freeBuffer(wkt);
        return true;
    }));
    return rows;
}

// The ids of an info text; a text cut at the shapefile's limit loses its
// last (perhaps partial) id.
std::vector<int> bufferRealIds(const std::string& info)
{
    // "12,57,9" gives 12, 57 and 9, and an empty text gives no id.
    std::vector<int> ids;
    std::stringstream in(info);
    std::string item;
    while (std::getline(in, item, ','))
        ids.push_back(std::atoi(item.c_str()));
    // Goes by length alone. A cut text may end in 10 where the id was 1034, and 10 would then be
    // looked up as another building. A text that just fits loses its last id too.
    if (info.size() >= kBufferRealTextLimit && !ids.empty())
        ids.pop_back();
    return ids;
}

class BufferOverlayRealDataTest : public OperatorRunTest {
protected:
    BufferOverlayRealDataTest() : OperatorRunTest("bufferoverlay") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        if (IsSkipped())
            return;
#ifndef VEL_TEST_HAVE_GEOS
        GTEST_SKIP() << "GEOS not found";
#endif
        ASSERT_TRUE(makeLayer("bldg", "buildings", kBufferRealSql));
    }

    // One run over the buildings into the staged result layer; the staged
    // output is committed after a run that succeeded, abandoned otherwise.
    bool run(OperatorProvider provider, const std::function<void(DataBufferOverlay&)>& configure,
             DataStore*& buildings, int refuseAfter = -1, const std::string& layer = "bldg")
    {
        // Each run writes a new empty layer.
        m_merged = "merged" + std::to_string(++m_runs);
        if (!makeLayer(m_merged, "buildings", kBufferRealEmptySql))
            return false;
        // The callers' configure functions capture this same variable by reference and hand it to
        // the overlay, so it must be set before configure() runs. The store stays open for the
        // caller to read and release.
        buildings = open(provider, layer, false);
        DataStore* staged = stageCopy(provider, m_merged);
        EXPECT_NE(staged, nullptr);
        if (buildings == nullptr || staged == nullptr)
            return false;
        // Declared before the overlay, which gets its address, so it outlives it. With a negative
        // refuseAfter there is no wrapper and the overlay writes to the staged store itself.
        std::unique_ptr<RefusingStore> refusing;
        if (refuseAfter >= 0)
            refusing.reset(new RefusingStore(staged, refuseAfter));
        DataBufferOverlay overlay;
        overlay.addResultDataStore(refusing ? refusing.get() : staged);
        configure(overlay);
        const bool ok = overlay.mergeBufferOverlay();
        if (!ok) {
            EXPECT_TRUE(abandonStaged());
            return false;
        }
        EXPECT_TRUE(commitStaged());
        return true;
    }

    // Reads the result of the latest run(), since that call sets m_merged, so it has to be called
    // before the next one. A layer that can't be opened gives an empty list.
    std::vector<BufferRealFeature> merged(OperatorProvider provider)
    {
        DataStore* store = open(provider, m_merged, false);
        return store != nullptr ? bufferRealFeatures(store) : std::vector<BufferRealFeature>();
    }

    std::string m_merged;
    // GoogleTest makes a new fixture for each test, so the numbering starts over: a test with two
    // runs writes merged1 and merged2.
    int m_runs = 0;
};

#ifdef VEL_TEST_HAVE_GEOS

// GEOS's side of the comparisons.
class BufferRealGeos {
public:
    BufferRealGeos()
    {
        m_context = GEOS_init_r();
        m_reader = GEOSWKTReader_create_r(m_context);
    }
    ~BufferRealGeos()
    {
        for (GEOSGeometry* g : m_owned)
            GEOSGeom_destroy_r(m_context, g);
        GEOSWKTReader_destroy_r(m_context, m_reader);
        GEOS_finish_r(m_context);
    }
    BufferRealGeos(const BufferRealGeos&) = delete;
    BufferRealGeos& operator=(const BufferRealGeos&) = delete;

    // The geometry stays owned by this object until its destructor. Callers must not destroy it or
    // give it to a collection, which would take ownership; they pass a clone instead.
    GEOSGeometry* read(const std::string& wkt)
    {
        m_owned.push_back(GEOSWKTReader_read_r(m_context, m_reader, wkt.c_str()));
        return m_owned.back();
    }

    // Mitre buffer by d of every polygon, their union, the mitre buffer by
    // -d: the number of polygons and their total area.
    std::pair<int, double> expandUniteShrink(const std::vector<BufferRealFeature>& rows, double d)
    {
        // Two 10 by 10 squares 3 apart, with d = 2, grow to 14 by 14 and overlap by 1. The union
        // is 27 by 14, and shrinking by 2 leaves one area of 23 by 10, so {1, 230}: the gap
        // between them is filled. Right-angled corners stay sharp, as their mitre is 1.41 times
        // the distance, below the limit of 2.
        std::vector<GEOSGeometry*> buffers;
        for (const BufferRealFeature& row : rows)
            buffers.push_back(GEOSBufferWithStyle_r(m_context, read(row.wkt), d, 8, GEOSBUF_CAP_FLAT,
                                                    GEOSBUF_JOIN_MITRE, kBufferRealMitreLimit));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(m_context, GEOS_GEOMETRYCOLLECTION, buffers.data(),
                                                               static_cast<unsigned>(buffers.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(m_context, collection);
        GEOSGeom_destroy_r(m_context, collection);
        GEOSGeometry* shrunk =
            GEOSBufferWithStyle_r(m_context, united, -d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, kBufferRealMitreLimit);
        GEOSGeom_destroy_r(m_context, united);
        double area = 0.0;
        GEOSArea_r(m_context, shrunk, &area);
        // A result in one piece counts as 1, a multipolygon as the number of its polygons.
        const int count = GEOSGetNumGeometries_r(m_context, shrunk);
        GEOSGeom_destroy_r(m_context, shrunk);
        return {count, area};
    }

    bool valid(const std::string& wkt) { return GEOSisValid_r(m_context, read(wkt)) == 1; }

    GEOSContextHandle_t m_context;
    GEOSWKTReader* m_reader;
    std::vector<GEOSGeometry*> m_owned;
};

// Union-find over the buildings' positions.
struct BufferRealComponents {
    explicit BufferRealComponents(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    size_t find(size_t x)
    {
        // Points x at its grandparent on the way up, which shortens later searches: with 0 -> 1 ->
        // 2, find(0) links 0 straight to 2 and returns 2. The roots stay as they are.
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    }
    // Links root to root, so whole components are united and not just two positions. Joining two
    // members of one component sets the root to itself and changes nothing.
    void join(size_t a, size_t b) { parent[find(a)] = find(b); }
    std::vector<size_t> parent;
};

TEST_F(BufferOverlayRealDataTest, OneGroupMatchesGeosExpandUniteShrink)
{
    // The providers read the same features (the other runs here go
    // through both): the database provider is left out, to keep the
    // test short.
    const std::pair<OperatorProvider, double> runs[] = {
        {OperatorProvider::Shapefile, 2.0}, {OperatorProvider::Shapefile, 5.0}, {OperatorProvider::Shapefile, 10.0}};
    for (const auto& runCase : runs) {
        {
            const OperatorProvider provider = runCase.first;
            const double d = runCase.second;
            SCOPED_TRACE(std::string(providerName(provider)) + " D " + std::to_string(d));
            DataStore* buildings = nullptr;
            ASSERT_TRUE(run(provider, [&](DataBufferOverlay& overlay) {
                overlay.addOriginDataStore(buildings);
                overlay.setBufferDis(d);
            }, buildings)) << LastError::text();
            const std::vector<BufferRealFeature> rows = merged(provider);
            BufferRealGeos geos;
            // Reads the source layer again, so the buildings are released at the end of the pass
            // and not straight after the run.
            const std::pair<int, double> expected = geos.expandUniteShrink(bufferRealFeatures(buildings), d);
            double area = 0.0;
            for (const BufferRealFeature& row : rows)
                area += row.area;
            // The polygon offsets square a mitre where GEOS bevels it, and
            // the two differ where narrow bridges split on the shrink
            // (measured: 0.4 %, 3.8 % and 7.1 % fewer areas, 0.02 %, 0.3 %
            // and 1.3 % more area at D 2, 5 and 10).
            EXPECT_NEAR(static_cast<double>(rows.size()), expected.first, kBufferRealCountShare * expected.first);
            EXPECT_NEAR(area, expected.second, kBufferRealAreaShare * expected.second);
            const OgrListing listing = ogrListing(provider, m_merged);
            EXPECT_EQ(listing.count, static_cast<long>(rows.size()));
            EXPECT_EQ(listing.valid, listing.count);
            release(buildings);
        }
    }
}

TEST_F(BufferOverlayRealDataTest, ClassGroupsNeverCreditBuildingsOfTwoClasses)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = nullptr;
        ASSERT_TRUE(run(provider, [&](DataBufferOverlay& overlay) {
            overlay.addOriginDataStore(buildings, "building");
            overlay.setBufferDis(5.0);
            overlay.setResultInfoField(kBufferRealInfo);
        }, buildings)) << LastError::text();
        // The info texts hold feature ids, and this table turns them back into classes.
        std::map<int, std::string> classOf;
        for (const BufferRealFeature& row : bufferRealFeatures(buildings))
            classOf[row.fid] = row.building;
        const std::vector<BufferRealFeature> rows = merged(provider);
        ASSERT_FALSE(rows.empty());
        size_t credited = 0;
        for (const BufferRealFeature& row : rows) {
            const std::vector<int> ids = bufferRealIds(row.info);
            ASSERT_FALSE(ids.empty()) << row.fid;
            for (int id : ids)
                EXPECT_EQ(classOf[id], classOf[ids[0]]) << row.info;
            credited += ids.size();
        }
        // A shapefile cuts long texts, so ids get lost and the total can fall short. Through the
        // database provider the texts have to credit at least as many ids as there are buildings:
        // "1,2" and "3" give 3 for three buildings. A higher total is accepted.
        if (provider == OperatorProvider::GeoPackage) {
            EXPECT_GE(credited, classOf.size());
        }
        release(buildings);
    }
}

TEST_F(BufferOverlayRealDataTest, RoadsAreNeverCrossedByAMerge)
{
    ASSERT_TRUE(makeLayer("roads", "roads"));
    ASSERT_TRUE(makeLayer("bldgnorth", "buildings", kBufferRealNorthSql));
    constexpr double d = 5.0;
    // The number of sources of each merged area, per provider.
    std::vector<std::multiset<size_t>> sizes;
    // The order matters: the shapefile pass comes first and is checked against the graph, and the
    // database pass is then compared with its sizes, found in sizes.front().
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = nullptr;
        DataStore* roads = open(provider, "roads", false);
        ASSERT_NE(roads, nullptr);
        ASSERT_TRUE(run(provider, [&](DataBufferOverlay& overlay) {
            overlay.addOriginDataStore(buildings);
            overlay.addObstacleDataStore(roads);
            overlay.setBufferDis(d);
            overlay.setResultInfoField(kBufferRealInfo);
        }, buildings, -1, "bldgnorth")) << LastError::text();
        const std::vector<BufferRealFeature> rows = merged(provider);
        ASSERT_FALSE(rows.empty());
        sizes.emplace_back();
        for (const BufferRealFeature& row : rows)
            sizes.back().insert(bufferRealIds(row.info).size());
        const OgrListing listing = ogrListing(provider, m_merged);
        EXPECT_EQ(listing.count, static_cast<long>(rows.size()));
        EXPECT_EQ(listing.valid, listing.count);
        if (provider == OperatorProvider::GeoPackage) {
            // The same merge as through the shapefile provider.
            EXPECT_EQ(sizes.back(), sizes.front());
            release(buildings);
            release(roads);
            continue;
        }

        // The graph: buildings less than 2D apart whose nearest points
        // differ, joined by a segment that crosses no road.
        BufferRealGeos geos;
        const std::vector<BufferRealFeature> sources = bufferRealFeatures(buildings);
        std::vector<GEOSGeometry*> shapes;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.m_context, 10);
        for (size_t i = 0; i < sources.size(); ++i) {
            shapes.push_back(geos.read(sources[i].wkt));
            // The tree merely refers to the shapes, which geos owns. Items are positions plus 1,
            // so that position 0 isn't a null pointer; the query callback subtracts it.
            GEOSSTRtree_insert_r(geos.m_context, tree, shapes.back(), reinterpret_cast<void*>(i + 1));
        }
        // The collection will own its members while geos keeps what it has read, so the collection
        // gets clones; otherwise the lines would be freed twice.
        std::vector<GEOSGeometry*> roadLines;
        for (const BufferRealFeature& road : bufferRealFeatures(roads))
            roadLines.push_back(GEOSGeom_clone_r(geos.m_context, geos.read(road.wkt)));
        GEOSGeometry* roadCollection = GEOSGeom_createCollection_r(
            geos.m_context, GEOS_MULTILINESTRING, roadLines.data(), static_cast<unsigned>(roadLines.size()));
        // Prepared once because the same roads are tested against many links. It refers to the
        // collection, so it has to be destroyed before it.
        const GEOSPreparedGeometry* preparedRoads = GEOSPrepare_r(geos.m_context, roadCollection);
        BufferRealComponents components(sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSGeom_getXMin_r(geos.m_context, shapes[i], &x0);
            GEOSGeom_getYMin_r(geos.m_context, shapes[i], &y0);
            GEOSGeom_getXMax_r(geos.m_context, shapes[i], &x1);
            GEOSGeom_getYMax_r(geos.m_context, shapes[i], &y1);
            // The envelope grown by 2D on each side: with d = 5, a building spanning 100 to 120
            // reaches from 90 to 130. Whatever is closer than 2D has an envelope meeting this
            // rectangle, so the tree query can't miss it.
            GEOSGeometry* reach = GEOSGeom_createRectangle_r(geos.m_context, x0 - 2 * d, y0 - 2 * d, x1 + 2 * d, y1 + 2 * d);
            std::vector<size_t> near;
            GEOSSTRtree_query_r(geos.m_context, tree, reach,
                [](void* item, void* data) {
                    static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
                },
                &near);
            GEOSGeom_destroy_r(geos.m_context, reach);
            for (size_t j : near) {
                // The distance is the same both ways, so a pair is handled once, from its lower
                // position; this also skips the building itself.
                if (j <= i)
                    continue;
                double distance = 0.0;
                GEOSDistance_r(geos.m_context, shapes[i], shapes[j], &distance);
                // Touching buildings: no line between them to cross (a
                // group that meets no road merges them).
                if (distance == 0.0) {
                    components.join(i, j);
                    continue;
                }
                // Two buffers of 5 overlap when the gap is below 10: a gap of 9.9 goes on, one of
                // exactly 10 doesn't.
                if (!(distance > 0.0 && distance < 2 * d))
                    continue;
                // The link line takes over the point sequence, so destroying the line frees both.
                GEOSCoordSequence* points = GEOSNearestPoints_r(geos.m_context, shapes[i], shapes[j]);
                GEOSGeometry* link = GEOSGeom_createLineString_r(geos.m_context, points);
                // A link that merely touches a road counts as crossing it, since the test is for
                // intersection.
                if (GEOSPreparedIntersects_r(geos.m_context, preparedRoads, link) != 1)
                    components.join(i, j);
                GEOSGeom_destroy_r(geos.m_context, link);
            }
        }
        GEOSPreparedGeom_destroy_r(geos.m_context, preparedRoads);
        GEOSGeom_destroy_r(geos.m_context, roadCollection);
        GEOSSTRtree_destroy_r(geos.m_context, tree);

        // The info texts give feature ids, while the components work with positions in sources. An
        // id that is no source building makes at() throw, which fails the test.
        std::map<int, size_t> positionOf;
        for (size_t i = 0; i < sources.size(); ++i)
            positionOf[sources[i].fid] = i;
        size_t spanning = 0;
        size_t multi = 0;
        for (const BufferRealFeature& row : rows) {
            const std::vector<int> ids = bufferRealIds(row.info);
            ASSERT_FALSE(ids.empty());
            multi += ids.size() > 1 ? 1 : 0;
            // Buildings of one area need not be linked directly: if A and B are linked, and B and
            // C, then A and C are in one component however far apart. Ids from two components mean
            // a merge that no chain of free links explains. The opposite isn't checked: linked
            // buildings may stay apart.
            for (int id : ids)
                if (components.find(positionOf.at(id)) != components.find(positionOf.at(ids[0])))
                    ++spanning;
        }
        EXPECT_EQ(spanning, 0u);
        // Without this a run that merged nothing would pass, as single buildings can't span
        // components.
        EXPECT_GT(multi, 0u);
        release(buildings);
        release(roads);
    }
}

TEST_F(BufferOverlayRealDataTest, RefusedInsertFailsTheRunAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = nullptr;
        // The last argument makes run() wrap the staged store, and run() itself abandons the
        // staged copy on failure. What is left to check is the error text, the absence of staging
        // remains and the still empty result layer.
        EXPECT_FALSE(run(provider, [&](DataBufferOverlay& overlay) {
            overlay.addOriginDataStore(buildings, "building");
            overlay.setBufferDis(5.0);
        }, buildings, 100));
        EXPECT_FALSE(LastError::text().empty());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, m_merged).count, 0);
        release(buildings);
    }
}

#endif

} // namespace
} // namespace BufferOverlayRealDataTests
