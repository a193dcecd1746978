// The faces an edit repairs round the arcs it touches against the faces a
// whole rebuild makes of the same arcs: two twins of one topology take the
// same edit, one repairing locally, the other rebuilding every face (an
// insertion or modification with rebuild ratio 0, any other edit followed
// by a build of all faces). Faces, islands, arc sides and the arcs the
// record lists must be the same, and the repaired twin must stay
// consistent.

#include <RefineKernel/PointCut/PointCutTopoArc.h>

#include "EditTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::Point;

typedef std::vector<std::pair<double, double> > LocalRepairPath;

// A ratio no batch reaches: the faces are always repaired round the arcs.
const double kLocalRepairAlways = 1e9;

Geometries::LineString* localRepairLine(const LocalRepairPath& path)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& xy : path)
        points.push_back(Point(xy.first, xy.second));
    return Geometries::GeometryFactory::createLineString(points);
}

// A grid of n by n cells of side 10 from (0, 0), one line a row and a
// column, and two square islands of side 1 in cell (1, 1), one on each side
// of its rising diagonal.
std::unique_ptr<Topology> localRepairFixture(int n)
{
    std::unique_ptr<Topology> topology(new Topology());
    int id = 0;
    auto add = [&](const LocalRepairPath& path) {
        topology->addLineString(localRepairLine(path), true, ++id, 0, 0, -1);
    };
    const double end = 10.0 * n;
    for (int i = 0; i <= n; ++i) {
        add({{0, 10.0 * i}, {end, 10.0 * i}});
        add({{10.0 * i, 0}, {10.0 * i, end}});
    }
    add({{12, 16}, {13, 16}, {13, 17}, {12, 17}, {12, 16}});
    add({{16, 12}, {17, 12}, {17, 13}, {16, 13}, {16, 12}});
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
    return topology;
}

TopoArc* localRepairArcBetween(Topology& topology, double x0, double y0, double x1, double y1)
{
    const Point a(x0, y0);
    const Point b(x1, y1);
    for (TopoArc* arc : topology.getTopoArcs())
        if ((arc->getStartPoint() == a && arc->getEndPoint() == b) ||
            (arc->getStartPoint() == b && arc->getEndPoint() == a))
            return arc;
    return nullptr;
}

// What one twin does: the edit takes the rebuild ratio (0 for the twin that
// rebuilds) and says whether the faces still need rebuilding after it.
struct LocalRepairEdit {
    const char* name;
    int gridSide;
    std::function<TopoUpdateInfo(Topology&, double ratio, bool& rebuildAfter)> edit;
};

TopoUpdateInfo localRepairInsert(Topology& topology, const std::vector<LocalRepairPath>& paths, double ratio)
{
    AlgorithmVectorT<TopoArc*> arcs;
    for (const LocalRepairPath& path : paths)
        arcs.push_back(TopoArc::createArc(localRepairLine(path), true));
    return topology.updateInsertArc(arcs, false, ratio);
}

// count points on the arcs, spread in turn over the arcs and along them.
TopoUpdateInfo localRepairCut(Topology& topology, std::size_t count, bool& rebuildAfter)
{
    rebuildAfter = true;
    std::vector<Point> points;
    const std::size_t arcs = topology.getTopoArcsSize();
    for (std::size_t k = 0; k < count; ++k) {
        const TopoArc* arc = topology.getTopoArc(k % arcs);
        const double t = (1.0 + static_cast<double>(k / arcs)) / (2.0 + static_cast<double>(count / arcs));
        const Point& a = arc->getStartPoint();
        const Point& b = arc->getPoint(1);
        points.emplace_back(a.getX() + t * (b.getX() - a.getX()), a.getY() + t * (b.getY() - a.getY()));
    }
    PointCutTopoArc cutter;
    cutter.setTopology(&topology);
    for (Point& point : points)
        cutter.addPoint(&point, false);
    cutter.dealPtCut();
    TopoUpdateInfo info;
    cutter.getTopoUpdateInfo(info);
    return info;
}

