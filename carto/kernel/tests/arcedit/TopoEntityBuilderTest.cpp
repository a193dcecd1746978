// The entity builder: a polygon or a line rebuilt from a set topology (left
// as it was), from lines (built into a topology of its own) and from arcs
// (cloned); no input, rebuilding and reset. Releases are checked by the
// sanitizer build.

#include <CartoKernel/arcedit/TopoEntityBuilder.h>

#include "arcedit/ArcEditTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::CartoKernel::TopoEntityBuilder;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryType;
using Vel::GeosBridge::GeometryAlgo;

// Two unit squares side by side: the shared side and each square's outline
// are one arc each, 7 long together; 2 faces.
TopologyPtr twoSquares()
{
    return buildTopology({{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1, 0},
                          {{{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}}, 2, 0}},
                         kStepsWithFaces);
}

// A "#": four lines of length 3 crossing at the corners of [1,2]².
std::vector<LinePtr> hashLines()
{
    std::vector<LinePtr> lines;
    lines.emplace_back(makeLine({{0, 1}, {3, 1}}));
    lines.emplace_back(makeLine({{0, 2}, {3, 2}}));
    lines.emplace_back(makeLine({{1, 0}, {1, 3}}));
    lines.emplace_back(makeLine({{2, 0}, {2, 3}}));
    return lines;
}

bool isPolygonal(const Geometry* g)
{
    return g != nullptr && (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon ||
                            g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon);
}

bool isLinear(const Geometry* g)
{
    return g != nullptr && (g->getGeometryType() == Vel::Geometries::GeometryType_LineString ||
                            g->getGeometryType() == Vel::Geometries::GeometryType_MultiLineString);
}

struct TopologyShape {
    std::size_t arcs;
    std::size_t faces;
};

TopologyShape shapeOf(Topology& topology)
{
    return {topology.getTopoArcsSize(), topology.getNetPolygonsSize()};
}

TEST(TopoEntityBuilderTest, ReadsASetTopologyAndLeavesIt)
{
    TopologyPtr topology = twoSquares();
    const TopologyShape before = shapeOf(*topology);
    ASSERT_EQ(before.faces, 2u);

    TopoEntityBuilder builder;
    builder.setTopology(topology.get());
    // A set topology takes precedence over lines.
    const std::vector<LinePtr> lines = hashLines();
    builder.addLineString(lines[0].get());

    builder.setPolygonEntity(true);
    ASSERT_TRUE(builder.buildEntity());
    EXPECT_TRUE(isPolygonal(builder.getRestructEntity()));
    EXPECT_NEAR(GeometryAlgo::getArea(builder.getRestructEntity()), 2.0, 1e-12);

    // A second build releases the first entity and reads the same topology.
    builder.setPolygonEntity(false);
    ASSERT_TRUE(builder.buildEntity());
    EXPECT_TRUE(isLinear(builder.getRestructEntity()));
    EXPECT_NEAR(GeometryAlgo::getLength(builder.getRestructEntity()), 7.0, 1e-12);

    EXPECT_EQ(shapeOf(*topology).arcs, before.arcs);
    EXPECT_EQ(shapeOf(*topology).faces, before.faces);
    expectLinked(*topology);
}

// Lines alone are built into a topology of their own: crossings noded, and
// faces only for a polygon.
TEST(TopoEntityBuilderTest, BuildsLinesIntoItsOwnTopology)
{
    const std::vector<LinePtr> lines = hashLines();
    TopoEntityBuilder::LineStringList list;
    list.push_back(nullptr);
    for (const LinePtr& line : lines)
        list.push_back(line.get());

    TopoEntityBuilder* builder = TopoEntityBuilder::create();
    builder->setLineStrings(list);
    builder->setPolygonEntity(true);
    ASSERT_TRUE(builder->buildEntity());
    EXPECT_EQ(builder->getRestructEntity()->getGeometryType(), Vel::Geometries::GeometryType_Polygon);
    EXPECT_NEAR(GeometryAlgo::getArea(builder->getRestructEntity()), 1.0, 1e-12);

    builder->setPolygonEntity(false);
    ASSERT_TRUE(builder->buildEntity());
    EXPECT_TRUE(isLinear(builder->getRestructEntity()));
    EXPECT_NEAR(GeometryAlgo::getLength(builder->getRestructEntity()), 12.0, 1e-12);

    // Lines that close no ring give no polygon.
    builder->setLineStrings(TopoEntityBuilder::LineStringList());
    builder->addLineString(lines[0].get());
    builder->addLineString(nullptr);
    builder->setPolygonEntity(true);
    EXPECT_FALSE(builder->buildEntity());
    EXPECT_EQ(builder->getRestructEntity(), nullptr);
    TopoEntityBuilder::destroy(builder);
    EXPECT_EQ(builder, nullptr);
}

// Arcs alone are cloned into a topology; the topology they came from keeps
// them, linked as before.
TEST(TopoEntityBuilderTest, ClonesArcsIntoItsOwnTopology)
{
    TopologyPtr topology = twoSquares();
    const TopologyShape before = shapeOf(*topology);

    TopoEntityBuilder builder;
    TopoEntityBuilder::TopoArcList arcs;
    arcs.push_back(nullptr);
    for (TopoArc* arc : topology->getTopoArcs())
        arcs.push_back(arc);
    builder.setTopoArcs(arcs);
    builder.setPolygonEntity(true);
    ASSERT_TRUE(builder.buildEntity());
    EXPECT_NEAR(GeometryAlgo::getArea(builder.getRestructEntity()), 2.0, 1e-12);

    // The arcs of the first square only: joined into a line.
    builder.setTopoArcs(TopoEntityBuilder::TopoArcList());
    double length = 0.0;
    for (TopoArc* arc : arcsOf(*topology, 0, 1)) {
        builder.addTopoArc(arc);
        length += arc->getLineString()->getLength();
    }
    builder.addTopoArc(nullptr);
    builder.setPolygonEntity(false);
    ASSERT_TRUE(builder.buildEntity());
    EXPECT_TRUE(isLinear(builder.getRestructEntity()));
    EXPECT_NEAR(GeometryAlgo::getLength(builder.getRestructEntity()), length, 1e-12);
    EXPECT_GE(length, 3.0);

    EXPECT_EQ(shapeOf(*topology).arcs, before.arcs);
    EXPECT_EQ(shapeOf(*topology).faces, before.faces);
    expectLinked(*topology);
}

TEST(TopoEntityBuilderTest, NoInputAndResetLeaveNoEntity)
{
    TopoEntityBuilder builder;
    builder.setPolygonEntity(true);
    EXPECT_FALSE(builder.buildEntity());
    EXPECT_EQ(builder.getRestructEntity(), nullptr);

    TopologyPtr topology = twoSquares();
    builder.setTopology(topology.get());
    ASSERT_TRUE(builder.buildEntity());
    builder.reset();
    EXPECT_EQ(builder.getRestructEntity(), nullptr);
    EXPECT_EQ(builder.getTopology(), nullptr);
    EXPECT_TRUE(builder.getPolygonEntity());
    // The inputs went with the reset.
    EXPECT_FALSE(builder.buildEntity());
    expectLinked(*topology);
}

} // namespace
