#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateJoin.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "topology/TopologyConsistency.h"
#include "topology/TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

namespace {

// Adds a k x k grid of unit squares of the given size as polygons, one
// feature each; with jitter every grid point moves by up to 0.2 of a side,
// the same for every square that shares it.
void addGridOfPolygons(Topology& topology, int k, double size, bool jitter)
{
    std::mt19937 random(7u + static_cast<unsigned>(k));
    std::uniform_real_distribution<double> shift(-0.2 * size, 0.2 * size);
    std::vector<Point> grid;
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j)
            grid.push_back(jitter ? Point(i * size + shift(random), j * size + shift(random))
                                  : Point(i * size, j * size));
    auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(i * (k + 1) + j)]; };
    int id = 0;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            GeoVectorT<Point> ring;
            for (const Point& p : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), at(i, j)})
                ring.push_back(Point(p.getX(), p.getY()));
            GeometryGuard square(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
            topology.addGeometry(square.geometry, id++, 1, 0, -1);
        }
    }
}

double faceArea(Topology& topology)
{
    double total = 0;
    for (NetPolygon* face : topology.getNetPolygons())
        total += std::fabs(face->getPolygon()->getAera());
    return total;
}

AlgorithmVectorT<TopoArc*> listOf(std::initializer_list<TopoArc*> arcs)
{
    AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    return list;
}

// A crop of a land-cover mosaic: 19 polygons on a 5 m raster grid that tile
// [28000, 28300] x [0, 200] without gaps or overlaps.
const std::vector<std::vector<XY> > kMosaic = {
    {{28000, 200}, {28005, 200}, {28005, 180}, {28000, 180}, {28000, 200}},
    {{28095, 200}, {28110, 200}, {28110, 195}, {28095, 195}, {28095, 200}},
    {{28230, 200}, {28300, 200}, {28300, 185}, {28295, 185}, {28295, 180}, {28260, 180}, {28260, 185}, {28245, 185}, {28245, 190}, {28235, 190}, {28235, 195}, {28230, 195}, {28230, 200}},
    {{28145, 200}, {28180, 200}, {28180, 185}, {28185, 185}, {28185, 150}, {28180, 150}, {28180, 145}, {28175, 145}, {28175, 140}, {28170, 140}, {28170, 145}, {28165, 145}, {28165, 155}, {28160, 155}, {28160, 170}, {28155, 170}, {28155, 180}, {28150, 180}, {28150, 195}, {28145, 195}, {28145, 200}},
    {{28180, 200}, {28215, 200}, {28215, 180}, {28220, 180}, {28220, 165}, {28225, 165}, {28225, 155}, {28230, 155}, {28230, 125}, {28225, 125}, {28225, 120}, {28205, 120}, {28205, 115}, {28200, 115}, {28200, 110}, {28195, 110}, {28195, 105}, {28190, 105}, {28190, 110}, {28185, 110}, {28185, 115}, {28180, 115}, {28180, 125}, {28175, 125}, {28175, 135}, {28170, 135}, {28170, 140}, {28175, 140}, {28175, 145}, {28180, 145}, {28180, 150}, {28185, 150}, {28185, 185}, {28180, 185}, {28180, 200}},
    {{28215, 200}, {28230, 200}, {28230, 195}, {28235, 195}, {28235, 190}, {28245, 190}, {28245, 185}, {28260, 185}, {28260, 180}, {28295, 180}, {28295, 185}, {28300, 185}, {28300, 130}, {28295, 130}, {28295, 125}, {28290, 125}, {28290, 110}, {28285, 110}, {28285, 100}, {28270, 100}, {28270, 95}, {28215, 95}, {28215, 100}, {28200, 100}, {28200, 105}, {28195, 105}, {28195, 110}, {28200, 110}, {28200, 115}, {28205, 115}, {28205, 120}, {28225, 120}, {28225, 125}, {28230, 125}, {28230, 155}, {28225, 155}, {28225, 165}, {28220, 165}, {28220, 180}, {28215, 180}, {28215, 200}},
    {{28295, 130}, {28300, 130}, {28300, 100}, {28285, 100}, {28285, 110}, {28290, 110}, {28290, 125}, {28295, 125}, {28295, 130}},
    {{28005, 200}, {28045, 200}, {28045, 185}, {28050, 185}, {28050, 165}, {28055, 165}, {28055, 150}, {28060, 150}, {28060, 125}, {28055, 125}, {28055, 110}, {28050, 110}, {28050, 90}, {28045, 90}, {28045, 85}, {28035, 85}, {28035, 80}, {28020, 80}, {28020, 75}, {28000, 75}, {28000, 180}, {28005, 180}, {28005, 200}},
    {{28045, 200}, {28085, 200}, {28085, 195}, {28090, 195}, {28090, 140}, {28085, 140}, {28085, 125}, {28080, 125}, {28080, 120}, {28075, 120}, {28075, 110}, {28070, 110}, {28070, 105}, {28065, 105}, {28065, 100}, {28060, 100}, {28060, 95}, {28055, 95}, {28055, 90}, {28050, 90}, {28050, 110}, {28055, 110}, {28055, 125}, {28060, 125}, {28060, 150}, {28055, 150}, {28055, 165}, {28050, 165}, {28050, 185}, {28045, 185}, {28045, 200}},
    {{28045, 90}, {28050, 90}, {28050, 85}, {28045, 85}, {28045, 90}},
    {{28035, 85}, {28045, 85}, {28045, 80}, {28040, 80}, {28040, 75}, {28035, 75}, {28035, 70}, {28025, 70}, {28025, 65}, {28015, 65}, {28015, 60}, {28005, 60}, {28005, 55}, {28000, 55}, {28000, 75}, {28020, 75}, {28020, 80}, {28035, 80}, {28035, 85}},
    {{28290, 100}, {28300, 100}, {28300, 30}, {28290, 30}, {28290, 35}, {28285, 35}, {28285, 50}, {28280, 50}, {28280, 60}, {28285, 60}, {28285, 75}, {28290, 75}, {28290, 100}},
    {{28195, 105}, {28200, 105}, {28200, 100}, {28215, 100}, {28215, 95}, {28270, 95}, {28270, 100}, {28290, 100}, {28290, 75}, {28285, 75}, {28285, 60}, {28280, 60}, {28280, 50}, {28285, 50}, {28285, 35}, {28290, 35}, {28290, 30}, {28300, 30}, {28300, 15}, {28295, 15}, {28295, 10}, {28280, 10}, {28280, 5}, {28275, 5}, {28275, 0}, {28225, 0}, {28225, 5}, {28220, 5}, {28220, 15}, {28215, 15}, {28215, 60}, {28210, 60}, {28210, 70}, {28205, 70}, {28205, 75}, {28200, 75}, {28200, 80}, {28195, 80}, {28195, 90}, {28190, 90}, {28190, 100}, {28195, 100}, {28195, 105}},
    {{28160, 135}, {28175, 135}, {28175, 125}, {28180, 125}, {28180, 115}, {28185, 115}, {28185, 110}, {28190, 110}, {28190, 105}, {28195, 105}, {28195, 100}, {28190, 100}, {28190, 90}, {28195, 90}, {28195, 80}, {28200, 80}, {28200, 75}, {28205, 75}, {28205, 70}, {28210, 70}, {28210, 60}, {28215, 60}, {28215, 15}, {28220, 15}, {28220, 5}, {28225, 5}, {28225, 0}, {28145, 0}, {28145, 5}, {28140, 5}, {28140, 10}, {28130, 10}, {28130, 35}, {28125, 35}, {28125, 45}, {28120, 45}, {28120, 55}, {28115, 55}, {28115, 60}, {28110, 60}, {28110, 70}, {28105, 70}, {28105, 75}, {28110, 75}, {28110, 80}, {28115, 80}, {28115, 85}, {28120, 85}, {28120, 90}, {28130, 90}, {28130, 95}, {28135, 95}, {28135, 100}, {28140, 100}, {28140, 110}, {28145, 110}, {28145, 115}, {28150, 115}, {28150, 125}, {28155, 125}, {28155, 130}, {28160, 130}, {28160, 135}},
    {{28085, 200}, {28095, 200}, {28095, 195}, {28110, 195}, {28110, 200}, {28145, 200}, {28145, 195}, {28150, 195}, {28150, 180}, {28155, 180}, {28155, 170}, {28160, 170}, {28160, 155}, {28165, 155}, {28165, 145}, {28170, 145}, {28170, 135}, {28160, 135}, {28160, 130}, {28155, 130}, {28155, 125}, {28150, 125}, {28150, 115}, {28145, 115}, {28145, 110}, {28140, 110}, {28140, 100}, {28135, 100}, {28135, 95}, {28130, 95}, {28130, 90}, {28120, 90}, {28120, 85}, {28115, 85}, {28115, 80}, {28110, 80}, {28110, 75}, {28105, 75}, {28105, 70}, {28110, 70}, {28110, 60}, {28115, 60}, {28115, 55}, {28120, 55}, {28120, 45}, {28125, 45}, {28125, 35}, {28130, 35}, {28130, 10}, {28105, 10}, {28105, 5}, {28095, 5}, {28095, 0}, {28055, 0}, {28055, 5}, {28040, 5}, {28040, 10}, {28025, 10}, {28025, 5}, {28020, 5}, {28020, 0}, {28000, 0}, {28000, 55}, {28005, 55}, {28005, 60}, {28015, 60}, {28015, 65}, {28025, 65}, {28025, 70}, {28035, 70}, {28035, 75}, {28040, 75}, {28040, 80}, {28045, 80}, {28045, 85}, {28050, 85}, {28050, 90}, {28055, 90}, {28055, 95}, {28060, 95}, {28060, 100}, {28065, 100}, {28065, 105}, {28070, 105}, {28070, 110}, {28075, 110}, {28075, 120}, {28080, 120}, {28080, 125}, {28085, 125}, {28085, 140}, {28090, 140}, {28090, 195}, {28085, 195}, {28085, 200}},
    {{28025, 10}, {28040, 10}, {28040, 5}, {28055, 5}, {28055, 0}, {28020, 0}, {28020, 5}, {28025, 5}, {28025, 10}},
    {{28105, 10}, {28125, 10}, {28125, 5}, {28120, 5}, {28120, 0}, {28095, 0}, {28095, 5}, {28105, 5}, {28105, 10}},
    {{28125, 10}, {28140, 10}, {28140, 5}, {28145, 5}, {28145, 0}, {28120, 0}, {28120, 5}, {28125, 5}, {28125, 10}},
    {{28295, 15}, {28300, 15}, {28300, 0}, {28275, 0}, {28275, 5}, {28280, 5}, {28280, 10}, {28295, 10}, {28295, 15}}
};

