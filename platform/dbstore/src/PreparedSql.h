#ifndef VEL_DBSTORE_PREPAREDSQL_H
#define VEL_DBSTORE_PREPAREDSQL_H

#include <sqlite3.h>

#include <string>

namespace Vel {
namespace DbStore {

// One prepared statement, finalized with its owner.
class PreparedSql {
public:
    PreparedSql() : m_stmt(nullptr) {}
    ~PreparedSql() { finalize(); }
    PreparedSql(const PreparedSql&) = delete;
    PreparedSql& operator=(const PreparedSql&) = delete;

    // False (with SQLite's message in error when given) when the text does
    // not compile or holds more than one statement.
    bool prepare(sqlite3* db, const std::string& sql, std::string* error = nullptr)
    {
        finalize();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, &tail) != SQLITE_OK
            || m_stmt == nullptr) {
            if (error != nullptr)
                *error = sqlite3_errmsg(db);
            finalize();
            return false;
        }
        for (; tail != nullptr && *tail != '\0'; ++tail) {
            if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r') {
                if (error != nullptr)
                    *error = "more than one statement";
                finalize();
                return false;
            }
        }
        return true;
    }

    void finalize()
    {
        if (m_stmt != nullptr)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }

    // Ready for new values and a new run.
    void rewind()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    // Ready for a new run, the values bound before kept: for a caller that
    // binds every parameter again before each run.
    void reset() { sqlite3_reset(m_stmt); }

    sqlite3_stmt* get() const { return m_stmt; }
    bool ready() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt;
};

// Trusts the schema while it lives. The GeoPackage R-tree triggers write a
// virtual table, which SQLite refuses inside the untrusted schema every
// handle of this library is opened with. The stores' own writes and the
// caller's own SQL run under it, so that the triggers fire; nothing else in
// a database becomes reachable by it (no extension loading, no ATTACH).
class TrustedSchemaScope {
public:
    explicit TrustedSchemaScope(sqlite3* db)
        : m_db(db)
        , m_before(0)
    {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &m_before);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr);
    }
    ~TrustedSchemaScope() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, m_before, nullptr); }
    TrustedSchemaScope(const TrustedSchemaScope&) = delete;
    TrustedSchemaScope& operator=(const TrustedSchemaScope&) = delete;

private:
    sqlite3* m_db;
    int m_before;
};

} // namespace DbStore
} // namespace Vel

#endif
