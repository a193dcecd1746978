/*
 * Binds one SQLite table to the feature store and runs its reads, writes, schema changes and
 * extent upkeep over a connection it does not own. bind() reads the columns and metadata, builds
 * the schema and prepares the index; ready() then guards the work and drops statements left from a
 * handle that has since been reopened. A pass through next() hands out features from a read-ahead
 * buffer, filled either by id ranges over the whole table or from a list of ids chosen by the
 * filters. Writes go through writeOne() or insertRun(), which open the connection's write
 * transaction, store the row, and then bring ring marks, spatial index and extent into line.
 * Outcomes travel as a bool plus m_failed and m_lastError, so a public call normally begins with
 * succeed() and leaves through fail().
 */
#include "LayerTable.h"

#include "ColumnType.h"
#include "ConditionQuery.h"
#include "FeatureRow.h"
#include "GeoPackageBlob.h"
#include "GeoPackageCatalog.h"
#include <StoreCore/SpatialFilter.h>
#include "SqlText.h"
#include "ValueCodec.h"

#include <DbStore/SQLiteDBConnection.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/FileSync.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/WriteFailures.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>

#include <algorithm>
#include <limits>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace Vel {
namespace DbStore {

using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Field;
using StoreCore::StoreCoreVectorT;

namespace {

// Stands for "no such column" wherever a column index is kept, so m_geometryColumn has to be
// compared with it before it indexes m_columns.
const size_t kNone = std::numeric_limits<size_t>::max();
// Features a pass reads ahead in one read transaction.
const size_t kReadAhead = 256;
// A pass without filters reads larger blocks, each in one read transaction
// (taking the file lock costs a few system calls), but stops a block early
// once its geometries pass kStreamBytes, so that large features do not pile
// up in memory.
const size_t kStreamBlock = 1024;
// 16u << 20 is 16777216 bytes, counted over the stored geometry blobs and not over the decoded
// features, which may take more memory.
const size_t kStreamBytes = 16u << 20;

// Table and column names cannot be bound as SQL parameters, so any name that goes into statement
// text passes through here first.
std::string q(const std::string& name) { return SqlText::quote(name); }

// Null and all-blank text both come back empty, which lets callers test a filter with empty()
// alone. For "  a = 1 \n" first is 2 and last is 6, so substr(2, 5) yields "a = 1".
std::string trimmed(const char* text)
{
    if (text == nullptr)
        return "";
    std::string value = text;
    size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

// Changes the letters a to z and leaves other bytes alone, so UTF-8 sequences pass unharmed and
// the result does not depend on the locale.
std::string upper(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Holds one read transaction over several statements, so that SQLite takes
// its file lock once rather than once per statement; nothing when a
// transaction is already running. BEGIN and COMMIT are prepared once per
// layer: a pass opens one scope per block of features.
class ReadScope {
public:
    // sqlite3_get_autocommit() is non-zero when no transaction is open. Inside a running one, or
    // when BEGIN fails, m_owns stays false: the statements still run, and the destructor leaves
    // the surrounding transaction alone.
    ReadScope(sqlite3* db, PreparedSql& begin, PreparedSql& commit)
        : m_db(db)
        , m_commit(commit)
        , m_owns(sqlite3_get_autocommit(db) != 0 && run(begin, "BEGIN"))
    {
    }
    ~ReadScope()
    {
        // A read transaction that cannot commit is rolled back: it wrote
        // nothing, and the handle must not stay inside it.
        if (m_owns && !run(m_commit, "COMMIT"))
            LayerMeta::exec(m_db, "ROLLBACK");
    }
    // A copy would run a second COMMIT for the same transaction, so the scope stays with the block
    // that opened it.
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    // Prepares the statement on first use and keeps it for later scopes. A plain BEGIN is deferred
    // in SQLite: the read lock comes with the first SELECT of the scope and is held until COMMIT.
    bool run(PreparedSql& statement, const char* sql)
    {
        if (!statement.ready() && !statement.prepare(m_db, sql))
            return false;
        const bool done = sqlite3_step(statement.get()) == SQLITE_DONE;
        statement.rewind();
        return done;
    }

    sqlite3* m_db;
    PreparedSql& m_commit;
    // Has to stay declared after m_db. Members are initialised in the order of their declaration,
    // and the initialiser of m_owns calls run(), which already uses m_db.
    bool m_owns;
};

} // namespace

// An unbound table: no connection, no id or geometry column, a count of -1 for "not counted yet",
// and a stale selection so that the first next() starts a pass.
LayerTable::LayerTable()
    : m_connection(nullptr)
    , m_openSerial(0)
    , m_fidColumn(kNone)
    , m_geometryColumn(kNone)
    , m_hasMeta(false)
    , m_geoPackage(false)
    , m_srsId(0)
    , m_earlierLayout(false)
    , m_refType(StoreCore::SpatialReferenceType_Uknown)
    , m_extentChanged(false)
    , m_cursor(0)
    , m_aheadNext(0)
    , m_selectionStale(true)
    , m_count(-1)
    , m_failed(false)
{
}

// Touches the connection, so the connection must still exist here or unbind() must have been
// called before. A handle that was closed or reopened since the last use is left alone, because
// the pending work belonged to the earlier one.
LayerTable::~LayerTable()
{
    // The index and the metadata row are left up to date; the writes
    // themselves are committed by the connection.
    if (m_connection != nullptr && m_connection->Handle() != nullptr && m_connection->OpenSerial() == m_openSerial) {
        // A destructor cannot return a failure, so both saves report through the connection. They
        // are independent: an index that cannot be saved does not keep the extent from being
        // tried.
        std::string error;
        if (m_index.hasPending())
            m_connection->BeginWrite();
        if (!m_index.finish(error)) {
            m_connection->SetLastError("the spatial index cannot be saved: " + error);
            m_connection->recordWriteFailure(("layer " + m_name).c_str());
        }
        if (!saveExtent()) {
            m_connection->SetLastError(m_lastError);
            m_connection->recordWriteFailure(("layer " + m_name).c_str());
        }
    }
    dropStatements();
}

// Names the layer in error messages: with a database path of /data/a.db and a layer roads it gives
// "SQLite layer /data/a.db;roads", without a connection "SQLite layer roads".
std::string LayerTable::subject() const
{
    const std::string database = m_connection != nullptr ? m_connection->DatabasePath() : std::string();
    return "SQLite layer " + (database.empty() ? m_name : database + ";" + m_name);
}

// Returns false so that a caller can write "return fail(...)". The message goes to the layer and,
// with the layer's name, to the shared LastError.
bool LayerTable::fail(const std::string& message)
{
    m_failed = true;
    m_lastError = message;
    StoreCore::LastError::set(subject(), message);
    return false;
}

// Clears the layer's own state and leaves LastError as it is. Calls that return !m_failed depend
// on this having run at their start, or an old failure would be reported as theirs.
void LayerTable::succeed()
{
    m_failed = false;
    m_lastError.clear();
}

// Features and schemas come from static factories, so their smart pointers hand them back through
// the matching destroy function instead of delete.
void LayerTable::FeatureDeleter::operator()(Feature* feature) const { Feature::DestroyFeature(feature); }

void LayerTable::SchemaDeleter::operator()(FeatureSchema* schema) const { FeatureSchema::DestroyFeatureSchema(schema); }

// Stores the name and nothing more; columns, schema and index still describe the former table
// until bind() runs.
void LayerTable::setName(const char* name) { m_name = name != nullptr ? name : ""; }

// The masks and signatures are cleared together with their statements, since they say which
// columns a statement was made for. A new statement member that belongs to the handle has to be
// added here, or it would outlive the handle it was prepared on.
void LayerTable::dropStatements()
{
    m_read.finalize();
    m_readMask.clear();
    m_readColumns.clear();
    m_readRange.finalize();
    m_rangeMask.clear();
    m_readStream.finalize();
    m_streamMask.clear();
    m_begin.finalize();
    m_commit.finalize();
    m_blob.finalize();
    m_write.finalize();
    m_writeSignature.clear();
    m_runWrite.finalize();
    m_runSignature.clear();
    m_delete.finalize();
    m_ringInsert.finalize();
    m_ringRuns.clear();
    m_index.release();
}

// Precondition of all work on the handle. The open serial is compared and not the handle pointer,
// as a reopened database may get the same address again. Columns and schema are kept over a reopen
// and are not read anew.
bool LayerTable::ready()
{
    if (m_connection == nullptr || m_schema == nullptr)
        return fail("the store is not bound to a table");
    if (m_connection->Handle() == nullptr)
        return fail("the connection is closed");
    if (m_connection->OpenSerial() != m_openSerial) {
        // The connection was closed and opened again: statements prepared
        // on the old handle are gone.
        dropStatements();
        m_openSerial = m_connection->OpenSerial();
        m_index.reopen(m_connection->Handle());
    }
    return true;
}

// Lets go of the connection without saving index entries or extent. With m_connection null the
// destructor skips its saves as well, so whatever should be kept has to be saved before.
void LayerTable::unbind()
{
    dropStatements();
    m_connection = nullptr;
}

// Lists the table's columns with their types and roles. fidColumn and geometryColumn go in as the
// names the metadata gives, possibly empty, and come out as the columns really used. The results
// land in the caller's variables, so that bind() can still give up without having changed the
// bound layer.
bool LayerTable::readColumns(sqlite3* db, std::vector<BoundColumn>& columns, std::string& fidColumn,
    std::string& geometryColumn)
{
    const bool geoPackage = GeoPackageCatalog::exists(db);
    PreparedSql info;
    std::string error;
    if (!info.prepare(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)", &error))
        return fail(error);
    sqlite3_bind_text(info.get(), 1, m_name.c_str(), -1, SQLITE_TRANSIENT);
    int keyColumns = 0;
    std::string integerKey;
    std::string firstGeometry;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        BoundColumn column;
        column.name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const unsigned char* declared = sqlite3_column_text(info.get(), 1);
        const std::string declaredType = declared != nullptr ? reinterpret_cast<const char*>(declared) : "";
        column.type = ColumnType::parse(declaredType, column.length, column.precision, column.typeName);
        column.key = -1;
        column.role = ColumnLayout::Attribute;
        column.notNull = sqlite3_column_int(info.get(), 2) != 0;
        const bool key = sqlite3_column_int(info.get(), 3) > 0;
        if (key) {
            ++keyColumns;
            // SQLite makes a column an alias of the rowid when it is the sole primary key and
            // declared exactly INTEGER, in any letter case. A key declared INT does not qualify,
            // hence the comparison with the whole declared text.
            if (upper(declaredType) == "INTEGER")
                integerKey = column.name;
        }
        FieldMeta declaredField;
        // The recorded field wins over what the declared SQL type suggests. The geometry test
        // further down runs after this, so it sees the corrected type.
        if (geoPackage && GeoPackageCatalog::readField(db, m_name, column.name, declaredField)) {
            // The field as this library was given it.
            column.type = declaredField.type;
            column.typeName = declaredField.typeName;
            column.length = declaredField.length;
            column.precision = declaredField.precision;
        } else if (geoPackage && !key && upper(column.typeName) == "INTEGER") {
            // A GeoPackage INTEGER holds 64 bits.
            column.type = StoreCore::DataType_Int64;
        }
        if (firstGeometry.empty() && column.type == StoreCore::DataType_Geometry)
            firstGeometry = column.name;
        columns.push_back(column);
    }
    if (columns.empty())
        return fail("no table " + m_name);
    // SQLite compares column names without regard to case, so metadata that says "Shape" finds a
    // column "shape".
    auto has = [&](const std::string& name) {
        return std::any_of(columns.begin(), columns.end(),
            [&](const BoundColumn& column) { return SqlText::equalNoCase(column.name, name); });
    };
    // A metadata name that matches no column is dropped in favour of the table's key. If the
    // metadata says OBJECTID and the table has just "id INTEGER PRIMARY KEY", the id column
    // becomes "id"; with a key of two columns there is no substitute and the bind fails below.
    if (fidColumn.empty() || !has(fidColumn))
        fidColumn = keyColumns == 1 ? integerKey : "";
    if (fidColumn.empty())
        return fail("table " + m_name + " has no INTEGER PRIMARY KEY to take feature ids from");
    // True when the id column is the rowid itself, which makes ids unique and range reads by id
    // cheap. idPage() and beginPass() choose their method by this flag.
    m_fidIsRowKey = keyColumns == 1 && SqlText::equalNoCase(fidColumn, integerKey);
    // Without a usable name from the metadata the first geometry column of the table is taken. It
    // may stay empty, which makes a table without shapes.
    if (geometryColumn.empty() || !has(geometryColumn))
        geometryColumn = firstGeometry;
    for (BoundColumn& column : columns) {
        if (SqlText::equalNoCase(column.name, fidColumn))
            column.role = ColumnLayout::Fid;
        else if (!geometryColumn.empty() && SqlText::equalNoCase(column.name, geometryColumn))
            column.role = ColumnLayout::Geometry;
    }
    return true;
}

// Works in two halves. Up to the call of readColumns() everything is read into local variables, so
// a failure there leaves the former binding in place; from unbind() on the members are replaced
// and nothing returns early any more.
bool LayerTable::bind(StoreCore::Connection* connection)
{
    SQLiteDBConnection* sqlite = dynamic_cast<SQLiteDBConnection*>(connection);
    if (sqlite == nullptr)
        return fail("not a SQLite connection");
    if (sqlite->Handle() == nullptr)
        return fail("the connection is not open");
    if (m_name.empty())
        return fail("no table named");
    sqlite3* db = sqlite->Handle();

    LayerMetaRow meta;
    const bool hasMeta = LayerMeta::read(db, m_name, meta);
    GeoPackageLayer layer;
    const bool hasLayer = GeoPackageCatalog::read(db, m_name, layer);
    Geometries::GeometryType layerType = Geometries::GeometryType_Unknow;
    // The GeoPackage type name matters just when the layer has no metadata row of its own. The
    // generic name "geometry" is allowed and gives an unknown type; another name that maps to no
    // type refuses the layer.
    if (hasLayer && !hasMeta) {
        layerType = GeoPackageBlob::typeOfName(layer.typeName, layer.z);
        if (layerType == Geometries::GeometryType_Unknow && SqlText::lower(layer.typeName) != "geometry") {
            fail("the geometry type " + layer.typeName + " of layer " + m_name + " is none the system has");
            // fail() has named the layer by the connection bound before, which may be none. The
            // entry is written again with the database that was really asked.
            StoreCore::LastError::set("SQLite layer " + sqlite->DatabasePath() + ";" + m_name, m_lastError);
            return false;
        }
    }
    std::vector<BoundColumn> columns;
    std::string fidName = hasMeta ? meta.fidColumn : "";
    std::string geometryName = hasMeta ? meta.geometryColumn : (hasLayer ? layer.geometryColumn : "");
    if (!readColumns(db, columns, fidName, geometryName)) {
        // The layer is not bound yet: its reason names the database here.
        StoreCore::LastError::set("SQLite layer " + sqlite->DatabasePath() + ";" + m_name, m_lastError);
        return false;
    }

    unbind();
    m_connection = sqlite;
    m_openSerial = sqlite->OpenSerial();
    m_columns = columns;
    m_hasMeta = hasMeta;
    m_geoPackage = hasLayer;
    m_srsId = hasLayer ? layer.srsId : 0;
    m_earlierLayout = GeoPackageCatalog::isEarlierLayout(db);
    GeoPackageCatalog::readRings(db, m_name, m_rings);
    m_codec = TextCodec(sqlite->GetEncoding());
    // Both indices are found afresh from the roles. readColumns() has succeeded, so there is an id
    // column and m_fidColumn can be used as an index from here on without a test.
    m_fidColumn = kNone;
    m_geometryColumn = kNone;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].role == ColumnLayout::Fid)
            m_fidColumn = i;
        else if (m_columns[i].role == ColumnLayout::Geometry)
            m_geometryColumn = i;
    }
    m_spatialRef.clear();
    m_refType = StoreCore::SpatialReferenceType_Uknown;
    // The library's own metadata row goes before the GeoPackage catalogue for the spatial
    // reference, the extent and the geometry type alike.
    if (hasMeta) {
        LayerMeta::reference(db, meta.srid, m_spatialRef, m_refType);
    } else if (hasLayer && !layer.definition.empty()) {
        m_spatialRef = layer.definition;
        m_refType = StoreCore::SpatialReferenceType_Wkt;
    }
    m_extent = hasMeta ? meta.extent : Geometries::Envelope();
    m_extentChanged = false;
    // Needs the codec, the column list and both column indices set above; the lines after it then
    // fill in the geometry type on the new schema.
    buildSchema();
    if (hasMeta) {
        // A stored code that names no geometry type (a damaged or foreign
        // row) reads as unknown rather than as an enum value out of range.
        const int type = meta.geometryType;
        // The valid codes form two separate ranges, the plain types and the Z types. A code
        // between or outside them is treated as unknown.
        const bool known = (type >= Geometries::GeometryType_Unknow && type <= Geometries::GeometryType_GeometryCollection)
            || (type >= Geometries::GeometryType_LineStringZ && type <= Geometries::GeometryType_MultiPolygonZ);
        m_schema->SetGeomType(known ? static_cast<Geometries::GeometryType>(type) : Geometries::GeometryType_Unknow);
        m_schema->SetHasElevation(meta.dimension == 3);
    } else if (hasLayer) {
        m_schema->SetGeomType(layerType);
        m_schema->SetHasElevation(layer.z);
    }
    const std::string geometryColumnName = m_geometryColumn != kNone ? m_columns[m_geometryColumn].name : "";
    // The names of the index objects differ between GeoPackage layers and the earlier scheme, so
    // they are chosen here once and handed to the index.
    const SpatialIndex::Names names = hasLayer ? SpatialIndex::geoPackageNames(m_name, geometryColumnName)
                                               : SpatialIndex::earlierNames(m_name);
    // The index counts as present when its table is really in the database, whatever the metadata
    // row says about it.
    const bool indexed = m_geometryColumn != kNone && LayerMeta::tableExists(db, names.index);
    m_index.bind(db, m_name, m_columns[m_fidColumn].name, geometryColumnName, names, indexed);
    // Ids and buffered features of the former binding mean nothing for the new columns, and
    // neither does the cached count.
    m_selection.clear();
    m_ahead.clear();
    m_aheadNext = 0;
    m_cursor = 0;
    m_selectionStale = true;
    m_count = -1;
    succeed();
    return true;
}

