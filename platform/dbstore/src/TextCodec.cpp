#include "TextCodec.h"

#include <IO/StringConvert.h>

#include <cstdint>

namespace Vel {
namespace DbStore {

TextCodec::TextCodec(StoreCore::Encoding encoding)
    : m_encoding(encoding)
    , m_utf8(encoding != StoreCore::Encoding_ASCII || IO::StringConvert::isDataCodePageUTF8())
{
}

bool TextCodec::toUtf8(const char* text, std::string& utf8) const
{
    if (text == nullptr) {
        utf8.clear();
        return true;
    }
    if (m_utf8) {
        utf8 = text;
        return true;
    }
    char* converted = IO::StringConvert::convertAscii_To_UTF8(text);
    if (converted == nullptr)
        return false;
    utf8 = converted;
    IO::StringConvert::freeString(converted);
    return true;
}

bool TextCodec::fromUtf8(const char* utf8, std::string& text) const
{
    if (utf8 == nullptr) {
        text.clear();
        return true;
    }
    if (m_utf8) {
        text = utf8;
        return true;
    }
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(utf8);
    if (converted == nullptr) {
        text = utf8;
        return false;
    }
    text = converted;
    IO::StringConvert::freeString(converted);
    return true;
}

std::string TextCodec::wideToUtf8(const wchar_t* text)
{
    std::string utf8;
    if (text == nullptr)
        return utf8;
    for (; *text != L'\0'; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::wstring TextCodec::utf8ToWide(const char* text, size_t length)
{
    std::wstring wide;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char lead = p[i];
        uint32_t c = lead;
        size_t extra = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            extra = 3;
        } else if (lead >= 0xE0) {
            c = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            c = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0x80) {
            // A byte that begins no sequence stands for itself.
            wide += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        bool wellFormed = true;
        for (size_t k = 1; wellFormed && k <= extra; ++k) {
            if (i + k >= length || (p[i + k] & 0xC0) != 0x80)
                wellFormed = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (!wellFormed) {
            wide += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        wide += static_cast<wchar_t>(c);
        i += extra + 1;
    }
    return wide;
}

} // namespace DbStore
} // namespace Vel
