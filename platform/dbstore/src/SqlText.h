#ifndef VEL_DBSTORE_SQLTEXT_H
#define VEL_DBSTORE_SQLTEXT_H

#include <string>

struct sqlite3;

namespace Vel {
namespace DbStore {

// Small text helpers for the SQL this library writes: names always go in
// quoted, values always as parameters.
class SqlText {
public:
    // "name" with every double quote doubled.
    static std::string quote(const std::string& name);
    // ASCII lower case, the case SQLite ignores in names.
    static std::string lower(const std::string& text);
    static bool equalNoCase(const std::string& a, const std::string& b);
    // The shortest decimal text that reads back to the same double.
    static std::string number(double value);
    // The reason of the handle's latest failure, SQLite's own words; a
    // database another connection holds locked says so first, since
    // "database is locked" alone does not tell that the cause is another
    // writer, nor that it was waited for (StoreCore::LockWait, the busy
    // timeout of every connection).
    static std::string errorOf(sqlite3* db);
    static std::string errorOf(int code, const char* message);

    SqlText() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
