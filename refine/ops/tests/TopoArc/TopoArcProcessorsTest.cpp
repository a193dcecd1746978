#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcProcessors.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopologyArcExtendProcessor;
using Vel::RefineOps::TopologyArcNarrowProcessor;
using Vel::RefineOps::TopologyPreProcessor;
using Vel::RefineOps::TopologySelfPreProcessor;

// Two crossing lines, a feature that vanishes in the topology (it goes to
// the error layer) and a short line apart.
const std::vector<std::string> kProcessorsLines = {"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)",
                                                   "LINESTRING (5 20, 5 20)", "LINESTRING (30 0, 30 1)"};

// A spike inside one arc beside a line that ends near it, and a narrow
// hairpin: the small-angle passes and the process units each change it,
// so the order they run in shows in the result.
const std::vector<std::string> kProcessorsOrder = {"LINESTRING (0 0, 10 0, 10.2 5, 10.4 0, 20 0)",
                                                   "LINESTRING (10.3 0.3, 10.3 10)",
                                                   "LINESTRING (0 1, 5 0.9, 0 0.8)"};

std::multiset<std::string> processorsArcsOf(Algorithm::Topology* topology)
{
    std::multiset<std::string> arcs;
    for (std::size_t i = 0; topology != nullptr && i < topology->getTopoArcsSize(); ++i)
        if (Algorithm::TopoArc* arc = topology->getTopoArc(i))
            arcs.insert(wktOf(arc->getLineString()));
    return arcs;
}

class TopoArcProcessorsTest : public RefineOpsFolderTest {
public:
    TopoArcProcessorsTest() : RefineOpsFolderTest("refineops-topoarc") {}

    // The features the operator writes into a new result layer (an error
    // layer beside it).
    template <class Op>
    std::size_t processorsWritten(Op* op, DataStore* source, const std::string& name)
    {
        const std::string unique = name + std::to_string(m_processorsOutputs++);
        DataStore* result = emptyLike(source, m_data + "/" + unique + ".shp");
        DataStore* error = emptyLike(source, m_data + "/" + unique + "_error.shp");
        StoreCoreVectorT<DataStore*> results, errors;
        results.push_back(result);
        errors.push_back(error);
        EXPECT_TRUE(op->exportResultData(results, errors)) << LastError::text();
        return static_cast<std::size_t>(result->GetFeatureCount(true));
    }

    int m_processorsOutputs = 0;
};

// reset brings every operator back to no layers, an emptied topology and
// the reader's own build settings; the operator's settings stay.
template <class Op>
void processorsCheckReset(TopoArcProcessorsTest& t, DataStore* source)
{
    Op* op = Op::create();
    ASSERT_NE(op, nullptr);
    op->addSourceLayer(source);
    op->setFuzzyTolerance_Source(2.0);
    op->setIntersectionEpsilon_Source(0.5);
    op->setRedundancyVertexTolerance_Source(0.25);
    op->setPrecision(3);
    op->setTesselationMode(true);
    op->setRestructEntity(false);
    OverlayOps::DataSpatialCheck* check = op->getFrame().getDataSpatialCheck();
    EXPECT_EQ(check->getFuzzyTolerance(), 2.0);
    op->reset();
    EXPECT_EQ(check->getFuzzyTolerance(), 0.0);
    EXPECT_EQ(check->getIntersectionEpsilon(), 1e-10);
    EXPECT_EQ(check->getRedundancyVertexTolerance(), 0.0);
    EXPECT_EQ(check->getPrecision(), -1);
    EXPECT_EQ(check->getOriginDataStoreCount(), 0u);
    // Restructure entity stayed off: the crossing lines come back as four
    // pieces.
    op->addSourceLayer(source);
    if constexpr (std::is_same<Op, TopologyArcExtendProcessor>::value)
        op->buildRoadNetTopology();
    else
        op->buildTopology();
    EXPECT_EQ(t.processorsWritten(op, source, "reset"), 5u);
    Op::destroy(op);
    EXPECT_EQ(op, nullptr);
}

