/*
 * Test doubles that stand in for a connection and for three kinds of data store without any
 * backend. Calls answer with an empty result (null, false, zero, -1, an empty text or an empty
 * container), and setters discard their argument, so a getter gives the same answer before and
 * after. The stores are put together from two macros holding the spatial and the table overrides:
 * one store takes both, the other two take one each and write out the rest. Both macros are
 * undefined at the end, so they do not reach including files. The only state is the flag pointer
 * through which a connection reports its own destruction.
 */
#ifndef VEL_STORECORE_TESTS_INTERFACESTUBS_H
#define VEL_STORECORE_TESTS_INTERFACESTUBS_H

// Minimal implementations of the provider interfaces: each implements only
// the operations the interface leaves pure, so the interface's own defaults
// show through.

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/GeneralDataStore.h>
#include <StoreCore/ImageDataCommandStore.h>

namespace VelStoreCoreTests {

using namespace Vel::StoreCore;
using Vel::Geometries::Envelope;
using Vel::Geometries::Geometry;

// Lets a test see when a connection is destroyed: pass the address of a bool that starts as false,
// hand the connection over, and check whether the bool has become true. The bool has to outlive
// the connection, because the destructor writes to it.
class StubConnection : public Connection {
public:
    explicit StubConnection(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    // A copy made this way shares the flag pointer, so destroying either object sets the same
    // bool. Clone() behaves differently.
    StubConnection(const StubConnection&) = default;
    ~StubConnection() override
    {
        // Connections built without a flag, which includes those from Clone(), have nothing to
        // report to.
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

    // The clone gets no flag, so destroying it cannot be mistaken for the destruction of the
    // original. It is a plain new object, and whoever calls Clone() has to delete it.
    Connection* Clone() const override { return new StubConnection(); }
    // A literal has static storage, so the returned pointer stays valid even after the connection
    // is gone.
    const char* GetConnectionString() const override { return ""; }
    void SetConnectionString(const char*) override {}
    DatastoreType GetDatastoreType() const override { return DatastoreType_Unknown; }
    void SetDatastoreType(DatastoreType) override {}
    FeatureClassSchema* GetFeatureClassSchema() const override { return nullptr; }
    Encoding GetEncoding() const override { return Encoding_UTF8; }
    void SetEncoding(Encoding) override {}
    bool GetAccessUpdate() const override { return false; }
    void SetAccessUpdate(bool) override {}
    ConnectionState GetConnectionState() const override { return ConnectionState_Closed; }
    // Opening does not succeed: the result agrees with GetConnectionState(), which stays closed
    // before and after the call.
    ConnectionState Open() override { return ConnectionState_Closed; }
    void Close() override {}
    void Flush() override {}
    bool IsDB() override { return false; }
    bool CreateDataStore(const char*, const char*, FeatureSchema*, const char*, SpatialReferenceType) override
    {
        return false;
    }
    // Differs from the overload above in its result: this one hands back a store pointer, and code
    // under test gets null rather than false.
    SpatialDataStore* CreateDataStore() override { return nullptr; }
    GeneralDataStore* CreateGeneralDataStore() override { return nullptr; }
    bool CopyDataStore(const char*, const char*) override { return false; }
    bool DeleteDataStore(const char*) override { return false; }
    bool RenameDataStore(const char*, const char*) override { return false; }

private:
    // Not owned. Null means that destruction goes unreported.
    bool* m_destroyed;
};

// To be expanded inside a class body, under the access level the overrides should have. Since each
// function is marked override, the base must declare a virtual with the same signature or the
// class will not compile. Every line but the last must end in a backslash, and a line comment
// inside would swallow the rest of the macro, because lines are joined before comments are
// removed.
#define VEL_STUB_SPATIAL_OPERATIONS                                                                             \
    const char* GetSpatialRef() const override { return ""; }                                                  \
    void SetSpatialRef(const char*) override {}                                                                \
    SpatialReferenceType GetRefFrameType() const override { return SpatialReferenceType_Uknown; }              \
    void SetRefFrameType(SpatialReferenceType) override {}                                                     \
    Envelope GetExtent(bool) override { return Envelope(); }                                                   \
    void SetExtent(const Envelope&) override {}                                                                \
    void SetSpatialFilter(Geometry*, SpatialOperations, bool) override {}                                      \
    void SetSpatialFilterRect(double, double, double, double, SpatialOperations) override {}

// Describes a table with no rows: the count is 0, the highest ID is -1, and the first
// GetNextFeature() already returns null, so a reading loop ends at once. Edits report failure,
// with -1 in place of a new ID for the single insert. The GetFeature() overload that takes two
// vectors leaves both as they were passed. The same rules on backslashes and line comments apply
// as for the spatial macro.
#define VEL_STUB_TABLE_OPERATIONS                                                                               \
    FeatureSchema* GetFeatureSchema() const override { return nullptr; }                                       \
    int GetFeatureCount(bool) const override { return 0; }                                                     \
    int GetMaxFeatureID() const override { return -1; }                                                        \
    void SetAttributeFilter(const char*) override {}                                                           \
    StoreCoreVectorT<int> CriteriaQuery(const char*, const Geometry*, SpatialOperations) override              \
    {                                                                                                          \
        return StoreCoreVectorT<int>();                                                                        \
    }                                                                                                          \
    StoreCoreVectorT<int> GetSelection() override { return StoreCoreVectorT<int>(); }                          \
    Feature* GetNextFeature() override { return nullptr; }                                                     \
    void GetFeature(StoreCoreVectorT<int>&, StoreCoreVectorT<Feature*>&) override {}                           \
    Feature* GetFeature(int) override { return nullptr; }                                                      \
    bool UpdateFeature(StoreCoreVectorT<Feature*>&) override { return false; }                                 \
    bool UpdateFeature(Feature*) override { return false; }                                                    \
    bool InsertFeature(StoreCoreVectorT<Feature*>&) override { return false; }                                 \
    int InsertFeature(Feature*) override { return -1; }                                                        \
    bool DeleteFeature(StoreCoreVectorT<int>&) override { return false; }                                      \
    bool DeleteFeature(int) override { return false; }                                                         \
    bool DeleteSelection() override { return false; }

// The one store here with both spatial and table operations, so only the spatial index functions
// are written out.
class StubDataStore : public DataStore {
public:
    VEL_STUB_SPATIAL_OPERATIONS
    bool CreateSpatialIndex(bool) override { return false; }
    bool GetUpdateSpatialIndex() const override { return false; }
    void SetUpdateSpatialIndex(bool) override {}
    VEL_STUB_TABLE_OPERATIONS
};

// A table without geometry: it takes the table macro but not the spatial one, and adds the
// connection and layer functions.
class StubGeneralDataStore : public GeneralDataStore {
public:
    Connection* GetConnection() const override { return nullptr; }
    // The pointer is neither kept nor deleted, so the caller still owns the connection and
    // GetConnection() goes on returning null.
    bool SetConnectionRef(Connection*) override { return false; }
    void ResetReading() override {}
    bool SetConnectionLyrRef(Connection*, const char*) override { return false; }
    // Null, not an empty text as GetSpatialRef() gives in the other stores. Test before building a
    // std::string from it.
    const char* GetLayerName() const override { return nullptr; }
    void SetLayerName(const char*) override {}
    VEL_STUB_TABLE_OPERATIONS
};

// A raster without pixels: width, height and band count are 0, which fits GetRasterBand()
// returning null for any index.
class StubImageStore : public ImageDataCommandStore {
public:
    Connection* GetConnection() const override { return nullptr; }
    bool SetConnectionRef(Connection*) override { return false; }
    void ResetReading() override {}
    VEL_STUB_SPATIAL_OPERATIONS
    bool SetConnectionLyrRef(Connection*, const char*) override { return false; }
    const char* GetLayerName() const override { return nullptr; }
    void SetLayerName(const char*) override {}
    int GetRasterXSize() override { return 0; }
    int GetRasterYSize() override { return 0; }
    int GetRasterCount() override { return 0; }
    RasterBand* GetRasterBand(int) override { return nullptr; }
    const char* GetProjectionRef() override { return ""; }
    void SetProjection(const char*) override {}
    // The array is left as passed. After false, a caller must not read coefficients from it unless
    // it filled them in beforehand.
    bool GetGeoTransform(double*) override { return false; }
    void SetGeoTransform(double*) override {}
    bool AddBand(DataType, char**) override { return false; }
    bool AdviseRead(int, int, int, int, int, int, DataType, int, int*, char**) override { return false; }
    // Fails without touching the buffer, for reading and writing alike.
    bool RasterIO(ReadWriteFlag, int, int, int, int, void*, int, int, DataType, int, int*, int, int, int) override
    {
        return false;
    }
    bool BuildOverviews(const char*, int, int*, int, int*) override { return false; }
    Access GetAccess() override { return Access_ReadOnly; }
    int GetShared() override { return 0; }
    void FlushCache() override {}
};

#undef VEL_STUB_SPATIAL_OPERATIONS
#undef VEL_STUB_TABLE_OPERATIONS

} // namespace VelStoreCoreTests

#endif
