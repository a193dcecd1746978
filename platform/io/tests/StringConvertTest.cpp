/*
 * Checks the conversions between UTF-8, the data code page and wide text, and drives IconvChannel
 * directly where a test needs its own code page or size hint. The expected bytes are GBK, so tests
 * that compare them skip or stop early when the data code page is UTF-8. Results go into smart
 * pointers that release them through StringConvert, as they come from malloc.
 */
#include <IO/StringConvert.h>

#include "../src/IconvChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using IO::StringConvert;

namespace {

// 北京 in UTF-8 and in GBK.
const char kBeijingUtf8[] = "\xE5\x8C\x97\xE4\xBA\xAC";
const char kBeijingGbk[] = "\xB1\xB1\xBE\xA9";

// The default deleter would call delete on malloc'd memory; freeString calls free.
struct Released {
    void operator()(char* text) const { StringConvert::freeString(text); }
};
using Text = std::unique_ptr<char, Released>;

// Turns null into visible text, so a failed conversion shows up as a mismatch instead of building
// a std::string from null.
std::string str(const Text& t) { return t ? std::string(t.get()) : std::string("<null>"); }

} // namespace

TEST(StringConvert, DataCodePageDefaultsToGbk) {
    // The test runs without VEL_CODEPAGE in CI; when it is set, this test
    // only checks that the name is the one given.
    const char* setting = getenv("VEL_CODEPAGE");
    // dataCodePage reads the variable once and keeps the answer, so the two sides agree only while
    // nothing changes the environment during the run.
    EXPECT_STREQ((setting && *setting) ? setting : "CP936", StringConvert::dataCodePage());
}

