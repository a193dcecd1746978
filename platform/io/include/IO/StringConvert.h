#pragma once

#include <cwchar>

namespace IO {

// Code-page conversion of texts between the data code page (the local 8-bit
// code page, GBK unless VEL_CODEPAGE names another), UTF-8 and wide text.
//
// Every conversion returns a new NUL-terminated text that the caller releases
// with freeString, or null when the input is null or cannot be converted
// (a malformed sequence, or a character the target code page lacks).
class StringConvert {
public:
    static char* convertUTF8_To_Ascii(const char* text);
    static char* convertAscii_To_UTF8(const char* text);
    static char* convertWide_To_Ascii(const wchar_t* text);
    static char* convertWide_To_UTF8(const wchar_t* text);
    // Text of the data code page as a new wide text (released with
    // freeWideString); the process locale is not consulted.
    static wchar_t* convertAscii_To_Wide(const char* text);

    // Releases a text returned by one of the conversions; null is ignored.
    static void freeString(const char* text);
    static void freeWideString(const wchar_t* text);

    // The iconv name of the data code page: the process setting VEL_CODEPAGE,
    // "CP936" when it is unset or empty. Read once, on first use.
    static const char* dataCodePage();
    // Whether the data code page is UTF-8 (then both 8-bit forms are one).
    static bool isDataCodePageUTF8();

    StringConvert() = delete;
};

} // namespace IO
