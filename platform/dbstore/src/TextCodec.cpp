/*
 * Converts texts between the UTF-8 held in the database and the encoding a store's callers use.
 * The constructor settles once whether the two differ, and toUtf8 and fromUtf8 then either copy
 * the text or send it through the data code page. The wide-character conversions are static and do
 * not depend on that choice.
 */
#include "TextCodec.h"

#include <StoreCore/ValueText.h>

#include <IO/StringConvert.h>

#include <cstdint>

namespace Vel {
namespace DbStore {

// A data code page that is itself UTF-8 makes m_utf8 true even for Encoding_ASCII, while
// encoding() still returns the value given here.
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
    // The converter's buffer has to go back through freeString once it is copied. On failure there
    // is nothing to free, and utf8 keeps what it held before the call.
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
        // UTF-8 has no form for surrogates or for values above 0x10FFFF, so each becomes U+FFFD. A
        // negative wchar_t is a huge number after the cast and is caught here too.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 splits into 0, 0x1F, 0x18 and 0, giving the bytes F0 9F 98 80.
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
    return StoreCore::ValueText::wide(text, length);
}

} // namespace DbStore
} // namespace Vel
