// The right-angle simplifier over the Liechtenstein building outlines
// (copied to a private folder, read with OGR): every ring through the driver
// with the defaults, with settings that reach the U and V cases and with the
// step, arc and foot-step cases on, and through the generic pass alone.
// Under the sanitizers every eighth building is taken.

#include "RectTestSupport.h"

#include <geos_c.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRectSampleStride = 8;
#else
constexpr int kRectSampleStride = 1;
#endif

// A building: its rings, the outer first.
using RectBuilding = std::vector<Points>;

// The buildings of the copied layer; empty when the shared data is missing.
std::vector<RectBuilding> rectReadBuildings(const std::string& folder)
{
    std::vector<RectBuilding> out;
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings";
    if (!std::filesystem::exists(source + ".shp"))
        return out;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(source + ext, folder + "/buildings" + ext);
    OGRRegisterAll();
    OGRDataSourceH data = OGROpen((folder + "/buildings.shp").c_str(), 0, nullptr);
    if (data == nullptr)
        return out;
    OGRLayerH layer = OGR_DS_GetLayer(data, 0);
    int index = 0;
    for (OGRFeatureH feature; (feature = OGR_L_GetNextFeature(layer)) != nullptr; OGR_F_Destroy(feature)) {
        if (index++ % kRectSampleStride != 0)
            continue;
        OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
        if (polygon == nullptr || wkbFlatten(OGR_G_GetGeometryType(polygon)) != wkbPolygon)
            continue;
        RectBuilding building;
        for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
            Points points;
            for (int k = 0; k < OGR_G_GetPointCount(ring); ++k)
                points.push_back({OGR_G_GetX(ring, k), OGR_G_GetY(ring, k)});
            building.push_back(points);
        }
        out.push_back(building);
    }
    OGR_DS_Destroy(data);
    return out;
}

GEOSGeometry* rectGeosRing(GEOSContextHandle_t geos, const Points& ring)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(ring.size()), 2);
    for (std::size_t k = 0; k < ring.size(); ++k)
        GEOSCoordSeq_setXY_r(geos, seq, static_cast<unsigned>(k), ring[k].getX(), ring[k].getY());
    return GEOSGeom_createLinearRing_r(geos, seq);
}

// GEOS validity of the polygon of the rings (a ring under four points makes
// it invalid).
bool rectValid(GEOSContextHandle_t geos, const RectBuilding& rings)
{
    if (rings.empty() || rings[0].size() < 4)
        return false;
    std::vector<GEOSGeometry*> holes;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (rings[r].size() < 4) {
            for (GEOSGeometry* h : holes)
                GEOSGeom_destroy_r(geos, h);
            return false;
        }
        holes.push_back(rectGeosRing(geos, rings[r]));
    }
    GEOSGeometry* shell = rectGeosRing(geos, rings[0]);
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(geos, shell, holes.data(), static_cast<unsigned>(holes.size()));
    const bool valid = polygon != nullptr && GEOSisValid_r(geos, polygon) == 1;
    GEOSGeom_destroy_r(geos, polygon);
    return valid;
}

double rectArea(const RectBuilding& rings)
{
    double area = 0.0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        OwnedLine line(makeLine(rings[r], false));
        area += (r == 0 ? 1.0 : -1.0) * areaOf(line.get());
    }
    return area;
}

// Every corner within 0.05 rad of a right angle.
bool rectIsRectangle(const Points& ring)
{
    if (ring.size() != 5)
        return false;
    for (int i = 0; i < 4; ++i) {
        const Point& before = ring[i == 0 ? 3 : i - 1];
        if (std::fabs(Vel::CartoKernel::RectLine::vertexAngle(ring[i], before, ring[i + 1]) - M_PI / 2) > 0.05)
            return false;
    }
    return true;
}

struct RectRun {
    std::vector<RectBuilding> result;
    int validBefore = 0, validAfter = 0, lostValidity = 0, rectangles = 0, rectanglesChanged = 0, removedRings = 0;
    double areaBefore = 0.0, areaAfter = 0.0;
    // Sums of the right-corner share (tolerance 0.1) over the kept rings.
    double ratioBefore = 0.0, ratioAfter = 0.0;
    int ratioRings = 0;
};

