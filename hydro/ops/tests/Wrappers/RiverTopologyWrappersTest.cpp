// The six river topology wrappers: their stored settings and start values,
// the hierarchy's fixed process type, the touching rivers written from the
// last source only, the two results of the net-polygon categories, writing
// by feature id or by name id, and a name field given as a temporary.

#include "HydroOpsTestSupport.h"

#include <HydroKernel/Identity/RepairEntityInfo.h>
#include <HydroOps/Wrappers/DataNetpolygonCategory.h>
#include <HydroOps/Wrappers/DataRepairEntityInfo.h>
#include <HydroOps/Wrappers/DataRiverHierarchy.h>
#include <HydroOps/Wrappers/DataRiverNetDeal.h>
#include <HydroOps/Wrappers/DataTouchRiver.h>
#include <HydroOps/Wrappers/PolygonSkeletonLiner.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <functional>

namespace {

using namespace HydroOpsTestSupport;
namespace HO = Vel::HydroOps;

// Source and result layers share one schema, so a TAG value read back from a result tells which
// source feature supplied it. The tests choose their TAG values for that purpose.
class RiverTopologyWrappersTest : public HydroOpsFolderTest {
protected:
    // A line layer with a NAME and a TAG text field.
    DataStore* named(const std::string& name, const std::vector<TextRow>& rows)
    {
        return textLayer(name, Geometries::GeometryType_LineString, {"NAME", "TAG"}, rows);
    }
    // An empty layer for a wrapper to write to. It has the fields of named(), so rowsOf can ask
    // for NAME and TAG on either.
    DataStore* namedResult(const std::string& name) { return textLayer(name, Geometries::GeometryType_LineString, {"NAME", "TAG"}, {}); }
};

// The settings each wrapper keeps until its build, as it starts and as its
// build hands them on.
struct WrapperStartCase {
    const char* name;
    // A callable rather than a ready value, so the wrapper is created inside the loop, under the
    // trace of its own case.
    std::function<HO::StoredTopologySettings()> settings;
    unsigned char linkArcStyle;
    int topoProcessType;
};

TEST_F(RiverTopologyWrappersTest, StoredSettingsStartAtTheirDefaultsAndReachTheBuilder)
{
    // Takes a pointer to any wrapper type and calls the static destroy of the type behind it. The
    // settings are copied out first, because the wrapper is gone when they are compared.
    auto of = [](auto* op) {
        HO::StoredTopologySettings settings = op->getStoredSettings();
        std::remove_pointer_t<decltype(op)>::destroy(op);
        return settings;
    };
    // The lambdas capture `of` by reference, so the table must not outlive it. No wrapper here
    // gets a layer or a build, so the values compared are the ones it starts with.
    const std::vector<WrapperStartCase> cases = {
        {"entity repair", [&] { return of(HO::DataRepairEntityInfo::create()); }, 3, 1023},
        {"hierarchy", [&] { return of(HO::DataRiverHierarchy::create()); }, 3, 63},
        {"touching rivers", [&] { return of(HO::DataTouchRiver::create()); }, 3, 1023},
        {"net polygon categories", [&] { return of(HO::DataNetpolygonCategory::create()); }, 7, 1023},
        {"river net clean-up", [&] { return of(HO::DataRiverNetDeal::create()); }, 3, 1023},
        {"polygon skeleton lines", [&] { return of(HO::PolygonSkeletonLiner::create()); }, 7, 511},
    };
    for (const WrapperStartCase& test : cases) {
        SCOPED_TRACE(test.name);
        const HO::StoredTopologySettings settings = test.settings();
        EXPECT_TRUE(settings.memoryLinkFIDs);
        EXPECT_EQ(settings.linkArcStyle, test.linkArcStyle);
        EXPECT_EQ(settings.topoProcessType, test.topoProcessType);
        EXPECT_TRUE(settings.nameFields.empty());
    }
    // The kernel's own start value of the repair's angle epsilon.
    HO::DataRepairEntityInfo* repair = HO::DataRepairEntityInfo::create();
    // Compared exactly, since this is an untouched start value and not the result of a
    // calculation.
    EXPECT_EQ(repair->getKernel()->getAngleEpsilon(), 0.0);
    HO::DataRepairEntityInfo::destroy(repair);

    // The hierarchy builds with 63 whatever its builder held.
    DataStore* rivers = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    HO::DataRiverHierarchy* hierarchy = HO::DataRiverHierarchy::create();
    hierarchy->addSourceLayer(rivers);
    // A value other than 63 is put in first, so that the 63 read after buildTopology can only come
    // from the build and not from what the builder already held.
    hierarchy->getDataSpatialCheck()->setTopoProcessType(1023);
    hierarchy->buildTopology();
    EXPECT_EQ(hierarchy->getDataSpatialCheck()->getTopoProcessType(), 63u);
    HO::DataRiverHierarchy::destroy(hierarchy);

    // This liner is never built, so the three tolerances below are already in its builder once
    // create returns.
    HO::PolygonSkeletonLiner* liner = HO::PolygonSkeletonLiner::create();
    EXPECT_DOUBLE_EQ(liner->getDataSpatialCheck()->getFuzzyTolerance(), 0.001);
    EXPECT_DOUBLE_EQ(liner->getDataSpatialCheck()->getIntersectionEpsilon(), 1e-6);
    EXPECT_DOUBLE_EQ(liner->getDataSpatialCheck()->getRedundancyVertexTolerance(), 0.001);
    // An empty name is dropped without disturbing the others: "", "NAME", "TAG" leaves NAME and
    // TAG, in the order they were added.
    liner->addNameField("");
    liner->addNameField("NAME");
    liner->addNameField("TAG");
    EXPECT_EQ(liner->getStoredSettings().nameFields, (std::vector<std::string>{"NAME", "TAG"}));
    HO::PolygonSkeletonLiner::destroy(liner);
}

TEST_F(RiverTopologyWrappersTest, TopoFieldGivenAsATemporaryStillReachesTheBuild)
{
    DataStore* rivers = named("rivers", {{"LINESTRING (0 0, 10 0)", {"Rhein", "a"}},
                                         {"LINESTRING (10 0, 20 0)", {"Rhein", "b"}},
                                         {"LINESTRING (10 0, 10 10)", {"Samina", "c"}}});
    // Both wrappers run through the same steps. Just one of the two pointers is filled in each
    // round, while the check at the end is shared.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "entity repair" : "touching rivers");
        OverlayOps::DataSpatialCheck* check = nullptr;
        HO::DataRepairEntityInfo* repair = nullptr;
        HO::DataTouchRiver* touch = nullptr;
        if (which == 0) {
            repair = HO::DataRepairEntityInfo::create();
            repair->addSourceLayer(rivers);
            // The temporary string dies at the end of this statement, before buildTopology reads
            // the field name. The wrapper therefore has to keep its own copy of the text; a stored
            // pointer would dangle by then.
            repair->setTopoField(std::string("NAME").c_str());
            repair->buildTopology();
            check = repair->getDataSpatialCheck();
        } else {
            touch = HO::DataTouchRiver::create();
            touch->addSourceLayer(rivers);
            touch->setTopoField(std::string("NAME").c_str());
            touch->buildTopology();
            check = touch->getDataSpatialCheck();
        }
        ASSERT_NE(check, nullptr);
        // Three features but two names: both Rhein lines share one name ID and Samina has the
        // other. The count is read before the wrapper that supplied the builder is destroyed.
        EXPECT_EQ(check->getLayerNameIDSize(0), 2u);
        // Both destroy calls run in each round, so each must accept null for the wrapper that was
        // not created.
        HO::DataRepairEntityInfo::destroy(repair);
        HO::DataTouchRiver::destroy(touch);
    }
}

