#include <StoreCore/DBMetaData.h>

namespace Vel {
namespace StoreCore {

DBMetaData::~DBMetaData() {}

} // namespace StoreCore
} // namespace Vel
