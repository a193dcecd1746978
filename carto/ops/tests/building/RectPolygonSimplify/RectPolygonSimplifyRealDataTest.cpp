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
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The digest test picks its sample with a literal 8, so this stride and that one have to change
// together, along with the recorded digests.
constexpr int kRectSampleStride = 8;
#else
constexpr int kRectSampleStride = 1;
#endif

// A building: its rings, the outer first.
using RectBuilding = std::vector<Points>;

// The buildings of the copied layer; empty when the shared data is missing.
std::vector<RectBuilding> rectReadBuildings(const std::string& folder)
{
    // Stays empty on each early return, which both tests take as the signal to skip.
    std::vector<RectBuilding> out;
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings";
    if (!std::filesystem::exists(source + ".shp"))
        return out;
    // copy_file throws when a source file is missing or the target already exists, so all five
    // files must be there and the folder must be new for each call.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(source + ext, folder + "/buildings" + ext);
    OGRRegisterAll();
    OGRDataSourceH data = OGROpen((folder + "/buildings.shp").c_str(), 0, nullptr);
    if (data == nullptr)
        return out;
    OGRLayerH layer = OGR_DS_GetLayer(data, 0);
    int index = 0;
    // The destroy stands in the loop's step, so a feature is released after a continue as well.
    // Its geometry and rings are borrowed from it, which is why the coordinates are copied out
    // within the body.
    for (OGRFeatureH feature; (feature = OGR_L_GetNextFeature(layer)) != nullptr; OGR_F_Destroy(feature)) {
        // The stride counts features of the layer, skipped ones included, while the digest test
        // counts buildings in the returned list. The two samples agree as long as no feature is
        // skipped below.
        if (index++ % kRectSampleStride != 0)
            continue;
        OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
        // Flattening drops the Z flag, so polygons with heights are accepted; multipolygons and
        // missing geometries are passed over.
        if (polygon == nullptr || wkbFlatten(OGR_G_GetGeometryType(polygon)) != wkbPolygon)
            continue;
        RectBuilding building;
        for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
            Points points;
            // The closing point is copied too: a four-cornered outline gives five points. Later
            // code therefore builds its lines with the closing flag off.
            for (int k = 0; k < OGR_G_GetPointCount(ring); ++k)
                points.push_back({OGR_G_GetX(ring, k), OGR_G_GetY(ring, k)});
            building.push_back(points);
        }
        out.push_back(building);
    }
    OGR_DS_Destroy(data);
    return out;
}

// The ring takes over the coordinate sequence, so only the returned geometry is left for the
// caller to destroy or hand on. The caller makes sure of at least four points first.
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
        // Nothing owns the holes built so far until the polygon exists, so they have to be
        // destroyed by hand on this way out. The shell is built after the loop and needs no such
        // care.
        if (rings[r].size() < 4) {
            for (GEOSGeometry* h : holes)
                GEOSGeom_destroy_r(geos, h);
            return false;
        }
        holes.push_back(rectGeosRing(geos, rings[r]));
    }
    GEOSGeometry* shell = rectGeosRing(geos, rings[0]);
    // The polygon takes over the shell and the holes, and destroying it releases them all; the
    // vector keeps only stale pointers afterwards.
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(geos, shell, holes.data(), static_cast<unsigned>(holes.size()));
    // GEOSisValid_r answers 2 on an exception, so comparing with 1 counts an error as invalid
    // instead of as true.
    const bool valid = polygon != nullptr && GEOSisValid_r(geos, polygon) == 1;
    GEOSGeom_destroy_r(geos, polygon);
    return valid;
}

// A ring's sign comes from its place in the list: with ring areas of 100 for the first and 16 for
// the second the result is 84.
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
    // Four corners and the closing copy of the first.
    if (ring.size() != 5)
        return false;
    for (int i = 0; i < 4; ++i) {
        // Point 4 repeats point 0, so the neighbour before corner 0 is point 3; taking point 4
        // would give an edge of no length. Corner 3 can use point 4 as its next neighbour.
        const Point& before = ring[i == 0 ? 3 : i - 1];
        if (std::fabs(Vel::CartoKernel::RectLine::vertexAngle(ring[i], before, ring[i + 1]) - M_PI / 2) > 0.05)
            return false;
    }
    return true;
}

// Totals over all buildings for one simplifier. result keeps one entry per building, empty when
// the outer ring was removed, so that its indices match the input list.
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
            // The owner is made after the call because the simplifier may change the pointer, even
            // to null for a ring it removes.
            OwnedLine owner(line);
            if (line == nullptr) {
                ++run.removedRings;
                // Without its outer ring the building is gone: its holes are neither processed nor
                // counted as removed. A removed hole just drops out and the remaining rings go on.
                if (r == 0)
                    break;
                continue;
            }
            EXPECT_TRUE(line->isClosed());
            const Points after = pointsOf(line);
            // The line was edited in place or replaced, so the share before is measured on a fresh
            // copy of the input. Both sums cover the same kept rings and can be divided by one
            // count.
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
        // A building whose outer ring was removed counts as invalid afterwards. If it was valid
        // before, it adds to lostValidity, which the test requires to stay 0.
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

