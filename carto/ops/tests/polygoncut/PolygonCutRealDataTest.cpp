// The Liechtenstein buildings cut by 2 m buffers of the roads crossing them:
// every piece lies within its building, none overlaps the buffer of a road
// piece running across its building from outline to outline, and the area
// falls; the roads trimmed at the buildings end inside none (apart from
// roads lying wholly inside one); an offset grid from origin (0, 0) over the
// Czech parcels (negative Krovak coordinates) is refused and writes nothing.

#include "../OperatorTestSupport.h"

#include <CartoOps/polygoncut/PolygonCutWithLineBuffer.h>
#include <CartoOps/polygoncut/PolygonSplitByOffsetXY.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The layers cut to a window of the south (Balzers to Vaduz) under the sanitizers (ogr2ogr -spat),
// whole otherwise.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POLYGONCUT_REAL_SANITIZED 1
#endif
#endif

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::PolyLineCrossPolygonType;
using Vel::CartoKernel::PolygonCutWithLineBuffer;
using Vel::CartoKernel::PolygonSplitByOffsetXY;

// Used both as the operator's buffer width and as the width of the corridors GEOS builds to check
// it, so the two agree by construction. It is a distance to each side: a road straight through a
// building takes out a strip 4 m wide.
constexpr double kCutRealWidth = 2.0;

