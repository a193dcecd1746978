// The point and ranking operators over real data: the Czech parcels ranked
// by area and land type and thinned with a 20 m buffer, the Liechtenstein
// building centroids given move vectors to the roads and pushed clear of
// them, building interior points with their angles, and the waterways
// oriented by the roads; every result checked with GEOS (through OGR) and
// opened with ogrinfo.

#include <CartoOps/field/MultiFieldValueFilter.h>
#include <CartoOps/geometry/LineReverse.h>
#include <CartoOps/point/DataPointMoveVectorToLine.h>
#include <CartoOps/point/GeoInteriorPointAngle.h>
#include <CartoOps/point/MovePoint.h>

#include "PointOpsTestSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

// Under the sanitizers the building checks run on the first buildings only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POINT_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_POINT_REAL_SANITIZED
const long long kPointRealBuildings = 300;
#else
// About 1.1 million million, far above any building count, so reading stops at the end of the
// layer instead. A compiler without __has_feature takes this branch too.
const long long kPointRealBuildings = 1LL << 40;
#endif

namespace {

// The geometry is a clone that belongs to the PointRealLayer holding it. The envelope is kept
// beside it so that distant items can be passed over without a full distance computation.
struct PointRealGeometry {
    OGRGeometryH geometry;
    OGREnvelope box;
};

// The geometries of a layer with their envelopes, released with the object.
class PointRealLayer {
public:
    // Fills items and values in step, in file order. Features without a geometry are skipped in
    // both, so an index counts geometries and not features of the file. Without a field name the
    // values are all 0.
    explicit PointRealLayer(const std::string& path, const char* field = nullptr)
    {
        forEachOgrFeature(path, [&](OGRFeatureH feature) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (geometry == nullptr)
                return;
            // The feature owns the geometry it hands out, so a clone is needed to outlive the
            // callback.
            PointRealGeometry item{OGR_G_Clone(geometry), OGREnvelope()};
            OGR_G_GetEnvelope(item.geometry, &item.box);
            items.push_back(item);
            values.push_back(field != nullptr ? OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, field))
                                              : 0.0);
        });
    }
    ~PointRealLayer()
    {
        for (PointRealGeometry& item : items)
            OGR_G_DestroyGeometry(item.geometry);
    }
    // A copy would hold the same geometry handles, and both destructors would release them.
    PointRealLayer(const PointRealLayer&) = delete;
    PointRealLayer& operator=(const PointRealLayer&) = delete;

    // The smallest distance from the geometry to an item whose envelope
    // lies within reach of it; reach + 1 when none does.
    double nearest(OGRGeometryH geometry, double reach) const
    {
        OGREnvelope box;
        OGR_G_GetEnvelope(geometry, &box);
        double best = reach + 1.0;
        for (const PointRealGeometry& item : items) {
            // Envelopes more than reach apart along one axis cannot hold geometries nearer than
            // reach. A result up to reach is therefore exact, while a larger one only says that
            // nothing lies within reach, since an item slightly beyond it may have been skipped
            // here. With a reach of 31, for instance, an empty neighbourhood gives 32.
            if (item.box.MinX > box.MaxX + reach || item.box.MaxX < box.MinX - reach
                || item.box.MinY > box.MaxY + reach || item.box.MaxY < box.MinY - reach)
                continue;
            best = std::min(best, OGR_G_Distance(geometry, item.geometry));
        }
        return best;
    }

    std::vector<PointRealGeometry> items;
    std::vector<double> values;
};

