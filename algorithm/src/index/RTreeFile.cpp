/*
 * Turns the parts of a saved tree into fixed-width little-endian bytes and back, so the layout
 * doesn't depend on the machine's byte order. Each write helper fills a local buffer and passes it
 * to stdio in one call, and its read counterpart takes the same offsets, so the two must change
 * together. Saving to a path hands a temporary file to the caller's writer and renames it over the
 * target only once everything has succeeded. A failed save therefore leaves an earlier file at
 * that path as it was.
 */
#include <Algorithm/index/RTree.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace Vel {
namespace Algorithm {

namespace {

// Lowest byte first: 0x0102 with size 2 gives 02 01. Size may be 0, which writes nothing, and at
// most 8, as a 64-bit value can't be shifted further.
void putLittleEndian(unsigned char* out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t getLittleEndian(const unsigned char* in, int size)
{
    uint64_t value = 0;
    // Each byte is widened before its shift: as a plain int it couldn't be shifted by 32 or more.
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

void putInt32(unsigned char* out, int32_t value)
{
    putLittleEndian(out, static_cast<uint32_t>(value), 4);
}

int32_t getInt32(const unsigned char* in)
{
    const uint32_t bits = static_cast<uint32_t>(getLittleEndian(in, 4));
    int32_t value;
    // Copying the bits brings negative values back without a narrowing conversion: FF FF FF FF
    // reads as -1.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void putDouble(unsigned char* out, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    putLittleEndian(out, bits, 8);
}

double getDouble(const unsigned char* in)
{
    const uint64_t bits = getLittleEndian(in, 8);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

bool writeBytes(FILE* file, const unsigned char* bytes, size_t size)
{
    return std::fwrite(bytes, 1, size, file) == size;
}

bool readBytes(FILE* file, unsigned char* bytes, size_t size)
{
    return std::fread(bytes, 1, size, file) == size;
}

// The seven header values of a tree whose ids take idSize bytes.
void headerValues(int32_t idSize, int32_t values[7])
{
    // Writer and reader both take their values from here, so a change to any of them makes files
    // saved earlier unreadable.
    values[0] = RTreeFile::FILE_ID;
    values[1] = idSize;
    values[2] = 2;                           // dimensions
    values[3] = 8;                           // bytes of a coordinate
    values[4] = 8;                           // bytes of a volume
    values[5] = RTreeSplit::TOTAL - 1;       // maximum branches a node
    values[6] = RTreeSplit::MINFILL;         // minimum branches a node
}

std::string temporaryPathBeside(const char* path)
{
    // The process id separates processes and the counter separates calls within one: process 412
    // saving "a" uses "a.tmp412-0", then "a.tmp412-1".
    static std::atomic<unsigned> counter{0};
    return std::string(path) + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

bool RTreeFile::writeHeader(FILE* file, int32_t idSize)
{
    int32_t values[7];
    headerValues(idSize, values);
    unsigned char bytes[HEADER_SIZE];
    for (int i = 0; i < 7; ++i)
        putInt32(bytes + 4 * i, values[i]);
    return writeBytes(file, bytes, sizeof(bytes));
}

bool RTreeFile::readHeader(FILE* file, int32_t idSize)
{
    unsigned char bytes[HEADER_SIZE];
    if (!readBytes(file, bytes, sizeof(bytes)))
        return false;
    int32_t values[7];
    headerValues(idSize, values);
    for (int i = 0; i < 7; ++i) {
        if (getInt32(bytes + 4 * i) != values[i])
            return false;
    }
    return true;
}

bool RTreeFile::writeNodeHead(FILE* file, int32_t level, int32_t count)
{
    unsigned char bytes[8];
    putInt32(bytes, level);
    putInt32(bytes + 4, count);
    return writeBytes(file, bytes, sizeof(bytes));
}

bool RTreeFile::readNodeHead(FILE* file, int32_t* level, int32_t* count)
{
    unsigned char bytes[8];
    if (!readBytes(file, bytes, sizeof(bytes)))
        return false;
    *level = getInt32(bytes);
    *count = getInt32(bytes + 4);
    return true;
}

// Only the low idSize bytes of idBits are stored; with idSize 0 the rectangle stands alone.
bool RTreeFile::writeBranch(FILE* file, const RTreeRect& rect, uint64_t idBits, int idSize)
{
    assert(idSize >= 0 && idSize <= 8);
    unsigned char bytes[RECT_SIZE + 8];
    putDouble(bytes, rect.m_min[0]);
    putDouble(bytes + 8, rect.m_min[1]);
    putDouble(bytes + 16, rect.m_max[0]);
    putDouble(bytes + 24, rect.m_max[1]);
    putLittleEndian(bytes + RECT_SIZE, idBits, idSize);
    return writeBytes(file, bytes, RECT_SIZE + static_cast<size_t>(idSize));
}

// Id bytes beyond idSize come back as zero, with no sign extension: four FF bytes give 0xFFFFFFFF.
// On a short read the outputs stay untouched.
bool RTreeFile::readBranch(FILE* file, RTreeRect* rect, uint64_t* idBits, int idSize)
{
    assert(idSize >= 0 && idSize <= 8);
    unsigned char bytes[RECT_SIZE + 8];
    if (!readBytes(file, bytes, RECT_SIZE + static_cast<size_t>(idSize)))
        return false;
    rect->m_min[0] = getDouble(bytes);
    rect->m_min[1] = getDouble(bytes + 8);
    rect->m_max[0] = getDouble(bytes + 16);
    rect->m_max[1] = getDouble(bytes + 24);
    *idBits = getLittleEndian(bytes + RECT_SIZE, idSize);
    return true;
}

bool RTreeFile::saveToPath(const char* path, bool (*writer)(FILE*, const void*), const void* context)
{
    if (!path || !*path)
        return false;
    const std::string temporary = temporaryPathBeside(path);
    // "x": never reuse a file someone else made under that name.
    FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file)
        return false;
    bool written = writer(file, context);
    // The call stands left of the && so that it runs even after a failed write; the other way
    // round, the fclose below would be skipped and the file left open.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(temporary.c_str(), path) == 0)
        return true;
    // The caller reads the cause of the failed write or rename in errno.
    const int cause = errno;
    std::remove(temporary.c_str());
    errno = cause;
    return false;
}

}  // namespace Algorithm
}  // namespace Vel
