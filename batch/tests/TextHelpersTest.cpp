/*
 * Checks the helpers that turn mission text into values, and those that copy, search, trim, split
 * and lower-case it. The three number and bool readers run through tables whose rows give the
 * text, the value returned and whether the text was accepted. The lower-casing tests cover UTF-8
 * and GBK bytes, and the GBK one is skipped when the data code page is another. One test changes
 * the numeric locale of the whole process and puts it back before it ends.
 */
#include <TaskRunner/TextHelpers.h>

#include <IO/StringConvert.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>
#include <vector>

using namespace Vel::TaskRunner;

namespace {

// The value is checked for refused texts as well: a reader that refuses must still return 0.
struct IntCase {
    const char* text;
    int value;
    bool accepted;
};

struct DoubleCase {
    const char* text;
    double value;
    bool accepted;
};

// A false value alone does not tell a refusal: "false  " and "True" both give false, and the
// accepted flag tells them apart.
struct BoolCase {
    const char* text;
    bool value;
    bool accepted;
};

// Yields GBK only while the data code page is CP936, so a caller checks that first. The text is
// copied before the converter's buffer is given back, and a failed conversion gives an empty
// string.
std::string gbk(const char* utf8)
{
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(utf8);
    std::string result = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return result;
}

} // namespace

TEST(MissionTextTest, BoolReadsLowerCaseWordsAtTheStart)
{
    // Leading white space is skipped and the word is matched as a prefix, so "trueness" reads as
    // true, while " x true" is refused because another letter comes first.
    const BoolCase cases[] = {
        {"true", true, true},       {"  true", true, true},   {"\t\ntrue", true, true},
        {"false  ", false, true},   {"trueness", true, true}, {"false,true", false, true},
        {"True", false, false},     {"1", false, false},      {"0", false, false},
        {"yes", false, false},      {"", false, false},       {"<..>", false, false},
        {"tru", false, false},      {" x true", false, false},
    };
    for (const BoolCase& c : cases) {
        // The flag starts as the opposite of what is expected, so a reader that forgets to set it
        // fails the row.
        bool accepted = !c.accepted;
        EXPECT_EQ(stringToBool(c.text, &accepted), c.value) << c.text;
        EXPECT_EQ(accepted, c.accepted) << c.text;
    }
}

TEST(MissionTextTest, IntReadsSignAndDigitsAndStops)
{
    // Reading ends at the first character that is not a digit: "0x10" gives 0 and "12.7" gives 12,
    // both accepted. A number past the range of int is refused with 0, not clamped: 2147483647
    // passes and 2147483648 does not.
    const IntCase cases[] = {
        {"42", 42, true},
        {"  -12abc", -12, true},
        {"+5", 5, true},
        {"0x10", 0, true},
        {"12.7", 12, true},
        {"300m", 300, true},
        {"2147483647", INT_MAX, true},
        {"-2147483648", INT_MIN, true},
        {"2147483648", 0, false},
        {"-99999999999", 0, false},
        {"", 0, false},
        {"abc", 0, false},
        {"<..>", 0, false},
        {"+-5", 0, false},
        {"-", 0, false},
        {"- 5", 0, false},
    };
    for (const IntCase& c : cases) {
        bool accepted = !c.accepted;
        EXPECT_EQ(stringToInt(c.text, &accepted), c.value) << c.text;
        EXPECT_EQ(accepted, c.accepted) << c.text;
    }
}

TEST(MissionTextTest, DoubleReadsNumbersWithTrailingUnits)
{
    // An "e" without digits after it belongs to the unit, so "3em" is 3 and "4e+" is 4. Unlike
    // strtod, the reader takes no hexadecimal, infinity or NaN: "0x1p3" stops at the x and gives
    // 0, not 8. "1e999" overflows and is refused.
    const DoubleCase cases[] = {
        {"1e3", 1000.0, true},
        {"2.5mm", 2.5, true},
        {".5", 0.5, true},
        {"5.", 5.0, true},
        {"  -0.25", -0.25, true},
        {"+7.5km", 7.5, true},
        {"1.5E-2", 0.015, true},
        {"3em", 3.0, true},
        {"4e+", 4.0, true},
        {"0x1p3", 0.0, true},
        {"10,5", 10.0, true},
        {"-1e88", -1e88, true},
        {"", 0.0, false},
        {".", 0.0, false},
        {"-.e5", 0.0, false},
        {"inf", 0.0, false},
        {"nan", 0.0, false},
        {"<..>", 0.0, false},
        {"1e999", 0.0, false},
    };
    for (const DoubleCase& c : cases) {
        bool accepted = !c.accepted;
        EXPECT_DOUBLE_EQ(stringToDouble(c.text, &accepted), c.value) << c.text;
        EXPECT_EQ(accepted, c.accepted) << c.text;
    }
}

