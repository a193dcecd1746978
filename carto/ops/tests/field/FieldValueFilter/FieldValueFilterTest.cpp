/*
 * Runs the value filter on one-row and two-row GeoPackage layers and compares the text of the
 * written values. A bit mask selects the rule for the named change fields and also which fields
 * and geometries reach the result; decimals, length, letter case and rounding refine the value.
 * The table test gives each rule its own pair of layers, and the later tests cover the mask bits
 * for output and the runs that return false. Sources and results pair by position, as the last
 * test shows by giving two results to one source.
 */
#include <CartoOps/field/FieldValueFilter.h>

#include "../FieldTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::FieldValueFilter;

namespace {

// V carries most of the tested texts, D shows the same rules on a numeric column, and NAME is
// never a change field, so it reveals whether other values pass through.
const std::vector<FieldDef> kValueFilterFields = {
    {"V", DataType_String, 40, 0},
    {"D", DataType_Double, 16, 4},
    {"NAME", DataType_String, 12, 0},
};

struct ValueFilterCase {
    const char* what;
    const char* field;
    const char* text;
    // Empty where the text is to be taken as one value.
    const char* separator;
    // In this table 0x01 takes the largest and 0x02 the smallest of several numbers, 0x20 the
    // first and 0x40 the last token.
    std::uint64_t type;
    // Digits kept after the point: at 0, "12.7" becomes "12" when cut and "13" when rounded.
    std::uint64_t decimals;
    // Largest number of characters kept, 0 for no cut: 3 turns "12345" into "123".
    std::uint64_t length;
    // 0x1 gives upper case, 0x2 lower case, 0 leaves letters alone.
    std::uint64_t changeCase;
    bool rounding;
    const char* expected;
};

class FieldValueFilterTest : public FieldLayerTest {
protected:
    DataStore* source(const std::string& name, const std::vector<FieldRow>& rows)
    {
        return fieldLayer(FieldLayerKind::GeoPackage, name, kValueFilterFields, rows);
    }
    DataStore* result(const std::string& name) { return source(name, {}); }
    // Whether each feature of the store has a geometry, in FID order.
    static std::vector<bool> geometriesOf(DataStore* store)
    {
        std::vector<bool> out;
        // Rewound before and after the scan, so that it sees the first feature and leaves the
        // store at its start for the next reader.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            out.push_back(feature->GetGeometry() != nullptr);
            // Each feature handed out by the store has to be destroyed here, after its geometry
            // was looked at.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }
};

} // namespace

TEST_F(FieldValueFilterTest, ValueRules)
{
    // Rounding works on the written digits: 2.675 has no exact double and lies just below the
    // half, so binary rounding would give 2.67 where 2.68 is expected. 0.995 carries to 1.00 and
    // is written in its shortest form, "1". Texts with a sign or an exponent do not count as
    // numeric and stay whole. The literals are split after \x9F because a hex escape swallows
    // following hex digits, and the letter e is one.
    const std::vector<ValueFilterCase> cases = {
        {"cut at 0 decimals", "V", "12.7", "", 0x01, 0, 0, 0, false, "12"},
        {"rounded at 0 decimals", "V", "12.7", "", 0x01, 0, 0, 0, true, "13"},
        {"largest of several", "V", "3,11,7", ",", 0x01, 0, 0, 0, false, "11"},
        {"smallest of several", "V", "3,11,7", ",", 0x02, 0, 0, 0, false, "3"},
        {"a sign is not numeric", "V", "-5", "", 0x01, 0, 0, 0, false, "-5"},
        {"an exponent is not numeric", "V", "1e3", "", 0x01, 0, 0, 0, false, "1e3"},
        {"first token", "V", "A/B/C", "/", 0x20, 0, 0, 0, false, "A"},
        {"last token", "V", "A/B/C", "/", 0x40, 0, 0, 0, false, "C"},
        {"only separators fall to the numeric test and keep", "V", "//", "/", 0x20, 0, 0, 0, false, "//"},
        {"cut to a length", "V", "12345", "", 0x01, 0, 3, 0, false, "123"},
        {"largest keeps its shortest decimals", "V", "3,12.7,7", ",", 0x01, 2, 0, 0, false, "12.7"},
        {"a Double keeps its shortest decimals", "D", "12.7", "", 0x01, 2, 0, 0, false, "12.7"},
        {"rounding on the decimal digits", "V", "2.675", "", 0x01, 2, 0, 0, true, "2.68"},
        {"rounding carries into the integer part", "V", "0.995", "", 0x01, 2, 0, 0, true, "1"},
        {"upper case maps ASCII letters only", "V", "Stra\xC3\x9F" "e \xC3\xA4n", "", 0x01, 0, 0, 0x1, false,
            "STRA\xC3\x9F" "E \xC3\xA4N"},
        {"lower case drops the separator strings", "V", "A-B", "-", 0x01, 0, 0, 0x2, false, "ab"},
        {"type 0x04 leaves values", "V", "12.7", "", 0x04 | 0x01, 0, 0, 0x1, false, "12.7"},
    };
    int serial = 0;
    for (const ValueFilterCase& c : cases) {
        // A running number gives every case its own layer names, so no case reads rows of another.
        const std::string index = std::to_string(serial++);
        const bool inD = std::string(c.field) == "D";
        // The tested text goes into the column under test; the other one gets a filler that suits
        // its type, "x" for V or 1 for D.
        DataStore* from = source("s" + index, {{{inD ? "x" : c.text, inD ? c.text : "1", "keep"}}});
        DataStore* to = result("r" + index);
        ASSERT_NE(nullptr, from);
        ASSERT_NE(nullptr, to);
        FieldValueFilter* op = FieldValueFilter::create();
        op->addSrcDataStore(from);
        op->addResultDataStore(to);
        op->addChangeField(c.field);
        op->setSplitChar(c.separator);
        op->setFilterType(c.type);
        op->setFloatNum(c.decimals);
        op->setStringNum(c.length);
        op->setChangeCase(c.changeCase);
        op->setRounding(c.rounding);
        EXPECT_TRUE(op->process()) << c.what << ": " << LastError::text();
        FieldValueFilter::destroy(op);
        EXPECT_EQ(nullptr, op);
        EXPECT_EQ((std::vector<std::string>{c.expected}), valuesOf(to, c.field)) << c.what;
        EXPECT_EQ((std::vector<std::string>{"keep"}), valuesOf(to, "NAME")) << c.what;
        // No case in the table sets 0x08, so the geometry has to survive.
        EXPECT_EQ((std::vector<bool>{true}), geometriesOf(to)) << c.what;
    }
}

TEST_F(FieldValueFilterTest, FilterTypesChooseWhatIsWritten)
{
    const std::vector<FieldRow> rows = {{{"12.7", "3.5", "a"}}, {{"8", "4", "b"}}};
    DataStore* from = source("src", rows);
    DataStore* only = result("only");
    DataStore* without = result("without");
    ASSERT_NE(nullptr, without);
    FieldValueFilter onlyChange;
    onlyChange.addSrcDataStore(from);
    onlyChange.addResultDataStore(only);
    onlyChange.addChangeField("V");
    // 0x10 writes the change field alone and 0x08 drops the geometry, while 0x01 still cuts 12.7
    // to 12. NAME and D exist in the result but stay unset.
    onlyChange.setFilterType(0x10 | 0x08 | 0x01);
    ASSERT_TRUE(onlyChange.process()) << LastError::text();
    EXPECT_EQ((std::vector<std::string>{"12", "8"}), valuesOf(only, "V"));
    EXPECT_EQ((std::vector<std::string>{"-", "-"}), valuesOf(only, "NAME"));
    EXPECT_EQ((std::vector<std::string>{"-", "-"}), valuesOf(only, "D"));
    EXPECT_EQ((std::vector<bool>{false, false}), geometriesOf(only));

    FieldValueFilter withoutChange;
    withoutChange.addSrcDataStore(from);
    withoutChange.addResultDataStore(without);
    withoutChange.addChangeField("V");
    // The reverse choice: with 0x04 and no value rule beside it, V stays unset and the other
    // fields are copied. In the table above, 0x04 together with 0x01 passes V through unchanged.
    withoutChange.setFilterType(0x08 | 0x04);
    ASSERT_TRUE(withoutChange.process()) << LastError::text();
    EXPECT_EQ((std::vector<std::string>{"-", "-"}), valuesOf(without, "V"));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), valuesOf(without, "NAME"));
    EXPECT_EQ((std::vector<std::string>{"3.5", "4"}), valuesOf(without, "D"));
    EXPECT_EQ((std::vector<bool>{false, false}), geometriesOf(without));
}

