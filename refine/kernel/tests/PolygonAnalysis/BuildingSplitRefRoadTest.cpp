// A building cut by a short road piece through a notch at its outline, and
// the pieces that do not cut: too long, without width, dangling, or lying
// on the outline.

#include <RefineKernel/PolygonAnalysis/BuildingSplitRefRoad.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> SplitGeometryPtr;

SplitGeometryPtr splitWkt(const char* wkt)
{
    SplitGeometryPtr geometry(GeometryAlgo::geometryFromWKT(wkt));
    EXPECT_TRUE(geometry) << wkt;
    return geometry;
}

// A 4 m wide block [0, 4] x [-5, 5] with a wing [-5, 0] x [0.3, 5]: a road
// along y = 0 enters at (0, 0), where the outline steps up 0.3 and runs back
// along the road, and leaves at (4, 0).
const char* const kSplitNotchedBuilding = "POLYGON((-5 0.3, 0 0.3, 0 -5, 4 -5, 4 5, -5 5, -5 0.3))";

struct SplitCase {
    const char* name;
    const char* building;
    const char* road;
    double width;
    bool cut;
    std::size_t pieces;
};

TEST(BuildingSplitRefRoadTest, ShortPiecesThroughNotchesCut)
{
    const SplitCase cases[] = {
        {"short piece through the notch", kSplitNotchedBuilding, "LINESTRING(-10 0, 30 0)", 2.0, true, 2},
        {"width 0 keeps the building", kSplitNotchedBuilding, "LINESTRING(-10 0, 30 0)", 0.0, false, 1},
        {"dangling end inside", kSplitNotchedBuilding, "LINESTRING(-10 0, 2 0)", 2.0, false, 1},
        {"straight through a plain block, too long", "POLYGON((0 -5, 20 -5, 20 5, 0 5, 0 -5))",
         "LINESTRING(-10 0, 30 0)", 2.0, false, 1},
        {"square block: no corner within half the width", "POLYGON((0 -5, 4 -5, 4 5, 0 5, 0 -5))",
         "LINESTRING(-10 0, 30 0)", 2.0, false, 1},
        // The corner lies within half the width, but the outline runs on
        // ahead along the road instead of back.
        {"road beside the edge of a plain block", "POLYGON((0 -5, 4 -5, 4 0.3, 0 0.3, 0 -5))",
         "LINESTRING(-10 0, 30 0)", 2.0, false, 1},
        {"sample point on the outline", kSplitNotchedBuilding, "LINESTRING(4 -10, 4 10)", 2.0, false, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        BuildingSplitRefRoad splitter;
        splitter.setCutLengthEpsilon(5.0);
        splitter.setCutLengthRatioEpsilon(0.5);
        splitter.setFuzzyTolerance(1e-6);
        splitter.setIntersectionEpsilon(1e-9);
        splitter.setRedundancyVertexTolerance(1e-6);
        SplitGeometryPtr building = splitWkt(c.building);
        SplitGeometryPtr road = splitWkt(c.road);
        splitter.setPolygon(static_cast<const Geometries::Polygon*>(building.get()));
        splitter.addLine(static_cast<const Geometries::LineString*>(road.get()), c.width);
        EXPECT_EQ(splitter.dealSplit(), c.cut);
        const auto& pieces = splitter.getResPolygons();
        ASSERT_EQ(pieces.size(), c.pieces);
        if (!c.cut) {
            EXPECT_TRUE(GeometryAlgo::equals(pieces[0], building.get()));
            continue;
        }
        // The piece inside the building is the cut.
        SplitGeometryPtr piece = splitWkt("LINESTRING(0 0, 4 0)");
        SplitGeometryPtr cutter(GeometryAlgo::buffer(piece.get(), c.width * 0.5));
        SplitGeometryPtr expected(GeometryAlgo::difference(building.get(), cutter.get()));
        double area = 0.0;
        for (const Geometries::Polygon* piece : pieces) {
            EXPECT_EQ(GeometryAlgo::isValid(piece), 1);
            area += GeometryAlgo::getArea(piece);
            SplitGeometryPtr onRoad(GeometryAlgo::intersection(piece, cutter.get()));
            EXPECT_LT(onRoad ? GeometryAlgo::getArea(onRoad.get()) : 0.0, 1e-6);
        }
        EXPECT_NEAR(area, GeometryAlgo::getArea(expected.get()), 1e-6 * area);
    }
}

TEST(BuildingSplitRefRoadTest, WithoutRoadsOrBuilding)
{
    BuildingSplitRefRoad splitter;
    EXPECT_FALSE(splitter.dealSplit());
    EXPECT_TRUE(splitter.getResPolygons().empty());

    SplitGeometryPtr building = splitWkt(kSplitNotchedBuilding);
    splitter.setPolygon(static_cast<const Geometries::Polygon*>(building.get()));
    EXPECT_FALSE(splitter.dealSplit());
    ASSERT_EQ(splitter.getResPolygons().size(), 1u);
    EXPECT_TRUE(GeometryAlgo::equals(splitter.getResPolygons()[0], building.get()));

    // The common width serves a line added without one; reset empties it all.
    splitter.reset();
    splitter.setPolygon(static_cast<const Geometries::Polygon*>(building.get()));
    SplitGeometryPtr road = splitWkt("LINESTRING(-10 0, 30 0)");
    splitter.addLine(static_cast<const Geometries::LineString*>(road.get()));
    splitter.setLineWidth(2.0);
    splitter.setCutLengthEpsilon(5.0);
    splitter.setCutLengthRatioEpsilon(0.5);
    splitter.setFuzzyTolerance(1e-6);
    splitter.setIntersectionEpsilon(1e-9);
    EXPECT_TRUE(splitter.dealSplit());
    EXPECT_EQ(splitter.getResPolygons().size(), 2u);
    splitter.reset();
    EXPECT_TRUE(splitter.getResPolygons().empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
