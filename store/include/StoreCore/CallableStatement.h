#ifndef VEL_STORECORE_CALLABLESTATEMENT_H
#define VEL_STORECORE_CALLABLESTATEMENT_H

#include <StoreCore/Enumerations.h>
#include <StoreCore/PrepareStatement.h>

namespace Vel {
namespace StoreCore {

// A stored-procedure call, implemented by the database provider only. Adds
// four operations to those of PrepareStatement.
class CallableStatement : public PrepareStatement {
public:
    ~CallableStatement() override;
    virtual bool RegisterOutParameter(int index, DataType type) = 0;
    virtual bool SetParameterDirection(int index, ParameterDirection direction) = 0;
    // Copies the value of an output parameter after the call.
    virtual bool GetParameter(int index, Variant& value) = 0;
    // True when the last parameter read was SQL NULL.
    virtual bool WasNull() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
