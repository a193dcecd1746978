#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using Vel::StoreCore::LastError;

// A lower call's reason survives its callers: they add their step before it
// or leave it alone, and only take() or clear() removes it.
TEST(LastError, KeepsTheLowerReasonUnderTheCallersSteps)
{
    LastError::clear();
    EXPECT_FALSE(LastError::has());
    EXPECT_FALSE(LastError::fail("SQLite layer roads", "no such column: KIND"));
    LastError::setIfNone("shapefile /d/roads.shp", "the selection failed");
    LastError::addContext("topology export");
    EXPECT_EQ(LastError::text(), "topology export: SQLite layer roads: no such column: KIND");
    EXPECT_EQ(LastError::take(), "topology export: SQLite layer roads: no such column: KIND");
    EXPECT_FALSE(LastError::has());

    // Without a held reason the context alone is the reason, and setIfNone
    // sets.
    LastError::addContext("topology export");
    EXPECT_EQ(LastError::take(), "topology export");
    LastError::setIfNone("shapefile /d/roads.shp", "");
    EXPECT_EQ(LastError::take(), "shapefile /d/roads.shp");
    LastError::set("plain reason");
    LastError::set("", "replaced");
    EXPECT_EQ(LastError::take(), "replaced");
}

// A reason set on one thread is not seen by another.
TEST(LastError, EachThreadHoldsItsOwnReason)
{
    LastError::set("main", "failed");
    std::string seen = "unset";
    std::thread other([&seen] {
        seen = LastError::text();
        LastError::set("other", "failed too");
    });
    other.join();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(LastError::take(), "main: failed");
}
