// Missions that manage stores rather than run an operator: deleting (32)
// and renaming (40) shapefile sets and SQLite layers, merging layers (41)
// and importing folders of shapefiles (42).

#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionReport.h>

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataStoreImport.h>
#include <CartoOps/layer/LayerFusion.h>
#include <StoreTools/DataStoreSetup.h>
#include <TaskRunner/CodePages.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/StagedOutput.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/SpatialDataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <TaskRunner/RegionMissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreTools/DataStoreFilter.h>
#include "OperatorMission/MissionTables.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>

#include <sys/stat.h>

#include <cstdint>

#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(toNativePath(path).c_str(), &info) == 0;
}

bool sqliteLayerExists(const std::string& database, const std::string& layer)
{
    if (!fileExists(database))
        return false;
    StoreCore::DataStore* store = dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(nullptr,
        (database + ";" + layer).c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII));
    const bool exists = store != nullptr;
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return exists;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The reasons the mission held before a step, with the step's own after
// them: each failed deletion or rename tells its own.
void keepReasons(const std::string& held, const std::string& reason)
{
    StoreCore::LastError::set(held.empty() || reason.empty() ? held + reason : held + "；" + reason);
}

// Takes the writer lock of the shapefile set or layer in the group before
// the store is looked at: a replacement that a killed run left half done in
// its folder or database is finished or undone first (and logged), and no
// other process writes it meanwhile. False, with the reason, when another
// process holds it past the lock wait.
bool holdStore(StoreTools::StagedOutput& group, const std::string& path, const std::string& layer = std::string())
{
    // Nothing can be half replaced where there is no folder, or no database.
    if (layer.empty() ? !isFolder(folderOfPath(toNativePath(path))) : !fileExists(path))
        return true;
    const bool held = layer.empty() ? group.lockShapefile(toNativePath(path))
                                    : group.lockSqliteLayer(toNativePath(path), layer);
    for (const std::string& line : group.takeMessages())
        StoreCore::Notes::add(line);
    if (!held)
        StoreCore::LastError::set(group.lastError());
    return held;
}

// Deletes what the reference names. A store that is not there is no
// failure, only noted in the log; one that is there and stays is a failure,
// as is a name that several stores match ignoring case.
bool deleteResolvedStore(const OutputStoreReference& target)
{
    StoreTools::StagedOutput group;
    if (target.kind == StoreKind::File && !target.path.empty()) {
        if (!hasWindowsRoot(target.path) && !holdStore(group, target.path))
            return false;
        std::string found;
        switch (lookUpMissionStorePath(target.path, found)) {
        case StorePathLookup::Missing:
            writeMissionLogLine("无需删除：" + quoted(target.path) + " 不存在。");
            return true;
        case StorePathLookup::Ambiguous:
        case StorePathLookup::WindowsRoot:
            return false;
        case StorePathLookup::AsWritten:
        case StorePathLookup::IgnoringCase:
            break;
        }
        // The removal goes through the group's journal: a run stopped half
        // way is finished by the next one that holds the set's folder, so
        // the set never stays with part of its files.
        if (group.removeShapefileOnCommit(toNativePath(found)) && group.commit())
            return true;
        StoreCore::LastError::setIfNone("shapefile " + found, "无法删除: " + group.lastError());
        return false;
    }
    if (target.kind == StoreKind::Database && !target.path.empty() && !target.layer.empty()) {
        if (!hasWindowsRoot(target.path) && !holdStore(group, target.path, target.layer))
            return false;
        std::string database;
        switch (lookUpMissionStorePath(target.path, database)) {
        case StorePathLookup::Missing:
            writeMissionLogLine("无需删除：图层 " + quoted(target.layer) + " 所在的数据库 " + quoted(target.path)
                + " 不存在。");
            return true;
        case StorePathLookup::Ambiguous:
        case StorePathLookup::WindowsRoot:
            return false;
        case StorePathLookup::AsWritten:
        case StorePathLookup::IgnoringCase:
            break;
        }
        if (!sqliteLayerExists(database, target.layer)) {
            writeMissionLogLine("无需删除：数据库 " + quoted(database) + " 中没有图层 " + quoted(target.layer) + "。");
            return true;
        }
        if (deleteSqliteLayer(database, target.layer))
            return true;
        StoreCore::LastError::setIfNone("数据库 " + quoted(database) + " 的图层 " + quoted(target.layer), "无法删除");
        return false;
    }
    return true;
}