class PointRealDataTest : public PointFolderTest {
protected:
    // The centroids of the first buildings as a point layer with Double
    // (24, 9) fields "dx" and "dy"; its file name.
    std::string buildingCentroids(long long count)
    {
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings.shp";
        const std::string to = path("centroids.shp");
        GDALAllRegister();
        GDALDatasetH in = GDALOpenEx(from.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        // The empty name tells the caller that the data is not there, and the test is skipped.
        if (in == nullptr)
            return std::string();
        OGRLayerH source = GDALDatasetGetLayer(in, 0);
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), to.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH target = GDALDatasetCreateLayer(out, "centroids", OGR_L_GetSpatialRef(source), wkbPoint, nullptr);
        OGRFieldDefnH name = OGR_Fld_Create("name", OFTString);
        OGR_L_CreateField(target, name, TRUE);
        OGR_Fld_Destroy(name);
        for (const char* field : {"dx", "dy"}) {
            OGRFieldDefnH vector = OGR_Fld_Create(field, OFTReal);
            // Nine decimals keep the rounding of stored vectors far below the 1e-6 the checks
            // allow. With three decimals it could reach 0.0005 and fail them.
            OGR_Fld_SetWidth(vector, 24);
            OGR_Fld_SetPrecision(vector, 9);
            OGR_L_CreateField(target, vector, TRUE);
            OGR_Fld_Destroy(vector);
        }
        // Counts the buildings read, not the points written: one without a usable centroid still
        // uses up a number. The names therefore give the position in the source layer and may have
        // gaps.
        long long written = 0;
        while (written < count) {
            OGRFeatureH feature = OGR_L_GetNextFeature(source);
            if (feature == nullptr)
                break;
            OGRGeometryH centroid = OGR_G_CreateGeometry(wkbPoint);
            if (OGR_F_GetGeometryRef(feature) != nullptr
                && OGR_G_Centroid(OGR_F_GetGeometryRef(feature), centroid) == OGRERR_NONE) {
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(target));
                OGR_F_SetFieldString(copy, 0, std::to_string(written).c_str());
                // OGR_F_SetGeometry stores a copy, so the centroid still has to be destroyed
                // below.
                OGR_F_SetGeometry(copy, centroid);
                EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(target, copy));
                OGR_F_Destroy(copy);
            }
            OGR_G_DestroyGeometry(centroid);
            OGR_F_Destroy(feature);
            ++written;
        }
        // Closing the dataset writes out what is still buffered; the file must be complete before
        // the caller reopens it.
        GDALClose(out);
        GDALClose(in);
        return "centroids.shp";
    }
};

} // namespace

