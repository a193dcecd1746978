// The spatial rules over real layers through the shapefile and the database
// provider: the Czech parcels (no gaps, no overlaps), the Liechtenstein roads
// (the one-layer interior rule) and buildings (right-angled vertices written
// to a staged point layer), each checked against GEOS.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/operator/OperatorFrame.h>
#include <OverlayOps/rules/DataSpatialRelation.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace SpatialRulesRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataSpatialRelation;

#ifdef VEL_TEST_HAVE_GEOS

// The features of a layer as GEOS geometries with their FIDs.
struct SpatialRulesRealFeatures {
    // Owner of the GEOS state that the reader, the tree and the geometries below are made with, so
    // it has to outlive them.
    GEOSContextHandle_t context = nullptr;
    // Runs parallel to geometries: fids[i] is the FID of geometries[i]. A feature whose text is
    // null or cannot be parsed gets an entry in neither, so a position here is not a count of the
    // layer's features.
    std::vector<int> fids;
    std::vector<GEOSGeometry*> geometries;

    // Crosses from the library's geometries to GEOS by way of WKT, so the GEOS side works on
    // coordinates as the text gives them. A failed read is recorded by EXPECT_TRUE without ending
    // the constructor, which is why the tests assert the number of geometries afterwards.
    SpatialRulesRealFeatures(DataStore* store) : context(GEOS_init_r())
    {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
        EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
            GEOSGeometry* geometry = text != nullptr ? GEOSWKTReader_read_r(context, reader, text) : nullptr;
            GeosBridge::GeometryAlgo::freeBuffer(text);
            if (geometry != nullptr) {
                fids.push_back(fid);
                geometries.push_back(geometry);
            }
            return true;
        }));
        GEOSWKTReader_destroy_r(context, reader);
    }
    // Geometries go first and the context last, since destroying a geometry still needs its
    // context.
    ~SpatialRulesRealFeatures()
    {
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(context, geometry);
        GEOS_finish_r(context);
    }

    // Every pair i < j whose envelopes meet, through an STRtree.
    void forEachPair(const std::function<void(size_t, size_t)>& visit) const
    {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        // Sized once before the inserts: the tree keeps the addresses of these elements, and a
        // vector that grew later would leave them dangling.
        std::vector<size_t> positions(geometries.size());
        for (size_t i = 0; i < geometries.size(); ++i) {
            positions[i] = i;
            GEOSSTRtree_insert_r(context, tree, geometries[i], &positions[i]);
        }
        // The query callback is passed as a plain C function pointer, so its lambda cannot
        // capture. What it needs travels through the void pointer in this struct.
        struct Query {
            size_t self;
            std::vector<size_t> hits;
        } query;
        for (size_t i = 0; i < geometries.size(); ++i) {
            query.self = i;
            query.hits.clear();
            GEOSSTRtree_query_r(context, tree, geometries[i],
                                [](void* item, void* data) {
                                    auto* q = static_cast<Query*>(data);
                                    const size_t k = *static_cast<size_t*>(item);
                                    // Drops the geometry itself and the mirrored pair. If the
                                    // envelopes of 2 and 5 meet, the query for 2 keeps 5 and the
                                    // query for 5 drops 2, so the pair is visited once, as (2, 5).
                                    if (k > q->self)
                                        q->hits.push_back(k);
                                },
                                &query);
            for (size_t k : query.hits)
                visit(i, k);
        }
        // Must happen while positions is still alive, because the tree's items point into it.
        GEOSSTRtree_destroy_r(context, tree);
    }
};

#endif

class SpatialRulesRealDataTest : public OperatorRunTest {
protected:
    SpatialRulesRealDataTest() : OperatorRunTest("spatialrules-real") {}

