#ifndef VEL_DBSTORE_SQLITEDBMETADATA_H
#define VEL_DBSTORE_SQLITEDBMETADATA_H

#include <StoreCore/DBMetaData.h>

#include <string>
#include <vector>

namespace Vel {
namespace DbStore {

class SQLiteDBConnection;

// What a SQLite database holds, read when asked. Texts stay valid until the
// next call that returns a text. Columns are numbered from 1.
class SQLiteDBMetaData : public StoreCore::DBMetaData {
public:
    explicit SQLiteDBMetaData(SQLiteDBConnection* connection);
    ~SQLiteDBMetaData() override;
    SQLiteDBMetaData(const SQLiteDBMetaData&) = delete;
    SQLiteDBMetaData& operator=(const SQLiteDBMetaData&) = delete;

    void Dispose() override;
    const char* GetDatabaseProductName() override;
    const char* GetDatabaseProductVersion() override;
    const char* GetDriverName() override;
    const char* GetDriverVersion() override;
    const char* GetUserName() override;
    const char* GetURL() override;
    bool IsReadOnly() override;
    bool SupportsTransactions() override;
    bool SupportsSpatial() override;
    const char* GetIdentifierQuoteString() override;
    const char* GetSearchStringEscape() override;
    const char* GetCatalogSeparator() override;
    int GetMaxConnections() override;
    int GetMaxColumnNameLength() override;
    int GetMaxTableNameLength() override;
    // Tables of the database, the metadata and index tables left out.
    int GetTableCount() override;
    const char* GetTableName(int index) override;
    bool HasTable(const char* table) override;
    int GetColumnCount(const char* table) override;
    const char* GetColumnName(const char* table, int column) override;
    StoreCore::DataType GetColumnType(const char* table, int column) override;
    const char* GetPrimaryKey(const char* table) override;
    const char* GetGeometryColumn(const char* table) override;

private:
    void readTables();
    // name, declared type, primary key flag of each column.
    struct Column {
        std::string name;
        std::string type;
        bool key;
    };
    std::vector<Column> columns(const char* table);
    const char* keep(const std::string& text);

    SQLiteDBConnection* m_connection;
    std::vector<std::string> m_tables;
    std::string m_text;
};

} // namespace DbStore
} // namespace Vel

#endif
