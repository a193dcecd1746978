/*
 * Edits the field lists of small layers through FeatureSchemaModify and checks names, values and
 * error state, both in the open store and in the file as OGR reads it. The parameterised tests run
 * on a shapefile and a GeoPackage and pass one store variable through a chain of changes, in which
 * every step builds on the one before. The path forms are tested on a shapefile in a folder of its
 * own, where a count of open descriptors shows that the layer was released.
 */
#include <CartoOps/layer/FeatureSchemaModify.h>

#include "../field/FieldTestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::FeatureSchemaModify;

namespace {

// EMPTY has no value in any row below, which makes it a field for dataRetrench to remove; CODE and
// NAME are filled throughout and must survive.
const std::vector<FieldDef> kSchemaEditFields = {
    {"CODE", DataType_Int32, 10, 0},
    {"NAME", DataType_String, 10, 0},
    {"NOTE", DataType_String, 8, 0},
    {"EMPTY", DataType_String, 8, 0},
};

const std::vector<FieldRow> kSchemaEditRows = {
    {{"7", "Vaduz", "n1", nullptr}},
    {{"8", "Schaan", nullptr, nullptr}},
    {{"9", "Balzers", "n3", nullptr}},
};

// Files of the folder that the process holds open.
int schemaEditOpenFilesUnder(const std::string& folder)
{
    // On Linux /proc/self/fd holds one symbolic link per open descriptor, pointing at the open
    // file.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code form doesn't throw when a descriptor is gone by the time its link is
        // read; such an entry is skipped.
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().compare(0, folder.size(), folder) == 0)
            ++count;
    }
    return count;
}

class FeatureSchemaModifyTest : public FieldLayerTest, public ::testing::WithParamInterface<FieldLayerKind> {};

} // namespace

TEST_P(FeatureSchemaModifyTest, EveryChangeKeepsTheValuesItDoesNotTouch)
{
    const FieldLayerKind kind = GetParam();
    DataStore* store = fieldLayer(kind, "roads", kSchemaEditFields, kSchemaEditRows);
    ASSERT_NE(nullptr, store);
    // Remembers the pointer the fixture handed out, since a change may leave a different one in
    // store.
    DataStore* held = store;

    // A text field: a shapefile reads blank numbers as 0, a value.
    std::unique_ptr<Field> extra(Field::CreateField("EXTRA", "", DataType_String, 12, 0, ""));
    ASSERT_TRUE(FeatureSchemaModify::dataInsertField(store, extra.get())) << LastError::text();
    // Names and widths are matched by position: A gets 5 and B gets 7.
    FeatureSchemaModify::NameList names;
    names.push_back("A");
    names.push_back("B");
    FeatureSchemaModify::IntList widths;
    widths.push_back(5);
    widths.push_back(7);
    ASSERT_TRUE(FeatureSchemaModify::dataInsertField(store, names, widths)) << LastError::text();
    ASSERT_TRUE(FeatureSchemaModify::dataDeleteField(store, "NOTE")) << LastError::text();
    ASSERT_TRUE(FeatureSchemaModify::dataDeleteField(store, names)) << LastError::text();
    // The inserted A and B are gone again, the surviving fields keep their order and EXTRA stands
    // last.
    EXPECT_EQ((std::vector<std::string>{"CODE", "NAME", "EMPTY", "EXTRA"}), fieldNamesOf(store));

    // Renamed and widened: a name longer than the old width fits afterwards.
    std::unique_ptr<Field> label(Field::CreateField("LABEL", "", DataType_String, 30, 0, ""));
    ASSERT_TRUE(FeatureSchemaModify::dataUpdateField(store, "NAME", label.get())) << LastError::text();
    // The values of NAME must be found under the new name, row by row.
    EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan", "Balzers"}), valuesOf(store, "LABEL"));
    EXPECT_EQ((std::vector<std::string>{"7", "8", "9"}), valuesOf(store, "CODE"));
    const int labelKey = store->GetFeatureSchema()->GetFieldIndex("LABEL");
    ASSERT_GE(labelKey, 0);
    EXPECT_EQ(30, store->GetFeatureSchema()->GetField(static_cast<uint64_t>(labelKey))->Length());

    // EMPTY and EXTRA hold no value in any row, the latter because it was added and not filled, so
    // both go.
    ASSERT_TRUE(FeatureSchemaModify::dataRetrench(store)) << LastError::text();
    EXPECT_LT(store->GetFeatureSchema()->GetFieldIndex("EMPTY"), 0);
    EXPECT_LT(store->GetFeatureSchema()->GetFieldIndex("EXTRA"), 0);
    ASSERT_TRUE(FeatureSchemaModify::addFeatureIDField(store, "f_uid")) << LastError::text();

    std::vector<std::string> fids;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The ids are taken from the features rather than written as constants, so the check holds
        // whatever number a format starts from.
        fids.push_back(std::to_string(feature->FID()));
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(fids, valuesOf(store, "f_uid"));
    EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan", "Balzers"}), valuesOf(store, "LABEL"));

    // Tells the fixture which pointer replaces the first one before the layer is released; the
    // file is then read with no store open on it.
    holdInstead(held, store);
    releaseLayer(store);
    const std::string file = layerPath(kind, "roads");
    EXPECT_TRUE(opensInOgrinfo(file)) << file;
    const OgrLayerRead read = readOgrLayer(file, "roads");
    ASSERT_TRUE(read.opened);
    // LABEL stands where NAME was, and the id field comes last.
    EXPECT_EQ((std::vector<std::string>{"CODE", "LABEL", "f_uid"}), read.fields);
    // A DBF column has a fixed width in the file, so for a shapefile the new width is checked
    // there too.
    if (kind == FieldLayerKind::Shapefile) {
        EXPECT_EQ(30, read.widths.at("LABEL"));
    }
    EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan", "Balzers"}), read.values.at("LABEL"));
    EXPECT_EQ((std::vector<std::string>{"7", "8", "9"}), read.values.at("CODE"));
}

