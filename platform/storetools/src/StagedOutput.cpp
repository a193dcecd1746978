#include <StoreTools/StagedOutput.h>

#include "OutputLock.h"

#include <StoreCore/Connection.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreCore/FileSync.h>
#include <StoreCore/LockWait.h>
#include <StoreCore/OpenRecovery.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <map>
#include <set>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vel {
namespace StoreTools {

using StoreCore::Connection;
using StoreCore::DataDriverManager;

const std::vector<std::string>& shapefileSidecars()
{
    static const std::vector<std::string> list{".shx", ".dbf", ".prj", ".cpg", ".rsi", ".sbn", ".sbx", ".qix",
        ".shp.xml"};
    return list;
}

namespace {

const char kStagePrefix[] = "velstage_";
const char kAsidePrefix[] = "velaside_";
const char kJournalPrefix[] = "veljournal_";
const char kJournalName[] = "commit";
const char kLockPrefix[] = ".vellock_";
// The lock that keeps two clean-ups of one folder from recovering the same
// journal at once.
const char kCleanUpLockName[] = ".vellock_.cleanup";
const char kJournalHeader[] = "veljournal 1";


std::atomic<unsigned long> g_groupSerial{0};
std::atomic<StagedOutput::StepHook> g_stepHook{nullptr};

void reachStep(const char* step)
{
    if (StagedOutput::StepHook hook = g_stepHook.load())
        hook(step);
}

void reachStep(const std::string& step, const std::string& path)
{
    if (StagedOutput::StepHook hook = g_stepHook.load())
        hook((step + " " + path).c_str());
}

// How deep the calling thread is in folder clean-ups.
thread_local int g_cleanUpDepth = 0;

std::string slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A folder (not a link to one) at path: an output replaces files, and a
// folder in its place would be moved aside and left there.
bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string systemReason() { return std::strerror(errno); }

bool equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A process that no longer runs; the current process and processes of
// other users (EPERM) count as running.
bool processGone(long pid)
{
    if (pid <= 0 || pid == static_cast<long>(::getpid()))
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

struct StagingName {
    enum Kind { Stage, Aside, Journal };
    Kind kind = Stage;
    bool aside = false;
    long pid = 0;
    unsigned long group = 0;
    std::string name; // the final name
};

bool readNumber(const std::string& text, size_t& at, unsigned long& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 18)
        value = value * 10 + static_cast<unsigned long>(text[at++] - '0');
    return at > start && at < text.size() && text[at] == '_';
}

bool parseStagingName(const std::string& text, StagingName& parsed)
{
    size_t at = 0;
    if (text.compare(0, sizeof(kStagePrefix) - 1, kStagePrefix) == 0) {
        parsed.kind = StagingName::Stage;
        at = sizeof(kStagePrefix) - 1;
    } else if (text.compare(0, sizeof(kAsidePrefix) - 1, kAsidePrefix) == 0) {
        parsed.kind = StagingName::Aside;
        at = sizeof(kAsidePrefix) - 1;
    } else if (text.compare(0, sizeof(kJournalPrefix) - 1, kJournalPrefix) == 0) {
        parsed.kind = StagingName::Journal;
        at = sizeof(kJournalPrefix) - 1;
    } else {
        return false;
    }
    parsed.aside = parsed.kind == StagingName::Aside;
    unsigned long pid = 0;
    if (!readNumber(text, at, pid))
        return false;
    ++at;
    if (!readNumber(text, at, parsed.group))
        return false;
    ++at;
    if (at >= text.size())
        return false;
    parsed.pid = static_cast<long>(pid);
    parsed.name = text.substr(at);
    return true;
}

std::vector<std::string> folderEntries(const std::string& folder, bool& readable)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    readable = dir != nullptr;
    if (dir == nullptr)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void addError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error += (error->empty() ? "" : "; ") + text;
}

// A shared update connection to the database, or null.
Connection* openDatabase(const std::string& databasePath)
{
    if (databasePath.empty() || !pathExists(databasePath))
        return nullptr;
    char* provider = DataDriverManager::getProvider(StoreCore::DatastoreType_Sqlite);
    const std::string name = provider != nullptr ? provider : "";
    DataDriverManager::freeString(provider);
    if (name.empty())
        return nullptr;
    bool shared = false;
    return DataDriverManager::createConnectionShared(name.c_str(), databasePath.c_str(), true, shared);
}

struct ConnectionRelease {
    void operator()(Connection* connection) const { DataDriverManager::releaseConnection(connection); }
};
using ConnectionPtr = std::unique_ptr<Connection, ConnectionRelease>;

// The layer (and table) names of the database.
std::vector<std::string> layerNames(Connection* connection)
{
    std::vector<std::string> names;
    const StoreCore::FeatureClassSchema* classes = connection->GetFeatureClassSchema();
    if (classes == nullptr)
        return names;
    for (uint64_t i = 0; i < classes->GetClassCount(); ++i) {
        if (const StoreCore::FeatureClassDef* def = classes->GetClass(i))
            names.emplace_back(def->GetName());
    }
    return names;
}

bool hasName(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalNoCase(n, name); });
}

struct FileMove {
    std::string from;
    std::string to;
};

// Undoes renames, last first; whether every one was undone.
bool undoMoves(const std::vector<FileMove>& moves)
{
    bool undone = true;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        undone = std::rename(it->to.c_str(), it->from.c_str()) == 0 && undone;
    return undone;
}

bool isLockName(const std::string& name)
{
    return name.compare(0, sizeof(kLockPrefix) - 1, kLockPrefix) == 0 && name.size() > sizeof(kLockPrefix) - 1;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute form of an existing folder ("" for the working folder), so
// that a journal names the same files for a process started elsewhere.
std::string absoluteFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    if (::realpath(folder.empty() ? "." : folder.c_str(), resolved) == nullptr)
        return folder;
    const std::string path = resolved;
    return path == "/" ? std::string() : path;
}

