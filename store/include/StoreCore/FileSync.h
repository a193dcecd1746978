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

    // Files that a commit syncs before it moves them into place may be
    // flushed ahead: the members of a staged shapefile set, named by the
    // set's temporary path without its extension (every path that starts
    // with it, its writer's own temporary names included). Their writer
    // starts a flush of each such file while it goes on (startFlush), as its
    // bytes pile up and when it closes the file, so that the commit's sync,
    // which still runs and is the file's one durable sync, finds the bytes
    // on the disk already instead of waiting for all of them at once.
    static void flushAhead(const std::string& pathPrefix);
    static void endFlushAhead(const std::string& pathPrefix);
    static bool isFlushedAhead(const std::string& path);
    // Starts writing the descriptor's dirty pages to disk (sync_file_range
    // of a duplicate of the descriptor, not waited for: no durable sync) on
    // a thread of its own and returns at once; nothing when no thread can be
    // had. A flush that fails is kept: the file's own sync may no longer be
    // told of a failed write that such a flush was told of first, so
    // whoever syncs the file asks flushFailed as well.
    static void startFlush(int descriptor);
    // Whether a flush started by startFlush failed for the file the
    // descriptor names.
    static bool flushFailed(int descriptor);

    FileSync() = delete;
};

} // namespace StoreCore
} // namespace Vel

#endif
