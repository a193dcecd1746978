#ifndef VEL_DBSTORE_LAYERTABLE_H
#define VEL_DBSTORE_LAYERTABLE_H

#include "BoundColumn.h"
#include "LayerMeta.h"
#include "PreparedSql.h"
#include "SpatialIndex.h"
#include "TextCodec.h"

#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/Envelope.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class Variant;
}
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class Connection;
class Feature;
class FeatureSchema;
class Field;
class SpatialFilter;
} // namespace StoreCore

namespace DbStore {

class SQLiteDBConnection;
using StoreCore::SpatialFilter;

// The working part of both SQLite stores: one bound table with its schema,
// filters, reading pass and writes. The stores forward their operations
// here, so that all their views run the same code.
class LayerTable {
public:
    LayerTable();
    ~LayerTable();
    LayerTable(const LayerTable&) = delete;
    LayerTable& operator=(const LayerTable&) = delete;

    // Binding.
    void setName(const char* name);
    const std::string& name() const { return m_name; }
    bool bind(StoreCore::Connection* connection);
    SQLiteDBConnection* connection() const { return m_connection; }
    StoreCore::FeatureSchema* schema() const { return m_schema.get(); }

    // Counts.
    int count();
    int maxId();

    // Filters and reading.
    void setAttributeFilter(const char* where);
    const std::string& attributeFilter() const { return m_attributeFilter; }
    // Null removes the filter.
    void setSpatialFilter(std::unique_ptr<SpatialFilter> filter);
    void resetReading();
    StoreCore::StoreCoreVectorT<int> criteriaQuery(
        const char* where, const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);
    StoreCore::StoreCoreVectorT<int> selection();
    // Ids greater than afterId, ascending, at most count; filters not applied.
    // False, with the reason held, when the ids could not be read.
    bool idPage(int afterId, int count, StoreCore::StoreCoreVectorT<int>& page);
    StoreCore::Feature* next();
    StoreCore::Feature* feature(int fid);
    void features(StoreCore::StoreCoreVectorT<int>& ids, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& out);