TEST_F(TopoArcProcessorsTest, ResetReturnsTheSourceSettingsToTheReaderDefaults)
{
    const std::vector<std::pair<const char*, std::function<void(TopoArcProcessorsTest&, DataStore*)>>> cases = {
        {"pre-processor", processorsCheckReset<TopologyPreProcessor>},
        {"self processor", processorsCheckReset<TopologySelfPreProcessor>},
        {"extend processor", processorsCheckReset<TopologyArcExtendProcessor>},
        {"narrow processor", processorsCheckReset<TopologyArcNarrowProcessor>},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        c.second(*this, lineLayer("reset" + std::to_string(n++), kProcessorsLines));
    }
}

// Which flag reaches the reader and which the builder: the self processor
// keeps them in the other order, each setter writes its own.
TEST_F(TopoArcProcessorsTest, FlagsReachTheReaderAndTheBuilder)
{
    struct Case {
        const char* name;
        std::function<void(TopoArcProcessorsTest&, bool memoryLink, bool entity, bool& readerLink,
                           std::size_t& written)>
            run;
    };
    int n = 0;
    auto preOrSelf = [&n](auto* op, TopoArcProcessorsTest& t, bool memoryLink, bool entity, bool& readerLink,
                          std::size_t& written) {
        DataStore* source = t.lineLayer("flags" + std::to_string(n), kProcessorsLines);
        op->addSourceLayer(source);
        op->setMemeoryLinkFIDs(memoryLink);
        op->setRestructEntity(entity);
        op->buildTopology();
        readerLink = op->getDataSpatialCheck()->getMemeoryLinkFIDs();
        written = t.processorsWritten(op, source, "flags_out" + std::to_string(n++));
        std::remove_pointer_t<decltype(op)>::destroy(op);
    };
    const std::vector<Case> cases = {
        {"self processor",
         [&](TopoArcProcessorsTest& t, bool m, bool e, bool& r, std::size_t& w) {
             preOrSelf(TopologySelfPreProcessor::create(), t, m, e, r, w);
         }},
        {"pre-processor",
         [&](TopoArcProcessorsTest& t, bool m, bool e, bool& r, std::size_t& w) {
             preOrSelf(TopologyPreProcessor::create(), t, m, e, r, w);
         }},
    };
    for (const Case& c : cases) {
        for (const auto& flags : std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}) {
            SCOPED_TRACE(std::string(c.name) + (flags.first ? ": entity off" : ": memory link off"));
            bool readerLink = !flags.first;
            std::size_t written = 0;
            c.run(*this, flags.first, flags.second, readerLink, written);
            EXPECT_EQ(readerLink, flags.first);
            // Whole features with restructure entity, one feature per piece
            // without.
            EXPECT_EQ(written, flags.second ? 3u : 5u);
        }
    }
}

TEST_F(TopoArcProcessorsTest, RiverOnAFreshExtendProcessorBuildsWithTypeSixtyThreeAndTheKernelStyle)
{
    for (unsigned char style : {0, 5}) {
        SCOPED_TRACE(static_cast<int>(style));
        TopologyArcExtendProcessor* op = TopologyArcExtendProcessor::create();
        op->addSourceLayer(lineLayer("river" + std::to_string(style), kProcessorsLines));
        const unsigned char expected = style == 0 ? op->getKernel()->getLinkArcStyle() : style;
        if (style != 0)
            op->setLinkArcStyle(style);
        OverlayOps::DataSpatialCheck* check = op->getFrame().getDataSpatialCheck();
        check->setMemeoryLinkFIDs(true);
        op->setMinDistanceEpsilon(0.5);
        op->setMaxDistanceEpsilon(2.0);
        op->processRiver();
        ASSERT_NE(op->getTopology(), nullptr);
        EXPECT_GT(op->getTopology()->getTopoArcsSize(), 0u);
        EXPECT_EQ(check->getTopoProcessType(), 63u);
        EXPECT_EQ(check->getLinkArcStyle(), expected);
        EXPECT_TRUE(check->getMemeoryLinkFIDs());
        EXPECT_EQ(op->getKernel()->getTopology(), op->getTopology());
        TopologyArcExtendProcessor::destroy(op);
    }
}

