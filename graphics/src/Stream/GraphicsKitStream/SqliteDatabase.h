#pragma once
// The drawing core's SQLite wrapper: one connection, closed exactly once.
// Table names always enter statements as quoted identifiers and values as
// bound parameters.
#include <string>
#include <vector>

struct sqlite3;

namespace Vel {
namespace GraphicsKit {

struct SqliteDatabase {
    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // readOnly opens an existing file only, never creating one.
    bool open(const std::string& path, bool readOnly);
    int createTable(const std::string& table, const std::string& columnDefinitions);
    int dropTable(const std::string& table);
    // Byte for byte, case included.
    bool hasTable(const std::string& table);
    int insertRow(const std::string& table, const std::string& columns, const std::vector<std::string>& values);
    int execute(const char* statement);
    // Every row's columns as texts (NULL as ""), in ascending id; false when
    // the table cannot be queried.
    bool selectAll(const std::string& table, std::vector<std::vector<std::string>>& rows);

    sqlite3* connection = nullptr;
};

std::string sqliteQuotedName(const std::string& name);

} // namespace GraphicsKit
} // namespace Vel
