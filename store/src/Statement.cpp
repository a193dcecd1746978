#include <StoreCore/Statement.h>

namespace Vel {
namespace StoreCore {

Statement::~Statement() {}

} // namespace StoreCore
} // namespace Vel
