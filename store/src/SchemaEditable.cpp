#include <StoreCore/SchemaEditable.h>

namespace Vel {
namespace StoreCore {

// Defined here so that the type's identity lives in this library alone: the
// dynamic_cast of a tool finds the interface of a store made in a provider
// library loaded with RTLD_LOCAL.
SchemaEditable::~SchemaEditable() = default;

} // namespace StoreCore
} // namespace Vel