// Gives out the field keys: 0 for the id, then 1 upwards for the attributes in table order, the
// geometry last. Columns id, name, shape, height get the keys 0, 1, 3 and 2. Each key is also
// stored in the bound column, where readMask() uses it to find the field again.
void LayerTable::buildSchema()
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema(m_name.c_str());
    schema->SetStringEncoding(m_codec.encoding());
    // The database side works in UTF-8, while the schema shows names in the layer's own encoding.
    // Names given by callers go the opposite way through toUtf8().
    auto localName = [&](const std::string& utf8) {
        std::string name;
        m_codec.fromUtf8(utf8.c_str(), name);
        return name;
    };
    BoundColumn& fid = m_columns[m_fidColumn];
    const std::string fidName = localName(fid.name);
    Field* fidField = Field::CreateField(fidName.c_str(), "INTEGER", StoreCore::DataType_Int32, 10, 0, "");
    fidField->SetPrimaryKey(true);
    fidField->SetNotNULL(true);
    schema->AddField(0, fidField, true);
    schema->SetFIDColumn(fidName.c_str());
    fid.key = 0;
    uint64_t key = 1;
    for (BoundColumn& column : m_columns) {
        if (column.role != ColumnLayout::Attribute)
            continue;
        Field* field = Field::CreateField(localName(column.name).c_str(), column.typeName.c_str(), column.type,
            column.length, column.precision, "");
        field->SetNotNULL(column.notNull);
        schema->AddField(key, field, true);
        column.key = static_cast<int64_t>(key++);
    }
    if (m_geometryColumn != kNone) {
        BoundColumn& geometry = m_columns[m_geometryColumn];
        const std::string name = localName(geometry.name);
        schema->AddField(key, Field::CreateField(name.c_str(), "GEOMETRY", StoreCore::DataType_Geometry, 10, 0, ""),
            true);
        schema->SetGeometryColumn(name.c_str());
        geometry.key = static_cast<int64_t>(key);
    }
    m_schema.reset(schema);
}

// Counts once and then keeps the number, which inserts and removals adjust. A failure returns 0
// without storing it, so the next call asks the database again.
int LayerTable::count()
{
    if (m_count >= 0)
        return m_count;
    if (!ready())
        return 0;
    PreparedSql stmt;
    if (!stmt.prepare(m_connection->Handle(), "SELECT count(*) FROM " + q(m_name)))
        return 0;
    if (sqlite3_step(stmt.get()) == SQLITE_ROW)
        m_count = sqlite3_column_int(stmt.get(), 0);
    return m_count < 0 ? 0 : m_count;
}

// max() over an empty table gives one row holding NULL, not zero rows; that case and a failed read
// both return 0.
int LayerTable::maxId()
{
    if (!ready())
        return 0;
    PreparedSql stmt;
    if (!stmt.prepare(m_connection->Handle(), "SELECT max(" + q(m_columns[m_fidColumn].name) + ") FROM " + q(m_name)))
        return 0;
    if (sqlite3_step(stmt.get()) != SQLITE_ROW || sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL)
        return 0;
    return static_cast<int>(sqlite3_column_int64(stmt.get(), 0));
}

