#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include "ProviderText.h"
#include "ShapeFileHooks.h"
#include "ShapeAttributeCache.h"
#include "ShapeFileSet.h"
#include "ShapeRecordFlags.h"
#include "ShapeRecordReader.h"
#include "ShapeRecordWriter.h"
#include "ShapeTableColumn.h"
#include "ShapeTextCodec.h"
#include "ShpAttributeFilter.h"
#include "ShpLayerCreator.h"
#include "ShpSpatialIndex.h"

#include <IO/StringConvert.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/WriteFailures.h>
#include <StoreCore/Field.h>
#include <StoreCore/SpatialLayerMeta.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace Vel {
namespace StoreCore {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

// The widest "N" column without decimals whose values all fit a 32-bit
// integer; a column of width 10 holds up to 9,999,999,999 and is read as a
// 64-bit integer.
constexpr int INT32_COLUMN_WIDTH = 9;
constexpr int INT64_COLUMN_WIDTH = 10;

const ShpSpatialIndex::Rect NO_RECT{false, {0.0, 0.0, 0.0, 0.0}};

ShpSpatialIndex::Rect rectOfEnvelope(const Envelope& envelope)
{
    if (!envelope.isValid())
        return NO_RECT;
    return ShpSpatialIndex::Rect{
        true, {envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY()}};
}

// A geometry without vertices is written as a null shape and not indexed.
ShpSpatialIndex::Rect rectOfGeometry(const Geometry* geometry)
{
    return geometry ? rectOfEnvelope(geometry->getEnvelope()) : NO_RECT;
}

Geometries::GeometryType geometryTypeOfShapes(int shapeType)
{
    switch (shapeType) {
    case SHPT_POINT:
    case SHPT_MULTIPOINT:
    case SHPT_POINTZ:
    case SHPT_MULTIPOINTZ:
    case SHPT_POINTM:
    case SHPT_MULTIPOINTM:
        return Geometries::GeometryType_Point;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return Geometries::GeometryType_LineString;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
        return Geometries::GeometryType_Polygon;
    default:
        return Geometries::GeometryType_Unknow;
    }
}

void reportWriteFailure(const Connection* connection, const std::string& error)
{
    const char* path = connection != nullptr ? connection->GetConnectionString() : nullptr;
    LastError::set(std::string("shapefile ") + (path != nullptr ? path : ""),
                   "a feature was refused" + (error.empty() ? std::string() : ": " + error));
}

std::string layerSubject(const Connection* connection)
{
    const char* path = connection != nullptr ? connection->GetConnectionString() : nullptr;
    return std::string("shapefile ") + (path != nullptr ? path : "");
}

}  // namespace

ShpDataStore::ShpDataStore()
    : m_connection(nullptr),
      m_refType(SpatialReferenceType_Wkt),
      m_readCursor(0),
      m_featureCount(0),
      m_modified(false),
      m_attributesModified(false),
      m_selectionStale(true),
      m_updateIndex(true),
      m_codec(std::make_unique<ShapeTextCodec>())
{
}

ShpDataStore::~ShpDataStore()
{
    // Single edits leave the index file to the next save; closing is one.
    // The ".shp" is written out first, so that the index records the state
    // it will be left in (a store is released before its connection); the
    // files themselves are closed with the connection, which records any
    // write of theirs that failed.
    if (ShpSpatialIndex* index = boundIndex()) {
        if (m_modified && index->SaveIsOwed())
            SyncToDisk();
        index->SaveOwed();
    }
    recordWriteFailure("cannot be saved");
}

void ShpDataStore::SchemaDeleter::operator()(FeatureSchema* schema) const
{
    FeatureSchema::DestroyFeatureSchema(schema);
}

void* ShpDataStore::shpHandle() const
{
    const ShpConnection* connection = dynamic_cast<const ShpConnection*>(m_connection);
    return connection ? connection->GetSHPInfo() : nullptr;
}

void* ShpDataStore::dbfHandle() const
{
    const ShpConnection* connection = dynamic_cast<const ShpConnection*>(m_connection);
    return connection ? connection->GetDBFInfo() : nullptr;
}

bool ShpDataStore::takeWriteFailure(std::string& reason)
{
    bool failed = false;
    if (SHPHandle shp = static_cast<SHPHandle>(shpHandle())) {
        failed = ShapeFileHooks::takeFailure(shp->fpSHP, reason) || failed;
        failed = ShapeFileHooks::takeFailure(shp->fpSHX, reason) || failed;
    }
    if (DBFHandle dbf = static_cast<DBFHandle>(dbfHandle()))
        failed = ShapeFileHooks::takeFailure(dbf->fp, reason) || failed;
    // The index of a layer that is only read may stay in memory; the index
    // of a written layer is part of what was written.
    if (m_spatialIndex && m_connection && m_connection->GetAccessUpdate())
        failed = m_spatialIndex->takeSaveFailure(reason) || failed;
    return failed;
}

bool ShpDataStore::recordWriteFailure(const char* step)
{
    std::string reason;
    if (!takeWriteFailure(reason))
        return false;
    WriteFailures::record(layerSubject(m_connection), std::string(step) + ": " + reason);
    return true;
}

