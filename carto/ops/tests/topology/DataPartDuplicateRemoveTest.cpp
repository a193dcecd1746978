/*
 * Checks which feature owns an arc that several features share, first by the bare rule on
 * hand-made arcs, then through the whole operator on layers. An arc carries its owner as layer and
 * feature id and the other features as a flat list of common ids; applyIdentityRule may exchange
 * the owner with one of them. In the layer tests, selections are added before process, which
 * builds the topology and settles the owners, and exportResultData then writes through the part
 * builder.
 */
#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataPartDuplicateRemove.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <type_traits>

namespace CartoTopologyTests {
namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::CartoKernel::DataPartDuplicateRemove;

// Checked at compile time, so making the operator copyable stops the build of this test.
static_assert(!std::is_copy_constructible<DataPartDuplicateRemove>::value, "the operator owns its helpers");
static_assert(!std::is_copy_assignable<DataPartDuplicateRemove>::value, "the operator owns its helpers");

// Layer id first, then feature id. Pairs compare by layer before feature, so (1, 5) is larger than
// (0, 9).
typedef std::pair<int, int> DuplicateIdentity;

// Hand-made arcs and nodes: the arc under test from (0 0) to (10 0), and
// neighbours at its ends, each with its identity and common pairs.
class DuplicateArcFixture {
public:
    // One more arc that meets the arc under test at one of its ends; common lists the features
    // that share this neighbour besides its identity.
    struct Neighbour {
        bool atStart;
        double length;
        DuplicateIdentity identity;
        std::vector<DuplicateIdentity> common;
    };

    // The arc under test is tied to both nodes in both directions, while a neighbour is only
    // entered as a spoke of the node it touches. That is enough for a rule that goes from the arc
    // to its end nodes and from there to their spokes.
    DuplicateArcFixture(DuplicateIdentity identity, const std::vector<DuplicateIdentity>& common,
                        const std::vector<Neighbour>& neighbours)
    {
        m_start = TopoNode::createTopoNode(Geometries::Point(0, 0), 0);
        m_end = TopoNode::createTopoNode(Geometries::Point(10, 0), 0);
        m_arc = makeArc(0, 0, 10, 0, identity, common);
        attach(m_arc, m_start, m_end);
        for (const Neighbour& neighbour : neighbours) {
            // Neighbours lie on the x axis, so their length is exactly the given one: 5 at the
            // start gives (-5 0,0 0), 5 at the end gives (10 0,15 0).
            TopoArc* arc = neighbour.atStart
                               ? makeArc(-neighbour.length, 0, 0, 0, neighbour.identity, neighbour.common)
                               : makeArc(10, 0, 10 + neighbour.length, 0, neighbour.identity, neighbour.common);
            if (neighbour.atStart)
                m_start->addArcSpoke(arc);
            else
                m_end->addArcSpoke(arc);
        }
    }
    ~DuplicateArcFixture()
    {
        // m_arcs also holds the arc under test, so m_arc is not destroyed separately. The loop
        // variable is a reference to the stored pointer, which destroyArc can then change in
        // place.
        for (TopoArc*& arc : m_arcs)
            TopoArc::destroyArc(arc);
        TopoNode::destroyTopoNode(m_start);
        TopoNode::destroyTopoNode(m_end);
    }
    // A copy would hold the same raw pointers, and both destructors would destroy the same arcs
    // and nodes.
    DuplicateArcFixture(const DuplicateArcFixture&) = delete;
    DuplicateArcFixture& operator=(const DuplicateArcFixture&) = delete;

    TopoArc& arc() { return *m_arc; }
    DuplicateIdentity identity() const { return DuplicateIdentity(m_arc->getLayerID(), m_arc->getID()); }
    std::vector<DuplicateIdentity> common() const
    {
        std::vector<DuplicateIdentity> pairs;
        const Algorithm::AlgorithmVectorT<int>& flat = m_arc->getCommonFIDs();
        // The flat list alternates layer and feature id, so 0, 5, 0, 6 is read as (0, 5) and (0,
        // 6). The bound k + 1 keeps the second read inside the list.
        for (std::size_t k = 0; k + 1 < flat.size(); k += 2)
            pairs.emplace_back(flat[k], flat[k + 1]);
        return pairs;
    }

private:
    // Enters each arc in m_arcs, through which the destructor frees it. The arc's own identity is
    // not put into its common list.
    TopoArc* makeArc(double x0, double y0, double x1, double y1, DuplicateIdentity identity,
                     const std::vector<DuplicateIdentity>& common)
    {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
        line->appendPoint(x0, y0);
        line->appendPoint(x1, y1);
        TopoArc* arc = TopoArc::createArc(line, true);
        arc->setLayerID(identity.first);
        arc->setID(identity.second);
        for (const DuplicateIdentity& pair : common) {
            arc->getCommonFIDs().push_back(pair.first);
            arc->getCommonFIDs().push_back(pair.second);
        }
        m_arcs.push_back(arc);
        return arc;
    }
    static void attach(TopoArc* arc, TopoNode* start, TopoNode* end)
    {
        start->addArcSpoke(arc);
        end->addArcSpoke(arc);
        arc->setStartNode(start);
        arc->setEndNode(end);
    }

