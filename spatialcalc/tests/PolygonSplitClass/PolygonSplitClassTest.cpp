#include <SpatialCalc/PolygonSplitClass.h>

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Algorithm::Topology;
using SpatialCalc::PolygonSplitClass;
typedef SpatialCalc::GeoSpatialCaculation G;

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyRelease> OwnedTopology;

// Centre lines noded where they meet.
OwnedTopology centreLines(std::initializer_list<Coordinates> lines)
{
    OwnedTopology topology(Topology::createTopology());
    int id = 0;
    for (const Coordinates& xy : lines) {
        Owned<Geometries::LineString> l = line(xy);
        topology->addGeometry(l.get(), id++, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

Owned<Geometries::Polygon> polygon(Coordinates xy)
{
    return Owned<Geometries::Polygon>(
        GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points(xy)), true));
}

// A plus: centre square [-h, h] x [-v, v], arms to +-10; the north and south
// arms are 2h wide, the west and east arms 2v.
Owned<Geometries::Polygon> plus(double h, double v)
{
    return polygon({{-h, -10}, {h, -10}, {h, -v}, {10, -v}, {10, v}, {h, v}, {h, 10}, {-h, 10}, {-h, v}, {-10, v},
                    {-10, -v}, {-h, -v}, {-h, -10}});
}

// The split lines as sorted lists of rounded end points, for comparison.
std::vector<std::string> describe(const PolygonSplitClass& split)
{
    std::vector<std::string> out;
    for (const Geometries::Geometry* g : split.getSplitLines()) {
        const auto& p = static_cast<const Geometries::LineString*>(g)->getPoints();
        std::vector<std::string> ends;
        for (const Point& q : {p.front(), p.back()})
            ends.push_back("(" + std::to_string(static_cast<int>(std::lround(q.getX() * 10))) + ","
                           + std::to_string(static_cast<int>(std::lround(q.getY() * 10))) + ")");
        std::sort(ends.begin(), ends.end());
        out.push_back(ends[0] + ends[1]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void expectCoveredBy(const PolygonSplitClass& split, const Geometries::Polygon* poly)
{
    for (const Geometries::Geometry* g : split.getSplitLines())
        EXPECT_TRUE(G::IsLineInPolygon(static_cast<const Geometries::LineString*>(g), poly));
}

TEST(PolygonSplitClassTest, JunctionsGetLinesAcrossTheSideBranches)
{
    struct Case {
        const char* name;
        Owned<Geometries::Polygon> poly;
        OwnedTopology topology;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    // T: a bar along x with a stem up; the straight bar stays whole and the
    // stem is cut at the bar's top edge.
    cases.push_back({"T",
                     polygon({{-10, -1}, {10, -1}, {10, 1}, {1, 1}, {1, 10}, {-1, 10}, {-1, 1}, {-10, 1}, {-10, -1}}),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 10}}}),
                     {"(-10,10)(10,10)"}});
    // A small hole across the straight cut: the line from the left corner is
    // cut back where it reaches the hole, to the hole vertex nearest the
    // middle of the part before the hole.
    Owned<Geometries::Polygon> holed =
        polygon({{-10, -1}, {10, -1}, {10, 1}, {1, 1}, {1, 10}, {-1, 10}, {-1, 1}, {-10, 1}, {-10, -1}});
    holed->addInteriorRing(
        GeometryFactory::createLinearRing(points({{0.3, 0.9}, {0.6, 0.9}, {0.6, 1.3}, {0.3, 1.3}, {0.3, 0.9}})), true);
    cases.push_back({"T with a hole across the cut", std::move(holed),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 10}}}), {"(-10,10)(3,9)"}});
    // The node lies ten times nearer the bottom edge than the corners.
    cases.push_back({"T near an edge",
                     polygon({{-10, -0.1}, {10, -0.1}, {10, 1}, {1, 1}, {1, 10}, {-1, 10}, {-1, 1}, {-10, 1},
                              {-10, -0.1}}),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 10}}}), {}});
    // Equal widths: means and ratios tie, corridor west-east stays whole and
    // the north and south arms are cut.
    cases.push_back({"plus of equal widths", plus(1, 1), centreLines({{{-10, 0}, {10, 0}}, {{0, -10}, {0, 10}}}),
                     {"(-10,-10)(10,-10)", "(-10,10)(10,10)"}});
    // North and south arms half as wide again: corridor north-south stays.
    cases.push_back({"plus with wider north-south arms", plus(1.5, 1),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, -10}, {0, 10}}}),
                     {"(-15,-10)(-15,10)", "(15,-10)(15,10)"}});
    // A short spur reaching the boundary is dropped; two branches remain.
    cases.push_back({"spur", polygon({{-10, -1}, {10, -1}, {10, 1}, {-10, 1}, {-10, -1}}),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, -0.9}}}), {}});
    // The same spur on a T: it is dropped and the T keeps its one line.
    cases.push_back({"T with a spur",
                     polygon({{-10, -1}, {10, -1}, {10, 1}, {1, 1}, {1, 10}, {-1, 10}, {-1, 1}, {-10, 1}, {-10, -1}}),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 10}}, {{0, 0}, {0, -0.9}}}),
                     {"(-10,10)(10,10)"}});
    // The junction lies outside the polygon.
    cases.push_back({"junction outside", polygon({{-10, -1}, {10, -1}, {10, 1}, {-10, 1}, {-10, -1}}),
                     centreLines({{{-10, 0}, {30, 0}}, {{20, 0}, {20, 5}}}), {}});
    // No junction at all.
    cases.push_back({"no junction", polygon({{-10, -1}, {10, -1}, {10, 1}, {-10, 1}, {-10, -1}}),
                     centreLines({{{-10, 0}, {10, 0}}}), {}});
    // The junction lies on the boundary.
    cases.push_back({"junction on the boundary", polygon({{-10, 0}, {10, 0}, {10, 5}, {-10, 5}, {-10, 0}}),
                     centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 4}}}), {}});

    for (Case& c : cases) {
        PolygonSplitClass split;
        split.setSourcePolygon(c.poly.get());
        split.setCenterLineTopo(c.topology.get());
        EXPECT_EQ(!c.lines.empty(), split.calcAllSplitLines()) << c.name;
        EXPECT_EQ(c.lines, describe(split)) << c.name;
        expectCoveredBy(split, c.poly.get());
    }
}

