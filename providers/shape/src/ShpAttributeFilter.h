#pragma once

#include <shapefil.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

class FeatureSchema;
class ShapeTextCodec;

// An attribute condition over the columns of a shapefile layer, evaluated
// record by record on the table. The language is the SQL condition subset
// the layer's callers write: column names (bare, or in double quotes,
// brackets or back quotes), numbers, texts in single quotes, NULL,
// comparisons (=, ==, !=, <>, <, <=, >, >=), [NOT] LIKE with % and _
// (ASCII letters match without regard to case), [NOT] IN (...),
// [NOT] BETWEEN ... AND ..., IS [NOT] NULL, AND, OR, NOT and parentheses.
// Values compare as SQLite compares them: a number against a text column
// value is compared as text, a text against a number column value as a
// number when it reads as one; NULL makes a comparison unknown.
class ShpAttributeFilter {
public:
    ShpAttributeFilter();
    ~ShpAttributeFilter();
    ShpAttributeFilter(const ShpAttributeFilter&) = delete;
    ShpAttributeFilter& operator=(const ShpAttributeFilter&) = delete;

    // False, with the reason in error, for a condition that does not parse
    // or names a column the layer does not have.
    bool parse(const std::string& condition, const FeatureSchema& schema, std::string& error);

    // Whether the record satisfies the condition (unknown counts as not).
    bool matches(DBFHandle dbf, int fid, const ShapeTextCodec* codec) const;

private:
    struct Node;
    struct Value;
    class Parser;

    Value evaluate(int node, DBFHandle dbf, int fid, const ShapeTextCodec* codec) const;
    Value columnValue(const Node& node, DBFHandle dbf, int fid, const ShapeTextCodec* codec) const;

    std::vector<Node> m_nodes;
    int m_root;
};

}  // namespace StoreCore
}  // namespace Vel
