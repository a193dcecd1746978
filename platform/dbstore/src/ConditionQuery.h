#ifndef VEL_DBSTORE_CONDITIONQUERY_H
#define VEL_DBSTORE_CONDITIONQUERY_H

#include <sqlite3.h>

#include <string>
#include <vector>

namespace Vel {
namespace DbStore {

// Runs a condition that comes from outside (a mission file, a caller's text)
// against one table without letting it change what runs:
// - the statement always has the shape
//   SELECT "<fid>" FROM "<table>" WHERE (<condition>) ORDER BY "<fid>";
// - the condition is scanned first: comments, ';', parameters and
//   parentheses that close more than they open are refused, so it can only
//   be one expression inside the parentheses; its string literals become
//   bound parameters;
// - while the statement is prepared and run, an authorizer allows only
//   reads of that table and a fixed list of plain functions (no other
//   table, database, pragma, write, ATTACH or extension), and the statement
//   must be read-only.
class ConditionQuery {
public:
    // The feature ids of the rows that satisfy the condition (UTF-8), in
    // ascending order; false with the reason when the condition is refused
    // or fails.
    static bool run(sqlite3* db, const std::string& table, const std::string& fidColumn,
        const std::string& condition, std::vector<int>& fids, std::string& error);

    // The condition with its string literals replaced by numbered
    // parameters, and the literals' values in order; false with the reason
    // for a text that is not one expression.
    static bool rewrite(const std::string& condition, std::string& expression, std::vector<std::string>& literals,
        std::string& error);

    ConditionQuery() = delete;
};

} // namespace DbStore
} // namespace Vel

#endif
