// SQLite through prepared statements with bound values.

#include "SqliteDatabase.h"

#include <sqlite3.h>

namespace Vel {
namespace GraphicsKit {

std::string sqliteQuotedName(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

SqliteDatabase::~SqliteDatabase()
{
    if (connection)
        sqlite3_close(connection);
}

bool SqliteDatabase::open(const std::string& path, bool readOnly)
{
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(path.c_str(), &connection, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        connection = nullptr;
        return false;
    }
    return true;
}

int SqliteDatabase::execute(const char* statement)
{
    return sqlite3_exec(connection, statement, nullptr, nullptr, nullptr);
}

int SqliteDatabase::createTable(const std::string& table, const std::string& columnDefinitions)
{
    const std::string sql = "CREATE TABLE " + sqliteQuotedName(table) + " (" + columnDefinitions + ")";
    return execute(sql.c_str());
}

int SqliteDatabase::dropTable(const std::string& table)
{
    const std::string sql = "DROP TABLE IF EXISTS " + sqliteQuotedName(table);
    return execute(sql.c_str());
}

bool SqliteDatabase::hasTable(const std::string& table)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT tbl_name FROM sqlite_master WHERE type = 'table'", -1, &statement,
                           nullptr)
        != SQLITE_OK)
        return false;
    bool found = false;
    while (!found && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const int size = sqlite3_column_bytes(statement, 0);
        found = name && std::string(name, static_cast<std::size_t>(size)) == table;
    }
    sqlite3_finalize(statement);
    return found;
}

int SqliteDatabase::insertRow(const std::string& table, const std::string& columns,
                              const std::vector<std::string>& values)
{
    std::string marks;
    for (std::size_t i = 0; i < values.size(); ++i)
        marks += i > 0 ? ",?" : "?";
    const std::string sql = "INSERT INTO " + sqliteQuotedName(table) + " (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
    if (code != SQLITE_OK)
        return code;
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].data(), static_cast<int>(values[i].size()),
                          SQLITE_TRANSIENT);
    code = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

bool SqliteDatabase::selectAll(const std::string& table, std::vector<std::vector<std::string>>& rows)
{
    const std::string sql = "SELECT * FROM " + sqliteQuotedName(table) + " ORDER BY id";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return false;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c)))
                                  : std::string());
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return code == SQLITE_DONE;
}

} // namespace GraphicsKit
} // namespace Vel