bool ShpDataStore::canWrite() const
{
    const ShpConnection* connection = dynamic_cast<const ShpConnection*>(m_connection);
    return connection && m_schema && connection->GetAccessUpdate() && connection->IsOpenForUpdate() &&
           (connection->GetSHPInfo() || connection->GetDBFInfo());
}

bool ShpDataStore::isLiveRecord(int fid) const
{
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    if (fid < 0 || (!shp && !dbf))
        return false;
    if (shp && fid >= shp->nRecords)
        return false;
    return !dbf || (fid < DBFGetRecordCount(dbf) && !DBFIsRecordDeleted(dbf, fid));
}

int ShpDataStore::recordCount() const
{
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    if (dbf)
        return DBFGetRecordCount(dbf);
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    return shp ? shp->nRecords : 0;
}

// ---------------------------------------------------------------------------
// Binding

Connection* ShpDataStore::GetConnection() const
{
    return m_connection;
}

bool ShpDataStore::SetConnectionRef(Connection* connection)
{
    if (!connection)
        return false;
    // Changes owed to the index file of the layer bound so far reach it
    // before the index is bound again.
    if (m_spatialIndex)
        m_spatialIndex->SaveOwed();
    m_selectionStale = true;
    m_refusedRecords.clear();
    m_connection = connection;
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    if (!shp && !dbf)
        return false;

    const std::string shpPath = shapeFilePath(platformPath(connection->GetConnectionString()));
    if (!buildSchema())
        return false;
    countLiveRecords();
    readSpatialRef(shpPath);
    m_readCursor = 0;
    m_modified = false;
    m_shapesModified = false;
    m_attributesModified = false;

    if (!m_extent)
        m_extent = std::make_unique<Envelope>();
    m_extent->reset();
    if (shp && shp->nRecords > 0) {
        m_extent->setMin(shp->adBoundsMin[0], shp->adBoundsMin[1]);
        m_extent->setMax(shp->adBoundsMax[0], shp->adBoundsMax[1]);
    }
    bindSpatialIndex(shpPath);
    return true;
}

bool ShpDataStore::buildSchema()
{
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    const std::string shpPath = shapeFilePath(platformPath(m_connection->GetConnectionString()));
    // A ".cpg" says how the texts are stored; without one the connection's
    // setting decides. One naming a code page nobody here knows is refused:
    // read in the data code page instead, its texts would be garbled, and
    // an output made after it would name that code page over other bytes.
    std::string unknown;
    const std::string codePage = ShapeTextCodec::readCodePageFile(shpPath, &unknown);
    if (!unknown.empty()) {
        LastError::set("shapefile " + shpPath, "its code page file " + changePathExtension(shpPath, ".cpg")
            + " names \"" + unknown + "\", a code page this system does not know: correct the file, or remove it "
            + "to read the texts in the data code page (VEL_CODEPAGE, now " + IO::StringConvert::dataCodePage() + ")");
        return false;
    }
    Encoding encoding = m_connection->GetEncoding();
    if (codePage.empty())
        m_codec->reset();
    else
        encoding = m_codec->useCodePage(codePage);

    m_schema.reset(FeatureSchema::CreateFeatureSchema(""));
    m_schema->SetStringEncoding(encoding);

    Field* fidField = Field::CreateField(SpatialLayerMeta::GetSpatialTableOfFIDField(), "", DataType_Int32, 10, 0, "");
    fidField->SetPrimaryKey(true);
    fidField->SetNotNULL(true);
    m_schema->AddField(0, fidField, true);
    m_schema->SetFIDColumn(SpatialLayerMeta::GetSpatialTableOfFIDField());

    const int columns = dbf ? DBFGetFieldCount(dbf) : 0;
    std::map<std::string, int> seen;
    for (int i = 0; i < columns; ++i) {
        char nameBuffer[32] = {0};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, nameBuffer, &width, &decimals);
        const char native = DBFGetNativeFieldType(dbf, i);
        std::string name = nameBuffer;
        std::string decoded;
        if (m_codec->isForeign() && m_codec->decode(name.c_str(), decoded))
            name = decoded;
        // Repeated names get a number: NAME, NAME1, NAME2.
        auto known = seen.find(name);
        if (known != seen.end())
            name += std::to_string(++known->second);
        seen[name] = 0;

        DataType type = DataType_String;
        int length = width;
        if (native == 'D') {
            type = DataType_DateTime;
            length = width + 2;
        } else if (native == 'N' || native == 'F') {
            if (decimals > 0 || width > INT64_COLUMN_WIDTH)
                type = DataType_Double;
            else if (width > INT32_COLUMN_WIDTH)
                type = DataType_Int64;
            else
                type = DataType_Int32;
        }
        m_schema->AddField(static_cast<uint64_t>(i) + 1,
                           Field::CreateField(name.c_str(), "", type, length, decimals, ""), true);
    }
    m_schema->AddField(static_cast<uint64_t>(columns) + 1,
                       Field::CreateField(SpatialLayerMeta::GetSpatialTableOfGeometryField(), "", DataType_Geometry,
                                          10, 0, ""),
                       true);
    m_schema->SetGeometryColumn(SpatialLayerMeta::GetSpatialTableOfGeometryField());
    m_schema->SetGeomType(shp ? geometryTypeOfShapes(shp->nShapeType) : Geometries::GeometryType_Unknow);
    m_schema->SetGeometryIgnored(false);
    m_schema->SetAttributeIgnored(false);
    return true;
}

