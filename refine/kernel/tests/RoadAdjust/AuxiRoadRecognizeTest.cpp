// Auxiliary roads beside main roads: the junction test, the neighbour and
// first-order restrictions, the run's life cycle and the road lines.

#include <RefineKernel/RoadAdjust/AuxiRoadRecognize.h>

#include "RoadAdjust/RoadAdjustDetail.h"
#include "RoadAdjustTestSupport.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadAdjustTest::LineFixture;
using RoadAdjustTest::XY;
typedef AuxiRoadRecognize::NamePair NamePair;

const int kMainName = 1;
const int kAuxiName = 2;
const int kThirdName = 3;
const std::uint64_t kPrimary = 0;
const std::uint64_t kService = 1;
const double kInterval = 10.0;

struct AuxiRelease {
    void operator()(AuxiRoadRecognize* object) const { AuxiRoadRecognize::destroy(object); }
};
typedef std::unique_ptr<AuxiRoadRecognize, AuxiRelease> AuxiPtr;

// What a scene is made of: the main road's arcs, the auxiliary road's
// line (its name and code), an optional third road, and the code pair.
struct AuxiScene {
    std::vector<std::vector<XY> > mainArcs;
    std::vector<XY> auxi;
    int auxiName = kAuxiName;
    std::uint64_t mainCode = kPrimary;
    std::uint64_t auxiCode = kService;
    std::vector<XY> third;
    std::pair<std::uint64_t, std::uint64_t> codePair = {kPrimary, kService};
};

// The main road runs on through the junction at (100, 0); the auxiliary
// road leaves it there and runs 5 beside it.
AuxiScene besideMainRoad()
{
    AuxiScene scene;
    scene.mainArcs = {{{0, 0}, {100, 0}}, {{100, 0}, {300, 0}}};
    scene.auxi = {{100, 0}, {110, 5}, {240, 5}};
    return scene;
}

// Feature IDs: the main road's arcs 0, 1, ...; the auxiliary road 100; the
// third road 200 (no code).
struct AuxiRun {
    LineFixture roads;
    AuxiPtr object{AuxiRoadRecognize::create()};

    explicit AuxiRun(const AuxiScene& scene)
    {
        int id = 0;
        for (const std::vector<XY>& arc : scene.mainArcs) {
            roads.line(arc, id, 1, kMainName);
            object->addFeatureCode(1, id++, scene.mainCode);
        }
        roads.line(scene.auxi, 100, 1, scene.auxiName);
        object->addFeatureCode(1, 100, scene.auxiCode);
        if (!scene.third.empty())
            roads.line(scene.third, 200, 1, kThirdName);
        roads.build();
        object->addCodePair(scene.codePair.first, scene.codePair.second);
        object->setInterValDis(kInterval);
    }
    bool run()
    {
        object->setTopology(roads.topology());
        object->setBlockPolygon(nullptr);
        object->setSrsTopoArcs(roads.topology()->getTopoArcs());
        return object->process();
    }
};

