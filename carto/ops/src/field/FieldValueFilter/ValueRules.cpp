#include "ValueRules.h"

#include "../../common/TextHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

std::string valueRulesCaseChanged(std::string text, std::uint64_t changeCase)
{
    const bool upper = (changeCase & kFilterUpperCase) != 0;
    const bool lower = !upper && (changeCase & kFilterLowerCase) != 0;
    for (char& c : text) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string valueRulesWithoutSeparator(std::string text, const std::string& separator)
{
    if (separator.empty())
        return text;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at))
        text.erase(at, separator.size());
    return text;
}

bool valueRulesDigitsAndPoints(const std::string& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::vector<std::string> valueRulesTokens(const std::string& text, const std::string& separator)
{
    if (separator.empty())
        return text.empty() ? std::vector<std::string>() : std::vector<std::string>{text};
    return splitString(text, separator);
}

// The shortest text that reads back as the value, never in exponent form,
// so that the decimal steps after it see digits and one point.
std::string valueRulesPlainNumber(double value)
{
    std::array<char, 400> buffer{};
    const std::to_chars_result written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return written.ec == std::errc() ? std::string(buffer.data(), written.ptr) : formatDouble(value);
}

// The number the text begins with, as its digits: integer digits, and a
// point with the fraction digits after it.
void valueRulesLeadingNumber(const std::string& text, std::string& whole, std::string& fraction)
{
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        whole += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            fraction += text[i++];
    }
}

// Half-up rounding at decimals places, carried through the digits.
std::string valueRulesRounded(const std::string& text, std::uint64_t decimals)
{
    std::string whole;
    std::string fraction;
    valueRulesLeadingNumber(text, whole, fraction);
    if (whole.empty())
        whole = "0";
    if (fraction.size() <= decimals)
        return fraction.empty() ? whole : whole + "." + fraction;
    const bool up = fraction[decimals] >= '5';
    std::string digits = whole + fraction.substr(0, decimals);
    if (up) {
        size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
                continue;
            }
            ++digits[i];
            break;
        }
        if (i == 0 && digits[0] == '0')
            digits.insert(digits.begin(), '1');
    }
    const size_t wholeDigits = digits.size() - decimals;
    std::string rounded = digits.substr(0, wholeDigits);
    std::string kept = digits.substr(wholeDigits);
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    return kept.empty() ? rounded : rounded + "." + kept;
}

} // namespace

bool FieldValueRules::apply(const std::string& source, std::string& out) const
{
    std::string text = valueRulesCaseChanged(source, changeCase);
    const std::string working = text;
    if ((filterType & (kFilterFirstToken | kFilterLastToken)) != 0) {
        const std::vector<std::string> tokens = valueRulesTokens(text, separator);
        if (!tokens.empty()) {
            out = (filterType & kFilterFirstToken) != 0 ? tokens.front() : tokens.back();
            return true;
        }
    }
    const std::string bare = valueRulesWithoutSeparator(working, separator);
    if (!valueRulesDigitsAndPoints(bare)) {
        if (changeCase == 0)
            return false;
        out = bare;
        return true;
    }
    if ((filterType & (kFilterLargestNumber | kFilterSmallestNumber)) != 0) {
        const std::vector<std::string> tokens = valueRulesTokens(text, separator);
        if (!tokens.empty()) {
            std::vector<double> numbers;
            for (const std::string& token : tokens)
                numbers.push_back(stringToDouble(token));
            const bool largest = (filterType & kFilterLargestNumber) != 0;
            text = valueRulesPlainNumber(largest ? *std::max_element(numbers.begin(), numbers.end())
                                                 : *std::min_element(numbers.begin(), numbers.end()));
        }
    }
    if (rounding)
        text = valueRulesRounded(text, floatNum);
    const size_t point = text.find('.');
    if (point != std::string::npos && text.size() - point - 1 > floatNum)
        text.erase(floatNum == 0 ? point : point + 1 + floatNum);
    if (stringNum > 0 && stringNum < text.size())
        text.erase(stringNum);
    out = text;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
