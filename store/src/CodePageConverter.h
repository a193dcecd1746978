#pragma once

#include <string>

namespace Vel {
namespace StoreCore {

// Conversion of feature texts between the data code page (the local 8-bit
// code page) and UTF-8 when values pass between schemas of different
// encodings. Unlike IO::StringConvert it never fails: a byte the code page
// does not decode becomes U+FFFD, a character it cannot encode becomes '?',
// and a byte that does not start well-formed UTF-8 is read as the
// Windows-1252 character of that byte. The whole text is always converted.
class CodePageConverter {
public:
    static std::string localToUtf8(const char* text);
    static std::string utf8ToLocal(const char* text);

    // Decoding and encoding of UTF-8 by the rules above, exposed for tests.
    static std::u32string decodeUtf8(const char* text);
    static std::string encodeUtf8(const std::u32string& text);

    CodePageConverter() = delete;
};

} // namespace StoreCore
} // namespace Vel
