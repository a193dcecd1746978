/*
 * Turns numbers and dates into text, reads dates back, and widens UTF-8 text. Numbers are written
 * with the fewest digits tried that still read back as the same value, and the seconds of a date
 * use the same routine. In a DateTime, -1 marks a field that is not set, which lets a value carry
 * a date, a time or both. The functions keep no state between calls.
 */
#include <StoreCore/ValueText.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Vel {
namespace StoreCore {

// Tries 15, 16 and 17 significant digits and stops at the first text that parses back to the same
// double. 0.1 is done at 15 as "0.1", while 0.1 + 0.2 needs 17: "0.30000000000000004". NaN equals
// nothing, so it runs through to 17.
std::string ValueText::shortest(double value)
{
    char buffer[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

std::string ValueText::shortest(float value)
{
    char buffer[40];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// One field that differs from -1 is enough to write its whole half. With neither half set the text
// is empty.
std::string ValueText::dateTime(const DateTime& value)
{
    const bool hasDate = value.year != -1 || value.month != -1 || value.day != -1;
    const bool hasTime = value.hour != -1 || value.minute != -1 || value.second != -1.0f;
    char buffer[64];
    std::string text;
    if (hasDate) {
        std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", static_cast<int>(value.year),
            static_cast<int>(value.month), static_cast<int>(value.day));
        text = buffer;
    }
    if (hasTime) {
        std::snprintf(buffer, sizeof(buffer), "%02d:%02d:", static_cast<int>(value.hour), static_cast<int>(value.minute));
        if (!text.empty())
            text += ' ';
        text += buffer;
        // Whole seconds are written as two digits, 9 as "09". Others go through shortest, with a
        // zero put before values under 10, so 5.5 becomes "05.5".
        if (value.second >= 0.0f && value.second < 60.0f && value.second == std::floor(value.second)) {
            std::snprintf(buffer, sizeof(buffer), "%02d", static_cast<int>(value.second));
            text += buffer;
        } else {
            text += (value.second >= 0.0f && value.second < 10.0f ? "0" : "") + shortest(value.second);
        }
    }
    return text;
}

// Reads compact digits or separated text, including what dateTime writes. A half that does not
// parse keeps the values of a new DateTime.
DateTime ValueText::parseDateTime(const char* text)
{
    DateTime result;
    if (text == nullptr)
        return result;
    std::string all = text;
    const size_t digits = all.find_first_not_of("0123456789");
    // Digits alone count as a date only at these two lengths: "20240305" gives 2024, 3 and 5, and
    // 14 digits add hour, minute and second.
    if (digits == std::string::npos && (all.size() == 8 || all.size() == 14)) {
        result.year = static_cast<int16_t>(std::atoi(all.substr(0, 4).c_str()));
        result.month = static_cast<int8_t>(std::atoi(all.substr(4, 2).c_str()));
        result.day = static_cast<int8_t>(std::atoi(all.substr(6, 2).c_str()));
        if (all.size() == 14) {
            result.hour = static_cast<int8_t>(std::atoi(all.substr(8, 2).c_str()));
            result.minute = static_cast<int8_t>(std::atoi(all.substr(10, 2).c_str()));
            result.second = static_cast<float>(std::atoi(all.substr(12, 2).c_str()));
        }
        return result;
    }
    std::string datePart;
    std::string timePart;
    // Starting at 1 leaves at least one character before the separator. Without a separator, a
    // colon tells a time from a date.
    const size_t split = all.find_first_of(" T", 1);
    if (split != std::string::npos) {
        datePart = all.substr(0, split);
        timePart = all.substr(split + 1);
    } else if (all.find(':') != std::string::npos) {
        timePart = all;
    } else {
        datePart = all;
    }
    for (char& c : datePart) {
        if (c == '/')
            c = '-';
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // All three numbers must be read before any is stored, so "2024-03" sets nothing.
    if (!datePart.empty() && std::sscanf(datePart.c_str(), "%d-%d-%d", &year, &month, &day) == 3) {
        result.year = static_cast<int16_t>(year);
        result.month = static_cast<int8_t>(month);
        result.day = static_cast<int8_t>(day);
    }
    int hour = 0;
    int minute = 0;
    float second = 0.0f;
    if (!timePart.empty() && std::sscanf(timePart.c_str(), "%d:%d:%f", &hour, &minute, &second) == 3) {
        result.hour = static_cast<int8_t>(hour);
        result.minute = static_cast<int8_t>(minute);
        result.second = second;
    }
    return result;
}

// Decodes by lead byte: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9. The length is in bytes, and zero
// bytes within it are kept as characters.
std::wstring ValueText::wide(const char* utf8, size_t length)
{
    std::wstring result;
    if (utf8 == nullptr)
        return result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = p[i];
        size_t extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
        uint32_t code = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
        bool wellFormed = lead < 0x80 || extra > 0;
        for (size_t k = 1; wellFormed && k <= extra; ++k) {
            // The length is tested first, so a sequence cut off at the end is not read past it.
            if (i + k >= length || (p[i + k] & 0xC0) != 0x80)
                wellFormed = false;
            else
                code = (code << 6) | (p[i + k] & 0x3Fu);
        }
        if (!wellFormed) {
            // A byte that starts no complete sequence becomes the character of its own value, and
            // decoding goes on at the very next byte.
            result += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        result += static_cast<wchar_t>(code);
        i += extra + 1;
    }
    return result;
}

std::wstring ValueText::wide(const char* utf8)
{
    return wide(utf8, utf8 == nullptr ? 0 : std::strlen(utf8));
}

} // namespace StoreCore
} // namespace Vel
