// The records of the topology's incremental edits and of the point cutter:
// each edit leaves the topology a fresh build of the same lines gives, and
// its record names every arc and face it took out or made.

#include <RefineKernel/PointCut/PointCutTopoArc.h>

#include "EditTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using TestSupport::XY;

typedef std::vector<XY> Path;

// No joins at pseudo nodes: the arcs stay as the lines and their crossings
// make them, in the edited topology and in the fresh build alike.
constexpr std::uint16_t kFreshBuildSteps = Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces;

LineString* lineOf(const Path& path)
{
    Geometries::GeoVectorT<Point> points;
    for (const XY& xy : path)
        points.push_back(Point(xy.first, xy.second));
    return GeometryFactory::createLineString(points);
}

Path pathOf(const TopoArc* arc)
{
    Path path;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        path.push_back(XY(arc->getPoint(i).getX(), arc->getPoint(i).getY()));
    return path;
}

std::unique_ptr<Topology> buildLines(const std::vector<Path>& paths)
{
    std::unique_ptr<Topology> topology(new Topology());
    int id = 0;
    for (const Path& path : paths)
        topology->addLineString(lineOf(path), true, ++id, 0, 0, -1);
    topology->dealNodeArcTopology(kFreshBuildSteps);
    return topology;
}

// The lines of a square grid of n by n cells of side 10, one a row and a
// column, from (0, 0).
std::vector<Path> gridLines(int n)
{
    std::vector<Path> paths;
    const double end = 10.0 * n;
    for (int i = 0; i <= n; ++i) {
        paths.push_back({{0, 10.0 * i}, {end, 10.0 * i}});
        paths.push_back({{10.0 * i, 0}, {10.0 * i, end}});
    }
    return paths;
}

TopoArc* arcBetween(Topology& topology, const XY& a, const XY& b)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        const Path path = pathOf(arc);
        if ((path.front() == a && path.back() == b) || (path.front() == b && path.back() == a))
            return arc;
    }
    return nullptr;
}

// The topology as geometry alone, independent of entity identity, list
// order and arc direction: every arc's vertices (from the smaller end),
// every face as its sorted arcs, and the numbers of nodes and islands.
struct Shape {
    std::vector<Path> arcs;
    std::vector<std::vector<Path> > faces;
    std::size_t nodes = 0;
    std::size_t islands = 0;
    bool operator==(const Shape& o) const
    {
        return arcs == o.arcs && faces == o.faces && nodes == o.nodes && islands == o.islands;
    }
};

Path undirected(const TopoArc* arc)
{
    Path path = pathOf(arc);
    Path reversed(path.rbegin(), path.rend());
    return std::min(path, reversed);
}

Shape shapeOf(Topology& topology)
{
    Shape shape;
    for (const TopoArc* arc : topology.getTopoArcs())
        shape.arcs.push_back(undirected(arc));
    std::sort(shape.arcs.begin(), shape.arcs.end());
    for (const NetPolygon* face : topology.getNetPolygons()) {
        std::vector<Path> ring;
        for (const TopoArc* arc : face->getTopoArcs())
            ring.push_back(undirected(arc));
        std::sort(ring.begin(), ring.end());
        shape.faces.push_back(ring);
    }
    std::sort(shape.faces.begin(), shape.faces.end());
    shape.nodes = topology.getTopoNodesSize();
    shape.islands = topology.getIslandPolygonsSize();
    return shape;
}

// The lines of the held arcs with the arc from a to b replaced by the paths.
std::function<void(std::vector<Path>&)> replacing(const XY& a, const XY& b, std::vector<Path> by)
{
    return [a, b, by](std::vector<Path>& lines) {
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const Path& p) {
            return (p.front() == a && p.back() == b) || (p.front() == b && p.back() == a);
        });
        ASSERT_NE(at, lines.end());
        lines.erase(at);
        lines.insert(lines.end(), by.begin(), by.end());
    };
}

std::function<void(std::vector<Path>&)> adding(const Path& path)
{
    return [path](std::vector<Path>& lines) { lines.push_back(path); };
}

struct Edit {
    Topology& topology;
    PointCutTopoArc& cutter;

    TopoUpdateInfo insert(const Path& path)
    {
        return topology.updateInsertArc(TopoArc::createArc(lineOf(path), true), false);
    }
    TopoUpdateInfo modify(const XY& a, const XY& b, const Path& path)
    {
        TopoArc* arc = arcBetween(topology, a, b);
        EXPECT_NE(nullptr, arc);
        return topology.updateModifyArc(arc, lineOf(path), true, false);
    }
    TopoUpdateInfo remove(const XY& a, const XY& b)
    {
        TopoArc* arc = arcBetween(topology, a, b);
        EXPECT_NE(nullptr, arc);
        return topology.updateRemoveArc(arc, false);
    }
    TopoUpdateInfo cut(const XY& at)
    {
        Point p(at.first, at.second);
        cutter.addPoint(&p, false);
        cutter.dealPtCut();
        TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        return info;
    }
};

