/*
 * Copies features from source layers to destination layers and edits one text field on the way,
 * with the kind of edit chosen by a type code. Sources and destinations are paired by their
 * position in two lists. The tests compare the edited texts, the type and width the field has in
 * the destination, and the outcome when one of two pairs cannot be processed.
 */
#include <CartoOps/field/FieldFeatureChange.h>

#include "FieldTestSupport.h"

#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::FieldFeatureChange;

namespace {

const std::vector<FieldDef> kTextChangeFields = {
    {"TXT", DataType_String, 20, 0},
    {"NAME", DataType_String, 10, 0},
};

class FieldFeatureChangeTest : public FieldLayerTest {
protected:
    // NAME is the same "n" in each row, so the copying of a field that is not edited can be
    // checked by count and content.
    static std::vector<FieldRow> textChangeRows(const std::vector<const char*>& texts)
    {
        std::vector<FieldRow> rows;
        for (const char* text : texts)
            rows.push_back({{text, "n"}});
        return rows;
    }
};

} // namespace

TEST_F(FieldFeatureChangeTest, EditsCountCharactersAndWriteUntouchedValuesUnchanged)
{
    // The codes as the cases show them: 0x01 cuts to precision decimals, 0x02 drops the decimals,
    // 0x04 inserts, 0x08 deletes and 0x10 replaces.
    const struct {
        const char* what;
        int type;
        int precision;
        // Counted from 0 in characters, not bytes. In "Füd" index 2 is the place before d,
        // although ü takes two bytes and d starts at byte 3. An index beyond the end means the end
        // when inserting.
        int index;
        // The number of characters taken out. "abcdef" with index 1 and length 2 loses b and c and
        // becomes "adef"; "0512" with index 0 and length 2 loses 05 and gets X in its place. In
        // "a" nothing follows index 1, so the text stays, and the next feature is still cut at 1.
        int length;
        const char* insert;
        std::vector<const char*> texts;
        std::vector<std::string> expected;
    } cases[] = {
        {"cut to two decimals; no point stays", 0x01, 2, 0, 2, "", {"3.14159", "7"}, {"3.14", "7"}},
        {"decimals dropped; no point stays", 0x02, 2, 0, 2, "", {"12.5", "12"}, {"12", "12"}},
        {"insert beyond the end appends", 0x04, 2, 10, 2, "Z", {"ab"}, {"abZ"}},
        {"a short text keeps the position for the next", 0x08, 2, 1, 2, "", {"a", "abcdef"}, {"a", "adef"}},
        {"replace at the start", 0x10, 2, 0, 2, "X", {"0512"}, {"X12"}},
        {"a two-byte character goes whole", 0x08, 2, 1, 1, "", {"Fürstentum"}, {"Frstentum"}},
        {"insert after a two-byte character", 0x04, 2, 2, 2, "-", {"Füd"}, {"Fü-d"}},
    };
    for (const auto& c : cases) {
        DataStore* from = fieldLayer(FieldLayerKind::GeoPackage, "src", kTextChangeFields, textChangeRows(c.texts));
        // The destination starts empty, so the rows read back later all come from the run.
        DataStore* to = fieldLayer(FieldLayerKind::GeoPackage, "dst", kTextChangeFields, {});
        ASSERT_NE(nullptr, to) << c.what;
        FieldFeatureChange* op = FieldFeatureChange::create();
        op->addSrcDataStore(from);
        op->addDstDataStore(to);
        op->setChangeField("TXT");
        op->setChangeType(c.type);
        op->setPrecision(c.precision);
        op->setStringIndex(c.index);
        op->setStringModifyLength(c.length);
        op->setInsertString(c.insert);
        EXPECT_TRUE(op->process()) << c.what << ": " << LastError::text();
        // The destination is asked for again and handed to the fixture before destroy, because the
        // run can replace the store when it changes the field.
        DataStore* written = op->getDstDataStores()[0];
        holdInstead(to, written);
        FieldFeatureChange::destroy(op);
        EXPECT_EQ(nullptr, op);
        EXPECT_EQ(c.expected, valuesOf(written, "TXT")) << c.what;
        // As many "n" as there were texts: no feature is lost or written twice, even where its
        // text needed no edit.
        EXPECT_EQ(std::vector<std::string>(c.texts.size(), "n"), valuesOf(written, "NAME")) << c.what;
        for (DataStore* store : {from, written})
            releaseLayer(store);
        std::filesystem::remove(layerPath(FieldLayerKind::GeoPackage, "src"));
    }
}

