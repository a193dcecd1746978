// The qualitative classification: votes by shared or whole measures, the
// per-part copies, the flag field added or converted, the pairing of origin
// and output layers, and the run without reference layers.

#include "RelateTestSupport.h"

#include <OverlayOps/relate/DataQualitative.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataQualitative;

// (TAG, CLASS) of every written copy, in reading order ("-": no value).
std::vector<std::pair<std::string, std::string> > qualitativeRows(DataStore* store)
{
    std::vector<std::pair<std::string, std::string> > rows;
    const FeatureSchema* schema = store->GetFeatureSchema();
    // A field the layer lacks has a negative index, which the lambda below turns into a dash
    // instead of a lookup.
    const int tag = schema->GetFieldIndex("TAG");
    const int flag = schema->GetFieldIndex("CLASS");
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        // The index is tested before the attribute map is searched. A missing field, a missing
        // entry and a null text all end as a dash, so a copy without a class differs from one with
        // an empty class.
        auto text = [&](int index) {
            const char* t = index >= 0 && feature.Attributemap().find(index)
                ? feature.Attributemap().at(index).toString() : nullptr;
            return std::string(t != nullptr ? t : "-");
        };
        rows.push_back({text(tag), text(flag)});
        return true;
    }));
    return rows;
}

// Needed inside EXPECT_EQ: the comma between the template arguments is not protected by
// parentheses, and the preprocessor would split the macro argument there.
typedef std::vector<std::pair<std::string, std::string> > QualitativeRows;

// Adds to the layer fixture an output whose flag field already exists as an integer, and the
// wiring shared by the tests that classify against a reference.
class DataQualitativeTest : public RelateLayerTest {
protected:
    // An output layer with TAG and an integer CLASS field.
    DataStore* integerOutput(const char* name)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("TAG", "", DataType_String, 20, 0, ""), true);
        // PartsFlagFieldAndLayers reads this attribute by its position 2, so the order of the
        // fields here must stay.
        schema->AddField(2, Field::CreateField("CLASS", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Polygon);
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, true);
        // ASSERT macros return without a value and cannot stand in a function that returns one, so
        // a failed creation is reported here and the null pointer still reaches the caller.
        EXPECT_NE(store, nullptr) << LastError::text();
        return store;
    }

    // Not GoogleTest's SetUp hook, so a test has to call it itself. TAG of the reference supplies
    // the class and CLASS of the output receives it. Further layers can be added afterwards, as
    // the last test does.
    static void setUp(DataQualitative& op, DataStore* origin, DataStore* ref, DataStore* output,
        DataQualitative::SpatialAssociationType type)
    {
        op.addDataStore(origin);
        op.addRefDataStore(ref);
        op.addOutputDataStore(output);
        op.addRefClassifyField("TAG");
        op.setOutFlagField("CLASS");
        op.setAssociationType(type);
    }
};

