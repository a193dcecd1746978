/*
 * Deletes, renames or inserts fields of a layer, one kind per run, where the lists that were
 * filled decide which. In the first test each case fills the lists through a small function; the
 * shared loop then runs the operation and compares the result, the error state, the field names in
 * order and, if given, the shape of one field. The second test checks that names passed as UTF-8
 * reach a layer in the encoding it uses for its own field names.
 */
#include <CartoOps/field/FieldModify.h>

#include "FieldTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::FieldModify;

namespace {

// No case deletes or renames CODE, so its values 7 and 8 tell after each run whether the records
// survived the change of fields.
const std::vector<FieldDef> kFieldModifyFields = {
    {"CODE", DataType_Int32, 10, 0},
    {"NAME", DataType_String, 10, 0},
    {"NOTE", DataType_String, 8, 0},
};

const std::vector<FieldRow> kFieldModifyRows = {
    {{"7", "Vaduz", "a"}},
    {{"8", "Schaan", "b"}},
};

struct FieldShape {
    const char* name;
    DataType type;
    int length;
    int precision;
};

struct FieldModifyCase {
    const char* what;
    // Makes the add calls of one case. Their order matters, because names, types, sizes and
    // precisions belong together by index.
    std::function<void(FieldModify&)> configure;
    bool result;
    // The expected names in layer order. A renamed field is expected at the end: NAME renamed to
    // LABEL gives CODE, NOTE, LABEL.
    std::vector<std::string> fields;
    // A field to look at closely (name null: none).
    FieldShape shape;
};

class FieldModifyTest : public FieldLayerTest {};

} // namespace

TEST_F(FieldModifyTest, ModesAndListsFollowTheirRules)
{
    const std::vector<FieldModifyCase> cases = {
        {"delete and rename lists together run only the deletions",
            [](FieldModify& op) {
                // NAME is still there afterwards: with a name to delete, the rename lists are not
                // looked at.
                op.addDeleteField("NOTE");
                op.addOldField("NAME");
                op.addNewField("LABEL");
            },
            true, {"CODE", "NAME"}, {nullptr, DataType_Invalid, 0, 0}},
        {"old and new lists of unequal length fall to insert mode, which has nothing",
            [](FieldModify& op) {
                // Two old names against one new name is no valid rename, not even for the first
                // pair. The run still returns true, so success alone does not mean that a field
                // was renamed.
                op.addOldField("NAME");
                op.addOldField("NOTE");
                op.addNewField("LABEL");
            },
            true, {"CODE", "NAME", "NOTE"}, {nullptr, DataType_Invalid, 0, 0}},
        {"one size fewer than insert names inserts nothing",
            [](FieldModify& op) {
                // Two names and two types but one size: the counts must agree for the insertion as
                // a whole, so X is not created either, although it has both a type and a size.
                op.addInsertField("X");
                op.addInsertField("Y");
                op.addFieldType(0);
                op.addFieldType(2);
                op.addFieldSize(5);
            },
            true, {"CODE", "NAME", "NOTE"}, {nullptr, DataType_Invalid, 0, 0}},
        {"type 1 without a precision is a Double of precision 0",
            [](FieldModify& op) {
                // Unlike a missing size, a missing precision does not stop the insertion; it
                // counts as 0.
                op.addInsertField("D");
                op.addFieldType(1);
                op.addFieldSize(12);
            },
            true, {"CODE", "NAME", "NOTE", "D"}, {"D", DataType_Double, 12, 0}},
        {"type 5 is a String",
            [](FieldModify& op) {
                op.addInsertField("S");
                op.addFieldType(5);
                op.addFieldSize(6);
            },
            true, {"CODE", "NAME", "NOTE", "S"}, {"S", DataType_String, 6, 0}},
        {"dropped values let the next take their index",
            [](FieldModify& op) {
                // The negative type, the size 0 and the negative precision are not stored, so each
                // list ends up with one entry: type 1, size 9, precision 3. Had they been stored,
                // N would have met type -1 and size 0 at its index.
                op.addInsertField("N");
                op.addFieldType(-1);
                op.addFieldType(1);
                op.addFieldSize(0);
                op.addFieldSize(9);
                op.addFieldPrecision(-2);
                op.addFieldPrecision(3);
            },
            true, {"CODE", "NAME", "NOTE", "N"}, {"N", DataType_Double, 9, 3}},
        {"a name the layer lacks is passed over; the next is renamed and widened",
            [](FieldModify& op) {
                // Here a skipped name keeps its index. NONE takes X and size 1 with it, so NAME
                // still gets LABEL and 40 in place of its former length of 10.
                op.addOldField("NONE");
                op.addOldField("NAME");
                op.addNewField("X");
                op.addNewField("LABEL");
                op.addFieldSize(1);
                op.addFieldSize(40);
            },
            true, {"CODE", "NOTE", "LABEL"}, {"LABEL", DataType_String, 40, 0}},
        {"a deletion of a name the layer lacks changes nothing",
            [](FieldModify& op) { op.addDeleteField("NONE"); }, true, {"CODE", "NAME", "NOTE"},
            {nullptr, DataType_Invalid, 0, 0}},
        {"a refused rename fails the run; the next name is still renamed",
            [](FieldModify& op) {
                // CODE already exists, so NAME cannot take that name and stays. NOTE is renamed
                // all the same and, with no size given, keeps its length of 8.
                op.addOldField("NAME");
                op.addOldField("NOTE");
                op.addNewField("CODE");
                op.addNewField("REMARK");
            },
            false, {"CODE", "NAME", "REMARK"}, {"REMARK", DataType_String, 8, 0}},
    };
    int serial = 0;
    for (const FieldModifyCase& c : cases) {
        DataStore* store = fieldLayer(FieldLayerKind::GeoPackage, "layer" + std::to_string(serial++),
            kFieldModifyFields, kFieldModifyRows);
        ASSERT_NE(nullptr, store);
        // The pointer the fixture knows. process may leave the operation with another store, which
        // is fetched before destroy and exchanged for this one.
        DataStore* held = store;
        FieldModify* op = FieldModify::create();
        op->addSrcDataStore(store);
        c.configure(*op);
        LastError::clear();
        EXPECT_EQ(c.result, op->process()) << c.what;
        // An error must be set exactly when the run fails, so names that are merely passed over
        // may not leave one behind.
        EXPECT_EQ(!c.result, LastError::has()) << c.what << ": " << LastError::text();
        store = op->getSrcDataStores()[0];
        FieldModify::destroy(op);
        EXPECT_EQ(nullptr, op);
        holdInstead(held, store);
        EXPECT_EQ(c.fields, fieldNamesOf(store)) << c.what;
        EXPECT_EQ((std::vector<std::string>{"7", "8"}), valuesOf(store, "CODE")) << c.what;
        if (c.shape.name != nullptr) {
            // A negative index means the field was not found. It has to be ruled out before the
            // cast, which would turn -1 into a huge unsigned index.
            const int key = store->GetFeatureSchema()->GetFieldIndex(c.shape.name);
            ASSERT_GE(key, 0) << c.what;
            const Field* field = store->GetFeatureSchema()->GetField(static_cast<uint64_t>(key));
            EXPECT_EQ(c.shape.type, field->Datatype()) << c.what;
            EXPECT_EQ(c.shape.length, field->Length()) << c.what;
            EXPECT_EQ(c.shape.precision, field->Precision()) << c.what;
        }
    }
}

