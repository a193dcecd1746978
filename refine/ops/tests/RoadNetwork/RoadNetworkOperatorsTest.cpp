#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/DataRoadStrokeBuilding.h>
#include <RefineOps/RoadNetwork/RoadNetworkProcessory.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <IO/StringConvert.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataRoadStrokeBuilding;
using Vel::RefineOps::RoadNetworkProcessory;

// A crossing of two roads, each split at the junction, and a road apart:
// three strokes (the horizontal pair, the vertical pair, the lone road).
const std::vector<std::string> kRoadOpsCross = {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 0)",
                                                "LINESTRING (10 -10, 10 0)", "LINESTRING (10 0, 10 10)",
                                                "LINESTRING (40 0, 50 0)"};

// CODE -> value of the field (as text) of every feature; -1 keys count
// features without CODE.
std::multimap<int, std::string> roadOpsFieldByCode(DataStore* store, const char* field)
{
    std::multimap<int, std::string> values;
    const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
    const int key = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const int c = code >= 0 && feature->Attributemap().find(code)
                          ? static_cast<int>(feature->Attributemap().at(code).toDouble())
                          : -1;
        std::string value = "<none>";
        if (key >= 0 && feature->Attributemap().find(key)) {
            const char* text = feature->Attributemap().at(key).toString();
            value = text != nullptr ? text : "<null>";
        }
        values.emplace(c, value);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

class RoadNetworkOperatorsTest : public RefineOpsFolderTest {
public:
    RoadNetworkOperatorsTest() : RefineOpsFolderTest("refineops-roadnet") {}

    std::unique_ptr<DataRoadStrokeBuilding, void (*)(DataRoadStrokeBuilding*)> roadOpsStrokes()
    {
        return {DataRoadStrokeBuilding::create(), [](DataRoadStrokeBuilding* op) { DataRoadStrokeBuilding::destroy(op); }};
    }
    std::unique_ptr<RoadNetworkProcessory, void (*)(RoadNetworkProcessory*)> roadOpsNetwork()
    {
        return {RoadNetworkProcessory::create(), [](RoadNetworkProcessory* op) { RoadNetworkProcessory::destroy(op); }};
    }
};

// The link-mode table reaches the kernel by source index, once per source
// layer that was given a mode, the first mode given staying.
TEST_F(RoadNetworkOperatorsTest, LinkModesReachTheKernelBySourceIndex)
{
    DataStore* first = lineLayer("first", {kRoadOpsCross[0]});
    DataStore* second = lineLayer("second", {kRoadOpsCross[1]});
    DataStore* foreign = lineLayer("foreign", {kRoadOpsCross[4]});
    struct Row {
        const char* name;
        std::vector<std::pair<DataStore*, unsigned char>> modes;
        std::map<int, unsigned char> expected;
    };
    const std::vector<Row> rows = {
        {"mode 2 and none", {{first, 2}}, {{0, 2}}},
        {"a second mode for one store keeps the first", {{first, 2}, {first, 5}}, {{0, 2}}},
        {"a store that is no source layer has no effect", {{foreign, 4}, {second, 1}}, {{1, 1}}},
        {"no modes", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto strokes = roadOpsStrokes();
        auto network = roadOpsNetwork();
        for (DataStore* store : {first, second}) {
            strokes->addLineSourceLayer(store);
            network->addLineSourceLayer(store);
        }
        for (const auto& mode : row.modes) {
            strokes->addLayerLinkMode(mode.first, mode.second);
            network->addLayerLinkMode(mode.first, mode.second);
        }
        EXPECT_EQ(strokes->getLayerLinkModesByIndex(), row.expected);
        EXPECT_EQ(network->getLayerLinkModesByIndex(), row.expected);
        // reset empties the table with the layers.
        strokes->reset();
        EXPECT_TRUE(strokes->getLayerLinkModesByIndex().empty());
    }
}

// Every arc is written once into its result layer with its stroke number:
// arcs of one stroke share it, strokes differ; without a stroke name field
// the arcs are written without one; a second process writes them again.
TEST_F(RoadNetworkOperatorsTest, StrokeNumbersAreWrittenOnEveryArc)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    struct Row {
        const char* name;
        const char* field;
    };
    for (const Row& row : {Row{"with a stroke field", "STROKE"}, Row{"without", ""}, Row{"null", nullptr}}) {
        SCOPED_TRACE(row.name);
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        DataStore* result = emptyLike(source, m_data + "/strokes" + std::to_string(m_stores.size()) + ".shp");
        ASSERT_NE(result, nullptr);
        op->addOutputLayer(result);
        op->setStrokeNameField(row.field);
        op->setLinkMode(0);
        op->setAngleEpsilon(60.0 * M_PI / 180.0);
        ASSERT_TRUE(op->process()) << LastError::text();
        result = op->getResultDataStores()[0];
        const auto values = roadOpsFieldByCode(result, "STROKE");
        ASSERT_EQ(values.size(), kRoadOpsCross.size());
        for (int code = 0; code < 5; ++code)
            EXPECT_EQ(values.count(code), 1u) << code;
        if (row.field == nullptr || *row.field == '\0') {
            EXPECT_LT(result->GetFeatureSchema()->GetFieldIndex("STROKE"), 0);
            EXPECT_EQ(result->GetFeatureSchema()->GetFieldCount(), source->GetFeatureSchema()->GetFieldCount());
        } else {
            const std::string horizontal = values.find(0)->second;
            EXPECT_EQ(values.find(1)->second, horizontal);
            EXPECT_EQ(values.find(3)->second, values.find(2)->second);
            EXPECT_NE(values.find(2)->second, horizontal);
            EXPECT_NE(values.find(4)->second, horizontal);
            EXPECT_NE(values.find(4)->second, values.find(2)->second);
        }
        // A second run reuses the topology and writes the layer again.
        Algorithm::Topology* built = op->getLineTopology();
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(op->getLineTopology(), built);
        EXPECT_EQ(op->getResultDataStores()[0]->GetFeatureCount(true), static_cast<long>(2 * kRoadOpsCross.size()));
    }
}

// Without a result layer the kernel runs and nothing is written; an
// unwritable result layer makes process answer false with a reason; no
// source layer answers false.
TEST_F(RoadNetworkOperatorsTest, StrokeProcessAnswersWhatWasDone)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    {
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        EXPECT_TRUE(op->process()) << LastError::text();
        EXPECT_NE(op->getLineTopology(), nullptr);
        EXPECT_FALSE(op->exportResultData());
    }
    {
        DataStore* made = emptyLike(source, m_data + "/readonly.shp");
        ASSERT_NE(made, nullptr);
        releaseAll();
        source = openShapefile(m_data + "/cross.shp");
        DataStore* readOnly = openShapefile(m_data + "/readonly.shp", false);
        ASSERT_NE(readOnly, nullptr);
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        op->addOutputLayer(readOnly);
        op->setStrokeNameField("STROKE");
        LastError::clear();
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(readOnly->GetFeatureCount(true), 0);
    }
    {
        // A layer without roads: the kernel refuses the empty topology and
        // its reason is the operator's.
        DataStore* empty = lineLayer("empty", {});
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(empty);
        DataStore* result = emptyLike(source, m_data + "/refused.shp");
        op->addOutputLayer(result);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("no arcs to process"), std::string::npos) << LastError::text();
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
    {
        auto op = roadOpsStrokes();
        DataStore* result = emptyLike(source, m_data + "/never.shp");
        op->addOutputLayer(result);
        EXPECT_FALSE(op->process());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

// buildTopology with an import string naming an existing topology answers
// false but holds it; process then uses it without reading a layer.
TEST_F(RoadNetworkOperatorsTest, StrokeBuildFromAnImportedTopology)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    const std::string stored = m_folder + "/stored.shp";
    {
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        op->setExportTopoConnectionString(stored.c_str());
        DataStore* result = emptyLike(source, m_data + "/first.shp");
        op->addOutputLayer(result);
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process()) << LastError::text();
    }
    ASSERT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp"));
    // A source layer that holds nothing: anything written comes from the
    // imported topology.
    DataStore* empty = lineLayer("empty", {});
    auto op = roadOpsStrokes();
    op->addLineSourceLayer(empty);
    op->setImportTopoConnectionString(stored.c_str());
    EXPECT_FALSE(op->buildTopology());
    ASSERT_NE(op->getLineTopology(), nullptr);
    EXPECT_EQ(op->getLineTopology()->getTopoArcsSize(), kRoadOpsCross.size());
    EXPECT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->getKernel()->getTopology(), op->getLineTopology());
}