TEST_F(TopoArcProcessorsTest, PreProcessorRepairsSmallAnglesBeforeTheProcessUnits)
{
    // What the kernel steps give in the order the operator must run them,
    // and in another order, on the same topology.
    auto kernelRun = [this](const std::string& name, bool operatorOrder) {
        TopologyPreProcessor* op = TopologyPreProcessor::create();
        op->addSourceLayer(lineLayer(name, kProcessorsOrder));
        op->setDistanceEpsilon(0.5);
        op->setSmallAngleEpsilon(10 * 3.14159265358979323846 / 180);
        op->processDoubtablePos();
        Vel::RefineKernel::TopoArcProcessor* kernel = op->getKernel();
        if (operatorOrder) {
            kernel->dealSelfArcSmallAngle();
            kernel->dealArcSmallAngle();
            kernel->processDoubtablePos();
            kernel->dealProcessUnits();
        } else {
            kernel->dealProcessUnits();
            kernel->dealArcSmallAngle();
            kernel->dealSelfArcSmallAngle();
        }
        std::multiset<std::string> arcs = processorsArcsOf(op->getTopology());
        TopologyPreProcessor::destroy(op);
        return arcs;
    };
    const std::multiset<std::string> inOrder = kernelRun("order_a", true);
    const std::multiset<std::string> otherOrder = kernelRun("order_b", false);
    ASSERT_NE(inOrder, otherOrder) << "the fixture no longer shows the order";

    TopologyPreProcessor* op = TopologyPreProcessor::create();
    op->addSourceLayer(lineLayer("order_c", kProcessorsOrder));
    op->setDistanceEpsilon(0.5);
    op->setSmallAngleEpsilon(10 * 3.14159265358979323846 / 180);
    EXPECT_FALSE(op->dealProcessUnits()) << "without processDoubtablePos the kernel has no topology";
    op->buildTopology();
    op->processDoubtablePos();
    // The positions found before the small-angle passes name arcs those
    // passes replaced: the repair works from positions found again (a
    // sanitizer build reads freed arcs otherwise).
    EXPECT_TRUE(op->dealProcessUnits());
    EXPECT_EQ(processorsArcsOf(op->getTopology()), inOrder);
    Vel::RefineKernel::TopologyCheck check;
    check.setTopology(op->getTopology());
    EXPECT_TRUE(check.getTopoCheckResult());
    TopologyPreProcessor::destroy(op);
}

// The intermediate topology writes go to the debug folder only.
TEST_F(TopoArcProcessorsTest, IntermediateTopologyWritesGoOnlyToTheDebugFolder)
{
    const std::string debug = m_folder + "/debug";
    std::filesystem::create_directory(debug);
    struct Case {
        const char* name;
        std::function<void(DataStore*, const std::string&)> run;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"pre-processor build",
         [](DataStore* s, const std::string& folder) {
             TopologyPreProcessor* op = TopologyPreProcessor::create();
             op->setDebugFolder(folder);
             op->addSourceLayer(s);
             op->buildTopology();
             TopologyPreProcessor::destroy(op);
         },
         "aabb12_arc_vel.shp"},
        {"narrow processor run",
         [](DataStore* s, const std::string& folder) {
             TopologyArcNarrowProcessor* op = TopologyArcNarrowProcessor::create();
             op->setDebugFolder(folder);
             op->addSourceLayer(s);
             op->setDistanceEpsilon(0.5);
             op->processDoubtablePos();
             TopologyArcNarrowProcessor::destroy(op);
         },
         "topo1_arc_vel.shp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* source = lineLayer("debug" + std::to_string(n++), kProcessorsLines);
        c.run(source, "");
        EXPECT_TRUE(std::filesystem::is_empty(debug));
        c.run(source, debug);
        EXPECT_TRUE(std::filesystem::exists(debug + "/" + c.file));
        std::filesystem::remove_all(debug);
        std::filesystem::create_directory(debug);
    }
}

