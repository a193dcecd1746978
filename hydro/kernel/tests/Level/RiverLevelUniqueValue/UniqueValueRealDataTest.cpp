// Both passes on the Liechtenstein waterways: the Rhine and the canals are
// the source arcs, the streams and drains the result arcs. The source widths
// are the width pairs of a river level run over the whole network (50 at
// the Rhine's mouth, falling to 2 at the sources).

#include <HydroKernel/Level/RiverLevel.h>
#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "UniqueValueTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::TopologyPtr;

// Owns the network and holds plain pointers into it, so the arc lists are usable only while the
// topology lives. sources, from and to run parallel: index i in all three belongs to one arc. The
// topology stays null when the layer could not be opened.
struct UniqueValueWaterways {
    TopologyPtr topology;
    RiverLevelUniqueValue::TopoArcVector sources;
    RiverLevelUniqueValue::TopoArcVector results;
    RiverLevelUniqueValue::DoubleVector from, to;
    // Source arcs left out for want of a width pair, and source arcs
    // digitised upstream (their from width is the larger).
    std::size_t undrained = 0;
    std::size_t againstFlow = 0;
};

// The connected parts of the topology: a part number for every node.
std::unordered_map<const TopoNode*, int> uniqueValuePartsOf(Algorithm::Topology& topology, int& count)
{
    // A flood fill from each node not yet numbered. The explicit stack keeps the depth off the
    // call stack, however long a chain of arcs is.
    std::unordered_map<const TopoNode*, int> part;
    count = 0;
    for (TopoNode* seed : topology.getTopoNodes()) {
        if (seed == nullptr || part.count(seed) != 0)
            continue;
        std::vector<TopoNode*> stack(1, seed);
        part[seed] = count;
        while (!stack.empty()) {
            TopoNode* node = stack.back();
            stack.pop_back();
            for (TopoArc* arc : node->getArcSpokes()) {
                // An arc that starts and ends at this node yields the node itself, which already
                // has a number and so is not pushed again.
                TopoNode* far = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
                // The insert is also the visited test: a node is numbered when it is pushed, not
                // when it is popped, so a node reached over two arcs goes on the stack once.
                if (far != nullptr && part.insert(std::make_pair(far, count)).second)
                    stack.push_back(far);
            }
        }
        // Numbers run from 0 to count - 1 without gaps, which lets the caller index a vector of
        // count slots by part.
        ++count;
    }
    return part;
}

// The network distance of every node from the nearest estuary.
std::unordered_map<const TopoNode*, double> uniqueValueFlowDistances(const RiverLevel::TopoNodeVector& estuaries)
{
    // Dijkstra's search started from all estuaries at once, so a node ends up with the distance to
    // whichever is nearest. Nodes that no estuary connects to are absent from the map, and callers
    // have to test for that.
    std::unordered_map<const TopoNode*, double> distance;
    typedef std::pair<double, TopoNode*> Entry;
    // std::greater turns the queue into a min-heap, so the nearest open node comes out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry> > queue;
    for (TopoNode* estuary : estuaries) {
        distance[estuary] = 0.0;
        queue.push(Entry(0.0, estuary));
    }
    while (!queue.empty()) {
        const Entry entry = queue.top();
        queue.pop();
        // A node can be queued more than once. Pushed at 100 and then improved to 70, it is
        // settled at 70, and the entry of 100 is dropped here when it surfaces.
        if (entry.first > distance[entry.second])
            continue;
        for (TopoArc* arc : entry.second->getArcSpokes()) {
            TopoNode* far = arc->getStartNode() == entry.second ? arc->getEndNode() : arc->getStartNode();
            const double d = entry.first + arc->getLineString()->getLength();
            auto found = distance.find(far);
            // Only a strict improvement is queued. Without that test the two ends of an arc would
            // keep queuing each other and the loop would not end.
            if (found == distance.end() || d < found->second) {
                distance[far] = d;
                queue.push(Entry(d, far));
            }
        }
    }
    return distance;
}

