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

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::TopologyPtr;
using RiverLevelTest::riverArcLength;

// One read of the waterways: the topology with the raw pointers into it. The polygon arcs belong
// to the topology, so they are usable just as long as this object holds it.
struct RealWaterways {
    TopologyPtr topology;
    // Name ID to name; 0 is the empty name.
    std::vector<std::string> names;
    // Arcs on the outline of the net polygons, gathered polygon by polygon. An arc between two
    // polygons can stand here twice; the set that realConfigure fills drops the repeat.
    std::vector<TopoArc*> polygonArcs;
};

// Returns a null topology when the layer can't be opened, which the tests take as the sign to
// skip. Otherwise the caller gets a topology of its own that a run may alter.
RealWaterways realWaterwaysRead()
{
    RealWaterways out;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return out;
    out.topology.reset(Algorithm::Topology::createTopology());
    // The empty name is entered before the loop, so that unnamed lines get ID 0 and the first real
    // name gets 1.
    std::map<std::string, int> ids{{"", 0}};
    out.names.push_back("");
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        auto found = ids.find(name);
        if (found == ids.end()) {
            // The ID is the size of names before the push, so names[id] gives the name back. With
            // "" and one river stored, the next new name gets 2. Swapping the two statements would
            // shift the IDs by one.
            found = ids.emplace(name, static_cast<int>(out.names.size())).first;
            out.names.push_back(name);
        }
        // A record with several parts adds one geometry per part, and these share the record index
        // and the name ID.
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            out.topology->addGeometry(line.get(), i, 0, 0, found->second);
    }
    // The clean-up comes before the polygons are built, because the polygon arcs collected below
    // have to be the arcs that remain after it.
    out.topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    out.topology->buildTopoPolygon();
    for (Algorithm::NetPolygon* polygon : out.topology->getNetPolygons())
        if (polygon != nullptr)
            for (TopoArc* arc : polygon->getTopoArcs())
                out.polygonArcs.push_back(arc);
    return out;
}

// Reads the layer on the first call and hands the same object to later callers. It suits tests
// that only search the topology; tests that call processLevel read their own copy, since a
// selection takes arcs out.
const RealWaterways& realWaterways()
{
    static const RealWaterways waterways = realWaterwaysRead();
    return waterways;
}

// The node must be an end of the arc: for any other node the start node comes back with no sign of
// the error. For an arc that starts and ends at the node, the result is the node itself.
TopoNode* realFarNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Puts the polygon arcs straight into the member, because the tests that use this call the single
// search steps and not processLevel.
void realConfigure(RiverLevelProbe& level, const RealWaterways& waterways)
{
    level.setTopology(waterways.topology.get());
    level.m_polygonArcs.insert(waterways.polygonArcs.begin(), waterways.polygonArcs.end());
}

