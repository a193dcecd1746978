#include <StoreCore/CallableStatement.h>

namespace Vel {
namespace StoreCore {

CallableStatement::~CallableStatement() {}

} // namespace StoreCore
} // namespace Vel
