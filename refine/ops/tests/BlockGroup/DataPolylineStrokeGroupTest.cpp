/*
 * Runs the stroke group operator on small hand-made road networks and checks what lands in the
 * output layers. A test builds its stores through the fixture, configures an operator with
 * strokeGroup, runs process2 (the block loop) or process (the whole-topology variant), then reads
 * the output back. Results are compared as sorted collections of code and geometry, or by length,
 * so the order of writing does not matter. Setup problems stop a test through ASSERT macros, while
 * EXPECT macros let the remaining checks of a row go on.
 */
#include "BlockGroupTestSupport.h"

#include <RefineOps/BlockGroup/DataPolylineStrokeGroup.h>

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <filesystem>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using namespace BlockGroupTestSupport;
using Vel::RefineOps::DataPolylineStrokeGroup;
using StrokeGroupPtr = Vel::RefineOps::KernelPtr<DataPolylineStrokeGroup>;

// (CODE, WKT) of every feature of the store.
std::multiset<std::pair<int, std::string>> strokeGroupLines(DataStore* store)
{
    // A multiset keeps identical lines as separate entries, so a stretch written twice still makes
    // two outputs differ. Its sorting removes the order of writing from the comparison.
    std::multiset<std::pair<int, std::string>> lines;
    const StoreContent content = contentOf(store);
    // Geometries and codes are separate maps under the same feature key. A feature without a code
    // gets -1 instead of failing in at().
    for (const auto& entry : content.geometries)
        lines.emplace(content.codes.count(entry.first) != 0 ? content.codes.at(entry.first) : -1, entry.second);
    return lines;
}

std::vector<std::string> strokeGroupWkts(DataStore* store)
{
    std::vector<std::string> wkts;
    // Duplicates survive here too, which the length check needs: a copy dropped at this point
    // would hide an overlap.
    for (const auto& line : strokeGroupLines(store))
        wkts.push_back(line.second);
    return wkts;
}

class DataPolylineStrokeGroupTest : public BlockGroupFolderTest {
public:
    DataPolylineStrokeGroupTest() : BlockGroupFolderTest("refineops-strokegroup") {}

    // A dual carriageway 12 apart, closed at its ends, with a cross road
    // meeting each carriageway at x = 200; a road far off.
    DataStore* carriageways(const std::string& name)
    {
        // The two halves of the cross road end at y = 0 and y = 12, so the gap between the
        // carriageways stays open at x = 200.
        return lineLayer(name, {"LINESTRING (0 0, 400 0)", "LINESTRING (0 12, 400 12)",
                                "LINESTRING (200 -100, 200 0)", "LINESTRING (200 12, 200 100)",
                                "LINESTRING (0 0, 0 12)", "LINESTRING (400 0, 400 12)",
                                "LINESTRING (1000 0, 1100 40)"});
    }

    // A null blocks pointer stands for a run without a block layer. The interval of 30 is wider
    // than the 12 between the carriageways. A test that needs other values calls the setters again
    // on the returned operator.
    StrokeGroupPtr strokeGroup(DataStore* lines, DataStore* blocks, DataStore* out)
    {
        StrokeGroupPtr op(DataPolylineStrokeGroup::create());
        op->addLineSourceLayer(lines);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(out);
        op->setInterValDis(30);
        op->setStepNumber(3);
        return op;
    }
};

// Carriageways 2 * 400 = 800, cross road 100 + 88 = 188, end links 2 * 12 = 24, and the far road
// sqrt(100 * 100 + 40 * 40) = 107.703, together about 1119.703. Change this sum whenever the lines
// of carriageways change.
const double kStrokeGroupInputLength = 2 * 400 + 2 * 100 - 12 + 2 * 12 + 107.70329614269008;

