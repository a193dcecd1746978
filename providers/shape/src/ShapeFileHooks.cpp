#include "ShapeFileHooks.h"

#include <StoreCore/FileSync.h>
#include <StoreCore/LastError.h>
#include <StoreCore/WriteFailures.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vel {
namespace StoreCore {

namespace {

// The open-file limit the provider asks for (capped by the hard limit).
constexpr rlim_t OPEN_FILE_LIMIT = 2048;
// Bytes read ahead and bytes gathered before a write.
constexpr size_t READ_CACHE = 32 * 1024;
constexpr size_t WRITE_BUFFER = 64 * 1024;
// Bytes a file flushed ahead takes between the starts of its flushes.
constexpr uint64_t FLUSH_AHEAD_BYTES = 4 * 1024 * 1024;

void raiseOpenFileLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= OPEN_FILE_LIMIT)
            return;
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > OPEN_FILE_LIMIT ? OPEN_FILE_LIMIT
                                                                                             : limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    });
}

ShapeFileHooks::WriteCall g_writeCall = nullptr;

// The reason of the latest failed write of a hooked file on this thread:
// shapelib's own message about a failed write names neither the file nor,
// with these hooks, the cause.
std::string& latestFailure()
{
    thread_local std::string reason;
    return reason;
}

ssize_t writeCall(int descriptor, const void* data, size_t bytes, off_t at)
{
    return g_writeCall != nullptr ? g_writeCall(descriptor, data, bytes, at) : ::pwrite(descriptor, data, bytes, at);
}

// A file with a position of its own. The read cache always shows what the
// file holds, written bytes included; the write buffer holds one run of
// bytes not yet written. The first write that fails is kept: shapelib does
// not look at every result of its writes, so the file refuses every later
// write and the provider asks the file whether all of its writes went in.
class HookFile {
public:
    HookFile(int descriptor, uint64_t size, const char* path, bool flushAhead)
        : m_descriptor(descriptor), m_size(size), m_path(path), m_flushAhead(flushAhead)
    {
    }
    HookFile(const HookFile&) = delete;
    HookFile& operator=(const HookFile&) = delete;

    // Writes what is pending and closes the descriptor; false when a write
    // of the file ever failed or the close did.
    bool close()
    {
        flush();
        startWriteback(true);
        if (::close(m_descriptor) != 0 && !m_failed)
            noteFailure("close", errno);
        return !m_failed;
    }

    size_t read(void* data, size_t bytes)
    {
        if (m_failed)
            return 0;
        char* out = static_cast<char*>(data);
        size_t done = 0;
        while (done < bytes) {
            const uint64_t at = m_position + done;
            if (at >= m_cacheStart && at < m_cacheStart + m_cacheLength) {
                const size_t offset = static_cast<size_t>(at - m_cacheStart);
                const size_t count = std::min(bytes - done, m_cacheLength - offset);
                std::memcpy(out + done, m_cache.data() + offset, count);
                done += count;
                continue;
            }
            const size_t left = bytes - done;
            // Only bytes read from the disk need the pending run written
            // first: the cache already shows every written byte it holds.
            if (!flushOverlapping(at, std::max(left, READ_CACHE)))
                break;
            if (left >= READ_CACHE) {
                const ssize_t got = readAt(out + done, left, at);
                if (got <= 0)
                    break;
                done += static_cast<size_t>(got);
                continue;
            }
            m_cache.resize(READ_CACHE);
            const ssize_t got = readAt(m_cache.data(), READ_CACHE, at);
            m_cacheStart = at;
            m_cacheLength = got > 0 ? static_cast<size_t>(got) : 0;
            if (m_cacheLength == 0)
                break;
        }
        m_position += done;
        return done;
    }

    size_t write(const void* data, size_t bytes)
    {
        if (m_failed)
            return 0;
        const char* in = static_cast<const char*>(data);
        refreshCache(in, bytes);
        // A write joins the pending run when it starts inside it or right
        // after it: a dBASE record is written, then the end-of-file mark
        // after it, which the next record overwrites.
        if (m_pendingLength > 0) {
            const bool joins = m_position >= m_pendingStart && m_position <= m_pendingStart + m_pendingLength &&
                               m_position - m_pendingStart + bytes <= WRITE_BUFFER;
            if (!joins && !flush())
                return 0;
        }
        if (bytes >= WRITE_BUFFER) {
            if (!writeAt(in, bytes, m_position))
                return 0;
        } else {
            if (m_pendingLength == 0) {
                m_pendingStart = m_position;
                m_pending.resize(WRITE_BUFFER);
            }
            const size_t offset = static_cast<size_t>(m_position - m_pendingStart);
            std::memcpy(m_pending.data() + offset, in, bytes);
            m_pendingLength = std::max(m_pendingLength, offset + bytes);
        }
        m_position += bytes;
        m_size = std::max(m_size, m_position);
        return bytes;
    }

