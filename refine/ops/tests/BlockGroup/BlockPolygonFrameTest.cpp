/*
 * Runs BlockPolygonFrame::runBlockLoop() on small hand-made layers and checks what it hands to a
 * step and what ends up in the output layers. The recording step copies the data of each callback:
 * blockRebuilt() notes the arcs of the new topology, and the processBlock() that follows stores
 * them with its block. The writing step does the same and then writes the block's arcs through the
 * frame. The tests cover the choice of lines and arcs, the identify layers and position sets, and
 * the writing of each stretch of a line once.
 */
#include "BlockGroupTestSupport.h"

#include <RefineOps/BlockGroup/BlockPolygonFrame.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using namespace BlockGroupTestSupport;
using Vel::RefineOps::BlockPolygonFrame;

// Being a set, it counts a feature once even if it was cut into several arcs, and comparisons do
// not depend on the order of the arcs.
typedef std::set<std::pair<int, int>> FrameKeys;

// What the block loop handed to its step, block by block.
struct FrameRecordedBlock {
    std::size_t blockLayer = 0;
    int blockFid = -1;
    FrameKeys fetched;
    // (layer id, feature id) of every arc of the rebuilt topology, and of
    // the block's arcs.
    FrameKeys topologyArcs;
    // Can be smaller than topologyArcs: a line that is read for the block may have no arc
    // belonging to it.
    FrameKeys blockArcs;
    // Stays null if the block came without an identify layer; compared by address and not owned.
    DataStore* identify = nullptr;
};

// Keeps keys and positions rather than arcs, so that a test can compare them after the loop
// without touching a topology that a later build has replaced.
class FrameRecordingStep : public BlockPolygonFrame::BlockStep {
public:
    void blockRebuilt(Vel::Algorithm::Topology* topology, const std::vector<int>& nameBoundary,
                      const std::vector<int>& artificial) override
    {
        ++rebuilds;
        nameBoundaryPositions = nameBoundary;
        artificialPositions = artificial;
        // Emptied at each build, so that it holds the arcs of the latest topology only; a null
        // topology leaves it empty.
        lastTopologyArcs.clear();
        if (topology != nullptr)
            for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
                lastTopologyArcs.emplace(topology->getTopoArc(i)->getLayerID(), topology->getTopoArc(i)->getID());
    }
    bool processBlock(const BlockPolygonFrame::Block& block) override
    {
        FrameRecordedBlock record;
        record.blockLayer = block.blockLayer;
        record.blockFid = block.feature->FID();
        for (const auto& entry : *block.fetched)
            record.fetched.insert(entry.first);
        // Relies on blockRebuilt() having run for this block before.
        record.topologyArcs = lastTopologyArcs;
        for (Vel::Algorithm::TopoArc* arc : *block.arcs)
            record.blockArcs.emplace(arc->getLayerID(), arc->getID());
        record.identify = block.identify != nullptr ? block.identify->store : nullptr;
        blocks.push_back(record);
        return true;
    }
    void blockWithoutArcs() override { ++withoutArcs; }

    int rebuilds = 0;
    int withoutArcs = 0;
    std::vector<int> nameBoundaryPositions;
    std::vector<int> artificialPositions;
    FrameKeys lastTopologyArcs;
    std::vector<FrameRecordedBlock> blocks;
};

// Records each block and writes all its arcs into the output layers.
class FrameWritingStep : public FrameRecordingStep {
public:
    explicit FrameWritingStep(BlockPolygonFrame& frame) : m_frame(frame) {}
    bool processBlock(const BlockPolygonFrame::Block& block) override
    {
        // Recorded before writing, so a block shows up in blocks even if its arcs could not be
        // written.
        FrameRecordingStep::processBlock(block);
        // Uses the output layers only. What a test finds in a no-select layer was therefore put
        // there by the loop itself, not by this step.
        return m_frame.insertArcFeaturesByLayer(*block.arcs, *block.fetched, m_frame.getOutputLayers());
    }

private:
    // Not owned: the frame must outlive the step, which is why the tests declare it first.
    BlockPolygonFrame& m_frame;
};

class BlockPolygonFrameTest : public BlockGroupFolderTest {
public:
    BlockPolygonFrameTest() : BlockGroupFolderTest("refineops-blockframe") {}
};