TEST_F(FieldValueFilterTest, LayersWithoutChangeFieldsAreCopiedAndFailTheRun)
{
    const std::vector<FieldRow> rows = {{{"12.7", "3.5", "a"}}, {{"8.25", "4", "b"}}};
    const std::vector<FieldDef> otherFields = {{"W", DataType_String, 40, 0}, {"NAME", DataType_String, 12, 0}};
    // This layer has W but not the change field V, so it is copied whole, makes the run return
    // false and is named in the error text.
    DataStore* lacking = fieldLayer(FieldLayerKind::GeoPackage, "lacking", otherFields, {{{"12.7", "a"}}});
    DataStore* lackingResult = fieldLayer(FieldLayerKind::GeoPackage, "lackingResult", otherFields, {});
    DataStore* holding = source("holding", rows);
    DataStore* holdingResult = result("holdingResult");
    ASSERT_NE(nullptr, holdingResult);
    FieldValueFilter op;
    op.addSrcDataStore(lacking);
    op.addResultDataStore(lackingResult);
    op.addSrcDataStore(holding);
    op.addResultDataStore(holdingResult);
    // Neither filter type nor decimals are set, so the defaults apply: 12.7 and 8.25 are cut to 12
    // and 8. The lacking layer comes first, which shows that its failure does not stop the next
    // pair.
    op.addChangeField("V");
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_NE(std::string::npos, LastError::text().find("lacking")) << LastError::text();
    EXPECT_EQ((std::vector<std::string>{"12.7"}), valuesOf(lackingResult, "W"));
    EXPECT_EQ((std::vector<std::string>{"12", "8"}), valuesOf(holdingResult, "V"));

    // No change field named at all: copied whole, false.
    DataStore* copy = result("copy");
    FieldValueFilter none;
    none.addSrcDataStore(holding);
    none.addResultDataStore(copy);
    EXPECT_FALSE(none.process());
    EXPECT_EQ((std::vector<std::string>{"12.7", "8.25"}), valuesOf(copy, "V"));
    // Unpaired lists write nothing.
    DataStore* unpaired = result("unpaired");
    FieldValueFilter twoResults;
    twoResults.addSrcDataStore(holding);
    twoResults.addResultDataStore(unpaired);
    twoResults.addResultDataStore(copy);
    twoResults.addChangeField("V");
    EXPECT_FALSE(twoResults.process());
    // Only this layer can prove that nothing was written, since copy already holds the rows of the
    // run before.
    EXPECT_TRUE(valuesOf(unpaired, "V").empty());
}