// The stroke classes of the kernel as lines of the stroke layer: "1", "2"
// and "3" in the destination field (made when missing), one feature per
// stroke line of each class, the kernel's lines released.
TEST_F(RoadNetworkOperatorsTest, StrokeClassesAreWrittenAsLines)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    struct Row {
        const char* name;
        const char* field;
    };
    for (const Row& row : {Row{"a new class field", "CLASS"}, Row{"an existing field", "CODE"}, Row{"no field", ""}}) {
        SCOPED_TRACE(row.name);
        auto op = roadOpsNetwork();
        op->addLineSourceLayer(source);
        op->setDstFieldName(row.field);
        // Link mode 0 (the mission's default) sorts the strokes into classes.
        op->setLinkMode(0);
        DataStore* strokes = emptyLike(source, m_data + "/strokes" + std::to_string(m_stores.size()) + ".shp");
        ASSERT_NE(strokes, nullptr);
        op->setOutputStrokeLayer(strokes);
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process()) << LastError::text();
        std::map<std::string, std::size_t> expected;
        std::size_t total = 0;
        for (int cls = 1; cls <= 3; ++cls) {
            Geometries::GeoVectorT<Geometries::Geometry*> lines;
            if (cls == 1)
                op->getKernel()->getStrokeResult1(lines);
            else if (cls == 2)
                op->getKernel()->getStrokeResult2(lines);
            else
                op->getKernel()->getStrokeResult3(lines);
            for (Geometries::Geometry*& line : lines) {
                if (line != nullptr) {
                    ++expected[std::to_string(cls)];
                    ++total;
                }
                Geometries::GeometryFactory::destoryGeometry(line);
            }
        }
        ASSERT_GT(total, 0u);
        ASSERT_TRUE(op->exportResultStroke()) << LastError::text();
        strokes = op->getOutputStrokeLayer();
        EXPECT_EQ(strokes->GetFeatureCount(true), static_cast<long>(total));
        if (*row.field == '\0') {
            EXPECT_EQ(strokes->GetFeatureSchema()->GetFieldCount(), source->GetFeatureSchema()->GetFieldCount());
            continue;
        }
        std::map<std::string, std::size_t> written;
        for (const auto& value : roadOpsFieldByCode(strokes, row.field))
            ++written[value.second];
        if (std::string(row.field) == "CODE") {
            // An integer field takes the class as its number.
            std::map<std::string, std::size_t> numbers;
            for (const auto& value : roadOpsFieldByCode(strokes, "CODE"))
                ++numbers[std::to_string(value.first)];
            EXPECT_EQ(numbers, expected);
        } else {
            EXPECT_EQ(written, expected);
        }
        EXPECT_EQ(firstInvalidGeometry(strokes), "");
    }
}

