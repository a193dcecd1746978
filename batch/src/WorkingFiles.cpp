#include <TaskRunner/WorkingFiles.h>

#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Vel {
namespace TaskRunner {

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& nativePath)
{
    struct stat info {};
    return ::lstat(nativePath.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& nativePath)
{
    struct stat info {};
    return ::stat(nativePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool copyContents(const std::string& source, const std::string& target)
{
    std::error_code error;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, error) && !error;
}

// Renames, or copies and deletes where the two lie on different file systems
// (a scratch folder under /tmp and the data folder, say).
bool renameFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::string temporary = to + ".part" + std::to_string(::getpid());
    if (!copyContents(from, temporary)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), to.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// The path of a set member: the ".shp" path without its extension, then the
// member's extension.
std::string memberPath(const std::string& nativeShp, const std::string& extension)
{
    size_t slash = nativeShp.rfind('/');
    size_t dot = nativeShp.rfind('.');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? nativeShp.substr(0, dot) : nativeShp) + extension;
}

std::vector<std::string> setExtensions(const std::vector<std::string>& sidecars)
{
    std::vector<std::string> extensions{".shp"};
    extensions.insert(extensions.end(), sidecars.begin(), sidecars.end());
    return extensions;
}

bool endsWithShp(const std::string& path)
{
    return path.size() >= 4 && toLowerString(path.substr(path.size() - 4)) == ".shp";
}

struct Scratch {
    std::mutex lock;
    std::string folder;
    std::atomic<unsigned long> serial{0};
};

Scratch& scratch()
{
    static Scratch* instance = new Scratch;
    return *instance;
}

void removeScratchAtExit()
{
    removeScratchFolder();
}

} // namespace

namespace {

// A deleted set takes its members and the layer-file of another GIS named
// after it (".slr"), which moves and copies leave where it is.
const std::vector<std::string>& deletedSidecars()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> extensions = StoreTools::shapefileSidecars();
        extensions.push_back(".slr");
        return extensions;
    }();
    return list;
}

} // namespace

std::string makeTempShapefilePath(const std::string& name)
{
    Scratch& s = scratch();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string((tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp") + "/vel-scratch-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            return std::string();
        s.folder = buffer.data();
        static bool registered = std::atexit(&removeScratchAtExit) == 0;
        (void)registered;
    }
    // A serial number, not a clock reading: two calls in one clock tick with
    // the same name must not get the same path.
    return s.folder + "/" + std::to_string(++s.serial) + name + ".shp";
}

void removeScratchFolder()
{
    Scratch& s = scratch();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.folder.empty())
        return;
    std::error_code error;
    fs::remove_all(s.folder, error);
    s.folder.clear();
}