TEST_F(RiverTopologyWrappersTest, TouchingRiversAreWrittenFromTheLastSourceOnly)
{
    // The first river runs along y = 0 from x = 0 to 100. The second leaves it at its middle, (50,
    // 0), and climbs in two pieces that meet at (50, 40). TAG names the source layer.
    DataStore* first = named("first", {{"LINESTRING (0 0, 100 0)", {"Rhein", "first"}}});
    DataStore* second = named("second", {{"LINESTRING (50 0, 50 40)", {"Samina", "second"}},
                                         {"LINESTRING (50 40, 50 80)", {"Samina", "second"}}});
    DataStore* result = namedResult("result");
    HO::DataTouchRiver* op = HO::DataTouchRiver::create();
    op->addSourceLayer(first);
    // The order of the addSourceLayer calls matters: this layer comes last, so it is the one whose
    // features are written.
    op->addSourceLayer(second);
    op->addDstLayer(result);
    op->setTopoField("NAME");
    op->buildTopology();
    op->process();
    // EXPECT rather than ASSERT, so that a failed export still reaches the destroy call below.
    EXPECT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
    const std::multiset<std::string> rows = rowsOf(result, {"TAG"});
    // Without this check an empty result would also pass the next one, which only asks that no row
    // comes from the first source.
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rows.count("first"), 0u);
    HO::DataTouchRiver::destroy(op);
}

