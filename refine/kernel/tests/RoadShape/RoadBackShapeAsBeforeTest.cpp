// Back shapes on fitted and stroke-named jittered street grids, and on the
// Liechtenstein roads, leave the topology they left when every pass refilled
// its arc index from the whole topology: the same arcs, names, faces and
// list orders (TopologyDigest.h) and the same nodes with the same spokes.
// The rows vary what the sweeps remove (face sides, rings, road ends, whole
// short roads) and how (restricting roads, the name repair after a cut, the
// removal by stroke), so that the passes run after one another's removals.

#include "../TopologyEdit/JitteredStreetGrid.h"
#include "../TopologyEdit/TopologyDigest.h"

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>
#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RoadShapeRealData.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VEL_BACK_SHAPES_AS_BEFORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_BACK_SHAPES_AS_BEFORE_SANITIZED 1
#endif
#endif

namespace Vel {
namespace RefineKernel {
// A namespace of this file's own: in a unity batch the files share one
// anonymous namespace.
namespace RoadBackShapeAsBeforeTest {

using Algorithm::TopoArc;
using Algorithm::Topology;

// The restricting layer the rows with one put whole roads on.
const int kRestrictingLayer = 1;

struct Row {
    const char* name;
    std::uint8_t backMode;
    double polygonArea;
    double ringArcLength;
    std::uint8_t bqStyle;
    std::uint8_t netPolygonStyle;
    std::uint64_t endStrokeControl;
    bool preserveTopology;
    bool byStroke;
    // Every road whose name is a multiple of this goes on the restricting
    // layer (0: none).
    int restrictEvery;
};

const Row kRows[] = {
    // The passes bench's settings.
    {"bench", 0x7F, 5000, 200, 1, 1, 1, true, false, 0},
    // Larger faces: the sweeps remove and then see the merged faces.
    {"large faces", 0x7F, 12000, 400, 2, 2, 0x08 | 0x80, true, false, 0},
    {"sides by neighbour", 0x7F, 20000, 300, 4, 2, 0x01 | 0x40, false, false, 0},
    // Restricting roads thinned first, then by stroke.
    {"restricting", 0xFF, 8000, 300, 1, 1, 0x20, true, true, 5},
    {"rings and ends", 0x60, 9000, 500, 1, 1, 0x02 | 0x100, true, true, 0},
};

void configure(RoadBackShapeProcessor& processor, const Row& row, Topology& topology)
{
    processor.setBackMode(row.backMode);
    processor.setBackArcLength(150);
    processor.setIArcLength(150);
    processor.setFArcLength(100);
    processor.setNetPolygonStyle(row.netPolygonStyle);
    processor.setPolygonMethod(3);
    processor.setPolygonArea(row.polygonArea);
    processor.setRingArcLength(row.ringArcLength);
    processor.setbqStyle(row.bqStyle);
    processor.setEndStrokeControlType(row.endStrokeControl);
    processor.setEndStrokeLengthRatio(0.3);
    processor.setLinkArcLength3(400);
    processor.setPreserveTopology(row.preserveTopology);
    processor.setIsProcessByStroke(row.byStroke);
    if (row.restrictEvery > 0)
        processor.addRestrictLayerID(kRestrictingLayer);
    processor.setLineTopology(&topology);
}

// The crossings fitted to single nodes and every stroke one road name, as
// the passes bench prepares its grids.
TestSupport::JitteredStreets::TopologyPtr namedGrid(int side, unsigned seed)
{
    TestSupport::JitteredStreets::TopologyPtr topology = TestSupport::JitteredStreets::gridTopology(side, seed);
    TopoArcHook hook;
    hook.setTopology(topology.get());
    hook.addLineLayerID(0);
    hook.setFittingNodeEpsilon(2.0);
    hook.setModeStyle(TopoArcHook::kFitNodes);
    hook.process();
    RoadStrokeBuilding building;
    building.setLineTopology(topology.get());
    building.process();
    return topology;
}

void restrictRoads(Topology& topology, int every)
{
    if (every <= 0)
        return;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getNameID() >= 0 && arc->getNameID() % every == 0)
            arc->setLayerID(kRestrictingLayer);
}

// The row run on the topology: the arcs before and after, and the digests.
std::string runRow(Topology& topology, const Row& row)
{
    restrictRoads(topology, row.restrictEvery);
    const std::size_t before = topology.getTopoArcsSize();
    RoadBackShapeProcessor processor;
    configure(processor, row, topology);
    if (!processor.process())
        return "failed";
    return std::to_string(before) + " " + std::to_string(topology.getTopoArcsSize()) + " " +
           TestSupport::topologyDigest(topology) + " " + TestSupport::JitteredStreets::nodesDigest(topology);
}

struct Recorded {
    unsigned seed;
    std::size_t row;
    const char* digest;
};

// Side 20: about 800 arcs once fitted and named.
const int kGridSide = 20;

// The row of the face sides by the smaller neighbour removes on these grids
// what the bench's row removes; it is taken on the roads only.
const Recorded kGrids[] = {
    {20270104, 0, "837 835 6726025978cc8eba 94105f20bac82e24"},
    {20270104, 1, "837 808 809f9dad979d065a 84b17b6a0bbba9a2"},
    {20270104, 3, "837 273 bf633c2d6de1e8eb 1debc5dbe223d6fe"},
    {20270104, 4, "837 647 a28ab491cbf078f5 f69625dc768b2862"},
    {7, 0, "835 832 ddbe5ef57d65d217 cf75f7fd791f23fa"},
    {7, 1, "835 798 d04c248871484321 f1ec1910d34477df"},
    {7, 3, "835 285 d8f42f35c830da12 2d577ba6a0d53de4"},
    {7, 4, "835 680 080eae28bab30aa2 3c3943f12d63c1fa"},
    {1234567, 0, "831 826 bde82b7824b967c9 c3091255776fe294"},
    {1234567, 1, "831 790 41311540b80627e4 bcd470fe53c28d23"},
    {1234567, 3, "831 309 cb7d8f04a3c12701 be63ed08d0dbd65c"},
    {1234567, 4, "831 649 3ffc8fa690b8adf6 9a3e11ad93ebc2ce"},
};

TEST(RoadBackShapeAsBefore, StreetGridsAsRecorded)
{
    for (const Recorded& recorded : kGrids) {
        TestSupport::JitteredStreets::TopologyPtr topology = namedGrid(kGridSide, recorded.seed);
        EXPECT_EQ(runRow(*topology, kRows[recorded.row]), recorded.digest)
            << "seed " << recorded.seed << ", " << kRows[recorded.row].name;
    }
}

// The sweeps run pass by pass with the arc index kept, as process() keeps
// it; after every pass that leaves the index taken for current, the index
// must hand out what a refill from the topology would: the same arcs, and
// for every road on every layer the same arcs; in the same order too while
// it is taken to be in a refill's order (the name repair sums the lengths
// of a road in that order).
struct KeptIndexProbe : RoadBackShapeProcessor {
    using RoadBackShapeProcessor::dealbqShape;
    using RoadBackShapeProcessor::dealbqShape32;
    using RoadBackShapeProcessor::dealRing;

