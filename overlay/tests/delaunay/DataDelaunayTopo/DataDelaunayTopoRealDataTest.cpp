// The Liechtenstein buildings and land use (copied): triangles that tile
// each building as GEOS's constrained Delaunay triangles do, each building
// vertex written once, skeletons inside their polygons, border lines that
// add up to the rings, and axial lines that stay out of the buildings. The
// outputs are shapefiles that GDAL opens, valid for GEOS, the same over two
// runs.

#include "DelaunayTopoTestSupport.h"

#include <Algorithm/index/RTree.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <StoreCore/Feature.h>

#include <cmath>
#include <map>
#include <utility>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace DelaunayTopoTests {

namespace {

// The repeat run that shows two runs give the same sets is left to the
// plain builds: under the sanitizers each run of the whole layer takes
// seconds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
const int kDelaunayRealRuns = 1;
#else
// Run 0 has its result stored and checked through GEOS and GDAL; run 1 is compared with the stored
// set.
const int kDelaunayRealRuns = 2;
#endif
#else
// Reached when the compiler has no __has_feature macro; both runs are then made.
const int kDelaunayRealRuns = 2;
#endif

const std::filesystem::path kDelaunayRealData = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";

// The distinct vertices of every ring of a polygon or multipolygon.
void delaunayRealVertices(const Geometries::Geometry* geometry, std::set<std::pair<double, double> >& out)
{
    // The set drops repeated coordinates, so a closed square ring that lists 5 points adds 4.
    // Points are compared exactly, without a tolerance. A null line adds nothing.
    auto ring = [&out](const Geometries::LineString* line) {
        for (size_t i = 0; line != nullptr && i < line->getPointsCount(); ++i)
            out.insert({line->getPoint(i).getX(), line->getPoint(i).getY()});
    };
    // Vertices of holes count like those of the outer ring, since the triangles have corners there
    // too.
    auto polygon = [&ring](const Geometries::Polygon* p) {
        ring(p->getExteriorRing());
        for (size_t i = 0; i < p->getInteriorRingsCount(); ++i)
            ring(p->getInteriorRing(i));
    };
    // The geometry must not be null; the caller checks that. Other types add nothing. The members
    // of a multipolygon share one set, so a corner where two members touch counts once.
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        polygon(static_cast<const Geometries::Polygon*>(geometry));
    else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        for (size_t i = 0; i < static_cast<const Geometries::MultiPolygon*>(geometry)->getCount(); ++i)
            polygon(static_cast<const Geometries::MultiPolygon*>(geometry)->getPolygon(i));
}

// GEOS's constrained Delaunay triangles of the polygon, their area summed;
// -1 without GEOS.
double delaunayRealGeosTriangleArea(const std::string& text)
{
#ifdef VEL_TEST_HAVE_GEOS
    // Each call has its own GEOS context. The reader and the geometries belong to it, so they are
    // destroyed before GEOS_finish_r ends it.
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* polygon = GEOSWKTReader_read_r(h, reader, text.c_str());
    // Stays -1 when the text cannot be read or the triangulation gives nothing.
    double area = -1;
    if (polygon != nullptr) {
        // The triangulation keeps to the polygon's edges, holes included, so the summed area of
        // the collection should equal the polygon's own area.
        GEOSGeometry* triangles = GEOSConstrainedDelaunayTriangulation_r(h, polygon);
        if (triangles != nullptr) {
            GEOSArea_r(h, triangles, &area);
            GEOSGeom_destroy_r(h, triangles);
        }
        GEOSGeom_destroy_r(h, polygon);
    }
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return area;
#else
    (void)text;
    return -1;
#endif
}

} // namespace