    TopoNode* m_start = nullptr;
    TopoNode* m_end = nullptr;
    TopoArc* m_arc = nullptr;
    std::vector<TopoArc*> m_arcs;
};

TEST(DataPartDuplicateRemoveRule, TheOwnerOfASharedArcByMode)
{
    typedef DuplicateArcFixture::Neighbour N;
    struct Case {
        const char* what;
        int mode;
        DuplicateIdentity identity;
        std::vector<DuplicateIdentity> common;
        std::vector<N> neighbours;
        DuplicateIdentity owner;
        // Compared element by element, so the order of the remaining pairs counts as well.
        std::vector<DuplicateIdentity> commonAfter;
    };
    // In mode 0 the outcome for (0, 5) with 6 and 7 is that of exchanging the owner with each
    // larger pair in turn: 5 with 6, then 6 with 7, which leaves 5 and 6 listed. In mode 1 a
    // feature scores by the neighbours that carry it: 8 at one end beats 3 at the other, and 5 at
    // both ends beats 5 at one. The smaller identity only settles a tie between real scores;
    // without any continuation (0, 2) stays owner although (0, 1) is smaller.
    const Case cases[] = {
        {"mode 0: the larger pair", 0, {0, 5}, {{0, 7}}, {}, {0, 7}, {{0, 5}}},
        {"mode 0: a smaller feature id stays listed", 0, {0, 5}, {{0, 3}}, {}, {0, 5}, {{0, 3}}},
        {"mode 0: a smaller layer id stays listed", 0, {1, 5}, {{0, 9}}, {}, {1, 5}, {{0, 9}}},
        {"mode 0: feature id -1 counts as largest", 0, {0, 5}, {{0, -1}}, {}, {0, -1}, {{0, 5}}},
        {"mode 0: nothing beats feature id -1", 0, {0, -1}, {{0, 5}}, {}, {0, -1}, {{0, 5}}},
        {"mode 0: several larger pairs keep every feature once", 0, {0, 5}, {{0, 6}, {0, 7}}, {}, {0, 7},
         {{0, 5}, {0, 6}}},
        {"mode 0: an arc of one feature", 0, {0, 5}, {}, {}, {0, 5}, {}},
        {"mode 1: the feature continuing beyond both ends", 1, {0, 1}, {{0, 2}},
         {N{true, 5, {0, 2}, {}}, N{true, 5, {0, 1}, {}}, N{false, 5, {0, 2}, {}}}, {0, 2}, {{0, 1}}},
        {"mode 1: a longer continuation at one end", 1, {0, 2}, {{0, 1}},
         {N{true, 8, {0, 1}, {}}, N{false, 3, {0, 2}, {}}}, {0, 1}, {{0, 2}}},
        {"mode 1: a common pair of a neighbour counts", 1, {0, 1}, {{0, 2}},
         {N{true, 5, {3, 3}, {{0, 2}}}, N{false, 5, {3, 4}, {{0, 2}}}, N{false, 5, {0, 1}, {}}}, {0, 2},
         {{0, 1}}},
        {"mode 1: equal scores go to the smaller identity", 1, {0, 2}, {{0, 1}},
         {N{true, 5, {0, 1}, {}}, N{true, 5, {0, 2}, {}}}, {0, 1}, {{0, 2}}},
        {"mode 1: no continuation keeps the arc", 1, {0, 2}, {{0, 1}}, {}, {0, 2}, {{0, 1}}},
        {"mode 1: an arc of one feature keeps its identity", 1, {0, 5}, {}, {N{false, 4, {0, 5}, {}}}, {0, 5}, {}},
        {"another mode changes nothing", 2, {0, 5}, {{0, 7}}, {}, {0, 5}, {{0, 7}}},
    };
    for (const Case& c : cases) {
        // The rule edits the arc in place, so each case needs fresh arcs and nodes.
        DuplicateArcFixture fixture(c.identity, c.common, c.neighbours);
        DataPartDuplicateRemove::applyIdentityRule(fixture.arc(), c.mode);
        EXPECT_EQ(fixture.identity(), c.owner) << c.what;
        EXPECT_EQ(fixture.common(), c.commonAfter) << c.what;
    }
}

class DataPartDuplicateRemoveTest : public TopoOpsTest {};

// The first two squares share the edge from (10 0) to (10 10); the third starts 80 units to the
// right of them and touches neither.
const std::vector<std::string> kDuplicateSquares = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))",
    "POLYGON((10 0,20 0,20 10,10 10,10 0))",
    "POLYGON((100 0,110 0,110 10,100 10,100 0))",
};

