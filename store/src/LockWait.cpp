#include <StoreCore/LockWait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace Vel {
namespace StoreCore {

namespace {

constexpr double kDefaultSeconds = 30.0;
// A day: a wait handed on as whole seconds (SQLite's busy timeout in
// milliseconds) stays within an int.
constexpr double kLongestSeconds = 86400.0;

std::atomic<double>& setSecondsValue()
{
    static std::atomic<double> value{-1.0};
    return value;
}

} // namespace

double LockWait::seconds()
{
    const double set = setSecondsValue().load();
    if (set >= 0.0)
        return std::min(set, kLongestSeconds);
    if (const char* text = std::getenv("VEL_LOCK_WAIT_SECONDS")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == '\0' && value >= 0.0)
            return std::min(value, kLongestSeconds);
    }
    return kDefaultSeconds;
}

void LockWait::setSeconds(double seconds)
{
    setSecondsValue().store(seconds);
}

} // namespace StoreCore
} // namespace Vel
