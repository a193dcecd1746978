#pragma once

#include <string>

namespace DisplayHost {

// Conversions of drawing texts between the data code page (the process
// setting VEL_CODEPAGE, GBK when unset; never the locale, which under UTF-8
// would pass GBK bytes on unchanged) and UTF-8.
//
// Each answers false and leaves `out` empty when the text does not convert:
// a malformed sequence, or a character the target code page lacks (it is
// never replaced by a stand-in). A null or empty text gives the empty text.
// When the data code page is UTF-8 the bytes are copied unchanged.
class CodePage {
public:
    static bool localToUtf8(const char* text, std::string& out);
    static bool utf8ToLocal(const char* text, std::string& out);

    CodePage() = delete;
};

} // namespace DisplayHost
