/*
 * Runs the direction-group operation on small generated ditch layers and checks what it writes:
 * selected and unselected lines, identify copies with their flag field, and error text. Each test
 * builds line and polygon layers through the fixture, creates empty layers shaped like them,
 * registers everything on a fresh operation, runs it, and then reads the written stores back. The
 * two helpers turn stores into plain values, (CODE, WKT) pairs and flag strings, so that whole
 * results are compared with a single equality. Parameters such as the step number and the district
 * count must be set before the run, and the identify layer is taken back from the operation
 * afterwards.
 */
#include "BlockGroupTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <IO/StringConvert.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>
#include <StoreTools/StagedOutput.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using namespace BlockGroupTestSupport;

// A multiset, not a set: a line written twice stays in twice, so comparing two results also
// catches duplicates. Ordering by CODE and text makes the comparison independent of the order in
// which features were written.
typedef std::multiset<std::pair<int, std::string>> DirGroupLines;

// (CODE, WKT) of every feature of the stores.
DirGroupLines dirGroupLines(const std::vector<DataStore*>& stores)
{
    DirGroupLines lines;
    for (DataStore* store : stores) {
        const StoreContent content = contentOf(store);
        // Geometries and codes are matched through the same feature key. A feature without a code
        // is kept as -1 rather than dropped, so it still shows up as a difference.
        for (const auto& entry : content.geometries)
            lines.emplace(content.codes.count(entry.first) != 0 ? content.codes.at(entry.first) : -1, entry.second);
    }
    return lines;
}

// The flag field's text of every feature of the store ("" for none).
std::vector<std::string> dirGroupFlags(DataStore* store, const char* field)
{
    std::vector<std::string> flags;
    // A negative key means that the layer has no such field. The loop still runs then and gives
    // one empty string per feature, so the length of the result is the feature count in either
    // case.
    const int key = store->GetFeatureSchema()->GetFieldIndex(field);
    // Reading starts at the first feature wherever an earlier reader left off, and the reset after
    // the loop leaves the store the same way for the next one.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string flag;
        if (key >= 0 && feature->Attributemap().find(key)) {
            // The text belongs to this function and goes back through freeString, so it is copied
            // into flag first. A null text counts as an empty flag, the same as an attribute that
            // is not set.
            char* text = Vel::StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(key));
            flag = text != nullptr ? text : "";
            Vel::StoreTools::DataStoreStream::freeString(text);
        }
        flags.push_back(flag);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return flags;
}

// Fixture for the synthetic cases. It adds to its base class a builder for ditch layers whose
// feature numbering the tests can predict.
class DataPolylineDirGroupTest : public BlockGroupFolderTest {
public:
    DataPolylineDirGroupTest() : BlockGroupFolderTest("refineops-dirgroup") {}

    // Six ditches in each field of the list.
    DataStore* dirGroupDitches(const std::string& name, const std::vector<std::pair<double, double>>& fields,
                               std::vector<std::string> extra = {})
    {
        std::vector<std::string> lines;
        for (const auto& field : fields)
            for (const std::string& line : blockDitches(field.first, field.second, 100, 6))
                lines.push_back(line);
        // Extra lines go behind all ditches, which fixes their CODE: with two fields the ditches
        // take 0 to 11, so the first extra line is 12 and the second 13. Tests rely on these
        // numbers.
        lines.insert(lines.end(), extra.begin(), extra.end());
        return lineLayer(name, lines);
    }
};

