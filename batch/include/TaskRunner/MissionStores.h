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

namespace TaskRunner {

// Opening, creating and releasing the stores that a mission's ParaIn and
// ParaOut name (resolved as MissionStoreReferences says). A handler owns the
// stores it opens or creates until it releases them; store lists never own
// their entries. The base is the mission's base path, empty for none.
//
// An output that names its own input (the same file, or the same layer of
// the same database, compared by canonical path) is created under a name
// marked with kSameFileMarker; finishSameFileOutput(s) put it in the input's
// place once the mission has succeeded.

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
// One store per child element of the list, in order; with keepNull a child
// that opens nothing gives a null entry, otherwise it is left out.
DataStoreList openMissionInputStores(const MissionElement* list, const std::string& base, bool keepNull);

// Creates the output that the element names after the template store (its
// store type, its schema unless one is given; geometryType 0 keeps the
// schema's). An existing output is replaced only once the new one has been
// created: a shapefile set goes aside and comes back when the creation
// fails; a database layer is replaced by the provider in one transaction.
// An output whose shapefile or database exists under a name that differs
// only in case is that store (it is replaced, keeping its name on disk);
// several such names give false.
// False without touching store when there is no template, element or output
// name; false with store null when the creation failed.
bool createMissionOutputStore(StoreCore::DataStore* templateStore, const MissionElement* element,
    const std::string& base, StoreCore::DataStore*& store, Geometries::GeometryType geometryType,
    StoreCore::FeatureSchema* schema, int index);
// The i-th child of the list after the i-th template (null entries where a
// template is null or the creation failed); children beyond the templates
// are skipped.
DataStoreList createMissionOutputStores(const DataStoreList& templates, const MissionElement* list,
    const std::string& base, Geometries::GeometryType geometryType);
// A new layer at path after the template; the folder is made when missing.
bool createStoreLikeSource(StoreCore::DataStore* templateStore, const std::string& path, const std::string& layer,
    StoreCore::DataStore*& store, Geometries::GeometryType geometryType, StoreCore::FeatureSchema* schema);

// A new point layer ("nodeFeatureSchema": id, "userf", geometry) at the path
// the element names; what lay at that path is replaced only when the new
// layer has been made.
StoreCore::DataStore* createStoreFromSchemaNode(const MissionElement* element, const std::string& base);
StoreCore::DataStore* createUserPointStoreAtPath(const std::string& path);
StoreCore::DataStore* createUserPointStore(const std::string& path, const std::string& layer);

// Releases the store and its connection; null does nothing.
void releaseDataStore(StoreCore::DataStore* store);
// Releases every entry; the list keeps its (now invalid) entries.
void releaseDataStores(DataStoreList& stores);
// The non-null entries, in order.
DataStoreList compactDataStoreList(const DataStoreList& stores);
// Whether every store's schema has the first one's geometry type; the list
// is not empty and holds no null.
bool haveSameGeometryType(const DataStoreList& stores);
// Whether the two schemas have equal fields in the same order.
bool haveSameFields(StoreCore::DataStore* first, StoreCore::DataStore* second);

// What finishing an input and its output does: the store type, for a
// database its path, and the names (".shp" paths or layer names) of the
// input and of the marked output.
struct SameFileOutput {
    StoreCore::DatastoreType type = StoreCore::DatastoreType_SHP;
    std::string database;
    std::string inputName;
    std::string outputName;
};
SameFileOutput describeSameFileOutput(StoreCore::DataStore* input, StoreCore::DataStore* output);

struct SameFileOutputs {
    StoreCore::DatastoreType type = StoreCore::DatastoreType_SHP;
    std::string database;
    std::vector<std::pair<std::string, std::string>> names; // (input, output)
};
SameFileOutputs describeSameFileOutputs(const DataStoreList& inputs, const DataStoreList& outputs);

// Releases both stores (the pointers become null) and, when the mission
// succeeded, lets a marked output take its input's place (the shapefile set
// moved over the input's, all or nothing; the database layer renamed over
// the input layer). After a failed mission the input stays as it was and
// the marked output is left for the next creation to replace.
void finishSameFileOutput(StoreCore::DataStore*& input, StoreCore::DataStore*& output, bool missionSucceeded);
// The same for the pairs (i, i) of two lists, which are released and
// emptied.
void finishSameFileOutputs(DataStoreList& inputs, DataStoreList& outputs, bool missionSucceeded);

} // namespace TaskRunner
} // namespace Vel