TEST_P(FeatureSchemaModifyTest, RefusedChangesLeaveTheLayerAsItWas)
{
    DataStore* store = fieldLayer(GetParam(), "roads", kSchemaEditFields, kSchemaEditRows);
    ASSERT_NE(nullptr, store);
    // Bears the name of an existing field, so it serves both the rename of NAME onto CODE and the
    // insert of a second CODE.
    std::unique_ptr<Field> clash(Field::CreateField("CODE", "", DataType_String, 12, 0, ""));
    const struct {
        const char* what;
        // The store goes in by reference, so a pointer swapped by a refused change would be the
        // one inspected afterwards. The lambdas capture nothing and so convert to plain function
        // pointers.
        bool (*change)(DataStore*&, Field*);
    } cases[] = {
        {"delete of a missing field", [](DataStore*& s, Field*) { return FeatureSchemaModify::dataDeleteField(s, "NONE"); }},
        {"update of a missing field",
            [](DataStore*& s, Field* f) { return FeatureSchemaModify::dataUpdateField(s, "NONE", f); }},
        {"rename onto another field",
            [](DataStore*& s, Field* f) { return FeatureSchemaModify::dataUpdateField(s, "NAME", f); }},
        {"insert of a field there is", [](DataStore*& s, Field* f) { return FeatureSchemaModify::dataInsertField(s, f); }},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or an error left by the previous one would satisfy the check
        // below. The cases share one store, so each also relies on the last having changed
        // nothing.
        LastError::clear();
        EXPECT_FALSE(c.change(store, clash.get())) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        EXPECT_EQ((std::vector<std::string>{"CODE", "NAME", "NOTE", "EMPTY"}), fieldNamesOf(store)) << c.what;
        EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan", "Balzers"}), valuesOf(store, "NAME")) << c.what;
    }
}

// The last argument supplies the suffix of the test names, so a failure shows which layer kind it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Layers, FeatureSchemaModifyTest,
    ::testing::Values(FieldLayerKind::Shapefile, FieldLayerKind::GeoPackage),
    [](const ::testing::TestParamInfo<FieldLayerKind>& info) { return std::string(fieldLayerKindName(info.param)); });

class FeatureSchemaModifyPathTest : public FieldLayerTest {};