TEST(StringConvert, ChineseRoundTripsBetweenGbkAndUtf8) {
    if (StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "data code page is UTF-8";
    Text gbk(StringConvert::convertUTF8_To_Ascii(kBeijingUtf8));
    EXPECT_EQ(std::string(kBeijingGbk), str(gbk));
    // Takes the previous result as its input; had that been null, this would give null too and the
    // comparison would print "<null>".
    Text utf8(StringConvert::convertAscii_To_UTF8(gbk.get()));
    EXPECT_EQ(std::string(kBeijingUtf8), str(utf8));

    // Mixed ASCII and Chinese, and a long text that needs more than the
    // first guess of output size never comes back cut.
    std::string longUtf8;
    // Each round adds 5 ASCII bytes and two characters of 3 bytes, 22000 bytes in all.
    for (int i = 0; i < 2000; ++i)
        longUtf8 += std::string("road ") + kBeijingUtf8;
    Text longGbk(StringConvert::convertUTF8_To_Ascii(longUtf8.c_str()));
    ASSERT_TRUE(longGbk);
    // In GBK the two characters take 2 bytes each, so a round is 9 bytes and the whole 18000.
    EXPECT_EQ(2000u * (5 + 4), strlen(longGbk.get()));
    Text back(StringConvert::convertAscii_To_UTF8(longGbk.get()));
    EXPECT_EQ(longUtf8, str(back));
}

TEST(StringConvert, PlainAsciiAndEmptyTextsPassUnchanged) {
    // The empty text must come back as an allocated empty string, since str would show a null as
    // "<null>". Its size hint is 0 * 2 + 1 = 1, which convert raises to 17 bytes.
    for (const char* text : {"", "FEA_UID", "Road 12, km 3.5"}) {
        Text a(StringConvert::convertUTF8_To_Ascii(text));
        Text u(StringConvert::convertAscii_To_UTF8(text));
        EXPECT_EQ(std::string(text), str(a));
        EXPECT_EQ(std::string(text), str(u));
    }
}

// iconv reports a malformed or unmappable character as EILSEQ and input ending inside a character
// as EINVAL. convert answers both with null and drops what it had already written, so the leading
// "ab" in some cases is not returned.
TEST(StringConvert, TextsThatCannotBeConvertedGiveNull) {
    if (StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "data code page is UTF-8";
    struct Case {
        const char* what;
        char* (*convert)(const char*);
        // The first literal below is split because a hex escape takes as many hex digits as
        // follow: "\xFFcd" would be read as one escape.
        const char* text;
    } cases[] = {
        {"malformed UTF-8 byte", StringConvert::convertUTF8_To_Ascii, "ab\xFF" "cd"},
        {"UTF-8 cut inside a character", StringConvert::convertUTF8_To_Ascii, "ab\xE5\x8C"},
        {"character GBK lacks (emoji)", StringConvert::convertUTF8_To_Ascii, "\xF0\x9F\x98\x80"},
        {"GBK lead byte without trail byte", StringConvert::convertAscii_To_UTF8, "ab\xB1"},
        {"byte outside GBK", StringConvert::convertAscii_To_UTF8, "\xFF"},
        {"null", StringConvert::convertUTF8_To_Ascii, nullptr},
        {"null", StringConvert::convertAscii_To_UTF8, nullptr},
    };
    for (const Case& c : cases) {
        Text out(c.convert(c.text));
        EXPECT_FALSE(out) << c.what << " gave " << str(out);
    }
    EXPECT_EQ(nullptr, StringConvert::convertWide_To_Ascii(nullptr));
    EXPECT_EQ(nullptr, StringConvert::convertWide_To_UTF8(nullptr));
    // free ignores null, so a caller may release a failed result without checking it.
    StringConvert::freeString(nullptr);
}

TEST(StringConvert, WideTextConvertsToBothForms) {
    // Wide to UTF-8 does not involve the data code page, so these checks come before the early
    // return.
    Text utf8(StringConvert::convertWide_To_UTF8(L"\u5317\u4EAC x"));
    EXPECT_EQ(std::string(kBeijingUtf8) + " x", str(utf8));
    Text emoji(StringConvert::convertWide_To_UTF8(L"\U0001F600"));
    EXPECT_EQ(std::string("\xF0\x9F\x98\x80"), str(emoji));
    if (StringConvert::isDataCodePageUTF8())
        return;
    // Valid only for a GBK code page, which has both characters but, as the next check shows, no
    // emoji.
    Text gbk(StringConvert::convertWide_To_Ascii(L"\u5317\u4EAC"));
    EXPECT_EQ(std::string(kBeijingGbk), str(gbk));
    Text none(StringConvert::convertWide_To_Ascii(L"\U0001F600"));
    EXPECT_FALSE(none);
}

TEST(StringConvert, DataTextConvertsToWideAndBack) {
    if (StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "data code page is UTF-8";
    const std::string gbk = std::string("road ") + kBeijingGbk;
    // unique_ptr needs the deleter passed in here, because its type is a plain function pointer.
    std::unique_ptr<wchar_t, void (*)(const wchar_t*)> wide(StringConvert::convertAscii_To_Wide(gbk.c_str()),
                                                             StringConvert::freeWideString);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::wstring(L"road \u5317\u4EAC"), std::wstring(wide.get()));
    Text back(StringConvert::convertWide_To_Ascii(wide.get()));
    EXPECT_EQ(gbk, str(back));

    // A long text grows past the first guess and keeps its wide terminator.
    std::string longGbk;
    // 3000 rounds of two characters make 12000 GBK bytes and 6000 wide characters.
    for (int i = 0; i < 3000; ++i)
        longGbk += kBeijingGbk;
    std::unique_ptr<wchar_t, void (*)(const wchar_t*)> longWide(
        StringConvert::convertAscii_To_Wide(longGbk.c_str()), StringConvert::freeWideString);
    ASSERT_TRUE(longWide);
    // wcslen stops at the first wholly zero wchar_t, so the count is right only if the terminator
    // fills sizeof(wchar_t) bytes.
    EXPECT_EQ(6000u, wcslen(longWide.get()));
    std::unique_ptr<wchar_t, void (*)(const wchar_t*)> empty(StringConvert::convertAscii_To_Wide(""),
                                                              StringConvert::freeWideString);
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, wcslen(empty.get()));
    EXPECT_EQ(nullptr, StringConvert::convertAscii_To_Wide(nullptr));
    // A lone lead byte does not convert.
    EXPECT_EQ(nullptr, StringConvert::convertAscii_To_Wide("\xB1"));
}

TEST(StringConvert, OutputGrowsPastTheSizeHint) {
    // A one-byte Windows-1252 euro sign becomes three UTF-8 bytes: even with
    // a hint far too small the whole text comes back.
    IO::IconvChannel toUtf8("UTF-8", "CP1252");
    // The hint of 1 is raised to 17 bytes, 16 of them for text. Five signs take 15, the sixth
    // meets E2BIG, and the buffer doubles to 34, enough for all 18 bytes and the terminator.
    Text out(toUtf8.convert("\x80\x80\x80\x80\x80\x80", 6, 1));
    EXPECT_EQ(std::string("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"), str(out));

    IO::IconvChannel unknown("UTF-8", "NO-SUCH-CODE-PAGE");
    EXPECT_EQ(nullptr, unknown.convert("a", 1, 4));
}

TEST(StringConvert, AnUnknownCodePagePrintsNothing) {
    // The library keeps quiet: the null result is the caller's whole answer.
    testing::internal::CaptureStdout();
    // Both streams are captured before the channel is used, because iconv_open runs at the first
    // convert, not in the constructor.
    testing::internal::CaptureStderr();
    IO::IconvChannel unknown("NO-SUCH-CODE-PAGE", "UTF-8");
    EXPECT_EQ(nullptr, unknown.convert("a", 1, 4));
    // The second call finds tried_ set and does not open again; the answer must still be null.
    EXPECT_EQ(nullptr, unknown.convert("b", 1, 4));
    // Pushes out text still held in the stdio buffer, which the capture would otherwise miss.
    std::fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(StringConvert, ConversionsWorkFromSeveralThreads) {
    if (StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "data code page is UTF-8";
    // ASSERT_EQ returns from the lambda on failure, so it ends only its own thread's loop. Each
    // thread gets its own Channels, so no iconv descriptor is shared.
    auto work = [] {
        for (int i = 0; i < 200; ++i) {
            Text gbk(StringConvert::convertUTF8_To_Ascii(kBeijingUtf8));
            ASSERT_EQ(std::string(kBeijingGbk), str(gbk));
        }
    };
    std::thread a(work), b(work);
    // A std::thread destroyed while still joinable terminates the program.
    a.join();
    b.join();
}
