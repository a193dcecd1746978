/*
 * Checks the conversions between UTF-8, Unicode code points and the local code page, above all for
 * malformed input. Bad bytes are expected to yield replacement characters and not an error.
 */
#include "../src/CodePageConverter.h"

#include <IO/StringConvert.h>

#include <gtest/gtest.h>

using Vel::StoreCore::CodePageConverter;

// A byte that starts no valid sequence is decoded alone as Windows-1252, then decoding resumes at
// the next byte. The cut sequence E5 8C therefore gives two characters, U+00E5 and U+0152.
TEST(CodePageConverter, DecodesUtf8WithWindows1252Fallback) {
    struct Case {
        const char* what;
        const char* text;
        std::u32string codes;
    } cases[] = {
        {"ascii", "ab", U"ab"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE5\x8C\x97", U"\u5317"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"lone 0x80", "\x80", U"\u20AC"},
        {"lone 0x81 stands for itself", "\x81", U"\u0081"},
        {"lone 0x9F", "\x9F", U"\u0178"},
        {"lone 0xE9", "a\xE9z", U"a\u00E9z"},
        {"overlong two bytes", "\xC0\xAF", U"\u00C0\u00AF"},
        {"overlong three bytes", "\xE0\x80\xAF", U"\u00E0\u20AC\u00AF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC"},
        {"cut sequence", "\xE5\x8C", U"\u00E5\u0152"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.codes, CodePageConverter::decodeUtf8(c.text)) << c.what;
    EXPECT_EQ("\xE2\x82\xAC\xF0\x9F\x98\x80", CodePageConverter::encodeUtf8(U"\u20AC\U0001F600"));
}

TEST(CodePageConverter, ConvertsWholeTextsAndNeverFails) {
    // The expected bytes below are GBK, so the test has no meaning under a UTF-8 code page.
    if (IO::StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "data code page is UTF-8";
    EXPECT_EQ("\xB1\xB1\xBE\xA9", CodePageConverter::utf8ToLocal("\xE5\x8C\x97\xE4\xBA\xAC"));
    EXPECT_EQ("\xE5\x8C\x97\xE4\xBA\xAC", CodePageConverter::localToUtf8("\xB1\xB1\xBE\xA9"));
    // A character GBK lacks becomes '?'; a byte GBK does not decode, U+FFFD.
    EXPECT_EQ("a?b", CodePageConverter::utf8ToLocal("a\xF0\x9F\x98\x80" "b"));
    EXPECT_EQ("a\xEF\xBF\xBD", CodePageConverter::localToUtf8("a\xFF"));
    // B1 opens a two-byte GBK character, but the text ends before the second byte.
    EXPECT_EQ("a\xEF\xBF\xBD", CodePageConverter::localToUtf8("a\xB1"));
    EXPECT_EQ("", CodePageConverter::localToUtf8(nullptr));
    EXPECT_EQ("", CodePageConverter::utf8ToLocal(""));
}
