/*
 * Turns values into text and takes texts and paths apart for the rest of the provider. The
 * functions keep no state between calls and return new strings. The path functions work on the
 * characters alone and never look at the disk, so a path need not exist. They build on one
 * another: changing an extension first tests for one and then measures it, and the ".shp" rule
 * compares the measured extension.
 */
#include "ProviderText.h"

#include <IO/StringConvert.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <strings.h>

namespace Vel {
namespace StoreCore {

namespace {

// The classic locale keeps a global locale from grouping digits, so 1234567 does not become
// "1,234,567".
template <class T>
std::string streamText(const T& value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

}  // namespace

// For 1500, one digit gives 2e+03, which reads back differently, and two give 1.5e+03, which
// matches. The exponent 3 then raises the precision to 4, so the result is "1500" and not
// "1.5e+03".
std::string toText(double value)
{
    char buffer[128];
    // Infinities and NaN leave here because their text has no exponent for the search below to
    // find, and a NaN never compares equal to what was read back.
    if (!std::isfinite(value)) {
        std::snprintf(buffer, sizeof(buffer), "%g", value);
        return buffer;
    }
    // The fewest significant digits that read back to the same double (17
    // always do), written in the general notation of a long precision:
    // plain digits unless the decimal exponent is below -4 or 100 and above.
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*e", digits - 1, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    // When the loop runs out, the buffer still holds the 16-digit attempt, so the text is written
    // again with the final digit count before its exponent is read.
    std::snprintf(buffer, sizeof(buffer), "%.*e", digits - 1, value);
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // The general notation switches to an exponent once the decimal exponent reaches the
    // precision, hence at least exponent + 1. With exponents capped at 99 the precision is at most
    // 100, which fits the buffer.
    const int precision = exponent < -4 || exponent >= 100 ? digits : std::max(digits, exponent + 1);
    std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
    return buffer;
}

// The digits are those that identify the widened double, so 0.1f gives "0.10000000149011612".
std::string toText(float value)
{
    return toText(static_cast<double>(value));
}

std::string toText(bool value)
{
    return value ? "true" : "false";
}

std::string toText(unsigned char value)
{
    return std::string(1, static_cast<char>(value));
}

std::string toText(short value) { return streamText(value); }
std::string toText(unsigned short value) { return streamText(value); }
std::string toText(int value) { return streamText(value); }
std::string toText(unsigned int value) { return streamText(value); }
std::string toText(long long value) { return streamText(value); }
std::string toText(unsigned long long value) { return streamText(value); }

std::string toText(const char* value)
{
    return value ? std::string(value) : std::string();
}

// Each character of delimiters separates on its own: "a,,b;" split at ",;" gives "a" and "b". A
// text of delimiters alone gives no tokens.
std::vector<std::string> splitText(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> tokens;
    std::string::size_type start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::string::size_type end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string pathExtension(const std::string& path)
{
    const std::string::size_type dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    // A dot before the last separator belongs to a folder name, so "data.v2/roads" has no
    // extension.
    const std::string::size_type separator = path.find_last_of("\\/");
    if (separator != std::string::npos && separator > dot)
        return std::string();
    return path.substr(dot);
}

// Stricter than pathExtension: a trailing dot does not count as an extension, and a colon also
// ends the search for the last name.
bool hasPathExtension(const std::string& path)
{
    const std::string::size_type dot = path.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == path.size())
        return false;
    const std::string::size_type separator = path.find_last_of("\\/:");
    return separator == std::string::npos || separator < dot;
}

std::string changePathExtension(const std::string& path, const std::string& extension)
{
    if (path.empty())
        return path;
    if (hasPathExtension(path))
        return path.substr(0, path.size() - pathExtension(path).size()) + extension;
    return path + extension;
}

std::string shapeFilePath(const std::string& path)
{
    if (path.empty())
        return path;
    return strcasecmp(pathExtension(path).c_str(), ".shp") == 0 ? path : path + ".shp";
}

// A null path gives an empty string.
std::string platformPath(const char* path)
{
    std::string result = path ? path : "";
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::string pathFolder(const std::string& path)
{
    const std::string::size_type separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return std::string();
    // For a file directly under the root, the separator is itself the folder; cutting it off would
    // look like a path without a folder.
    if (separator == 0)
        return path.substr(0, 1);
    return path.substr(0, separator);
}

// Only the last extension goes: "data/roads.2027.shp" gives "roads.2027".
std::string pathTitle(const std::string& path)
{
    const std::string::size_type separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::string::size_type dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string shownCondition(const std::string& condition, Encoding encoding)
{
    std::string shown = condition;
    if (encoding == Encoding_ASCII) {
        // The converted text is a separate buffer, so it is copied into the result before being
        // released. A null result leaves the condition as it came.
        char* utf8 = IO::StringConvert::convertAscii_To_UTF8(condition.c_str());
        if (utf8 != nullptr)
            shown = utf8;
        IO::StringConvert::freeString(utf8);
    }
    return shown;
}

}  // namespace StoreCore
}  // namespace Vel