// ---------------------------------------------------------------- reading

void LayerTable::setAttributeFilter(const char* where) { m_attributeFilter = where != nullptr ? where : ""; }

// Takes the filter over. A pass already running is not affected, since next() looks at the filters
// just when it begins a new pass.
void LayerTable::setSpatialFilter(std::unique_ptr<SpatialFilter> filter) { m_spatialFilter = std::move(filter); }

// Ends the current pass and is also a commit point. Index entries and extent are written before
// CommitWrites(), so that they go in with the features they describe. A failed step is counted and
// the later ones are still tried.
void LayerTable::resetReading()
{
    m_ahead.clear();
    m_aheadNext = 0;
    m_cursor = 0;
    m_selectionStale = true;
    if (m_connection == nullptr || m_connection->Handle() == nullptr || !ready())
        return;
    // The store's ResetReading returns nothing: a failed save is recorded
    // in WriteFailures as well as in the layer's own error.
    std::string error;
    // Entries held back while index updates are switched off stay pending here;
    // setUpdatingIndex(true) writes them.
    if (m_index.updating() && !m_index.applyPending(error)) {
        fail("the spatial index cannot be saved: " + error);
        StoreCore::WriteFailures::count();
    }
    if (!saveExtent())
        StoreCore::WriteFailures::count();
    if (!m_connection->CommitWrites()) {
        fail(std::string("the written features cannot be committed: ") + m_connection->GetLastError());
        StoreCore::WriteFailures::count();
    }
}

// Runs the attribute condition first and lets the spatial side narrow its result. An empty result
// with true means that nothing matched, false that the query failed. An invalid filter matches
// nothing and counts as success.
bool LayerTable::query(const std::string& where, const SpatialFilter* filter, std::vector<int>& ids)
{
    ids.clear();
    succeed();
    if (!ready())
        return false;
    const std::string condition = trimmed(where.c_str());
    std::vector<int> matching;
    if (!condition.empty() && !conditionIds(condition, matching))
        return false;
    if (filter == nullptr) {
        if (!condition.empty()) {
            ids.swap(matching);
            return true;
        }
        return allIds(ids);
    }
    if (!filter->valid())
        return true;
    return spatialIds(*filter, condition.empty() ? nullptr : &matching, ids);
}

// The condition arrives in the layer's encoding and is run as UTF-8. Both ways to fail, the
// conversion and the query, meet in the fail() at the end.
bool LayerTable::conditionIds(const std::string& where, std::vector<int>& ids)
{
    std::string utf8;
    std::string error;
    if (!m_codec.toUtf8(where.c_str(), utf8))
        error = "the condition is no text of the layer's code page";
    else if (ConditionQuery::run(m_connection->Handle(), m_name, m_columns[m_fidColumn].name, utf8, ids, error))
        return true;
    return fail(error);
}

// The ascending order is part of the result: idPage() searches the list with upper_bound, which
// needs it sorted.
bool LayerTable::allIds(std::vector<int>& ids)
{
    PreparedSql stmt;
    std::string error;
    const std::string fid = q(m_columns[m_fidColumn].name);
    if (!stmt.prepare(m_connection->Handle(), "SELECT " + fid + " FROM " + q(m_name) + " ORDER BY " + fid, &error))
        return fail(error);
    int stepped;
    while ((stepped = sqlite3_step(stmt.get())) == SQLITE_ROW)
        ids.push_back(static_cast<int>(sqlite3_column_int64(stmt.get(), 0)));
    // A read broken off (a damaged file, an I/O error) is no shorter layer.
    if (stepped != SQLITE_DONE) {
        ids.clear();
        return fail(std::string("reading the feature ids stopped: ") + SqlText::errorOf(m_connection->Handle()));
    }
    return true;
}

// Returns up to count ids greater than afterId. With ids 1, 2, 5, 9 a call with afterId 2 and
// count 2 gives 5 and 9, and the next call passes 9 and gets an empty page, the sign of the end.
// Continuing from an id and not from an offset means that rows deleted in between do not shift the
// pages.
bool LayerTable::idPage(int afterId, int count, StoreCoreVectorT<int>& page)
{
    page.clear();
    succeed();
    // A count below 1 has to be caught before it reaches LIMIT, where SQLite takes a negative
    // number as "no limit".
    if (count < 1)
        return true;
    if (!ready())
        return false;
    // Pages by the table's key; any other id column is listed once and the
    // page taken from the list.
    if (!m_fidIsRowKey) {
        std::vector<int> ids;
        if (!allIds(ids))
            return false;
        for (auto id = std::upper_bound(ids.begin(), ids.end(), afterId);
             id != ids.end() && page.size() < static_cast<size_t>(count); ++id)
            page.push_back(*id);
        return true;
    }
    PreparedSql stmt;
    std::string error;
    const std::string fid = q(m_columns[m_fidColumn].name);
    if (!stmt.prepare(m_connection->Handle(),
                      "SELECT " + fid + " FROM " + q(m_name) + " WHERE " + fid + " > ?1 ORDER BY " + fid + " LIMIT ?2",
                      &error)) {
        return fail(error);
    }
    sqlite3_bind_int64(stmt.get(), 1, afterId);
    sqlite3_bind_int64(stmt.get(), 2, count);
    page.reserve(static_cast<size_t>(count));
    int stepped;
    while ((stepped = sqlite3_step(stmt.get())) == SQLITE_ROW)
        page.push_back(static_cast<int>(sqlite3_column_int64(stmt.get(), 0)));
    // Part of a page would look like the last page to a caller, so a broken read empties it and
    // reports failure.
    if (stepped != SQLITE_DONE) {
        page.clear();
        return fail(std::string("reading the feature ids stopped: ") + SqlText::errorOf(m_connection->Handle()));
    }
    return true;
}

// Tries the envelope first, since that spares decoding the shape. The exact test runs when the
// envelope leaves the answer open, and the geometry decoded for it is destroyed here.
bool LayerTable::rowMeets(sqlite3_stmt* stmt, int column, const SpatialFilter& filter)
{
    bool decided = false;
    const bool meets = filter.acceptsEnvelope(SpatialIndex::blobEnvelope(stmt, column), decided);
    if (decided)
        return meets;
    Geometries::Geometry* geometry = ValueCodec::readGeometry(stmt, column);
    const bool result = filter.accepts(geometry);
    Geometries::GeometryFactory::destoryGeometry(geometry);
    return result;
}

// Has two ways: a scan of the table in id order when the filter asks for all features or there is
// no index, otherwise index candidates that are then checked one by one. A table without a
// geometry column matches nothing, which is no failure.
bool LayerTable::spatialIds(const SpatialFilter& filter, const std::vector<int>* restrict, std::vector<int>& ids)
{
    if (m_geometryColumn == kNone)
        return true;
    sqlite3* db = m_connection->Handle();
    std::string error;
    const std::string fid = q(m_columns[m_fidColumn].name);
    const std::string geometry = q(m_columns[m_geometryColumn].name);
    // restrict holds the ids the attribute condition let through and null means no condition. The
    // binary search requires that list to be in ascending order.
    auto allowed = [&](int id) { return restrict == nullptr || std::binary_search(restrict->begin(), restrict->end(), id); };

    if (filter.needsAllFeatures() || !m_index.exists()) {
        PreparedSql scan;
        if (!scan.prepare(db, "SELECT " + fid + ", " + geometry + " FROM " + q(m_name) + " ORDER BY " + fid, &error))
            return fail(error);
        int stepped;
        while ((stepped = sqlite3_step(scan.get())) == SQLITE_ROW) {
            const int id = static_cast<int>(sqlite3_column_int64(scan.get(), 0));
            if (allowed(id) && rowMeets(scan.get(), 1, filter))
                ids.push_back(id);
        }
        if (stepped != SQLITE_DONE) {
            ids.clear();
            return fail(std::string("reading the layer stopped: ") + SqlText::errorOf(db));
        }
        return true;
    }
    // Index and table are read in one transaction, so the candidates and the rows fetched for them
    // come from the same state of the database.
    const ReadScope scope(db, m_begin, m_commit);
    std::vector<int> candidates;
    // The index answers by bounding boxes alone, so a candidate may still miss the filter's shape;
    // rowMeets() decides about it below.
    if (!m_index.candidates(filter.envelope(), candidates, error))
        return fail(error);
    if (!m_blob.ready()
        && !m_blob.prepare(db, "SELECT " + geometry + " FROM " + q(m_name) + " WHERE " + fid + " = ?1", &error))
        return fail(error);
    for (int id : candidates) {
        if (!allowed(id))
            continue;
        m_blob.rewind();
        sqlite3_bind_int64(m_blob.get(), 1, id);
        // A candidate whose row is no longer there gives no SQLITE_ROW and is passed over.
        if (sqlite3_step(m_blob.get()) == SQLITE_ROW && rowMeets(m_blob.get(), 0, filter))
            ids.push_back(id);
    }
    // Done before the scope ends: a statement still standing on a row would keep its read open
    // past the COMMIT.
    m_blob.rewind();
    return true;
}

StoreCoreVectorT<int> LayerTable::criteriaQuery(
    const char* where, const Geometries::Geometry* geometry, StoreCore::SpatialOperations op)
{
    // Without a geometry the filter stays null and the condition alone decides. The ids go to a
    // local list, so a pass under way keeps its selection and its place. A failed query returns an
    // empty list, with the reason in the layer's error.
    std::unique_ptr<SpatialFilter> filter;
    if (geometry != nullptr)
        filter = std::make_unique<SpatialFilter>(geometry, op);
    std::vector<int> ids;
    query(where != nullptr ? where : "", filter.get(), ids);
    StoreCoreVectorT<int> result;
    result.reserve(ids.size());
    for (int id : ids)
        result.push_back(id);
    return result;
}

// Takes the filters as they are now and throws the read-ahead away. If the query fails the
// selection is left empty, so a pass built on it ends at once.
void LayerTable::refreshSelection()
{
    query(m_attributeFilter, m_spatialFilter.get(), m_selection);
    m_ahead.clear();
    m_aheadNext = 0;
    m_cursor = 0;
    m_selectionStale = true;
}

// Hands out the ids the current filters choose. It also marks the selection stale, so a next()
// that follows starts from the beginning.
StoreCoreVectorT<int> LayerTable::selection()
{
    refreshSelection();
    StoreCoreVectorT<int> result;
    result.reserve(m_selection.size());
    for (int id : m_selection)
        result.push_back(id);
    return result;
}

