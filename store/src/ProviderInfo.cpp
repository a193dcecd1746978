#include <StoreCore/ProviderInfo.h>

namespace Vel {
namespace StoreCore {

ProviderInfo* ProviderInfo::Create()
{
    return new ProviderInfo();
}

void ProviderInfo::Destroy(ProviderInfo* info)
{
    delete info;
}

const char* ProviderInfo::GetText(int index) const
{
    if (index < 0 || index >= TextCount)
        return "";
    return m_texts[index].c_str();
}

void ProviderInfo::SetText(int index, const char* text)
{
    if (index < 0 || index >= TextCount)
        return;
    m_texts[index] = text != nullptr ? text : "";
}

} // namespace StoreCore
} // namespace Vel