// Fixture for whole layers copied from the shared data. Its two helpers read a written layer back:
// one stops at the first invalid geometry, the other gathers texts, area and invalid count in a
// single pass, which spares rereading a layer of many thousand triangles.
class DataDelaunayTopoRealDataTest : public DelaunayTopoLayerTest {
protected:
    void SetUp() override
    {
        DelaunayTopoLayerTest::SetUp();
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // ASSERT_EQ leaves only this helper at the first invalid geometry: the test is then marked as
    // failed but goes on after the call.
    static void expectValid(DataStore* store)
    {
        for (const GeometryPtr& g : geometriesOf(store))
            ASSERT_EQ(GeosBridge::GeometryAlgo::isValid(g.get()), 1) << toWkt(g.get());
    }

    // One pass over a written layer: the WKT set, the area sum and the
    // number of geometries GEOS finds invalid.
    struct DelaunayRealScan {
        std::multiset<std::string> texts;
        double area = 0;
        int invalid = 0;
    };
    // The tests ask for the validity check on run 0 only. The repeat run must give the same texts,
    // so checking it again would tell nothing new.
    static DelaunayRealScan scanWritten(DataStore* store, bool checkValid)
    {
        DelaunayRealScan scan;
        // The reading position is kept in the store, so an earlier reader may have left it at the
        // end. It is rewound here and again after the loop for the next reader.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* g = feature->GetGeometry();
            scan.texts.insert(toWkt(g));
            scan.area += g != nullptr ? GeosBridge::GeometryAlgo::getArea(g) : 0;
            // A feature without a geometry counts as invalid, so it cannot slip through; in the
            // area it adds 0.
            if (checkValid && (g == nullptr || GeosBridge::GeometryAlgo::isValid(g) != 1))
                ++scan.invalid;
            // The geometry goes with its feature, which is why only its text and area are kept.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return scan;
    }
};

TEST_F(DataDelaunayTopoRealDataTest, BuildingTrianglesTileEachBuildingAndWriteEachVertexOnce)
{
    DataStore* buildings = copiedShapefile(kDelaunayRealData, "buildings");
    ASSERT_NE(buildings, nullptr);
    // Both sums run over the same buildings, so the operation can be held to the source area and
    // the source area to GEOS's triangles.
    double sourceArea = 0, geosArea = 0;
    size_t vertices = 0;
    int features = 0;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        const Geometries::Geometry* g = feature->GetGeometry();
        if (g != nullptr) {
            sourceArea += GeosBridge::GeometryAlgo::getArea(g);
            geosArea += delaunayRealGeosTriangleArea(toWkt(g));
            // A new set for each building: a corner shared by two buildings counts once for each.
            // Two square houses that share a wall give 4 + 4 = 8, although they stand on 6
            // distinct places.
            std::set<std::pair<double, double> > distinct;
            delaunayRealVertices(g, distinct);
            vertices += distinct.size();
        }
        ++features;
        Feature::DestroyFeature(feature);
    }
    // Pins the size of the input. A read that stopped early would shorten the expected sums and
    // could hide buildings that were left out.
    ASSERT_EQ(features, 3723);
    // Without GEOS each building with a geometry adds -1, so the sum is negative and the
    // comparison is skipped.
    if (geosArea >= 0) {
        EXPECT_NEAR(geosArea, sourceArea, 1e-9 * sourceArea);
    }

    // Filled in a lambda called on the spot so that the list can be const; the triangle runs and
    // the point run share it.
    const StoreCoreVectorT<double> settings = [] {
        StoreCoreVectorT<double> s;
        s.push_back(0);
        s.push_back(0);
        s.push_back(-1);
        return s;
    }();
    StoreCoreVectorT<char> switches;
    switches.push_back(0);
    switches.push_back(1);
    switches.push_back(1);
    // A multiset, so that a triangle written twice in one run and once in the other makes the runs
    // differ.
    std::multiset<std::string> firstRun;
    for (int run = 0; run < kDelaunayRealRuns; ++run) {
        const std::string name = "triangles" + std::to_string(run);
        DataStore* triangles = shapeOutput(buildings, name, Geometries::GeometryType_Polygon);
        ASSERT_NE(triangles, nullptr) << StoreCore::LastError::text();
        // The loop above read the layer to its end, so it is rewound before the operation takes it
        // as input.
        buildings->ResetReading();
        StoreCoreVectorT<DataStore*> inputs = storeList({buildings});
        ASSERT_TRUE(DataDelaunayTopo::buildDelaunayTiangles(inputs, triangles, settings, switches,
                                                            Geometries::GeometryType_Polygon))
            << StoreCore::LastError::text();
        const DelaunayRealScan scan = scanWritten(triangles, run == 0);
        // A gap lowers the sum and an overlap raises it. The tolerance is relative: for 1,000,000
        // square metres it allows 0.001.
        EXPECT_NEAR(scan.area, sourceArea, 1e-9 * sourceArea);
        if (run == 0) {
            firstRun = scan.texts;
            EXPECT_EQ(scan.invalid, 0);
            const int count = ogrCount(name);
            // ogrCount answers -1 when ogrinfo gives no count; the comparison is then left out and
            // the test does not fail for it.
            if (count >= 0) {
                EXPECT_EQ(count, static_cast<int>(scan.texts.size()));
            }
        } else {
            EXPECT_EQ(scan.texts, firstRun);
        }
    }