// The identify layer gets one copy of the block feature per part that held
// lines, flagged only when the district count is reached.
TEST_F(DataPolylineDirGroupTest, EachBlockPartWithLinesLeavesACopyFlaggedWhenEnoughLinesRunParallel)
{
    struct Row {
        const char* name;
        std::vector<std::string> blocks;
        std::uint64_t districtCount;
        // Made as an Int32 field before the run.
        bool integerField;
        // One entry per expected copy, in reading order, so the list checks the number of copies
        // as well as their flags.
        std::vector<std::string> flags;
    };
    const std::string twoParts = "MULTIPOLYGON (((0 0, 100 0, 100 100, 0 100, 0 0)), ((300 0, 400 0, 400 100, "
                                 "300 100, 300 0)))";
    // Each field holds six ditches. A district count of 3 is therefore reached within a block and
    // 7 is not, while 0 switches flagging off instead of being reached trivially. The second
    // field, at x = 300, is covered only by the two-part block, which is why that row alone
    // expects two copies.
    const std::vector<Row> rows = {
        {"a district count of 0 never flags", {blockSquare(0, 0, 100)}, 0, false, {""}},
        {"enough parallel lines", {blockSquare(0, 0, 100)}, 3, false, {"1"}},
        {"too few parallel lines", {blockSquare(0, 0, 100)}, 7, false, {""}},
        {"an integer field keeps its type", {blockSquare(0, 0, 100)}, 3, true, {"1"}},
        {"a block without lines leaves no copy", {blockSquare(0, 0, 100), blockSquare(0, 500, 100)}, 3, false,
         {"1"}},
        {"two parts with lines give two copies", {twoParts}, 3, false, {"1", "1"}},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row number goes into every file name, so no row reads or overwrites the layers of
        // another.
        const std::string tag = std::to_string(index++);
        DataStore* ditches = dirGroupDitches("ditches" + tag, {{0, 0}, {300, 0}});
        DataStore* blocks = polygonLayer("blocks" + tag, row.blocks);
        DataStore* out = emptyLike(ditches, m_data + "/out" + tag + ".shp");
        DataStore* identify = emptyLike(blocks, m_data + "/identify" + tag + ".shp");
        ASSERT_TRUE(ditches != nullptr && blocks != nullptr && out != nullptr && identify != nullptr);
        DataType integerType = DataType_Invalid;
        if (row.integerField) {
            // The field is put in before the run so that the operation meets an existing FLAG
            // column instead of adding its own.
            Field* field = Field::CreateField("FLAG", "", DataType_Int32, 9, 0, "");
            ASSERT_TRUE(Vel::StoreTools::DataStoreSchemaModify::dataInsertField(identify, field));
            Field::DestroyField(field);
            // The type is read back from the store because it may report the inserted Int32 column
            // as Int64. The later check compares against this value, not against the type asked
            // for.
            integerType = identify->GetFeatureSchema()->GetField(identify->GetFeatureSchema()->GetFieldIndex("FLAG"))
                              ->Datatype();
            ASSERT_TRUE(integerType == DataType_Int32 || integerType == DataType_Int64);
        }
        DirGroupPtr op = makeDirGroup();
        op->addLineSourceLayer(ditches);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(out);
        op->addIdentifyPolygonDataStore(identify);
        op->setParallelDistrictCount(row.districtCount);
        op->setIdentifyFieldName("FLAG");
        ASSERT_TRUE(op->process2()) << LastError::text();
        ASSERT_EQ(op->getIdentifyPolygonDataStores().size(), 1u);
        // Results are read from the store the operation lists after the run, not through the
        // pointer that was passed in.
        DataStore* written = op->getIdentifyPolygonDataStores()[0];
        const int key = written->GetFeatureSchema()->GetFieldIndex("FLAG");
        ASSERT_GE(key, 0);
        // A column that existed before keeps its type and one added by the run is a string. The
        // flag still reads as "1" in both, since dirGroupFlags converts the value to text.
        EXPECT_EQ(written->GetFeatureSchema()->GetField(key)->Datatype(),
                  row.integerField ? integerType : DataType_String);
        EXPECT_EQ(dirGroupFlags(written, "FLAG"), row.flags);
        EXPECT_EQ(firstInvalidGeometry(written), "");
    }
}

