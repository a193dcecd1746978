#ifndef VEL_DBSTORE_SQLITEGENERALDATASTORE_H
#define VEL_DBSTORE_SQLITEGENERALDATASTORE_H

#include <StoreCore/GeneralDataStore.h>
#include <StoreCore/SchemaEditable.h>

#include <memory>

namespace Vel {
namespace StoreCore {
class Field;
}

namespace DbStore {

class LayerTable;

// A table of a SQLite database seen as a store without spatial side. The
// feature id is the table's INTEGER PRIMARY KEY ("FEA_UID" in the tables
// this library creates); inserted features keep the id they carry, and a
// feature with id -1 gets the next free one.
//
// Condition language (SetAttributeFilter, CriteriaQuery): an SQLite
// expression over the table's columns, such as CODE > 5 AND "NAME" LIKE 'A%'.
// Each condition runs as one read-only statement of fixed shape whose string
// literals are bound as parameters; it may read only this table. Comments,
// ';', parameters and unbalanced parentheses are refused, as is any access
// to other tables or databases. A refused condition selects nothing, is
// printed and is told by GetLastError.
//
// Texts: the database holds UTF-8; values and conditions are handed out and
// taken in the connection's encoding.
class SQLiteGeneralDataStore : public StoreCore::GeneralDataStore, public StoreCore::SchemaEditable {
public:
    SQLiteGeneralDataStore();
    ~SQLiteGeneralDataStore() override;
    // A store owns its statements and schema: never copied.
    SQLiteGeneralDataStore(const SQLiteGeneralDataStore&) = delete;
    SQLiteGeneralDataStore& operator=(const SQLiteGeneralDataStore&) = delete;

    // Creates a table with a column per field of the schema: the feature-id
    // column first, the attribute fields in key order, a geometry field last.
    // Column names differing only in letter case get a suffix ("_1", "_2",
    // ...). Made in connection's database when a connection is given (which
    // must then be open); otherwise in the database file database names. A
    // table of that name is replaced, in one transaction.
    static bool CreateLayer(const char* database, const char* tableName, const StoreCore::FeatureSchema* schema,
        StoreCore::Connection* connection);

    StoreCore::Connection* GetConnection() const override;
    // Binds to the table named with SetLayerName; false for a connection of
    // another provider, a closed one, or a missing table.
    bool SetConnectionRef(StoreCore::Connection* connection) override;
    // Starts a new pass and commits the connection's pending writes.
    void ResetReading() override;
    void Dispose() override;
    bool SetConnectionLyrRef(StoreCore::Connection* connection, const char* layerName) override;
    const char* GetLayerName() const override;
    void SetLayerName(const char* layerName) override;

    StoreCore::FeatureSchema* GetFeatureSchema() const override;
    // The rows of the table; filters do not count.
    int GetFeatureCount(bool flag) const override;
    // The largest feature id; 0 for an empty table.
    int GetMaxFeatureID() const override;
    // Takes effect at the next pass (after ResetReading or GetSelection).
    void SetAttributeFilter(const char* where) override;
    // Feature ids in ascending order.
    StoreCore::StoreCoreVectorT<int> CriteriaQuery(
        const char* where, const Geometries::Geometry* geometry, StoreCore::SpatialOperations op) override;
    StoreCore::StoreCoreVectorT<int> GetSelection() override;
    StoreCore::Feature* GetNextFeature() override;
    void GetFeature(StoreCore::StoreCoreVectorT<int>& ids, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& out) override;
    StoreCore::Feature* GetFeature(int id) override;
    // True when every feature was written.
    bool UpdateFeature(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features) override;
    // Writes the values the feature holds (others stay) and its geometry
    // when it has one or it was set.
    bool UpdateFeature(StoreCore::Feature* feature) override;
    // True when every feature was written.
    bool InsertFeature(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features) override;
    // The feature's id (its own, or the one given when it had -1; the feature
    // then carries it); -1 when the row could not be written, for example
    // when the id is taken or the geometry has no blob form.
    int InsertFeature(StoreCore::Feature* feature) override;
    bool DeleteFeature(StoreCore::StoreCoreVectorT<int>& ids) override;
    bool DeleteFeature(int id) override;
    bool DeleteSelection() override;
    bool GetFeatureIdPage(int afterId, int count, StoreCore::StoreCoreVectorT<int>& ids) override;

    // The condition set with SetAttributeFilter ("" when none).
    const char* GetAttributeFilter();
    // An index on one column.
    bool CreateColumnIndex(const char* column);
    // Adds a column for the field and rebinds; false when a field of that
    // name exists.
    bool AddField(const StoreCore::Field* field);
    // The same through the schema editing interface of StoreCore.
    bool AddField(const StoreCore::Field& field) override;
    // Drops or redefines a column in one savepoint and rebinds.
    bool DeleteField(const char* name) override;
    bool AlterField(const char* name, const StoreCore::Field& field) override;
    // Why the last query, write or binding failed; null when it succeeded.
    const char* GetLastError() const;

protected:
    // The bound table; SQLiteDataStore shares it for its spatial side.
    std::unique_ptr<LayerTable> m_table;
};

} // namespace DbStore
} // namespace Vel

#endif
