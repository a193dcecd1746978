// Road layers selected store to store: classes from grades and class rates,
// target areas from a tool layer, and the thinned layers written.

#include <RoadGraphOps/Select/RoadNetworkSelector.h>

#include "RefineOpsTestSupport.h"

#include <RoadGraphOps/Select/RoadNetworkSelect.h>
#include <RoadGraphOps/Select/RoadSelectMeasureText.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

using RefineOpsTestSupport::RefineOpsFolderTest;

// Drives the selector end to end on small hand-made shapefiles and checks what comes back. Each
// fixture test follows one path: text rows become a source store, a selector is set up over it,
// process() does the work in memory, and exportDataResult() writes the destination store where the
// result is read back. Setup has to come before process(), and an export succeeds only after a
// process() that had something to select. The stores belong to the fixture's folder, while each
// selector is owned by the test through a smart pointer. The class limits and the number
// formatting are checked without any store.
struct SelectorRelease {
    void operator()(RoadNetworkSelector* s) const { RoadNetworkSelector::destroy(s); }
};
// Owning the selector this way also releases it when a failed ASSERT leaves the test body early.
typedef std::unique_ptr<RoadNetworkSelector, SelectorRelease> SelectorPtr;

class RoadNetworkSelectorTest : public RefineOpsFolderTest {
public:
    RoadNetworkSelectorTest() : RefineOpsFolderTest("vel-roadselector") {}

    // Roads named by the "name" field, as the missions read them.
    StoreCore::DataStore* namedRoads(const std::string& layer, const std::vector<TextRow>& rows)
    {
        return textLayer(layer, Geometries::GeometryType_LineString, {"name"}, rows);
    }

    // Sets up one source with its destination as layer 0 and leaves the rest to the caller: no
    // layer is selected and process() has not run. Without addSelectLayerID(0) the run yields no
    // topology.
    SelectorPtr selectorOn(StoreCore::DataStore* roads, StoreCore::DataStore* out)
    {
        SelectorPtr selector(RoadNetworkSelector::create());
        selector->addSourceLayer(roads);
        selector->addDstLayer(out);
        selector->setTopoFields("name");
        selector->setDualGraph(true);
        selector->setUseNameID(true);
        selector->setSimLen(0);
        return selector;
    }
};

TEST(RoadNetworkSelectorClasses, LimitsFromClassRates)
{
    struct Case {
        const char* name;
        std::vector<double> rates;
        std::vector<int> classes;
        std::vector<double> sorted;
    };
    // A limit is the count times the rate, cut to a whole number, with the full count closing the
    // list. For 10 items, 0.2 and 0.5 give 2 and 5, so two items get class 1, three get class 2
    // and five get class 3. The rate 0.05 gives 0.5, cut to 0, which leaves class 1 empty.
    const Case cases[] = {
        {"rates 0.5 and 0.2: limits 2, 5, 10", {0.5, 0.2}, {1, 1, 2, 2, 2, 3, 3, 3, 3, 3}, {0.2, 0.5}},
        {"no rate: class 1 everywhere", {}, std::vector<int>(10, 1), {}},
        {"rate 0.05: limit 0, the largest start at class 2", {0.05}, std::vector<int>(10, 2), {0.05}},
        {"rate 1: limit 10 and no further", {1.0}, std::vector<int>(10, 1), {1.0}},
    };
    for (const Case& c : cases) {
        // gradeClasses sorts the rates it is given in place, so each case passes a copy and the
        // order left in it is checked too.
        std::vector<double> rates = c.rates;
        EXPECT_EQ(RoadNetworkSelector::gradeClasses(10, rates), c.classes) << c.name;
        EXPECT_EQ(rates, c.sorted) << c.name;
    }
    RoadNetworkSelector selector;
    // Rates outside the range are dropped without an error, while exactly 1.0 is still accepted.
    for (double rate : {-0.1, 0.3, 1.1, 1.0})
        selector.addClassifyRate(rate);
    EXPECT_EQ(selector.getClassifyRates(), (std::vector<double>{0.3, 1.0}));
    EXPECT_EQ(roadMeasureText(3), "3");
    EXPECT_EQ(roadMeasureText(0.25), "0.25");
    // 0.25 is exact in binary and stays short; 0.3 is not, and its 17 significant digits show the
    // stored value.
    EXPECT_EQ(roadMeasureText(0.3), "0.29999999999999999");
}