// The caller owns the feature it gets. Null ends the pass, and the call after that begins a new
// one with the filters set by then.
Feature* LayerTable::next()
{
    if (m_selectionStale) {
        beginPass();
        // Must come after beginPass(), because refreshSelection() inside it sets the flag to true
        // again.
        m_selectionStale = false;
    }
    // Features read ahead go out unless the fields asked for changed since.
    if (m_aheadNext < m_ahead.size() && readMask() != m_aheadMask)
        dropAhead();
    // Loops because a block can turn out empty, for instance when none of its geometries decode;
    // the pass then goes on with the following block instead of ending early.
    while (m_aheadNext < m_ahead.size() || (m_streaming ? !m_streamDone : m_cursor < m_selection.size())) {
        if (m_aheadNext < m_ahead.size())
            return m_ahead[m_aheadNext++].second.release();
        if (m_streaming)
            readStreamAhead();
        else
            readAhead();
    }
    m_selectionStale = true;
    return nullptr;
}

// Chooses between streaming by id range and working through a list of ids. The two flags first
// describe a pass that is already over, so that any early return below makes next() give null
// instead of reading on.
void LayerTable::beginPass()
{
    m_streaming = false;
    m_streamDone = true;
    // Blocks by id need the ids to be the table's key; any other id column
    // is listed once instead.
    if (!trimmed(m_attributeFilter.c_str()).empty() || m_spatialFilter != nullptr || !m_fidIsRowKey) {
        refreshSelection();
        return;
    }
    m_selection.clear();
    m_ahead.clear();
    m_aheadNext = 0;
    m_cursor = 0;
    succeed();
    if (!ready())
        return;
    // Rows inserted during the pass get larger ids and stay out of it, as
    // they do from a pass over a list of ids.
    PreparedSql last;
    std::string error;
    const std::string fid = q(m_columns[m_fidColumn].name);
    if (!last.prepare(m_connection->Handle(), "SELECT max(" + fid + ") FROM " + q(m_name), &error)) {
        fail(error);
        return;
    }
    // The upper bound is read once per pass. Ids up to it are streamed, whatever is appended
    // later.
    const int stepped = sqlite3_step(last.get());
    if (stepped != SQLITE_ROW) {
        fail(SqlText::errorOf(m_connection->Handle()));
        return;
    }
    // Set before the NULL test: an empty table is a valid streaming pass which is already done.
    m_streaming = true;
    if (sqlite3_column_type(last.get(), 0) == SQLITE_NULL)
        return;
    m_streamLast = sqlite3_column_int64(last.get(), 0);
    // The stream asks for ids greater than this, so starting at the smallest 64-bit number lets
    // negative ids in too.
    m_streamAfter = std::numeric_limits<int64_t>::min();
    m_streamDone = false;
}

// In a streaming pass the first member of a buffered pair is the feature's id, otherwise its
// position in m_selection. If the feature with id 7 is the next to go out, m_streamAfter becomes 6
// and the following block starts at 7 again.
void LayerTable::dropAhead()
{
    // The cursor goes back to the first feature not handed out yet.
    if (m_aheadNext < m_ahead.size()) {
        if (m_streaming) {
            m_streamAfter = m_ahead[m_aheadNext].first - 1;
            m_streamDone = false;
        } else {
            m_cursor = static_cast<size_t>(m_ahead[m_aheadNext].first);
        }
    }
    m_ahead.clear();
    m_aheadNext = 0;
}

// Called before a write so that a buffered copy of the feature does not go out with its old
// content. Features already handed out are the caller's and are not searched; if the id is not
// waiting in the buffer, nothing is read again.
void LayerTable::dropAheadOf(int fid)
{
    for (size_t i = m_aheadNext; i < m_ahead.size(); ++i) {
        if (m_ahead[i].second->FID() == fid) {
            dropAhead();
            return;
        }
    }
}

void LayerTable::readStreamAhead()
{
    m_ahead.clear();
    m_aheadNext = 0;
    // readStatement() has to run first although its statement is not stepped here: it sets
    // m_readMask and m_readColumns, from which streamStatement() builds its text and rowFeature()
    // reads the cells.
    sqlite3_stmt* stream = ready() && readStatement() != nullptr ? streamStatement() : nullptr;
    if (stream == nullptr) {
        m_streamDone = true;
        return;
    }
    m_aheadMask = m_readMask;
    const ReadScope scope(m_connection->Handle(), m_begin, m_commit);
    m_readStream.rewind();
    sqlite3_bind_int64(stream, 1, m_streamAfter);
    sqlite3_bind_int64(stream, 2, m_streamLast);
    sqlite3_bind_int64(stream, 3, static_cast<sqlite3_int64>(kStreamBlock));
    size_t rows = 0;
    size_t bytes = 0;
    int stepped;
    while ((stepped = sqlite3_step(stream)) == SQLITE_ROW) {
        ++rows;
        const int64_t fid = sqlite3_column_int64(stream, static_cast<int>(m_readFidCell));
        // Moved on before the row is decoded, so a feature that cannot be read is passed and not
        // met again in the next block.
        m_streamAfter = fid;
        if (m_streamGeometryCell != kNone)
            bytes += static_cast<size_t>(sqlite3_column_bytes(stream, static_cast<int>(m_streamGeometryCell)));
        FeaturePtr feature(rowFeature(stream, static_cast<int>(fid)));
        if (feature)
            m_ahead.emplace_back(fid, std::move(feature));
        // Tested after the row has been taken, so a single geometry larger than the limit still
        // gets through and the pass moves forward.
        if (bytes >= kStreamBytes)
            break;
    }
    // Leaving the loop through the size limit leaves SQLITE_ROW behind: the block was cut short
    // and more rows may follow, so a low row count says nothing about the end.
    const bool cut = stepped == SQLITE_ROW;
    if (!cut && stepped != SQLITE_DONE)
        fail(std::string("reading the layer stopped: ") + SqlText::errorOf(m_connection->Handle()));
    m_readStream.rewind();
    // A block of 300 rows that ran to its end shows that the range is used up. A full 1024 may
    // have more behind it, so the pass goes on. A read error also ends the pass.
    if (!cut && (stepped != SQLITE_DONE || rows < kStreamBlock))
        m_streamDone = true;
    if (m_streamAfter >= m_streamLast)
        m_streamDone = true;
}

// Selects the same columns in the same order as readStatement(), which rowFeature() relies on, and
// is reused while the mask stays the same. The place of the geometry is noted so that the caller
// can add up blob sizes; it stays kNone when the geometry is ignored.
sqlite3_stmt* LayerTable::streamStatement()
{
    if (m_readStream.ready() && m_streamMask == m_readMask)
        return m_readStream.get();
    std::string sql = "SELECT ";
    m_streamGeometryCell = kNone;
    for (size_t i = 0; i < m_readColumns.size(); ++i) {
        sql += (i > 0 ? ", " : "") + q(m_columns[m_readColumns[i]].name);
        if (m_readColumns[i] == m_geometryColumn)
            m_streamGeometryCell = i;
    }
    const std::string fid = q(m_columns[m_fidColumn].name);
    sql += " FROM " + q(m_name) + " WHERE " + fid + " > ?1 AND " + fid + " <= ?2 ORDER BY " + fid + " LIMIT ?3";
    std::string error;
    if (!m_readStream.prepare(m_connection->Handle(), sql, &error)) {
        fail(error);
        m_streamMask.clear();
        return nullptr;
    }
    m_streamMask = m_readMask;
    return m_readStream.get();
}

// Fills the buffer for a pass over a list of ids, up to 256 of them at a time. It reads a range
// when the ids are dense and single rows when they are not or when the range statement cannot be
// made.
void LayerTable::readAhead()
{
    m_ahead.clear();
    m_aheadNext = 0;
    if (!ready())
        return;
    sqlite3_stmt* single = readStatement();
    if (single == nullptr) {
        // Without a statement no row can be read, so the cursor is put at the end to stop the
        // pass.
        m_cursor = m_selection.size();
        return;
    }
    m_aheadMask = m_readMask;
    const size_t end = std::min(m_selection.size(), m_cursor + kReadAhead);
    // One read transaction for the block: a statement outside one takes and
    // drops the file lock each time.
    const ReadScope scope(m_connection->Handle(), m_begin, m_commit);
    const int first = m_selection[m_cursor];
    const int last = m_selection[end - 1];
    // The range read needs ids that strictly ascend and span less than twice their number. For 10,
    // 11, 13, 14 the span is 4 and the limit 8, so one range is read, passing over row 12. For 10
    // and 500 the span of 490 is far above the limit of 4, and the rows are fetched singly.
    bool ascending = true;
    for (size_t i = m_cursor + 1; i < end && ascending; ++i)
        ascending = m_selection[i] > m_selection[i - 1];
    // Ids close together are read in one pass over their range.
    if (ascending && static_cast<int64_t>(last) - first < static_cast<int64_t>(2 * (end - m_cursor))) {
        sqlite3_stmt* range = rangeStatement();
        if (range != nullptr) {
            m_readRange.rewind();
            sqlite3_bind_int64(range, 1, first);
            sqlite3_bind_int64(range, 2, last);
            size_t at = m_cursor;
            int stepped = SQLITE_DONE;
            while (at < end && (stepped = sqlite3_step(range)) == SQLITE_ROW) {
                const int fid = static_cast<int>(sqlite3_column_int64(range, static_cast<int>(m_readFidCell)));
                // Walks selection and rows side by side, both ascending. A selected id below the
                // current row has no row any more and is skipped; a row whose id is not selected
                // matches nothing and is left out.
                while (at < end && m_selection[at] < fid)
                    ++at;
                if (at < end && m_selection[at] == fid) {
                    FeaturePtr feature(rowFeature(range, fid));
                    if (feature)
                        m_ahead.emplace_back(at, std::move(feature));
                    ++at;
                }
            }
            // As for the streamed read: the features after a broken-off
            // range are not handed out as if the layer ended there unseen.
            if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
                fail(std::string("reading the layer stopped: ") + SqlText::errorOf(m_connection->Handle()));
            m_readRange.rewind();
            // The whole block counts as dealt with, including ids that had no row or did not
            // decode.
            m_cursor = end;
            return;
        }
    }
    for (; m_cursor < end; ++m_cursor) {
        FeaturePtr feature(this->feature(m_selection[m_cursor]));
        if (feature)
            m_ahead.emplace_back(m_cursor, std::move(feature));
    }
}

// One character per column, '1' for those to read. The id is read even if its field is ignored, as
// the read loops depend on it. For columns id, name, shape with name ignored the mask is "101".
std::string LayerTable::readMask() const
{
    std::string mask;
    for (const BoundColumn& column : m_columns) {
        const Field* field = column.key >= 0 ? m_schema->GetField(static_cast<uint64_t>(column.key)) : nullptr;
        mask += column.role == ColumnLayout::Fid || (field != nullptr && !field->IsIgnored()) ? '1' : '0';
    }
    return mask;
}

