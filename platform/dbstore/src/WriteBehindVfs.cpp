#include "WriteBehindVfs.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace Vel {
namespace DbStore {

namespace {

const char kBehindName[] = "vel-write-behind";
// Writes that follow one another in the file join one piece up to this
// size: one system call for many pages. The default layer writes at most
// 128 KiB less a byte in one call (more comes out as a short write).
const size_t kPieceBytes = 64u << 10;
// At most so many bytes wait for the thread; a write past it waits for
// room.
const size_t kQueuedBytes = 16u << 20;
// Buffers of written pieces kept for new ones.
const size_t kSpareBuffers = 8;

// The writes of a file waiting for its thread, in order: runs of bytes.
struct BehindPiece {
    sqlite3_int64 offset = 0;
    std::vector<unsigned char> bytes;
};

struct BehindQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<BehindPiece> pieces;
    // Buffers of pieces written, kept for new pieces.
    std::vector<std::vector<unsigned char>> spare;
    size_t queuedBytes = 0;
    // The thread holds a piece it took off the queue.
    bool writing = false;
    bool stop = false;
    // Someone waits for every piece to be written: the thread takes the
    // last piece too (else only pieces that nothing more joins).
    bool flushing = false;
    // Who waits on the condition, so that a change wakes only those.
    bool threadWaits = false;
    int callersWaiting = 0;
    // The first write that failed since a call last waited.
    int failure = SQLITE_OK;
    std::thread thread;
};

struct BehindFile {
    sqlite3_file base;
    sqlite3_file* real;
    BehindQueue* queue;
    // Bytes written since the last sync; past kDirectBytes the writes go
    // behind until the next sync.
    long long written;
    bool behind;
    // Shared memory in use: every write goes straight to the file.
    bool direct;
};

// Where the default layer's file lives inside ours.
const size_t kRealOffset = (sizeof(BehindFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
    * alignof(std::max_align_t);

sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

BehindFile* behind(sqlite3_file* file) { return reinterpret_cast<BehindFile*>(file); }

const sqlite3_io_methods* realMethods(BehindFile* f) { return f->real->pMethods; }

// Whether the thread has a piece to take: one that nothing more joins (not
// the last), or the last when a caller waits for all or the file closes.
bool pieceReady(const BehindQueue& q)
{
    return q.pieces.size() > 1 || (!q.pieces.empty() && (q.flushing || q.stop));
}

void wakeThread(BehindQueue& q)
{
    if (q.threadWaits)
        q.changed.notify_all();
}

void writeLoop(BehindFile* f)
{
    BehindQueue& q = *f->queue;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        q.threadWaits = true;
        q.changed.wait(lock, [&]() { return q.stop || pieceReady(q); });
        q.threadWaits = false;
        if (q.pieces.empty())
            return;
        BehindPiece piece = std::move(q.pieces.front());
        q.pieces.pop_front();
        q.writing = true;
        lock.unlock();
        const int rc
            = realMethods(f)->xWrite(f->real, piece.bytes.data(), static_cast<int>(piece.bytes.size()), piece.offset);
        lock.lock();
        q.writing = false;
        q.queuedBytes -= piece.bytes.size();
        if (rc != SQLITE_OK && q.failure == SQLITE_OK)
            q.failure = rc;
        if (piece.bytes.capacity() >= kPieceBytes && q.spare.size() < kSpareBuffers) {
            piece.bytes.clear();
            try {
                q.spare.push_back(std::move(piece.bytes));
            } catch (const std::bad_alloc&) {
                // Kept no buffer: the next piece makes its own.
            }
        }
        if (q.callersWaiting > 0)
            q.changed.notify_all();
    }
}

// Waits until every piece handed over is in the file; the first write
// that failed meanwhile, else SQLITE_OK.
int drain(BehindFile* f)
{
    if (f->queue == nullptr)
        return SQLITE_OK;
    BehindQueue& q = *f->queue;
    std::unique_lock<std::mutex> lock(q.mutex);
    if (!q.pieces.empty() || q.writing) {
        q.flushing = true;
        ++q.callersWaiting;
        wakeThread(q);
        q.changed.wait(lock, [&]() { return q.pieces.empty() && !q.writing; });
        --q.callersWaiting;
        q.flushing = false;
    }
    const int failure = q.failure;
    q.failure = SQLITE_OK;
    return failure;
}

// The thread of the file, started on its first write behind; false when
// none is to be had.
bool startThread(BehindFile* f)
{
    if (f->queue != nullptr)
        return true;
    BehindQueue* q = nullptr;
    try {
        q = new BehindQueue();
        f->queue = q;
        q->thread = std::thread(writeLoop, f);
    } catch (...) {
        delete q;
        f->queue = nullptr;
        return false;
    }
    return true;
}

// Hands a piece to the thread: appended to the last one waiting when it
// follows it in the file. False when the thread cannot take it (memory):
// the caller then writes directly.
int queueWrite(BehindFile* f, const void* data, int amount, sqlite3_int64 offset, bool& queued)
{
    queued = false;
    BehindQueue& q = *f->queue;
    std::unique_lock<std::mutex> lock(q.mutex);
    const size_t bytes = static_cast<size_t>(amount);
    if (q.failure == SQLITE_OK && q.queuedBytes + bytes > kQueuedBytes) {
        ++q.callersWaiting;
        // Full: the last piece too is for the thread now.
        q.flushing = true;
        wakeThread(q);
        q.changed.wait(lock, [&]() { return q.failure != SQLITE_OK || q.queuedBytes + bytes <= kQueuedBytes; });
        q.flushing = false;
        --q.callersWaiting;
    }
    if (q.failure != SQLITE_OK) {
        const int failure = q.failure;
        q.failure = SQLITE_OK;
        queued = true;
        return failure;
    }
    try {
        const unsigned char* from = static_cast<const unsigned char*>(data);
        BehindPiece* last = q.pieces.empty() ? nullptr : &q.pieces.back();
        if (last != nullptr && last->offset + static_cast<sqlite3_int64>(last->bytes.size()) == offset
            && last->bytes.size() + bytes <= kPieceBytes) {
            last->bytes.insert(last->bytes.end(), from, from + bytes);
        } else {
            BehindPiece piece;
            piece.offset = offset;
            // A spare buffer holds a whole piece; a new one grows as
            // writes join it.
            if (!q.spare.empty()) {
                piece.bytes.swap(q.spare.back());
                q.spare.pop_back();
            }
            piece.bytes.assign(from, from + bytes);
            q.pieces.push_back(std::move(piece));
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_OK;
    }
    q.queuedBytes += bytes;
    queued = true;
    // A piece that nothing more joins is there for the thread.
    if (q.pieces.size() > 1)
        wakeThread(q);
    return SQLITE_OK;
}

// ---- File methods --------------------------------------------------------------------------

// Waits for the queued writes, then makes the call on the default layer's
// file; a write that failed meanwhile is the answer instead.
template <class Call>
int afterDrain(sqlite3_file* file, Call call)
{
    BehindFile* f = behind(file);
    const int failure = drain(f);
    return failure != SQLITE_OK ? failure : call(f);
}

// The same for a call that releases something: made whatever the writes
// gave, as every one is in the file (or failed) by then.
template <class Call>
int releaseAfterDrain(sqlite3_file* file, Call call)
{
    BehindFile* f = behind(file);
    const int failure = drain(f);
    const int released = call(f);
    return failure != SQLITE_OK ? failure : released;
}

int behindClose(sqlite3_file* file)
{
    BehindFile* f = behind(file);
    const int failure = drain(f);
    if (f->queue != nullptr) {
        {
            const std::lock_guard<std::mutex> lock(f->queue->mutex);
            f->queue->stop = true;
            f->queue->changed.notify_all();
        }
        f->queue->thread.join();
        delete f->queue;
        f->queue = nullptr;
    }
    const int closed = realMethods(f)->xClose(f->real);
    return failure != SQLITE_OK ? failure : closed;
}

int behindRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xRead(f->real, data, amount, offset); });
}

int behindWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    BehindFile* f = behind(file);
    f->written += amount;
    if (!f->direct && !f->behind && f->written > WriteBehindVfs::kDirectBytes) {
        f->behind = startThread(f);
        // Without a thread the file writes directly from then on.
        f->direct = !f->behind;
    }
    if (f->behind && !f->direct) {
        bool queued = false;
        const int rc = queueWrite(f, data, amount, offset, queued);
        if (queued)
            return rc;
    }
    const int failure = drain(f);
    return failure != SQLITE_OK ? failure : realMethods(f)->xWrite(f->real, data, amount, offset);
}

int behindTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xTruncate(f->real, size); });
}

int behindSync(sqlite3_file* file, int flags)
{
    BehindFile* f = behind(file);
    const int failure = drain(f);
    f->behind = false;
    f->written = 0;
    return failure != SQLITE_OK ? failure : realMethods(f)->xSync(f->real, flags);
}

int behindFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xFileSize(f->real, size); });
}

int behindLock(sqlite3_file* file, int level)
{
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xLock(f->real, level); });
}

// The lock is released whatever the writes gave.
int behindUnlock(sqlite3_file* file, int level)
{
    return releaseAfterDrain(file, [&](BehindFile* f) { return realMethods(f)->xUnlock(f->real, level); });
}