// The widths come from a river level run over the whole network: each
// part's northernmost dangling node is its estuary (the valley drains
// north), every other dangling node a source. A pair (upstream, downstream)
// is laid on the source arc in digitising direction: the end nearer the
// estuary along the network is the downstream one.
UniqueValueWaterways uniqueValueWaterwaysRead()
{
    UniqueValueWaterways out;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return out;
    out.topology.reset(Algorithm::Topology::createTopology());
    // The map starts with one entry of -1, the name ID the test later treats as unnamed. A new
    // name gets the current map size, so the first is 1 and the second 2, while a repeated name
    // gets its earlier ID back from emplace.
    std::map<std::string, int> names{{"", -1}};
    // Feature indices of rivers and canals. The same index goes into addGeometry, and arc->getID()
    // is looked up here later to tell source arcs from result arcs.
    std::set<int> sourceFeatures;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        const std::string kind = layer.text(i, "waterway");
        if (kind == "riverbank")
            continue;
        if (kind == "river" || kind == "canal")
            sourceFeatures.insert(i);
        const int nameId = names.emplace(name, static_cast<int>(names.size())).first->second;
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            out.topology->addGeometry(line.get(), i, 0, 0, nameId);
    }
    // Has to come before anything below: the parts, the dangling nodes and the arc lists are all
    // read from the nodes and arcs as they stand after this step.
    out.topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);

    int parts = 0;
    const std::unordered_map<const TopoNode*, int> part = uniqueValuePartsOf(*out.topology, parts);
    // One slot for each part. A part without a dangling node, such as a closed ring, keeps its
    // null and gets no estuary, so its source arcs later count as undrained.
    std::vector<TopoNode*> north(parts, nullptr);
    for (TopoNode* node : out.topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1) {
            // A reference to the part's slot, so assigning to best updates the vector. Of two
            // nodes equally far north the one met first stays.
            TopoNode*& best = north[part.at(node)];
            if (best == nullptr || node->getPoint().getY() > best->getPoint().getY())
                best = node;
        }
    RiverLevel::TopoNodeVector estuaries;
    RiverLevel::TopoNodeVector springs;
    for (TopoNode* node : north)
        if (node != nullptr)
            estuaries.push_back(node);
    for (TopoNode* node : out.topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1 && north[part.at(node)] != node)
            springs.push_back(node);
    RiverLevel widthRun;
    widthRun.setTopology(out.topology.get());
    widthRun.setToNodes(estuaries);
    widthRun.setFromNodes(springs);
    RiverLevel::LengthToWidth table = {{1000, 4}, {5000, 15}};
    widthRun.setRiverLengthToWidth(table);
    widthRun.setRiverStandardLength(10000);
    widthRun.setStandardLengthType(2);
    widthRun.setFromWidth(2);
    widthRun.setToWidth(50);
    widthRun.processLevel();
    const RiverLevel::MapArcWidth pairs = widthRun.getMapArcWidth();
    // Distances are needed because a width pair says upstream and downstream, but not which end of
    // the arc is which.
    const std::unordered_map<const TopoNode*, double> distance = uniqueValueFlowDistances(estuaries);

    for (TopoArc* arc : out.topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (sourceFeatures.count(arc->getID()) == 0) {
            out.results.push_back(arc);
            continue;
        }
        // A source arc needs its pair and a distance at both ends. The three parallel lists grow
        // only after this check, so a skipped arc cannot shift their indices.
        const auto pair = pairs.find(arc);
        const auto start = distance.find(arc->getStartNode());
        const auto end = distance.find(arc->getEndNode());
        if (pair == pairs.end() || start == distance.end() || end == distance.end()) {
            ++out.undrained;
            continue;
        }
        out.sources.push_back(arc);
        // With the pair (4, 15), an arc running from distance 900 to 300 gets from 4 and to 15.
        // Digitised the other way it gets from 15 and to 4 and is counted in againstFlow. Equal
        // distances count as downstream.
        const bool downstreamDigitised = end->second <= start->second;
        out.from.push_back(downstreamDigitised ? pair->second.first : pair->second.second);
        out.to.push_back(downstreamDigitised ? pair->second.second : pair->second.first);
        out.againstFlow += downstreamDigitised ? 0 : 1;
    }
    return out;
}

// Summed before and after the level pass to show that breaking arcs neither loses nor doubles any
// length.
double uniqueValueTotalLength(const RiverLevelUniqueValue::TopoArcVector& arcs)
{
    double total = 0.0;
    for (const TopoArc* arc : arcs)
        total += arc->getLineString()->getLength();
    return total;
}

