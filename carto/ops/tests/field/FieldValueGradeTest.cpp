/*
 * Grades features by matching a text field against LIKE patterns and writing the grade of the
 * first matching pattern into a grade field. The operator gets paired layers, the two field names
 * and a table from quoted pattern to grade, and creates the grade field if the result lacks it.
 * One suite runs on both shapefile and GeoPackage and covers match order and refused input. A
 * separate shapefile test checks that field names given in UTF-8 are found in layers of either
 * encoding.
 */
#include <CartoOps/field/FieldValueGrade.h>

#include "FieldTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::FieldValueGrade;

namespace {

const std::vector<FieldDef> kGradeFields = {
    {"CLASS", DataType_String, 12, 0},
    {"NAME", DataType_String, 10, 0},
};

// C matches no pattern used here, O'Brien needs a doubled quote inside its pattern, and A2 would
// match 'A%' but has no geometry and is left out of the results.
const std::vector<FieldRow> kGradeRows = {
    {{"A1", "a1"}},
    {{"AB", "ab"}},
    {{"B1", "b1"}},
    {{"C", "c"}},
    {{"O'Brien", "ob"}},
    {{"A2", "nogeom"}, false},
};

class FieldValueGradeTest : public FieldLayerTest, public ::testing::WithParamInterface<FieldLayerKind> {};

} // namespace

TEST_P(FieldValueGradeTest, TheFirstSortingPatternGivesTheGrade)
{
    const FieldLayerKind kind = GetParam();
    DataStore* from = fieldLayer(kind, "classes", kGradeFields, kGradeRows);
    DataStore* added = fieldLayer(kind, "added", kGradeFields, {});
    std::vector<FieldDef> withGrade = kGradeFields;
    withGrade.push_back({"GRADE", DataType_String, 20, 0});
    DataStore* existing = fieldLayer(kind, "existing", withGrade, {});
    ASSERT_NE(nullptr, existing);
    // Set only until the first pass is done: the layer that gains a GRADE field may come back
    // under another pointer, which the fixture then has to hold.
    DataStore* heldAdded = added;
    // The loop variable is a copy of the pointer, so reassigning it does not change added; that is
    // why the block below stores it back.
    for (DataStore* result : {added, existing}) {
        FieldValueGrade* op = FieldValueGrade::create();
        op->addSrcDataStore(from);
        op->addResultDataStore(result);
        op->setAttributeField("CLASS");
        op->setGradeField("GRADE");
        // "'A%'" sorts before "'AB%'": AB takes alpha.
        FieldValueGrade::GradeTable grades = {{"'AB%'", "ab"}, {"'A%'", "alpha"}, {"'B%'", "beta"},
            {"'O''B%'", "irish"}};
        ASSERT_TRUE(op->process(grades)) << LastError::text();
        // Read before destroy(), which sets op to null.
        result = op->getResultDataStores()[0];
        FieldValueGrade::destroy(op);
        EXPECT_EQ(nullptr, op);
        if (heldAdded != nullptr) {
            holdInstead(heldAdded, result);
            added = result;
            heldAdded = nullptr;
        }
        // The keys are tried in sorted order, and % sorts before B. AB therefore meets 'A%' first,
        // gets alpha, and the later 'AB%' does not replace it. C has no match and stays unset, yet
        // its row is still written.
        EXPECT_EQ((std::vector<std::string>{"alpha", "alpha", "beta", "-", "irish"}), valuesOf(result, "GRADE"));
        EXPECT_EQ((std::vector<std::string>{"a1", "ab", "b1", "c", "ob"}), valuesOf(result, "NAME"));
    }
    const FeatureSchema* addedSchema = added->GetFeatureSchema();
    const Field* addedGrade = addedSchema->GetField(static_cast<uint64_t>(addedSchema->GetFieldIndex("GRADE")));
    EXPECT_EQ(DataType_String, addedGrade->Datatype());
    // A grade field made by the operator is text of length 32, whereas one already present keeps
    // its own length of 20.
    EXPECT_EQ(32, addedGrade->Length());
    const FeatureSchema* existingSchema = existing->GetFeatureSchema();
    EXPECT_EQ(20,
        existingSchema->GetField(static_cast<uint64_t>(existingSchema->GetFieldIndex("GRADE")))->Length());
}