// Ten roads from one node: each meets all others, so their scores are
// equal (0.2) and their grades 0.2 x length, all distinct.
TEST_F(RoadNetworkSelectorTest, ClassifyOnlyWritesClassAndGrade)
{
    // The name gives the length, slanted roads included: (6.6, 8.8) is 11 long and (-0.75, -1) is
    // 1.25. Distinct lengths leave no ties, so the order of the grades is fixed.
    StoreCore::DataStore* roads = namedRoads(
        "star", {{"LINESTRING (0 0, 15 0)", {"L15"}},       {"LINESTRING (0 0, 0 14)", {"L14"}},
                 {"LINESTRING (0 0, 0 -13)", {"L13"}},      {"LINESTRING (0 0, -12 0)", {"L12"}},
                 {"LINESTRING (0 0, 6.6 8.8)", {"L11"}},    {"LINESTRING (0 0, 8 -6)", {"L10"}},
                 {"LINESTRING (0 0, -5.4 7.2)", {"L9"}},    {"LINESTRING (0 0, -6.4 -4.8)", {"L8"}},
                 {"LINESTRING (0 0, 4.2 -5.6)", {"L7"}},    {"LINESTRING (0 0, -0.75 -1)", {"L1.25"}}});
    ASSERT_NE(roads, nullptr);
    StoreCore::DataStore* out = emptyLike(roads, m_data + "/graded.shp");
    ASSERT_NE(out, nullptr);
    SelectorPtr selector = selectorOn(roads, out);
    selector->setIsOnlyClassify(true);
    selector->addSelectLayerID(0);
    // Added largest first on purpose: the limits still come out as 2, 5 and 10, and the getter
    // returns the rates sorted after the run.
    selector->addClassifyRate(0.5);
    selector->addClassifyRate(0.2);
    selector->setGradeField("GRADE");
    selector->setGradeValueField("GVALUE");
    selector->process();
    ASSERT_TRUE(selector->exportDataResult()) << StoreCore::LastError::text();
    // The export can put another store in place of the one passed in, so out is taken again from
    // the selector before it is read.
    out = RefineOpsTestSupport::adoptReplacedIn(m_stores, out, selector->getDstLayers()[0]);
    const std::multiset<std::string> keys = RefineOpsTestSupport::featureKeysOf(out, {"name", "GRADE"});
    // A key is the field values, each led by a bar, so "|L13|2" is road L13 in class 2. The third
    // longest road is the first one past the limit of 2.
    const std::multiset<std::string> expected{"|L15|1", "|L14|1", "|L13|2", "|L12|2", "|L11|2",
                                              "|L10|3", "|L9|3",  "|L8|3",  "|L7|3",  "|L1.25|3"};
    EXPECT_EQ(keys, expected);
    const std::multiset<std::string> values = RefineOpsTestSupport::featureKeysOf(out, {"name", "GVALUE"});
    // The grade value is 0.2 x length: 15 gives 3 and 1.25 gives 0.25, written without trailing
    // zeros.
    EXPECT_EQ(values.count("|L15|3"), 1u);
    EXPECT_EQ(values.count("|L1.25|0.25"), 1u);
    EXPECT_EQ(selector->getClassifyRates(), (std::vector<double>{0.2, 0.5}));
}

// Tool features with the rates 1 and -0.5, or no number, add no target; 0
// and 0.5 do.
TEST_F(RoadNetworkSelectorTest, ToolRatesMakeTargets)
{
    StoreCore::DataStore* roads = namedRoads("roads", {{"LINESTRING (0 0, 1 0)", {"a"}}, {"LINESTRING (1 0, 2 0)", {"b"}}});
    // All five polygons are the same, so only the RATE text and the feature id can decide which
    // become targets.
    StoreCore::DataStore* tool = textLayer(
        "tool", Geometries::GeometryType_Polygon, {"RATE"},
        {{"POLYGON ((0 -1, 1 -1, 1 1, 0 1, 0 -1))", {"1"}}, {"POLYGON ((0 -1, 1 -1, 1 1, 0 1, 0 -1))", {"-0.5"}},
         {"POLYGON ((0 -1, 1 -1, 1 1, 0 1, 0 -1))", {"0"}}, {"POLYGON ((0 -1, 1 -1, 1 1, 0 1, 0 -1))", {"wide"}},
         {"POLYGON ((0 -1, 1 -1, 1 1, 0 1, 0 -1))", {"0.5"}}});
    ASSERT_NE(roads, nullptr);
    ASSERT_NE(tool, nullptr);
    struct Case {
        const char* name;
        std::vector<int> filter;
        std::vector<double> rates;
    };
    // An empty filter lets every feature through. The filter {0, 4} passes the rates "1" and
    // "0.5"; the first adds no target, so 0.5 alone remains, and the valid rate 0 of feature 2 is
    // left out.
    const Case cases[] = {{"every tool feature", {}, {0.0, 0.5}}, {"a tool filter", {0, 4}, {0.5}}};
    for (const Case& c : cases) {
        // The source can serve as its own destination here because nothing is exported.
        SelectorPtr selector = selectorOn(roads, roads);
        std::string field = "RATE";
        selector->setToolDataStore(tool);
        selector->setToolField(field.c_str());
        field = "gone"; // the selector keeps its own copy
        Algorithm::AlgorithmVectorT<int> fids;
        for (int fid : c.filter)
            fids.push_back(fid);
        selector->setToolFilter(fids);
        // The overall rate 1 asks for no thinning of its own, so the test looks at the targets
        // alone.
        selector->setSeleteRate(1);
        selector->addSelectLayerID(0);
        selector->process();
        EXPECT_EQ(selector->getKernel()->getTargetRates(), c.rates) << c.name;
    }
}

