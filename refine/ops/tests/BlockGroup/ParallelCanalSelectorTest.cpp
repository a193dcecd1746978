#include "BlockGroupTestSupport.h"

#include <RefineOps/BlockGroup/ParallelCanalSelector.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using namespace BlockGroupTestSupport;
using Vel::RefineOps::ParallelCanalSelector;
using CanalSelectorPtr = Vel::RefineOps::KernelPtr<ParallelCanalSelector>;

// The WKT of every feature of the store, and of those with the CODE.
std::vector<std::string> canalSelectorWkts(DataStore* store, int code = -1)
{
    std::vector<std::string> wkts;
    const StoreContent content = contentOf(store);
    for (const auto& entry : content.geometries)
        if (code < 0 || (content.codes.count(entry.first) != 0 && content.codes.at(entry.first) == code))
            wkts.push_back(entry.second);
    return wkts;
}

// count horizontal lines of length 290 in the band above the field at x0
// (y from 310, 20 apart).
std::vector<std::string> canalSelectorBand(double x0, int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        const std::string y = std::to_string(310 + 20 * i);
        lines.push_back("LINESTRING (" + std::to_string(x0 + 5) + " " + y + ", " + std::to_string(x0 + 295) + " " + y
                        + ")");
    }
    return lines;
}

class ParallelCanalSelectorTest : public BlockGroupFolderTest {
public:
    ParallelCanalSelectorTest() : BlockGroupFolderTest("refineops-canals") {}

    // Line layers first, the artificial one among them; each line is one
    // stroke of its own (CODE names it).
    CanalSelectorPtr canalSelector(const std::vector<DataStore*>& lines, DataStore* artificial, DataStore* blocks)
    {
        CanalSelectorPtr op(ParallelCanalSelector::create());
        for (DataStore* line : lines)
            op->addLineSourceLayer(line);
        op->addArtificialDataStore(artificial);
        op->addPolygonDataStore(blocks);
        op->addNameFields("CODE");
        return op;
    }
};

// The share of artificial length must exceed the ratio; the arcs of name
// layers count neither way, and no length is no district.
TEST_F(ParallelCanalSelectorTest, TheArtificialShareMustExceedTheRatio)
{
    struct Row {
        const char* name;
        double canal;
        double stream;
        double road;
        double ratio;
        bool exceeded;
    };
    const std::vector<Row> rows = {
        {"80 percent at the ratio 0.8", 80, 20, 0, 0.8, false},
        {"81 percent at the ratio 0.8", 81, 19, 0, 0.8, true},
        {"a name layer's arcs are left out", 90, 10, 500, 0.8, true},
        {"a name layer's arcs do not add to the share", 80, 20, 500, 0.8, false},
        {"only name layer arcs: no length", 0, 0, 500, 0.0, false},
        {"nothing artificial at the ratio 0", 0, 100, 0, 0.0, false},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(index++);
        auto line = [](double y, double length) {
            return std::vector<std::string>{"LINESTRING (0 " + std::to_string(y) + ", " + std::to_string(length) + " "
                                            + std::to_string(y) + ")"};
        };
        std::vector<DataStore*> layers;
        for (const auto& entry : {std::make_pair(std::string("canals"), line(0, row.canal)),
                                  std::make_pair(std::string("streams"), line(50, row.stream)),
                                  std::make_pair(std::string("roads"), line(100, row.road))})
            layers.push_back(entry.second[0].find(", 0.000000 ") == std::string::npos
                                 ? lineLayer(entry.first + tag, entry.second)
                                 : lineLayer(entry.first + tag, {}));
        CanalSelectorPtr op = canalSelector(layers, layers[0], nullptr);
        op->addNameLayer(layers[2]);
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        Vel::RefineOps::BlockPolygonFrame::ArcList arcs;
        for (std::size_t i = 0; i < op->getTopology()->getTopoArcsSize(); ++i)
            arcs.push_back(op->getTopology()->getTopoArc(i));
        ASSERT_FALSE(arcs.empty());
        EXPECT_EQ(ParallelCanalSelector::isArtificialRatioExceeded(arcs, op->getFrame().nameBoundaryPositions(),
                                                                   op->getFrame().artificialPositions(), row.ratio),
                  row.exceeded);
    }
}

