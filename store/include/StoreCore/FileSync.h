#ifndef VEL_STORECORE_FILESYNC_H
#define VEL_STORECORE_FILESYNC_H

#include <string>

namespace Vel {
namespace StoreCore {

// Brings written files to the disk before an output takes the place of an
// older one: a file whose close succeeded may still sit in the system's
// cache, and a power loss after the rename would leave a cut-off file under
// the old name. Providers close their files as stores are released; whoever
// then moves the files into place (a staged output's commit) syncs them
// first, and syncs the folder after the renames.
class FileSync {
public:
    // fsync of the file; false with "file <path>: cannot be written to
    // disk: <cause>" in LastError.
    static bool syncFile(const std::string& path);
    // fsync of the folder, so that renames and new entries in it last;
    // false with "folder <path>: ..." in LastError.
    static bool syncFolder(const std::string& path);

    // Files written whole under a temporary name that a commit syncs before
    // it moves them into place (a new database staged as one file): until
    // then nothing reads them as an output, and one that does not reach its
    // commit is removed, never repaired. Their writers may therefore leave
    // crash safety to that commit: a database on such a file keeps its
    // rollback journal in memory and does not sync at its own commits.
    // Paths name the same file when they do once made absolute with their
    // folders' links resolved.
    static void syncAtCommit(const std::string& path);
    static void endSyncAtCommit(const std::string& path);
    static bool isSyncedAtCommit(const std::string& path);

    FileSync() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
