#include <StoreCore/ConnectionInfo.h>

#include <StoreCore/ProviderInfo.h>

namespace Vel {
namespace StoreCore {

namespace {

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

ConnectionInfo* ConnectionInfo::Create()
{
    return new ConnectionInfo();
}

void ConnectionInfo::Destroy(ConnectionInfo* info)
{
    delete info;
}

ConnectionInfo::ConnectionInfo()
    : m_providerInfo(nullptr)
{
}

ConnectionInfo::~ConnectionInfo() {}

void ConnectionInfo::setHost(const char* host)
{
    m_host = orEmpty(host);
}

void ConnectionInfo::setPort(const char* port)
{
    m_port = orEmpty(port);
}

void ConnectionInfo::setService(const char* service)
{
    m_service = orEmpty(service);
}

void ConnectionInfo::setDatabase(const char* database)
{
    m_database = orEmpty(database);
}

void ConnectionInfo::setUsername(const char* userName)
{
    m_username = orEmpty(userName);
}

void ConnectionInfo::setPassword(const char* password)
{
    m_password = orEmpty(password);
}

void ConnectionInfo::setConnection(
    const char* host, const char* port, const char* database, const char* userName, const char* password)
{
    setHost(host);
    setPort(port);
    setDatabase(database);
    setUsername(userName);
    setPassword(password);
}

void ConnectionInfo::setConnection(
    const char* service, const char* database, const char* userName, const char* password)
{
    setService(service);
    setDatabase(database);
    setUsername(userName);
    setPassword(password);
}

void ConnectionInfo::setDataSource(
    const char* source1, const char* source2, const char* source3, const char* source4, const char* source5)
{
    const char* sources[5] = {source1, source2, source3, source4, source5};
    for (int i = 0; i < 5; ++i)
        m_dataSources[i] = orEmpty(sources[i]);
}

const char* ConnectionInfo::host() const
{
    return m_host.c_str();
}

const char* ConnectionInfo::port() const
{
    return m_port.c_str();
}

const char* ConnectionInfo::database() const
{
    return m_database.c_str();
}

const char* ConnectionInfo::username() const
{
    return m_username.c_str();
}

const char* ConnectionInfo::password() const
{
    return m_password.c_str();
}

ProviderInfo* ConnectionInfo::getProviderInfo()
{
    return m_providerInfo;
}

void ConnectionInfo::setProviderInfo(ProviderInfo* info, bool releaseOld)
{
    // Keeping the same record while releasing "the old one" would leave a
    // dangling pointer behind.
    if (releaseOld && m_providerInfo != nullptr && m_providerInfo != info)
        ProviderInfo::Destroy(m_providerInfo);
    m_providerInfo = info;
}

} // namespace StoreCore
} // namespace Vel