// A canal district writes the kernel's selection to the outputs; every
// other block passes its lines through unchanged, to the no-select outputs
// when there are any.
TEST_F(ParallelCanalSelectorTest, DistrictsWriteTheSelectionAndOtherBlocksPassThrough)
{
    struct Row {
        const char* name;
        // Streams in the band above the canal field: 5 make it exactly 80
        // percent artificial.
        int streamsInField;
        double ratio;
        bool noSelect;
        bool district;
    };
    const std::vector<Row> rows = {
        {"a district, with no-select outputs", 0, 0.8, true, true},
        {"a district, without no-select outputs", 0, 0.8, false, true},
        {"exactly the ratio is no district", 5, 0.8, true, false},
        {"just above the ratio is a district", 5, 0.79, true, true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(index++);
        const std::vector<std::string> ditches = blockDitches(0, 0, 300, 20);
        std::vector<std::string> streamLines = blockDitches(400, 0, 300, 4);
        const std::vector<std::string> band = canalSelectorBand(0, row.streamsInField);
        streamLines.insert(streamLines.end(), band.begin(), band.end());
        DataStore* canals = lineLayer("canals" + tag, ditches);
        DataStore* streams = lineLayer("streams" + tag, streamLines, 100);
        DataStore* blocks = polygonLayer("blocks" + tag, {"POLYGON ((0 0, 300 0, 300 400, 0 400, 0 0))",
                                                          blockSquare(400, 0, 300)});
        std::vector<DataStore*> outs, rests;
        for (const char* kind : {"canals", "streams"}) {
            outs.push_back(emptyLike(canals, m_data + "/out" + kind + tag + ".shp"));
            rests.push_back(row.noSelect ? emptyLike(canals, m_data + "/rest" + kind + tag + ".shp") : nullptr);
        }
        CanalSelectorPtr op = canalSelector({canals, streams}, canals, blocks);
        op->setArtificialRiverRatio(row.ratio);
        for (std::size_t i = 0; i < 2; ++i) {
            op->addOutputLayer(outs[i]);
            if (row.noSelect)
                op->addNoSelectOutputLayer(rests[i]);
        }
        ASSERT_TRUE(op->process2()) << LastError::text();
        DataStore* passCanals = row.noSelect ? rests[0] : outs[0];
        DataStore* passStreams = row.noSelect ? rests[1] : outs[1];
        const std::vector<std::string> selected = canalSelectorWkts(row.district ? outs[0] : passCanals);
        if (row.district) {
            // Thinned, each kept ditch as it was.
            EXPECT_GT(selected.size(), 0u);
            EXPECT_LT(selected.size(), ditches.size());
            for (const std::string& line : selected)
                EXPECT_NE(std::find_if(ditches.begin(), ditches.end(),
                                       [&](const std::string& d) { return wktOf(wkt(d).get()) == line; }),
                          ditches.end())
                    << line;
            if (row.noSelect) {
                EXPECT_EQ(rests[0]->GetFeatureCount(true), 0);
                // The band's streams are the district's and the kernel's
                // to select.
                EXPECT_LE(outs[1]->GetFeatureCount(true), row.streamsInField);
            }
        } else {
            EXPECT_EQ(selected.size(), ditches.size());
            if (row.noSelect) {
                EXPECT_EQ(outs[0]->GetFeatureCount(true), 0);
                EXPECT_EQ(outs[1]->GetFeatureCount(true), 0);
            }
        }
        // The stream field passes through whole, and the band with it
        // when its block is no district.
        EXPECT_EQ(passStreams->GetFeatureCount(true), 4 + (row.district ? 0 : row.streamsInField));
    }
}

// A line crossing two passed-through blocks, cut differently in each
// block's topology, comes out as the parts whose arcs lie in each block,
// without overlap and without gaps.
TEST_F(ParallelCanalSelectorTest, ALineCrossingTwoPassedThroughBlocksIsWrittenInPartsThatDoNotOverlap)
{
    DataStore* streams = lineLayer("streams", {"LINESTRING (200 50, 590 50)", "LINESTRING (250 20, 250 80)",
                                               "LINESTRING (580 20, 580 80)"});
    DataStore* canals = lineLayer("canals", {}, 100);
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 300), blockSquare(300, 0, 300)});
    DataStore* outStreams = emptyLike(streams, m_data + "/outstreams.shp");
    DataStore* outCanals = emptyLike(streams, m_data + "/outcanals.shp");
    CanalSelectorPtr op = canalSelector({streams, canals}, canals, blocks);
    op->addOutputLayer(outStreams);
    op->addOutputLayer(outCanals);
    ASSERT_TRUE(op->process2()) << LastError::text();
    const std::vector<std::string> parts = canalSelectorWkts(outStreams, 0);
    EXPECT_GE(parts.size(), 2u);
    const auto lengths = blockLengthAndUnionLength(parts);
    EXPECT_NEAR(lengths.first, 390.0, 1e-6);
    EXPECT_NEAR(lengths.second, 390.0, 1e-6);
    // The cross lines too, each cut where the long line meets it.
    const auto all = blockLengthAndUnionLength(canalSelectorWkts(outStreams));
    EXPECT_NEAR(all.first, 390.0 + 2 * 60.0, 1e-6);
    EXPECT_NEAR(all.second, all.first, 1e-6);
}