// The lock file of an output file (a ".shp" path) or of a database layer.
std::string fileLockPath(const std::string& path)
{
    const std::string folder = folderOf(path);
    return (folder.empty() ? std::string() : (folder == "/" ? folder : folder + "/")) + kLockPrefix + fileOf(path);
}

std::string layerLockPath(const std::string& database, const std::string& layer)
{
    std::string name = layer;
    for (char& c : name) {
        if (c == '/' || c == '\\')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return fileLockPath(database) + ";" + name;
}

// Flushes a file or folder to disk.
bool syncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    // A flush started earlier may have been the one told of a failed write.
    if (synced && StoreCore::FileSync::flushFailed(fd)) {
        synced = false;
        errno = EIO;
    }
    ::close(fd);
    return synced;
}

// Renames a file where no file of the target name is (EEXIST otherwise).
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// Starts writing a file's dirty pages to disk without waiting for them.
void startWriteback(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// Journal fields are separated by tabs: a tab, line end or backslash in a
// path is escaped.
std::string escapeField(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// One file of a shapefile set in a commit: where it ends, where the new file
// waits, where the old one goes aside, and which of the two exist.
struct FileMember {
    std::string finalPath;
    std::string stagedPath;
    std::string asidePath;
    bool hasOld = false;
    bool hasNew = false;
    // A whole new database: moved in only where no file of its name is.
    bool noReplace = false;
    // The new file is a file of another set that moves to this name (a
    // rename), not a temporary file: undoing moves it back and keeps it.
    bool kept = false;
};

struct LayerMember {
    std::string database;
    std::string name;
    std::string staged;
    bool hasOld = false;
    bool hasNew = false;
};

// The record of one commit, written before its first rename:
//   veljournal 1
//   group <pid> <serial>
//   file <final> <temporary> <set-aside> <old 0|1> <new 0|1> [moved]   (tab-separated;
//        "moved": the temporary name is the file's own, which moves here)
//   layer <database> <layer> <temporary layer> <old 0|1> <new 0|1>
//   copy <journal path>                  (every copy, one per folder)
//   end
// A journal without its "end" line was cut short while it was written,
// before anything moved.
struct Journal {
    long pid = 0;
    unsigned long group = 0;
    std::vector<FileMember> files;
    std::vector<LayerMember> layers;
    std::vector<std::string> copies;
    bool complete = false;
};

std::string journalText(const Journal& journal)
{
    std::string text = std::string(kJournalHeader) + "\ngroup\t" + std::to_string(journal.pid) + "\t"
        + std::to_string(journal.group) + "\n";
    for (const FileMember& m : journal.files)
        text += "file\t" + escapeField(m.finalPath) + "\t" + escapeField(m.stagedPath) + "\t" + escapeField(m.asidePath)
            + "\t" + (m.hasOld ? "1" : "0") + "\t" + (m.hasNew ? "1" : "0") + (m.kept ? "\tmoved" : "") + "\n";
    for (const LayerMember& m : journal.layers)
        text += "layer\t" + escapeField(m.database) + "\t" + escapeField(m.name) + "\t" + escapeField(m.staged) + "\t"
            + (m.hasOld ? "1" : "0") + "\t" + (m.hasNew ? "1" : "0") + "\n";
    for (const std::string& copy : journal.copies)
        text += "copy\t" + escapeField(copy) + "\n";
    return text + "end\n";
}

// False when the file cannot be read or is not a journal of this format.
bool readJournal(const std::string& path, Journal& journal)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    if (!std::getline(in, line) || line != kJournalHeader)
        return false;
    while (std::getline(in, line)) {
        if (line == "end") {
            journal.complete = true;
            break;
        }
        const std::vector<std::string> f = splitFields(line);
        if (f[0] == "group" && f.size() == 3) {
            journal.pid = std::strtol(f[1].c_str(), nullptr, 10);
            journal.group = std::strtoul(f[2].c_str(), nullptr, 10);
        } else if (f[0] == "file" && (f.size() == 6 || (f.size() == 7 && f[6] == "moved"))) {
            journal.files.push_back({f[1], f[2], f[3], f[4] == "1", f[5] == "1", false, f.size() == 7});
        } else if (f[0] == "layer" && f.size() == 6) {
            journal.layers.push_back({f[1], f[2], f[3], f[4] == "1", f[5] == "1"});
        } else if (f[0] == "copy" && f.size() == 2) {
            journal.copies.push_back(f[1]);
        } else {
            return false;
        }
    }
    return true;
}

// Writes and flushes one journal copy and its folder.
bool writeJournal(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok && syncPath(folderOf(path), true);
}

std::set<std::string> foldersOf(const std::vector<FileMember>& files)
{
    std::set<std::string> folders;
    for (const FileMember& m : files)
        folders.insert(folderOf(m.finalPath));
    return folders;
}

void syncFolders(const std::vector<FileMember>& files)
{
    for (const std::string& folder : foldersOf(files))
        syncPath(folder, true);
}

// The final names a recovery reports: the ".shp" files of the sets and the
// layers.
std::string outputNames(const Journal& journal)
{
    std::string names;
    auto add = [&names](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
    for (const FileMember& m : journal.files) {
        const std::string& path = m.finalPath;
        if (path.size() > 4 && equalNoCase(path.substr(path.size() - 4), ".shp"))
            add(path);
    }
    for (const LayerMember& m : journal.layers)
        add(m.database + ";" + m.name);
    return names.empty() && !journal.files.empty() ? journal.files.front().finalPath : names;
}

// Whether every new member of the journal's commit had reached its place
// (and every removed layer was gone); -1 when a database of the group does
// not open, so that nothing is decided on a guess.
int commitReachedEnd(const Journal& journal, std::string* error)
{
    for (const FileMember& m : journal.files) {
        if (m.hasNew && (pathExists(m.stagedPath) || !pathExists(m.finalPath)))
            return 0;
    }
    std::map<std::string, std::vector<const LayerMember*>> byDatabase;
    for (const LayerMember& m : journal.layers)
        byDatabase[m.database].push_back(&m);
    for (const auto& entry : byDatabase) {
        ConnectionPtr connection(openDatabase(entry.first));
        if (connection == nullptr) {
            addError(error, "cannot open the database " + entry.first + " to recover the commit of process "
                + std::to_string(journal.pid));
            return -1;
        }
        const std::vector<std::string> names = layerNames(connection.get());
        for (const LayerMember* m : entry.second) {
            if (m->hasNew ? hasName(names, m->staged) || !hasName(names, m->name)
                          : m->hasOld && hasName(names, m->name))
                return 0;
        }
    }
    return 1;
}

bool removeJournalCopies(const Journal& journal, const std::string& found, const char* step, std::string* error)
{
    std::vector<std::string> copies = journal.copies;
    if (std::find(copies.begin(), copies.end(), found) == copies.end())
        copies.push_back(found);
    bool removed = true;
    for (const std::string& copy : copies) {
        reachStep(step, copy);
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT) {
            addError(error, "cannot remove the journal " + copy + ": " + systemReason());
            removed = false;
        }
        syncPath(folderOf(copy), true);
    }
    return removed;
}

// Finishes or undoes the commit that a process which no longer runs left
// the journal at path of. Every step leaves the files so that the same
// decision is taken again when this recovery is itself cut short: the
// commit is finished only while no new file waits under its temporary name,
// and undoing it first moves new files back under those names.
bool recoverJournal(const std::string& path, std::string* error, std::vector<std::string>* messages)
{
    Journal journal;
    if (!readJournal(path, journal)) {
        addError(error, "cannot read the commit journal " + path);
        return false;
    }
    const std::string process = "process " + std::to_string(journal.pid);
    if (!journal.complete) {
        // Cut short while it was written: nothing had moved yet.
        reachStep("recover-unjournal", path);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            addError(error, "cannot remove the journal " + path + ": " + systemReason());
            return false;
        }
        if (messages != nullptr)
            messages->push_back("removed the unfinished commit journal " + path + " of " + process
                + " (nothing had been replaced)");
        return true;
    }
    const int reachedEnd = commitReachedEnd(journal, error);
    if (reachedEnd < 0)
        return false;
    bool clean = true;
    if (reachedEnd == 1) {
        for (const FileMember& m : journal.files) {
            // An old file that the group replaces with nothing and that had
            // not gone aside yet goes now: a removal cut short ends removed,
            // not with part of its set left under the old name.
            const bool stillThere = m.hasOld && !m.hasNew && pathExists(m.finalPath);
            for (const std::string& old : {m.asidePath, stillThere ? m.finalPath : std::string()}) {
                if (old.empty() || !m.hasOld || !pathExists(old))
                    continue;
                reachStep("recover-delete", old);
                if (::unlink(old.c_str()) != 0) {
                    addError(error, "cannot remove " + old + ": " + systemReason());
                    clean = false;
                }
            }
        }
        if (!clean)
            return false;
        syncFolders(journal.files);
        clean = removeJournalCopies(journal, path, "recover-unjournal", error);
        if (messages != nullptr)
            messages->push_back("finished the replacement of " + outputNames(journal) + " that " + process
                + " had begun and not ended (every new file was in place)");
        return clean;
    }
    for (auto m = journal.files.rbegin(); m != journal.files.rend(); ++m) {
        if (!m->hasNew || pathExists(m->stagedPath) || !pathExists(m->finalPath))
            continue;
        reachStep("recover-unmove", m->finalPath);
        if (std::rename(m->finalPath.c_str(), m->stagedPath.c_str()) != 0) {
            addError(error, "cannot move " + m->finalPath + " back to " + m->stagedPath + ": " + systemReason());
            clean = false;
        }
    }
    for (const FileMember& m : journal.files) {
        if (!clean || !m.hasOld || !pathExists(m.asidePath))
            continue;
        reachStep("recover-restore", m.asidePath);
        if (std::rename(m.asidePath.c_str(), m.finalPath.c_str()) != 0) {
            addError(error, "cannot put " + m.asidePath + " back as " + m.finalPath + ": " + systemReason());
            clean = false;
        }
    }
    if (!clean)
        return false;
    syncFolders(journal.files);
    // Once the journal is gone the temporary files are plain leftovers.
    if (!removeJournalCopies(journal, path, "recover-unjournal", error))
        return false;
    for (const FileMember& m : journal.files) {
        if (!m.hasNew || m.kept || !pathExists(m.stagedPath))
            continue;
        reachStep("recover-delete", m.stagedPath);
        if (::unlink(m.stagedPath.c_str()) != 0) {
            addError(error, "cannot remove " + m.stagedPath + ": " + systemReason());
            clean = false;
        }
    }
    if (messages != nullptr)
        messages->push_back("put back the old " + outputNames(journal) + ": " + process
            + " stopped while it replaced them, before every new file was in place");
    return clean;
}

} // namespace

