#include <StoreCore/DateTime.h>

namespace Vel {
namespace StoreCore {

DateTime::DateTime() : year(-1), month(-1), day(-1), hour(-1), minute(-1), second(-1.0f) {}

DateTime::DateTime(int16_t year_, int8_t month_, int8_t day_)
    : year(year_), month(month_), day(day_), hour(-1), minute(-1), second(-1.0f) {}

DateTime::DateTime(int8_t hour_, int8_t minute_, float second_)
    : year(-1), month(-1), day(-1), hour(hour_), minute(minute_), second(second_) {}

DateTime::DateTime(int16_t year_, int8_t month_, int8_t day_, int8_t hour_, int8_t minute_,
                   float second_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_) {}

DateTime::DateTime(int year_, int month_, int day_, int hour_, int minute_, float second_)
    : year(static_cast<int16_t>(year_)),
      month(static_cast<int8_t>(month_)),
      day(static_cast<int8_t>(day_)),
      hour(static_cast<int8_t>(hour_)),
      minute(static_cast<int8_t>(minute_)),
      second(second_) {}

bool DateTime::IsDate() const {
    return year != -1 && (hour == -1 || (hour == 0 && minute == 0 && second == 0.0f));
}

bool DateTime::IsTime() const {
    return hour != -1 && (year == -1 || (year == 0 && month == 0 && day == 0));
}

bool DateTime::IsDateTime() const { return year != -1 && hour != -1; }

} // namespace StoreCore
} // namespace Vel
