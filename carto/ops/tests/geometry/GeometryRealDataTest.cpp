// The geometry operators over the Liechtenstein extract: buildings turned
// into lines and back, land use split into single parts and restarted at
// points near its vertices, a graticule over the municipalities, a 4-way
// split of the buildings and the main skeleton lines of the forests, every
// result written as a shapefile, measured with GEOS and opened by ogrinfo.

#include <CartoOps/geometry/ChangeLinearRingStartPoint.h>
#include <CartoOps/geometry/DataGeometryProcessor.h>
#include <CartoOps/geometry/DataSplit.h>
#include <CartoOps/geometry/SkeletonExtract.h>

#include "GeometryOpsTestSupport.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

// Under the sanitizers the buildings are the first 400 of 3,723 and the
// forests the first 15 of 61.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_GEOMETRY_REAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces its address sanitizer with this macro, clang answers through __has_feature. When
// both branches are taken the two definitions are identical, which the preprocessor accepts.
#define VEL_GEOMETRY_REAL_SANITIZED 1
#endif
#ifdef VEL_GEOMETRY_REAL_SANITIZED
const long long kGeometryRealBuildings = 400;
const long long kGeometryRealForests = 15;
#else
// The buildings round trip asserts this exact number of features, so changed data needs a changed
// number here. The forest count is a looser limit: it bounds the copy and, halved, sets the least
// number of skeleton lines.
const long long kGeometryRealBuildings = 3723;
const long long kGeometryRealForests = 61;
#endif

namespace {

// One feature of a layer as GEOS holds it, with the OSM ids as its key.
struct GeometryRealFeature {
    // Built as osm_id, a slash, osm_way_id. A field the layer lacks leaves its side blank, so an
    // osm_id of 12 alone gives "12/".
    std::string key;
    // Borrowed from the fixture's m_owned and valid until TearDown; null when the feature has no
    // geometry or GEOS could not read its WKB.
    GEOSGeometry* geometry = nullptr;
};

// Holds one GEOS context per test and the geometries made in it. The lists that features() returns
// carry plain pointers, so they can be copied and dropped freely while the fixture does the
// destroying.
class GeometryRealDataTest : public LayerFolderTest {
protected:
    void TearDown() override
    {
        // Destroying a geometry needs the context it was made in, so this loop has to run before
        // GEOS_finish_r.
        for (GEOSGeometry* geometry : m_owned)
            GEOSGeom_destroy_r(m_geos, geometry);
        GEOS_finish_r(m_geos);
        LayerFolderTest::TearDown();
    }
    // Every feature of the shapefile, read with OGR into GEOS.
    std::vector<GeometryRealFeature> features(const std::string& file)
    {
        std::vector<GeometryRealFeature> out;
        GEOSWKBReader* reader = GEOSWKBReader_create_r(m_geos);
        // Features are appended in the order OGR delivers them, which lets the tests compare two
        // layers index by index.
        const bool opened = forEachOgrFeature(file, [&](OGRFeatureH feature) {
            const int osmId = OGR_F_GetFieldIndex(feature, "osm_id");
            const int wayId = OGR_F_GetFieldIndex(feature, "osm_way_id");
            GeometryRealFeature read;
            read.key = std::string(osmId >= 0 ? OGR_F_GetFieldAsString(feature, osmId) : "") + "/"
                + (wayId >= 0 ? OGR_F_GetFieldAsString(feature, wayId) : "");
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
                // OGR_G_ExportToWkb is given no buffer length, so the buffer must be sized from
                // this same geometry. The byte order chosen for the export is recorded in the WKB
                // itself, and GEOS reads it from there.
                std::vector<unsigned char> wkb(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
                OGR_G_ExportToWkb(geometry, wkbNDR, wkb.data());
                read.geometry = GEOSWKBReader_read_r(m_geos, reader, wkb.data(), wkb.size());
                if (read.geometry != nullptr)
                    m_owned.push_back(read.geometry);
            }
            // A feature without a geometry is kept too; leaving it out would shift the indexes of
            // those after it and hide it from the counts.
            out.push_back(read);
        });
        // An EXPECT, because the fatal ASSERT forms can't be used in a function that returns a
        // value. A file that fails to open therefore yields an empty list and a recorded failure.
        EXPECT_TRUE(opened) << file;
        GEOSWKBReader_destroy_r(m_geos, reader);
        return out;
    }
    double area(const GEOSGeometry* geometry)
    {
        double value = 0.0;
        GEOSArea_r(m_geos, geometry, &value);
        return value;
    }

