#include <StoreCore/ValueText.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Vel::StoreCore::DateTime;
using Vel::StoreCore::ValueText;

TEST(ValueText, NumbersReadBackExactly)
{
    for (double value : {0.1, 1.0 / 3.0, 1e300, -2.5, 123456789.125}) {
        const std::string text = ValueText::shortest(value);
        EXPECT_EQ(std::stod(text), value) << text;
    }
    EXPECT_EQ(ValueText::shortest(0.1), "0.1");
    EXPECT_EQ(ValueText::shortest(0.1f), "0.1");
}

TEST(ValueText, DateTimesRoundTripInEveryForm)
{
    struct Case {
        const char* text;
        int year, month, day, hour, minute;
        float second;
    };
    const Case cases[] = {
        {"2020-05-01", 2020, 5, 1, -1, -1, -1.0f},
        {"2020/5/1", 2020, 5, 1, -1, -1, -1.0f},
        {"10:30:00.5", -1, -1, -1, 10, 30, 0.5f},
        {"2020-05-01T10:30:07", 2020, 5, 1, 10, 30, 7.0f},
        {"20200501103005", 2020, 5, 1, 10, 30, 5.0f},
    };
    for (const Case& c : cases) {
        const DateTime d = ValueText::parseDateTime(c.text);
        EXPECT_EQ(d.year, c.year) << c.text;
        EXPECT_EQ(d.month, c.month) << c.text;
        EXPECT_EQ(d.day, c.day) << c.text;
        EXPECT_EQ(d.hour, c.hour) << c.text;
        EXPECT_EQ(d.minute, c.minute) << c.text;
        EXPECT_EQ(d.second, c.second) << c.text;
        const DateTime again = ValueText::parseDateTime(ValueText::dateTime(d).c_str());
        EXPECT_EQ(ValueText::dateTime(again), ValueText::dateTime(d)) << c.text;
    }
    EXPECT_EQ(ValueText::dateTime(DateTime(2020, 5, 1, 9, 3, 7.5f)), "2020-05-01 09:03:07.5");
    EXPECT_EQ(ValueText::dateTime(DateTime()), "");
}

TEST(ValueText, WideDecodesUtf8AndKeepsStrayBytes)
{
    EXPECT_EQ(ValueText::wide("\xE5\x8C\x97\xE4\xBA\xAC"), std::wstring(L"\x5317\x4EAC"));
    EXPECT_EQ(ValueText::wide("a\xF0\x9F\x98\x80"), std::wstring(L"a\x1F600"));
    // A byte that begins no sequence (here 0xF8 and a cut-off sequence)
    // stands for itself instead of swallowing what follows.
    EXPECT_EQ(ValueText::wide("\xF8xy"), std::wstring(L"\xF8xy"));
    EXPECT_EQ(ValueText::wide("\xE5\x8C"), std::wstring(L"\xE5\x8C"));
    EXPECT_EQ(ValueText::wide(nullptr), std::wstring());
}