    // The mismatches met; the passes run and those that left the index
    // taken for current, into the counts.
    std::string sweep(std::size_t& passes, std::size_t& keptAfter)
    {
        m_keepArcIndex = true;
        m_arcIndexCurrent = false;
        m_arcIndexRefillOwed = false;
        std::string mismatches;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int step = 0; step < 7; ++step) {
                switch (step) {
                case 0: changed = dealRing() || changed; break;
                case 1: changed = process(1) || changed; break;
                case 2: changed = process(2) || changed; break;
                case 3: changed = process(4) || changed; break;
                case 4: changed = dealbqShape(8) || changed; break;
                case 5: changed = dealbqShape(16) || changed; break;
                default: changed = dealbqShape32() || changed; break;
                }
                ++passes;
                if (!m_arcIndexCurrent)
                    continue;
                ++keptAfter;
                mismatches += indexMismatch(step, m_arcIndexInRefillOrder);
            }
        }
        m_keepArcIndex = false;
        return mismatches;
    }

    static std::vector<TopoArc*> inOrder(const TopologyArcFilter::TopoArcVector& arcs, bool byList)
    {
        std::vector<TopoArc*> out;
        for (TopoArc* arc : arcs)
            if (arc != nullptr)
                out.push_back(arc);
        if (!byList)
            std::sort(out.begin(), out.end(), Algorithm::TopoSerialLess());
        return out;
    }

    std::string indexMismatch(int step, bool inRefillOrder) const
    {
        TopologyArcFilter fresh;
        fresh.addTopoArc(m_lineTopology->getTopoArcs());
        fresh.setIdentityWithNameID(true);
        fresh.buildEntityArcInfo();
        const std::string at = "after step " + std::to_string(step) + ": ";
        if (inOrder(m_arcFilter->getTopoArcs(), inRefillOrder) != inOrder(m_lineTopology->getTopoArcs(), inRefillOrder))
            return at + "the arcs\n";
        std::string out;
        for (std::uint64_t i = 0; i < fresh.getEntityCount(); ++i) {
            int id = 0;
            int layer = 0;
            TopologyArcFilter::TopoArcVector want;
            fresh.getEntityInfo(i, id, layer, want);
            TopologyArcFilter::TopoArcVector got;
            m_arcFilter->searchTopoArcs(id, layer, got);
            if (inOrder(got, inRefillOrder) != inOrder(want, inRefillOrder))
                out += at + "road " + std::to_string(id) + " on layer " + std::to_string(layer) + "\n";
        }
        return out;
    }
};

