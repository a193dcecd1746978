// The Liechtenstein land-use polygons with the roads that cross them as
// reference lines, judged with GEOS. Built only with shapelib.
#if defined(VEL_TEST_HAVE_SHAPELIB)

#include <RefineKernel/EntityBuild/PolygonBoundaryReplace.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own, since a preprocessor without __has_feature could not
// parse the call even behind a defined() check on the same line.
#define VEL_BOUNDARY_REPLACE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Some compilers announce the sanitizer through this macro instead. Should both branches apply,
// the second definition is identical and therefore allowed.
#define VEL_BOUNDARY_REPLACE_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace {

#if defined(VEL_BOUNDARY_REPLACE_SANITIZED)
// The sanitizer build takes every third land-use polygon.
const std::size_t kBoundaryReplaceEvery = 3;
#else
// With 1 the remainder test in the loop is zero for every polygon, so none is skipped.
const std::size_t kBoundaryReplaceEvery = 1;
#endif

using Geometries::Envelope;
using GeosBridge::GeometryAlgo;

// Whether the point lies on a ring of the polygon within the tolerance.
bool boundaryReplaceOnRing(const Geometries::Polygon* polygon, const Geometries::Point& p, double tol)
{
    // The outer ring is tried first, then the holes, and the first hit ends the search. Holes
    // matter because a road may cross the boundary of one.
    if (Algorithm::GeometryAlgorithm::hitOutline(polygon->getExteriorRing(), p, tol, nullptr, nullptr, nullptr,
                                                 false, true, false, Algorithm::GeometryAlgorithm::GeoALG_ZERO))
        return true;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        if (Algorithm::GeometryAlgorithm::hitOutline(polygon->getInteriorRing(i), p, tol, nullptr, nullptr, nullptr,
                                                     false, true, false, Algorithm::GeometryAlgorithm::GeoALG_ZERO))
            return true;
    }
    return false;
}

// Runs a fresh replacer for each road that crosses a valid polygon. The result must be valid
// whether or not a replacement took place; after one, the vertices of the edited line must lie on
// the result's rings.
TEST(BoundaryReplaceRealDataTest, LandUseBoundariesTakeCrossingRoads)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp") || !std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no Liechtenstein land use and roads";
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    KernelTest::ShapeLayerReader roadLayer(folder, "roads");
    std::vector<KernelTest::OwnedGeometry> roads = roadLayer.lines();
    std::vector<Envelope> roadBoxes;
    // The boxes are computed once and share the index j with the roads, so both vectors must keep
    // the same order.
    for (const auto& road : roads)
        roadBoxes.push_back(road->getEnvelope());

    const double tolerance = 0.001;
    std::size_t pairs = 0, replaced = 0, seen = 0;
    for (auto& entry : landuse.polygons()) {
        // Counts the skipped polygons as well, so a step of 3 takes numbers 0, 3, 6 and so on.
        if (seen++ % kBoundaryReplaceEvery != 0)
            continue;
        const Geometries::Polygon* polygon = entry.second.get();
        // Input that is invalid from the start is left out; otherwise the validity check on the
        // result would say nothing about the replacement.
        if (GeometryAlgo::isValid(polygon) != 1)
            continue;
        const Envelope box = polygon->getEnvelope();
        for (std::size_t j = 0; j < roads.size(); ++j) {
            // The cheap box test goes first, so the exact predicate runs just for the roads near
            // the polygon.
            if (!Envelope::Intersection(box, roadBoxes[j]) || !GeometryAlgo::crosses(roads[j].get(), polygon))
                continue;
            ++pairs;
            // The line is edited in place: work on a copy.
            KernelTest::OwnedGeometry line(roads[j]->clone());
            PolygonBoundaryReplace replacer;
            replacer.setReplacePolygon(polygon);
            replacer.setRefLineString(static_cast<Geometries::LineString*>(line.get()));
            replacer.setFuzzyTolerance(tolerance);
            replacer.setLengthEpsilon(50.0);
            const bool done = replacer.process();
            const Geometries::Polygon* result = replacer.getBoundaryReplacePolygon();
            // A polygon is expected even when process() returns false. The assertion stops the
            // test here because the checks below use the pointer.
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(GeometryAlgo::isValid(result), 1) << "land use " << entry.first << ", road part " << j;
            if (!done)
                continue;
            // For a closed line a true return goes with an unchanged polygon, so such a pair is
            // compared with the input and not counted as replaced.
            if (static_cast<const Geometries::LineString*>(line.get())->isClosed()) {
                EXPECT_TRUE(GeometryAlgo::equals(result, polygon));
                continue;
            }
            ++replaced;
            // Reads the points of the edited copy, not of roads[j], since the edit may have
            // changed them. The tolerance is the one given to the replacer.
            for (const Geometries::Point& p : static_cast<const Geometries::LineString*>(line.get())->getPoints())
                EXPECT_TRUE(boundaryReplaceOnRing(result, p, tolerance))
                    << "land use " << entry.first << ", road part " << j;
        }
    }
    // Without a single crossing pair the loop would pass having checked nothing.
    EXPECT_GT(pairs, 0u);
    RecordProperty("pairs", int(pairs));
    RecordProperty("replaced", int(replaced));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