TEST_P(FieldValueGradeTest, PatternsAreOneQuotedTextOrRefused)
{
    const FieldLayerKind kind = GetParam();
    DataStore* from = fieldLayer(kind, "classes", kGradeFields, kGradeRows);
    DataStore* result = fieldLayer(kind, "graded", kGradeFields, {});
    ASSERT_NE(nullptr, result);
    // What the operator's condition selects is what the quoted condition
    // selects on the layer itself.
    StoreCoreVectorT<int> direct = from->CriteriaQuery("\"CLASS\" LIKE 'A%'", nullptr, SpatialOperations_Intersects);
    // A1, AB and A2: the direct query also selects the feature without geometry, which a graded
    // result omits.
    EXPECT_EQ(3u, direct.size());
    // In turn: no quotes, text after the closing quote, a doubled quote that leaves the text
    // unclosed, a single quote alone, and an inner quote that is not doubled.
    const char* refused[] = {"A%", "'A%' OR \"CLASS\" IS NOT NULL", "'A%'') OR (1=1", "'", "'A'B'"};
    for (const char* pattern : refused) {
        FieldValueGrade op;
        op.addSrcDataStore(from);
        op.addResultDataStore(result);
        op.setAttributeField("CLASS");
        op.setGradeField("GRADE");
        // A valid pattern stands beside the refused one, so the case also shows that one bad entry
        // rejects the whole table.
        FieldValueGrade::GradeTable grades = {{"'B%'", "beta"}, {pattern, "x"}};
        LastError::clear();
        EXPECT_FALSE(op.process(grades)) << pattern;
        EXPECT_TRUE(LastError::has()) << pattern;
        // A negative index means the field is absent: the patterns are checked before GRADE is
        // added. This also lets all cases share one result layer.
        EXPECT_LT(op.getResultDataStores()[0]->GetFeatureSchema()->GetFieldIndex("GRADE"), 0) << pattern;
        EXPECT_TRUE(valuesOf(op.getResultDataStores()[0], "NAME").empty()) << pattern;
    }
    // Fewer results than sources: nothing is written either.
    FieldValueGrade unpaired;
    unpaired.addSrcDataStore(from);
    // The same source is added twice to get two sources for one result.
    unpaired.addSrcDataStore(from);
    unpaired.addResultDataStore(result);
    unpaired.setAttributeField("CLASS");
    unpaired.setGradeField("GRADE");
    FieldValueGrade::GradeTable grades = {{"'A%'", "alpha"}};
    EXPECT_FALSE(unpaired.process(grades));
    EXPECT_TRUE(valuesOf(result, "NAME").empty());
    // A source without the attribute field fails the run.
    FieldValueGrade lacking;
    lacking.addSrcDataStore(from);
    lacking.addResultDataStore(result);
    // The table is valid here, so the missing field alone causes the failure, and the error has to
    // name it.
    lacking.setAttributeField("NONE");
    lacking.setGradeField("GRADE");
    EXPECT_FALSE(lacking.process(grades));
    EXPECT_NE(std::string::npos, LastError::text().find("NONE"));
}

// Runs every TEST_P of the suite once per layer kind, with the kind's name in the test name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Layers, FieldValueGradeTest,
    ::testing::Values(FieldLayerKind::Shapefile, FieldLayerKind::GeoPackage),
    [](const ::testing::TestParamInfo<FieldLayerKind>& info) { return std::string(fieldLayerKindName(info.param)); });

// Varies the encoding and not the layer kind, so it needs no test parameter.
class FieldValueGradeCodePageTest : public FieldLayerTest {};

TEST_F(FieldValueGradeCodePageTest, NamesAreLookedUpInTheLayersCodePage)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    const char* utf8Class = "\xE7\xB1\xBB\xE5\x88\xAB"; // 类别
    const char* utf8Grade = "\xE7\xAD\x89\xE7\xBA\xA7"; // 等级
    for (const Encoding encoding : {Encoding_ASCII, Encoding_UTF8}) {
        // The layer is created with the name in its own encoding, while the operator below is
        // given the UTF-8 form in both passes. Only a conversion inside the operator can make the
        // two meet.
        const std::string classField = encoding == Encoding_UTF8 ? utf8Class : localCodePageText(utf8Class);
        const std::string gradeField = encoding == Encoding_UTF8 ? utf8Grade : localCodePageText(utf8Grade);
        ASSERT_FALSE(classField.empty());
        const std::vector<FieldDef> fields = {{classField.c_str(), DataType_String, 10, 0}};
        const std::string tag = encoding == Encoding_UTF8 ? "utf8" : "gbk";
        DataStore* from = fieldLayer(FieldLayerKind::Shapefile, tag, fields, {{{"A1"}}, {{"B1"}}}, encoding);
        // Created without the grade field, so the operator must also write the new field's name in
        // the layer's encoding; the lookup by gradeField further down depends on it.
        DataStore* to = fieldLayer(FieldLayerKind::Shapefile, tag + "Graded", fields, {}, encoding);
        ASSERT_NE(nullptr, to);
        FieldValueGrade op;
        op.addSrcDataStore(from);
        op.addResultDataStore(to);
        op.setAttributeField(utf8Class);
        op.setGradeField(utf8Grade);
        FieldValueGrade::GradeTable grades = {{"'A%'", "alpha"}};
        ASSERT_TRUE(op.process(grades)) << tag << ": " << LastError::text();
        holdInstead(to, op.getResultDataStores()[0]);
        EXPECT_EQ((std::vector<std::string>{"alpha", "-"}), valuesOf(op.getResultDataStores()[0], gradeField.c_str()))
            << tag;
        DataStore* done = op.getResultDataStores()[0];
        // Released first, so that the file is opened from disk after the operator's layer is done
        // with it.
        releaseLayer(done);
        EXPECT_TRUE(opensInOgrinfo(layerPath(FieldLayerKind::Shapefile, tag + "Graded"))) << tag;
    }
}