    // The same input, settings and switches, but with points asked for: now the vertices are
    // written instead of the triangles, and their number must equal the per-building count
    // gathered above.
    DataStore* points = shapeOutput(buildings, "vertices", Geometries::GeometryType_Point);
    ASSERT_NE(points, nullptr);
    buildings->ResetReading();
    StoreCoreVectorT<DataStore*> inputs = storeList({buildings});
    ASSERT_TRUE(DataDelaunayTopo::buildDelaunayTiangles(inputs, points, settings, switches,
                                                        Geometries::GeometryType_Point));
    EXPECT_EQ(points->GetFeatureCount(true), static_cast<int>(vertices));
}

TEST_F(DataDelaunayTopoRealDataTest, LandUseSkeletonsLieInsideAndBorderLinesAddUpToTheRings)
{
    DataStore* landuse = copiedShapefile(kDelaunayRealData, "landuse");
    ASSERT_NE(landuse, nullptr);
    // Each polygon by its ids, with its rings' length.
    std::map<std::string, std::pair<GeometryPtr, double> > polygons;
    landuse->ResetReading();
    const int idKey = landuse->GetFeatureSchema()->GetFieldIndex("osm_id");
    const int wayKey = landuse->GetFeatureSchema()->GetFieldIndex("osm_way_id");
    auto textOf = [](const Feature* f, int key) {
        // A missing field, an unset attribute or a null text all become an empty string, so a
        // polygon with only the way id 42 gets the key "/42".
        const char* t = key >= 0 && f->Attributemap().find(key) ? f->Attributemap().at(key).toString() : nullptr;
        return std::string(t != nullptr ? t : "");
    };
    while (Feature* feature = landuse->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr) {
            // The boundary holds the outer ring and the holes, so the length stored with the
            // polygon includes both.
            GeometryPtr rings(GeosBridge::GeometryAlgo::boundary(feature->GetGeometry()));
            const std::string key = textOf(feature, idKey) + "/" + textOf(feature, wayKey);
            // The geometry is cloned because the feature that owns it is destroyed below. A
            // repeated key would replace the earlier entry.
            polygons[key] = {GeometryPtr(feature->GetGeometry()->clone()),
                             GeosBridge::GeometryAlgo::getLength(rings.get())};
        }
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(polygons.size(), 180u);

    DataStore* mains = shapeOutput(landuse, "mains", Geometries::GeometryType_LineString);
    ASSERT_TRUE(DataDelaunayTopo::extractMainSkeletonLine(landuse, {}, mains)) << StoreCore::LastError::text();
    const std::vector<Written> mainLines = readBack(mains, {"osm_id", "osm_way_id"});
    // A polygon may yield no main line, so at least half of them is asked for: 90 of 180.
    EXPECT_GE(mainLines.size(), polygons.size() / 2);
    for (const Written& w : mainLines) {
        // The extra values come in the order the columns were asked for, so this join builds the
        // same key as the one used to fill the map.
        const auto found = polygons.find(w.extra[0] + "/" + w.extra[1]);
        ASSERT_NE(found, polygons.end());
        // Computed points can miss the polygon's edge by rounding. Growing it by a millionth of a
        // metre accepts those, while a line that really leaves the polygon still fails.
        GeometryPtr grown(GeosBridge::GeometryAlgo::buffer(found->second.first.get(), 1e-6));
        GeometryPtr line = wkt(w.wkt);
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(grown.get(), line.get())) << found->first;
    }
    expectValid(mains);

    DataStore* borders = shapeOutput(landuse, "borders", Geometries::GeometryType_LineString);
    ASSERT_TRUE(DataDelaunayTopo::extractPolyTwoBorderLines(landuse, {}, borders)) << StoreCore::LastError::text();
    std::map<std::string, double> lengths;
    for (const Written& w : readBack(borders, {"osm_id", "osm_way_id"})) {
        GeometryPtr line = wkt(w.wkt);
        // The lines of one polygon are added up before they are compared: a ring of 100 m cut into
        // 60 m and 40 m has to come back to 100.
        lengths[w.extra[0] + "/" + w.extra[1]] += GeosBridge::GeometryAlgo::getLength(line.get());
    }
    for (const auto& entry : lengths) {
        const auto found = polygons.find(entry.first);
        ASSERT_NE(found, polygons.end());
        EXPECT_NEAR(entry.second, found->second.second, 1e-9 * found->second.second) << entry.first;
    }
    // The loop above sees only polygons that got lines, so this bound keeps an almost empty output
    // from passing.
    EXPECT_GE(lengths.size(), polygons.size() / 2);
    const int count = ogrCount("borders");
    if (count >= 0) {
        EXPECT_EQ(count, static_cast<int>(readBack(borders).size()));
    }
}