struct RecordCase {
    const char* name;
    // Run and completed before the edit that is checked, if given.
    std::function<TopoUpdateInfo(Edit&)> before;
    std::function<void(std::vector<Path>&)> freshBefore;
    std::function<TopoUpdateInfo(Edit&)> edit;
    // The lines of the fresh build, from the lines of the arcs held before.
    std::function<void(std::vector<Path>&)> fresh;
    bool cutInPlace;
};

// Every edit on a grid of 2 by 2 cells (12 arcs: an edit that comes out
// as three new arcs or more rebuilds every face) and of 5 by 5 (60 arcs:
// the faces round the new arcs are repaired).
TEST(UpdateRecordTest, EditsMatchAFreshBuildAndTheirRecordsAccountForEveryChange)
{
    const std::vector<RecordCase> cases = {
        {"an arc crossing one arc", nullptr, nullptr, [](Edit& e) { return e.insert({{5, 5}, {15, 5}}); },
         adding({{5, 5}, {15, 5}}), true},
        {"an arc crossing two arcs", nullptr, nullptr, [](Edit& e) { return e.insert({{5, 5}, {25, 6}}); },
         adding({{5, 5}, {25, 6}}), true},
        {"an arc through a node", nullptr, nullptr, [](Edit& e) { return e.insert({{5, 5}, {15, 15}}); },
         adding({{5, 5}, {15, 15}}), true},
        {"an arc from node to node", nullptr, nullptr, [](Edit& e) { return e.insert({{0, 0}, {10, 10}}); },
         adding({{0, 0}, {10, 10}}), true},
        {"an arc along a held arc", nullptr, nullptr, [](Edit& e) { return e.insert({{0, 0}, {10, 0}}); },
         [](std::vector<Path>&) {}, true},
        {"an arc modified to cross another", nullptr, nullptr,
         [](Edit& e) { return e.modify({0, 10}, {10, 10}, {{0, 10}, {12, 14}, {10, 10}}); },
         replacing({0, 10}, {10, 10}, {{{0, 10}, {12, 14}, {10, 10}}}), true},
        {"an arc between two faces removed", nullptr, nullptr, [](Edit& e) { return e.remove({10, 0}, {10, 10}); },
         replacing({10, 0}, {10, 10}, {}), true},
        {"a cut on an arc", nullptr, nullptr, [](Edit& e) { return e.cut({10, 5}); },
         replacing({10, 0}, {10, 10}, {{{10, 0}, {10, 5}}, {{10, 5}, {10, 10}}}), true},
        {"a cut on an arc through the general updates", nullptr, nullptr, [](Edit& e) { return e.cut({10, 5}); },
         replacing({10, 0}, {10, 10}, {{{10, 0}, {10, 5}}, {{10, 5}, {10, 10}}}), false},
        {"a cut at a node", nullptr, nullptr, [](Edit& e) { return e.cut({10, 10}); },
         [](std::vector<Path>&) {}, true},
        {"the second of two cuts in a row", [](Edit& e) { return e.cut({10, 5}); },
         replacing({10, 0}, {10, 10}, {{{10, 0}, {10, 5}}, {{10, 5}, {10, 10}}}),
         [](Edit& e) { return e.cut({5, 10}); },
         replacing({0, 10}, {10, 10}, {{{0, 10}, {5, 10}}, {{5, 10}, {10, 10}}}), true},
        {"the second of two cuts in a row through the general updates", [](Edit& e) { return e.cut({10, 5}); },
         replacing({10, 0}, {10, 10}, {{{10, 0}, {10, 5}}, {{10, 5}, {10, 10}}}),
         [](Edit& e) { return e.cut({5, 10}); },
         replacing({0, 10}, {10, 10}, {{{0, 10}, {5, 10}}, {{5, 10}, {10, 10}}}), false},
    };
    for (int n : {2, 5}) {
        for (const RecordCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", grid of " + std::to_string(n));
            std::unique_ptr<Topology> topology = buildLines(gridLines(n));
            PointCutTopoArc cutter;
            cutter.setTopology(topology.get());
            cutter.setCutInPlace(c.cutInPlace);
            Edit edit{*topology, cutter};
            std::vector<Path> lines;
            for (const TopoArc* arc : topology->getTopoArcs())
                lines.push_back(pathOf(arc));
            if (c.before) {
                TopoUpdateInfo first = c.before(edit);
                ASSERT_TRUE(TestSupport::completeEdit(*topology, first));
                c.freshBefore(lines);
            }
            const TestSupport::HeldEntities held = TestSupport::heldEntities(*topology);
            TopoUpdateInfo info = c.edit(edit);
            EXPECT_TRUE(TestSupport::completeAccountedEdit(*topology, info, held));
            c.fresh(lines);
            std::unique_ptr<Topology> fresh = buildLines(lines);
            EXPECT_TRUE(shapeOf(*topology) == shapeOf(*fresh));
        }
    }
}