// The whole-topology variant writes the kernel's result of every block
// into the output layers, each line once, with no share test and no
// recognition (the kernel then returns each block whole); the no-select
// outputs get nothing.
TEST_F(ParallelCanalSelectorTest, TheWholeTopologyVariantWritesTheKernelResultOfEveryBlockToTheOutputs)
{
    const std::vector<std::string> ditches = blockDitches(0, 0, 300, 20);
    const std::vector<std::string> streamLines = blockDitches(400, 0, 300, 4);
    DataStore* canals = lineLayer("canals", ditches);
    DataStore* streams = lineLayer("streams", streamLines, 100);
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 300), blockSquare(400, 0, 300)});
    std::vector<DataStore*> outs, rests;
    for (const char* kind : {"canals", "streams"}) {
        outs.push_back(emptyLike(canals, m_data + "/out" + std::string(kind) + ".shp"));
        rests.push_back(emptyLike(canals, m_data + "/rest" + std::string(kind) + ".shp"));
    }
    CanalSelectorPtr op = canalSelector({canals, streams}, canals, blocks);
    for (std::size_t i = 0; i < 2; ++i) {
        op->addOutputLayer(outs[i]);
        op->addNoSelectOutputLayer(rests[i]);
    }
    ASSERT_TRUE(op->process()) << LastError::text();
    std::vector<std::string> expected;
    for (const std::vector<std::string>* lines : {&ditches, &streamLines})
        for (const std::string& line : *lines)
            expected.push_back(wktOf(wkt(line).get()));
    std::vector<std::string> lines = canalSelectorWkts(outs[0]);
    const std::vector<std::string> more = canalSelectorWkts(outs[1]);
    lines.insert(lines.end(), more.begin(), more.end());
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(rests[0]->GetFeatureCount(true) + rests[1]->GetFeatureCount(true), 0);
}

// An output layer that refuses its lines fails the run with the reason;
// the staged output is abandoned untouched.
TEST_F(ParallelCanalSelectorTest, ARefusingOutputFailsTheRunAndTheStagedOutputIsAbandoned)
{
    DataStore* canals = lineLayer("canals", blockDitches(0, 0, 300, 20));
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 300)});
    ASSERT_TRUE(canals != nullptr && blocks != nullptr);
    RefusedRun run;
    stageRefusedRun(canals, "canals", "selected", run);
    ASSERT_FALSE(HasFatalFailure());
    CanalSelectorPtr op = canalSelector({canals}, canals, blocks);
    op->addOutputLayer(run.refusing);
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->process2());
    EXPECT_TRUE(LastError::has());
    EXPECT_NE(LastError::text().find("refusing"), std::string::npos) << LastError::text();
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    op.reset();
    abandonRefusedRun(run);
}

} // namespace