TEST(MissionTextTest, DoubleIgnoresTheProcessLocale)
{
    // A locale with a decimal comma must not change how missions read.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string returned by an earlier one, so the name is
    // copied before the locale changes.
    std::string saved = previous != nullptr ? previous : "C";
    // A locale that is not installed makes setlocale return null and change nothing. The fallback
    // lets the test go on, but its decimal sign is a point.
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_DOUBLE_EQ(stringToDouble("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(stringToDouble("2,5"), 2.0);
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line and later
    // tests get their locale back.
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MissionTextTest, CopiesAndContainment)
{
    EXPECT_EQ(textToString(nullptr), "");
    EXPECT_EQ(textToString("abc"), "abc");
    EXPECT_EQ(stringToStringCopy("x y"), "x y");

    // Null counts as empty text on both sides: nothing is contained in nothing, but "a" is not.
    // Letter case matters.
    EXPECT_TRUE(containsText("roads.shp", ".shp"));
    EXPECT_TRUE(containsText("roads.shp", ""));
    EXPECT_TRUE(containsText("", ""));
    EXPECT_TRUE(containsText(nullptr, nullptr));
    EXPECT_FALSE(containsText("roads.shp", ".SHP"));
    EXPECT_FALSE(containsText(nullptr, "a"));
}

TEST(MissionTextTest, TrimAndSplit)
{
    EXPECT_EQ(trimString(" \t\r\n\v\fa b \n"), "a b");
    EXPECT_EQ(trimString(" \t\n "), "");
    EXPECT_EQ(trimLeft("  a  "), "a  ");
    EXPECT_EQ(trimRight("  a  "), "  a");

    using Parts = std::vector<std::string>;
    // Empty pieces are dropped but spaces are kept, so ",a, b" gives "a" and " b". Text of commas
    // alone gives no piece, whereas empty text gives one empty piece.
    EXPECT_EQ(splitByComma("a,,b,"), (Parts{"a", "b"}));
    EXPECT_EQ(splitByComma(",a, b"), (Parts{"a", " b"}));
    EXPECT_EQ(splitByComma(","), Parts{});
    EXPECT_EQ(splitByComma(",,,"), Parts{});
    EXPECT_EQ(splitByComma("abc"), Parts{"abc"});
    EXPECT_EQ(splitByComma(""), Parts{""});
}

TEST(LowerCaseTest, ChangesAsciiLettersOnly)
{
    EXPECT_EQ(toLowerString("ROADS.SHP"), "roads.shp");
    // '@', '[' and '`' sit right beside the letter ranges in ASCII, so a range that is one too
    // wide shows here.
    EXPECT_EQ(toLowerString("Mixed_Case-09 @[Z]`"), "mixed_case-09 @[z]`");
    // UTF-8 text: the multi-byte characters stay, the ASCII letters change.
    EXPECT_EQ(toLowerString("道路ROADS.SHP"), "道路roads.shp");
    // 中 is the three bytes E4 B8 AD in UTF-8. Read in pairs as GBK, AD would swallow the 'A' and
    // keep it upper case, so the text must be recognised as UTF-8. The six bytes of 道路 above pair
    // up evenly and would not show this.
    EXPECT_EQ(toLowerString("中A"), "中a");
    EXPECT_EQ(toLowerString("ÄÖÜ"), "ÄÖÜ");
}

TEST(LowerCaseTest, KeepsSecondBytesOfGbkCharacters)
{
    if (std::string(IO::StringConvert::dataCodePage()) != "CP936")
        GTEST_SKIP() << "the data code page is not GBK";
    // 丄 is 0x81 0x41 in GBK: its second byte is the code of 'A'. Lower-casing
    // it would turn the character into 0x81 0x61, another character.
    std::string text = gbk("丄ROAD");
    // The literal is split because a hex escape takes every hex digit that follows: "\x81A" would
    // be one escape.
    ASSERT_EQ(text, std::string("\x81" "AROAD"));
    std::string lowered = toLowerString(text);
    EXPECT_EQ(lowered, std::string("\x81" "Aroad"));
    char* back = IO::StringConvert::convertAscii_To_UTF8(lowered.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, "丄road");
    IO::StringConvert::freeString(back);

    // A field name mixing GBK characters and letters: 道路NAME丆Z.
    std::string field = gbk("道路NAME丆Z");
    // 丆 is 0x81 0x43, and 0x43 is the code of 'C': that byte must stay while the Z after it
    // changes.
    ASSERT_EQ(field, std::string("\xb5\xc0\xc2\xb7" "NAME" "\x81" "CZ"));
    EXPECT_EQ(toLowerString(field), std::string("\xb5\xc0\xc2\xb7" "name" "\x81" "Cz"));
    // A lone lead byte at the end, or one followed by a byte that cannot
    // close a character, leaves the next letter free to change.
    EXPECT_EQ(toLowerString(std::string("AB\x81")), std::string("ab\x81"));
    // 0x7F lies in the gap between the two ranges of GBK second bytes, so 0x81 does not pair with
    // it and the 'A' stands alone.
    EXPECT_EQ(toLowerString(std::string("\x81\x7f" "A")), std::string("\x81\x7f" "a"));
}