TEST_F(RiverTopologyWrappersTest, NetPolygonCategoriesWriteEachResultIntoItsOwnLayers)
{
    // The two flags say which result layers the wrapper is given; the row sets say what each layer
    // must hold afterwards.
    struct Case {
        const char* name;
        bool network;
        bool tree;
        std::multiset<std::string> networkRows;
        std::multiset<std::string> treeRows;
    };
    const std::vector<Case> cases = {
        {"both", true, true, {"0"}, {"1"}},
        {"no tree layer: the network result only", true, false, {"0"}, {}},
        {"no network layer: the tree result only", false, true, {}, {"1"}},
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A closed square of side 10 and a line leaving its corner (10, 10). The square is
        // expected in the network result as CODE 0, the line in the tree result as CODE 1. The
        // counter in the names gives each case its own layers.
        DataStore* rivers = lines("rivers" + std::to_string(n),
                                  {"LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)", "LINESTRING (10 10, 20 20)"});
        // Both layers are made in each case, even when only one is handed over, so that the other
        // can be checked to have stayed empty.
        DataStore* network = emptyLines("network" + std::to_string(n));
        DataStore* tree = emptyLines("tree" + std::to_string(n));
        ++n;
        HO::DataNetpolygonCategory* op = HO::DataNetpolygonCategory::create();
        op->addSourceLayer(rivers);
        if (test.network)
            op->addNetworkLayer(network);
        if (test.tree)
            op->addTreeLayer(tree);
        op->buildTopology();
        op->processNetpolygonCategory();
        EXPECT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
        EXPECT_EQ(rowsOf(network, {"CODE"}), test.networkRows);
        EXPECT_EQ(rowsOf(tree, {"CODE"}), test.treeRows);
        HO::DataNetpolygonCategory::destroy(op);
    }
}

