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

    sqlite3_stmt* get() const { return m_stmt; }
    bool ready() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt;
};

} // namespace DbStore
} // namespace Vel

#endif
