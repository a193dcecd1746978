#ifndef VEL_STORECORE_STATEMENT_H
#define VEL_STORECORE_STATEMENT_H

namespace Vel {
namespace StoreCore {

class DBConnection;
class ResultSet;

// A database statement, implemented by the database provider only.
//
// The order of the virtual operations (the destructor first, then 17
// operations) is part of the binary contract with separately built provider
// libraries and must not change.
class Statement {
public:
    virtual ~Statement();
    virtual void Dispose() = 0;
    virtual DBConnection* GetConnection() = 0;
    virtual const char* GetSql() const = 0;
    virtual void SetSql(const char* sql) = 0;
    // True when the statement produced a result set.
    virtual bool Execute() = 0;
    // A result set the caller disposes; null on failure.
    virtual ResultSet* ExecuteQuery() = 0;
    // Number of rows changed; -1 on failure.
    virtual int ExecuteUpdate() = 0;
    virtual ResultSet* GetResultSet() = 0;
    virtual int GetUpdateCount() = 0;
    virtual bool GetMoreResults() = 0;
    virtual void Close() = 0;
    virtual void Cancel() = 0;
    virtual int GetMaxRows() = 0;
    virtual void SetMaxRows(int rows) = 0;
    virtual int GetQueryTimeout() = 0;
    virtual void SetQueryTimeout(int seconds) = 0;
    virtual void ClearWarnings() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
