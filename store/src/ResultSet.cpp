#include <StoreCore/ResultSet.h>

namespace Vel {
namespace StoreCore {

ResultSet::~ResultSet() {}

} // namespace StoreCore
} // namespace Vel
