#ifndef VEL_STORECORE_CONNECTION_H
#define VEL_STORECORE_CONNECTION_H

#include <StoreCore/Enumerations.h>

#include <cstdint>

namespace Vel {
namespace StoreCore {

class FeatureClassSchema;
class FeatureSchema;
class GeneralDataStore;
class SpatialDataStore;

// An open or openable data source (a shapefile, a database file, a raster
// dataset), implemented by a provider library. A connection is created
// unopened with a reference count of 1; the caller sets its connection string
// and access flag and calls Open, and only the state "ConnectionState_Open"
// lets stores be created and bound. Stores refer to their connection without
// owning it and must be released before it.
//
// The order of the virtual operations is part of the binary contract with
// separately built provider libraries and must not change.
class Connection {
public:
    Connection();
    // A copy starts with the count of the connection it copies.
    Connection(const Connection& other);
    Connection& operator=(const Connection& other);

    virtual ~Connection();

    // Releases the connection at once, whatever its count; for connections
    // that were never shared. Deletes the object unless a provider says
    // otherwise.
    virtual void Dispose();

    // A new, unopened connection of the same provider with the same
    // connection string, encoding and update flag.
    virtual Connection* Clone() const = 0;

    virtual const char* GetConnectionString() const = 0;
    virtual void SetConnectionString(const char* connectionString) = 0;
    virtual DatastoreType GetDatastoreType() const = 0;
    virtual void SetDatastoreType(DatastoreType type) = 0;

    // The classes of layers the source offers; null where the provider keeps
    // no catalogue.
    virtual FeatureClassSchema* GetFeatureClassSchema() const = 0;

    // Code page of the attribute texts of the source.
    virtual Encoding GetEncoding() const = 0;
    virtual void SetEncoding(Encoding encoding) = 0;

    // True opens the source for writing, false for reading only.
    virtual bool GetAccessUpdate() const = 0;
    virtual void SetAccessUpdate(bool update) = 0;

    virtual ConnectionState GetConnectionState() const = 0;
    // Opens the source and returns the new state; only
    // "ConnectionState_Open" means usable.
    virtual ConnectionState Open() = 0;
    virtual void Close() = 0;
    // Writes pending changes to the source.
    virtual void Flush() = 0;

    // True for a DBConnection; test it before any database-only operation.
    virtual bool IsDB() = 0;

    // Creates a new, empty layer with the schema and spatial reference in
    // the source; does not open it.
    virtual bool CreateDataStore(const char* connectionString, const char* layerName, FeatureSchema* schema,
        const char* spatialRef, SpatialReferenceType spatialRefType)
        = 0;

    // A new store object of this provider bound to nothing (a DataStore for
    // feature providers, an ImageDataCommandStore for raster providers); the
    // caller binds it with SetConnectionLyrRef and owns it.
    virtual SpatialDataStore* CreateDataStore() = 0;

    // A new table-only store object; null where the provider has none.
    virtual GeneralDataStore* CreateGeneralDataStore() = 0;

    virtual bool CopyDataStore(const char* from, const char* to) = 0;
    virtual bool DeleteDataStore(const char* name) = 0;
    virtual bool RenameDataStore(const char* from, const char* to) = 0;

    // Adds one to the reference count and returns the new count.
    int Reference();
    // Subtracts one and returns the new count; disposes nothing.
    int Dereference();
    int GetRefCount() const;

    // Gives back one reference through DataDriverManager::releaseConnection:
    // at a count of 0 the connection leaves the shared-connection table and
    // is disposed.
    bool Release();

private:
    int32_t m_refCount;
};

} // namespace StoreCore
} // namespace Vel

#endif
