#ifndef VEL_STORECORE_VALUETEXT_H
#define VEL_STORECORE_VALUETEXT_H

#include <StoreCore/DateTime.h>

#include <cstddef>
#include <string>

namespace Vel {
namespace StoreCore {

// Number and date texts that the stores and store tools write and read.
class ValueText {
public:
    // The shortest decimal text that reads back to the same number.
    static std::string shortest(double value);
    static std::string shortest(float value);
    // "2020-05-01", "10:30:00.5" or both joined by a blank; "" when every
    // part is unset.
    static std::string dateTime(const DateTime& value);
    // Reads "2020-05-01", "2020/5/1", "10:30:00", both joined by a blank or
    // "T", and the compact "20200501" and "20200501103000"; unread parts stay
    // unset.
    static DateTime parseDateTime(const char* text);
    // UTF-8 to a wide text; a byte that begins no well-formed sequence stands
    // for itself.
    static std::wstring wide(const char* utf8, size_t length);
    static std::wstring wide(const char* utf8);

    ValueText() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
