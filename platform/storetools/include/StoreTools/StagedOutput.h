#ifndef VEL_STORETOOLS_STAGEDOUTPUT_H
#define VEL_STORETOOLS_STAGEDOUTPUT_H

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreTools {

// The files that belong to a shapefile set beside its ".shp" file (the
// provider's own and the usual index and metadata files of other GIS):
// whatever moves, copies, deletes or replaces a set takes all of them, so
// that no sidecar of one set stays paired with another ".shp" file.
const std::vector<std::string>& shapefileSidecars();

// Replace-on-success for a group of outputs: shapefile sets (a ".shp" path:
// the ".shp" file and every sidecar the shapefile provider writes, its
// ".rsi" index included), SQLite layers (a database path and a layer
// name) and new SQLite databases as whole files.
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
// Commit order: every new file and its folder are flushed to disk; unless
// the group is one new file that replaces nothing (one rename puts it in
// place whole), a journal ("veljournal_<pid>_<group>_commit", one copy in
// each folder of the group, flushed before anything moves) lists every
// member of the group:
// each file's final, temporary and set-aside name with whether an old and a
// new file of that name exist, and each layer. Then the shapefile sets move
// (each replaced old file set aside, then every new file moved in; a failed
// rename puts everything back), then one transaction per database drops the
// old layers and renames the new ones (a failed database commit puts the
// shapefile sets back as well), then the set-aside files are deleted and the
// journal removed.
//
// A process killed during a commit leaves its journal; the clean-up of a
// folder that holds it finishes that commit when every new member had
// reached its place (deletes the set-aside files) and otherwise undoes it
// (moves the new files back under their temporary names, the old ones back
// under theirs, then removes the temporary ones): the outputs are all old or
// all new, never a mix. Finishing removes as well the old files of outputs
// the group replaces with nothing that had not gone aside yet, so a removal
// cut short once its journal was written ends removed. Each step of the recovery keeps that decision
// readable, so a recovery that is itself killed is finished by the next one.
//
// One writer at a time: staging an output (or lockShapefile and
// lockSqliteLayer, for a caller that must hold the output before it reads
// an input of the same name) takes an exclusive lock on a lock file beside
// it (".vellock_<file name>" for a shapefile set, ".vellock_<database file
// name>;<layer name in lower case>" for a layer), holding the process id.
// The group holds its locks until its outputs are committed or abandoned. A
// lock that another process holds is waited for up to lockWaitSeconds, then
// staging fails with a reason naming that process.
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

    // Adds a database that does not exist yet to the group as one file and
    // returns the path to create and write it under instead, in the same
    // folder ("velstage_<pid>_<group>_" + its file name): its layers take
    // their final names there, and commit moves the whole file into place
    // without renaming a table. The commit fails, leaving the other
    // database alone, when a file of the final name has appeared meanwhile.
    // Empty (with a reason) for a path without a file name, one already in
    // the group, or a database that exists: its layers are staged one by one
    // instead (stageSqliteLayer). Until the group commits or abandons it, the
    // temporary file is one that StoreCore::FileSync::isSyncedAtCommit names:
    // the commit syncs it before the move, so its database keeps its journal
    // in memory and does not sync on its own.
    std::string stageSqliteDatabase(const std::string& databasePath);

    // Adds an output that the group replaces with nothing: commit removes
    // the old shapefile set or layer of that name with the others (a layer
    // an earlier run wrote that this run does not write again); abandon
    // leaves it. A missing old output is no error.
    bool removeShapefileOnCommit(const std::string& shpPath);

    // Adds a rename to the group: commit moves the set of fromShpPath (every
    // member there is) to the name of toShpPath, in the same file system,
    // replacing a set of that name, under the same journal as the other
    // outputs. A process killed part way leaves the set under its new name
    // when every member had moved, otherwise back under its old one; abandon
    // leaves the source as it is. False (with a reason) for a path without a
    // folder or ".shp" name, equal paths or a lock another process holds.
    bool moveShapefileOnCommit(const std::string& fromShpPath, const std::string& toShpPath);
    bool removeSqliteLayerOnCommit(const std::string& databasePath, const std::string& layerName);

    // Takes the writer lock of an output without staging it yet (staging it
    // later in this group uses the same lock): a mission whose output
    // replaces its input takes it before it opens the input, so that no
    // other writer replaces the input while it is read. False (with the
    // reason in lastError) when another process held it for longer than
    // lockWaitSeconds.
    bool lockShapefile(const std::string& shpPath);
    bool lockSqliteLayer(const std::string& databasePath, const std::string& layerName);

    // The lines the clean-ups run by this group's stage calls reported (a
    // commit finished or undone, leftovers removed), for the caller's log;
    // the list is emptied.
    std::vector<std::string> takeMessages();

    // How long a lock that another process holds is waited for
    // (StoreCore::LockWait, which a database store waits by too): the value
    // set here, else the environment variable VEL_LOCK_WAIT_SECONDS, else 30
    // seconds. A negative value returns to the environment or the default.
    static void setLockWaitSeconds(double seconds);
    static double lockWaitSeconds();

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

    // Finishes or undoes (see above) the commits that processes which no
    // longer run left journals of in the folder, then removes the temporary
    // files such processes left there and lock files no process holds. A
    // set-aside file without a journal (left by a commit that kept none)
    // goes back under its name when a temporary file of its group remains,
    // else it is deleted. Every action adds a line to messages (when given).
    // False when the folder cannot be read or some leftover could not be
    // removed (error tells which, when given).
    static bool cleanUpFolder(const std::string& folder, std::string* error = nullptr,
        std::vector<std::string>* messages = nullptr);
    // Drops the temporary layers (tables with their metadata and index) that
    // processes which no longer run left in the database.
    static bool cleanUpDatabase(const std::string& databasePath, std::string* error = nullptr,
        std::vector<std::string>* messages = nullptr);

    // Whether the name (a file name or a layer name) is a temporary,
    // set-aside, journal or lock file name of this mechanism; pid receives
    // the process id it carries (0 for a lock file).
    static bool isStagingName(const std::string& name, long* pid = nullptr);

    // A function called before each step of a commit and of a recovery so
    // that tests can stop or kill a process there: "begin" before anything
    // is flushed or moves, "set-aside" once the old files are aside, and one
    // call naming the step and its file before every flush, journal write,
    // rename, deletion and transaction commit ("sync <path>", "journal
    // <path>", "aside <path>", "move <path>", "commit-layers <database>",
    // "delete <path>", "unjournal <path>", "recover-..." in a recovery);
    // null for none.
    using StepHook = void (*)(const char* step);
    static void setStepHook(StepHook hook);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace StoreTools
} // namespace Vel

#endif
