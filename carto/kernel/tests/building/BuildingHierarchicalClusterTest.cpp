// Building clustering: aggregation by short bridge triangles, clustering
// over the spanning tree with each weight mode and cluster count, the
// spanning tree itself against the plain rescanning construction, and node
// numbers when a source has no interior point.

#include <CartoKernel/building/BuildingHierarchicalCluster.h>
#include <CartoKernel/building/ConvexPartSeparation.h>

#include "support/OwnedGeometry.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingHierarchicalCluster;
using KernelTest::makePolygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;
typedef std::vector<std::vector<std::uint64_t>> Clusters;

OwnedPolygon square(double x, double y, double side)
{
    return makePolygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

Clusters clustersOf(const BuildingHierarchicalCluster& cluster)
{
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> out;
    out.push_back(Algorithm::AlgorithmVectorT<std::uint64_t>()); // cleared by the getter
    cluster.getClusterResult(out);
    Clusters result;
    for (std::size_t k = 0; k < out.size(); ++k)
        result.emplace_back(out[k].begin(), out[k].end());
    return result;
}

void addAll(BuildingHierarchicalCluster& cluster, const std::vector<OwnedGeometry>& buildings)
{
    for (const OwnedGeometry& b : buildings)
        cluster.addGeometry(b.get());
}

// Squares of side 10 at the given lower-left corners.
std::vector<OwnedGeometry> squaresAt(std::initializer_list<std::pair<double, double>> corners)
{
    std::vector<OwnedGeometry> out;
    for (const auto& c : corners)
        out.emplace_back(square(c.first, c.second, 10).release());
    return out;
}

TEST(BuildingHierarchicalClusterTest, AggregatesBuildingsJoinedByShortBridges)
{
    struct Case {
        const char* name;
        double regionThreshold;
        double distanceScale;
        Clusters expected;
        bool ordered; // false: the order follows the triangulation's
    };
    // Two pairs: 0 and 2 two units apart, 1 and 3 two units apart, the
    // pairs 40 apart.
    const Case cases[] = {
        // Every gap triangle is longer on average than 0.5.
        {"all gaps too long", 0.5, 1.0, {{0}, {1}, {2}, {3}}, true},
        // No triangle is excluded: every bridged pair lands in one cluster.
        {"no distance", 0.0, 1.0, {{0, 1, 2, 3}}, true},
        // Scale 0 makes the distance the threshold itself: the narrow gaps
        // (triangles of mean edge about 5 to 8) pass, the wide ones fail.
        {"pairs", 9.0, 0.0, {{0, 2}, {1, 3}}, false},
    };
    for (const Case& c : cases) {
        BuildingHierarchicalCluster cluster;
        cluster.setRegionThreshold(c.regionThreshold);
        const std::vector<OwnedGeometry> buildings = squaresAt({{0, 0}, {52, 0}, {12, 0}, {64, 0}});
        addAll(cluster, buildings);
        cluster.addGeometry(nullptr);
        cluster.aggregatePolygons(c.distanceScale);
        Clusters got = clustersOf(cluster);
        if (!c.ordered)
            std::sort(got.begin(), got.end());
        EXPECT_EQ(c.expected, got) << c.name;
    }
}

TEST(BuildingHierarchicalClusterTest, FootprintTheDensificationCannotTakeKeepsItsPosition)
{
    // A point between two close squares: densifying it yields nothing, yet
    // it stays source 1 and the second square stays source 2.
    BuildingHierarchicalCluster cluster;
    cluster.setRegionThreshold(9.0);
    const OwnedPolygon first = square(0, 0, 10);
    const OwnedGeometry point(Geometries::GeometryFactory::createPoint(500, 500));
    const OwnedPolygon second = square(12, 0, 10);
    cluster.addGeometry(first.get());
    cluster.addGeometry(point.get());
    cluster.addGeometry(second.get());
    ASSERT_EQ(3u, cluster.getSourceGeometries().size());
    cluster.aggregatePolygons(0.0);
    Clusters got = clustersOf(cluster);
    std::sort(got.begin(), got.end());
    EXPECT_EQ((Clusters{{0, 2}, {1}}), got);
}

TEST(BuildingHierarchicalClusterTest, ClustersOverTheSpanningTree)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        int weightMode;
        int clusterCount;
        Clusters expected;
    };
    const std::vector<std::pair<double, double>> three = {{0, 0}, {100, 0}, {20, 5}};
    const Case cases[] = {
        {"count 1 joins all", three, 1, 1, {{0, 1, 2}}},
        {"count 2 cuts the longest edge", three, 1, 2, {{0, 2}, {1}}},
        {"count 3 leaves singles", three, 1, 3, {{0}, {1}, {2}}},
        {"count beyond the edges", three, 1, 7, {{0}, {1}, {2}}},
        {"bridge width, count 2", three, 3, 2, {{0, 2}, {1}}},
        {"caliper separation, count 2", three, 2, 2, {{0, 2}, {1}}},
        // A single building makes no edge: one cluster whatever the count.
        {"single, count 0", {{0, 0}}, 1, 0, {{0}}},
        {"single, count 1", {{0, 0}}, 1, 1, {{0}}},
        {"single, count 2", {{0, 0}}, 1, 2, {{0}}},
    };
    for (const Case& c : cases) {
        BuildingHierarchicalCluster cluster;
        for (const auto& corner : c.corners) {
            OwnedPolygon s = square(corner.first, corner.second, 10);
            cluster.addGeometry(s.get());
        }
        cluster.clusterPolygons(c.weightMode, c.clusterCount);
        EXPECT_EQ(c.expected, clustersOf(cluster)) << c.name;
    }
}