// A failure to prepare is not reported here, because readAhead() can fall back to reading row by
// row. As with the stream, readStatement() must have run before.
sqlite3_stmt* LayerTable::rangeStatement()
{
    if (m_readRange.ready() && m_rangeMask == m_readMask)
        return m_readRange.get();
    std::string sql = "SELECT ";
    for (size_t i = 0; i < m_readColumns.size(); ++i)
        sql += (i > 0 ? ", " : "") + q(m_columns[m_readColumns[i]].name);
    const std::string fid = q(m_columns[m_fidColumn].name);
    sql += " FROM " + q(m_name) + " WHERE " + fid + " >= ?1 AND " + fid + " <= ?2 ORDER BY " + fid;
    std::string error;
    if (!m_readRange.prepare(m_connection->Handle(), sql, &error)) {
        m_rangeMask.clear();
        return nullptr;
    }
    m_rangeMask = m_readMask;
    return m_readRange.get();
}

// Also settles, for all three read statements, which columns are read. It is made again when the
// caller ignores other fields than last time, and m_readColumns and m_readFidCell then change with
// it.
sqlite3_stmt* LayerTable::readStatement()
{
    const std::string mask = readMask();
    if (m_read.ready() && mask == m_readMask)
        return m_read.get();
    std::vector<size_t> selected;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (mask[i] == '1')
            selected.push_back(i);
        // The position of the id within the select list, not within the table. With the mask "011"
        // and the id in column 1 the list holds columns 1 and 2 and the cell is 0. The id's mask
        // is '1', so it has just been added when this line runs.
        if (i == m_fidColumn)
            m_readFidCell = selected.size() - 1;
    }
    std::string sql = "SELECT ";
    for (size_t i = 0; i < selected.size(); ++i)
        sql += (i > 0 ? ", " : "") + q(m_columns[selected[i]].name);
    sql += " FROM " + q(m_name) + " WHERE " + q(m_columns[m_fidColumn].name) + " = ?1";
    std::string error;
    if (!m_read.prepare(m_connection->Handle(), sql, &error)) {
        fail(error);
        m_readMask.clear();
        return nullptr;
    }
    m_readMask = mask;
    m_readColumns = selected;
    return m_read.get();
}

// The caller owns the result. Null can mean that there is no such row, that its geometry does not
// decode or that the layer is not usable.
Feature* LayerTable::feature(int fid)
{
    if (!ready())
        return nullptr;
    sqlite3_stmt* stmt = readStatement();
    if (stmt == nullptr)
        return nullptr;
    m_read.rewind();
    sqlite3_bind_int64(stmt, 1, fid);
    Feature* result = sqlite3_step(stmt) == SQLITE_ROW ? rowFeature(stmt, fid) : nullptr;
    // Reset once the row has been turned into a feature: a statement left on a row keeps its read
    // transaction open.
    sqlite3_reset(stmt);
    return result;
}

// Turns the current row of any of the read statements into a feature, as long as the statement
// selects exactly m_readColumns in that order.
Feature* LayerTable::rowFeature(sqlite3_stmt* stmt, int fid)
{
    std::string badGeometry;
    Feature* result = FeatureRow::read(stmt, m_readColumns, m_columns, m_schema.get(), m_codec, &badGeometry);
    if (!badGeometry.empty()) {
        // A feature whose geometry does not read (a damaged blob, a
        // coordinate that is no finite number) is passed over by every
        // reader, not handed out as one without a shape: the log names it,
        // once per layer, and the reason stays for a caller that counts what
        // it read.
        Feature::DestroyFeature(result);
        const std::string reason
            = subject() + ": feature FID " + std::to_string(fid) + " is not read, its geometry does not decode: " + badGeometry;
        // insert().second is true the first time an id is added, so passing over the same damaged
        // feature again does not add another note.
        if (m_refusedFeatures.insert(fid).second)
            StoreCore::Notes::add(reason);
        StoreCore::LastError::set(reason);
        return nullptr;
    }
    // A ring lies in the table as a line string, and the ring marks tell which lines were rings.
    // They are turned back here, so the caller gets the type that was written. A marked feature of
    // some other geometry type is left as it is.
    if (result != nullptr && m_rings.count(fid) != 0 && result->GetGeometry() != nullptr) {
        const Geometries::Geometry* line = result->GetGeometry();
        Geometries::Geometry* ring = nullptr;
        if (line->getGeometryType() == Geometries::GeometryType_LineString)
            ring = Geometries::GeometryFactory::createLinearRing(
                static_cast<const Geometries::LineString*>(line)->getPoints());
        else if (line->getGeometryType() == Geometries::GeometryType_LineStringZ)
            ring = Geometries::GeometryFactory::createLinearRingZ(
                static_cast<const Geometries::LineStringZ*>(line)->getPoints());
        if (ring != nullptr) {
            result->SetGeometry(ring, true);
            // An update treats a dirty feature without geometry as one whose shape was taken away,
            // so restoring the ring must not count as an edit.
            result->Clean();
        }
    }
    return result;
}

void LayerTable::features(StoreCoreVectorT<int>& ids, StoreCoreVectorT<Feature*>& out)
{
    if (!ready())
        return;
    const ReadScope scope(m_connection->Handle(), m_begin, m_commit);
    // Found features are appended to what out already holds. Ids that give no feature are left
    // out, so positions in out need not match those in ids.
    out.reserve(out.size() + ids.size());
    for (int id : ids) {
        Feature* found = feature(id);
        if (found != nullptr)
            out.push_back(found);
    }
}

// ---------------------------------------------------------------- writing

std::string LayerTable::writeSql(bool insert, bool withFid,
    const std::vector<std::pair<size_t, const StoreCore::Variant*>>& values, bool withGeometry) const
{
    // The parameters are numbered in the order writeRow() binds them: id, values, geometry for an
    // insert, and values, geometry, id for an update. Changing the order here means changing it
    // there as well.
    int index = 0;
    const std::string fidName = q(m_columns[m_fidColumn].name);
    if (insert) {
        std::string names;
        std::string marks;
        auto add = [&](const std::string& name) {
            names += (names.empty() ? "" : ", ") + q(name);
            marks += (marks.empty() ? "?" : ", ?") + std::to_string(++index);
        };
        if (withFid)
            add(m_columns[m_fidColumn].name);
        for (const auto& value : values)
            add(m_columns[value.first].name);
        if (withGeometry)
            add(m_columns[m_geometryColumn].name);
        // A feature with no id, no values and no geometry still makes a row; SQL has no empty
        // column list, hence DEFAULT VALUES.
        return names.empty() ? "INSERT INTO " + q(m_name) + " DEFAULT VALUES"
                             : "INSERT INTO " + q(m_name) + " (" + names + ") VALUES (" + marks + ")";
    }
    std::string sets;
    for (const auto& value : values)
        sets += (sets.empty() ? "" : ", ") + q(m_columns[value.first].name) + " = ?" + std::to_string(++index);
    if (withGeometry)
        sets += (sets.empty() ? "" : ", ") + q(m_columns[m_geometryColumn].name) + " = ?" + std::to_string(++index);
    // Nothing to change still tells whether the feature is there.
    if (sets.empty())
        sets = fidName + " = " + fidName;
    // With the columns name and shape to write this gives, apart from the quoting, UPDATE roads
    // SET name = ?1, shape = ?2 WHERE id = ?3.
    return "UPDATE " + q(m_name) + " SET " + sets + " WHERE " + fidName + " = ?" + std::to_string(index + 1);
}

// Pairs the feature's values with the table columns they belong to and leaves the pairs in
// m_rowValues. These point into the feature, so they hold until the feature changes or the next
// call refills the list. Values without a matching column are left out.
void LayerTable::rowColumns(const Feature* feature, KeyMapping& mapping)
{
    const FeatureSchema* featureSchema = feature->GetFeatureSchema();
    // The valid flag is needed besides the pointer, since a feature without a schema has a null
    // pointer, which equals that of a mapping not filled yet.
    if (!mapping.valid || mapping.schema != featureSchema) {
        mapping.columns = FeatureRow::mapping(featureSchema, m_schema.get(), m_columns);
        mapping.schema = featureSchema;
        mapping.valid = true;
        // Field keys are small numbers: the column of every value is then
        // looked up by key in a table rather than in the map.
        mapping.byKey.clear();
        // Bounds the size of the lookup table. With the keys 1, 2 and 5 it has six slots, of which
        // 0, 3 and 4 say "no column". If a key is negative or reaches 4096, the table stays empty
        // and the map is searched instead.
        const int64_t kTableKeys = 4096;
        if (!mapping.columns.empty() && mapping.columns.begin()->first >= 0
            && mapping.columns.rbegin()->first < kTableKeys) {
            mapping.byKey.assign(static_cast<size_t>(mapping.columns.rbegin()->first) + 1, kNoColumn);
            for (const auto& column : mapping.columns)
                mapping.byKey[static_cast<size_t>(column.first)] = column.second;
        }
    }
    m_rowValues.clear();
    const std::vector<size_t>& byKey = mapping.byKey;
    if (!byKey.empty()) {
        for (const auto& entry : feature->Attributemap()) {
            const size_t key = static_cast<size_t>(static_cast<int64_t>(entry.first));
            if (entry.first >= 0 && key < byKey.size() && byKey[key] != kNoColumn)
                m_rowValues.emplace_back(byKey[key], &entry.second);
        }
        return;
    }
    for (const auto& entry : feature->Attributemap()) {
        auto found = mapping.columns.find(entry.first);
        if (found != mapping.columns.end())
            m_rowValues.emplace_back(found->second, &entry.second);
    }
}

