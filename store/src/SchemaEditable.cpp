#include <StoreCore/SchemaEditable.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace StoreCore {

// Defined here so that the type's identity lives in this library alone: the
// dynamic_cast of a tool finds the interface of a store made in a provider
// library loaded with RTLD_LOCAL.
SchemaEditable::~SchemaEditable() = default;

bool SchemaEditable::DeleteField(const char* name)
{
    return LastError::fail("schema change", std::string("the provider cannot remove the field ") +
        (name != nullptr ? name : ""));
}

bool SchemaEditable::AlterField(const char* name, const Field&)
{
    return LastError::fail("schema change", std::string("the provider cannot redefine the field ") +
        (name != nullptr ? name : ""));
}

} // namespace StoreCore
} // namespace Vel
