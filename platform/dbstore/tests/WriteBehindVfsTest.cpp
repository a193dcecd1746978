// The file layer that writes a database's pages on a thread of its own:
// whatever is still waiting for that thread is what the database reads and
// what other connections find once the transaction has ended, and a write
// that fails there fails the transaction.

#include "DbTestSupport.h"

#include "WriteBehindVfs.h"

#include <sqlite3.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

namespace VelDbStoreTests {

namespace {

sqlite3* openWith(const std::string& path, const char* vfs)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

int run(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

std::string text(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<none>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW
        && sqlite3_column_text(stmt, 0) != nullptr)
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

// Rows of about 200 bytes, ids 1 .. rows, b = id, in one statement.
int insertRows(sqlite3* db, int rows)
{
    return run(db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows)
            + ") INSERT INTO t (id, a, b) SELECT i, printf('%0200d', i), i FROM n");
}

// A database opened through the layer, with its table t.
class WriteBehindVfsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* vfs = Vel::DbStore::WriteBehindVfs::name();
        ASSERT_NE(vfs, nullptr);
        path = folder.file("behind.sqlite");
        db = openWith(path, vfs);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(run(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER)"), SQLITE_OK);
    }
    void TearDown() override
    {
        if (db != nullptr)
            sqlite3_close_v2(db);
    }

    TempFolder folder;
    std::string path;
    sqlite3* db = nullptr;
};

} // namespace

TEST_F(WriteBehindVfsTest, PagesWaitingForTheThreadAreWhatTheDatabaseReadsAndOthersFind)
{
    // A cache of a few pages: the transaction spills pages to the file all
    // along and reads them back when it updates them, while the thread may
    // not have written them yet.
    ASSERT_EQ(run(db, "PRAGMA cache_size = 20"), SQLITE_OK);
    // Several times the bytes a transaction writes directly.
    const int rows = static_cast<int>(6 * Vel::DbStore::WriteBehindVfs::kDirectBytes / 200);
    ASSERT_EQ(run(db, "BEGIN"), SQLITE_OK);
    ASSERT_EQ(insertRows(db, rows), SQLITE_OK);
    ASSERT_EQ(run(db, "UPDATE t SET b = b + 1 WHERE id % 7 = 0"), SQLITE_OK);
    // Read back in the transaction: every page, spilled or not.
    long long updated = 0;
    for (long long i = 1; i <= rows; ++i)
        updated += i + (i % 7 == 0 ? 1 : 0);
    EXPECT_EQ(text(db, "SELECT sum(b) FROM t"), std::to_string(updated));
    ASSERT_EQ(run(db, "COMMIT"), SQLITE_OK);
    // Another connection, through the default layer, with the writer still
    // open: the commit has put every page in the file.
    sqlite3* other = openWith(path, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(text(other, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(text(other, "SELECT count(*) || ' ' || sum(b) FROM t"),
        std::to_string(rows) + " " + std::to_string(updated));
    sqlite3_close_v2(other);
    // A second large transaction on the same handle, after the first one's
    // sync ended the bulk writes.
    ASSERT_EQ(run(db, "BEGIN; UPDATE t SET b = 0 WHERE id > 10; COMMIT"), SQLITE_OK);
    other = openWith(path, nullptr);
    ASSERT_NE(other, nullptr);
    // Ids 1 .. 10 keep theirs, id 7 one more.
    EXPECT_EQ(text(other, "SELECT sum(b) FROM t"), "56");
    EXPECT_EQ(text(other, "PRAGMA integrity_check"), "ok");
    sqlite3_close_v2(other);
    EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
    db = nullptr;
}

TEST_F(WriteBehindVfsTest, AWriteThatFailsOnTheThreadFailsTheTransaction)
{
    // Files of this process end at twice the bytes written directly: the
    // writes past that go behind and fail there (with EFBIG, the signal
    // ignored meanwhile).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(2 * Vel::DbStore::WriteBehindVfs::kDirectBytes);
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int rows = static_cast<int>(6 * Vel::DbStore::WriteBehindVfs::kDirectBytes / 200);
    int rc = run(db, "BEGIN");
    if (rc == SQLITE_OK)
        rc = insertRows(db, rows);
    if (rc == SQLITE_OK)
        rc = run(db, "COMMIT");
    else
        run(db, "ROLLBACK");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_NE(rc, SQLITE_OK);
    EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
    db = nullptr;
    // Nothing of the failed transaction is in the database.
    sqlite3* other = openWith(path, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(text(other, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(text(other, "SELECT count(*) FROM t"), "0");
    sqlite3_close_v2(other);
}

} // namespace VelDbStoreTests
