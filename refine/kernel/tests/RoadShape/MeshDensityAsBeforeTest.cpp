// The mesh density selection on jittered street grids holds to the
// topologies it made before: arcs, names, faces and list orders as
// digests, in chain mode and by named roads, with the mesh share bound,
// the frozen roads round a merged mesh and the extent decisions of a
// stroke-wise thinning.

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include "../TopologyEdit/TopologyDigest.h"
#include "StreetMeshGrid.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace MeshDensityAsBeforeTest {
namespace {

using Algorithm::TopoArc;
using TestSupport::StreetMesh::Road;
using TestSupport::StreetMesh::streetRoads;
using TestSupport::StreetMesh::streetTopology;

enum class Naming {
    // Each source line a road of its own.
    ByLine,
    // Each row and each column one road; every fifth row on the
    // restricting layer 1. The rows and columns are broken into roads, which
    // take the name of their row or column.
    RowsAndColumns,
};

void nameArcs(Algorithm::Topology& topology, const std::vector<Road>& roads, Naming naming)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (naming == Naming::ByLine) {
            arc->setNameID(arc->getID());
            continue;
        }
        const Road& road = roads[static_cast<std::size_t>(arc->getID())];
        arc->setNameID(road.alongRow ? road.index : 1000 + road.index);
        if (road.alongRow && road.index % 5 == 0)
            arc->setLayerID(1);
    }
}

struct MeshCase {
    int side;
    unsigned seed;
    Naming naming;
    std::uint64_t control;
    double density;
    unsigned char style;
    bool byStroke;
    const char* digest;
};

constexpr std::uint64_t kChain = RoadMeshDensitySelect::kChainMode;
constexpr std::uint64_t kShare = RoadMeshDensitySelect::kBoundMeshShare;
constexpr std::uint64_t kStraight = RoadMeshDensitySelect::kNoStraightEnd;
constexpr std::uint64_t kRunOn = RoadMeshDensitySelect::kKeepRoadRunningOn;
constexpr unsigned char kFreeze = RoadMeshDensitySelect::kFreezeAroundMerged;

std::string runCase(const MeshCase& c)
{
    const std::vector<Road> roads = streetRoads(c.side, c.seed);
    TestSupport::StreetMesh::TopologyPtr topology = streetTopology(roads);
    nameArcs(*topology, roads, c.naming);
    RoadMeshDensitySelect select;
    select.setLineTopology(topology.get());
    select.addRestrictLayerID(1);
    select.setMeshDensity(c.density);
    select.setEndStrokeControlType(c.control);
    select.setEndStrokeLengthRatio(0.2);
    select.setDealMeshStyle(c.style);
    select.setIsProcessByStroke(c.byStroke);
    select.setLinkArcLength(3.0);
    EXPECT_TRUE(select.process());
    return TestSupport::topologyDigest(*topology);
}

const MeshCase kCases[] = {
    {14, 1, Naming::ByLine, kChain, 0.05, 0, false, "f91acb98fc253203"},
    {14, 2, Naming::ByLine, kChain, 0.07, kFreeze, false, "429442babfdc95c1"},
    {18, 3, Naming::ByLine, kChain, 0.06, 0, false, "a197dab73298bf3a"},
    {14, 4, Naming::RowsAndColumns, 0, 0.05, 0, false, "effea48ceba1f183"},
    {14, 5, Naming::RowsAndColumns, kShare, 0.04, kFreeze, false, "ed56043a1294f18a"},
    {18, 6, Naming::RowsAndColumns, kStraight, 0.05, 0, true, "a18db973d9c0a7e1"},
    {18, 7, Naming::RowsAndColumns, kRunOn, 0.06, kFreeze, true, "b03ef89468cbfdad"},
    {18, 8, Naming::ByLine, 0, 0.06, 0, true, "121c95696627a73b"},
};

TEST(MeshDensityAsBefore, JitteredGridsAsRecorded)
{
    for (const MeshCase& c : kCases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        EXPECT_EQ(runCase(c), c.digest);
    }
}

} // namespace
} // namespace MeshDensityAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