struct StagedOutput::Impl {
    struct ShapefileSet {
        std::string folder;
        std::string stem;
        std::string shpExtension; // as given (".shp" in any case)
        std::string shapefile;    // the final ".shp" path, for messages
        bool removeOnly = false;
        // A new database staged whole: one file, the stem its file name.
        bool wholeFile = false;
        // A set that moves here from another name (a rename): the files of
        // that set stand in for the temporary ones.
        std::string sourceFolder;
        std::string sourceStem;
        std::string sourceShpExtension;
        bool moved() const { return !sourceStem.empty(); }
    };
    struct Layer {
        std::string database;
        std::string name;
        bool removeOnly = false;
    };

    std::string prefix;
    std::string asidePrefix;
    std::vector<ShapefileSet> sets;
    std::vector<Layer> layers;
    std::set<std::string> cleanedFolders;
    std::set<std::string> cleanedDatabases;
    // Databases that did not exist when the group first staged a layer in
    // them: an abandon that leaves them without layers removes them, so that
    // a failed run leaves no empty database behind.
    std::set<std::string> madeDatabases;
    // A failed commit that could not put every file back: its journal and
    // temporary outputs stay for the recovery.
    bool leftForRecovery = false;
    // The writer locks the group holds, by lock file path.
    std::map<std::string, std::unique_ptr<OutputLock>> locks;
    std::vector<std::string> messages;
    unsigned long serial = 0;
    std::string error;