int behindCheckReservedLock(sqlite3_file* file, int* reserved)
{
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xCheckReservedLock(f->real, reserved); });
}

int behindFileControl(sqlite3_file* file, int op, void* arg)
{
    BehindFile* f = behind(file);
    // SQLite gives a size hint before nearly every page it spills to a
    // growing file. A layer may leave hints aside (the default one only
    // grows a file in chunks by them, where chunks are asked for; the file's
    // length still follows its writes and truncations): while the writes go
    // behind, they are, rather than wait for the writes each time.
    if (op == SQLITE_FCNTL_SIZE_HINT && f->behind && !f->direct)
        return SQLITE_OK;
    const int failure = drain(f);
    return failure != SQLITE_OK ? failure : realMethods(f)->xFileControl(f->real, op, arg);
}

// What the file is: no wait, these read what the default layer worked out
// on opening.
int behindSectorSize(sqlite3_file* file) { return realMethods(behind(file))->xSectorSize(behind(file)->real); }

int behindDeviceCharacteristics(sqlite3_file* file)
{
    return realMethods(behind(file))->xDeviceCharacteristics(behind(file)->real);
}

// Shared memory means WAL, whose readers take pages from the database
// file by what the shared memory says: the file's writes go straight to
// it from the first call on.
void goDirect(BehindFile* f) { f->direct = true; }

int behindShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    goDirect(behind(file));
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xShmMap(f->real, region, size, extend, memory); });
}

int behindShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    goDirect(behind(file));
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xShmLock(f->real, offset, n, flags); });
}

void behindShmBarrier(sqlite3_file* file)
{
    BehindFile* f = behind(file);
    drain(f);
    goDirect(f);
    realMethods(f)->xShmBarrier(f->real);
}

int behindShmUnmap(sqlite3_file* file, int deleteFlag)
{
    goDirect(behind(file));
    return releaseAfterDrain(file, [&](BehindFile* f) { return realMethods(f)->xShmUnmap(f->real, deleteFlag); });
}

int behindFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page)
{
    return afterDrain(file, [&](BehindFile* f) { return realMethods(f)->xFetch(f->real, offset, amount, page); });
}

int behindUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return releaseAfterDrain(file, [&](BehindFile* f) { return realMethods(f)->xUnfetch(f->real, offset, page); });
}

