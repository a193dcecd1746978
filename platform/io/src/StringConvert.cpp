#include <IO/StringConvert.h>

#include "IconvChannel.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace IO {

namespace {

const char* readDataCodePage() {
    const char* setting = getenv("VEL_CODEPAGE");
    return (setting && *setting) ? setting : "CP936";
}

// The four directions, per thread.
struct Channels {
    IconvChannel utf8ToData{StringConvert::dataCodePage(), "UTF-8"};
    IconvChannel dataToUtf8{"UTF-8", StringConvert::dataCodePage()};
    IconvChannel wideToData{StringConvert::dataCodePage(), "WCHAR_T"};
    IconvChannel wideToUtf8{"UTF-8", "WCHAR_T"};
    IconvChannel dataToWide{"WCHAR_T", StringConvert::dataCodePage()};
};

Channels& channels() {
    thread_local Channels perThread;
    return perThread;
}

// Output sizes for the worst case of each direction, so that the common texts
// convert in one pass: an 8-bit character can become three UTF-8 bytes (a
// one-byte Windows-1252 euro sign, a two-byte GBK ideograph), a UTF-8
// ideograph of three bytes can become four GB18030 bytes, and a wide
// character becomes at most four bytes. IconvChannel grows past these if a
// code page ever needs more.
size_t times(size_t n, size_t factor) { return n * factor + 1; }

} // namespace

const char* StringConvert::dataCodePage() {
    static const char* const codePage = readDataCodePage();
    return codePage;
}

bool StringConvert::isDataCodePageUTF8() {
    static const bool utf8 = strcasecmp(dataCodePage(), "UTF-8") == 0 ||
                             strcasecmp(dataCodePage(), "UTF8") == 0;
    return utf8;
}

char* StringConvert::convertUTF8_To_Ascii(const char* text) {
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    return channels().utf8ToData.convert(text, n, times(n, 2));
}

char* StringConvert::convertAscii_To_UTF8(const char* text) {
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    return channels().dataToUtf8.convert(text, n, times(n, 3));
}

char* StringConvert::convertWide_To_Ascii(const wchar_t* text) {
    if (!text)
        return nullptr;
    size_t n = wcslen(text);
    return channels().wideToData.convert(reinterpret_cast<const char*>(text),
                                         n * sizeof(wchar_t), times(n, 4));
}

char* StringConvert::convertWide_To_UTF8(const wchar_t* text) {
    if (!text)
        return nullptr;
    size_t n = wcslen(text);
    return channels().wideToUtf8.convert(reinterpret_cast<const char*>(text),
                                         n * sizeof(wchar_t), times(n, 4));
}

wchar_t* StringConvert::convertAscii_To_Wide(const char* text) {
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    return reinterpret_cast<wchar_t*>(
        channels().dataToWide.convert(text, n, times(n + 1, sizeof(wchar_t)), sizeof(wchar_t)));
}

void StringConvert::freeString(const char* text) {
    free(const_cast<char*>(text));
}

void StringConvert::freeWideString(const wchar_t* text) {
    free(const_cast<wchar_t*>(text));
}

} // namespace IO
