#ifndef VEL_GRAPHICSKIT_VALUES_CODEPAGETEXT_H
#define VEL_GRAPHICSKIT_VALUES_CODEPAGETEXT_H

#include <string>

namespace Vel {
namespace GraphicsKit {

// Texts between the local 8-bit (data) code page and UTF-8. A null or empty
// text gives the empty text. A text that does not convert (a character the
// target code page lacks, a malformed sequence) gives the empty text and,
// when `converted` is given, false there: it is never passed on with stand-in
// characters.
std::string convertLocalStringToUtf8(const char* text, bool* converted = nullptr);
std::string convertUtf8StringToLocal(const char* text, bool* converted = nullptr);

} // namespace GraphicsKit
} // namespace Vel

#endif