// The identify field's name, given in UTF-8, is added and looked up in the
// data code page in a layer whose schema is in that code page, as given in
// a UTF-8 layer; a second run finds the field the first one added.
TEST_F(DataPolylineDirGroupTest, TheIdentifyFieldNameFollowsTheLayerCodePage)
{
    DataStore* ditches = dirGroupDitches("ditches", {{0, 0}});
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 100)});
    ASSERT_TRUE(ditches != nullptr && blocks != nullptr);
    // The same block layer is written once per encoding, so the two rows below differ in code page
    // and not in content.
    commandOutput("ogr2ogr -q -lco ENCODING=CP936 '" + m_data + "/gbk.shp' '" + m_data + "/blocks.shp' 2>&1");
    commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 '" + m_data + "/utf8.shp' '" + m_data + "/blocks.shp' 2>&1");
    const char* const utf8Name = "\xe6\xa0\x87\xe8\xae\xb0"; // "mark" in Chinese
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8Name);
    ASSERT_NE(local, nullptr);
    const std::string localName = local;
    IO::StringConvert::freeString(local);
    // If the local code page gave the same bytes as UTF-8, the two rows would expect the same name
    // and could not tell a converted name from an unconverted one.
    ASSERT_NE(localName, utf8Name);
    struct Row {
        const char* file;
        Encoding encoding;
        std::string expectedName;
    };
    for (const Row& row : {Row{"gbk", Encoding_ASCII, localName}, Row{"utf8", Encoding_UTF8, utf8Name}}) {
        SCOPED_TRACE(row.file);
        DataStore* identify = keep(static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_data + "/" + row.file + ".shp").c_str(), true, false, DatastoreType_SHP, row.encoding)));
        ASSERT_NE(identify, nullptr);
        // Confirms that the store really opened with the encoding the row is about; otherwise the
        // name checks would test the wrong case.
        ASSERT_EQ(identify->GetFeatureSchema()->GetStringEncoding() == Encoding_UTF8, row.encoding == Encoding_UTF8);
        const std::uint64_t fieldsBefore = identify->GetFeatureSchema()->GetFieldCount();
        // Both runs write into the same identify layer: the store returned by the first run is the
        // input of the second, while the line output is a new file each time.
        for (int run = 0; run < 2; ++run) {
            DirGroupPtr op = makeDirGroup();
            op->addLineSourceLayer(ditches);
            op->addPolygonDataStore(blocks);
            op->addOutputLayer(emptyLike(ditches, m_data + "/out" + row.file + std::to_string(run) + ".shp"));
            op->addIdentifyPolygonDataStore(identify);
            op->setParallelDistrictCount(3);
            op->setIdentifyFieldName(utf8Name);
            ASSERT_TRUE(op->process2()) << LastError::text();
            identify = op->getIdentifyPolygonDataStores()[0];
        }
        // One field more after two runs, not two: had the second run failed to recognise the name
        // in the layer's code page, it would have added another column.
        EXPECT_EQ(identify->GetFeatureSchema()->GetFieldCount(), fieldsBefore + 1);
        // The layer's own block, then one flagged copy a run.
        EXPECT_EQ(dirGroupFlags(identify, row.expectedName.c_str()), (std::vector<std::string>{"", "1", "1"}));
    }
}

// Where the lines go: selected ones to the outputs, the others to the
// no-select outputs or, without those, to the outputs too; a line on the
// boundary of two blocks once; a line in no block unchanged.
TEST_F(DataPolylineDirGroupTest, EveryLineIsWrittenOnceToTheOutputsOrTheNoSelectOutputs)
{
    // The shared line lies on x = 100, the common edge of the two blocks, and so is met by both.
    // The other one starts at x = 1000, far outside either block.
    const std::string shared = "LINESTRING (100 20, 100 80)";
    const std::string apart = "LINESTRING (1000 0, 1050 30)";
    DataStore* ditches = dirGroupDitches("ditches", {{0, 0}, {100, 0}}, {shared, apart});
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 100), blockSquare(100, 0, 100)});
    ASSERT_TRUE(ditches != nullptr && blocks != nullptr);
    // Runs the operation with or without a no-select layer and hands the created stores back
    // through the references; rest becomes null when there is none. The tag keeps the files of the
    // two runs apart.
    auto run = [&](const std::string& tag, bool noSelect, DataStore*& out, DataStore*& rest) {
        out = emptyLike(ditches, m_data + "/out" + tag + ".shp");
        rest = noSelect ? emptyLike(ditches, m_data + "/rest" + tag + ".shp") : nullptr;
        DirGroupPtr op = makeDirGroup();
        op->addLineSourceLayer(ditches);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(out);
        if (noSelect)
            op->addNoSelectOutputLayer(rest);
        op->setStepNumber(1);
        return op->process2();
    };
    DataStore* out = nullptr;
    DataStore* rest = nullptr;
    ASSERT_TRUE(run("a", true, out, rest)) << LastError::text();
    const DirGroupLines selected = dirGroupLines({out});
    const DirGroupLines unselected = dirGroupLines({rest});
    // The kernel thinned the rows: something is selected and something is
    // left out of both.
    EXPECT_FALSE(selected.empty());
    // The input has 14 lines, twelve ditches and two extra ones. A smaller total shows that
    // thinning dropped some from both outputs, so the checks below ask that no line comes twice,
    // not that every ditch comes back.
    EXPECT_LT(selected.size() + unselected.size(), 14u);
    // Merging both outputs before counting per CODE also catches a line that was written once to
    // each of them.
    DirGroupLines all = selected;
    all.insert(unselected.begin(), unselected.end());
    std::map<int, int> perCode;
    for (const auto& line : all)
        ++perCode[line.first];
    for (const auto& count : perCode)
        EXPECT_EQ(count.second, 1) << "CODE " << count.first;
    // The expected text is the literal parsed and written out again, so number formatting cannot
    // cause a mismatch. It must equal the output exactly, as a line outside the blocks is not cut
    // or altered.
    EXPECT_EQ(unselected.count({13, wktOf(wkt(apart).get())}), 1u);
    EXPECT_EQ(perCode.count(12), 1u) << "the shared line";

    DataStore* alone = nullptr;
    DataStore* none = nullptr;
    ASSERT_TRUE(run("b", false, alone, none)) << LastError::text();
    // Without a no-select layer the single output must hold exactly what the first run spread over
    // two, duplicates included.
    EXPECT_EQ(dirGroupLines({alone}), all);
}

