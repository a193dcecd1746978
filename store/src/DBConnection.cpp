#include <StoreCore/DBConnection.h>

namespace Vel {
namespace StoreCore {

DBConnection::DBConnection() {}

DBConnection::DBConnection(const DBConnection& other)
    : Connection(other)
{
}

DBConnection& DBConnection::operator=(const DBConnection& other)
{
    Connection::operator=(other);
    return *this;
}

DBConnection::~DBConnection() {}

} // namespace StoreCore
} // namespace Vel
