// The river operator frame: how sources pair with results in the arc-wise
// export, an arc shared by features written once, the flag field made or
// kept, field names in the result's code page, the two ways of holding the
// builder, clone and destroy.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Isolate/DataIsolateRiver.h>
#include <HydroOps/RiverArea/DataSkeletonLinesToPolygon.h>
#include <HydroOps/Width/DataRiverRedundancyGradual.h>
#include <HydroOps/Wrappers/DataNetpolygonCategory.h>
#include <HydroOps/Wrappers/DataRepairEntityInfo.h>
#include <HydroOps/Wrappers/DataRiverHierarchy.h>
#include <HydroOps/Wrappers/DataRiverNetDeal.h>
#include <HydroOps/Wrappers/DataTouchRiver.h>
#include <HydroOps/Wrappers/PolygonSkeletonLiner.h>

#include <IO/StringConvert.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <functional>
#include <type_traits>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataIsolateRiver;

class RiverOperatorFrameTest : public HydroOpsFolderTest {
};

// A copy would release the owned builder and kernel twice.
template <class... Operators>
constexpr bool riverFrameNoneCopyable()
{
    // The fold is true only if each type lacks both the copy constructor and the copy assignment;
    // a single copyable operator makes it false and stops the compilation.
    return (... && (!std::is_copy_constructible_v<Operators> && !std::is_copy_assignable_v<Operators>));
}
static_assert(riverFrameNoneCopyable<DataIsolateRiver, Vel::HydroOps::DataRepairEntityInfo,
                                     Vel::HydroOps::DataRiverHierarchy, Vel::HydroOps::DataTouchRiver,
                                     Vel::HydroOps::DataNetpolygonCategory, Vel::HydroOps::DataRiverNetDeal,
                                     Vel::HydroOps::PolygonSkeletonLiner, Vel::HydroOps::DataRiverRedundancyGradual,
                                     Vel::HydroOps::DataSkeletonLinesToPolygon>(),
              "river operators are not copied");

// One layout of sources and results for the arc-wise export. The results count may be smaller than
// the number of sources, answer is what process must return, and rows holds one set per result
// layer, in the order the layers were added.
struct FrameLayoutCase {
    const char* name;
    // The lines of each source layer (layer k has CODE k * 10 + index).
    std::vector<std::vector<std::string>> sources;
    int results;
    bool answer;
    // The CODE|ISO rows of each result layer.
    std::vector<std::multiset<std::string>> rows;
};