double ringArea(const std::vector<XY>& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        twice += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return std::fabs(twice) / 2;
}

// The end points of the arcs the window finds (start x, y, end x, y of
// each), in the order the index answers or sorted by arc.
std::vector<double> windowEnds(Topology& topology, const Vel::Geometries::Envelope& window, bool sorted)
{
    std::vector<std::vector<double> > arcs;
    for (const TopoArc* arc : topology.searchTopoArcs(window))
        arcs.push_back({arc->getStartPoint().getX(), arc->getStartPoint().getY(), arc->getEndPoint().getX(),
                        arc->getEndPoint().getY()});
    if (sorted)
        std::sort(arcs.begin(), arcs.end());
    std::vector<double> ends;
    for (const std::vector<double>& arc : arcs)
        ends.insert(ends.end(), arc.begin(), arc.end());
    return ends;
}

} // namespace

TEST(TopologyBuild, DriverRunsOnlyTheStepsAsked)
{
    // Two overlapping squares, not noded where they cross.
    Topology topology;
    addSquare(topology, 0, 0, 10);
    addSquare(topology, 5, 5, 10);
    topology.dealNodeArcTopology(0);
    EXPECT_EQ(topology.getTopoArcsSize(), 8u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 0u);
    EXPECT_FALSE(topology.getTopoBuilded());

    // Faces from the arcs as they are: each square on its own.
    topology.dealNodeArcTopology(kStepFaces);
    EXPECT_EQ(topology.getTopoArcsSize(), 8u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);

    // Noded, the overlap becomes a face of its own.
    topology.dealNodeArcTopology(kStepsAll);
    EXPECT_EQ(topology.getNetPolygonsSize(), 3u);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_NEAR(faceArea(topology), 175.0, 1e-9);
    expectConsistent(topology);
}