TEST_F(FieldFeatureChangeTest, TheFieldBecomesAStringOfTheFieldSize)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    const struct {
        const char* what;
        // 0 stands for no size of its own and gives a width of 16.
        int size;
        int expected;
    } cases[] = {
        {"default", 0, 16},
        {"set", 30, 30},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("dst") + std::to_string(c.expected);
        // Both layers hold TXT as a Double, so the text type found at the end comes from the run.
        // Type 0x02 drops the decimals, which turns 1.5 into "1".
        DataStore* from = fieldLayer(FieldLayerKind::GeoPackage, "src" + name,
            {{"TXT", DataType_Double, 12, 3}}, {{{"1.5"}}});
        DataStore* to = fieldLayer(FieldLayerKind::Shapefile, name, {{"TXT", DataType_Double, 12, 3}}, {});
        ASSERT_NE(nullptr, to) << c.what;
        FieldFeatureChange op;
        op.addSrcDataStore(from);
        op.addDstDataStore(to);
        op.setChangeField("TXT");
        op.setChangeType(0x02);
        op.setFieldSize(c.size);
        ASSERT_TRUE(op.process()) << c.what << ": " << LastError::text();
        DataStore* written = op.getDstDataStores()[0];
        holdInstead(to, written);
        releaseLayer(written);
        const OgrLayerRead read = readOgrLayer(layerPath(FieldLayerKind::Shapefile, name));
        ASSERT_TRUE(read.opened) << c.what;
        EXPECT_EQ(OFTString, read.types.at("TXT")) << c.what;
        EXPECT_EQ(c.expected, read.widths.at("TXT")) << c.what;
        EXPECT_EQ((std::vector<std::string>{"1"}), read.values.at("TXT")) << c.what;
    }
}

TEST_F(FieldFeatureChangeTest, APairWithoutTheFieldFailsWhileTheOthersAreWritten)
{
    DataStore* from = fieldLayer(FieldLayerKind::GeoPackage, "src", kTextChangeFields, textChangeRows({"ab"}));
    DataStore* lacking = fieldLayer(FieldLayerKind::GeoPackage, "lacking", {{"NAME", DataType_String, 10, 0}}, {});
    DataStore* taking = fieldLayer(FieldLayerKind::GeoPackage, "taking", kTextChangeFields, {});
    ASSERT_NE(nullptr, taking);
    FieldFeatureChange op;
    // The source is added twice because each destination needs a partner at its own position: the
    // first pair is from and lacking, the second from and taking.
    op.addSrcDataStore(from);
    op.addSrcDataStore(from);
    op.addDstDataStore(lacking);
    op.addDstDataStore(taking);
    op.setChangeField("TXT");
    op.setChangeType(0x04);
    // No index is set, so the insertion happens at the start and "ab" becomes "!ab".
    op.setInsertString("!");
    LastError::clear();
    // One failed pair makes the whole run return false, though the second pair is still written in
    // full. The error text has to name the field that was not found.
    EXPECT_FALSE(op.process());
    EXPECT_NE(std::string::npos, LastError::text().find("TXT")) << LastError::text();
    // Index 1 still belongs to the second pair, so the failed first destination keeps its place in
    // the list.
    holdInstead(taking, op.getDstDataStores()[1]);
    // The failed destination receives no features at all, not even their NAME values.
    EXPECT_TRUE(valuesOf(lacking, "NAME").empty());
    EXPECT_EQ((std::vector<std::string>{"!ab"}), valuesOf(op.getDstDataStores()[1], "TXT"));
}