// A stroke layer that is unset or not open for update: false with the
// reason, nothing written.
TEST_F(RoadNetworkOperatorsTest, StrokeLayerThatCannotBeWrittenFailsWithItsReason)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    ASSERT_NE(emptyLike(source, m_data + "/readonly.shp"), nullptr);
    releaseAll();
    source = openShapefile(m_data + "/cross.shp");
    DataStore* readOnly = openShapefile(m_data + "/readonly.shp", false);
    ASSERT_NE(readOnly, nullptr);
    const auto before = folderBytes(m_data);
    auto op = roadOpsNetwork();
    op->addLineSourceLayer(source);
    op->setDstFieldName("CLASS");
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_FALSE(op->exportResultStroke());
    EXPECT_NE(LastError::text().find("stroke layer"), std::string::npos) << LastError::text();
    op->setOutputStrokeLayer(readOnly);
    EXPECT_FALSE(op->exportResultStroke());
    EXPECT_NE(LastError::text().find("not open for update"), std::string::npos) << LastError::text();
    EXPECT_EQ(readOnly->GetFeatureCount(true), 0);
    EXPECT_LT(readOnly->GetFeatureSchema()->GetFieldIndex("CLASS"), 0);
    releaseAll();
    EXPECT_EQ(folderBytes(m_data), before);
}

