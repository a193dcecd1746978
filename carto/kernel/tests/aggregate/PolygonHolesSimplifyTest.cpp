// Hole merging: which sources give a result, holes merged across narrow
// strips, holes left alone, obstacles for every polygon, and merged holes
// kept inside the exterior ring.

#include <CartoKernel/aggregate/PolygonHolesSimplify.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"
#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonHolesSimplify;
using Geometries::Geometry;
using Geometries::Polygon;
using KernelTest::polygonsOf;
using RepairTest::GeometryPtr;
using RepairTest::ringArea;
using RepairTest::samePoints;
using RepairTest::wkt;

// Whether one hole of the polygon covers the ring.
bool insideOneHole(const Polygon* polygon, const Geometries::LinearRing* ring)
{
    // Both rings become filled areas before the test, and covers accepts shared boundary: a source
    // hole whose edge is part of the merged hole's edge still counts as inside.
    GeometryPtr inner = ringArea(ring);
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        if (GeosBridge::GeometryAlgo::covers(ringArea(polygon->getInteriorRing(h)).get(), inner.get()))
            return true;
    // Reached too when the ring is spread over several holes, since no single one covers it, and
    // when the polygon has no holes.
    return false;
}

// Two 8 x 8 holes 2 apart and a 4 x 4 hole far from them, in a 40 x 40
// square.
const char* const kCloseHoles = "POLYGON ((0 0, 40 0, 40 40, 0 40, 0 0), (10 10, 18 10, 18 18, 10 18, 10 10), "
                                "(20 10, 28 10, 28 18, 20 18, 20 10), (30 30, 34 30, 34 34, 30 34, 30 30))";
// Lies at x 50 to 60, clear of the 40 x 40 square, so the two can be parts of one valid
// multipolygon.
const char* const kNoHoles = "POLYGON ((50 0, 60 0, 60 10, 50 10, 50 0))";
// Each polygon has one strip 2 wide between its holes, at x 18 to 20 and at x 68 to 70. The
// obstacles at x 19 and x 69 each block one of them.
const char* const kTwoPolygons =
    "MULTIPOLYGON (((0 0, 40 0, 40 30, 0 30, 0 0), (10 10, 18 10, 18 18, 10 18, 10 10), "
    "(20 10, 28 10, 28 18, 20 18, 20 10)), ((50 0, 90 0, 90 30, 50 30, 50 0), "
    "(60 10, 68 10, 68 18, 60 18, 60 10), (70 10, 78 10, 78 18, 70 18, 70 10)))";

TEST(PolygonHolesSimplifyTest, NoPolygonSourceGivesNoResult)
{
    // The cast gives the braced list a single element type; a bare nullptr beside a string literal
    // would not compile here.
    for (const char* text : {static_cast<const char*>(nullptr), "LINESTRING (0 0, 10 0, 10 10)"}) {
        SCOPED_TRACE(text == nullptr ? "no source" : text);
        PolygonHolesSimplify simplify;
        GeometryPtr source = text == nullptr ? GeometryPtr() : wkt(text);
        simplify.setSourceGeometry(source.get());
        simplify.mergeHolePolygons();
        EXPECT_EQ(simplify.getHoleMergedPolygon(), nullptr);
    }
}

