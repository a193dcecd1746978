/*
 * Checks how field values become texts and numbers, and how id lists are subtracted. Number
 * reading is checked twice, against fixed results and against a standard stream, so the two
 * references also confirm each other. A second test ties the number of a value to the number of
 * its text over many value types. The last covers empty values, conversion between UTF-8 and the
 * data code page, and the id difference.
 */
#include <OverlayOps/fusion/FusionValues.h>

#include <IO/StringConvert.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::OverlayOps;
using StoreCore::StoreCoreVectorT;
using StoreCore::Variant;

// What formatted extraction from a new classic-locale stream gives, with a
// failed extraction counted as 0.
double streamNumber(const std::string& text)
{
    std::istringstream stream(text);
    // A new stream takes the global locale, which may use a decimal comma or digit grouping; the
    // classic one makes "1,5" read as 1 wherever the test runs.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    // The check is needed for numbers out of range: for "1e400" the stream sets its fail bit but
    // stores the largest double, not 0.
    return stream.fail() ? 0.0 : value;
}

TEST(FusionValuesTest, NumbersReadLikeAClassicStreamWithFailuresAsZero)
{
    // Reading stops at the first character that cannot continue a number, so "1.2.3" gives 1.2. An
    // exponent once begun must have digits: "12e" fails as a whole and gives 0, not 12.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {" 12.5 m", 12.5}, {"-3e2", -300.0}, {"", 0.0},      {"  ", 0.0},    {"abc", 0.0},     {"m12", 0.0},
        {"+4", 4.0},       {"-", 0.0},       {".", 0.0},     {".5", 0.5},    {"5.", 5.0},      {"12e", 0.0},
        {"1e+", 0.0},      {"1.5e-3x", 1.5e-3}, {"1E3", 1000.0}, {"0x1A", 0.0}, {"inf", 0.0},  {"nan", 0.0},
        {"1e400", 0.0},    {"-1e400", 0.0},  {"1e-400", 0.0}, {"\t\n7", 7.0}, {"1.2.3", 1.2},  {"--1", 0.0},
        {"+-1", 0.0},      {"007", 7.0},     {"1,5", 1.0},   {"e5", 0.0},    {"-.5e1", -5.0},  {"1e-9", 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(numberFromText(c.text), c.expected);
        EXPECT_EQ(numberFromText(c.text), streamNumber(c.text));
    }
    // Kept out of the table because the loop builds a std::string from each text, which a null
    // pointer does not allow.
    EXPECT_EQ(numberFromText(nullptr), 0.0);
    // Values are read through their text.
    EXPECT_EQ(numberFromValue(Variant(" 12.5 m")), 12.5);
    // Passes only if the text of 0.1 reads back to the very same double.
    EXPECT_EQ(numberFromValue(Variant(0.1)), 0.1);
    EXPECT_EQ(numberFromValue(Variant(-7)), -7.0);
    EXPECT_EQ(numberFromValue(Variant()), 0.0);
}

TEST(FusionValuesTest, NumberOfAValueIsTheNumberOfItsText)
{
    // Limits and values that a double cannot hold exactly: 2^53 + 1 is 9007199254740993, whose
    // nearest doubles are one away on either side.
    const Variant values[] = {
        Variant(0.1), Variant(-0.0), Variant(1.0 / 3.0), Variant(1e308), Variant(5e-324),
        Variant(std::numeric_limits<double>::infinity()), Variant(std::numeric_limits<double>::quiet_NaN()),
        Variant(static_cast<short>(-5)), Variant(static_cast<unsigned short>(65535)),
        Variant(std::numeric_limits<int>::min()), Variant(std::numeric_limits<unsigned int>::max()),
        Variant(std::numeric_limits<long long>::max()), Variant((1LL << 53) + 1),
        Variant(std::numeric_limits<unsigned long long>::max()), Variant(0.1f), Variant(true),
        Variant(static_cast<unsigned char>(7)), Variant("3 m"),
    };
    for (const Variant& value : values) {
        SCOPED_TRACE("value text " + variantToString(value));
        // Asks only that both ways agree, not which number comes out. NaN never equals itself, so
        // the NaN entry passes only if both ways give an ordinary number.
        EXPECT_EQ(numberFromValue(value), numberFromText(variantToString(value).c_str()));
    }
}

TEST(FusionValuesTest, ValueTextsEncodingsAndIdDifference)
{
    EXPECT_EQ(variantToString(Variant()), "");
    // A value that has a type but no content gives the same empty text as one without a type.
    EXPECT_EQ(variantToString(Variant(StoreCore::DataType_String)), "");
    EXPECT_EQ(variantToString(Variant(2.5)), "2.5");
    EXPECT_EQ(variantToString(Variant("abc")), "abc");

    const char* utf8 = "\xE5\x8C\x97\xE4\xBA\xAC";  // 北京
    EXPECT_EQ(stringFromUTF8(utf8, StoreCore::Encoding_UTF8), utf8);
    EXPECT_EQ(stringToUTF8(utf8, StoreCore::Encoding_UTF8), utf8);
    // When the data code page is UTF-8 itself, both encodings give the same bytes and the
    // EXPECT_NE below could not hold.
    if (!IO::StringConvert::isDataCodePageUTF8()) {
        const std::string local = stringFromUTF8(utf8, StoreCore::Encoding_ASCII);
        // The exact bytes are checked for this code page alone; on others the round trip back to
        // UTF-8 does the work, which needs a page that has both characters.
        if (std::string(IO::StringConvert::dataCodePage()) == "CP936") {
            EXPECT_EQ(local, "\xB1\xB1\xBE\xA9");
        }
        EXPECT_NE(local, utf8);
        EXPECT_EQ(stringToUTF8(local.c_str(), StoreCore::Encoding_ASCII), utf8);
        // A text that has no form in the other encoding gives "".
        EXPECT_EQ(stringFromUTF8("\xFF\xFE", StoreCore::Encoding_ASCII), "");
    }

    StoreCoreVectorT<int> ids;
    for (int id : {4, 1, 4, 7})
        ids.push_back(id);
    StoreCoreVectorT<int> other;
    other.push_back(4);
    // Every copy of a listed id goes, so both 4s leave {4, 1, 4, 7}, and the second list stays as
    // it was.
    subtractIds(ids, other);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 7}));
    EXPECT_EQ(std::vector<int>(other.begin(), other.end()), (std::vector<int>{4}));
}

} // namespace