// Artificial features named by a where text or by ids become the kernel's
// in-polygon arcs, only on line layers that are artificial layers.
TEST_F(DataPolylineDirGroupTest, NamedArtificialFeaturesAreTheInPolygonArcsOfArtificialLayersOnly)
{
    DataStore* canals = lineLayer("canals", {"LINESTRING (10 10, 10 90)", "LINESTRING (20 10, 20 90)",
                                             "LINESTRING (30 10, 30 90)"});
    DataStore* streams = lineLayer("streams", {"LINESTRING (50 10, 50 90)"});
    ASSERT_TRUE(canals != nullptr && streams != nullptr);
    struct Row {
        const char* name;
        bool canalsArtificial;
        std::vector<const char*> whereTexts;
        std::vector<int> ids;
        // The ids expected in the filter entry, in order: those matched by the where texts first,
        // then the listed ones. With "CODE = 2" and the id 0 this gives 2, 0.
        std::vector<int> filterIds;
        // Pairs of layer ID and feature ID. The canals are added first and so have layer ID 0; the
        // streams should not appear in any row.
        std::set<std::pair<int, int>> inPolygon;
    };
    const std::vector<Row> rows = {
        {"a where text matching nothing adds no entry", true, {"CODE = 99"}, {}, {}, {}},
        {"a where text and ids", true, {"CODE = 2"}, {0}, {2, 0}, {{0, 2}, {0, 0}}},
        {"empty texts and lists are ignored", true, {"", nullptr}, {}, {}, {}},
        {"an entry of a layer that is not artificial", false, {"CODE = 1"}, {}, {1}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DirGroupPtr op = makeDirGroup();
        op->addLineSourceLayer(canals);
        op->addLineSourceLayer(streams);
        if (row.canalsArtificial)
            op->addArtificialDataStore(canals);
        for (const char* where : row.whereTexts)
            op->addFilterArtificial(canals, where);
        // The id list goes through its own overload, which is called even when the list is empty,
        // to show that an empty list creates no entry.
        StoreCoreVectorT<int> ids;
        for (int id : row.ids)
            ids.push_back(id);
        op->addFilterArtificial(canals, ids);
        // Neither a null layer nor a text that matches no stream may leave an entry, so the map
        // holds at most the one for the canals.
        op->addFilterArtificial(nullptr, "CODE = 1");
        op->addFilterArtificial(streams, "CODE = 99");
        const auto& filters = op->getFilterArtificial();
        if (row.filterIds.empty()) {
            EXPECT_TRUE(filters.empty());
        } else {
            // An entry is stored even if its layer is not artificial, as the last row shows with
            // id 1. Such a layer is left out later, when the arcs are collected.
            ASSERT_EQ(filters.size(), 1u);
            EXPECT_EQ(std::vector<int>(filters.at(canals).begin(), filters.at(canals).end()), row.filterIds);
        }
        // The arcs are collected from the built topology, so this has to come first.
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        std::set<std::pair<int, int>> inPolygon;
        for (Vel::Algorithm::TopoArc* arc : op->collectInPolygonArcs(op->getTopology()))
            inPolygon.emplace(arc->getLayerID(), arc->getID());
        EXPECT_EQ(inPolygon, row.inPolygon);
    }
}

// The whole-topology variant writes the kernel's selected lines of every
// block: the same lines the block loop selects when each block holds its
// own lines only.
TEST_F(DataPolylineDirGroupTest, TheWholeTopologyVariantWritesTheSelectedLinesOfEveryBlock)
{
    // The fields are 300 apart and each block covers just one of them. No line touches two blocks,
    // so the two variants have no shared lines to treat differently.
    DataStore* ditches = dirGroupDitches("ditches", {{0, 0}, {300, 0}});
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 100), blockSquare(300, 0, 100)});
    DataStore* whole = emptyLike(ditches, m_data + "/whole.shp");
    DataStore* byBlock = emptyLike(ditches, m_data + "/byblock.shp");
    DataStore* rest = emptyLike(ditches, m_data + "/rest.shp");
    ASSERT_TRUE(ditches != nullptr && blocks != nullptr && whole != nullptr && byBlock != nullptr);
    for (const bool blockLoop : {false, true}) {
        DirGroupPtr op = makeDirGroup();
        op->addLineSourceLayer(ditches);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(blockLoop ? byBlock : whole);
        op->addNoSelectOutputLayer(rest);
        op->setStepNumber(1);
        // process2 is the block loop and process the whole-topology variant. Both get the same
        // settings, so a difference in the selected lines comes from the variant.
        ASSERT_TRUE(blockLoop ? op->process2() : op->process()) << LastError::text();
    }
    const DirGroupLines selected = dirGroupLines({byBlock});
    ASSERT_FALSE(selected.empty());
    // Fewer than the twelve input ditches shows that thinning took place; two variants that simply
    // copied everything would also agree with each other.
    EXPECT_LT(selected.size(), 12u);
    EXPECT_EQ(dirGroupLines({whole}), selected);
}

