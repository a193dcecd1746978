/*
 * Splits text at any of a set of delimiter characters and formats an int as decimal text.
 */
#include <OverlayOps/TextHelpers.h>

namespace Vel {
namespace OverlayOps {

std::vector<std::string> splitString(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> tokens;
    std::string::size_type position = 0;
    while (true) {
        // Skipping whole runs of delimiters means no empty token arises: "a,,b," split at ","
        // gives "a" and "b".
        const std::string::size_type start = text.find_first_not_of(delimiters, position);
        if (start == std::string::npos)
            break;
        std::string::size_type end = text.find_first_of(delimiters, start);
        if (end == std::string::npos)
            end = text.size();
        tokens.push_back(text.substr(start, end - start));
        position = end;
    }
    return tokens;
}

std::string intToString(const int& value)
{
    return std::to_string(value);
}

} // namespace OverlayOps
} // namespace Vel
