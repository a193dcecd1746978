/*
 * Checks conversions between values and text in both directions: random and chosen reals must
 * survive a round trip, while fixed texts pin the written form, the fallback for unreadable input
 * and the way splitting treats separators. The tests share no state, so their order does not
 * matter.
 */
#include <GraphicsKit/Stream/ValueText.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Vel::GraphicsKit;

TEST(ValueTextTest, RealsReadBackBitForBit)
{
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(353);
    std::uniform_int_distribution<std::uint64_t> bits;
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t b = bits(random);
        double value = 0;
        std::memcpy(&value, &b, sizeof value);
        // Random bits with all exponent bits set are infinities or NaNs, about 1 in 2048, so
        // roughly 10 of the 20000 drop out here.
        if (!std::isfinite(value))
            continue;
        const std::string text = realToText(value);
        const double back = textToReal(text);
        // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(0, std::memcmp(&value, &back, sizeof value)) << text;
        ++checked;
    }
    EXPECT_GT(checked, 19000);
    for (double v : {0.1, 1.0 / 3, 1e-10, 1e20, -2.5e-308, 123456789.125, std::numeric_limits<double>::max()})
        EXPECT_EQ(v, textToReal(realToText(v))) << realToText(v);
    const float f = 0.1f;
    EXPECT_EQ(f, textToFloat(floatToText(f)));
}

TEST(ValueTextTest, TextForms)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{realToText(0), "0"}, {realToText(-1), "-1"}, {realToText(1.5), "1.5"},
                                           {realToText(2), "2"}, {realToText(-0.25), "-0.25"},
                                           {intToText(-1), "-1"}, {intToText(2147483647), "2147483647"},
                                           {flagToText(true), "true"}, {flagToText(false), "false"},
                                           {charToText('*'), "*"}})
        EXPECT_EQ(c.expected, c.text);

    // Reading stops at the first character that cannot continue an integer, so the value is cut,
    // not rounded.
    EXPECT_EQ(7, textToInt("7.9"));
    EXPECT_EQ(-7, textToInt("-7"));
    EXPECT_EQ(12, textToInt("12ab"));
    EXPECT_EQ(3.5, textToReal(" 3.5"));
    EXPECT_TRUE(textToFlag("true"));
    EXPECT_FALSE(textToFlag("false"));
    // Failed reads give defined defaults.
    for (const char* bad : {"", "abc", "<..>", "99999999999"})
        EXPECT_EQ(0, textToInt(bad)) << bad;
    EXPECT_EQ(0.0, textToReal("x1"));
    EXPECT_EQ(0.0f, textToFloat(""));
    EXPECT_FALSE(textToFlag("1"));
    EXPECT_FALSE(textToFlag(""));

    // Neighbouring separators produce no empty piece between them.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), splitText("a*b**c", "*"));
    EXPECT_EQ((std::vector<std::string>{"1", "2.5", "-3"}), splitText(" 1  2.5  -3 ", " "));
    EXPECT_TRUE(splitText("***", "*").empty());
    EXPECT_TRUE(splitText("", "*").empty());
    // Each character of the second argument separates on its own; the pair ",;" never occurs in
    // this text.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), splitText("a,b;", ",;"));
}