// Writes one row and returns its id in written. It touches neither ring marks nor index, which are
// writeOne()'s part.
bool LayerTable::writeRow(Feature* feature, bool insert, int fid, int& written, KeyMapping& mapping)
{
    sqlite3* db = m_connection->Handle();
    const FeatureSchema* featureSchema = feature->GetFeatureSchema();
    // Texts are decoded by the encoding of the feature's own schema, as a feature may come from a
    // layer with another one.
    const TextCodec codec(featureSchema != nullptr ? featureSchema->GetStringEncoding() : m_codec.encoding());
    rowColumns(feature, mapping);
    const std::vector<std::pair<size_t, const StoreCore::Variant*>>& values = m_rowValues;
    const Geometries::Geometry* geometry = feature->GetGeometry();
    // An insert without a shape leaves the column out. An update with none writes NULL if the
    // feature is dirty, which clears the stored shape, and otherwise leaves the shape as it is.
    // writeOne() repeats this condition to know whether index and marks need work.
    const bool writeGeometry = m_geometryColumn != kNone && (geometry != nullptr || (!insert && feature->IsDirty()));

    // The statement depends only on which columns are written: features of
    // one layout reuse it without building its text again.
    std::vector<int64_t>& signature = m_rowSignature;
    // Three flags, then the columns: an insert without id but with geometry that writes columns 1
    // and 3 gives 1, 0, 1, 1, 3. Whatever changes the statement's text has to show here, or a
    // statement made for other columns would be reused.
    signature.assign({insert ? 1 : 0, insert && fid >= 0 ? 1 : 0, writeGeometry ? 1 : 0});
    for (const auto& value : values)
        signature.push_back(static_cast<int64_t>(value.first));
    std::string error;
    if (!m_write.ready() || signature != m_writeSignature) {
        // Cleared first, so that a failed prepare does not leave a signature behind that describes
        // no statement.
        m_writeSignature.clear();
        if (!m_write.prepare(db, writeSql(insert, insert && fid >= 0, values, writeGeometry), &error))
            return fail(error);
        m_writeSignature = signature;
    }
    // Every parameter of the statement is bound below, row after row. The
    // texts and the blob are lent to the statement: the feature and the
    // blob buffer stay unchanged until it has run.
    m_write.reset();
    sqlite3_stmt* stmt = m_write.get();
    int position = 0;
    if (insert && fid >= 0)
        sqlite3_bind_int64(stmt, ++position, fid);
    for (const auto& value : values) {
        if (!ValueCodec::bind(stmt, ++position, *value.second, codec, error, true))
            return fail(error);
    }
    if (m_blobs.empty())
        m_blobs.resize(1);
    if (writeGeometry && !ValueCodec::bindGeometry(stmt, ++position, geometry, error, m_srsId, &m_blobs[0]))
        return fail(error);
    if (!insert)
        sqlite3_bind_int64(stmt, ++position, fid);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        return fail(SqlText::errorOf(db));
    if (insert) {
        // Without an id from the caller SQLite assigns the row id, which has to be asked for
        // before another insert runs on this handle.
        written = fid >= 0 ? fid : static_cast<int>(sqlite3_last_insert_rowid(db));
    } else {
        // An UPDATE that matches no row succeeds in SQL; the change count is what reveals a
        // missing feature. Matched rows count even if their values stay the same.
        if (sqlite3_changes(db) == 0)
            return fail("no feature " + std::to_string(fid));
        written = fid;
    }
    return true;
}

bool LayerTable::ringLayer() const
{
    return m_schema->GetGeomType() == Geometries::GeometryType_LinearRing
        || m_schema->GetGeomType() == Geometries::GeometryType_LinearRingZ;
}

namespace {

// Whether the geometry is a ring, which a layer of another type records in
// the ring table.
bool isRingGeometry(const Geometries::Geometry* geometry)
{
    return geometry != nullptr
        && (geometry->getGeometryType() == Geometries::GeometryType_LinearRing
            || geometry->getGeometryType() == Geometries::GeometryType_LinearRingZ);
}

} // namespace

// Keeps the ring table and its copy in memory, m_rings, in step with what was written. A layer
// whose own type is ring needs no marks. Passing null removes the mark, which is how remove() uses
// it.
bool LayerTable::markRing(int fid, const Geometries::Geometry* geometry)
{
    const bool ring = isRingGeometry(geometry) && !ringLayer();
    // Nothing to do when the mark already is as it should be, the usual case. If a marked ring is
    // updated to a polygon, ring is false while the id is in the set, and the mark is taken away.
    if (ring == (m_rings.count(fid) != 0))
        return true;
    sqlite3* db = m_connection->Handle();
    std::string error;
    // A layer of rings records one row per feature: once the catalogue call
    // has made the table, later rows go through one kept statement instead
    // of a table lookup and a fresh statement each.
    bool recorded = false;
    if (ring && m_ringInsert.ready()) {
        m_ringInsert.rewind();
        sqlite3_bind_text(m_ringInsert.get(), 1, m_name.c_str(), static_cast<int>(m_name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_ringInsert.get(), 2, fid);
        recorded = sqlite3_step(m_ringInsert.get()) == SQLITE_DONE;
        sqlite3_reset(m_ringInsert.get());
        // A kept statement that failed is given up, and the catalogue call below gets its turn at
        // the same mark.
        if (!recorded)
            m_ringInsert.finalize();
    }
    if (!recorded) {
        if (!GeoPackageCatalog::markRing(db, m_name, fid, ring, error))
            return fail("the ring cannot be recorded: " + error);
        if (ring && !m_ringInsert.ready())
            m_ringInsert.prepare(db, GeoPackageCatalog::ringInsertSql());
    }
    // The copy changes after the table has, so a failed write leaves both as they were.
    if (ring)
        m_rings.insert(fid);
    else
        m_rings.erase(fid);
    return true;
}

// A shortcut that may give up at any point: an id it does not mark stays out of m_rings, and
// markRing() then records it singly. It needs the kept insert statement to be there, since that
// shows that the ring table exists.
void LayerTable::markRunRings(Feature* const* features, size_t count, int64_t first)
{
    if (!m_ringInsert.ready() || ringLayer())
        return;
    std::vector<int>& rings = m_runRings;
    rings.clear();
    for (size_t i = 0; i < count; ++i) {
        const int fid = static_cast<int>(first + static_cast<int64_t>(i));
        if (isRingGeometry(features[i]->GetGeometry()) && m_rings.count(fid) == 0)
            rings.push_back(fid);
    }
    // A single mark goes through the kept statement.
    if (rings.size() < 2)
        return;
    sqlite3* db = m_connection->Handle();
    // One statement is kept for each number of rings, as the number decides how many parameters
    // the text has. Runs of 32 features make for sizes from 2 to 32.
    PreparedSql& stmt = m_ringRuns[rings.size()];
    if (!stmt.ready() && !stmt.prepare(db, GeoPackageCatalog::ringInsertSql(rings.size())))
        return;
    stmt.reset();
    sqlite3_bind_text(stmt.get(), 1, m_name.c_str(), static_cast<int>(m_name.size()), SQLITE_STATIC);
    // Parameter 1 is the layer name, so the ids begin at parameter 2.
    for (size_t i = 0; i < rings.size(); ++i)
        sqlite3_bind_int(stmt.get(), static_cast<int>(i + 2), rings[i]);
    // A failed statement leaves none of its marks behind.
    const int rc = sqlite3_step(stmt.get());
    sqlite3_reset(stmt.get());
    if (rc != SQLITE_DONE) {
        stmt.finalize();
        return;
    }
    m_rings.insert(rings.begin(), rings.end());
}

// Brings index and extent up to date after a shape was stored. A missing geometry gives an invalid
// envelope, which is recorded for the index but does not touch the extent. The extent grows here
// and does not shrink; extent(true) measures it again.
void LayerTable::afterGeometryWrite(int fid, const Geometries::Geometry* geometry, bool fresh)
{
    const Geometries::Envelope envelope = geometry != nullptr ? geometry->getEnvelope() : Geometries::Envelope();
    std::string error;
    if (!m_index.record(fid, envelope, fresh, error))
        fail(error);
    if (envelope.isValid()) {
        m_extent.expandToInclude(envelope);
        m_extentChanged = true;
    }
}

// The shared way of a single insert or update. The refusals stand before BeginWrite(), so a
// feature turned down there opens no write transaction, and beforeWrite() must have prepared the
// index before the row changes.
bool LayerTable::writeOne(Feature* feature, bool insert, int& fid, KeyMapping& mapping)
{
    fid = -1;
    succeed();
    if (feature == nullptr)
        return fail("no feature");
    if (!ready())
        return false;
    sqlite3* db = m_connection->Handle();
    if (sqlite3_db_readonly(db, "main") == 1)
        return fail("the database is open for reading only");
    if (!insert && feature->FID() < 0)
        return fail("a feature without id cannot be updated");
    if (m_earlierLayout)
        return fail(GeoPackageCatalog::earlierLayoutReason(m_connection->DatabasePath()));
    // A feature read ahead may be the one written: what comes next is then
    // read again.
    if (!insert || feature->FID() >= 0)
        dropAheadOf(feature->FID());
    m_connection->BeginWrite();
    std::string error;
    if (!m_index.beforeWrite(error))
        return fail("the spatial index cannot be held back: " + error);
    int written = -1;
    if (!writeRow(feature, insert, insert ? (feature->FID() >= 0 ? feature->FID() : -1) : feature->FID(), written,
            mapping))
        return false;
    const bool geometryWritten
        = m_geometryColumn != kNone && (feature->GetGeometry() != nullptr || (!insert && feature->IsDirty()));
    if (geometryWritten) {
        if (!markRing(written, feature->GetGeometry()))
            return false;
        afterGeometryWrite(written, feature->GetGeometry(), insert);
    }
    if (insert) {
        feature->SetFID(written);
        if (m_count >= 0)
            ++m_count;
    }
    fid = written;
    // afterGeometryWrite() returns nothing, so an index failure shows up in m_failed. The row is
    // written and the feature has its id in that case, yet the call reports failure.
    return !m_failed;
}

// Puts the context in front of the reason for LastError, while m_lastError keeps the bare reason,
// which the bulk insert passes on.
int LayerTable::insertOne(Feature* feature, KeyMapping& mapping)
{
    int fid = -1;
    if (!writeOne(feature, true, fid, mapping)) {
        StoreCore::LastError::set(subject(), "a feature was refused: " + m_lastError);
        return -1;
    }
    return fid;
}

bool LayerTable::updateOne(Feature* feature, KeyMapping& mapping)
{
    int fid = -1;
    if (!writeOne(feature, false, fid, mapping)) {
        StoreCore::LastError::set(subject(), "a feature update was refused: " + m_lastError);
        return false;
    }
    return true;
}

int LayerTable::insert(Feature* feature)
{
    KeyMapping mapping;
    return insertOne(feature, mapping);
}

bool LayerTable::update(Feature* feature)
{
    KeyMapping mapping;
    return updateOne(feature, mapping);
}

// Writes count features with a single INSERT. False means that none of them is in the table and
// the caller should write them one by one; true means that all rows are in, and ok then tells
// whether marks and index followed. Expects at least one feature.
bool LayerTable::insertRun(Feature* const* features, size_t count, KeyMapping& mapping, bool& ok)
{
    ok = true;
    succeed();
    if (!ready() || m_earlierLayout || m_fidColumn == kNone)
        return false;
    sqlite3* db = m_connection->Handle();
    if (sqlite3_db_readonly(db, "main") == 1)
        return false;
    const FeatureSchema* featureSchema = features[0]->GetFeatureSchema();
    // Rows with ids of their own are refused because the ids are worked out afterwards from the
    // last one. The common schema lets one codec and one mapping serve the whole run.
    for (size_t i = 0; i < count; ++i) {
        if (features[i] == nullptr || features[i]->FID() >= 0 || features[i]->GetFeatureSchema() != featureSchema)
            return false;
    }
    const TextCodec codec(featureSchema != nullptr ? featureSchema->GetStringEncoding() : m_codec.encoding());

    // Every row writes the same columns: those of the first.
    const std::vector<std::pair<size_t, const StoreCore::Variant*>>& values = m_rowValues;
    const bool writeGeometry = m_geometryColumn != kNone && features[0]->GetGeometry() != nullptr;
    rowColumns(features[0], mapping);
    std::vector<int64_t>& signature = m_rowSignature;
    signature.assign({static_cast<int64_t>(count), writeGeometry ? 1 : 0});
    for (const auto& value : values)
        signature.push_back(static_cast<int64_t>(value.first));
    // A statement holds no more parameters than the library was built for.
    const size_t columns = values.size() + (writeGeometry ? 1 : 0);
    if (columns == 0 || columns * count > static_cast<size_t>(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1)))
        return false;
    m_connection->BeginWrite();
    std::string error;
    if (!m_index.beforeWrite(error))
        return false;
    if (!m_runWrite.ready() || signature != m_runSignature) {
        m_runSignature.clear();
        std::string sql = writeSql(true, false, values, writeGeometry);
        // writeSql() supplies the first row. With two columns row 1 adds (?3, ?4), as 1 * 2 + 0 +
        // 1 is 3, and row 2 adds (?5, ?6).
        for (size_t row = 1; row < count; ++row) {
            for (size_t c = 0; c < columns; ++c)
                sql += (c == 0 ? ", (?" : ", ?") + std::to_string(row * columns + c + 1);
            sql += ")";
        }
        if (!m_runWrite.prepare(db, sql))
            return false;
        m_runSignature = signature;
    }
    m_runWrite.reset();
    sqlite3_stmt* stmt = m_runWrite.get();
    // The features' texts and the rows' blobs are lent to the statement
    // until it has run.
    if (m_blobs.size() < count)
        m_blobs.resize(count);
    int position = 0;
    for (size_t i = 0; i < count; ++i) {
        // Refills m_rowValues, which values refers to, so the checks below compare this feature
        // with the columns noted from the first.
        rowColumns(features[i], mapping);
        if (values.size() + (writeGeometry ? 1 : 0) != columns)
            return false;
        for (size_t c = 0; c < values.size(); ++c) {
            // The signature starts with the row count and the geometry flag, so column c stands at
            // c + 2. A feature that sets other columns, even as many, ends the attempt before
            // anything is written.
            if (static_cast<int64_t>(values[c].first) != signature[c + 2]
                || !ValueCodec::bind(stmt, ++position, *values[c].second, codec, error, true))
                return false;
        }
        const Geometries::Geometry* geometry = features[i]->GetGeometry();
        if ((geometry != nullptr) != writeGeometry
            || (writeGeometry && !ValueCodec::bindGeometry(stmt, ++position, geometry, error, m_srsId, &m_blobs[i])))
            return false;
    }
    // A failed statement leaves nothing of its rows behind.
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        return false;
    // New rows without ids of their own take consecutive ids after the
    // greatest one, the last of them the last inserted.
    const int64_t last = sqlite3_last_insert_rowid(db);
    // With a last id of 40 and 32 rows the first is 40 - 32 + 1 = 9, and feature i has the id 9 +
    // i.
    const int64_t first = last - static_cast<int64_t>(count) + 1;
    // Comes before the loop, so that markRing() finds the marks already set and has nothing left
    // to write for them.
    if (writeGeometry)
        markRunRings(features, count, first);
    std::string runError;
    for (size_t i = 0; i < count; ++i) {
        Feature* feature = features[i];
        const int written = static_cast<int>(first + static_cast<int64_t>(i));
        // The rows are in: a ring mark or an index entry that cannot be
        // kept fails the call, as it fails a feature written alone.
        std::string reason;
        if (writeGeometry && !markRing(written, feature->GetGeometry())) {
            reason = m_lastError;
        } else {
            if (writeGeometry)
                afterGeometryWrite(written, feature->GetGeometry(), true);
            if (m_failed)
                reason = m_lastError;
            feature->SetFID(written);
            if (m_count >= 0)
                ++m_count;
        }
        if (!reason.empty() && ok) {
            ok = false;
            StoreCore::LastError::set(subject(), "a feature was refused: " + reason);
            runError = reason;
        }
        // Clears the failure of this row so that the next one is judged by itself. The first
        // reason is kept in runError and set again after the loop.
        succeed();
    }
    if (!ok)
        fail(runError);
    return true;
}

