#pragma once

// Temporary folders for the files a benchmark writes: made under the system's
// temporary directory with a unique name, removed with their contents when
// the benchmark program is done with them.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace BenchScratch {

// The folder <temp>/<prefix>-XXXXXX, made on construction (path stays empty
// when it cannot be made) and removed with its contents on destruction.
struct Folder {
    std::string path;
    explicit Folder(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(&pattern[0]) != nullptr)
            path = pattern;
    }
    ~Folder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// The program's one scratch folder <temp>/<prefix>-XXXXXX, made on the first
// call (the program aborts when it cannot be) and removed at exit. Later
// calls return the same folder whatever prefix they give.
inline std::string scratchFolder(const char* prefix)
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

// The folder at path, emptied: removed with its contents and made anew.
inline std::string freshFolder(const std::string& path)
{
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

} // namespace BenchScratch