// A k x k grid of squares added as polygons: k^2 faces, one outline, and
// the arcs and nodes of the grid less the four corners, whose two sides
// join. Building again what is clean changes nothing.
static void expectGridBuild(int k, bool jitter)
{
    SCOPED_TRACE(testing::Message() << "k = " << k << (jitter ? ", jittered" : ""));
    Topology topology;
    addGridOfPolygons(topology, k, 10.0, jitter);
    topology.dealNodeArcTopology(kStepsAll);
    const std::size_t faces = static_cast<std::size_t>(k * k);
    const std::size_t arcs = static_cast<std::size_t>(2 * k * (k + 1) - 4);
    const std::size_t nodes = static_cast<std::size_t>((k + 1) * (k + 1) - 4);
    EXPECT_EQ(topology.getNetPolygonsSize(), faces);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(topology.getTopoArcsSize(), arcs);
    EXPECT_EQ(topology.getTopoNodesSize(), nodes);
    expectConsistent(topology);
    const auto ends = arcEnds(topology);
    const double area = faceArea(topology);

    topology.dealNodeArcTopology(kStepsAll);
    EXPECT_EQ(topology.getNetPolygonsSize(), faces);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(arcEnds(topology), ends);
    EXPECT_NEAR(faceArea(topology), area, 1e-9 * area);
    expectConsistent(topology);
}

// The arc index that a full build leaves to be packed later answers as the
// one packed at once after the intersections did, whatever the later steps
// did to the arc list (the duplicate step sorts it): searches yield the same
// arcs in the same order, one run with few duplicates and one with many.
TEST(TopologyBuild, DeferredArcIndexAnswersAsOnePackedAfterTheIntersections)
{
    typedef std::vector<std::vector<double> > Answers;
    auto answers = [](bool stepByStep, bool squares) {
        Topology topology;
        if (squares) {
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12; ++j) {
                    const double x = i * 10.0;
                    const double y = j * 10.0;
                    addLine(topology, {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}}, 12 * i + j, 1);
                }
        } else {
            // Ids falling with the input order, and one line twice.
            int id = 100;
            for (int i = 0; i < 30; ++i)
                addLine(topology, {{i * 5.0, 0}, {i * 5.0 + 3, 150}}, id--, 1);
            for (int j = 0; j < 30; ++j)
                addLine(topology, {{0, j * 5.0}, {150, j * 5.0 + 2}}, id--, 1);
            addLine(topology, {{0, 0}, {3, 150}}, 500, 1);
        }
        if (stepByStep) {
            // The driver hands its index over packed after each call.
            for (std::uint16_t step = 1; step <= kStepSimpleNodes; step = static_cast<std::uint16_t>(step << 1))
                topology.dealNodeArcTopology(step);
        } else {
            topology.dealNodeArcTopology(kStepsAll);
        }
        Answers found;
        for (int w = 0; w < 40; ++w) {
            const Vel::Geometries::Envelope window(w * 3.0, w * 2.0, w * 3.0 + 20, w * 2.0 + 20);
            found.push_back(windowEnds(topology, window, false));
        }
        return found;
    };
    for (bool squares : {false, true}) {
        SCOPED_TRACE(squares ? "squares" : "crossing lines");
        const Answers whole = answers(false, squares);
        EXPECT_FALSE(whole.empty());
        EXPECT_EQ(whole, answers(true, squares));
    }
}

// Arcs entered in bulk leave the arc index to be packed later; a full
// build then leaves the self-intersection pieces out of the tree until the
// arc-arc step packs it anew, and the arcs that lose a redundant vertex
// after it wait for the packing. The index must answer as the one that a
// build step by step packs after each step and edits arc by arc: the same
// arcs in the same order for every window (the later steps read it in that
// order), each arc under its envelope once a redundant vertex has left it.
// A row of squares entered ring by ring makes so many duplicates that the
// duplicate step rebuilds the index itself.
TEST(TopologyBuild, BulkInputIndexAnswersAsOnePackedStepByStep)
{
    typedef std::vector<std::vector<double> > Answers;
    auto answers = [](bool stepByStep, bool sorted, bool squares) {
        Topology topology;
        topology.setFuzzyTolerance(1e-6);
        topology.setRedundancyVertexTolerance(0.01);
        topology.beginBuildInput();
        int id = 1;
        for (int i = 0; i < 8; ++i) {
            const double x = i * 20.0;
            // A bow tie crossing itself at its middle.
            addLine(topology, {{x, 0}, {x + 10, 10}, {x + 10, 0}, {x, 10}}, id++, 1);
            // A line with a slight peak, crossed just beside the peak: the
            // piece up to the crossing loses the peak as a redundant vertex,
            // and its envelope ends below it.
            addLine(topology, {{x, 20}, {x + 5, 20.004}, {x + 10, 20}}, id++, 1);
            addLine(topology, {{x + 5.003, 15}, {x + 5.003, 25}}, id++, 1);
            // Crossing the bow tie, so that the arc-arc step splits it too.
            addLine(topology, {{x + 2, -5}, {x + 3, 12}}, id++, 1);
        }
        // Squares sharing their sides with their neighbours, those of the
        // top row with a slight peak on their top side.
        for (int column = 0; squares && column < 16; ++column)
            for (int row = 0; row < 3; ++row) {
                const double x = column * 10.0;
                const double y = 30.0 + row * 10.0;
                const double top = row == 2 ? y + 10.004 : y + 10;
                addLine(topology, {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x + 5, top}, {x, y + 10}, {x, y}}, id++, 1);
            }
        topology.endBuildInput();
        if (stepByStep) {
            for (std::uint16_t step = 1; step <= kStepSimpleNodes; step = static_cast<std::uint16_t>(step << 1))
                topology.dealNodeArcTopology(step);
        } else {
            topology.dealNodeArcTopology(kStepsAll);
        }
        expectConsistent(topology);
        Answers found;
        std::vector<Vel::Geometries::Envelope> windows;
        for (int w = 0; w < 60; ++w)
            windows.emplace_back(w * 2.7, w * 0.4, w * 2.7 + 6, w * 0.4 + 4);
        // Over the peaks: nothing once they are gone.
        for (int i = 0; i < 8; ++i)
            windows.emplace_back(i * 20.0 + 4.9, 20.003999, i * 20.0 + 5.0, 20.0041);
        for (int w = 0; w < 30; ++w)
            windows.emplace_back(w * 5.5, 28 + w, w * 5.5 + 8, 33 + w);
        for (const Vel::Geometries::Envelope& window : windows)
            found.push_back(windowEnds(topology, window, sorted));
        return found;
    };
    for (bool squares : {false, true}) {
        SCOPED_TRACE(squares ? "with squares" : "lines");
        const Answers whole = answers(false, false, squares);
        EXPECT_EQ(whole, answers(true, false, squares));
        ASSERT_EQ(whole.size(), 98u);
        for (std::size_t w = 60; w < 68; ++w)
            EXPECT_TRUE(whole[w].empty()) << "peak " << w - 60;
    }
}