    // Writing.
    int insert(StoreCore::Feature* feature);
    bool insert(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    bool update(StoreCore::Feature* feature);
    bool update(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    bool remove(int fid);
    bool remove(StoreCore::StoreCoreVectorT<int>& ids);
    bool removeSelection();

    // Spatial side.
    const char* spatialRef() const { return m_spatialRef.c_str(); }
    void setSpatialRef(const char* text) { m_spatialRef = text != nullptr ? text : ""; }
    StoreCore::SpatialReferenceType refType() const { return m_refType; }
    void setRefType(StoreCore::SpatialReferenceType type) { m_refType = type; }
    Geometries::Envelope extent(bool refresh);
    void setExtent(const Geometries::Envelope& extent);
    bool createSpatialIndex(bool build);
    bool updatingIndex() const { return m_index.updating(); }
    void setUpdatingIndex(bool update);
    // Starts a flush of the database file when it is one a commit syncs
    // before it moves it into place (StoreCore::FileSync::isSyncedAtCommit).
    void flushAhead();

    // Provider extras.
    bool createColumnIndex(const char* column);
    bool addField(const StoreCore::Field* field);
    // Drops the column of the field (its name in the layer's code page), or
    // gives it a new definition with its values carried over (a new
    // declared type moves the column to the end of the table), each in one
    // savepoint: all of it or nothing.
    bool deleteField(const char* name);
    bool alterField(const char* name, const StoreCore::Field& field);
    // Null when the last operation succeeded.
    // "SQLite layer <database>;<name>": how reasons name the layer.
    std::string subject() const;
    const char* lastError() const { return m_failed ? m_lastError.c_str() : nullptr; }

private:
    bool ready();
    // The attribute column named name (the layer's code page); null for none.
    const BoundColumn* attributeColumn(const char* name, std::string& utf8);
    // Runs change in a savepoint of the write transaction and binds the table
    // again; false (the change undone) when change or the binding fails.
    bool changeColumns(const std::function<bool(sqlite3* db, bool geoPackage, std::string& error)>& change);
    void unbind();
    bool readColumns(sqlite3* db, std::vector<BoundColumn>& columns, std::string& fidColumn,
        std::string& geometryColumn);
    void buildSchema();
    void dropStatements();

    // Feature ids of the rows that pass a condition and a spatial filter,
    // ascending.
    bool query(const std::string& where, const SpatialFilter* filter, std::vector<int>& ids);
    bool conditionIds(const std::string& where, std::vector<int>& ids);
    bool allIds(std::vector<int>& ids);
    bool spatialIds(const SpatialFilter& filter, const std::vector<int>* restrict, std::vector<int>& ids);
    bool rowMeets(sqlite3_stmt* stmt, int column, const SpatialFilter& filter);

    // Which column each key of a feature's schema goes to, kept for the
    // features of one write call that share a schema.
    struct KeyMapping {
        const StoreCore::FeatureSchema* schema = nullptr;
        bool valid = false;
        std::map<int64_t, size_t> columns;
        // The same for keys 0 .. size() - 1 when every key is one of them,
        // by key (kNoColumn where a key has no column); else empty.
        std::vector<size_t> byKey;
    };
    static constexpr size_t kNoColumn = static_cast<size_t>(-1);

    sqlite3_stmt* readStatement();
    // The ids of the current filters, for a new pass.
    void refreshSelection();
    // Which columns a read fetches ('1' each), from the schema's ignore flags.
    std::string readMask() const;
    sqlite3_stmt* rangeStatement();
    // A pass without filters reads the layer in blocks of ascending ids, up
    // to the largest id when the pass began, instead of listing every id
    // first: one walk over the table instead of two.
    void beginPass();
    sqlite3_stmt* streamStatement();
    void readStreamAhead();
    StoreCore::Feature* rowFeature(sqlite3_stmt* stmt, int fid);
    // The next block of the selection, read ahead in one read transaction;
    // dropping it sets the cursor back to the first feature not handed out.
    void readAhead();
    void dropAhead();
    // Drops the features read ahead only when the one with this id is among
    // those not handed out yet: a write to any other feature leaves them as
    // they are.
    void dropAheadOf(int fid);
    bool writeOne(StoreCore::Feature* feature, bool insert, int& fid, KeyMapping& mapping);
    bool writeRow(StoreCore::Feature* feature, bool insert, int fid, int& written, KeyMapping& mapping);
    // The feature's values that have a column of the table, with their
    // column positions, into m_rowValues.
    void rowColumns(const StoreCore::Feature* feature, KeyMapping& mapping);
    std::string writeSql(bool insert, bool withFid,
        const std::vector<std::pair<size_t, const StoreCore::Variant*>>& values, bool withGeometry) const;
    int insertOne(StoreCore::Feature* feature, KeyMapping& mapping);
    // Inserts count new features (no ids of their own, one schema, the same
    // columns written) through one statement; false, with nothing written,
    // when they do not qualify or the statement fails: they then go in one
    // by one. ok is false when the rows went in but a ring mark or an index
    // entry of theirs could not be kept (the reason in m_lastError).
    bool insertRun(StoreCore::Feature* const* features, size_t count, KeyMapping& mapping, bool& ok);
    bool updateOne(StoreCore::Feature* feature, KeyMapping& mapping);
    void afterGeometryWrite(int fid, const Geometries::Geometry* geometry, bool fresh);
    bool ringLayer() const;
    // Keeps the ring mark of a feature in step with its geometry.
    bool markRing(int fid, const Geometries::Geometry* geometry);
    // Records the ring marks of a run's new rows (ids from first on) through
    // one statement, where the layer's ring marks already go through the
    // kept statement; the rows it records need nothing more of markRing.
    // Rows it leaves (too few rings, a statement that fails) are marked one
    // by one as before.
    void markRunRings(StoreCore::Feature* const* features, size_t count, int64_t first);
    // Writes a changed extent to the metadata row; false (with the reason)
    // when the write fails.
    bool saveExtent();

    bool fail(const std::string& message);
    void succeed();

    SQLiteDBConnection* m_connection;
    uint64_t m_openSerial;
    std::string m_name;
    struct SchemaDeleter {
        void operator()(StoreCore::FeatureSchema* schema) const;
    };
    std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter> m_schema;
    std::vector<BoundColumn> m_columns;
    size_t m_fidColumn;
    size_t m_geometryColumn;
    bool m_hasMeta;
    // A layer of the GeoPackage tables, with the srs_id of its blobs.
    bool m_geoPackage;
    int m_srsId;
    // A database of the earlier layout: read, never written.
    bool m_earlierLayout;
    // The features whose line string is a ring (in a layer not of rings).
    std::set<int> m_rings;
    // Features whose geometry did not read, each noted once.
    std::set<int> m_refusedFeatures;
    TextCodec m_codec;

    std::string m_spatialRef;
    StoreCore::SpatialReferenceType m_refType;
    Geometries::Envelope m_extent;
    bool m_extentChanged;
    SpatialIndex m_index;

    std::string m_attributeFilter;
    std::unique_ptr<SpatialFilter> m_spatialFilter;
    std::vector<int> m_selection;
    size_t m_cursor;
    struct FeatureDeleter {
        void operator()(StoreCore::Feature* feature) const;
    };
    using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDeleter>;
    // Features of the pass read ahead, with their place in the selection.
    // Writes through this table drop them, so that a pass sees its own
    // writes as it did when it read feature by feature.
    // In a pass without filters the place is the feature id.
    std::vector<std::pair<int64_t, FeaturePtr>> m_ahead;
    size_t m_aheadNext;
    std::string m_aheadMask;
    bool m_selectionStale;
    // The feature-id column is the table's INTEGER PRIMARY KEY.
    bool m_fidIsRowKey = false;
    bool m_streaming = false;
    bool m_streamDone = true;
    int64_t m_streamAfter = 0;
    int64_t m_streamLast = 0;
    int m_count;

    PreparedSql m_read;
    std::string m_readMask;
    std::vector<size_t> m_readColumns;
    // The result position of the feature-id column in the reads.
    size_t m_readFidCell = 0;
    PreparedSql m_readRange;
    std::string m_rangeMask;
    PreparedSql m_readStream;
    PreparedSql m_begin;
    PreparedSql m_commit;
    std::string m_streamMask;
    // The result position of the geometry column in the block reads.
    size_t m_streamGeometryCell = 0;
    PreparedSql m_blob;
    PreparedSql m_write;
    std::vector<int64_t> m_writeSignature;
    // The columns and the signature of the row being written, kept from row
    // to row so that a block of rows allocates them once.
    std::vector<std::pair<size_t, const StoreCore::Variant*>> m_rowValues;
    std::vector<int64_t> m_rowSignature;
    // The statement of a run of rows, and the signature it was made for.
    PreparedSql m_runWrite;
    std::vector<int64_t> m_runSignature;
    // The geometry blobs of the row or run being written, one per row: the
    // statement borrows them (and the features' texts) until it has run.
    std::vector<std::vector<unsigned char>> m_blobs;
    PreparedSql m_delete;
    PreparedSql m_ringInsert;
    // The ring mark statements of runs, by the number of rows each records,
    // and the ids of the run being marked.
    std::map<size_t, PreparedSql> m_ringRuns;
    std::vector<int> m_runRings;

    std::string m_lastError;
    bool m_failed;
};

} // namespace DbStore
} // namespace Vel

#endif