    // GoogleTest builds a new fixture object for each test, so this initializer pairs with the
    // GEOS_finish_r in that test's TearDown.
    GEOSContextHandle_t m_geos = GEOS_init_r();
    std::vector<GEOSGeometry*> m_owned;
};

} // namespace

TEST_F(GeometryRealDataTest, BuildingsTurnedIntoLinesAndBackKeepTheirCountAndAreas)
{
    const std::string buildings = copySharedHead("liechtenstein", "buildings", kGeometryRealBuildings);
    SKIP_WITHOUT(buildings);
    ASSERT_TRUE(DataGeometryProcessor::processSHPPolygon2Polyline(buildings.c_str(), path("outlines.shp").c_str()))
        << StoreCore::LastError::text();
    // The second conversion reads the file the first one wrote, so a loss in either step shows in
    // the comparison with the source.
    ASSERT_TRUE(DataGeometryProcessor::processSHPPolyline2Polygon(path("outlines.shp").c_str(),
        path("rebuilt.shp").c_str()))
        << StoreCore::LastError::text();
    const std::vector<GeometryRealFeature> before = features(buildings);
    const std::vector<GeometryRealFeature> after = features(path("rebuilt.shp"));
    // Pins the source to a known size first; two empty layers would otherwise satisfy the next
    // check.
    ASSERT_EQ(static_cast<std::size_t>(kGeometryRealBuildings), before.size());
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_NE(nullptr, after[i].geometry) << i;
        // Equal keys at equal indexes show that the attributes and the feature order survived both
        // conversions.
        EXPECT_EQ(before[i].key, after[i].key);
        const double a = area(before[i].geometry);
        // The tolerance is relative: an area of 200 may differ by 2e-7, enough for rounding but
        // not for a moved vertex of noticeable size.
        EXPECT_NEAR(a, area(after[i].geometry), 1e-9 * a) << "building " << i;
    }
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(GeometryRealDataTest, LandUseSplitIntoSinglePartsGivesOneFeaturePerPart)
{
    const std::string landuse = copyShared("liechtenstein", "landuse");
    SKIP_WITHOUT(landuse);
    ASSERT_TRUE(DataGeometryProcessor::processSHPMulti2Single(landuse.c_str(), path("parts.shp").c_str()))
        << StoreCore::LastError::text();
    int parts = 0;
    // GEOS counts a plain polygon as one geometry, so a polygon adds 1, a multipolygon of three
    // parts adds 3 and a missing geometry adds 0.
    for (const GeometryRealFeature& feature : features(landuse))
        parts += feature.geometry != nullptr ? GEOSGetNumGeometries_r(m_geos, feature.geometry) : 0;
    const std::vector<GeometryRealFeature> single = features(path("parts.shp"));
    EXPECT_EQ(static_cast<std::size_t>(parts), single.size());
    RecordProperty("parts", parts);
    EXPECT_EQ(wkbPolygon, readLayer(path("parts.shp")).type);
    for (const GeometryRealFeature& feature : single)
        EXPECT_EQ(GEOS_POLYGON, GEOSGeomTypeId_r(m_geos, feature.geometry));
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(GeometryRealDataTest, GraticuleOverTheMunicipalitiesAndAFourWaySplitOfTheBuildings)
{
    const std::string admin = copyShared("liechtenstein", "admin");
    const std::string buildings = copySharedHead("liechtenstein", "buildings", kGeometryRealBuildings);
    SKIP_WITHOUT(admin);
    StorePtr adminLayer = reopen("admin.shp", false);
    ASSERT_NE(nullptr, adminLayer);
    // The envelope is a local object, so the layer can be closed before the mesh is generated from
    // it.
    const Geometries::Envelope extent = adminLayer->GetExtent(false);
    adminLayer.reset();
    ASSERT_TRUE(DataGeometryProcessor::generateGratituleMesh(path("graticule.shp").c_str(), extent, 10, 10))
        << StoreCore::LastError::text();
    // Ten divisions have 11 bounding lines in each direction, and 11 + 11 = 22.
    EXPECT_EQ(22u, features(path("graticule.shp")).size());

    StorePtr source = reopen("buildings.shp", false);
    ASSERT_NE(nullptr, source);
    std::vector<StorePtr> outputs;
    DataSplit split;
    split.setSourceDataStore(source.get());
    for (int i = 0; i < 4; ++i) {
        // Using the source's schema carries the OSM id fields into the quarters, and the keys
        // compared below are made from them. The splitter gets raw pointers, so the vector must
        // hold the layers until dealDataSplit has returned.
        outputs.push_back(createLayer("quarter" + std::to_string(i), source->GetFeatureSchema()));
        split.addOutputDataStore(outputs.back().get());
    }
    ASSERT_TRUE(split.dealDataSplit()) << StoreCore::LastError::text();
    // The layers are released before OGR reads their files, so that nothing written is still
    // pending in an open store.
    outputs.clear();
    source.reset();
    // A multiset keeps repeats. A building written to two quarters would appear twice here and
    // once in the source, and the comparison would fail; a plain set would hide it.
    std::multiset<std::string> written;
    for (int i = 0; i < 4; ++i) {
        const std::vector<GeometryRealFeature> quarter = features(path("quarter" + std::to_string(i) + ".shp"));
        EXPECT_FALSE(quarter.empty()) << "quarter " << i;
        RecordProperty("quarter" + std::to_string(i), static_cast<int>(quarter.size()));
        for (const GeometryRealFeature& feature : quarter)
            written.insert(feature.key);
    }
    std::multiset<std::string> all;
    for (const GeometryRealFeature& feature : features(buildings))
        all.insert(feature.key);
    EXPECT_EQ(all, written);
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(GeometryRealDataTest, MainSkeletonLinesOfTheForestsLieWithinThem)
{
    // "natural" is quoted because NATURAL is a keyword in SQL and is meant here as a column name.
    const std::string forests = copySharedHead("liechtenstein", "landuse", kGeometryRealForests,
        "landuse = 'forest' OR \"natural\" = 'wood'", "forests");
    SKIP_WITHOUT(forests);
    ASSERT_TRUE(SkeletonExtract::extractMainSkeletonLine(forests.c_str(), {}, path("skeletons.shp").c_str()))
        << StoreCore::LastError::text();
    std::map<std::string, GEOSGeometry*> covers;
    // The forests are widened by 1e-6 so that a line vertex rounded to just outside the boundary
    // still counts as covered.
    for (const GeometryRealFeature& forest : features(forests))
        covers[forest.key] = forest.geometry != nullptr ? GEOSBuffer_r(m_geos, forest.geometry, 1e-6, 8) : nullptr;
    // GEOSBuffer_r returns new geometries that belong to the caller, so they are handed to m_owned
    // for TearDown.
    for (auto& entry : covers)
        if (entry.second != nullptr)
            m_owned.push_back(entry.second);
    const std::vector<GeometryRealFeature> lines = features(path("skeletons.shp"));
    // Integer halves: at least 30 lines for 61 forests, or 7 for the 15 of a sanitizer run.
    EXPECT_GE(lines.size(), static_cast<std::size_t>(kGeometryRealForests) / 2);
    RecordProperty("lines", static_cast<int>(lines.size()));
    std::set<std::string> forestsWithLines;
    for (const GeometryRealFeature& line : lines) {
        const auto cover = covers.find(line.key);
        // Fatal, since the next call would otherwise use the end iterator or a null geometry.
        ASSERT_TRUE(cover != covers.end() && cover->second != nullptr) << line.key;
        // GEOS predicates return 2 on an error, so comparing with 1 makes an error fail as well.
        EXPECT_EQ(1, GEOSCovers_r(m_geos, cover->second, line.geometry)) << line.key;
        forestsWithLines.insert(line.key);
    }
    // The lines' keys were all found in covers above, so equal sizes mean that no forest key is
    // left without a line.
    EXPECT_EQ(covers.size(), forestsWithLines.size());
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(GeometryRealDataTest, LandUseRingsRestartAtTheVertexNearTheirPoint)
{
    const std::string landuse = copyShared("liechtenstein", "landuse");
    SKIP_WITHOUT(landuse);
    const std::vector<GeometryRealFeature> before = features(landuse);
    // Polygons more than 3 m from every polygon chosen before get a point
    // 0.5 m east of their middle exterior vertex, when that vertex is the
    // only one of the ring within 1.5 m of the point.
    std::vector<std::size_t> chosen;
    // From a feature's index to the vertex its ring is expected to start at afterwards.
    std::map<std::size_t, std::pair<double, double>> startOf;
    StorePtr points = namedLayer("points", Geometries::GeometryType_Point);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const GEOSGeometry* polygon = before[i].geometry;
        if (polygon == nullptr || GEOSGeomTypeId_r(m_geos, polygon) != GEOS_POLYGON)
            continue;
        bool apart = true;
        for (std::size_t k : chosen) {
            double distance = 0.0;
            GEOSDistance_r(m_geos, polygon, before[k].geometry, &distance);
            // The distance starts at 0, so a polygon whose distance was not set counts as too
            // near. A point lies at most 0.5 m from its own polygon and so more than 2.5 m from
            // the other chosen ones, beyond the 1.0 m buffer.
            apart = apart && distance > 3.0;
        }
        if (!apart)
            continue;
        const GEOSCoordSequence* ring = GEOSGeom_getCoordSeq_r(m_geos, GEOSGetExteriorRing_r(m_geos, polygon));
        unsigned int size = 0;
        GEOSCoordSeq_getSize_r(m_geos, ring, &size);
        double x = 0, y = 0;
        // A closed ring stores at least 4 points, so size / 2 is neither the first nor the closing
        // one: 5 points give index 2. An operator that left the ring alone would therefore fail
        // the final check.
        GEOSCoordSeq_getXY_r(m_geos, ring, size / 2, &x, &y);
        int near = 0;
        // The loop stops before the closing point, which repeats the first and would be counted
        // twice. The picked vertex is itself 0.5 m from the point, so a count of 1 means it has no
        // rival.
        for (unsigned int v = 0; v + 1 < size; ++v) {
            double vx = 0, vy = 0;
            GEOSCoordSeq_getXY_r(m_geos, ring, v, &vx, &vy);
            near += std::hypot(vx - (x + 0.5), vy - y) <= 1.5 ? 1 : 0;
        }
        if (near != 1)
            continue;
        chosen.push_back(i);
        startOf[i] = {x, y};
        add(points.get(), "p", 0, Geometries::GeometryFactory::createPoint(x + 0.5, y));
    }
    // Guards against selection rules that leave too few rings for the test to mean much.
    ASSERT_GE(chosen.size(), 20u);
    RecordProperty("rings", static_cast<int>(chosen.size()));
    StorePtr source = reopen("landuse.shp", false);
    StorePtr restarted = createLayer("restarted", source->GetFeatureSchema());
    ChangeLinearRingStartPoint change;
    change.addSrsDataStore(source.get());
    change.addPointDataStore(points.get());
    change.addDstDataStore(restarted.get());
    // Wide enough to reach the vertex 0.5 m away, and narrower than the 1.5 m kept free of other
    // vertices.
    change.setBufferWidth(1.0);
    ASSERT_TRUE(change.process()) << StoreCore::LastError::text();
    restarted.reset();
    source.reset();
    points.reset();

    const std::vector<GeometryRealFeature> after = features(path("restarted.shp"));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i].geometry == nullptr)
            continue;
        EXPECT_EQ(1, GEOSisValid_r(m_geos, after[i].geometry)) << i;
        const double a = area(before[i].geometry);
        // Turning the start of a ring leaves its area alone, but the terms are summed in another
        // order, hence a tolerance. Polygons without a point go through this check too.
        EXPECT_NEAR(a, area(after[i].geometry), 1e-9 * a) << i;
    }
    for (std::size_t i : chosen) {
        const GEOSCoordSequence* ring =
            GEOSGeom_getCoordSeq_r(m_geos, GEOSGetExteriorRing_r(m_geos, after[i].geometry));
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(m_geos, ring, 0, &x, &y);
        // Compared exactly: the new start must be the existing vertex, not the point placed beside
        // it or a computed position.
        EXPECT_EQ(startOf[i].first, x) << "land use " << i;
        EXPECT_EQ(startOf[i].second, y) << "land use " << i;
    }
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}
#endif
