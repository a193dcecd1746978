#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreTools {
class StagedOutput;
}
namespace TaskRunner {

// File services of the mission handlers: scratch shapefiles, folders, single
// files and whole shapefile sets (the ".shp" file and its sidecars). Paths may
// use "\" or "/"; failures are reported by false only, nothing is logged.

// The members of a shapefile set besides the ".shp" file are those of
// StoreTools::shapefileSidecars(): deleting, moving and copying a set takes
// every one of them (".cpg" among them: a set without its code-page file is
// read in the wrong code page); deleting also takes an ".slr" file.

// A fresh path for a scratch shapefile in the run's scratch folder: a folder
// private to this process (made with mkdtemp, mode 0700) that
// removeScratchFolder takes away with everything in it. The path is the folder,
// a serial number, the name and ".shp"; only the folder is created.
std::string makeTempShapefilePath(const std::string& name);

// Removes the scratch folder and its contents; the next makeTempShapefilePath
// makes a new one. The batch driver calls it when a run ends.
void removeScratchFolder();

// The names of the folder's entries that match the pattern (shell wildcards;
// empty or "*.*" matches every entry), in the order the system gives them;
// empty for a folder that cannot be read.
std::vector<std::string> listDirectoryFiles(const std::string& folder, const std::string& pattern);

// Creates the folder with every missing parent. False for an empty text and
// for a path with a drive letter (nothing is created); true otherwise, also
// when the creation fails.
bool ensureDirectory(const std::string& folder);

// Creates the folder of the path with every missing parent; true when it was
// missing, false for an empty text, a path with a drive letter (nothing is
// created) or when it exists.
bool ensureParentDirectory(const std::string& path);

// Deletes the file; false when it does not exist or cannot be deleted.
bool removeFileIfExists(const std::string& path);

// Renames the file; false when it does not exist. An existing target is
// replaced only with replace set (false without it).
bool moveFileChecked(const std::string& oldPath, const std::string& newPath, bool replace);

// Copies the file over the target through a temporary file beside it, so
// a failed copy leaves the old target in place.
bool copyFileReplacing(const std::string& sourcePath, const std::string& targetPath);

// Deletes the ".shp" file (the ending compared without regard to case) and
// the sidecars that exist; false, touching nothing, when the ".shp" file is
// missing or cannot be deleted.
bool deleteShapefileSet(const std::string& shpPath);

// Moves the whole set, all or nothing: when any file cannot be moved, the
// files already moved go back and a replaced target set is restored. With
// replace, an existing target set (sidecars the source lacks included) is
// replaced; without it, an existing target file gives false. False when the
// two paths name the same file.
bool moveShapefileSet(const std::string& oldShpPath, const std::string& newShpPath, bool replace);

// moveShapefileSet without replace, through the commit journal of the group
// (StoreTools::StagedOutput::moveShapefileOnCommit) when both sets lie in one
// file system: a run killed part way leaves the set whole, under the new
// name once every file had moved, else under the old one, as soon as the
// next writer cleans the folder up. The commit (or the abandon that follows
// a failed one) releases every lock the group held.
bool moveShapefileSetJournaled(StoreTools::StagedOutput& group, const std::string& oldShpPath,
    const std::string& newShpPath);

// Moves the sets of the pairs (old, new), replacing existing targets. A set
// that another pair's target names moves to a free name beside it first, so
// that a chain (a to b, b to c), a swap or a cycle ends with every set under
// its new name; the moves then run from the last pair to the first. A pair
// that cannot move (its source missing, its target the source itself or in
// a missing folder, its source or target shared with another pair) is left,
// and so is a pair whose target is the source of a pair left. When a move
// fails, every set goes back where it was. True when every pair was moved;
// otherwise false, with the reasons in StoreCore::LastError. An empty list
// gives false.
bool moveShapefileSets(const std::vector<std::pair<std::string, std::string>>& pairs);

// Copies the ".shp" file and the sidecars that exist; a target sidecar the
// source lacks is removed so that the copied set stays consistent. False
// when the two paths name the same file or the ".shp" copy fails.
bool copyShapefileSet(const std::string& sourceShpPath, const std::string& targetShpPath);

// Deletes the layer of the SQLite database; false when the database does not
// open or holds no layer of that name.
bool deleteSqliteLayer(const std::string& databasePath, const std::string& layerName);

// Renames the layer of the SQLite database, replacing a layer of the new
// name: that layer is set aside first and is dropped only once the rename
// has succeeded (restored otherwise). False for equal names, a database
// that does not open or a missing layer.
bool renameSqliteLayer(const std::string& databasePath, const std::string& oldName, const std::string& newName);

// Whether two paths name the same file: their canonical forms (symbolic
// links, "." and ".." resolved, separators unified) are compared, not texts.
bool sameFilePath(const std::string& first, const std::string& second);

} // namespace TaskRunner
} // namespace Vel
