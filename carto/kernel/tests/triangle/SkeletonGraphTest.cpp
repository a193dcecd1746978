// The skeleton graph joins lines at their ends exactly as a topology given
// the same lines links them (nodes, spokes and arcs in the same order), and
// declines the lines the topology would clean or reshape.

#include "triangle/SkeletonGraph.h"

#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::SkeletonGraph;
using RepairTest::wkt;

struct TopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

void expectSameGraph(const SkeletonGraph& joined, const SkeletonGraph& read)
{
    ASSERT_EQ(joined.nodes().size(), read.nodes().size());
    ASSERT_EQ(joined.arcs().size(), read.arcs().size());
    for (std::size_t i = 0; i < joined.nodes().size(); ++i) {
        const SkeletonGraph::Node& a = joined.nodes()[i];
        const SkeletonGraph::Node& b = read.nodes()[i];
        SCOPED_TRACE("node " + std::to_string(i));
        EXPECT_TRUE(*a.point == *b.point);
        EXPECT_EQ(a.spokeCount, b.spokeCount);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(a.spokes[k], b.spokes[k]);
    }
    for (std::size_t i = 0; i < joined.arcs().size(); ++i) {
        const SkeletonGraph::Arc& a = joined.arcs()[i];
        const SkeletonGraph::Arc& b = read.arcs()[i];
        SCOPED_TRACE("arc " + std::to_string(i));
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.end, b.end);
        ASSERT_EQ(a.line->getPointsCount(), b.line->getPointsCount());
        for (std::uint64_t k = 0; k < a.line->getPointsCount(); ++k)
            EXPECT_TRUE(a.line->getPoint(k) == b.line->getPoint(k));
    }
}

TEST(SkeletonGraphTest, JoinsLinesAsATopologyLinksThem)
{
    const char* const cases[] = {
        // One junction, lines running in and out of it.
        "MULTILINESTRING ((0 0, 1 1, 2 2), (2 2, 3 2, 4 2), (5 5, 2 3, 2 2))",
        // Two junctions, a leaf shared by nothing, a line apart.
        "MULTILINESTRING ((0 0, 1 0, 2 0), (2 0, 2 1, 2 2), (2 0, 3 0, 4 0), (4 0, 5 1), (4 0, 5 -1), (9 9, 10 10))",
        // Four lines at one node: four spokes, three kept.
        "MULTILINESTRING ((0 0, 1 0), (0 0, 0 1), (0 0, -1 0), (0 0, 0 -1))",
        // A closed line: one node with one spoke; a two-vertex line.
        "MULTILINESTRING ((0 0, 4 0, 4 4, 0 4, 0 0), (7 0, 8 0))",
        // -0 and 0 are one coordinate.
        "MULTILINESTRING ((-0 0, 1 0, 2 0), (0 -0, 0 1, 0 2), (0 0, -1 -1, -2 -2))",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        RepairTest::GeometryPtr skeleton = wkt(text);
        ASSERT_TRUE(skeleton);
        SkeletonGraph joined;
        ASSERT_TRUE(joined.joinLines(skeleton.get()));
        std::unique_ptr<Algorithm::Topology, TopologyRelease> topology(Algorithm::Topology::createTopology());
        topology->addGeometry(skeleton.get(), -1, -1, 0, -1);
        SkeletonGraph read;
        read.readTopology(*topology);
        expectSameGraph(joined, read);
    }
}

TEST(SkeletonGraphTest, DeclinesLinesATopologyWouldChange)
{
    const char* const cases[] = {
        // A repeated vertex, inside a line and at its end.
        "MULTILINESTRING ((0 0, 1 0, 1 0, 2 0), (2 0, 3 1))",
        "MULTILINESTRING ((0 0, 1 0), (1 0, 2 0, 2 0))",
        // A two-vertex line of one point.
        "MULTILINESTRING ((3 3, 3 3))",
        // A spike: closed in three vertices.
        "MULTILINESTRING ((0 0, 1 1, 0 0))",
        // Not a multi-line.
        "LINESTRING (0 0, 1 1, 2 2)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        RepairTest::GeometryPtr skeleton = wkt(text);
        ASSERT_TRUE(skeleton);
        SkeletonGraph joined;
        EXPECT_FALSE(joined.joinLines(skeleton.get()));
    }
}

} // namespace
