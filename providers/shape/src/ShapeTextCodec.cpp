/*
 * Finds out which code page a layer's texts are in and converts them to and from UTF-8 through
 * iconv. A name read by readCodePageFile goes through canonicalName, and useCodePage decides from
 * such a name whether texts stay as stored or m_foreign is set. decode and encode serve that
 * second case; each opens its own channel on first use and keeps it until reset.
 */
#include "ShapeTextCodec.h"

#include "ProviderText.h"

#include <IO/StringConvert.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Vel {
namespace StoreCore {

namespace {

// What iconv_open returns on failure; here it also marks a channel that is not open yet.
const iconv_t NO_CHANNEL = reinterpret_cast<iconv_t>(-1);

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool iconvKnows(const std::string& name)
{
    iconv_t channel = iconv_open("UTF-8", name.c_str());
    if (channel == NO_CHANNEL)
        return false;
    iconv_close(channel);
    return true;
}

}  // namespace

ShapeTextCodec::ShapeTextCodec() : m_decoder(NO_CHANNEL), m_encoder(NO_CHANNEL) {}

ShapeTextCodec::~ShapeTextCodec()
{
    reset();
}

void ShapeTextCodec::reset()
{
    if (m_decoder != NO_CHANNEL)
        iconv_close(m_decoder);
    if (m_encoder != NO_CHANNEL)
        iconv_close(m_encoder);
    m_decoder = NO_CHANNEL;
    m_encoder = NO_CHANNEL;
    m_foreign.clear();
}

std::string ShapeTextCodec::readCodePageFile(const std::string& shpPath, std::string* unknown)
{
    if (unknown)
        unknown->clear();
    FILE* file = std::fopen(changePathExtension(shpPath, ".cpg").c_str(), "rb");
    if (!file)
        return std::string();
    char buffer[128];
    const size_t read = std::fread(buffer, 1, sizeof(buffer) - 1, file);
    std::fclose(file);
    buffer[read] = '\0';
    std::string line(buffer);
    const std::string::size_type end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.erase(end);
    const std::string canonical = canonicalName(line);
    // A blank line gives an empty name too, but only white space is dropped below, so *unknown
    // then stays empty.
    if (canonical.empty() && unknown) {
        for (char c : line) {
            if (!std::isspace(static_cast<unsigned char>(c)))
                *unknown += c;
        }
    }
    return canonical;
}

std::string ShapeTextCodec::canonicalName(const std::string& name)
{
    std::string text;
    for (char c : name) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (text.empty())
        return std::string();
    if (text == "UTF8" || text == "UTF-8" || text == "65001")
        return "UTF-8";
    if (text == "GBK" || text == "GB2312" || text == "936" || text == "CP936" || text == "MS936" ||
        text == "WINDOWS-936")
        return "CP936";
    // This must come before the all-digits case, or 88591 would become CP88591. Here it gives
    // ISO-8859-1, as 8859-1 and 8859_1 do, while 1250 goes on to CP1250.
    if (text.compare(0, 4, "8859") == 0) {
        std::string part = text.substr(4);
        if (!part.empty() && (part[0] == '-' || part[0] == '_'))
            part.erase(0, 1);
        text = "ISO-8859-" + part;
    } else if (allDigits(text)) {
        text = "CP" + text;
    }
    return iconvKnows(text) ? text : std::string();
}

bool ShapeTextCodec::isUTF8(const std::string& canonical)
{
    return canonical == "UTF-8";
}

bool ShapeTextCodec::isDataCodePage(const std::string& canonical)
{
    // Worked out on the first call and then kept, so a data code page set later is not noticed.
    static const std::string dataCodePage = canonicalName(IO::StringConvert::dataCodePage());
    return !canonical.empty() && canonical == dataCodePage;
}

std::string ShapeTextCodec::codePageOfEncoding(Encoding encoding)
{
    if (encoding == Encoding_UTF8)
        return "UTF-8";
    if (encoding == Encoding_ASCII)
        return IO::StringConvert::isDataCodePageUTF8() ? "UTF-8" : IO::StringConvert::dataCodePage();
    return std::string();
}

Encoding ShapeTextCodec::useCodePage(const std::string& canonical)
{
    // An open channel stays bound to the code page it was opened for; without this, convert would
    // go on using the old one.
    reset();
    if (isUTF8(canonical))
        return Encoding_UTF8;
    if (isDataCodePage(canonical))
        return Encoding_ASCII;
    m_foreign = canonical;
    return Encoding_UTF8;
}

bool ShapeTextCodec::decode(const char* text, std::string& out) const
{
    // Const, yet it moves the state of the codec's channel, so calls on one codec must not
    // overlap.
    return convert(m_decoder, "UTF-8", m_foreign.c_str(), text, out);
}

bool ShapeTextCodec::encode(const char* text, std::string& out) const
{
    return convert(m_encoder, m_foreign.c_str(), "UTF-8", text, out);
}

bool ShapeTextCodec::convert(iconv_t& channel, const char* to, const char* from, const char* text, std::string& out)
{
    out.clear();
    if (!text)
        return true;
    if (channel == NO_CHANNEL) {
        channel = iconv_open(to, from);
        if (channel == NO_CHANNEL)
            return false;
    }
    // Puts the channel back in its initial state, since a text that failed before may have left it
    // midway.
    iconv(channel, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text);
    char buffer[256];
    while (inLeft > 0) {
        char* next = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t result = iconv(channel, &in, &inLeft, &next, &outLeft);
        out.append(buffer, static_cast<size_t>(next - buffer));
        // E2BIG only says that the buffer is full: 600 bytes of plain ASCII decode in pieces of
        // 256, 256 and 88. Other errors, such as an invalid or cut-off character, end the
        // conversion.
        if (result == static_cast<size_t>(-1) && errno != E2BIG)
            return false;
    }
    char* next = buffer;
    size_t outLeft = sizeof(buffer);
    // Writes the closing shift sequence that stateful encodings need; for others it adds nothing.
    iconv(channel, nullptr, nullptr, &next, &outLeft);
    out.append(buffer, static_cast<size_t>(next - buffer));
    return true;
}

}  // namespace StoreCore
}  // namespace Vel
