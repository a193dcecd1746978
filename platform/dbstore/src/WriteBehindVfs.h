#ifndef VEL_DBSTORE_WRITEBEHINDVFS_H
#define VEL_DBSTORE_WRITEBEHINDVFS_H

namespace Vel {
namespace DbStore {

// A file layer over SQLite's default one that hands the writes of a main
// database file to a thread of the file's own once a transaction has
// written more than a few megabytes (a layer written in bulk), so that the
// thread putting rows in does not wait for the system's write calls. The
// writes go to the file in the order SQLite made them. Every other call on
// the file (reads, syncs, size, locks, truncation, shared memory, mapping,
// close) first waits until every write handed over is in the file, and
// answers the first write that failed meanwhile as its own failure (size
// hints, which a layer may ignore, are ignored meanwhile); a sync ends the
// bulk mode, so that small transactions write directly.
// Journals and other files are the default layer's own. A file whose
// shared memory is used (WAL) writes directly from then on.
namespace WriteBehindVfs {

// The name to open databases with: the layer is registered (not as the
// default) on the first call. Null when it cannot be, the default layer
// being used then.
const char* name();

// Bytes a transaction writes directly before its writes go behind.
constexpr long long kDirectBytes = 4ll << 20;

} // namespace WriteBehindVfs

} // namespace DbStore
} // namespace Vel

#endif
