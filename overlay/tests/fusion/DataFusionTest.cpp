/*
 * Exercises DataFusion's field arithmetic and its callback form, dataFusion, on small SQLite point
 * layers. The fixture's layer() builds a store from rows of A and B with the target fields set to
 * -1; a test then runs a call and reads the outcome back through column() and visible(). The
 * expected numbers fix the method codes as 1 add, 2 subtract, 3 multiply and 4 divide. Failures
 * are checked through the return value, getMessages() and LastError, with standard output staying
 * empty. Several tests run calls in sequence on one store, so a later expectation may rest on
 * values an earlier call wrote.
 */
#include "../OverlayTestSupport.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Geometries/GeometryFactory.h>
#include <IO/StringConvert.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;
using OverlayOps::DataFusion;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using Names = StoreCoreVectorT<const char*>;

// Only the pointers are stored, so the texts must outlive the list, as string literals do. A null
// entry is allowed and is used to test a null field name.
Names list(std::initializer_list<const char*> texts)
{
    Names names;
    for (const char* text : texts)
        names.push_back(text);
    return names;
}

constexpr const char* kBeijing = "\xE5\x8C\x97\xE4\xBA\xAC";  // 北京 in UTF-8

// Field keys of the test layers.
constexpr int kA = 1;
// The keys must match the AddField calls in layer(), which also uses 0 for the feature id and 6
// for the geometry.
constexpr int kB = 2;
constexpr int kR = 3;
constexpr int kRI = 4;
constexpr int kLocal = 5;

// A and B of one feature; without A the feature has no value there.
struct Row {
    // Empty means that no attribute is added at all, which is different from a value of 0.
    std::optional<double> a;
    double b;
};

// Point layers with the real fields A, B, R, the integer field RI and a real
// field named 北京 in the layer's encoding; R, RI and 北京 start at -1.
class DataFusionTest : public ProviderFolderTest {
protected:
    DataFusionTest() : ProviderFolderTest("overlayfusion", false) {}

