// Road layers written store to store with the measures of their strokes.

#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelector.h>

#include "RefineOpsTestSupport.h"

#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelect.h>
#include <RoadGraphOps/Select/RoadSelectMeasureText.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace Vel {
namespace RoadGraphOps {
namespace {

// Selectors made by create() are given back through destroy(), so the smart pointer calls that
// instead of delete, also when an ASSERT leaves a test early.
struct HierarchySelectorRelease {
    void operator()(RoadNetworkHierarchicalSelector* s) const { RoadNetworkHierarchicalSelector::destroy(s); }
};
typedef std::unique_ptr<RoadNetworkHierarchicalSelector, HierarchySelectorRelease> HierarchySelectorPtr;

class RoadNetworkHierarchicalSelectorTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    RoadNetworkHierarchicalSelectorTest() : RefineOpsFolderTest("vel-roadhierarchy") {}
};

TEST(RoadNetworkHierarchicalSelectorTexts, MeasureTexts)
{
    // The values stand in the order betweenness, degree, length, weight, with weight = betweenness
    // x length / (degree + 1). The text carries 17 significant digits, so 0.3 reads
    // 0.29999999999999999, while whole numbers get no decimal point.
    EXPECT_EQ(roadMeasureTexts({0.3, 0, 1, 0.3 * 1 / (0 + 1.0)}), "0.29999999999999999,0,1,0.29999999999999999");
    // Here the degree divides: 0.5 x 0.75 / 3 = 0.125.
    EXPECT_EQ(roadMeasureTexts({0.5, 2, 0.75, 0.5 * 0.75 / (2 + 1.0)}), "0.5,2,0.75,0.125");
}

// Road a ends on b, whose other end meets c: b lies between them. Its
// degree is 2, its length half c's, its weight 1 x 0.5 / 3.
TEST_F(RoadNetworkHierarchicalSelectorTest, WritesTheFourMeasures)
{
    StoreCore::DataStore* roads = textLayer(
        "roads", Geometries::GeometryType_LineString, {"name"},
        {{"LINESTRING (0 0, 1 0)", {"a"}}, {"LINESTRING (1 -1, 1 1)", {"b"}}, {"LINESTRING (1 1, 5 1)", {"c"}}});
    ASSERT_NE(roads, nullptr);
    struct Case {
        const char* name;
        const char* bcField;
        // A multiset ignores the order of the features but still counts duplicates.
        std::multiset<std::string> keys;
    };
    // A key joins name, BC, DC, LEN and W with bars. Lengths are relative to the longest stroke, c
    // with 4, so a gets 1 / 4 = 0.25. The weights of a and c are 0 because their betweenness is 0.
    // In the second case the BC slot is empty, yet b keeps its weight of 0.5 / 3: betweenness
    // still enters the weight when it is not written.
    const Case cases[] = {
        {"every field", "BC", {"|a|0|1|0.25|0", "|b|1|2|0.5|0.16666666666666666", "|c|0|1|1|0"}},
        {"no betweenness field: the others keep their values",
         "",
         {"|a||1|0.25|0", "|b||2|0.5|0.16666666666666666", "|c||1|1|0"}},
    };
    for (const Case& c : cases) {
        // Each case writes to a shapefile of its own, so the fields of one run can't show up in
        // the other.
        const std::string layer = std::string("measured") + (c.bcField[0] != 0 ? "_all" : "_three");
        StoreCore::DataStore* out = emptyLike(roads, m_data + "/" + layer + ".shp");
        ASSERT_NE(out, nullptr);
        HierarchySelectorPtr selector(RoadNetworkHierarchicalSelector::create());
        selector->addSourceLayer(roads);
        selector->addDstLayer(out);
        selector->setTopoFields("name");
        selector->setDualGraph(true);
        selector->setUseNameID(true);
        selector->setIsRestuctEntity(true);
        selector->setBCField(c.bcField);
        selector->setDCField("DC");
        selector->setLengthField("LEN");
        selector->setWeightField("W");
        // This name and the three after it are set, but the export is expected to add no such
        // fields.
        selector->setCCField("CC");
        selector->setStrokeTypeField("ST");
        selector->setGradeField("GR");
        selector->setGradeValueField("GV");
        selector->process();
        ASSERT_TRUE(selector->exportDataResult()) << StoreCore::LastError::text();
        // The export can put another store in the destination's place, so the checks read the one
        // the selector lists now.
        out = RefineOpsTestSupport::adoptReplacedIn(m_stores, out, selector->getDstLayers()[0]);
        EXPECT_EQ(RefineOpsTestSupport::featureKeysOf(out, {"name", "BC", "DC", "LEN", "W"}), c.keys) << c.name;
        // A negative index means the schema has no field of that name.
        for (const char* absent : {"CC", "ST", "GR", "GV"})
            EXPECT_LT(out->GetFeatureSchema()->GetFieldIndex(absent), 0) << c.name << " " << absent;
    }
}

TEST_F(RoadNetworkHierarchicalSelectorTest, NoSourceLayerWritesNothing)
{
    StoreCore::DataStore* roads = textLayer("roads", Geometries::GeometryType_LineString, {"name"},
                                            {{"LINESTRING (0 0, 1 0)", {"a"}}});
    HierarchySelectorPtr selector(RoadNetworkHierarchicalSelector::create());
    // The layer is given as destination only, which leaves the lack of a source as the reason for
    // the failure.
    selector->addDstLayer(roads);
    selector->process();
    // Without a source process() builds no topology; the error shows only at the export, through
    // its result and the LastError text.
    EXPECT_EQ(selector->getKernel()->getTopology(), nullptr);
    EXPECT_FALSE(selector->exportDataResult());
    EXPECT_NE(StoreCore::LastError::text().find("no source layer"), std::string::npos) << StoreCore::LastError::text();
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
