#include <StoreCore/DBConnection.h>

namespace Vel {
namespace StoreCore {

DBConnection::DBConnection() {}

DBConnection::DBConnection(const DBConnection& other) = default;

DBConnection& DBConnection::operator=(const DBConnection& other) = default;

DBConnection::~DBConnection() {}

} // namespace StoreCore
} // namespace Vel
