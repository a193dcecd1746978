// A provider library for the tests. Its connection string is a folder; the
// connection opens while the folder exists. A layer is a file
// "<folder>/<layer>.layer", which CreateDataStore writes with the schema
// name and spatial reference it was given, and which a store binds to.
// Built twice: as a plain connection, and with VEL_TEST_PROVIDER_DB as a
// database connection whose Ping fails while "<folder>/ping-fails" exists
// and whose GetConnectionTimeout reports how often Open was called.

#include <StoreCore/DBConnection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace Vel::StoreCore;

namespace {

bool pathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

#ifdef VEL_TEST_PROVIDER_DB
using ConnectionBase = DBConnection;
#else
using ConnectionBase = Connection;
#endif

class TestConnection : public ConnectionBase {
public:
    void Dispose() override { delete this; }

    Connection* Clone() const override
    {
        TestConnection* copy = new TestConnection();
        copy->m_connectionString = m_connectionString;
        copy->m_encoding = m_encoding;
        copy->m_update = m_update;
        return copy;
    }

    const char* GetConnectionString() const override { return m_connectionString.c_str(); }
    void SetConnectionString(const char* text) override { m_connectionString = text != nullptr ? text : ""; }
    DatastoreType GetDatastoreType() const override { return DatastoreType_SHP; }
    void SetDatastoreType(DatastoreType) override {}
    FeatureClassSchema* GetFeatureClassSchema() const override { return nullptr; }
    Encoding GetEncoding() const override { return m_encoding; }
    void SetEncoding(Encoding encoding) override { m_encoding = encoding; }
    bool GetAccessUpdate() const override { return m_update; }
    void SetAccessUpdate(bool update) override { m_update = update; }
    ConnectionState GetConnectionState() const override { return m_state; }

    ConnectionState Open() override
    {
        ++m_openCount;
        m_state = !m_connectionString.empty() && pathExists(m_connectionString) ? ConnectionState_Open
                                                                                 : ConnectionState_Closed;
        return m_state;
    }

    void Close() override { m_state = ConnectionState_Closed; }
    void Flush() override {}

#ifdef VEL_TEST_PROVIDER_DB
    bool IsDB() override { return true; }
#else
    bool IsDB() override { return false; }
#endif

    bool CreateDataStore(const char* connectionString, const char* layerName, FeatureSchema* schema,
        const char* spatialRef, SpatialReferenceType spatialRefType) override
    {
        if (connectionString == nullptr || layerName == nullptr || schema == nullptr)
            return false;
        FILE* file = fopen((std::string(connectionString) + "/" + layerName + ".layer").c_str(), "w");
        if (file == nullptr)
            return false;
        fprintf(file, "schema=%s\nspatialRef=%s\ntype=%d\n", schema->GetName(),
            spatialRef != nullptr ? spatialRef : "", static_cast<int>(spatialRefType));
        fclose(file);
        return true;
    }

    SpatialDataStore* CreateDataStore() override;
    GeneralDataStore* CreateGeneralDataStore() override { return nullptr; }
    bool CopyDataStore(const char*, const char*) override { return false; }
    bool DeleteDataStore(const char*) override { return false; }
    bool RenameDataStore(const char*, const char*) override { return false; }

#ifdef VEL_TEST_PROVIDER_DB
    ConnectionInfo* GetConnectionInfo() const override { return nullptr; }
    void SetConnectionInfo(ConnectionInfo*) override {}
    int GetConnectionTimeout() const override { return m_openCount; }
    void SetConnectionTimeout(int) override {}
    bool Ping() override
    {
        return m_state == ConnectionState_Open && !pathExists(m_connectionString + "/ping-fails");
    }
    DBMetaData* CreateDBMetaData() override { return nullptr; }
    Statement* CreateStatement(const char*) override { return nullptr; }
    PrepareStatement* CreatePrepareStatement(const char*) override { return nullptr; }
    CallableStatement* CreateCallableStatement(const char*) override { return nullptr; }
    int Execute(const char*) override { return -1; }
    bool BeginTransaction() override { return false; }
    bool CommitTransaction() override { return false; }
    bool RollbackTransaction() override { return false; }
    void SetAutoCommit(bool) override {}
#endif

private:
    std::string m_connectionString;
    Encoding m_encoding = Encoding_UTF8;
    bool m_update = false;
    ConnectionState m_state = ConnectionState_Closed;
    int m_openCount = 0;
};

class TestStore : public DataStore {
public:
    ~TestStore() override { FeatureSchema::DestroyFeatureSchema(m_schema); }