TEST(RoadBackShapeAsBefore, KeptArcIndexAsRefilled)
{
#if defined(VEL_BACK_SHAPES_AS_BEFORE_SANITIZED)
    // Every third case: a fresh index after every pass costs the
    // sanitizer build its time.
    const std::size_t step = 3;
#else
    const std::size_t step = 1;
#endif
    std::size_t passes = 0;
    std::size_t keptAfter = 0;
    for (std::size_t at = 0; at < sizeof kGrids / sizeof kGrids[0]; at += step) {
        const Recorded& recorded = kGrids[at];
        TestSupport::JitteredStreets::TopologyPtr topology = namedGrid(kGridSide, recorded.seed);
        const Row& row = kRows[recorded.row];
        restrictRoads(*topology, row.restrictEvery);
        KeptIndexProbe probe;
        configure(probe, row, *topology);
        EXPECT_EQ(probe.sweep(passes, keptAfter), "") << "seed " << recorded.seed << ", " << row.name;
    }
    // Most passes find the index as the one before left it.
    EXPECT_GT(2 * keptAfter, passes);
}

// The sweeps as they are and in their old forms, alone and together, on
// drawn grids and rows: a refill of the arc index at every pass that reads
// it, the back-arc pass walking every arc, and each face pass sorting the
// faces anew.
TEST(RoadBackShapeAsBefore, SweepsAsInTheirOldForms)
{
#if defined(VEL_BACK_SHAPES_AS_BEFORE_SANITIZED)
    const int grids = 2;
#else
    const int grids = 24;
#endif
    std::mt19937 random(20270104);
    for (int i = 0; i < grids; ++i) {
        const unsigned seed = static_cast<unsigned>(random());
        const int side = 12 + static_cast<int>(random() % 13);
        const std::size_t rowAt = static_cast<std::size_t>(random() % (sizeof kRows / sizeof kRows[0]));
        std::string digests[8];
        for (int form = 0; form < 8; ++form) {
            TestSupport::JitteredStreets::TopologyPtr topology = namedGrid(side, seed);
            restrictRoads(*topology, kRows[rowAt].restrictEvery);
            RoadBackShapeProcessor processor;
            configure(processor, kRows[rowAt], *topology);
            processor.setArcIndexRefilledEveryPass((form & 1) != 0);
            processor.setBackArcPassVisitsEveryArc((form & 2) != 0);
            processor.setFacesSortedEveryPass((form & 4) != 0);
            ASSERT_TRUE(processor.process());
            digests[form] = std::to_string(topology->getTopoArcsSize()) + " " +
                            TestSupport::topologyDigest(*topology) + " " +
                            TestSupport::JitteredStreets::nodesDigest(*topology);
        }
        for (int form = 1; form < 8; ++form)
            EXPECT_EQ(digests[form], digests[0])
                << "form " << form << ", seed " << seed << ", side " << side << ", " << kRows[rowAt].name;
    }
}

#if defined(VEL_TEST_HAVE_SHAPELIB) && !defined(VEL_BACK_SHAPES_AS_BEFORE_SANITIZED)
// The whole roads, in the Release build only (a sanitizer build reads every
// second road, another network): the main roads restricting in the rows
// that have restricting roads.
TEST(RoadBackShapeAsBefore, LiechtensteinRoadsAsRecorded)
{
    const char* const recorded[] = {
        "5498 5224 3054b057fb3b853a 92c477a33d62491b",
        "5498 5056 4137231ecb591f57 dd89b67df9ae4b92",
        "5498 4903 2d66d6dcedc6108c 5d9ac2acc40e2243",
        "5498 861 6fe262c1d80b1f84 f9ca215448975581",
        "5498 5153 19c8e8a001f95da1 a318568df69d2da2",
    };
    for (std::size_t i = 0; i < sizeof recorded / sizeof recorded[0]; ++i) {
        RoadShapeTest::TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
        if (!roads)
            GTEST_SKIP() << "the Liechtenstein roads are not available";
        Row row = kRows[i];
        row.restrictEvery = 0;
        RoadBackShapeProcessor processor;
        configure(processor, row, *roads);
        if (kRows[i].restrictEvery > 0)
            processor.addRestrictLayerID(RoadShapeTest::kMainRoadLayer);
        const std::size_t before = roads->getTopoArcsSize();
        ASSERT_TRUE(processor.process());
        EXPECT_EQ(std::to_string(before) + " " + std::to_string(roads->getTopoArcsSize()) + " " +
                      TestSupport::topologyDigest(*roads) + " " + TestSupport::JitteredStreets::nodesDigest(*roads),
                  recorded[i])
            << kRows[i].name;
    }
}
#endif

} // namespace RoadBackShapeAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