void ShpDataStore::countLiveRecords()
{
    m_featureCount = static_cast<int32_t>(
        ShapeRecordFlags::liveCount(static_cast<SHPHandle>(shpHandle()), static_cast<DBFHandle>(dbfHandle())));
}

void ShpDataStore::readSpatialRef(const std::string& shpPath)
{
    // A layer bound again starts without a reference: a file without ".prj"
    // must not keep the one of the layer bound before. The whole file is
    // the reference (WKT of any length); only its closing line ends go.
    m_spatialRef.clear();
    m_refType = SpatialReferenceType_ESRI;
    FILE* file = std::fopen(changePathExtension(shpPath, ".prj").c_str(), "rb");
    if (!file)
        return;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        m_spatialRef.append(buffer, got);
    std::fclose(file);
    const std::size_t end = m_spatialRef.find_last_not_of("\r\n");
    m_spatialRef.erase(end == std::string::npos ? 0 : end + 1);
}

bool ShpDataStore::AddField(const Field& field)
{
    if (field.Name()[0] == '\0')
        return LastError::fail(tableSubject(), "a field needs a name");
    if (m_schema != nullptr && m_schema->GetFieldIndex(field.Name()) >= 0)
        return LastError::fail(tableSubject(), std::string("a field ") + field.Name() + " exists");
    ShapeTableColumn column;
    if (!ShapeTableColumn::of(field, column))
        return LastError::fail(tableSubject(), std::string("the field ") + field.Name() + " has no dBASE column form");
    return rewriteTable("adding the field " + std::string(field.Name()),
        [&](const std::string& table, std::string& reason) {
            return ShapeTableColumn::addTo(table, field.Name(), column, reason);
        });
}

bool ShpDataStore::DeleteField(const char* name)
{
    const int column = tableColumnOf(name);
    if (column < 0)
        return LastError::fail(tableSubject(), std::string("has no field ") + (name != nullptr ? name : ""));
    return rewriteTable("removing the field " + std::string(name),
        [&](const std::string& table, std::string& reason) {
            return ShapeTableColumn::removeFrom(table, column, reason);
        });
}

bool ShpDataStore::AlterField(const char* name, const Field& field)
{
    const int column = tableColumnOf(name);
    if (column < 0)
        return LastError::fail(tableSubject(), std::string("has no field ") + (name != nullptr ? name : ""));
    if (field.Name()[0] == '\0')
        return LastError::fail(tableSubject(), "a field needs a name");
    const int holder = m_schema->GetFieldIndex(field.Name());
    if (holder >= 0 && holder != column + 1)
        return LastError::fail(tableSubject(), std::string("a field ") + field.Name() + " exists");
    ShapeTableColumn form;
    if (!ShapeTableColumn::of(field, form))
        return LastError::fail(tableSubject(), std::string("the field ") + field.Name() + " has no dBASE column form");
    return rewriteTable("redefining the field " + std::string(name),
        [&](const std::string& table, std::string& reason) {
            return ShapeTableColumn::alterIn(table, column, field.Name(), form, reason);
        });
}

std::string ShpDataStore::tableSubject() const
{
    return "shapefile " + std::string(m_connection != nullptr ? m_connection->GetConnectionString() : "");
}

int ShpDataStore::tableColumnOf(const char* name) const
{
    if (m_schema == nullptr || name == nullptr || name[0] == '\0')
        return -1;
    // Keys 1 to the column count are the table's columns, in order; the
    // FID and the geometry are no columns.
    const int key = m_schema->GetFieldIndex(name);
    const int columns = dbfHandle() != nullptr ? DBFGetFieldCount(static_cast<DBFHandle>(dbfHandle())) : 0;
    return key >= 1 && key <= columns ? key - 1 : -1;
}

bool ShpDataStore::rewriteTable(const std::string& step,
    const std::function<bool(const std::string& table, std::string& reason)>& change)
{
    Connection* connection = m_connection;
    if (connection == nullptr)
        return LastError::fail("shapefile", "changing the fields needs a bound layer");
    const std::string shpPath = connection->GetConnectionString();
    const std::string subject = "shapefile " + shpPath;
    const std::string table = ShapeTableColumn::tablePath(shapeFilePath(platformPath(shpPath.c_str())));
    if (table.empty())
        return LastError::fail(subject, "has no .dbf table");
    const std::string layer = m_layerName;
    // Pending writes reach the files first; the files are closed while the
    // table is replaced, then the layer is bound again.
    ResetReading();
    connection->Flush();
    connection->Close();
    std::string reason;
    const bool changed = change(table, reason);
    if (connection->Open() != ConnectionState_Open)
        return LastError::fail(subject, "cannot be opened again after " + step);
    if (!SetConnectionLyrRef(connection, layer.c_str()))
        return LastError::fail(subject, "cannot be bound again after " + step);
    return changed || LastError::fail(subject, step + ": " + reason);
}

void ShpDataStore::bindSpatialIndex(const std::string& shpPath)
{
    m_indexBound = false;
    m_indexEditsMissed = false;
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    if (!shp) {
        // A table without shapes has nothing to index.
        m_spatialIndex.reset();
        return;
    }
    // Only the path is taken now: loading or building the index waits for
    // the first request that searches it (see searchIndex), so that a pass
    // over every record or an edit of values never pays for it.
    if (!m_spatialIndex)
        m_spatialIndex = std::make_unique<ShpSpatialIndex>();
    m_spatialIndex->SetIndexPath(shpPath.c_str());
}

