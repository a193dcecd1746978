#include <DbStore/SqlLimits.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace Vel {
namespace DbStore {

namespace {

std::atomic<double> g_timeLimit{SqlLimits::kDefaultTimeLimitSeconds};
std::atomic<int64_t> g_memoryLimit{SqlLimits::kDefaultMemoryLimitBytes};
std::once_flag g_environmentRead;

// A non-negative number from the environment; false when the variable is
// not set or is not such a number (the default stays).
bool environmentNumber(const char* name, double& value)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0)
        return false;
    value = parsed;
    return true;
}

void readEnvironment()
{
    double value = 0.0;
    if (environmentNumber("VEL_SQL_TIME_LIMIT_SECONDS", value))
        g_timeLimit = value;
    if (environmentNumber("VEL_SQL_MEMORY_LIMIT_MB", value) && value < 1e12)
        g_memoryLimit = static_cast<int64_t>(value * 1024.0 * 1024.0);
}

void ensureEnvironment()
{
    std::call_once(g_environmentRead, readEnvironment);
}

} // namespace

double SqlLimits::timeLimitSeconds()
{
    ensureEnvironment();
    return g_timeLimit;
}

void SqlLimits::setTimeLimitSeconds(double seconds)
{
    ensureEnvironment();
    g_timeLimit = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

int64_t SqlLimits::memoryLimitBytes()
{
    ensureEnvironment();
    return g_memoryLimit;
}

void SqlLimits::setMemoryLimitBytes(int64_t bytes)
{
    ensureEnvironment();
    g_memoryLimit = bytes > 0 ? bytes : 0;
}

void SqlLimits::reset()
{
    ensureEnvironment();
    g_timeLimit = kDefaultTimeLimitSeconds;
    g_memoryLimit = kDefaultMemoryLimitBytes;
    readEnvironment();
}

} // namespace DbStore
} // namespace Vel
