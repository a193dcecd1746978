/*
 * Runs the field copy operator on small layers built through the shared fixture and reads the
 * results back. A run takes source and result layers paired by position, plus copied field names
 * paired by position with new fields that receive their values. Rows flow from the source through
 * process() into the result layer, which is then fetched from the operator's own result list. The
 * tests cover parsing into another type, refusal of unpaired lists, and a run in which one layer
 * fails while the next is still copied.
 */
#include <CartoOps/field/FieldValueCopy.h>

#include "FieldTestSupport.h"

#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::FieldValueCopy;

namespace {

// Both columns are text, so filling an Int32 copy field from osm_id forces a parse.
const std::vector<FieldDef> kValueCopyFields = {
    {"osm_id", DataType_String, 12, 0},
    {"NAME", DataType_String, 10, 0},
};

// One row parses as a number, one does not, and the last has no geometry, so a full copy yields
// two features, not three.
const std::vector<FieldRow> kValueCopyRows = {
    {{"123", "Vaduz"}},
    {{"abc", "Schaan"}},
    {{"99", "NoGeom"}, false},
};

class FieldValueCopyTest : public FieldLayerTest {
protected:
    DataStore* source() { return fieldLayer(FieldLayerKind::GeoPackage, "src", kValueCopyFields, kValueCopyRows); }
    DataStore* result(FieldLayerKind kind, const std::string& name)
    {
        return fieldLayer(kind, name, kValueCopyFields, {});
    }
    // A copy operator over one source and its results, with the pairs.
    static void configure(FieldValueCopy& op, DataStore* from, const std::vector<DataStore*>& to,
        const std::vector<const char*>& names, const std::vector<Field*>& fields)
    {
        op.addSrcDataStore(from);
        for (DataStore* store : to)
            op.addResultDataStore(store);
        // Names and fields pair by position: in the first test osm_id fills OSM_INT and NONE fills
        // LOST.
        for (const char* name : names)
            op.addCopyedFieldName(name);
        for (Field* field : fields)
            op.addCopyField(field);
    }
};

} // namespace

TEST_F(FieldValueCopyTest, ValuesAreParsedAsTheCopyFieldsKind)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* from = source();
    DataStore* to = result(FieldLayerKind::Shapefile, "copied");
    ASSERT_NE(nullptr, to);
    DataStore* held = to;
    FieldValueCopy* op = FieldValueCopy::create();
    configure(*op, from, {to}, {"osm_id", "NONE"},
        {Field::CreateField("OSM_INT", "", DataType_Int32, 10, 0, ""),
            Field::CreateField("LOST", "", DataType_String, 8, 0, "")});
    ASSERT_TRUE(op->process()) << LastError::text();
    // The result is taken from the operator rather than from the pointer passed in, and before
    // destroy(), which sets op to null.
    to = op->getResultDataStores()[0];
    FieldValueCopy::destroy(op);
    EXPECT_EQ(nullptr, op);
    holdInstead(held, to);
    // The feature without geometry is left out; "abc" becomes what the
    // value parser makes of it.
    const std::string parsed = fieldValueText(StoreTools::DataStoreStream::getVariantValue(DataType_Int32, "abc"));
    // The expectation comes from the same parser the stream offers, so it follows that parser's
    // answer for "abc". An empty text is compared as "-", the mark valuesOf gives for a value that
    // is not there.
    EXPECT_EQ((std::vector<std::string>{"123", parsed.empty() ? "-" : parsed}), valuesOf(to, "OSM_INT"));
    // The source has no field NONE; its partner LOST is still created but stays unset in both
    // rows, and the run succeeds.
    EXPECT_EQ((std::vector<std::string>{"-", "-"}), valuesOf(to, "LOST"));
    EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan"}), valuesOf(to, "NAME"));
    // The layer is released before OGR opens the same file, so the check reads what is on disk and
    // not a layer still in use.
    releaseLayer(to);
    const std::string file = layerPath(FieldLayerKind::Shapefile, "copied");
    EXPECT_TRUE(opensInOgrinfo(file));
    const OgrLayerRead read = readOgrLayer(file);
    EXPECT_EQ((std::vector<std::string>{"osm_id", "NAME", "OSM_INT", "LOST"}), read.fields);
    // Either integer width passes; what matters is that the column did not end up as text or real.
    const OGRFieldType type = read.types.at("OSM_INT");
    EXPECT_TRUE(type == OFTInteger || type == OFTInteger64) << type;
}

TEST_F(FieldValueCopyTest, UnpairedListsAreRefusedBeforeAnythingIsWritten)
{
    DataStore* from = source();
    DataStore* first = result(FieldLayerKind::GeoPackage, "first");
    DataStore* second = result(FieldLayerKind::GeoPackage, "second");
    ASSERT_NE(nullptr, second);
    // Each case breaks one pairing only: the first has two results for one source but one name and
    // one field, the second has matching layers but two names for one field.
    const struct {
        const char* what;
        std::vector<DataStore*> results;
        std::vector<const char*> names;
    } cases[] = {
        {"two result layers for one source", {first, second}, {"osm_id"}},
        {"more copied names than copy fields", {first}, {"osm_id", "NAME"}},
    };
    for (const auto& c : cases) {
        FieldValueCopy op;
        configure(op, from, c.results, c.names, {Field::CreateField("OSM_INT", "", DataType_Int32, 10, 0, "")});
        // Cleared per case so that has() can only report an error of this run.
        LastError::clear();
        EXPECT_FALSE(op.process()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        // Both layers are checked in both cases: an unchanged field list shows that OSM_INT was
        // not added before the refusal, and the empty NAME list that no row was written.
        for (DataStore* store : {first, second}) {
            EXPECT_EQ((std::vector<std::string>{"osm_id", "NAME"}), fieldNamesOf(store)) << c.what;
            EXPECT_TRUE(valuesOf(store, "NAME").empty()) << c.what;
        }
    }
}

TEST_F(FieldValueCopyTest, ARefusedFieldFailsTheRunWhileOtherLayersAreCopied)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    // A shapefile has no column for bytes; the GeoPackage takes them.
    DataStore* from = source();
    DataStore* second = fieldLayer(FieldLayerKind::GeoPackage, "src2", kValueCopyFields, kValueCopyRows);
    DataStore* refusing = result(FieldLayerKind::Shapefile, "refusing");
    DataStore* taking = result(FieldLayerKind::GeoPackage, "taking");
    ASSERT_NE(nullptr, taking);
    DataStore* heldRefusing = refusing;
    DataStore* heldTaking = taking;
    FieldValueCopy op;
    op.addSrcDataStore(from);
    op.addSrcDataStore(second);
    op.addResultDataStore(refusing);
    // Position decides the pairs: the first source goes to the shapefile, the second to the
    // GeoPackage.
    op.addResultDataStore(taking);
    op.addCopyedFieldName("NAME");
    op.addCopyField(Field::CreateField("RAW", "", DataType_BLOB, 0, 0, ""));
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_NE(std::string::npos, LastError::text().find("RAW")) << LastError::text();
    holdInstead(heldRefusing, op.getResultDataStores()[0]);
    holdInstead(heldTaking, op.getResultDataStores()[1]);
    // The layer that refused RAW gets no rows at all, not even its NAME values, while the later
    // pair is completed although process() returns false.
    EXPECT_TRUE(valuesOf(op.getResultDataStores()[0], "NAME").empty());
    EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan"}), valuesOf(op.getResultDataStores()[1], "NAME"));
}
