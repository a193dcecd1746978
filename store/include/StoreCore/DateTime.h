#ifndef VEL_STORECORE_DATETIME_H
#define VEL_STORECORE_DATETIME_H

#include <cstdint>

namespace Vel {
namespace StoreCore {

// A calendar date, a time of day or both. Unset parts are -1 (-1.0 for the
// second). Nothing checks the ranges of the parts.
class DateTime {
public:
    // Every part unset.
    DateTime();
    // A date; the time part unset.
    DateTime(int16_t year, int8_t month, int8_t day);
    // A time of day; the date part unset.
    DateTime(int8_t hour, int8_t minute, float second);
    DateTime(int16_t year, int8_t month, int8_t day, int8_t hour, int8_t minute, float second);
    // The same from plain integers; each is truncated to its part's width.
    DateTime(int year, int month, int day, int hour, int minute, float second);
    DateTime(const DateTime& other) = default;
    DateTime& operator=(const DateTime& other) = default;

    // The year is set and the time is unset or exactly midnight.
    bool IsDate() const;
    // The hour is set and the date is unset or all zero.
    bool IsTime() const;
    // Both the year and the hour are set.
    bool IsDateTime() const;

    int16_t year;
    int8_t month;
    int8_t day;
    int8_t hour;
    int8_t minute;
    float second;
};

} // namespace StoreCore
} // namespace Vel

#endif
