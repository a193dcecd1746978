// The triangulation pre-optimisation of T-shape dangles: what it leaves
// untouched, which dangle it takes by the mode bits, that the main pass
// then extracts no branch into a small bulge, and the removals' output on
// fields of dangles with ties, as recorded.

#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "Skeleton/SkeletonShared.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

// A rectangle 200 by 20, its long sides with a vertex every 4, and a bulge
// 6 high and 8 wide in the middle of its upper side.
SkeletonTest::OwnedGeometry tShapeBulgedRectangle()
{
    SkeletonTest::Corners corners;
    for (int x = 0; x <= 200; x += 4)
        corners.push_back({double(x), 0.0});
    for (int x = 200; x >= 0; x -= 4) {
        if (x == 100)
            corners.push_back({100.0, 26.0});
        else
            corners.push_back({double(x), 20.0});
    }
    return SkeletonTest::makePolygon(corners);
}

struct TShapeMarks {
    std::vector<bool> flags;
    std::vector<unsigned char> types;
    bool operator==(const TShapeMarks& other) const { return flags == other.flags && types == other.types; }
};

TShapeMarks tShapeMarksOf(const Algorithm::DelaunayTopology* triangulation)
{
    TShapeMarks marks;
    for (const Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons()) {
        marks.flags.push_back(t->getFlag());
        marks.types.push_back(t->getType());
    }
    return marks;
}

// Whether a flagged triangle has its centroid above the rectangle.
bool tShapeBulgeFlagged(const Algorithm::DelaunayTopology* triangulation)
{
    for (const Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons()) {
        double y = 0.0;
        for (unsigned long long k = 0; k < 3; ++k)
            y += t->getNode(k)->getPoint().getY();
        if (t->getFlag() && y / 3 > 20.0)
            return true;
    }
    return false;
}

struct TShapeTopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Algorithm::Topology, TShapeTopologyRelease> TShapeOwnedTopology;

// A topology of the given lines, noded as the optimiser builds its own.
TShapeOwnedTopology tShapeTopologyOf(const std::vector<SkeletonTest::Corners>& lines,
                                     const std::vector<std::uint64_t>& attributes = {})
{
    TShapeOwnedTopology topology(Algorithm::Topology::createTopology());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t attribute = i < attributes.size() ? attributes[i] : 0;
        topology->addLineString(SkeletonTest::makeLine(lines[i]), true, static_cast<int>(i), 0, attribute, -1);
    }
    return topology;
}

bool tShapeEndsAt(Algorithm::Topology* topology, double x, double y)
{
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getStartPoint() == Point(x, y) || arc->getEndPoint() == Point(x, y))
            return true;
    }
    return false;
}

TEST(SkeletonTShapePreOptimize, NothingTouchedWithoutAScaleAndAPlainLineKeepsItsFlags)
{
    SkeletonTest::OwnedGeometry bulged = tShapeBulgedRectangle();
    SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(bulged.get());
    Algorithm::DelaunayTopology* triangulation = generate->getDelaunayTopology();
    const TShapeMarks before = tShapeMarksOf(triangulation);
    TShapePreOptimizeSettings settings;
    settings.length = 20;
    settings.scale = 0;
    EXPECT_FALSE(optimizeDelaunayTShape(triangulation, settings, {}, {}));
    EXPECT_TRUE(tShapeMarksOf(triangulation) == before) << "a scale of 0 touched the triangulation";

    // A plain rectangle: its skeleton is one line. It is marked as the
    // extraction marks it, and no triangle loses its flag beyond that.
    SkeletonTest::OwnedGeometry plain = SkeletonTest::makePolygon({{0, 0}, {200, 0}, {200, 20}, {0, 20}});
    SkeletonTest::OwnedGenerate first = SkeletonTest::triangulate(plain.get());
    SkeletonTest::OwnedGenerate second = SkeletonTest::triangulate(plain.get());
    settings.scale = 2;
    EXPECT_FALSE(optimizeDelaunayTShape(first->getDelaunayTopology(), settings, {}, {}));
    SkeletonShared::TriangleList special;
    SkeletonShared::prepareSpecialTriangles(*second->getDelaunayTopology(), true, 0.0, false, special);
    EXPECT_TRUE(tShapeMarksOf(first->getDelaunayTopology()) == tShapeMarksOf(second->getDelaunayTopology()));
}