TEST(AuxiRoadRecognizeTest, JunctionAndRestrictionTable)
{
    struct Case {
        std::string name;
        AuxiScene scene;
        bool result;
        std::vector<NamePair> pairs;
    };
    std::vector<Case> cases;
    cases.push_back({"beside the main road", besideMainRoad(), true, {{kMainName, kAuxiName}}});
    {
        AuxiScene s = besideMainRoad();
        s.mainArcs = {{{0, 0}, {100, 0}}};
        cases.push_back({"a junction of two arcs", s, false, {}});
        // A third road makes the junction three-way; the main road still
        // ends there.
        s.third = {{100, 0}, {100, -100}};
        cases.push_back({"the main road ends at the junction", s, false, {}});
    }
    {
        AuxiScene s = besideMainRoad();
        s.mainCode = kService;
        s.codePair = {kService, kService};
        cases.push_back({"main code equal to the auxiliary code", s, false, {}});
        s.mainCode = 2;
        s.codePair = {2, kService};
        cases.push_back({"main code above the auxiliary code", s, false, {}});
    }
    {
        AuxiScene s = besideMainRoad();
        s.codePair = {kPrimary, 5};
        cases.push_back({"no pair registered for the codes", s, false, {}});
    }
    {
        AuxiScene s = besideMainRoad();
        s.auxiName = kMainName;
        cases.push_back({"one name for both", s, false, {}});
        // Unnamed arcs are no road: together they would run everywhere.
        s.auxiName = -1;
        cases.push_back({"a branch without a name", s, false, {}});
    }
    {
        // 5 across and 25 along: 30 inside the buffer, three intervals.
        AuxiScene s = besideMainRoad();
        s.auxi = {{100, 0}, {100, 5}, {125, 5}};
        cases.push_back({"exactly three intervals beside", s, true, {{kMainName, kAuxiName}}});
        s.auxi = {{100, 0}, {100, 5}, {124.9, 5}};
        cases.push_back({"just under three intervals beside", s, false, {}});
        // Leaving the buffer: only the piece inside it counts.
        s.auxi = {{100, 0}, {100, 5}, {115, 5}, {115, 40}, {300, 40}};
        cases.push_back({"most of it far from the main road", s, false, {}});
    }
    {
        // A third road between the two, one interval long: too short to
        // stand between them; a little longer, it does.
        AuxiScene s = besideMainRoad();
        s.third = {{150, 2.5}, {160, 2.5}};
        cases.push_back({"a road of one interval between", s, true, {{kMainName, kAuxiName}}});
        s.third = {{150, 2.5}, {161, 2.5}};
        cases.push_back({"a longer road between", s, true, {}});
        // Crossing the gap between them, it has little length inside.
        s.third = {{170, -30}, {170, 30}};
        cases.push_back({"a road across both", s, true, {{kMainName, kAuxiName}}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuxiRun run(c.scene);
        const std::size_t arcs = run.roads.topology()->getTopoArcsSize();
        EXPECT_EQ(c.result, run.run());
        EXPECT_EQ(c.pairs, run.object->getAuxiPairs());
        EXPECT_TRUE(run.object->getRemoveArcs().empty());
        EXPECT_EQ(arcs, run.roads.topology()->getTopoArcsSize());
    }
}

TEST(AuxiRoadRecognizeTest, RunsEndAndStartAgain)
{
    AuxiRun run(besideMainRoad());
    const std::vector<NamePair> expected = {{kMainName, kAuxiName}};

    // Nothing is measured without an interval distance.
    run.object->setInterValDis(0.0);
    EXPECT_FALSE(run.run());
    EXPECT_TRUE(run.object->getAuxiPairs().empty());
    run.object->setInterValDis(kInterval);
    run.object->clear();

    // Without a topology or source arcs there is nothing to do.
    EXPECT_FALSE(run.object->recognize());
    run.object->setTopology(run.roads.topology());
    EXPECT_FALSE(run.object->recognize());

    ASSERT_TRUE(run.run());
    EXPECT_EQ(expected, run.object->getAuxiPairs());
    EXPECT_TRUE(run.object->select());
    EXPECT_EQ(expected, run.object->getAuxiPairs());
    EXPECT_TRUE(run.object->getRemoveArcs().empty());
    // A second run without clear replaces the pairs.
    ASSERT_TRUE(run.run());
    EXPECT_EQ(expected, run.object->getAuxiPairs());

    run.object->clear();
    EXPECT_TRUE(run.object->getAuxiPairs().empty());
    EXPECT_FALSE(run.object->recognize());
    ASSERT_TRUE(run.run());
    EXPECT_EQ(expected, run.object->getAuxiPairs());

    // reset forgets the codes: no junction matches until they come again.
    run.object->reset();
    EXPECT_FALSE(run.run());
    EXPECT_TRUE(run.object->getAuxiPairs().empty());
    run.object->addCodePair(kPrimary, kService);
    EXPECT_FALSE(run.run());
    run.object->addFeatureCode(1, 0, kPrimary);
    run.object->addFeatureCode(1, 1, kPrimary);
    run.object->addFeatureCode(1, 100, kService);
    // A second code for a feature is ignored.
    run.object->addFeatureCode(1, 100, kPrimary);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(expected, run.object->getAuxiPairs());
}

TEST(AuxiRoadRecognizeTest, NullSourceArcsAndTheLengthMeasures)
{
    AuxiRun run(besideMainRoad());
    Algorithm::AlgorithmVectorT<TopoArc*> sources;
    sources.push_back(nullptr);
    for (TopoArc* arc : run.roads.topology()->getTopoArcs())
        sources.push_back(arc);
    sources.push_back(nullptr);
    run.object->setTopology(run.roads.topology());
    run.object->setSrsTopoArcs(sources);
    ASSERT_TRUE(run.object->process());
    EXPECT_EQ(std::vector<NamePair>({{kMainName, kAuxiName}}), run.object->getAuxiPairs());

    const Algorithm::AlgorithmVectorT<TopoArc*> arcs = run.roads.arcs();
    EXPECT_DOUBLE_EQ(100.0, run.object->cacArcLength(arcs[0]));
    EXPECT_DOUBLE_EQ(0.0, run.object->cacArcLength(nullptr));
    EXPECT_DOUBLE_EQ(300.0, run.object->cacNameIDLength(kMainName));
    EXPECT_DOUBLE_EQ(0.0, run.object->cacNameIDLength(kThirdName));
    const RoadArcSet set(arcs.begin(), arcs.end());
    const double all = run.object->cacNameIDLength(kMainName) + run.object->cacNameIDLength(kAuxiName);
    EXPECT_DOUBLE_EQ(all, run.object->cacArcsLength(set));
    EXPECT_DOUBLE_EQ(all, run.object->cacArcsLength(arcs));
    EXPECT_DOUBLE_EQ(all, run.object->cacArcsLength(std::vector<TopoArc*>(arcs.begin(), arcs.end())));

    // Only this run's source arcs are measured.
    Algorithm::AlgorithmVectorT<TopoArc*> mainOnly;
    mainOnly.push_back(arcs[0]);
    mainOnly.push_back(arcs[1]);
    run.object->setSrsTopoArcs(mainOnly);
    run.object->process();
    EXPECT_DOUBLE_EQ(0.0, run.object->cacArcLength(arcs[2]));
    EXPECT_DOUBLE_EQ(300.0, run.object->cacArcsLength(set));

    Algorithm::RTree<TopoArc*> tree;
    AuxiRoadRecognize::buildArcRTree(sources, tree);
    const double min[2] = {150, 4};
    const double max[2] = {160, 6};
    EXPECT_EQ(std::vector<TopoArc*>({arcs[2]}), tree.searchRect(min, max));
}

TEST(AuxiRoadRecognizeTest, ArcsJoinIntoOneLineInPathOrder)
{
    LineFixture roads;
    // A chain made out of order, one leg drawn backwards.
    TopoArc* b = roads.line({{10, 0}, {20, 0}}, 0);
    TopoArc* c = roads.line({{30, 5}, {20, 0}}, 0);
    TopoArc* a = roads.line({{0, 0}, {10, 0}}, 0);
    TopoArc* d = roads.line({{30, 5}, {40, 5}}, 0);
    roads.build();

    const auto joined = [](const std::vector<TopoArc*>& arcs) {
        Algorithm::AlgorithmVectorT<TopoArc*> list;
        for (TopoArc* arc : arcs)
            list.push_back(arc);
        Algorithm::OwnedGeometry<Geometries::LineString> line(Geometries::GeometryFactory::createLineString());
        EXPECT_TRUE(RoadAdjustDetail::linkArcsToLine(line.get(), list));
        std::vector<XY> points;
        for (const Geometries::Point& p : line->getPoints())
            points.push_back(XY(p.getX(), p.getY()));
        return points;
    };
    // Junction vertices come twice; the line may run either way.
    const std::vector<XY> forward = {{0, 0}, {10, 0}, {10, 0}, {20, 0}, {20, 0}, {30, 5}, {30, 5}, {40, 5}};
    const std::vector<XY> backward(forward.rbegin(), forward.rend());
    const std::vector<XY> chain = joined({b, c, a, d});
    EXPECT_TRUE(chain == forward || chain == backward);
    EXPECT_EQ(chain, joined({b, c, a, d, c, nullptr, b}));
    EXPECT_EQ(std::vector<XY>({{30, 5}, {20, 0}}), joined({c, c}));
    EXPECT_TRUE(joined({}).empty());
    EXPECT_FALSE(RoadAdjustDetail::linkArcsToLine(nullptr, Algorithm::AlgorithmVectorT<TopoArc*>()));
}

// The joined line as "x y" texts, vertex by vertex. The cases are recorded
// from the join that reversed the whole line to put an arc before its
// start: a join that reaches the same line another way must keep every
// vertex where it was.
std::string joinedText(Geometries::LineString* line, const std::vector<TopoArc*>& arcs)
{
    Algorithm::AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    EXPECT_TRUE(RoadAdjustDetail::linkArcsToLine(line, list));
    std::string text;
    for (const Geometries::Point& p : line->getPoints())
        text += (text.empty() ? "" : ",") + std::to_string(static_cast<int>(p.getX())) + " " +
                std::to_string(static_cast<int>(p.getY()));
    return text;
}

TEST(AuxiRoadRecognizeTest, JoinedLinesKeepTheirVertexOrderWhereverTheWalkStarts)
{
    struct Case {
        const char* what;
        std::vector<std::vector<XY> > legs; // made in this order
        const char* joined;
    };
    const std::vector<Case> cases = {
        {"a chain made from its middle out, every other leg drawn backwards",
         {{{30, 0}, {40, 0}}, {{30, 0}, {20, 0}}, {{40, 0}, {50, 1}}, {{10, 0}, {20, 0}}, {{50, 1}, {60, 1}},
          {{10, 0}, {0, 0}}},
         "0 0,10 0,10 0,20 0,20 0,30 0,30 0,40 0,40 0,50 1,50 1,60 1"},
        {"a fork: three legs at one node and a tail on one of them",
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}, {{10, 0}, {20, -5}}, {{20, 5}, {30, 5}}},
         "20 -5,10 0,0 0,10 0,10 0,20 5,20 5,30 5"},
        {"a ring of four legs and a stem",
         {{{10, 0}, {10, 10}}, {{0, 0}, {10, 0}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}, {{10, 10}, {20, 20}}},
         "10 10,0 10,0 10,0 0,0 0,10 0,10 0,10 10,10 10,20 20"},
    };
    for (const Case& c : cases) {
        LineFixture roads;
        std::vector<TopoArc*> arcs;
        for (const std::vector<XY>& leg : c.legs)
            arcs.push_back(roads.line(leg, 0));
        roads.build();
        Algorithm::OwnedGeometry<Geometries::LineString> line(Geometries::GeometryFactory::createLineString());
        EXPECT_EQ(c.joined, joinedText(line.get(), arcs)) << c.what;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
