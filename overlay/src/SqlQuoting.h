#pragma once

// Quoting for the condition and SQL texts the overlay operations build from
// field names, table names and values they did not write themselves: a name
// or a value can hold any character, so every quote inside is doubled and
// the text cannot end the quoted part early.

#include <string>

namespace Vel {
namespace OverlayOps {
namespace SqlQuoting {

// text with every quote character doubled.
inline std::string doubled(const std::string& text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    return out;
}

// An identifier: between double quotes, each double quote doubled.
inline std::string identifier(const std::string& name)
{
    return "\"" + doubled(name, '"') + "\"";
}

// A text literal: between single quotes, each single quote doubled.
inline std::string literal(const std::string& text)
{
    return "'" + doubled(text, '\'') + "'";
}

} // namespace SqlQuoting
} // namespace OverlayOps
} // namespace Vel
