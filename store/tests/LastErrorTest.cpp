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
    // A context the reason already starts with is not repeated; one that is
    // only the start of its first word is.
    LastError::set("stroke groups", "the output layers refused the lines");
    LastError::addContext("stroke groups");
    EXPECT_EQ(LastError::take(), "stroke groups: the output layers refused the lines");
    LastError::set("stroke groupsX", "refused");
    LastError::addContext("stroke groups");
    EXPECT_EQ(LastError::take(), "stroke groups: stroke groupsX: refused");
    LastError::set("stroke groups");
    LastError::addContext("stroke groups");
    EXPECT_EQ(LastError::take(), "stroke groups");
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