// The step, arc and foot-step cases on, through the driver or through the
// generic pass alone.
RectPolygonSimplify rectStepSettings(bool generic)
{
    // The two variants share every limit and differ only in the deal style, so a difference
    // between their results comes from the passes run.
    RectPolygonSimplify s;
    s.setLimitLengthZ(1.5);
    s.setLimitAreaZ(4);
    s.setLimitAngleZ(0.2);
    // All three arc settings are needed: leaving any of them at its default switches the arc case
    // off.
    s.setArcAngleLimit(2.6);
    s.setArcSegmentRatio(1.5);
    s.setArcAngleDifference(0.1);
    s.setRightAngleLimit(0.2);
    s.setRatioRightAngle(1.5);
    if (generic)
        s.setDealStyle(0x4);
    return s;
}

} // namespace

TEST(RectPolygonSimplifyRealDataTest, LiechtensteinBuildings)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rect-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern holds the real folder name afterwards.
    ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
    const std::vector<RectBuilding> buildings = rectReadBuildings(pattern);
    if (buildings.empty()) {
        // GTEST_SKIP returns from the test, so the folder has to be removed before it.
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
    const RectPolygonSimplify steps = rectStepSettings(false);
    const RectPolygonSimplify generic = rectStepSettings(true);
    // Runs in step with names; both arrays and the loop bound of 4 change together.
    const RectPolygonSimplify* all[] = {&defaults, &tuned, &steps, &generic};
    const char* names[] = {"defaults", "tuned", "steps", "generic"};
    for (int k = 0; k < 4; ++k) {
        const RectPolygonSimplify* simplify = all[k];
        SCOPED_TRACE(names[k]);
        const RectRun first = rectRunAll(buildings, *simplify, geos);
        // The same simplifier object runs twice over the same input, so anything it carried over
        // from the first run would show up as a difference in the comparison below.
        const RectRun second = rectRunAll(buildings, *simplify, geos);
        EXPECT_EQ(0, first.lostValidity);
        EXPECT_EQ(0, first.rectanglesChanged);
        // Keeps the check above from passing merely because no outline was recognised as a
        // rectangle.
        EXPECT_GT(first.rectangles, 0);
        // The total area may shift by 2 % at most, but only for these two settings; the step
        // settings have no such bound here and their change is just printed.
        if (simplify == &defaults || simplify == &tuned) {
            EXPECT_NEAR(1.0, first.areaAfter / first.areaBefore, 0.02);
        }
        // The maximum with 1 avoids a division by zero when no ring was kept.
        const double meanBefore = first.ratioBefore / std::max(1, first.ratioRings);
        const double meanAfter = first.ratioAfter / std::max(1, first.ratioRings);
        // The generic pass only squares steps; the driver's U and V cases
        // also cut corners of other shapes, so its share is printed only.
        if (simplify == &generic) {
            EXPECT_GE(meanAfter, meanBefore);
        }
        // These size checks must stop the test, since the loops index both results with the same
        // numbers.
        ASSERT_EQ(first.result.size(), second.result.size());
        for (std::size_t b = 0; b < first.result.size(); ++b) {
            ASSERT_EQ(first.result[b].size(), second.result[b].size());
            for (std::size_t r = 0; r < first.result[b].size(); ++r)
                ASSERT_TRUE(samePoints(first.result[b][r], second.result[b][r]));
        }
        // Closing points are counted on both sides, and a removed ring adds nothing to the second
        // sum.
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

namespace {

// Vertex count and coordinates rounded to a micrometre, hashed (FNV-1a):
// a run that moves any vertex by more than the rounding changes it.
struct RectDigest {
    std::uint64_t points = 0;
    // The recorded digests depend on this start value, on the byte order in add and on the
    // rounding; changing any of them means recording every table anew.
    std::uint64_t hash = 1469598103934665603ull;
    void add(std::uint64_t word)
    {
        // Bytes are taken from the low end by shifting, so the digest does not depend on the byte
        // order of the machine.
        for (int b = 0; b < 8; ++b) {
            hash ^= (word >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    void add(const LineString* line)
    {
        if (line == nullptr) {
            // A removed ring leaves a mark no real point count can equal, so it differs from a
            // ring that was never there.
            add(~0ull);
            return;
        }
        points += line->getPointsCount();
        // Hashing the count ahead of the coordinates fixes where a ring ends: the same points
        // split as 5 and 6 or as 6 and 5 give different digests.
        add(line->getPointsCount());
        for (const Point& p : line->getPoints()) {
            // 2.5 becomes 2500000; a negative value wraps modulo 2^64, which is well defined and
            // still distinct. A far smaller move can change the digest too if it crosses a
            // rounding edge.
            add(static_cast<std::uint64_t>(std::llround(p.getX() * 1e6)));
            add(static_cast<std::uint64_t>(std::llround(p.getY() * 1e6)));
        }
    }
};

// One digest runs through all rings, so their order counts as much as their points.
RectDigest rectDigestOf(const std::vector<Points>& rings, const RectPolygonSimplify& simplify)
{
    RectDigest digest;
    for (const Points& ring : rings) {
        LineString* line = makeLine(ring, false);
        simplify.processRectGeometry(line);
        OwnedLine owner(line);
        digest.add(line);
    }
    return digest;
}

// A closed staircase of about `vertices` points (see stairSteps).
Points rectStairRing(int vertices, double step, double jitter)
{
    // 1000 vertices ask for 499 steps; the division is whole, so an odd number gives the same as
    // the even one below it.
    Points points = stairSteps((vertices - 2) / 2, step, jitter);
    points.push_back(points.front());
    return points;
}

} // namespace

// The results of the step cases recorded once, so that a faster walk over
// the same edits is held to the same output: every digest is the one the
// straightforward passes gave.
TEST(RectPolygonSimplifyRealDataTest, StepCasesKeepTheirRecordedResults)
{
    struct StairCase {
        const char* name;
        int vertices;
        double step, jitter;
        bool generic;
        std::uint64_t points, hash;
    };
    // The generic pass leaves about a third of a unit stair, 335 points of 1000 and 1335 of 4000,
    // while the driver brings both sizes down to 6. Those two rows still differ in hash because
    // the coordinates are hashed too. The values hold for the limits in rectStepSettings only.
    const StairCase stairs[] = {
        {"1k unit stair, generic pass", 1000, 1.0, 0.0, true, 335, 0xf85e9841cc5bae52ull},
        {"4k unit stair, generic pass", 4000, 1.0, 0.0, true, 1335, 0x3d66c42bef5e885aull},
        {"1k uneven stair, generic pass", 1000, 0.8, 0.9, true, 401, 0x2719f9018b82661aull},
        {"1k unit stair, driver", 1000, 1.0, 0.0, false, 6, 0x597bfcdffada9445ull},
        {"4k unit stair, driver", 4000, 1.0, 0.0, false, 6, 0xbf4a17e89d7cca27ull},
        {"1k uneven stair, driver", 1000, 0.8, 0.9, false, 157, 0xcef5a288761cf3a2ull},
    };
    for (const StairCase& c : stairs) {
        // The sanitizer build keeps to the 1k rings.
        if (c.vertices > 1000 && kRectSampleStride > 1)
            continue;
        SCOPED_TRACE(c.name);
        const RectDigest d = rectDigestOf({rectStairRing(c.vertices, c.step, c.jitter)}, rectStepSettings(c.generic));
        // Printed before the checks, so the new values can be read from the output when they
        // differ.
        std::printf("[ digest   ] %s: %llu points, %016llx\n", c.name, static_cast<unsigned long long>(d.points),
            static_cast<unsigned long long>(d.hash));
        EXPECT_EQ(c.points, d.points);
        EXPECT_EQ(c.hash, d.hash);
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "rect-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
    const std::vector<RectBuilding> buildings = rectReadBuildings(pattern);
    // The rings are already copied into memory, so the folder can go at once, before the possible
    // skip. The stair cases above need no shared data and have run by then.
    std::filesystem::remove_all(pattern);
    if (buildings.empty())
        GTEST_SKIP() << "shared data missing";
    // Every eighth building is what the sanitizer build reads; the whole
    // layer is checked where it is read whole.
    std::vector<Points> sampled, all;
    for (std::size_t b = 0; b < buildings.size(); ++b) {
        for (const Points& ring : buildings[b]) {
            all.push_back(ring);
            // With the full layer this takes buildings 0, 8, 16 and so on, each with all its
            // rings. Under the sanitizer the reader has thinned the list already, so everything
            // read belongs to the sample.
            if (kRectSampleStride > 1 || b % 8 == 0)
                sampled.push_back(ring);
        }
    }
    struct RealCase {
        const char* name;
        bool generic, whole;
        std::uint64_t points, hash;
    };
    const RealCase real[] = {
        {"every eighth building, generic pass", true, false, 3344, 0x9b47567b2c495378ull},
        {"every eighth building, driver", false, false, 3093, 0xe8c1d5bfc7df9629ull},
        {"all buildings, generic pass", true, true, 26385, 0x4e13884654c61a1full},
        {"all buildings, driver", false, true, 24889, 0x1e371f803f9d4d29ull},
    };
    for (const RealCase& c : real) {
        // The sanitizer build has read only the sample, which could not give the digests of the
        // whole layer.
        if (c.whole && kRectSampleStride > 1)
            continue;
        SCOPED_TRACE(c.name);
        const RectDigest d = rectDigestOf(c.whole ? all : sampled, rectStepSettings(c.generic));
        std::printf("[ digest   ] %s: %llu points, %016llx\n", c.name, static_cast<unsigned long long>(d.points),
            static_cast<unsigned long long>(d.hash));
        EXPECT_EQ(c.points, d.points);
        EXPECT_EQ(c.hash, d.hash);
    }
}