TEST(SkeletonTShapePreOptimize, BulgeLosesItsTrianglesAndTheMainPassItsBranch)
{
    const struct {
        const char* name;
        bool optimize;
        bool branch;
    } cases[] = {
        {"with the pre-optimisation: no branch into the bulge", true, false},
        {"without it: the branch is there", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::OwnedGeometry bulged = tShapeBulgedRectangle();
        SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(bulged.get());
        SkeletonLinesOptimize optimize;
        optimize.setIsOptimizeDelaunay(c.optimize);
        optimize.setDelaunayTShapeLength(20);
        optimize.setDelaunayTShapeMode(12);
        optimize.setTriangleGenerate(generate.get());
        optimize.setDelaunayTopology(generate->getDelaunayTopology());
        optimize.setDelaunayTriangleInPolygon(true);
        optimize.dealOptimizeSkeletonLines();
        EXPECT_EQ(tShapeBulgeFlagged(generate->getDelaunayTopology()), !c.optimize);
        bool reachesUp = false;
        for (const auto& line : SkeletonTest::coordinatesOf(optimize.getResultSkeletonLines())) {
            for (const auto& xy : line)
                reachesUp = reachesUp || xy.second > 14.0;
        }
        EXPECT_EQ(reachesUp, c.branch);
        optimize.reset();
    }
}

TEST(SkeletonTShapePreOptimize, RemovalSparesARestrictPointDangle)
{
    const struct {
        const char* name;
        std::uint64_t attribute;
        bool removed;
    } cases[] = {
        {"an unprotected stub goes and its triangles lose their flags", 0, true},
        {"a stub ending at a restrict point (attribute 4) stays", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonTest::OwnedGeometry bulged = tShapeBulgedRectangle();
        SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(bulged.get());
        Algorithm::DelaunayTopology* triangulation = generate->getDelaunayTopology();
        TShapeOwnedTopology topology =
            tShapeTopologyOf({{{0, 10}, {100, 10}}, {{100, 10}, {200, 10}}, {{100, 10}, {100, 24}}},
                             {0, 0, c.attribute});
        EXPECT_TRUE(removeTShapeDangles(triangulation, topology.get(), 20, 2, 12));
        EXPECT_EQ(!tShapeEndsAt(topology.get(), 100, 24), c.removed);
        EXPECT_EQ(!tShapeBulgeFlagged(triangulation), c.removed);
    }
}

TEST(SkeletonTShapePreOptimize, SelectionByTheModeBits)
{
    SkeletonTest::OwnedGeometry bulged = tShapeBulgedRectangle();
    SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(bulged.get());
    const Algorithm::DelaunayTopology* triangulation = generate->getDelaunayTopology();
    TShapeOwnedTopology topology =
        tShapeTopologyOf({{{0, 10}, {100, 10}}, {{100, 10}, {200, 10}}, {{100, 10}, {100, 24}}});
    Algorithm::TopoArc* west = nullptr;
    Algorithm::TopoArc* stub = nullptr;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getStartPoint() == Point(0, 10) || arc->getEndPoint() == Point(0, 10))
            west = arc;
        if (arc->getStartPoint() == Point(100, 24) || arc->getEndPoint() == Point(100, 24))
            stub = arc;
    }
    ASSERT_NE(west, nullptr);
    ASSERT_NE(stub, nullptr);
    const double width = cacDangleJunctionWidth(triangulation, stub);
    EXPECT_GT(width, 5.0);
    EXPECT_LT(width, 28.0);

    const struct {
        const char* name;
        SkeletonArcLengthList candidates;
        double length;
        double scale;
        std::uint64_t mode;
        const Algorithm::TopoArc* chosen;
    } cases[] = {
        {"mode 4, Z 0: the stub must pass the width test and does", {{stub, 14}}, 0, 2, 4, stub},
        {"mode 4, Z 0: a narrow width scale fails it", {{stub, 14}}, 0, 0.5, 4, nullptr},
        {"mode 1: the scan stops at the first candidate longer than Z", {{west, 100}, {stub, 14}}, 20, 2, 1, nullptr},
        {"mode 0: the first candidate passes", {{west, 100}, {stub, 14}}, 20, 2, 0, west},
        {"mode 2: the width test passes the stub, not the long arm", {{west, 100}, {stub, 14}}, 20, 2, 2, stub},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DangleLengthMap lengths;
        for (const SkeletonArcLength& entry : c.candidates)
            lengths[entry.first] = entry.second;
        const SkeletonArcLength chosen =
            selectTShapeDangle(c.candidates, RestrictGroupCounts(), triangulation, lengths, c.length, c.scale, c.mode);
        EXPECT_EQ(chosen.first, c.chosen);
    }
}

