/*
 * Reads booleans and numbers from text independently of the process locale, and offers the
 * trimming, splitting, searching and lower-casing that go with it. The number readers share one
 * scheme: skip leading blanks, measure the longest prefix that forms a number, convert exactly
 * that, and answer through report. What follows the prefix is ignored, so a caller that needs the
 * whole text to be a number must test that itself. Lower-casing first settles the encoding, and it
 * alone depends on something besides its arguments, the data code page.
 */
#include <TaskRunner/TextHelpers.h>

#include <IO/StringConvert.h>

#include <charconv>
#include <cstring>
#include <strings.h>
#include <system_error>

namespace Vel {
namespace TaskRunner {

namespace {

// The white space of the "C" locale.
bool isBlank(char c)
{
    // Compared by hand because isspace depends on the locale and is undefined for negative values,
    // which bytes above 0x7F are where char is signed.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t skipBlanks(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

size_t skipDigits(const std::string& text, size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

bool startsWith(const std::string& text, size_t at, const char* word)
{
    // at may equal the text's size, which simply does not match; a larger value would make compare
    // throw. skipBlanks stays within that limit.
    return text.compare(at, strlen(word), word) == 0;
}

// Lets a reader set the optional flag and return in one statement; accepted may be null when the
// caller needs only the value.
template <typename T> T report(T value, bool ok, bool* accepted)
{
    if (accepted != nullptr)
        *accepted = ok;
    return value;
}

// How the data code page lays out its two-byte characters. Only the second
// byte matters here: in these code pages it may fall in the ASCII range.
enum class DoubleByteKind { None, Gbk, ShiftJis };

DoubleByteKind doubleByteKindOf(const char* codePage)
{
    // Code pages with differing tables share one kind because only the byte ranges are used. Names
    // match in any letter case, and a name in neither list gives None, which treats each byte on
    // its own.
    static const char* const gbkLike[] = {"CP936", "GBK", "GB2312", "GB18030", "EUC-CN",
                                          "CP950", "BIG5", "BIG5-HKSCS", "CP949", "UHC", "EUC-KR"};
    for (const char* name : gbkLike) {
        if (strcasecmp(codePage, name) == 0)
            return DoubleByteKind::Gbk;
    }
    static const char* const sjisLike[] = {"CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS"};
    for (const char* name : sjisLike) {
        if (strcasecmp(codePage, name) == 0)
            return DoubleByteKind::ShiftJis;
    }
    return DoubleByteKind::None;
}

bool isLeadByte(DoubleByteKind kind, unsigned char c)
{
    switch (kind) {
    case DoubleByteKind::Gbk:
        return c >= 0x81 && c <= 0xFE;
    case DoubleByteKind::ShiftJis:
        // The gap from 0xA0 to 0xDF matters: Shift_JIS has its single-byte katakana there, and
        // taking one as a lead byte would shield the letter after it from lower-casing.
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case DoubleByteKind::None:
        break;
    }
    return false;
}

// Second bytes of the double-byte code pages above: 0x40 to 0xFE without 0x7F.
bool isTrailByte(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Whether the text is well-formed UTF-8. A UTF-8 text never holds an ASCII
// byte inside a multi-byte character, so all its ASCII letters may change.
bool isUtf8(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        // Bounds for the second byte only. The narrowed ones refuse overlong forms (after E0 and
        // F0), surrogates (after ED) and values above U+10FFFF (after F4): E0 80 80 fails because
        // 0x80 is below 0xA0.
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else
            return false;
        // A character cut off at the end of the text makes the whole text not UTF-8, and the loop
        // below relies on this to stay inside the text.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool stringToBool(const std::string& text, bool* accepted)
{
    // The word must be in lower case and is matched as a prefix: " true" and "trueish" are
    // accepted as true, while "True" and "1" give false with accepted false.
    size_t i = skipBlanks(text);
    if (startsWith(text, i, "true"))
        return report(true, true, accepted);
    if (startsWith(text, i, "false"))
        return report(false, true, accepted);
    return report(false, false, accepted);
}

int stringToInt(const std::string& text, bool* accepted)
{
    size_t i = skipBlanks(text);
    // begin is where the conversion starts, i where the digits start. For "-12kg", begin is 0, i
    // becomes 1 and end 3, so "-12" is converted.
    size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // from_chars takes a minus sign but not a plus sign.
        if (text[i] == '+')
            begin = i + 1;
        ++i;
    }
    size_t end = skipDigits(text, i);
    if (end == i)
        return report(0, false, accepted);
    int value = 0;
    auto result = std::from_chars(text.data() + begin, text.data() + end, value);
    // Digits that overflow int are refused, not clamped: "2147483648" gives 0 and false.
    // "-2147483648" still fits because the minus sign is converted along with the digits.
    if (result.ec != std::errc() || result.ptr != text.data() + end)
        return report(0, false, accepted);
    return report(value, true, accepted);
}

double stringToDouble(const std::string& text, bool* accepted)
{
    size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign stays outside the converted range and is applied at the end. For "-1.5e", begin is
    // 1, end moves from 2 to 4, digitCount is 2, and the bare e is left out, giving -1.5.
    const size_t begin = i;
    size_t end = skipDigits(text, i);
    size_t digitCount = end - begin;
    if (end < text.size() && text[end] == '.') {
        size_t fractionEnd = skipDigits(text, end + 1);
        digitCount += fractionEnd - (end + 1);
        end = fractionEnd;
    }
    // Digits on either side of the point suffice: ".5" and "5." pass, a lone "." does not.
    if (digitCount == 0)
        return report(0.0, false, accepted);
    // The exponent counts only when digits follow its letter and sign.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t k = end + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-'))
            ++k;
        size_t exponentEnd = skipDigits(text, k);
        if (exponentEnd > k)
            end = exponentEnd;
    }
    double value = 0.0;
    auto result = std::from_chars(text.data() + begin, text.data() + end, value);
    // A value out of range, such as "1e999", is refused with 0.0 instead of becoming infinity.
    if (result.ec != std::errc() || result.ptr != text.data() + end)
        return report(0.0, false, accepted);
    return report(negative ? -value : value, true, accepted);
}

std::string textToString(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::string stringToStringCopy(const std::string& text)
{
    return text;
}

// An empty or null part is found in any text, even a null one, so this test must come before the
// one for text.
bool containsText(const char* text, const char* part)
{
    if (part == nullptr || *part == '\0')
        return true;
    if (text == nullptr)
        return false;
    return strstr(text, part) != nullptr;
}

std::string toLowerString(const std::string& text)
{
    std::string result(text);
    DoubleByteKind kind = DoubleByteKind::None;
    // Valid UTF-8, plain ASCII included, is changed byte by byte whatever the code page says.
    if (!isUtf8(text))
        kind = doubleByteKindOf(IO::StringConvert::dataCodePage());
    for (size_t i = 0; i < result.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(result[i]);
        // In GBK the bytes 0x81 0x41 are one character, and lowering the 0x41, an ASCII A, would
        // turn it into another. A lead byte at the end or without a valid second byte is passed
        // over alone.
        if (isLeadByte(kind, c) && i + 1 < result.size()
            && isTrailByte(static_cast<unsigned char>(result[i + 1]))) {
            ++i; // the second byte of the character stays as it is
            continue;
        }
        result[i] = lowerAscii(result[i]);
    }
    return result;
}

std::string trimLeft(const std::string& text)
{
    // For a text of blanks only, the index equals the size, which substr allows and answers with
    // an empty string.
    return text.substr(skipBlanks(text));
}

std::string trimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string trimString(const std::string& text)
{
    return trimRight(trimLeft(text));
}

std::vector<std::string> splitByComma(const std::string& text)
{
    std::vector<std::string> parts;
    // Without a comma the text is returned whole, so an empty text gives one empty part, whereas
    // "," gives no part at all.
    if (text.find(',') == std::string::npos) {
        parts.push_back(text);
        return parts;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        // Empty pieces are dropped and the others are not trimmed: "a,,b," gives "a" and "b".
        // After the last comma, start equals the size 5, nothing is added, and start becomes 6,
        // which ends the loop.
        if (comma > start)
            parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

} // namespace TaskRunner
} // namespace Vel