TEST(PolygonSplitClassTest, SecondRunAppendsUntilReset)
{
    Owned<Geometries::Polygon> t =
        polygon({{-10, -1}, {10, -1}, {10, 1}, {1, 1}, {1, 10}, {-1, 10}, {-1, 1}, {-10, 1}, {-10, -1}});
    OwnedTopology topology = centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 10}}});
    PolygonSplitClass* split = PolygonSplitClass::createPolygonSplitClass();
    split->setSourcePolygon(t.get());
    split->setCenterLineTopo(topology.get());
    ASSERT_TRUE(split->calcAllSplitLines());
    ASSERT_TRUE(split->calcAllSplitLines());
    EXPECT_EQ(2u, split->getSplitLines().size());

    // A copy owns clones of the lines and shares the caller's topology.
    PolygonSplitClass copy(*split);
    EXPECT_EQ(2u, copy.getSplitLines().size());
    EXPECT_NE(split->getSplitLines()[0], copy.getSplitLines()[0]);
    EXPECT_EQ(topology.get(), copy.getCenterLineTopo());

    split->reset();
    EXPECT_TRUE(split->getSplitLines().empty());
    EXPECT_FALSE(split->calcAllSplitLines()) << "reset forgets the polygon";
    split->setSourcePolygon(t.get());
    EXPECT_TRUE(split->calcAllSplitLines());
    EXPECT_EQ(1u, split->getSplitLines().size());
    PolygonSplitClass::destroyPolygonSplitClass(split);
    EXPECT_EQ(nullptr, split);
    PolygonSplitClass::destroyPolygonSplitClass(split);

    // The copy still holds its own lines after the source is gone.
    copy = copy;
    EXPECT_EQ(2u, copy.getSplitLines().size());
}

TEST(PolygonSplitClassTest, OwnTopologyIsReleasedCallersIsNot)
{
    // The object's default topology is released when a caller's replaces it
    // and at destruction (the sanitizer build reports a leak otherwise);
    // the caller's topology stays usable afterwards.
    OwnedTopology topology = centreLines({{{-10, 0}, {10, 0}}, {{0, 0}, {0, 10}}});
    {
        PolygonSplitClass split;
        ASSERT_NE(nullptr, split.getCenterLineTopo());
        PolygonSplitClass copyOfDefault(split);
        EXPECT_NE(split.getCenterLineTopo(), copyOfDefault.getCenterLineTopo());
        split.setCenterLineTopo(topology.get());
        EXPECT_EQ(topology.get(), split.getCenterLineTopo());
        copyOfDefault = split;
        EXPECT_EQ(topology.get(), copyOfDefault.getCenterLineTopo());
    }
    EXPECT_EQ(4u, topology->searchTopoNodes(Geometries::Envelope(-20, -20, 20, 20)).size());
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