TEST(SkeletonTShapePreOptimize, ThreeShortDanglesLoseTheOneOppositeTheStraightestPair)
{
    // Dangles of 8 (east), 9 (nearly west) and 10 (north) at one junction:
    // east and west make the straightest pair, so north goes first although
    // it is the longest; the junction is then gone and the removal ends.
    TShapeOwnedTopology topology = tShapeTopologyOf({{{0, 0}, {8, 0}},
                                                     {{0, 0}, {9 * std::cos(3.05), 9 * std::sin(3.05)}},
                                                     {{0, 0}, {0, 10}}});
    EXPECT_TRUE(removeTShapeDangles(nullptr, topology.get(), 20, 2, 12));
    EXPECT_FALSE(tShapeEndsAt(topology.get(), 0, 10));
    EXPECT_TRUE(tShapeEndsAt(topology.get(), 8, 0));
    EXPECT_EQ(topology->getTopoArcsSize(), 2u);
}

// A trunk along y = 0 in pieces of 30 with a junction between each two; at
// junction i a stub north of 6 + 2 (i % 4) (equal lengths every fourth
// junction), at every third a stub of the same length south as well, and
// every fifth stub forking at its end into two twigs of 5 (three short
// dangles at one node once the stub is gone).
std::vector<SkeletonTest::Corners> tShapeStubFieldAt(int junctions, double spacing)
{
    std::vector<SkeletonTest::Corners> lines;
    for (int i = 0; i <= junctions; ++i)
        lines.push_back({{spacing * i, 0.0}, {spacing * (i + 1), 0.0}});
    for (int i = 1; i <= junctions; ++i) {
        const double x = spacing * i;
        const double north = 6.0 + 2.0 * (i % 4);
        lines.push_back({{x, 0.0}, {x, north}});
        if (i % 3 == 0)
            lines.push_back({{x, 0.0}, {x + 1.0, -north}});
        if (i % 5 == 0) {
            lines.push_back({{x, north}, {x - 4.0, north + 3.0}});
            lines.push_back({{x, north}, {x + 4.0, north + 3.0}});
        }
    }
    return lines;
}

std::vector<SkeletonTest::Corners> tShapeStubField(int junctions)
{
    return tShapeStubFieldAt(junctions, 30.0);
}

// The field with junctions 30.1 apart: trunk pieces whose lengths differ in
// their last bits, so that a chain's length depends on the order its
// pieces are added in.
std::vector<SkeletonTest::Corners> tShapeSkewedStubField(int junctions)
{
    return tShapeStubFieldAt(junctions, 30.1);
}

// A spine along y = 0 with a junction every 30 and ends 30 beyond the
// first and the last; at each junction a stub north of 8 forking into two
// twigs of 5, mirror images of each other. Once a twig goes, its twin
// and those of the other forks touch a pseudo node and share one key.
std::vector<SkeletonTest::Corners> tShapeForkSpine(int junctions)
{
    std::vector<SkeletonTest::Corners> lines;
    for (int i = 0; i <= junctions; ++i)
        lines.push_back({{30.0 * i, 0.0}, {30.0 * (i + 1), 0.0}});
    for (int i = 1; i <= junctions; ++i) {
        const double x = 30.0 * i;
        lines.push_back({{x, 0.0}, {x, 8.0}});
        lines.push_back({{x, 8.0}, {x - 4.0, 11.0}});
        lines.push_back({{x, 8.0}, {x + 4.0, 11.0}});
    }
    return lines;
}

