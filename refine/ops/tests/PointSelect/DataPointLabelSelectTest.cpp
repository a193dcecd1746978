// Points kept where their label boxes fit: box sizes from the name text,
// numbers read from texts, layer ids, the label position field made in
// the output, and every kept point of a feature written on its own.

#include "PointSelectTestSupport.h"

#include <RefineOps/PointSelect/DataPointLabelSelect.h>

#include <StoreCore/Field.h>

#include <memory>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataPointLabelSelect;
using Vel::RefineOps::LabelBoxSize;
using Vel::RefineOps::labelBoxSize;
using Vel::RefineOps::labelSelectNumber;

// Objects from DataPointLabelSelect::create() go back through destroy(), so LabelSelectPtr also
// releases the selector when an assertion leaves a test early.
struct LabelSelectDeleter {
    void operator()(DataPointLabelSelect* object) const { DataPointLabelSelect::destroy(object); }
};
using LabelSelectPtr = std::unique_ptr<DataPointLabelSelect, LabelSelectDeleter>;

TEST(DataPointLabelSelectBoxTest, BoxSizesFollowRowsOfTheText)
{
    // At font 2 a byte counts 1 wide and a row 2 high, so 20 bytes kept on one row give 20 by 2. A
    // full row of 7 is 7 * 2 = 14 wide: 24 bytes leave a tail of 10 past the first 14, which makes
    // two rows, 14 by 4.
    struct Case {
        std::string text;
        std::string lineBreak;
        double font;
        double width;
        double height;
    } cases[] = {
        {std::string(20, 'a'), "", 2.0, 20.0, 2.0},  // a tail of 6 bytes stays on the row
        {std::string(24, 'a'), "", 2.0, 14.0, 4.0},  // a tail of 10 bytes takes a row
        {"AB|CDEF", "|", 2.0, 14.0, 4.0},
        {"|AB||", "|", 2.0, 5.0, 2.0},               // one piece: the whole text's width
        {"", "", 2.0, 14.0, 2.0},
        {std::string(20, 'a'), "", 0.0, 0.0, 0.0},   // no font, no box
    };
    for (const Case& c : cases) {
        // The 7 is the row length. It sets the width once the text has several rows, and also for
        // the empty text, which still gets one row of 14 by 2.
        const LabelBoxSize box = labelBoxSize(c.text, c.lineBreak, 7, c.font);
        EXPECT_DOUBLE_EQ(box.width, c.width) << c.text;
        EXPECT_DOUBLE_EQ(box.height, c.height) << c.text;
    }
}

TEST(DataPointLabelSelectBoxTest, NumbersReadFromTexts)
{
    // The second argument of labelSelectNumber is what a null, empty or non-numeric text reads as.
    // Leading digits are enough for a number, 2.95 goes up to 3 and a negative value becomes 0. A
    // value too large for 32 bits reads as the smallest int, not as the fallback.
    struct Case {
        const char* text;
        std::int32_t read;
    } cases[] = {{"3", 3}, {"2.95", 3}, {"-1", 0}, {"", 999999999}, {nullptr, 999999999}, {"abc", 999999999},
                 {"12abc", 12}, {"1e12", std::numeric_limits<std::int32_t>::min()}};
    for (const Case& c : cases)
        EXPECT_EQ(labelSelectNumber(c.text, 999999999), c.read) << (c.text != nullptr ? c.text : "(null)");
}

class DataPointLabelSelectTest : public PointSelectTest {
public:
    DataPointLabelSelectTest() : PointSelectTest("refineops-labelselect") {}

    // The base SetUp comes first because it prepares the folder in which the tests make their
    // layers. The distances of 1 by 1 decide which points compete in tests that set no name field
    // and font.
    void SetUp() override
    {
        PointSelectTest::SetUp();
        select.reset(DataPointLabelSelect::create());
        select->setMinDistance(1.0, 1.0);
    }

    LabelSelectPtr select;
};

TEST_F(DataPointLabelSelectTest, WithoutRestrictLayersTheFirstSourceIsLayerZero)
{
    // Points 10 apart do not compete at a minimum distance of 1, so all three are kept and the
    // test is left with the written position alone.
    DataStore* points = pointLayer("points", {{0, 0}, {10, 0}, {20, 0}}, "p");
    DataStore* out = outputOf(points, "out");
    ASSERT_TRUE(points && out);
    select->addSourceLayer(points);
    select->addOutputLayer(out);
    select->setResEnvelopeModeField("POS");
    ASSERT_TRUE(select->process()) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"p0", "p1", "p2"}));
    // The output is made after the source and has no POS field, so the selector has to provide
    // one. The field is therefore looked up in the store the selector reports as its output, after
    // that store has been adopted among the fixture's stores.
    DataStore* written = adoptReplacedIn(m_stores, out, select->getDstDataStores()[0]);
    const int pos = written->GetFeatureSchema()->GetFieldIndex("POS");
    // A missing field has a negative index, which the cast to an unsigned index below would turn
    // into a huge one, so the test stops here.
    ASSERT_GE(pos, 0);
    const Vel::StoreCore::Field* field = written->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(pos));
    EXPECT_EQ(field->Datatype(), Vel::StoreCore::DataType_String);
    // Asked 1024 wide; a shapefile holds at most 254.
    EXPECT_GE(field->Length(), 254);
    written->ResetReading();
    int count = 0;
    while (Feature* feature = written->GetNextFeature()) {
        // Without a setProceeMode call the points are written with position 0; the same field
        // holds 1 for the lone point of the next test, which sets mode 2.
        EXPECT_STREQ(feature->Attributemap().at(pos).toString(), "0");
        Feature::DestroyFeature(feature);
        ++count;
    }
    EXPECT_EQ(count, 3);
}