// Which lines a block reads, and which of their arcs are the block's: the
// field is the square 0..100.
TEST_F(BlockPolygonFrameTest, ABlockReadsTheLinesMeetingItAndKeepsTheArcsWhoseMiddleLiesInIt)
{
    struct Row {
        const char* name;
        std::vector<std::string> first;
        std::vector<std::string> second;
        double fuzzy;
        int rebuilds;
        FrameKeys fetched;
        FrameKeys blockArcs;
    };
    // Each row gives the lines of layers 0 and 1, the tolerance, the number of builds, the keys
    // read and the keys of the block's arcs. The line from x 90 to 111 has its middle at 100.5,
    // 0.5 outside the field: a tolerance of 1.0 keeps it, 0.25 does not. The last line cuts the
    // corner between (98, 100) and (100, 98), but is about 221 long, so its middle lies near (189,
    // 88).
    const std::vector<Row> rows = {
        {"no line meets the block", {"LINESTRING (200 0, 300 0)"}, {"LINESTRING (0 200, 0 300)"}, 0, 0, {}, {}},
        {"a layer meets it through some features, the other not at all",
         {"LINESTRING (10 10, 10 90)", "LINESTRING (200 10, 200 90)", "LINESTRING (30 10, 30 90)"},
         {"LINESTRING (300 10, 300 90)"}, 0, 1, {{0, 0}, {0, 2}}, {{0, 0}, {0, 2}}},
        {"a middle outside by less than the tolerance", {"LINESTRING (90 50, 111 50)"}, {}, 1.0, 1, {{0, 0}},
         {{0, 0}}},
        {"a middle outside by more than the tolerance", {"LINESTRING (90 50, 111 50)"}, {}, 0.25, 1, {{0, 0}}, {}},
        {"a line crossing a corner with its middle far outside", {"LINESTRING (88 110, 110 88, 300 88)"}, {}, 0, 1,
         {{0, 0}}, {}},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one test folder, so each needs file names of its own.
        const std::string tag = std::to_string(index++);
        DataStore* first = lineLayer("first" + tag, row.first);
        DataStore* second = lineLayer("second" + tag, row.second);
        DataStore* blocks = polygonLayer("blocks" + tag, {blockSquare(0, 0, 100)});
        ASSERT_TRUE(first != nullptr && second != nullptr && blocks != nullptr);
        BlockPolygonFrame frame;
        // The order of these calls gives the layer ids in the expected keys: first is 0, second is
        // 1.
        frame.addLineSourceLayer(first);
        frame.addLineSourceLayer(second);
        frame.addPolygonDataStore(blocks);
        frame.setFuzzyTolerance(row.fuzzy);
        FrameRecordingStep step;
        ASSERT_TRUE(frame.runBlockLoop(step, false, "")) << Vel::StoreCore::LastError::text();
        EXPECT_EQ(step.rebuilds, row.rebuilds);
        if (row.rebuilds == 0) {
            // Skipped without a build.
            EXPECT_EQ(frame.getTopology(), nullptr);
            EXPECT_TRUE(step.blocks.empty());
            continue;
        }
        // The topology holds the lines read for the block and no others; in the second row feature
        // 1 and the whole second layer are absent.
        EXPECT_EQ(step.lastTopologyArcs, row.fetched);
        // Lines were read and a topology was built, but no arc belongs to the block: the step
        // hears of it through blockWithoutArcs() instead of processBlock().
        if (row.blockArcs.empty()) {
            EXPECT_EQ(step.withoutArcs, 1);
            EXPECT_TRUE(step.blocks.empty());
            continue;
        }
        ASSERT_EQ(step.blocks.size(), 1u);
        EXPECT_EQ(step.blocks[0].fetched, row.fetched);
        EXPECT_EQ(step.blocks[0].blockArcs, row.blockArcs);
        // One entry for each block processed, not for each arc: the second row has two arcs and
        // still one entry.
        ASSERT_EQ(frame.getBlockDiagnostics().size(), 1u);
        EXPECT_EQ(frame.getBlockDiagnostics()[0], "layerID, featureID:0,0\n");
    }
}

