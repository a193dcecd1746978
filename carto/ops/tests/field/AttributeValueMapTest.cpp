/*
 * Replaces old text values by new ones in chosen fields of small layers and reads the columns
 * back. Each case gives the operation a list of fields and a list of value tables, runs
 * exportResultData and compares its result and both columns with what is expected. The second test
 * runs the same steps on a shapefile that refuses updates, where the run must fail with an error
 * and leave the values alone.
 */
#include <CartoOps/field/AttributeValueMap.h>

#include "FieldTestSupport.h"

#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::AttributeValueMap;

namespace {

const std::vector<FieldDef> kValueMapFields = {
    {"HIGHWAY", DataType_String, 12, 0},
    {"NUM", DataType_String, 6, 0},
};

// "primary" occurs twice, so a replacement has to reach each feature that holds the value. "1" and
// "1.0" are equal as numbers but not as texts, which shows that values are matched as texts.
const std::vector<FieldRow> kValueMapRows = {
    {{"primary", "1"}},
    {{"track", "1.0"}},
    {{"primary", "2"}},
    {{"service", "1"}},
};

struct ValueMapCase {
    const char* what;
    std::vector<const char*> fields;
    // One table for each entry of fields, matched by position. A table is a flat list of old
    // value, new value, old value, new value, so {"2", "two"} turns 2 into two.
    std::vector<std::vector<const char*>> tables;
    bool result;
    std::vector<std::string> highway;
    std::vector<std::string> num;
};

class AttributeValueMapTest : public FieldLayerTest {};

} // namespace

TEST_F(AttributeValueMapTest, ValuesTakeTheirTablesNewValue)
{
    const std::vector<std::string> highway = {"primary", "track", "primary", "service"};
    const std::vector<std::string> num = {"1", "1.0", "2", "1"};
    const std::vector<ValueMapCase> cases = {
        {"an empty new value keeps the old one; an unheld old value changes nothing", {"HIGHWAY"},
            {{"primary", "main", "track", "", "footway", "path"}}, true, {"main", "track", "main", "service"}, num},
        {"1 and 1.0 are different classes", {"NUM"}, {{"1", "one"}}, true, highway, {"one", "1.0", "2", "one"}},
        {"a repeated old value keeps its first new value, a trailing entry is ignored", {"HIGHWAY", "NUM"},
            {{"primary", "A", "primary", "B", "service"}, {"2", "two"}}, true, {"A", "track", "A", "service"},
            {"1", "1.0", "two", "1"}},
        {"field names without tables change nothing", {"HIGHWAY", "NUM"}, {{"primary", "main"}}, false, highway,
            num},
        {"tables without field names change nothing", {}, {{"primary", "main"}}, false, highway, num},
    };
    // The number gives each case a layer name of its own (roads0, roads1 and so on), because this
    // loop does not release its layers.
    int serial = 0;
    for (const ValueMapCase& c : cases) {
        DataStore* store =
            fieldLayer(FieldLayerKind::GeoPackage, "roads" + std::to_string(serial++), kValueMapFields, kValueMapRows);
        ASSERT_NE(nullptr, store);
        AttributeValueMap* op = AttributeValueMap::create();
        op->setSourceDataStore(store);
        for (const char* field : c.fields)
            op->addField(field);
        // Tables carry no field name, so the order of the addAttribute calls has to follow the
        // order of the addField calls.
        for (const auto& table : c.tables) {
            StoreCoreVectorT<const char*> pairs;
            for (const char* text : table)
                pairs.push_back(text);
            op->addAttribute(pairs);
        }
        EXPECT_EQ(c.result, op->exportResultData()) << c.what;
        AttributeValueMap::destroy(op);
        // destroy must also clear the caller's pointer. The layer itself has to outlive the
        // operation, as its columns are read next.
        EXPECT_EQ(nullptr, op);
        EXPECT_EQ(c.highway, valuesOf(store, "HIGHWAY")) << c.what;
        EXPECT_EQ(c.num, valuesOf(store, "NUM")) << c.what;
    }
}

TEST_F(AttributeValueMapTest, ARefusedUpdateFailsWithItsReason)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* made = fieldLayer(FieldLayerKind::Shapefile, "roads", kValueMapFields, kValueMapRows);
    ASSERT_NE(nullptr, made);
    // The first handle is given up before the same file is opened again by its path.
    releaseLayer(made);
    DataStore* readOnly = OverlayOps::DataStoreImport::importDataStore(
        layerPath(FieldLayerKind::Shapefile, "roads").c_str(), "roads", DatastoreType_SHP, Encoding_ASCII, false);
    ASSERT_NE(nullptr, readOnly);
    // This handle did not come from fieldLayer, so it is entered into the fixture's list by hand.
    m_stores.push_back(readOnly);
    AttributeValueMap op;
    op.setSourceDataStore(readOnly);
    op.addField("HIGHWAY");
    StoreCoreVectorT<const char*> pairs;
    pairs.push_back("primary");
    pairs.push_back("main");
    op.addAttribute(pairs);
    // An error left by the setup would satisfy the has() check below even if the run reported
    // nothing.
    LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ((std::vector<std::string>{"primary", "track", "primary", "service"}), valuesOf(readOnly, "HIGHWAY"));
}