    std::vector<std::string> extensions(const ShapefileSet& set) const
    {
        if (set.wholeFile)
            return {std::string()};
        std::vector<std::string> list{set.shpExtension};
        const std::vector<std::string>& sidecars = shapefileSidecars();
        list.insert(list.end(), sidecars.begin(), sidecars.end());
        return list;
    }
    std::string finalPath(const ShapefileSet& set, const std::string& extension) const
    {
        return set.folder + "/" + set.stem + extension;
    }
    std::string stagedPath(const ShapefileSet& set, const std::string& extension) const
    {
        if (set.moved())
            return set.sourceFolder + "/" + set.sourceStem
                + (extension == set.shpExtension ? set.sourceShpExtension : extension);
        return set.folder + "/" + prefix + set.stem + extension;
    }
    std::string asidePath(const ShapefileSet& set, const std::string& extension) const
    {
        return set.folder + "/" + asidePrefix + set.stem + extension;
    }

    bool fail(const std::string& text)
    {
        error = text;
        return false;
    }

    std::string addShapefile(const std::string& shpPath, bool removal, const std::string& sourceShp = std::string());
    std::string addLayer(const std::string& databasePath, const std::string& layerName, bool removal);
    std::string addDatabase(const std::string& databasePath);
    // Empties the group's file sets; a database staged whole is then no
    // longer a file that a commit of this group syncs.
    void clearSets()
    {
        for (const ShapefileSet& set : sets) {
            if (set.wholeFile)
                StoreCore::FileSync::endSyncAtCommit(stagedPath(set, std::string()));
            else if (!set.removeOnly && !set.moved())
                StoreCore::FileSync::endFlushAhead(stagedPath(set, std::string()));
        }
        sets.clear();
    }
    // Checks that the set of files is not staged yet in the group, takes its
    // writer lock and cleans its folder of what killed runs left (once per
    // folder); false, with the reason, where it cannot be staged.
    bool enterFileSet(const ShapefileSet& set, const std::string& given, const std::string& lockPath);
    bool lock(const std::string& lockPath, const std::string& output);
    void cleanFolderOnce(const std::string& folder);
    void cleanDatabaseOnce(const std::string& database);
    bool planCommit(Journal& journal);
    bool writeJournals(Journal& journal);
    bool moveFilesIn(const Journal& journal, std::vector<FileMove>& asides, std::vector<FileMove>& moved);
    bool renameLayers(std::vector<ConnectionPtr>& open);
};

// Leftovers of killed runs go before anything is read or written in the
// folder: an interrupted replacement is finished or undone there first.
// Run once the group holds the lock of an output in the folder, so that no
// writer of that output can be in the middle of a commit.
void StagedOutput::Impl::cleanFolderOnce(const std::string& folder)
{
    if (!cleanedFolders.insert(folder).second)
        return;
    std::string problem;
    if (!StagedOutput::cleanUpFolder(folder, &problem, &messages))
        messages.push_back("the clean-up of " + folder + " left something behind: " + problem);
}

void StagedOutput::Impl::cleanDatabaseOnce(const std::string& database)
{
    if (!cleanedDatabases.insert(database).second)
        return;
    if (!pathExists(database))
        madeDatabases.insert(database);
    // A commit journal beside the database may name its layers.
    const std::string folder = folderOf(database);
    cleanFolderOnce(folder.empty() ? "." : folder);
    std::string problem;
    if (!StagedOutput::cleanUpDatabase(database, &problem, &messages))
        messages.push_back("the clean-up of " + database + " left something behind: " + problem);
}

bool StagedOutput::Impl::lock(const std::string& lockPath, const std::string& output)
{
    if (locks.count(lockPath) != 0)
        return true;
    std::string reason;
    std::unique_ptr<OutputLock> held = OutputLock::acquire(lockPath, output, StagedOutput::lockWaitSeconds(), reason);
    if (held == nullptr)
        return fail(reason);
    locks[lockPath] = std::move(held);
    return true;
}

// Every file and layer the commit moves, with what exists of it, in the
// journal record; false when a new output was never written.
bool StagedOutput::Impl::planCommit(Journal& journal)
{
    for (const ShapefileSet& set : sets) {
        if (!set.removeOnly && !pathExists(stagedPath(set, set.shpExtension)))
            return fail("commit of " + set.shapefile + ": nothing was written under "
                + stagedPath(set, set.shpExtension));
    }
    journal.pid = static_cast<long>(::getpid());
    journal.group = serial;
    for (const ShapefileSet& set : sets) {
        const std::string folder = absoluteFolder(set.folder.empty() ? "/" : set.folder) + "/";
        for (const std::string& extension : extensions(set)) {
            FileMember m;
            m.finalPath = folder + set.stem + extension;
            m.stagedPath = folder + prefix + set.stem + extension;
            if (set.moved())
                m.stagedPath = absoluteFolder(set.sourceFolder.empty() ? "/" : set.sourceFolder) + "/" + set.sourceStem
                    + (extension == set.shpExtension ? set.sourceShpExtension : extension);
            m.asidePath = folder + asidePrefix + set.stem + extension;
            m.hasOld = pathExists(m.finalPath);
            if (m.hasOld && isFolder(m.finalPath))
                return fail("commit of " + set.shapefile + ": " + m.finalPath
                    + " is a folder, which an output does not replace; nothing was replaced");
            m.hasNew = !set.removeOnly && pathExists(m.stagedPath);
            m.noReplace = set.wholeFile;
            m.kept = set.moved();
            // Another writer made the database after this group staged it:
            // its layers are not this group's to replace.
            if (set.wholeFile && m.hasOld)
                return fail("commit of " + m.finalPath + ": the database was made by another writer while this one "
                            "was written; nothing was replaced");
            if (m.hasOld || m.hasNew)
                journal.files.push_back(m);
        }
    }
    for (const Layer& layer : layers) {
        const std::string database = absoluteFolder(folderOf(layer.database)) + "/" + fileOf(layer.database);
        // What the layers hold is read inside the transaction; the journal
        // records the layers the group writes and removes.
        journal.layers.push_back({database, layer.name, prefix + layer.name, layer.removeOnly, !layer.removeOnly});
    }
    return true;
}

