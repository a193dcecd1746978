/*
 * Turns numbers and texts into typed Variants, and Variants back into C strings. The integer, real
 * and text forms of getVariantValue deal with the text types themselves and send numeric and
 * boolean types through numberValue, which clamps values to the range of the integer type asked
 * for. getVariantString goes the other way and answers malloc'ed UTF-8 or ASCII text, or null
 * where there is nothing to show. The caller gives that text back through freeString.
 */
#include <StoreTools/DataStoreStream.h>

#include <StoreCore/ValueText.h>

#include <GeosBridge/GeometryAlgo.h>
#include <IO/StringConvert.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Vel {
namespace StoreTools {

using StoreCore::DataType;
using StoreCore::Variant;

namespace {

// Allocates with malloc because freeString releases with free; the extra byte takes the
// terminator. Null means that memory ran out.
char* copyText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A double cut toward zero and held within [low, high].
template <typename T>
T clampedInteger(double value)
{
    // NaN compares false with both limits and would reach the cast, which is undefined for it, so
    // it becomes 0 here.
    if (std::isnan(value))
        return 0;
    const double low = static_cast<double>(std::numeric_limits<T>::lowest());
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    // The limits are tested with <= and >= because the largest 64-bit values round up as doubles:
    // the long long maximum becomes 2^63, which no longer fits the cast. For unsigned char, 300.7
    // gives 255 and -2.5 gives 0; for short, -3.9 gives -3.
    if (value <= low)
        return std::numeric_limits<T>::lowest();
    if (value >= high)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// A value of the integer, real or boolean type from a number; 64-bit
// integers keep an exact integer whole.
Variant numberValue(DataType type, double value, bool exactInteger, long long integer)
{
    // The double serves the narrower types. Above 2^53 it can lose the last digits,
    // 9007199254740993 turning into 9007199254740992, which is why the 64-bit cases go back to the
    // integer.
    const double real = exactInteger ? static_cast<double>(integer) : value;
    switch (type) {
    case StoreCore::DataType_Character:
        return Variant(static_cast<char>(clampedInteger<signed char>(real)));
    case StoreCore::DataType_WCharacter:
        return Variant(static_cast<wchar_t>(clampedInteger<unsigned short>(real)));
    case StoreCore::DataType_Boolean:
        return Variant(real != 0.0);
    case StoreCore::DataType_Byte:
        return Variant(clampedInteger<unsigned char>(real));
    case StoreCore::DataType_Double:
        return Variant(real);
    case StoreCore::DataType_Single:
        return Variant(static_cast<float>(real));
    case StoreCore::DataType_Int16:
        return Variant(clampedInteger<short>(real));
    case StoreCore::DataType_Int32:
        return Variant(clampedInteger<int>(real));
    case StoreCore::DataType_Int64:
        return Variant(exactInteger ? integer : clampedInteger<long long>(real));
    case StoreCore::DataType_UInt16:
        return Variant(clampedInteger<unsigned short>(real));
    case StoreCore::DataType_UInt32:
        return Variant(clampedInteger<unsigned int>(real));
    case StoreCore::DataType_UInt64:
        // A negative integer takes the clamped path and ends as 0 instead of wrapping round to a
        // huge value.
        return Variant(exactInteger && integer >= 0 ? static_cast<unsigned long long>(integer)
                                                    : clampedInteger<unsigned long long>(real));
    // Types that no number can fill, such as date, BLOB or geometry, get a Variant made from the
    // type alone.
    default:
        return Variant(type);
    }
}

// The UTF-8 form of a wide text, as a text of this library.
char* utf8Copy(const wchar_t* wide)
{
    char* utf8 = IO::StringConvert::convertWide_To_UTF8(wide);
    if (utf8 == nullptr)
        return nullptr;
    // The converter's buffer must go back to the converter, so the text is copied into one that
    // freeString can release.
    char* copy = copyText(utf8);
    IO::StringConvert::freeString(utf8);
    return copy;
}

// Writes two digits for each byte, the high half first: the bytes 0A and FF give "0AFF". Zero
// bytes give an empty text.
std::string hex(const unsigned char* bytes, uint64_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint64_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

// Every int is exact as a double and as a long long, so the number is passed on as an exact
// integer.
Variant DataStoreStream::getVariantValue(DataType type, int value)
{
    if (type == StoreCore::DataType_String)
        return Variant(std::to_string(value).c_str());
    if (type == StoreCore::DataType_WString)
        return Variant(std::to_wstring(value).c_str());
    return numberValue(type, static_cast<double>(value), true, value);
}

Variant DataStoreStream::getVariantValue(DataType type, double value)
{
    if (type == StoreCore::DataType_String)
        return Variant(StoreCore::ValueText::shortest(value).c_str());
    if (type == StoreCore::DataType_WString)
        return Variant(StoreCore::ValueText::wide(StoreCore::ValueText::shortest(value).c_str()).c_str());
    return numberValue(type, value, false, 0);
}

// A null text gives a Variant made from the type alone, while an empty text is still converted: it
// gives 0 for a number and false for a boolean.
Variant DataStoreStream::getVariantValue(DataType type, const char* text)
{
    if (text == nullptr)
        return Variant(type);
    switch (type) {
    case StoreCore::DataType_String:
        return Variant(text);
    case StoreCore::DataType_WString:
        return Variant(StoreCore::ValueText::wide(text).c_str());
    case StoreCore::DataType_Character:
        return Variant(text[0]);
    case StoreCore::DataType_DateTime:
        return Variant(StoreCore::ValueText::parseDateTime(text));
    case StoreCore::DataType_Boolean: {
        std::string lower = text;
        // Only the ASCII letters are lowered, so the result does not depend on the locale. Any
        // word not in the list below, "on" for instance, reads as false.
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return Variant(lower == "1" || lower == "true" || lower == "t" || lower == "yes" || lower == "y");
    }
    default:
        break;
    }
    // An integer text is taken whole; anything else is read as a real.
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an old value would spoil
    // the test below.
    errno = 0;
    const long long integer = std::strtoll(text, &end, 10);
    // The whole text must be used up. "42" stays an integer; "4.5", "42 m" and numbers beyond 64
    // bits go on to strtod, which reads 4.5, 42 and a rounded real.
    if (end != text && *end == '\0' && errno == 0)
        return numberValue(type, static_cast<double>(integer), true, integer);
    const double real = std::strtod(text, &end);
    // A text without a leading number, such as "abc", counts as 0.
    return numberValue(type, end != text ? real : 0.0, false, 0);
}

char* DataStoreStream::getVariantString(const Variant& value)
{
    switch (value.type()) {
    case StoreCore::DataType_Character:
        return copyText(std::string(1, value.toCharacter()));
    case StoreCore::DataType_WCharacter: {
        // The converter takes a terminated text, so the single character gets its own terminator.
        const wchar_t wide[2] = {value.toWCharacter(), L'\0'};
        return utf8Copy(wide);
    }
    case StoreCore::DataType_Boolean:
        return copyText(value.toBoolean() ? "true" : "false");
    // A byte is written as its number, 65 as "65", whereas a character of the same code gives "A".
    case StoreCore::DataType_Byte:
        return copyText(std::to_string(value.toByte()));
    case StoreCore::DataType_DateTime: {
        const std::string text = StoreCore::ValueText::dateTime(value.toDateTime());
        // A date that has no text form is answered as null, not as an empty string.
        return text.empty() ? nullptr : copyText(text);
    }
    case StoreCore::DataType_Double:
        return copyText(StoreCore::ValueText::shortest(value.toDouble()));
    case StoreCore::DataType_Single:
        return copyText(StoreCore::ValueText::shortest(value.toFloat()));
    case StoreCore::DataType_Int16:
        return copyText(std::to_string(value.toInt16()));
    case StoreCore::DataType_Int32:
        return copyText(std::to_string(value.toInt32()));
    case StoreCore::DataType_Int64:
        return copyText(std::to_string(value.toInt64()));
    case StoreCore::DataType_UInt16:
        return copyText(std::to_string(value.toUInt16()));
    case StoreCore::DataType_UInt32:
        return copyText(std::to_string(value.toUInt32()));
    case StoreCore::DataType_UInt64:
        return copyText(std::to_string(value.toUInt64()));
    case StoreCore::DataType_String:
        return value.toString() != nullptr ? copyText(value.toString()) : nullptr;
    case StoreCore::DataType_WString:
        return value.toWString() != nullptr ? utf8Copy(value.toWString()) : nullptr;
    case StoreCore::DataType_BLOB: {
        uint64_t length = 0;
        const unsigned char* bytes = value.toByteBuffer(length);
        return bytes != nullptr ? copyText(hex(bytes, length)) : nullptr;
    }
    case StoreCore::DataType_Geometry: {
        if (value.toGeometry() == nullptr)
            return nullptr;
        char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(value.toGeometry());
        if (wkt == nullptr)
            return nullptr;
        // The WKT buffer belongs to GeometryAlgo and goes back there; the caller gets a copy that
        // suits freeString, like every other result.
        char* copy = copyText(wkt);
        GeosBridge::GeometryAlgo::freeBuffer(wkt);
        return copy;
    }
    default:
        return nullptr;
    }
}

void DataStoreStream::freeString(char* text) { std::free(text); }

} // namespace StoreTools
} // namespace Vel
