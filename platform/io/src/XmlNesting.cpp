#include "IO/XmlNesting.h"

#include <cstring>

namespace IO {

namespace {

// Where the text from p on first holds the ending, or the end of the text.
const char* skipPast(const char* p, const char* ending)
{
    const char* found = std::strstr(p, ending);
    return found != nullptr ? found + std::strlen(ending) : p + std::strlen(p);
}

} // namespace

bool xmlNestsDeeperThan(const char* text, std::size_t limit)
{
    std::size_t depth = 0;
    const char* p = text;
    while ((p = std::strchr(p, '<')) != nullptr) {
        if (std::strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = skipPast(p + 2, "?>");
        } else if (p[1] == '!') {
            p = skipPast(p + 2, ">");
        } else if (p[1] == '/') {
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else {
            // A start tag: it opens a level unless it closes itself.
            char quote = '\0';
            char last = '\0';
            for (++p; *p != '\0' && (quote != '\0' || *p != '>'); ++p) {
                if (quote != '\0') {
                    if (*p == quote)
                        quote = '\0';
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                    last = *p;
                }
            }
            if (last != '/' && ++depth > limit)
                return true;
        }
    }
    return false;
}

} // namespace IO