// Starts a walk at each dangling node with each of four search types and checks that the result is
// one connected path without repeats. For type 0 it also checks that the path stays on the river
// name once it is there.
TEST(RiverLevelRealDataTest, WalksFromEveryDanglingNodeRunEndToEndAndKeepToTheRhine)
{
    const RealWaterways& waterways = realWaterways();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ASSERT_GT(waterways.topology->getTopoArcsSize(), 60u);
    ASSERT_FALSE(waterways.polygonArcs.empty()) << "the riverbank rings make net polygons";
    int rhine = -1;
    // The name IDs depend on the reading order, so the ID is looked up by name. It stays -1 if the
    // name is absent, and the assertion below then stops the test.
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
        // The walk is given the first arc and that arc's far node, so it begins as if it had just
        // come in from the mouth. The first arc is still expected in the result, as the check
        // below starts from the mouth.
        TopoArc* first = mouth->getSpoke(0);
        for (const std::uint64_t type : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE("search type " + std::to_string(type));
            RiverLevel::TopoArcVector arcs;
            RiverLevel::TopoNodeVector reached;
            RiverLevel::TopoNodeVector branches;
            // Made anew for each walk, so that the arcs of one search type don't count as visited
            // for the next.
            RiverLevel::TopoArcSet visited;
            level.cacMainRiver(realFarNode(first, mouth), first, arcs, reached, branches, type, visited);
            ++walks;
            // Entry k of reached is the node at the far end of arc k, so both lists must have the
            // same length before they are read side by side.
            ASSERT_EQ(reached.size(), arcs.size());
            ASSERT_EQ(std::set<TopoArc*>(arcs.begin(), arcs.end()).size(), arcs.size()) << "an arc walked twice";
            // Follows the path from the mouth. Arc 0 must touch the mouth and lead to reached[0],
            // arc 1 must touch reached[0] and lead to reached[1], and so on.
            const TopoNode* previous = mouth;
            for (std::size_t k = 0; k < arcs.size(); ++k) {
                ASSERT_EQ(reached[k], realFarNode(arcs[k], previous)) << "arc " << k << " does not join";
                // Needed beside the check above: realFarNode falls back to the start node for an
                // arc that doesn't touch the previous node, so the far node alone could match by
                // chance.
                ASSERT_TRUE(arcs[k]->getStartNode() == previous || arcs[k]->getEndNode() == previous);
                previous = reached[k];
            }
            if (type != 0)
                continue;
            // Once on the Rhine, a confluence where a Rhine arc goes on
            // keeps the walk on it.
            bool onRhine = false;
            // Written as k + 1 < size because size - 1 would wrap around for an empty walk. The
            // last arc has no successor to compare, so a walk that meets the Rhine only with its
            // last arc isn't counted as a Rhine walk.
            for (std::size_t k = 0; k + 1 < arcs.size(); ++k) {
                onRhine = onRhine || arcs[k]->getNameID() == rhine;
                if (!onRhine || arcs[k]->getNameID() != rhine)
                    continue;
                // Looks for another arc of the same name at the node just reached. If the Rhine
                // and a stream go on from there, the next arc must be the Rhine; if just streams
                // go on, nothing is required.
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
    // More than 40 walks at four types per mouth means at least 11 dangling nodes. The two counts
    // below make sure that the check on the Rhine really ran, since it would also pass with no
    // walk on the river.
    EXPECT_GT(walks, 40u);
    EXPECT_GT(rhineWalks, 0u);
    EXPECT_GT(rhineChoices, 0u);
}

// Takes each confluence with each of its arcs as the arriving one and brackets the measured length
// of every other arc: at least the arc itself, at most all the arcs of the tree behind it.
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
            // Filled in spoke order without the arriving arc. The lengths come back in the same
            // order, so index i below means the same arc in both lists.
            RiverLevel::TopoArcVector candidates;
            for (TopoArc* spoke : confluence->getArcSpokes())
                if (spoke != arriving)
                    candidates.push_back(spoke);
            const std::vector<double> lengths = level.getAllLength(candidates, confluence);
            // An empty list means that the lengths don't decide here and the angles do. That is
            // accepted only if a polygon arc is among the candidates; the test doesn't ask for the
            // reverse.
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
                // The tree holds the arcs found from the confluence through this candidate. A path
                // that uses no arc twice can't be longer than their sum, which gives the upper
                // bound.
                RiverLevel::TopoArcVector tree;
                level.cacRiverTreeInDirection(confluence, candidates[i], tree);
                bool hasSource = false;
                double treeLength = 0.0;
                for (const TopoArc* arc : tree) {
                    treeLength += riverArcLength(arc);
                    for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                        hasSource = hasSource || (end != confluence && end->getArcSpokeSize() == 1);
                }
                // A tree without a dangling end, such as one that only runs round a ring, has no
                // source to measure to, so the bounds are not applied to it.
                if (!hasSource)
                    continue;
                // The small allowance covers rounding, as the lengths are sums of many segments
                // that may be added in another order.
                EXPECT_GE(lengths[i], riverArcLength(candidates[i]) - 1e-6);
                EXPECT_LE(lengths[i], treeLength + 1e-6);
                ++measured;
            }
        }
    }
    // Both outcomes must occur in the data, or one half of the test would pass without checking
    // anything.
    EXPECT_GT(measured, 10u);
    EXPECT_GT(byAngle, 0u);
}

// The connected parts of the topology: a part number for every node.
std::unordered_map<const TopoNode*, int> realComponentsOf(Algorithm::Topology& topology, int& count)
{
    std::unordered_map<const TopoNode*, int> part;
    // Used as the running part number and left as the number of parts. Two separate rivers get the
    // numbers 0 and 1, and count ends at 2.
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
                TopoNode* far = realFarNode(arc, node);
                // A node is pushed only when its insertion is new, so it is handled once and the
                // loop also ends in parts that contain rings.
                if (far != nullptr && part.insert(std::make_pair(far, count)).second)
                    stack.push_back(far);
            }
        }
        ++count;
    }
    return part;
}