// However many blocks hold a road, the output holds each stretch once and
// loses none; the no-select output receives nothing.
TEST_F(DataPolylineStrokeGroupTest, EveryStretchIsWrittenOnceWhateverBlocksHoldIt)
{
    struct Row {
        const char* name;
        std::vector<std::string> blocks;
    };
    const std::vector<Row> rows = {
        {"no block layer: the whole data is one run", {}},
        {"one block over all", {blockSquare(-100, -200, 1300)}},
        {"the carriageways lie in two blocks", {blockSquare(-50, -150, 250), blockSquare(200, -150, 250)}},
        {"the second block holds the carriageways only", {blockSquare(-50, -150, 250), blockSquare(200, 6, 250)}},
        {"a block over part of the roads only", {blockSquare(-50, -150, 250)}},
    };
    // The rows share one data folder, so the index goes into the layer and file names to keep them
    // apart.
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(index++);
        DataStore* roads = carriageways("roads" + tag);
        DataStore* blocks = row.blocks.empty() ? nullptr : polygonLayer("blocks" + tag, row.blocks);
        DataStore* out = emptyLike(roads, m_data + "/out" + tag + ".shp");
        DataStore* rest = emptyLike(roads, m_data + "/rest" + tag + ".shp");
        // The blocks pointer is left out of this check because null is a valid value in the first
        // row.
        ASSERT_TRUE(roads != nullptr && out != nullptr && rest != nullptr);
        StrokeGroupPtr op = strokeGroup(roads, blocks, out);
        op->addNoSelectOutputLayer(rest);
        ASSERT_TRUE(op->process2()) << LastError::text();
        // The first number is the sum of the lengths, the second the length of their union. If the
        // 400 long carriageway were written twice, the sum would grow by 400 and the union would
        // stay the same.
        const auto lengths = blockLengthAndUnionLength(strokeGroupWkts(out));
        EXPECT_NEAR(lengths.first, lengths.second, 1e-6) << "overlapping copies";
        // The union is held against the input, so a lost stretch shows here even when nothing
        // overlaps. This includes the far road at x = 1000, also in rows whose blocks do not reach
        // it.
        EXPECT_NEAR(lengths.second, kStrokeGroupInputLength, 1e-6);
        EXPECT_EQ(firstInvalidGeometry(out), "");
        EXPECT_EQ(rest->GetFeatureCount(true), 0);
    }
}

