// Values from numbers and texts, and the texts of values.

#include <StoreTools/DataStoreStream.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using StoreCore::DateTime;
using StoreCore::Variant;
using StoreTools::DataStoreStream;

// Copies the text before freeString gives the returned buffer back, so no caller holds a pointer
// into freed memory. A null result becomes "<null>", because std::string must not be built from a
// null pointer and the table can then compare every case as text.
std::string text(const Variant& value)
{
    char* result = DataStoreStream::getVariantString(value);
    std::string copy = result != nullptr ? result : "<null>";
    DataStoreStream::freeString(result);
    return copy;
}

TEST(DataStoreStreamTest, TextsOfValues)
{
    // The first byte has a leading zero digit and the second a trailing one, so the expected
    // "0FA0" also proves that each byte keeps two digits, in capitals.
    const unsigned char bytes[] = {0x0F, 0xA0};
    struct Case {
        Variant value;
        const char* expected;
    } cases[] = {
        {Variant(), "<null>"},
        {Variant(static_cast<const char*>(nullptr)), "<null>"},
        {Variant(StoreCore::DataType_DateTime), "<null>"},
        {Variant(""), ""},
        {Variant("road"), "road"},
        {Variant(-42), "-42"},
        {Variant(18446744073709551615ull), "18446744073709551615"},
        {Variant(0.1), "0.1"},
        {Variant(0.1 + 0.2), "0.30000000000000004"},
        {Variant(1e300), "1e+300"},
        {Variant(0.1f), "0.1"},
        {Variant(true), "true"},
        {Variant('A'), "A"},
        {Variant(L"Stra\u00dfe"), "Stra\xc3\x9f" "e"},
        {Variant(DateTime(static_cast<int16_t>(2020), 5, 1)), "2020-05-01"},
        {Variant(DateTime(2020, 5, 1, 10, 30, 0.5f)), "2020-05-01 10:30:00.5"},
        {Variant(bytes, 2), "0FA0"},
    };
    // Doubles are expected in the shortest text that reads back as the same value: 0.1 stays
    // "0.1", while 0.1 + 0.2 is another double and needs seventeen digits. The float 0.1f has to
    // be written at float precision, since widened to double it would show as 0.10000000149011612.
    for (const Case& c : cases)
        EXPECT_EQ(text(c.value), c.expected) << c.expected;
    const Variant point(static_cast<Geometries::Geometry*>(Geometries::GeometryFactory::createPoint(1, 2)), true);
    // Compares the first eight characters only, so the number of decimals written after the 1 does
    // not matter.
    EXPECT_EQ(text(point).compare(0, 8, "POINT (1"), 0) << text(point);
    // The same value, the same text.
    EXPECT_EQ(text(Variant(2.5)), text(Variant(2.5)));
}

TEST(DataStoreStreamTest, ValuesOfNumbersAndTexts)
{
    // Fractions are cut towards zero, so -7.9 gives -7 where rounding down would give -8.
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Int32, 7.9).toInt32(), 7);
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Int32, -7.9).toInt32(), -7);
    // A number too large for the type stops at its limit. Plain wrapping to 16 bits would turn
    // 1000000000 into -13824.
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Int16, 1e9).toInt16(), 32767);
    // This is 2^53 + 1, which no double can hold: text read by way of a double would come back as
    // 9007199254740992.
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Int64, "9007199254740993").toInt64(),
        9007199254740993LL);
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Int32, "12.7").toInt32(), 12);
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Double, "2.5e3").toDouble(), 2500.0);
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Double, 3).type(), StoreCore::DataType_Double);
    // The Variant is a temporary that lives to the end of the full expression, so its text is
    // compared right there and not kept in a pointer for later.
    EXPECT_STREQ(DataStoreStream::getVariantValue(StoreCore::DataType_String, 12).toString(), "12");
    EXPECT_STREQ(DataStoreStream::getVariantValue(StoreCore::DataType_String, 0.25).toString(), "0.25");
    // The literal is split before the "e" because a hex escape takes every hex digit that follows
    // it, and "\x9fe" would be read as one character.
    EXPECT_EQ(std::wcscmp(DataStoreStream::getVariantValue(StoreCore::DataType_WString, "Stra\xc3\x9f" "e").toWString(),
                  L"Stra\u00dfe"),
        0);
    EXPECT_TRUE(DataStoreStream::getVariantValue(StoreCore::DataType_Boolean, "TRUE").toBoolean());
    EXPECT_FALSE(DataStoreStream::getVariantValue(StoreCore::DataType_Boolean, "no").toBoolean());
    // Eight digits without separators are read as year, month and day, and the result counts as a
    // date without a time.
    const DateTime compact = DataStoreStream::getVariantValue(StoreCore::DataType_DateTime, "20200501").toDateTime();
    EXPECT_TRUE(compact.IsDate());
    EXPECT_EQ(compact.month, 5);
    const DateTime full
        = DataStoreStream::getVariantValue(StoreCore::DataType_DateTime, "2020/5/1 10:30:00").toDateTime();
    EXPECT_TRUE(full.IsDateTime());
    EXPECT_EQ(full.minute, 30);
    // A number has no geometry to become, and the answer is a value of invalid type.
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_Geometry, 1).type(), StoreCore::DataType_Invalid);
    // Null text stays null and does not turn into an empty string.
    EXPECT_EQ(DataStoreStream::getVariantValue(StoreCore::DataType_String, static_cast<const char*>(nullptr)).toString(),
        nullptr);
}

