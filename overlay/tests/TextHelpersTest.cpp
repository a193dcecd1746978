/*
 * Checks two text helpers against tables of inputs and expected results: one splits a string at
 * any character of a delimiter set, the other writes an int as decimal digits.
 */
#include <OverlayOps/TextHelpers.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Vel::OverlayOps::intToString;
using Vel::OverlayOps::splitString;
using Tokens = std::vector<std::string>;

TEST(TextHelpersTest, SplitStringCutsAtEveryDelimiterCharacter)
{
    // Empty tokens are dropped wherever they would arise, so ",,a,," gives just "a". An empty
    // delimiter set leaves non-empty text whole.
    const struct {
        std::string text;
        std::string delimiters;
        Tokens expected;
    } cases[] = {
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {"a,b;;c", ";,", {"a", "b", "c"}},
        {",,a,,", ",", {"a"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"", "", {}},
        {"a,b", "", {"a,b"}},
        {"a b", ", ", {"a", "b"}},
        {"abc", ",", {"abc"}},
        // Bytes are compared one by one: "|" (0x7C) is also the second byte
        // of the GBK character 0xB1 0x7C, which it splits.
        {std::string("x\xB1|y"), "|", {std::string("x\xB1"), "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitString(c.text, c.delimiters), c.expected) << '"' << c.text << "\" at \"" << c.delimiters << '"';
}

TEST(TextHelpersTest, IntToStringWritesPlainDecimal)
{
    // INT_MIN is listed because its magnitude does not fit in an int: negating it before writing
    // the digits would overflow.
    const struct {
        int value;
        const char* expected;
    } cases[] = {{-45, "-45"}, {0, "0"}, {2147483647, "2147483647"}, {INT_MIN, "-2147483648"}, {1000000, "1000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(intToString(c.value), c.expected);
}

} // namespace