ShpSpatialIndex* ShpDataStore::searchIndex()
{
    if (!m_spatialIndex || m_indexBound)
        return m_spatialIndex.get();
    // Shapes edited while the index was unbound may still sit in the
    // files' buffers, where the file's stamp cannot see them: the records
    // decide then.
    m_spatialIndex->bind(static_cast<SHPHandle>(shpHandle()), static_cast<DBFHandle>(dbfHandle()),
                         !m_indexEditsMissed);
    m_indexBound = true;
    m_indexEditsMissed = false;
    return m_spatialIndex.get();
}

ShpSpatialIndex* ShpDataStore::boundIndex() const
{
    return m_indexBound ? m_spatialIndex.get() : nullptr;
}

void ShpDataStore::prepareIndexForEdit()
{
    if (!m_spatialIndex || m_indexBound)
        return;
    // An index file left as it is would describe the layer before the edit;
    // its stamp would have it rebuilt later, but keeping it current is
    // cheaper than building it again.
    if (!m_indexEditsMissed && ShapeFileSet::fileExists(m_spatialIndex->indexPath()))
        searchIndex();
    else
        m_indexEditsMissed = true;
}

DataStoreClassType ShpDataStore::GetDataStoreClassType() const
{
    return DataStoreClassType_Feature;
}

void ShpDataStore::Dispose()
{
    delete this;
}

bool ShpDataStore::SetConnectionLyrRef(Connection* connection, const char* layerName)
{
    SetLayerName(layerName);
    return SetConnectionRef(connection);
}

const char* ShpDataStore::GetLayerName() const
{
    return m_layerName.c_str();
}

void ShpDataStore::SetLayerName(const char* layerName)
{
    m_layerName = layerName ? layerName : "";
}

// ---------------------------------------------------------------------------
// Spatial side

const char* ShpDataStore::GetSpatialRef() const
{
    return m_spatialRef.c_str();
}

void ShpDataStore::SetSpatialRef(const char* spatialRef)
{
    m_spatialRef = spatialRef ? spatialRef : "";
}

SpatialReferenceType ShpDataStore::GetRefFrameType() const
{
    return m_refType;
}

void ShpDataStore::SetRefFrameType(SpatialReferenceType type)
{
    m_refType = type;
}

Envelope ShpDataStore::GetExtent(bool refresh)
{
    if (!m_extent)
        m_extent = std::make_unique<Envelope>();
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    if (refresh && shp) {
        m_extent->setMax(shp->adBoundsMax[0], shp->adBoundsMax[1]);
        m_extent->setMin(shp->adBoundsMin[0], shp->adBoundsMin[1]);
    }
    return *m_extent;
}

void ShpDataStore::SetExtent(const Envelope& extent)
{
    if (!m_extent)
        m_extent = std::make_unique<Envelope>();
    m_extent->setMax(extent.getMax());
    m_extent->setMin(extent.getMin());
}

void ShpDataStore::SetSpatialFilter(Geometry* geometry, SpatialOperations op, bool release)
{
    if (!geometry) {
        m_spatialFilter.reset();
        return;
    }
    const Envelope envelope = geometry->getEnvelope();
    SetSpatialFilterRect(envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY(),
                         SpatialOperations_Intersects);
    (void)op;
    if (release)
        GeometryFactory::destoryGeometry(geometry);
}

void ShpDataStore::SetSpatialFilterRect(double minX, double minY, double maxX, double maxY, SpatialOperations)
{
    if (!m_spatialFilter)
        m_spatialFilter = std::make_unique<Envelope>();
    m_spatialFilter->setMin(minX, minY);
    m_spatialFilter->setMax(maxX, maxY);
    m_spatialFilter->normalize();
}

bool ShpDataStore::CreateSpatialIndex(bool build)
{
    if (!build || !m_spatialIndex)
        return false;
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    if (!m_indexBound) {
        // Bound here for the first time: built from the records whatever an
        // index file holds, with nothing left of a layer bound before.
        m_spatialIndex->bind(shp, dbf, false);
        m_indexBound = true;
        m_indexEditsMissed = false;
        return shp != nullptr;
    }
    m_spatialIndex->ClearPending();
    return m_spatialIndex->Build(shp, dbf, true);
}

std::string ShpDataStore::GetIndexNote() const
{
    ShpSpatialIndex* index = const_cast<ShpDataStore*>(this)->searchIndex();
    return index ? index->note() : std::string();
}

bool ShpDataStore::GetUpdateSpatialIndex() const
{
    return m_updateIndex;
}

void ShpDataStore::SetUpdateSpatialIndex(bool update)
{
    // Changes made while updates were on reach the file before they stop.
    if (m_updateIndex && !update && m_spatialIndex)
        m_spatialIndex->SaveOwed();
    m_updateIndex = update;
}

// ---------------------------------------------------------------------------
// Reading

FeatureSchema* ShpDataStore::GetFeatureSchema() const
{
    return m_schema.get();
}

int ShpDataStore::GetFeatureCount(bool) const
{
    return m_featureCount;
}

int ShpDataStore::GetMaxFeatureID() const
{
    const int count = recordCount();
    return count > 0 ? count - 1 : count;
}