// A Field element gives its name, type, width and precision whether they
// are attributes or children; anything it cannot stand for gives no field
// and a reason naming what is wrong.
TEST(DataStoreStreamTest, FieldDefinitionsFromXml)
{
    struct Case {
        const char* xml;
        const char* name; // null: no field
        StoreCore::DataType type;
        int width;
        int precision;
        const char* reason;
    };
    // A type may be given by name or by number, as "9" for Int32 shows, and a width or precision
    // left out reads as 0.
    const Case cases[] = {
        {"<Field name=\"NEW\" type=\"String\" width=\"20\"/>", "NEW", StoreCore::DataType_String, 20, 0, ""},
        {"<Field><name>AREA</name><type>Double</type><width>16</width><precision>3</precision></Field>", "AREA",
            StoreCore::DataType_Double, 16, 3, ""},
        {"<Field name=\"N\" type=\"9\"/>", "N", StoreCore::DataType_Int32, 0, 0, ""},
        {"<Field type=\"String\"/>", nullptr, StoreCore::DataType_Invalid, 0, 0, "no name"},
        {"<Field name=\"N\" type=\"Geometry\"/>", nullptr, StoreCore::DataType_Invalid, 0, 0, "Geometry"},
        {"<Field name=\"N\" type=\"String\" width=\"-1\"/>", nullptr, StoreCore::DataType_Invalid, 0, 0, "-1"},
        {"<Other name=\"N\" type=\"String\"/>", nullptr, StoreCore::DataType_Invalid, 0, 0, "no Field"},
        {"<Field name=", nullptr, StoreCore::DataType_Invalid, 0, 0, "not XML"},
    };
    for (const Case& c : cases) {
        // The error text outlives a call, so without this a reason left by an earlier case could
        // satisfy the search below.
        StoreCore::LastError::clear();
        StoreCore::Field* field = DataStoreStream::loadFieldFromXML(c.xml, StoreCore::Encoding_UTF8);
        if (c.name == nullptr) {
            EXPECT_EQ(field, nullptr) << c.xml;
            EXPECT_NE(StoreCore::LastError::text().find(c.reason), std::string::npos)
                << c.xml << ": " << StoreCore::LastError::text();
        } else {
            // Has to stop the test here, since the checks that follow dereference the field.
            ASSERT_NE(field, nullptr) << c.xml;
            EXPECT_STREQ(field->Name(), c.name) << c.xml;
            EXPECT_EQ(field->Datatype(), c.type) << c.xml;
            EXPECT_EQ(field->Length(), c.width) << c.xml;
            EXPECT_EQ(field->Precision(), c.precision) << c.xml;
        }
        // The caller owns the loaded field. Refused cases pass null here.
        StoreCore::Field::DestroyField(field);
    }
}

} // namespace

TEST(DataStoreStreamTest, BoundingBoxesFromXmlText)
{
    struct Case {
        const char* name;
        std::string xml;
        bool valid;
    };
    const std::vector<Case> cases{
        {"root element", "<ClipEnvelope minx=\"1.5\" miny=\"2\" maxx=\"10\" maxy=\"20.25\"/>", true},
        {"nested element", "<Parameter><ClipEnvelope minx=\"1.5\" miny=\"2\" maxx=\"10\" maxy=\"20.25\"/></Parameter>",
            true},
        {"a bound missing", "<ClipEnvelope minx=\"1.5\" miny=\"2\" maxx=\"10\"/>", false},
        {"an empty bound", "<ClipEnvelope minx=\"\" miny=\"2\" maxx=\"10\" maxy=\"20\"/>", false},
        {"not a number", "<ClipEnvelope minx=\"west\" miny=\"2\" maxx=\"10\" maxy=\"20\"/>", false},
        {"min above max", "<ClipEnvelope minx=\"11\" miny=\"2\" maxx=\"10\" maxy=\"20\"/>", false},
        {"another tag", "<Envelope minx=\"1\" miny=\"2\" maxx=\"10\" maxy=\"20\"/>", false},
        {"broken markup", "<ClipEnvelope minx=\"1\" miny=\"2\" maxx=\"10\" maxy=\"20\"", false},
        {"deep nesting", [] {
             std::string deep;
             // Opens 100000 elements and closes none, so the text is refused as XML too. The call
             // has to come back with false and not run out of stack on the depth.
             for (int i = 0; i < 100000; ++i)
                 deep += "<a>";
             return deep + "<ClipEnvelope minx=\"1\" miny=\"2\" maxx=\"10\" maxy=\"20\"/>";
         }(),
            false},
    };
    for (const Case& c : cases) {
        // Starts out valid on purpose: the isValid check below then proves that a refused text
        // makes the envelope invalid and does not leave the old bounds in it.
        Geometries::Envelope envelope(0, 0, 1, 1);
        EXPECT_EQ(StoreTools::DataStoreStream::loadBoundingBoxFromXML(c.xml.c_str(), envelope, "ClipEnvelope"), c.valid)
            << c.name;
        EXPECT_EQ(envelope.isValid(), c.valid) << c.name;
        if (c.valid) {
            // Both accepted cases use the same bounds, and 1.5 and 20.25 are exact in binary, so
            // they can be compared without a tolerance.
            EXPECT_EQ(envelope.getMinX(), 1.5);
            EXPECT_EQ(envelope.getMaxY(), 20.25);
        }
    }
}
