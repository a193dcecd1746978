/*
 * Pins the plain-text helpers with literal expectations: numbers become text that parses back to
 * the same value, text splits into tokens, and paths are taken apart with either slash as
 * separator.
 */
#include "ProviderText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Vel::StoreCore;

TEST(ProviderText, NumbersUseTheShortestFormThatReadsBack)
{
    EXPECT_EQ(toText(1.5), "1.5");
    EXPECT_EQ(toText(2.0), "2");
    EXPECT_EQ(toText(-0.0), "-0");
    EXPECT_EQ(toText(100.0), "100");
    EXPECT_EQ(toText(0.1), "0.1");
    EXPECT_EQ(toText(1e-7), "1e-07");
    // 1e20 is written out in full although an exponent would be shorter, while 2.5e300 below keeps
    // its exponent.
    EXPECT_EQ(toText(1e20), "100000000000000000000");
    EXPECT_EQ(toText(2.5e300), "2.5e+300");
    EXPECT_EQ(toText(0.0001), "0.0001");
    for (double value : {M_PI, 1.0 / 3.0, 123456789.123456789, 9999999999.0, -2.5e300}) {
        EXPECT_EQ(std::strtod(toText(value).c_str(), nullptr), value) << toText(value);
        // 24 is the longest double: sign, 17 digits, point, 'e', exponent sign and three exponent
        // digits.
        EXPECT_LE(toText(value).size(), 24u);
    }
    EXPECT_EQ(toText(5.5f), "5.5");
    // An unsigned char counts as a character, so 65 gives "A" and not "65".
    EXPECT_EQ(toText(static_cast<unsigned char>(65)), "A");
    EXPECT_EQ(toText(true), "true");
    EXPECT_EQ(toText(-42), "-42");
    EXPECT_EQ(toText(18446744073709551615ULL), "18446744073709551615");
}

TEST(ProviderText, SplitTextDropsEmptyTokens)
{
    // The second argument is a set of single separators, not one string; with an empty set the
    // text stays whole.
    EXPECT_EQ(splitText("2014-05-06 12:30:00", "-: "),
              (std::vector<std::string>{"2014", "05", "06", "12", "30", "00"}));
    EXPECT_EQ(splitText("--a--", "-"), std::vector<std::string>{"a"});
    EXPECT_EQ(splitText("abc", ""), std::vector<std::string>{"abc"});
    EXPECT_TRUE(splitText("---", "-").empty());
}

TEST(ProviderText, PathExtensionsSplitAtBothSeparators)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* changed;
    };
    // A dot in a folder name starts no extension: "D:\\a.b\\roads" has none, so ".rsi" is appended
    // instead of replacing ".b\\roads".
    const Case cases[] = {
        {"D:\\data\\roads.shp", ".shp", "D:\\data\\roads.rsi"},
        {"roads.shp", ".shp", "roads.rsi"},
        {"roads", "", "roads.rsi"},
        {"D:\\a.b\\roads", "", "D:\\a.b\\roads.rsi"},
        {"/data.old/roads", "", "/data.old/roads.rsi"},
        {"/data/roads.shp", ".shp", "/data/roads.rsi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(changePathExtension(c.path, ".rsi"), c.changed) << c.path;
    }
    EXPECT_FALSE(hasPathExtension("roads."));
    EXPECT_FALSE(hasPathExtension("D:"));
    EXPECT_EQ(changePathExtension("", ".rsi"), "");
    EXPECT_EQ(platformPath("a\\b/c.shp"), "a/b/c.shp");
    EXPECT_EQ(pathFolder("/data/roads.shp"), "/data");
    EXPECT_EQ(pathFolder("roads.shp"), "");
    EXPECT_EQ(pathTitle("C:\\x\\roads.shp"), "roads");
}
