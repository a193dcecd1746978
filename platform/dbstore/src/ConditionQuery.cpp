#include "ConditionQuery.h"

#include "PreparedSql.h"
#include "SqlText.h"

#include <cstring>

namespace Vel {
namespace DbStore {

namespace {

// Plain functions a condition may call: they read their arguments only.
// Functions that load code, run SQL of their own or build large values are
// not among them.
const char* const kAllowedFunctions[] = {
    "abs", "avg", "ceil", "ceiling", "char", "coalesce", "cos", "count", "date", "datetime", "degrees", "exp",
    "floor", "format", "glob", "group_concat", "hex", "ifnull", "iif", "instr", "julianday", "length", "like",
    "likelihood", "likely", "ln", "log", "log10", "log2", "lower", "ltrim", "max", "min", "mod", "nullif", "pi",
    "pow", "power", "printf", "quote", "radians", "replace", "round", "rtrim", "sign", "sin", "sqrt", "strftime",
    "substr", "substring", "sum", "tan", "time", "total", "trim", "trunc", "typeof", "unicode", "unixepoch",
    "unlikely", "upper",
};

bool functionAllowed(const char* name)
{
    const std::string lower = SqlText::lower(name);
    for (const char* allowed : kAllowedFunctions) {
        if (lower == allowed)
            return true;
    }
    return false;
}

struct AuthorizerContext {
    const std::string* table;
};

int authorize(void* context, int action, const char* first, const char* second, const char* database,
    const char* /*trigger*/)
{
    const AuthorizerContext* ctx = static_cast<const AuthorizerContext*>(context);
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        if (first != nullptr && SqlText::equalNoCase(first, *ctx->table)
            && (database == nullptr || std::strcmp(database, "main") == 0))
            return SQLITE_OK;
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return second != nullptr && functionAllowed(second) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

bool identifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || static_cast<unsigned char>(c) >= 0x80;
}

// Copies a quoted name (closing quote doubled inside) from text at i; false
// when it does not end.
bool copyQuotedName(const std::string& text, size_t& i, char close, std::string& out)
{
    out += text[i++];
    while (i < text.size()) {
        out += text[i];
        if (text[i] == close) {
            if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                out += text[i + 1];
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        ++i;
    }
    return false;
}

} // namespace

bool ConditionQuery::rewrite(const std::string& condition, std::string& expression,
    std::vector<std::string>& literals, std::string& error)
{
    expression.clear();
    literals.clear();
    int depth = 0;
    bool afterIdentifier = false;
    bool anything = false;
    size_t i = 0;
    while (i < condition.size()) {
        const char c = condition[i];
        const char next = i + 1 < condition.size() ? condition[i + 1] : '\0';
        if ((c == 'x' || c == 'X') && next == '\'' && !afterIdentifier) {
            // A blob literal: hexadecimal digits between quotes.
            size_t end = condition.find('\'', i + 2);
            if (end == std::string::npos) {
                error = "unterminated blob literal";
                return false;
            }
            expression += condition.substr(i, end + 1 - i);
            i = end + 1;
            afterIdentifier = false;
            anything = true;
            continue;
        }
        if (c == '\'') {
            std::string value;
            size_t j = i + 1;
            bool closed = false;
            while (j < condition.size()) {
                if (condition[j] == '\'') {
                    if (j + 1 < condition.size() && condition[j + 1] == '\'') {
                        value += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += condition[j++];
            }
            if (!closed) {
                error = "unterminated text literal";
                return false;
            }
            literals.push_back(value);
            expression += "?" + std::to_string(literals.size());
            i = j + 1;
            afterIdentifier = false;
            anything = true;
            continue;
        }
        if (c == '"' || c == '`' || c == '[') {
            if (!copyQuotedName(condition, i, c == '[' ? ']' : c, expression)) {
                error = "unterminated quoted name";
                return false;
            }
            afterIdentifier = true;
            anything = true;
            continue;
        }
        if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
            error = "comments are not allowed in a condition";
            return false;
        }
        if (c == ';') {
            error = "a condition is one expression (';' found)";
            return false;
        }
        if (c == '?' || c == ':' || c == '@' || (c == '$' && !afterIdentifier)) {
            error = "parameters are not allowed in a condition";
            return false;
        }
        if (c == '(')
            ++depth;
        if (c == ')' && --depth < 0) {
            error = "a ')' closes more than the condition opened";
            return false;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            anything = true;
        expression += c;
        afterIdentifier = identifierChar(c);
        ++i;
    }
    if (depth != 0) {
        error = "unbalanced parentheses";
        return false;
    }
    if (!anything) {
        error = "empty condition";
        return false;
    }
    return true;
}

bool ConditionQuery::run(sqlite3* db, const std::string& table, const std::string& fidColumn,
    const std::string& condition, std::vector<int>& fids, std::string& error)
{
    fids.clear();
    if (condition.size() != std::strlen(condition.c_str())) {
        error = "a condition holds no NUL character";
        return false;
    }
    std::string expression;
    std::vector<std::string> literals;
    if (!rewrite(condition, expression, literals, error))
        return false;
    const std::string fid = SqlText::quote(fidColumn);
    const std::string sql = "SELECT " + fid + " FROM " + SqlText::quote(table) + " WHERE (" + expression
        + ") ORDER BY " + fid;

    AuthorizerContext context{&table};
    sqlite3_set_authorizer(db, authorize, &context);
    bool ok = false;
    {
        PreparedSql stmt;
        if (!stmt.prepare(db, sql, &error)) {
            error = "condition refused: " + error;
        } else if (!sqlite3_stmt_readonly(stmt.get()) || sqlite3_column_count(stmt.get()) != 1) {
            error = "condition refused: not a read-only query";
        } else {
            ok = true;
            for (size_t k = 0; k < literals.size() && ok; ++k) {
                ok = sqlite3_bind_text(stmt.get(), static_cast<int>(k + 1), literals[k].c_str(),
                         static_cast<int>(literals[k].size()), SQLITE_TRANSIENT)
                    == SQLITE_OK;
            }
            int rc = SQLITE_ROW;
            while (ok && (rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
                fids.push_back(static_cast<int>(sqlite3_column_int64(stmt.get(), 0)));
            if (ok && rc != SQLITE_DONE) {
                error = std::string("condition failed: ") + sqlite3_errmsg(db);
                ok = false;
            }
        }
    }
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (!ok)
        fids.clear();
    return ok;
}

} // namespace DbStore
} // namespace Vel