TEST_F(PointRealDataTest, ParcelsThinnedByBufferKeepNoTwoThatMeet)
{
    if (copyShared("cadastre-cz", "parcely").empty())
        GTEST_SKIP() << "no cadastre data";
    StorePtr parcels = reopen("parcely.shp", false);
    ASSERT_NE(nullptr, parcels);
    StorePtr kept = resultLike(parcels.get(), "kept");
    MultiFieldValueFilter filter;
    filter.addOriginDataStore(parcels.get());
    filter.addResultDataStore(kept.get());
    filter.setMainFieldName("VymeraParc");
    filter.setSubFieldName("DruhPozemk");
    filter.setBufferDistance(20.0);
    ASSERT_TRUE(filter.process()) << StoreCore::LastError::text();
    // The result has to be closed before it is read back through OGR.
    kept.reset();

    // The ranking: area, then land type, then reading order.
    struct Ranked {
        double area, type, id;
        OGRGeometryH buffer;
    };
    std::vector<Ranked> ranked;
    forEachOgrFeature(path("parcely.shp"), [&](OGRFeatureH f) {
        ranked.push_back({OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "VymeraParc")),
            OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "DruhPozemk")),
            OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "Id")), OGR_G_Buffer(OGR_F_GetGeometryRef(f), 20.0, 30)});
    });
    // The smallest area ranks first and equal areas go by the lower land type. The sort must be
    // stable, as parcels equal in both keep their reading order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.area != b.area ? a.area < b.area : a.type < b.type;
    });
    // Counts how often each Id was written, so that a parcel written twice shows up.
    std::map<double, int> keptIds;
    forEachOgrFeature(path("kept.shp"), [&](OGRFeatureH f) { ++keptIds[OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "Id"))]; });
    ASSERT_FALSE(keptIds.empty());
    EXPECT_LT(keptIds.size(), ranked.size());
    // The pointers lead into ranked, which must not grow or be sorted again while they are in use.
    std::vector<const Ranked*> keptSoFar;
    int meeting = 0;
    int unexplained = 0;
    // Replays the thinning in rank order, testing a parcel only against better-ranked parcels that
    // were kept. A kept one must meet none of them and a dropped one at least one. If A meets B
    // and B meets C, in that rank order, B falls to A, and C must then stay because B no longer
    // counts.
    for (const Ranked& r : ranked) {
        bool meets = false;
        for (const Ranked* k : keptSoFar)
            if (OGR_G_Intersects(k->buffer, r.buffer)) {
                meets = true;
                break;
            }
        if (keptIds.count(r.id) != 0) {
            EXPECT_EQ(1, keptIds[r.id]) << "parcel " << r.id << " written more than once";
            meeting += meets ? 1 : 0;
            keptSoFar.push_back(&r);
        } else {
            unexplained += meets ? 0 : 1;
        }
    }
    EXPECT_EQ(0, meeting) << "kept parcels whose buffers meet a better-ranked kept one";
    EXPECT_EQ(0, unexplained) << "dropped parcels whose buffer meets no better-ranked kept one";
    for (Ranked& r : ranked)
        OGR_G_DestroyGeometry(r.buffer);
    std::printf("parcels: %zu ranked, %zu kept with a 20 m buffer\n", ranked.size(), keptIds.size());
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(PointRealDataTest, BuildingCentroidsAgainstTheRoads)
{
    if (copyShared("liechtenstein", "roads").empty() || buildingCentroids(kPointRealBuildings).empty())
        GTEST_SKIP() << "no Liechtenstein data";
    StorePtr centroids = reopen("centroids.shp", false);
    StorePtr roads = reopen("roads.shp", false);
    ASSERT_NE(nullptr, centroids);
    ASSERT_NE(nullptr, roads);
    PointRealLayer roadLines(path("roads.shp"));

    StorePtr vectors = resultLike(centroids.get(), "vectors");
    DataPointMoveVectorToLine move;
    move.addPointDataStore(centroids.get());
    move.addLineDataStore(roads.get());
    move.addResPointDataStore(vectors.get());
    // Roads up to 30 m away are to give a vector. The check below searches to 31 m, so that
    // distances around this limit are still exact.
    move.setMoveDisEpsilon(30.0);
    move.setXMoveField("dx");
    move.setYMoveField("dy");
    ASSERT_TRUE(move.process()) << StoreCore::LastError::text();
    // Both results are closed as soon as they are written, because the checks read the files and
    // not the stores.
    vectors.reset();

    StorePtr pushed = resultLike(centroids.get(), "pushed");
    MovePoint push;
    push.setPointDataStore(centroids.get());
    push.setRefDataStore(roads.get());
    push.setDstDataStore(pushed.get());
    push.setDistance(15.0);
    ASSERT_TRUE(push.exportResult()) << StoreCore::LastError::text();
    pushed.reset();

    int withVector = 0;
    int total = 0;
    forEachOgrFeature(path("vectors.shp"), [&](OGRFeatureH f) {
        ++total;
        OGRGeometryH point = OGR_F_GetGeometryRef(f);
        // A fatal assertion inside the lambda leaves only the lambda, so the remaining features
        // are still visited.
        ASSERT_NE(nullptr, point);
        const double nearest = roadLines.nearest(point, 31.0);
        const int dx = OGR_F_GetFieldIndex(f, "dx");
        // A dx of 0 alone does not mean that no vector was given: a road due north or south of the
        // point gives it as well. Only together with no road within 30 m is it taken as none;
        // otherwise the vector is checked below.
        if (!OGR_F_IsFieldSetAndNotNull(f, dx) || (OGR_F_GetFieldAsDouble(f, dx) == 0.0 && nearest > 30.0)) {
            EXPECT_GT(nearest, 30.0 - 1e-6);
            return;
        }
        ++withVector;
        const double vx = OGR_F_GetFieldAsDouble(f, dx);
        const double vy = OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "dy"));
        OGRGeometryH end = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(end, 0, OGR_G_GetX(point, 0) + vx, OGR_G_GetY(point, 0) + vy);
        // The end of the vector must lie on a road and its length must equal the distance to the
        // nearest one. Together these show that it leads to a nearest position and not just to
        // some road.
        EXPECT_LT(roadLines.nearest(end, 1.0), 1e-6);
        EXPECT_NEAR(nearest, std::hypot(vx, vy), 1e-6);
        OGR_G_DestroyGeometry(end);
    });
    EXPECT_GT(withVector, 0);

    PointRealLayer before(path("centroids.shp"));
    PointRealLayer after(path("pushed.shp"));
    // The loop pairs the two files by index, so unequal counts have to stop the test here.
    ASSERT_EQ(before.items.size(), after.items.size());
    int moved = 0;
    int alone = 0;
    int exact = 0;
    for (size_t i = 0; i < after.items.size(); ++i) {
        OGRGeometryH p = after.items[i].geometry;
        const double nearest = roadLines.nearest(p, 16.0);
        // Shapefiles store coordinates as doubles, so a point that was not moved reads back
        // exactly equal.
        if (OGR_G_Distance(p, before.items[i].geometry) == 0.0) {
            // A point may stay where it is for two reasons: no road is nearer than 15 m, or it
            // lies exactly on a road, where there is no direction to push in.
            EXPECT_TRUE(nearest >= 15.0 - 1e-6 || nearest == 0.0) << "point " << i << " left at " << nearest;
            continue;
        }
        ++moved;
        // A point that only one road reached was pushed by it alone, away
        // from its nearest position to 15 m of it; where the road bends
        // round the point the road may still come nearer elsewhere.
        int reaching = -1;
        int reached = 0;
        const OGREnvelope& at = before.items[i].box;
        for (size_t r = 0; r < roadLines.items.size(); ++r) {
            const OGREnvelope& box = roadLines.items[r].box;
            if (box.MinX > at.MaxX + 16.0 || box.MaxX < at.MinX - 16.0 || box.MinY > at.MaxY + 16.0
                || box.MaxY < at.MinY - 16.0)
                continue;
            // The distance is taken from the position before the push. The small margin also
            // counts roads right at the limit, so a point is called alone only when no second road
            // is in doubt.
            if (OGR_G_Distance(before.items[i].geometry, roadLines.items[r].geometry) < 15.0 + 1e-6) {
                reaching = static_cast<int>(r);
                ++reached;
            }
        }
        // With several roads in reach a later push can bring the point nearer to an earlier road,
        // so 15 m cannot be expected of any one of them.
        if (reached != 1)
            continue;
        ++alone;
        const double from = OGR_G_Distance(p, roadLines.items[static_cast<size_t>(reaching)].geometry);
        exact += std::fabs(from - 15.0) <= 1e-6 ? 1 : 0;
    }
    EXPECT_GT(alone, 0);
    // Integer division rounds the bound down and the comparison is strict: 95 lone pushes give 85,
    // so at least 86 must be exact.
    EXPECT_GT(exact, alone * 9 / 10) << "fewer than nine in ten lone pushes end at 15 m";
    std::printf("building centroids: %d, %d with move vectors within 30 m, %d pushed (%d by one road alone, %d of them"
                " at 15 m)\n",
        total, withVector, moved, alone, exact);
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(PointRealDataTest, BuildingInteriorPointsAndWaterwaysByRoads)
{
    if (copySharedHead("liechtenstein", "buildings", kPointRealBuildings).empty()
        || copyShared("liechtenstein", "roads").empty() || copyShared("liechtenstein", "waterways").empty())
        GTEST_SKIP() << "no Liechtenstein data";
    StorePtr buildings = reopen("buildings.shp", false);
    ASSERT_NE(nullptr, buildings);
    StorePtr labels = namedLayer("labels", Geometries::GeometryType_Point);
    GeoInteriorPointAngle interior;
    interior.setSrcDataStore(buildings.get());
    interior.setDstDataStore(labels.get());
    interior.setAngleField("angle");
    interior.setAreaRatio(0.5);
    interior.setConvexRatio(0.5);
    ASSERT_TRUE(interior.outputResult()) << StoreCore::LastError::text();
    // The operator may end up with a different destination store from the one it was given. The
    // old pointer is then given up without closing it and the new store is taken over, so that the
    // reset below closes the layer that was really written.
    if (interior.getDstDataStore() != labels.get()) {
        labels.release();
        labels.reset(interior.getDstDataStore());
    }
    labels.reset();
    // Buildings are single polygons: the points follow them in order,
    // those the search gave nothing for left out.
    PointRealLayer shapes(path("buildings.shp"));
    size_t next = 0;
    int inside = 0;
    int points = 0;
    forEachOgrFeature(path("labels.shp"), [&](OGRFeatureH f) {
        ++points;
        OGRGeometryH point = OGR_F_GetGeometryRef(f);
        // Walks both layers once, relying on their common order. Buildings that do not contain the
        // point are passed over for good, and a match uses its building up, so no building can
        // account for two points. A point that fits none runs the search to the end, and all
        // points after it then count as outside too.
        while (next < shapes.items.size() && !OGR_G_Contains(shapes.items[next].geometry, point))
            ++next;
        if (next < shapes.items.size()) {
            ++inside;
            ++next;
        }
        const double angle = OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "angle"));
        EXPECT_GE(angle, 0.0);
        // Angles are in radians from 0 to pi; the slack allows for rounding of the stored value.
        EXPECT_LE(angle, std::acos(-1.0) + 1e-9);
    });
    EXPECT_GT(points, 0);
    EXPECT_EQ(points, inside) << "interior points outside their buildings";

    StorePtr waterways = reopen("waterways.shp", false);
    StorePtr roads = reopen("roads.shp", false);
    StorePtr oriented = resultLike(waterways.get(), "oriented");
    LineReverse reverse;
    reverse.setMainLine(waterways.get());
    reverse.addRefLine(roads.get());
    reverse.setOutputMainLine(oriented.get());
    ASSERT_TRUE(reverse.reverseLine()) << StoreCore::LastError::text();
    oriented.reset();
    auto vertexSets = [&](const std::string& file) {
        std::vector<std::vector<std::pair<double, double>>> sets;
        forEachOgrFeature(path(file), [&](OGRFeatureH f) {
            OGRGeometryH line = OGR_F_GetGeometryRef(f);
            std::vector<std::pair<double, double>> vertices;
            for (int i = 0; line != nullptr && i < OGR_G_GetPointCount(line); ++i)
                vertices.emplace_back(OGR_G_GetX(line, i), OGR_G_GetY(line, i));
            // Sorting removes the direction from the comparison: 0 0, 5 1, 9 0 and its reverse
            // give the same list. A line may thus be turned round, but a changed, added or lost
            // vertex shows.
            std::sort(vertices.begin(), vertices.end());
            sets.push_back(vertices);
        });
        return sets;
    };
    const auto input = vertexSets("waterways.shp");
    const auto output = vertexSets("oriented.shp");
    EXPECT_EQ(input.size(), output.size());
    // Compares coordinates exactly and line by line, so the output must also keep the order of the
    // input layer.
    EXPECT_TRUE(input == output) << "a waterway lost or gained vertices";
    std::printf("buildings: %d interior points; waterways: %zu oriented\n", points, output.size());
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}