// The identify layer of a block layer: the second of two serves block
// layers 1 and 2; the sets reach the step only as line layer positions.
TEST_F(BlockPolygonFrameTest, BlockLayersPastTheIdentifyLayersUseTheLastAndTheSetsActThroughLinePositions)
{
    // One ditch for each block, at x 10, 210 and 410, so that all three blocks have arcs and reach
    // processBlock().
    DataStore* ditches = lineLayer("ditches", {"LINESTRING (10 10, 10 90)", "LINESTRING (210 10, 210 90)",
                                                "LINESTRING (410 10, 410 90)"});
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 500 0)"});
    DataStore* rivers = lineLayer("rivers", {"LINESTRING (0 50, 500 50)"});
    // Never added as a line source layer, so it has no position and must leave no trace in the
    // sets below.
    DataStore* notALine = lineLayer("other", {"LINESTRING (0 0, 1 1)"});
    std::vector<DataStore*> blockLayers;
    for (int b = 0; b < 3; ++b)
        blockLayers.push_back(polygonLayer("blocks" + std::to_string(b), {blockSquare(200.0 * b, 0, 100)}));
    DataStore* firstIdentify = emptyLike(blockLayers[0], m_data + "/identify0.shp");
    DataStore* secondIdentify = emptyLike(blockLayers[0], m_data + "/identify1.shp");
    ASSERT_TRUE(firstIdentify != nullptr && secondIdentify != nullptr);

    BlockPolygonFrame frame;
    frame.addLineSourceLayer(ditches);
    frame.addLineSourceLayer(roads);
    frame.addLineSourceLayer(rivers);
    for (DataStore* blocks : blockLayers)
        frame.addPolygonDataStore(blocks);
    frame.addIdentifyPolygonDataStore(firstIdentify);
    frame.addIdentifyPolygonDataStore(secondIdentify);
    // The line layers have positions 0 (ditches), 1 (roads) and 2 (rivers). The name layers give 2
    // and the boundary layers 1 and 2, so the joined set is 1, 2 with rivers listed once; the
    // artificial layers give 0.
    frame.addNameLayer(rivers);
    frame.addNameLayer(notALine);
    frame.addBoundaryLayer(roads);
    frame.addBoundaryLayer(rivers);
    frame.addArtificialDataStore(ditches);
    frame.addArtificialDataStore(notALine);
    FrameRecordingStep step;
    ASSERT_TRUE(frame.runBlockLoop(step, true, "")) << Vel::StoreCore::LastError::text();
    ASSERT_EQ(step.blocks.size(), 3u);
    // Block layer 0 takes identify layer 0, block layer 1 takes 1, and block layer 2, having no
    // partner, falls back to 1.
    const std::vector<DataStore*> expected = {firstIdentify, secondIdentify, secondIdentify};
    for (std::size_t b = 0; b < 3; ++b) {
        EXPECT_EQ(step.blocks[b].blockLayer, b);
        EXPECT_EQ(step.blocks[b].identify, expected[b]) << "block layer " << b;
    }
    EXPECT_EQ(step.nameBoundaryPositions, (std::vector<int>{1, 2}));
    EXPECT_EQ(step.artificialPositions, (std::vector<int>{0}));
    EXPECT_EQ(frame.getIdentifyPolygonDataStores().size(), 2u);
}

