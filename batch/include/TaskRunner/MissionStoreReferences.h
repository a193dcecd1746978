#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// How the store references of a mission (FilePath and DataSource elements
// under ParaIn and ParaOut) become store paths, layer names and store kinds.
// A base names a SQLite database when its lower-cased text contains
// ".sqlite", else a folder; an empty base is no base. Paths are joined with
// "/"; "\" in mission texts is kept as written (the file layer accepts both).

enum class StoreKind { None, File, Database, DataSource };

bool isDatabasePath(const std::string& path);

// Absolute: starts with "/" or "\", or its first ':' is its second character
// (D:\data\roads.shp, kept for files written on Windows).
bool isAbsoluteMissionPath(const std::string& path);

struct InputStoreReference {
    std::string path;         // the store path (for a DataSource: the element as XML text)
    bool dataSource = false;  // path holds a DataSource element, to be opened as described
    bool editable = false;
    bool openShared = false;
};

// An input reference: false when it opens nothing (no element, an empty
// FilePath text, another kind of element). index < 0: none.
bool resolveInputStoreReference(const MissionElement* element, const std::string& base, int index,
    InputStoreReference& reference);

struct OutputStoreReference {
    std::string path;
    std::string layer;
    StoreKind kind = StoreKind::None;
};

// "<store>;<layer>" names a layer of a database. A ";" after any other
// store would be read as part of a file name (a file created, or looked
// for, under a name with the ";"): false, with the reason in LastError.
// True for a text without ";".
bool checkLayerSeparator(const std::string& text);

// An output reference; an empty layer means no output.
OutputStoreReference resolveOutputStoreReference(const MissionElement* element, const std::string& base, int index);

// FilePath (its text) or DataSource (its ConnectionString) joined to the base
// unless absolute; trimmed; empty for any other element.
std::string resolveNodeDataPath(const MissionElement* element, const std::string& base);

// The data a deletion of indexed data may touch.
OutputStoreReference resolveIndexedDataPath(const MissionElement* element, const std::string& base, int index);

// A layer name read from another element, joined to the base.
std::string resolveRelativeDataPath(const std::string& name, const std::string& base);

// A file a mission names (a report, a configuration file): relative to the
// base folder (the folder of a database base) unless absolute, either
// separator read, written with "/".
std::string resolveMissionFilePath(const std::string& text, const std::string& base);

// A topology connection string of a mission: a relative one joined to the
// base as layer names are, an absolute shapefile path without an extension
// given ".shp" (out/topo names out/topo_node_vel.shp, ...); empty stays
// empty. Every mission resolves its topology connections through this.
std::string resolveTopologyConnection(const std::string& text, const std::string& base);

// The first text of the mission (an element's text or an attribute's value,
// leading white space skipped, in document order) that starts with a drive
// letter or names a network share (see hasWindowsRoot); empty when there is
// none. Every path a
// mission reads from its file is such a text, so a mission with one is
// refused before anything is opened or created.
std::string firstWindowsRootPath(const MissionElement* mission);

// How a log line names a layer element: its path, or the connection and
// layer of a data source, as the mission file writes them; "（无）" for none.
std::string layerElementText(const MissionElement* element);

// The number a layer element's attribute holds. False when the attribute is
// absent or empty, and, with a warning naming the layer, when it is no
// number.
bool layerAttributeNumber(const MissionElement* element, const char* attribute, double& value);

// The text after the last separator, without its extension.
std::string referenceFileTitle(const std::string& text);

} // namespace TaskRunner
} // namespace Vel
