#include <StoreCore/Connection.h>

#include <StoreCore/DataDriverManager.h>

namespace Vel {
namespace StoreCore {

Connection::Connection()
    : m_refCount(1)
{
}

Connection::Connection(const Connection& other) = default;

Connection& Connection::operator=(const Connection& other) = default;

Connection::~Connection() {}

void Connection::Dispose()
{
    delete this;
}

int Connection::Reference()
{
    return ++m_refCount;
}

int Connection::Dereference()
{
    return --m_refCount;
}

int Connection::GetRefCount() const
{
    return m_refCount;
}

bool Connection::Release()
{
    return DataDriverManager::releaseConnection(this);
}

} // namespace StoreCore
} // namespace Vel