// Deletes one target; a failure adds its reason, under the element that
// named it, to those the mission holds, so that each undone deletion tells
// its own.
bool deleteNamedStore(const MissionElement* element, const OutputStoreReference& target)
{
    const bool namesData = (target.kind == StoreKind::File && !target.path.empty())
        || (target.kind == StoreKind::Database && !target.path.empty() && !target.layer.empty());
    if (!namesData) {
        writeMissionLogLine("无需删除：" + elementName(element) + " " + quoted(layerElementText(element))
            + " 在此基准下不指明要删除的数据（shapefile，或 \"<数据库>;<图层>\"）。");
        return true;
    }
    const std::string held = StoreCore::LastError::take();
    if (deleteResolvedStore(target)) {
        StoreCore::LastError::set(held);
        return true;
    }
    std::string reason = StoreCore::LastError::take();
    keepReasons(held, "删除 " + layerElementText(element) + " 未完成：" + (reason.empty() ? "原因不明" : reason));
    return false;
}

// What the names of a rename mission stand for, told by the base.
enum class RenameKind { Nothing, Shapefiles, SqliteLayers };

RenameKind renameKindOf(const std::string& base)
{
    if (base.empty())
        return RenameKind::Nothing;
    return isDatabasePath(base) ? RenameKind::SqliteLayers : RenameKind::Shapefiles;
}

bool endsWithShp(const std::string& text)
{
    return text.size() >= 4 && toLowerString(text.substr(text.size() - 4)) == ".shp";
}

std::string shapefilePath(const std::string& name, const std::string& base)
{
    std::string path = endsWithShp(name) ? name : name + ".shp";
    if (!isAbsoluteMissionPath(path))
        path = base + "/" + path;
    return path;
}

// A name of a rename, as its kind reads it, in the case it is given.
std::string renameName(const std::string& value, RenameKind kind, const std::string& base)
{
    switch (kind) {
    case RenameKind::Shapefiles:
        return shapefilePath(value, base);
    case RenameKind::SqliteLayers:
        return endsWithShp(value) ? value.substr(0, value.size() - 4) : value;
    case RenameKind::Nothing:
        break;
    }
    return value;
}

