#include "../RefineOpsTestSupport.h"

#include <RefineOps/LineEdit/DataRemovePsudoNode.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <IO/StringConvert.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataRemovePsudoNode;
using Vel::RefineOps::KernelPtr;

// Roads of layer 0 (NAME, KIND) meeting at the probe nodes: two "a" roads
// at (10 0); an "a" road meeting the "a" road of the second layer at
// (40 0); an "a" and a "b" road at (70 0); a closed "a" loop starting at
// (100 0).
const std::vector<RefineOpsFolderTest::TextRow> kPsudoRoads = {
    {"LINESTRING (0 0, 10 0)", {"a", "x"}},       {"LINESTRING (10 0, 20 0)", {"a", "z"}},
    {"LINESTRING (30 0, 40 0)", {"a", "y"}},      {"LINESTRING (60 0, 70 0)", {"a", ""}},
    {"LINESTRING (70 0, 80 0)", {"b", ""}},       {"LINESTRING (100 0, 110 0, 110 10, 100 0)", {"a", "ring"}}};
const std::vector<RefineOpsFolderTest::TextRow> kPsudoOthers = {{"LINESTRING (40 0, 50 0)", {"a", ""}}};

bool psudoNodeAt(Vel::Algorithm::Topology* topology, double x, double y)
{
    for (Vel::Algorithm::TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && std::hypot(node->getPoint().getX() - x, node->getPoint().getY() - y) < 1e-9)
            return true;
    return false;
}

// The probe nodes still in the topology.
std::set<std::string> psudoNodesLeft(Vel::Algorithm::Topology* topology)
{
    const std::map<std::string, std::pair<double, double>> probes = {
        {"10", {10, 0}}, {"40", {40, 0}}, {"70", {70, 0}}, {"100", {100, 0}}};
    std::set<std::string> left;
    for (const auto& probe : probes)
        if (psudoNodeAt(topology, probe.second.first, probe.second.second))
            left.insert(probe.first);
    return left;
}

class DataRemovePsudoNodeTest : public RefineOpsFolderTest {
public:
    DataRemovePsudoNodeTest() : RefineOpsFolderTest("refineops-psudonode") {}

    struct Layers {
        DataStore* roads;
        DataStore* others;
    };
    Layers layers(const std::string& prefix)
    {
        return {textLayer(prefix + "roads", Geometries::GeometryType_LineString, {"NAME", "KIND"}, kPsudoRoads),
                textLayer(prefix + "others", Geometries::GeometryType_LineString, {"NAME", "KIND"}, kPsudoOthers)};
    }

    // The mission's reader settings, but a build that joins only the arcs
    // of one feature: the pseudo nodes between features are left to the
    // operator.
    static KernelPtr<DataRemovePsudoNode> remover(const Layers& l)
    {
        KernelPtr<DataRemovePsudoNode> op(DataRemovePsudoNode::create());
        op->addLineSourceLayer(l.roads);
        op->addLineSourceLayer(l.others);
        op->addNameFields("NAME");
        op->setFuzzyTolerance(0.001);
        op->setIntersectionEpsilon(1e-5);
        op->setRedundancyVertexTolerance(0.001);
        op->setLinkArcStyle(0x4);
        op->setTopoProcessType(63);
        op->setLinkMode(2);
        return op;
    }
};