// The setters the kernel has no use for change nothing in the output.
TEST_F(DataPolylineStrokeGroupTest, TheNoEffectSettersChangeNothing)
{
    DataStore* roads = carriageways("roads");
    DataStore* blocks = polygonLayer("blocks", {blockSquare(-50, -150, 250), blockSquare(200, -150, 250)});
    std::vector<std::multiset<std::pair<int, std::string>>> outputs;
    // The plain run comes first and is the reference; the flag turns into 0 or 1 in the file name.
    for (const bool set : {false, true}) {
        DataStore* out = emptyLike(roads, m_data + "/out" + std::to_string(set) + ".shp");
        StrokeGroupPtr op = strokeGroup(roads, blocks, out);
        if (set) {
            // These values lie far from the measures of the network: 1 is less than the gap of 12,
            // and 5000 is more than the length of all its roads together.
            op->setBendRatio(0.01);
            op->setInterValMaxDis(1);
            op->setStrokeLength(5000);
            op->setBoundaryArcAreaRatio(0.9);
            op->setBoundaryArcLengthRatio(0.9);
            op->setBoundaryStrokeLength(5000);
            op->setBoundaryStepNumber(9);
            op->setProcessMode(3);
            op->setParallelDistrictCount(2);
        }
        ASSERT_TRUE(op->process2()) << LastError::text();
        outputs.push_back(strokeGroupLines(out));
    }
    // Two empty outputs would also be equal, so the comparison below proves something only once
    // this holds.
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

// The identify layer gets its field (text, width 64) when it is missing,
// and no feature and no value.
TEST_F(DataPolylineStrokeGroupTest, TheIdentifyLayerGetsTheMissingFieldAndNothingElse)
{
    struct Row {
        const char* name;
        const char* field;
        bool added;
    };
    const std::vector<Row> rows = {
        {"a missing field is added", "GROUPED", true},
        {"no field name adds nothing", nullptr, false},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(index++);
        DataStore* roads = carriageways("roads" + tag);
        DataStore* blocks = polygonLayer("blocks" + tag, {blockSquare(-50, -150, 250)});
        DataStore* identify = polygonLayer("identify" + tag, {blockSquare(0, 0, 10)});
        DataStore* out = emptyLike(roads, m_data + "/out" + tag + ".shp");
        // Counted before the run, so the check does not depend on how many fields polygonLayer
        // creates.
        const std::uint64_t fieldsBefore = identify->GetFeatureSchema()->GetFieldCount();
        StrokeGroupPtr op = strokeGroup(roads, blocks, out);
        op->addIdentifyPolygonDataStore(identify);
        op->setIdentifyFieldName(row.field);
        ASSERT_TRUE(op->process2()) << LastError::text();
        ASSERT_EQ(op->getIdentifyPolygonDataStores().size(), 1u);
        // The checks read the store the operator hands back, and the size check above makes the
        // index 0 valid.
        DataStore* written = op->getIdentifyPolygonDataStores()[0];
        EXPECT_EQ(written->GetFeatureSchema()->GetFieldCount(), fieldsBefore + (row.added ? 1 : 0));
        EXPECT_EQ(written->GetFeatureCount(true), 1);
        if (row.added) {
            // The index is signed and must be tested before the cast below, which would turn a
            // negative one into a huge unsigned position. The null field name of the other row
            // never gets here.
            const int key = written->GetFeatureSchema()->GetFieldIndex(row.field);
            ASSERT_GE(key, 0);
            const Field* field = written->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(key));
            EXPECT_EQ(field->Datatype(), DataType_String);
            EXPECT_EQ(field->Length(), 64);
            // Reading starts from the first feature only after a reset, and the cursor is put back
            // again once the check is done.
            written->ResetReading();
            Feature* feature = written->GetNextFeature();
            ASSERT_NE(feature, nullptr);
            std::string value;
            // A missing attribute, a null string and an empty string all count as no value. The
            // text is copied into value before its buffer is released.
            if (feature->Attributemap().find(key)) {
                char* text = Vel::StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(key));
                value = text != nullptr ? text : "";
                Vel::StoreTools::DataStoreStream::freeString(text);
            }
            EXPECT_EQ(value, "");
            Feature::DestroyFeature(feature);
            written->ResetReading();
        }
        EXPECT_FALSE(out->GetFeatureCount(true) == 0);
    }
}

// A topology without arcs runs no kernel and writes nothing, with or
// without blocks.
TEST_F(DataPolylineStrokeGroupTest, LinesWithoutArcsWriteNothing)
{
    for (const bool withBlocks : {false, true}) {
        SCOPED_TRACE(withBlocks ? "blocks" : "no block layer");
        const std::string tag = std::to_string(withBlocks);
        DataStore* empty = lineLayer("empty" + tag, {});
        DataStore* blocks = withBlocks ? polygonLayer("blocks" + tag, {blockSquare(0, 0, 100)}) : nullptr;
        DataStore* out = emptyLike(empty, m_data + "/out" + tag + ".shp");
        StrokeGroupPtr op = strokeGroup(empty, blocks, out);
        // Empty input counts as success, not as an error.
        EXPECT_TRUE(op->process2()) << LastError::text();
        EXPECT_EQ(out->GetFeatureCount(true), 0);
    }
}

