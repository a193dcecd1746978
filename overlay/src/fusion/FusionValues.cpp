#include <OverlayOps/fusion/FusionValues.h>

#include <IO/StringConvert.h>
#include <StoreTools/DataStoreStream.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <unordered_set>
#include <utility>

namespace Vel {
namespace OverlayOps {

namespace {

// The C locale for strtod_l: the conversion that formatted extraction uses in
// the classic locale, whatever the process's own locale is.
locale_t classicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The white space of the classic locale's ctype.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string variantToString(const StoreCore::Variant& value)
{
    char* text = StoreTools::DataStoreStream::getVariantString(value);
    std::string result = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return result;
}

std::string stringFromUTF8(const char* text, StoreCore::Encoding encoding)
{
    if (encoding == StoreCore::Encoding_UTF8)
        return text;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(text);
    std::string result = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return result;
}

bool conditionInEncoding(const std::string& condition, StoreCore::Encoding encoding, std::string& local)
{
    local = stringFromUTF8(condition.c_str(), encoding);
    return !local.empty() || condition.empty();
}

std::string stringToUTF8(const char* text, StoreCore::Encoding encoding)
{
    if (encoding == StoreCore::Encoding_UTF8)
        return text;
    char* converted = IO::StringConvert::convertAscii_To_UTF8(text);
    std::string result = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return result;
}

void subtractIds(StoreCore::StoreCoreVectorT<int>& ids, StoreCore::StoreCoreVectorT<int>& other)
{
    // One look-up per id: a flag run over all but the matched features
    // subtracts a long list from a long list.
    const std::unordered_set<int> dropped(other.begin(), other.end());
    StoreCore::StoreCoreVectorT<int> kept;
    for (int id : ids) {
        if (dropped.count(id) == 0)
            kept.push_back(id);
    }
    ids = std::move(kept);
}

// The stream's extraction gathers the characters it accepts (a sign, digits
// with at most one point, then an exponent mark once a digit has been seen,
// with its own sign) and converts the gathered run as a whole with strtod in
// the C locale; a run that does not convert entirely, or one out of range,
// is a failed extraction. The same steps are taken here on the text itself,
// without building a stream for every operand: strtod must end exactly where
// the run ends (where it reads further, into a hexadecimal or an infinity,
// the run itself is "0" or a sign and the stream's number is 0 as well).
double numberFromText(const char* text)
{
    if (text == nullptr)
        return 0.0;
    const char* start = text;
    while (isSpace(*start))
        ++start;
    const char* p = start;
    if (*p == '+' || *p == '-')
        ++p;
    bool mantissa = false;
    bool point = false;
    bool exponent = false;
    for (;; ++p) {
        const char c = *p;
        if (isDigit(c)) {
            if (!exponent)
                mantissa = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && mantissa && !exponent) {
            exponent = true;
            if (p[1] == '+' || p[1] == '-')
                ++p;
        } else {
            break;
        }
    }
    if (p == start)
        return 0.0;
    char* end = nullptr;
    const double value = strtod_l(start, &end, classicLocale());
    if (end != p || std::isinf(value))
        return 0.0;
    return value;
}

// A real or integer value's text is the shortest that reads back to the same
// number, so reading it back gives the value itself (an integer beyond 2^53
// rounds to the nearest double either way); those values are taken without
// writing and reading their text. Every other value (floats, whose text is
// shorter than their double, booleans, texts, infinities) goes through its
// text.
double numberFromValue(const StoreCore::Variant& value)
{
    switch (value.type()) {
    case StoreCore::DataType_Double: {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return number;
        break;
    }
    case StoreCore::DataType_Int16:
        return value.toInt16();
    case StoreCore::DataType_UInt16:
        return value.toUInt16();
    case StoreCore::DataType_Int32:
        return value.toInt32();
    case StoreCore::DataType_UInt32:
        return value.toUInt32();
    case StoreCore::DataType_Int64:
        return static_cast<double>(value.toInt64());
    case StoreCore::DataType_UInt64:
        return static_cast<double>(value.toUInt64());
    default:
        break;
    }
    return numberFromText(variantToString(value).c_str());
}

} // namespace OverlayOps
} // namespace Vel