// The methods for each version the default layer's files may have.
sqlite3_io_methods methodsOf(int version)
{
    sqlite3_io_methods methods;
    std::memset(&methods, 0, sizeof methods);
    methods.iVersion = version;
    methods.xClose = behindClose;
    methods.xRead = behindRead;
    methods.xWrite = behindWrite;
    methods.xTruncate = behindTruncate;
    methods.xSync = behindSync;
    methods.xFileSize = behindFileSize;
    methods.xLock = behindLock;
    methods.xUnlock = behindUnlock;
    methods.xCheckReservedLock = behindCheckReservedLock;
    methods.xFileControl = behindFileControl;
    methods.xSectorSize = behindSectorSize;
    methods.xDeviceCharacteristics = behindDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = behindShmMap;
        methods.xShmLock = behindShmLock;
        methods.xShmBarrier = behindShmBarrier;
        methods.xShmUnmap = behindShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = behindFetch;
        methods.xUnfetch = behindUnfetch;
    }
    return methods;
}

const sqlite3_io_methods kMethods[3] = {methodsOf(1), methodsOf(2), methodsOf(3)};

// ---- Layer methods -------------------------------------------------------------------------

int behindOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* real = realVfs(vfs);
    // Journals and every other file: the default layer's file in place.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0)
        return real->xOpen(real, name, file, flags, outFlags);
    BehindFile* f = behind(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
    f->queue = nullptr;
    f->written = 0;
    f->behind = false;
    f->direct = false;
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    // A file the default layer left open is closed through ours.
    if (f->real->pMethods != nullptr) {
        const int version = f->real->pMethods->iVersion;
        f->base.pMethods = &kMethods[version >= 3 ? 2 : (version == 2 ? 1 : 0)];
        if (version > 3 || version < 1)
            f->direct = true;
    }
    return rc;
}

int behindDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
}

int behindAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, result);
}

int behindFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}

void* behindDlOpen(sqlite3_vfs* vfs, const char* name) { return realVfs(vfs)->xDlOpen(realVfs(vfs), name); }

void behindDlError(sqlite3_vfs* vfs, int size, char* message)
{
    realVfs(vfs)->xDlError(realVfs(vfs), size, message);
}

void (*behindDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}

void behindDlClose(sqlite3_vfs* vfs, void* handle) { realVfs(vfs)->xDlClose(realVfs(vfs), handle); }

int behindRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}

int behindSleep(sqlite3_vfs* vfs, int microseconds) { return realVfs(vfs)->xSleep(realVfs(vfs), microseconds); }

int behindCurrentTime(sqlite3_vfs* vfs, double* now) { return realVfs(vfs)->xCurrentTime(realVfs(vfs), now); }

int behindGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return realVfs(vfs)->xGetLastError != nullptr ? realVfs(vfs)->xGetLastError(realVfs(vfs), size, out) : 0;
}

int behindCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), now);
}

const char* registerLayer()
{
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (real == nullptr || real->iVersion < 2 || real->xCurrentTimeInt64 == nullptr)
        return nullptr;
    static sqlite3_vfs layer;
    std::memset(&layer, 0, sizeof layer);
    layer.iVersion = 2;
    layer.szOsFile = static_cast<int>(kRealOffset) + real->szOsFile;
    layer.mxPathname = real->mxPathname;
    layer.zName = kBehindName;
    layer.pAppData = real;
    layer.xOpen = behindOpen;
    layer.xDelete = behindDelete;
    layer.xAccess = behindAccess;
    layer.xFullPathname = behindFullPathname;
    layer.xDlOpen = behindDlOpen;
    layer.xDlError = behindDlError;
    layer.xDlSym = behindDlSym;
    layer.xDlClose = behindDlClose;
    layer.xRandomness = behindRandomness;
    layer.xSleep = behindSleep;
    layer.xCurrentTime = behindCurrentTime;
    layer.xGetLastError = behindGetLastError;
    layer.xCurrentTimeInt64 = behindCurrentTimeInt64;
    return sqlite3_vfs_register(&layer, 0) == SQLITE_OK ? kBehindName : nullptr;
}

} // namespace

const char* WriteBehindVfs::name()
{
    static const char* const registered = registerLayer();
    return registered;
}

} // namespace DbStore
} // namespace Vel