// Units 50 apart, each a line of 30 ending at a junction with two stubs of
// 8, north and east, each forking into two mirrored twigs of 5. Once a
// twig of each fork has gone, the twins share one key; the first of them
// to go takes its stub, and the other fork is left on a line too long to
// go.
std::vector<SkeletonTest::Corners> tShapeTwinForks(int units)
{
    std::vector<SkeletonTest::Corners> lines;
    for (int u = 0; u < units; ++u) {
        const double y = 50.0 * u;
        lines.push_back({{0.0, y}, {30.0, y}});
        lines.push_back({{30.0, y}, {30.0, y + 8.0}});
        lines.push_back({{30.0, y + 8.0}, {26.0, y + 11.0}});
        lines.push_back({{30.0, y + 8.0}, {34.0, y + 11.0}});
        lines.push_back({{30.0, y}, {38.0, y}});
        lines.push_back({{38.0, y}, {41.0, y + 4.0}});
        lines.push_back({{38.0, y}, {41.0, y - 4.0}});
    }
    return lines;
}

// A band 20 wide and 40 * bulges long, its long sides with a vertex every 4,
// a bulge 6 high and 8 wide every 40 on the upper side and every 80 on the
// lower one, all alike: dangles of equal lengths and widths.
SkeletonTest::OwnedGeometry tShapeBulgedBand(int bulges)
{
    const int length = 40 * bulges;
    SkeletonTest::Corners corners;
    for (int x = 0; x <= length; x += 4)
        corners.push_back({double(x), x % 80 == 20 ? -6.0 : 0.0});
    for (int x = length; x >= 0; x -= 4)
        corners.push_back({double(x), x % 40 == 20 ? 26.0 : 20.0});
    return SkeletonTest::makePolygon(corners);
}