std::vector<std::string> attributeValues(const MissionElement* element)
{
    std::vector<std::string> values;
    for (const rapidxml::xml_attribute<char>* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        values.emplace_back(attribute->value(), attribute->value_size());
    return values;
}

struct RenameRun {
    RenameKind kind = RenameKind::Nothing;
    std::string base;
    // The writer locks of every set or layer the run renames, taken before
    // it is looked at (holdStore) and held to the end of the run.
    StoreTools::StagedOutput group;
    // A set or layer whose lock was not had: not renamed, and the mission
    // fails.
    bool unheld = false;
    // Renames and moves that failed (shapefile sets: without replacing
    // their target).
    std::vector<std::pair<std::string, std::string>> pending;
    // A source that several files match ignoring case: it is not renamed,
    // and the mission fails.
    bool ambiguous = false;
};

// renameSqliteLayer; a failure adds its reason to those the mission holds,
// told by what is missing, else the database's own reason.
bool renameSqliteLayerTellingWhy(const std::string& database, const std::string& from, const std::string& to)
{
    const std::string held = StoreCore::LastError::take();
    if (renameSqliteLayer(database, from, to)) {
        StoreCore::LastError::set(held);
        return true;
    }
    const std::string refused = StoreCore::LastError::take();
    std::string reason;
    if (!fileExists(database))
        reason = "数据库 " + database + " 不存在";
    else if (from == to)
        reason = "源与目标是同一图层";
    else if (!sqliteLayerExists(database, from))
        reason = "数据库 " + database + " 中没有此图层";
    else
        reason = refused.empty() ? "数据库拒绝改名" : refused;
    keepReasons(held, "改名图层 " + from + " → " + to + ": " + reason);
    return false;
}

// The set to move: found ignoring the case of its file name when it does not
// exist as written; false when several sets match.
bool renameSource(const std::string& path, RenameRun& run, std::string& source)
{
    const std::string held = StoreCore::LastError::take();
    if (lookUpMissionStorePath(path, source) != StorePathLookup::Ambiguous) {
        StoreCore::LastError::set(held);
        return true;
    }
    keepReasons(held, "改名 " + path + ": " + StoreCore::LastError::take());
    run.ambiguous = true;
    return false;
}

// Holds both names of a rename (holdStore); false when one is held by
// another process, which fails the mission.
bool holdPair(const std::string& from, const std::string& to, RenameRun& run)
{
    const std::string held = StoreCore::LastError::take();
    bool locked = true;
    for (const std::string& name : {from, to}) {
        if (hasWindowsRoot(name))
            continue;
        if (run.kind == RenameKind::Shapefiles && endsWithShp(name))
            locked = holdStore(run.group, name) && locked;
        else if (run.kind == RenameKind::SqliteLayers && !name.empty())
            locked = holdStore(run.group, run.base, name) && locked;
    }
    keepReasons(held, locked ? std::string() : "改名 " + from + " → " + to + ": " + StoreCore::LastError::take());
    run.unheld = run.unheld || !locked;
    return locked;
}

// The child elements, each recorded as asked only by the caller that takes
// it: childElements would take every child, a misspelled one included.
std::vector<const MissionElement*> storeMissionChildren(const MissionElement* parent)
{
    std::vector<const MissionElement*> children;
    for (const MissionElement* child = parent != nullptr ? parent->first_node() : nullptr; child != nullptr;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            children.push_back(child);
    }
    return children;
}

// A journaled move commits the run's group, which lets go of every lock it
// held: the sets still waiting for their retry are held again.
void holdAgain(RenameRun& run)
{
    for (const auto& pair : run.pending) {
        for (const std::string& name : {pair.first, pair.second}) {
            if (!name.empty() && !hasWindowsRoot(name) && !holdStore(run.group, name))
                run.unheld = true;
        }
    }
}

// One Name element; a rename or move that fails is noted as pending.
void renameOne(const MissionElement* name, RenameRun& run)
{
    const std::vector<std::string> values = attributeValues(name);
    if (values.size() == 2) {
        const std::string named = renameName(values[0], run.kind, run.base);
        const std::string to = renameName(values[1], run.kind, run.base);
        std::string from = named;
        if (!holdPair(named, to, run))
            return;
        if (run.kind == RenameKind::Shapefiles && !renameSource(named, run, from))
            return;
        bool renamed = false;
        if (run.kind == RenameKind::Shapefiles) {
            renamed = moveShapefileSetJournaled(run.group, from, to);
            holdAgain(run);
        }
        else if (run.kind == RenameKind::SqliteLayers)
            renamed = renameSqliteLayerTellingWhy(run.base, from, to);
        else
            return;
        if (!renamed)
            run.pending.emplace_back(from, to);
    } else if (values.size() == 1) {
        // The store named by the element's first child moves to the name.
        const MissionElement* store = nullptr;
        for (const MissionElement* child = name->first_node(); child != nullptr; child = child->next_sibling()) {
            if (child->type() == rapidxml::node_element) {
                store = child;
                break;
            }
        }
        const std::string named = resolveNodeDataPath(store, run.base);
        const std::string to = renameName(values[0], run.kind, run.base);
        if (named.empty() || (store != nullptr && elementText(store).empty()
                && elementText(firstChildElement(store, "ConnectionString")).empty())) {
            keepReasons(StoreCore::LastError::take(), "改名 → " + to + ": " + elementName(store) + " 为空，未指明要改名的图层");
            run.pending.emplace_back(std::string(), to);
            return;
        }
        if (!holdPair(named, to, run))
            return;
        std::string from;
        if (!renameSource(named, run, from))
            return;
        const bool moved = moveShapefileSetJournaled(run.group, from, to);
        holdAgain(run);
        if (!moved)
            run.pending.emplace_back(from, to);
    }
}

// The Name and Group children of the element in order, groups nested.
void renameChildren(const MissionElement* element, RenameRun& run)
{
    for (const MissionElement* child : storeMissionChildren(element)) {
        const std::string name = elementName(child);
        // Only Name and Group elements rename: another name (a misspelled
        // one) is an unknown setting, told by the report for the mission's
        // own children and here for a group's.
        if (name == "Name" || name == "Group")
            MissionReport::noteAsked(element, name.c_str());
        else if (elementName(element) == "Group")
            MissionReport::warnUnknown("Group/" + name);
        if (name == "Name")
            renameOne(child, run);
        else if (name == "Group")
            renameChildren(child, run);
    }
}

// A store element whose path is empty (FilePath, or the ConnectionString
// of a DataSource with a folder base).
bool namesNothing(const MissionElement* element)
{
    if (elementName(element) == "FilePath")
        return elementText(element).empty();
    if (elementName(element) == "DataSource") {
        const MissionElement* connection = firstChildElement(element, "ConnectionString");
        return connection != nullptr && elementText(connection).empty();
    }
    return false;
}

} // namespace

