#include "SqlText.h"

#include <StoreCore/LockWait.h>
#include <StoreCore/ValueText.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace Vel {
namespace DbStore {

std::string SqlText::quote(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string SqlText::lower(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool SqlText::equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && lower(a) == lower(b);
}

std::string SqlText::number(double value)
{
    return StoreCore::ValueText::shortest(value);
}

std::string SqlText::errorOf(sqlite3* db)
{
    if (db == nullptr)
        return "no database is open";
    return errorOf(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

std::string SqlText::errorOf(int code, const char* message)
{
    const std::string text = message != nullptr ? message : "statement failed";
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return "locked by another process (waited " + number(StoreCore::LockWait::seconds()) + " s): " + text;
    return text;
}

} // namespace DbStore
} // namespace Vel
