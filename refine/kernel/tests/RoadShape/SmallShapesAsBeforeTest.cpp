// The small-shape processor on jittered street grids named by their strokes
// holds to the output it gives today: the topology (arcs, faces, list
// orders, names and attributes, see TopologyDigest.h) and what its arc index
// lists afterwards. The grids' near-miss crossings leave small faces at the
// roads' ends; every fifth road lies on the restricting layer and some arcs
// share a second road's name, so the index keeps common arcs. The cases run
// the stroke-end rounds alone, the back-shape pass alone and both, at face
// areas below and above a grid cell's.

#include "../TopologyEdit/JitteredStreetGrid.h"
#include "../TopologyEdit/TopologyDigest.h"

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>
#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_SMALL_SHAPES_AS_BEFORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_SMALL_SHAPES_AS_BEFORE_SANITIZED 1
#endif
#endif

namespace Vel {
namespace RefineKernel {
namespace {

namespace SmallShapesAsBefore {

using Algorithm::TopoArc;
using Algorithm::Topology;
using TestSupport::JitteredStreets::TopologyPtr;

constexpr int kRestrictLayer = 1;

// The grid with its arcs named by their strokes; the roads whose name is a
// multiple of five moved to the restricting layer, and every eleventh arc
// of the list given the next road's name as a shared one.
TopologyPtr namedGrid(int side, unsigned seed)
{
    TopologyPtr topology = TestSupport::JitteredStreets::gridTopology(side, seed);
    TopoArcHook hook;
    hook.setTopology(topology.get());
    hook.addLineLayerID(0);
    hook.setFittingNodeEpsilon(2.0);
    hook.setModeStyle(TopoArcHook::kFitNodes);
    hook.process();
    RoadStrokeBuilding building;
    building.setLineTopology(topology.get());
    building.setResetStartNameID(1);
    building.process();
    std::size_t place = 0;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // A street of its own between two crossings: a road that ends
        // there, beside the small faces the near misses leave.
        if (arc->getID() % 4 == 1)
            arc->setNameID(100000 + arc->getID());
        if (arc->getNameID() % 5 == 0)
            arc->setLayerID(kRestrictLayer);
        if (place++ % 11 == 3)
            arc->getSharedNameIDs().push_back(arc->getNameID() + 1);
    }
    return topology;
}

struct Measures {
    double faceArea;
    double backArea;
    double backLength;
    double bendRatio;
};

// Reads the processor's arc index after the run.
struct IndexReader : RoadSmallShapeProcessor {
    const TopologyArcFilter& index() const { return *m_arcFilter; }
};

// The index's entities with their arcs, its layers with their ids and arcs
// and its common arcs, by the arcs' places in the topology.
std::string indexDigest(const TopologyArcFilter& filter, Topology& topology)
{
    const TestSupport::TopologyPlaces places(topology);
    TestSupport::Digest digest;
    TopologyArcFilter::TopoArcVector arcs;
    digest.add(filter.getEntityCount());
    for (std::uint64_t p = 0; p < filter.getEntityCount(); ++p) {
        int id = 0;
        int layerId = 0;
        arcs.clear();
        filter.getEntityInfo(p, id, layerId, arcs);
        digest.addSigned(id);
        digest.addSigned(layerId);
        TestSupport::addArcPlaces(digest, places, arcs);
    }
    digest.add(filter.getLayerCount());
    for (std::size_t p = 0; p < filter.getLayerCount(); ++p) {
        const int layerId = filter.getLayerID(p);
        digest.addSigned(layerId);
        TestSupport::addIntList(digest, filter.getLayerArcIDs(layerId));
        arcs.clear();
        filter.searchTopoArcs(layerId, arcs);
        TestSupport::addArcPlaces(digest, places, arcs);
    }
    TestSupport::addArcPlaces(digest, places, filter.getCommonArcs());
    return digest.text();
}

// The run's topology and index digests, and the arcs it removed.
std::string runSmallShapes(int side, unsigned seed, const Measures& m, bool refillsAlways = false)
{
    TopologyPtr topology = namedGrid(side, seed);
    std::size_t before = 0;
    for (const TopoArc* arc : topology->getTopoArcs())
        before += arc != nullptr;
    IndexReader processor;
    processor.setTopology(topology.get());
    processor.addRistrictLayerID(kRestrictLayer);
    processor.setSmallNetPolygonArea(m.faceArea);
    processor.setBackShapeArea(m.backArea);
    processor.setBackShapeLength(m.backLength);
    processor.setBackShapeBendRatio(m.bendRatio);
    processor.setBackShapeRefillsAlways(refillsAlways);
    if (!processor.process())
        return "failed";
    std::size_t after = 0;
    for (const TopoArc* arc : topology->getTopoArcs())
        after += arc != nullptr;
    return TestSupport::topologyDigest(*topology) + " " + indexDigest(processor.index(), *topology) + " " +
           std::to_string(before - after);
}

struct RecordedCase {
    int side;
    unsigned seed;
    Measures measures;
    const char* recorded;
};

} // namespace SmallShapesAsBefore

TEST(SmallShapesAsBefore, JitteredGridsAsRecorded)
{
    using namespace SmallShapesAsBefore;
    // Face areas of 0 and 2,000 m² leave the stroke-end rounds off or let
    // them find nothing (no grid cell is that small), 2,600 and 5,200 m²
    // take single and double cells over several rounds; a bend ratio of 1
    // takes every short piece of one road between two junctions.
    const RecordedCase cases[] = {
        {12, 1, {2600, 0, 200, 1.0}, "3d9f6e9f8162cc0c d852dcb87b6f12a3 30"},
        {12, 1, {0, 6000, 200, 1.0}, "3a7b47ebdefffc95 d6968279245dfb65 28"},
        {12, 2, {2600, 2600, 200, 1.0}, "12107864ad7ce339 1273dc4906ed080f 39"},
        {16, 1, {2600, 6000, 200, 1.05}, "2a937fdcaf5a3909 e487a2fe987b6be4 57"},
        {16, 2, {5200, 6000, 200, 1.0}, "e2db5c65daa4dcd0 fa4f92463e873370 105"},
        {16, 3, {2000, 6000, 200, 1.0}, "a7b5703efbaa7457 2b2f003e2e78cd3c 41"},
        {16, 3, {5200, 2600, 200, 1.05}, "5cae65ecbe5ce929 8331a44be2e442e2 98"},
    };
    for (const RecordedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " a side, seed " + std::to_string(c.seed) + ", face area " +
                     std::to_string(c.measures.faceArea) + ", back-shape area " +
                     std::to_string(c.measures.backArea));
        EXPECT_EQ(runSmallShapes(c.side, c.seed, c.measures), c.recorded);
    }
}

// The back-shape pass taking the arc index and the lengths the last
// stroke-end round filled gives what it gives filling them afresh, on
// drawn grids and measures.
TEST(SmallShapesAsBefore, KeptSetUpAsRefilled)
{
    using namespace SmallShapesAsBefore;
#if defined(VEL_SMALL_SHAPES_AS_BEFORE_SANITIZED)
    const unsigned draws = 4;
#else
    const unsigned draws = 40;
#endif
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> sides(6, 16);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double faceAreas[] = {0.0, 2000.0, 2600.0, 5200.0, 8000.0};
    for (unsigned draw = 0; draw < draws; ++draw) {
        const int side = sides(random);
        Measures m;
        m.faceArea = faceAreas[static_cast<std::size_t>(unit(random) * 5.0) % 5];
        m.backArea = unit(random) < 0.2 ? 0.0 : 2000.0 + 6000.0 * unit(random);
        m.backLength = 60.0 + 200.0 * unit(random);
        m.bendRatio = 1.0 + 0.2 * unit(random);
        SCOPED_TRACE("draw " + std::to_string(draw) + ": " + std::to_string(side) + " a side, face area " +
                     std::to_string(m.faceArea) + ", back-shape area " + std::to_string(m.backArea));
        EXPECT_EQ(runSmallShapes(side, draw + 100, m), runSmallShapes(side, draw + 100, m, true));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
