#include <StoreCore/LibraryModule.h>

#include <StoreCore/FeatureAccessManager.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace Vel {
namespace StoreCore {

namespace {

// Plain buffers rather than std::string: the unload hook below may run after
// the library's static objects have been destroyed at process exit.
char g_modulePath[PATH_MAX];
char g_moduleFolder[PATH_MAX];

bool copyText(char* buffer, const char* text)
{
    size_t length = strlen(text);
    if (length >= PATH_MAX)
        return false;
    memcpy(buffer, text, length + 1);
    return true;
}

bool recordModulePath()
{
    Dl_info info;
    memset(&info, 0, sizeof(info));
    if (dladdr(reinterpret_cast<void*>(&recordModulePath), &info) == 0 || info.dli_fname == nullptr
        || info.dli_fname[0] == '\0')
        return false;

    // A library found through a relative search path reports a relative
    // name; callers append file names to the folder, so make it absolute.
    if (info.dli_fname[0] == '/') {
        if (!copyText(g_modulePath, info.dli_fname))
            return false;
    } else if (realpath(info.dli_fname, g_modulePath) == nullptr) {
        g_modulePath[0] = '\0';
        return false;
    }

    const char* lastSeparator = strrchr(g_modulePath, '/');
    if (lastSeparator == nullptr) {
        g_modulePath[0] = '\0';
        return false;
    }
    size_t folderLength = static_cast<size_t>(lastSeparator - g_modulePath) + 1;
    memcpy(g_moduleFolder, g_modulePath, folderLength);
    g_moduleFolder[folderLength] = '\0';
    return true;
}

void ensureRecorded()
{
    // Thread-safe one-time initialisation; a failure leaves both texts empty.
    static const bool recorded = recordModulePath();
    (void)recorded;
}

// Record the path as soon as the library is loaded, as the attach step of a
// Windows library would; later calls only read the buffers.
__attribute__((constructor)) void onLibraryLoad()
{
    ensureRecorded();
}

// Release the connection manager (which unloads the provider libraries) and
// the provider registry when the library goes away.
__attribute__((destructor)) void onLibraryUnload()
{
    FeatureAccessManager::Reset();
}

} // namespace

const char* LibraryModule::GetModulePath()
{
    ensureRecorded();
    return g_modulePath;
}

const char* LibraryModule::GetModuleFolder()
{
    ensureRecorded();
    return g_moduleFolder;
}

} // namespace StoreCore
} // namespace Vel