    // The Czech parcels as a shapefile and as a GeoPackage layer.
    bool makeParcels()
    {
        const std::filesystem::path source = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz" / "parcely.shp";
        if (!std::filesystem::exists(source))
            return false;
        // The echo runs when ogr2ogr exits with zero, which turns the exit status into text that
        // commandOutput can return. Error output is merged into the same text.
        const std::string shp = "ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 -nln parcels '" + shapefilePath("parcels")
            + "' '" + source.string() + "' 2>&1 && echo ok";
        // With -update the layer is added to a GeoPackage that already exists; without the file,
        // ogr2ogr creates it. Leaving the option out for an existing file would put the layers
        // written earlier at risk.
        const std::string gpkg = "ogr2ogr -f GPKG -lco GEOMETRY_NAME=geometry "
            + std::string(std::filesystem::exists(geoPackagePath()) ? "-update " : "") + "-nln parcels '"
            + geoPackagePath() + "' '" + source.string() + "' 2>&1 && echo ok";
        return commandOutput(shp).find("ok") != std::string::npos
            && commandOutput(gpkg).find("ok") != std::string::npos;
    }

    // An empty point layer with the buildings' fields, in both forms.
    bool makePointLayer(const std::string& layer)
    {
        const std::string from = "'" + (liechtensteinData() / "buildings.shp").string() + "'";
        // The condition 1=0 lets no feature through, so the fields arrive without rows, and -nlt
        // POINT replaces the polygon type of the source.
        const std::string shp = "ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 -nlt POINT -where '1=0' -nln " + layer
            + " '" + shapefilePath(layer) + "' " + from + " 2>&1 && echo ok";
        const std::string gpkg = "ogr2ogr -f GPKG -lco GEOMETRY_NAME=geometry -nlt POINT -where '1=0' "
            + std::string(std::filesystem::exists(geoPackagePath()) ? "-update " : "") + "-nln " + layer + " '"
            + geoPackagePath() + "' " + from + " 2>&1 && echo ok";
        return commandOutput(shp).find("ok") != std::string::npos
            && commandOutput(gpkg).find("ok") != std::string::npos;
    }
};

#ifdef VEL_TEST_HAVE_GEOS

TEST_F(SpatialRulesRealDataTest, ParcelsLeaveNoGapAndDoNotOverlap)
{
    if (!makeParcels())
        GTEST_SKIP() << "no parcels";
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* parcels = open(provider, "parcels", false);
        ASSERT_NE(parcels, nullptr);
        char* error = nullptr;
        EXPECT_TRUE(DataSpatialRelation::poly_noGaps_poly(error, parcels).empty());
        EXPECT_TRUE(DataSpatialRelation::poly_notOverlap_poly(error, parcels).empty());
        EXPECT_EQ(error, nullptr);

        // GEOS: no pair overlaps, and every hole of the union holds a parcel.
        SpatialRulesRealFeatures features(parcels);
        // Makes sure GEOS judges the full layer: with features lost on the way through WKT, the
        // checks below could pass on too little data.
        ASSERT_EQ(features.geometries.size(), 644u);
        int overlapping = 0;
        features.forEachPair([&](size_t i, size_t k) {
            // GEOSOverlaps_r answers 1 for true, 0 for false and 2 for an exception, so the result
            // is compared with 1 before it is added up.
            overlapping += GEOSOverlaps_r(features.context, features.geometries[i], features.geometries[k]) == 1;
        });
        EXPECT_EQ(overlapping, 0);
        // The collection takes over copies of the parcels.
        std::vector<GEOSGeometry*> copies;
        // Cloned because the collection frees its members when destroyed, while the originals are
        // still freed by the destructor of features.
        for (GEOSGeometry* parcel : features.geometries)
            copies.push_back(GEOSGeom_clone_r(features.context, parcel));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(features.context, GEOS_GEOMETRYCOLLECTION, copies.data(),
                                                               static_cast<unsigned>(copies.size()));
        // Borders shared by neighbouring parcels dissolve here, so the interior rings that remain
        // mark areas the merged parcels enclose.
        GEOSGeometry* united = GEOSUnaryUnion_r(features.context, collection);
        ASSERT_NE(united, nullptr);
        int holes = 0;
        int filled = 0;
        // Works for a single polygon as well as for a multipolygon: GEOS reports one geometry for
        // a polygon and returns the polygon itself at index 0.
        for (int p = 0; p < GEOSGetNumGeometries_r(features.context, united); ++p) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(features.context, united, p);
            for (int r = 0; r < GEOSGetNumInteriorRings_r(features.context, part); ++r) {
                ++holes;
                // The interior ring belongs to the union, whereas GEOSGeom_createPolygon_r takes
                // ownership of its shell, hence the clone. The polygon gets no holes of its own,
                // so a separate part of the union lying inside the ring is covered by it.
                GEOSGeometry* ring = GEOSGeom_clone_r(features.context, GEOSGetInteriorRingN_r(features.context, part, r));
                GEOSGeometry* hole = GEOSGeom_createPolygon_r(features.context, ring, nullptr, 0);
                // A point on the surface lies within the polygon even when its shape is concave,
                // where a centroid could fall outside.
                GEOSGeometry* inside = GEOSPointOnSurface_r(features.context, hole);
                for (GEOSGeometry* parcel : features.geometries) {
                    if (GEOSContains_r(features.context, parcel, inside) == 1) {
                        ++filled;
                        // Stops at the first parcel found, so a hole adds at most one to filled
                        // and the two counters stay comparable.
                        break;
                    }
                }
                GEOSGeom_destroy_r(features.context, inside);
                // Frees the cloned ring too, as the polygon owns it.
                GEOSGeom_destroy_r(features.context, hole);
            }
        }
        // Also holds when the union has no holes, with both counters at zero.
        EXPECT_EQ(filled, holes);
        GEOSGeom_destroy_r(features.context, united);
        GEOSGeom_destroy_r(features.context, collection);
    }
}

