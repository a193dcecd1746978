#ifndef VEL_SHAPESTORE_SHPCONNECTION_H
#define VEL_SHAPESTORE_SHPCONNECTION_H

#include <StoreCore/Connection.h>

#include <string>

namespace Vel {
namespace StoreCore {

// The connection of the shapefile provider: one shapefile, named by the full
// path of its ".shp". Opening it opens the ".shp"/".shx" pair and the ".dbf"
// beside it through shapelib; the layer store (ShpDataStore) reads and
// writes both through the connection. It also creates new shapefiles and
// copies, deletes and renames whole shapefile sets in the folder of its own
// file.
class ShpConnection : public Connection {
public:
    ShpConnection();
    // A copy takes the settings (count, type, connection string, encoding,
    // access flag) but not the open files: it starts closed, so that no two
    // connections ever close the same handle.
    ShpConnection(const ShpConnection& other);
    ShpConnection& operator=(const ShpConnection& other);
    ~ShpConnection() override;

    void Dispose() override;
    Connection* Clone() const override;

    const char* GetConnectionString() const override;
    void SetConnectionString(const char* connectionString) override;
    DatastoreType GetDatastoreType() const override;
    void SetDatastoreType(DatastoreType type) override;
    FeatureClassSchema* GetFeatureClassSchema() const override;
    Encoding GetEncoding() const override;
    void SetEncoding(Encoding encoding) override;
    bool GetAccessUpdate() const override;
    void SetAccessUpdate(bool update) override;
    ConnectionState GetConnectionState() const override;

    // Open when at least one of the ".shp" and the ".dbf" opened, Busy when
    // neither did, Closed for an empty connection string.
    ConnectionState Open() override;
    void Close() override;
    void Flush() override;
    bool IsDB() override;

    // Creates a new shapefile set at connectionString (the ".shp" path); the
    // layer name is not used and no open connection is needed.
    bool CreateDataStore(const char* connectionString, const char* layerName, FeatureSchema* schema,
        const char* spatialRef, SpatialReferenceType spatialRefType) override;
    SpatialDataStore* CreateDataStore() override;
    GeneralDataStore* CreateGeneralDataStore() override;

    // Layer names are file titles in the folder of this connection's file.
    bool CopyDataStore(const char* from, const char* to) override;
    bool DeleteDataStore(const char* name) override;
    bool RenameDataStore(const char* from, const char* to) override;

    // The shapelib handles (SHPHandle, DBFHandle); null while closed or when
    // that file did not open. The shape handle reads in shapelib's fast
    // mode: a record read through it lives in the handle's own arrays, so
    // each one is destroyed before the next is read.
    void* GetSHPInfo() const;
    void* GetDBFInfo() const;
    // Whether the open files were opened for writing (the access flag may
    // have changed since; it takes effect at the next Open).
    bool IsOpenForUpdate() const;

private:
    enum class SetOperation { Copy, Delete, Rename };
    bool runSetOperation(SetOperation operation, const char* from, const char* to);

    DatastoreType m_datastoreType;
    std::string m_connectionString;
    Encoding m_encoding;
    ConnectionState m_state;
    bool m_accessUpdate;
    bool m_openForUpdate;
    void* m_shp;
    void* m_dbf;
};

}  // namespace StoreCore
}  // namespace Vel

#endif