// Flushes every new file and its folder, then writes a journal copy into
// every folder of the group before anything moves.
bool StagedOutput::Impl::writeJournals(Journal& journal)
{
    // The writes of every new file are started first, so that the disk
    // takes them together and each flush below mostly waits for writes
    // already under way instead of starting them one file after another.
    for (const FileMember& m : journal.files) {
        if (m.hasNew)
            startWriteback(m.stagedPath);
    }
    for (const FileMember& m : journal.files) {
        if (!m.hasNew)
            continue;
        reachStep("sync", m.stagedPath);
        if (!syncPath(m.stagedPath, false))
            return fail("commit of " + m.finalPath + ": cannot flush " + m.stagedPath + " to disk: " + systemReason());
    }
    const std::set<std::string> folders = foldersOf(journal.files);
    for (const std::string& folder : folders) {
        reachStep("sync", folder);
        if (!syncPath(folder, true))
            return fail("commit into " + folder + ": cannot flush the folder to disk: " + systemReason());
    }
    // One new file that replaces nothing and no layer: its one rename is the
    // whole commit, and a killed run leaves only a temporary file, which the
    // clean-up removes.
    if (journal.files.size() == 1 && !journal.files.front().hasOld && journal.layers.empty())
        return true;
    for (const std::string& folder : folders)
        journal.copies.push_back(
            folder + "/" + kJournalPrefix + prefix.substr(sizeof(kStagePrefix) - 1) + kJournalName);
    const std::string text = journalText(journal);
    for (size_t i = 0; i < journal.copies.size(); ++i) {
        reachStep("journal", journal.copies[i]);
        if (!writeJournal(journal.copies[i], text)) {
            const std::string reason = systemReason();
            for (size_t k = 0; k <= i; ++k)
                ::unlink(journal.copies[k].c_str());
            return fail("commit into " + folderOf(journal.copies[i]) + ": cannot write the commit journal "
                + journal.copies[i] + ": " + reason);
        }
    }
    return true;
}

bool StagedOutput::Impl::moveFilesIn(const Journal& journal, std::vector<FileMove>& asides,
    std::vector<FileMove>& moved)
{
    // The old sets go aside whole before anything new arrives.
    for (const FileMember& m : journal.files) {
        if (!m.hasOld)
            continue;
        reachStep("aside", m.finalPath);
        if (std::rename(m.finalPath.c_str(), m.asidePath.c_str()) != 0)
            return fail("commit of " + m.finalPath + ": cannot set it aside as " + m.asidePath + ": "
                + systemReason());
        asides.push_back({m.finalPath, m.asidePath});
    }
    reachStep("set-aside");
    for (const FileMember& m : journal.files) {
        if (!m.hasNew)
            continue;
        reachStep("move", m.finalPath);
        if (!(m.noReplace ? renameNoReplace(m.stagedPath, m.finalPath)
                          : std::rename(m.stagedPath.c_str(), m.finalPath.c_str()) == 0))
            return fail("commit of " + m.finalPath + ": cannot move " + m.stagedPath + " to it: " + systemReason());
        moved.push_back({m.stagedPath, m.finalPath});
    }
    return true;
}

bool StagedOutput::Impl::renameLayers(std::vector<ConnectionPtr>& open)
{
    std::map<std::string, std::vector<const Layer*>> byDatabase;
    for (const Layer& layer : layers)
        byDatabase[layer.database].push_back(&layer);
    for (const auto& entry : byDatabase) {
        const std::string& database = entry.first;
        ConnectionPtr connection(openDatabase(database));
        if (connection == nullptr || !connection->IsDB())
            return fail("commit of layers in " + database + ": the database does not open for writing");
        auto* db = static_cast<StoreCore::DBConnection*>(connection.get());
        const std::vector<std::string> names = layerNames(db);
        for (const Layer* layer : entry.second) {
            if (!layer->removeOnly && !hasName(names, prefix + layer->name))
                return fail("commit of layer " + layer->name + " in " + database + ": nothing was written under "
                    + prefix + layer->name);
        }
        if (!db->BeginTransaction())
            return fail("commit of layers in " + database + ": no transaction could be started");
        open.push_back(std::move(connection));
        // The old layers are dropped and the new ones renamed in the one
        // transaction: the database shows either every old or every new
        // layer.
        for (const Layer* layer : entry.second) {
            if (hasName(names, layer->name) && !db->DeleteDataStore(layer->name.c_str()))
                return fail("commit of layer " + layer->name + " in " + database
                    + ": the old layer could not be dropped");
            if (layer->removeOnly)
                continue;
            const std::string staged = prefix + layer->name;
            if (!db->RenameDataStore(staged.c_str(), layer->name.c_str()))
                return fail("commit of layer " + layer->name + " in " + database + ": cannot rename " + staged
                    + " to " + layer->name);
        }
    }
    return true;
}

StagedOutput::StagedOutput()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->serial = g_groupSerial++;
    const std::string tag = std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(m_impl->serial) + "_";
    m_impl->prefix = kStagePrefix + tag;
    m_impl->asidePrefix = kAsidePrefix + tag;
}

StagedOutput::~StagedOutput()
{
    abandon();
}

std::string StagedOutput::stageShapefile(const std::string& shpPath)
{
    return m_impl->addShapefile(shpPath, false);
}

bool StagedOutput::removeShapefileOnCommit(const std::string& shpPath)
{
    return !m_impl->addShapefile(shpPath, true).empty();
}

bool StagedOutput::moveShapefileOnCommit(const std::string& fromShpPath, const std::string& toShpPath)
{
    if (slashes(fromShpPath) == slashes(toShpPath))
        return m_impl->fail("cannot move " + fromShpPath + " onto itself");
    return !m_impl->addShapefile(toShpPath, false, fromShpPath).empty();
}

