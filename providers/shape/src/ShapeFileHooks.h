#pragma once

#include <shapefil.h>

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
class ShapeFileHooks {
public:
    static SAHooks* hooks();

    ShapeFileHooks() = delete;
};

}  // namespace StoreCore
}  // namespace Vel