// Which probe nodes survive each mode and link mode.
TEST_F(DataRemovePsudoNodeTest, NodesMergedAfterTheModeAndTheRestrictingLayers)
{
    struct Case {
        const char* name;
        std::function<void(DataRemovePsudoNode&, const Layers&)> setup;
        std::set<std::string> left;
    };
    const std::vector<Case> cases = {
        {"no restricting layer", [](DataRemovePsudoNode&, const Layers&) {}, {"70", "100"}},
        {"the second layer restricting",
         [](DataRemovePsudoNode& op, const Layers& l) { op.addRestrictSourceLayer(l.others); },
         {"40", "70", "100"}},
        {"restricting, any two arcs joined",
         [](DataRemovePsudoNode& op, const Layers& l) {
             op.addRestrictSourceLayer(l.others);
             op.setLinkMode(0);
         },
         {"40", "100"}},
        {"a restricting store that is no line layer",
         [this](DataRemovePsudoNode& op, const Layers&) {
             op.addRestrictSourceLayer(lineLayer("loose", {"LINESTRING (40 0, 40 10)"}));
         },
         {"70", "100"}},
        {"where text selecting the first road",
         [](DataRemovePsudoNode& op, const Layers&) { op.setFilterSQL("KIND = 'x'"); },
         {"40", "70", "100"}},
        {"where text selecting nothing",
         [](DataRemovePsudoNode& op, const Layers&) { op.setFilterSQL("KIND = 'none'"); },
         {"70", "100"}},
        {"where text selecting the loop",
         [](DataRemovePsudoNode& op, const Layers&) { op.setFilterSQL("KIND = 'ring'"); },
         {"10", "40", "70", "100"}},
        {"where text and a restricting layer at the road it selects",
         [](DataRemovePsudoNode& op, const Layers& l) {
             op.setFilterSQL("KIND = 'y'");
             op.addRestrictSourceLayer(l.others);
         },
         {"10", "40", "70", "100"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Layers l = layers("case" + std::to_string(i));
        auto op = remover(l);
        cases[i].setup(*op, l);
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        ASSERT_EQ(psudoNodesLeft(op->getTopology()), (std::set<std::string>{"10", "40", "70", "100"}));
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(psudoNodesLeft(op->getTopology()), cases[i].left);
    }
}

// The selected road takes the identity of its unselected neighbour before
// the merge: the joined road is written as road 1 (the merge alone would
// keep road 0, the lower id), and road 0 is gone.
TEST_F(DataRemovePsudoNodeTest, SelectedRoadIsAbsorbedByItsNeighbour)
{
    const Layers l = layers("");
    auto op = remover(l);
    op->setFilterSQL("KIND = 'x'");
    DataStore* out = emptyLike(l.roads, m_folder + "/roads_out.shp");
    DataStore* othersOut = emptyLike(l.others, m_folder + "/others_out.shp");
    op->addOutputLayer(out);
    op->addOutputLayer(othersOut);
    ASSERT_TRUE(op->buildTopology());
    ASSERT_TRUE(op->process());
    ASSERT_TRUE(op->exportResultData()) << LastError::text();
    GeosSession geos;
    std::multiset<std::string> written;
    for (const OsmFeature& feature : osmFeatures(out, "KIND"))
        if (geos.length(feature.wkt) > 0)
            written.insert(feature.field + " " + std::to_string(static_cast<int>(std::lround(geos.length(feature.wkt)))));
    EXPECT_EQ(written.count("z 20"), 1u);
    EXPECT_EQ(written.count("x 10") + written.count("x 20"), 0u);
}

// A node between a restricting road and another stays when the topology
// comes from the import connection string too.
TEST_F(DataRemovePsudoNodeTest, RestrictingLayersProtectAnImportedTopology)
{
    const Layers l = layers("");
    const std::string stored = m_folder + "/stored.shp";
    {
        auto op = remover(l);
        op->setExportTopoConnectionString(stored.c_str());
        op->addOutputLayer(emptyLike(l.roads, m_folder + "/first.shp"));
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->exportResultData()) << LastError::text();
    }
    auto op = remover(l);
    op->setImportTopoConnectionString(stored.c_str());
    op->addRestrictSourceLayer(l.others);
    ASSERT_TRUE(op->buildTopology()) << LastError::text();
    ASSERT_TRUE(op->process());
    EXPECT_EQ(psudoNodesLeft(op->getTopology()), (std::set<std::string>{"40", "70", "100"}));
}

// The entity export: an arc two roads share is written once, with the
// attributes of the road read first and its entity number in the field the
// export adds.
TEST_F(DataRemovePsudoNodeTest, EntityExportWritesSharedArcsOnce)
{
    DataStore* roads = textLayer("shared", Geometries::GeometryType_LineString, {"NAME", "KIND"},
                                 {{"LINESTRING (0 0, 20 0)", {"a", ""}}, {"LINESTRING (10 0, 20 0, 20 10)", {"b", ""}}});
    // Released through the operator's result list: the field insertion
    // may answer another store for it.
    DataStore* out = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_folder + "/entities.shp").c_str(), "entities", roads->GetFeatureSchema(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(out, nullptr);
    KernelPtr<DataRemovePsudoNode> op(DataRemovePsudoNode::create());
    op->addLineSourceLayer(roads);
    op->addOutputLayer(out);
    op->setIsExportEntity(true);
    op->setEntityField("ENTITY");
    op->setLinkArcStyle(0x4);
    ASSERT_TRUE(op->buildTopology());
    ASSERT_EQ(op->getTopology()->getTopoArcsSize(), 3u);
    ASSERT_TRUE(op->process());
    const bool exported = op->exportResultData();
    for (DataStore* store : op->getResultLayers())
        keep(store);
    ASSERT_TRUE(exported) << LastError::text();
    DataStore* result = op->getResultLayers()[0];
    EXPECT_EQ(featureKeysOf(result, {"NAME", "ENTITY"}), (std::multiset<std::string>{"|a|0", "|a|0", "|b|1"}));
    GeosSession geos;
    double total = 0;
    for (const OsmFeature& feature : osmFeatures(result, nullptr))
        total += geos.length(feature.wkt);
    EXPECT_NEAR(total, 30, 1e-9);
}

// The entity field's name, given in UTF-8, is added in the data code page
// to a result layer of that code page, and as given to a UTF-8 one.
TEST_F(DataRemovePsudoNodeTest, EntityFieldNameFollowsTheLayerCodePage)
{
    DataStore* roads = textLayer("coded", Geometries::GeometryType_LineString, {"NAME", "KIND"},
                                 {{"LINESTRING (0 0, 20 0)", {"a", ""}}, {"LINESTRING (20 0, 20 10)", {"b", ""}}});
    const char* const utf8Name = "\xe7\xbc\x96\xe5\x8f\xb7"; // "number" in Chinese
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8Name);
    ASSERT_NE(local, nullptr);
    const std::string localName = local;
    IO::StringConvert::freeString(local);
    ASSERT_NE(localName, utf8Name);
    struct Row {
        const char* file;
        const char* ogrEncoding;
        Encoding encoding;
        std::string expectedName;
    };
    for (const Row& row : {Row{"gbk", "CP936", Encoding_ASCII, localName}, Row{"utf8", "UTF-8", Encoding_UTF8, utf8Name}}) {
        SCOPED_TRACE(row.file);
        const std::string path = m_folder + "/" + row.file + ".shp";
        commandOutput("ogr2ogr -q -lco ENCODING=" + std::string(row.ogrEncoding) + " -where \"NAME = 'none'\" '" + path
                      + "' '" + m_data + "/coded.shp' 2>&1");
        DataStore* out = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, path.c_str(), true, false, DatastoreType_SHP, row.encoding));
        ASSERT_NE(out, nullptr);
        KernelPtr<DataRemovePsudoNode> op(DataRemovePsudoNode::create());
        op->addLineSourceLayer(roads);
        op->addOutputLayer(out);
        op->setIsExportEntity(true);
        op->setEntityField(utf8Name);
        op->setLinkArcStyle(0x4);
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process());
        const bool exported = op->exportResultData();
        DataStore* result = keep(op->getResultLayers()[0]);
        ASSERT_TRUE(exported) << LastError::text();
        EXPECT_EQ(featureKeysOf(result, {"NAME", row.expectedName}), (std::multiset<std::string>{"|a|0", "|b|1"}));
    }
}