void ShpDataStore::SetAttributeFilter(const char* where)
{
    m_attributeFilter = where ? where : "";
    if (!m_attributeFilter.empty())
        CreateSQLiteDBConnection();
}

void ShpDataStore::appendLiveIds(StoreCoreVectorT<int>& ids) const
{
    ids.reserve(ids.size() + static_cast<size_t>(std::max(m_featureCount, 0)));
    ShapeRecordFlags::forEachLive(static_cast<SHPHandle>(shpHandle()), static_cast<DBFHandle>(dbfHandle()),
                                  [&ids](int fid) { ids.push_back(fid); });
}

bool ShpDataStore::GetFeatureIdPage(int afterId, int count, StoreCoreVectorT<int>& page)
{
    page.clear();
    // The same records as a full selection (select) lists.
    if (count < 1 || !m_schema || GetFeatureCount(true) == 0 || afterId == std::numeric_limits<int>::max())
        return true;
    page.reserve(static_cast<size_t>(count));
    // A table read that fails goes on record by record (as a full
    // selection does), so a page always holds what the table answers.
    ShapeRecordFlags::forEachLiveFrom(static_cast<SHPHandle>(shpHandle()), static_cast<DBFHandle>(dbfHandle()),
                                      afterId + 1, m_pageBlock, [&page, count](int fid) {
                                          page.push_back(fid);
                                          return page.size() < static_cast<size_t>(count);
                                      });
    return true;
}

std::vector<int> ShpDataStore::indexedIds(const Envelope& rect)
{
    ShpSpatialIndex* index = searchIndex();
    if (!index)
        return std::vector<int>();
    std::vector<int> ids = index->Search(rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMaxY());
    std::sort(ids.begin(), ids.end());
    return ids;
}

StoreCoreVectorT<int> ShpDataStore::select(const std::string& where, const Envelope* rect)
{
    StoreCoreVectorT<int> result;
    if (!m_schema || GetFeatureCount(true) == 0)
        return result;
    // The attribute copy answers; when it cannot be made or filled, the
    // table is scanned below.
    // A cache that cannot be made is no failure of the selection: the scan
    // below answers, and the reason the cache gave is not kept.
    const std::string heldError = LastError::text();
    const bool cached = !where.empty() && CreateSQLiteDBConnection() && InitSQLiteDBConnection();
    if (!where.empty() && !cached)
        LastError::set(heldError);
    if (cached) {
        std::vector<int> matching;
        m_attributeCache->query(where.c_str(), matching);
        if (!rect) {
            result.reserve(matching.size());
            for (int fid : matching)
                result.push_back(fid);
            return result;
        }
        for (int fid : indexedIds(*rect)) {
            if (std::binary_search(matching.begin(), matching.end(), fid))
                result.push_back(fid);
        }
        return result;
    }
    ShpAttributeFilter filter;
    if (!where.empty()) {
        std::string error;
        if (!filter.parse(where, *m_schema, error)) {
            // Long conditions are shown by their head.
            const std::string text = shownCondition(where, m_schema->GetStringEncoding());
            const std::string shown = text.size() > 120 ? text.substr(0, 120) + "..." : text;
            LastError::set("the attribute condition \"" + shown + "\" cannot be used", error);
            return result;
        }
    }
    // A full pass walks every live record, those without a shape included;
    // the index serves rectangles.
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    if (!rect) {
        appendLiveIds(result);
        if (!where.empty()) {
            // Kept in place: the matching ids move to the front.
            size_t kept = 0;
            for (size_t i = 0; i < result.size(); ++i) {
                if (filter.matches(dbf, result[i], m_codec.get()))
                    result[kept++] = result[i];
            }
            result.resize(kept);
        }
        return result;
    }
    const std::vector<int> ids = indexedIds(*rect);
    result.reserve(ids.size());
    for (int fid : ids) {
        if (where.empty() || filter.matches(dbf, fid, m_codec.get()))
            result.push_back(fid);
    }
    return result;
}

StoreCoreVectorT<int> ShpDataStore::GetSelection()
{
    // The next pass starts again; the list is the caller's (the pass makes
    // its own when it starts).
    m_selectionStale = true;
    m_readCursor = 0;
    return select(m_attributeFilter, m_spatialFilter.get());
}

StoreCoreVectorT<int> ShpDataStore::CriteriaQuery(const char* where, const Geometry* geometry, SpatialOperations)
{
    if (!geometry)
        return select(where ? where : "", nullptr);
    const Envelope rect = geometry->getEnvelope();
    return select(where ? where : "", &rect);
}

Feature* ShpDataStore::GetNextFeature()
{
    if (m_selectionStale) {
        // Without filters a pass reads the records in order, those live when
        // it starts (records added during the pass are not read), without a
        // list of them: its memory does not grow with the layer.
        m_walkAll = m_attributeFilter.empty() && !m_spatialFilter;
        if (m_walkAll) {
            m_readCursor = 0;
            m_selection = StoreCoreVectorT<int>();
            SHPHandle shp = static_cast<SHPHandle>(shpHandle());
            DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
            m_passEnd = (!m_schema || GetFeatureCount(true) == 0)
                            ? 0
                            : (shp ? shp->nRecords : (dbf ? DBFGetRecordCount(dbf) : 0));
        } else {
            m_readCursor = 0;
            m_selection = select(m_attributeFilter, m_spatialFilter.get());
            m_passEnd = static_cast<int32_t>(m_selection.size());
        }
        m_selectionStale = false;
    }
    const int size = m_passEnd;
    if (m_readCursor >= size) {
        m_selectionStale = true;
        return nullptr;
    }
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    while (m_readCursor < size) {
        const int fid = m_walkAll ? m_readCursor++ : m_selection[static_cast<size_t>(m_readCursor++)];
        if (dbf && (fid >= DBFGetRecordCount(dbf) || DBFIsRecordDeleted(dbf, fid)))
            continue;
        Feature* feature = GetFeature(fid);
        if (feature)
            return feature;
    }
    return nullptr;
}

