// The arc repairs on the Liechtenstein roads: micro arcs below 2 m removed
// in both styles, and the graded-road conflict frame over the roads with a
// layer and a buffer width per highway class.

#include <RefineKernel/ArcRepair/GradeRoadConflictSolve.h>
#include <RefineKernel/ArcRepair/MicroArcProcess.h>

#include "ArcRepairTestSupport.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <map>
#include <set>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace ArcRepairRealDataTesting {
namespace {

using Algorithm::TopoArc;
using namespace ArcRepairTest;

// A sanitizer build triangulates every kConflictEvery-th road only for the
// conflict frame (the micro arcs need the whole network's junctions).
#if defined(__SANITIZE_ADDRESS__)
const int kConflictEvery = 8;
#else
const int kConflictEvery = 1;
#endif

// Roads of a class share a layer; the classes not listed share the last.
int highwayLayer(const std::string& highway)
{
    static const std::map<std::string, int> layers = {
        {"primary", 1},     {"secondary", 2},     {"secondary_link", 2}, {"tertiary", 3},
        {"residential", 4}, {"unclassified", 4},  {"living_street", 4},  {"service", 5},
        {"track", 6},       {"path", 7},          {"footway", 7},        {"cycleway", 7},
        {"steps", 7},       {"bridleway", 7},     {"pedestrian", 7}};
    const auto found = layers.find(highway);
    return found == layers.end() ? 8 : found->second;
}

// One arc per road line of every every-th record, the record its id and its
// class its layer: fuzzy
// tolerance 0.5, arcs joined at pseudo nodes only within one road, and the
// arc clean-up steps with faces.
TopologyPtr buildClassedRoads(int every = 1)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return nullptr;
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    topology->setLinkArcStyle(8);
    for (int i = 0; i < layer.count(); i += every) {
        const int layerID = highwayLayer(layer.text(i, "highway"));
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            TopoArc* arc = TopoArc::createArc(static_cast<Geometries::LineString*>(g.get()), false);
            if (arc == nullptr)
                continue;
            arc->setLayerID(layerID);
            arc->setID(i);
            topology->addTopoArc(arc, true, -1, -1);
        }
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

// The (layer id, feature id) pairs the arcs carry, their own and those of
// the features they share their course with.
std::set<TopologyArcFilter::LayerIdPair> featuresOf(const std::vector<const TopoArc*>& arcs)
{
    std::set<TopologyArcFilter::LayerIdPair> features;
    for (const TopoArc* arc : arcs)
        for (const TopologyArcFilter::LayerIdPair& pair : TopologyArcFilter::getTopoArcInfo(arc, false))
            features.insert(pair);
    return features;
}

TEST(ArcRepairRealDataTest, LiechtensteinMicroArcsBelowTwoMetres)
{
    for (char style : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(style));
        TopologyPtr topology = buildClassedRoads();
        if (!topology)
            GTEST_SKIP() << "the Liechtenstein roads are not available";
        MicroArcProcess process;
        process.setTopology(topology.get());
        process.setLength(2.0);
        process.setProcessStyle(style);
        MicroArcProcess::TopoArcVector micro = process.getMicroArc();
        ASSERT_GE(micro.size(), 5u);
        const std::set<const TopoArc*> microSet(micro.begin(), micro.end());
        std::vector<const TopoArc*> kept;
        for (const TopoArc* arc : topology->getTopoArcs())
            if (microSet.count(arc) == 0)
                kept.push_back(arc);
        const auto keptFeatures = featuresOf(kept);

        process.processMicroArc(micro);
        EXPECT_TRUE(process.getMicroArc().empty()) << process.getMicroArc().size() << " micro arcs are left";
        TopologyCheck check;
        check.setTopology(topology.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        const std::vector<const TopoArc*> after(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
        const auto afterFeatures = featuresOf(after);
        std::size_t lost = 0;
        for (const auto& feature : keptFeatures)
            lost += afterFeatures.count(feature) == 0;
        EXPECT_EQ(lost, 0u) << "features of arcs that were no micro arcs are gone";
    }
}

TEST(ArcRepairRealDataTest, LiechtensteinGradedRoadsUnchanged)
{
    TopologyPtr topology = buildClassedRoads(kConflictEvery);
    if (!topology)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    const std::string before = repairFingerprint(*topology);
    GradeRoadConflictSolve solve;
    solve.setTopology(topology.get());
    solve.setDistanceEpsilon(0.5);
    const double widths[] = {6, 5, 4, 3, 2, 1.5, 1, 1};
    for (int layer = 1; layer <= 8; ++layer)
        solve.setLayerBuffer(layer, widths[layer - 1]);
    solve.process();
    EXPECT_EQ(solve.getArcNeighbour()->getSourceGeometries().size(), topology->getTopoArcsSize());
    EXPECT_TRUE(solve.getProcessUnits().empty());
    EXPECT_TRUE(repairFingerprint(*topology) == before) << "the roads' topology changed";
}

} // namespace
} // namespace ArcRepairRealDataTesting
} // namespace RefineKernel
} // namespace Vel

#endif
