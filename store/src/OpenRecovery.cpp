#include <StoreCore/OpenRecovery.h>

#include <atomic>

namespace Vel {
namespace StoreCore {

namespace {

// Constant-initialised, so a hook set from another library's constructor
// function is never overwritten by this library's start-up.
std::atomic<OpenRecovery::Hook> g_openRecoveryHook{nullptr};

} // namespace

void OpenRecovery::setHook(Hook hook)
{
    g_openRecoveryHook.store(hook);
}

void OpenRecovery::run(const char* connectionString)
{
    if (Hook hook = g_openRecoveryHook.load(); hook != nullptr && connectionString != nullptr)
        hook(connectionString);
}

} // namespace StoreCore
} // namespace Vel