TEST_F(RoadNetworkSelectorTest, NothingSelectedWritesNothing)
{
    StoreCore::DataStore* roads = namedRoads("roads", {{"LINESTRING (0 0, 1 0)", {"a"}}});
    StoreCore::DataStore* out = emptyLike(roads, m_data + "/out.shp");
    SelectorPtr selector = selectorOn(roads, out);
    // No layer was selected, so process() returns without building a topology, and the failure
    // only shows when the export is asked for.
    selector->process();
    EXPECT_EQ(selector->getKernel()->getTopology(), nullptr);
    EXPECT_FALSE(selector->exportDataResult());
    EXPECT_NE(StoreCore::LastError::text().find("did not run"), std::string::npos) << StoreCore::LastError::text();
    // The opposite gap: layer 0 is selected but no source was added. process() must cope with
    // that, and the export fails as well.
    SelectorPtr empty(RoadNetworkSelector::create());
    empty->addSelectLayerID(0);
    empty->process();
    EXPECT_FALSE(empty->exportDataResult());
}

// A grid of four row and four column roads, crossing at their inner
// vertices: 24 arcs, and at the rate 0.75 two roads of three arcs go: the
// 18 arcs left are written one feature each, or as the six roads they
// rebuild. After reset the kernel forgets the topology the builder dropped.
TEST_F(RoadNetworkSelectorTest, SelectionWritesTheRoadsKept)
{
    // Each road is drawn with its two end points only. It meets the four crossing roads at 0, 1, 2
    // and 3, which makes three arcs per road and 8 x 3 = 24 in all.
    std::vector<TextRow> rows;
    for (int i = 0; i < 4; ++i) {
        const std::string at = std::to_string(i);
        rows.push_back({"LINESTRING (0 " + at + ", 3 " + at + ")", {"row" + at}});
        rows.push_back({"LINESTRING (" + at + " 0, " + at + " 3)", {"column" + at}});
    }
    StoreCore::DataStore* roads = namedRoads("grid", rows);
    struct Case {
        const char* name;
        bool entities;
        long features;
    };
    // At the rate 0.75 a quarter of the 24 arcs may go, which is 6, or two whole roads. The 18
    // left are written as they are, or joined by road into 18 / 3 = 6 features.
    const Case cases[] = {{"arcs", false, 18}, {"roads", true, 6}};
    for (const Case& c : cases) {
        const std::string layer = std::string("kept_") + c.name;
        StoreCore::DataStore* out = emptyLike(roads, m_data + "/" + layer + ".shp");
        ASSERT_NE(out, nullptr);
        SelectorPtr selector = selectorOn(roads, out);
        selector->setIsRestuctEntity(c.entities);
        selector->setSeleteRate(0.75);
        selector->addSelectLayerID(0);
        selector->process();
        ASSERT_NE(selector->getKernel()->getTopology(), nullptr);
        ASSERT_TRUE(selector->exportDataResult()) << StoreCore::LastError::text();
        // Checked after a successful export, so the null topology and the refused second export
        // come from reset() and not from a run that never happened.
        selector->reset();
        EXPECT_EQ(selector->getKernel()->getTopology(), nullptr);
        EXPECT_FALSE(selector->exportDataResult());
        // The stores are let go before the written file is counted from outside. The source goes
        // with them, which is why the grid is opened again for the next case.
        releaseAll();
        EXPECT_EQ(ogrFeatureCount(m_data + "/" + layer + ".shp", layer), c.features) << c.name;
        roads = openShapefile(m_data + "/grid.shp");
    }
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
