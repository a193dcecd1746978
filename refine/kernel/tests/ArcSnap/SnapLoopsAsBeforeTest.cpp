// The snapping loops of the doubtful-position family (doubtful positions,
// narrow arcs, dangling ends) on jittered street grids leave
// the topology they left before their clean-ups were made cheaper: the same
// arcs, faces and list orders (TopologyDigest.h), the same nodes in the same
// order with the same spokes, after the same number of passes. The grids
// hold near-miss crossings, streets stopped short of a crossing and streets
// with a gap in the middle, so that every loop runs several passes.

#include "../TopologyEdit/JitteredStreetGrid.h"
#include "../TopologyEdit/TopologyDigest.h"

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {
// A namespace of this file's own: in a unity batch the files share one
// anonymous namespace.
namespace SnapLoopsAsBeforeTest {

// The grids, their topologies and the node digest (JitteredStreetGrid.h).
using Algorithm::Topology;
using TestSupport::JitteredStreets::TopologyPtr;
using TestSupport::JitteredStreets::gridTopology;
using TestSupport::JitteredStreets::nodesDigest;

enum class Loop { Doubtful, DoubtfulSpeedMode, Narrow, Extension };

// How the clean-ups between the passes run.
struct CleanUp {
    bool entersOneByOne = false;
    double fuzzyTolerance = 0.0;
    double intersectionEpsilon = 0.0;
};

struct Outcome {
    bool finished = false;
    int passes = 0;
    std::string arcs;
    std::string nodes;
};

template <class Processor>
void handOver(Processor& processor, Topology& topology, const CleanUp& cleanUp)
{
    processor.setTopology(&topology);
    processor.setCleanUpEntersOneByOne(cleanUp.entersOneByOne);
    processor.setFuzzyTolerance(cleanUp.fuzzyTolerance);
    processor.setIntersectionEpsilon(cleanUp.intersectionEpsilon);
}

// The loop as the benchmark runs it: detection first, then the loop.
Outcome runLoop(Loop loop, Topology& topology, const CleanUp& cleanUp = CleanUp())
{
    Outcome outcome;
    switch (loop) {
    case Loop::Doubtful:
    case Loop::DoubtfulSpeedMode: {
        TopoArcProcessor processor;
        handOver(processor, topology, cleanUp);
        processor.setDistanceEpsilon(0.5);
        processor.setSpeedMode(loop == Loop::DoubtfulSpeedMode);
        processor.processDoubtablePos();
        outcome.finished = processor.dealProcessUnits();
        outcome.passes = processor.getPassCount();
        break;
    }
    case Loop::Narrow: {
        TopoArcNarrowProcessor processor;
        handOver(processor, topology, cleanUp);
        processor.setDistanceEpsilon(0.3);
        processor.processDoubtablePos();
        outcome.finished = processor.dealProcessUnits();
        outcome.passes = 1;
        break;
    }
    case Loop::Extension: {
        TopoArcExtendProcessor processor;
        handOver(processor, topology, cleanUp);
        processor.setMaxDistanceEpsilon(5.0);
        processor.processDoubtablePos();
        outcome.finished = processor.dealProcessUnits();
        outcome.passes = processor.getPassCount();
        break;
    }
    }
    outcome.arcs = TestSupport::topologyDigest(topology);
    outcome.nodes = nodesDigest(topology);
    return outcome;
}

const char* loopName(Loop loop)
{
    switch (loop) {
    case Loop::Doubtful:
        return "doubtful";
    case Loop::DoubtfulSpeedMode:
        return "doubtful, speed mode";
    case Loop::Narrow:
        return "narrow";
    case Loop::Extension:
        return "extension";
    }
    return "";
}

struct Recorded {
    Loop loop;
    int side;
    unsigned seed;
    bool finished;
    int passes;
    const char* arcs;
    const char* nodes;
};

// Recorded from the code whose clean-ups entered every arc and node into
// the indexes one at a time.
const Recorded kRecorded[] = {
    {Loop::Doubtful, 14, 20270104u, true, 5, "753cca6d69ef3167", "e89d181452b81b44"},
    {Loop::Doubtful, 24, 7u, true, 6, "3edd3ab18e0e574a", "e2001a95fbd572af"},
    {Loop::Doubtful, 34, 11u, true, 7, "366feff853ddebac", "6c288b1090e0c0a5"},
    {Loop::Narrow, 14, 20270104u, true, 1, "23fb576945ad12c3", "dbb766bbc998590c"},
    {Loop::Narrow, 24, 7u, true, 1, "5b573305f531ca82", "6ad9b8ba1c331fd9"},
    {Loop::Narrow, 34, 11u, true, 1, "97b0b8376ba5e0a4", "0da8897a863e6be7"},
    {Loop::Extension, 14, 20270104u, true, 6, "831659ebcaf6bcc0", "677e5125677b8390"},
    {Loop::Extension, 24, 7u, true, 6, "dc538e67b33546b9", "5d23582f8ba77d36"},
    {Loop::Extension, 34, 11u, true, 6, "c5aa3bf0e7355c08", "edadd9751e373841"},
};

TEST(SnapLoopsAsBefore, JitteredGridsAsRecorded)
{
    for (const Recorded& recorded : kRecorded) {
        SCOPED_TRACE(std::string(loopName(recorded.loop)) + " side " + std::to_string(recorded.side) + " seed " +
                     std::to_string(recorded.seed));
        TopologyPtr topology = gridTopology(recorded.side, recorded.seed);
        const Outcome outcome = runLoop(recorded.loop, *topology);
        EXPECT_EQ(outcome.finished, recorded.finished);
        EXPECT_EQ(outcome.passes, recorded.passes);
        EXPECT_EQ(outcome.arcs, recorded.arcs);
        EXPECT_EQ(outcome.nodes, recorded.nodes);
    }
}

// The clean-ups that hand the arcs back as a build's input make the
// topology of those that enter them one at a time, on grids of random sides
// and jitter, with and without tolerances.
TEST(SnapLoopsAsBefore, CleanUpsAsBuildInputAsOneByOne)
{
    std::mt19937 random(20270104);
    const Loop loops[] = {Loop::Doubtful, Loop::DoubtfulSpeedMode, Loop::Narrow, Loop::Extension};
    for (int round = 0; round < 6; ++round) {
        const int side = std::uniform_int_distribution<int>(5, 16)(random);
        const unsigned seed = static_cast<unsigned>(random());
        CleanUp cleanUp;
        const bool fuzzy = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        cleanUp.fuzzyTolerance = fuzzy ? 0.05 : 0.0;
        const bool intersection = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        cleanUp.intersectionEpsilon = intersection ? 0.01 : 0.0;
        for (Loop loop : loops) {
            SCOPED_TRACE(std::string(loopName(loop)) + " side " + std::to_string(side) + " seed " +
                         std::to_string(seed) + (fuzzy ? " fuzzy" : "") + (intersection ? " intersection" : ""));
            TopologyPtr oneByOne = gridTopology(side, seed);
            TopologyPtr asInput = gridTopology(side, seed);
            cleanUp.entersOneByOne = true;
            const Outcome before = runLoop(loop, *oneByOne, cleanUp);
            cleanUp.entersOneByOne = false;
            const Outcome after = runLoop(loop, *asInput, cleanUp);
            EXPECT_EQ(after.finished, before.finished);
            EXPECT_EQ(after.passes, before.passes);
            EXPECT_EQ(after.arcs, before.arcs);
            EXPECT_EQ(after.nodes, before.nodes);
        }
    }
}

} // namespace SnapLoopsAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
