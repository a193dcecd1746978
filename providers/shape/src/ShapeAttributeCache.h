#pragma once

#include <StoreCore/Enumerations.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace DbStore {
class SQLiteDBConnection;
class SQLiteGeneralDataStore;
} // namespace DbStore

namespace StoreCore {

class Feature;
class FeatureSchema;
class GeneralDataStore;

// The copy of a shapefile layer's attributes that answers its attribute
// conditions: one table in a private in-memory SQLite database, named after
// the layer file, holding every live record under its feature id. It is made
// at the first condition, filled at the first query and emptied when the
// layer's attributes change; conditions are in DbStore's condition language
// over the layer's columns, in the layer's code page.
//
// A cache that cannot be made or filled says so (and is printed once per
// failure) instead of answering "no match"; the layer then answers by
// scanning its table.
class ShapeAttributeCache {
public:
    ShapeAttributeCache();
    ~ShapeAttributeCache();
    ShapeAttributeCache(const ShapeAttributeCache&) = delete;
    ShapeAttributeCache& operator=(const ShapeAttributeCache&) = delete;

    // The table name for a layer file: its title without folder and
    // extension, "s" put in front of a leading digit, and each of
    // " -#*&()!@$%^+=" replaced by "d".
    static std::string tableName(const char* connectionString);

    // Makes the in-memory database and the empty table for the schema;
    // nothing when they exist for a schema of the same columns. False with
    // the reason when they cannot be made.
    bool create(const char* connectionString, FeatureSchema* schema);
    // Fills the table from the layer when it is empty: every live record,
    // attributes only, handed over in batches (the first up to and with the
    // id batchSize, then batchSize at a time). A fill that fails leaves the
    // table empty and returns false.
    bool fill(GeneralDataStore& layer, FeatureSchema* schema);
    // The ids of the rows that satisfy the condition, ascending. False with
    // the reason when the condition is refused (then no id matches).
    bool query(const char* condition, std::vector<int>& ids);
    // Empties the table; the next query fills it again.
    void clear();
    // Puts a record's attributes (a feature of the layer schema read from
    // the table, its FID set) into its row of a filled table, so that an
    // edit of values need not empty the copy. A row that cannot be written
    // empties the table (lastError says why) and gives false.
    bool update(Feature& row);

    bool filled() const { return m_filled; }

    bool exists() const { return m_table != nullptr; }
    const std::string& lastError() const { return m_error; }
    // The sizes of the batches of the last fill.
    const std::vector<size_t>& lastBatches() const { return m_batches; }
    // The table columns that carry an index, as the table names them.
    const std::set<std::string>& indexedColumns() const { return m_indexed; }

    // Features per batch after the first.
    static const int kBatchSize = 100000;

private:
    struct Disposer {
        template <class T>
        void operator()(T* object) const { object->Dispose(); }
    };

    void release();
    // Indexes the table columns the condition names, once each.
    void indexColumnsOf(const char* condition);
    bool failed(const std::string& message);

    std::unique_ptr<DbStore::SQLiteDBConnection, Disposer> m_connection;
    std::unique_ptr<DbStore::SQLiteGeneralDataStore, Disposer> m_table;
    std::string m_tableName;
    // The layer's columns with their types and the layer file: what the
    // table was made for.
    std::vector<std::string> m_columnNames;
    // The names of the table's own columns (a name repeated in the layer
    // differing only in case is numbered there).
    std::vector<std::string> m_tableColumns;
    std::set<std::string> m_indexed;
    std::set<std::string> m_unindexed;
    // Filled since it was made or last emptied.
    bool m_filled = false;
    std::vector<size_t> m_batches;
    std::string m_error;
};

} // namespace StoreCore
} // namespace Vel
