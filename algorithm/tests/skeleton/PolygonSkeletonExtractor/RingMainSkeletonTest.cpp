// The main skeleton line of a ring, read straight off its triangulation,
// against the same line over a full triangle topology: flagged by
// centroid, slivers deselected, the topology form of
// extractMainSkeletonLine. Every vertex must be equal, on rings whose inside
// triangles form one strip with many junctions (trimmed to a chain, often
// by cutting everything above a junction), on lattice rings full of
// collinear and cocircular vertices, on rings with repeated vertices, in
// both orientations; self-crossing rings may go to the topology instead,
// but must give the same line.

#include "skeleton/PolygonSkeletonExtractor/RingMainSkeleton.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::LinearRing;
using TriTest::Coords;
using TriTest::Owned;

// The topology route, step by step.
Owned<LineString> topologyMainLine(const LinearRing* ring)
{
    DelaunayTopology topology;
    topology.addGeometry(ring, -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    for (TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
        if (ring->containPoint(triangle->getCenter()))
            triangle->setFlag(true);
    }
    topology.setTinyFlatTriangleFlag(true, false, 2, 1e-4, 1.1);
    return Owned<LineString>(PolygonSkeletonExtractor::extractMainSkeletonLine(&topology, false));
}

// The direct reading alone; false when it declines.
bool directMainLine(const LinearRing* ring, Owned<LineString>& line)
{
    Delaunay delaunay;
    delaunay.setFlatLists(true);
    delaunay.addGeometry(ring, -1.0, true, false);
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    LineString* made = nullptr;
    const bool answered = RingSkeleton::mainSkeletonLine(delaunay, ring, 1e-4, 1.1, made);
    line.reset(made);
    return answered;
}

void expectSameLine(const LineString* expected, const Geometry* actual)
{
    ASSERT_EQ(expected == nullptr, actual == nullptr);
    if (expected == nullptr)
        return;
    ASSERT_EQ(actual->getGeometryType(), Geometries::GeometryType_LineString);
    const LineString* line = static_cast<const LineString*>(actual);
    ASSERT_EQ(line->getPointsCount(), expected->getPointsCount());
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
        ASSERT_EQ(line->getPoint(i).getX(), expected->getPoint(i).getX()) << "vertex " << i;
        ASSERT_EQ(line->getPoint(i).getY(), expected->getPoint(i).getY()) << "vertex " << i;
    }
}

Coords closed(Coords xys)
{
    xys.push_back(xys.front());
    return xys;
}

// Vertices at random angles and radii around the origin.
Coords star(std::mt19937& random, int n, double radius)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(unit(random) * 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    Coords xys;
    for (double a : angles) {
        const double r = radius * (0.25 + 0.75 * unit(random));
        xys.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return closed(xys);
}

// The points on a unit lattice, repeated neighbours dropped unless kept.
Coords onLattice(const Coords& xys, bool keepRepeats)
{
    Coords out;
    for (const auto& p : xys) {
        const TriTest::XY q{std::round(p.first), std::round(p.second)};
        if (keepRepeats || out.empty() || out.back() != q)
            out.push_back(q);
    }
    if (out.back() != out.front())
        out.push_back(out.front());
    return out;
}

// A bar with teeth of random lengths and widths above it: many junctions.
Coords comb(std::mt19937& random, int teeth)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Coords xys{{0, 0}, {teeth * 10.0, 0}};
    for (int k = teeth - 1; k >= 0; --k) {
        const double x = k * 10.0;
        const double width = 2 + 6 * unit(random);
        const double height = 3 + 40 * unit(random);
        xys.push_back({x + 1 + width, 5});
        xys.push_back({x + 1 + width, 5 + height});
        xys.push_back({x + 1, 5 + height + 3 * unit(random)});
        xys.push_back({x + 1, 5});
    }
    xys.push_back({0, 5});
    return closed(xys);
}

// A wavy blob: a circle with a few random harmonics, like a closed contour.
Coords blob(std::mt19937& random, int n, double radius)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double amplitude[5];
    double phase[5];
    for (int k = 0; k < 5; ++k) {
        amplitude[k] = 0.15 * unit(random);
        phase[k] = 2 * M_PI * unit(random);
    }
    Coords xys;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        double r = radius;
        for (int k = 0; k < 5; ++k)
            r += radius * amplitude[k] * std::sin((k + 2) * a + phase[k]);
        xys.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return closed(xys);
}

Coords reversed(Coords xys)
{
    std::reverse(xys.begin(), xys.end());
    return xys;
}

struct Family {
    const char* name;
    // The direct reading must answer (no self-crossing).
    bool simple;
    std::function<Coords(std::mt19937&, int)> make;
};

TEST(RingMainSkeletonTest, DirectReadingGivesTheLineOfTheFullTopology)
{
    const std::vector<Family> families = {
        {"star", true, [](std::mt19937& r, int i) { return star(r, 6 + i % 200, 100); }},
        {"reversed star", true, [](std::mt19937& r, int i) { return reversed(star(r, 6 + i % 200, 100)); }},
        // Staircases: runs of collinear vertices, cocircular quadruples.
        {"lattice blob", true, [](std::mt19937& r, int i) { return onLattice(blob(r, 40 + 9 * i, 30), false); }},
        {"lattice blob with repeats", true,
         [](std::mt19937& r, int i) { return onLattice(blob(r, 40 + 9 * i, 30), true); }},
        // Rounding a star moves close vertices across each other and onto
        // each other: crossings and pinches.
        {"rounded star", false, [](std::mt19937& r, int i) { return onLattice(star(r, 8 + i % 120, 12), false); }},
        {"comb", true, [](std::mt19937& r, int i) { return comb(r, 2 + i % 25); }},
        {"reversed comb", true, [](std::mt19937& r, int i) { return reversed(comb(r, 2 + i % 25)); }},
        {"blob", true, [](std::mt19937& r, int i) { return blob(r, 20 + 7 * i, 100); }},
        // Vertices in random order: crossings everywhere.
        {"tangle", false,
         [](std::mt19937& r, int i) {
             Coords xys = star(r, 6 + i % 30, 100);
             xys.pop_back();
             std::shuffle(xys.begin(), xys.end(), r);
             return closed(xys);
         }},
        {"figure eight", false,
         [](std::mt19937& r, int) {
             std::uniform_real_distribution<double> unit(0.5, 1.5);
             return closed({{0, 0}, {10 * unit(r), 5}, {10, -5 * unit(r)}, {-10, 5}, {-10 * unit(r), -5}});
         }},
    };
    int answered = 0;
    int compared = 0;
    for (const Family& family : families) {
        std::mt19937 random(12345);
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(std::string(family.name) + " " + std::to_string(i));
            Owned<LinearRing> ring = TriTest::ring(family.make(random, i));
            if (ring->getPointsCount() <= 4 || ring->isCloseToRectangle(5.0))
                continue;
            const Owned<LineString> expected = topologyMainLine(ring.get());
            const Owned<Geometry> actual(PolygonSkeletonExtractor::extractMainSkeletonLine(
                static_cast<const Geometry*>(ring.get())));
            expectSameLine(expected.get(), actual.get());
            Owned<LineString> direct;
            if (directMainLine(ring.get(), direct)) {
                ++answered;
                expectSameLine(expected.get(), direct.get());
            } else {
                EXPECT_FALSE(family.simple) << "declined a ring without crossings";
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 450);
    EXPECT_GT(answered, 400);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