TEST_F(FieldModifyTest, NamesReachTheLayerInItsCodePage)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    // The same UTF-8 names against a layer whose fields are held in GBK and
    // one that holds them in UTF-8 (used unconverted there).
    const char* utf8Name = "\xE5\x90\x8D\xE7\xA7\xB0";     // 名称
    const char* utf8Remark = "\xE5\xA4\x87\xE6\xB3\xA8";   // 备注
    const std::string gbkName = localCodePageText(utf8Name);
    // If the conversion gave nothing, or the same bytes as the UTF-8 name, the GBK round could not
    // show that names are converted.
    ASSERT_FALSE(gbkName.empty());
    ASSERT_NE(std::string(utf8Name), gbkName);
    // Encoding_ASCII is the round whose field names are held in GBK.
    for (const Encoding encoding : {Encoding_ASCII, Encoding_UTF8}) {
        const std::string held = encoding == Encoding_UTF8 ? utf8Name : gbkName;
        const std::vector<FieldDef> fields = {{"CODE", DataType_Int32, 10, 0}, {held.c_str(), DataType_String, 10, 0}};
        const std::string layer = encoding == Encoding_UTF8 ? "utf8" : "gbk";
        DataStore* store = fieldLayer(FieldLayerKind::Shapefile, layer, fields, {{{"1", "x"}}}, encoding);
        ASSERT_NE(nullptr, store);
        // Makes sure the layer really took the encoding asked for; otherwise both rounds might
        // test the same thing.
        ASSERT_EQ(encoding, store->GetFeatureSchema()->GetStringEncoding());
        DataStore* original = store;
        FieldModify op;
        op.addSrcDataStore(store);
        // Both rounds pass the same UTF-8 bytes. In the GBK round NAME-like lookups succeed only
        // if the operation converts the old name before searching, and the new one before writing.
        op.addOldField(utf8Name);
        op.addNewField(utf8Remark);
        EXPECT_TRUE(op.process()) << layer << ": " << LastError::text();
        store = op.getSrcDataStores()[0];
        holdInstead(original, store);
        const std::string remark = encoding == Encoding_UTF8 ? std::string(utf8Remark) : localCodePageText(utf8Remark);
        EXPECT_EQ((std::vector<std::string>{"CODE", remark}), fieldNamesOf(store)) << layer;
        // The column is looked up by the name in the layer's own bytes, and "x" shows that the
        // value moved along with the rename.
        EXPECT_EQ((std::vector<std::string>{"x"}), valuesOf(store, remark.c_str())) << layer;
        // The handle is released first, so the check that follows opens the finished file from
        // disk.
        releaseLayer(store);
        EXPECT_TRUE(opensInOgrinfo(layerPath(FieldLayerKind::Shapefile, layer))) << layer;
    }
}