TEST(PolygonHolesSimplifyTest, HolesMergedAcrossNarrowStrips)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<const char*> obstacles;
        // The 20 used below lies above the far hole's area of 4 x 4 = 16 and below the 64 of each
        // close hole, so only the far one is dropped.
        double islandAreaEpsilon;
        // The length of the list is checked too: it is the expected number of polygons.
        std::vector<std::uint64_t> holes; // per polygon of the result
    };
    // The multipolygon text is put together with substr(7), which cuts the seven letters of
    // POLYGON and leaves the ring lists. In the last case the notch spans x 18.6 to 19.4 within
    // the strip of 18 to 20 and reaches down to y 5, below the holes' lower edge at y 10, so it
    // parts them over their whole height.
    const Case cases[] = {
        {"without holes: a copy", kNoHoles, {}, 0, {0}},
        {"two close holes merge, the far one stays", kCloseHoles, {}, 0, {2}},
        {"the island area epsilon drops the small hole", kCloseHoles, {}, 20, {1}},
        {"multipolygon, the second without holes",
         std::string("MULTIPOLYGON (") + std::string(kCloseHoles).substr(7) + ", " + std::string(kNoHoles).substr(7) +
             ")",
         {}, 0, {2, 0}},
        {"two polygons, no obstacle", kTwoPolygons, {}, 0, {1, 1}},
        {"two polygons, obstacles across both strips", kTwoPolygons,
         {"LINESTRING (19 5, 19 25)", "LINESTRING (69 5, 69 25)"}, 0, {2, 2}},
        // A notch of the exterior runs down between the two holes: no
        // bridge may cross it.
        {"the exterior between two holes",
         "POLYGON ((0 0, 40 0, 40 30, 19.4 30, 19.4 5, 18.6 5, 18.6 30, 0 30, 0 0), "
         "(10 10, 18 10, 18 18, 10 18, 10 10), (20 10, 28 10, 28 18, 20 18, 20 10))",
         {}, 0, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryPtr source = wkt(c.source);
        ASSERT_TRUE(source) << c.source;
        // Owns the obstacles until the case ends, because addObstacleGeometry is given a raw
        // pointer. Growth of the vector moves the owners, not the geometries.
        std::vector<GeometryPtr> obstacles;
        PolygonHolesSimplify* simplify = PolygonHolesSimplify::create();
        simplify->setDensityScale(-1);
        // Half the width of the strips between the close holes, which are 2 wide.
        simplify->setDensityLength(1);
        simplify->setIslandAreaEpsilon(c.islandAreaEpsilon);
        for (const char* text : c.obstacles) {
            obstacles.push_back(wkt(text));
            simplify->addObstacleGeometry(obstacles.back().get());
        }
        simplify->setSourceGeometry(source.get());
        simplify->mergeHolePolygons();
        const Geometry* result = simplify->getHoleMergedPolygon();
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(RepairTest::isValid(result)) << RepairTest::toWkt(result);
        EXPECT_EQ(result->getGeometryType(), source->getGeometryType());
        const std::vector<const Polygon*> in = polygonsOf(source.get());
        const std::vector<const Polygon*> out = polygonsOf(result);
        ASSERT_EQ(out.size(), c.holes.size());
        // These size checks must stop the test: the loop uses one index for the source polygons,
        // the result polygons and the expected counts.
        ASSERT_EQ(in.size(), out.size());
        for (std::size_t p = 0; p < out.size(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(out[p]->getInteriorRingsCount(), c.holes[p]) << RepairTest::toWkt(out[p]);
            EXPECT_TRUE(samePoints(out[p]->getExteriorRing(), in[p]->getExteriorRing()));
            // A polygon without holes must come back in the same shape even when another polygon
            // of the same source has holes merged.
            if (in[p]->getInteriorRingsCount() == 0) {
                EXPECT_TRUE(RepairTest::sameShape(out[p], in[p]));
            }
            // Every hole of the source lies in one hole of the result
            // (none is dropped here without the area epsilon).
            for (std::uint64_t h = 0; c.islandAreaEpsilon == 0 && h < in[p]->getInteriorRingsCount(); ++h)
                EXPECT_TRUE(insideOneHole(out[p], in[p]->getInteriorRing(h))) << "hole " << h;
            // Merging fills the strip: the polygon loses area.
            if (out[p]->getInteriorRingsCount() < in[p]->getInteriorRingsCount() && c.islandAreaEpsilon == 0) {
                // The strip between two 8 x 8 holes covers 2 x 8 = 16, so a real merge takes well
                // over 8 from the polygon, while rounding could not.
                EXPECT_LT(RepairTest::area(out[p]), RepairTest::area(in[p]) - 8);
            }
        }
        PolygonHolesSimplify::destroy(simplify);
    }
}

TEST(PolygonHolesSimplifyTest, ResetAndRunAgain)
{
    PolygonHolesSimplify simplify;
    simplify.setDensityScale(-1);
    simplify.setDensityLength(1);
    // Runs along the middle of the strip, from y 5 to 25, past both ends of the holes at y 10 and
    // 18. All three holes therefore stay apart in the first run.
    GeometryPtr obstacle = wkt("LINESTRING (19 5, 19 25)");
    simplify.addObstacleGeometry(obstacle.get());
    GeometryPtr source = wkt(kCloseHoles);
    simplify.setSourceGeometry(source.get());
    // Freed before the merge on purpose: the run may not depend on the caller's geometry once
    // setSourceGeometry has returned.
    source.reset();
    simplify.mergeHolePolygons();
    ASSERT_NE(simplify.getHoleMergedPolygon(), nullptr);
    EXPECT_EQ(polygonsOf(simplify.getHoleMergedPolygon())[0]->getInteriorRingsCount(), 3u);
    EXPECT_NE(simplify.getDelaunayTopology(), nullptr);

    // The reset forgets source, result and obstacles; the density stays.
    simplify.reset();
    EXPECT_EQ(simplify.getHoleMergedPolygon(), nullptr);
    // A merge with no source set after the reset must leave the result null rather than work on
    // the old source.
    simplify.mergeHolePolygons();
    EXPECT_EQ(simplify.getHoleMergedPolygon(), nullptr);
    source = wkt(kCloseHoles);
    simplify.setSourceGeometry(source.get());
    simplify.mergeHolePolygons();
    ASSERT_NE(simplify.getHoleMergedPolygon(), nullptr);
    // Two holes instead of the earlier three: with the obstacle forgotten, the close pair merges.
    EXPECT_EQ(polygonsOf(simplify.getHoleMergedPolygon())[0]->getInteriorRingsCount(), 2u);
}

} // namespace