std::vector<std::string> listDirectoryFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(toNativePath(folder.empty() ? "." : folder).c_str());
    if (dir == nullptr)
        return names;
    bool all = pattern.empty() || pattern == "*.*" || pattern == "*";
    while (dirent* entry = ::readdir(dir)) {
        if (all || fnmatch(pattern.c_str(), entry->d_name, 0) == 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool ensureDirectory(const std::string& folder)
{
    // A drive letter would become a folder named "Z:" here.
    if (folder.empty() || hasWindowsRoot(folder))
        return false;
    std::error_code error;
    fs::create_directories(toNativePath(utf8ToLocal(folder)), error);
    return true;
}

bool ensureParentDirectory(const std::string& path)
{
    if (path.empty() || hasWindowsRoot(path))
        return false;
    std::string folder = folderOfPath(toNativePath(utf8ToLocal(path)));
    if (folder.empty() || exists(folder))
        return false;
    std::error_code error;
    fs::create_directories(folder, error);
    return true;
}

bool removeFileIfExists(const std::string& path)
{
    std::string native = toNativePath(path);
    if (native.empty() || !exists(native))
        return false;
    return ::unlink(native.c_str()) == 0;
}

bool moveFileChecked(const std::string& oldPath, const std::string& newPath, bool replace)
{
    std::string from = toNativePath(oldPath);
    std::string to = toNativePath(newPath);
    if (from.empty() || to.empty() || !isRegularFile(from))
        return false;
    // rename replaces the target in one step, so the old target is never
    // lost before the new file is in place.
    if (exists(to) && !replace)
        return false;
    return renameFile(from, to);
}

bool copyFileReplacing(const std::string& sourcePath, const std::string& targetPath)
{
    std::string source = toNativePath(sourcePath);
    std::string target = toNativePath(targetPath);
    if (source.empty() || target.empty() || !isRegularFile(source) || sameFilePath(source, target))
        return false;
    std::string temporary = target + ".part" + std::to_string(::getpid());
    if (!copyContents(source, temporary) || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool deleteShapefileSet(const std::string& shpPath)
{
    if (shpPath.empty())
        return false;
    std::string native = toNativePath(utf8ToLocal(shpPath));
    if (!endsWithShp(native))
        return false;
    if (!removeFileIfExists(native)) {
        const int error = errno;
        if (exists(native))
            StoreCore::LastError::set("shapefile " + shpPath, std::string("无法删除：") + std::strerror(error));
        return false;
    }
    for (const std::string& extension : deletedSidecars())
        removeFileIfExists(memberPath(native, extension));
    return true;
}

bool moveShapefileSet(const std::string& oldShpPath, const std::string& newShpPath, bool replace)
{
    if (oldShpPath.empty() || newShpPath.empty() || oldShpPath == newShpPath)
        return false;
    std::string from = toNativePath(utf8ToLocal(oldShpPath));
    std::string to = toNativePath(utf8ToLocal(newShpPath));
    if (!isRegularFile(from) || sameFilePath(from, to))
        return false;
    const std::vector<std::string> extensions = setExtensions(StoreTools::shapefileSidecars());
    std::vector<std::pair<std::string, std::string>> members;
    for (const std::string& extension : extensions)
        members.emplace_back(memberPath(from, extension), memberPath(to, extension));
    members[0] = {from, to};

    // The target set goes aside first, whole, so that a sidecar the source
    // lacks does not stay paired with the new ".shp" file.
    std::vector<std::pair<std::string, std::string>> asideMoves;
    std::vector<std::pair<std::string, std::string>> moved;
    auto rollBack = [&]() {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            renameFile(it->second, it->first);
        for (auto it = asideMoves.rbegin(); it != asideMoves.rend(); ++it)
            std::rename(it->second.c_str(), it->first.c_str());
        return false;
    };
    const std::string asideSuffix = ".velold" + std::to_string(::getpid());
    for (const auto& member : members) {
        if (!exists(member.second))
            continue;
        if (!replace)
            return rollBack();
        std::string aside = member.second + asideSuffix;
        if (std::rename(member.second.c_str(), aside.c_str()) != 0)
            return rollBack();
        asideMoves.emplace_back(member.second, aside);
    }
    for (const auto& member : members) {
        if (!exists(member.first))
            continue;
        if (!renameFile(member.first, member.second))
            return rollBack();
        moved.push_back(member);
    }
    for (const auto& aside : asideMoves)
        ::unlink(aside.second.c_str());
    return true;
}

bool moveShapefileSetJournaled(StoreTools::StagedOutput& group, const std::string& oldShpPath,
    const std::string& newShpPath)
{
    if (oldShpPath.empty() || newShpPath.empty() || oldShpPath == newShpPath)
        return false;
    const std::string from = toNativePath(utf8ToLocal(oldShpPath));
    const std::string to = toNativePath(utf8ToLocal(newShpPath));
    if (!isRegularFile(from) || sameFilePath(from, to))
        return false;
    for (const std::string& extension : setExtensions(StoreTools::shapefileSidecars())) {
        if (exists(extension == ".shp" ? to : memberPath(to, extension)))
            return false;
    }
    // A move between file systems copies file by file, which no journal of
    // renames can finish or undo.
    struct stat source {}, target {};
    const std::string fromFolder = folderOfPath(from);
    const std::string toFolder = folderOfPath(to);
    if (::stat(fromFolder.empty() ? "." : fromFolder.c_str(), &source) != 0
        || ::stat(toFolder.empty() ? "." : toFolder.c_str(), &target) != 0 || source.st_dev != target.st_dev)
        return moveShapefileSet(oldShpPath, newShpPath, false);
    if (group.moveShapefileOnCommit(from, to) && group.commit())
        return true;
    StoreCore::LastError::setIfNone("shapefile " + oldShpPath, "改名失败: " + group.lastError());
    group.abandon();
    return false;
}

namespace {

std::string localShp(const std::string& utf8Shp)
{
    return toNativePath(utf8ToLocal(utf8Shp));
}

// A free name beside the set for holding it while the others move: its
// title, a marker of this process and a serial number.
std::string asideShpPath(const std::string& utf8Shp)
{
    static std::atomic<unsigned long> serial{0};
    const std::string stem = endsWithShp(utf8Shp) ? utf8Shp.substr(0, utf8Shp.size() - 4) : utf8Shp;
    for (;;) {
        std::string candidate = stem + ".velmove" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".shp";
        if (!exists(localShp(candidate)))
            return candidate;
    }
}

// Why the pair cannot be moved, checked before anything moves; empty when
// it can.
std::string moveObstacle(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return "未给出图层名";
    if (!isRegularFile(localShp(from)))
        return "源图层不存在";
    if (from == to || sameFilePath(localShp(from), localShp(to)))
        return "源与目标是同一图层";
    const std::string folder = folderOfPath(localShp(to));
    if (!folder.empty() && !isFolder(folder))
        return "目标文件夹 " + folder + " 不存在";
    return std::string();
}

std::string moveSubject(const std::pair<std::string, std::string>& pair)
{
    return "改名 " + pair.first + " → " + pair.second + ": ";
}

} // namespace

bool moveShapefileSets(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (pairs.empty())
        return false;
    const size_t n = pairs.size();
    std::vector<std::string> reasons;

    // Pairs that cannot move: a missing source, a target that is the source
    // itself or lies in no folder, two pairs with one target (the second
    // would replace what the first brought) and two with one source (only
    // one of them could move it).
    std::vector<std::string> obstacles(n);
    for (size_t i = 0; i < n; ++i) {
        obstacles[i] = moveObstacle(pairs[i].first, pairs[i].second);
        for (size_t j = 0; j < n && obstacles[i].empty(); ++j) {
            if (j == i)
                continue;
            if (sameFilePath(localShp(pairs[i].second), localShp(pairs[j].second)))
                obstacles[i] = "另一改名的目标也是 " + pairs[j].second;
            else if (sameFilePath(localShp(pairs[i].first), localShp(pairs[j].first)))
                obstacles[i] = "另一改名的源也是 " + pairs[j].first;
        }
    }
    // Nor may a pair replace the set of a pair that does not move.
    auto isSourceOf = [&](size_t i, size_t j) {
        return j != i && sameFilePath(localShp(pairs[i].second), localShp(pairs[j].first));
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n && obstacles[i].empty(); ++j) {
                if (!obstacles[j].empty() && isSourceOf(i, j) && isRegularFile(localShp(pairs[j].first))) {
                    obstacles[i] = "目标是未能改名的图层，未替换";
                    changed = true;
                }
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (!obstacles[i].empty())
            reasons.push_back(moveSubject(pairs[i]) + obstacles[i]);
    }

    // The sets in the way go aside first, all before any set moves: the
    // sources that another pair's target names (a swap or a cycle moves
    // every set to its new name) and the targets that are replaced. A
    // failure then puts every set back where it was.
    std::vector<std::string> current(n);
    std::vector<std::pair<std::string, std::string>> asides; // (name, aside name)
    std::vector<std::string> replaced;
    std::vector<size_t> moved;
    auto putBack = [&]() {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            if (!moveShapefileSet(pairs[*it].second, current[*it], false))
                reasons.push_back(moveSubject(pairs[*it]) + "已移到目标，无法退回 " + current[*it]);
        }
        for (auto it = asides.rbegin(); it != asides.rend(); ++it) {
            if (!moveShapefileSet(it->second, it->first, false))
                reasons.push_back("图层 " + it->first + ": 暂存为 " + it->second + "，无法移回");
        }
    };
    auto setAside = [&](const std::string& name) {
        std::string aside = asideShpPath(name);
        if (!moveShapefileSet(name, aside, false))
            return std::string();
        asides.emplace_back(name, aside);
        return aside;
    };
    // True when nothing was left; otherwise the reasons go to LastError.
    auto outcome = [&]() {
        if (reasons.empty())
            return true;
        std::string text;
        for (const std::string& line : reasons)
            text += (text.empty() ? "" : "；") + line;
        StoreCore::LastError::set(text);
        return false;
    };
    auto failed = [&](const std::string& reason) {
        reasons.push_back(reason);
        putBack();
        return outcome();
    };
    for (size_t i = 0; i < n; ++i) {
        if (!obstacles[i].empty())
            continue;
        current[i] = pairs[i].first;
        bool inTheWay = false;
        for (size_t j = 0; j < n && !inTheWay; ++j)
            inTheWay = obstacles[j].empty() && isSourceOf(j, i);
        if (!inTheWay)
            continue;
        current[i] = setAside(pairs[i].first);
        if (current[i].empty())
            return failed("图层 " + pairs[i].first + ": 无法暂存到临时名");
    }
    for (size_t i = 0; i < n; ++i) {
        if (!obstacles[i].empty() || !isRegularFile(localShp(pairs[i].second)))
            continue;
        std::string aside = setAside(pairs[i].second);
        if (aside.empty())
            return failed("图层 " + pairs[i].second + ": 无法暂存到临时名，未替换");
        replaced.push_back(aside);
    }
    for (size_t i = n; i-- > 0;) {
        if (!obstacles[i].empty())
            continue;
        // Replacing: what is left at the target is sidecars without a set.
        if (!moveShapefileSet(current[i], pairs[i].second, true))
            return failed(moveSubject(pairs[i]) + "移动失败，各图层已恢复原状");
        moved.push_back(i);
    }
    for (const std::string& aside : replaced)
        deleteShapefileSet(aside);
    return outcome();
}

bool copyShapefileSet(const std::string& sourceShpPath, const std::string& targetShpPath)
{
    if (sourceShpPath.empty() || targetShpPath.empty() || sourceShpPath == targetShpPath)
        return false;
    std::string source = toNativePath(sourceShpPath);
    std::string target = toNativePath(targetShpPath);
    if (!copyFileReplacing(source, target))
        return false;
    for (const std::string& extension : StoreTools::shapefileSidecars()) {
        std::string from = memberPath(source, extension);
        std::string to = memberPath(target, extension);
        if (exists(from))
            copyFileReplacing(from, to);
        else
            removeFileIfExists(to);
    }
    return true;
}

bool sameFilePath(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    std::error_code error1;
    std::error_code error2;
    fs::path a = fs::weakly_canonical(fs::absolute(toNativePath(first), error1), error1);
    fs::path b = fs::weakly_canonical(fs::absolute(toNativePath(second), error2), error2);
    if (error1 || error2)
        return toNativePath(first) == toNativePath(second);
    return a == b;
}

} // namespace TaskRunner
} // namespace Vel
