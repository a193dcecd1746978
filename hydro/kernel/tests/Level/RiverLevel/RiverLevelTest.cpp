// The river level object: defaults, clones and copies, setters and getters.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverNetOf;

// Every setting and result of the object at its defaults.
void riverLevelExpectDefaults(const RiverLevelProbe& level)
{
    // The numbers are compared exactly, which works because defaults are assigned and not
    // calculated. A new member with a default belongs in this list, since the checks on clones and
    // created objects rely on it.
    EXPECT_EQ(level.m_topology, nullptr);
    EXPECT_EQ(level.m_angleEpsilon, 0.0);
    EXPECT_TRUE(level.m_toNodes.empty());
    EXPECT_TRUE(level.m_fromNodes.empty());
    EXPECT_TRUE(level.m_walkedArcs.empty());
    EXPECT_EQ(level.m_riverStandardLength, 500000.0);
    EXPECT_EQ(level.m_fromWidth, 0.1);
    EXPECT_EQ(level.m_toWidth, 1.0);
    EXPECT_TRUE(level.m_mapNodeWidth.empty());
    EXPECT_TRUE(level.m_mapArcWidth.empty());
    EXPECT_TRUE(level.m_toNodeSet.empty());
    EXPECT_TRUE(level.m_riverLengthToWidth.empty());
    EXPECT_TRUE(level.m_processMode);
    EXPECT_TRUE(level.m_mapArcLevel.empty());
    EXPECT_EQ(level.m_standardLengthType, 1);
    EXPECT_TRUE(level.m_isNonLinearofMainRiverGradient);
    EXPECT_EQ(level.m_lengthRate, 0.0);
    EXPECT_EQ(level.m_searchType, 0u);
    EXPECT_EQ(level.m_optimizeLengthRatio, 0.8);
    EXPECT_TRUE(level.m_polygonArcs.empty());
    EXPECT_TRUE(level.m_searchInPolygonByAngle);
    EXPECT_FALSE(level.m_recordRemoveArc);
    EXPECT_FALSE(level.m_isSelect);
    EXPECT_TRUE(level.m_controlLevels.empty());
    EXPECT_EQ(level.m_selectRate, 1.0);
    EXPECT_EQ(level.m_lengthEpsilon, 0.0);
    EXPECT_TRUE(level.m_removeArcs.empty());
    EXPECT_EQ(level.m_nonLinearMode, 0u);
    EXPECT_EQ(level.m_segmentValue1, 0.1);
    EXPECT_EQ(level.m_segmentValue2, 0.9);
    EXPECT_EQ(level.m_nonLinearSlope, 0.0);
    EXPECT_EQ(level.m_nonLinearIntercept, 0.0);
}

// Every value differs from the default checked above, so a setter that does nothing is noticed.
// The topology must not be null for the same reason.
void riverLevelConfigure(RiverLevel& level, Algorithm::Topology* topology)
{
    level.setTopology(topology);
    level.setAngleEpsilon(0.3);
    level.setProcessMode(false);
    level.setLengthRate(2.5);
    level.setSearchType(2);
    level.setOptimizeLengthRatio(0.5);
    level.setSearchInPolygonByAngle(false);
    level.setRecordRemoveArc(true);
    level.setIsSelect(true);
    level.setSelectRate(0.4);
    level.setLengthEpsilon(7.0);
    level.setNonLinearMode(1);
    level.setSegmentValue1(0.2);
    level.setSegmentValue2(0.7);
    level.setRiverStandardLength(1000.0);
    level.setFromWidth(0.3);
    level.setToWidth(2.0);
    level.setStandardLengthType(6);
    level.setIsNonLinearofMainRiverGradient(false);
    level.addControlLevel(2);
    // A single entry, which the copy and reset test later expects to find again.
    RiverLevel::LengthToWidth table{{100.0, 0.5}};
    level.setRiverLengthToWidth(table);
}