// Arcs added to a built topology in a batch enter the arc index by one
// packing when it is next needed. Whatever happens during the batch (a
// search that packs the index halfway, a removal, a spike that leaves and
// re-enters the index as it is added), every window must then find the
// same arcs as the index that took the arcs one by one, and nothing else.
TEST(TopologyBuild, ArcsAddedInABatchAreFoundAsArcsAddedOneByOne)
{
    enum Midway { kNothing, kSearch, kRemoval };
    struct Case {
        const char* name;
        bool batch;
        Midway midway;
    };
    typedef std::vector<std::vector<double> > Answers;
    auto answers = [](const Case& c) {
        Topology topology;
        addGrid(topology, 6, 6, 10);
        topology.dealNodeArcTopology(kStepsAll);
        if (c.batch)
            topology.beginArcBatch();
        std::vector<TopoArc*> added;
        for (int i = 0; i < 40; ++i) {
            const double x = 3.0 + i * 1.5;
            const double y = 2.0 + (i % 7) * 8.0;
            added.push_back(addLine(topology, {{x, y}, {x + 2.5, y + 1.5}, {x + 4, y - 1}}));
            if (i == 5)
                // A spike A, B, A: it leaves the index and enters it again
                // as its first vertex goes.
                added.push_back(addLine(topology, {{x, 70}, {x + 3, 75}, {x, 70}}));
            if (i == 20 && c.midway == kSearch) {
                EXPECT_FALSE(topology.searchTopoArcs(Vel::Geometries::Envelope(0, 0, 30, 30)).empty());
            }
            if (i == 20 && c.midway == kRemoval) {
                TopoUpdateInfo info = topology.updateRemoveArc(added[3], false);
                topology.updateArcPostProcess(info);
            }
        }
        if (c.batch)
            topology.endArcBatch();
        expectConsistent(topology);
        Answers found;
        for (int w = 0; w < 40; ++w) {
            const Vel::Geometries::Envelope window(w * 1.7, w * 1.9, w * 1.7 + 9, w * 1.9 + 6);
            found.push_back(windowEnds(topology, window, true));
        }
        return found;
    };
    const Case cases[] = {
        {"plain", true, kNothing},
        {"search halfway", true, kSearch},
        {"removal halfway", true, kRemoval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answers batched = answers(c);
        const Answers oneByOne = answers(Case{c.name, false, c.midway});
        std::size_t hits = 0;
        for (const std::vector<double>& window : oneByOne)
            hits += window.size();
        EXPECT_GT(hits, 0u);
        EXPECT_EQ(batched, oneByOne);
    }
}

// An inserted arc whose end is beyond the snapping tolerance of a node but
// within the node fitting's reach (tolerance plus epsilon) has that end
// moved onto the node; one farther out keeps its own node.
TEST(TopologyBuild, InsertedArcEndWithinReachIsFittedOntoTheNode)
{
    struct Case {
        const char* name;
        double gap;
        bool fitted;
    };
    const Case cases[] = {
        {"beyond the snapping, within reach", 0.12, true},
        {"out of reach", 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        topology.setFuzzyTolerance(0.1);
        topology.setIntersectionEpsilon(0.05);
        addSquare(topology, 0, 0, 10);
        topology.dealNodeArcTopology(kStepsPlanarArcs | kStepFaces);
        ASSERT_EQ(topology.getTopoNodesSize(), 4u);
        TopoUpdateInfo info =
            topology.updateInsertArc(new TopoArc(line({{10 + c.gap, 10}, {20, 14}}), true), false);
        topology.updateArcPostProcess(info);
        expectConsistent(topology);
        EXPECT_EQ(topology.getTopoNodesSize(), c.fitted ? 5u : 6u);
        bool atCorner = false;
        for (const TopoNode* node : topology.getTopoNodes())
            if (samePoint(node->getPoint(), 10, 10))
                atCorner = atCorner || node->getArcSpokeSize() == (c.fitted ? 3u : 2u);
        EXPECT_TRUE(atCorner);
    }
}

TEST(TopologyBuild, GridOfPolygons)
{
    for (int k : {2, 3, 6})
        expectGridBuild(k, false);
}

TEST(TopologyBuild, GridOfPolygonsWithJitter)
{
    for (int k : {2, 3, 6})
        expectGridBuild(k, true);
}

TEST(TopologyBuild, MosaicGivesEveryTileItsFace)
{
    // The tiles meet in T-junctions whose parametric intersections round
    // off the vertex; with no intersection epsilon one tile's face came out
    // with zero area once the duplicate arcs were merged. Turned about a
    // corner, the T-junctions' vertices lie a rounding error beside the
    // edges they meet, and tiles were lost.
    std::vector<double> tileAreas;
    for (const std::vector<XY>& ring : kMosaic)
        tileAreas.push_back(ringArea(ring));
    std::sort(tileAreas.begin(), tileAreas.end());
    const double pi = std::acos(-1.0);
    for (const double degrees : {0.0, 7.3, 31.7}) {
        const double c = std::cos(degrees * pi / 180);
        const double s = std::sin(degrees * pi / 180);
        for (const double epsilon : {0.0, 1e-10}) {
            for (const unsigned char linkStyle : {3, 7}) {
                SCOPED_TRACE(testing::Message() << "turned by " << degrees << " degrees, epsilon " << epsilon
                                                << ", link style " << int(linkStyle));
                Topology topology;
                topology.setIntersectionEpsilon(epsilon);
                topology.setLinkArcStyle(linkStyle);
                int id = 0;
                for (const std::vector<XY>& ring : kMosaic) {
                    GeoVectorT<Point> points;
                    for (const XY& p : ring) {
                        const double x = p.first - 28000;
                        points.push_back(Point(28000 + c * x - s * p.second, s * x + c * p.second));
                    }
                    GeometryGuard tile(
                        GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true));
                    topology.addGeometry(tile.geometry, id++, 0, 0, -1);
                }
                topology.dealNodeArcTopology(kStepsArcCleanup | kStepFaces);
                expectConsistent(topology);
                std::vector<double> faceAreas;
                for (NetPolygon* face : topology.getNetPolygons())
                    faceAreas.push_back(std::fabs(face->getPolygon()->getAera()));
                std::sort(faceAreas.begin(), faceAreas.end());
                ASSERT_EQ(faceAreas.size(), tileAreas.size());
                for (std::size_t i = 0; i < faceAreas.size(); ++i)
                    EXPECT_NEAR(faceAreas[i], tileAreas[i], 1e-6);
                EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
            }
        }
    }
}

TEST(TopologyBuild, InsertedDiagonalSplitsItsSquare)
{
    Topology topology;
    addGrid(topology, 3, 3, 10);
    topology.dealNodeArcTopology(kStepsAll);
    ASSERT_EQ(topology.getNetPolygonsSize(), 9u);
    NetPolygon* square = faceAt(topology, 15, 15);
    ASSERT_NE(square, nullptr);

    TopoArc* diagonal = new TopoArc(line({{10, 10}, {20, 20}}), true);
    TopoUpdateInfo info = topology.updateInsertArc(diagonal, true);

    ASSERT_EQ(info.removedNetPolygons->size(), 1u);
    EXPECT_EQ((*info.removedNetPolygons)[0], square);
    ASSERT_EQ(info.addedNetPolygons->size(), 2u);
    ASSERT_EQ(info.addedArcs->size(), 1u);
    EXPECT_EQ((*info.addedArcs)[0], diagonal);
    EXPECT_TRUE(info.removedArcs->empty());
    NetPolygon* a = (*info.addedNetPolygons)[0];
    NetPolygon* b = (*info.addedNetPolygons)[1];
    EXPECT_TRUE((diagonal->getLeftPolygon() == a && diagonal->getRightPolygon() == b) ||
                (diagonal->getLeftPolygon() == b && diagonal->getRightPolygon() == a));
    EXPECT_EQ(diagonal->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_EQ(diagonal->getFlag() & 0x1, 0); // the new mark is gone
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getNetPolygonsSize(), 10u);
    EXPECT_NEAR(faceArea(topology), 900.0, 1e-9);
    expectConsistent(topology);

    // The same arc is not inserted twice.
    TopoUpdateInfo again = topology.updateInsertArc(diagonal, true);
    EXPECT_TRUE(again.addedArcs->empty());
}

TEST(TopologyBuild, InsertedCrossingArcIsNodedAndSplitsTheFace)
{
    Topology topology;
    addGrid(topology, 1, 1, 10);
    topology.dealNodeArcTopology(kStepsAll);
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);

    // Runs from outside across the square: cut at the two sides it crosses.
    TopoUpdateInfo info = topology.updateAddArc(new TopoArc(line({{-5, 5}, {15, 5}}), true), false);
    EXPECT_EQ(info.removedArcs->size(), 2u); // the new arc and the ring it crossed
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);
    EXPECT_NEAR(faceArea(topology), 100.0, 1e-9);
    EXPECT_NE(faceAt(topology, 5, 2), faceAt(topology, 5, 8));
    expectConsistent(topology);
}