// A failed step leaves no partial output: an unwritable no-select layer
// fails the run with the reason, and the handler abandons the staged
// outputs and identify layer, leaving the folder as it was.
TEST_F(DataPolylineDirGroupTest, AnUnwritableNoSelectLayerFailsTheRunAndTheStagedLayersAreAbandoned)
{
    // The extra line lies in no block and is therefore bound for the no-select layer, so the run
    // is sure to attempt the write that has to fail.
    DataStore* ditches = dirGroupDitches("ditches", {{0, 0}}, {"LINESTRING (1000 0, 1050 30)"});
    DataStore* blocks = polygonLayer("blocks", {blockSquare(0, 0, 100)});
    ASSERT_TRUE(ditches != nullptr && blocks != nullptr);
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    // An earlier run's output and identify layer.
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) {
        // The output folder gets files under the final names, so the test can tell whether a
        // failed run touches them. The no-select layer lies outside that folder and does not enter
        // the byte comparison.
        std::filesystem::copy_file(m_data + std::string("/ditches") + extension, out + "/selected" + extension);
        std::filesystem::copy_file(m_data + std::string("/blocks") + extension, out + "/identify" + extension);
        std::filesystem::copy_file(m_data + std::string("/ditches") + extension, m_folder + "/rest" + extension);
    }
    // Taken before staging begins, so that a staged file left behind in the folder would also
    // count as a difference.
    const auto before = folderBytes(out);
    Vel::StoreTools::StagedOutput staging;
    // Staging gives a path to write to in place of the final one. The stores below are created on
    // that path and take their layer name from its file stem.
    const std::string selectedPath = staging.stageShapefile(out + "/selected.shp");
    const std::string identifyPath = staging.stageShapefile(out + "/identify.shp");
    ASSERT_FALSE(selectedPath.empty() || identifyPath.empty()) << staging.lastError();
    DataStore* selected = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        ditches, selectedPath.c_str(), std::filesystem::path(selectedPath).stem().string().c_str(), DatastoreType_SHP,
        true, false, nullptr);
    DataStore* identify = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        blocks, identifyPath.c_str(), std::filesystem::path(identifyPath).stem().string().c_str(), DatastoreType_SHP,
        true, false, nullptr);
    // Opened without write access, which is what makes the run fail.
    DataStore* readOnly = openShapefile(m_folder + "/rest.shp", false);
    ASSERT_TRUE(selected != nullptr && identify != nullptr && readOnly != nullptr) << LastError::text();
    {
        // The operation lives in its own scope so that it is gone before the stores it refers to
        // are released below.
        DirGroupPtr op = makeDirGroup();
        op->addLineSourceLayer(ditches);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(selected);
        op->addNoSelectOutputLayer(readOnly);
        op->addIdentifyPolygonDataStore(identify);
        op->setIdentifyFieldName("FLAG");
        op->setStepNumber(1);
        // A stale reason is planted first: the run must replace it with one that names the layer
        // it could not write, not keep it or append to it.
        LastError::set("an earlier reason");
        EXPECT_FALSE(op->process2());
        EXPECT_NE(LastError::text().find("rest"), std::string::npos) << LastError::text();
        EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
        // The operation's list is read even after a failure, so that the store released below is
        // the one the operation holds now.
        identify = op->getIdentifyPolygonDataStores()[0];
    }
    // The stores are released before the staging is abandoned, so that no open connection still
    // holds the staged files when they are removed.
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(selected, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(identify, true);
    EXPECT_TRUE(staging.abandon()) << staging.lastError();
    // Equal bytes mean both that the earlier files are unchanged and that nothing staged was left
    // in the folder.
    EXPECT_EQ(folderBytes(out), before);
}

} // namespace