// The removals give the output recorded before the candidates were kept in
// an ordered queue instead of being sorted again after each removal: ties
// of length and width go as the stable sort took them. Lines alone (no
// triangulation) by the mode bits, and bulged bands through the whole
// pre-optimisation, their triangle flags included (the band of 100 bulges
// recorded before the kept widths and lengths were dropped through the
// nodes and triangle boxes they read; the stub fields of 300 in mode 9 and
// of 1,000 before each candidate's verdict was kept between removals, and
// that of 3,000 before the chains through pseudo nodes were kept and joined
// across removals; the skewed fields before the kept chains were read in
// place and joined without copying).
TEST(SkeletonTShapePreOptimize, RemovalOrderAsBefore)
{
    const struct {
        const char* name;
        std::vector<SkeletonTest::Corners> (*make)(int);
        int junctions;
        std::uint64_t mode;
        const char* digest;
    } lineCases[] = {
        {"stub field of 40, mode 0: every candidate passes", tShapeStubField, 40, 0, "b164f0504e65ede9"},
        {"stub field of 40, mode 1: the scan stops past Z", tShapeStubField, 40, 1, "3e698c0ba8e020db"},
        {"stub field of 40, mode 9: junction stubs, scan stop", tShapeStubField, 40, 9, "3e698c0ba8e020db"},
        {"stub field of 40, mode 12: junction stubs by length or width", tShapeStubField, 40, 12, "5a7e7a37471d83ab"},
        {"stub field of 300, mode 12 (left out of the sanitizer build)", tShapeStubField, 300, 12,
         "05cee53e40e7a33b"},
        {"stub field of 300, mode 9 (left out of the sanitizer build)", tShapeStubField, 300, 9, "7b5e74a2d9e228b7"},
        {"stub field of 1,000, mode 12 (left out of the sanitizer build)", tShapeStubField, 1000, 12,
         "fd5e5c2e3bdb977d"},
        {"stub field of 3,000, mode 12 (left out of the sanitizer build)", tShapeStubField, 3000, 12,
         "d98331fdd0d3868a"},
        {"skewed stub field of 40, mode 12", tShapeSkewedStubField, 40, 12, "cde1ecd398367dec"},
        {"skewed stub field of 1,000, mode 12 (left out of the sanitizer build)", tShapeSkewedStubField, 1000, 12,
         "1c15fb27de05346b"},
        {"skewed stub field of 1,000, mode 9 (left out of the sanitizer build)", tShapeSkewedStubField, 1000, 9,
         "e43af0cb17c19d5d"},
        {"fork spine of 12, mode 0", tShapeForkSpine, 12, 0, "44b3fd924147f451"},
        {"fork spine of 12, mode 8: junction stubs", tShapeForkSpine, 12, 8, "6530f25ec4c87aad"},
        {"fork spine of 12, mode 12", tShapeForkSpine, 12, 12, "bd3081c626954724"},
        {"fork spine of 12, mode 2", tShapeForkSpine, 12, 2, "d691905d966fe407"},
        {"twin forks, 6 units, mode 12", tShapeTwinForks, 6, 12, "e1408d8ceeb6c620"},
        {"twin forks, 6 units, mode 0", tShapeTwinForks, 6, 0, "166ae6b6cc7a1bfd"},
        {"twin forks, 6 units, mode 4: equal keys go newest first", tShapeTwinForks, 6, 4, "e1408d8ceeb6c620"},
    };
    for (const auto& c : lineCases) {
#if defined(__SANITIZE_ADDRESS__)
        if (c.junctions > 100)
            continue;
#endif
        SCOPED_TRACE(c.name);
        TShapeOwnedTopology topology =
            tShapeTopologyOf(c.make(c.junctions));
        EXPECT_TRUE(removeTShapeDangles(nullptr, topology.get(), 20, 2, c.mode));
        EXPECT_EQ(SkeletonTest::flagsAndArcsDigest(nullptr, topology.get()), c.digest);
    }
    const struct {
        const char* name;
        int bulges;
        std::uint64_t mode;
        const char* digest;
    } bandCases[] = {
        {"band of 6 bulges, mode 12", 6, 12, "26f21baf265de601"},
        {"band of 6 bulges, mode 2: the width test", 6, 2, "26f21baf265de601"},
        {"band of 25 bulges, mode 12 (left out of the sanitizer build)", 25, 12, "128e9d8cf8a55223"},
        {"band of 100 bulges, mode 12 (left out of the sanitizer build)", 100, 12, "8b1bc683f1fcfe63"},
    };
    for (const auto& c : bandCases) {
#if defined(__SANITIZE_ADDRESS__)
        if (c.bulges > 10)
            continue;
#endif
        SCOPED_TRACE(c.name);
        SkeletonTest::OwnedGeometry band = tShapeBulgedBand(c.bulges);
        SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(band.get());
        TShapePreOptimizeSettings settings;
        settings.length = 20;
        settings.scale = 2;
        settings.mode = c.mode;
        EXPECT_TRUE(optimizeDelaunayTShape(generate->getDelaunayTopology(), settings, {}, {}));
        EXPECT_EQ(SkeletonTest::flagsAndArcsDigest(generate->getDelaunayTopology(), nullptr), c.digest);
    }
}

TEST(SkeletonTShapePreOptimize, ShrunkLineEnds)
{
    SkeletonTest::OwnedGeometry line(SkeletonTest::makeLine({{0, 0}, {10, 0}, {10, 20}}));
    SkeletonTest::OwnedGeometry owned(shrinkLineEnds(static_cast<const Geometries::LineString*>(line.get())));
    const auto* shrunk = static_cast<const Geometries::LineString*>(owned.get());
    ASSERT_NE(shrunk, nullptr);
    EXPECT_TRUE(shrunk->getPoint(0) == Point(1, 0));
    EXPECT_TRUE(shrunk->getPoint(1) == Point(10, 0));
    EXPECT_TRUE(shrunk->getPoint(2) == Point(10, 18));
    SkeletonTest::OwnedGeometry one(SkeletonTest::makeLine({{0, 0}}));
    EXPECT_EQ(shrinkLineEnds(static_cast<const Geometries::LineString*>(one.get())), nullptr);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