// A stem of length 10 from (0, 0) to (10, 0), where two arms of length sqrt(125) leave for (20, 5)
// and (20, -5). The vector order is the creation order that the list tests refer to.
const std::vector<ArcSpec> kRiverLevelFork = {
    {{{0, 0}, {10, 0}}, 0, 0, 0}, {{{10, 0}, {20, 5}}, 0, 1, 0}, {{{10, 0}, {20, -5}}, 0, 2, 0}};

// Checks the setters against the members, then shows that clone and create both give an object
// with the defaults, even when the cloned object was configured.
TEST(RiverLevelTest, SettersReachTheirMembersAndNewObjectsAndClonesHoldTheDefaults)
{
    RiverNet net = riverNetOf(kRiverLevelFork);
    RiverLevelProbe fresh;
    riverLevelExpectDefaults(fresh);

    RiverLevelProbe configured;
    riverLevelConfigure(configured, net.topology.get());
    EXPECT_EQ(configured.getTopology(), net.topology.get());
    EXPECT_EQ(configured.m_angleEpsilon, 0.3);
    EXPECT_FALSE(configured.m_processMode);
    EXPECT_EQ(configured.m_lengthRate, 2.5);
    EXPECT_EQ(configured.m_searchType, 2u);
    EXPECT_EQ(configured.m_optimizeLengthRatio, 0.5);
    EXPECT_FALSE(configured.m_searchInPolygonByAngle);
    EXPECT_TRUE(configured.m_recordRemoveArc);
    EXPECT_TRUE(configured.m_isSelect);
    EXPECT_EQ(configured.m_selectRate, 0.4);
    EXPECT_EQ(configured.m_lengthEpsilon, 7.0);
    EXPECT_EQ(configured.m_nonLinearMode, 1u);
    EXPECT_EQ(configured.m_segmentValue1, 0.2);
    EXPECT_EQ(configured.m_segmentValue2, 0.7);
    EXPECT_EQ(configured.m_riverStandardLength, 1000.0);
    EXPECT_EQ(configured.m_fromWidth, 0.3);
    EXPECT_EQ(configured.m_toWidth, 2.0);
    EXPECT_EQ(configured.m_standardLengthType, 6);
    EXPECT_FALSE(configured.m_isNonLinearofMainRiverGradient);
    // The configuration has already added level 2, so this second call shows that a repeated level
    // is kept once.
    configured.addControlLevel(2);
    EXPECT_EQ(configured.m_controlLevels, std::set<int>({2}));

    // A clone is a new object with the defaults, not a copy of the settings. Code that needs the
    // settings has to use the copy constructor or the assignment, as the copy test does.
    RiverLevel* clone = configured.clone();
    ASSERT_NE(clone, nullptr);
    // The object is copied into a probe so that its members can be read. The copy takes over the
    // values as they stand, so a setting carried into the clone would still be found.
    riverLevelExpectDefaults(RiverLevelProbe(*clone));
    clone->dispose();

    RiverLevel* created = RiverLevel::create();
    riverLevelExpectDefaults(RiverLevelProbe(*created));
    // Takes the pointer by reference and sets it to null, which is why the same variable can be
    // passed again below. The clone above is released through dispose instead.
    RiverLevel::destroy(created);
    EXPECT_EQ(created, nullptr);
    RiverLevel::destroy(created); // a null pointer is left alone
}