std::string StagedOutput::stageSqliteLayer(const std::string& databasePath, const std::string& layerName)
{
    return m_impl->addLayer(databasePath, layerName, false);
}

std::string StagedOutput::stageSqliteDatabase(const std::string& databasePath)
{
    return m_impl->addDatabase(databasePath);
}

bool StagedOutput::removeSqliteLayerOnCommit(const std::string& databasePath, const std::string& layerName)
{
    return !m_impl->addLayer(databasePath, layerName, true).empty();
}

bool StagedOutput::Impl::enterFileSet(const ShapefileSet& set, const std::string& given, const std::string& lockPath)
{
    for (const Impl::ShapefileSet& other : sets) {
        if (other.folder == set.folder && other.stem == set.stem)
            return fail("cannot stage " + given + " twice in one group");
    }
    if (!lock(lockPath, set.shapefile))
        return false;
    cleanFolderOnce(set.folder.empty() ? "/" : set.folder);
    return true;
}

std::string StagedOutput::Impl::addShapefile(const std::string& shpPath, bool removal, const std::string& sourceShp)
{
    const std::string path = slashes(shpPath);
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos || file.size() <= 4 || !equalNoCase(file.substr(file.size() - 4), ".shp")) {
        fail("cannot stage " + shpPath + ": a shapefile output needs a folder and a \".shp\" file name");
        return std::string();
    }
    Impl::ShapefileSet set;
    set.folder = slash == 0 ? std::string() : path.substr(0, slash);
    set.stem = file.substr(0, file.size() - 4);
    set.shpExtension = file.substr(file.size() - 4);
    set.shapefile = path;
    set.removeOnly = removal;
    if (!sourceShp.empty()) {
        const std::string source = slashes(sourceShp);
        const size_t sourceSlash = source.rfind('/');
        const std::string sourceFile = sourceSlash == std::string::npos ? source : source.substr(sourceSlash + 1);
        if (sourceSlash == std::string::npos || sourceFile.size() <= 4
            || !equalNoCase(sourceFile.substr(sourceFile.size() - 4), ".shp")) {
            fail("cannot move " + sourceShp + ": a shapefile set needs a folder and a \".shp\" file name");
            return std::string();
        }
        set.sourceFolder = sourceSlash == 0 ? std::string() : source.substr(0, sourceSlash);
        set.sourceStem = sourceFile.substr(0, sourceFile.size() - 4);
        set.sourceShpExtension = sourceFile.substr(sourceFile.size() - 4);
        if (!lock(fileLockPath(source), source))
            return std::string();
    }
    if (!enterFileSet(set, shpPath, fileLockPath(path)))
        return std::string();
    for (const std::string& extension : extensions(set)) {
        if (isFolder(finalPath(set, extension))) {
            fail("cannot stage " + shpPath + ": " + finalPath(set, extension)
                + " is a folder, which an output does not replace; move or rename it");
            return std::string();
        }
    }
    sets.push_back(set);
    if (removal || set.moved())
        return path;
    // The commit syncs every file of the set before it moves them in: their
    // writer may start their flush while it writes.
    StoreCore::FileSync::flushAhead(stagedPath(set, std::string()));
    return stagedPath(set, set.shpExtension);
}

std::string StagedOutput::Impl::addLayer(const std::string& databasePath, const std::string& layerName, bool removal)
{
    const std::string database = slashes(databasePath);
    if (database.empty() || layerName.empty()) {
        fail("cannot stage layer " + layerName + " of " + databasePath + ": a database and a name are needed");
        return std::string();
    }
    for (const Impl::Layer& other : layers) {
        if (other.database == database && equalNoCase(other.name, layerName)) {
            fail("cannot stage layer " + layerName + " of " + databasePath + " twice in one group");
            return std::string();
        }
    }
    if (!lock(layerLockPath(database, layerName), database + ";" + layerName))
        return std::string();
    cleanDatabaseOnce(database);
    layers.push_back({database, layerName, removal});
    return removal ? layerName : prefix + layerName;
}

std::string StagedOutput::Impl::addDatabase(const std::string& databasePath)
{
    const std::string path = slashes(databasePath);
    const size_t slash = path.rfind('/');
    Impl::ShapefileSet set;
    set.folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string() : path.substr(0, slash);
    set.stem = slash == std::string::npos ? path : path.substr(slash + 1);
    set.shapefile = path;
    set.wholeFile = true;
    if (set.stem.empty()) {
        fail("cannot stage the database " + databasePath + ": the path has no file name");
        return std::string();
    }
    if (!enterFileSet(set, databasePath, fileLockPath(set.folder + "/" + set.stem)))
        return std::string();
    if (pathExists(path)) {
        fail("cannot stage the database " + databasePath + " whole: it exists");
        return std::string();
    }
    sets.push_back(set);
    // The commit syncs the file before it moves it in, and nothing else
    // reads it: its database need not sync on its own.
    StoreCore::FileSync::syncAtCommit(stagedPath(set, std::string()));
    return stagedPath(set, std::string());
}

bool StagedOutput::lockShapefile(const std::string& shpPath)
{
    const std::string path = slashes(shpPath);
    const std::string file = fileOf(path);
    if (path.find('/') == std::string::npos || file.size() <= 4 || !equalNoCase(file.substr(file.size() - 4), ".shp"))
        return m_impl->fail("cannot lock " + shpPath + ": a shapefile output needs a folder and a \".shp\" file name");
    if (!m_impl->lock(fileLockPath(path), path))
        return false;
    m_impl->cleanFolderOnce(folderOf(path));
    return true;
}

bool StagedOutput::lockSqliteLayer(const std::string& databasePath, const std::string& layerName)
{
    const std::string database = slashes(databasePath);
    if (database.empty() || layerName.empty())
        return m_impl->fail("cannot lock layer " + layerName + " of " + databasePath
            + ": a database and a name are needed");
    if (!m_impl->lock(layerLockPath(database, layerName), database + ";" + layerName))
        return false;
    m_impl->cleanDatabaseOnce(database);
    return true;
}