// Each part's northernmost dangling node is its estuary (the valley drains
// north); every other dangling node is a source.
void realLevelConfigure(RiverLevelProbe& level, Algorithm::Topology& topology)
{
    int parts = 0;
    const std::unordered_map<const TopoNode*, int> part = realComponentsOf(topology, parts);
    // One slot per part. A part without a dangling node, such as a closed ring, keeps its null
    // slot and contributes neither an estuary nor a source.
    std::vector<TopoNode*> north(parts, nullptr);
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1) {
            // A reference to the slot, so that the assignment below changes the vector. The
            // comparison is strict, so of two nodes equally far north the first in the list stays.
            TopoNode*& best = north[part.at(node)];
            if (best == nullptr || node->getPoint().getY() > best->getPoint().getY())
                best = node;
        }
    RiverLevel::TopoNodeVector estuaries;
    RiverLevel::TopoNodeVector sources;
    for (TopoNode* node : north)
        if (node != nullptr)
            estuaries.push_back(node);
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1 && north[part.at(node)] != node)
            sources.push_back(node);
    level.setTopology(&topology);
    level.setToNodes(estuaries);
    level.setFromNodes(sources);
    // Setting the table appends to what is there, so this function is meant for a fresh level; a
    // second call would leave four entries instead of two.
    RiverLevel::LengthToWidth table = {{1000, 0.3}, {5000, 0.6}};
    level.setRiverLengthToWidth(table);
    // Only a starting value: with length type 2 the run is expected to raise it to the longest
    // main river, which the level test below checks against 14000.
    level.setRiverStandardLength(10000);
    level.setStandardLengthType(2);
}

// Runs the levels without a selection and checks that exactly the arcs of parts with an estuary
// get a level and a width pair, and that level 1 forms a single path in each of these parts.
TEST(RiverLevelRealDataTest, EveryArcOfAnEstuarySystemHasALevelAndFallingWidths)
{
    RealWaterways waterways = realWaterwaysRead();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    Algorithm::Topology& topology = *waterways.topology;
    RiverLevelProbe level;
    realLevelConfigure(level, topology);
    ASSERT_FALSE(level.m_toNodes.empty());
    level.processLevel();
    EXPECT_GT(level.m_riverStandardLength, 14000.0) << "the longest estuary main river (14.4 km) is longer";

    int parts = 0;
    const std::unordered_map<const TopoNode*, int> part = realComponentsOf(topology, parts);
    // Parts that have an estuary. An arc's start node is enough to place it, because both its ends
    // lie in the same part.
    std::set<int> drained;
    for (TopoNode* estuary : level.m_toNodes)
        drained.insert(part.at(estuary));
    std::size_t reachable = 0;
    int deepest = 0;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || drained.count(part.at(arc->getStartNode())) == 0)
            continue;
        ++reachable;
        // Both lookups must be confirmed before the index operator is used below. That operator
        // would add a default entry for a missing arc, which would hide the gap and falsify the
        // size comparison after the loop.
        ASSERT_EQ(level.m_mapArcLevel.count(arc), 1u);
        ASSERT_EQ(level.m_mapArcWidth.count(arc), 1u);
        const std::pair<double, double> pair = level.m_mapArcWidth[arc];
        EXPECT_LE(pair.first, pair.second + 1e-12) << "level " << level.m_mapArcLevel[arc];
        // The lower limit is the default starting width of 0.1, which realLevelConfigure leaves as
        // it is.
        EXPECT_GE(pair.first, 0.1);
        deepest = std::max(deepest, level.m_mapArcLevel[arc]);
    }
    // Since every reachable arc was found in the map, equal sizes mean that no arc outside the
    // drained parts has a level.
    EXPECT_EQ(level.m_mapArcLevel.size(), reachable);
    EXPECT_GT(reachable, 60u);
    EXPECT_GE(deepest, 3);
    // Level 1 of an estuary is one path from it (each estuary is a dangling
    // node, so one main river starts there).
    for (TopoNode* estuary : level.m_toNodes) {
        // Counts the level-1 arcs of the whole part, to be compared with those that can be reached
        // in one go from the estuary.
        std::size_t levelOne = 0;
        for (const auto& entry : level.m_mapArcLevel)
            if (entry.second == 1 && part.at(entry.first->getStartNode()) == part.at(estuary))
                ++levelOne;
        std::size_t walked = 0;
        std::unordered_set<const TopoArc*> used;
        TopoNode* node = estuary;
        // Steps from node to node over unused level-1 arcs and stops when none is left. With five
        // arcs in the main river and one stray level-1 arc beside it, levelOne is 6 but the walk
        // reaches at most 5.
        for (bool more = true; more;) {
            more = false;
            for (TopoArc* arc : node->getArcSpokes())
                if (used.count(arc) == 0 && level.m_mapArcLevel[arc] == 1) {
                    used.insert(arc);
                    ++walked;
                    node = realFarNode(arc, node);
                    more = true;
                    break;
                }
        }
        EXPECT_EQ(walked, levelOne) << "level-1 arcs off the path from the estuary";
    }
}