// Runs the isolated river operator over each layout and compares the CODE and ISO values of the
// written features. No river here is isolated, so ISO reads 0 throughout and CODE tells which
// source feature an arc came from.
TEST_F(RiverOperatorFrameTest, ArcWiseExportPairsSourcesWithResultsAndWritesEachArcOnce)
{
    const std::vector<std::string> a = {"LINESTRING (0 0, 10 0)"};
    const std::vector<std::string> b = {"LINESTRING (0 10, 10 10)"};
    const std::vector<std::string> c = {"LINESTRING (0 20, 10 20)"};
    // In the last case the features have CODE 0, 1 and 2, and the first two share one line. That
    // arc is written once with the attributes of CODE 0, so CODE 1 appears in no row and two rows
    // remain from three features.
    const std::vector<FrameLayoutCase> cases = {
        {"one result takes every source", {a, b, c}, 1, true, {{"0|0", "10|0", "20|0"}}},
        {"three results pair by position", {a, b, c}, 3, true, {{"0|0"}, {"10|0"}, {"20|0"}}},
        // Source 2 has no result at its position: the others are written,
        // the export answers false.
        {"a source without its result", {a, b, c}, 2, false, {{"0|0"}, {"10|0"}}},
        {"an arc of two features goes with the first",
         {{"LINESTRING (0 0, 10 0)", "LINESTRING (0 0, 10 0)", "LINESTRING (0 5, 10 5)"}},
         1,
         true,
         {{"0|0", "2|0"}}},
    };
    for (const FrameLayoutCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases reuse the same file names, so the stores of the previous case must be closed
        // before their files are removed and the folder is made anew.
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        DataIsolateRiver* op = DataIsolateRiver::create();
        for (std::size_t k = 0; k < test.sources.size(); ++k)
            op->addSourceLayer(lines("source" + std::to_string(k), test.sources[k], static_cast<int>(k) * 10));
        std::vector<DataStore*> results;
        for (int r = 0; r < test.results; ++r) {
            results.push_back(emptyLines("result" + std::to_string(r)));
            op->addResultLayer(results.back());
        }
        op->setIsolateField("ISO");
        // Cleared so that the text read below can only come from this run.
        StoreCore::LastError::clear();
        EXPECT_EQ(op->process(), test.answer);
        if (!test.answer) {
            // The message counts sources from 0: "source layer 2" is the third one, c, whose arc
            // with CODE 20 is missing from the expected rows.
            EXPECT_NE(StoreCore::LastError::text().find("source layer 2"), std::string::npos)
                << StoreCore::LastError::text();
        }
        // Field inserts may have replaced the result handles.
        Vel::HydroOps::StoreList& written = op->getResultDataStores();
        // An assertion that ends the test, because the loops below index written by the positions
        // of results.
        ASSERT_EQ(written.size(), results.size());
        for (std::size_t r = 0; r < test.rows.size(); ++r)
            EXPECT_EQ(rowsOf(written[r], {"CODE", "ISO"}), test.rows[r]) << "result " << r;
        // Gives the fixture the current handles in place of the replaced ones. This has to precede
        // destroy, since written refers to a list inside the operator.
        for (std::size_t r = 0; r < results.size(); ++r)
            adoptReplacedIn(m_stores, results[r], written[r]);
        DataIsolateRiver::destroy(op);
    }
}

// A missing flag field is made as a string of width 64, while one that is already there keeps its
// type and width. Both cases use the same source store, so destroying the first operator must
// leave it open.
TEST_F(RiverOperatorFrameTest, FlagFieldIsMadeAsStringOrKeepsItsType)
{
    DataStore* source = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    struct Case {
        const char* name;
        Field* existing;
        DataType type;
        int width;
    };
    const std::vector<Case> cases = {
        {"missing: String 64", nullptr, DataType_String, 64},
        {"an Int32 stays Int32", Field::CreateField("ISO", "", DataType_Int32, 9, 0, ""), DataType_Int32, 9},
    };
    // The folder is not emptied between these cases, so the number gives each result layer its own
    // file: result0, then result1.
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<Field*> extra;
        if (test.existing != nullptr)
            extra.push_back(test.existing);
        DataStore* result = emptyLines("result" + std::to_string(n++), extra);
        DataIsolateRiver* op = DataIsolateRiver::create();
        op->addSourceLayer(source);
        op->addResultLayer(result);
        op->setIsolateField("ISO");
        EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
        // Making the field may have replaced the store, so everything below reads the returned
        // handle and not result.
        DataStore* written = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
        const int index = written->GetFeatureSchema()->GetFieldIndex("ISO");
        // Ends the test on a missing field; otherwise -1 would be cast to a huge unsigned index in
        // the next call.
        ASSERT_GE(index, 0);
        const Field* field = written->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(index));
        EXPECT_EQ(field->Datatype(), test.type);
        EXPECT_EQ(field->Length(), test.width);
        // The rows are compared as texts, so a flag of 0 reads the same from the string field and
        // from the Int32 field.
        EXPECT_EQ(rowsOf(written, {"CODE", "ISO"}), (std::multiset<std::string>{"0|0"}));
        DataIsolateRiver::destroy(op);
    }
}

