#ifndef VEL_STORETOOLS_VALUETEXT_H
#define VEL_STORETOOLS_VALUETEXT_H

#include <StoreCore/ValueText.h>

#include <string>

namespace Vel {
namespace StoreTools {

// The store's number and date texts, plus the wide form the value
// conversions need.
class ValueText : public StoreCore::ValueText {
public:
    // UTF-8 to a wide text (a byte that begins no sequence stands for
    // itself).
    static std::wstring wide(const char* utf8);

    ValueText() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