RectRun rectRunAll(const std::vector<RectBuilding>& buildings, const RectPolygonSimplify& simplify,
    GEOSContextHandle_t geos)
{
    RectRun run;
    for (const RectBuilding& building : buildings) {
        RectBuilding out;
        for (std::size_t r = 0; r < building.size(); ++r) {
            LineString* line = makeLine(building[r], false);
            EXPECT_TRUE(simplify.processRectGeometry(line));
            OwnedLine owner(line);
            if (line == nullptr) {
                ++run.removedRings;
                if (r == 0)
                    break;
                continue;
            }
            EXPECT_TRUE(line->isClosed());
            const Points after = pointsOf(line);
            OwnedLine input(makeLine(building[r], false));
            run.ratioBefore += RectPolygonSimplify::cacRecangleCountRatio(input.get(), 0.1);
            run.ratioAfter += RectPolygonSimplify::cacRecangleCountRatio(line, 0.1);
            ++run.ratioRings;
            if (rectIsRectangle(building[r])) {
                ++run.rectangles;
                run.rectanglesChanged += samePoints(building[r], after) ? 0 : 1;
            }
            out.push_back(after);
        }
        const bool validBefore = rectValid(geos, building);
        const bool validAfter = !out.empty() && rectValid(geos, out);
        run.validBefore += validBefore;
        run.validAfter += validAfter;
        run.lostValidity += validBefore && !validAfter;
        run.areaBefore += rectArea(building);
        if (!out.empty())
            run.areaAfter += rectArea(out);
        run.result.push_back(out);
    }
    return run;
}

} // namespace

TEST(RectPolygonSimplifyRealDataTest, LiechtensteinBuildings)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rect-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
    const std::vector<RectBuilding> buildings = rectReadBuildings(pattern);
    if (buildings.empty()) {
        std::filesystem::remove_all(pattern);
        GTEST_SKIP() << "shared data missing";
    }
    if (kRectSampleStride == 1) {
        EXPECT_EQ(3723u, buildings.size());
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    RectPolygonSimplify defaults;
    RectPolygonSimplify tuned;
    tuned.setLimitArea(20);
    tuned.setObtuseAngleLimit(0.2);
    tuned.setAcuteArea(2);
    tuned.setFlattenAngleArea(2);
    // The step, arc and foot-step cases on, through the driver and through
    // the generic pass alone.
    RectPolygonSimplify steps;
    steps.setLimitLengthZ(1.5);
    steps.setLimitAreaZ(4);
    steps.setLimitAngleZ(0.2);
    steps.setArcAngleLimit(2.6);
    steps.setArcSegmentRatio(1.5);
    steps.setArcAngleDifference(0.1);
    steps.setRightAngleLimit(0.2);
    steps.setRatioRightAngle(1.5);
    RectPolygonSimplify generic = steps;
    generic.setDealStyle(0x4);
    const RectPolygonSimplify* all[] = {&defaults, &tuned, &steps, &generic};
    const char* names[] = {"defaults", "tuned", "steps", "generic"};
    for (int k = 0; k < 4; ++k) {
        const RectPolygonSimplify* simplify = all[k];
        SCOPED_TRACE(names[k]);
        const RectRun first = rectRunAll(buildings, *simplify, geos);
        const RectRun second = rectRunAll(buildings, *simplify, geos);
        EXPECT_EQ(0, first.lostValidity);
        EXPECT_EQ(0, first.rectanglesChanged);
        EXPECT_GT(first.rectangles, 0);
        if (simplify == &defaults || simplify == &tuned) {
            EXPECT_NEAR(1.0, first.areaAfter / first.areaBefore, 0.02);
        }
        const double meanBefore = first.ratioBefore / std::max(1, first.ratioRings);
        const double meanAfter = first.ratioAfter / std::max(1, first.ratioRings);
        // The generic pass only squares steps; the driver's U and V cases
        // also cut corners of other shapes, so its share is printed only.
        if (simplify == &generic) {
            EXPECT_GE(meanAfter, meanBefore);
        }
        ASSERT_EQ(first.result.size(), second.result.size());
        for (std::size_t b = 0; b < first.result.size(); ++b) {
            ASSERT_EQ(first.result[b].size(), second.result[b].size());
            for (std::size_t r = 0; r < first.result[b].size(); ++r)
                ASSERT_TRUE(samePoints(first.result[b][r], second.result[b][r]));
        }
        std::size_t pointsBefore = 0, pointsAfter = 0;
        for (std::size_t b = 0; b < buildings.size(); ++b) {
            for (const Points& ring : buildings[b])
                pointsBefore += ring.size();
            for (const Points& ring : first.result[b])
                pointsAfter += ring.size();
        }
        std::printf("[ rect     ] %s: right-corner share %.4f -> %.4f over %d rings\n", names[k], meanBefore,
            meanAfter, first.ratioRings);
        std::printf("[ rect     ] %zu buildings, %d rectangles, %zu -> %zu points, area %.1f -> %.1f (%.3f %%), "
                    "valid %d -> %d (lost %d), rings removed %d\n",
            buildings.size(), first.rectangles, pointsBefore, pointsAfter, first.areaBefore, first.areaAfter,
            100.0 * (first.areaAfter / first.areaBefore - 1.0), first.validBefore, first.validAfter,
            first.lostValidity, first.removedRings);
    }
    GEOS_finish_r(geos);
    std::filesystem::remove_all(pattern);
}