// Contrasts three ways of taking a second list: the width table grows, the node lists are
// replaced, and the estuary set gathers the nodes of all calls.
TEST(RiverLevelTest, TableAppendsToNodesReplaceAndTheEstuarySetKeepsEveryList)
{
    RiverNet net = riverNetOf(kRiverLevelFork);
    RiverLevelProbe level;
    RiverLevel::LengthToWidth first{{100.0, 0.2}, {200.0, 0.4}};
    RiverLevel::LengthToWidth second{{300.0, 0.6}, {400.0, 0.8}};
    level.setRiverLengthToWidth(first);
    level.setRiverLengthToWidth(second);
    EXPECT_EQ(level.m_riverLengthToWidth,
              RiverLevel::LengthToWidth({{100.0, 0.2}, {200.0, 0.4}, {300.0, 0.6}, {400.0, 0.8}}));

    TopoNode* mouth = net.nodeAt(0, 0);
    TopoNode* left = net.nodeAt(20, 5);
    TopoNode* right = net.nodeAt(20, -5);
    RiverLevel::TopoNodeVector firstNodes;
    // The left arm is entered before the mouth, against their creation order, so that the order of
    // the set below can't simply come from the order of entry.
    firstNodes.push_back(left);
    firstNodes.push_back(mouth);
    RiverLevel::TopoNodeVector secondNodes;
    secondNodes.push_back(right);
    level.setToNodes(firstNodes);
    level.setToNodes(secondNodes);
    ASSERT_EQ(level.m_toNodes.size(), 1u);
    EXPECT_EQ(level.m_toNodes[0], right);
    // In creation order, whatever the order of the calls.
    EXPECT_EQ(std::vector<TopoNode*>(level.m_toNodeSet.begin(), level.m_toNodeSet.end()),
              std::vector<TopoNode*>({mouth, left, right}));

    level.setFromNodes(firstNodes);
    level.setFromNodes(secondNodes);
    // The list of source nodes is replaced in the same way as the estuary list.
    ASSERT_EQ(level.m_fromNodes.size(), 1u);
    EXPECT_EQ(level.m_fromNodes[0], right);

    // reset keeps the estuary set and the table.
    level.reset();
    // Two nodes come from the first list and one from the second. As reset leaves them, an object
    // that is used again still holds the estuaries of earlier calls.
    EXPECT_EQ(level.m_toNodeSet.size(), 3u);
    EXPECT_EQ(level.m_riverLengthToWidth.size(), 4u);
}

TEST(RiverLevelTest, WidthAndLevelListsAppendInCreationOrder)
{
    RiverNet net = riverNetOf(kRiverLevelFork);
    RiverLevelProbe level;
    // Entered in reverse creation order; listed in creation order.
    level.m_mapArcWidth[net.arcs[2]] = {0.1, 0.2};
    level.m_mapArcWidth[net.arcs[0]] = {0.5, 0.6};
    level.m_mapArcLevel[net.arcs[1]] = 2;
    level.m_mapArcLevel[net.arcs[0]] = 1;

    RiverLevel::TopoArcVector arcs;
    // The lists start with an entry of their own to show that the results are added behind it. A
    // caller who wants only the results must pass empty lists.
    arcs.push_back(net.arcs[1]);
    Algorithm::AlgorithmVectorT<double> widths;
    widths.push_back(9.0);
    level.getMapArcWidth(arcs, widths);
    EXPECT_EQ(net.indicesOf(arcs), std::vector<int>({1, 0, 2}));
    // Two widths per arc follow the old entry: 0.5 and 0.6 for arc 0, then 0.1 and 0.2 for arc 2.
    // With one old entry in each list, 1 + 2 arcs stand beside 1 + 4 widths.
    EXPECT_EQ(std::vector<double>(widths.begin(), widths.end()), std::vector<double>({9.0, 0.5, 0.6, 0.1, 0.2}));

    RiverLevel::TopoArcVector levelArcs;
    levelArcs.push_back(net.arcs[2]);
    Algorithm::AlgorithmVectorT<int> levels;
    levels.push_back(7);
    level.getMapArcLevel(levelArcs, levels);
    EXPECT_EQ(net.indicesOf(levelArcs), std::vector<int>({2, 0, 1}));
    // One level per arc, so here the arc list and the level list stay in step, index by index.
    EXPECT_EQ(std::vector<int>(levels.begin(), levels.end()), std::vector<int>({7, 1, 2}));

    EXPECT_EQ(level.getMapArcWidth().size(), 2u);
    level.m_mapNodeWidth[net.nodeAt(0, 0)] = 1.0;
    EXPECT_EQ(level.getMapNodeWidth().size(), 1u);

    RiverLevel::TopoArcVector none;
    // An empty river has length 0 and is not an error.
    EXPECT_EQ(level.getMainRiverLength(none), 0.0);
    RiverLevel::TopoArcVector river;
    river.push_back(net.arcs[0]);
    river.push_back(net.arcs[1]);
    // The stem gives 10 and the arm sqrt(10 * 10 + 5 * 5), about 11.18, so the river is about
    // 21.18 long.
    EXPECT_DOUBLE_EQ(level.getMainRiverLength(river), 10.0 + std::sqrt(125.0));
}