// The class field's name in a layer whose schema is in the data code page
// is the converted text; in a UTF-8 layer the name as given.
TEST_F(RoadNetworkOperatorsTest, StrokeClassFieldNameFollowsTheLayerCodePage)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    releaseAll();
    commandOutput("ogr2ogr -q -lco ENCODING=CP936 '" + m_data + "/gbk.shp' '" + m_data + "/cross.shp' 2>&1");
    commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 '" + m_data + "/utf8.shp' '" + m_data + "/cross.shp' 2>&1");
    source = openShapefile(m_data + "/cross.shp");
    const char* const utf8Name = "\xe7\xad\x89\xe7\xba\xa7"; // "grade" in Chinese
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8Name);
    ASSERT_NE(local, nullptr);
    const std::string localName = local;
    IO::StringConvert::freeString(local);
    ASSERT_NE(localName, utf8Name);
    struct Row {
        const char* file;
        Encoding encoding;
        std::string expectedName;
    };
    for (const Row& row : {Row{"gbk", Encoding_ASCII, localName}, Row{"utf8", Encoding_UTF8, utf8Name}}) {
        SCOPED_TRACE(row.file);
        DataStore* strokes = keep(static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_data + "/" + row.file + ".shp").c_str(), true, false, DatastoreType_SHP, row.encoding)));
        ASSERT_NE(strokes, nullptr);
        ASSERT_EQ(strokes->GetFeatureSchema()->GetStringEncoding() == Encoding_UTF8, row.encoding == Encoding_UTF8);
        const long before = strokes->GetFeatureCount(true);
        auto op = roadOpsNetwork();
        op->addLineSourceLayer(source);
        op->setDstFieldName(utf8Name);
        op->setLinkMode(0);
        op->setOutputStrokeLayer(strokes);
        ASSERT_TRUE(op->process()) << LastError::text();
        ASSERT_TRUE(op->exportResultStroke()) << LastError::text();
        strokes = op->getOutputStrokeLayer();
        EXPECT_GE(strokes->GetFeatureSchema()->GetFieldIndex(row.expectedName.c_str()), 0);
        EXPECT_GT(strokes->GetFeatureCount(true), before);
    }
}