    // The pages written so far start for the disk now, while the caller goes
    // on (shapelib flushes a file once its headers are written, and closes
    // it): an output is flushed to disk before it replaces an earlier one,
    // and that flush then finds them written or on their way.
    //
    // A file that a commit syncs before it moves it in (FileSync::
    // isFlushedAhead) is flushed instead, on a thread of its own, when it
    // closes and every FLUSH_AHEAD_BYTES written before: the disk then
    // takes its bytes while the caller computes, and the commit's sync finds
    // little left to wait for.
    void startWriteback(bool closing = false)
    {
        if (m_wrote && !m_failed) {
            if (m_flushAhead && closing)
                StoreCore::FileSync::startFlush(m_descriptor);
            else
                ::sync_file_range(m_descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        m_wrote = false;
    }

    void seek(uint64_t position) { m_position = position; }
    uint64_t tell() const { return m_position; }
    uint64_t size() const { return m_size; }

    bool flush()
    {
        if (m_pendingLength == 0)
            return !m_failed;
        const bool written = writeAt(m_pending.data(), m_pendingLength, m_pendingStart);
        m_pendingLength = 0;
        return written;
    }

    // Writes the pending run when it meets the bytes from at on; a record
    // rewritten in place and the next one read from the cache then share
    // one write of the whole run instead of one each.
    bool flushOverlapping(uint64_t at, size_t bytes)
    {
        if (m_pendingLength == 0 || at >= m_pendingStart + m_pendingLength || m_pendingStart >= at + bytes)
            return true;
        return flush();
    }

    bool failed() const { return m_failed; }
    // "file <path>: <step> failed: <cause>"
    std::string failure() const
    {
        const std::string cause = m_errno != 0 ? std::strerror(m_errno) : "fewer bytes were written than given";
        return "file " + m_path + ": " + m_step + " failed: " + cause;
    }
    bool reported() const { return m_reported; }
    void setReported() { m_reported = true; }
    const std::string& path() const { return m_path; }

private:
    void noteFailure(const char* step, int cause)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_step = step;
        m_errno = cause;
        latestFailure() = failure();
    }

    ssize_t readAt(char* data, size_t bytes, uint64_t at)
    {
        for (;;) {
            const ssize_t got = ::pread(m_descriptor, data, bytes, static_cast<off_t>(at));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

    bool writeAt(const char* data, size_t bytes, uint64_t at)
    {
        if (m_failed)
            return false;
        m_wrote = true;
        while (bytes > 0) {
            const ssize_t put = writeCall(m_descriptor, data, bytes, static_cast<off_t>(at));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                // A write that takes no byte of a run says nothing in errno.
                noteFailure("write", put < 0 ? errno : 0);
                return false;
            }
            data += put;
            bytes -= static_cast<size_t>(put);
            at += static_cast<uint64_t>(put);
            m_unflushed += static_cast<uint64_t>(put);
        }
        if (m_flushAhead && m_unflushed >= FLUSH_AHEAD_BYTES) {
            StoreCore::FileSync::startFlush(m_descriptor);
            m_unflushed = 0;
        }
        return true;
    }

    // Written bytes that fall in the read cache replace what it shows.
    void refreshCache(const char* data, size_t bytes)
    {
        const uint64_t begin = std::max(m_position, m_cacheStart);
        const uint64_t end = std::min(m_position + bytes, m_cacheStart + m_cacheLength);
        if (begin < end) {
            std::memcpy(m_cache.data() + (begin - m_cacheStart), data + (begin - m_position),
                        static_cast<size_t>(end - begin));
        }
    }

    int m_descriptor;
    uint64_t m_size;
    uint64_t m_position = 0;
    std::vector<char> m_cache;
    uint64_t m_cacheStart = 0;
    size_t m_cacheLength = 0;
    std::vector<char> m_pending;
    uint64_t m_pendingStart = 0;
    size_t m_pendingLength = 0;
    std::string m_path;
    bool m_flushAhead;
    uint64_t m_unflushed = 0;
    bool m_failed = false;
    bool m_wrote = false;
    bool m_reported = false;
    const char* m_step = "";
    int m_errno = 0;
};

HookFile* fileOf(SAFile file)
{
    return reinterpret_cast<HookFile*>(file);
}

SAFile openFile(const char* filename, const char* access)
{
    raiseOpenFileLimit();
    const bool update = std::strchr(access, '+') != nullptr;
    int flags = 0;
    if (std::strchr(access, 'w'))
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (std::strchr(access, 'a'))
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
    else
        flags = update ? O_RDWR : O_RDONLY;
    const int descriptor = ::open(filename, flags | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
    HookFile* file = new (std::nothrow) HookFile(descriptor, static_cast<uint64_t>(info.st_size), filename,
                                                 writing && FileSync::isFlushedAhead(filename));
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    if (std::strchr(access, 'a'))
        file->seek(file->size());
    return reinterpret_cast<SAFile>(file);
}

SAOffset readFile(void* data, SAOffset size, SAOffset count, SAFile file)
{
    if (size == 0 || count == 0)
        return 0;
    return fileOf(file)->read(data, size * count) / size;
}

SAOffset writeFile(void* data, SAOffset size, SAOffset count, SAFile file)
{
    if (size == 0 || count == 0)
        return 0;
    return fileOf(file)->write(data, size * count) / size;
}

SAOffset seekFile(SAFile file, SAOffset offset, int whence)
{
    HookFile* hooked = fileOf(file);
    switch (whence) {
    case SEEK_SET:
        hooked->seek(offset);
        return 0;
    case SEEK_CUR:
        hooked->seek(hooked->tell() + offset);
        return 0;
    case SEEK_END:
        hooked->seek(hooked->size() + offset);
        return 0;
    default:
        return static_cast<SAOffset>(-1);
    }
}

SAOffset tellFile(SAFile file)
{
    return fileOf(file)->tell();
}

int flushFile(SAFile file)
{
    HookFile* hooked = fileOf(file);
    const bool flushed = hooked->flush();
    hooked->startWriteback();
    return flushed ? 0 : EOF;
}

// shapelib closes files without looking at the result: a file whose writes
// failed is recorded as a write failure, so that whoever releases the store
// learns of it. Its reason is left unless the provider has given it already.
int closeFile(SAFile file)
{
    HookFile* hooked = fileOf(file);
    const bool closed = hooked->close();
    if (!closed) {
        if (hooked->reported())
            WriteFailures::count();
        else
            WriteFailures::record(hooked->failure(), "the file is incomplete");
    }
    delete hooked;
    return closed ? 0 : EOF;
}

int removeFile(const char* filename)
{
    return std::remove(filename);
}

// shapelib's complaints become the thread's last error. Its advice about
// configuration options (SHAPE_RESTORE_SHX) names settings this provider does
// not have, so the sentence that gives it is left out.
void reportError(const char* message)
{
    std::string text = message != nullptr ? message : "";
    const size_t hint = text.find("Set SHAPE_RESTORE_SHX");
    if (hint != std::string::npos)
        text.erase(hint);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    // "Failure writing .shp header: <errno text>": the cause is that of the
    // hooked file whose write failed.
    const size_t colon = text.find(':');
    if (text.compare(0, 15, "Failure writing") == 0 && colon != std::string::npos && !latestFailure().empty())
        text = text.substr(0, colon) + ": " + latestFailure();
    LastError::set(text);
}

double toDouble(const char* text)
{
    return std::strtod(text, nullptr);
}

}  // namespace

bool ShapeFileHooks::takeFailure(SAFile file, std::string& reason)
{
    HookFile* hooked = file != nullptr ? fileOf(file) : nullptr;
    if (hooked == nullptr || !hooked->failed())
        return false;
    if (reason.empty())
        reason = hooked->failure();
    hooked->setReported();
    return true;
}

std::string ShapeFileHooks::latestWriteFailure()
{
    return latestFailure();
}

void ShapeFileHooks::setWriteCall(WriteCall call)
{
    g_writeCall = call;
}

SAHooks* ShapeFileHooks::hooks()
{
    static SAHooks hooks = [] {
        SAHooks made;
        SASetupDefaultHooks(&made);
        made.FOpen = openFile;
        made.FRead = readFile;
        made.FWrite = writeFile;
        made.FSeek = seekFile;
        made.FTell = tellFile;
        made.FFlush = flushFile;
        made.FClose = closeFile;
        made.Remove = removeFile;
        made.Error = reportError;
        made.Atof = toDouble;
        return made;
    }();
    return &hooks;
}

}  // namespace StoreCore
}  // namespace Vel