TEST_F(DataQualitativeTest, TheWinningClass)
{
    // One origin square against a set of references. The order of refs matters for the tie case,
    // where Q is stored first and P still has to win.
    struct Case {
        const char* name;
        RelateRows refs;
        DataQualitative::SpatialAssociationType type;
        const char* winner; // null: the feature is not written
    };
    // The overlap with the origin is the weight. In the first case P shares 4 x 10 = 40 and Q 6 x
    // 10 = 60, so Q wins. With two P of 30 each against one Q of 40, the sum 60 wins for P.
    const auto shared = DataQualitative::SpatialAssociationType_Area;
    // The full area of a reference is the weight, however little of it meets the origin. P from
    // -100 to 1 counts 1010 against 90 for Q, while by shared area the same layers give 10 against
    // 90 and Q wins.
    const auto whole = DataQualitative::SpatialAssociationType_Intersects;
    // The origin square is 0..10.
    const std::vector<Case> cases = {
        {"the larger overlap wins", {{"P", relateRect(-5, 0, 4, 10)}, {"Q", relateRect(4, 0, 15, 10)}}, shared, "Q"},
        {"whole reference areas weigh under type 1",
         {{"P", relateRect(-100, 0, 1, 10)}, {"Q", relateRect(1, 0, 10, 10)}}, whole, "P"},
        {"the same layers under type 3", {{"P", relateRect(-100, 0, 1, 10)}, {"Q", relateRect(1, 0, 10, 10)}}, shared,
         "Q"},
        {"two of one class beat a larger single",
         {{"P", relateRect(0, 0, 3, 10)}, {"P", relateRect(3, 0, 6, 10)}, {"Q", relateRect(6, 0, 10, 10)}}, shared,
         "P"},
        {"equal totals: the first class in byte order",
         {{"Q", relateRect(0, 0, 5, 10)}, {"P", relateRect(5, 0, 10, 10)}}, shared, "P"},
        {"a reference far away classes nothing", {{"P", relateRect(50, 50, 60, 60)}}, shared, nullptr},
        {"type 5 relates nothing", {{"P", relateRect(0, 0, 10, 10)}},
         static_cast<DataQualitative::SpatialAssociationType>(5), nullptr},
    };
    // Goes into the layer names, so that the layers of one case are not those of the case before.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        DataStore* origin = layer("origin" + std::to_string(round), {{"O", relateRect(0, 0, 10, 10)}});
        DataStore* ref = layer("ref" + std::to_string(round), c.refs);
        DataStore* output = layer("out" + std::to_string(round), {});
        DataQualitative op;
        setUp(op, origin, ref, output, c.type);
        ASSERT_TRUE(op.process()) << LastError::text();
        // The output starts without a CLASS field, which is added during the run, so the store is
        // taken from the operator's result list.
        DataStore* written = op.getResultLayers()[0];
        // Without a winner the output has to stay empty; a copy with an empty class would fail as
        // well, since it would show as a row.
        const QualitativeRows expected = c.winner != nullptr ? QualitativeRows{{"O", c.winner}} : QualitativeRows{};
        EXPECT_EQ(qualitativeRows(written), expected);
    }
}

TEST_F(DataQualitativeTest, PartsFlagFieldAndLayers)
{
    DataStore* ref = layer("ref", {{"P", relateRect(0, 0, 5, 5)}, {"Q", relateRect(10, 0, 15, 5)}});
    // Two parts in two classes; a part meeting nothing; a feature meeting
    // nothing.
    DataStore* origin = layer("origin", {{"two", "MULTIPOLYGON (((1 1, 2 1, 2 2, 1 2, 1 1)), ((11 1, 12 1, 12 2, 11 2, 11 1)))"},
                                         {"one", "MULTIPOLYGON (((1 3, 2 3, 2 4, 1 4, 1 3)), ((30 1, 31 1, 31 2, 30 2, 30 1)))"},
                                         {"none", "MULTIPOLYGON (((40 40, 41 40, 41 41, 40 41, 40 40)))"}},
        Geometries::GeometryType_MultiPolygon);
    DataStore* output = layer("out", {}, Geometries::GeometryType_MultiPolygon);
    // Makes sure the field is really missing; otherwise the checks of type and length below would
    // say nothing about a field the operator adds.
    ASSERT_LT(output->GetFeatureSchema()->GetFieldIndex("CLASS"), 0);
    DataQualitative op;
    setUp(op, origin, ref, output, DataQualitative::SpatialAssociationType_Area);
    ASSERT_TRUE(op.process()) << LastError::text();
    DataStore* written = op.getResultLayers()[0];
    // Five parts go in and three copies come out: both parts of two, each with its own class, and
    // the part of one that lies in P. The part at 30 and the whole of none meet no reference.
    EXPECT_EQ(qualitativeRows(written), QualitativeRows({{"two", "P"}, {"two", "Q"}, {"one", "P"}}));
    // The missing flag field was added as a text of 64.
    const int flag = written->GetFeatureSchema()->GetFieldIndex("CLASS");
    // Has to stop the test, because a negative index cast to uint64_t would become a huge one.
    ASSERT_GE(flag, 0);
    const Field* field = written->GetFeatureSchema()->GetField(static_cast<uint64_t>(flag));
    EXPECT_EQ(field->Datatype(), DataType_String);
    EXPECT_EQ(field->Length(), 64);

    // An existing integer field takes the converted class.
    DataStore* numbered = layer("numbered", {{"7", relateRect(0, 0, 10, 10)}});
    // Lies wholly inside the reference tagged 7, so the text 7 is the only class that can win and
    // be converted.
    DataStore* square = layer("square", {{"O", relateRect(2, 2, 4, 4)}});
    DataStore* integers = integerOutput("integers");
    DataQualitative typed;
    setUp(typed, square, numbered, integers, DataQualitative::SpatialAssociationType_Area);
    ASSERT_TRUE(typed.process()) << LastError::text();
    // Nothing had to be added to the schema, so the result is the very object handed in.
    EXPECT_EQ(typed.getResultLayers()[0], integers);
    // One square gives one copy, found under id 1. The feature is owned here and released through
    // DestroyFeature.
    std::unique_ptr<Feature, void (*)(Feature*)> copy(integers->GetFeature(1), Feature::DestroyFeature);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Attributemap().at(2).type(), DataType_Int32);
    EXPECT_EQ(copy->Attributemap().at(2).toInt32(), 7);
}

