/*
 * Runs the duplicate arc operator over small square polygon layers and compares the lines it
 * writes with the edge the squares share. A run adds the origin stores, builds the topology,
 * processes it to fill the selection and then exports that selection to a result store.
 * duplicateSelected walks this path for one set of settings, with a new operator and result layer
 * per call. Tests that process twice, read attributes or make the export fail drive an operator of
 * their own, since they act between those steps.
 */
#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataDuplicateArc.h>

#include <StoreTools/StagedOutput.h>

#include <fstream>
#include <iterator>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataDuplicateArc;

// The squares meet along x = 10 and run along that edge in opposite directions: the first up from
// (10 0) to (10 10), the second back down. The edge is one arc of two features, while the other
// three sides of each square belong to one feature.
const std::vector<std::string> kDuplicateSquares = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))",
    "POLYGON((10 0,20 0,20 10,10 10,10 0))",
};
const char* const kDuplicateEdge = "LINESTRING (10 0, 10 10)";

class DataDuplicateArcTest : public TopoOpsTest {
protected:
    // The arcs selected from the stores with the settings.
    std::vector<std::string> duplicateSelected(const std::vector<DataStore*>& stores, unsigned char mode, char method,
                                               std::uint64_t size)
    {
        // The counter names the layers r0, r1 and so on, so several calls within one test do not
        // share a result layer.
        DataStore* result = resultLayer(("r" + std::to_string(m_duplicateRuns++)).c_str(),
                                        Geometries::GeometryType_LineString);
        DataDuplicateArc* op = DataDuplicateArc::create();
        for (DataStore* store : stores)
            op->addOriginDataStore(store);
        op->setResultDataStore(result);
        op->setDuplicateMode(mode);
        op->setSelectMethod(method);
        op->setDuplicateSize(size);
        // Needs the origin stores added above; process then selects from the topology built here.
        op->buildTopology();
        op->process();
        const bool written = op->exportResultData();
        // An empty selection makes the export return false, so false alone does not mean an error.
        // The arcs are read while the operator still exists, and a failed check here still lets
        // the code reach destroy.
        EXPECT_EQ(written, !op->getSelectedArcs().empty());
        DataDuplicateArc::destroy(op);
        EXPECT_EQ(op, nullptr);
        // The layer is read after the operator is gone, so destroy must leave the result store
        // open.
        return wktsOf(result);
    }

    int m_duplicateRuns = 0;
};

// One layer of two features, and the same squares as two layers: what each
// mode counts decides whether the shared edge is kept.
TEST_F(DataDuplicateArcTest, ModesCountFeaturesLayersAndNothing)
{
    // Both set-ups hold the same geometry: the shared edge has two features either way, but they
    // lie in one layer here and in two with left and right.
    DataStore* both = layerOf("both", Geometries::GeometryType_Polygon, kDuplicateSquares);
    DataStore* left = layerOf("left", Geometries::GeometryType_Polygon, {kDuplicateSquares[0]});
    DataStore* right = layerOf("right", Geometries::GeometryType_Polygon, {kDuplicateSquares[1]});
    ASSERT_NE(both, nullptr);
    const std::vector<std::string> edge = normalised({kDuplicateEdge});
    const std::vector<std::string> none;
    struct Case {
        const char* label;
        bool twoLayers;
        unsigned char mode;
        char method;
        std::uint64_t size;
        bool selected;
    };
    // The count of an arc is compared with size; the rows fit method 0 as below, 1 as equal and 2
    // as above. In the first row the edge counts 2, and 2 > 1 keeps it. In mode 2 one layer counts
    // 1, and 1 > 1 drops it. Mode 4 counts 0, so 0 < 1 keeps the edge and 0 > 0 does not.
    const Case cases[] = {
        {"defaults: two features", false, 0, 2, 1, true},
        {"mode 2, one layer counts 1", false, 2, 2, 1, false},
        {"mode 2, one layer, = 1", false, 2, 1, 1, true},
        {"mode 2, two layers count 2", true, 2, 2, 1, true},
        {"method 0 size 2: the shared edge counts 2", false, 0, 0, 2, false},
        {"method 5 selects nothing", false, 0, 5, 1, false},
        {"method -1 selects nothing", false, 0, -1, 0, false},
        {"mode 4 counts 0, method 0 size 1", false, 4, 0, 1, true},
        {"mode 4 counts 0, method 2 size 0", false, 4, 2, 0, false},
        {"mode 1: one name id per layer", false, 1, 2, 1, false},
        {"mode 3 counts name ids too", false, 3, 1, 1, true},
    };
    for (const Case& c : cases) {
        // The vector type is written out in both branches because a bare braced list cannot be an
        // operand of the conditional operator.
        const std::vector<DataStore*> stores = c.twoLayers ? std::vector<DataStore*>{left, right}
                                                           : std::vector<DataStore*>{both};
        EXPECT_EQ(duplicateSelected(stores, c.mode, c.method, c.size), c.selected ? edge : none) << c.label;
    }
}

