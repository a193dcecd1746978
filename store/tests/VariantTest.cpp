#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using namespace Vel::StoreCore;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::Point;

TEST(Variant, DataTypeConstructorGivesEmptyValuesOrInvalid) {
    struct Case {
        int asked;
        DataType expected;
    } cases[] = {
        {DataType_Invalid, DataType_Invalid},   {DataType_Character, DataType_Character},
        {DataType_Boolean, DataType_Boolean},   {DataType_DateTime, DataType_DateTime},
        {DataType_Decimal, DataType_Invalid},   {DataType_Double, DataType_Double},
        {DataType_Int16, DataType_Int16},       {DataType_UInt64, DataType_UInt64},
        {DataType_String, DataType_String},     {DataType_WString, DataType_WString},
        {DataType_BLOB, DataType_BLOB},         {DataType_CLOB, DataType_Invalid},
        {DataType_Geometry, DataType_Invalid},  {DataType_Style, DataType_Invalid},
        {DataType_UserType, DataType_Invalid},  {-1, DataType_Invalid},
        {22, DataType_Invalid},
    };
    for (const Case& c : cases) {
        Variant v(static_cast<DataType>(c.asked));
        EXPECT_EQ(c.expected, v.type()) << "asked " << c.asked;
        EXPECT_EQ(0u, v.size());
        if (c.expected != DataType_DateTime) { // its cell holds the record's address
            EXPECT_EQ(0, v.toInt64()) << "asked " << c.asked;
        }
        EXPECT_EQ(nullptr, v.toString());
    }
    DateTime unset = Variant(DataType_DateTime).toDateTime();
    EXPECT_FALSE(unset.IsDate());
    EXPECT_FALSE(unset.IsTime());
    EXPECT_FALSE(unset.IsDateTime());
}

TEST(Variant, ScalarsKeepTheirTagAndReadThroughOtherAccessorsAsCellBytes) {
    EXPECT_EQ(DataType_Character, Variant('a').type());
    EXPECT_EQ(DataType_WCharacter, Variant(L'\u5317').type());
    EXPECT_EQ(L'\u5317', Variant(L'\u5317').toWCharacter());
    EXPECT_EQ(DataType_Boolean, Variant(true).type());
    EXPECT_EQ(DataType_Byte, Variant(static_cast<unsigned char>(200)).type());
    EXPECT_EQ(DataType_Double, Variant(2.5).type());
    EXPECT_EQ(DataType_Int16, Variant(static_cast<short>(-1)).type());
    EXPECT_EQ(DataType_Int32, Variant(7).type());
    EXPECT_EQ(DataType_Int64, Variant(7LL).type());
    EXPECT_EQ(DataType_Int64, Variant(int64_t(7)).type());
    EXPECT_EQ(DataType_UInt16, Variant(static_cast<unsigned short>(7)).type());
    EXPECT_EQ(DataType_UInt32, Variant(7u).type());
    EXPECT_EQ(DataType_UInt64, Variant(7ULL).type());
    EXPECT_EQ(DataType_UInt64, Variant(uint64_t(7)).type());
    EXPECT_EQ(DataType_Single, Variant(0.5f).type());

    // A narrower value sits in a zeroed cell: Int16 -1 reads 65535 as Int32.
    Variant minusOne(static_cast<short>(-1));
    EXPECT_EQ(-1, minusOne.toInt16());
    EXPECT_EQ(65535, minusOne.toInt32());
    EXPECT_EQ(65535, minusOne.toUInt16());
    EXPECT_EQ(0xFF, minusOne.toByte());
    EXPECT_TRUE(minusOne.toBoolean());
    EXPECT_EQ(255u, Variant(static_cast<unsigned char>(255)).toUInt32());
    EXPECT_EQ(0x5678, Variant(0x12345678).toUInt16());

    double d = 2.5;
    long long bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, Variant(2.5).toInt64());
    EXPECT_EQ(0.5f, Variant(0.5f).toFloat());
    EXPECT_EQ(nullptr, Variant(7).toString());
    EXPECT_EQ(nullptr, Variant(7).toGeometry());
}