// Tries all features even if some are refused, and reports the first reason. 70 features go in as
// two runs of 32 and 6 single inserts. One key mapping serves the whole call and is rebuilt when a
// feature brings another schema.
bool LayerTable::insert(StoreCoreVectorT<Feature*>& features)
{
    KeyMapping mapping;
    std::string firstError;
    // The index entries of the whole call go in together at its end.
    m_index.beginBatch();
    // Runs of kRunRows features go in through one statement each, the rest
    // (and a run that does not go in whole) one by one.
    const size_t kRunRows = 32;
    size_t at = 0;
    while (at < features.size()) {
        bool ok = true;
        if (features.size() - at >= kRunRows && insertRun(&features[at], kRunRows, mapping, ok)) {
            if (!ok && firstError.empty())
                firstError = m_lastError;
            at += kRunRows;
            continue;
        }
        // Goes no further than this block one by one, so the run after a refused one is tried as a
        // single statement again.
        const size_t end = std::min(features.size(), at + kRunRows);
        for (; at < end; ++at) {
            if (insertOne(features[at], mapping) < 0 && firstError.empty())
                firstError = m_lastError;
        }
    }
    std::string error;
    // The batch may be ended only on the handle it belongs to. If the table was not bound, or the
    // connection was closed or reopened and not taken up, the batch is dropped instead.
    const bool open = m_connection != nullptr && m_connection->Handle() != nullptr
        && m_connection->OpenSerial() == m_openSerial;
    if (!open) {
        m_index.cancelBatch();
    } else if (!m_index.endBatch(error)) {
        if (firstError.empty())
            firstError = error;
    }
    if (!firstError.empty())
        return fail(firstError);
    succeed();
    return true;
}

// Goes on after a refused feature and returns the first reason, so false does not mean that
// nothing was updated.
bool LayerTable::update(StoreCoreVectorT<Feature*>& features)
{
    KeyMapping mapping;
    std::string firstError;
    for (Feature* feature : features) {
        if (!updateOne(feature, mapping) && firstError.empty())
            firstError = m_lastError;
    }
    if (!firstError.empty())
        return fail(firstError);
    return true;
}

// Deletes the row first and the ring mark and index entry after it, so an id that is not in the
// table fails before either is touched. The extent is left as it is.
bool LayerTable::remove(int fid)
{
    succeed();
    if (!ready())
        return false;
    sqlite3* db = m_connection->Handle();
    if (sqlite3_db_readonly(db, "main") == 1)
        return fail("the database is open for reading only");
    if (m_earlierLayout)
        return fail(GeoPackageCatalog::earlierLayoutReason(m_connection->DatabasePath()));
    std::string error;
    dropAheadOf(fid);
    // Before the statement is made: its triggers are allowed only inside
    // the write transaction.
    m_connection->BeginWrite();
    if (!m_delete.ready()
        && !m_delete.prepare(
            db, "DELETE FROM " + q(m_name) + " WHERE " + q(m_columns[m_fidColumn].name) + " = ?1", &error))
        return fail(error);
    if (!m_index.beforeWrite(error))
        return fail("the spatial index cannot be held back: " + error);
    m_delete.rewind();
    sqlite3_bind_int64(m_delete.get(), 1, fid);
    const int rc = sqlite3_step(m_delete.get());
    sqlite3_reset(m_delete.get());
    if (rc != SQLITE_DONE)
        return fail(SqlText::errorOf(db));
    if (sqlite3_changes(db) == 0)
        return fail("no feature " + std::to_string(fid));
    if (m_count >= 0)
        --m_count;
    if (!markRing(fid, nullptr))
        return false;
    if (!m_index.erase(fid, error))
        return fail(error);
    return true;
}

bool LayerTable::remove(StoreCoreVectorT<int>& ids)
{
    std::string firstError;
    for (int id : ids) {
        if (!remove(id) && firstError.empty())
            firstError = m_lastError;
    }
    if (!firstError.empty())
        return fail(firstError);
    return true;
}

// Without filters the table is emptied with one statement, and ring marks and index are cleared as
// a whole. With filters the chosen ids are removed one by one. False without an error means that
// there was nothing to remove.
bool LayerTable::removeSelection()
{
    if (trimmed(m_attributeFilter.c_str()).empty() && m_spatialFilter == nullptr) {
        succeed();
        if (!ready())
            return false;
        sqlite3* db = m_connection->Handle();
        if (m_earlierLayout)
            return fail(GeoPackageCatalog::earlierLayoutReason(m_connection->DatabasePath()));
        std::string error;
        dropAhead();
        m_connection->BeginWrite();
        if (!m_index.beforeWrite(error) || !LayerMeta::exec(db, "DELETE FROM " + q(m_name), &error))
            return fail(error);
        // Read directly after the DELETE, as later statements on the handle replace the number.
        const int removed = sqlite3_changes(db);
        m_count = 0;
        if (!m_rings.empty() && !GeoPackageCatalog::forgetRings(db, m_name, error))
            return fail(error);
        m_rings.clear();
        if (!m_index.clear(error))
            return fail(error);
        return removed > 0;
    }
    StoreCoreVectorT<int> ids = selection();
    if (ids.empty())
        return false;
    return remove(ids);
}

// ---------------------------------------------------------------- spatial side

bool LayerTable::saveExtent()
{
    // Having nothing to save counts as success, and so does a database that cannot take the
    // extent. Callers can therefore call this freely.
    if (!m_extentChanged || !(m_hasMeta || m_geoPackage) || m_connection == nullptr
        || m_connection->Handle() == nullptr)
        return true;
    sqlite3* db = m_connection->Handle();
    if (sqlite3_db_readonly(db, "main") == 1 || m_earlierLayout)
        return true;
    m_connection->BeginWrite();
    if ((m_hasMeta && !LayerMeta::writeExtent(db, m_name, m_extent))
        || (m_geoPackage && !GeoPackageCatalog::writeExtent(db, m_name, m_extent)))
        return fail(std::string("the extent cannot be saved: ") + SqlText::errorOf(db));
    // Cleared after both writes have succeeded. After a failure the flag stays set, and
    // resetReading() or the destructor tries again.
    m_extentChanged = false;
    return true;
}

// Returns the extent kept in memory unless a refresh is asked for, which reads the envelope of
// each stored geometry. Rows without a valid envelope do not count, and a table with none of them
// ends with an invalid extent.
Geometries::Envelope LayerTable::extent(bool refresh)
{
    if (!refresh || !ready() || m_geometryColumn == kNone)
        return m_extent;
    PreparedSql scan;
    std::string error;
    if (!scan.prepare(m_connection->Handle(),
            "SELECT " + q(m_columns[m_geometryColumn].name) + " FROM " + q(m_name), &error)) {
        fail(error);
        return m_extent;
    }
    Geometries::Envelope extent;
    while (sqlite3_step(scan.get()) == SQLITE_ROW) {
        const Geometries::Envelope envelope = SpatialIndex::blobEnvelope(scan.get(), 0);
        if (envelope.isValid())
            extent.expandToInclude(envelope);
    }
    m_extent = extent;
    m_extentChanged = true;
    saveExtent();
    return m_extent;
}