// The pre-processor writes the export topology store before the features;
// a store that cannot be written fails the export before any feature is
// written.
TEST_F(TopoArcProcessorsTest, PreProcessorExportWritesTheTopologyStoreFirst)
{
    DataStore* source = lineLayer("topo", kProcessorsLines);
    TopologyPreProcessor* op = TopologyPreProcessor::create();
    op->addSourceLayer(source);
    op->setExportTopoConnectionString((m_folder + "/stored.shp").c_str());
    op->buildTopology();
    EXPECT_EQ(processorsWritten(op, source, "first"), 3u);
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp"));
    // No topology: the pre-processor writes nothing at all.
    TopologyPreProcessor* fresh = TopologyPreProcessor::create();
    fresh->addSourceLayer(source);
    DataStore* result = emptyLike(source, m_data + "/nothing.shp");
    StoreCoreVectorT<DataStore*> results, errors;
    results.push_back(result);
    EXPECT_FALSE(fresh->exportResultData(results, errors));
    EXPECT_NE(LastError::text().find("no topology"), std::string::npos);
    // An export store that cannot be written: the features are not written.
    std::ofstream(m_folder + "/blocked") << "x";
    op->setExportTopoConnectionString((m_folder + "/blocked/stored.shp").c_str());
    EXPECT_FALSE(op->exportResultData(results, errors));
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(result->GetFeatureCount(true), 0);
    TopologyPreProcessor::destroy(op);
    TopologyPreProcessor::destroy(fresh);
}

// A failed step leaves no partial output: with the error layer unwritable
// the export answers false with the reason, and the handler's staged
// layers are abandoned: the folder and the GeoPackage hold what they held.
TEST_F(TopoArcProcessorsTest, AnUnwritableErrorLayerFailsTheExportAndLeavesTheOutputsAsTheyWere)
{
    DataStore* source = lineLayer("lines", kProcessorsLines);
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    // An earlier run's outputs: a shapefile and a GeoPackage layer.
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/lines.shp", out + "/old.gpkg", "fixed"));
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        std::filesystem::copy_file(m_data + std::string("/lines") + extension, out + "/fixed" + extension);
    // A layer staged inside an existing database moves its pages even when
    // it is dropped again (and the SQLite provider leaves its catalog
    // tables): the database is compared by the layer it holds.
    auto snapshot = [&out]() {
        std::map<std::string, std::string> files = folderBytes(out);
        files["old.gpkg"] = commandOutput("ogrinfo -ro -al '" + out + "/old.gpkg' fixed 2>/dev/null");
        return files;
    };
    const auto before = snapshot();
    ASSERT_NE(before.at("old.gpkg").find("Feature Count: 4"), std::string::npos) << before.at("old.gpkg");
    // A read-only error layer.
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        std::filesystem::copy_file(m_data + std::string("/lines") + extension,
                                   m_folder + "/errors" + extension);
    for (const bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage result" : "shapefile result");
        TopologyPreProcessor* op = TopologyPreProcessor::create();
        op->addSourceLayer(source);
        op->buildTopology();
        Vel::StoreTools::StagedOutput staging;
        DataStore* result = nullptr;
        if (geoPackage) {
            const std::string layer = staging.stageSqliteLayer(out + "/old.gpkg", "fixed");
            ASSERT_FALSE(layer.empty()) << staging.lastError();
            result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                source, (out + "/old.gpkg").c_str(), layer.c_str(), DatastoreType_Sqlite, true, false, nullptr);
        } else {
            const std::string path = staging.stageShapefile(out + "/fixed.shp");
            ASSERT_FALSE(path.empty()) << staging.lastError();
            result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                source, path.c_str(), std::filesystem::path(path).stem().string().c_str(), DatastoreType_SHP, true,
                false, nullptr);
        }
        ASSERT_NE(result, nullptr) << LastError::text();
        DataStore* error = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/errors.shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        ASSERT_NE(error, nullptr);
        StoreCoreVectorT<DataStore*> results, errors;
        results.push_back(result);
        errors.push_back(error);
        LastError::set("an earlier reason");
        EXPECT_FALSE(op->exportResultData(results, errors));
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(error, true);
        EXPECT_TRUE(staging.abandon()) << staging.lastError();
        EXPECT_EQ(snapshot(), before);
        TopologyPreProcessor::destroy(op);
    }
}

} // namespace
