#ifndef VEL_STORETOOLS_STAGEDOUTPUT_H
#define VEL_STORETOOLS_STAGEDOUTPUT_H

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreTools {

// Replace-on-success for a group of outputs: shapefile sets (a ".shp" path:
// the ".shp" file and every sidecar the shapefile provider writes, its
// ".rsi" index included) and SQLite layers (a database path and a layer
// name).
//
// The caller asks for the temporary name of each output, creates and
// writes the outputs under those names, releases every store (and
// connection) it holds on them, and then calls commit, which moves the
// whole group into place over the old outputs of the final names, or
// abandon, which removes every temporary output and leaves the old ones as
// they were. The destructor abandons what was not committed.
//
// Temporary names carry the process id: "velstage_<pid>_<group>_<name>",
// where <name> is the final file name (shapefile members) or layer name
// and <group> a serial number of the process. A temporary output thus lies
// in the target folder or in the same database, and the clean-up
// (cleanUpFolder, cleanUpDatabase; run by the first stage call for each
// folder or database) recognises the leftovers of processes that no longer
// run and removes them. While a shapefile commit runs, a replaced old file
// waits under "velaside_<pid>_<group>_<name>" until every new file is in
// place.
//
// Commit order: shapefile sets first (each replaced old file set aside,
// then every new file moved in, then the set-aside files deleted; a failed
// rename puts everything back), then one transaction per database that
// drops the old layers and renames the new ones. A failed database commit
// puts the shapefile sets back as well.
//
// Failures return false (or an empty name) and leave a reason (which
// output, which step, why) for lastError. Nothing is printed.
class StagedOutput {
public:
    StagedOutput();
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Adds the shapefile set of shpPath (a path ending in ".shp", any case;
    // "\" or "/" separators) to the group and returns the ".shp" path to
    // write instead, in the same folder. Empty for a path without a folder
    // or file name, or one already in the group.
    std::string stageShapefile(const std::string& shpPath);

    // Adds the layer of the database to the group and returns the layer
    // name to write instead, in the same database. Empty for an empty
    // database path or layer name, or a layer already in the group.
    std::string stageSqliteLayer(const std::string& databasePath, const std::string& layerName);

    // Adds an output that the group replaces with nothing: commit removes
    // the old shapefile set or layer of that name with the others (a layer
    // an earlier run wrote that this run does not write again); abandon
    // leaves it. A missing old output is no error.
    bool removeShapefileOnCommit(const std::string& shpPath);
    bool removeSqliteLayerOnCommit(const std::string& databasePath, const std::string& layerName);

    // The temporary form of a final name (a file name or a layer name) in
    // this group: "velstage_<pid>_<group>_" + name.
    std::string temporaryName(const std::string& name) const;

    // Moves every staged output into place. False when a temporary output
    // is missing (nothing was written under its name) or a rename fails; the
    // old outputs are then as they were and the temporary ones are kept
    // until abandon (or the destructor) removes them. The group is empty
    // after a successful commit.
    bool commit();

    // Removes every temporary output of the group and empties it; a
    // database that did not exist before the group staged a layer in it and
    // holds no layer afterwards is removed as well. False when some output
    // could not be removed (the clean-up of a later run removes it).
    bool abandon();

    bool empty() const;
    const std::string& lastError() const;

    // Removes the temporary outputs that processes which no longer run left
    // in the folder; a set-aside old file of such a process goes back under
    // its name when its group's commit had not finished (some temporary file
    // of the group remains), else it is deleted. False when the folder
    // cannot be read or some leftover could not be removed (error tells
    // which, when given).
    static bool cleanUpFolder(const std::string& folder, std::string* error = nullptr);
    // Drops the temporary layers (tables with their metadata and index) that
    // processes which no longer run left in the database.
    static bool cleanUpDatabase(const std::string& databasePath, std::string* error = nullptr);

    // Whether the name (a file name or a layer name) is a temporary or
    // set-aside name of this mechanism; pid receives the process id it
    // carries.
    static bool isStagingName(const std::string& name, long* pid = nullptr);

    // A function called with the name of each commit step ("begin" before
    // anything moves, "set-aside" once the old files are aside) so that
    // tests can stop a process at a known point; null for none.
    using StepHook = void (*)(const char* step);
    static void setStepHook(StepHook hook);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace StoreTools
} // namespace Vel

#endif
