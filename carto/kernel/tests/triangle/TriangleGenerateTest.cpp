// The constrained triangulation of sources: flags of the space between and
// inside polygons, node attributes, densification steps, the topology
// feed, the cleaning guard, the two inside tests and the long-edge rebuild.

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

const char* const kLeftSquare = "POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))";
const char* const kRightSquare = "POLYGON ((3 0, 3 1, 4 1, 4 0, 3 0))";

struct GenerateRelease {
    void operator()(TriangleGenerate* generate) const { TriangleGenerate::destroy(generate); }
};
typedef std::unique_ptr<TriangleGenerate, GenerateRelease> GeneratePtr;

GeneratePtr fill(const std::vector<std::pair<const char*, double> >& sources)
{
    GeneratePtr generate(TriangleGenerate::create());
    for (const auto& source : sources) {
        GeometryPtr geometry = wkt(source.first);
        generate->addSourceGeometry(geometry.get(), source.second);
    }
    return generate;
}

bool centroidIn(const TriTopoPolygon* triangle, const char* polygonWkt)
{
    GeometryPtr polygon = wkt(polygonWkt);
    return static_cast<const Geometries::Polygon*>(polygon.get())->containPoint(triangle->getCenter());
}

std::vector<std::pair<double, double> > vertices(const Geometry* geometry)
{
    std::vector<std::pair<double, double> > out;
    const auto* line = static_cast<const Geometries::LineString*>(geometry);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        out.push_back(std::make_pair(line->getPoint(i).getX(), line->getPoint(i).getY()));
    return out;
}

::testing::AssertionResult sameVertices(const std::vector<std::pair<double, double> >& actual,
                                        const std::vector<std::pair<double, double> >& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " vertices, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::fabs(actual[i].first - expected[i].first) > 1e-12 ||
            std::fabs(actual[i].second - expected[i].second) > 1e-12)
            return ::testing::AssertionFailure() << "vertex " << i << " is (" << actual[i].first << " "
                                                 << actual[i].second << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(TriangleGenerateTest, FlagsBetweenAndInsideTwoSquares)
{
    struct Case {
        bool initial;
        bool inside;
        bool expectedInside; // flag of the triangles inside a square
        bool expectedBetween;
    };
    const Case cases[] = {
        {true, false, false, true},  // the space between the squares
        {false, true, true, false},  // the interiors
        {true, true, true, true},    // equal flags: no inside flag is set
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + std::to_string(c.inside));
        GeneratePtr generate = fill({{kLeftSquare, -1}, {kRightSquare, -1}});
        generate->buildDelaunayTopo(c.initial, c.inside, false, 2, false, false);
        DelaunayTopology* topology = generate->getDelaunayTopology();
        EXPECT_EQ(topology->getTriTopoNodeSize(), 8u); // no added vertex
        ASSERT_GT(topology->getTriTopoPolygonSize(), 4u);
        int insideCount = 0;
        for (TriTopoPolygon* triangle : topology->getTriTopoPolygons()) {
            const bool inside = centroidIn(triangle, kLeftSquare) || centroidIn(triangle, kRightSquare);
            insideCount += inside ? 1 : 0;
            EXPECT_EQ(triangle->getFlag(), inside ? c.expectedInside : c.expectedBetween);
        }
        EXPECT_EQ(insideCount, 4);
        for (TriTopoNode* node : topology->getTriTopoNodes())
            EXPECT_EQ(node->getAttribute(), node->getPoint().getX() < 2 ? 0 : 1);
    }
}

