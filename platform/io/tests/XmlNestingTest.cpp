/*
 * Checks xmlNestsDeeperThan on a table of small texts and on one very deep generated text.
 */
#include <IO/XmlNesting.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Two levels give "<a><a></a></a>"; zero gives an empty text.
std::string nestedElements(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

} // namespace

TEST(XmlNestingTest, CountsOnlyElementLevels)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        bool deeper;
    };
    // The limit itself is allowed. In "<r><a v='/'><b></b></a></r>" the quoted slash is not taken
    // as the tag's last character, so a opens level 2 and b level 3, past the limit of 2.
    const Case cases[] = {
        {"at the limit", nestedElements(3), 3, false},
        {"one past the limit", nestedElements(4), 3, true},
        {"siblings do not add up", "<r><a/><b></b><c x='1'/><d></d></r>", 2, false},
        {"self-closing tags open nothing", "<r><a/><a /><a\n/></r>", 1, false},
        {"comments, CDATA and declarations hold no elements",
         "<?xml version='1.0'?><!DOCTYPE r><r><!-- <a><a> --><![CDATA[<a><a>]]></r>", 1, false},
        {"quoted '>' and '/' do not end a tag", "<r><a v='x/>' w=\"/\"><b/></a></r>", 2, false},
        {"a quoted '/' before '>' still opens a level", "<r><a v='/'><b></b></a></r>", 2, true},
        {"unclosed markup counts what opened", "<a><b><c", 2, true},
        {"empty text", "", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IO::xmlNestsDeeperThan(c.text.c_str(), c.limit), c.deeper) << c.name;
}

TEST(XmlNestingTest, DeepDocumentsAreFoundWithoutRecursion)
{
    // With limit 256 the scan stops at the 257th start tag; with 20000 it reads the whole text.
    const std::string deep = nestedElements(20000);
    EXPECT_TRUE(IO::xmlNestsDeeperThan(deep.c_str(), 256));
    EXPECT_FALSE(IO::xmlNestsDeeperThan(deep.c_str(), 20000));
}
