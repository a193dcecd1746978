// The Liechtenstein buildings, land use and roads and the Czech parcels
// (copied; the parcels as a GeoPackage): the interior points of every method lie inside their polygons,
// one per polygon, the best-balanced node's points lie about as deep as
// GEOS's points on surface; the roads and land use densified at 5 m keep
// every vertex in order and their shape; the half-length points of the
// roads lie on them at half their length. Outputs are shapefiles that GDAL
// opens, valid for GEOS and the same over two runs.

#include "DelaunayTopoTestSupport.h"

#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>

#include <algorithm>
#include <cmath>
#include <map>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace DelaunayTopoTests {

namespace {

// Under the sanitizers a window of each layer (its first features) is
// enough, and one run.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_INTERIOR_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_INTERIOR_REAL_SANITIZED
// Number of features taken from the start of each layer. With a single run the repeat comparison
// is not reached.
const int kInteriorRealWindow = 120;
const int kInteriorRealRuns = 1;
#else
// Zero stands for the whole layer: window() then returns an empty list, which the operations take
// as no selection.
const int kInteriorRealWindow = 0;
const int kInteriorRealRuns = 2;
#endif

const std::filesystem::path kInteriorRealLiechtenstein = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
const std::filesystem::path kInteriorRealCadastre = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";

// Joins the key columns into one text that links an output feature to its source. The slash after
// each part keeps values apart: "1" and "23" give "1/23/", "12" and "3" give "12/3/". Both layers
// must be read with the same columns in the same order.
std::string interiorRealKey(const Written& w)
{
    std::string key;
    for (const std::string& part : w.extra)
        key += part + "/";
    return key;
}

// GEOS's point on surface of the polygon, its distance to the boundary; -1
// without GEOS.
double interiorRealGeosClearance(const std::string& text)
{
#ifdef VEL_TEST_HAVE_GEOS
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* polygon = GEOSWKTReader_read_r(h, reader, text.c_str());
    // Stays -1 when the text cannot be read or either geometry is missing.
    double clearance = -1;
    if (polygon != nullptr) {
        GEOSGeometry* point = GEOSPointOnSurface_r(h, polygon);
        // The boundary includes the holes, so the distance is to the nearest edge of either kind.
        GEOSGeometry* rings = GEOSBoundary_r(h, polygon);
        if (point != nullptr && rings != nullptr)
            GEOSDistance_r(h, point, rings, &clearance);
        GEOSGeom_destroy_r(h, point);
        GEOSGeom_destroy_r(h, rings);
        GEOSGeom_destroy_r(h, polygon);
    }
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return clearance;
#else
    (void)text;
    return -1;
#endif
}

// Takes its own copy because it sorts it. With an even count the upper of the two middle values is
// returned: 1, 2, 3, 4 gives index 2, the value 3. An empty list gives 0.
double interiorRealMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// Fixture for the point and densifying operations on whole layers. A test takes its input as a
// copied shapefile or a GeoPackage, picks the features with window(), and applies the same
// selection to the expected values, so that both sides speak of the same features.
class DataDelaunayTopoInteriorRealDataTest : public DelaunayTopoLayerTest {
protected:
    void SetUp() override
    {
        DelaunayTopoLayerTest::SetUp();
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // The layer as a GeoPackage made from the shared shapefile, opened
    // through the SQLite provider.
    DataStore* geoPackageLayer(const std::filesystem::path& data, const std::string& name)
    {
        const std::string path = m_folder + "/" + name + ".gpkg";
        // The table is named after the layer, because the connection string below asks for it by
        // that name.
        const std::string made = commandOutput("ogr2ogr -f GPKG -lco GEOMETRY_NAME=geometry -nln " + name + " '"
                                               + path + "' '" + (data / (name + ".shp")).string()
                                               + "' 2>&1 && echo ok");
        // The null is caught by the caller's ASSERT_NE, which ends the test there.
        if (made.find("ok") == std::string::npos)
            return nullptr;
        // The connection string is the file and the table with a semicolon between them, ending
        // for example in "parcely.gpkg;parcely".
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (path + ";" + name).c_str(), false, false, DatastoreType_Sqlite, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The FIDs of the window (all features in the plain builds: empty).
    static StoreCoreVectorT<int> window(DataStore* store)
    {
        StoreCoreVectorT<int> fids;
        if (kInteriorRealWindow <= 0)
            return fids;
        const std::vector<Written> all = readBack(store);
        // The ids are read from the layer and not assumed to count up from 0. A layer with fewer
        // features than the window gives them all.
        for (size_t i = 0; i < all.size() && static_cast<int>(i) < kInteriorRealWindow; ++i)
            fids.push_back(all[i].fid);
        return fids;
    }
};

TEST_F(DataDelaunayTopoInteriorRealDataTest, InteriorPointsLieInsideOnePerPolygonAndDeep)
{
    // The keys are the columns that identify a feature both in the input and in the points written
    // from it.
    struct Layer {
        std::filesystem::path folder;
        const char* name;
        std::vector<std::string> keys;
        bool geoPackage;
    };
    // The parcels are read from a GeoPackage.
    const std::vector<Layer> layers = {{kInteriorRealLiechtenstein, "buildings", {"osm_id"}, false},
                                       {kInteriorRealLiechtenstein, "landuse", {"osm_id", "osm_way_id"}, false},
                                       {kInteriorRealCadastre, "parcely", {"Id"}, true}};
    // The three operations share one signature, so one loop can run them. The index m counts from
    // 0, while the trace shows m + 1.
    typedef bool (*Operation)(DataStore*, const StoreCoreVectorT<int>&, DataStore*);
    const std::vector<Operation> methods = {&DataDelaunayTopo::extractPolyInteriorPoint,
                                            &DataDelaunayTopo::extractPolyInteriorPoint2,
                                            &DataDelaunayTopo::extractPolyInteriorPoint3};
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        DataStore* input = layer.geoPackage ? geoPackageLayer(layer.folder, layer.name)
                                            : copiedShapefile(layer.folder, layer.name);
        ASSERT_NE(input, nullptr) << StoreCore::LastError::text();
        const StoreCoreVectorT<int> fids = window(input);
        // The members of each polygon feature by its key.
        std::map<std::string, std::vector<GeometryPtr> > members;
        size_t memberCount = 0;
        for (const Written& w : readBack(input, layer.keys)) {
            // The operation receives the same ids, so the expected members leave out what it was
            // not given.
            if (!fids.empty() && std::find(fids.begin(), fids.end(), w.fid) == fids.end())
                continue;
            GeometryPtr g = wkt(w.wkt);
            if (g == nullptr)
                continue;
            std::vector<GeometryPtr>& list = members[interiorRealKey(w)];
            if (g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                // Points are counted per member: a multipolygon of three parts adds three entries
                // under one key. The parts are cloned because the multipolygon is gone at the end
                // of this pass.
                const auto* multi = static_cast<const Geometries::MultiPolygon*>(g.get());
                for (size_t i = 0; i < multi->getCount(); ++i)
                    list.emplace_back(multi->getPolygon(i)->clone());
            } else {
                list.push_back(std::move(g));
            }
        }
        for (const auto& entry : members)
            memberCount += entry.second.size();
        // With no members the bounds below would hold for an empty output.
        ASSERT_GT(memberCount, 0u);

        for (size_t m = 0; m < methods.size(); ++m) {
            SCOPED_TRACE(m + 1);
            std::multiset<std::string> firstRun;
            for (int run = 0; run < kInteriorRealRuns; ++run) {
                // Layer, method and run all go into the name, as in "buildingsPoints0_1", so no
                // output meets the file of another.
                const std::string name =
                    std::string(layer.name) + "Points" + std::to_string(m) + "_" + std::to_string(run);
                DataStore* out = shapeOutput(input, name, Geometries::GeometryType_Point);
                ASSERT_NE(out, nullptr) << StoreCore::LastError::text();
                ASSERT_TRUE(methods[m](input, fids, out)) << StoreCore::LastError::text();
                const std::vector<Written> written = readBack(out, layer.keys);
                if (run > 0) {
                    EXPECT_EQ(wktSet(out), firstRun);
                    continue;
                }
                firstRun = wktSet(out);
                const int count = ogrCount(name);
                if (count >= 0) {
                    EXPECT_EQ(count, static_cast<int>(written.size()));
                }
                // One point per member at most, nearly every member one.
                EXPECT_LE(written.size(), memberCount);
                // Whole-number arithmetic rounds the bound down: 3723 members need at least 3685
                // points, 120 members need 118.
                EXPECT_GE(written.size(), memberCount * 99 / 100);
                std::map<std::string, size_t> perKey;
                std::vector<double> ours, geos;
                int outside = 0;
                for (const Written& w : written) {
                    const auto found = members.find(interiorRealKey(w));
                    ASSERT_NE(found, members.end()) << w.wkt;
                    GeometryPtr point = wkt(w.wkt);
                    ASSERT_EQ(GeosBridge::GeometryAlgo::isValid(point.get()), 1);
                    // The member that holds the point. contains() does not accept a point on the
                    // boundary, so a point on a wall finds no home and is reported as outside.
                    const Geometries::Geometry* home = nullptr;
                    for (const GeometryPtr& member : found->second) {
                        if (GeosBridge::GeometryAlgo::contains(member.get(), point.get()))
                            home = member.get();
                    }
                    // Counted before comparing: for a polygon of two members the third point
                    // fails.
                    EXPECT_LE(++perKey[found->first], found->second.size());
                    if (home == nullptr) {
                        ++outside;
                        ADD_FAILURE() << "outside its polygon: " << w.wkt << " " << found->first;
                        continue;
                    }
                    // Only the third method is measured for depth. Both clearances are taken for
                    // the same member, so the two lists pair up polygon by polygon.
                    if (m == 2) {
                        GeometryPtr rings(GeosBridge::GeometryAlgo::boundary(home));
                        ours.push_back(GeosBridge::GeometryAlgo::distance(point.get(), rings.get()));
                        geos.push_back(interiorRealGeosClearance(toWkt(home)));
                    }
                }
                EXPECT_EQ(outside, 0);
                // The first value tells whether GEOS gave a clearance; a -1 there skips the
                // comparison.
                if (m == 2 && !geos.empty() && geos[0] >= 0) {
                    // On the buildings the node's edge midpoints lie a
                    // little nearer the walls than GEOS's points (4.37 m
                    // against 4.60 m over the whole layer), and so may those
                    // of a small window of any layer: within a tenth there.
                    const bool near = std::string(layer.name) == "buildings" || kInteriorRealWindow > 0;
                    // With the medians quoted above, nine tenths of 4.60 m is 4.14 m, which 4.37 m
                    // clears; with a share of 1 the buildings would fail.
                    const double share = near ? 0.9 : 1.0;
                    // Medians, so that a few very narrow or very large polygons do not decide the
                    // result.
                    EXPECT_GE(interiorRealMedian(ours), share * interiorRealMedian(geos));
                    std::printf("%s: median clearance %.3f m, GEOS point on surface %.3f m\n", layer.name,
                                interiorRealMedian(ours), interiorRealMedian(geos));
                }
            }
        }
    }
}

TEST_F(DataDelaunayTopoInteriorRealDataTest, DensifiedRoadsAndLandUseKeepTheirVerticesAndShape)
{
    for (const char* name : {"roads", "landuse"}) {
        SCOPED_TRACE(name);
        DataStore* input = copiedShapefile(kInteriorRealLiechtenstein, name);
        ASSERT_NE(input, nullptr);
        const StoreCoreVectorT<int> fids = window(input);
        // The output takes the type of the input, since densifying adds vertices but does not
        // change the kind of geometry.
        const Geometries::GeometryType type = input->GetFeatureSchema()->GetGeomType();
        std::map<std::string, std::string> sources;
        for (const Written& w : readBack(input, {"osm_id", "osm_way_id"})) {
            if (fids.empty() || std::find(fids.begin(), fids.end(), w.fid) != fids.end())
                sources[interiorRealKey(w)] = w.wkt;
        }
        std::multiset<std::string> firstRun;
        for (int run = 0; run < kInteriorRealRuns; ++run) {
            const std::string outName = std::string(name) + "Dense" + std::to_string(run);
            DataStore* out = shapeOutput(input, outName, type);
            ASSERT_NE(out, nullptr);
            ASSERT_TRUE(DataDelaunayTopo::densityGeometry(input, fids, out, 5.0)) << StoreCore::LastError::text();
            if (run > 0) {
                EXPECT_EQ(wktSet(out), firstRun);
                continue;
            }
            firstRun = wktSet(out);
            const std::vector<Written> written = readBack(out, {"osm_id", "osm_way_id"});
            // One copy for each source feature. The map holds one entry per key, so the equality
            // also relies on the keys being distinct.
            EXPECT_EQ(written.size(), sources.size());
            const int count = ogrCount(outName);
            if (count >= 0) {
                EXPECT_EQ(count, static_cast<int>(written.size()));
            }
            size_t sourceVertices = 0, copyVertices = 0;
            for (const Written& w : written) {
                const auto found = sources.find(interiorRealKey(w));
                ASSERT_NE(found, sources.end());
                GeometryPtr source = wkt(found->second);
                GeometryPtr copy = wkt(w.wkt);
                ASSERT_NE(copy, nullptr);
                // The copy is held to the validity of its source and not to being valid, because
                // real data may itself contain invalid geometries.
                EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(copy.get()),
                          GeosBridge::GeometryAlgo::isValid(source.get()));
                // An inserted vertex that lies beside its segment by more than the tolerance shows
                // up here.
                EXPECT_LE(GeosBridge::GeometryAlgo::hausdorffDistance(source.get(), copy.get()), 1e-9) << found->first;
                // Every vertex of every part, in order.
                GeometryPtr sourceLines(GeosBridge::GeometryAlgo::boundary(source.get()));
                GeometryPtr copyLines(GeosBridge::GeometryAlgo::boundary(copy.get()));
                // The boundary of a line is only its end points, so lines are compared as they are
                // and polygons by their rings.
                const bool lines = type == Geometries::GeometryType_LineString;
                const Geometries::Geometry* a = lines ? source.get() : sourceLines.get();
                const Geometries::Geometry* b = lines ? copy.get() : copyLines.get();
                const auto* la = dynamic_cast<const Geometries::LineString*>(a);
                const auto* lb = dynamic_cast<const Geometries::LineString*>(b);
                // Only a single line or ring goes on to the vertex check. The boundary of a
                // polygon with a hole consists of several rings, is no LineString, and is covered
                // by the checks above alone.
                if (la == nullptr || lb == nullptr)
                    continue;
                // Index of the source vertex awaited next. For a source A, B, C and a copy A, x,
                // B, y, C it moves 1, 1, 2, 2, 3 and ends at 3, the source's count. A lost or
                // swapped vertex leaves it short. The comparison is exact, so source coordinates
                // must come through unchanged.
                size_t next = 0;
                for (size_t i = 0; i < lb->getPointsCount() && next < la->getPointsCount(); ++i) {
                    if (lb->getPoint(i) == la->getPoint(next))
                        ++next;
                }
                EXPECT_EQ(next, la->getPointsCount()) << found->first;
                sourceVertices += la->getPointsCount();
                copyVertices += lb->getPointsCount();
            }
            // A plain copy of the input would pass the checks above; this one demands that
            // vertices were added somewhere in the layer.
            EXPECT_GT(copyVertices, sourceVertices);
        }
    }
}

TEST_F(DataDelaunayTopoInteriorRealDataTest, HalfLengthPointsOfTheRoadsLieOnThemAtHalfTheirLength)
{
    DataStore* roads = copiedShapefile(kInteriorRealLiechtenstein, "roads");
    ASSERT_NE(roads, nullptr);
    const StoreCoreVectorT<int> fids = window(roads);
    std::map<std::string, std::string> sources;
    for (const Written& w : readBack(roads, {"osm_id"})) {
        if (fids.empty() || std::find(fids.begin(), fids.end(), w.fid) != fids.end())
            sources[interiorRealKey(w)] = w.wkt;
    }
    DataStore* out = shapeOutput(roads, "halfway", Geometries::GeometryType_Point);
    ASSERT_NE(out, nullptr);
    // The last argument selects the kind of point; 3 gives the one at half the length.
    ASSERT_TRUE(DataDelaunayTopo::extractPolylineKeyPoint(roads, fids, out, 3)) << StoreCore::LastError::text();
    const std::vector<Written> written = readBack(out, {"osm_id"});
    // A lower bound only: more points than roads are accepted.
    EXPECT_GE(written.size(), sources.size());
    for (const Written& w : written) {
        const auto found = sources.find(interiorRealKey(w));
        ASSERT_NE(found, sources.end());
        GeometryPtr road = wkt(found->second);
        // For a road of several lines, half of the total length says nothing about the single
        // parts, so only simple lines are measured.
        if (road->getGeometryType() != Geometries::GeometryType_LineString)
            continue;
        GeometryPtr point = wkt(w.wkt);
        const double length = GeosBridge::GeometryAlgo::getLength(road.get());
        // project() gives the distance along the road to the place nearest the point: 100 for a
        // road of 200 m, with a tolerance of 2e-7. Below 1 m the tolerance stays at 1e-9 instead
        // of shrinking with the length.
        EXPECT_NEAR(GeosBridge::GeometryAlgo::project(road.get(), point.get()), length / 2,
                    1e-9 * std::max(1.0, length))
            << found->first;
        // Needed besides the projection, which would also give half the length for a point lying
        // off to the side of the road.
        EXPECT_LE(GeosBridge::GeometryAlgo::distance(road.get(), point.get()), 1e-9) << found->first;
    }
    const int count = ogrCount("halfway");
    if (count >= 0) {
        EXPECT_EQ(count, static_cast<int>(written.size()));
    }
}

} // namespace DelaunayTopoTests
