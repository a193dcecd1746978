#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcClassifier.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/Topology.h>
#include <RefineKernel/ArcRepair/TopoArcClassify.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineKernel::TopoArcClassify;
using Vel::RefineOps::TopoArcClassifier;

// A ring road with a 5 m and a 30 m dangle, and a 4 m road alone.
const std::vector<std::string> kClassifierRoads = {"LINESTRING (0 0, 100 0, 100 100, 0 100, 0 0)",
                                                   "LINESTRING (100 50, 105 50)", "LINESTRING (0 50, -30 50)",
                                                   "LINESTRING (200 0, 204 0)"};
// A 3 m line alone in a second layer.
const std::vector<std::string> kClassifierOther = {"LINESTRING (300 0, 303 0)"};

class TopoArcClassifierTest : public RefineOpsFolderTest {
public:
    TopoArcClassifierTest() : RefineOpsFolderTest("refineops-classifier") {}

    // Roads (layer 0) and the other layer (1); dangles and lone lines
    // shorter than 10 m are taken out.
    TopoArcClassifier* classifierOnFixture(const std::string& name)
    {
        TopoArcClassifier* op = TopoArcClassifier::create();
        m_roads = lineLayer(name + "_roads", kClassifierRoads);
        m_other = lineLayer(name + "_other", kClassifierOther, 100);
        op->addSourceLayer(m_roads);
        op->addSourceLayer(m_other);
        op->setTopoProcessType(63);
        op->setProcessType(TopoArcClassify::Dangle | TopoArcClassify::Isolate);
        op->setLengthEpsilon(10);
        return op;
    }

    StoreCoreVectorT<DataStore*> classifierLayers(const std::string& name)
    {
        StoreCoreVectorT<DataStore*> layers;
        layers.push_back(emptyLike(m_roads, m_data + "/" + name + "_0.shp"));
        layers.push_back(emptyLike(m_other, m_data + "/" + name + "_1.shp"));
        return layers;
    }

    DataStore* m_roads = nullptr;
    DataStore* m_other = nullptr;
};

std::set<int> classifierCodes(DataStore* store)
{
    std::set<int> codes;
    for (const auto& entry : contentOf(store).codes)
        codes.insert(entry.second);
    return codes;
}

// The process layer ids choose the arcs classified and the layers written;
// the removed arcs, recorded only when removed-arc layers are given, come
// out in the removed-arc layer of their own source layer, and the kernel
// keeps none of them.
TEST_F(TopoArcClassifierTest, ProcessLayersAndRemovedArcLayersDecideWhatIsWritten)
{
    static_assert(!std::is_copy_constructible<TopoArcClassifier>::value, "classifier copied");
    static_assert(!std::is_copy_assignable<TopoArcClassifier>::value, "classifier assigned");
    const struct {
        const char* name;
        bool processRoads;
        bool removedLayers;
        std::set<int> roads, other, removedRoads, removedOther;
    } cases[] = {
        {"roads, removed kept", true, true, {0, 2}, {}, {1, 3}, {}},
        {"every layer, removed kept", false, true, {0, 2}, {}, {1, 3}, {100}},
        {"roads, removed dropped", true, false, {0, 2}, {}, {}, {}},
    };
    GeosSession geos;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "case" + std::to_string(n++);
        TopoArcClassifier* op = classifierOnFixture(name);
        if (c.processRoads)
            op->addProcessLayerID(0);
        StoreCoreVectorT<DataStore*> removed;
        if (c.removedLayers)
            removed = classifierLayers(name + "_removed");
        op->setRemoveArcDataStores(removed);
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        ASSERT_TRUE(op->processClassify());
        EXPECT_EQ(op->getKernel()->getRemoveArcs().empty(), !c.removedLayers) << "removed arcs recorded";
        StoreCoreVectorT<DataStore*> results = classifierLayers(name + "_result");
        ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
        EXPECT_TRUE(op->getKernel()->getRemoveArcs().empty());
        EXPECT_EQ(classifierCodes(results[0]), c.roads);
        // Without process layer ids every layer is written: the other
        // layer's only line was removed, so its result stays empty either
        // way; with them it is not written even where nothing was removed.
        EXPECT_EQ(classifierCodes(results[1]), c.other);
        if (c.removedLayers) {
            EXPECT_EQ(classifierCodes(op->getRemoveArcDataStores()[0]), c.removedRoads);
            EXPECT_EQ(classifierCodes(op->getRemoveArcDataStores()[1]), c.removedOther);
            double removedLength = 0;
            for (const auto& entry : contentOf(op->getRemoveArcDataStores()[0]).geometries)
                removedLength += geos.length(entry.second);
            EXPECT_NEAR(removedLength, 9.0, 1e-9);
        }
        TopoArcClassifier::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

// With the process layer set to the other layer, its line is removed and
// the roads are neither classified nor written.
TEST_F(TopoArcClassifierTest, OnlyTheProcessLayersAreClassified)
{
    TopoArcClassifier* op = classifierOnFixture("other");
    op->addProcessLayerID(1);
    ASSERT_TRUE(op->buildTopology()) << LastError::text();
    ASSERT_TRUE(op->processClassify());
    StoreCoreVectorT<DataStore*> results = classifierLayers("other_result");
    ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
    EXPECT_EQ(classifierCodes(results[0]), std::set<int>{});
    EXPECT_EQ(classifierCodes(results[1]), std::set<int>{});
    std::size_t roadArcs = 0;
    for (Algorithm::TopoArc* arc : op->getTopology()->getTopoArcs())
        roadArcs += arc != nullptr && arc->getLayerID() == 0 ? 1 : 0;
    EXPECT_GE(roadArcs, kClassifierRoads.size()) << "road arcs were removed";
    TopoArcClassifier::destroy(op);
}

// A removed-arc layer that refuses the arcs makes the export answer false
// with the reason, though the results were written; the staged output is
// abandoned as it was. Without a topology nothing is classified.
TEST_F(TopoArcClassifierTest, AFailedRemovedArcExportFailsTheExport)
{
    {
        TopoArcClassifier* op = TopoArcClassifier::create();
        EXPECT_FALSE(op->processClassify());
        EXPECT_TRUE(LastError::has());
        TopoArcClassifier::destroy(op);
    }
    TopoArcClassifier* op = classifierOnFixture("refused");
    op->addProcessLayerID(0);
    RefusedRun run;
    stageRefusedRun(m_roads, "refused_roads", "removed", run);
    ASSERT_FALSE(HasFatalFailure());
    StoreCoreVectorT<DataStore*> removed;
    removed.push_back(run.refusing);
    op->setRemoveArcDataStores(removed);
    ASSERT_TRUE(op->buildTopology()) << LastError::text();
    ASSERT_TRUE(op->processClassify());
    StoreCoreVectorT<DataStore*> results;
    results.push_back(run.staged);
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->exportResultData(results));
    EXPECT_NE(LastError::text().find("removed-arc layers"), std::string::npos) << LastError::text();
    EXPECT_EQ(classifierCodes(run.staged), (std::set<int>{0, 2}));
    TopoArcClassifier::destroy(op);
    abandonRefusedRun(run);
}

} // namespace