TEST(BuildingHierarchicalClusterTest, SourceWithoutInteriorPointKeepsOtherNodeNumbers)
{
    // Source 1 is a line: it adds no node, yet sources 2 and 3 keep their
    // indices, and it still becomes a cluster of its own. Sources no tree
    // edge holds follow the clusters in ascending order.
    OwnedPolygon a = square(0, 0, 10);
    OwnedGeometry line(Geometries::GeometryFactory::createLineString());
    OwnedPolygon c = square(30, 0, 10);
    OwnedPolygon d = square(15, 30, 10);
    for (int count : {1, 2}) {
        BuildingHierarchicalCluster cluster;
        cluster.addGeometry(a.get());
        cluster.addGeometry(line.get());
        cluster.addGeometry(c.get());
        cluster.addGeometry(d.get());
        cluster.clusterPolygons(BuildingHierarchicalCluster::kWeightLength, count);
        const Clusters expected = count == 1 ? Clusters{{0, 2, 3}, {1}} : Clusters{{0, 2}, {1}, {3}};
        EXPECT_EQ(expected, clustersOf(cluster)) << "count " << count;
        const Algorithm::DelaunayTopology* tin = cluster.getDelaunayTopology();
        ASSERT_EQ(3u, tin->getTriTopoNodeSize());
        EXPECT_EQ(0, tin->getTriTopoNode(0)->getID());
        EXPECT_EQ(2, tin->getTriTopoNode(1)->getID());
        EXPECT_EQ(3, tin->getTriTopoNode(2)->getID());
    }
}

TEST(BuildingHierarchicalClusterTest, CaliperSeparationWeighsTheEdgeOfTwoNeighbours)
{
    // Rectangles 0 and 1 side by side, 2 further off so that the
    // triangulation has edges.
    OwnedPolygon left = makePolygon({{0, 0}, {10, 0}, {10, 20}, {0, 20}});
    OwnedPolygon right = makePolygon({{13, 0}, {23, 0}, {23, 20}, {13, 20}});
    OwnedPolygon far = square(5, 60, 10);
    BuildingHierarchicalCluster cluster;
    cluster.addGeometry(left.get());
    cluster.addGeometry(right.get());
    cluster.addGeometry(far.get());
    cluster.clusterPolygons(BuildingHierarchicalCluster::kWeightConvexSeparation, 1);
    const Algorithm::DelaunayTopology* tin = cluster.getDelaunayTopology();
    bool found = false;
    for (std::size_t e = 0; e < tin->getTriTopoArcSize(); ++e) {
        const Algorithm::TriTopoArc* arc = tin->getTriTopoArc(e);
        const std::set<int> ends = {arc->getStartNode()->getID(), arc->getEndNode()->getID()};
        if (ends != std::set<int>{0, 1})
            continue;
        found = true;
        const double w = arc->getAttribute();
        EXPECT_TRUE(w == CartoKernel::cacCaliperSeparation(left.get(), right.get()) ||
                    w == CartoKernel::cacCaliperSeparation(right.get(), left.get()))
            << w;
    }
    EXPECT_TRUE(found);
}

// The spanning tree as first described: the sorted edge list is rescanned
// for the first edge with exactly one node in the tree, until none is left.
// The edges come in the order they joined the tree.
std::vector<const Algorithm::TriTopoArc*> rescannedTree(const Algorithm::DelaunayTopology& tin)
{
    std::vector<const Algorithm::TriTopoArc*> sorted(tin.getTriTopoArcs().begin(), tin.getTriTopoArcs().end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Algorithm::TriTopoArc* a, const Algorithm::TriTopoArc* b) {
        return a->getAttribute() < b->getAttribute();
    });
    std::vector<const Algorithm::TriTopoArc*> tree;
    std::set<const Algorithm::TriTopoNode*> nodes;
    if (sorted.empty())
        return tree;
    tree.push_back(sorted[0]);
    nodes.insert(sorted[0]->getStartNode());
    nodes.insert(sorted[0]->getEndNode());
    sorted.erase(sorted.begin());
    for (;;) {
        auto next = std::find_if(sorted.begin(), sorted.end(), [&nodes](const Algorithm::TriTopoArc* a) {
            return (nodes.count(a->getStartNode()) != 0) != (nodes.count(a->getEndNode()) != 0);
        });
        if (next == sorted.end())
            break;
        tree.push_back(*next);
        nodes.insert((*next)->getStartNode());
        nodes.insert((*next)->getEndNode());
        sorted.erase(next);
    }
    return tree;
}

