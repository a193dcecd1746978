// Building hierarchical merge: which buildings merge for a gap and a
// threshold, groups joined along rows in any index order, the erased-piece
// switch, the mode setters, repeated runs, and the densification step.

#include <CartoKernel/building/BuildingHierarchicalMerge.h>

#include "support/OwnedGeometry.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingHierarchicalMerge;
using Geometries::Geometry;
using KernelTest::makePolygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;
typedef std::vector<std::vector<std::uint64_t>> Groups;

OwnedPolygon rectangle(double x, double y, double w, double h)
{
    return makePolygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

struct Result {
    std::vector<Geometry*> geometries;
    Groups groups;
};

Result resultOf(const BuildingHierarchicalMerge& merge)
{
    BuildingHierarchicalMerge::GeometryList results;
    BuildingHierarchicalMerge::IndexLists groups;
    merge.getMergeResult(results, groups);
    Result out;
    out.geometries.assign(results.begin(), results.end());
    for (std::size_t k = 0; k < groups.size(); ++k)
        out.groups.emplace_back(groups[k].begin(), groups[k].end());
    return out;
}

double areaOf(const Geometry* g)
{
    double area = 0.0;
    for (const Geometries::Polygon* p : KernelTest::polygonsOf(g))
        area += std::fabs(p->getAera());
    return area;
}

std::size_t vertexCount(const Geometry* g)
{
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    Algorithm::GeometryUtil::getLineString(g, lines);
    std::size_t count = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        count += lines[k]->getPointsCount();
    return count;
}

TEST(BuildingHierarchicalMergeTest, NoFootprintGivesNothing)
{
    BuildingHierarchicalMerge merge;
    merge.addGeometry(nullptr);
    merge.mergeGeometry();
    const Result r = resultOf(merge);
    EXPECT_TRUE(r.geometries.empty());
    EXPECT_TRUE(r.groups.empty());
}

TEST(BuildingHierarchicalMergeTest, MergesAcrossGapsWithinTheThreshold)
{
    struct Case {
        const char* name;
        std::vector<double> xs; // lower-left x of 10 x 10 buildings in a row, by index
        double threshold;
        Groups groups;
        std::size_t polygons; // polygons of the first result
    };
    const Case cases[] = {
        {"gap wider than the threshold", {0, 30}, 5.0, {{0}, {1}}, 1},
        {"gap within the threshold", {0, 12}, 5.0, {{0, 1}}, 1},
        {"gap just too wide", {0, 12}, 1.5, {{0}, {1}}, 1},
        // Threshold 0: the height step drops nothing.
        {"threshold 0", {0, 18}, 0.0, {{0, 1}}, 1},
        {"three in a row", {0, 12, 24}, 5.0, {{0, 1, 2}}, 1},
        // Indices out of row order: the bridges between neighbours give
        // groups such as {0, 1}, {2, 3} and {1, 2}, which must become one.
        {"row in shuffled order", {0, 12, 48, 24, 36, 72, 60, 84}, 5.0, {{0, 1, 2, 3, 4, 5, 6, 7}}, 1},
        {"two rows apart", {0, 12, 100, 112}, 5.0, {{0, 1}, {2, 3}}, 1},
    };
    for (const Case& c : cases) {
        BuildingHierarchicalMerge merge;
        merge.setMergeThreshold(c.threshold);
        std::vector<OwnedPolygon> buildings;
        for (double x : c.xs) {
            buildings.push_back(rectangle(x, 0, 10, 10));
            merge.addGeometry(buildings.back().get());
        }
        testing::internal::CaptureStdout();
        merge.mergeGeometry();
        // The merge reports through its results only; a library never prints.
        EXPECT_EQ("", testing::internal::GetCapturedStdout()) << c.name;
        const Result r = resultOf(merge);
        EXPECT_EQ(c.groups, r.groups) << c.name;
        ASSERT_EQ(r.groups.size(), r.geometries.size()) << c.name;
        for (std::size_t k = 0; k < r.groups.size(); ++k) {
            ASSERT_NE(nullptr, r.geometries[k]) << c.name;
            EXPECT_EQ(c.polygons, KernelTest::polygonsOf(r.geometries[k]).size()) << c.name << " result " << k;
            // A result covers its buildings; a building alone comes back as
            // it was.
            for (std::uint64_t source : r.groups[k])
                EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(r.geometries[k], buildings[source].get()))
                    << c.name << " source " << source;
            if (r.groups[k].size() == 1) {
                EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(r.geometries[k], buildings[r.groups[k][0]].get()))
                    << c.name;
            } else {
                EXPECT_EQ(1, GeosBridge::GeometryAlgo::isValid(r.geometries[k])) << c.name;
            }
        }
    }
}

