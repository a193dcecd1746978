#ifndef VEL_STORECORE_CONNECTIONINFO_H
#define VEL_STORECORE_CONNECTIONINFO_H

#include <string>

namespace Vel {
namespace StoreCore {

class ProviderInfo;

// Parameters of a database connection, carried by a DBConnection. All texts
// start empty; a null text given to a setter is stored as the empty text.
// A copy shares the provider info pointer without owning it, and the
// destructor leaves the provider info alone: only setProviderInfo with its
// release flag destroys one.
class ConnectionInfo {
public:
    static ConnectionInfo* Create();
    // Null is allowed.
    static void Destroy(ConnectionInfo* info);

    ConnectionInfo();
    ConnectionInfo(const ConnectionInfo& other) = default;
    ConnectionInfo& operator=(const ConnectionInfo& other) = default;
    ~ConnectionInfo();

    void setHost(const char* host);
    void setPort(const char* port);
    void setService(const char* service);
    void setDatabase(const char* database);
    void setUsername(const char* userName);
    void setPassword(const char* password);

    void setConnection(
        const char* host, const char* port, const char* database, const char* userName, const char* password);
    void setConnection(const char* service, const char* database, const char* userName, const char* password);
    void setDataSource(const char* source1, const char* source2, const char* source3, const char* source4,
        const char* source5);

    // Never null.
    const char* host() const;
    const char* port() const;
    const char* database() const;
    const char* username() const;
    const char* password() const;

    ProviderInfo* getProviderInfo();
    // With releaseOld true, destroys the provider info held before.
    void setProviderInfo(ProviderInfo* info, bool releaseOld);

private:
    ProviderInfo* m_providerInfo;
    std::string m_host;
    std::string m_port;
    std::string m_service;
    std::string m_database;
    std::string m_username;
    std::string m_password;
    std::string m_dataSources[5];
};

} // namespace StoreCore
} // namespace Vel

#endif
