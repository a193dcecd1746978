/*
 * Covers the stream's plain file functions: saving a text parses it and writes it out again
 * indented, and loading returns the raw text or null. A save that fails must leave the existing
 * file and its folder unchanged, and what counts as an error worth logging is checked through the
 * log in the scratch folder.
 */
#include "StreamTestSupport.h"

using namespace StreamCheck;

namespace {

class StreamFilesTest : public StreamFixture {};

TEST_F(StreamFilesTest, TextFilesWrittenAsParsed)
{
    const std::string path = scratchPath("doc.xml");
    ASSERT_TRUE(GraphicsKitStream::saveStreamToXMLFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- note --><a x=\"1 &amp; 2\"><b/><c>t</c></a>", path.c_str()));
    // The declaration and the comment are dropped, while the escaped ampersand stays escaped.
    EXPECT_EQ(readFile(path), "<a x=\"1 &amp; 2\">\n\t<b/>\n\t<c>t</c>\n</a>\n\n");
    // Windows separators name the same file.
    const std::string text = streamText(GraphicsKitStream::loadStreamFromXMLFile((m_scratch.string() + "\\doc.xml").c_str()));
    EXPECT_EQ(text, readFile(path));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(StreamFilesTest, FailedSavesKeepThePreviousFile)
{
    const std::string path = scratchPath("kept.xml");
    writeFile(path, "<old/>");
    // Deep enough to exhaust the stack of a parser that recursed without a limit, so it must be
    // refused early.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    struct Case {
        const char* name;
        const char* text;
        bool logged;
    };
    const Case cases[] = {
        {"null", nullptr, false},
        {"empty", "", false},
        {"not xml", "<a><b></a>", true},
        {"nested 100,000 deep", deep.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows over the loop, so each case looks at the difference: null and empty texts
        // fail silently, malformed ones add one line.
        const std::size_t before = logLines().size();
        EXPECT_FALSE(GraphicsKitStream::saveStreamToXMLFile(c.text, path.c_str()));
        EXPECT_EQ(readFile(path), "<old/>");
        EXPECT_EQ(logLines().size(), before + (c.logged ? 1 : 0));
    }
    EXPECT_EQ(logLines().back(), "saveStreamToXMLFile: 字符串不是合法的xml格式！");
    // A folder that does not exist: the write fails and says so.
    EXPECT_FALSE(GraphicsKitStream::saveStreamToXMLFile("<a/>", scratchPath("missing/a.xml").c_str()));
    // The two entries are kept.xml and the error log.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_scratch), std::filesystem::directory_iterator()), 2)
        << "no temporary file is left behind";
}

TEST_F(StreamFilesTest, TextFilesReadUpToTheirFirstNul)
{
    const std::string path = scratchPath("t.xml");
    writeFile(path, "");
    EXPECT_EQ(GraphicsKitStream::loadStreamFromXMLFile(path.c_str()), nullptr);
    // The length is given because the string would otherwise end at the NUL: 4 + 1 + 4 = 9 bytes.
    writeFile(path, std::string("<a/>\0<b/>", 9));
    EXPECT_EQ(streamText(GraphicsKitStream::loadStreamFromXMLFile(path.c_str())), "<a/>");
    EXPECT_EQ(GraphicsKitStream::loadStreamFromXMLFile(scratchPath("none.xml").c_str()), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadStreamFromXMLFile(nullptr), nullptr);
    GraphicsKitStream::freeString(nullptr);
}

TEST_F(StreamFilesTest, DeepNestingInStyleTextsIsRefused)
{
    std::string deep = "<stroke>";
    for (int i = 0; i < 100000; ++i)
        deep += "<general>";
    // The limit holds for style texts too, not only for files.
    EXPECT_EQ(GraphicsKitStream::loadLinePropertiesFromXML(deep.c_str()), nullptr);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"loadLinePropertiesFromXML: 字符串不是合法的xml格式！"}));
}

} // namespace
