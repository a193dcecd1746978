#ifndef VEL_RASTERSTORE_GDALCONNECTION_H
#define VEL_RASTERSTORE_GDALCONNECTION_H

#include <StoreCore/Connection.h>

#include <string>

namespace Vel {
namespace StoreCore {

class GDALDataCommandStore;

// The connection of the raster provider: one GDAL dataset named by the
// connection string (a file path or a GDAL connection text), opened shared
// by Open and closed by Close and the destructor. Stores made from it
// (GDALDataCommandStore) read and write that dataset and must be released
// before it.
//
// The first connection made in a process registers GDAL's drivers; the
// static creators below register them too when no connection was made yet.
// GDAL's own messages never reach the console: the reason of a failure is
// left in LastError.
class GDALConnection : public Connection {
public:
    GDALConnection();
    // A connection owns its dataset and is never copied; Clone makes a new,
    // unopened one.
    GDALConnection(const GDALConnection&) = delete;
    GDALConnection& operator=(const GDALConnection&) = delete;
    ~GDALConnection() override;

    void Dispose() override;
    // Same connection string, encoding and update flag; neither the type nor
    // the dataset: the clone must be opened.
    Connection* Clone() const override;

    const char* GetConnectionString() const override;
    void SetConnectionString(const char* connectionString) override;
    DatastoreType GetDatastoreType() const override;
    void SetDatastoreType(DatastoreType type) override;
    // Null: a raster source keeps no catalogue of feature classes.
    FeatureClassSchema* GetFeatureClassSchema() const override;
    Encoding GetEncoding() const override;
    void SetEncoding(Encoding encoding) override;
    bool GetAccessUpdate() const override;
    void SetAccessUpdate(bool update) override;
    ConnectionState GetConnectionState() const override;

    // Closes a dataset already held, then opens the connection string shared
    // (update access when the update flag is set). Open on success, with the
    // type taken from the lower-cased string ("sde:" anywhere gives
    // DatastoreType_SDE_GDAL, "geor::" or "georaster::" DatastoreType_OCI_GDAL,
    // anything else DatastoreType_File_GDAL); Closed for an empty string,
    // without calling GDAL; Busy (0) when GDAL cannot open it.
    ConnectionState Open() override;
    // Closes the dataset when one is held; the state becomes Closed.
    void Close() override;
    // Nothing: GDAL writes when the dataset is flushed or closed.
    void Flush() override;
    bool IsDB() override;

    // Creates an empty raster dataset at connectionString with the size, band
    // count and sample type of the schema's ImageSchema: GeoTIFF for a path
    // ending in ".tif", HFA (Erdas Imagine) otherwise. The file is written
    // under a private name beside the path and moved over it once closed.
    // False without a path or a schema, for a schema without ImageSchema, or
    // when GDAL cannot create it.
    bool CreateDataStore(const char* connectionString, const char* layerName, FeatureSchema* schema,
        const char* spatialRef, SpatialReferenceType spatialRefType) override;
    // A new GDALDataCommandStore over this connection, owned by the caller;
    // bind it with SetConnectionRef or SetConnectionLyrRef.
    SpatialDataStore* CreateDataStore() override;
    // Null: a raster has no table.
    GeneralDataStore* CreateGeneralDataStore() override;
    // False: a raster connection copies, deletes and renames nothing.
    bool CopyDataStore(const char* from, const char* to) override;
    bool DeleteDataStore(const char* name) override;
    bool RenameDataStore(const char* from, const char* to) override;

    // As CreateDataStore(), typed.
    GDALDataCommandStore* CreateDataCommandStore();
    // Deletes a store made by this connection; null is ignored.
    void DestroyDataCommandStore(GDALDataCommandStore* store);

    // A new closed connection.
    static GDALConnection* CreateConnection();
    // A new connection holding a dataset newly created with the named GDAL
    // driver at path ("MEM" with an empty path gives an in-memory dataset),
    // with the size, band count and sample type given and no creation
    // options. Its connection string is the path and its state stays Closed
    // although it holds the dataset. Null when GDAL knows no such driver; a
    // connection without a dataset when the creation failed (the reason is
    // in LastError).
    static GDALConnection* CreateConnection(
        const char* driverName, const char* path, int xSize, int ySize, int bandCount, DataType type);
    // A new closed connection holding a warped virtual dataset over the
    // source's dataset (bilinear, exact), from the source WKT to the target
    // WKT. Null when an argument is null or the source holds no dataset; a
    // connection without a dataset when GDAL fails.
    static GDALConnection* CreateConnectionWarpedVRT(
        GDALConnection* source, const char* sourceWkt, const char* targetWkt);

    // Registers GDAL's drivers once per process (until destroyGDAL).
    static void initialGDAL();
    // Releases GDAL's driver manager when the drivers were registered; only
    // when called, never at unload.
    static void destroyGDAL();

private:
    friend class GDALDataCommandStore;
    friend class GDALBand;

    // The GDAL dataset handle (GDALDatasetH); null while nothing is held.
    void* getDataset() const;
    // Replaces the handle; the connection owns the new one. An old handle is
    // closed first.
    void setDataset(void* dataset);
    void closeDataset();

    DatastoreType m_datastoreType;
    std::string m_connectionString;
    Encoding m_encoding;
    ConnectionState m_state;
    bool m_accessUpdate;
    void* m_dataset;
};

} // namespace StoreCore
} // namespace Vel

#endif