void ShpDataStore::GetFeature(StoreCoreVectorT<int>& ids, StoreCoreVectorT<Feature*>& out)
{
    out.clear();
    out.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        Feature* feature = GetFeature(ids[i]);
        if (feature)
            out.push_back(feature);
    }
}

Feature* ShpDataStore::GetFeature(int id)
{
    return FetchShape(id);
}

Feature* ShpDataStore::FetchShape(int fid)
{
    std::string refusal;
    Feature* feature = ShapeRecordReader::readFeature(static_cast<SHPHandle>(shpHandle()),
                                                      static_cast<DBFHandle>(dbfHandle()), m_schema.get(), fid,
                                                      m_codec.get(), &refusal);
    if (!feature && !refusal.empty()) {
        // Every reader passes a refused record over; the log names it once
        // per layer, and the reason stays for a caller that counts what it
        // read.
        const std::string reason = "shapefile " + shapeFilePath(platformPath(m_connection->GetConnectionString()))
                                   + ": record FID " + std::to_string(fid) + " is not read: " + refusal;
        if (m_refusedRecords.insert(fid).second)
            Notes::add(reason);
        LastError::set(reason);
    }
    return feature;
}

// ---------------------------------------------------------------------------
// Writing

void ShpDataStore::typeLayerFrom(const Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        m_schema->SetGeomType(Geometries::GeometryType_Point);
        ResetGeomType(SHPT_POINT);
        break;
    case Geometries::GeometryType_MultiPoint:
        m_schema->SetGeomType(Geometries::GeometryType_Point);
        ResetGeomType(SHPT_MULTIPOINT);
        break;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString:
        m_schema->SetGeomType(Geometries::GeometryType_LineString);
        ResetGeomType(SHPT_ARC);
        break;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        m_schema->SetGeomType(Geometries::GeometryType_Polygon);
        ResetGeomType(SHPT_POLYGON);
        break;
    default:
        break;
    }
}

bool ShpDataStore::recordEnvelope(int fid, Envelope& envelope) const
{
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    if (!shp || fid < 0 || fid >= shp->nRecords)
        return false;
    SHPObject* record = SHPReadObject(shp, fid);
    const ShpSpatialIndex::Rect rect = ShpSpatialIndex::recordRect(record);
    SHPDestroyObject(record);
    if (!rect.present)
        return false;
    envelope = Envelope(rect.bounds[0], rect.bounds[1], rect.bounds[2], rect.bounds[3]);
    return true;
}

void ShpDataStore::applyIndexChange()
{
    // With updates on, a single edit owes the file a save rather than
    // rewriting it: the next ResetReading, list edit or closing writes it
    // once.
    if (m_updateIndex)
        m_spatialIndex->ApplyPendingDeferred();
    else
        m_spatialIndex->ApplyPending(false);
}

void ShpDataStore::expandExtent(const Geometry* geometry)
{
    if (geometry)
        expandExtent(geometry->getEnvelope());
}

void ShpDataStore::expandExtent(const Envelope& envelope)
{
    if (!envelope.isValid())
        return;
    if (!m_extent)
        m_extent = std::make_unique<Envelope>();
    m_extent->expandToInclude(envelope.getMin());
    m_extent->expandToInclude(envelope.getMax());
}

int ShpDataStore::InsertFeature(Feature* feature)
{
    if (!feature || !canWrite())
        return -1;
    const Geometry* geometry = feature->GetGeometry();
    if (m_featureCount == 0 && m_schema->GetGeomType() == Geometries::GeometryType_Unknow && geometry)
        typeLayerFrom(geometry);

    feature->SetFID(-1);
    prepareIndexForEdit();
    std::string error;
    const int fid = ShapeRecordWriter::writeFeature(static_cast<SHPHandle>(shpHandle()),
                                                    static_cast<DBFHandle>(dbfHandle()), m_schema.get(), feature, m_codec.get(),
                                                    error);
    if (fid < 0) {
        reportWriteFailure(m_connection, error);
        return fid;
    }
    m_modified = true;
    m_shapesModified = true;
    m_attributesModified = true;
    ++m_featureCount;
    if (takeWriteFailure(error)) {
        m_writeFailed = true;
        LastError::set(layerSubject(m_connection), "feature " + std::to_string(fid) + " cannot be written: " + error);
        return -1;
    }
    if (!geometry) {
        if (ShpSpatialIndex* index = boundIndex()) {
            index->queue(ShpSpatialIndex::Insert, fid, NO_RECT, NO_RECT);
            applyIndexChange();
        }
        return fid;
    }
    // The envelope walks every vertex: taken once for the index and the
    // extent.
    const Envelope envelope = geometry->getEnvelope();
    if (ShpSpatialIndex* index = boundIndex()) {
        index->queue(ShpSpatialIndex::Insert, fid, NO_RECT, rectOfEnvelope(envelope));
        applyIndexChange();
    }
    expandExtent(envelope);
    return fid;
}