// Follows the ownership of the removed arcs through copying, assignment, self-assignment, the end
// of a scope and reset.
TEST(RiverLevelTest, CopiesOwnTheirRemovedArcCopiesAndResetDestroysThem)
{
    RiverNet net = riverNetOf(kRiverLevelFork);
    RiverLevelProbe source;
    riverLevelConfigure(source, net.topology.get());
    source.m_walkedArcs.insert(net.arcs[0]);
    source.m_mapArcLevel[net.arcs[1]] = 3;
    // The list takes over the arcs put into it and destroys them later, so it is given clones; the
    // arcs of the net belong to the topology.
    source.getRemoveArcs().push_back(net.arcs[1]->clone());
    source.getRemoveArcs().push_back(net.arcs[2]->clone());

    {
        RiverLevelProbe copy(source);
        ASSERT_EQ(copy.getRemoveArcs().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // Different pointers with equal contents show a deep copy. With shared pointers, the
            // end of this block would destroy the arcs that the source still lists.
            EXPECT_NE(copy.getRemoveArcs()[i], source.getRemoveArcs()[i]);
            EXPECT_EQ(copy.getRemoveArcs()[i]->getID(), source.getRemoveArcs()[i]->getID());
            EXPECT_EQ(copy.getRemoveArcs()[i]->getPointsCount(), source.getRemoveArcs()[i]->getPointsCount());
        }
        // Everything else is copied as it stands.
        EXPECT_EQ(copy.getTopology(), net.topology.get());
        EXPECT_EQ(copy.m_searchType, 2u);
        EXPECT_EQ(copy.m_walkedArcs, source.m_walkedArcs);
        EXPECT_EQ(copy.m_mapArcLevel, source.m_mapArcLevel);
        EXPECT_EQ(copy.m_riverLengthToWidth, source.m_riverLengthToWidth);

        // Assignment over an object with copies of its own releases those.
        RiverLevelProbe assigned;
        assigned.getRemoveArcs().push_back(net.arcs[0]->clone());
        assigned = copy;
        // Self-assignment must leave the list intact. Releasing the old arcs before copying would
        // read arcs that have just been destroyed.
        assigned = assigned;
        ASSERT_EQ(assigned.getRemoveArcs().size(), 2u);
        EXPECT_NE(assigned.getRemoveArcs()[0], copy.getRemoveArcs()[0]);
    } // the copies destroy their own arcs, the source keeps its

    ASSERT_EQ(source.getRemoveArcs().size(), 2u);
    // Reads an arc of the source after both copies are gone. The first entry is the clone of arc
    // 1, hence the ID.
    EXPECT_EQ(source.getRemoveArcs()[0]->getID(), 1);
    // Empties the removed and the walked arcs only as far as the checks below go; levels and
    // settings outlast it, so a reset object is not the same as a new one.
    source.reset();
    EXPECT_TRUE(source.getRemoveArcs().empty());
    EXPECT_TRUE(source.m_walkedArcs.empty());
    // The levels, the table, the control levels and the settings stay.
    EXPECT_EQ(source.m_mapArcLevel.size(), 1u);
    EXPECT_EQ(source.m_riverLengthToWidth.size(), 1u);
    EXPECT_EQ(source.m_controlLevels.size(), 1u);
    EXPECT_EQ(source.m_searchType, 2u);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