// The blocks cut one line at different places (each build holds only the
// crossing line of its own block): the pieces written add up to the line
// without overlapping, whether the two blocks' arcs leave a stretch between
// them or both reach over it.
TEST_F(BlockPolygonFrameTest, PiecesOfALineCutDifferentlyInTwoBlocksAddUpToIt)
{
    struct Row {
        const char* name;
        std::string line;
        std::string inFirst;
        std::string inSecond;
    };
    // In the first row block 0 cuts the line at x 30 and keeps 10 to 30, as the middle of the rest
    // is at 110; block 1 cuts at 170 and keeps 170 to 190, so 30 to 170 belongs to neither. In the
    // second row block 0 keeps both arcs, 10 to 15 and 15 to 150 (middle 82.5), while block 1
    // claims 140 to 150 again.
    const std::vector<Row> rows = {
        {"neither block's arcs cover the middle", "LINESTRING (10 50, 190 50)", "LINESTRING (30 10, 30 90)",
         "LINESTRING (170 10, 170 90)"},
        {"both blocks' arcs reach over the boundary", "LINESTRING (10 50, 150 50)", "LINESTRING (15 10, 15 90)",
         "LINESTRING (140 10, 140 90)"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(index++);
        DataStore* lines = lineLayer("lines" + tag, {row.line, row.inFirst, row.inSecond});
        DataStore* blocks = polygonLayer("blocks" + tag, {blockSquare(0, 0, 100), blockSquare(100, 0, 100)});
        DataStore* out = emptyLike(lines, m_data + "/out" + tag + ".shp");
        DataStore* rest = emptyLike(lines, m_data + "/rest" + tag + ".shp");
        ASSERT_TRUE(lines != nullptr && blocks != nullptr && out != nullptr && rest != nullptr);
        BlockPolygonFrame frame;
        FrameWritingStep step(frame);
        frame.addLineSourceLayer(lines);
        frame.addPolygonDataStore(blocks);
        frame.addOutputLayer(out);
        frame.addNoSelectOutputLayer(rest);
        ASSERT_TRUE(frame.runBlockLoop(step, false, "")) << Vel::StoreCore::LastError::text();
        std::vector<std::string> pieces;
        // Both layers are read, since a stretch that no block claims can only come from the
        // no-select layer.
        for (DataStore* store : {out, rest}) {
            const StoreContent content = contentOf(store);
            for (const auto& entry : content.geometries)
                if (content.codes.at(entry.first) == 0)
                    pieces.push_back(entry.second);
        }
        const double length = blockLengthAndUnionLength({row.line}).first;
        const std::pair<double, double> written = blockLengthAndUnionLength(pieces);
        // Both checks are needed: in the first row, 10 missing and 10 written twice would still
        // sum to 180, but the union would drop to 170.
        EXPECT_NEAR(written.first, length, 1e-9 * length);
        EXPECT_NEAR(written.second, length, 1e-9 * length) << "pieces overlap";
    }
}

// An arc written by one block is not written again by the next; a layer
// position without a store is not written.
TEST_F(BlockPolygonFrameTest, AnArcIsWrittenOncePerRunAndOnlyWhereALayerIsGiven)
{
    // Lies on the edge shared by the two blocks, so its middle (100, 50) belongs to both.
    DataStore* lines = lineLayer("lines", {"LINESTRING (100 10, 100 90)"});
    DataStore* others = lineLayer("others", {"LINESTRING (50 10, 50 90)"});
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 100), blockSquare(100, 0, 100)});
    DataStore* out = emptyLike(lines, m_data + "/out.shp");
    ASSERT_TRUE(lines != nullptr && others != nullptr && blocks != nullptr && out != nullptr);

    BlockPolygonFrame frame;
    FrameWritingStep step(frame);
    frame.addLineSourceLayer(lines);
    frame.addLineSourceLayer(others);
    frame.addPolygonDataStore(blocks);
    // The only output layer, at position 0; the arcs of others, at position 1, have nowhere to go.
    frame.addOutputLayer(out);
    ASSERT_TRUE(frame.runBlockLoop(step, false, "")) << Vel::StoreCore::LastError::text();
    // Both blocks hold the shared line; the line of the second layer has no
    // output.
    ASSERT_EQ(step.blocks.size(), 2u);
    EXPECT_EQ(step.blocks[0].blockArcs.count({0, 0}), 1u);
    EXPECT_EQ(step.blocks[1].blockArcs.count({0, 0}), 1u);
    const StoreContent written = contentOf(out);
    ASSERT_EQ(written.geometries.size(), 1u);
    // The expected line goes through the same wktOf(), so number formatting cannot make the texts
    // differ.
    EXPECT_EQ(written.geometries.begin()->second, wktOf(wkt("LINESTRING (100 10, 100 90)").get()));
    EXPECT_EQ(written.codes.begin()->second, 0);

    // A second run writes again: the record belongs to one run.
    ASSERT_TRUE(frame.runBlockLoop(step, false, ""));
    // The output layer is not emptied between runs: one feature from each run makes two.
    EXPECT_EQ(contentOf(out).geometries.size(), 2u);
}

} // namespace