    // Creates the layer, inserts one feature per row and leaves the store rewound. Returns null
    // after recording a failure if the layer cannot be made, so callers assert on the result.
    DataStore* layer(const char* name, const std::vector<Row>& rows, Encoding encoding = Encoding_UTF8)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->SetStringEncoding(encoding);
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(kA, Field::CreateField("A", "", DataType_Double, 18, 6, ""), true);
        schema->AddField(kB, Field::CreateField("B", "", DataType_Double, 18, 6, ""), true);
        schema->AddField(kR, Field::CreateField("R", "", DataType_Double, 18, 6, ""), true);
        schema->AddField(kRI, Field::CreateField("RI", "", DataType_Int32, 10, 0, ""), true);
        // The field name is converted to the same encoding the schema was given above, so the
        // layer holds the name in its own bytes.
        const std::string local = OverlayOps::stringFromUTF8(kBeijing, encoding);
        schema->AddField(kLocal, Field::CreateField(local.c_str(), "", DataType_Double, 18, 6, ""), true);
        schema->AddField(6, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        // A connection of its own: the layer's encoding is its connection's.
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        // A fatal ASSERT cannot be used in a function that returns a value, hence the expectation
        // followed by an explicit return.
        EXPECT_NE(store, nullptr);
        if (store == nullptr)
            return nullptr;
        for (size_t i = 0; i < rows.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            if (rows[i].a)
                feature.AddAttribute(kA, Variant(*rows[i].a));
            feature.AddAttribute(kB, Variant(rows[i].b));
            // The arithmetic tests read -1 as "not written". The variants match their field types,
            // real for R and integer for RI.
            feature.AddAttribute(kR, Variant(-1.0));
            feature.AddAttribute(kRI, Variant(-1));
            feature.AddAttribute(kLocal, Variant(-1.0));
            feature.SetGeometry(Geometries::GeometryFactory::createPoint(double(i), double(i)), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // The rows (A, B) = (5, 2), (7, 3), (0, 4) are the base of many expected values below. The
    // zero in A gives a negative difference and a zero product and quotient.
    DataStore* sample() { return layer("sample", {{5, 2}, {7, 3}, {0, 4}}); }

    // The values of the field of every feature, in reading order; NaN
    // where a feature has none. Reading clears the attribute filter.
    static std::vector<double> column(DataStore* store, int key)
    {
        std::vector<double> values;
        // Clearing the filter makes hidden features readable, but it also means visible() must be
        // called before column() when a test wants to know whether a filter survived.
        store->SetAttributeFilter(nullptr);
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& attributes = feature->Attributemap();
            // NaN is unequal even to itself, so a column with a gap can never equal an expected
            // list; tests with gaps compare the other fields.
            values.push_back(attributes.find(key) ? OverlayOps::numberFromValue(attributes.at(key)) : std::nan(""));
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return values;
    }

    // How many features the store's current filters let through.
    static int visible(DataStore* store)
    {
        // The filters are left in place here, unlike in column(), because their effect is what
        // gets counted.
        store->ResetReading();
        int count = 0;
        while (Feature* feature = store->GetNextFeature()) {
            ++count;
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return count;
    }
};

using Doubles = std::vector<double>;

TEST_F(DataFusionTest, NullAndEmptyStoresAreReportedOnStandardOutput)
{
    DataStore* empty = layer("empty", {});
    ASSERT_NE(empty, nullptr);
    const struct {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so differently shaped
        // overloads fit one table.
        bool (*run)(DataStore*);
        DataStore* store;
        const char* message;
    } cases[] = {
        {"null, result field", [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A", "B"}), "R", 1); },
         nullptr, "datastore input is null!"},
        {"null, in place", [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A"}), list({"1"}), 1, false); },
         nullptr, "datastore input is null!"},
        {"empty, result field", [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A", "B"}), "R", 1); },
         empty, "datastore input is empty!"},
        {"empty, no field names", [](DataStore* s) { return DataFusion::dataArithmetic(s, list({}), 1); }, empty,
         "datastore input is empty!"},
        {"empty, no field names, constants",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({}), list({"1"}), 2, true); }, empty,
         "datastore input is empty!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message found below must come from this call.
        LastError::clear();
        CaptureStdout();
        EXPECT_FALSE(c.run(c.store));
        EXPECT_EQ(GetCapturedStdout(), "");
        // Exact equality also shows that messages do not pile up from one call to the next.
        EXPECT_EQ(DataFusion::getMessages(), c.message);
        EXPECT_NE(LastError::text().find(c.message), std::string::npos) << LastError::text();
    }
}

TEST_F(DataFusionTest, MissingFieldIsReportedOnceAndTheOthersAreComputed)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    CaptureStdout();
    // The missing name is dropped and the rest is computed as A - B: 5 - 2 = 3, 7 - 3 = 4, 0 - 4 =
    // -4. The call still returns true.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "NOPE", "B"}), "R", 2));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(DataFusion::getMessages(), "Field:NOPE doesn't exist!");
    EXPECT_EQ(column(store, kR), (Doubles{3, 4, -4}));

    // A field named twice is handed over twice: A x A.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "A"}), "R", 3));
    EXPECT_EQ(column(store, kR), (Doubles{25, 49, 0}));

    // The integer result field takes StoreTools' integer of each quotient.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), "RI", 4));
    // The quotients 2.5, 2.33 and 0 arrive as 2, 2 and 0.
    EXPECT_EQ(column(store, kRI), (Doubles{2, 2, 0}));
}

TEST_F(DataFusionTest, BadArgumentsGiveFalseAndLeaveTheStoreAsItWas)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    const struct {
        const char* name;
        bool (*run)(DataStore*);
        // An empty text means the call fails without leaving a message; the reason is then found
        // only in LastError.
        const char* message;
    } cases[] = {
        {"one field without constants", [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A"}), "R", 1); },
         ""},
        {"unknown code, result field",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A", "B"}), "R", 5); }, ""},
        {"unknown code, constants",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A"}), "R", list({"1"}), 6, true); }, ""},
        {"unknown code, in place with constants",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A"}), list({"1"}), 5, true); }, ""},
        {"unknown code, in place", [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A"}), 0); }, ""},
        {"no names with constants",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({}), "R", list({"1"}), 1, true); }, ""},
        {"null result name with constants",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A"}), nullptr, list({"1"}), 1, true); }, ""},
        {"null result name",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A", "B"}), nullptr, 1); },
         "resultField is null!"},
        {"missing result field",
         [](DataStore* s) { return DataFusion::dataArithmetic(s, list({"A", "B"}), "NOPE", 1); },
         "flagField:NOPE doesn't exist!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A filter that hides every feature shows whether the store was
        // touched: the call clears filters once it starts on the fields.
        store->SetAttributeFilter("A > 100");
        LastError::clear();
        CaptureStdout();
        EXPECT_FALSE(c.run(store));
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(DataFusion::getMessages(), c.message);
        // The reason names the layer, printed or not.
        EXPECT_NE(LastError::text().find("sample"), std::string::npos) << LastError::text();
        // No visible feature means the hiding filter is still set. This has to come before
        // column(), which clears it, and the filter is set again in each round for the same
        // reason.
        EXPECT_EQ(visible(store), 0);
        EXPECT_EQ(column(store, kR), (Doubles{-1, -1, -1}));
        // A is compared as well because the in-place cases would write there and not to R.
        EXPECT_EQ(column(store, kA), (Doubles{5, 7, 0}));
    }

    // One field with constants runs.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A"}), "R", list({"1"}), 1, true));
    // The constant is the second operand, so one field is enough: 5 + 1, 7 + 1, 0 + 1. It also
    // shows the store still works after the failed calls.
    EXPECT_EQ(column(store, kR), (Doubles{6, 8, 1}));
}

TEST_F(DataFusionTest, AllFieldsMissingGivesFalseWithFiltersCleared)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    store->SetAttributeFilter("A > 100");
    ASSERT_EQ(visible(store), 0);
    CaptureStdout();
    // The null name is passed over silently; only X and Y are reported, and their messages are
    // joined without a separator.
    EXPECT_FALSE(DataFusion::dataArithmetic(store, list({"X", nullptr, "Y"}), "R", 1));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(DataFusion::getMessages(), "Field:X doesn't exist!Field:Y doesn't exist!");
    // Unlike a call with bad arguments, this one got as far as looking up fields, so the filter is
    // gone although nothing was computed.
    EXPECT_EQ(visible(store), 3);

    // The first call removed the filter, so it is set again to check the in-place form with
    // constants.
    store->SetAttributeFilter("A > 100");
    CaptureStdout();
    EXPECT_FALSE(DataFusion::dataArithmetic(store, list({"X"}), list({"1"}), 1, true));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(DataFusion::getMessages(), "Field:X doesn't exist!");
    EXPECT_EQ(visible(store), 3);
    EXPECT_EQ(column(store, kR), (Doubles{-1, -1, -1}));
}

TEST_F(DataFusionTest, FlagsOrderConstantsOppositelyInPlaceAndIntoAResult)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    // Result field: true puts the fields first.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), "R", list({"1"}), 2, true));
    // Fields first is A - B - 1: 5 - 2 - 1 = 2, 7 - 3 - 1 = 3, 0 - 4 - 1 = -5.
    EXPECT_EQ(column(store, kR), (Doubles{2, 3, -5}));
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), "R", list({"1"}), 2, false));
    // Constant first is 1 - A - B: 1 - 5 - 2 = -6, 1 - 7 - 3 = -9, 1 - 0 - 4 = -3.
    EXPECT_EQ(column(store, kR), (Doubles{-6, -9, -3}));
    // In place: false subtracts the constants from the values.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A"}), list({"1"}), 2, false));
    EXPECT_EQ(column(store, kA), (Doubles{4, 6, -1}));
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A"}), list({"1"}), 2, true));
    // This starts from the 4, 6, -1 the previous call stored, so the order of the two matters: 1 -
    // 4 = -3, 1 - 6 = -5, 1 - (-1) = 2.
    EXPECT_EQ(column(store, kA), (Doubles{-3, -5, 2}));
}

TEST_F(DataFusionTest, InPlaceFormsWriteEveryGatheredField)
{
    DataStore* store = layer("inplace", {{4, 2}, {0, 8}});
    ASSERT_NE(store, nullptr);
    // 8 / value: the zero value stays, every other changes; both fields of
    // both features pass through the walk.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), list({"8"}), 4, true));
    // A single constant serves both fields: 8 / 4 = 2 for A, and 8 / 2 = 4 and 8 / 8 = 1 for B.
    EXPECT_EQ(column(store, kA), (Doubles{2, 0}));
    EXPECT_EQ(column(store, kB), (Doubles{4, 1}));
    EXPECT_EQ(column(store, kR), (Doubles{-1, -1}));
    // Pairwise constants, one per field.
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), list({"1", "10"}), 1, false));
    // These build on the quotients just written: A gets 2 + 1 and 0 + 1, B gets 4 + 10 and 1 + 10.
    EXPECT_EQ(column(store, kA), (Doubles{3, 1}));
    EXPECT_EQ(column(store, kB), (Doubles{14, 11}));
    // Without constants each code writes the values back unchanged.
    for (int method : {1, 2, 3, 4}) {
        // With two fields and no constants the values are not combined with each other, as they
        // would be in the form with a result field.
        EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), method));
        EXPECT_EQ(column(store, kA), (Doubles{3, 1}));
        EXPECT_EQ(column(store, kB), (Doubles{14, 11}));
    }
}