// Writes to a layer opened read-only, to reach two different points of failure. Without an ISO
// field the operator already fails when it adds the field; with the field in place it gets past
// that step and fails on inserting features.
TEST_F(RiverOperatorFrameTest, RefusedFieldOrFeaturesAnswerFalseWithTheReason)
{
    DataStore* source = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    struct Case {
        const char* name;
        std::vector<Field*> fields;
    };
    const std::vector<Case> cases = {
        {"the flag field is refused", {}},
        {"the features are refused", {Field::CreateField("ISO", "", DataType_String, 64, 0, "")}},
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string name = "readonly" + std::to_string(n++);
        // The layer is created with write access first, then opened a second time without it; only
        // the read-only handle goes to the operator.
        emptyLines(name, test.fields);
        DataStore* readOnly = openShapefile(m_data + "/" + name + ".shp", false);
        ASSERT_NE(readOnly, nullptr);
        DataIsolateRiver* op = DataIsolateRiver::create();
        op->addSourceLayer(source);
        op->addResultLayer(readOnly);
        op->setIsolateField("ISO");
        StoreCore::LastError::clear();
        EXPECT_FALSE(op->process());
        // The reason must name the operator's subject, so that a caller can tell which operation
        // failed.
        EXPECT_NE(StoreCore::LastError::text().find("isolated rivers"), std::string::npos)
            << StoreCore::LastError::text();
        adoptReplacedIn(m_stores, readOnly, op->getResultDataStores()[0]);
        DataIsolateRiver::destroy(op);
    }
}

TEST_F(RiverOperatorFrameTest, Utf8FieldNameReachesACp936SchemaInCp936)
{
    DataStore* source = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    DataStore* result = emptyLines("result");
    // The encoding is set before the operator runs, because the field name is converted to suit
    // the schema it finds.
    result->GetFeatureSchema()->SetStringEncoding(Encoding_ASCII);
    const char* utf8 = "\xE5\xAD\xA4\xE7\xAB\x8B"; // "isolated", two Chinese characters
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8);
    ASSERT_NE(local, nullptr);
    // Copied into a string of its own, since the converter's buffer is freed on the next line.
    const std::string gbk = local;
    IO::StringConvert::freeString(local);
    // If the conversion left the bytes unchanged, the two lookups at the end would contradict each
    // other and prove nothing.
    ASSERT_NE(gbk, utf8);

    DataIsolateRiver* op = DataIsolateRiver::create();
    op->addSourceLayer(source);
    op->addResultLayer(result);
    op->setIsolateField(utf8);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    // The fixture takes over the written store here, which is why its schema can still be read
    // after the operator is destroyed.
    DataStore* written = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
    DataIsolateRiver::destroy(op);
    // Both lookups are needed: the field must be found under the converted bytes and must not
    // exist under the UTF-8 bytes.
    EXPECT_GE(written->GetFeatureSchema()->GetFieldIndex(gbk.c_str()), 0);
    EXPECT_LT(written->GetFeatureSchema()->GetFieldIndex(utf8), 0);
}

// The hierarchy operator makes its builder with the first source. The test follows the builder
// from null, through its making, to a second source that joins the same builder.
TEST_F(RiverOperatorFrameTest, BuilderOnFirstSourceIsNullBeforeItAndTakesLaterSourcesInOrder)
{
    DataStore* first = lines("first", {"LINESTRING (0 0, 10 0)"});
    DataStore* second = lines("second", {"LINESTRING (0 10, 10 10)"});
    auto* op = Vel::HydroOps::DataRiverHierarchy::create();
    EXPECT_EQ(op->getDataSpatialCheck(), nullptr);
    // A tolerance given before the builder exists reaches it when it is made.
    op->setFuzzyTolerance(0.25);
    op->addSourceLayer(first);
    OverlayOps::DataSpatialCheck* check = op->getDataSpatialCheck();
    ASSERT_NE(check, nullptr);
    op->addSourceLayer(second);
    // The pointer must not change: a builder made anew for the second source would lose the first
    // one and leave callers with a stale pointer.
    EXPECT_EQ(op->getDataSpatialCheck(), check);
    ASSERT_EQ(check->getOriginDataStoreCount(), 2u);
    // The order of adding is the order in the builder, which decides the position each source is
    // found at.
    EXPECT_EQ(check->getOriginDataStore(0), first);
    EXPECT_EQ(check->getOriginDataStore(1), second);
    EXPECT_DOUBLE_EQ(check->getFuzzyTolerance(), 0.25);
    Vel::HydroOps::DataRiverHierarchy::destroy(op);
}

