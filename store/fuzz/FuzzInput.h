#pragma once

// Pieces shared by the fuzz targets of the file readers and their seed
// writers: a private scratch folder, whole-file writes, and the layout that
// packs several files into one fuzz input.
//
// Packed layout: every file but the last is a 4-byte little-endian length
// followed by that many bytes (a length beyond the end takes what is left);
// the last file is everything that follows.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Vel {
namespace Fuzz {

struct Bytes {
    const uint8_t* data;
    size_t size;
};

// Splits an input into count files of the packed layout; missing files are
// empty.
inline std::vector<Bytes> unpackFiles(const uint8_t* data, size_t size, size_t count)
{
    std::vector<Bytes> files;
    size_t at = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        uint32_t length = 0;
        if (size - at >= 4) {
            length = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
            at += 4;
        } else {
            at = size;
        }
        const size_t taken = length < size - at ? length : size - at;
        files.push_back({data + at, taken});
        at += taken;
    }
    files.push_back({data + at, size - at});
    return files;
}

// The packed form of the files (the inverse of unpackFiles).
inline std::string packFiles(const std::vector<std::string>& files)
{
    std::string packed;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i + 1 < files.size()) {
            const uint32_t length = static_cast<uint32_t>(files[i].size());
            for (int shift = 0; shift < 32; shift += 8)
                packed.push_back(static_cast<char>((length >> shift) & 0xff));
        }
        packed += files[i];
    }
    return packed;
}

inline bool writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

inline bool writeFile(const std::string& path, const std::string& text)
{
    return writeFile(path, text.data(), text.size());
}

// The whole file, or empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// A private folder made once per process, emptied between inputs and
// removed at exit.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vel-fuzz-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Removes everything inside the folder.
    void clear() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

private:
    std::string m_path;
};

} // namespace Fuzz
} // namespace Vel
