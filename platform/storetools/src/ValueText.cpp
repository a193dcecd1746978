/*
 * Decodes UTF-8 in one pass, taking a sequence length from each lead byte and folding in the
 * continuation bytes; null gives an empty text.
 */
#include "ValueText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vel {
namespace StoreTools {

std::wstring ValueText::wide(const char* utf8)
{
    std::wstring result;
    if (utf8 == nullptr)
        return result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const size_t length = std::strlen(utf8);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = p[i];
        size_t extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
        // The lead's low bits start the code: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        uint32_t code = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
        bool wellFormed = lead < 0x80 || extra > 0;
        for (size_t k = 1; wellFormed && k <= extra; ++k) {
            if (i + k >= length || (p[i + k] & 0xC0) != 0x80)
                wellFormed = false;
            else
                code = (code << 6) | (p[i + k] & 0x3Fu);
        }
        // Moves on by one byte, so the bytes after a broken lead are decoded afresh.
        if (!wellFormed) {
            result += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        result += static_cast<wchar_t>(code);
        i += extra + 1;
    }
    return result;
}

} // namespace StoreTools
} // namespace Vel
