/*
 * Converts between wide and 8-bit strings through IO::StringConvert and writes numbers as text
 * with std::to_chars, which ignores the locale. A null text or a failed conversion that answers
 * null becomes an empty string.
 */
#include <CartoOps/support/TextUtilities.h>

#include <IO/StringConvert.h>

#include <array>
#include <charconv>

namespace Vel {
namespace CartoKernel {

namespace {

template <class Integer>
std::string textUtilitiesDecimal(Integer value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough.
    // to_chars writes no terminator, hence the end pointer below.
    std::array<char, 24> buffer{};
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

} // namespace

std::string wstringToString(const std::wstring& text)
{
    // The converter sees a C string, so text after an embedded null is dropped.
    char* local = IO::StringConvert::convertWide_To_Ascii(text.c_str());
    std::string result = local != nullptr ? local : "";
    IO::StringConvert::freeString(local);
    return result;
}

std::wstring stringToWString(const std::string& text)
{
    wchar_t* wide = IO::StringConvert::convertAscii_To_Wide(text.c_str());
    std::wstring result = wide != nullptr ? wide : L"";
    IO::StringConvert::freeWideString(wide);
    return result;
}

std::string formatFloat(float value)
{
    // Without a precision, to_chars writes the shortest digits that read back as the same float:
    // 0.1f gives "0.1".
    std::array<char, 32> buffer{};
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

std::string formatInt(int value) { return textUtilitiesDecimal(value); }
std::string formatShort(short value) { return textUtilitiesDecimal(value); }
std::string formatInt64(std::int64_t value) { return textUtilitiesDecimal(value); }
std::string copyCString(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

} // namespace CartoKernel
} // namespace Vel
