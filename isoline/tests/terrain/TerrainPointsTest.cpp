// Valley and ridge points of single contours.

#include <IsolineKernel/terrain/TerrainPoints.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;
using Vel::IsolineKernel::TerrainPoints;
using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;
using Points = std::vector<Point>;
using Indices = TerrainPoints::IndexList;

LinePtr line(const Points& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return LinePtr(Geometries::GeometryFactory::createLineString(vertices));
}

Points reversed(Points points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

// A 1000 square, counter-clockwise from (0,0), with the bottom edge's
// midpoint (vertex 1) pushed 200 inwards: a reflex vertex.
const Points kNotchedSquare = {{0, 0}, {500, 200}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};

TEST(TerrainPointsTest, ValleyAndRidgeTable)
{
    struct Case {
        const char* name;
        Points contour;
        double tolerance;
        Points valleys;
        Points ridges;
    };
    // The clockwise copy stores the same vertices from (0,0) the other way.
    const Points clockwise = reversed(kNotchedSquare);
    // An open line turning right, left, right.
    const Points zigzag = {{0, 0}, {100, 100}, {200, 0}, {300, 100}, {400, 0}};
    const std::vector<Case> cases = {
        {"counter-clockwise notched square", kNotchedSquare, 80.0, {{500, 200}},
         {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        {"clockwise notched square", clockwise, 80.0, {{500, 200}},
         {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}},
        {"open line", zigzag, 10.0, {{100, 100}, {300, 100}}, {{200, 0}}},
        {"open line reversed", reversed(zigzag), 10.0, {{200, 0}}, {{300, 100}, {100, 100}}},
        // At tolerance 0 the midpoint (500,0) of the straight bottom edge
        // is a candidate, but collinear with its neighbours: neither.
        {"collinear candidate", {{0, 0}, {500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, 0.0, {},
         {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        // A tolerance beyond the extent: the ring keeps 0 and the farthest
        // vertex (the turn at 0 is convex), the open line nothing.
        {"ring beyond tolerance", kNotchedSquare, 5000.0, {}, {{0, 0}, {1000, 1000}}},
        {"line beyond tolerance", zigzag, 5000.0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr contour = line(c.contour);
        EXPECT_EQ(TerrainPoints::valleyPoints(contour.get(), c.tolerance), c.valleys);
        EXPECT_EQ(TerrainPoints::ridgePoints(contour.get(), c.tolerance), c.ridges);
        // The index variants name the same vertices.
        const Indices valleyIndices = TerrainPoints::valleyPointsIndices(contour.get(), c.tolerance);
        ASSERT_EQ(valleyIndices.size(), c.valleys.size());
        for (std::size_t k = 0; k < valleyIndices.size(); ++k)
            EXPECT_EQ(c.contour[valleyIndices[k]], c.valleys[k]);
    }
}

TEST(TerrainPointsTest, TurnIsMeasuredOnTheUnsimplifiedNeighbours)
{
    // The candidates are 0, 2 and 4: the line turns left at vertex 2 seen
    // from the candidates around it, but right between its stored
    // neighbours 1 and 3, and that turn decides.
    LinePtr l = line({{0, 0}, {520, -390}, {500, -400}, {480, -390}, {1000, 0}});
    EXPECT_EQ(TerrainPoints::valleyPointsIndices(l.get(), 50.0), (Indices{2}));
    EXPECT_TRUE(TerrainPoints::ridgePointsIndices(l.get(), 50.0).empty());
}

} // namespace