TEST_F(DataFusionTest, FieldNamesAreConvertedOnlyForStoresNotInUtf8)
{
    for (Encoding encoding : {Encoding_UTF8, Encoding_ASCII}) {
        SCOPED_TRACE(encoding == Encoding_UTF8 ? "UTF-8 layer" : "local code page layer");
        DataStore* store = layer(encoding == Encoding_UTF8 ? "utf8" : "local", {{5, 2}, {7, 3}}, encoding);
        ASSERT_NE(store, nullptr);
        // If the layer did not keep the requested encoding, the second round would merely repeat
        // the first.
        ASSERT_EQ(store->GetFeatureSchema()->GetStringEncoding(), encoding);
        // The UTF-8 name finds the field as the layer holds it.
        EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), kBeijing, 1));
        EXPECT_EQ(column(store, kLocal), (Doubles{7, 10}));
        EXPECT_TRUE(DataFusion::dataArithmetic(store, list({kBeijing, "B"}), "R", 3));
        // The local field is now an operand and holds the sums from the call before: 7 * 2 = 14
        // and 10 * 3 = 30.
        EXPECT_EQ(column(store, kR), (Doubles{14, 30}));
        // With a UTF-8 data code page the local name has the same bytes as the UTF-8 name and
        // would be found, so the failing lookup is tested only where the two differ.
        if (encoding != Encoding_UTF8 && !IO::StringConvert::isDataCodePageUTF8()) {
            // The local name itself is no UTF-8 name.
            const std::string local = OverlayOps::stringFromUTF8(kBeijing, encoding);
            CaptureStdout();
            EXPECT_FALSE(DataFusion::dataArithmetic(store, list({"A", "B"}), local.c_str(), 1));
            EXPECT_EQ(GetCapturedStdout(), "");
            EXPECT_EQ(DataFusion::getMessages(), "flagField:" + local + " doesn't exist!");
        }
    }
}