// exportResultTopoData writes only with a source layer, a connection
// string and a layer name; processTopology writes the kernel's topology to
// the store settings and ignores the link modes.
TEST_F(RoadNetworkOperatorsTest, TopologyOutputsNeedTheirSettings)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    const std::string out = m_folder + "/topo";
    std::filesystem::create_directory(out);
    {
        auto op = roadOpsNetwork();
        op->addLineSourceLayer(source);
        ASSERT_TRUE(op->process()) << LastError::text();
        op->setOutTopoLayer((out + "/net.shp").c_str());
        EXPECT_FALSE(op->exportResultTopoData());
        EXPECT_TRUE(shapefilesIn(out).empty());
        op->setOutTopoLayerName("net");
        EXPECT_TRUE(op->exportResultTopoData()) << LastError::text();
        EXPECT_FALSE(shapefilesIn(out).empty());
    }
    // processTopology: the same arcs with and without link modes.
    std::vector<std::multiset<std::string>> arcs;
    for (bool withModes : {false, true}) {
        SCOPED_TRACE(withModes);
        auto op = roadOpsNetwork();
        op->addLineSourceLayer(source);
        if (withModes)
            op->addLayerLinkMode(source, 2);
        const std::string connection = m_folder + "/processed" + std::to_string(withModes) + ".shp";
        op->setConnectionString(connection.c_str());
        op->setLayerName(("processed" + std::to_string(withModes)).c_str());
        EXPECT_EQ(std::string(op->getConnectionString()), connection);
        ASSERT_TRUE(op->processTopology()) << LastError::text();
        std::multiset<std::string> written;
        Algorithm::Topology* topology = op->getKernel()->getTopology();
        for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
            if (Algorithm::TopoArc* arc = topology->getTopoArc(i))
                written.insert(wktOf(arc->getLineString()) + " " + std::to_string(arc->getNameID()));
        arcs.push_back(written);
    }
    EXPECT_EQ(arcs[0], arcs[1]);
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/processed1_arc_vel.shp"))
        << ::testing::PrintToString(shapefilesIn(m_folder));
}

// The processed arcs go back into their result layers with the name id in
// the destination field; with the sort flag the reader recodes the
// attributes after a build from layers.
TEST_F(RoadNetworkOperatorsTest, ProcessedArcsAreWrittenBack)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    for (bool sort : {false, true}) {
        SCOPED_TRACE(sort);
        auto op = roadOpsNetwork();
        op->addLineSourceLayer(source);
        op->setSortAttributeWithName(sort);
        op->setDstFieldName("NAMEID");
        DataStore* result = emptyLike(source, m_data + "/arcs" + std::to_string(sort) + ".shp");
        op->addOutputLayer(result);
        EXPECT_FALSE(op->exportResultData());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process()) << LastError::text();
        ASSERT_TRUE(op->exportResultData()) << LastError::text();
        result = op->getResultDataStores()[0];
        const auto values = roadOpsFieldByCode(result, "NAMEID");
        EXPECT_EQ(values.size(), op->getKernel()->getTopology()->getTopoArcsSize());
        for (int code = 0; code < 5; ++code)
            EXPECT_GE(values.count(code), 1u) << code;
        for (const auto& value : values)
            EXPECT_NE(value.second, "<none>");
    }
}

// With the sort flag the reader codes the attributes by name after a build
// from the layers (one name field: codes below 1 << 1), never after an
// import.
TEST_F(RoadNetworkOperatorsTest, SortFlagRecodesOnlyABuildFromLayers)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    const std::string stored = m_folder + "/stored.shp";
    {
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        op->setExportTopoConnectionString(stored.c_str());
        DataStore* result = emptyLike(source, m_data + "/first.shp");
        op->addOutputLayer(result);
        ASSERT_TRUE(op->process()) << LastError::text();
    }
    std::map<std::string, std::uint64_t> maxIds;
    for (bool import : {false, true})
        for (bool sort : {false, true}) {
            auto op = roadOpsNetwork();
            op->addLineSourceLayer(source);
            op->addNameFields("CODE");
            op->setSortAttributeWithName(sort);
            if (import)
                op->setImportTopoConnectionString(stored.c_str());
            ASSERT_TRUE(op->buildTopology());
            maxIds[std::string(import ? "import" : "build") + (sort ? " sorted" : "")] =
                op->getDataSpatialCheck()->getMaxAttributeID();
        }
    EXPECT_EQ(maxIds.at("build sorted"), 2u) << ::testing::PrintToString(maxIds);
    EXPECT_NE(maxIds.at("build"), 2u) << ::testing::PrintToString(maxIds);
    EXPECT_EQ(maxIds.at("import sorted"), maxIds.at("import"));
}

} // namespace
