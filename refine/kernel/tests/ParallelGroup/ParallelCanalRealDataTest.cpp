// The parallel canal selection's strokes and groups on Liechtenstein: the
// municipalities as blocks over the waterways (drains, ditches and canals
// on one layer, the other waterways on another) and the tracks (a third).

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "CanalTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::CanalProbe;

// Of the three layers only this one is passed to addArtificialLayerID, so waterways of other kinds
// and tracks must come back whole in each result.
const int kArtificialLayer = 0;
const int kNaturalLayer = 1;
const int kTrackLayer = 2;

// Names become name IDs in order of first meeting; an unnamed line gets
// an ID of its own, so that it is a stroke of its own.
struct NameIds {
    std::map<std::string, int> byName;
    // One counter serves named and unnamed lines, so their IDs do not collide: the names A, empty,
    // A, B give 0, 1, 0, 2.
    int next = 0;
    int of(const std::string& name)
    {
        if (name.empty())
            return next++;
        const auto found = byName.find(name);
        if (found != byName.end())
            return found->second;
        // Stored before the counter moves on, so that the entry and the returned ID are the same
        // number.
        byName.emplace(name, next);
        return next++;
    }
};

// Returns null when a layer cannot be opened, and the tests then skip. One NameIds serves both
// layers, so a track and a waterway of the same name share an ID and can fall into one stroke.
RoadShapeTest::TopologyPtr canalTopology()
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader waterways(folder, "waterways");
    KernelTest::ShapeLayerReader roads(folder, "roads");
    if (!waterways.isOpen() || !roads.isOpen())
        return nullptr;
    const std::set<std::string> artificial = {"drain", "ditch", "canal"};
    NameIds names;
    RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
    // Set before any line is added, while the nodes are worked out only after the last one, so
    // that waterways and tracks are noded together.
    topology->setFuzzyTolerance(0.5);
    int feature = 0;
    for (int i = 0; i < waterways.count(); ++i) {
        const int layer = artificial.count(waterways.text(i, "waterway")) != 0 ? kArtificialLayer : kNaturalLayer;
        const int name = names.of(waterways.text(i, "name"));
        for (const KernelTest::OwnedGeometry& g : waterways.linesOf(i))
            topology->addGeometry(g.get(), feature, layer, 0, name);
        ++feature;
    }
    for (int i = 0; i < roads.count(); ++i) {
        // Passed over before a feature number or name ID is spent on it; the numbers go on from
        // those of the waterways.
        if (roads.text(i, "highway") != "track")
            continue;
        const int name = names.of(roads.text(i, "name"));
        for (const KernelTest::OwnedGeometry& g : roads.linesOf(i))
            topology->addGeometry(g.get(), feature, kTrackLayer, 0, name);
        ++feature;
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

// The arcs of the topology whose lines meet the block.
ParallelCanalSelect::ArcList blockSources(Algorithm::Topology& topology, const Geometries::Polygon& block)
{
    ParallelCanalSelect::ArcList sources;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(&block);
    // The envelope search gives candidates that may pass the block by; the prepared polygon then
    // tests the real line. An arc that crosses the border is kept with its full length, not
    // clipped.
    for (TopoArc* arc : topology.searchTopoArcs(block.getEnvelope()))
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
            sources.push_back(arc);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return sources;
}

// A block's strokes and groups by creation serial, comparable across runs.
struct BlockOutcome {
    bool processed = false;
    std::vector<std::vector<std::uint64_t> > strokes;
    std::vector<std::uint64_t> first, second;
    std::vector<std::uint64_t> result;
    // Vectors are compared element by element, so a change in the order of the strokes, or of the
    // arcs within one, counts as a difference too.
    bool operator==(const BlockOutcome& o) const
    {
        return processed == o.processed && strokes == o.strokes && first == o.first && second == o.second &&
               result == o.result;
    }
};

std::vector<std::uint64_t> arcSerials(const ParallelCanalSelect::ArcList& arcs)
{
    std::vector<std::uint64_t> out;
    for (const TopoArc* arc : arcs)
        out.push_back(arc->getSerial());
    return out;
}

// The arc's own name and those it shares.
std::set<int> namesOf(const TopoArc* arc)
{
    std::set<int> names = {arc->getNameID()};
    const Algorithm::AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
    // The shared names sit at the odd positions, so the walk starts at 1 and goes in twos: of four
    // entries the second and the fourth are taken. With an empty list the arc's own name is left
    // alone.
    for (std::size_t i = 1; i < shared.size(); i += 2)
        names.insert(shared[i]);
    return names;
}

std::multiset<std::uint64_t> strokeArcSerials(const ParallelCanalSelect::StrokeList& strokes)
{
    // A multiset, so an arc lying in two strokes counts twice. Cutting a stroke in two leaves the
    // result equal, while a lost, added or doubled arc changes it.
    std::multiset<std::uint64_t> out;
    for (const ParallelCanalSelect::ArcList& stroke : strokes)
        for (const TopoArc* arc : stroke)
            out.insert(arc->getSerial());
    return out;
}

// Every chain of every stroke ends in at most two burr nodes, and the
// redundant pieces of a stroke leave some of its chains, each linkable
// with every one kept after it. Counts the strokes of several chains.
void checkPiecesAndBurrs(CanalProbe& probe, std::size_t& cutStrokes)
{
    for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes) {
        ParallelCanalSelect::StrokeList pieces;
        probe.splitStroke(stroke, pieces);
        // The counter belongs to the caller and adds up over blocks, so a test can show at the end
        // that strokes of several chains occurred at all.
        if (pieces.size() > 1)
            ++cutStrokes;
        std::vector<CanalTest::ArcIdSet> pieceSets;
        for (const ParallelCanalSelect::ArcList& piece : pieces) {
            ParallelCanalSelect::NodeList burrs;
            probe.getStrokeBurrNode(piece, burrs);
            EXPECT_GE(burrs.size(), 1u);
            EXPECT_LE(burrs.size(), 2u);
            pieceSets.push_back(CanalTest::arcSet(piece));
        }
        ParallelCanalSelect::StrokeList kept;
        probe.removeRedundantArcs(pieces, kept);
        ASSERT_FALSE(kept.empty());
        std::vector<Geometries::LineSegment> segments;
        for (const ParallelCanalSelect::ArcList& piece : kept) {
            // A kept piece must be one of the chains as a whole; a piece merged or shortened on
            // the way would match none of the sets.
            EXPECT_NE(std::find(pieceSets.begin(), pieceSets.end(), CanalTest::arcSet(piece)), pieceSets.end());
            Geometries::LineSegment segment;
            probe.redundancySegment(piece, segment);
            segments.push_back(segment);
        }
        // Each pair is tested once, with the piece kept earlier as first argument; three kept
        // pieces give the pairs 0-1, 0-2 and 1-2. A single piece gives none.
        for (std::size_t i = 0; i < segments.size(); ++i)
            for (std::size_t k = i + 1; k < segments.size(); ++k)
                EXPECT_TRUE(CanalProbe::segmentsLinkable(segments[i], segments[k], 0.3));
    }
}

