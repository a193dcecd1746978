// River source check: at each split node the main branch by angle, by the
// near-angle rules (dangles, length, spoke order), by dangles where two
// arcs come in, by the link modes; the reversal of an arc that runs against
// its neighbour; a split next to a split; braids with the loop check; the
// field left out; failures reported; re-runs like a fresh operator.

#include "HydroOpsTestSupport.h"

#include <HydroOps/SourceCheck/DataRiverSourceCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <cstdio>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataRiverSourceCheck;

// One river arc of a case: its layer, line, CODE and NAME.
struct SourceRow {
    // Index of the source layer the row goes to, counted from 0; layersOf() creates as many layers
    // as the highest index needs.
    int layer;
    const char* wkt;
    const char* code;
    const char* name;
};

// CODE|CHK of every written feature, and the first vertex of each.
std::multiset<std::string> sourceWritten(DataStore* store, std::map<std::string, std::string>* starts = nullptr)
{
    // A row reads like "1|2", and a store without the CHK field gives "1|-", which the empty check
    // field case expects.
    std::multiset<std::string> rows = rowsOf(store, {"CODE", "CHK"});
    if (starts != nullptr) {
        const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const auto parts = linePartsOf(feature->GetGeometry());
            // front() on an empty list is undefined, so a feature without line parts gets no start
            // entry. It is still destroyed below.
            if (!parts.empty()) {
                char text[64];
                // The start is kept as text such as "20 0", the form SourceCase::start uses. It
                // shows the direction of the written line, which the CODE and CHK rows cannot.
                std::snprintf(text, sizeof text, "%g %g", parts.front()->getPoint(0).getX(),
                              parts.front()->getPoint(0).getY());
                (*starts)[valueText(*feature, code)] = text;
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
    return rows;
}

// Turns case rows into source layers and runs the check over them. Unlike the polygon selection,
// process() is called without a separate build, and run() again expects a new or reset operator
// because it adds layers and reads result store 0.
class DataRiverSourceCheckTest : public HydroOpsFolderTest {
protected:
    std::vector<DataStore*> layersOf(const std::vector<SourceRow>& rows)
    {
        std::vector<std::vector<TextRow>> texts;
        for (const SourceRow& row : rows) {
            // Grows the list on demand: a row for layer 1 while only layer 0 exists resizes it to
            // 2. An index that no row uses would become an empty layer. Rows keep their order
            // within a layer, which the spoke order test needs to match FIDs with CODEs.
            if (texts.size() <= static_cast<std::size_t>(row.layer))
                texts.resize(row.layer + 1);
            texts[row.layer].push_back({row.wkt, {row.code, row.name}});
        }
        std::vector<DataStore*> layers;
        for (const auto& layer : texts)
            layers.push_back(textLayer("src" + std::to_string(m_run++), Geometries::GeometryType_LineString,
                                       {"CODE", "NAME"}, layer));
        return layers;
    }
    // One run into one result layer.
    std::multiset<std::string> run(DataRiverSourceCheck& op, const std::vector<DataStore*>& layers,
                                   unsigned char linkMode, unsigned char checkType, const char* field,
                                   std::map<std::string, std::string>* starts = nullptr)
    {
        // The result copies the first source layer's form. One result layer serves several source
        // layers, so in the link mode 1 case the rows of both layers come back from this one
        // store.
        DataStore* result = emptyLike(layers.front(), m_data + "/checked" + std::to_string(m_run++) + ".shp");
        for (DataStore* layer : layers)
            op.addSourceLayer(layer);
        op.addResultLayer(result);
        op.addNameFields("NAME");
        op.setCheckField(field);
        op.setLinkMode(linkMode);
        op.setCheckType(checkType);
        EXPECT_TRUE(op.process()) << StoreCore::LastError::text();
        return sourceWritten(adoptReplacedIn(m_stores, result, op.getResultDataStores()[0]), starts);
    }
    std::multiset<std::string> fresh(const std::vector<DataStore*>& layers, unsigned char checkType)
    {
        DataRiverSourceCheck* op = DataRiverSourceCheck::create();
        // Link mode 0 and the field CHK are fixed here, so a run compared with these rows has to
        // use the same two settings.
        const std::multiset<std::string> rows = run(*op, layers, 0, checkType, "CHK");
        DataRiverSourceCheck::destroy(op);
        return rows;
    }
    int m_run = 0;
};

// The incoming river of most cases: from (0 0) into the split node (10 0).
const SourceRow kSourceIn = {0, "LINESTRING (0 0, 10 0)", "0", "in"};

// A fork at (10 0): branch 1 almost straight on, branch 2 at 45 degrees.
std::vector<SourceRow> sourceFork()
{
    // Branch 1 leaves at about 5.7 degrees (1 up over 10 along) and branch 2 at 45. They lie some
    // 39 degrees apart, well over the 15 within which the near-angle rules take over, so the angle
    // alone decides.
    return {kSourceIn, {0, "LINESTRING (10 0, 20 1)", "1", "a"}, {0, "LINESTRING (10 0, 17 7)", "2", "b"}};
}

// One network with its settings and the rows it must give. In the rows CHK 1 marks the main branch
// at a split, 2 the other branch, 7 a cross arc inside a braid, and 0 an arc that no split
// classified.
struct SourceCase {
    const char* name;
    std::vector<SourceRow> rows;
    unsigned char linkMode;
    unsigned char checkType;
    const char* field;
    std::multiset<std::string> written;
    // A CODE whose written line starts at the point given.
    const char* startCode;
    const char* start;
};

// Each case sets one rule against another that would choose differently. In the dangle case branch
// 1 is straighter (about 1.4 degrees against 5.7) but ends free at 30 0.5, while branch 2 runs on
// to a junction, so 2 becomes main. With two incoming arcs, branch 2 wins although it is only
// about 7 long against 20.
TEST_F(DataRiverSourceCheckTest, SplitNodesChooseTheirMainBranch)
{
    // In the reversal case arcs 1 and 3 both point at 20 0. Turning arc 1 round makes it start
    // there, which leaves 10 0 with two arcs in and one out: no split, and CHK 0 throughout. In
    // the braid the upper channel is about 20.4 long and the lower about 25.6, so the lower arcs 3
    // and 4 get 1 and the upper arcs 1 and 2 get 2, although arc 1 leaves at the smaller angle.
    const std::vector<SourceCase> cases = {
        {"link mode 0, angles 15 degrees or more apart: the straighter", sourceFork(), 0, 0, "CHK",
         {"0|0", "1|1", "2|2"}, nullptr, nullptr},
        {"within 15 degrees, one ending in a dangle: the other",
         {kSourceIn,
          {0, "LINESTRING (10 0, 30 0.5)", "1", "a"},
          {0, "LINESTRING (10 0, 20 -1)", "2", "b"},
          {0, "LINESTRING (30 -1, 20 -1)", "3", "c"},
          {0, "LINESTRING (20 -10, 20 -1)", "4", "d"}},
         0, 0, "CHK", {"0|0", "1|2", "2|1", "3|0", "4|0"}, nullptr, nullptr},
        {"two incoming arcs: no dangle beats the longer dangle",
         {kSourceIn,
          {0, "LINESTRING (0 10, 10 0)", "5", "in2"},
          {0, "LINESTRING (10 0, 30 0)", "1", "a"},
          {0, "LINESTRING (10 0, 15 -5)", "2", "b"},
          {0, "LINESTRING (25 -5, 15 -5)", "3", "c"},
          {0, "LINESTRING (15 -15, 15 -5)", "4", "d"}},
         0, 0, "CHK", {"0|0", "5|0", "1|2", "2|1", "3|0", "4|0"}, nullptr, nullptr},
        {"link mode 4, unnamed incoming arc: by angle among all",
         {{0, "LINESTRING (0 0, 10 0)", "0", ""}, {0, "LINESTRING (10 0, 20 1)", "1", "y"},
          {0, "LINESTRING (10 0, 17 7)", "2", "x"}},
         4, 0, "CHK", {"0|0", "1|1", "2|2"}, nullptr, nullptr},
        {"link mode 4, named incoming arc: the branch of its name",
         {{0, "LINESTRING (0 0, 10 0)", "0", "x"}, {0, "LINESTRING (10 0, 20 1)", "1", "y"},
          {0, "LINESTRING (10 0, 17 7)", "2", "x"}},
         4, 0, "CHK", {"0|0", "1|2", "2|1"}, nullptr, nullptr},
        {"link mode 1: the one branch of the incoming arc's layer",
         {kSourceIn, {1, "LINESTRING (10 0, 20 1)", "1", "a"}, {0, "LINESTRING (10 0, 17 7)", "2", "b"}}, 1, 0,
         "CHK", {"0|0", "1|2", "2|1"}, nullptr, nullptr},
        {"two outgoing arcs, one against its neighbour: reversed, no split",
         {kSourceIn,
          {0, "LINESTRING (10 0, 20 0)", "1", "a"},
          {0, "LINESTRING (30 0, 20 0)", "3", "c"},
          {0, "LINESTRING (10 0, 15 8)", "2", "b"}},
         0, 0, "CHK", {"0|0", "1|0", "2|0", "3|0"}, "1", "20 0"},
        {"a split next to a split: the downstream one first",
         {kSourceIn,
          {0, "LINESTRING (10 0, 20 0)", "1", "a"},
          {0, "LINESTRING (10 0, 16 -8)", "2", "b"},
          {0, "LINESTRING (20 0, 30 0)", "3", "c"},
          {0, "LINESTRING (20 0, 28 6)", "4", "d"}},
         0, 0, "CHK", {"0|0", "1|1", "2|2", "3|1", "4|2"}, nullptr, nullptr},
        {"a braid with the loop check: the cross arc 7, the longer outer channel main",
         {kSourceIn,
          {0, "LINESTRING (10 0, 20 2)", "1", "u1"},
          {0, "LINESTRING (20 2, 30 0)", "2", "u2"},
          {0, "LINESTRING (10 0, 20 -8)", "3", "l1"},
          {0, "LINESTRING (20 -8, 30 0)", "4", "l2"},
          {0, "LINESTRING (20 2, 20 -8)", "5", "x"},
          {0, "LINESTRING (30 0, 40 0)", "6", "out"}},
         0, 1, "CHK", {"0|0", "1|2", "2|2", "3|1", "4|1", "5|7", "6|0"}, nullptr, nullptr},
        {"an empty check field: every arc without it", sourceFork(), 0, 0, "", {"0|-", "1|-", "2|-"}, nullptr,
         nullptr},
    };
    for (const SourceCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new operator per case keeps layers, link mode and check type of one case out of the
        // next.
        DataRiverSourceCheck* op = DataRiverSourceCheck::create();
        std::map<std::string, std::string> starts;
        EXPECT_EQ(run(*op, layersOf(test.rows), test.linkMode, test.checkType, test.field, &starts), test.written);
        if (test.startCode != nullptr) {
            // If the CODE was not written, the lookup adds an empty string, so the check fails
            // with a readable message instead of a crash.
            EXPECT_EQ(starts[test.startCode], test.start);
        }
        DataRiverSourceCheck::destroy(op);
    }
}

// The branches leave at about 5.7 degrees on either side, some 11 apart, with equal length and
// both ending free. Angle, length and dangles all tie, which leaves the spoke order. That order is
// read from a built topology rather than assumed.
TEST_F(DataRiverSourceCheckTest, EqualBranchesWithinFifteenDegreesGoToTheSecondInSpokeOrder)
{
    const std::vector<DataStore*> layers =
        layersOf({kSourceIn, {0, "LINESTRING (10 0, 20 1)", "1", "a"}, {0, "LINESTRING (10 0, 20 -1)", "2", "b"}});
    // The spoke order of the split node, as the build makes it.
    std::string second;
    {
        // A separate operator that only builds, so the one under test starts unused. Both work on
        // the same layers, which makes the spoke order found here the one to expect there.
        DataRiverSourceCheck* probe = DataRiverSourceCheck::create();
        probe->addSourceLayer(layers.front());
        probe->addNameFields("NAME");
        probe->buildTopology();
        for (const Algorithm::TopoNode* node : probe->getResultTopology()->getTopoNodes()) {
            // Only the split node has three arcs; the free ends have one.
            if (node->getArcSpokeSize() != 3)
                continue;
            std::vector<int> outgoing;
            // An arc that does not end at the node leaves it, so the incoming arc is dropped and
            // the two branches stay in spoke order.
            for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i)
                if (node->getSpoke(i)->getEndNode() != node)
                    outgoing.push_back(node->getSpoke(i)->getID());
            // Also guards the access to outgoing[1] below.
            ASSERT_EQ(outgoing.size(), 2u);
            // FIDs 1 and 2 carry CODEs 1 and 2.
            second = std::to_string(outgoing[1]);
        }
        DataRiverSourceCheck::destroy(probe);
    }
    // Still empty if no node with three arcs was found, in which case the expected rows would be
    // meaningless.
    ASSERT_FALSE(second.empty());
    const std::string first = second == "1" ? "2" : "1";
    DataRiverSourceCheck* op = DataRiverSourceCheck::create();
    // The parentheses round the set keep the macro from splitting it at the commas inside the
    // braces.
    EXPECT_EQ(run(*op, layers, 0, 0, "CHK"), (std::multiset<std::string>{"0|0", second + "|1", first + "|2"}));
    DataRiverSourceCheck::destroy(op);
}

TEST_F(DataRiverSourceCheckTest, MissingLayersAndRefusedWritingAnswerFalse)
{
    DataRiverSourceCheck* op = DataRiverSourceCheck::create();
    // Two refusals on one operator: first with no layers at all, then with a source layer but no
    // result layer.
    EXPECT_FALSE(op->process());
    const std::vector<DataStore*> layers = layersOf(sourceFork());
    op->addSourceLayer(layers.front());
    EXPECT_FALSE(op->process());
    DataRiverSourceCheck::destroy(op);

    // Two result layers for one source layer at position 1 that has none.
    const std::vector<DataStore*> two = layersOf(
        {kSourceIn, {0, "LINESTRING (10 0, 20 1)", "1", "a"}, {1, "LINESTRING (10 0, 17 7)", "2", "b"}});
    op = DataRiverSourceCheck::create();
    op->addSourceLayer(two[0]);
    op->addSourceLayer(two[1]);
    op->addResultLayer(emptyLike(two[0], m_data + "/only.shp"));
    // The list has two entries, matching the two source layers, but the second is null, so the
    // arcs of source layer 1 have nowhere to go.
    op->addResultLayer(nullptr);
    op->setCheckField("CHK");
    // Drops any earlier error text, so the reason found below belongs to this process() call.
    StoreCore::LastError::clear();
    EXPECT_FALSE(op->process());
    EXPECT_NE(StoreCore::LastError::text().find("river source check"), std::string::npos)
        << StoreCore::LastError::text();
    DataRiverSourceCheck::destroy(op);
}

TEST_F(DataRiverSourceCheckTest, RerunsAndRunsAfterResetWriteWhatAFreshOperatorWrites)
{
    // The braid of the case table again, run with the loop check, so that the first run leaves as
    // much state behind as possible.
    const std::vector<SourceRow> braid = {kSourceIn,
                                          {0, "LINESTRING (10 0, 20 2)", "1", "u1"},
                                          {0, "LINESTRING (20 2, 30 0)", "2", "u2"},
                                          {0, "LINESTRING (10 0, 20 -8)", "3", "l1"},
                                          {0, "LINESTRING (20 -8, 30 0)", "4", "l2"},
                                          {0, "LINESTRING (20 2, 20 -8)", "5", "x"},
                                          {0, "LINESTRING (30 0, 40 0)", "6", "out"}};
    const std::vector<DataStore*> first = layersOf(braid);
    const std::vector<DataStore*> second = layersOf(sourceFork());
    // Baselines from unused operators, taken with check type 1 like the runs compared with them.
    const std::multiset<std::string> firstRows = fresh(first, 1);
    const std::multiset<std::string> secondRows = fresh(second, 1);

    DataRiverSourceCheck* op = DataRiverSourceCheck::create();
    EXPECT_EQ(run(*op, first, 0, 1, "CHK"), firstRows);
    // Again on the same layers, into a second result layer.
    DataStore* again = emptyLike(first.front(), m_data + "/again.shp");
    // Emptying the operator's own list puts the new layer at position 0. Otherwise it would be
    // appended, and the store read below would be that of the first run. Source layers and
    // settings stay, as there is no reset() in between.
    op->getResultDataStores().clear();
    op->addResultLayer(again);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(sourceWritten(adoptReplacedIn(m_stores, again, op->getResultDataStores()[0])), firstRows);
    // Drops the braid's layers before run() adds the fork's. The fork has no loop, so channels or
    // cross arcs remembered from the braid would show as wrong CHK values.
    op->reset();
    EXPECT_EQ(run(*op, second, 0, 1, "CHK"), secondRows);
    DataRiverSourceCheck::destroy(op);
}

} // namespace
