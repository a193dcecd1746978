#ifndef VEL_STORETOOLS_VALUETEXT_H
#define VEL_STORETOOLS_VALUETEXT_H

#include <StoreCore/DateTime.h>

#include <string>

namespace Vel {
namespace StoreTools {

// Number and date texts shared by the value conversions.
class ValueText {
public:
    // The shortest decimal text that reads back to the same number.
    static std::string shortest(double value);
    static std::string shortest(float value);
    // "2020-05-01", "10:30:00.5" or both; "" when every part is unset.
    static std::string dateTime(const StoreCore::DateTime& value);
    // Reads "2020-05-01", "2020/5/1", "10:30:00", both joined by a blank or
    // "T", and the compact "20200501" and "20200501103000"; unread parts stay
    // unset.
    static StoreCore::DateTime parseDateTime(const char* text);
    // UTF-8 to a wide text (a byte that begins no sequence stands for
    // itself).
    static std::wstring wide(const char* utf8);

    ValueText() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
