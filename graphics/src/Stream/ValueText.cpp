/*
 * Converts numbers, flags and single characters to text and back, and splits text at delimiter
 * characters. Reading goes through one stream-based template that yields zero or false when the
 * text can't be read, so callers get no error signal. The functions share no state.
 */
#include <GraphicsKit/Stream/ValueText.h>

#include <charconv>
#include <ios>
#include <locale>
#include <sstream>

namespace Vel {
namespace GraphicsKit {

std::string realToText(double value)
{
    // Long enough for the longest shortest form ("-2.2250738585072014e-308").
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string floatToText(float value)
{
    // Widening first gives the digits of the double, not the shortest float form: 0.1f becomes
    // "0.10000000149011612".
    return realToText(static_cast<double>(value));
}

std::string intToText(std::int32_t value)
{
    return std::to_string(value);
}

std::string flagToText(bool value)
{
    return value ? "true" : "false";
}

std::string charToText(char value)
{
    return std::string(1, value);
}

namespace {

// One value extracted by the stream's own rules in the classic locale, or
// fallback when extraction fails.
template <class T>
T valueTextExtract(const std::string& text, T fallback, bool words = false)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    if (words)
        in >> std::boolalpha;
    T value{};
    in >> value;
    // Only the start of the text has to parse: "1.5 kg" reads as 1.5. An integer out of range sets
    // the fail bit and so gives the fallback.
    return in.fail() ? fallback : value;
}

} // namespace

double textToReal(const std::string& text)
{
    return valueTextExtract<double>(text, 0.0);
}

float textToFloat(const std::string& text)
{
    return valueTextExtract<float>(text, 0.0f);
}

std::int32_t textToInt(const std::string& text)
{
    return valueTextExtract<std::int32_t>(text, 0);
}

bool textToFlag(const std::string& text)
{
    // With words on, "true" and "false" are read; "1" fails and gives false.
    return valueTextExtract<bool>(text, false, true);
}

std::vector<std::string> splitText(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    std::string::size_type start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::string::size_type end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Skipping the whole run of delimiters avoids empty pieces: ",a,,b" split at "," gives "a"
        // and "b".
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

} // namespace GraphicsKit
} // namespace Vel