TEST(BuildingHierarchicalMergeTest, ErasedPiecesAreCutOnlyWithTheRectlizeFlag)
{
    // Staggered buildings: the bridge is the parallelogram (10,0) (12,4)
    // (12,14) (10,10) of area 20. With the flag its two end slivers, the
    // right triangles outside the sides' overlap (2 x 4 / 2 each), are cut
    // off, leaving the 2 x 6 rectangle between the overlapping sides.
    OwnedPolygon a = rectangle(0, 0, 10, 10);
    OwnedPolygon b = rectangle(12, 4, 10, 10);
    const double expectedArea[2] = {200.0 + 20.0, 200.0 + 12.0};
    for (int flag = 0; flag < 2; ++flag) {
        BuildingHierarchicalMerge merge;
        merge.setMergeThreshold(5.0);
        merge.setRectlizeTriangleFlag(flag == 1);
        merge.addGeometry(a.get());
        merge.addGeometry(b.get());
        merge.mergeGeometry();
        const Result r = resultOf(merge);
        ASSERT_EQ((Groups{{0, 1}}), r.groups) << flag;
        EXPECT_NEAR(expectedArea[flag], areaOf(r.geometries[0]), 1e-9) << flag;
        EXPECT_EQ(1u, KernelTest::polygonsOf(r.geometries[0]).size()) << flag;
    }
}

TEST(BuildingHierarchicalMergeTest, ModeSettersStoreOnlyKnownValues)
{
    struct Case {
        char distanceMode;
        char mergeMode;
        char expectedDistance;
        char expectedMerge;
    };
    const Case cases[] = {{2, 5, 2, 0}, {1, 1, 1, 1}, {3, -1, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        BuildingHierarchicalMerge merge;
        merge.setDistanceMode(c.distanceMode);
        merge.setMergeMode(c.mergeMode);
        EXPECT_EQ(c.expectedDistance, merge.getDistanceMode()) << int(c.distanceMode);
        EXPECT_EQ(c.expectedMerge, merge.getMergeMode()) << int(c.mergeMode);
    }
}

TEST(BuildingHierarchicalMergeTest, SecondRunWithoutResetAppends)
{
    OwnedPolygon a = rectangle(0, 0, 10, 10);
    OwnedPolygon b = rectangle(12, 0, 10, 10);
    OwnedPolygon c = rectangle(60, 0, 10, 10);
    BuildingHierarchicalMerge merge;
    merge.setMergeThreshold(5.0);
    merge.addGeometry(a.get());
    merge.addGeometry(b.get());
    merge.addGeometry(c.get());
    merge.mergeGeometry();
    const Result first = resultOf(merge);
    ASSERT_EQ((Groups{{0, 1}, {2}}), first.groups);
    merge.mergeGeometry();
    const Result second = resultOf(merge);
    ASSERT_EQ((Groups{{0, 1}, {2}, {0, 1}, {2}}), second.groups);
    EXPECT_EQ(second.groups.size(), second.geometries.size());
    EXPECT_EQ(first.geometries[0], second.geometries[0]);
    merge.reset();
    const Result none = resultOf(merge);
    EXPECT_TRUE(none.groups.empty());
    EXPECT_TRUE(none.geometries.empty());
    EXPECT_EQ(5.0, merge.getMergeThreshold());
}

TEST(BuildingHierarchicalMergeTest, DensificationStepKeepsAFloorOfTheMeanSegment)
{
    struct Case {
        const char* name;
        std::vector<OwnedPolygon> buildings;
        double expectedStep;
    };
    std::vector<Case> cases;
    // Shortest segment 10: half of it is far above the floor (a hundredth of
    // the mean, 0.1), so the step is as before.
    cases.push_back({"ordinary outlines", {}, 5.0});
    cases.back().buildings.push_back(rectangle(0, 0, 10, 10));
    cases.back().buildings.push_back(rectangle(30, 0, 10, 10));
    // One 1 mm step in an outline: half of it would densify every outline
    // at 0.5 mm; the floor keeps the step at a hundredth of the mean
    // segment (120.002 over 14 segments).
    cases.push_back({"one tiny segment", {}, 0.01 * 120.002 / 14.0});
    cases.back().buildings.push_back(
        makePolygon({{0, 0}, {10, 0}, {10, 10}, {0.001, 10}, {0.001, 10.001}, {0, 10.001}}));
    cases.back().buildings.push_back(rectangle(30, 0, 10, 10));
    cases.back().buildings.push_back(rectangle(60, 0, 10, 10));
    for (Case& c : cases) {
        BuildingHierarchicalMerge merge;
        merge.setMergeThreshold(5.0);
        std::size_t expected = 0;
        double total = 0.0;
        std::size_t segments = 0;
        for (const OwnedPolygon& b : c.buildings) {
            merge.addGeometry(b.get());
            total += b->getExteriorRing()->getLength();
            segments += b->getExteriorRing()->getPointsCount() - 1;
        }
        if (c.buildings.size() == 3) {
            EXPECT_NEAR(c.expectedStep, 0.01 * total / static_cast<double>(segments), 1e-12);
        }
        for (const OwnedPolygon& b : c.buildings) {
            OwnedGeometry dense(Algorithm::GeometryAlgorithm::densityGeometry(b.get(), c.expectedStep, 1.2, 2.0, 127));
            expected += vertexCount(dense.get());
        }
        merge.mergeGeometry();
        std::size_t got = 0;
        for (std::size_t k = 0; k < merge.getSourceGeometries().size(); ++k)
            got += vertexCount(merge.getSourceGeometries()[k]);
        EXPECT_EQ(expected, got) << c.name;
    }
}

} // namespace