TEST(TopologyBuild, InsertingIntoAnEmptyTopologyBuildsIt)
{
    Topology topology;
    topology.setTopoBuilded(true);
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(new TopoArc(line({{0, 0}, {10, 0}, {10, 10}}), true));
    arcs.push_back(new TopoArc(line({{10, 10}, {0, 10}, {0, 0}}), true));
    TopoUpdateInfo info = topology.updateInsertArc(arcs, false);
    EXPECT_EQ(info.addedArcs->size(), topology.getTopoArcsSize());
    ASSERT_EQ(info.addedNetPolygons->size(), 1u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 1u);
    topology.updateArcPostProcess(info);
}

// With ratio 0.2 and 100 arcs held, 20 new arcs are repaired one by one and
// the faces they make listed; 30 rebuild all faces, and the record lists
// every old face as removed (still allocated until the post-processing)
// and every face and island as new.
TEST(TopologyBuild, RebuildRatioSwitch)
{
    for (int inserted : {20, 30}) {
        SCOPED_TRACE(inserted);
        Topology topology;
        for (int i = 0; i < 25; ++i)
            addSquare(topology, 20.0 * i, 0, 10);
        topology.buildTopoPolygon();
        ASSERT_EQ(topology.getTopoArcsSize(), 100u);
        NetPolygon* first = faceAt(topology, 5, 5);

        AlgorithmVectorT<TopoArc*> rings;
        for (int i = 0; i < inserted; ++i) {
            const double x = 20.0 * i;
            rings.push_back(new TopoArc(line({{x, 100}, {x + 10, 100}, {x + 10, 110}, {x, 110}, {x, 100}}), true));
        }
        TopoUpdateInfo info = topology.updateInsertArc(rings, false, 0.2);
        EXPECT_EQ(topology.getNetPolygonsSize(), static_cast<std::size_t>(25 + inserted));
        if (inserted == 20) {
            EXPECT_EQ(info.addedNetPolygons->size(), 20u);
            EXPECT_EQ(info.addedIslandPolygons->size(), 20u);
            EXPECT_TRUE(info.removedNetPolygons->empty());
            EXPECT_TRUE(contains(topology.getNetPolygons(), first));
        } else {
            EXPECT_EQ(info.addedNetPolygons->size(), topology.getNetPolygonsSize());
            EXPECT_EQ(info.addedIslandPolygons->size(), topology.getIslandPolygonsSize());
            EXPECT_EQ(info.removedNetPolygons->size(), 25u);
            EXPECT_TRUE(contains(*info.removedNetPolygons, first));
            EXPECT_FALSE(contains(topology.getNetPolygons(), first));
            // Readable until the post-processing.
            EXPECT_EQ(first->getArcsSize(), 4u);
        }
        EXPECT_EQ(info.addedArcs->size(), static_cast<std::size_t>(inserted));
        topology.updateArcPostProcess(info);
        expectConsistent(topology);
    }
}

