#ifndef VEL_DBSTORE_SQLITERESULTSET_H
#define VEL_DBSTORE_SQLITERESULTSET_H

#include <StoreCore/ResultSet.h>

#include <sqlite3.h>

#include <string>

namespace Vel {
namespace DbStore {

// The rows of one run of a statement. Columns are numbered from 1, as the
// parameters of a prepared statement are. Values are read by the type of the
// cell: integers as Int64, reals as Double, texts as String (UTF-8), blobs
// as BLOB, NULL as an Invalid value.
class SQLiteResultSet : public StoreCore::ResultSet {
public:
    // Takes the statement, already bound and not yet stepped.
    SQLiteResultSet(sqlite3_stmt* stmt, int maxRows);
    ~SQLiteResultSet() override;
    SQLiteResultSet(const SQLiteResultSet&) = delete;
    SQLiteResultSet& operator=(const SQLiteResultSet&) = delete;

    void Dispose() override;
    bool Next() override;
    int GetColumnCount() override;
    const char* GetColumnName(int column) override;
    StoreCore::DataType GetColumnType(int column) override;
    bool GetValue(int column, StoreCore::Variant& value) override;
    void Close() override;

    // The error that ended the rows early; "" when they ran to the end.
    const std::string& error() const { return m_error; }

private:
    bool valid(int column) const;

    sqlite3_stmt* m_stmt;
    int m_maxRows;
    int m_rows;
    bool m_onRow;
    std::string m_error;
};

} // namespace DbStore
} // namespace Vel

#endif