std::vector<std::string> StagedOutput::takeMessages()
{
    std::vector<std::string> lines;
    lines.swap(m_impl->messages);
    return lines;
}

void StagedOutput::setLockWaitSeconds(double seconds)
{
    StoreCore::LockWait::setSeconds(seconds);
}

double StagedOutput::lockWaitSeconds()
{
    return StoreCore::LockWait::seconds();
}

std::string StagedOutput::temporaryName(const std::string& name) const
{
    return m_impl->prefix + name;
}

bool StagedOutput::commit()
{
    Impl& d = *m_impl;
    d.error.clear();
    if (empty()) {
        d.locks.clear();
        return true;
    }
    Journal journal;
    if (!d.planCommit(journal))
        return false;
    reachStep("begin");
    if (!journal.files.empty() && !d.writeJournals(journal))
        return false;
    std::vector<FileMove> asides;
    std::vector<FileMove> moved;
    std::vector<ConnectionPtr> transactions;
    bool done = d.moveFilesIn(journal, asides, moved) && d.renameLayers(transactions);
    for (ConnectionPtr& connection : transactions) {
        auto* db = static_cast<StoreCore::DBConnection*>(connection.get());
        if (done)
            reachStep("commit-layers", connection->GetConnectionString());
        if (done && !db->CommitTransaction()) {
            // A COMMIT refused (a busy database) leaves the transaction open.
            db->Execute("ROLLBACK");
            done = d.fail("commit of layers in " + std::string(connection->GetConnectionString())
                + ": the transaction could not be committed");
        } else if (!done) {
            db->RollbackTransaction();
        }
    }
    transactions.clear();
    if (!done) {
        const bool movedBack = undoMoves(moved);
        const bool undone = undoMoves(asides) && movedBack;
        syncFolders(journal.files);
        if (!undone) {
            // The journal alone knows which files are old and which new: the
            // clean-up of a later run undoes the rest from it, so nothing of
            // the group is removed here.
            d.leftForRecovery = true;
            d.error += "; not every file could be put back: once this process has ended, the clean-up of the "
                       "next run that writes into the folder finishes that from the journal "
                + journal.copies.front();
            return false;
        }
        for (const std::string& copy : journal.copies)
            ::unlink(copy.c_str());
        return false;
    }
    // The new names reach the disk before the old data goes.
    syncFolders(journal.files);
    for (const FileMove& aside : asides) {
        reachStep("delete", aside.to);
        ::unlink(aside.to.c_str());
    }
    for (const std::string& copy : journal.copies) {
        reachStep("unjournal", copy);
        ::unlink(copy.c_str());
    }
    syncFolders(journal.files);
    d.clearSets();
    d.layers.clear();
    d.locks.clear();
    return true;
}

bool StagedOutput::abandon()
{
    if (m_impl->leftForRecovery) {
        m_impl->leftForRecovery = false;
        m_impl->clearSets();
        m_impl->layers.clear();
        m_impl->locks.clear();
        return false;
    }
    bool removed = true;
    std::string reasons;
    for (const Impl::ShapefileSet& set : m_impl->sets) {
        if (set.moved())
            continue;
        std::vector<std::string> extensions = m_impl->extensions(set);
        // What SQLite may leave beside a database it did not close.
        if (set.wholeFile)
            extensions.insert(extensions.end(), {"-journal", "-wal", "-shm"});
        for (const std::string& extension : extensions) {
            const std::string staged = m_impl->stagedPath(set, extension);
            if (pathExists(staged) && ::unlink(staged.c_str()) != 0) {
                addError(&reasons, "cannot remove " + staged + ": " + systemReason());
                removed = false;
            }
        }
    }
    std::map<std::string, std::vector<std::string>> byDatabase;
    for (const Impl::Layer& layer : m_impl->layers)
        byDatabase[layer.database].push_back(temporaryName(layer.name));
    for (const auto& entry : byDatabase) {
        ConnectionPtr connection(openDatabase(entry.first));
        if (connection == nullptr)
            continue;
        const std::vector<std::string> names = layerNames(connection.get());
        for (const std::string& staged : entry.second) {
            if (hasName(names, staged) && !connection->DeleteDataStore(staged.c_str())) {
                addError(&reasons, "cannot drop layer " + staged + " of " + entry.first);
                removed = false;
            }
        }
        const bool made = m_impl->madeDatabases.count(entry.first) != 0;
        const bool emptied = made && layerNames(connection.get()).empty();
        connection.reset();
        if (emptied && ::unlink(entry.first.c_str()) != 0) {
            addError(&reasons, "cannot remove the database " + entry.first + ": " + systemReason());
            removed = false;
        }
    }
    m_impl->clearSets();
    m_impl->layers.clear();
    m_impl->locks.clear();
    if (!removed)
        m_impl->error = reasons;
    return removed;
}

bool StagedOutput::empty() const
{
    return m_impl->sets.empty() && m_impl->layers.empty();
}

const std::string& StagedOutput::lastError() const
{
    return m_impl->error;
}