TEST_F(DataDelaunayTopoRealDataTest, AxialLinesBetweenBuildingsNeverEnterABuilding)
{
    DataStore* buildings = copiedShapefile(kDelaunayRealData, "buildings");
    ASSERT_NE(buildings, nullptr);
    std::multiset<std::string> firstRun;
    for (int run = 0; run < kDelaunayRealRuns; ++run) {
        const std::string name = "axes" + std::to_string(run);
        DataStore* axes = shapeOutput(buildings, name, Geometries::GeometryType_LineString);
        ASSERT_NE(axes, nullptr);
        ASSERT_TRUE(DataDelaunayTopo::extractAxialSkeletonLines(buildings, StoreCoreVectorT<int>(), axes, 40))
            << StoreCore::LastError::text();
        const DelaunayRealScan scan = scanWritten(axes, run == 0);
        const std::multiset<std::string>& written = scan.texts;
        // An empty layer would pass the checks below without testing anything.
        ASSERT_FALSE(written.empty());
        if (run == 1) {
            EXPECT_EQ(written, firstRun);
            continue;
        }
        firstRun = written;
        EXPECT_EQ(scan.invalid, 0);
        const int count = ogrCount(name);
        if (count >= 0) {
            EXPECT_EQ(count, static_cast<int>(written.size()));
        }
        // No line meets a building's interior: each building's interior
        // against the lines near it.
        std::vector<GeometryPtr> houses;
        // Finds buildings by bounding box, so that a line is tested against its near neighbours
        // and not against the whole layer. The stored number is the building's position in houses.
        Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> index;
        buildings->ResetReading();
        while (Feature* feature = buildings->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr) {
                const Geometries::Envelope box = feature->GetGeometry()->getEnvelope();
                const double low[2] = {box.getMinX(), box.getMinY()};
                const double high[2] = {box.getMaxX(), box.getMaxY()};
                // Inserted before the clone is appended, so houses.size() is the position the
                // clone is about to take: the first building gets 0 and lands in houses[0].
                index.insertRect(low, high, houses.size());
                houses.emplace_back(feature->GetGeometry()->clone());
            }
            Feature::DestroyFeature(feature);
        }
        int entered = 0;
        for (const GeometryPtr& line : geometriesOf(axes)) {
            const Geometries::Envelope box = line->getEnvelope();
            const double low[2] = {box.getMinX(), box.getMinY()};
            const double high[2] = {box.getMaxX(), box.getMaxY()};
            for (unsigned long long i : index.searchRect(low, high)) {
                const Geometries::Geometry* building = houses[i].get();
                // The first cell of the pattern compares interior with interior, and F demands
                // that they share nothing. A line that touches a wall or runs along it therefore
                // passes; other results go on to be measured.
                if (GeosBridge::GeometryAlgo::relatePattern(building, line.get(), "F********") == 1)
                    continue;
                // A line may end on a vertex densified onto the ring, which
                // lies on it only up to rounding: what runs inside must be
                // no longer than that.
                GeometryPtr inside(GeosBridge::GeometryAlgo::intersection(building, line.get()));
                const double length = GeosBridge::GeometryAlgo::getLength(inside.get());
                // An intersection made only of points has length 0 and passes.
                if (length > 1e-6) {
                    // Counting on instead of stopping lets one run report each building entered.
                    ++entered;
                    ADD_FAILURE() << "building " << i << ": " << length << " m inside";
                }
            }
        }
        EXPECT_EQ(entered, 0);
    }
}

} // namespace DelaunayTopoTests
