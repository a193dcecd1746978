// libFuzzer target for the SQLite store. The input is written as a database
// file and opened read-only: the catalogue is listed, every table is opened
// as a layer (and, when that fails, as a plain table), its schema, extent
// and features are read and the spatial index is queried. Any bytes must be
// refused or read; nothing may read outside its buffers (AddressSanitizer
// watches).

#include "FuzzInput.h"

#include <DbStore/SQLiteDBConnection.h>
#include <DbStore/SQLiteDataStore.h>
#include <DbStore/SQLiteGeneralDataStore.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DBMetaData.h>
#include <StoreCore/Feature.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Vel;
using StoreCore::Feature;

namespace {

// Tables and features read per input; the rest is left unread.
constexpr int kMaxTables = 16;
constexpr int kMaxFeatures = 256;

// A layer and a plain table read alike (SQLiteDataStore reaches
// GeneralDataStore along two paths, so this is a template).
template <class Store>
void readFeatures(Store& store)
{
    store.GetFeatureSchema();
    store.GetFeatureCount(true);
    store.GetMaxFeatureID();
    store.ResetReading();
    for (int i = 0; i < kMaxFeatures; ++i) {
        Feature* feature = store.GetNextFeature();
        if (feature == nullptr)
            break;
        Feature::DestroyFeature(feature);
    }
}

void readLayer(DbStore::SQLiteDataStore& store)
{
    readFeatures(store);
    store.GetSpatialRef();
    const Geometries::Envelope extent = store.GetExtent(true);
    Geometries::Polygon* window =
        Geometries::Envelope(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY()).toPolygon();
    if (window == nullptr)
        return;
    StoreCore::StoreCoreVectorT<int> ids = store.CriteriaQuery(nullptr, window, StoreCore::SpatialOperations_Intersects);
    Geometries::GeometryFactory::destoryGeometry(window);
    int read = 0;
    for (int id : ids) {
        if (++read > 32)
            break;
        if (Feature* feature = store.GetFeature(id))
            Feature::DestroyFeature(feature);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Fuzz::ScratchFolder scratch;
    scratch.clear();
    const std::string path = scratch.file("input.sqlite");
    if (!Fuzz::writeFile(path, data, size))
        return 0;

    DbStore::SQLiteDBConnection connection;
    connection.SetConnectionString(path.c_str());
    connection.SetAccessUpdate(false);
    connection.SetEncoding(StoreCore::Encoding_UTF8);
    if (connection.Open() != StoreCore::ConnectionState_Open)
        return 0;
    std::vector<std::string> tables;
    if (StoreCore::DBMetaData* meta = connection.CreateDBMetaData()) {
        const int count = meta->GetTableCount();
        for (int i = 0; i < count && i < kMaxTables; ++i) {
            const char* name = meta->GetTableName(i);
            if (name == nullptr)
                continue;
            tables.emplace_back(name);
            const int columns = meta->GetColumnCount(name);
            for (int c = 0; c < columns && c < 64; ++c) {
                meta->GetColumnName(name, c);
                meta->GetColumnType(name, c);
            }
            meta->GetPrimaryKey(name);
            meta->GetGeometryColumn(name);
        }
        meta->Dispose();
    }
    for (const std::string& table : tables) {
        DbStore::SQLiteDataStore layer;
        if (layer.SetConnectionLyrRef(&connection, table.c_str())) {
            readLayer(layer);
            continue;
        }
        DbStore::SQLiteGeneralDataStore plain;
        if (plain.SetConnectionLyrRef(&connection, table.c_str()))
            readFeatures(plain);
    }
    connection.Close();
    return 0;
}