bool FunctionsProcessing::ParseDeleteDataStoresMission(const MissionElement* mission, const std::string& base)
{
    if (mission == nullptr)
        return false;
    const int loops = readChildInt(mission, "MissionWhileNum", 0);
    const int start = readChildInt(mission, "MissionWhileStartIndex", 0);
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    bool result = true;
    for (const MissionElement* element : storeMissionChildren(paraIn != nullptr ? paraIn : mission)) {
        // The store elements are this mission's settings; any other child
        // is left to the report's unknown-setting warning.
        if (elementName(element) == "FilePath" || elementName(element) == "DataSource")
            MissionReport::noteAsked(element->parent(), elementName(element).c_str());
        // An empty path names nothing; joined to the base it would name the
        // set "<base>/.shp".
        if (namesNothing(element)) {
            keepReasons(StoreCore::LastError::take(),
                elementName(element) + (elementName(element) == "DataSource" ? "/ConnectionString" : "")
                    + " 为空，未指明要删除的数据");
            result = false;
            continue;
        }
        // A ";" names a layer of a database; after any other store it would
        // be read as part of a shapefile's name.
        const std::string held = StoreCore::LastError::take();
        if (elementName(element) == "FilePath" && !checkLayerSeparator(elementText(element))) {
            keepReasons(held, "删除 " + StoreCore::LastError::take());
            result = false;
            continue;
        }
        StoreCore::LastError::set(held);
        if (loops < 1) {
            result = deleteNamedStore(element, resolveIndexedDataPath(element, base, -1)) && result;
            continue;
        }
        // Indexes run in 64-bit arithmetic so that a start near the int limit
        // does not wrap. A negative index would name the store without index,
        // which the loop does not mean to delete.
        for (int64_t index = start; index < static_cast<int64_t>(start) + loops && index <= INT32_MAX; ++index) {
            if (index >= 0)
                result = deleteNamedStore(element, resolveIndexedDataPath(element, base, static_cast<int>(index)))
                    && result;
        }
    }
    return result;
}

bool FunctionsProcessing::ParseRenameDataStoresMission(const MissionElement* mission, const std::string& base)
{
    if (mission == nullptr)
        return false;
    RenameRun run;
    run.kind = renameKindOf(base);
    run.base = base;
    renameChildren(mission, run);
    if (run.pending.empty())
        return !run.ambiguous && !run.unheld;
    // What could not be renamed beside an existing set is retried replacing
    // it; each replaced set goes aside first and comes back if its move fails.
    // The mission succeeds only when nothing is left undone: an early failure
    // is not hidden by a later success.
    if (run.kind != RenameKind::Shapefiles)
        return false;
    const std::string held = StoreCore::LastError::take();
    const bool moved = moveShapefileSets(run.pending);
    keepReasons(held, StoreCore::LastError::take());
    return moved && !run.ambiguous && !run.unheld;
}

namespace {

// The sources appended to the output as missions 41 and 42 merge: points
// layer by layer, lines and polygons joined across the sources' edges by
// edge matching (which may hand back a new store for the output).
bool mergeSourcesInto(const MissionElement* paraIn, const DataStoreList& sources, StoreCore::DataStore*& output,
    const std::string& base)
{
    const Geometries::GeometryType type = output->GetFeatureSchema()->GetGeomType();
    if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
        return runEdgeMatching(paraIn, sources, output, base);
    bool merged = true;
    // Block size 2048: the unit of work of the moves.
    for (StoreCore::DataStore* source : sources) {
        merged = (haveSameFields(output, source) ? OverlayOps::DataStoreExtract::moveSpatialData(source, output, 2048)
                                                 : StoreTools::DataStoreFilter::moveData(source, output, 2048))
            && merged;
    }
    return merged;
}

} // namespace

