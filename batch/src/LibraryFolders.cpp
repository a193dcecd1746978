#include <TaskRunner/LibraryFolders.h>

#include <TaskRunner/PathHelpers.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

std::string findModuleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&findModuleFolder), &info) == 0 || info.dli_fname == nullptr
        || info.dli_fname[0] == '\0')
        return std::string();
    std::string path = info.dli_fname;
    // A library found through a relative search path reports a relative name.
    if (path[0] != '/') {
        char* absolute = realpath(info.dli_fname, nullptr);
        if (absolute == nullptr)
            return std::string();
        path = absolute;
        free(absolute);
    }
    size_t last = path.rfind('/');
    if (last == std::string::npos)
        return std::string();
    return path.substr(0, last + 1);
}

const std::string& moduleFolderText()
{
    // Never destroyed: handlers may ask for it while the process shuts down.
    static const std::string* const folder = new std::string(findModuleFolder());
    return *folder;
}

// Fill the folder when the library is loaded, as the attach step of a Windows
// library would; later calls only read it.
__attribute__((constructor)) void recordModuleFolder()
{
    moduleFolderText();
}

// The executable's full path; the link names it, however long it is.
std::string programPath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

const char* moduleFolder()
{
    return moduleFolderText().c_str();
}

std::string getProgramFolder()
{
    return folderOfPath(programPath());
}

} // namespace TaskRunner
} // namespace Vel
