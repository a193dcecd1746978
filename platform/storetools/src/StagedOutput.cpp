#include <StoreTools/StagedOutput.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

namespace {

const char kStagePrefix[] = "velstage_";
const char kAsidePrefix[] = "velaside_";

// The members of a shapefile set that the shapefile provider writes or
// keeps beside the ".shp" file; all of them move together, so that no
// sidecar of an old set stays paired with a new ".shp" file.
const char* const kShapefileSidecars[] = {".shx", ".dbf", ".prj", ".cpg", ".rsi", ".sbn", ".sbx", ".qix",
    ".shp.xml"};

std::atomic<unsigned long> g_groupSerial{0};
std::atomic<StagedOutput::StepHook> g_stepHook{nullptr};

void reachStep(const char* step)
{
    if (StagedOutput::StepHook hook = g_stepHook.load())
        hook(step);
}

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
    if (text.compare(0, sizeof(kStagePrefix) - 1, kStagePrefix) == 0)
        parsed.aside = false;
    else if (text.compare(0, sizeof(kAsidePrefix) - 1, kAsidePrefix) == 0)
        parsed.aside = true;
    else
        return false;
    at = sizeof(kStagePrefix) - 1;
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

// Undoes renames, last first.
void undoMoves(const std::vector<FileMove>& moves)
{
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        std::rename(it->to.c_str(), it->from.c_str());
}

} // namespace

struct StagedOutput::Impl {
    struct ShapefileSet {
        std::string folder;
        std::string stem;
        std::string shpExtension; // as given (".shp" in any case)
        std::string shapefile;    // the final ".shp" path, for messages
        bool removeOnly = false;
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
    std::string error;

