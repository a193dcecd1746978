#ifndef VEL_STORECORE_DBMETADATA_H
#define VEL_STORECORE_DBMETADATA_H

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {

// Description of a database, implemented by the database provider only.
//
// The order of the virtual operations (24 operations, then the destructor)
// is part of the binary contract with separately built provider libraries
// and must not change.
class DBMetaData {
public:
    virtual void Dispose() = 0;
    virtual const char* GetDatabaseProductName() = 0;
    virtual const char* GetDatabaseProductVersion() = 0;
    virtual const char* GetDriverName() = 0;
    virtual const char* GetDriverVersion() = 0;
    virtual const char* GetUserName() = 0;
    virtual const char* GetURL() = 0;
    virtual bool IsReadOnly() = 0;
    virtual bool SupportsTransactions() = 0;
    virtual bool SupportsSpatial() = 0;
    virtual const char* GetIdentifierQuoteString() = 0;
    virtual const char* GetSearchStringEscape() = 0;
    virtual const char* GetCatalogSeparator() = 0;
    virtual int GetMaxConnections() = 0;
    virtual int GetMaxColumnNameLength() = 0;
    virtual int GetMaxTableNameLength() = 0;
    virtual int GetTableCount() = 0;
    virtual const char* GetTableName(int index) = 0;
    virtual bool HasTable(const char* table) = 0;
    virtual int GetColumnCount(const char* table) = 0;
    virtual const char* GetColumnName(const char* table, int column) = 0;
    virtual DataType GetColumnType(const char* table, int column) = 0;
    virtual const char* GetPrimaryKey(const char* table) = 0;
    virtual const char* GetGeometryColumn(const char* table) = 0;
    virtual ~DBMetaData();
};

} // namespace StoreCore
} // namespace Vel

#endif
