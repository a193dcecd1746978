/*
 * Small conversions between text and numbers that share no state. Name stems, 32-bit integers and
 * splitting are passed on to OverlayOps, while doubles and 64-bit integers are written through
 * std::to_chars. Reading comes in two strengths: the stream readers accept a number at the front
 * and fall back to 0, and the strtod and strtol readers demand that the whole text be used up.
 */
#include "TextHelpers.h"

#include <OverlayOps/FileStem.h>
#include <OverlayOps/TextHelpers.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <sstream>

namespace Vel {
namespace CartoKernel {

std::string getFileBaseName(const std::string& path) { return OverlayOps::getFileStem(path); }

std::string formatDouble(double value)
{
    // The shortest form of a double needs at most 24 characters, so 64 cannot run out and the
    // error code is not examined.
    std::array<char, 64> buffer{};
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

std::string formatInt32(const std::int32_t& value) { return OverlayOps::intToString(value); }

std::string formatUInt64(const std::uint64_t& value)
{
    // The largest value, 18446744073709551615, has 20 digits, so 24 bytes are enough.
    std::array<char, 24> buffer{};
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

std::vector<std::string> splitString(const std::string& text, const std::string& separators)
{
    return OverlayOps::splitString(text, separators);
}

double stringToDouble(const std::string& text)
{
    std::istringstream stream(text);
    double value = 0.0;
    if (!(stream >> value))
        return 0.0;
    return value;
}

int stringToInt(const std::string& text)
{
    std::istringstream stream(text);
    int value = 0;
    if (!(stream >> value))
        return 0;
    return value;
}

bool readWholeDouble(const std::string& text, double& value)
{
    // strtod sets errno on a range error but never clears it, so a value left by an earlier call
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && errno == 0;
}

bool readWholeLong(const std::string& text, long& value)
{
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && errno == 0;
}

} // namespace CartoKernel
} // namespace Vel