    std::vector<std::string> extensions(const ShapefileSet& set) const
    {
        std::vector<std::string> list{set.shpExtension};
        list.insert(list.end(), std::begin(kShapefileSidecars), std::end(kShapefileSidecars));
        return list;
    }
    std::string finalPath(const ShapefileSet& set, const std::string& extension) const
    {
        return set.folder + "/" + set.stem + extension;
    }
    std::string stagedPath(const ShapefileSet& set, const std::string& extension) const
    {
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

    std::string addShapefile(const std::string& shpPath, bool removal);
    std::string addLayer(const std::string& databasePath, const std::string& layerName, bool removal);
    bool moveFilesIn(std::vector<FileMove>& asides, std::vector<FileMove>& moved);
    bool renameLayers(std::vector<ConnectionPtr>& open);
};

bool StagedOutput::Impl::moveFilesIn(std::vector<FileMove>& asides, std::vector<FileMove>& moved)
{
    for (const ShapefileSet& set : sets) {
        if (!set.removeOnly && !pathExists(stagedPath(set, set.shpExtension)))
            return fail("commit of " + set.shapefile + ": nothing was written under "
                + stagedPath(set, set.shpExtension));
    }
    reachStep("begin");
    // The old sets go aside whole before anything new arrives.
    for (const ShapefileSet& set : sets) {
        for (const std::string& extension : extensions(set)) {
            const std::string target = finalPath(set, extension);
            if (!pathExists(target))
                continue;
            const std::string aside = asidePath(set, extension);
            if (std::rename(target.c_str(), aside.c_str()) != 0)
                return fail("commit of " + set.shapefile + ": cannot set " + target + " aside as " + aside + ": "
                    + systemReason());
            asides.push_back({target, aside});
        }
    }
    reachStep("set-aside");
    for (const ShapefileSet& set : sets) {
        for (const std::string& extension : extensions(set)) {
            const std::string staged = stagedPath(set, extension);
            if (set.removeOnly || !pathExists(staged))
                continue;
            const std::string target = finalPath(set, extension);
            if (std::rename(staged.c_str(), target.c_str()) != 0)
                return fail("commit of " + set.shapefile + ": cannot move " + staged + " to " + target + ": "
                    + systemReason());
            moved.push_back({staged, target});
        }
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
    : m_impl(new Impl)
{
    const std::string tag = std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(g_groupSerial++) + "_";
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

std::string StagedOutput::stageSqliteLayer(const std::string& databasePath, const std::string& layerName)
{
    return m_impl->addLayer(databasePath, layerName, false);
}

bool StagedOutput::removeSqliteLayerOnCommit(const std::string& databasePath, const std::string& layerName)
{
    return !m_impl->addLayer(databasePath, layerName, true).empty();
}

std::string StagedOutput::Impl::addShapefile(const std::string& shpPath, bool removal)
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
    for (const Impl::ShapefileSet& other : sets) {
        if (other.folder == set.folder && other.stem == set.stem) {
            fail("cannot stage " + shpPath + " twice in one group");
            return std::string();
        }
    }
    // Leftovers of killed runs go before anything new is written here.
    if (cleanedFolders.insert(set.folder).second)
        StagedOutput::cleanUpFolder(set.folder.empty() ? "/" : set.folder);
    sets.push_back(set);
    return removal ? path : stagedPath(set, set.shpExtension);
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
    if (cleanedDatabases.insert(database).second) {
        if (!pathExists(database))
            madeDatabases.insert(database);
        StagedOutput::cleanUpDatabase(database);
    }
    layers.push_back({database, layerName, removal});
    return removal ? layerName : prefix + layerName;
}

std::string StagedOutput::temporaryName(const std::string& name) const
{
    return m_impl->prefix + name;
}

bool StagedOutput::commit()
{
    m_impl->error.clear();
    if (empty())
        return true;
    std::vector<FileMove> asides;
    std::vector<FileMove> moved;
    std::vector<ConnectionPtr> transactions;
    bool done = m_impl->moveFilesIn(asides, moved) && m_impl->renameLayers(transactions);
    for (ConnectionPtr& connection : transactions) {
        auto* db = static_cast<StoreCore::DBConnection*>(connection.get());
        if (done && !db->CommitTransaction()) {
            // A COMMIT refused (a busy database) leaves the transaction open.
            db->Execute("ROLLBACK");
            done = m_impl->fail("commit of layers in " + std::string(connection->GetConnectionString())
                + ": the transaction could not be committed");
        } else if (!done) {
            db->RollbackTransaction();
        }
    }
    transactions.clear();
    if (!done) {
        undoMoves(moved);
        undoMoves(asides);
        return false;
    }
    for (const FileMove& aside : asides)
        ::unlink(aside.to.c_str());
    m_impl->sets.clear();
    m_impl->layers.clear();
    return true;
}

bool StagedOutput::abandon()
{
    bool removed = true;
    std::string reasons;
    for (const Impl::ShapefileSet& set : m_impl->sets) {
        for (const std::string& extension : m_impl->extensions(set)) {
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
    m_impl->sets.clear();
    m_impl->layers.clear();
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

bool StagedOutput::cleanUpFolder(const std::string& folder, std::string* error)
{
    const std::string path = slashes(folder);
    bool readable = false;
    const std::vector<std::string> entries = folderEntries(path, readable);
    if (!readable) {
        // A folder that does not exist holds no leftovers.
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        addError(error, "cannot read the folder " + folder + ": " + systemReason());
        return false;
    }
    const std::string base = path.empty() ? std::string() : (path.back() == '/' ? path : path + "/");
    std::set<std::pair<long, unsigned long>> unfinished;
    std::vector<std::pair<std::string, StagingName>> leftovers;
    for (const std::string& entry : entries) {
        StagingName parsed;
        if (!parseStagingName(entry, parsed) || !processGone(parsed.pid))
            continue;
        if (!parsed.aside)
            unfinished.insert({parsed.pid, parsed.group});
        leftovers.emplace_back(entry, parsed);
    }
    bool clean = true;
    // A set-aside file is the old data of a commit that did not finish:
    // while a new file of its group still waits under its temporary name,
    // the old one goes back; otherwise the commit had moved every new file
    // in and only the deletion of the old ones was left.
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
        }
    }
    for (const auto& leftover : leftovers) {
        if (leftover.second.aside)
            continue;
        const std::string staged = base + leftover.first;
        if (::unlink(staged.c_str()) != 0) {
            addError(error, "cannot remove " + staged + ": " + systemReason());
            clean = false;
        }
    }
    return clean;
}

bool StagedOutput::cleanUpDatabase(const std::string& databasePath, std::string* error)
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
        }
    }
    return clean;
}

bool StagedOutput::isStagingName(const std::string& name, long* pid)
{
    StagingName parsed;
    if (!parseStagingName(name, parsed))
        return false;
    if (pid != nullptr)
        *pid = parsed.pid;
    return true;
}

void StagedOutput::setStepHook(StepHook hook)
{
    g_stepHook.store(hook);
}

} // namespace StoreTools
} // namespace Vel