// Runs with a selection rate of 0.5 and compares the topology before and after: valid, with the
// same number of parts, and with no length lost beyond that of the recorded arcs.
TEST(RiverLevelRealDataTest, SelectionKeepsTheTopologyAndRemovesOnlyDanglingChains)
{
    RealWaterways waterways = realWaterwaysRead();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    Algorithm::Topology& topology = *waterways.topology;
    int partsBefore = 0;
    // Only the count is wanted; the returned map would hold nodes that the selection may remove.
    realComponentsOf(topology, partsBefore);
    double lengthBefore = 0.0;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            lengthBefore += riverArcLength(arc);
    const std::size_t arcsBefore = topology.getTopoArcsSize();

    RiverLevelProbe level;
    realLevelConfigure(level, topology);
    level.setIsSelect(true);
    level.setSelectRate(0.5);
    // Without this the list of removed arcs has nothing to compare, and the length balance below
    // could not be made.
    level.setRecordRemoveArc(true);
    level.processLevel();

    ASSERT_FALSE(level.getRemoveArcs().empty());
    EXPECT_LT(topology.getTopoArcsSize(), arcsBefore);
    RefineKernel::TopologyCheck check;
    check.setTopology(&topology);
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    int partsAfter = 0;
    realComponentsOf(topology, partsAfter);
    EXPECT_EQ(partsAfter, partsBefore) << "a river system split or vanished";

    std::unordered_set<const TopoArc*> present;
    double lengthAfter = 0.0;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr) {
            present.insert(arc);
            lengthAfter += riverArcLength(arc);
        }
    double removedLength = 0.0;
    for (const TopoArc* copy : level.getRemoveArcs()) {
        removedLength += riverArcLength(copy);
        // A dangling chain takes its free end with it.
        bool endGone = false;
        // An end counts as gone when no remaining node has exactly its coordinates. No tolerance
        // is used, so this relies on the copies keeping the coordinates of the arcs unchanged.
        for (const Geometries::Point& p :
             {copy->getLineString()->getPoints().front(), copy->getLineString()->getPoints().back()}) {
            bool node = false;
            for (TopoNode* n : topology.getTopoNodes())
                node = node || (n != nullptr && n->getPoint().getX() == p.getX() && n->getPoint().getY() == p.getY());
            endGone = endGone || !node;
        }
        EXPECT_TRUE(endGone) << "a removed arc left both its ends behind";
    }
    // Lengths are compared rather than arc counts, because pieces can be joined into one arc once
    // a side arc is gone. The tolerance is relative: 100 km in total would allow 0.1 m.
    EXPECT_NEAR(lengthAfter + removedLength, lengthBefore, 1e-6 * lengthBefore);
    RiverLevel::TopoArcVector listed;
    Algorithm::AlgorithmVectorT<int> levels;
    // Both calls append to the same list, so listed holds the arcs with a level followed by those
    // with a width, and the loop below checks both. The arcs are looked up by address and not
    // read.
    level.getMapArcLevel(listed, levels);
    Algorithm::AlgorithmVectorT<double> widths;
    level.getMapArcWidth(listed, widths);
    for (const TopoArc* arc : listed)
        EXPECT_EQ(present.count(arc), 1u) << "a listed arc left the topology";
    RecordProperty("arcs_before", static_cast<int>(arcsBefore));
    RecordProperty("arcs_after", static_cast<int>(topology.getTopoArcsSize()));
    RecordProperty("removed", static_cast<int>(level.getRemoveArcs().size()));
}