bool ShpDataStore::UpdateFeature(Feature* feature)
{
    // Only a live record can be rewritten: any other FID would append a
    // record or overwrite a deleted one behind the counts' back.
    if (!feature || !canWrite() || !isLiveRecord(feature->FID()))
        return false;
    const int fid = feature->FID();
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    // A feature whose geometry is the one stored (the usual case when only
    // values are written) gets its table record written alone: the shape
    // record, the ".shx" and the index stay as they are.
    const bool shapeKept = dbf != nullptr && ShapeRecordWriter::sameShape(shp, fid, feature->GetGeometry());
    ShpSpatialIndex::Rect oldRect = NO_RECT;
    if (!shapeKept) {
        prepareIndexForEdit();
        Envelope before;
        oldRect = recordEnvelope(fid, before) ? rectOfEnvelope(before) : NO_RECT;
    }
    std::string error;
    if (ShapeRecordWriter::writeFeature(shapeKept ? nullptr : shp, dbf, m_schema.get(), feature, m_codec.get(),
                                        error) < 0) {
        reportWriteFailure(m_connection, error);
        return false;
    }
    m_modified = true;
    if (!shapeKept)
        m_shapesModified = true;
    // The attribute copy follows the record; one that cannot is emptied at
    // the next pass, as after any other change.
    if (!refreshCachedRow(fid) || (feature->IsAttributeChanged() && !attributeCacheFilled()))
        m_attributesModified = true;
    if (takeWriteFailure(error)) {
        m_writeFailed = true;
        LastError::set(layerSubject(m_connection), "feature " + std::to_string(fid) + " cannot be written: " + error);
        return false;
    }
    ShpSpatialIndex* index = shapeKept ? nullptr : boundIndex();
    if (index) {
        index->queue(ShpSpatialIndex::Modify, fid, oldRect, rectOfGeometry(feature->GetGeometry()));
        applyIndexChange();
    }
    expandExtent(feature->GetGeometry());
    return true;
}

bool ShpDataStore::attributeCacheFilled() const
{
    return m_attributeCache && m_attributeCache->filled();
}

bool ShpDataStore::refreshCachedRow(int fid)
{
    if (!attributeCacheFilled())
        return true;
    // The copy holds every column: with some of them ignored the record
    // cannot be read whole.
    for (uint64_t key = 0; key <= m_schema->GetMaxKey(); ++key) {
        const Field* field = m_schema->GetField(key);
        if (field != nullptr && field->IsIgnored() && field->Datatype() != DataType_Geometry &&
            std::strcmp(field->Name(), m_schema->GetFIDColumn()) != 0)
            return false;
    }
    // The row is read back from the table, so that it holds what the file
    // holds whatever columns and schema the written feature had.
    std::unique_ptr<Feature, void (*)(Feature*)> row(
        ShapeRecordReader::readFeature(nullptr, static_cast<DBFHandle>(dbfHandle()), m_schema.get(), fid,
                                       m_codec.get()),
        Feature::DestroyFeature);
    return row != nullptr && m_attributeCache->update(*row);
}

bool ShpDataStore::DeleteFeature(int id)
{
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    if (!canWrite() || !dbf || id < 0 || (shp && id >= shp->nRecords) || id >= DBFGetRecordCount(dbf) ||
        DBFIsRecordDeleted(dbf, id))
        return false;
    prepareIndexForEdit();
    Envelope before;
    const ShpSpatialIndex::Rect oldRect = recordEnvelope(id, before) ? rectOfEnvelope(before) : NO_RECT;
    if (!DBFMarkRecordDeleted(dbf, id, 1))
        return false;
    --m_featureCount;
    m_modified = true;
    m_attributesModified = true;
    if (ShpSpatialIndex* index = boundIndex()) {
        index->queue(ShpSpatialIndex::Delete, id, oldRect, NO_RECT);
        applyIndexChange();
    }
    return true;
}

bool ShpDataStore::InsertFeature(StoreCoreVectorT<Feature*>& features)
{
    const bool updateIndex = m_updateIndex;
    m_updateIndex = false;
    // A feature the layer cannot take is left out; a write of the files that
    // failed fails the whole call, since the files no longer hold what the
    // layer counts.
    bool any = false;
    for (size_t i = 0; i < features.size() && !m_writeFailed; ++i)
        any = InsertFeature(features[i]) >= 0 || any;
    m_updateIndex = updateIndex;
    if (ShpSpatialIndex* index = updateIndex ? boundIndex() : nullptr)
        index->ApplyPending(true);
    std::string reason;
    if (takeWriteFailure(reason)) {
        m_writeFailed = true;
        LastError::set(layerSubject(m_connection), "features cannot be written: " + reason);
    }
    return any && !m_writeFailed;
}

