#include <StoreCore/PrepareStatement.h>

namespace Vel {
namespace StoreCore {

PrepareStatement::~PrepareStatement() {}

} // namespace StoreCore
} // namespace Vel
