#include <StoreCore/LockWait.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Vel::StoreCore::LockWait;

// The process setting wins over the environment, a text that is no
// number of seconds falls back to the default, and no wait exceeds a day
// (the SQLite busy timeout takes it in milliseconds as an int).
TEST(LockWait, SetValueThenEnvironmentThenDefaultAtMostADay)
{
    struct Case {
        const char* environment;  // null: unset
        double set;
        double expected;
    };
    const Case cases[] = {
        {nullptr, -1, 30},
        {"12.5", -1, 12.5},
        {"0", -1, 0},
        {"-3", -1, 30},
        {"ten", -1, 30},
        {"5s", -1, 30},
        {"1e9", -1, 86400},
        {"12.5", 2, 2},
        {nullptr, 1e12, 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment != nullptr ? c.environment : "(unset)");
        if (c.environment != nullptr)
            setenv("VEL_LOCK_WAIT_SECONDS", c.environment, 1);
        else
            unsetenv("VEL_LOCK_WAIT_SECONDS");
        LockWait::setSeconds(c.set);
        EXPECT_EQ(LockWait::seconds(), c.expected);
    }
    LockWait::setSeconds(-1);
    unsetenv("VEL_LOCK_WAIT_SECONDS");
}

} // namespace
