/*
 * Replaces a file's text by writing a temporary file beside it and renaming that over the target,
 * so the path leads to the old text or the whole new one. The variable step carries the first
 * failure: once set, later writing steps are skipped, but the descriptor is still closed and the
 * temporary name unlinked.
 */
#include <IO/FileReplace.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IO {

namespace {

// Expects errno to still hold the failing call's code; the constant false lets a caller return
// this call directly.
bool fail(std::string* error, const char* step, const std::string& path)
{
    if (error != nullptr)
        *error = std::string(step) + " \"" + path + "\": " + std::strerror(errno);
    return false;
}

} // namespace

bool replaceFileText(const std::string& path, const std::string& text, std::string* error)
{
    // A name of our own beside the target, created with the usual mode so
    // that a new file ends up as any other file the user writes.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    // Only EEXIST, a name already taken, leads to another try with the next counter value.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, "cannot create the temporary file beside", path);
    }
    if (fd < 0)
        return fail(error, "cannot create the temporary file beside", path);

    const char* step = nullptr;
    struct stat info;
    // When stat fails, as for a new target, the mode given by open stays.
    if (::stat(path.c_str(), &info) == 0 && ::fchmod(fd, info.st_mode & 07777) != 0)
        step = "cannot keep the permissions of";
    // write may take fewer bytes than offered: if 4 of 10 go out, the next call offers the
    // remaining 6.
    for (std::size_t done = 0; step == nullptr && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            step = "cannot write the replacement of";
        else
            done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so the target's name does not move to text still unwritten on
    // disk.
    if (step == nullptr && ::fsync(fd) != 0)
        step = "cannot flush the replacement of";
    if (::close(fd) != 0 && step == nullptr)
        step = "cannot close the replacement of";
    if (step == nullptr && std::rename(temporary.c_str(), path.c_str()) != 0)
        step = "cannot rename the replacement over";
    if (step != nullptr) {
        // unlink may set errno itself, and the message must give the earlier cause.
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return fail(error, step, path);
    }
    return true;
}

} // namespace IO
