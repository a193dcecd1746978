/*
 * Checks the operator that turns polygons into interior points with an angle. A shared helper
 * writes the polygon layer, runs the operator and closes the result, so the tests can read the
 * shapefile from disk. One test follows a three-part polygon and a feature without a geometry
 * through to the written points. The other passes ratios out of range and expects a refusal that
 * names the ratio and writes no features.
 */
#include <CartoOps/point/GeoInteriorPointAngle.h>

#include "PointOpsTestSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

// Both tests go through one helper, which reports success through a reference and leaves the
// verdict to the caller, since one test expects failure.
class GeoInteriorPointAngleTest : public PointFolderTest {
protected:
    // Runs the operator from a polygon layer into a new point layer; the
    // result's file name.
    std::string interiorRun(const std::string& prefix, const std::vector<std::pair<const char*, const char*>>& rows,
        double areaRatio, double convexRatio, bool& done)
    {
        StorePtr polygons = namedLayer(prefix + "polys", Geometries::GeometryType_Polygon);
        // The value 1.5 is the attribute the first test looks for again in the result's LEN field.
        for (const auto& row : rows)
            add(polygons.get(), row.first, 1.5,
                row.second != nullptr ? Vel::GeosBridge::GeometryAlgo::geometryFromWKT(row.second) : nullptr);
        StorePtr result = namedLayer(prefix + "out", Geometries::GeometryType_Point);
        GeoInteriorPointAngle* op = GeoInteriorPointAngle::create();
        op->setSrcDataStore(polygons.get());
        op->setDstDataStore(result.get());
        op->setAngleField("angle");
        op->setAreaRatio(areaRatio);
        op->setConvexRatio(convexRatio);
        done = op->outputResult();
        // Fetched before destroy(), because the operator may have ended with another store than
        // the one it was given. In that case the old pointer is released without being freed and
        // the new one is owned below.
        StoreCore::DataStore* written = op->getDstDataStore();
        GeoInteriorPointAngle::destroy(op);
        EXPECT_EQ(nullptr, op);
        if (written != result.get()) {
            result.release();
            result.reset(written);
        }
        // The store must be given up before the callers open the file by its path.
        result.reset();
        return prefix + "out.shp";
    }
};

} // namespace

// The three parts become three points that repeat the feature's name, while the feature without a
// geometry adds none.
TEST_F(GeoInteriorPointAngleTest, EveryPolygonPartGivesAPointInsideWithItsAngle)
{
    bool done = false;
    const std::string file = interiorRun("parts",
        {{"three", "MULTIPOLYGON (((0 0, 4 0, 4 2, 0 2, 0 0)), ((10 0, 12 0, 12 6, 10 6, 10 0)),"
                   " ((20 0, 23 0, 23 3, 20 3, 20 0)))"},
            {"bare", nullptr}},
        0.5, 0.5, done);
    ASSERT_TRUE(done) << StoreCore::LastError::text();
    const LayerRead read = readLayer(path(file));
    ASSERT_TRUE(read.opened);
    EXPECT_EQ((std::vector<std::string>{"three", "three", "three"}), read.names);
    int angleIndex = -1;
    for (size_t i = 0; i < read.fields.size(); ++i)
        if (read.fields[i] == "angle")
            angleIndex = static_cast<int>(i);
    // Stops here if the field is missing, since -1 would be cast to a huge index below.
    ASSERT_GE(angleIndex, 0);
    EXPECT_EQ(OFTReal, read.fieldTypes[static_cast<size_t>(angleIndex)]);
    // Minimum x, minimum y, maximum x and maximum y of each part. The parts are axis-aligned
    // rectangles, so a box test is an exact inside test.
    const double boxes[3][4] = {{0, 0, 4, 2}, {10, 0, 12, 6}, {20, 0, 23, 3}};
    // The store may hand the parts back in another order: each point lies
    // strictly inside one part, each part holds one.
    int part = 0;
    std::vector<int> hits(3, 0);
    forEachOgrFeature(path(file), [&](OGRFeatureH feature) {
        OGRGeometryH point = OGR_F_GetGeometryRef(feature);
        // Inside the lambda a fatal check leaves only the current call, so later features are
        // still visited; the count after the loop then shows the gap.
        ASSERT_NE(nullptr, point);
        ++part;
        for (int b = 0; b < 3; ++b) {
            const double* box = boxes[b];
            // The comparisons are strict, so a point on a part's border counts as a miss.
            if (OGR_G_GetX(point, 0) > box[0] && OGR_G_GetX(point, 0) < box[2] && OGR_G_GetY(point, 0) > box[1]
                && OGR_G_GetY(point, 0) < box[3])
                ++hits[static_cast<size_t>(b)];
        }
        const double angle = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "angle"));
        EXPECT_GE(angle, 0.0);
        EXPECT_LE(angle, M_PI);
        EXPECT_DOUBLE_EQ(1.5, OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "LEN")));
    });
    EXPECT_EQ(3, part);
    // With three points in total, one hit per box also rules out two points in the same part.
    EXPECT_EQ((std::vector<int>{1, 1, 1}), hits);
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

// The convex ratio must be above 0 and at most 1, so leaving it at its default is refused. For the
// area ratio, -0.1 and 1.1 are refused. One ratio is wrong per case, so the error text can be
// checked for its name.
TEST_F(GeoInteriorPointAngleTest, RatiosOutOfRangeAreRefusedBeforeWriting)
{
    struct RatioCase {
        const char* what;
        double area;
        double convex;
        const char* named;
    };
    const std::vector<RatioCase> cases{
        {"the default convex ratio 0", 0.5, 0.0, "convex ratio"},
        {"a convex ratio above 1", 0.5, 1.5, "convex ratio"},
        {"a negative area ratio", -0.1, 0.5, "area ratio"},
        {"an area ratio above 1", 1.1, 0.5, "area ratio"},
    };
    int index = 0;
    for (const RatioCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true, so the false expected below must come from the operator.
        bool done = true;
        const std::string file = interiorRun("ratio" + std::to_string(index++),
            {{"square", "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))"}}, c.area, c.convex, done);
        EXPECT_FALSE(done);
        EXPECT_NE(std::string::npos, StoreCore::LastError::text().find(c.named)) << StoreCore::LastError::text();
        EXPECT_TRUE(readLayer(path(file)).names.empty());
    }
}