bool FunctionsProcessing::ParseDataStoreExtractMission(const MissionElement* mission, const std::string& base)
{
    using namespace OperatorMission;
    CallPlan plan;
    if (!planMission(kDataStoreExtractMission, mission, base, plan))
        return false;
    const std::vector<const MissionElement*> outputElements = childElements(plan.paraOut);
    if (outputElements.empty())
        return noOutputMade("ParaOut");
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList sources = stores.opened("sources");
    if (sources.empty())
        return noSourceOpened(stores, {"sources"});
    // Layers of different geometry types cannot share one output: refused
    // before the output is made.
    if (!haveSameGeometryType(sources))
        return StoreCore::LastError::fail("ParaIn/Layers", "输入图层的几何类型不同，不能合并到一个输出图层");
    StoreCore::DataStore* output = createOutputAfterFirstOpened(stores, plan, "sources", "output");
    if (output == nullptr)
        return false;
    if (output->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("ParaOut " + layerElementText(outputElements.front()), "输出图层没有结构");
    StoreCore::DataStore* matched = output;
    const bool merged = mergeSourcesInto(plan.paraIn, sources, matched, base);
    if (matched != output)
        stores.replaceOutput(output, matched);
    return finishOperatorRun(stores, merged, "图层合并");
}

namespace {

// One source folder of mission 42 and the ".shp" names it holds, in name
// order (the order the system lists them in is not stable).
struct FolderImportSource {
    std::string folder;
    std::vector<std::string> names;
};

std::string folderImportLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A folder named in a mission: joined to the base unless absolute.
std::string folderImportPath(const std::string& text, const std::string& base)
{
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!base.empty() && !isAbsoluteMissionPath(path))
        path = toNativePath(base) + (base.back() == '/' || base.back() == '\\' ? "" : "/") + path;
    return path;
}

// The ".shp" files of a folder, the extension matched ignoring case. A
// folder that is missing or cannot be read is logged with its reason and
// counted.
bool folderImportList(const std::string& folder, FolderImportSource& source, size_t& unreadable)
{
    if (!isFolder(folder)) {
        MissionReport::warn("源文件夹 " + folder + " 不存在或不是文件夹，已跳过");
        ++unreadable;
        return false;
    }
    DIR* probe = ::opendir(toNativePath(folder).c_str());
    if (probe == nullptr) {
        MissionReport::warn("源文件夹 " + folder + " 无法读取（" + std::strerror(errno) + "），已跳过");
        ++unreadable;
        return false;
    }
    ::closedir(probe);
    source.folder = folder;
    for (const std::string& name : listDirectoryFiles(folder, "*")) {
        if (name.size() > 4 && folderImportLower(name.substr(name.size() - 4)) == ".shp")
            source.names.push_back(name);
    }
    std::sort(source.names.begin(), source.names.end());
    return !source.names.empty();
}

// Opens one source file; one that does not open is logged and counted.
StoreCore::DataStore* folderImportOpen(const std::string& path, size_t& unreadable)
{
    StoreCore::LastError::clear();
    StoreCore::DataStore* store = dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII));
    if (store == nullptr) {
        MissionReport::warn("源文件 " + path + " 无法打开"
            + (StoreCore::LastError::has() ? "（" + StoreCore::LastError::take() + "）" : std::string())
            + "，已跳过");
        ++unreadable;
    }
    return store;
}