TEST_F(SpatialRulesRealDataTest, RoadsInteriorRuleReportsThePairsGeosFindsFailing)
{
    ASSERT_TRUE(makeLayer("roads", "roads"));
    std::vector<int> previous;
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* roads = open(provider, "roads", false);
        ASSERT_NE(roads, nullptr);
        char* error = nullptr;
        // Copies the rule's list into a vector so that it can be compared element by element with
        // the set below.
        const std::vector<int> reported = [&] {
            DataSpatialRelation::FidList list = DataSpatialRelation::lineStr_notIntersOrTouchInterior_lineStr(error, roads);
            return std::vector<int>(list.begin(), list.end());
        }();
        EXPECT_EQ(error, nullptr);

        SpatialRulesRealFeatures features(roads);
        ASSERT_EQ(features.geometries.size(), 2751u);
        // A set, because a road may fail against several others. It also fixes the order: the rule
        // has to report ascending FIDs without duplicates to match.
        std::set<int> failing;
        features.forEachPair([&](size_t i, size_t k) {
            // The pattern forbids interior meeting interior, interior meeting boundary and
            // boundary meeting interior, but leaves boundary against boundary free. Roads (0 0, 10
            // 0) and (10 0, 20 0) match, as they share an end point. A road starting at (5 0) has
            // its end in the first one's interior, so the second F fails and both FIDs are
            // recorded.
            if (GEOSRelatePattern_r(features.context, features.geometries[i], features.geometries[k], "FF*F*****") != 1) {
                failing.insert(features.fids[i]);
                failing.insert(features.fids[k]);
            }
        });
        // Without failing roads the comparison below could pass with two empty lists and prove
        // nothing.
        EXPECT_FALSE(failing.empty());
        EXPECT_EQ(reported, std::vector<int>(failing.begin(), failing.end()));
        // Both providers number the roads alike.
        if (!previous.empty()) {
            EXPECT_EQ(reported.size(), previous.size());
        }
        previous = reported;
    }
}

#endif