TEST(TopologyBuild, ModifyingAnArcMovesTheFaceBoundary)
{
    Topology topology;
    addGrid(topology, 3, 3, 10);
    topology.dealNodeArcTopology(kStepsAll);
    TopoArc* shared = arcBetween(topology, {10, 0}, {10, 10});
    ASSERT_NE(shared, nullptr);
    shared->setID(42);

    // Mismatched lists: nothing happens and the line stays the caller's.
    AlgorithmVectorT<TopoArc*> two = listOf({shared, arcBetween(topology, {0, 0}, {10, 0})});
    GeoVectorT<LineString*> one;
    GeometryGuard bent(line({{10, 0}, {12, 5}, {10, 10}}));
    one.push_back(static_cast<LineString*>(bent.geometry));
    TopoUpdateInfo nothing = topology.updateModifyArc(two, one, false, true);
    EXPECT_TRUE(nothing.addedArcs->empty());
    EXPECT_TRUE(contains(topology.getTopoArcs(), shared));

    TopoUpdateInfo info = topology.updateModifyArc(shared, static_cast<LineString*>(bent.geometry), false, true);
    ASSERT_EQ(info.addedArcs->size(), 1u);
    TopoArc* moved = (*info.addedArcs)[0];
    EXPECT_EQ(moved->getID(), 42);
    EXPECT_EQ(moved->getPointsCount(), 3u);
    EXPECT_EQ(info.addedNetPolygons->size(), 2u);
    topology.updateArcPostProcess(info);
    ASSERT_EQ(topology.getNetPolygonsSize(), 9u);
    EXPECT_NEAR(faceArea(topology), 900.0, 1e-9);
    NetPolygon* grown = faceAt(topology, 5, 5);
    ASSERT_NE(grown, nullptr);
    EXPECT_NEAR(std::fabs(grown->getPolygon()->getAera()), 110.0, 1e-9);
    EXPECT_TRUE(moved->getLeftPolygon() == grown || moved->getRightPolygon() == grown);
    expectConsistent(topology);
}

