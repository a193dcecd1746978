/*
 * Checks the reference count of a connection and the two ways to end its life: Dispose at once, or
 * Release at the last reference. The stub sets a flag when it is destroyed.
 */
#include "InterfaceStubs.h"

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>

#include <gtest/gtest.h>

using namespace VelStoreCoreTests;

namespace {

TEST(ConnectionTest, ReferenceCountStartsAtOneAndIsCopied)
{
    StubConnection connection;
    EXPECT_EQ(connection.GetRefCount(), 1);
    EXPECT_EQ(connection.Reference(), 2);
    EXPECT_EQ(connection.Reference(), 3);

    // A copy starts from the current count of 3 and then counts alone, so the two Dereference
    // calls below leave it at 3.
    StubConnection copy(connection);
    EXPECT_EQ(copy.GetRefCount(), 3);
    StubConnection assigned;
    assigned = connection;
    EXPECT_EQ(assigned.GetRefCount(), 3);

    EXPECT_EQ(connection.Dereference(), 2);
    EXPECT_EQ(connection.Dereference(), 1);
    EXPECT_EQ(copy.GetRefCount(), 3);
}

TEST(ConnectionTest, DisposeDeletesWhateverTheCount)
{
    bool destroyed = false;
    Connection* connection = new StubConnection(&destroyed);
    connection->Reference();
    connection->Dispose();
    EXPECT_TRUE(destroyed);
}

TEST(ConnectionTest, ReleaseDisposesAtTheLastReference)
{
    bool destroyed = false;
    Connection* connection = new StubConnection(&destroyed);
    connection->Reference();
    EXPECT_TRUE(connection->Release());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(connection->GetRefCount(), 1);
    // The count was 1, so this call deletes the connection and the pointer must not be used again.
    EXPECT_TRUE(connection->Release());
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(DataDriverManager::releaseConnection(nullptr));
}

} // namespace