    Connection* GetConnection() const override { return m_connection; }

    bool SetConnectionRef(Connection* connection) override
    {
        if (connection == nullptr || connection->GetConnectionState() != ConnectionState_Open)
            return false;
        std::string layerFile = std::string(connection->GetConnectionString()) + "/" + m_layerName + ".layer";
        if (m_layerName.empty() || !pathExists(layerFile))
            return false;
        m_connection = connection;
        FeatureSchema::DestroyFeatureSchema(m_schema);
        m_schema = FeatureSchema::CreateFeatureSchema(m_layerName.c_str());
        return true;
    }

    void ResetReading() override {}
    void Dispose() override { delete this; }

    bool SetConnectionLyrRef(Connection* connection, const char* layerName) override
    {
        SetLayerName(layerName);
        return SetConnectionRef(connection);
    }

    const char* GetLayerName() const override { return m_layerName.c_str(); }
    void SetLayerName(const char* layerName) override { m_layerName = layerName != nullptr ? layerName : ""; }

    const char* GetSpatialRef() const override { return "EPSG:4326"; }
    void SetSpatialRef(const char*) override {}
    SpatialReferenceType GetRefFrameType() const override { return SpatialReferenceType_EPSG; }
    void SetRefFrameType(SpatialReferenceType) override {}
    Vel::Geometries::Envelope GetExtent(bool) override { return Vel::Geometries::Envelope(); }
    void SetExtent(const Vel::Geometries::Envelope&) override {}
    void SetSpatialFilter(Vel::Geometries::Geometry*, SpatialOperations, bool) override {}
    void SetSpatialFilterRect(double, double, double, double, SpatialOperations) override {}

    bool CreateSpatialIndex(bool) override { return false; }
    bool GetUpdateSpatialIndex() const override { return false; }
    void SetUpdateSpatialIndex(bool) override {}

    FeatureSchema* GetFeatureSchema() const override { return m_schema; }
    int GetFeatureCount(bool) const override { return 0; }
    int GetMaxFeatureID() const override { return -1; }
    void SetAttributeFilter(const char*) override {}
    StoreCoreVectorT<int> CriteriaQuery(const char*, const Vel::Geometries::Geometry*, SpatialOperations) override
    {
        return StoreCoreVectorT<int>();
    }
    StoreCoreVectorT<int> GetSelection() override { return StoreCoreVectorT<int>(); }
    Feature* GetNextFeature() override { return nullptr; }
    void GetFeature(StoreCoreVectorT<int>&, StoreCoreVectorT<Feature*>&) override {}
    Feature* GetFeature(int) override { return nullptr; }
    bool UpdateFeature(StoreCoreVectorT<Feature*>&) override { return false; }
    bool UpdateFeature(Feature*) override { return false; }
    bool InsertFeature(StoreCoreVectorT<Feature*>&) override { return false; }
    int InsertFeature(Feature*) override { return -1; }
    bool DeleteFeature(StoreCoreVectorT<int>&) override { return false; }
    bool DeleteFeature(int) override { return false; }
    bool DeleteSelection() override { return false; }

private:
    Connection* m_connection = nullptr;
    std::string m_layerName;
    FeatureSchema* m_schema = nullptr;
};

SpatialDataStore* TestConnection::CreateDataStore()
{
    return new TestStore();
}

} // namespace

extern "C" Connection* CreateConnection()
{
    return new TestConnection();
}
