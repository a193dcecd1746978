#ifndef VEL_DBSTORE_SQLITESTATEMENT_H
#define VEL_DBSTORE_SQLITESTATEMENT_H

#include <StoreCore/PrepareStatement.h>
#include <StoreCore/Variant.h>

#include <map>
#include <memory>
#include <string>

struct sqlite3_stmt;

namespace Vel {
namespace DbStore {

class SQLiteDBConnection;
class SQLiteResultSet;

// A statement of trusted SQL on a SQLite connection (for the system's own
// code, never for texts from outside). Serves both as a plain and as a
// prepared statement: parameters, numbered from 1, are kept and bound at
// each run. Each run prepares the SQL afresh, so a result set stays valid
// while the statement runs again.
class SQLiteStatement : public StoreCore::PrepareStatement {
public:
    SQLiteStatement(SQLiteDBConnection* connection, const char* sql);
    ~SQLiteStatement() override;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    void Dispose() override;
    StoreCore::DBConnection* GetConnection() override;
    const char* GetSql() const override;
    void SetSql(const char* sql) override;
    // True when the statement gives rows; they are then GetResultSet's.
    bool Execute() override;
    // Rows owned by the caller; null on failure.
    StoreCore::ResultSet* ExecuteQuery() override;
    int ExecuteUpdate() override;
    // The rows of the last Execute, owned by the statement; null when none.
    StoreCore::ResultSet* GetResultSet() override;
    // Rows changed by the last run; -1 when it gave rows or failed.
    int GetUpdateCount() override;
    bool GetMoreResults() override;
    void Close() override;
    void Cancel() override;
    int GetMaxRows() override;
    void SetMaxRows(int rows) override;
    int GetQueryTimeout() override;
    void SetQueryTimeout(int seconds) override;
    void ClearWarnings() override;

    bool SetParameter(int index, const StoreCore::Variant& value) override;
    int GetParameterCount() override;
    void ClearParameters() override;

private:
    sqlite3_stmt* prepareBound();

    SQLiteDBConnection* m_connection;
    std::string m_sql;
    std::map<int, StoreCore::Variant> m_parameters;
    std::unique_ptr<SQLiteResultSet> m_resultSet;
    int m_updateCount;
    int m_maxRows;
    int m_timeoutSeconds;
};

} // namespace DbStore
} // namespace Vel

#endif