TEST(ParallelCanalRealDataTest, MunicipalityBlocks)
{
    RoadShapeTest::TopologyPtr topology = canalTopology();
    KernelTest::ShapeLayerReader admin(KernelTest::sharedDataFolder("liechtenstein"), "admin");
    if (topology == nullptr || !admin.isOpen())
        GTEST_SKIP() << "the Liechtenstein data is not here";

    std::size_t blocks = 0;
    std::size_t cutStrokes = 0;
    std::size_t grouped = 0;
    std::size_t whole = 0;
    std::size_t thinned = 0;
    std::vector<BlockOutcome> firstRun;
    // The second run repeats the blocks with a new probe on the same topology, and its outcomes
    // must equal the first, so nothing a run leaves in the topology may influence the next.
    for (int run = 0; run < 2; ++run) {
        CanalProbe probe;
        // Entered once per probe while reset runs before each block, so the test counts on reset
        // keeping the artificial layers.
        probe.addArtificialLayerID(kArtificialLayer);
        std::size_t position = 0;
        for (auto& part : admin.polygons()) {
            if (admin.text(part.first, "admin_leve") != "8")
                continue;
            const ParallelCanalSelect::ArcList sources = blockSources(*topology, *part.second);
            probe.reset();
            probe.setTopology(topology.get());
            probe.setBlockPolygon(part.second.get());
            probe.setSrsTopoArcs(sources);
            BlockOutcome outcome;
            outcome.processed = probe.process();
            for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes)
                outcome.strokes.push_back(arcSerials(stroke));
            outcome.first = probe.m_firstGroup;
            outcome.second = probe.m_secondGroup;
            outcome.result = arcSerials(probe.getResultTopoArcs());
            if (run == 1) {
                ASSERT_LT(position, firstRun.size());
                EXPECT_TRUE(outcome == firstRun[position]) << "block " << position;
                ++position;
                continue;
            }
            // Stored before blocks without sources are passed over, because the second run
            // compares and counts those too; otherwise the positions would slip.
            firstRun.push_back(outcome);
            if (sources.empty())
                continue;
            ++blocks;
            SCOPED_TRACE(admin.text(part.first, "name"));

            // Each block arc lies in a stroke, and the arcs of a stroke
            // share a name (their own or one they carry besides, where a
            // waterway and a track run on one course).
            CanalTest::ArcIdSet inStrokes;
            for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes) {
                ASSERT_FALSE(stroke.empty());
                // Starts with the names of the first arc and is narrowed by each arc in turn, so
                // one name has to run through the whole stroke. Arcs named {1, 2}, {2, 3} and {1,
                // 3} agree in pairs but would leave nothing.
                std::set<int> common = namesOf(stroke[0]);
                for (const TopoArc* arc : stroke) {
                    inStrokes.insert(arc);
                    const std::set<int> names = namesOf(arc);
                    std::set<int> both;
                    // set_intersection needs sorted input, which the sets provide, and may not
                    // write into its own input, hence the separate set and the swap.
                    std::set_intersection(common.begin(), common.end(), names.begin(), names.end(),
                                          std::inserter(both, both.end()));
                    common.swap(both);
                }
                EXPECT_FALSE(common.empty());
            }
            EXPECT_EQ(inStrokes, CanalTest::ArcIdSet(probe.m_blockArcs.begin(), probe.m_blockArcs.end()));
            EXPECT_EQ(probe.m_strokeStartEndSegments.size(), probe.m_strokes.size());
            EXPECT_EQ(probe.m_strokeLengths.size(), probe.m_strokes.size());

            if (probe.m_firstGroup.empty() && probe.m_secondGroup.empty()) {
                ++whole;
            } else {
                // The groups part the strokes.
                ++grouped;
                // Joined and sorted, the two groups must read 0, 1, 2 and so on up to the stroke
                // count, which shows each stroke in exactly one group. Groups {0, 2} and {1} pass;
                // {0, 1} and {1} fail at the last entry.
                std::vector<std::uint64_t> all = probe.m_firstGroup;
                all.insert(all.end(), probe.m_secondGroup.begin(), probe.m_secondGroup.end());
                std::sort(all.begin(), all.end());
                ASSERT_EQ(all.size(), probe.m_strokes.size());
                for (std::uint64_t i = 0; i < all.size(); ++i)
                    EXPECT_EQ(all[i], i);
                EXPECT_EQ(probe.m_strokeAgentPoints.size(), probe.m_strokes.size());
            }
            checkPiecesAndBurrs(probe, cutStrokes);

            // Every block gets a result: block arcs only, and every arc of
            // a layer that is not artificial.
            EXPECT_TRUE(outcome.processed);
            const CanalTest::ArcIdSet result = CanalTest::arcSet(probe.getResultTopoArcs());
            for (const TopoArc* arc : result)
                EXPECT_EQ(probe.m_blockArcs.count(const_cast<TopoArc*>(arc)), 1u);
            for (const TopoArc* arc : probe.m_blockArcs) {
                if (arc->getLayerID() != kArtificialLayer) {
                    EXPECT_EQ(result.count(arc), 1u);
                }
            }
            // Without a first group nothing may be thinned out. Among the other blocks, those
            // whose result lacks some arcs are counted.
            if (probe.m_firstGroup.empty()) {
                EXPECT_EQ(result, CanalTest::ArcIdSet(probe.m_blockArcs.begin(), probe.m_blockArcs.end()));
            } else if (result.size() < probe.m_blockArcs.size()) {
                ++thinned;
            }
        }
    }
    // Eleven municipalities, some in several parts.
    EXPECT_GE(blocks, 11u);
    // These show that the data reached the branches above; with no grouped or no thinned block the
    // checks there would have passed without being tried.
    EXPECT_GT(grouped, 0u);
    EXPECT_GT(whole, 0u);
    EXPECT_GT(thinned, 0u);
}