// A modification leaves what removing the old arcs and inserting new ones
// with their properties leaves: the same nodes (a node kept where another
// spoke holds it, made again where it lost its last one), arcs and faces,
// with every link in place.
TEST(TopologyBuild, ModifyingArcsMatchesARemovalAndAnInsertion)
{
    typedef std::vector<XY> Path;
    struct Case {
        const char* name;
        std::vector<Path> extras;          // added to a 3 x 3 grid of side 10 before the build
        std::vector<std::pair<XY, XY> > old; // the arcs modified, by their ends
        std::vector<Path> lines;           // their new lines
        double fuzzy;
    };
    const Path ring{{12, 12}, {18, 12}, {18, 18}, {12, 18}, {12, 12}};
    const std::vector<Case> cases = {
        {"interior arc bent", {}, {{{10, 10}, {20, 10}}}, {{{10, 10}, {15, 12}, {20, 10}}}, 0.0},
        {"reversed", {}, {{{10, 10}, {20, 10}}}, {{{20, 10}, {15, 8}, {10, 10}}}, 0.0},
        {"outline arc bent out", {}, {{{0, 0}, {10, 0}}}, {{{0, 0}, {5, -2}, {10, 0}}}, 0.0},
        {"both arcs at a corner", {}, {{{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}},
         {{{0, 0}, {5, 1}, {10, 0}}, {{0, 0}, {1, 5}, {0, 10}}}, 0.0},
        {"two arcs at an inner node", {}, {{{10, 10}, {20, 10}}, {{10, 10}, {10, 20}}},
         {{{10, 10}, {15, 11}, {20, 10}}, {{10, 10}, {11, 15}, {10, 20}}}, 0.0},
        {"dangle", {{{10, 10}, {15, 15}}}, {{{10, 10}, {15, 15}}}, {{{10, 10}, {12, 14}, {15, 15}}}, 0.0},
        {"end moved into the cell", {}, {{{10, 10}, {20, 10}}}, {{{10, 10}, {15, 15}}}, 0.0},
        {"closed ring", {ring}, {{{12, 12}, {12, 12}}}, {{{12, 12}, {17, 13}, {18, 18}, {12, 18}, {12, 12}}}, 0.0},
        {"five arcs at once", {},
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}, {{10, 0}, {10, 10}}, {{20, 0}, {20, 10}}},
         {{{0, 0}, {5, 1}, {10, 0}}, {{10, 0}, {15, 1}, {20, 0}}, {{20, 0}, {25, 1}, {30, 0}},
          {{10, 0}, {9, 5}, {10, 10}}, {{20, 0}, {21, 5}, {20, 10}}},
         0.0},
        {"under a fuzzy tolerance", {}, {{{10, 10}, {20, 10}}}, {{{10, 10}, {15, 12}, {20, 10}}}, 0.01},
        // A chord cutting off a corner of a cell, both its ends on the
        // outline: bent inside the cell its line lies in the face the
        // removal merged; bent round the corner outside, it leaves its
        // nodes on the other side of the same spokes and lies in no face.
        {"chord bent inside its cell", {{{0, 5}, {5, 0}}}, {{{0, 5}, {5, 0}}}, {{{0, 5}, {3, 3}, {5, 0}}}, 0.0},
        {"chord bent round the outside", {{{0, 5}, {5, 0}}}, {{{0, 5}, {5, 0}}}, {{{0, 5}, {-2, -2}, {5, 0}}},
         0.0},
        {"chord reversed round the outside", {{{0, 5}, {5, 0}}}, {{{0, 5}, {5, 0}}}, {{{5, 0}, {-2, -2}, {0, 5}}},
         0.0},
    };
    auto build = [](Topology& topology, const Case& c) {
        TopologyParameters parameters = topology.getParameters();
        parameters.fuzzyTolerance = c.fuzzy;
        topology.setParameters(parameters);
        addGrid(topology, 3, 3, 10);
        for (const Path& extra : c.extras) {
            GeoVectorT<Point> path;
            for (const XY& xy : extra)
                path.push_back(Point(xy.first, xy.second));
            topology.addLineString(GeometryFactory::createLineString(path), true, -1, -1, 0, -1);
        }
        // No joins at pseudo nodes and no dangle steps: the arcs stay as added.
        topology.dealNodeArcTopology(kStepsPlanarArcs | kStepFaces | kStepSimpleNodes);
    };
    auto oldArcs = [](Topology& topology, const Case& c) {
        AlgorithmVectorT<TopoArc*> arcs;
        for (const std::pair<XY, XY>& ends : c.old) {
            TopoArc* arc = arcBetween(topology, ends.first, ends.second);
            EXPECT_NE(arc, nullptr);
            arcs.push_back(arc);
        }
        return arcs;
    };
    auto newLines = [](const Case& c) {
        GeoVectorT<LineString*> lines;
        for (const Path& path : c.lines) {
            GeoVectorT<Point> points;
            for (const XY& xy : path)
                points.push_back(Point(xy.first, xy.second));
            lines.push_back(GeometryFactory::createLineString(points));
        }
        return lines;
    };
    // The nodes with their degrees, the arcs by their ends, the faces by
    // their areas and the areas of the faces on each arc's sides (none
    // counting as 0), each sorted.
    auto describe = [](Topology& topology) {
        const auto area = [](const NetPolygon* face) {
            return face == nullptr ? 0.0 : std::fabs(face->getPolygon()->getAera());
        };
        std::vector<std::vector<double> > sides;
        for (const TopoArc* arc : topology.getTopoArcs()) {
            std::vector<double> side{arc->getStartPoint().getX(), arc->getStartPoint().getY(),
                                     arc->getEndPoint().getX(),   arc->getEndPoint().getY(),
                                     area(arc->getLeftPolygon()), area(arc->getRightPolygon())};
            sides.push_back(side);
        }
        std::sort(sides.begin(), sides.end());
        std::vector<std::vector<double> > nodes;
        for (const TopoNode* node : topology.getTopoNodes())
            nodes.push_back({node->getPoint().getX(), node->getPoint().getY(),
                             static_cast<double>(node->getArcSpokeSize())});
        std::sort(nodes.begin(), nodes.end());
        std::vector<double> areas;
        for (NetPolygon* face : topology.getNetPolygons())
            areas.push_back(std::fabs(face->getPolygon()->getAera()));
        std::sort(areas.begin(), areas.end());
        return std::make_tuple(nodes, arcEnds(topology), areas, topology.getIslandPolygonsSize(), sides);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology modified;
        build(modified, c);
        AlgorithmVectorT<TopoArc*> arcs = oldArcs(modified, c);
        TopoUpdateInfo info = modified.updateModifyArc(arcs, newLines(c), true, false);
        // The old arcs are listed as removed, still allocated.
        for (TopoArc* arc : arcs)
            EXPECT_TRUE(contains(*info.removedArcs, arc));
        modified.updateArcPostProcess(info);
        expectConsistent(modified);

        Topology replaced;
        build(replaced, c);
        AlgorithmVectorT<TopoArc*> gone = oldArcs(replaced, c);
        const GeoVectorT<LineString*> lines = newLines(c);
        AlgorithmVectorT<TopoArc*> made;
        for (std::size_t i = 0; i < gone.size(); ++i) {
            TopoArc* arc = TopoArc::createArc(lines[i], true);
            arc->setProperty(gone[i], true, true);
            made.push_back(arc);
        }
        TopoUpdateInfo removal = replaced.updateRemoveArc(gone, false);
        const TopoUpdateJoin join(&replaced, removal);
        TopoUpdateInfo joined = join.join(replaced.updateInsertArc(made, false));
        // The modification lists what the removal and the insertion list together.
        EXPECT_EQ(info.addedArcs->size(), joined.addedArcs->size());
        EXPECT_EQ(info.removedArcs->size(), joined.removedArcs->size());
        EXPECT_EQ(info.addedNetPolygons->size(), joined.addedNetPolygons->size());
        EXPECT_EQ(info.removedNetPolygons->size(), joined.removedNetPolygons->size());
        EXPECT_GE(info.removedArcs->size(), gone.size());
        replaced.updateArcPostProcess(joined);

        EXPECT_EQ(describe(modified), describe(replaced));
    }
}

// Arcs inserted and removed one at a time, each change repaired locally,
// leave the faces that a full rebuild of the same arcs makes.
TEST(TopologyBuild, LocalRepairsMatchAFullRebuild)
{
    for (unsigned seed : {99u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        Topology topology;
        addGrid(topology, 4, 4, 10);
        topology.dealNodeArcTopology(kStepsAll);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(-5.0, 45.0);
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(i);
            if (i % 5 == 4) {
                TopoArc* doomed = topology.getTopoArc(random() % topology.getTopoArcsSize());
                topology.updateDeleteArc(doomed, i % 2 == 0);
            } else {
                GeometryGuard bent(line({{coordinate(random), coordinate(random)},
                                         {coordinate(random), coordinate(random)},
                                         {coordinate(random), coordinate(random)}}));
                TopoArc* arc = new TopoArc(static_cast<LineString*>(bent.geometry), false);
                topology.updateAddArc(arc, i % 2 == 0);
            }
            expectConsistent(topology);
            for (TopoArc* each : topology.getTopoArcs())
                EXPECT_EQ(each->getSearchFlag(), SearchFlag_BothDone);
        }
        std::unique_ptr<Topology> rebuilt(topology.clone());
        ASSERT_NE(rebuilt, nullptr);
        rebuilt->buildTopoPolygon();
        EXPECT_EQ(rebuilt->getNetPolygonsSize(), topology.getNetPolygonsSize());
        EXPECT_EQ(rebuilt->getIslandPolygonsSize(), topology.getIslandPolygonsSize());
        EXPECT_NEAR(faceArea(*rebuilt), faceArea(topology), 1e-6 * faceArea(topology));
    }
}