// The whole-topology variant writes the edited topology: what the block
// loop writes when one block holds every road.
TEST_F(DataPolylineStrokeGroupTest, TheWholeTopologyVariantWritesTheEditedTopology)
{
    DataStore* roads = carriageways("roads");
    // The square runs from x = -100 to 1200 and so takes in the far road, which ends at 1100.
    DataStore* blocks = polygonLayer("blocks", {blockSquare(-100, -200, 1300)});
    std::vector<std::multiset<std::pair<int, std::string>>> outputs;
    for (const bool blockLoop : {false, true}) {
        DataStore* out = emptyLike(roads, m_data + "/out" + std::to_string(blockLoop) + ".shp");
        StrokeGroupPtr op = strokeGroup(roads, blocks, out);
        ASSERT_TRUE(blockLoop ? op->process2() : op->process()) << LastError::text();
        outputs.push_back(strokeGroupLines(out));
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}

// An output layer that refuses its lines fails the run with the reason;
// the staged output is abandoned untouched.
TEST_F(DataPolylineStrokeGroupTest, ARefusingOutputFailsTheRunAndTheStagedOutputIsAbandoned)
{
    DataStore* roads = carriageways("roads");
    DataStore* blocks = polygonLayer("blocks", {blockSquare(-50, -150, 250), blockSquare(200, -150, 250)});
    ASSERT_TRUE(roads != nullptr && blocks != nullptr);
    for (const bool withBlocks : {false, true}) {
        SCOPED_TRACE(withBlocks ? "blocks" : "no block layer");
        RefusedRun run;
        stageRefusedRun(roads, "roads", "grouped", run);
        // A fatal failure inside the helper returns only from the helper, so the test has to stop
        // itself here.
        ASSERT_FALSE(HasFatalFailure());
        StrokeGroupPtr op = strokeGroup(roads, withBlocks ? blocks : nullptr, run.refusing);
        // A stale reason is planted first. Finding it afterwards would mean that the failed run
        // left the old text standing.
        LastError::set("an earlier reason");
        EXPECT_FALSE(op->process2());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
        // The operator was given the refusing layer, so it goes before the run that holds this
        // layer is abandoned.
        op.reset();
        abandonRefusedRun(run);
        // The second pass stages the same names again, so the leftovers of the first are removed.
        std::filesystem::remove_all(m_folder + "/out");
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            std::filesystem::remove(m_folder + "/refusing" + extension);
        roads = openShapefile(m_data + "/roads.shp");
        blocks = openShapefile(m_data + "/blocks.shp");
    }
}

// Side roads at the carriageway the kernel removes, none of which it can
// carry on to the kept one: the kernel's link fails, and the run fails with
// that reason and writes nothing, in the block loop and the whole-topology
// variant alike.
TEST_F(DataPolylineStrokeGroupTest, AKernelLinkThatLinksNothingFailsTheRunWithItsReason)
{
    // The two carriageways share their name.
    DataStore* roads = codedLineLayer("sideroads", {{1, "LINESTRING (0 10, 150 10)"},
                                                    {1, "LINESTRING (150 10, 300 10)"},
                                                    {1, "LINESTRING (0 0, 300 0)"},
                                                    {2, "LINESTRING (150 10, 152.5 8)"},
                                                    {3, "LINESTRING (150 10, 142.5 10.5)"},
                                                    {4, "LINESTRING (150 10, 157.5 9.5)"}});
    // The side roads are stubs with free ends at y = 8, 10.5 and 9.5, well short of the other
    // carriageway at y = 0.
    DataStore* blocks = polygonLayer("sideblocks", {blockSquare(-100, -200, 500)});
    ASSERT_TRUE(roads != nullptr && blocks != nullptr);
    struct Row {
        const char* name;
        bool withBlocks;
        bool wholeTopology;
    };
    const std::vector<Row> rows = {{"no block layer", false, false},
                                   {"block loop", true, false},
                                   {"whole-topology variant", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row number is the distance of row from the start of the vector, which works only
        // while row is a reference and not a copy.
        DataStore* out = emptyLike(roads, m_data + "/side" + std::to_string(&row - rows.data()) + ".shp");
        StrokeGroupPtr op = strokeGroup(roads, row.withBlocks ? blocks : nullptr, out);
        // Replaces the 30 and 3 set by strokeGroup; the carriageways are 10 apart, within the 25.
        op->setInterValDis(25);
        op->setStepNumber(1);
        // With CODE as the name, both carriageways carry 1 and the side roads 2, 3 and 4.
        op->addNameFields("CODE");
        EXPECT_FALSE(row.wholeTopology ? op->process() : op->process2());
        const std::string reason = LastError::text();
        EXPECT_NE(reason.find("stroke groups"), std::string::npos) << reason;
        EXPECT_NE(reason.find("link"), std::string::npos) << reason;
        EXPECT_EQ(out->GetFeatureCount(true), 0);
    }
}

} // namespace