// The values set on the original differ from the defaults, so that a setting carried over to the
// clone would show: tolerance 3.0 against 0.0, process type 63 against 1023.
TEST_F(RiverOperatorFrameTest, CloneOfAConfiguredOperatorHasNoLayersAndDefaultSettings)
{
    DataStore* source = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    DataStore* result = emptyLines("result");
    DataIsolateRiver* op = DataIsolateRiver::create();
    op->addSourceLayer(source);
    op->addResultLayer(result);
    op->setFuzzyTolerance(3.0);
    op->setTopoProcessType(63);
    op->setIsolateField("ISO");
    op->setAngleEpsilon(1.0);
    DataIsolateRiver* copy = op->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getResultDataStores().empty());
    // This operator has a builder before it has any source, so the pointer can be used at once;
    // the hierarchy operator in the test above would answer null here.
    EXPECT_EQ(copy->getDataSpatialCheck()->getOriginDataStoreCount(), 0u);
    EXPECT_DOUBLE_EQ(copy->getDataSpatialCheck()->getFuzzyTolerance(), 0.0);
    EXPECT_EQ(copy->getDataSpatialCheck()->getTopoProcessType(), 1023u);
    // Each operator releases its own builder and kernel, so sharing either of them would release
    // it twice.
    EXPECT_NE(copy->getDataSpatialCheck(), op->getDataSpatialCheck());
    EXPECT_NE(copy->getKernel(), op->getKernel());
    // The copy without layers builds nothing and writes nothing.
    EXPECT_FALSE(copy->process());
    // The result layer belongs to the original; it stays empty because the clone did not inherit
    // it.
    EXPECT_EQ(featureCount(result), 0);
    // The two ways to release an operator: dispose leaves the caller's pointer as it is, so copy
    // must not be used again, while destroy also sets op to null.
    copy->dispose();
    DataIsolateRiver::destroy(op);
    EXPECT_EQ(op, nullptr);
}

// Compares the bytes of the whole folder before and after, so that even a rewritten header would
// show up as a change.
TEST_F(RiverOperatorFrameTest, DestroyRightAfterCreateOrConfigurationTouchesNoStore)
{
    DataStore* source = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    DataStore* result = emptyLines("result");
    // Closing the stores first lets pending writes reach the files before the snapshot. It also
    // ends the use of source and result, which are opened again further down.
    releaseAll();
    const auto before = folderBytes(m_data);
    DataIsolateRiver* bare = DataIsolateRiver::create();
    DataIsolateRiver::destroy(bare);
    EXPECT_EQ(bare, nullptr);
    source = openShapefile(m_data + "/rivers.shp");
    // Opened with write access, so that an unwanted write by the operator could really reach the
    // file.
    result = openShapefile(m_data + "/result.shp", true);
    DataIsolateRiver* op = DataIsolateRiver::create();
    op->addSourceLayer(source);
    op->addResultLayer(result);
    // The same store is registered in two roles, as source and as restricting layer; destroying
    // the operator has to cope with that and still leave the files alone.
    op->addRestrictLayer(source);
    DataIsolateRiver::destroy(op);
    // Closed again before the comparison, since closing a store may itself write to its files.
    releaseAll();
    EXPECT_EQ(folderBytes(m_data), before);
}

} // namespace