// The selection is the overlay of the build (only the selected square and
// its neighbour reach the topology) and the source filter of the export;
// the far square is copied, the shared edge goes to the larger id.
TEST_F(DataPartDuplicateRemoveTest, SplitSelectionsReachThePartBuilderTwice)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kDuplicateSquares);
    DataStore* result = resultLayer("result", Geometries::GeometryType_Polygon);
    ASSERT_NE(result, nullptr);
    const std::vector<int> ids = featureIdsOf(squares);
    ASSERT_EQ(ids.size(), 3u);
    DataPartDuplicateRemove op;
    EXPECT_EQ(op.getIdentityMode(), 0);
    op.addOriginDataStore(squares);
    op.addResultDataStore(result);
    op.addSplitSelections(squares, topoOpsFids({ids[0]}));
    // An empty id list and a null store add no selection; the single filter found after the export
    // confirms it.
    op.addSplitSelections(squares, StoreCoreVectorT<int>());
    op.addSplitSelections(nullptr, topoOpsFids({ids[1]}));
    op.setIsOnlyArcBuilder(false);
    op.process();
    Algorithm::Topology* topology = op.getTopology();
    ASSERT_NE(topology, nullptr);
    bool sharedSeen = false;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // There is only one layer, so the feature id alone identifies the square.
        EXPECT_NE(arc->getID(), ids[2]) << "the far square is not read";
        // Only an arc used by more than one feature has common ids, here the edge at x = 10. The
        // flag keeps the test from passing when no such arc was built.
        if (!arc->getCommonFIDs().empty()) {
            sharedSeen = true;
            EXPECT_EQ(arc->getID(), ids[1]) << "mode 0 gives the shared edge to the larger id";
        }
    }
    EXPECT_TRUE(sharedSeen);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    const auto& filters = op.getPartBuilder()->getSourceLayerFilters();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters.begin()->first, squares);
    // The filter names the selected square alone, although its neighbour took part in the topology
    // too.
    EXPECT_EQ(topoOpsFidVector(filters.begin()->second), std::vector<int>({ids[0]}));
    const std::vector<std::string> written = wktsOf(result);
    EXPECT_NE(std::find(written.begin(), written.end(), normalised({kDuplicateSquares[2]})[0]), written.end())
        << "the far square is copied unchanged";
}

TEST_F(DataPartDuplicateRemoveTest, TheExportAnswersWhatThePartBuilderWrote)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString,
                               {"LINESTRING(0 0,10 0)", "LINESTRING(0 0,10 0)", "LINESTRING(50 0,60 0)"});
    RefusingResult refusing = refusingResult("refusing");
    ASSERT_NE(refusing.store, nullptr);
    DataPartDuplicateRemove op;
    // Asked before any layer is added, so the answer cannot come from a failed write.
    EXPECT_FALSE(op.exportResultData()) << "nothing processed";
    op.addOriginDataStore(lines);
    op.addResultDataStore(refusing.store);
    op.addSplitSelections(lines, "CODE = 0");
    op.process();
    // Cleared after process, so that an error found below stems from the export.
    LastError::clear();
    EXPECT_FALSE(op.exportResultData()) << "a refused insert is a failure";
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

TEST_F(DataPartDuplicateRemoveTest, AWhereTextMatchingNothingSelectsNothing)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kDuplicateSquares);
    ASSERT_NE(squares, nullptr);
    DataPartDuplicateRemove op;
    op.addOriginDataStore(squares);
    op.addSplitSelections(squares, "CODE = 7");
    // A text without a match adds no entry at all, rather than an entry with an empty id list.
    EXPECT_TRUE(op.getSplitSelections().empty());
    op.addSplitSelections(squares, "CODE = 0");
    ASSERT_EQ(op.getSplitSelections().size(), 1u);
    // Features given as plain WKT have CODE 0, so this text selects all three squares.
    EXPECT_EQ(topoOpsFidVector(op.getSplitSelections()[0].second), featureIdsOf(squares));
}

} // namespace
} // namespace CartoTopologyTests