TEST_F(RiverTopologyWrappersTest, SkeletonLinerWritesByFeatureIdAndTheRepairByNameId)
{
    // Two features of one name meeting end to end, and one of another name.
    const std::vector<TextRow> rows = {{"LINESTRING (0 0, 10 0)", {"Rhein", "a"}},
                                       {"LINESTRING (10 0, 20 0)", {"Rhein", "b"}},
                                       {"LINESTRING (10 0, 10 10)", {"Samina", "c"}}};
    DataStore* rivers = named("rivers", rows);

    DataStore* byFeature = namedResult("byfeature");
    HO::PolygonSkeletonLiner* liner = HO::PolygonSkeletonLiner::create();
    liner->addSourceLayer(rivers);
    liner->addDstLayer(byFeature);
    liner->addNameField("NAME");
    liner->buildTopology();
    liner->processPolygonToSkeletonLine();
    EXPECT_TRUE(liner->exportResultData()) << StoreCore::LastError::text();
    // Each feature appears once with its own TAG. The two Rhein lines stay apart although they
    // share the name field given to the liner.
    EXPECT_EQ(rowsOf(byFeature, {"TAG"}), (std::multiset<std::string>{"a", "b", "c"}));
    HO::PolygonSkeletonLiner::destroy(liner);

    DataStore* byName = namedResult("byname");
    HO::DataRepairEntityInfo* repair = HO::DataRepairEntityInfo::create();
    repair->addSourceLayer(rivers);
    repair->addDstLayer(byName);
    repair->setTopoField("NAME");
    repair->buildTopology();
    repair->process();
    EXPECT_TRUE(repair->exportResult()) << StoreCore::LastError::text();
    // The arcs of one name are written one by one, all with the values of
    // one feature of that name.
    const std::multiset<std::string> named = rowsOf(byName, {"NAME", "TAG"});
    EXPECT_EQ(named.size(), 3u);
    EXPECT_EQ(named.count("Samina|c"), 1u);
    // Both Rhein rows must carry the same TAG, a twice or b twice; one of each would mean writing
    // by feature. Which of the two features supplies the values is left open.
    EXPECT_TRUE(named.count("Rhein|a") == 2 || named.count("Rhein|b") == 2) << ::testing::PrintToString(named);
    HO::DataRepairEntityInfo::destroy(repair);
}

TEST_F(RiverTopologyWrappersTest, HierarchyAndNetCleanUpRebuildTheLastSourceEntityByEntity)
{
    // The last argument lifts the CODE values of this layer to 100, while those of the second stay
    // below it, so a written CODE alone tells the source.
    DataStore* first = lines("first", {"LINESTRING (0 0, 100 0)"}, 100);
    DataStore* second = lines("second", {"LINESTRING (50 0, 50 40)", "LINESTRING (50 40, 50 80)"});
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "hierarchy" : "net clean-up");
        DataStore* result = emptyLines("result" + std::to_string(which));
        // Holds the outcome of the export, so that the wrapper can be destroyed in its own branch
        // and the checks shared after it.
        bool written = false;
        if (which == 0) {
            HO::DataRiverHierarchy* op = HO::DataRiverHierarchy::create();
            op->addSourceLayer(first);
            op->addSourceLayer(second);
            op->addDstLayer(result);
            op->buildTopology();
            op->processHierarchy();
            written = op->exportResultData();
            HO::DataRiverHierarchy::destroy(op);
        } else {
            HO::DataRiverNetDeal* op = HO::DataRiverNetDeal::create();
            op->addSourceLayer(first);
            op->addSourceLayer(second);
            op->addDstLayer(result);
            op->buildTopology();
            // The net clean-up exports straight after its build, whereas the hierarchy needs
            // processHierarchy in between.
            written = op->exportResultData();
            HO::DataRiverNetDeal::destroy(op);
        }
        EXPECT_TRUE(written) << StoreCore::LastError::text();
        // With a single field asked for, a row is just the text of its CODE and converts directly
        // to a number. Several fields would be joined by a bar, as in "Samina|c".
        for (const std::string& row : rowsOf(result, {"CODE"}))
            EXPECT_LT(std::stoi(row), 100) << "a feature of the first source was written";
    }
    // Without a source layer nothing is built and the writing says so.
    HO::DataRiverHierarchy* empty = HO::DataRiverHierarchy::create();
    // Building and processing without a source must simply return; the failure shows only in the
    // false result of the export.
    empty->buildTopology();
    empty->processHierarchy();
    EXPECT_FALSE(empty->exportResultData());
    HO::DataRiverHierarchy::destroy(empty);
}

} // namespace
