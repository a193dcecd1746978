/*
 * Checks a list of texts that carries one encoding tag for all of them, either UTF-8 or the local
 * code page, which the ASCII tag stands for. The helpers build a list and read it back as plain
 * strings, so tests can compare whole lists. Conversions are judged by bytes and tag together,
 * since the tag decides whether a conversion does anything. Where the local code page is itself
 * UTF-8, the tests stop before the checks that need two different encodings.
 */
#include <GraphicsKit/Values/CodePageText.h>
#include <GraphicsKit/Values/ConstStringContainer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vel::GraphicsKit;

namespace {

// 北京 in UTF-8 and in GBK; "ř" (Czech), which GBK lacks.
const char kStrListBeijingUtf8[] = "\xE5\x8C\x97\xE4\xBA\xAC";
const char kStrListBeijingGbk[] = "\xB1\xB1\xBE\xA9";
const char kStrListCzechUtf8[] = "\xC5\x99";

struct StrListRelease {
    void operator()(ConstStringContainer* list) const { ConstStringContainer::destroy(list); }
};
using StrList = std::unique_ptr<ConstStringContainer, StrListRelease>;

StrList strListOf(const std::vector<const char*>& texts, StringEnCoding encoding = StringCode_UTF8)
{
    StrList list(ConstStringContainer::create());
    for (const char* text : texts)
        list->add(text);
    // Only labels the texts and converts nothing: the clone test passes GBK bytes with the local
    // tag and reads the same bytes back.
    list->setStringEnCoding(encoding);
    return list;
}

std::vector<std::string> strListTexts(const ConstStringContainer& list)
{
    std::vector<std::string> texts;
    // Stops before getCount(), because getString returns null from there on, and a std::string
    // cannot be built from null.
    for (int i = 0; i < list.getCount(); ++i)
        texts.emplace_back(list.getString(i));
    return texts;
}

// Finds out the code page by trial: the text has different bytes in UTF-8 and GBK, so it comes
// back unchanged only where local is UTF-8.
bool strListLocalIsUtf8() { return convertUtf8StringToLocal(kStrListBeijingUtf8) == kStrListBeijingUtf8; }

} // namespace