TEST_F(DataQualitativeTest, OriginAndOutputLayersAndNoReference)
{
    DataStore* ref = layer("ref", {{"P", relateRect(0, 0, 100, 100)}});
    DataStore* a = layer("a", {{"a", relateRect(1, 1, 2, 2)}});
    DataStore* b = layer("b", {{"b", relateRect(3, 3, 4, 4)}});
    DataStore* c = layer("c", {{"c", relateRect(5, 5, 6, 6)}});
    DataStore* first = layer("first", {});
    DataStore* second = layer("second", {});
    DataQualitative op;
    setUp(op, a, ref, first, DataQualitative::SpatialAssociationType_Intersects);
    // Extends the lists begun by setUp to the origins a, b, c and the outputs first, second.
    op.addDataStore(b);
    op.addDataStore(c);
    op.addOutputDataStore(second);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(qualitativeRows(op.getResultLayers()[0]), QualitativeRows({{"a", "P"}}));
    // Origins and outputs pair by position, and the origin left over goes to the last output, so c
    // follows b into second.
    EXPECT_EQ(qualitativeRows(op.getResultLayers()[1]), QualitativeRows({{"b", "P"}, {"c", "P"}}));

    // Without reference layers: copies whole, and false.
    DataStore* copies = layer("copies", {});
    DataQualitative bare;
    bare.addDataStore(a);
    bare.addOutputDataStore(copies);
    // False does not mean an untouched output here: the feature of a is copied all the same.
    EXPECT_FALSE(bare.process());
    EXPECT_EQ(tagsInOrder(copies), std::vector<std::string>({"a"}));
    // Without outputs: false, nothing written.
    DataQualitative none;
    none.addDataStore(a);
    none.addRefDataStore(ref);
    EXPECT_FALSE(none.process());
    // A reference selection narrows the classes.
    DataStore* two = layer("two", {{"P", relateRect(0, 0, 10, 10)}, {"Q", relateRect(0, 0, 10, 10)}});
    DataStore* narrowed = layer("narrowed", {});
    DataQualitative selected;
    setUp(selected, a, two, narrowed, DataQualitative::SpatialAssociationType_Intersects);
    // Both references cover a with the same area of 100, and a tie would go to P by byte order.
    // Only the selection can make Q the answer.
    selected.addRefFilterSelections(two, "TAG = 'Q'");
    ASSERT_TRUE(selected.process()) << LastError::text();
    EXPECT_EQ(qualitativeRows(narrowed), QualitativeRows({{"a", "Q"}}));
}

} // namespace
} // namespace OverlayOpsTests
