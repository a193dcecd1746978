// The main-river walk and the upstream lengths on the Liechtenstein
// waterways (76 lines: the Rhine, canals, streams and two riverbank rings),
// built into a topology with the arc clean-up steps and named by their name
// field.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::TopologyPtr;
using RiverLevelTest::riverArcLength;

struct RealWaterways {
    TopologyPtr topology;
    // Name ID to name; 0 is the empty name.
    std::vector<std::string> names;
    std::vector<TopoArc*> polygonArcs;
};

RealWaterways realWaterwaysRead()
{
    RealWaterways out;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return out;
    out.topology.reset(Algorithm::Topology::createTopology());
    std::map<std::string, int> ids{{"", 0}};
    out.names.push_back("");
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        auto found = ids.find(name);
        if (found == ids.end()) {
            found = ids.emplace(name, static_cast<int>(out.names.size())).first;
            out.names.push_back(name);
        }
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            out.topology->addGeometry(line.get(), i, 0, 0, found->second);
    }
    out.topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    out.topology->buildTopoPolygon();
    for (Algorithm::NetPolygon* polygon : out.topology->getNetPolygons())
        if (polygon != nullptr)
            for (TopoArc* arc : polygon->getTopoArcs())
                out.polygonArcs.push_back(arc);
    return out;
}

const RealWaterways& realWaterways()
{
    static const RealWaterways waterways = realWaterwaysRead();
    return waterways;
}

TopoNode* realFarNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

void realConfigure(RiverLevelProbe& level, const RealWaterways& waterways)
{
    level.setTopology(waterways.topology.get());
    level.m_polygonArcs.insert(waterways.polygonArcs.begin(), waterways.polygonArcs.end());
}

TEST(RiverLevelRealDataTest, WalksFromEveryDanglingNodeRunEndToEndAndKeepToTheRhine)
{
    const RealWaterways& waterways = realWaterways();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ASSERT_GT(waterways.topology->getTopoArcsSize(), 60u);
    ASSERT_FALSE(waterways.polygonArcs.empty()) << "the riverbank rings make net polygons";
    int rhine = -1;
    for (std::size_t i = 0; i < waterways.names.size(); ++i)
        if (waterways.names[i] == "Rhein")
            rhine = static_cast<int>(i);
    ASSERT_GE(rhine, 0);

    RiverLevelProbe level;
    realConfigure(level, waterways);
    std::size_t walks = 0;
    std::size_t rhineWalks = 0;
    std::size_t rhineChoices = 0;
    for (TopoNode* mouth : waterways.topology->getTopoNodes()) {
        if (mouth == nullptr || mouth->getArcSpokeSize() != 1)
            continue;
        TopoArc* first = mouth->getSpoke(0);
        for (const std::uint64_t type : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE("search type " + std::to_string(type));
            RiverLevel::TopoArcVector arcs;
            RiverLevel::TopoNodeVector reached;
            RiverLevel::TopoNodeVector branches;
            RiverLevel::TopoArcSet visited;
            level.cacMainRiver(realFarNode(first, mouth), first, arcs, reached, branches, type, visited);
            ++walks;
            ASSERT_EQ(reached.size(), arcs.size());
            ASSERT_EQ(std::set<TopoArc*>(arcs.begin(), arcs.end()).size(), arcs.size()) << "an arc walked twice";
            const TopoNode* previous = mouth;
            for (std::size_t k = 0; k < arcs.size(); ++k) {
                ASSERT_EQ(reached[k], realFarNode(arcs[k], previous)) << "arc " << k << " does not join";
                ASSERT_TRUE(arcs[k]->getStartNode() == previous || arcs[k]->getEndNode() == previous);
                previous = reached[k];
            }
            if (type != 0)
                continue;
            // Once on the Rhine, a confluence where a Rhine arc goes on
            // keeps the walk on it.
            bool onRhine = false;
            for (std::size_t k = 0; k + 1 < arcs.size(); ++k) {
                onRhine = onRhine || arcs[k]->getNameID() == rhine;
                if (!onRhine || arcs[k]->getNameID() != rhine)
                    continue;
                bool rhineGoesOn = false;
                for (const TopoArc* spoke : reached[k]->getArcSpokes())
                    rhineGoesOn = rhineGoesOn || (spoke != arcs[k] && spoke->getNameID() == rhine);
                if (rhineGoesOn) {
                    EXPECT_EQ(arcs[k + 1]->getNameID(), rhine) << "the walk leaves the Rhine at arc " << k;
                    ++rhineChoices;
                }
            }
            rhineWalks += onRhine ? 1 : 0;
        }
    }
    EXPECT_GT(walks, 40u);
    EXPECT_GT(rhineWalks, 0u);
    EXPECT_GT(rhineChoices, 0u);
}

TEST(RiverLevelRealDataTest, UpstreamLengthsLieBetweenTheCandidateAndItsTree)
{
    const RealWaterways& waterways = realWaterways();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    RiverLevelProbe level;
    realConfigure(level, waterways);
    std::size_t measured = 0;
    std::size_t byAngle = 0;
    for (TopoNode* confluence : waterways.topology->getTopoNodes()) {
        if (confluence == nullptr || confluence->getArcSpokeSize() < 3)
            continue;
        // Each arc of the confluence in turn as the arriving one.
        for (TopoArc* arriving : confluence->getArcSpokes()) {
            RiverLevel::TopoArcVector candidates;
            for (TopoArc* spoke : confluence->getArcSpokes())
                if (spoke != arriving)
                    candidates.push_back(spoke);
            const std::vector<double> lengths = level.getAllLength(candidates, confluence);
            if (lengths.empty()) {
                bool polygonArc = false;
                for (TopoArc* candidate : candidates)
                    polygonArc = polygonArc || level.m_polygonArcs.count(candidate) != 0;
                EXPECT_TRUE(polygonArc) << "an empty list without a polygon arc among the candidates";
                ++byAngle;
                continue;
            }
            ASSERT_EQ(lengths.size(), candidates.size());
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                RiverLevel::TopoArcVector tree;
                level.cacRiverTreeInDirection(confluence, candidates[i], tree);
                bool hasSource = false;
                double treeLength = 0.0;
                for (const TopoArc* arc : tree) {
                    treeLength += riverArcLength(arc);
                    for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                        hasSource = hasSource || (end != confluence && end->getArcSpokeSize() == 1);
                }
                if (!hasSource)
                    continue;
                EXPECT_GE(lengths[i], riverArcLength(candidates[i]) - 1e-6);
                EXPECT_LE(lengths[i], treeLength + 1e-6);
                ++measured;
            }
        }
    }
    EXPECT_GT(measured, 10u);
    EXPECT_GT(byAngle, 0u);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel

#endif
