#include "ShapeFileBounds.h"

#include "ProviderText.h"

#include <StoreCore/LastError.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace Vel {
namespace StoreCore {

namespace {

constexpr uint64_t kDbfHeadBytes = 32;
constexpr uint64_t kShapeHeadBytes = 100;
constexpr uint64_t kIndexEntryBytes = 8;
constexpr uint64_t kRecordHeadBytes = 8;

// The sidecar with the extension in either letter case, as shapelib looks
// for it; "" when neither exists.
std::string sidecar(const std::string& shpPath, const char* lower, const char* upper)
{
    struct stat info {};
    for (const char* extension : {lower, upper}) {
        const std::string candidate = changePathExtension(shpPath, extension);
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
    }
    return std::string();
}

bool fileSize(const std::string& path, uint64_t& size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

// The first bytes of a file; false when it is shorter.
bool readHead(const std::string& path, unsigned char* bytes, size_t count)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const bool read = std::fread(bytes, 1, count, file) == count;
    std::fclose(file);
    return read;
}

uint64_t littleEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

uint64_t bigEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::string number(uint64_t value)
{
    return std::to_string(value);
}

// records: the count the header gives, once it was read.
bool checkDbf(const std::string& path, std::optional<uint64_t>& records)
{
    uint64_t size = 0;
    unsigned char head[kDbfHeadBytes];
    // Too short for a header: shapelib refuses it when opening.
    if (!fileSize(path, size) || size < kDbfHeadBytes || !readHead(path, head, sizeof head))
        return true;
    records = littleEndian(head + 4, 4);
    const uint64_t count = *records;
    const uint64_t headerLength = littleEndian(head + 8, 2);
    const uint64_t recordLength = littleEndian(head + 10, 2);
    if (count == 0)
        return true;
    if (count > 0x7fffffffu)
        return LastError::fail(path, "the header claims " + number(count) +
                                         " records, more than a dBASE file can hold");
    if (recordLength == 0)
        return LastError::fail(path, "the header claims " + number(count) + " records of 0 bytes");
    // Every value is below 2^32, so the product cannot overflow.
    const uint64_t room = size > headerLength ? (size - headerLength) / recordLength : 0;
    if (headerLength + count * recordLength > size)
        return LastError::fail(path, "the header claims " + number(count) + " records of " +
                                         number(recordLength) + " bytes after a " + number(headerLength) +
                                         "-byte header, but the file of " + number(size) +
                                         " bytes holds " + number(room) + " whole records");
    return true;
}

// shapes: the count of index entries the header gives, once it was read
// and found sound.
bool checkShx(const std::string& path, std::optional<uint64_t>& shapes)
{
    uint64_t size = 0;
    unsigned char head[kShapeHeadBytes];
    if (!fileSize(path, size) || size < kShapeHeadBytes || !readHead(path, head, sizeof head))
        return true;
    // The file length in 16-bit words, from which shapelib counts the records.
    const uint64_t claimed = bigEndian(head + 24, 4) * 2;
    if (claimed < kShapeHeadBytes)
        return LastError::fail(path, "the header gives a file length of " + number(claimed) +
                                         " bytes, shorter than the header itself");
    if (claimed > size)
        return LastError::fail(path, "the header claims " + number((claimed - kShapeHeadBytes) / kIndexEntryBytes) +
                                         " records (" + number(claimed) + " bytes), but the file of " +
                                         number(size) + " bytes holds " +
                                         number((size - kShapeHeadBytes) / kIndexEntryBytes));
    shapes = (claimed - kShapeHeadBytes) / kIndexEntryBytes;
    return true;
}

// Whether the ".shp" holds at offset a record header that gives the length
// its entry gives. shapelib reads a record where the entry points without
// looking at that header: an entry a few bytes off would read as a shape of
// a type no layer has, and the record would be lost unseen.
bool recordHeadAgrees(std::FILE* shp, uint64_t offset, uint64_t lengthWords)
{
    unsigned char head[kRecordHeadBytes];
    if (shp == nullptr || std::fseek(shp, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(head, 1, sizeof head, shp) != sizeof head)
        return true;  // shapelib reports what it cannot read
    return bigEndian(head + 4, 4) == lengthWords;
}

// Every entry of the ".shx" points to a record that starts after the ".shp"
// header and ends inside the ".shp". Offsets and lengths are signed 32-bit
// counts of 16-bit words; a negative one is refused as well. Where an entry
// does not take up where the one before it ended (a ".shp" that writers
// wrote record after record has no gap), both records' headers in the
// ".shp" must give the lengths of their entries: a damaged entry breaks the
// run of the records, and a layer written in order costs no read of the
// ".shp" here.
bool checkEntries(const std::string& shxPath, const std::string& shpPath)
{
    uint64_t shxSize = 0;
    uint64_t shpSize = 0;
    unsigned char head[kShapeHeadBytes];
    if (!fileSize(shxPath, shxSize) || !fileSize(shpPath, shpSize) || shxSize < kShapeHeadBytes ||
        !readHead(shxPath, head, sizeof head))
        return true;
    const uint64_t records = (bigEndian(head + 24, 4) * 2 - kShapeHeadBytes) / kIndexEntryBytes;
    std::FILE* file = std::fopen(shxPath.c_str(), "rb");
    if (!file || std::fseek(file, static_cast<long>(kShapeHeadBytes), SEEK_SET) != 0) {
        if (file)
            std::fclose(file);
        return true;
    }
    std::vector<unsigned char> block(kIndexEntryBytes * 8192);
    std::FILE* shp = nullptr;
    // The record of the entry before, and whether its header was read.
    uint64_t previousOffset = 0;
    uint64_t previousLength = 0;
    uint64_t previousEnd = kShapeHeadBytes;
    bool previousChecked = true;
    const auto headAgrees = [&](uint64_t offset, uint64_t lengthWords) {
        if (shp == nullptr)
            shp = std::fopen(shpPath.c_str(), "rb");
        return recordHeadAgrees(shp, offset, lengthWords);
    };
    const auto misplaced = [&](uint64_t fid, uint64_t offset, uint64_t lengthWords) {
        return LastError::fail(shxPath, "entry of record " + number(fid) + " gives offset " + number(offset) +
                                            ", where " + shpPath + " holds no record of " +
                                            number(lengthWords * 2) +
                                            " bytes; the .shx does not match the .shp");
    };
    bool sound = true;
    for (uint64_t done = 0; sound && done < records;) {
        const uint64_t count = std::min<uint64_t>(records - done, block.size() / kIndexEntryBytes);
        if (std::fread(block.data(), kIndexEntryBytes, count, file) != count)
            break;  // shapelib reports the short read
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t offsetWords = bigEndian(&block[i * kIndexEntryBytes], 4);
            const uint64_t lengthWords = bigEndian(&block[i * kIndexEntryBytes + 4], 4);
            const uint64_t fid = done + i;
            std::string problem;
            if (lengthWords > 0x7fffffffu)
                problem = "a negative length";
            else if (offsetWords > 0x7fffffffu || offsetWords * 2 < kShapeHeadBytes)
                problem = "an offset outside the records";
            else if (offsetWords * 2 + kRecordHeadBytes + lengthWords * 2 > shpSize)
                problem = "a record of " + number(lengthWords * 2) + " bytes at offset " + number(offsetWords * 2) +
                          ", past the end of " + shpPath + " (" + number(shpSize) + " bytes)";
            if (!problem.empty()) {
                sound = LastError::fail(shxPath, "entry of record " + number(fid) + " gives " + problem);
                break;
            }
            const uint64_t offset = offsetWords * 2;
            bool checked = false;
            if (offset != previousEnd) {
                if (!previousChecked && !headAgrees(previousOffset, previousLength)) {
                    sound = misplaced(fid - 1, previousOffset, previousLength);
                    break;
                }
                if (!headAgrees(offset, lengthWords)) {
                    sound = misplaced(fid, offset, lengthWords);
                    break;
                }
                checked = true;
            }
            previousOffset = offset;
            previousLength = lengthWords;
            previousEnd = offset + kRecordHeadBytes + lengthWords * 2;
            previousChecked = checked;
        }
        done += count;
    }
    // The last record ends where the ".shp" does, unless its header agrees.
    if (sound && records > 0 && previousEnd != shpSize && !previousChecked &&
        !headAgrees(previousOffset, previousLength))
        sound = misplaced(records - 1, previousOffset, previousLength);
    if (shp != nullptr)
        std::fclose(shp);
    std::fclose(file);
    return sound;
}

// Record i of the table holds the attributes of shape i: a table with fewer
// records would leave the last shapes without attributes (read as deleted),
// one with more would give features without shapes. The counts are those
// the headers' own checks read.
bool checkPairing(const std::string& dbfPath, uint64_t rows, const std::string& shxPath, uint64_t shapes,
                  const std::string& shpPath)
{
    if (rows == shapes)
        return true;
    return LastError::fail(dbfPath, "holds " + number(rows) + " records for the " + number(shapes) + " shapes of " +
                                        shpPath + " (" + shxPath + "); each shape needs its own record, in order");
}

}  // namespace

bool ShapeFileBounds::checkHeaders(const std::string& shpPath)
{
    std::optional<uint64_t> rows;
    const std::string dbf = sidecar(shpPath, ".dbf", ".DBF");
    if (!dbf.empty() && !checkDbf(dbf, rows))
        return false;
    std::optional<uint64_t> shapes;
    const std::string shx = sidecar(shpPath, ".shx", ".SHX");
    if (shx.empty())
        return true;
    if (!checkShx(shx, shapes) || !checkEntries(shx, shpPath))
        return false;
    return !rows || !shapes || checkPairing(dbf, *rows, shx, *shapes, shpPath);
}

}  // namespace StoreCore
}  // namespace Vel