TEST_F(FeatureSchemaModifyPathTest, PathFormsOpenForUpdateAndAlwaysRelease)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    // The dot is a trap: cutting "with.dot/roads" at its last dot would leave "with" instead of
    // the layer's path.
    const std::string folder = m_folder + "/with.dot";
    std::filesystem::create_directory(folder);
    DataStore* made = nullptr;
    {
        std::unique_ptr<FeatureSchema> schema(fieldSchema(kSchemaEditFields, Encoding_UTF8));
        made = OverlayOps::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP,
            (folder + "/roads.shp").c_str(), "roads", schema.get(), "", SpatialReferenceType_Uknown, true, false);
        ASSERT_NE(nullptr, made);
        addRows(made, kSchemaEditRows);
        // Closes the layer just made, so that files found open later can be laid to the path
        // forms.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(made, true);
    }
    // Without an extension the stem is the file name, the dot in the folder
    // notwithstanding; the layer takes the change, so it was opened to write.
    ASSERT_TRUE(FeatureSchemaModify::dataInsertField((folder + "/roads").c_str(), "ADDED", 6)) << LastError::text();
    // A backslash is an ordinary character in a Linux file name, so this path works because the
    // function treats it as a separator.
    ASSERT_TRUE(FeatureSchemaModify::dataDeleteField((folder + "\\roads.shp").c_str(), "NOTE")) << LastError::text();
    EXPECT_EQ(0, schemaEditOpenFilesUnder(folder));

    LastError::clear();
    EXPECT_FALSE(FeatureSchemaModify::dataDeleteField((folder + "/roads.shp").c_str(), "NONE"));
    EXPECT_TRUE(LastError::has());
    // The field is missing, so the call fails after the layer has been opened; the early return
    // must close it as well.
    EXPECT_EQ(0, schemaEditOpenFilesUnder(folder)) << "a failed change still releases the layer";

    const OgrLayerRead read = readOgrLayer(folder + "/roads.shp");
    ASSERT_TRUE(read.opened);
    // NOTE gone and ADDED at the end show that both spellings of the path reached the same file.
    EXPECT_EQ((std::vector<std::string>{"CODE", "NAME", "EMPTY", "ADDED"}), read.fields);
    EXPECT_EQ((std::vector<std::string>{"Vaduz", "Schaan", "Balzers"}), read.values.at("NAME"));

    // The empty braces make a default directory_iterator, which is the end of the range. The count
    // shows that a refused path creates no stray file.
    const auto before = std::distance(std::filesystem::directory_iterator(m_folder), {});
    EXPECT_FALSE(FeatureSchemaModify::dataRetrench(""));
    // The cast selects the path overload; a bare nullptr would fit the store overload as well.
    EXPECT_FALSE(FeatureSchemaModify::addFeatureIDField(static_cast<const char*>(nullptr), "f_uid"));
    EXPECT_EQ(before, std::distance(std::filesystem::directory_iterator(m_folder), {}));
}

TEST_P(FeatureSchemaModifyTest, TrimmingKeepsOneFieldAndTheIdFieldIsInt32)
{
    // No field holds a value: the last one stays, so the table keeps a
    // column.
    const std::vector<FieldDef> empty = {{"A", DataType_String, 5, 0}, {"B", DataType_String, 5, 0}};
    DataStore* store = fieldLayer(GetParam(), "blank", empty, {{{nullptr, nullptr}}, {{nullptr, nullptr}}});
    ASSERT_NE(nullptr, store);
    ASSERT_TRUE(FeatureSchemaModify::dataRetrench(store)) << LastError::text();
    EXPECT_EQ((std::vector<std::string>{"B"}), fieldNamesOf(store));
    // A layer with one empty field left counts as a success, not as an error.
    ASSERT_TRUE(FeatureSchemaModify::dataRetrench(store)) << "nothing left to trim";
    EXPECT_EQ((std::vector<std::string>{"B"}), fieldNamesOf(store));
    // A field of the name that is no Int32 field is not overwritten.
    LastError::clear();
    // B is a text field, so the request is refused instead of filling it with ids.
    EXPECT_FALSE(FeatureSchemaModify::addFeatureIDField(store, "B"));
    EXPECT_TRUE(LastError::has());
    // A dash is how valuesOf shows a missing value, so both rows are still unset after the
    // refusal.
    EXPECT_EQ((std::vector<std::string>{"-", "-"}), valuesOf(store, "B"));
}