TEST(ConstStringContainer, EditsByIndexAndText)
{
    struct Case {
        const char* name;
        void (*edit)(ConstStringContainer&);
        bool answer;
        std::vector<std::string> after;
    };
    // Every case starts from a, b, a. Removing by text takes the first match and keeps the second;
    // an insert goes before its index, and index 3, the count, is out of range rather than an
    // append. A bad index leaves the list alone.
    const std::vector<Case> cases = {
        {"add null", [](ConstStringContainer& l) { l.add(nullptr); }, true, {"a", "b", "a", ""}},
        {"remove repeated text", [](ConstStringContainer& l) { l.remove("a"); }, true, {"b", "a"}},
        {"remove absent text", [](ConstStringContainer& l) { l.remove("c"); }, false, {"a", "b", "a"}},
        {"remove last index", [](ConstStringContainer& l) { l.remove(2); }, true, {"a", "b"}},
        {"remove at count", [](ConstStringContainer& l) { l.remove(3); }, false, {"a", "b", "a"}},
        {"insert before 1", [](ConstStringContainer& l) { l.insert(1, "x"); }, true, {"a", "x", "b", "a"}},
        {"insert at count", [](ConstStringContainer& l) { l.insert(3, "x"); }, true, {"a", "b", "a"}},
        {"insert null", [](ConstStringContainer& l) { l.insert(0, nullptr); }, true, {"", "a", "b", "a"}},
        {"swap", [](ConstStringContainer& l) { l.swap(0, 1); }, true, {"b", "a", "a"}},
        {"swap past end", [](ConstStringContainer& l) { l.swap(0, 3); }, true, {"a", "b", "a"}},
        {"clear", [](ConstStringContainer& l) { l.clear(); }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrList list = strListOf({"a", "b", "a"}, StringCode_ASCII);
        c.edit(*list);
        EXPECT_EQ(c.after, strListTexts(*list));
        EXPECT_EQ(StringCode_ASCII, list->getStringEnCoding());
    }
    StrList list = strListOf({"a", "b", "a"});
    EXPECT_FALSE(list->remove(3));
    EXPECT_TRUE(list->remove("a"));
    EXPECT_FALSE(list->remove(nullptr));
    list->add("");
    EXPECT_TRUE(list->remove(nullptr));
    // The count and -1 lie just outside the valid range on either side; both give null.
    EXPECT_EQ(nullptr, list->getString(list->getCount()));
    EXPECT_EQ(nullptr, list->getString(-1));
    ConstStringContainer::destroy(nullptr);
}

TEST(ConstStringContainer, ConvertsToLocalAndBackAndReportsWhatLocalLacks)
{
    if (strListLocalIsUtf8())
        GTEST_SKIP() << "the data code page is UTF-8";
    StrList list = strListOf({kStrListBeijingUtf8, "", "plain"});
    EXPECT_TRUE(list->convertAsciiToUTF8()); // not tagged local: nothing to do
    EXPECT_EQ(kStrListBeijingUtf8, strListTexts(*list)[0]);

    EXPECT_TRUE(list->convertUTF8ToAscii());
    EXPECT_EQ(StringCode_ASCII, list->getStringEnCoding());
    EXPECT_EQ((std::vector<std::string>{kStrListBeijingGbk, "", "plain"}), strListTexts(*list));
    // The tag guards against a second conversion, which would read GBK bytes as if they were
    // UTF-8.
    EXPECT_TRUE(list->convertUTF8ToAscii()); // already local: unchanged
    EXPECT_EQ(kStrListBeijingGbk, strListTexts(*list)[0]);

    EXPECT_TRUE(list->convertAsciiToUTF8());
    EXPECT_EQ(StringCode_UTF8, list->getStringEnCoding());
    EXPECT_EQ((std::vector<std::string>{kStrListBeijingUtf8, "", "plain"}), strListTexts(*list));

    // All or nothing: the first text alone could be converted, but one text without a local form
    // leaves both texts and the tag as they were.
    StrList czech = strListOf({kStrListBeijingUtf8, kStrListCzechUtf8});
    EXPECT_FALSE(czech->convertUTF8ToAscii());
    EXPECT_EQ(StringCode_UTF8, czech->getStringEnCoding());
    EXPECT_EQ((std::vector<std::string>{kStrListBeijingUtf8, kStrListCzechUtf8}), strListTexts(*czech));
    // Starts as true, so the false checked below has to come from the call.
    bool converted = true;
    EXPECT_EQ("", convertUtf8StringToLocal(kStrListCzechUtf8, &converted));
    EXPECT_FALSE(converted);
}

TEST(ConstStringContainer, CloneHoldsUtf8TextsUnderItsUtf8Tag)
{
    StrList utf8 = strListOf({kStrListBeijingUtf8, "b"});
    StrList utf8Clone(utf8->clone());
    EXPECT_EQ(strListTexts(*utf8), strListTexts(*utf8Clone));
    EXPECT_EQ(StringCode_UTF8, utf8Clone->getStringEnCoding());

    if (strListLocalIsUtf8())
        GTEST_SKIP() << "the data code page is UTF-8";
    // clone turns local texts into UTF-8, while the copy constructor further down keeps both bytes
    // and tag.
    StrList local = strListOf({kStrListBeijingGbk, "b"}, StringCode_ASCII);
    StrList localClone(local->clone());
    EXPECT_EQ(StringCode_UTF8, localClone->getStringEnCoding());
    EXPECT_EQ((std::vector<std::string>{kStrListBeijingUtf8, "b"}), strListTexts(*localClone));
    EXPECT_EQ(kStrListBeijingGbk, strListTexts(*local)[0]); // the source is left as it was

    ConstStringContainer copy(*local);
    EXPECT_EQ(StringCode_ASCII, copy.getStringEnCoding());
    EXPECT_EQ(strListTexts(*local), strListTexts(copy));
}
