/*
 * Ties what the stream tests use to scopes: returned texts go back through freeString, lists
 * through GraphicsList::destroy, and files disappear with their folder. Relative paths lead into
 * that folder only between SetUp and TearDown.
 */
#pragma once

// Test support of the document stream: a fixture over fresh pools that runs
// each test in a scratch working folder (the error log lands there), reads
// the log's lines, and owns the texts the stream returns.

#include "../../Styles/StyleTestSupport.h"

#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace StreamCheck {

using namespace StyleCheck;

struct StreamTextRelease {
    void operator()(char* text) const { GraphicsKitStream::freeString(text); }
};
using StreamText = std::unique_ptr<char, StreamTextRelease>;

struct StreamListRelease {
    void operator()(GraphicsList* list) const { GraphicsList::destroy(list); }
};
using StreamList = std::unique_ptr<GraphicsList, StreamListRelease>;

// Takes over the text and frees it after copying. Null gives an empty string, so a test that must
// tell the two apart has to check the pointer itself.
inline std::string streamText(char* text)
{
    StreamText owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

class StreamFixture : public StyleFixture {
protected:
    void SetUp() override
    {
        StyleFixture::SetUp();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // then holds the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "graphics-stream-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_scratch = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_scratch);
    }
    void TearDown() override
    {
        // The working folder is left before it is deleted. The removal reports through an error
        // code, so a leftover file cannot throw out of the teardown.
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
        StyleFixture::TearDown();
    }

    // A log that was never written reads as no lines.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_scratch / "GraphicsKitError.text");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string scratchPath(const std::string& name) const { return (m_scratch / name).string(); }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the test goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path m_scratch;
    std::filesystem::path m_previous;
};

} // namespace StreamCheck