// A namespace of this test's own: in a unity batch the files share one
// anonymous namespace.
namespace FittedCopies {

std::vector<XY> verticesOf(const TopoArc* arc)
{
    std::vector<XY> xy;
    for (const Point& p : arc->getLineString()->getPoints())
        xy.emplace_back(p.getX(), p.getY());
    return xy;
}

// Every arc a face lists is held and names the face on a side; a held arc
// with two faces is listed by both (the square frames below hold no island
// but their outline, whose arcs have a face on one side only).
void expectFacesAndArcsAgree(Topology& topology)
{
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    const std::set<const TopoArc*> heldArcs(arcs.begin(), arcs.end());
    const AlgorithmVectorT<NetPolygon*>& faces = topology.getNetPolygons();
    const std::set<const NetPolygon*> listed(faces.begin(), faces.end());
    for (const NetPolygon* face : faces)
        for (const TopoArc* arc : face->getTopoArcs()) {
            ASSERT_EQ(heldArcs.count(arc), 1u) << "a face lists an arc no longer held";
            EXPECT_TRUE(arc->getLeftPolygon() == face || arc->getRightPolygon() == face)
                << "a face lists an arc that names other faces";
        }
    for (const TopoArc* arc : arcs)
        for (const NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
            if (side == nullptr)
                continue;
            ASSERT_EQ(listed.count(side), 1u) << "an arc names a face no longer held";
            if (arc->getLeftPolygon() != arc->getRightPolygon()) {
                EXPECT_TRUE(side->containArc(arc)) << "an arc names a face that does not list it";
            }
        }
}

} // namespace FittedCopies

// A street of two pieces and a copy of it 0.03 to the side, both held and
// each with a face on a side, the thin face between them, in a 20 x 20
// frame: built without a fuzzy tolerance, then dead ends are inserted at
// the street's three nodes with a tolerance of 0.05, whose fitting brings
// each node of the pair onto the other. Each piece is then held once,
// between the nodes kept with no vertex between, with the faces left and
// right of the pair on its sides (none outside the frame); the thin face
// goes, and the frame's faces still cover the frame.
TEST(TopologyBuild, FittedCopiesOfHeldArcsWithFacesMergeAsABuildMergesThem)
{
    using namespace FittedCopies;
    struct Case {
        const char* name;
        double x;
        bool splitAtMiddle;
        std::size_t facesBefore;
        std::size_t faces;
    };
    // Down the middle (x = 10) and joined there only by their own pieces,
    // the two pairs bound one thin face of four arcs; split at the middle
    // by a crossing street, each pair bounds a thin face of its own. As the
    // frame's right side (x = 20), the copy has no face outside.
    const Case cases[] = {{"thin face of four arcs", 10, false, 3, 2},
                          {"thin face of each pair", 10, true, 6, 4},
                          {"copy outside the frame", 20, false, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        const double x = c.x;
        const double copyX = c.x + 0.03;
        const double right = x == 20 ? copyX : 20;
        int id = 0;
        addLine(topology, {{0, 0}, {right, 0}}, id++);
        if (x != 20)
            addLine(topology, {{20, 0}, {20, 20}}, id++);
        addLine(topology, {{right, 20}, {0, 20}}, id++);
        addLine(topology, {{0, 20}, {0, 0}}, id++);
        if (c.splitAtMiddle)
            addLine(topology, {{0, 10}, {20, 10}}, id++);
        addLine(topology, {{x, 0}, {x, 10}}, id++);
        addLine(topology, {{x, 10}, {x, 20}}, id++);
        addLine(topology, {{copyX, 0}, {copyX, 10}}, id++);
        addLine(topology, {{copyX, 10}, {copyX, 20}}, id++);
        topology.dealNodeArcTopology(kStepsPlanarArcs | kStepFaces);
        ASSERT_EQ(topology.getNetPolygonsSize(), c.facesBefore);
        expectFacesAndArcsAgree(topology);

        topology.setFuzzyTolerance(0.05);
        AlgorithmVectorT<TopoArc*> deadEnds;
        deadEnds.push_back(new TopoArc(line({{5, 5}, {x, 0}}), true));
        deadEnds.push_back(new TopoArc(line({{5, 7}, {x, 10}}), true));
        deadEnds.push_back(new TopoArc(line({{5, 15}, {x, 20}}), true));
        TopoUpdateInfo info = topology.updateInsertArc(deadEnds, false, 1.0);
        topology.updateArcPostProcess(info);
        expectConsistent(topology);
        expectFacesAndArcsAgree(topology);
        // The fitting keeps the street's node or the copy's at each place.
        auto near = [](const XY& p, double px, double py) {
            return std::fabs(p.first - px) <= 0.05 && std::fabs(p.second - py) <= 0.05;
        };
        for (double from : {0.0, 10.0}) {
            int copies = 0;
            for (const TopoArc* arc : topology.getTopoArcs()) {
                std::vector<XY> along = verticesOf(arc);
                if (!near(along.front(), x, from))
                    std::reverse(along.begin(), along.end());
                if (!near(along.front(), x, from) || !near(along.back(), x, from + 10))
                    continue;
                ++copies;
                EXPECT_EQ(along.size(), 2u);
                EXPECT_NE(arc->getLeftPolygon(), arc->getRightPolygon());
                EXPECT_EQ(arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr, x == 20);
            }
            EXPECT_EQ(copies, 1) << "piece from y = " << from;
        }
        EXPECT_EQ(topology.getNetPolygonsSize(), c.faces);
        // Inside the frame every node of the pair lies on it; as its side,
        // those the fitting kept make it up to 0.03 wider.
        EXPECT_NEAR(faceArea(topology), x == 20 ? 400.3 : 400.0, x == 20 ? 0.3 : 1e-9);
    }
}