// Gives a text for the feature whose A is 7, the number A otherwise.
void textForSeven(const StoreCoreVectorT<Variant>& values, Variant& result)
{
    // 7 is exact in a double, so comparing with == is reliable. The variant's type changes with
    // the value, which lets one walk meet both a matching and a mismatched result.
    if (values[0].toDouble() == 7.0)
        result = Variant("seven");
    else
        result = Variant(values[0].toDouble() * 10.0);
}

TEST_F(DataFusionTest, ResultOfAnotherTypeStopsTheWalkAndFails)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    CaptureStdout();
    EXPECT_FALSE(DataFusion::dataFusion(store, list({"A"}), "R", textForSeven));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(DataFusion::getMessages(), "calculate result type different with field type!");
    // The first feature was written, the walk stopped at the second.
    EXPECT_EQ(column(store, kR), (Doubles{50, -1, -1}));
    EXPECT_NE(LastError::text().find("sample"), std::string::npos) << LastError::text();

    // A mismatch at the first feature writes nothing.
    DataStore* other = layer("first", {{7, 1}, {5, 1}});
    ASSERT_NE(other, nullptr);
    CaptureStdout();
    EXPECT_FALSE(DataFusion::dataFusion(other, list({"A"}), "R", textForSeven));
    // The text is not needed, but the capture still has to be closed before another can start.
    GetCapturedStdout();
    EXPECT_EQ(column(other, kR), (Doubles{-1, -1}));
    // The store reads again from its start afterwards.
    EXPECT_EQ(visible(other), 2);
}

TEST_F(DataFusionTest, FeatureWithoutAValueIsLeftUnwritten)
{
    DataStore* store = layer("gaps", {{5, 2}, {std::nullopt, 3}, {1, 4}});
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"A", "B"}), "R", 1));
    // The second feature has B = 3 but no A, so R keeps -1 and the missing value is not taken as
    // 0. The others get 5 + 2 = 7 and 1 + 4 = 5.
    EXPECT_EQ(column(store, kR), (Doubles{7, -1, 5}));
    EXPECT_TRUE(DataFusion::dataArithmetic(store, list({"B", "A"}), list({"1"}), 1, false));
    // One missing value holds back the whole feature, even its field B: the first 3 is 2 + 1, the
    // second is the untouched original, and the 5 is 4 + 1.
    EXPECT_EQ(column(store, kB), (Doubles{3, 3, 5}));
}

} // namespace
