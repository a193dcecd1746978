// Missions that manage stores rather than run an operator: deleting (32)
// and renaming (40) shapefile sets and SQLite layers.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/SpatialDataStore.h>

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

// Deletes what the reference names. A store that is not there is no
// failure; one that is there and stays is.
bool deleteResolvedStore(const OutputStoreReference& target)
{
    if (target.kind == StoreKind::File && !target.path.empty()) {
        if (!fileExists(target.path))
            return true;
        return deleteShapefileSet(target.path);
    }
    if (target.kind == StoreKind::Database && !target.path.empty() && !target.layer.empty()) {
        if (!sqliteLayerExists(target.path, target.layer))
            return true;
        return deleteSqliteLayer(target.path, target.layer);
    }
    return true;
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

// The file name in lower case, the folder part as written: names were
// compared without regard to case where mission files come from, and a
// folder of this platform's file system must keep its case to be found.
std::string lowerFileName(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return toLowerString(path);
    return path.substr(0, separator + 1) + toLowerString(path.substr(separator + 1));
}

std::string shapefilePath(const std::string& name, const std::string& base)
{
    std::string path = endsWithShp(name) ? name : name + ".shp";
    if (!isAbsoluteMissionPath(path))
        path = base + "/" + path;
    return path;
}

// A name of a rename, as its kind reads it. A shapefile is named in lower
// case; a source that exists only as written is taken as written, as the
// case-blind file systems of mission files found it.
std::string renameName(const std::string& value, RenameKind kind, const std::string& base, bool source)
{
    switch (kind) {
    case RenameKind::Shapefiles: {
        const std::string lower = shapefilePath(lowerFileName(value), base);
        if (!source || fileExists(lower))
            return lower;
        const std::string written = shapefilePath(value, base);
        return fileExists(written) ? written : lower;
    }
    case RenameKind::SqliteLayers:
        return endsWithShp(value) ? value.substr(0, value.size() - 4) : value;
    case RenameKind::Nothing:
        break;
    }
    return lowerFileName(value);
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
    // Renames and moves that failed (shapefile sets: without replacing
    // their target).
    std::vector<std::pair<std::string, std::string>> pending;
};

// One Name element; a rename or move that fails is noted as pending.
void renameOne(const MissionElement* name, RenameRun& run)
{
    const std::vector<std::string> values = attributeValues(name);
    if (values.size() == 2) {
        const std::string from = renameName(values[0], run.kind, run.base, true);
        const std::string to = renameName(values[1], run.kind, run.base, false);
        bool renamed = false;
        if (run.kind == RenameKind::Shapefiles)
            renamed = moveShapefileSet(from, to, false);
        else if (run.kind == RenameKind::SqliteLayers)
            renamed = renameSqliteLayer(run.base, from, to);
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
        const std::string from = resolveNodeDataPath(store, run.base);
        const std::string to = renameName(values[0], run.kind, run.base, false);
        if (!moveShapefileSet(from, to, false))
            run.pending.emplace_back(from, to);
    }
}

// The Name and Group children of the element in order, groups nested.
void renameChildren(const MissionElement* element, RenameRun& run)
{
    for (const MissionElement* child : childElements(element)) {
        const std::string name = elementName(child);
        if (name == "Name")
            renameOne(child, run);
        else if (name == "Group")
            renameChildren(child, run);
    }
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
    for (const MissionElement* element : childElements(paraIn != nullptr ? paraIn : mission)) {
        if (loops < 1) {
            result = deleteResolvedStore(resolveIndexedDataPath(element, base, -1)) && result;
            continue;
        }
        // Indexes run in 64-bit arithmetic so that a start near the int limit
        // does not wrap. A negative index would name the store without index,
        // which the loop does not mean to delete.
        for (int64_t index = start; index < static_cast<int64_t>(start) + loops && index <= INT32_MAX; ++index) {
            if (index >= 0)
                result = deleteResolvedStore(resolveIndexedDataPath(element, base, static_cast<int>(index))) && result;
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
        return true;
    // What could not be renamed beside an existing set is retried replacing
    // it; each replaced set goes aside first and comes back if its move fails.
    // The mission succeeds only when nothing is left undone: an early failure
    // is not hidden by a later success.
    return run.kind == RenameKind::Shapefiles && moveShapefileSets(run.pending);
}

} // namespace TaskRunner
} // namespace Vel