// Writes the opened sources (with their paths) into the shapefile at
// target: one is copied, several merged as mission 41 merges, into an
// existing target when append is set. The target is written under a
// temporary name and takes its place only when complete.
bool folderImportWrite(const MissionElement* paraIn, const DataStoreList& sources,
    const std::vector<std::string>& paths, const std::string& target, bool append, const std::string& base)
{
    if (!haveSameGeometryType(sources))
        return StoreCore::LastError::fail(target, "源文件的几何类型不同，未写出");
    StoreTools::StagedOutput staging;
    const std::string staged = staging.stageShapefile(target);
    if (staged.empty())
        return StoreCore::LastError::fail(target, staging.lastError());
    if (sources.size() == 1) {
        if (!copyShapefileSet(paths.front(), staged)) {
            StoreCore::LastError::setIfNone(target, "复制失败");
            return false;
        }
        return staging.commit() || StoreCore::LastError::fail(target, staging.lastError());
    }
    StoreCore::DataStore* output = nullptr;
    if (append && fileExists(target)) {
        if (copyShapefileSet(target, staged))
            output = dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(nullptr,
                staged.c_str(), true, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII));
    } else {
        const StoreCore::FeatureSchema* schema = sources.front()->GetFeatureSchema();
        createStoreLikeSource(sources.front(), staged, referenceFileTitle(staged), output,
            schema != nullptr ? schema->GetGeomType() : Geometries::GeometryType_Unknow, nullptr);
    }
    if (output == nullptr || output->GetFeatureSchema() == nullptr) {
        releaseDataStore(output);
        StoreCore::LastError::setIfNone(target, "无法创建或打开输出图层");
        return false;
    }
    bool merged = mergeSourcesInto(paraIn, sources, output, base);
    merged = releaseDataStore(output) && merged;
    if (!merged) {
        StoreCore::LastError::setIfNone(target, "合并失败");
        return false;
    }
    return staging.commit() || StoreCore::LastError::fail(target, staging.lastError());
}

} // namespace

bool FunctionsProcessing::ParseFolderImportMission(const MissionElement* mission, const std::string& base)
{
    using namespace OperatorMission;
    CallPlan plan;
    if (!planMission(kFolderImportMission, mission, base, plan))
        return false;
    const std::vector<const MissionElement*> outputElements = childElements(plan.paraOut);
    const std::string outputText = outputElements.empty() ? std::string() : elementText(outputElements.front());
    if (outputText.empty())
        return StoreCore::LastError::fail("ParaOut", "没有给出输出文件夹");
    if (hasWindowsRoot(outputText))
        return StoreCore::LastError::fail("ParaOut " + outputText, windowsRootMessage(outputText));
    const std::string outputFolder = folderImportPath(outputText, base);
    if (!ensureDirectory(outputFolder) || !isFolder(outputFolder))
        return StoreCore::LastError::fail("ParaOut " + outputText, "输出文件夹不存在，也无法创建");

    size_t unreadable = 0;
    std::vector<FolderImportSource> sources;
    for (const MissionElement* child : childElements(firstChildElement(plan.paraIn, "Folders"))) {
        const std::string text = elementText(child);
        if (text.empty())
            continue;
        FolderImportSource source;
        if (folderImportList(folderImportPath(text, base), source, unreadable))
            sources.push_back(std::move(source));
    }
    if (sources.empty())
        return StoreCore::LastError::fail("ParaIn/Folders", "没有一个源文件夹含有可读的 .shp 文件（"
            + std::to_string(unreadable) + " 个文件夹无法读取）");

    // Each entry: the file name written and the source files merged into it.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    if (sources.size() == 1) {
        std::vector<std::string> paths;
        for (const std::string& name : sources.front().names)
            paths.push_back(sources.front().folder + "/" + name);
        groups.emplace_back(sources.front().names.front(), paths);
    } else {
        // The folder with the most files leads, the first of a tie.
        size_t lead = 0;
        for (size_t i = 1; i < sources.size(); ++i) {
            if (sources[i].names.size() > sources[lead].names.size())
                lead = i;
        }
        for (const std::string& name : sources[lead].names) {
            std::vector<std::string> paths;
            for (const FolderImportSource& source : sources) {
                for (const std::string& other : source.names) {
                    if (folderImportLower(other) != folderImportLower(name))
                        continue;
                    if (other != name)
                        MissionReport::warn("源文件 " + source.folder + "/" + other + " 按名称 " + name + " 合并");
                    paths.push_back(source.folder + "/" + other);
                    break;
                }
            }
            groups.emplace_back(name, paths);
        }
    }

    size_t written = 0;
    std::vector<std::string> failed;
    for (const auto& group : groups) {
        DataStoreList stores;
        std::vector<std::string> paths;
        for (const std::string& path : group.second) {
            if (StoreCore::DataStore* store = folderImportOpen(path, unreadable)) {
                stores.push_back(store);
                paths.push_back(path);
            }
        }
        if (stores.empty())
            continue;
        StoreCore::LastError::clear();
        const bool ok = folderImportWrite(plan.paraIn, stores, paths, outputFolder + "/" + group.first,
            sources.size() > 1, base);
        releaseDataStores(stores);
        if (ok) {
            ++written;
        } else {
            failed.push_back(group.first + "：" + (StoreCore::LastError::has() ? StoreCore::LastError::take()
                                                                             : std::string("写出失败")));
            MissionReport::warn("未导入 " + failed.back());
        }
    }
    if (unreadable > 0)
        MissionReport::warn(std::to_string(unreadable) + " 个源文件或文件夹无法读取，已跳过");
    if (!failed.empty())
        return StoreCore::LastError::fail("文件夹导入", std::to_string(failed.size()) + " 个图层未导入（"
            + failed.front() + (failed.size() > 1 ? " 等）" : "）"));
    if (written == 0)
        return StoreCore::LastError::fail("文件夹导入", "没有导入任何图层（" + std::to_string(unreadable)
            + " 个源文件或文件夹无法读取）");
    return true;
}

