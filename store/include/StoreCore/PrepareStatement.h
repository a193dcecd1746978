#ifndef VEL_STORECORE_PREPARESTATEMENT_H
#define VEL_STORECORE_PREPARESTATEMENT_H

#include <StoreCore/Statement.h>

namespace Vel {
namespace StoreCore {

class Variant;

// A prepared statement with bound parameters, implemented by the database
// provider only. Adds three operations to those of Statement.
class PrepareStatement : public Statement {
public:
    ~PrepareStatement() override;
    // Binds a copy of the value to the parameter at index (from 1).
    virtual bool SetParameter(int index, const Variant& value) = 0;
    virtual int GetParameterCount() = 0;
    virtual void ClearParameters() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
