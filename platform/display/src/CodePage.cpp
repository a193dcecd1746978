/*
 * Both directions share one helper, which settles empty input and a UTF-8 data code page itself
 * and otherwise hands the text to the given converter.
 */
#include <DisplayHost/CodePage.h>

#include <IO/StringConvert.h>

namespace DisplayHost {

namespace {

// Takes over the converter's text: it is copied, then released here. Null means the conversion
// failed.
bool displayHostTake(char* converted, std::string& out) {
    if (!converted)
        return false;
    out.assign(converted);
    IO::StringConvert::freeString(converted);
    return true;
}

bool displayHostConvert(const char* text, std::string& out, char* (*convert)(const char*)) {
    // Cleared before `text` is read, so `text` must not point into `out`.
    out.clear();
    if (!text || !*text)
        return true;
    if (IO::StringConvert::isDataCodePageUTF8()) {
        out.assign(text);
        return true;
    }
    return displayHostTake(convert(text), out);
}

} // namespace

bool CodePage::localToUtf8(const char* text, std::string& out) {
    return displayHostConvert(text, out, &IO::StringConvert::convertAscii_To_UTF8);
}

bool CodePage::utf8ToLocal(const char* text, std::string& out) {
    return displayHostConvert(text, out, &IO::StringConvert::convertUTF8_To_Ascii);
}

} // namespace DisplayHost
