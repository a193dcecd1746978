#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/RoadAttributeLinker.h>

#include <StoreCore/LastError.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::RoadAttributeLinker;

struct LinkerOpDeleter {
    void operator()(RoadAttributeLinker* op) const { RoadAttributeLinker::destroy(op); }
};
using LinkerOpPtr = std::unique_ptr<RoadAttributeLinker, LinkerOpDeleter>;

const std::uint64_t kLinkerNone = RoadAttributeLinker::kUnranked;

// (layer id, feature id, GB rank, name group).
using LinkerRecord = std::tuple<int, int, std::uint64_t, std::uint64_t>;

// Roads of one layer along the x axis, 10 long each, with their GB code
// and name.
std::vector<RefineOpsFolderTest::TextRow> linkerRoads(double y,
                                                      const std::vector<std::pair<std::string, std::string>>& texts)
{
    std::vector<RefineOpsFolderTest::TextRow> rows;
    for (std::size_t i = 0; i < texts.size(); ++i)
        rows.push_back({"LINESTRING (" + std::to_string(10.0 * i) + " " + std::to_string(y) + ", "
                            + std::to_string(10.0 * i + 10) + " " + std::to_string(y) + ")",
                        {texts[i].first, texts[i].second}});
    return rows;
}

class RoadAttributeLinkerTest : public RefineOpsFolderTest {
public:
    RoadAttributeLinkerTest() : RefineOpsFolderTest("refineops-attrlink") {}

    DataStore* roads(const std::string& name, double y, const std::vector<std::pair<std::string, std::string>>& texts,
                     const std::vector<std::string>& fields = {"GB", "NAME"})
    {
        return textLayer(name, Geometries::GeometryType_LineString, fields, linkerRoads(y, texts));
    }

    // A layer written by ogr2ogr in GBK (a ".cpg" naming CP936), fields
    // 等级 (the code) and 名称 (the name).
    DataStore* gbkRoads()
    {
        std::ofstream(m_folder + "/gbk.csv") << "WKT,等级,名称\n"
                                             << "\"LINESTRING (0 50, 10 50)\",B,东路\n"
                                             << "\"LINESTRING (10 50, 20 50)\",A,西路\n";
        commandOutput("ogr2ogr -q -f 'ESRI Shapefile' -lco ENCODING=CP936 '" + m_data + "/gbk.shp' '" + m_folder
                      + "/gbk.csv' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt LINESTRING 2>&1");
        return openShapefile(m_data + "/gbk.shp");
    }
};

