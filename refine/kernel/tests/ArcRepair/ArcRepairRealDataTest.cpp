// The arc repairs on the Liechtenstein roads: micro arcs below 2 m removed
// in both styles, the graded-road conflict frame over the roads with a
// layer and a buffer width per highway class, dangles below 10 m deleted
// by class from the roads and land use, and the branches off the primary
// to tertiary roads revised to leave at right angles.

#include <RefineKernel/ArcRepair/GradeRoadConflictSolve.h>
#include <RefineKernel/ArcRepair/MicroArcProcess.h>
#include <RefineKernel/ArcRepair/TopoArcClassify.h>
#include <RefineKernel/ArcRepair/TopoArcVerticalResive.h>

#include "ArcRepairTestSupport.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoNode.h>

#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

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


// The roads by class (layers 1 to 8) and the land-use areas (layer 20),
// with faces.
TopologyPtr buildRoadsAndLandUse()
{
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    KernelTest::ShapeLayerReader landuse(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (!roads.isOpen() || !landuse.isOpen())
        return nullptr;
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    for (int i = 0; i < roads.count(); ++i)
        for (const KernelTest::OwnedGeometry& g : roads.linesOf(i))
            topology->addGeometry(g.get(), i, highwayLayer(roads.text(i, "highway")), 0, -1);
    for (int i = 0; i < landuse.count(); ++i) {
        KernelTest::OwnedGeometry g = landuse.polygon(i);
        if (g)
            topology->addGeometry(g.get(), i, 20, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

typedef std::pair<double, double> Vertex;

std::set<Vertex> verticesOf(const TopoArc* arc)
{
    std::set<Vertex> out;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        out.emplace(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

TEST(ArcRepairRealDataTest, LiechtensteinShortDanglesDeletedByClass)
{
    TopologyPtr topology = buildRoadsAndLandUse();
    if (!topology)
        GTEST_SKIP() << "the Liechtenstein roads or land use are not available";
    // What the per-arc routines select: dangles whose chain is below 10 m.
    std::vector<const TopoArc*> expected;
    std::set<std::uint64_t> dangleSerials;
    std::set<Vertex> keptVertices;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        const bool dangle = TopoArcClassify::getTopoArcType(arc) == TopoArcClassify::Dangle;
        if (dangle)
            dangleSerials.insert(arc->getSerial());
        if (dangle && CartoKernel::TopoArcDelete::cacLengthOfDangleArc(arc) < 10.0) {
            expected.push_back(arc);
        } else {
            const std::set<Vertex> own = verticesOf(arc);
            keptVertices.insert(own.begin(), own.end());
        }
    }
    ASSERT_GE(expected.size(), 5u);
    std::vector<std::pair<int, Vertex> > expectedKeys;
    for (const TopoArc* arc : expected)
        expectedKeys.emplace_back(arc->getID(), Vertex(arc->getStartPoint().getX(), arc->getStartPoint().getY()));

    TopoArcClassify classify;
    classify.setTopology(topology.get());
    classify.setProcessType(TopoArcClassify::Dangle);
    classify.setLengthEpsilon(10.0);
    classify.setRecordRemoveArc(true);
    classify.processClassify(TopoArcClassify::kSelectLess, true, false);

    // The chains walked once per chain select what the per-arc walks do.
    std::vector<std::pair<int, Vertex> > removedKeys;
    for (const TopoArc* copy : classify.getRemoveArcs())
        removedKeys.emplace_back(copy->getID(), Vertex(copy->getStartPoint().getX(), copy->getStartPoint().getY()));
    EXPECT_EQ(removedKeys, expectedKeys);

    std::set<Vertex> after;
    std::size_t newShortDangles = 0;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        const std::set<Vertex> own = verticesOf(arc);
        after.insert(own.begin(), own.end());
        if (TopoArcClassify::getTopoArcType(arc) == TopoArcClassify::Dangle &&
            CartoKernel::TopoArcDelete::cacLengthOfDangleArc(arc) < 10.0) {
            // Only a dangle the deletion made can be short now.
            EXPECT_EQ(dangleSerials.count(arc->getSerial()), 0u) << "a short dangle was left";
            ++newShortDangles;
        }
    }
    std::size_t lost = 0;
    for (const Vertex& v : keptVertices)
        lost += after.count(v) == 0;
    EXPECT_EQ(lost, 0u) << "vertices of arcs of other classes are gone";
    TopologyCheck check;
    check.setTopology(topology.get());
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    RecordProperty("new_short_dangles", static_cast<int>(newShortDangles));
}

TEST(ArcRepairRealDataTest, LiechtensteinBranchesLeaveThroughRoadsOnTheBisector)
{
    TopologyPtr topology = buildClassedRoads();
    if (!topology)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    const std::set<int> through = {1, 2, 3};
    // The branches and their nodes as the revision collects them, with the
    // bisector of the two through arcs there.
    struct Branch {
        const TopoArc* arc;
        const Algorithm::TopoNode* node;
        double bisector;
        std::set<Vertex> before;
        Vertex at;
    };
    std::vector<Branch> branches;
    std::unordered_set<const TopoArc*> seen;
    for (const Algorithm::TopoNode* node : topology->getTopoNodes()) {
        const std::size_t spokes = node->getArcSpokeSize();
        if (spokes < 3 || spokes > 5)
            continue;
        std::vector<const TopoArc*> res;
        for (const TopoArc* spoke : node->getArcSpokes())
            if (through.count(spoke->getLayerID()) != 0)
                res.push_back(spoke);
        if (res.size() != 2)
            continue;
        double sum = 0.0;
        for (const TopoArc* arc : res) {
            const Geometries::Point& next =
                arc->getEndNode() == node ? arc->getPoint(arc->getPointsCount() - 2) : arc->getPoint(1);
            sum += Algorithm::GeometryAlgorithm::cacOrientationAngle(node->getPoint(), next,
                                                                      Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        }
        for (const TopoArc* spoke : node->getArcSpokes())
            if (through.count(spoke->getLayerID()) == 0 && spoke->getStartNode() != spoke->getEndNode() &&
                seen.insert(spoke).second)
                branches.push_back(Branch{spoke, node, sum * 0.5, verticesOf(spoke),
                                          Vertex(node->getPoint().getX(), node->getPoint().getY())});
    }
    ASSERT_GE(branches.size(), 10u);

    TopoArcVerticalResive revise;
    revise.setTopology(topology.get());
    revise.setDistanceEpsilon(10.0);
    for (int layer : through)
        revise.addResLayerID(layer);
    ASSERT_TRUE(revise.process());

    std::size_t checked = 0;
    std::size_t unchanged = 0;
    for (const Branch& b : branches) {
        const TopoArc* arc = b.arc;
        const bool fromEnd = arc->getEndNode() == b.node;
        const std::size_t n = arc->getPointsCount();
        const Geometries::Point& p = fromEnd ? arc->getPoint(n - 1) : arc->getPoint(0);
        const Geometries::Point& q = fromEnd ? arc->getPoint(n - 2) : arc->getPoint(1);
        const double dx = q.getX() - p.getX();
        const double dy = q.getY() - p.getY();
        // A branch leaving along the through line projects onto its node.
        if (std::hypot(dx, dy) < 1e-6)
            continue;
        double gap = std::fmod(std::fabs(std::atan2(dy, dx) - b.bisector), M_PI);
        gap = std::min(gap, M_PI - gap);
        if (gap < 1e-9) {
            ++checked;
            continue;
        }
        // Else left unrevised: the vertex after the node is an original
        // one, or the far node that another revision moved, or the node
        // itself moved with a short branch.
        const Algorithm::TopoNode* far = fromEnd ? arc->getStartNode() : arc->getEndNode();
        const bool nodeMoved = b.node->getPoint().getX() != b.at.first || b.node->getPoint().getY() != b.at.second;
        EXPECT_TRUE(nodeMoved || b.before.count(Vertex(q.getX(), q.getY())) != 0 || (n == 2 && q == far->getPoint()))
            << "branch " << arc->getID() << " of layer " << arc->getLayerID() << " is off the bisector by " << gap;
        ++unchanged;
    }
    // Short branches whose far node an earlier revision placed stay, and
    // branches at a node that a short branch moved follow it.
    EXPECT_GE(checked, branches.size() * 9 / 10);
    EXPECT_LT(unchanged, branches.size() / 20);
}

} // namespace
} // namespace ArcRepairRealDataTesting
} // namespace RefineKernel
} // namespace Vel

#endif