TEST(LocalRepairTest, RepairedFacesAreThoseOfAWholeRebuild)
{
    const std::vector<LocalRepairEdit> edits = {
        {"a dangle into a cell", 4,
         [](Topology& t, double ratio, bool&) { return localRepairInsert(t, {{{10, 10}, {14, 13}}}, ratio); }},
        {"a ring that closes a face inside a cell", 4,
         [](Topology& t, double ratio, bool&) {
             return localRepairInsert(t, {{{32, 32}, {38, 32}, {35, 38}, {32, 32}}}, ratio);
         }},
        {"a dangle closed into a face by a second arc", 4,
         [](Topology& t, double ratio, bool&) {
             TopoUpdateInfo first = localRepairInsert(t, {{{20, 20}, {25, 25}}}, ratio);
             t.updateArcPostProcess(first);
             return localRepairInsert(t, {{{25, 25}, {30, 20}}}, ratio);
         }},
        {"a diagonal that splits a face with an island on each side", 4,
         [](Topology& t, double ratio, bool&) { return localRepairInsert(t, {{{10, 10}, {20, 20}}}, ratio); }},
        {"an arc between two faces removed, merging them", 4,
         [](Topology& t, double, bool& rebuildAfter) {
             rebuildAfter = true;
             return t.updateRemoveArc(localRepairArcBetween(t, 10, 10, 20, 10), false);
         }},
        {"an arc moved across an island", 4,
         [](Topology& t, double ratio, bool&) {
             AlgorithmVectorT<TopoArc*> arcs;
             arcs.push_back(localRepairArcBetween(t, 10, 10, 20, 10));
             Geometries::GeoVectorT<Geometries::LineString*> lines;
             lines.push_back(localRepairLine({{10, 10}, {15, 18}, {20, 10}}));
             return t.updateModifyArc(arcs, lines, true, false, ratio);
         }},
        {"a split at 1 point", 4, [](Topology& t, double, bool& r) { return localRepairCut(t, 1, r); }},
        {"a split at 10 points", 4, [](Topology& t, double, bool& r) { return localRepairCut(t, 10, r); }},
        {"a split at 2,000 points", 10, [](Topology& t, double, bool& r) { return localRepairCut(t, 2000, r); }},
        {"a batch of short arcs across 30 % of the arcs", 10,
         [](Topology& t, double ratio, bool&) {
             std::vector<LocalRepairPath> paths;
             for (int row = 1; row < 10; ++row)
                 for (int column = 0; column < 10; column += 2)
                     paths.push_back({{10.0 * column + 5, 10.0 * row - 3}, {10.0 * column + 6, 10.0 * row + 3}});
             // The row lines' arcs are crossed too where the islands' cell
             // is, and one closed arc of them lies in a cell of its own.
             paths.push_back({{52, 52}, {58, 52}, {55, 58}, {52, 52}});
             return localRepairInsert(t, paths, ratio);
         }},
    };
    for (const LocalRepairEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::unique_ptr<Topology> repaired = localRepairFixture(edit.gridSide);
        std::unique_ptr<Topology> rebuilt = localRepairFixture(edit.gridSide);
        const AlgorithmVectorT<TopoArc*> heldRepaired = repaired->getTopoArcs();
        const AlgorithmVectorT<TopoArc*> heldRebuilt = rebuilt->getTopoArcs();
        bool unused = false;
        TopoUpdateInfo local = edit.edit(*repaired, kLocalRepairAlways, unused);
        bool rebuildAfter = false;
        TopoUpdateInfo whole = edit.edit(*rebuilt, 0.0, rebuildAfter);

        // The record's arcs: the lines made, and the lines of the arcs held
        // before that it took out.
        EXPECT_EQ(TestSupport::linesOf(*local.addedArcs), TestSupport::linesOf(*whole.addedArcs));
        EXPECT_EQ(TestSupport::linesAmong(*local.removedArcs, heldRepaired),
                  TestSupport::linesAmong(*whole.removedArcs, heldRebuilt));
        EXPECT_TRUE(TestSupport::completeEdit(*repaired, local));
        rebuilt->updateArcPostProcess(whole);
        if (rebuildAfter) {
            rebuilt->clearNodeArcPolygons(false, false, false);
            rebuilt->buildTopoPolygon();
        }
        const TestSupport::TopologyShape shape = TestSupport::shapeOf(*repaired);
        EXPECT_TRUE(shape == TestSupport::shapeOf(*rebuilt));
        // The cases do reach the faces: every arc has a face on a side.
        for (const auto& arc : shape.arcs)
            EXPECT_FALSE(arc.left.empty() && arc.right.empty());
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