TEST(TriangleGenerateTest, OneAttributePerSource)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> given;
        std::vector<double> stored; // the attribute list after adding
    };
    // -1 means none: alone it stores nothing, and among values it holds the
    // source's position, so that the list stays in step with the sources.
    const Case cases[] = {
        {{-1, -1, -1}, {}},
        {{7, nan, 9}, {7, nan, 9}},
        {{-1, 7, -1}, {0, 7, 2}},
        {{7, -1}, {7, 1}},
    };
    const char* const squares[] = {"POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))", "POLYGON ((3 0, 3 1, 4 1, 4 0, 3 0))",
                                   "POLYGON ((6 0, 6 1, 7 1, 7 0, 6 0))"};
    for (const Case& c : cases) {
        GeneratePtr generate(TriangleGenerate::create());
        for (std::size_t i = 0; i < c.given.size(); ++i) {
            GeometryPtr square = wkt(squares[i]);
            generate->addSourceGeometry(square.get(), c.given[i]);
        }
        generate->addSourceGeometry(nullptr, 3); // ignored
        const auto& stored = generate->getSourceAttributes();
        ASSERT_EQ(stored.size(), c.stored.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if (std::isnan(c.stored[i]))
                EXPECT_TRUE(std::isnan(stored[i]));
            else
                EXPECT_EQ(stored[i], c.stored[i]);
        }
        generate->buildDelaunayTopo(true, false, false, 2, false, false);
        for (TriTopoNode* node : generate->getDelaunayTopology()->getTriTopoNodes()) {
            const std::size_t source = static_cast<std::size_t>(node->getPoint().getX() / 3);
            const double expected = c.stored.empty() ? static_cast<double>(source) : c.stored[source];
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(node->getAttribute()));
            else
                EXPECT_EQ(node->getAttribute(), expected);
        }
    }
}

TEST(TriangleGenerateTest, FewerThanThreeNodesBuildNothing)
{
    GeneratePtr generate = fill({{"LINESTRING (0 0, 5 5)", -1}, {"POINT (9 9)", 4}});
    generate->buildDelaunayTopo(true, false, false, 2, false, false);
    EXPECT_EQ(generate->getDelaunayTopology()->getTriTopoPolygonSize(), 0u);
    // A third node makes a triangle; the point source keeps its value.
    generate = fill({{"LINESTRING (0 0, 5 5)", 1}, {"POINT (9 0)", 4}});
    generate->buildDelaunayTopo(true, false, false, 2, false, false);
    EXPECT_EQ(generate->getDelaunayTopology()->getTriTopoPolygonSize(), 1u);
}

TEST(TriangleGenerateTest, DensificationSteps)
{
    typedef std::vector<std::pair<double, double> > Vertices;
    struct Case {
        double scale;
        double threshold;
        const char* line;
        Vertices expected;
    };
    const Case cases[] = {
        // Shortest segment 2, scale 0.5: step 1. Length 2 gets its midpoint,
        // 2.5 vertices at 1 and 1.75, 10 vertices at 1 to 9.
        {0.5, 0, "LINESTRING (0 0, 2 0, 2 2.5, 12 2.5)",
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 1.75}, {2, 2.5}, {3, 2.5}, {4, 2.5}, {5, 2.5}, {6, 2.5}, {7, 2.5},
          {8, 2.5}, {9, 2.5}, {10, 2.5}, {11, 2.5}, {12, 2.5}}},
        // Scale -2, threshold 3: step 6. Length 8 gets its midpoint, 20
        // vertices at 6 and 12 and the middle of the remaining 8.
        {-2, 3, "LINESTRING (0 0, 8 0, 8 20)", {{0, 0}, {4, 0}, {8, 0}, {8, 6}, {8, 12}, {8, 16}, {8, 20}}},
        // Scale 0: no densification.
        {0, 3, "LINESTRING (0 0, 8 0, 8 20)", {{0, 0}, {8, 0}, {8, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GeneratePtr generate(TriangleGenerate::create());
        generate->setDensityScale(c.scale);
        generate->setDensityThreshold(c.threshold);
        GeometryPtr line = wkt(c.line);
        generate->addSourceGeometry(line.get(), -1);
        generate->buildDelaunayTopo(true, false, false, 2, false, false);
        ASSERT_EQ(generate->getSourceGeometries().size(), 1u);
        EXPECT_TRUE(sameVertices(vertices(generate->getSourceGeometries()[0]), c.expected));
    }
}

TEST(TriangleGenerateTest, ShortestSegmentSkipsSourcesWithoutOne)
{
    // A point, a polygon whose cleaning collapses it (a null entry) and a
    // line whose first segment has length 0 do not make the shortest
    // segment 0, which would switch densification off for every source.
    GeneratePtr generate(TriangleGenerate::create());
    generate->setCollinearAngleEpsilon(0);
    generate->setDensityScale(0.5);
    GeometryPtr point = wkt("POINT (50 50)");
    GeometryPtr flat = wkt("POLYGON ((0 20, 5 20, 10 20, 0 20))");
    GeometryPtr line = wkt("LINESTRING (0 0, 0 0, 2 0, 2 4)");
    generate->addSourceGeometry(point.get(), -1);
    generate->addSourceGeometry(flat.get(), -1);
    generate->addSourceGeometry(line.get(), -1);
    TriangleGenerate::GeometryList& sources = generate->getSourceGeometries();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[1], nullptr);
    std::uint64_t index = 99;
    EXPECT_EQ(TriangleGenerate::cacMinSegmentLength(sources, &index), 2);
    EXPECT_EQ(index, 2u);
    TriangleGenerate::GeometryList none;
    EXPECT_EQ(TriangleGenerate::cacMinSegmentLength(none, nullptr), 0);

    generate->buildDelaunayTopo(true, false, false, 2, false, false);
    ASSERT_NE(sources[0], nullptr); // the point survives densification
    EXPECT_EQ(sources[0]->getGeometryType(), Geometries::GeometryType_Point);
    // Step 1: the line ends with the segment of 2 halved and the segment of
    // 4 cut at 1, 2 and 3.
    const std::vector<std::pair<double, double> > dense = vertices(sources[2]);
    ASSERT_GE(dense.size(), 7u);
    EXPECT_TRUE(sameVertices(std::vector<std::pair<double, double> >(dense.end() - 6, dense.end()),
                             {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}));
}