// Replaces the extent without comparing it with the stored shapes. Later writes widen it from
// there.
void LayerTable::setExtent(const Geometries::Envelope& extent)
{
    m_extent = extent;
    m_extentChanged = true;
    saveExtent();
}

// With build false this merely tells whether an index exists. Otherwise the index is made anew
// from the table and, for a layer with a metadata row, recorded there as enabled.
bool LayerTable::createSpatialIndex(bool build)
{
    succeed();
    if (!ready())
        return false;
    if (m_geometryColumn == kNone)
        return fail("the table has no geometry column");
    if (!build)
        return m_index.exists();
    if (m_earlierLayout)
        return fail(GeoPackageCatalog::earlierLayoutReason(m_connection->DatabasePath()));
    m_connection->BeginWrite();
    std::string error;
    if (!m_index.rebuild(error))
        return fail(error);
    if (m_hasMeta && !LayerMeta::writeIndexEnabled(m_connection->Handle(), m_name, true))
        return fail(std::string("the index cannot be recorded: ") + SqlText::errorOf(m_connection->Handle()));
    return true;
}

void LayerTable::setUpdatingIndex(bool update)
{
    std::string error;
    // Without a usable connection there is nothing to write entries to, so the index is just told
    // the new state.
    if (update && !ready()) {
        m_index.setUpdating(true, error);
        return;
    }
    // Asked before the switch, because setUpdating() writes the waiting entries; they need the
    // write transaction, and afterwards the answer would be lost.
    const bool pending = update && m_index.hasPending();
    if (pending)
        m_connection->BeginWrite();
    // SetUpdateSpatialIndex returns nothing: a failed save of the pending
    // index entries is recorded in WriteFailures as well.
    if (!m_index.setUpdating(update, error)) {
        fail("the spatial index cannot be saved: " + error);
        StoreCore::WriteFailures::count();
        return;
    }
    if (pending)
        flushAhead();
}

// A layer written in bulk ends by switching index updates back on. In a new
// database that the commit syncs before it moves it in, the pages SQLite
// has written so far then start for the disk on a thread of their own, so
// that the commit's sync finds fewer left to wait for.
void LayerTable::flushAhead()
{
    sqlite3* db = m_connection != nullptr ? m_connection->Handle() : nullptr;
    // SQLite gives an empty name for in-memory and temporary databases, which have no file to
    // flush.
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    if (file == nullptr || *file == '\0' || !StoreCore::FileSync::isSyncedAtCommit(file))
        return;
    const int descriptor = ::open(file, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    StoreCore::FileSync::startFlush(descriptor);
    ::close(descriptor);
}

// ---------------------------------------------------------------- extras

bool LayerTable::createColumnIndex(const char* column)
{
    succeed();
    if (!ready())
        return false;
    std::string utf8;
    if (column == nullptr || !m_codec.toUtf8(column, utf8))
        return fail("no column named");
    const auto found = std::find_if(m_columns.begin(), m_columns.end(),
        [&](const BoundColumn& bound) { return SqlText::equalNoCase(bound.name, utf8); });
    if (found == m_columns.end())
        return fail("no column " + utf8);
    std::string error;
    if (!LayerMeta::exec(m_connection->Handle(),
            "CREATE INDEX IF NOT EXISTS " + q("IDX_" + m_name + "_" + found->name) + " ON " + q(m_name) + " ("
                + q(found->name) + ")",
            &error))
        return fail(error);
    return true;
}

// Adds the column, records the field in the GeoPackage if there is one, and binds again, because
// field keys, schema and prepared statements all follow from the column list. A pass under way
// starts over.
bool LayerTable::addField(const Field* field)
{
    succeed();
    if (field == nullptr)
        return fail("no field");
    if (!ready())
        return false;
    std::string name;
    if (!m_codec.toUtf8(field->Name(), name) || name.empty())
        return fail("a field needs a name");
    // Compared without regard to case, as SQLite does: a new field "Name" clashes with an existing
    // column "name".
    for (const BoundColumn& column : m_columns) {
        if (SqlText::equalNoCase(column.name, name))
            return fail("a column " + name + " exists");
    }
    if (m_earlierLayout)
        return fail(GeoPackageCatalog::earlierLayoutReason(m_connection->DatabasePath()));
    std::string error;
    m_connection->BeginWrite();
    sqlite3* db = m_connection->Handle();
    const bool geoPackage = GeoPackageCatalog::exists(db);
    const std::string declared = geoPackage ? GeoPackageCatalog::columnType(*field) : ColumnType::declare(*field);
    // A GeoPackage another program wrote has no table of declared fields yet.
    if (!LayerMeta::exec(db, "ALTER TABLE " + q(m_name) + " ADD COLUMN " + q(name) + " " + declared, &error)
        || (geoPackage
            && (!GeoPackageCatalog::ensure(db, m_connection->DatabasePath(), error)
                || !GeoPackageCatalog::writeField(db, m_name, name, *field, error))))
        return fail(error);
    std::unique_ptr<SpatialFilter> filter(m_spatialFilter.release());
    const bool bound = bind(m_connection);
    m_spatialFilter.reset(filter.release());
    return bound;
}

// Finds attribute columns alone, which keeps the id and the geometry from being dropped or
// altered. The pointer leads into m_columns and is good until the next bind() replaces the list.
// utf8 receives the name as the caller spelled it.
const BoundColumn* LayerTable::attributeColumn(const char* name, std::string& utf8)
{
    if (name == nullptr || !m_codec.toUtf8(name, utf8) || utf8.empty())
        return nullptr;
    for (const BoundColumn& column : m_columns) {
        if (column.role == ColumnLayout::Attribute && SqlText::equalNoCase(column.name, utf8))
            return &column;
    }
    return nullptr;
}

// Runs a change of several statements so that it takes effect as a whole or not at all, then binds
// again. BeginWrite() comes first so that the savepoint nests in the write transaction; on its
// own, releasing it would commit.
bool LayerTable::changeColumns(const std::function<bool(sqlite3* db, bool geoPackage, std::string& error)>& change)
{
    if (m_earlierLayout)
        return fail(GeoPackageCatalog::earlierLayoutReason(m_connection->DatabasePath()));
    std::string error;
    m_connection->BeginWrite();
    sqlite3* db = m_connection->Handle();
    const bool geoPackage = GeoPackageCatalog::exists(db);
    if (!LayerMeta::exec(db, "SAVEPOINT vel_columns", &error))
        return fail(error);
    if (!change(db, geoPackage, error)) {
        // ROLLBACK TO undoes the work but leaves the savepoint open, so it needs a RELEASE as
        // well. The error text in error is kept, as neither call is given it.
        LayerMeta::exec(db, "ROLLBACK TO vel_columns");
        LayerMeta::exec(db, "RELEASE vel_columns");
        return fail(error);
    }
    if (!LayerMeta::exec(db, "RELEASE vel_columns", &error))
        return fail(error);
    std::unique_ptr<SpatialFilter> filter(m_spatialFilter.release());
    const bool bound = bind(m_connection);
    m_spatialFilter.reset(filter.release());
    return bound;
}

bool LayerTable::deleteField(const char* name)
{
    succeed();
    if (!ready())
        return false;
    std::string column;
    if (attributeColumn(name, column) == nullptr)
        return fail(std::string("has no field ") + (name != nullptr ? name : ""));
    // SQLite refuses to drop some columns, for instance an indexed one. The savepoint then keeps
    // the field record and the column together.
    return changeColumns([&](sqlite3* db, bool geoPackage, std::string& error) {
        return LayerMeta::exec(db, "ALTER TABLE " + q(m_name) + " DROP COLUMN " + q(column), &error)
            && (!geoPackage || GeoPackageCatalog::forgetField(db, m_name, column, error));
    });
}

bool LayerTable::alterField(const char* name, const Field& field)
{
    succeed();
    if (!ready())
        return false;
    std::string column;
    const BoundColumn* bound = attributeColumn(name, column);
    if (bound == nullptr)
        return fail(std::string("has no field ") + (name != nullptr ? name : ""));
    std::string target;
    if (!m_codec.toUtf8(field.Name(), target) || target.empty())
        return fail("a field needs a name");
    // The column's own entry is skipped, so a field can keep its name or change just the letter
    // case.
    for (const BoundColumn& other : m_columns) {
        if (&other != bound && SqlText::equalNoCase(other.name, target))
            return fail("a column " + target + " exists");
    }
    const StoreCore::DataType oldType = bound->type;
    const int oldLength = bound->length;
    const int oldPrecision = bound->precision;
    return changeColumns([&](sqlite3* db, bool geoPackage, std::string& error) {
        const std::string declared = geoPackage ? GeoPackageCatalog::columnType(field) : ColumnType::declare(field);
        // A field with the same type, length and precision needs a rename at most. Changing a
        // length from 50 to 80 takes the longer way below, since the declared type contains it.
        const bool sameForm = field.Datatype() == oldType && field.Length() == oldLength
            && field.Precision() == oldPrecision;
        if (sameForm) {
            // Compared exactly and not by equalNoCase(), so that "name" to "Name" is carried out
            // as a rename.
            if (column != target
                && !LayerMeta::exec(db, "ALTER TABLE " + q(m_name) + " RENAME COLUMN " + q(column) + " TO " + q(target),
                    &error))
                return false;
        } else {
            // SQLite cannot change a column's declared type: the values move
            // into a new column, which then takes the name.
            const std::string staged = "vel_redefined_" + target;
            if (!LayerMeta::exec(db, "ALTER TABLE " + q(m_name) + " ADD COLUMN " + q(staged) + " " + declared, &error)
                || !LayerMeta::exec(db, "UPDATE " + q(m_name) + " SET " + q(staged) + " = " + q(column), &error)
                || !LayerMeta::exec(db, "ALTER TABLE " + q(m_name) + " DROP COLUMN " + q(column), &error)
                || !LayerMeta::exec(db, "ALTER TABLE " + q(m_name) + " RENAME COLUMN " + q(staged) + " TO " + q(target),
                    &error))
                return false;
        }
        // The old record is removed before the new one is written. When the field keeps its name
        // both concern the same entry, and the opposite order would delete what was just stored.
        return !geoPackage
            || (GeoPackageCatalog::ensure(db, m_connection->DatabasePath(), error)
                && GeoPackageCatalog::forgetField(db, m_name, column, error)
                && GeoPackageCatalog::writeField(db, m_name, target, field, error));
    });
}

} // namespace DbStore
} // namespace Vel
