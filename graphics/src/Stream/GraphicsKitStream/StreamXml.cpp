// Outside XML texts: depth pre-scan, parse, the error log and escaping.

#include "StreamXml.h"

#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>

#include <IO/XmlNesting.h>

#include <rapidxml/rapidxml_print.hpp>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {

bool ParsedXml::parse(const char* text)
{
    if (!text)
        return false;
    if (IO::xmlNestsDeeperThan(text, kStreamXmlDepthLimit))
        return false;
    // The terminating NUL is copied too because rapidxml takes a NUL-terminated buffer, and it
    // parses in place: it writes into the buffer and its nodes point there. The buffer must
    // therefore stay unchanged for as long as any node is used.
    m_buffer.assign(text, text + std::strlen(text) + 1);
    try {
        m_document.parse<0>(m_buffer.data());
    } catch (const rapidxml::parse_error&) {
        // Nodes built before the error are dropped, so first() returns null after a failed parse.
        m_document.clear();
        return false;
    }
    return true;
}

const XmlNode* firstElementNamed(ParsedXml& xml, const char* text, const char* name, const char* operation)
{
    if (!text)
        return nullptr;
    if (!xml.parse(text)) {
        writeErrorLog(parseFailureMessage(operation));
        return nullptr;
    }
    const XmlNode* node = xml.first();
    // Lengths are compared first, so memcmp stays within both names and "strokes" does not pass
    // for "stroke". A wrong root name returns null without a log entry. The returned node belongs
    // to xml and is valid only while xml lives.
    if (!node || node->name_size() != std::strlen(name) || std::memcmp(node->name(), name, node->name_size()) != 0)
        return nullptr;
    return node;
}

// One pass over the input, so the ampersand of an inserted entity is not escaped again.
// Apostrophes pass unchanged, which suits xmlAttribute because it quotes with double quotes.
std::string escapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string xmlAttribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + escapeXmlText(value) + "\"";
}

std::string printCompact(const XmlNode* node)
{
    std::string out;
    if (node)
        rapidxml::print(std::back_inserter(out), *node, rapidxml::print_no_indenting);
    return out;
}

void writeErrorLog(const std::string& message)
{
    // Opened per message so that a log removed meanwhile is made again.
    std::FILE* log = std::fopen("GraphicsKitError.text", "a");
    if (!log)
        return;
    std::fwrite(message.data(), 1, message.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
}

std::string parseFailureMessage(const char* operation)
{
    return std::string(operation) + ": 字符串不是合法的xml格式！";
}

// Empty text gives null, not an empty string. Otherwise the caller owns a new[] array and releases
// it through freeString.
char* copyToNewString(const std::string& text)
{
    if (text.empty())
        return nullptr;
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace StreamElements
} // namespace GraphicsKit
} // namespace Vel
