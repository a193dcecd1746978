// Gaps, bridges, outlines and neighbour clusters on real data: the
// Liechtenstein buildings in groups of buildings less than 5 m apart, and the
// Czech cadastral parcels, which share their boundaries exactly. Under the
// sanitizers every eighth group (and building) is taken.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/aggregate/AggregateGeoOutline.h>
#include <CartoKernel/aggregate/PolygonBufferBridge.h>
#include <CartoKernel/aggregate/PolygonNeighborCluster.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::AggregateGeoOutline;
using CartoKernel::PolygonBufferBridge;
using CartoKernel::PolygonNeighborCluster;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

// GEOS finds this many intersecting ordered pairs among the buildings (104
// unordered pairs).
constexpr std::size_t kGeosIntersectingPairs = 208;
constexpr std::size_t kParcels = 644;

std::vector<OwnedGeometry> readLayer(const char* folder, const char* name)
{
    std::vector<OwnedGeometry> out;
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/" + folder + "/" + name;
    if (!std::filesystem::exists(path + ".shp"))
        return out;
    ShapeLayerReader layer(path);
    for (int i = 0; i < layer.count(); ++i)
        out.push_back(layer.polygon(i));
    return out;
}

// The groups of buildings chained by gaps under 5 m: those whose 2.5 m
// buffers meet. Only groups of two or more.
std::vector<std::vector<std::uint64_t>> fiveMetreGroups(const std::vector<OwnedGeometry>& buildings)
{
    std::vector<OwnedGeometry> grown;
    PolygonNeighborCluster cluster;
    cluster.setNeighborMode(PolygonNeighborCluster::kIntersects);
    for (const OwnedGeometry& building : buildings) {
        grown.emplace_back(GeometryAlgo::buffer(building.get(), 2.5, 8));
        cluster.addGeometry(grown.back().get());
    }
    PolygonNeighborCluster::IndexLists lists;
    cluster.getClusterIndices(lists);
    std::vector<std::vector<std::uint64_t>> groups;
    for (const auto& list : lists)
        if (list.size() > 1)
            groups.emplace_back(list.begin(), list.end());
    return groups;
}

bool covers(const Geometry* cover, const Geometry* member)
{
    if (GeometryAlgo::covers(cover, member))
        return true;
    OwnedGeometry grown(GeometryAlgo::buffer(cover, 1e-3));
    return grown && GeometryAlgo::covers(grown.get(), member);
}

// The smallest distance from the member to another member of its group.
double nearestInGroup(const std::vector<OwnedGeometry>& buildings, const std::vector<std::uint64_t>& group,
                      std::uint64_t member)
{
    double nearest = -1;
    for (std::uint64_t other : group) {
        if (other == member)
            continue;
        const double distance = GeometryAlgo::distance(buildings[other].get(), buildings[member].get());
        if (nearest < 0 || distance < nearest)
            nearest = distance;
    }
    return nearest;
}