TEST(ParallelCanalRealDataTest, BurrsAndTheAlternativePreprocessing)
{
    RoadShapeTest::TopologyPtr topology = canalTopology();
    KernelTest::ShapeLayerReader admin(KernelTest::sharedDataFolder("liechtenstein"), "admin");
    if (topology == nullptr || !admin.isOpen())
        GTEST_SKIP() << "the Liechtenstein data is not here";
    std::size_t changed = 0;
    std::size_t cutStrokes = 0;
    for (auto& part : admin.polygons()) {
        if (admin.text(part.first, "admin_leve") != "8")
            continue;
        const ParallelCanalSelect::ArcList sources = blockSources(*topology, *part.second);
        if (sources.empty())
            continue;
        SCOPED_TRACE(admin.text(part.first, "name"));
        // A new probe for each block, so reset plays no part here and the artificial layer is
        // entered each time.
        CanalProbe probe;
        probe.addArtificialLayerID(kArtificialLayer);
        probe.setTopology(topology.get());
        probe.setBlockPolygon(part.second.get());
        probe.setSrsTopoArcs(sources);
        ASSERT_TRUE(probe.prepareStrokes());
        // The strokes of whole names, before they are cut, branch and
        // break.
        checkPiecesAndBurrs(probe, cutStrokes);
        // Taken after prepareStrokes, which makes the strokes, and before preProcessStrokes2,
        // which cuts them.
        const std::multiset<std::uint64_t> before = strokeArcSerials(probe.m_strokes);
        const std::size_t strokes = probe.m_strokes.size();
        probe.preProcessStrokes2(10);
        // The strokes are cut, never changed otherwise: every arc stays in
        // as many strokes as before.
        EXPECT_EQ(strokeArcSerials(probe.m_strokes), before);
        // With a negative average the per-stroke records are not looked at; the comparison of arcs
        // above still applies to such blocks.
        if (probe.m_averageOriAngle < 0.0)
            continue;
        EXPECT_EQ(probe.m_strokeStartEndSegments.size(), probe.m_strokes.size());
        EXPECT_EQ(probe.m_strokeAgentPoints.size(), probe.m_strokes.size());
        EXPECT_EQ(probe.m_strokeLengths.size(), probe.m_strokes.size());
        for (const ParallelCanalSelect::ArcList& stroke : probe.m_strokes)
            EXPECT_FALSE(stroke.empty());
        if (probe.m_strokes.size() != strokes)
            ++changed;
    }
    EXPECT_GT(changed, 0u);
    EXPECT_GT(cutStrokes, 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