// Arcs of one feature are never counted: method 0 with size 2 would keep
// every outer arc otherwise.
TEST_F(DataDuplicateArcTest, OneFeatureArcsAreNeverSelected)
{
    DataStore* both = layerOf("both", Geometries::GeometryType_Polygon, kDuplicateSquares);
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(duplicateSelected({both}, 0, 0, 2).empty());
    // Method 3 lets the shared edge with its count of 2 pass a size of 5; the result must still be
    // one arc, so the two outer arcs stay out.
    EXPECT_TRUE(duplicateSelected({both}, 0, 3, 5).size() == 1);
}

// A second process starts from an empty selection (it used to append, and
// the export wrote every arc twice).
TEST_F(DataDuplicateArcTest, ASecondProcessWritesNothingTwice)
{
    DataStore* both = layerOf("both", Geometries::GeometryType_Polygon, kDuplicateSquares);
    DataStore* result = resultLayer("result", Geometries::GeometryType_LineString);
    ASSERT_NE(both, nullptr);
    // No setting is changed, so the defaults apply, which the table above gives as mode 0, method
    // 2 and size 1.
    DataDuplicateArc op;
    op.addOriginDataStore(both);
    op.setResultDataStore(result);
    op.buildTopology();
    op.process();
    op.process();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    // An arc written twice would add a second text to the list, so comparing whole lists catches
    // it.
    EXPECT_EQ(wktsOf(result), normalised({kDuplicateEdge}));
}

// The written features carry the result schema's defaults, not the source
// attributes.
TEST_F(DataDuplicateArcTest, WrittenArcsCarryDefaultAttributes)
{
    DataStore* both = layerOf("both", Geometries::GeometryType_Polygon,
                              std::vector<TopoOpsFeature>{{kDuplicateSquares[0], 7}, {kDuplicateSquares[1], 8}});
    DataStore* result = resultLayer("result", Geometries::GeometryType_LineString);
    ASSERT_NE(both, nullptr);
    DataDuplicateArc op;
    op.addOriginDataStore(both);
    op.setResultDataStore(result);
    op.buildTopology();
    op.process();
    ASSERT_TRUE(op.exportResultData());
    result->ResetReading();
    Feature* feature = result->GetNextFeature();
    ASSERT_NE(feature, nullptr);
    // An absent entry passes as well; a present one must not be 7, the code given to the first
    // square.
    const Variant* code = feature->Attributemap().find(1) ? &feature->Attributemap().at(1) : nullptr;
    if (code != nullptr) {
        EXPECT_NE(code->toInt32(), 7);
    }
    // The caller frees the feature it read, and does so last because code points into its
    // attribute map.
    Feature::DestroyFeature(feature);
    result->ResetReading();
}

TEST_F(DataDuplicateArcTest, WithoutAResultStoreTheExportFailsWithAReason)
{
    DataStore* both = layerOf("both", Geometries::GeometryType_Polygon, kDuplicateSquares);
    ASSERT_NE(both, nullptr);
    DataDuplicateArc op;
    op.addOriginDataStore(both);
    op.buildTopology();
    op.process();
    // An empty selection would make the export return false too; with one arc selected, the absent
    // store is what stops it.
    ASSERT_EQ(op.getSelectedArcs().size(), 1u);
    // Drops older text, so the reason found below comes from the export.
    LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_NE(LastError::text().find("no result store"), std::string::npos) << LastError::text();
}

// A result layer that refuses inserts stops the export with the reason;
// the staged output it was written for is abandoned and the old layer of
// that name stays as it was.
TEST_F(DataDuplicateArcTest, AnUnwritableResultFailsAndTheStagedOutputIsAbandoned)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* both = layerOf("both", Geometries::GeometryType_Polygon, kDuplicateSquares);
    ASSERT_NE(both, nullptr);
    const std::string finalPath = m_folder + "/shared.shp";
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
    {
        DataStore* old = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, finalPath.c_str(), "shared", schema.get(), "", SpatialReferenceType_Uknown, true,
            false);
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(old, true));
    }
    // Binary mode keeps line-end translation out of the comparison. A file that cannot be opened
    // reads as an empty string.
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string oldBytes = bytesOf(finalPath);

    StoreTools::StagedOutput staging;
    const std::string stagedPath = staging.stageShapefile(finalPath);
    ASSERT_FALSE(stagedPath.empty());
    DataStore* staged = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, stagedPath.c_str(), std::filesystem::path(stagedPath).stem().c_str(), schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(staged, nullptr);
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(staged, true));
    // Opened without update access: every insert is refused.
    staged = OverlayOps::DataStoreImport::importDataStore(stagedPath.c_str(), nullptr, DatastoreType_SHP,
                                                          Encoding_UTF8, false);
    ASSERT_NE(staged, nullptr);

    DataDuplicateArc op;
    op.addOriginDataStore(both);
    op.setResultDataStore(staged);
    op.buildTopology();
    op.process();
    LastError::clear();
    const bool written = op.exportResultData();
    // Copied before the store is released, because a later call may replace the text.
    const std::string reason = LastError::text();
    // Closed before abandon, since some platforms refuse to delete an open file.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(staged, true);
    EXPECT_FALSE(written);
    EXPECT_NE(reason.find("shared arcs"), std::string::npos) << reason;
    staging.abandon();
    EXPECT_FALSE(std::filesystem::exists(stagedPath));
    EXPECT_EQ(bytesOf(finalPath), oldBytes);
}

} // namespace
} // namespace TopoOpsTests
