#pragma once

namespace Vel {
namespace StoreCore {

// How long a store waits for a lock that another process holds: an output's
// writer lock (StoreTools) and a database that another process writes
// (DbStore's busy timeout) wait alike, so that one setting tells a user how
// long a run may stand still before it says "locked by another process".
// The value set for the process, else the environment variable
// VEL_LOCK_WAIT_SECONDS (a number of seconds, 0 or more), else 30 seconds;
// at most a day.
class LockWait {
public:
    static double seconds();
    // A negative value returns to the environment or the default.
    static void setSeconds(double seconds);

    LockWait() = delete;
};

} // namespace StoreCore
} // namespace Vel
