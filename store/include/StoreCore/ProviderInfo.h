#ifndef VEL_STORECORE_PROVIDERINFO_H
#define VEL_STORECORE_PROVIDERINFO_H

#include <string>

namespace Vel {
namespace StoreCore {

// Five free texts that a database provider may attach to a connection's
// parameters (ConnectionInfo). Nothing in the system gives them a meaning.
class ProviderInfo {
public:
    static const int TextCount = 5;

    static ProviderInfo* Create();
    // Null is allowed.
    static void Destroy(ProviderInfo* info);

    // The text at index 0..4; the empty text for other indices. Never null.
    const char* GetText(int index) const;
    // Null stores the empty text; other indices are ignored.
    void SetText(int index, const char* text);

    ProviderInfo() = default;
    ProviderInfo(const ProviderInfo&) = default;
    ProviderInfo& operator=(const ProviderInfo&) = default;
    ~ProviderInfo() = default;

private:
    std::string m_texts[TextCount];
};

} // namespace StoreCore
} // namespace Vel

#endif