// Without a topology nothing runs.
TEST_F(DataRemovePsudoNodeTest, NothingRunsWithoutATopology)
{
    KernelPtr<DataRemovePsudoNode> op(DataRemovePsudoNode::create());
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("topology"), std::string::npos);
    EXPECT_FALSE(op->exportResultData());
    EXPECT_TRUE(LastError::has());
}

// A result layer that refuses features fails the export with the reason,
// and the staged output stays as it was.
class DataRemovePsudoNodeRefusedTest : public DataRemovePsudoNodeTest,
                                       public ::testing::WithParamInterface<bool> {};

TEST_P(DataRemovePsudoNodeRefusedTest, RefusedOutputFailsTheExport)
{
    const bool entities = GetParam();
    const Layers l = layers("");
    RefusedRun run;
    stageRefusedRun(l.roads, "roads", "merged", run);
    {
        auto op = remover(l);
        op->addOutputLayer(run.refusing);
        op->setIsExportEntity(entities);
        op->setEntityField("ENTITY");
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process());
        EXPECT_FALSE(op->exportResultData());
        EXPECT_TRUE(LastError::has());
        EXPECT_FALSE(LastError::text().empty());
        // The entity export may have answered another store for the layer.
        run.refusing = op->getResultLayers()[0];
    }
    abandonRefusedRun(run);
}

INSTANTIATE_TEST_SUITE_P(ArcAndEntityExport, DataRemovePsudoNodeRefusedTest, ::testing::Bool());

} // namespace
