/*
 * Checks the text helpers against small tables of input and expected output, so a new case is
 * mostly a new row. Numbers are tested in both directions: text from values, then values from text
 * that may carry a leading blank or trailing characters. Seeded random doubles join the two by
 * formatting each value and parsing it back.
 */
#include "../../src/common/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Vel::CartoKernel;

TEST(TextHelpersTest, SplitString)
{
    struct SplitCase {
        std::string text, separators;
        std::vector<std::string> tokens;
    };
    // The separators are a set of characters, so ", " splits at a comma and at a blank alike.
    // Empty tokens are dropped, and without separators the whole text is one token.
    const SplitCase cases[] = {
        {"1,2,,3", ",", {"1", "2", "3"}},
        {"a, b,c d", ", ", {"a", "b", "c", "d"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(c.tokens, splitString(c.text, c.separators)) << c.text;
}

TEST(TextHelpersTest, NumbersAsText)
{
    EXPECT_EQ("3", formatDouble(3.0));
    EXPECT_EQ("2.5", formatDouble(2.5));
    EXPECT_EQ("-0.75", formatDouble(-0.75));
    EXPECT_EQ("0.1", formatDouble(0.1));
    EXPECT_EQ("0", formatDouble(0.0));
    std::mt19937 random(292);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int k = 0; k < 1000; ++k) {
        // ldexp scales by a power of two, here up to 2^300 either way. The parsed value must be
        // the identical double, so a text with too few digits fails.
        const double value = std::ldexp(mantissa(random), exponent(random));
        EXPECT_EQ(value, std::stod(formatDouble(value))) << formatDouble(value);
    }
    EXPECT_EQ("18446744073709551615", formatUInt64(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ("0", formatUInt64(0));
    EXPECT_EQ("-1", formatInt32(-1));
    EXPECT_EQ("-2147483648", formatInt32(std::numeric_limits<std::int32_t>::min()));
}

TEST(TextHelpersTest, TextAsNumbers)
{
    EXPECT_DOUBLE_EQ(12.5, stringToDouble(" 12.5abc"));
    EXPECT_DOUBLE_EQ(1000.0, stringToDouble("1e3"));
    EXPECT_DOUBLE_EQ(12.5, stringToDouble("12.5m"));
    EXPECT_DOUBLE_EQ(0.0, stringToDouble("abc"));
    EXPECT_EQ(-42, stringToInt("-42,7"));
    EXPECT_EQ(0, stringToInt(""));
}

TEST(TextHelpersTest, FileBaseName)
{
    // Just the last extension goes, and a dot in a directory name does not count.
    const std::pair<std::string, std::string> cases[] = {
        {"out/roads.shp", "roads"},
        {"out\\roads.shp", "roads"},
        {"roads.shp", "roads"},
        {"a/b.tar.gz", "b.tar"},
        {"dir/", ""},
        {"dir.v2\\roads", "roads"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, getFileBaseName(c.first)) << c.first;
}
