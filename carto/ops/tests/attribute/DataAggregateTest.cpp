/*
 * Runs DataAggregate over small polygon layers and compares the destination rows with a table of
 * cases. Each case builds its own source and destination, hands the field pairs and the key index
 * to a fresh aggregate, and calls exportResult once or twice on it. The two layers hold the same
 * three fields in opposite orders, so values have to travel by name and not by position. rowsOf
 * turns the destination into texts for the comparison.
 */
#include "AttributeTestSupport.h"

#include <CartoOps/attribute/DataAggregate.h>

namespace AttributeTests {
namespace {

using Vel::CartoKernel::DataAggregate;

class DataAggregateTest : public AttributeTest {
protected:
    // "KEY|NAME|CODE" of every destination feature in FID order.
    static std::vector<std::string> rowsOf(DataStore* store)
    {
        // textsOf gives one text for each feature read, so the three lists line up by index. The
        // store must have all three fields: the loop below runs to the size of keys and indexes
        // the other two unchecked.
        const std::vector<std::string> keys = textsOf(store, "KEY");
        const std::vector<std::string> names = textsOf(store, "NAME");
        const std::vector<std::string> codes = textsOf(store, "CODE");
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < keys.size(); ++i)
            rows.push_back(keys[i] + "|" + names[i] + "|" + codes[i]);
        return rows;
    }
};

TEST_F(DataAggregateTest, SourceFeaturesAppendedByPairsAndKey)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Pairs allThree{{"KEY", "KEY"}, {"NAME", "NAME"}, {"CODE", "CODE"}};
    const std::string box = boxWkt(0, 0, 1, 1);
    struct Case {
        const char* name;
        std::vector<AttributeRow> sources;  // KEY, NAME, CODE
        std::vector<AttributeRow> present;  // in the destination before
        Pairs pairs;
        // Index into the pairs of the field that identifies a feature; -1 means no key, and 5 lies
        // past the three pairs.
        int key;
        int runs;
        std::vector<std::string> rows;
    };
    // In the keyed case both "b" sources arrive although they share a key, while "a" is held back
    // by the row already there. Keys are thus compared with what the destination held before the
    // run, and the second run finds both.
    const std::vector<Case> cases{
        {"without a key a second run doubles the copies", {{box, {"a", "n1", "1"}}, {box, {"b", "n2", "2"}}}, {},
            allThree, -1, 2, {"a|n1|1", "b|n2|2", "a|n1|1", "b|n2|2"}},
        {"with a key only new keys, and a second run adds nothing",
            {{box, {"a", "n1", "1"}}, {box, {"b", "n2", "2"}}, {box, {"b", "n3", "3"}}}, {{box, {"a", "old", "9"}}},
            allThree, 0, 2, {"a|old|9", "b|n2|2", "b|n3|3"}},
        {"a source without geometry is not copied", {{"", {"a", "n1", "1"}}, {box, {"b", "n2", "2"}}}, {}, allThree,
            -1, 1, {"b|n2|2"}},
        {"an empty source name keeps the later names paired", {{box, {"a", "n1", "1"}}},
            {}, {{"", "KEY"}, {"NAME", "NAME"}, {"CODE", "CODE"}}, -1, 1, {"|n1|1"}},
        {"a name missing from a schema skips its pair only", {{box, {"a", "n1", "1"}}}, {},
            {{"KEY", "KEY"}, {"MISSING", "NAME"}, {"CODE", "NOWHERE"}, {"NAME", "NAME"}}, -1, 1, {"a|n1|0"}},
        {"a null source value leaves the default, not the previous feature's value",
            {{box, {"a", "n1", "1"}}, {box, {"b", nullptr, nullptr}}}, {}, allThree, -1, 1,
            {"a|n1|1", "b||0"}},
        {"a key pair past the lists appends nothing", {{box, {"a", "n1", "1"}}}, {}, allThree, 5, 1, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* source = fieldLayer(("source" + suffix).c_str(), Geometries::GeometryType_Polygon,
            {{"KEY", DataType_String}, {"NAME", DataType_String}, {"CODE", DataType_Int32}}, c.sources);
        // The destination holds its fields in another order.
        std::vector<AttributeRow> present;
        // Reverses the values to suit the destination's field order: a, old, 9 becomes 9, old, a.
        for (const AttributeRow& row : c.present)
            present.push_back({row.wkt, {row.values[2], row.values[1], row.values[0]}});
        DataStore* destination = fieldLayer(("destination" + suffix).c_str(), Geometries::GeometryType_Polygon,
            {{"CODE", DataType_Int32}, {"NAME", DataType_String}, {"KEY", DataType_String}}, present);
        DataAggregate aggregate;
        aggregate.setSrcDataStore(source);
        aggregate.setDstDataStore(destination);
        // A null source after a real one must leave the real one in place, or no case would copy
        // anything.
        aggregate.setSrcDataStore(nullptr);
        for (const auto& pair : c.pairs) {
            aggregate.addSrcField(pair.first);
            aggregate.addDstField(pair.second);
        }
        aggregate.setPrimaryFieldIndex(c.key);
        for (int i = 0; i < c.runs; ++i)
            aggregate.exportResult();
        EXPECT_EQ(rowsOf(destination), c.rows);
    }
}

} // namespace
} // namespace AttributeTests