TEST(TriangleGenerateTest, DirectNeighboursShareOneConstraintLine)
{
    // The right square has an extra vertex on the shared edge: the planar
    // topology splits the left square's edge there and keeps one arc.
    const char* const left = "POLYGON ((0 0, 0 2, 2 2, 2 0, 0 0))";
    const char* const right = "POLYGON ((2 0, 2 1, 2 2, 4 2, 4 0, 2 0))";
    GeneratePtr generate = fill({{left, -1}, {right, -1}});
    generate->setConsiderDirectNeighbor(true);
    generate->buildDelaunayTopo(false, true, false, 2, false, false);
    DelaunayTopology* topology = generate->getDelaunayTopology();
    EXPECT_EQ(topology->getTriTopoNodeSize(), 7u);
    int constrained = 0;
    int shared = 0;
    for (TriTopoArc* arc : topology->getTriTopoArcs()) {
        if (arc->getType() != 1)
            continue;
        ++constrained;
        if (arc->getStartNode()->getPoint().getX() == 2 && arc->getEndNode()->getPoint().getX() == 2)
            ++shared;
    }
    EXPECT_EQ(constrained, 8);
    EXPECT_EQ(shared, 2);
    // Node attributes are arc ids, and the arc id is the id of a source
    // whose boundary holds the node.
    GeometryPtr polygons[] = {wkt(left), wkt(right)};
    for (TriTopoNode* node : topology->getTriTopoNodes()) {
        const double id = node->getAttribute();
        ASSERT_TRUE(id == 0 || id == 1) << id;
        GeometryPtr point(Geometries::GeometryFactory::createPoint(node->getPoint().getX(), node->getPoint().getY()));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::touches(point.get(), polygons[static_cast<int>(id)].get()));
    }
    // Every triangle lies in one of the squares and is flagged inside.
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons())
        EXPECT_TRUE(triangle->getFlag());

    // Given values become arc ids truncated; a value no id holds (NaN)
    // gives the source's position.
    generate = fill({{left, std::numeric_limits<double>::quiet_NaN()}, {right, 5.75}});
    generate->setConsiderDirectNeighbor(true);
    generate->buildDelaunayTopo(false, true, false, 2, false, false);
    std::set<double> ids;
    for (TriTopoNode* node : generate->getDelaunayTopology()->getTriTopoNodes())
        ids.insert(node->getAttribute());
    EXPECT_EQ(ids, (std::set<double>{0, 5}));
}

TEST(TriangleGenerateTest, AngleCleaningAndItsSelfIntersectionGuard)
{
    struct Case {
        const char* polygon;
        double angle;
        std::uint64_t exteriorPoints;
    };
    const Case cases[] = {
        // Tolerance 0 still removes the collinear vertex, keeps the bump.
        {"POLYGON ((0 0, 5 0, 10 0, 10 10, 5 11, 0 10, 0 0))", 0, 6},
        // The bump turns by 0.39: an angle of 0.5 removes it.
        {"POLYGON ((0 0, 5 0, 10 0, 10 10, 5 11, 0 10, 0 0))", 0.5, 5},
        // Removing it would cut the hole: the guard keeps it.
        {"POLYGON ((0 0, 5 0, 10 0, 10 10, 5 11, 0 10, 0 0), (4 9.8, 6 9.8, 5 10.6, 4 9.8))", 0.5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polygon);
        GeneratePtr generate(TriangleGenerate::create());
        generate->setCollinearAngleEpsilon(c.angle);
        GeometryPtr polygon = wkt(c.polygon);
        generate->addSourceGeometry(polygon.get(), -1);
        const Geometry* cleaned = generate->getSourceGeometries()[0];
        ASSERT_NE(cleaned, nullptr);
        EXPECT_EQ(static_cast<const Geometries::Polygon*>(cleaned)->getExteriorRing()->getPointsCount(),
                  c.exteriorPoints);
    }
}

