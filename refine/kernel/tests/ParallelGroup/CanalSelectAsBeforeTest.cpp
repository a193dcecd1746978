// The parallel canal selection on generated street grids holds to what it
// made before: its strokes, their start-end segments and lengths, the two
// groups, the kept arcs in their order and the messages. A grid's rows are
// broken into roads and miss some blocks, so that a row named as one line
// has gaps of a block: a gap search of a radius above a block finds the
// row going on beyond, one below it only the nodes round the end.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>
#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include "../RoadShape/StreetMeshGrid.h"
#include "../TopologyEdit/TopologyDigest.h"
#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_CANAL_AS_BEFORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_CANAL_AS_BEFORE_SANITIZED 1
#endif
#endif

namespace Vel {
namespace RefineKernel {
namespace CanalAsBeforeTest {
namespace {

using Algorithm::TopoArc;
using CanalTest::CanalProbe;
using TestSupport::Digest;
using TestSupport::TopologyPlaces;
using TestSupport::StreetMesh::Road;
using TestSupport::StreetMesh::streetRoads;
using TestSupport::StreetMesh::streetTopology;

// How the grid's arcs are named and laid out on layers.
enum class Naming {
    // Each road a line of its own, on the artificial layer.
    ByRoad,
    // Each row one line, on the artificial layer; each column road a line
    // of its own on layer 1, which the selection keeps beside the canals.
    RowsAmongRoads,
    // Each row and each column one line, on the artificial layer: the
    // pieces of a line between left-out blocks are strokes of one name.
    WholeLines,
};

void nameArcs(Algorithm::Topology& topology, const std::vector<Road>& roads, Naming naming)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const Road& road = roads[static_cast<std::size_t>(arc->getID())];
        if (naming == Naming::ByRoad) {
            arc->setNameID(arc->getID());
        } else if (naming == Naming::WholeLines) {
            arc->setNameID(road.alongRow ? road.index : 1000 + road.index);
        } else if (road.alongRow) {
            arc->setNameID(road.index);
        } else {
            arc->setNameID(1000 + arc->getID());
            arc->setLayerID(1);
        }
    }
}

struct CanalCase {
    int side;
    unsigned seed;
    Naming naming;
    // The stroke-linking lengths: a connector's and the gap search's.
    double linkLength;
    double gapRadius;
    double interValDis;
    const char* digest;
};

std::string outcomeDigest(Algorithm::Topology& topology, CanalProbe& probe, bool processed)
{
    const TopologyPlaces places(topology);
    Digest digest;
    digest.add(processed ? 1 : 0);
    digest.add(probe.m_strokes.size());
    for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes)
        TestSupport::addArcPlaces(digest, places, stroke);
    digest.add(probe.m_strokeStartEndSegments.size());
    for (const Geometries::LineSegment& segment : probe.m_strokeStartEndSegments) {
        digest.addDouble(segment.getStart().getX());
        digest.addDouble(segment.getStart().getY());
        digest.addDouble(segment.getEnd().getX());
        digest.addDouble(segment.getEnd().getY());
    }
    digest.add(probe.m_strokeLengths.size());
    for (double length : probe.m_strokeLengths)
        digest.addDouble(length);
    for (const ParallelCanalSelect::StrokeIndexList* group : {&probe.m_firstGroup, &probe.m_secondGroup}) {
        digest.add(group->size());
        for (std::uint64_t index : *group)
            digest.add(index);
    }
    TestSupport::addArcPlaces(digest, places, probe.getResultTopoArcs());
    for (char c : probe.getDiagnostics())
        digest.add(static_cast<unsigned char>(c));
    return digest.text();
}

std::string runCase(const CanalCase& c, bool asBefore = false)
{
    const std::vector<Road> roads = streetRoads(c.side, c.seed);
    TestSupport::StreetMesh::TopologyPtr topology = streetTopology(roads);
    nameArcs(*topology, roads, c.naming);
    ParallelCanalSelect::ArcList arcs;
    Geometries::Envelope box;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr) {
            arcs.push_back(arc);
            box.expandToInclude(arc->getLineString()->getEnvelope());
        }
    box.expandBy(100.0);
    const RoadShapeTest::PolygonPtr block =
        RoadShapeTest::rectangle(box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY());
    CanalProbe probe;
    probe.addArtificialLayerID(0);
    probe.setTopology(topology.get());
    probe.setBlockPolygon(block.get());
    probe.setSrsTopoArcs(arcs);
    probe.setLinkStrokeEpsilon(c.linkLength);
    probe.setLinkStrokeDistanceEpsilon(c.gapRadius);
    probe.setInterValDis(c.interValDis);
    probe.setNodeIndexOneByOne(asBefore);
    probe.setNameIndexUpFront(asBefore);
    const bool processed = probe.process();
    return outcomeDigest(*topology, probe, processed);
}

const CanalCase kCases[] = {
    {12, 1, Naming::ByRoad, 0.0, 0.0, 150.0, "f69cc817ad780a9a"},
    {12, 2, Naming::ByRoad, 0.0, 60.0, 150.0, "762e870a46587d35"},
    {16, 3, Naming::ByRoad, 3.0, 8.0, 120.0, "47798177ae667d6e"},
    {16, 4, Naming::RowsAmongRoads, 0.0, 0.0, 150.0, "d17c7fa637596aec"},
    {16, 5, Naming::RowsAmongRoads, 0.0, 60.0, 120.0, "8b9d2668802d2cf3"},
    {20, 6, Naming::RowsAmongRoads, 3.0, 12.0, 200.0, "b312f4580414a566"},
    {20, 7, Naming::RowsAmongRoads, 60.0, 60.0, 100.0, "2649721c62b5927d"},
    {20, 8, Naming::ByRoad, 0.0, 60.0, 200.0, "9a6be0f3f385ad04"},
    {16, 9, Naming::WholeLines, 0.0, 0.0, 150.0, "31f71f6b4ab2dd51"},
    {20, 10, Naming::WholeLines, 0.0, 0.0, 100.0, "c425da32a47b4a8a"},
    {20, 11, Naming::WholeLines, 3.0, 60.0, 120.0, "62adec1e8f5461d7"},
};

