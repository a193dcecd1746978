#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// The file a run reads. A plain mission file (".xml") is read where it lies;
// an enciphered one (".mlib") is deciphered into a private folder made for
// the run (mode 0700, the plain copy 0600) that is removed, with the copy,
// when the object goes. Relative paths of an enciphered file still resolve
// against the ".mlib" file's own folder, since the copy lies elsewhere.
class PreparedMissionFile {
public:
    explicit PreparedMissionFile(const std::string& path);
    ~PreparedMissionFile();
    PreparedMissionFile(const PreparedMissionFile&) = delete;
    PreparedMissionFile& operator=(const PreparedMissionFile&) = delete;

    // The path to read; empty when the name is not a mission file's (the
    // endings are compared case-sensitively) or the deciphering failed.
    const std::string& readPath() const { return m_readPath; }
    // The path the run names in its log and whose folder is the default base.
    const std::string& shownPath() const { return m_shownPath; }
    bool enciphered() const { return m_enciphered; }
    // Why the deciphering failed; empty otherwise.
    const std::string& error() const { return m_error; }

private:
    std::string m_readPath;
    std::string m_shownPath;
    std::string m_tempFolder;
    std::string m_error;
    bool m_enciphered = false;
};

bool endsWith(const std::string& text, const char* ending);

} // namespace TaskRunner
} // namespace Vel
