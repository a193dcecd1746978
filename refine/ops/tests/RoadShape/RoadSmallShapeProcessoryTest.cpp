#include "RoadShapeTestSupport.h"

#include <RefineOps/RoadShape/RoadSmallShapeProcessory.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <map>

namespace {

using namespace RoadShapeTestSupport;
using Vel::RefineOps::RoadSmallShapeProcessory;

std::unique_ptr<RoadSmallShapeProcessory, void (*)(RoadSmallShapeProcessory*)> smallShapeMake()
{
    return {RoadSmallShapeProcessory::create(), [](RoadSmallShapeProcessory* op) { RoadSmallShapeProcessory::destroy(op); }};
}

// CODE -> the texts of the field over the features of that CODE ("<none>"
// without the field, "" for an empty value).
std::map<int, std::multiset<std::string>> smallShapeValues(DataStore* store, const char* field)
{
    std::map<int, std::multiset<std::string>> values;
    const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
    const int key = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const int c = static_cast<int>(feature->Attributemap().at(code).toDouble());
        std::string value = "<none>";
        if (key >= 0) {
            value.clear();
            if (feature->Attributemap().find(key)) {
                const char* text = feature->Attributemap().at(key).toString();
                value = text != nullptr ? text : "";
            }
        }
        values[c].insert(value);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

class RoadSmallShapeProcessoryTest : public RoadShapeLayersTest {
public:
    RoadSmallShapeProcessoryTest() : RoadShapeLayersTest("refineops-smallshape") {}
};

// A restrict store counts only as a line layer: the kernel is told the
// positions of the line layers given to addRistrictLayer, a store given
// there alone has no effect, and output k receives the k-th line layer that
// is no restrict layer.
TEST_F(RoadSmallShapeProcessoryTest, RestrictStoresTakeEffectAsLineLayersOnly)
{
    struct Row {
        const char* name;
        std::vector<DataStore*> lines;
        std::vector<DataStore*> restrict;
        std::set<int> kernelIds;
        std::vector<DataStore*> written;
    };
    const std::vector<Row> rows = {
        {"restrict layers after the roads", {m_roads, m_restrict, m_otherRestrict}, {m_restrict, m_otherRestrict},
         {1, 2}, {m_roads}},
        {"a restrict store that is no line layer", {m_roads}, {m_restrict}, {}, {m_roads}},
        {"a restrict layer between road layers", {m_roads, m_restrict, m_otherRoads}, {m_restrict, nullptr}, {1},
         {m_roads, m_otherRoads}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto op = smallShapeMake();
        for (DataStore* store : row.lines)
            op->addLineSourceLayer(store);
        for (DataStore* store : row.restrict)
            op->addRistrictLayer(store);
        for (std::size_t k = 0; k < row.written.size(); ++k)
            op->addOutputLayer(output("out" + std::to_string(run++)));
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(shapeRestrictIds(*op->getKernel()), row.kernelIds);
        ASSERT_EQ(op->getResultLayers().size(), row.written.size());
        for (std::size_t k = 0; k < row.written.size(); ++k) {
            SCOPED_TRACE(k);
            const bool first = row.written[k] == m_roads;
            EXPECT_EQ(shapeCodesOf(op->getResultLayers()[k]),
                      first ? shapeCodesFrom(kRoadCodes, kShapeRoads.size())
                            : shapeCodesFrom(kOtherRoadCodes, kShapeOtherRoads.size()));
        }
    }
}

// Classify mode: every road (by its name) gets its class as text in every
// flag field: the main road meets both restrict roads ("1"), the road in
// the north one ("2"), the cross road none ("4"); the arcs are written one
// by one whatever setRestuctEntity said (the main and the cross road are
// cut at their crossing: two features each). Without a flag field nothing
// is added. The normal mode with restructure entity writes whole roads.
// The output list is the builder's: the stores that hold the fields.
TEST_F(RoadSmallShapeProcessoryTest, ClassifyModeWritesTheClassIntoEveryFlagField)
{
    struct Row {
        const char* name;
        bool classify;
        std::vector<const char*> fields;
        std::size_t features;
    };
    const std::vector<Row> rows = {
        {"one flag field", true, {"CLASS"}, 5},
        {"two flag fields, a null and an empty name", true, {"CLASS", nullptr, "", "GRADE"}, 5},
        {"no flag field", true, {}, 5},
        {"the normal mode", false, {"CLASS"}, 3},
    };
    const std::map<int, std::string> classes = {{kRoadCodes, "1"}, {kRoadCodes + 1, "4"}, {kRoadCodes + 2, "2"}};
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto op = smallShapeMake();
        op->addLineSourceLayer(m_roads);
        op->addLineSourceLayer(m_restrict);
        op->addLineSourceLayer(m_otherRestrict);
        op->addRistrictLayer(m_restrict);
        op->addRistrictLayer(m_otherRestrict);
        op->addOutputLayer(output("classes" + std::to_string(run++)));
        op->addNameFields("CODE");
        op->setRestuctEntity(true);
        op->setClassifyStroke(row.classify);
        for (const char* field : row.fields)
            op->addFlagField(field);
        ASSERT_TRUE(op->process()) << LastError::text();
        ASSERT_EQ(op->getResultLayers().size(), 1u);
        DataStore* written = op->getResultLayers()[0];
        EXPECT_EQ(written->GetFeatureCount(true), static_cast<long>(row.features));
        std::size_t flagFields = 0;
        for (const char* field : {"CLASS", "GRADE"}) {
            if (written->GetFeatureSchema()->GetFieldIndex(field) < 0)
                continue;
            ++flagFields;
            for (const auto& values : smallShapeValues(written, field)) {
                SCOPED_TRACE(values.first);
                for (const std::string& value : values.second)
                    EXPECT_EQ(value, row.classify ? classes.at(values.first) : "");
            }
        }
        std::size_t named = 0;
        for (const char* field : row.fields)
            named += field != nullptr && *field != '\0' ? 1 : 0;
        EXPECT_EQ(flagFields, row.classify ? named : 0u);
        EXPECT_EQ(written->GetFeatureSchema()->GetFieldCount(),
                  m_roads->GetFeatureSchema()->GetFieldCount() + flagFields);
    }
}

// An arc whose attribute is 0 carries no class: here the road that runs
// along the restrict road shares its arc, which keeps the restrict layer's
// id and is not classified; the road is written from it without a value.
TEST_F(RoadSmallShapeProcessoryTest, AnArcWithoutAClassIsWrittenWithoutAValue)
{
    DataStore* along = lineLayer("along", {kShapeRestrict[0], "LINESTRING (0 100, 40 140)"}, kOtherRoadCodes);
    auto op = smallShapeMake();
    op->addLineSourceLayer(m_restrict);
    op->addLineSourceLayer(along);
    op->addRistrictLayer(m_restrict);
    DataStore* result = output("along");
    op->addOutputLayer(result);
    op->addNameFields("CODE");
    op->setClassifyStroke(true);
    op->addFlagField("CLASS");
    ASSERT_TRUE(op->process()) << LastError::text();
    std::size_t unclassed = 0;
    for (std::size_t i = 0; i < op->getLineTopology()->getTopoArcsSize(); ++i)
        unclassed += op->getLineTopology()->getTopoArc(i)->getAttribute() == 0 ? 1 : 0;
    ASSERT_GT(unclassed, 0u);
    const auto values = smallShapeValues(op->getResultLayers()[0], "CLASS");
    EXPECT_EQ(values.count(kRestrictCodes), 0u);
    ASSERT_EQ(values.count(kOtherRoadCodes), 1u);
    EXPECT_EQ(values.at(kOtherRoadCodes), std::multiset<std::string>{""});
    ASSERT_EQ(values.count(kOtherRoadCodes + 1), 1u);
    EXPECT_EQ(values.at(kOtherRoadCodes + 1), std::multiset<std::string>{"2"});
}

// The kernel runs without an output layer, but nothing is written and
// process answers false with the reason; so it does when every line layer
// is a restrict layer.
TEST_F(RoadSmallShapeProcessoryTest, NothingToWriteAnswersFalse)
{
    {
        auto op = smallShapeMake();
        op->addLineSourceLayer(m_roads);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("no output layer"), std::string::npos) << LastError::text();
        EXPECT_EQ(op->getKernel()->getTopology(), op->getLineTopology());
    }
    {
        auto op = smallShapeMake();
        op->addLineSourceLayer(m_restrict);
        op->addRistrictLayer(m_restrict);
        DataStore* result = output("restrictonly");
        op->addOutputLayer(result);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("restrict"), std::string::npos) << LastError::text();
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

} // namespace
