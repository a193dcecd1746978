#include "SqlText.h"

#include <StoreCore/ValueText.h>

#include <cstdio>
#include <cstdlib>

namespace Vel {
namespace DbStore {

std::string SqlText::quote(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string SqlText::lower(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool SqlText::equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && lower(a) == lower(b);
}

std::string SqlText::number(double value)
{
    return StoreCore::ValueText::shortest(value);
}

} // namespace DbStore
} // namespace Vel
