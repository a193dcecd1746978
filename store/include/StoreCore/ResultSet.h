#ifndef VEL_STORECORE_RESULTSET_H
#define VEL_STORECORE_RESULTSET_H

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {

class Variant;

// Rows returned by a statement, implemented by the database provider only.
//
// The order of the virtual operations (the destructor first, then seven
// operations) is part of the binary contract with separately built provider
// libraries and must not change.
class ResultSet {
public:
    virtual ~ResultSet();
    virtual void Dispose() = 0;
    // Moves to the next row; false after the last.
    virtual bool Next() = 0;
    virtual int GetColumnCount() = 0;
    virtual const char* GetColumnName(int column) = 0;
    virtual DataType GetColumnType(int column) = 0;
    // Copies the value of a column of the current row.
    virtual bool GetValue(int column, Variant& value) = 0;
    virtual void Close() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
