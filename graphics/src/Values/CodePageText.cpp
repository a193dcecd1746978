/*
 * Converts text between the local code page and UTF-8 through DisplayHost::CodePage, returning the
 * output and reporting success through a flag whose pointer may be null.
 */
#include <GraphicsKit/Values/CodePageText.h>

#include <DisplayHost/CodePage.h>

namespace Vel {
namespace GraphicsKit {

std::string convertLocalStringToUtf8(const char* text, bool* converted)
{
    std::string out;
    const bool ok = DisplayHost::CodePage::localToUtf8(text, out);
    if (converted)
        *converted = ok;
    return out;
}

std::string convertUtf8StringToLocal(const char* text, bool* converted)
{
    std::string out;
    const bool ok = DisplayHost::CodePage::utf8ToLocal(text, out);
    if (converted)
        *converted = ok;
    return out;
}

} // namespace GraphicsKit
} // namespace Vel