TEST_F(DataPointLabelSelectTest, EightPositionModeWritesTheChosenPosition)
{
    DataStore* points = pointLayer("points", {{0, 0}}, "p");
    DataStore* out = outputOf(points, "out");
    ASSERT_TRUE(points && out);
    select->addSourceLayer(points);
    select->addOutputLayer(out);
    // Mode 2 tries positions around the point. Nothing stands in the way of a lone point, so it
    // gets the first one, 1, with the label on its right side.
    select->setProceeMode(2);
    select->setResEnvelopeModeField("POS");
    ASSERT_TRUE(select->process()) << Vel::StoreCore::LastError::text();
    DataStore* written = adoptReplacedIn(m_stores, out, select->getDstDataStores()[0]);
    const int pos = written->GetFeatureSchema()->GetFieldIndex("POS");
    written->ResetReading();
    Feature* feature = written->GetNextFeature();
    ASSERT_NE(feature, nullptr);
    EXPECT_STREQ(feature->Attributemap().at(pos).toString(), "1");
    Feature::DestroyFeature(feature);
}

TEST_F(DataPointLabelSelectTest, PriorityDecidesAndRestrictingPointsBlock)
{
    // "late" and "first" lie 1.5 apart and compete. The lower PRI wins although its row comes
    // second, so 1 beats 5. "blocked" has the best rank too but lies 1 from the restricting point
    // at 41. "unranked" has no PRI text and is still kept, so an empty priority does not exclude a
    // point.
    DataStore* points = textLayer("points", Geometries::GeometryType_Point, {"NAME", "PRI"},
                                  {{"POINT (0 0)", {"late", "5"}},
                                   {"POINT (1.5 0)", {"first", "1"}},
                                   {"POINT (40 0)", {"blocked", "1"}},
                                   {"POINT (20 0)", {"unranked", ""}}});
    DataStore* restrict = pointLayer("restrict", {{41, 0}}, "r");
    DataStore* out = outputOf(points, "out");
    ASSERT_TRUE(points && restrict && out);
    select->addRestrictLayer(restrict);
    select->addSourceLayer(points);
    select->addOutputLayer(out);
    select->setPriorField("PRI");
    ASSERT_TRUE(select->process()) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"first", "unranked"}));
}

TEST_F(DataPointLabelSelectTest, NameBoxesSizeTheLabelsFromTheFirstFieldOn)
{
    // FEA_UID is field 0. The middle point goes first and its box, 10 or
    // more wide at font 20, covers the last point: only the first point
    // still finds a free side. The boxes of the min distances fit all three.
    DataStore* points = pointLayer("points", {{0, 0}, {5, 0}, {10, 0}}, "p");
    DataStore* out = outputOf(points, "out");
    ASSERT_TRUE(points && out);
    // The case rests on the name field having index 0: a selector that took 0 for "no field" would
    // fall back to the minimum distances and keep all three points.
    ASSERT_EQ(points->GetFeatureSchema()->GetFieldIndex("FEA_UID"), 0);
    select->addSourceLayer(points);
    select->addOutputLayer(out);
    // Several positions are needed for p0 to survive. With a one-byte id the box is 10 wide, so
    // the middle point's box on the right spans x 5 to 15, while p0 can still use -10 to 0 on its
    // left.
    select->setProceeMode(2);
    select->setNameField("FEA_UID");
    select->setFontSize(20.0);
    ASSERT_TRUE(select->process()) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"p0", "p1"}));
}

TEST_F(DataPointLabelSelectTest, TwoSourcesIntoOneOutputAndEveryKeptMember)
{
    DataStore* points = pointLayer("points", {{0, 0}}, "p");
    DataStore* multi =
        rowLayer("multi", Geometries::GeometryType_MultiPoint, {{"MULTIPOINT ((10 0), (20 0))", {"m"}}});
    // The output is a plain point layer, as the kept members of a multipoint are written as single
    // points, here two rows that both carry the name "m".
    DataStore* out = textLayer("out", Geometries::GeometryType_Point, {"NAME"}, {});
    ASSERT_TRUE(points && multi && out);
    select->addSourceLayer(points);
    select->addSourceLayer(multi);
    select->addOutputLayer(out);
    ASSERT_TRUE(select->process()) << Vel::StoreCore::LastError::text();
    std::vector<std::string> written;
    for (const PointSelectRow& row : pointSelectRowsOf(out))
        written.push_back(row.name + " " + row.wkt);
    // Rows follow the order in which the sources were added, then the order of the members.
    // Expected texts go through wkt() and wktOf(), so the number format cannot cause a mismatch.
    EXPECT_EQ(written, (std::vector<std::string>{"p0 " + wktOf(wkt("POINT (0 0)").get()),
                                                  "m " + wktOf(wkt("POINT (10 0)").get()),
                                                  "m " + wktOf(wkt("POINT (20 0)").get())}));
}

TEST_F(DataPointLabelSelectTest, MissingLayersAnswerFalse)
{
    DataStore* points = pointLayer("points", {{0, 0}}, "p");
    select->addSourceLayer(points);
    // With a source but no output, process() has to refuse and leave a message in LastError.
    EXPECT_FALSE(select->process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
}

} // namespace