TEST(CanalSelectAsBefore, JitteredGridsAsRecorded)
{
    for (const CanalCase& c : kCases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        EXPECT_EQ(runCase(c), c.digest);
#if !defined(VEL_CANAL_AS_BEFORE_SANITIZED)
        // Under the sanitizers the comparison on random grids below serves.
        EXPECT_EQ(runCase(c, true), c.digest);
#endif
    }
}

// The node index packed at once, and left empty without a gap search, and
// the index of named lines filled at the first length asked for, against
// the node index filled one node at a time and the named lines as the
// strokes are made, on grids of many seeds.
TEST(CanalSelectAsBefore, IndexesOnDemandAsUpFront)
{
    const double radii[] = {0.0, 8.0, 30.0, 60.0};
#if defined(VEL_CANAL_AS_BEFORE_SANITIZED)
    // Every radius with every naming once under the sanitizers.
    const unsigned seeds = 12;
#else
    const unsigned seeds = 24;
#endif
    for (unsigned seed = 100; seed < 100 + seeds; ++seed) {
        const double radius = radii[seed % 4];
        const Naming namings[] = {Naming::ByRoad, Naming::RowsAmongRoads, Naming::WholeLines};
        const Naming naming = namings[seed % 3];
        const CanalCase c{10 + static_cast<int>(seed % 7), seed, naming, seed % 2 == 0 ? 0.0 : 3.0, radius, 150.0, ""};
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(runCase(c), runCase(c, true));
    }
}

// The lengths of named lines measured over the whole topology, for a block
// that holds only parts of its lines: the index filled when first asked,
// after the block ran, gives each name the length the index filled up
// front gives, and the length of the name's arcs in the topology.
TEST(CanalSelectAsBefore, NameLengthsOnDemandAsUpFront)
{
    for (unsigned seed = 300; seed < 304; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Road> roads = streetRoads(14, seed);
        TestSupport::StreetMesh::TopologyPtr topology = streetTopology(roads);
        nameArcs(*topology, roads, Naming::WholeLines);
        const RoadShapeTest::PolygonPtr block = RoadShapeTest::rectangle(120, 120, 420, 470);
        ParallelCanalSelect::ArcList sources;
        std::map<int, double> wholeLengths;
        for (TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            wholeLengths[arc->getNameID()] += arc->getLineString()->getLength();
            if (arc->getLineString()->getEnvelope().intersect(block->getEnvelope()))
                sources.push_back(arc);
        }
        CanalProbe onDemand;
        CanalProbe upFront;
        upFront.setNameIndexUpFront(true);
        for (CanalProbe* probe : {&onDemand, &upFront}) {
            probe->addArtificialLayerID(0);
            probe->setTopology(topology.get());
            probe->setBlockPolygon(block.get());
            probe->setSrsTopoArcs(sources);
            probe->process();
        }
        for (const auto& name : wholeLengths) {
            EXPECT_EQ(onDemand.cacNameIDLength(name.first), upFront.cacNameIDLength(name.first)) << name.first;
            EXPECT_NEAR(onDemand.cacNameIDLength(name.first), name.second, 1e-6) << name.first;
        }
    }
}

// The block's arcs sorted by layer as the sets took them spoke by spoke:
// given arcs of which only some end at the nodes, null entries, and sets
// that hold arcs already.
TEST(CanalSelectAsBefore, LayerPartitionAsSpokeBySpoke)
{
    for (unsigned seed = 200; seed < 208; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Road> roads = streetRoads(10, seed);
        TestSupport::StreetMesh::TopologyPtr topology = streetTopology(roads);
        ParallelCanalSelect::ArcList given;
        ParallelCanalSelect::ArcList reaching;
        ParallelArcSet others;
        ParallelArcSet inLayers;
        for (TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            const std::uint64_t k = arc->getSerial() * 2654435761u + seed;
            arc->setLayerID(static_cast<int>(k % 3));
            if (k % 5 != 0)
                given.push_back(arc);
            if (k % 5 == 1)
                given.push_back(nullptr);
            if (k % 7 < 4)
                reaching.push_back(arc);
            if (k % 11 == 0)
                (k % 2 == 0 ? others : inLayers).insert(arc);
        }
        const ParallelCanalSelect::NodeList nodes = Algorithm::TopologyUtil::getNodesFromArcs(reaching);
        const std::set<int> layers = {1};
        ParallelArcSet expectedOthers = others;
        ParallelArcSet expectedInLayers = inLayers;
        const std::set<const TopoArc*> givenSet(given.begin(), given.end());
        for (const Algorithm::TopoNode* node : nodes)
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && givenSet.count(spoke) != 0)
                    (layers.count(spoke->getLayerID()) == 0 ? expectedOthers : expectedInLayers).insert(spoke);
        partitionArcsByLayerIDs(layers, nodes, given, others, inLayers);
        EXPECT_TRUE(std::equal(others.begin(), others.end(), expectedOthers.begin(), expectedOthers.end()));
        EXPECT_TRUE(std::equal(inLayers.begin(), inLayers.end(), expectedInLayers.begin(), expectedInLayers.end()));
        EXPECT_FALSE(others.empty());
        EXPECT_FALSE(inLayers.empty());
    }
}

} // namespace
} // namespace CanalAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