bool FunctionsProcessing::ParseDataMergeMission(const MissionElement* mission, const std::string& base)
{
    using namespace OperatorMission;
    CallPlan plan;
    if (!planMission(kDataMergeMission, mission, base, plan))
        return false;
    const MissionElement* outputElement = firstChildElement(plan.paraOut, "FilePath");
    if (outputElement == nullptr)
        return noOutputMade("ParaOut/FilePath");
    plan.outputs = {{outputElement, "output", "inputs", 0, 0}};
    const MissionElement* first = firstChildElement(plan.paraIn, "FilePath");
    if (first == nullptr)
        first = firstChildElement(plan.paraIn, "DataSource");
    if (first == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 FilePath 或 DataSource 图层");
    const int count = static_cast<int>(plan.number("MissionWhileNum", 0.0));
    const bool series = count > 0;
    std::vector<PlannedLayer>& planned = plan.inputs["inputs"];
    planned.clear();
    for (int i = 0; series && i < count; ++i) {
        PlannedLayer layer;
        layer.element = first;
        layer.role = "inputs";
        layer.index = i;
        planned.push_back(layer);
    }
    for (const MissionElement* element = first; !series && element != nullptr; element = element->next_sibling()) {
        if (elementName(element) == "MissionWhileNum")
            continue;
        PlannedLayer layer;
        layer.element = element;
        layer.role = "inputs";
        planned.push_back(layer);
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"inputs"}))
        return noSourceOpened(stores, {"inputs"});
    StoreCore::DataStore* output = createOutputAfterFirstOpened(stores, plan, "inputs", "output");
    if (output == nullptr)
        return false;
    // Every layer is merged; the mission succeeds only when each was.
    bool merged = true;
    const DataStoreList inputs = stores.list("inputs");
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == nullptr)
            continue;
        if (series) {
            // Block size 2048: the unit of work of the copy.
            merged = StoreTools::DataStoreSetup::convertDataStore(inputs[i], output, 2048) && merged;
            continue;
        }
        const MissionElement* element = planned[i].element;
        CartoKernel::LayerFusion::FidList fids;
        const std::string sql = getAttributeText(element, "SQL");
        if (sql != kMissingText && !sql.empty()) {
            std::string condition;
            StoreCore::LastError::clear();
            if (!conditionForStore(sql, inputs[i], condition))
                return finishOperatorRun(stores,
                    StoreCore::LastError::fail(layerElementText(element) + " 的 SQL “" + sql + "”",
                        StoreCore::LastError::take()),
                    "图层合并");
            fids = inputs[i]->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
            // A selection of nothing adds nothing; it never means the whole
            // layer.
            if (fids.empty()) {
                MissionReport::warn("图层 " + layerElementText(element) + " 的 SQL “" + sql + "”没有选出要素，未合并");
                continue;
            }
        }
        const bool duplicates = getAttributeText(element, "deleteDuplicate") == "true";
        StoreCore::DataStore* target = output;
        StoreCore::DataStore* source = inputs[i];
        merged = CartoKernel::LayerFusion::dataMerge(target, source, fids, duplicates) && merged;
        if (target != output) {
            stores.replaceOutput(output, target);
            output = target;
        }
    }
    return finishOperatorRun(stores, merged, "图层合并");
}

} // namespace TaskRunner
} // namespace Vel
