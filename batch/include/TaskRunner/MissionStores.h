#pragma once

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/PathHelpers.h>

#include <Geometries/Geometry.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class FeatureSchema;
} // namespace StoreCore
namespace StoreTools {
class StagedOutput;
} // namespace StoreTools

namespace TaskRunner {

// Opening, creating and releasing the stores that a mission's ParaIn and
// ParaOut name (resolved as MissionStoreReferences says). A handler owns the
// stores it opens or creates until it releases them; store lists never own
// their entries. The base is the mission's base path, empty for none.
//
// Every output is created under a temporary name beside the old output of
// its name (StoreTools::StagedOutput: in the same folder, or in the same
// database) and takes that output's place only when finishMissionOutput
// commits it after the mission succeeded; a failed mission removes it and
// leaves the old output as it was. An output that names its own input is
// no different: the input is replaced when the output is committed. The
// staging group holds the output's writer lock from its creation (or from
// lockMissionOutputStore) until the commit; what the group's clean-ups did
// to leftovers of killed runs, and why a staging failed, is logged with
// writeMissionLogLine.

using DataStoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

// Finds an existing store that a mission names, the case of its file name
// aside (lookUpStorePath; for "<database>;<layer>" or a path naming a
// ".sqlite" file, the database file). A name matched ignoring case, and
// several matching names, are logged with writeMissionLogLine; a missing
// store is not (the caller knows whether that matters). Every handler that
// opens, deletes, renames or replaces a store goes through this; the input
// and output services below already do. found: the path to use (as
// written unless one name matched ignoring case).
StorePathLookup lookUpMissionStorePath(const std::string& path, std::string& found);

// Opens the input that the element names (read-only unless editable="true",
// on a shared connection with openshared="true"); store is null when nothing
// opens. A file or database named in another case than on disk is found
// (lookUpMissionStorePath); one that several names match is not opened. Returns the text of the element's first attribute ("" when it has
// none or names nothing).
std::string openMissionInputStore(const MissionElement* element, StoreCore::DataStore*& store,
    const std::string& base);
// The same with the loop index applied (negative: none).
std::string openIndexedMissionInputStore(const MissionElement* element, StoreCore::DataStore*& store,
    const std::string& base, int index);
// The cause of a mission none of whose inputs opened: the element that
// holds them (where) and each input element, whose own line says why it did
// not open; an empty list says the mission names no input.
std::string noInputOpened(const std::string& where, const std::vector<const MissionElement*>& elements);
// One store per child element of the list, in order; with keepNull a child
// that opens nothing gives a null entry, otherwise it is left out.
DataStoreList openMissionInputStores(const MissionElement* list, const std::string& base, bool keepNull);

// Creates the output that the element names after the template store (its
// store type, its schema unless one is given; geometryType 0 keeps the
// schema's), staged in staging: a shapefile set or a database layer under
// the temporary name the group gives it. A file output that is neither a
// ".shp" path nor a database is created under its own name. False without
// An output whose shapefile or database exists under a name that differs
// only in case is that store (it is replaced, keeping its name on disk);
// several such names give false. False without
// touching store when there is no template, element or output name; false
// with store null when the creation failed.
bool createMissionOutputStore(StoreCore::DataStore* templateStore, const MissionElement* element,
    const std::string& base, StoreCore::DataStore*& store, Geometries::GeometryType geometryType,
    StoreCore::FeatureSchema* schema, int index, StoreTools::StagedOutput& staging);
// Takes the writer lock of the output the element names (a shapefile set or
// a database layer; StoreTools::StagedOutput) in staging before anything is
// read: a mission whose output may name its input calls this before it
// opens the input, so that no other process replaces the input while it is
// read. A later createMissionOutputStore with the same staging group keeps
// the lock. True when the element names no such output; false, with the
// reason (the process that holds the lock) logged, when the lock was not
// had within StagedOutput::lockWaitSeconds.
bool lockMissionOutputStore(const MissionElement* element, const std::string& base, int index,
    StoreTools::StagedOutput& staging);
// The i-th child of the list after the i-th template (null entries where a
// template is null or the creation failed); children beyond the templates
// are skipped.
DataStoreList createMissionOutputStores(const DataStoreList& templates, const MissionElement* list,
    const std::string& base, Geometries::GeometryType geometryType, StoreTools::StagedOutput& staging);
// A new layer at path after the template; the folder is made when missing.
bool createStoreLikeSource(StoreCore::DataStore* templateStore, const std::string& path, const std::string& layer,
    StoreCore::DataStore*& store, Geometries::GeometryType geometryType, StoreCore::FeatureSchema* schema);

// A new point layer ("nodeFeatureSchema": id, "userf", geometry) at the path
// the element names; what lay at that path is replaced only when the new
// layer has been made.
StoreCore::DataStore* createStoreFromSchemaNode(const MissionElement* element, const std::string& base);
StoreCore::DataStore* createUserPointStoreAtPath(const std::string& path);
StoreCore::DataStore* createUserPointStore(const std::string& path, const std::string& layer);

// Releases the store and its connection; null does nothing. False when a
// write failed in the release (the reason in StoreCore::LastError).
bool releaseDataStore(StoreCore::DataStore* store);

// The store's layer name, empty for null: what a failure names.
std::string storeLayerName(StoreCore::DataStore* store);
// Releases every entry; the list keeps its (now invalid) entries.
void releaseDataStores(DataStoreList& stores);
// The non-null entries, in order.
DataStoreList compactDataStoreList(const DataStoreList& stores);
// Whether every store's schema has the first one's geometry type; the list
// is not empty and holds no null.
bool haveSameGeometryType(const DataStoreList& stores);
// Whether the two schemas have equal fields in the same order.
bool haveSameFields(StoreCore::DataStore* first, StoreCore::DataStore* second);

// Releases both stores (the pointers become null; either may be null) and,
// when the mission succeeded, commits the staged outputs: they replace the
// old outputs of their names (an input included). After a failed mission
// the staged outputs are removed and the old ones stay. True only when the
// mission succeeded and its outputs are in place; staging.lastError() tells
// why a commit failed. An output whose release fails (its last write did
// not go in) is removed like the output of a failed mission, the reason
// in StoreCore::LastError.
bool finishMissionOutput(StoreCore::DataStore*& input, StoreCore::DataStore*& output,
    StoreTools::StagedOutput& staging, bool missionSucceeded);

} // namespace TaskRunner
} // namespace Vel
