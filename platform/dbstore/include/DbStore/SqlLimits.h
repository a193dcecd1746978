#ifndef VEL_DBSTORE_SQLLIMITS_H
#define VEL_DBSTORE_SQLLIMITS_H

#include <cstdint>

namespace Vel {
namespace DbStore {

// The bounds an attribute condition from outside runs within: a condition
// that runs longer than the time limit, or makes SQLite hold more memory
// than the memory limit, is stopped and the query fails with that reason.
// The defaults (60 s, 512 MB) are generous for any sane condition; the
// environment variables VEL_SQL_TIME_LIMIT_SECONDS and
// VEL_SQL_MEMORY_LIMIT_MB, read on first use, replace them, and the setters
// replace both. A limit of 0 is no limit. Settings are process-wide.
class SqlLimits {
public:
    static constexpr double kDefaultTimeLimitSeconds = 60.0;
    static constexpr int64_t kDefaultMemoryLimitBytes = 512LL * 1024 * 1024;

    static double timeLimitSeconds();
    static void setTimeLimitSeconds(double seconds);

    static int64_t memoryLimitBytes();
    static void setMemoryLimitBytes(int64_t bytes);

    // Back to the defaults, with the environment read again.
    static void reset();

    SqlLimits() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
