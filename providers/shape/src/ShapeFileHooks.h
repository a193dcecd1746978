#pragma once

#include <shapefil.h>

#include <string>

#include <sys/types.h>

namespace Vel {
namespace StoreCore {

// The file hooks every shapefile of the provider is opened and created
// through. shapelib seeks before every record it reads or writes; through
// the C library's streams each of those seeks costs a system call, which
// dominates the reading and writing of large layers. These hooks keep a
// file position of their own with a read cache and a write buffer, so that
// seeks are free and the files are read and written in large blocks.
// Opening a file first raises the process's limit of open files (a batch
// run keeps many layers open at once); shapelib's messages go to standard
// error, one a line.
//
// A file keeps its first failed write (shapelib ignores the results of some
// of its writes): later writes to it are refused, takeFailure tells it, and
// closing it records it in StoreCore::WriteFailures.
class ShapeFileHooks {
public:
    static SAHooks* hooks();

    // True when a write, flush or close of the file failed; reason (when
    // empty) becomes "file <path>: write failed: <cause>". The failure then
    // counts as given to the caller: closing the file counts it in
    // WriteFailures without replacing the caller's reason.
    static bool takeFailure(SAFile file, std::string& reason);

    // The reason of the latest failed write of a file on the calling thread
    // ("file <path>: write failed: <cause>"), "" when none failed.
    static std::string latestWriteFailure();

    // The call that writes bytes at an offset (pwrite when null); tests put
    // one in that fails.
    using WriteCall = ssize_t (*)(int descriptor, const void* data, size_t bytes, off_t at);
    static void setWriteCall(WriteCall call);

    ShapeFileHooks() = delete;
};

}  // namespace StoreCore
}  // namespace Vel