TopoNode* nodeAt(Topology& topology, const XY& at)
{
    for (TopoNode* node : topology.getTopoNodes())
        if (node->getPoint() == Point(at.first, at.second))
            return node;
    return nullptr;
}

// Without the pseudo-node flag no edit joins the two arcs left at a node;
// with it (for contrast) they are joined and the node goes.
TEST(UpdateRecordTest, NoJoinAtATwoSpokeNodeWithoutThePseudoNodeFlag)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Topology>()> build;
        std::function<TopoUpdateInfo(Topology&, bool)> edit;
        XY node;
    };
    auto emptyTopology = [](bool built) {
        return [built] {
            std::unique_ptr<Topology> topology(new Topology());
            topology->setTopoBuilded(built);
            return topology;
        };
    };
    auto chain = [](Topology& topology, bool join) {
        Algorithm::AlgorithmVectorT<TopoArc*> arcs;
        arcs.push_back(TopoArc::createArc(lineOf({{0, 0}, {10, 0}}), true));
        arcs.push_back(TopoArc::createArc(lineOf({{10, 0}, {20, 5}}), true));
        return topology.updateInsertArc(arcs, join);
    };
    // A grid of 2 by 2 cells with a dangle off its right side.
    auto grid = [] {
        std::vector<Path> lines = gridLines(2);
        lines.push_back({{20, 5}, {30, 5}});
        return buildLines(lines);
    };
    const std::vector<Case> cases = {
        {"into an empty built topology", emptyTopology(true), chain, {10, 0}},
        {"into an empty topology", emptyTopology(false), chain, {10, 0}},
        {"an arc that prolongs a dangle", grid,
         [](Topology& t, bool join) {
             // Of the dangle's feature: joinable under the default link style.
             TopoArc* arc = TopoArc::createArc(lineOf({{30, 5}, {35, 8}}), true);
             arc->setProperty(arcBetween(t, {20, 5}, {30, 5}), true, true);
             return t.updateInsertArc(arc, join);
         },
         {30, 5}},
        {"the removal of a spoke of three", grid,
         [](Topology& t, bool join) { return t.updateRemoveArc(arcBetween(t, {10, 0}, {10, 10}), join); }, {10, 0}},
        {"a cut", grid,
         [](Topology& t, bool join) {
             PointCutTopoArc cutter;
             cutter.setTopology(&t);
             cutter.setDeletePsudoNode(join);
             Point p(5, 0);
             cutter.addPoint(&p, false);
             cutter.dealPtCut();
             TopoUpdateInfo info;
             cutter.getTopoUpdateInfo(info);
             return info;
         },
         {5, 0}},
    };
    for (const Case& c : cases) {
        for (bool join : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (join ? ", joining" : ""));
            std::unique_ptr<Topology> topology = c.build();
            const TestSupport::HeldEntities held = TestSupport::heldEntities(*topology);
            TopoUpdateInfo info = c.edit(*topology, join);
            EXPECT_TRUE(TestSupport::completeAccountedEdit(*topology, info, held));
            TopoNode* node = nodeAt(*topology, c.node);
            if (join) {
                EXPECT_EQ(nullptr, node);
            } else {
                ASSERT_NE(nullptr, node);
                EXPECT_EQ(2u, node->getArcSpokeSize());
            }
        }
    }
    // A modification that takes an arc off a node of three spokes leaves
    // two there, with the flag or without (it joins only at the new arcs).
    for (bool join : {false, true}) {
        std::unique_ptr<Topology> topology = grid();
        TopoUpdateInfo info = topology->updateModifyArc(arcBetween(*topology, {10, 0}, {10, 10}),
                                                        lineOf({{15, 5}, {10, 10}}), true, join);
        EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
        TopoNode* node = nodeAt(*topology, {10, 0});
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(2u, node->getArcSpokeSize());
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
