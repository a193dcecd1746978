/*
 * Checks the static shape measures and the static filter of PolygonSelection on single polygons,
 * without any data store. Both tests walk a table of cases, build each polygon from WKT and
 * compare the result with values that follow from its sides. The measures are also tried on shapes
 * without area, on null and on shapes more compact than a square, where they must stay finite.
 */
#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/PolygonSelection.h>

#include <cmath>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::PolygonSelection;

// The cast is unchecked, so the text must describe a single polygon. The deleter frees it when the
// returned pointer goes out of scope.
std::unique_ptr<Geometries::Polygon, GeometryDeleter> shapeMeasurePolygon(const std::string& text)
{
    return std::unique_ptr<Geometries::Polygon, GeometryDeleter>(
        static_cast<Geometries::Polygon*>(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str())));
}

// The loop runs one step beyond the last corner, and the modulo brings that step back to angle 0.
// Six corners thus give seven points, the last with exactly the text of the first, which closes
// the ring.
std::string regularPolygonWkt(int corners, double radius)
{
    std::string text = "POLYGON((";
    for (int i = 0; i <= corners; ++i) {
        const double angle = 2.0 * M_PI * (i % corners) / corners;
        text += (i == 0 ? "" : ",") + std::to_string(radius * std::cos(angle)) + " "
            + std::to_string(radius * std::sin(angle));
    }
    return text + "))";
}

TEST(PolygonSelectionShapeMeasures, NarrownessOfSquaresRectanglesAndCompactShapes)
{
    struct Case {
        const char* name;
        std::string wkt;
        double narrow;   // NaN: only finite asked
        double narrow3;
    };
    const double any = std::nan("");
    // The 1 x 4 rectangle has perimeter 10 and area 4: 100 / (16 * 4) = 1.5625, while narrow3 is
    // the ratio of its sides, 4.
    const std::vector<Case> cases{
        {"square of side 2", boxWkt(0, 0, 2, 2), 1.0, 1.0},
        {"1 x 4 rectangle", boxWkt(0, 0, 4, 1), 1.5625, 4.0},
        {"area 0", "POLYGON((0 0,4 0,8 0,0 0))", 0.0, 0.0},
        // More compact than a square: no rectangle of that perimeter and
        // area exists, the shape counts as a square.
        {"circle of 64 corners", regularPolygonWkt(64, 10), any, 1.0},
        {"regular hexagon", regularPolygonWkt(6, 1), any, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto polygon = shapeMeasurePolygon(c.wkt);
        ASSERT_NE(polygon, nullptr);
        const double narrow = PolygonSelection::PolygonNarrow(polygon.get());
        const double narrow3 = PolygonSelection::PolygonNarrow3(polygon.get());
        const double extend = PolygonSelection::PolygonExtend(polygon.get());
        EXPECT_TRUE(std::isfinite(narrow) && std::isfinite(narrow3) && std::isfinite(extend));
        // A comparison with NaN fails for any value, so these cases stop at the finite check.
        if (!std::isnan(c.narrow)) {
            EXPECT_NEAR(narrow, c.narrow, 1e-9);
        }
        EXPECT_NEAR(narrow3, c.narrow3, 1e-9);
        if (c.narrow == 0.0) {
            EXPECT_EQ(extend, 0.0);
        }
    }
    EXPECT_EQ(PolygonSelection::PolygonNarrow(nullptr), 0.0);
    EXPECT_EQ(PolygonSelection::PolygonNarrow2(nullptr, 1.0), 0.0);
    // The equivalent rectangle of a rectangle is itself: its long side is
    // the box's.
    EXPECT_NEAR(PolygonSelection::PolygonExtend(shapeMeasurePolygon(boxWkt(0, 0, 4, 1)).get()), 1.0, 1e-9);
}

TEST(PolygonSelectionShapeMeasures, StaticFilterCombinesTheLimitsThatTakePart)
{
    // isUnion true lets one passed limit suffice, false asks for all of them. A limit of 0 takes
    // no part.
    struct Case {
        const char* name;
        std::string wkt;
        int method;
        bool isUnion;
        double area, narrow, width, length;
        bool expected;
    };
    // With no limit taking part, any mode finds nothing passed and all mode nothing failed. In the
    // length cases the area 4 exceeds 3, but the perimeter 10 does not reach 20.
    const std::vector<Case> cases{
        {"no limit, any mode", boxWkt(0, 0, 4, 1), 0, true, 0, 0, 0, 0, false},
        {"no limit, all mode", boxWkt(0, 0, 4, 1), 0, false, 0, 0, 0, 0, true},
        {"narrowness 4 under limit 3 (1/4 < 1/3)", boxWkt(0, 0, 4, 1), 0, true, 0, 3, 0, 0, true},
        {"narrowness 2 under limit 3 fails", boxWkt(0, 0, 2, 1), 0, true, 0, 3, 0, 0, false},
        {"area passes, length fails in all mode", boxWkt(0, 0, 4, 1), 2, false, 3, 0, 0, 20, false},
        {"area passes, length fails in any mode", boxWkt(0, 0, 4, 1), 2, true, 3, 0, 0, 20, true},
        {"an unknown method neither passes nor fails (any)", boxWkt(0, 0, 4, 1), 9, true, 3, 0, 0, 0, false},
        {"an unknown method neither passes nor fails (all)", boxWkt(0, 0, 4, 1), 9, false, 3, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto polygon = shapeMeasurePolygon(c.wkt);
        EXPECT_EQ(PolygonSelection::filterPolygon(
                      polygon.get(), c.method, c.isUnion, c.area, c.narrow, c.width, c.length),
            c.expected);
    }
}

} // namespace
} // namespace PolygonSelectTests