bool StagedOutput::cleanUpFolder(const std::string& folder, std::string* error, std::vector<std::string>* messages)
{
    // A database the recovery opens is not recovered again from within.
    struct Nesting {
        Nesting() { ++g_cleanUpDepth; }
        ~Nesting() { --g_cleanUpDepth; }
    } nesting;
    const std::string path = slashes(folder);
    bool readable = false;
    std::vector<std::string> entries = folderEntries(path, readable);
    if (!readable) {
        // A folder that does not exist holds no leftovers.
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        addError(error, "cannot read the folder " + folder + ": " + systemReason());
        return false;
    }
    const std::string base = path.empty() ? std::string() : (path.back() == '/' ? path : path + "/");
    bool clean = true;
    // Two processes must not recover the same journal at once.
    std::string reason;
    std::unique_ptr<OutputLock> cleaning;
    const bool anyJournal = std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        StagingName parsed;
        return parseStagingName(entry, parsed) && parsed.kind == StagingName::Journal && processGone(parsed.pid);
    });
    if (anyJournal) {
        cleaning = OutputLock::acquire(base + kCleanUpLockName, "the clean-up of " + folder, lockWaitSeconds(), reason);
        if (cleaning == nullptr) {
            addError(error, reason);
            return false;
        }
        for (const std::string& entry : entries) {
            StagingName parsed;
            if (!parseStagingName(entry, parsed) || parsed.kind != StagingName::Journal || !processGone(parsed.pid)
                || !pathExists(base + entry))
                continue;
            clean = recoverJournal(base + entry, error, messages) && clean;
        }
        entries = folderEntries(path, readable);
    }
    // The files of a group whose journal is still here (its recovery
    // failed) are left to a later recovery.
    std::set<std::pair<long, unsigned long>> journaled;
    for (const std::string& entry : entries) {
        StagingName parsed;
        if (parseStagingName(entry, parsed) && parsed.kind == StagingName::Journal)
            journaled.insert({parsed.pid, parsed.group});
    }
    std::set<std::pair<long, unsigned long>> unfinished;
    std::vector<std::pair<std::string, StagingName>> leftovers;
    for (const std::string& entry : entries) {
        if (isLockName(entry)) {
            // A lock file that nobody holds was left by a killed process
            // (the clean-up's own lock, held, stays until it ends).
            OutputLock::removeIfStale(base + entry);
            continue;
        }
        StagingName parsed;
        if (!parseStagingName(entry, parsed) || parsed.kind == StagingName::Journal || !processGone(parsed.pid)
            || journaled.count({parsed.pid, parsed.group}) != 0)
            continue;
        if (!parsed.aside)
            unfinished.insert({parsed.pid, parsed.group});
        leftovers.emplace_back(entry, parsed);
    }
    // A set-aside file without a journal: while a new file of its group
    // still waits under its temporary name, the old one goes back;
    // otherwise only the deletion of the old ones was left.
    for (const auto& leftover : leftovers) {
        const StagingName& parsed = leftover.second;
        if (!parsed.aside)
            continue;
        const std::string aside = base + leftover.first;
        const std::string target = base + parsed.name;
        const bool restore = unfinished.count({parsed.pid, parsed.group}) != 0;
        if (restore ? std::rename(aside.c_str(), target.c_str()) != 0 : ::unlink(aside.c_str()) != 0) {
            addError(error, (restore ? "cannot put " + aside + " back as " + target : "cannot remove " + aside) + ": "
                + systemReason());
            clean = false;
        } else if (messages != nullptr) {
            messages->push_back(restore ? "put " + aside + " back as " + target + " (left by process "
                    + std::to_string(parsed.pid) + ")"
                                        : "removed the set-aside " + aside + " (left by process "
                    + std::to_string(parsed.pid) + ")");
        }
    }
    std::map<long, int> removedByProcess;
    for (const auto& leftover : leftovers) {
        if (leftover.second.aside)
            continue;
        const std::string staged = base + leftover.first;
        if (::unlink(staged.c_str()) != 0) {
            addError(error, "cannot remove " + staged + ": " + systemReason());
            clean = false;
        } else {
            ++removedByProcess[leftover.second.pid];
        }
    }
    if (messages != nullptr) {
        for (const auto& removed : removedByProcess)
            messages->push_back("removed " + std::to_string(removed.second) + " temporary file"
                + (removed.second == 1 ? "" : "s") + " that process " + std::to_string(removed.first)
                + " left in " + folder);
    }
    return clean;
}

bool StagedOutput::cleanUpDatabase(const std::string& databasePath, std::string* error,
    std::vector<std::string>* messages)
{
    const std::string database = slashes(databasePath);
    if (database.empty() || !pathExists(database))
        return true;
    ConnectionPtr connection(openDatabase(database));
    if (connection == nullptr) {
        addError(error, "cannot open the database " + databasePath + " to clean it up");
        return false;
    }
    bool clean = true;
    for (const std::string& name : layerNames(connection.get())) {
        StagingName parsed;
        if (!parseStagingName(name, parsed) || !processGone(parsed.pid))
            continue;
        if (!connection->DeleteDataStore(name.c_str())) {
            addError(error, "cannot drop the layer " + name + " of " + databasePath);
            clean = false;
        } else if (messages != nullptr) {
            messages->push_back("dropped the temporary layer " + name + " that process " + std::to_string(parsed.pid)
                + " left in " + databasePath);
        }
    }
    return clean;
}

bool StagedOutput::isStagingName(const std::string& name, long* pid)
{
    if (isLockName(name)) {
        if (pid != nullptr)
            *pid = 0;
        return true;
    }
    StagingName parsed;
    if (!parseStagingName(name, parsed))
        return false;
    if (pid != nullptr)
        *pid = parsed.pid;
    return true;
}

namespace {

// Before a store opens, the commits that killed processes left in its
// folder are finished or undone: a reader never sees a set torn by one.
// Only a folder that holds a journal is touched; a reader that may not
// write there opens what is there.
void recoverBeforeOpen(const char* connectionString)
{
    const std::string path = slashes(connectionString);
    if (path.empty() || g_cleanUpDepth > 0)
        return;
    const std::string folder = isFolder(path) ? path : folderOf(path);
    bool readable = false;
    const std::vector<std::string> entries = folderEntries(folder.empty() ? "." : folder, readable);
    const bool anyJournal = std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        StagingName parsed;
        return parseStagingName(entry, parsed) && parsed.kind == StagingName::Journal && processGone(parsed.pid);
    });
    if (readable && anyJournal)
        StagedOutput::cleanUpFolder(folder.empty() ? "." : folder);
}

__attribute__((constructor)) void registerRecoveryBeforeOpen()
{
    StoreCore::OpenRecovery::setHook(&recoverBeforeOpen);
}

} // namespace

void StagedOutput::setStepHook(StepHook hook)
{
    g_stepHook.store(hook);
}

} // namespace StoreTools
} // namespace Vel