// The clusters of the rescanned tree cut into the count: its edges sorted
// by weight (ties in the order they joined the tree), the heaviest count-1
// dropped; each cluster placed by its first kept edge, singles after.
Clusters rescannedClusters(const Algorithm::DelaunayTopology& tin, std::size_t sources, std::size_t count)
{
    std::vector<const Algorithm::TriTopoArc*> kept = rescannedTree(tin);
    std::stable_sort(kept.begin(), kept.end(), [](const Algorithm::TriTopoArc* a, const Algorithm::TriTopoArc* b) {
        return a->getAttribute() < b->getAttribute();
    });
    kept.resize(kept.size() - std::min(kept.size(), count - 1));
    std::vector<int> label(sources, -1);
    int labels = 0;
    for (const Algorithm::TriTopoArc* arc : kept) {
        const int a = label[arc->getStartNode()->getID()];
        const int b = label[arc->getEndNode()->getID()];
        const int joined = a < 0 && b < 0 ? labels++ : (a < 0 ? b : (b < 0 ? a : std::min(a, b)));
        for (int& l : label)
            if (l >= 0 && (l == a || l == b))
                l = joined;
        label[arc->getStartNode()->getID()] = joined;
        label[arc->getEndNode()->getID()] = joined;
    }
    Clusters byLabel(labels);
    Clusters singles;
    for (std::size_t s = 0; s < sources; ++s) {
        if (label[s] < 0)
            singles.push_back({s});
        else
            byLabel[label[s]].push_back(s);
    }
    Clusters out;
    for (const auto& c : byLabel)
        if (!c.empty())
            out.push_back(c);
    out.insert(out.end(), singles.begin(), singles.end());
    return out;
}

TEST(BuildingHierarchicalClusterTest, SpanningTreeMatchesTheRescanningConstruction)
{
    // Jittered grid with repeated lengths (ties) on the exact grid rows.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    for (int mode : {BuildingHierarchicalCluster::kWeightLength, BuildingHierarchicalCluster::kWeightBridgeWidth}) {
        BuildingHierarchicalCluster cluster;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 7; ++col) {
                const double dx = row % 2 == 0 ? 0.0 : jitter(random);
                const double dy = row % 2 == 0 ? 0.0 : jitter(random);
                OwnedPolygon s = square(col * 20.0 + dx, row * 20.0 + dy, 8);
                cluster.addGeometry(s.get());
            }
        }
        cluster.clusterPolygons(mode, 1);
        const Algorithm::DelaunayTopology& tin = *cluster.getDelaunayTopology();
        std::set<const Algorithm::TriTopoArc*> typed;
        for (std::size_t e = 0; e < tin.getTriTopoArcSize(); ++e)
            if (tin.getTriTopoArc(e)->getType() == 1)
                typed.insert(tin.getTriTopoArc(e));
        const std::vector<const Algorithm::TriTopoArc*> rescanned = rescannedTree(tin);
        EXPECT_EQ(48u, typed.size()) << "mode " << mode;
        EXPECT_TRUE(typed == std::set<const Algorithm::TriTopoArc*>(rescanned.begin(), rescanned.end()))
            << "mode " << mode;
        EXPECT_EQ(1u, clustersOf(cluster).size()) << "mode " << mode;
    }
}

TEST(BuildingHierarchicalClusterTest, CutTreeMatchesTheRescanningConstruction)
{
    // Most of the grid exact, the rest jittered: many edges of one length, so which
    // of them are cut and the order of the clusters rest on the tie order.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    std::vector<OwnedGeometry> buildings;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            const bool exact = row < 4 || col % 3 == 0;
            const double dx = exact ? 0.0 : jitter(random);
            const double dy = exact ? 0.0 : jitter(random);
            buildings.emplace_back(square(col * 20.0 + dx, row * 20.0 + dy, 8).release());
        }
    }
    for (int count : {2, 5, 17, 40}) {
        BuildingHierarchicalCluster cluster;
        addAll(cluster, buildings);
        cluster.clusterPolygons(BuildingHierarchicalCluster::kWeightLength, count);
        EXPECT_EQ(rescannedClusters(*cluster.getDelaunayTopology(), buildings.size(), count), clustersOf(cluster))
            << "count " << count;
    }
}

} // namespace