TEST(PolygonGroupsRealDataTest, BridgesAndOutlinesOfBuildingGroups)
{
    const std::vector<OwnedGeometry> buildings = readLayer("liechtenstein", "buildings");
    if (buildings.empty())
        GTEST_SKIP() << "no liechtenstein/buildings";
    const std::vector<std::vector<std::uint64_t>> groups = fiveMetreGroups(buildings);
    ASSERT_GT(groups.size(), 100u);

    std::size_t bridges = 0, lonelyBridges = 0, foreignOverlaps = 0, invalidOutlines = 0, uncovered = 0;
    for (std::size_t g = 0; g < groups.size(); g += kSampleStride) {
        const std::vector<std::uint64_t>& group = groups[g];
        PolygonBufferBridge bridge;
        bridge.setBufferWidth(2.5);
        // The projected tolerance set: the clipper's gaps meet the sources'
        // vertices only within rounding.
        bridge.setFuzzyTolerance(1e-6);
        bridge.setIntersectionEpsilon(1e-9);
        bridge.setRedundancyVertexTolerance(1e-6);
        AggregateGeoOutline outline;
        outline.setBufferDistance(5);
        for (std::uint64_t index : group) {
            bridge.addSourcePolygon(buildings[index].get(), false);
            outline.addGeometry(buildings[index].get(), index, 0);
        }
        ASSERT_TRUE(bridge.cacOutLinePolygon());
        ASSERT_TRUE(bridge.cacGapPolygon());
        if (bridge.buildSourceGapTopo())
            ASSERT_TRUE(bridge.cacBridgePolygon());
        else
            bridge.reset();
        for (const Geometry* face : bridge.getResPolygons()) {
            ++bridges;
            std::size_t touched = 0;
            for (std::uint64_t index : group) {
                const Geometry* building = buildings[index].get();
                if (GeometryAlgo::distance(face, building) > 1e-6)
                    continue;
                ++touched;
                OwnedGeometry common(GeometryAlgo::intersection(face, building));
                const double overlap = common ? GeometryAlgo::getArea(common.get()) : 0;
                // A face that overlaps a building lies inside it: the
                // building's own face, never a gap over it.
                if (overlap > 1e-6 && overlap < GeometryAlgo::getArea(face) * (1 - 1e-6))
                    ++foreignOverlaps;
            }
            lonelyBridges += touched >= 2 ? 0 : 1;
        }

        // A gap triangle closes a gap only when none of its edges is longer
        // than the distance, and its corners are boundary vertices: the
        // densification steps at half the distance but leaves segments up
        // to 1.2 steps (3 m) whole, so the edges across a gap join vertices
        // up to 3 m apart along either side and are longer than the gap.
        // Every gap under 4 m is closed here; a wider one may stay open (nine
        // buildings of the layer lie 4.0-5.0 m from the rest of their group
        // and no triangle at them qualifies), and a polygon that no selected
        // triangle touches is not part of the outline.
        outline.buildTriangleTopology();
        if (!outline.cacOutline() || GeometryAlgo::isValid(outline.getResultGeometry()) != 1) {
            ++invalidOutlines;
            continue;
        }
        for (std::uint64_t index : group)
            if (!covers(outline.getResultGeometry(), buildings[index].get()) &&
                nearestInGroup(buildings, group, index) < 4)
                ++uncovered;
    }
    EXPECT_GT(bridges, 0u);
    EXPECT_EQ(lonelyBridges, 0u);
    EXPECT_EQ(foreignOverlaps, 0u);
    EXPECT_EQ(invalidOutlines, 0u);
    EXPECT_EQ(uncovered, 0u);
}

// Union-find components of the pairs.
std::vector<std::size_t> components(std::size_t count, const std::vector<std::pair<std::size_t, std::size_t>>& pairs)
{
    std::vector<std::size_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (const auto& pair : pairs) {
        const std::size_t a = find(pair.first), b = find(pair.second);
        parent[std::max(a, b)] = std::min(a, b);
    }
    std::vector<std::size_t> root(count);
    for (std::size_t i = 0; i < count; ++i)
        root[i] = find(i);
    return root;
}

TEST(PolygonGroupsRealDataTest, NeighbourClustersOfParcelsAndBuildings)
{
    const std::vector<OwnedGeometry> parcels = readLayer("cadastre-cz", "parcely");
    const std::vector<OwnedGeometry> buildings = readLayer("liechtenstein", "buildings");
    if (parcels.empty() || buildings.empty())
        GTEST_SKIP() << "no cadastre-cz/parcely or liechtenstein/buildings";

    PolygonNeighborCluster parcelCluster;
    for (const OwnedGeometry& parcel : parcels)
        parcelCluster.addGeometry(parcel.get());
    PolygonNeighborCluster::IndexLists lists;
    parcelCluster.getClusterIndices(lists);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].size(), kParcels);

    // The buildings in mode 0 against GEOS's intersecting pairs.
    std::vector<Geometries::Envelope> boxes;
    PolygonNeighborCluster buildingCluster;
    buildingCluster.setNeighborMode(PolygonNeighborCluster::kIntersects);
    for (const OwnedGeometry& building : buildings) {
        boxes.push_back(building->getEnvelope());
        buildingCluster.addGeometry(building.get());
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < buildings.size(); ++i)
        for (std::size_t j = i + 1; j < buildings.size(); ++j)
            if (boxes[i].intersect(boxes[j]) && GeometryAlgo::intersects(buildings[i].get(), buildings[j].get()))
                pairs.emplace_back(i, j);
    EXPECT_EQ(2 * pairs.size(), kGeosIntersectingPairs);
    const std::vector<std::size_t> expected = components(buildings.size(), pairs);

    buildingCluster.getClusterIndices(lists);
    std::vector<std::size_t> clusterOf(buildings.size(), buildings.size());
    for (std::size_t c = 0; c < lists.size(); ++c)
        for (std::uint64_t index : lists[c])
            clusterOf[index] = c;
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        // Same component exactly when same cluster: compare with the
        // component's smallest member, which each cluster starts from.
        mismatches += clusterOf[i] == clusterOf[expected[i]] ? 0 : 1;
        mismatches += lists[clusterOf[i]][0] == expected[i] ? 0 : 1;
    }
    EXPECT_EQ(mismatches, 0u);
}

} // namespace

#endif