// The vertices of the buildings' rings whose angle lies within 0.05 of a
// right angle, counted here from the coordinates.
long spatialRulesRightAngles(DataStore* buildings)
{
    const double halfPi = std::acos(-1.0) / 2;
    long count = 0;
    auto countRing = [&](const Geometries::LineString* ring) {
        const size_t n = ring->getPointsCount();
        // A closed ring needs at least four points, the last repeating the first, so anything
        // shorter has no corners to count.
        if (n < 4)
            return;
        // Stops before the closing point, which would count the first vertex twice.
        for (size_t i = 0; i + 1 < n; ++i) {
            const Geometries::Point& p = ring->getPoint(i);
            // The point before vertex 0 is n - 2, because n - 1 repeats vertex 0 and would give a
            // zero-length side. For a square stored with 5 points, vertex 0 is measured between
            // points 3 and 1.
            const Geometries::Point& a = ring->getPoint(i == 0 ? n - 2 : i - 1);
            const Geometries::Point& b = ring->getPoint(i + 1);
            const double ux = a.getX() - p.getX(), uy = a.getY() - p.getY();
            const double vx = b.getX() - p.getX(), vy = b.getY() - p.getY();
            // Angle between the two sides from their cross and dot products. At (10, 0) between
            // (0, 0) and (10, 10) the sides are (-10, 0) and (0, 10): cross -100, dot 0, angle
            // -pi/2. The absolute value makes ring direction irrelevant and counts a 270 degree
            // corner like a 90 degree one.
            const double angle = std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
            // Adds 1 or 0. The limit is in radians, about 2.9 degrees to either side, and is
            // strict.
            count += std::fabs(angle - halfPi) < 0.05;
        }
    };
    OverlayOps::readBlocks(buildings, nullptr, [&](int, Feature& feature) {
        const Geometries::Geometry* shape = feature.GetGeometry();
        std::vector<const Geometries::Polygon*> polygons;
        // Shapes of other types leave the list empty and add nothing to the count.
        if (shape->getGeometryType() == Geometries::GeometryType_Polygon) {
            polygons.push_back(static_cast<const Geometries::Polygon*>(shape));
        } else if (shape->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* multi = static_cast<const Geometries::GeometryCollection*>(shape);
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                polygons.push_back(static_cast<const Geometries::Polygon*>(multi->getGeometry(i)));
        }
        for (const Geometries::Polygon* polygon : polygons) {
            countRing(polygon->getExteriorRing());
            for (std::uint64_t r = 0; r < polygon->getInteriorRingsCount(); ++r)
                countRing(polygon->getInteriorRing(r));
        }
        return true;
    });
    return count;
}

TEST_F(SpatialRulesRealDataTest, RightAngledVerticesGoToAStagedPointLayer)
{
    ASSERT_TRUE(makeLayer("buildings", "buildings"));
    ASSERT_TRUE(makePointLayer("corners"));
    const double halfPi = std::acos(-1.0) / 2;
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "buildings", false);
        ASSERT_NE(buildings, nullptr);
        // Taken with the same angle and tolerance as the rule call below; the two must change
        // together.
        const long expected = spatialRulesRightAngles(buildings);
        ASSERT_GT(expected, 1000);

        DataStore* points = stageCopy(provider, "corners");
        ASSERT_NE(points, nullptr);
        // Remembered to check that the rule leaves the caller's pointer on the store it was given.
        DataStore* given = points;
        const DataSpatialRelation::FidList offenders = DataSpatialRelation::checkVertexAngle(buildings, points, halfPi, 0.05);
        EXPECT_EQ(points, given);
        EXPECT_FALSE(LastError::has()) << LastError::text();
        EXPECT_GT(offenders.size(), 1000u);
        // The staged layer is committed before ogrListing looks at it, so the listing sees the
        // written points.
        ASSERT_TRUE(commitStaged());
        const OgrListing listing = ogrListing(provider, "corners");
        // Points are counted per vertex, not per building: a building with four right angles
        // contributes four.
        EXPECT_EQ(listing.count, expected);
        EXPECT_EQ(listing.valid, expected);

        // A point layer refusing its 100th point: the reason is set, the
        // staged layer is abandoned and nothing of it stays.
        DataStore* staged = stageCopy(provider, "corners");
        ASSERT_NE(staged, nullptr);
        RefusingStore refusing(staged, 99);
        DataStore* refusingPoints = &refusing;
        const DataSpatialRelation::FidList again
            = DataSpatialRelation::checkVertexAngle(buildings, refusingPoints, halfPi, 0.05);
        // The offending buildings are reported in full even though writing their points broke off.
        EXPECT_EQ(std::vector<int>(again.begin(), again.end()), std::vector<int>(offenders.begin(), offenders.end()));
        EXPECT_TRUE(LastError::has());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        ASSERT_TRUE(abandonStaged()) << m_staging.lastError();
        EXPECT_FALSE(stagingLeftovers());
        // Still the count from the first, committed run: the abandoned copy has neither added to
        // nor replaced those points.
        EXPECT_EQ(ogrListing(provider, "corners").count, expected);
    }
}

} // namespace
} // namespace SpatialRulesRealDataTests