// Input problems that depend on the machine, such as a provider not built, data not there or no
// ogr2ogr, skip the tests; a conversion that fails once the tool is there is an error. The tests
// can therefore use both layers without checking them for null.
class PolygonCutRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this test
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_buildings = realLayer("liechtenstein", "buildings");
        m_roads = realLayer("liechtenstein", "roads");
        if (m_buildings == nullptr || m_roads == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
#ifdef VEL_POLYGONCUT_REAL_SANITIZED
        // The shell's exit status is nonzero when the tool is not on the path, which gives a skip
        // here instead of a failed assertion on the conversions below.
        if (std::system("command -v ogr2ogr >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ogr2ogr is not installed";
        // The numbers are xmin, ymin, xmax and ymax, a window of 3500 by 7000 m. ogr2ogr selects
        // the features that meet the window and leaves their geometry whole, so buildings at the
        // edge keep their true outlines. It takes the destination before the source, hence
        // winbuildings.shp comes first.
        const std::string in = "cd '" + m_folder + "' && ogr2ogr -spat 537000 5211000 540500 5218000 ";
        ASSERT_EQ(std::system((in + "winbuildings.shp buildings.shp").c_str()), 0);
        ASSERT_EQ(std::system((in + "winroads.shp roads.shp").c_str()), 0);
        m_buildings = openCopy("winbuildings");
        m_roads = openCopy("winroads");
        ASSERT_TRUE(m_buildings && m_roads);
#endif
    }

    // Returns null when the layer can't be opened, and puts just the opened stores into m_stores;
    // the caller has to test the result.
    DataStore* openCopy(const std::string& name)
    {
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The new shapefile is set up from the template store. For the pieces this matters because the
    // test finds the source building of a piece by the osm fields, which the output must therefore
    // have as well.
    DataStore* outputLike(DataStore* templateStore, const std::string& name)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            templateStore, path.c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    DataStore* m_buildings = nullptr;
    DataStore* m_roads = nullptr;
};

#ifdef VEL_TEST_HAVE_GEOS
// The GEOS geometries of a store by their osm_id and osm_way_id texts (a
// building carries one of them).
std::multimap<std::string, GEOSGeometry*> cutRealByOsmIds(TopoOpsGeos& geos, DataStore* store)
{
    // A multimap, since the pieces of one building share its ids. It holds bare pointers to
    // geometries passed through geos.keep and this function frees none of them, so use the map
    // while geos is still there.
    std::multimap<std::string, GEOSGeometry*> byField;
    const int id = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    const int wayId = store->GetFeatureSchema()->GetFieldIndex("osm_way_id");
    auto text = [](Feature* feature, int key) {
        // An absent field (negative index) or an attribute not set gives an empty text rather than
        // a failing lookup.
        return key >= 0 && feature->Attributemap().find(key) ? feature->Attributemap().at(key).toString()
                                                             : std::string();
    };
    // The read position belongs to the store, so it is set back before the loop to see every
    // feature and again after it for the next reader.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr) {
            // WKT carries the shape from the store's geometry to GEOS. The text buffer has to be
            // released after parsing, and the feature after that, since the text is made from the
            // feature's geometry.
            char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            GEOSGeometry* geometry = wkt != nullptr ? geos.keep(GEOSWKTReader_read_r(geos.handle, geos.reader, wkt))
                                                    : nullptr;
            GeosBridge::GeometryAlgo::freeBuffer(wkt);
            // The slash keeps the two ids apart: a way id 123 alone gives "/123", an osm id 123
            // alone "123/", so the two can't be taken for one building. Unreadable geometries are
            // left out.
            if (geometry != nullptr)
                byField.emplace(text(feature, id) + "/" + text(feature, wayId), geometry);
        }
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return byField;
}

TEST_F(PolygonCutRealDataTest, BuildingPiecesStayInsideTheirBuildingsAndOffTheCrossingRoads)
{
    DataStore* pieces = outputLike(m_buildings, "pieces");
    ASSERT_NE(pieces, nullptr);
    PolygonCutWithLineBuffer cut;
    cut.addRoadDataStore(m_roads);
    cut.setBuildingDataStore(m_buildings);
    cut.setDstDataStore(pieces);
    cut.setBufferWidth(kCutRealWidth);
    // The clock covers beginCut alone; the far slower GEOS checks below don't count in the printed
    // time.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cut.beginCut()) << LastError::text();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    TopoOpsGeos geos;
    const std::multimap<std::string, GEOSGeometry*> sources = cutRealByOsmIds(geos, m_buildings);
    const std::multimap<std::string, GEOSGeometry*> written = cutRealByOsmIds(geos, pieces);
    const std::vector<GEOSGeometry*> roads = geos.read(m_roads);
    // The tree keeps pointers to the roads and doesn't own them. Every insert must come before the
    // first query, because that query builds the tree and closes it to new items.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    for (GEOSGeometry* road : roads)
        GEOSSTRtree_insert_r(geos.handle, tree, road, road);
    // With no pieces the loop below would count nothing wrong and an area of 0 would be less than
    // the source area, so the test would pass on an empty output.
    ASSERT_FALSE(written.empty());
    double sourceArea = 0.0;
    double writtenArea = 0.0;
    int outside = 0;
    int overlapping = 0;
    for (const auto& source : sources) {
        double area = 0.0;
        GEOSArea_r(geos.handle, source.second, &area);
        sourceArea += area;
    }
    for (const auto& piece : written) {
        double area = 0.0;
        GEOSArea_r(geos.handle, piece.second, &area);
        writtenArea += area;
        // More than one building can share a key, so the ids give candidates and the geometry
        // decides between them below.
        const auto range = sources.equal_range(piece.first);
        ASSERT_NE(range.first, range.second) << "a piece of no building, osm ids " << piece.first;
        // The piece within its building (the building of its osm ids whose
        // 1e-6 buffer holds it).
        const GEOSGeometry* building = nullptr;
        // Corners made by intersecting a buffer with the outline are rounded and may lie a hair
        // outside it, so an exact cover test would refuse good pieces. The search stops at the
        // first building that fits.
        for (auto it = range.first; it != range.second && building == nullptr; ++it) {
            GEOSGeometry* grown = geos.keep(GEOSBuffer_r(geos.handle, it->second, 1e-6, 8));
            if (GEOSCovers_r(geos.handle, grown, piece.second) == 1)
                building = it->second;
        }
        // Without its building the piece has no corridors to be tested against, so it is counted
        // once here and left.
        if (building == nullptr) {
            ++outside;
            continue;
        }
        // The road pieces across the building from outline to outline.
        struct Query {
            // The GEOS query takes a plain C callback with one data pointer, so the lambda can't
            // capture anything and all it needs travels in this struct. The corridors come back in
            // across.
            TopoOpsGeos* geos;
            const GEOSGeometry* building;
            const GEOSPreparedGeometry* prepared;
            GEOSGeometry* outline;
            std::vector<GEOSGeometry*> across;
        } query{&geos, building, GEOSPrepare_r(geos.handle, building),
            geos.keep(GEOSBoundary_r(geos.handle, building)), {}};
        ASSERT_NE(query.outline, nullptr);
        // The tree answers by envelopes, so it also hands over roads that merely pass near the
        // building; the callback has to test the real shapes.
        GEOSSTRtree_query_r(
            geos.handle, tree, building,
            [](void* item, void* data) {
                Query& q = *static_cast<Query*>(data);
                const auto* road = static_cast<GEOSGeometry*>(item);
                // GEOS predicates return 1 for true, 0 for false and 2 for an error, so comparing
                // with 1 leaves out roads whose test failed as well.
                if (GEOSPreparedIntersects_r(q.geos->handle, q.prepared, road) != 1)
                    return;
                GEOSGeometry* inside = q.geos->keep(GEOSIntersection_r(q.geos->handle, road, q.building));
                if (inside == nullptr)
                    return;
                // The shared part may be one line, several lines or a mix with points where the
                // road just touches the outline. A single geometry counts as one member, so the
                // loop serves every form; the points are passed over.
                for (int i = 0; i < GEOSGetNumGeometries_r(q.geos->handle, inside); ++i) {
                    const GEOSGeometry* part = GEOSGetGeometryN_r(q.geos->handle, inside, i);
                    if (GEOSGeomTypeId_r(q.geos->handle, part) != GEOS_LINESTRING
                        || GEOSisEmpty_r(q.geos->handle, part) == 1)
                        continue;
                    GEOSGeometry* first = q.geos->keep(GEOSGeomGetStartPoint_r(q.geos->handle, part));
                    GEOSGeometry* last = q.geos->keep(GEOSGeomGetEndPoint_r(q.geos->handle, part));
                    // Starting at 1.0 means that a distance GEOS fails to compute reads as away
                    // from the outline, so the part is not taken for a crossing.
                    double a = 1.0;
                    double b = 1.0;
                    GEOSDistance_r(q.geos->handle, first, q.outline, &a);
                    GEOSDistance_r(q.geos->handle, last, q.outline, &b);
                    // Both ends must lie on the outline. A road that stops 5 m inside a building
                    // leaves a part with one end 5 m from the outline, and the operator isn't
                    // expected to cut there. The buffer has flat caps (2), so it stops at the ends
                    // of the part, and round joins (1).
                    if (a < 1e-6 && b < 1e-6)
                        q.across.push_back(
                            q.geos->keep(GEOSBufferWithStyle_r(q.geos->handle, part, kCutRealWidth, 16, 2, 1, 5)));
                }
            },
            &query);
        // The prepared geometry is made anew for each piece and has to be released in the same
        // pass; the corridors don't depend on it.
        GEOSPreparedGeom_destroy_r(geos.handle, query.prepared);
        for (GEOSGeometry* corridor : query.across) {
            GEOSGeometry* shared = geos.keep(GEOSIntersection_r(geos.handle, piece.second, corridor));
            double sharedArea = 0.0;
            if (shared != nullptr)
                GEOSArea_r(geos.handle, shared, &sharedArea);
            // The buffers' arcs are approximated alike, not identically.
            if (sharedArea > 0.05)
                ++overlapping;
        }
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(overlapping, 0);
    // Strictly less, as equal areas would mean that no road took anything from any building.
    EXPECT_LT(writtenArea, sourceArea);
    std::printf("buildings cut in %.2f s: %zu buildings of %.0f m2 into %zu pieces of %.0f m2\n", seconds,
        sources.size(), sourceArea, written.size(), writtenArea);
}

// Each part of each written road has both its ends looked up among the buildings. An end in the
// interior counts as a failure unless the building covers the whole part.
TEST_F(PolygonCutRealDataTest, TrimmedRoadsEndInsideNoBuilding)
{
    DataStore* trimmed = outputLike(m_roads, "trimmed");
    ASSERT_NE(trimmed, nullptr);
    PolygonCutWithLineBuffer cut;
    // This type turns the roles round: the roads are what is cut and written, the buildings only
    // say where. That is why the output takes the roads as its template and no buffer width is
    // set.
    cut.setPolyLineCrossPolygonType(PolyLineCrossPolygonType::CutWithLineNodeInsidePolygon);
    cut.addRoadDataStore(m_roads);
    cut.setBuildingDataStore(m_buildings);
    cut.setDstDataStore(trimmed);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cut.beginCut()) << LastError::text();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> buildings = geos.read(m_buildings);
    const std::vector<GEOSGeometry*> lines = geos.read(trimmed);
    ASSERT_FALSE(lines.empty());
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    for (GEOSGeometry* building : buildings)
        GEOSSTRtree_insert_r(geos.handle, tree, building, building);
    int endsInside = 0;
    int wholeInside = 0;
    for (GEOSGeometry* line : lines) {
        // A written road may have several parts, and each has its own pair of ends to look up.
        for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, line); ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(geos.handle, line, i);
            if (GEOSisEmpty_r(geos.handle, part) == 1)
                continue;
            struct Query {
                // One struct serves both ends of a part and the flags are only ever set, so a part
                // with two ends inside still counts once.
                TopoOpsGeos* geos;
                const GEOSGeometry* part;
                GEOSGeometry* end;
                bool inside;
                bool whole;
            } query{&geos, part, nullptr, false, false};
            for (GEOSGeometry* end : {geos.keep(GEOSGeomGetStartPoint_r(geos.handle, part)),
                     geos.keep(GEOSGeomGetEndPoint_r(geos.handle, part))}) {
                query.end = end;
                GEOSSTRtree_query_r(
                    geos.handle, tree, end,
                    [](void* item, void* data) {
                        Query& q = *static_cast<Query*>(data);
                        const auto* building = static_cast<GEOSGeometry*>(item);
                        // Contains is true for a point in the interior and false for one exactly
                        // on the outline, so ends cut precisely at a wall leave here.
                        if (GEOSContains_r(q.geos->handle, building, q.end) != 1)
                            return;
                        double away = 0.0;
                        GEOSGeometry* outline = q.geos->keep(GEOSBoundary_r(q.geos->handle, building));
                        if (outline == nullptr)
                            return;
                        GEOSDistance_r(q.geos->handle, q.end, outline, &away);
                        // A trimmed end is a computed crossing point and may be rounded to just
                        // inside the wall; up to 1e-6 from the outline it still counts as on it.
                        // The boundary includes the rings of courtyards, so ends at those pass
                        // too.
                        if (away <= 1e-6)
                            return;
                        // A road that stays within one building has no crossing to be trimmed at,
                        // so it is counted apart and not held against the operator.
                        if (GEOSCovers_r(q.geos->handle, building, q.part) == 1)
                            q.whole = true;
                        else
                            q.inside = true;
                    },
                    &query);
            }
            endsInside += query.inside ? 1 : 0;
            wholeInside += query.whole ? 1 : 0;
        }
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    EXPECT_EQ(endsInside, 0);
    // The count of roads wholly inside is printed for information and not checked, since it
    // depends on the data.
    std::printf("roads trimmed in %.2f s: %zu roads written, %d lying wholly inside a building\n", seconds,
        lines.size(), wholeInside);
}
#endif

TEST_F(PolygonCutRealDataTest, AnOffsetGridLeftOfTheParcelsOriginIsRefused)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    if (parcels == nullptr)
        GTEST_SKIP() << "the Czech cadastre data are missing";
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
    DataStore* grid = resultLayer("grid", Geometries::GeometryType_LineString);
    ASSERT_NE(grid, nullptr);
    const Geometries::Envelope extent = parcels->GetExtent(true);
    // Checks the premise: with an extent right of the origin, a refusal below would have some
    // other cause and prove nothing about negative coordinates.
    ASSERT_LT(extent.getMinX(), 0.0);
    PolygonSplitByOffsetXY split;
    split.addSourceDataStore(parcels);
    split.setDstDataStore(grid);
    split.setIncrementX(100);
    split.setIncrementY(100);
    split.setOffsetX(5);
    split.setOffsetY(5);
    // The refusal must come before the first line is written, hence the count of 0 beside the
    // false result.
    EXPECT_FALSE(split.process(extent));
    EXPECT_EQ(featureCountOf(grid), 0u);
}

} // namespace
} // namespace CartoOperatorTests