bool ShpDataStore::UpdateFeature(StoreCoreVectorT<Feature*>& features)
{
    const bool updateIndex = m_updateIndex;
    m_updateIndex = false;
    bool any = false;
    for (size_t i = 0; i < features.size() && !m_writeFailed; ++i)
        any = UpdateFeature(features[i]) || any;
    m_updateIndex = updateIndex;
    if (ShpSpatialIndex* index = updateIndex ? boundIndex() : nullptr)
        index->ApplyPending(true);
    std::string reason;
    if (takeWriteFailure(reason)) {
        m_writeFailed = true;
        LastError::set(layerSubject(m_connection), "features cannot be written: " + reason);
    }
    return any && !m_writeFailed;
}

bool ShpDataStore::DeleteFeature(StoreCoreVectorT<int>& ids)
{
    const bool updateIndex = m_updateIndex;
    m_updateIndex = false;
    bool any = false;
    for (size_t i = 0; i < ids.size(); ++i)
        any = DeleteFeature(ids[i]) || any;
    m_updateIndex = updateIndex;
    if (ShpSpatialIndex* index = updateIndex ? boundIndex() : nullptr)
        index->ApplyPending(true);
    return any;
}

bool ShpDataStore::DeleteSelection()
{
    StoreCoreVectorT<int> ids = GetSelection();
    if (ids.empty())
        return false;
    return DeleteFeature(ids);
}

void ShpDataStore::ResetReading()
{
    m_readCursor = 0;
    m_selectionStale = true;
    if (!m_connection || !m_connection->GetAccessUpdate())
        return;
    // An index never bound has no file to keep: it is built from the
    // records when a search needs it.
    ShpSpatialIndex* index = m_updateIndex ? boundIndex() : nullptr;
    if (m_modified) {
        const bool shapesWritten = m_shapesModified;
        if (!SyncToDisk())
            WriteFailures::count();
        // Edits of values alone leave the ".shp" and the tree as the index
        // file describes them: it is not written again.
        if (index && (shapesWritten || index->FileBehind() || index->SaveIsOwed()))
            index->ApplyPending(true);
        if (m_attributesModified)
            ClearArributeInMemory();
    } else if (index && index->FileBehind()) {
        // Edits made while index updates were off and already synced (a bulk
        // writer flushes before switching updates back on) still owe the
        // index file their entries.
        index->ApplyPending(true);
    }
    m_modified = false;
    m_attributesModified = false;
    recordWriteFailure("cannot be saved");
}

bool ShpDataStore::SyncToDisk()
{
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    DBFHandle dbf = static_cast<DBFHandle>(dbfHandle());
    const ShpConnection* connection = dynamic_cast<const ShpConnection*>(m_connection);
    if (m_modified && connection && connection->IsOpenForUpdate()) {
        // A layer whose shapes were not written keeps its ".shp" and ".shx"
        // untouched (the ".shx" is written whole with the header).
        if (shp && m_shapesModified) {
            SHPWriteHeader(shp);
            // The header on disk is current: closing need not write it again
            // (which would change the file's time that the index records).
            shp->bUpdated = 0;
        }
        if (dbf)
            DBFUpdateHeader(dbf);
        m_modified = false;
        m_shapesModified = false;
    }
    if (shp) {
        shp->sHooks.FFlush(shp->fpSHP);
        if (shp->fpSHX)
            shp->sHooks.FFlush(shp->fpSHX);
    }
    if (dbf)
        dbf->sHooks.FFlush(dbf->fp);
    std::string reason;
    if (!takeWriteFailure(reason))
        return true;
    return LastError::fail(layerSubject(m_connection), "cannot be saved: " + reason);
}

int ShpDataStore::ResetGeomType(int shapeType)
{
    SHPHandle shp = static_cast<SHPHandle>(shpHandle());
    if (!shp || !shp->fpSHX || m_featureCount != 0)
        return 0;
    for (SAFile file : {shp->fpSHP, shp->fpSHX}) {
        const SAOffset position = shp->sHooks.FTell(file);
        unsigned char header[100];
        if (shp->sHooks.FSeek(file, 0, SEEK_SET) != 0 || shp->sHooks.FRead(header, 100, 1, file) != 1)
            return 0;
        for (int i = 0; i < 4; ++i)
            header[32 + i] = static_cast<unsigned char>((static_cast<uint32_t>(shapeType) >> (8 * i)) & 0xFF);
        if (shp->sHooks.FSeek(file, 0, SEEK_SET) != 0 || shp->sHooks.FWrite(header, 100, 1, file) != 1 ||
            shp->sHooks.FSeek(file, position, SEEK_SET) != 0)
            return 0;
    }
    shp->nShapeType = shapeType;
    return 1;
}

bool ShpDataStore::CreateSQLiteDBConnection()
{
    if (!m_connection)
        return false;
    if (!m_attributeCache)
        m_attributeCache = std::make_unique<ShapeAttributeCache>();
    return m_attributeCache->create(m_connection->GetConnectionString(), m_schema.get());
}

bool ShpDataStore::InitSQLiteDBConnection()
{
    return m_attributeCache && m_attributeCache->fill(*this, m_schema.get());
}

void ShpDataStore::ClearArributeInMemory()
{
    if (m_attributeCache)
        m_attributeCache->clear();
}

bool ShpDataStore::CreateLayer(const char* path, FeatureSchema* schema, const char* spatialRef,
                               SpatialReferenceType)
{
    return ShpLayerCreator::create(path, schema, spatialRef);
}

}  // namespace StoreCore
}  // namespace Vel