TEST(Variant, TextsBytesAndDatesAreOwnedCopies) {
    char text[] = "abc";
    Variant s(text);
    text[0] = 'x';
    EXPECT_EQ(DataType_String, s.type());
    EXPECT_EQ(3u, s.size());
    EXPECT_STREQ("abc", s.toString());

    Variant copy(s);
    EXPECT_NE(s.toString(), copy.toString());
    s = Variant(1);
    EXPECT_STREQ("abc", copy.toString());

    Variant nullText(static_cast<const char*>(nullptr));
    EXPECT_EQ(DataType_String, nullText.type());
    EXPECT_EQ(0u, nullText.size());
    EXPECT_EQ(nullptr, nullText.toString());
    Variant nullCopy(nullText);
    EXPECT_EQ(nullptr, nullCopy.toString());

    Variant wide(L"\u5317\u4EAC");
    EXPECT_EQ(DataType_WString, wide.type());
    EXPECT_EQ(2u, wide.size());
    EXPECT_STREQ(L"\u5317\u4EAC", Variant(wide).toWString());
    EXPECT_EQ(nullptr, wide.toString());

    const unsigned char bytes[] = {0, 1, 2, 0xFF};
    Variant blob(bytes, 4);
    uint64_t length = 77;
    const unsigned char* got = blob.toByteBuffer(length);
    ASSERT_NE(nullptr, got);
    EXPECT_NE(bytes, got);
    EXPECT_EQ(4u, length);
    EXPECT_EQ(0, std::memcmp(bytes, Variant(blob).toByteBuffer(length), 4));
    length = 77;
    EXPECT_EQ(nullptr, copy.toByteBuffer(length));
    EXPECT_EQ(77u, length);
    EXPECT_EQ(nullptr, Variant(static_cast<const unsigned char*>(nullptr), 5).toByteBuffer(length));

    Variant date(DateTime(static_cast<int16_t>(2020), static_cast<int8_t>(5), static_cast<int8_t>(1)));
    Variant dateCopy = date;
    EXPECT_EQ(2020, dateCopy.toDateTime().year);
    EXPECT_TRUE(dateCopy.toDateTime().IsDate());
    EXPECT_EQ(-1, Variant(9).toDateTime().year);
}

TEST(Variant, GeometriesAreTakenOrCloned) {
    Point* mine = GeometryFactory::createPoint(1, 2);
    {
        Variant cloned(mine, false);
        ASSERT_NE(nullptr, cloned.toGeometry());
        EXPECT_NE(mine, cloned.toGeometry());
        Variant copy(cloned);
        EXPECT_NE(cloned.toGeometry(), copy.toGeometry());
    }
    {
        Variant taken(mine, true); // released with the value
        EXPECT_EQ(mine, taken.toGeometry());
    }
    Variant none(static_cast<Vel::Geometries::Geometry*>(nullptr), true);
    EXPECT_EQ(DataType_Geometry, none.type());
    EXPECT_EQ(nullptr, none.toGeometry());
}

TEST(Variant, MoveAndAssignment) {
    Variant source("moved");
    Variant target(std::move(source));
    EXPECT_STREQ("moved", target.toString());
    EXPECT_EQ(DataType_String, source.type()); // keeps its tag and size
    EXPECT_EQ(5u, source.size());
    EXPECT_EQ(nullptr, source.toString());

    Variant other(3);
    other = std::move(target);
    EXPECT_STREQ("moved", other.toString());
    EXPECT_EQ(nullptr, target.toString());

    Variant& self = other;
    other = self;
    EXPECT_STREQ("moved", other.toString());
    other = std::move(self);
    EXPECT_STREQ("moved", other.toString());
}

TEST(DateTime, DatesTimesAndBoth) {
    DateTime date(static_cast<int16_t>(2020), static_cast<int8_t>(5), static_cast<int8_t>(1));
    EXPECT_TRUE(date.IsDate());
    EXPECT_FALSE(date.IsTime());
    EXPECT_FALSE(date.IsDateTime());

    DateTime midnight(2020, 5, 1, 0, 0, 0.0f);
    EXPECT_TRUE(midnight.IsDate());
    EXPECT_TRUE(midnight.IsDateTime());
    EXPECT_FALSE(midnight.IsTime());

    DateTime time(static_cast<int8_t>(10), static_cast<int8_t>(30), 0.5f);
    EXPECT_TRUE(time.IsTime());
    EXPECT_FALSE(time.IsDate());
    EXPECT_FALSE(time.IsDateTime());

    DateTime zeroDate(0, 0, 0, 10, 30, 0.0f);
    EXPECT_TRUE(zeroDate.IsTime());

    DateTime truncated(70000, 300, 1, 2, 3, 4.0f); // each part cut to its width
    EXPECT_EQ(static_cast<int16_t>(70000), truncated.year);
    EXPECT_EQ(static_cast<int8_t>(300), truncated.month);
}
