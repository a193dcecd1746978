/*
 * Gives a mission file a path it can be read from. An .xml file is used where it lies; an .mlib
 * file is deciphered into a private temporary folder, which the destructor removes, so the read
 * path is valid only while the object lives.
 */
#include <TaskRunner/PreparedMissionFile.h>

#include <TaskRunner/MissionCipher.h>
#include <TaskRunner/PathHelpers.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr char kPlainName[] = "mission.xml";

std::string makePrivateFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path.
    std::string pattern = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    pattern += "/vel-mission-XXXXXX";
    // mkdtemp writes the final name over the X letters, so it needs a writable buffer ending in a
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    return std::string(buffer.data());
}

} // namespace

bool endsWith(const std::string& text, const char* ending)
{
    size_t n = std::strlen(ending);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

PreparedMissionFile::PreparedMissionFile(const std::string& path)
    : m_shownPath(path)
{
    if (endsWith(path, ".xml")) {
        m_readPath = path;
        return;
    }
    // Other endings, ".XML" included, set neither a read path nor an error.
    if (!endsWith(path, ".mlib"))
        return;
    m_enciphered = true;
    m_tempFolder = makePrivateFolder();
    if (m_tempFolder.empty()) {
        m_error = "no private temporary folder";
        return;
    }
    std::string plain = m_tempFolder + "/" + kPlainName;
    if (decipherMissionFile(path, plain, &m_error))
        m_readPath = plain;
}

PreparedMissionFile::~PreparedMissionFile()
{
    if (m_tempFolder.empty())
        return;
    // rmdir removes only an empty folder, so the file goes first.
    std::string plain = m_tempFolder + "/" + kPlainName;
    ::unlink(plain.c_str());
    ::rmdir(m_tempFolder.c_str());
}

} // namespace TaskRunner
} // namespace Vel
