// Text files of XML documents: read whole up to the first NUL, written as
// parsed through a temporary file renamed over the target.

#include "StreamXml.h"

#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>

#include <IO/FileReplace.h>

#include <rapidxml/rapidxml_print.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {

// Both separators name folders; this file system writes '/'.
std::string streamFilePath(const char* path)
{
    std::string converted = path ? path : "";
    for (char& c : converted)
        if (c == '\\')
            c = '/';
    return converted;
}

bool readStreamFile(const char* path, std::string& text)
{
    std::ifstream in(streamFilePath(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return true;
}

bool writeParsedXml(rapidxml::xml_document<char>& document, const char* path)
{
    std::string printed;
    rapidxml::print(std::back_inserter(printed), document);
    return IO::replaceFileText(streamFilePath(path), printed);
}

} // namespace StreamElements

using namespace StreamElements;

char* GraphicsKitStream::loadStreamFromXMLFile(const char* path)
{
    std::string text;
    if (!readStreamFile(path, text))
        return nullptr;
    return copyToNewString(text);
}

bool GraphicsKitStream::saveStreamToXMLFile(const char* text, const char* path)
{
    if (!text || !*text)
        return false;
    ParsedXml xml;
    if (!xml.parse(text)) {
        writeErrorLog(parseFailureMessage("saveStreamToXMLFile"));
        return false;
    }
    return writeParsedXml(xml.document(), path);
}

} // namespace GraphicsKit
} // namespace Vel