TEST(TriangleGenerateTest, SeedMethodFlagsAsTheCentroidTest)
{
    const char* const holed = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (3 3, 7 3, 7 6, 5 7, 3 6, 3 3))";
    std::vector<bool> flags[2];
    for (int seed = 0; seed < 2; ++seed) {
        GeneratePtr generate = fill({{holed, -1}, {"POINT (20 5)", -1}});
        generate->setFlagInGeosSeedMethod(seed == 1);
        generate->buildDelaunayTopo(false, true, false, 2, false, false);
        for (TriTopoPolygon* triangle : generate->getDelaunayTopology()->getTriTopoPolygons())
            flags[seed].push_back(triangle->getFlag());
        int inside = 0;
        for (bool flag : flags[seed])
            inside += flag ? 1 : 0;
        EXPECT_GT(inside, 0);
        EXPECT_LT(inside, static_cast<int>(flags[seed].size()));
        for (TriTopoPolygon* triangle : generate->getDelaunayTopology()->getTriTopoPolygons())
            EXPECT_EQ(triangle->getFlag(), centroidIn(triangle, holed));
    }
    EXPECT_EQ(flags[0], flags[1]);
}

TEST(TriangleGenerateTest, LongEdgeWithoutJunctionChangesNothing)
{
    GeneratePtr generate = fill({{"POLYGON ((0 0, 0 1, 10 1, 10 0, 0 0))", 5}});
    generate->buildDelaunayTopo(false, true, false, 2, false, true);
    const Geometry* source = generate->getSourceGeometries()[0];
    const std::uint64_t nodes = generate->getDelaunayTopology()->getTriTopoNodeSize();
    const std::uint64_t triangles = generate->getDelaunayTopology()->getTriTopoPolygonSize();
    EXPECT_FALSE(generate->processLongEdge(1e-6, 1.22 * M_PI / 2, M_PI / 6, 3, false, true, false, 2, false, true));
    EXPECT_EQ(generate->getSourceGeometries()[0], source);
    EXPECT_EQ(generate->getDelaunayTopology()->getTriTopoNodeSize(), nodes);
    EXPECT_EQ(generate->getDelaunayTopology()->getTriTopoPolygonSize(), triangles);
    EXPECT_EQ(generate->getSourceAttributes().size(), 1u);
}

TEST(TriangleGenerateTest, LongEdgeRebuildUsesSourcePositions)
{
    // The junction of a T whose bar is long and thin: the bar's long top
    // edge spoils the triangles there and is densified.
    const char* const tee = "POLYGON ((0 0, 2 0, 2 8, 10 8, 10 10, -8 10, -8 8, 0 8, 0 0))";
    GeneratePtr generate = fill({{tee, 42}});
    generate->buildDelaunayTopo(false, true, false, 2, false, true);
    const std::uint64_t nodes = generate->getDelaunayTopology()->getTriTopoNodeSize();
    ASSERT_TRUE(generate->processLongEdge(1e-6, 1.22 * M_PI / 2, M_PI / 6, 3, false, true, false, 2, false, true));
    EXPECT_TRUE(generate->getSourceAttributes().empty());
    DelaunayTopology* topology = generate->getDelaunayTopology();
    EXPECT_GT(topology->getTriTopoNodeSize(), nodes);
    for (TriTopoNode* node : topology->getTriTopoNodes())
        EXPECT_EQ(node->getAttribute(), 0);
    // The densified ring repeats no vertex, and the inside is flagged.
    const auto* ring = static_cast<const Geometries::Polygon*>(generate->getSourceGeometries()[0])->getExteriorRing();
    for (std::uint64_t i = 1; i < ring->getPointsCount(); ++i)
        EXPECT_FALSE(ring->getPoint(i) == ring->getPoint(i - 1)) << i;
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons())
        EXPECT_EQ(triangle->getFlag(), centroidIn(triangle, tee));
}

} // namespace