// The bounds settle every confluence of the waterways as the searches of
// every candidate would, through the riverbank rings too.
TEST(RiverLevelRealDataTest, BoundedChoicesAreTheChoicesOfTheSearches)
{
    const RealWaterways& waterways = realWaterways();
    if (!waterways.topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    // One ratio in the sanitizer build, where each takes seconds.
#if defined(__SANITIZE_ADDRESS__)
    const std::vector<double> ratios = {0.8};
#else
    const std::vector<double> ratios = {0.3, 0.8, 1.0};
#endif
    for (double ratio : ratios) {
        RiverLevelProbe level;
        // The polygon arcs are left empty here, unlike in realConfigure, so the arcs of the rings
        // are not set apart from the others.
        level.setTopology(waterways.topology.get());
        level.setOptimizeLengthRatio(ratio);
        const RiverLevelTest::ChoiceComparison result = RiverLevelTest::compareBoundedChoices(level, *waterways.topology);
        // Guards against an empty comparison, in which no difference would be found either.
        EXPECT_GT(result.compared, 50u);
        EXPECT_EQ(result.differ, 0u) << "ratio " << ratio;
    }
}

// Levels of search type 1 give the output recorded before the upstream
// lengths were decided from per-stem bounds: the riverbank rings either
// leave their confluences to the angles or are measured through, so that
// the loops of the rings reach the length searches.
TEST(RiverLevelRealDataTest, SearchTypeOneLevelsAsBefore)
{
    struct RealEqCase {
        bool byAngleInPolygons;
        bool select;
        std::string digest;
    };
    const std::vector<RealEqCase> cases = {
        {true, false, "a50f982c2b6ce9f0"},
        {true, true, "6722cdda9156532b"},
        {false, false, "3679682d0bcbedda"},
        {false, true, "5e73b36ff8291e59"},
    };
    for (const RealEqCase& tc : cases) {
        // Read again for each case, because a run with selection changes the topology and the next
        // case would start from the reduced one.
        RealWaterways waterways = realWaterwaysRead();
        if (!waterways.topology)
            GTEST_SKIP() << "no Liechtenstein waterways";
        RiverLevelProbe level;
        realLevelConfigure(level, *waterways.topology);
        level.setSearchType(1);
        level.setSearchInPolygonByAngle(tc.byAngleInPolygons);
        level.setIsSelect(tc.select);
        // Set in the cases without selection as well, so that the select flag is the only
        // difference within a pair.
        level.setSelectRate(0.5);
        level.processLevel();
        EXPECT_EQ(RiverLevelTest::levelRunDigest(level, *waterways.topology), tc.digest)
            << "by angle in polygons " << tc.byAngleInPolygons << ", select " << tc.select;
    }
}

// Levels of search types 0, 2 and 3 give the output recorded before the
// run kept its widths, levels and walked arcs in hash tables and decided
// its upstream lengths from per-stem bounds, with and without the
// selection; with it, an arc that absorbs a main river's piece has the
// lower level of its pieces, as it has had since before those changes.
TEST(RiverLevelRealDataTest, OtherSearchTypesAsBefore)
{
    struct RealTypeCase {
        std::uint64_t searchType;
        bool select;
        std::string digest;
    };
    // The two digests of type 2 equal those of type 1 with the angles switched off in the test
    // above, so on this data both types give the same output. A change that parts them shows up in
    // one test alone.
    const std::vector<RealTypeCase> cases = {
        {0, false, "c770d2ac26e8c738"}, {0, true, "81a8741c1deec2d2"}, {2, false, "3679682d0bcbedda"},
        {2, true, "5e73b36ff8291e59"},  {3, false, "151bb9f36c057499"}, {3, true, "7f728e45996b5fbf"},
    };
    for (const RealTypeCase& tc : cases) {
        RealWaterways waterways = realWaterwaysRead();
        if (!waterways.topology)
            GTEST_SKIP() << "no Liechtenstein waterways";
        RiverLevelProbe level;
        realLevelConfigure(level, *waterways.topology);
        level.setSearchType(tc.searchType);
        level.setSearchInPolygonByAngle(false);
        level.setIsSelect(tc.select);
        level.setSelectRate(0.5);
        level.processLevel();
        EXPECT_EQ(RiverLevelTest::levelRunDigest(level, *waterways.topology), tc.digest)
            << "search type " << tc.searchType << ", select " << tc.select;
    }
}

} // namespace
} // namespace HydroKernel
} // namespace Vel

#endif