// The two passes share one topology, and the first breaks arcs in it. The second therefore takes
// its sources and widths from the first level object, not from the lists read at the start.
TEST(UniqueValueRealDataTest, RhineAndCanalsLevelledByWidthAndStreamsGivenWidths)
{
    UniqueValueWaterways waterways = uniqueValueWaterwaysRead();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    // Asserted rather than expected, since the checks further down would prove little on a handful
    // of arcs, and max_element needs a list that is not empty.
    ASSERT_GT(waterways.sources.size(), 5u);
    ASSERT_GT(waterways.results.size(), 30u);
    RecordProperty("sources", static_cast<int>(waterways.sources.size()));
    RecordProperty("sources_without_pair", static_cast<int>(waterways.undrained));
    RecordProperty("sources_digitised_upstream", static_cast<int>(waterways.againstFlow));
    // Measured before process(), which changes the arcs of this topology.
    const double sourceLength = uniqueValueTotalLength(waterways.sources);
    const std::vector<double> limits = {10, 20, 30, 40};

    RiverLevelUniqueValue level;
    // Four limits separate five classes, hence one level more than there are values: level 1 lies
    // below 10 and level 5 above 40.
    for (double v : limits)
        level.addUniqueValue(v);
    for (std::uint64_t l : {1u, 2u, 3u, 4u, 5u})
        level.addUniqueLevel(l);
    level.setIsLinkExport(true);
    level.setTopology(waterways.topology.get());
    level.setSrsArcs(waterways.sources);
    level.setFromWidths(waterways.from);
    level.setToWidths(waterways.to);
    ASSERT_TRUE(level.process());

    const auto& arcs = level.getSrsArcs();
    ASSERT_GT(arcs.size(), waterways.sources.size()) << "some arcs grow across a limit";
    RecordProperty("pieces", static_cast<int>(arcs.size()));
    const double widest = *std::max_element(waterways.to.begin(), waterways.to.end());
    EXPECT_GT(widest, limits.back()) << "the run's widths reach the top class";
    // The tolerance scales with the length, as the cut points are rounded coordinates.
    EXPECT_NEAR(uniqueValueTotalLength(arcs), sourceLength, 1e-9 * sourceLength);
    std::size_t unnamed = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // The widths are cut along with the arcs, so index i names the same piece in all three
        // lists.
        const double a = level.getFromWidths()[i];
        const double b = level.getToWidths()[i];
        const double mean = (a + b) * 0.5;
        // The level is one more than the number of limits strictly below the mean width. Widths 12
        // and 18 have the mean 15, above 10 only, which gives level 2; a mean of exactly 20 also
        // stays in level 2.
        const std::uint64_t expected =
            1 + static_cast<std::uint64_t>(std::count_if(limits.begin(), limits.end(), [&](double v) { return v < mean; }));
        if (arcs[i]->getNameID() == -1) {
            EXPECT_EQ(arcs[i]->getAttribute(), 0u) << "an unnamed arc keeps its attribute";
            ++unnamed;
        } else {
            EXPECT_EQ(arcs[i]->getAttribute(), expected) << "arc " << i;
        }
        // Arcs whose width grows along their digitising direction were
        // broken where they crossed a limit: none of them crosses one now.
        // Those digitised upstream (a > b) are not broken.
        for (double v : limits)
            EXPECT_FALSE(a < v && v < b) << "piece " << i << " crosses " << v;
    }
    // Unnamed pieces skip the level comparison, so this bound makes sure that more than half of
    // the pieces were really compared.
    EXPECT_LT(unnamed, arcs.size() / 2);
    RefineKernel::TopologyCheck check;
    check.setTopology(waterways.topology.get());
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();

    // The width pass over the streams and drains, from the pieces' widths.
    RiverLevelUniqueValue widths;
    // Mode 1 selects the width pass instead of the level pass.
    widths.setModeStyle(1);
    widths.setMinWidth(0.5);
    RiverLevelUniqueValue::TopoArcVector sources = level.getSrsArcs();
    RiverLevelUniqueValue::DoubleVector from = level.getFromWidths();
    RiverLevelUniqueValue::DoubleVector to = level.getToWidths();
    widths.setTopology(waterways.topology.get());
    widths.setSrsArcs(sources);
    widths.setResArcs(waterways.results);
    widths.setFromWidths(from);
    widths.setToWidths(to);
    ASSERT_TRUE(widths.process());
    RiverLevelUniqueValue::TopoArcVector mapped;
    RiverLevelUniqueValue::DoubleVector pairs;
    // The widths come back flattened: the pair of mapped[i] sits at 2 * i and 2 * i + 1.
    widths.getMapArcWidth(mapped, pairs);
    // The map also holds the source arcs with the pairs they were given. Those may fall along the
    // digitising direction, so they are kept out of the checks below.
    const std::set<const TopoArc*> sourceSet(sources.begin(), sources.end());
    std::size_t reached = 0;
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        if (sourceSet.count(mapped[i]) != 0)
            continue;
        ++reached;
        EXPECT_LE(pairs[2 * i], pairs[2 * i + 1]) << "upstream width above the downstream one";
        EXPECT_GE(pairs[2 * i], 0.5);
    }
    // Half is asked for, not all, because a result arc gets a pair only if a walk from an outlet
    // reaches it.
    EXPECT_GT(reached, waterways.results.size() / 2) << reached << " of " << waterways.results.size();
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
#endif