// The records the kernel receives: the first position of each code in the
// list (999999 unlisted), the names numbered in byte order with the empty
// name a group of its own, the layer ids in the order the layers were
// added, reference layers included, and no record of a layer that lacks a
// field. Field names given in UTF-8 are found in a GBK layer, and are the
// operator's own copies.
TEST_F(RoadAttributeLinkerTest, SemanticRecordsRankCodesAndGroupNames)
{
    struct Row {
        const char* name;
        std::vector<std::string> gbList;
        std::string gbField, nameField;
        std::vector<std::pair<DataStore*, bool>> layers; // (layer, is a reference layer)
        std::vector<LinkerRecord> expected;
    };
    DataStore* main = roads("main", 0, {{"A", "East"}, {"B", ""}, {"C", "West"}});
    DataStore* second = roads("second", 20, {{"B", "East"}});
    DataStore* reference = roads("reference", 30, {{"A", "Zeta"}});
    DataStore* noName = roads("no_name", 40, {{"A", "Alpha"}}, {"GB", "OTHER"});
    DataStore* noCode = roads("no_code", 60, {{"A", "Alpha"}}, {"OTHER", "NAME"});
    DataStore* gbk = gbkRoads();
    ASSERT_NE(gbk, nullptr);
    const std::vector<Row> rows = {
        {"codes A, B, A; names East, empty, West",
         {"A", "B", "A"},
         "GB",
         "NAME",
         {{main, false}},
         {{0, 0, 0, 1}, {0, 1, 1, 0}, {0, 2, kLinkerNone, 2}}},
        {"an empty code list ranks none", {}, "GB", "NAME", {{main, false}},
         {{0, 0, kLinkerNone, 1}, {0, 1, kLinkerNone, 0}, {0, 2, kLinkerNone, 2}}},
        {"a reference layer after two line layers",
         {"B"},
         "GB",
         "NAME",
         {{main, false}, {second, false}, {reference, true}},
         {{0, 0, kLinkerNone, 1}, {0, 1, 0, 0}, {0, 2, kLinkerNone, 2}, {1, 0, 0, 1}, {2, 0, kLinkerNone, 3}}},
        {"layers lacking a field give no record",
         {"A"},
         "GB",
         "NAME",
         {{noName, false}, {second, false}, {noCode, true}},
         {{1, 0, kLinkerNone, 0}}},
        {"UTF-8 field names in a GBK layer", {"A", "B"}, "等级", "名称", {{gbk, false}},
         {{0, 0, 1, 0}, {0, 1, 0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkerOpPtr op(RoadAttributeLinker::create());
        for (const auto& layer : row.layers) {
            if (layer.second)
                op->addRefLayer(layer.first);
            else
                op->addLineLayer(layer.first);
        }
        for (const std::string& code : row.gbList)
            op->addSemanticsGBContent(code.c_str());
        op->addSemanticsGBContent("");
        op->addSemanticsGBContent(nullptr);
        {
            std::string gbField = row.gbField;
            std::string nameField = row.nameField;
            op->setSemanticGBField(gbField.c_str());
            op->setSemanticNameField(nameField.c_str());
            gbField.assign(gbField.size(), 'x');
            nameField.assign(nameField.size(), 'x');
        }
        ASSERT_TRUE(op->process()) << LastError::text();
        std::vector<LinkerRecord> records;
        for (const auto& record : op->getSemanticRecords())
            records.emplace_back(record.layerId, record.featureId, record.gbRank, record.nameGroup);
        EXPECT_EQ(records, row.expected);
        // The kernel holds the same table.
        std::vector<LinkerRecord> table;
        for (const auto& entry : op->getKernel()->getArcInfoMap())
            table.emplace_back(entry.first.first, entry.first.second, entry.second.gradeRank, entry.second.nameRank);
        EXPECT_EQ(table, row.expected);
    }
}

// A short stretch of a named road takes the identity of the longer
// stretch beside it of the same name: the road is written as one feature
// with that stretch's attributes and its whole length, into open stores
// and into shapefiles at paths; a road of another name stays apart.
TEST_F(RoadAttributeLinkerTest, ShortStretchesJoinTheirNamedRoad)
{
    DataStore* source = textLayer("main", Geometries::GeometryType_LineString, {"GB", "NAME"},
                                  {{"LINESTRING (0 0, 100 0)", {"primary", "Main"}},
                                   {"LINESTRING (100 0, 103 0)", {"secondary", "Main"}},
                                   {"LINESTRING (103 0, 203 0)", {"tertiary", "Main"}},
                                   {"LINESTRING (103 0, 103 50)", {"secondary", "Side"}}});
    const std::map<std::string, std::string> expected = {
        {"primary", wktOf(wkt("LINESTRING (0 0, 100 0, 103 0)").get())},
        {"tertiary", wktOf(wkt("LINESTRING (103 0, 203 0)").get())},
        {"secondary", wktOf(wkt("LINESTRING (103 0, 103 50)").get())},
    };
    for (bool paths : {false, true}) {
        SCOPED_TRACE(paths ? "paths" : "open stores");
        LinkerOpPtr op(RoadAttributeLinker::create());
        op->addLineLayer(source);
        op->addNameFields("NAME");
        op->setSemanticGBField("GB");
        op->setSemanticNameField("NAME");
        for (const char* code : {"primary", "secondary", "tertiary"})
            op->addSemanticsGBContent(code);
        op->setLengthEpsilon(5);
        ASSERT_TRUE(op->process()) << LastError::text();
        const std::string path = m_folder + (paths ? "/linked_paths.shp" : "/linked.shp");
        DataStore* result = nullptr;
        if (paths) {
            StoreCoreVectorT<const char*> outputs;
            outputs.push_back(path.c_str());
            ASSERT_TRUE(op->exportResultData(outputs)) << LastError::text();
            result = openShapefile(path);
        } else {
            result = emptyLike(source, path);
            StoreCoreVectorT<DataStore*> results;
            results.push_back(result);
            ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
        }
        ASSERT_NE(result, nullptr);
        std::map<std::string, std::string> written;
        const int gb = result->GetFeatureSchema()->GetFieldIndex("GB");
        result->ResetReading();
        while (Feature* feature = result->GetNextFeature()) {
            written[feature->Attributemap().at(gb).toString()] = wktOf(feature->GetGeometry());
            Feature::DestroyFeature(feature);
        }
        EXPECT_EQ(written, expected);
    }
    releaseAll();
    EXPECT_EQ(ogrFeatureCount(m_folder + "/linked_paths.shp", "linked_paths"), 3);
}

// Without layers process answers false; a result layer that refuses the
// features fails the export with a reason, and the staged outputs are
// abandoned as they were.
TEST_F(RoadAttributeLinkerTest, FailuresAreReportedAndLeaveNoOutput)
{
    {
        LinkerOpPtr op(RoadAttributeLinker::create());
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_FALSE(op->bulidSemanticInfo());
    }
    DataStore* source = roads("roads", 0, {{"A", "East"}, {"B", "East"}});
    RefusedRun run;
    stageRefusedRun(source, "roads", "linked", run);
    ASSERT_FALSE(HasFatalFailure());
    DataStore* reference = roads("reference", 20, {{"A", "West"}});
    LinkerOpPtr op(RoadAttributeLinker::create());
    op->addLineLayer(source);
    op->addRefLayer(reference);
    op->addRestrictLayerID(1);
    ASSERT_TRUE(op->process()) << LastError::text();
    StoreCoreVectorT<DataStore*> results;
    results.push_back(run.staged);
    results.push_back(run.refusing);
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->exportResultData(results));
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    op.reset();
    abandonRefusedRun(run);
}

} // namespace
