// Arc classes through pseudo-node chains, and the removal passes by class.

#include <RefineKernel/ArcRepair/TopoArcClassify.h>

#include "ArcRepairTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TopoArcClassifyTesting {
namespace {

using namespace ArcRepairTest;
// Declared here: the names stay this fixture's whatever a unity batch
// brings in from other test files.
using ArcRepairTest::Path;
using ArcRepairTest::TopologyPtr;
using ArcRepairTest::XY;
using Algorithm::TopoArc;
typedef TopoArcClassify::ArcType ArcType;

const std::vector<Path> kSquare = {{{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}, {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}};

std::vector<Path> withSquare(std::vector<Path> paths)
{
    paths.insert(paths.begin(), kSquare.begin(), kSquare.end());
    return paths;
}

std::vector<int> idsIn(Algorithm::Topology& topology)
{
    std::vector<int> ids;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            ids.push_back(arc->getID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(TopoArcClassifyTest, ClassesFollowThePseudoNodeChains)
{
    struct Case {
        const char* name;
        std::vector<Path> paths;
        bool polygons;
        // The degree and polygon class of each arc by id; -1 skips an arc.
        std::vector<int> degreeClass;
        std::vector<int> polygonClass;
    };
    const Case cases[] = {
        {"a dangle through a pseudo node to another dangle", {{{0, 0}, {5, 0}}, {{5, 0}, {10, 3}}}, false,
         {0x4, 0x4}, {0x400, 0x400}},
        {"a line of three arcs between two free ends",
         {{{0, 0}, {5, 0}}, {{5, 0}, {10, 3}}, {{10, 3}, {12, 9}}}, false, {0x4, 0x4, 0x4}, {0x400, 0x400, 0x400}},
        {"a dangle through a pseudo node to a junction",
         {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}}, false,
         {0x8, 0x8, 0x8, 0x8}, {0x1000, 0x1000, 0x1000, 0x1000}},
        {"a closed arc alone and one at a junction",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{10, 0}, {14, 0}, {14, 4}, {10, 0}}, {{10, 0}, {5, -5}}}, false,
         {0x1, 0x2, 0x8}, {-1, -1, -1}},
        // Both ends of the middle arc are junctions of the square's corner
        // and the triangle's corner; the arcs round both are boundary arcs.
        {"a ring of three arcs joined by pseudo nodes",
         {{{0, 0}, {10, 0}}, {{10, 0}, {5, 8}}, {{5, 8}, {0, 0}}}, true, {0x1, 0x1, 0x1}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = repairTopology(c.paths);
        if (c.polygons)
            topology->buildTopoPolygon();
        for (std::size_t i = 0; i < c.degreeClass.size(); ++i) {
            const TopoArc* arc = repairArcWithID(*topology, static_cast<int>(i));
            EXPECT_EQ(TopoArcClassify::getTopoArcType(arc), c.degreeClass[i]) << "arc " << i;
            if (c.polygonClass[i] >= 0) {
                EXPECT_EQ(TopoArcClassify::getTopoArcType2(arc), c.polygonClass[i]) << "arc " << i;
            }
        }
    }
    // The ring's arcs are all alone rings by polygon, of one kind.
    TopologyPtr ring = repairTopology(cases[4].paths);
    ring->buildTopoPolygon();
    const int first = TopoArcClassify::getTopoArcType2(repairArcWithID(*ring, 0));
    EXPECT_TRUE(first == TopoArcClassify::IsolateIslandAlone_Inner || first == TopoArcClassify::IsolateIslandAlone_Outter)
        << first;
    for (int id : {1, 2})
        EXPECT_EQ(TopoArcClassify::getTopoArcType2(repairArcWithID(*ring, id)), first);
    EXPECT_EQ(TopoArcClassify::getTopoArcType(nullptr), TopoArcClassify::ArcType_None);
    EXPECT_EQ(TopoArcClassify::getTopoArcType2(nullptr), TopoArcClassify::ArcType_None);
}

TEST(TopoArcClassifyTest, SharedEdgesBoundariesAndBridges)
{
    // Square 0..3 with a bridge 4 off its corner (10, 10) to a junction at
    // (15, 15), a second bridge 5 from there to (20, 15), and dangles at
    // both junctions so that the bridges are linked.
    TopologyPtr topology = repairTopology(withSquare({{{10, 10}, {15, 15}},
                                                      {{15, 15}, {20, 15}},
                                                      {{15, 15}, {15, 20}},
                                                      {{20, 15}, {25, 15}},
                                                      {{20, 15}, {20, 10}}}));
    topology->buildTopoPolygon();
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(TopoArcClassify::getTopoArcType2(repairArcWithID(*topology, id)), TopoArcClassify::Boudary) << id;
    EXPECT_EQ(TopoArcClassify::getTopoArcType2(repairArcWithID(*topology, 4)), TopoArcClassify::Bridge);
    EXPECT_EQ(TopoArcClassify::getTopoArcType2(repairArcWithID(*topology, 5)), TopoArcClassify::ArcType_None);
    EXPECT_EQ(TopoArcClassify::getTopoArcType2(repairArcWithID(*topology, 6)), TopoArcClassify::Dangle_Outter);

    // Two squares side by side share the edge x = 10; taken out of one
    // face's list it is no shared edge any more.
    TopologyPtr pair = repairTopology(withSquare({{{10, 10}, {20, 10}}, {{20, 10}, {20, 0}}, {{20, 0}, {10, 0}}}));
    pair->buildTopoPolygon();
    TopoArc* shared = repairArcWithID(*pair, 3);
    ASSERT_NE(shared->getLeftPolygon(), nullptr);
    ASSERT_NE(shared->getRightPolygon(), nullptr);
    EXPECT_EQ(TopoArcClassify::getTopoArcType2(shared), TopoArcClassify::LeftRightNetPolygonShare);
    Algorithm::AlgorithmVectorT<TopoArc*>& listed = shared->getLeftPolygon()->getTopoArcs();
    Algorithm::AlgorithmVectorT<TopoArc*> kept;
    for (TopoArc* arc : listed)
        if (arc != shared)
            kept.push_back(arc);
    listed = kept;
    EXPECT_EQ(TopoArcClassify::getTopoArcType2(shared), TopoArcClassify::ArcType_None);
}

// Two dangles (ids 0 and 1, 5 and 2 long) on a junction of a triangle
// (ids 2 to 4) through a linked arc (id 5).
TopologyPtr danglesOnTriangle(const std::vector<int>& layers = {})
{
    return repairTopology({{{-5, 0}, {0, 0}},
                           {{0, 2}, {0, 0}},
                           {{20, 0}, {30, 0}},
                           {{30, 0}, {25, 8}},
                           {{25, 8}, {20, 0}},
                           {{0, 0}, {20, 0}}},
                          layers);
}

struct RemovalCase {
    const char* name;
    int processType;
    double length, area;
    int select;
    bool isUnion;
    std::vector<int> left;
};

TEST(TopoArcClassifyTest, RemovalByClassAndThresholds)
{
    const RemovalCase cases[] = {
        {"thresholds 0, intersection: every dangle", 0x8, 0, 0, TopoArcClassify::kSelectLess, false, {2, 3, 4, 5}},
        {"thresholds 0, union: nothing", 0x8, 0, 0, TopoArcClassify::kSelectLess, true, {0, 1, 2, 3, 4, 5}},
        // The deletion joins the dangle left at (0, 0) with arc 5.
        {"dangles below 3", 0x8, 3, 0, TopoArcClassify::kSelectLess, true, {0, 2, 3, 4}},
        {"dangles of 3 and more", 0x8, 3, 0, TopoArcClassify::kSelectGreaterEqual, false, {1, 2, 3, 4}},
        {"an unknown select method, intersection", 0x8, 3, 5, 5, false, {0, 1, 2, 3, 4, 5}},
        {"an unknown select method, union", 0x8, 3, 5, 5, true, {0, 1, 2, 3, 4, 5}},
        {"an area test without areas, intersection", 0x8, 0, 4, TopoArcClassify::kSelectLess, false, {2, 3, 4, 5}},
        {"an area test without areas, union", 0x8, 0, 4, TopoArcClassify::kSelectLess, true, {0, 1, 2, 3, 4, 5}},
        // The dangles go first; the arc they hung on is then a dangle and
        // stays, while the triangle, still linked, goes.
        {"each pass sees the earlier passes' edits", 0x18, 0, 0, TopoArcClassify::kSelectLess, false, {5}},
        {"bits above the classes are ignored", 0x40000 | 0x8, 0, 0, TopoArcClassify::kSelectLess, false,
         {2, 3, 4, 5}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = danglesOnTriangle();
        TopoArcClassify classify;
        classify.setTopology(topology.get());
        classify.setProcessType(c.processType);
        classify.setLengthEpsilon(c.length);
        classify.setAreaEpsilon(c.area);
        classify.processClassify(c.select, c.isUnion, false);
        EXPECT_EQ(idsIn(*topology), c.left);
    }
}

TEST(TopoArcClassifyTest, ClassThresholdsLayersAndRecordedCopies)
{
    TopologyPtr topology = danglesOnTriangle({1, 2, 3, 3, 3, 3});
    TopoArcClassify* classify = TopoArcClassify::create();
    classify->setTopology(topology.get());
    classify->setProcessType(TopoArcClassify::Dangle);
    classify->setLengthEpsilon(100);
    // Ignored: a threshold of 0; kept: the first entry of the class.
    classify->setProcessEpsilon(TopoArcClassify::Dangle, 0, 5);
    classify->setProcessEpsilon(TopoArcClassify::Dangle, 6, 1);
    classify->setProcessEpsilon(TopoArcClassify::Dangle, 3, 1);
    Algorithm::AlgorithmVectorT<int> layers;
    layers.push_back(2);
    layers.push_back(2);
    classify->setProcessLayerIDs(layers);
    classify->setRecordRemoveArc(true);
    classify->processClassify(TopoArcClassify::kSelectLess, false, false);
    // Of layer 2 only the dangle 1; with the class's 6 both would qualify.
    EXPECT_EQ(idsIn(*topology), (std::vector<int>{0, 2, 3, 4, 5}));
    ASSERT_EQ(classify->getRemoveArcs().size(), 1u);
    const TopoArc* copy = classify->getRemoveArcs()[0];
    EXPECT_EQ(copy->getID(), 1);
    EXPECT_EQ(copy->getStartNode(), nullptr);
    EXPECT_EQ(copy->getEndNode(), nullptr);
    EXPECT_EQ(copy->getLeftPolygon(), nullptr);
    EXPECT_EQ(copy->getPointsCount(), 2u);

    // After reset the class entry is gone: the default 100 takes the chain
    // of arcs 0 and 5 (of two layers, not joined at (0, 0)), and the
    // triangle joins at (20, 0). The copy of the first pass is freed by
    // reset (the sanitizer build sees a leak otherwise).
    classify->reset();
    EXPECT_TRUE(classify->getRemoveArcs().empty());
    classify->setTopology(topology.get());
    classify->processClassify(TopoArcClassify::kSelectLess, false, false);
    EXPECT_EQ(idsIn(*topology), (std::vector<int>{2, 3}));
    EXPECT_EQ(repairArcIDs(classify->getRemoveArcs()), (std::vector<int>{0, 5}));

    // A caller that takes the copies clears the list and owns them.
    TopoArcClassify::TopoArcVector taken = classify->getRemoveArcs();
    classify->getRemoveArcs().clear();
    TopoArcClassify::destroy(classify);
    EXPECT_EQ(classify, nullptr);
    for (TopoArc*& arc : taken)
        TopoArc::destroyArc(arc);
}

TEST(TopoArcClassifyTest, InnerArcsOfBoundaryIslandsByHowTheyTouchTheBoundary)
{
    // A square of six arcs cut in two by arcs 6 and 7 from (0, 5) through
    // (5, 5) to (10, 5), and a dangle 8 from (5, 5) into the lower half.
    const std::vector<Path> paths = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {10, 10}}, {{10, 10}, {0, 10}},
                                     {{0, 10}, {0, 5}}, {{0, 5}, {0, 0}},   {{0, 5}, {5, 5}},     {{5, 5}, {10, 5}},
                                     {{5, 5}, {5, 2}}};
    struct Case {
        ArcType type;
        std::vector<int> left;
        bool oneCut;
    };
    // Arc 6 touches the boundary at (0, 5) only, arc 7 at (10, 5) only:
    // at (5, 5) each meets the other, a shared edge. The dangle 8 touches
    // it nowhere. Once 6 and 7 go, the sides join at (0, 5) and (10, 5).
    const Case cases[] = {
        {TopoArcClassify::InBoudaryBothOnBoudary, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {TopoArcClassify::InBoudaryOneOnBoudary, {0, 1, 3, 4, 8}, false},
        // Cut by one arc 6 from (0, 5) to (10, 5): it touches at both ends.
        {TopoArcClassify::InBoudaryBothOnBoudary, {0, 1, 3, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<Path> used(paths.begin(), paths.begin() + 6);
        if (c.oneCut)
            used.push_back({{0, 5}, {10, 5}});
        else
            used.insert(used.end(), paths.begin() + 6, paths.end());
        TopologyPtr topology = repairTopology(used);
        TopoArcClassify classify;
        classify.setTopology(topology.get());
        classify.setProcessType(c.type);
        classify.processClassify(TopoArcClassify::kSelectLess, false, false);
        EXPECT_EQ(idsIn(*topology), c.left);
    }
}

TEST(TopoArcClassifyTest, RingOfPseudoNodesMeasuresOnceRound)
{
    // Perimeter 10 + 2 * sqrt(89), about 28.9: below 30 once round, not
    // when two walks round the ring are added.
    for (double limit : {28.0, 30.0}) {
        SCOPED_TRACE(limit);
        TopologyPtr topology = repairTopology({{{0, 0}, {10, 0}}, {{10, 0}, {5, 8}}, {{5, 8}, {0, 0}}});
        TopoArcClassify classify;
        classify.setTopology(topology.get());
        classify.setProcessType(TopoArcClassify::IsolateIslandAlone);
        classify.setLengthEpsilon(limit);
        classify.processClassify(TopoArcClassify::kSelectLess, true, false);
        EXPECT_EQ(topology->getTopoArcsSize(), limit > 29 ? 0u : 3u);
    }
}

TEST(TopoArcClassifyTest, AreaTestsOfRingsAndFaces)
{
    // A closed arc alone of area 16 and the 100 square with a dangle.
    TopologyPtr topology =
        repairTopology(withSquare({{{30, 0}, {34, 0}, {34, 4}, {30, 4}, {30, 0}}, {{10, 10}, {12, 12}}}));
    topology->buildTopoPolygon();
    const int ringClass = TopoArcClassify::getTopoArcType2(repairArcWithID(*topology, 4));
    for (bool ringArea : {true, false}) {
        for (double area : {10.0, 20.0}) {
            SCOPED_TRACE(std::to_string(area) + (ringArea ? " ring area" : " face area"));
            TopologyPtr copy =
                repairTopology(withSquare({{{30, 0}, {34, 0}, {34, 4}, {30, 4}, {30, 0}}, {{10, 10}, {12, 12}}}));
            TopoArcClassify classify;
            classify.setTopology(copy.get());
            classify.setProcessType(ringClass);
            classify.setAreaEpsilon(area);
            classify.processClassify(TopoArcClassify::kSelectLess, true, ringArea);
            const bool gone = repairArcWithID(*copy, 4) == nullptr;
            EXPECT_EQ(gone, area > 16.0) << "ring class " << ringClass;
        }
    }
}

} // namespace
} // namespace TopoArcClassifyTesting
} // namespace RefineKernel
} // namespace Vel
