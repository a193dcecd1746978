// Hierarchical merge and clustering over the Liechtenstein buildings: every
// building lies in exactly one merge group and one cluster, and the merged
// outlines are valid.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/building/BuildingHierarchicalCluster.h>
#include <CartoKernel/building/BuildingHierarchicalMerge.h>

#include <GeosBridge/GeometryAlgo.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingHierarchicalCluster;
using CartoKernel::BuildingHierarchicalMerge;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSampleStride = 8;
#else
constexpr int kSampleStride = 1;
#endif

constexpr double kMergeThreshold = 5.0;
// Densify at the threshold (5 m) so that long walls get triangle corners
// along them (finer steps multiply the triangles and the run time).
constexpr double kDensityScale = -1.0;
constexpr int kClusterCount = 100;

std::vector<OwnedGeometry> readBuildings()
{
    std::vector<OwnedGeometry> out;
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings";
    if (!std::filesystem::exists(path + ".shp"))
        return out;
    ShapeLayerReader layer(path);
    for (int i = 0; i < layer.count(); i += kSampleStride) {
        OwnedGeometry g = layer.polygon(i);
        if (g)
            out.push_back(std::move(g));
    }
    return out;
}

// Every index below count appears exactly once across the lists.
void expectPartition(const Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>>& lists,
                     std::size_t count, const char* what)
{
    std::vector<int> seen(count, 0);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        for (std::size_t m = 0; m < lists[k].size(); ++m) {
            ASSERT_LT(lists[k][m], count) << what;
            ++seen[lists[k][m]];
        }
    }
    std::size_t wrong = 0;
    for (int s : seen)
        wrong += s == 1 ? 0 : 1;
    EXPECT_EQ(0u, wrong) << what << ": sources not in exactly one list";
}

TEST(BuildingHierarchicalRealDataTest, MergeGroupsPartitionTheBuildings)
{
    const std::vector<OwnedGeometry> buildings = readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    BuildingHierarchicalMerge merge;
    merge.setMergeThreshold(kMergeThreshold);
    merge.setDensityScale(kDensityScale);
    merge.setRectlizeTriangleFlag(true);
    std::size_t invalidSources = 0;
    for (const OwnedGeometry& b : buildings) {
        merge.addGeometry(b.get());
        invalidSources += GeosBridge::GeometryAlgo::isValid(b.get()) == 1 ? 0 : 1;
    }
    merge.mergeGeometry();
    BuildingHierarchicalMerge::GeometryList results;
    BuildingHierarchicalMerge::IndexLists groups;
    merge.getMergeResult(results, groups);
    ASSERT_EQ(groups.size(), results.size());
    expectPartition(groups, buildings.size(), "merge groups");
    std::size_t merged = 0, invalid = 0;
    for (std::size_t k = 0; k < results.size(); ++k) {
        merged += groups[k].size() > 1 ? 1 : 0;
        if (results[k] != nullptr)
            invalid += GeosBridge::GeometryAlgo::isValid(results[k]) == 1 ? 0 : 1;
    }
    // The layer's outlines are valid as read (counted below), so every
    // result is valid: those the merge made and those it handed back.
    EXPECT_EQ(0u, invalid);
    EXPECT_GT(merged, 0u);
    std::printf("%zu buildings (%zu invalid as read), %zu groups, %zu merged outlines\n", buildings.size(),
                invalidSources, groups.size(), merged);
}

TEST(BuildingHierarchicalRealDataTest, ClustersHoldEveryBuildingOnce)
{
    const std::vector<OwnedGeometry> buildings = readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    BuildingHierarchicalCluster cluster;
    for (const OwnedGeometry& b : buildings)
        cluster.addGeometry(b.get());
    cluster.clusterPolygons(BuildingHierarchicalCluster::kWeightLength, kClusterCount);
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> clusters;
    cluster.getClusterResult(clusters);
    expectPartition(clusters, buildings.size(), "clusters");
    EXPECT_GE(clusters.size(), static_cast<std::size_t>(kClusterCount));
}

} // namespace

#endif
