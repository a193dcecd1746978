#ifndef VEL_STORECORE_DBCONNECTION_H
#define VEL_STORECORE_DBCONNECTION_H

#include <StoreCore/Connection.h>

namespace Vel {
namespace StoreCore {

class CallableStatement;
class ConnectionInfo;
class DBMetaData;
class PrepareStatement;
class Statement;

// A connection to a database, with statements and transactions. Its IsDB
// is true; a shared database connection whose Ping fails is reopened before
// it is handed out again.
//
// The order of the virtual operations is part of the binary contract with
// separately built provider libraries and must not change.
class DBConnection : public Connection {
public:
    DBConnection();
    DBConnection(const DBConnection& other);
    DBConnection& operator=(const DBConnection& other);
    ~DBConnection() override;

    // A database provider releases its connections itself.
    void Dispose() override = 0;

    virtual ConnectionInfo* GetConnectionInfo() const = 0;
    virtual void SetConnectionInfo(ConnectionInfo* info) = 0;
    virtual int GetConnectionTimeout() const = 0;
    virtual void SetConnectionTimeout(int seconds) = 0;

    // True while the database answers.
    virtual bool Ping() = 0;

    virtual DBMetaData* CreateDBMetaData() = 0;
    virtual Statement* CreateStatement(const char* sql) = 0;
    virtual PrepareStatement* CreatePrepareStatement(const char* sql) = 0;
    virtual CallableStatement* CreateCallableStatement(const char* sql) = 0;
    virtual int Execute(const char* sql) = 0;

    virtual bool BeginTransaction() = 0;
    virtual bool CommitTransaction() = 0;
    virtual bool RollbackTransaction() = 0;
    virtual void SetAutoCommit(bool autoCommit) = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
