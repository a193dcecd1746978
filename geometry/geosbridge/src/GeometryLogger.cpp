/*
 * Writes geometries to the console or to a file as vertex blocks, WKT lines or length-prefixed WKB
 * records, and reads the WKT and WKB forms back. For a file, the path and types are set first,
 * then beginLogger opens it, logGeometry adds to it and finishLogger closes it; reading goes
 * through beginRead, getNextGeometry or getAllGeometry, and finishRead. Writing and reading have
 * separate file handles but share the path and the storage type. A WKB file is an 8-byte version,
 * then records of a 4-byte length and that many bytes, then an end record with length -1.
 * GeometryAlgo does the WKT and WKB conversion.
 */
#include <GeosBridge/GeometryLogger.h>

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Vel {
namespace GeosBridge {

using namespace Vel::Geometries;

namespace {

// Text logs show it as version:1.000000. WKB logs store its eight bytes, and openWkbLogForAppend
// accepts only a file whose header equals it.
const double kLogVersion = 1.0;
const std::size_t kVersionBytes = 8;
const std::size_t kLengthBytes = 4;
// Stored where a record's length would be. Readers stop at a length that is not positive, so it
// cannot be mistaken for a record.
const std::int32_t kEndRecord = -1;

// unique_ptr does not call its deleter for a null pointer, so a failed fopen does not reach
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// ---- little-endian numbers ------------------------------------------------

void putInt32(unsigned char* out, std::int32_t value)
{
    // Shifting is done on the unsigned form, which is well defined for negative values too. 258 is
    // stored as the bytes 2, 1, 0, 0, and -1 as four bytes of 255.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

void putDouble(unsigned char* out, double value)
{
    std::uint64_t bits = 0;
    // Copies the bit pattern, since a cast would convert the number. The shifts below then fix the
    // byte order whatever the host's own order is.
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < kVersionBytes; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double getDouble(const unsigned char* in)
{
    std::uint64_t bits = 0;
    // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by
    // 32 or more.
    for (std::size_t i = 0; i < kVersionBytes; ++i)
        bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool writeInt32(std::FILE* file, std::int32_t value)
{
    unsigned char bytes[kLengthBytes];
    putInt32(bytes, value);
    return std::fwrite(bytes, 1, kLengthBytes, file) == kLengthBytes;
}

bool writeVersion(std::FILE* file)
{
    unsigned char bytes[kVersionBytes];
    putDouble(bytes, kLogVersion);
    return std::fwrite(bytes, 1, kVersionBytes, file) == kVersionBytes;
}

bool readInt32(std::FILE* file, std::int32_t& value)
{
    char bytes[kLengthBytes];
    // A short read, as at the end of the file, leaves value unchanged, so callers must test the
    // answer before using it.
    if (std::fread(bytes, 1, kLengthBytes, file) != kLengthBytes)
        return false;
    value = GeometryLogger::convertString2Int32(bytes);
    return true;
}

long long fileSize(std::FILE* file)
{
    struct stat info;
    // Asks the descriptor, so the stream's read position does not move. The size does not include
    // output still held in the stream's buffer.
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}

// True for whatever the path names, a directory included; in that case opening it for append fails
// later.
bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// ---- block form -------------------------------------------------------------

void writeVertexList(std::FILE* out, const char* name, const LineString* line)
{
    std::fprintf(out, "%s_Start:\n", name);
    // A null line still gets its start and end markers, with no vertices between them.
    if (line != nullptr) {
        const std::uint64_t count = line->getPointsCount();
        for (std::uint64_t i = 0; i < count; ++i) {
            const Point& p = line->getPoint(i);
            // %lf prints six decimals, so the block form is rounded: 0.12345678 appears as
            // 0.123457.
            std::fprintf(out, "%d   %lf %lf  \n", static_cast<int>(i), p.getX(), p.getY());
        }
    }
    std::fprintf(out, "%s_End:\n", name);
}

// The index is the member's place in its collection and appears in both markers. Unlike
// writeVertexList this needs a line that is not null, which writeMembers ensures.
void writeIndexedVertexList(std::FILE* out, const char* name, int index, const LineString* line)
{
    std::fprintf(out, "%s_Start:%d\n", name, index);
    const std::uint64_t count = line->getPointsCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Point& p = line->getPoint(i);
        std::fprintf(out, "%d   %lf %lf  \n", static_cast<int>(i), p.getX(), p.getY());
    }
    std::fprintf(out, "%s_End:%d\n", name, index);
}

void writePointBlock(std::FILE* out, const Point* point, int index)
{
    // A negative index marks a point that stands alone, whose markers carry no number; a member of
    // a multi point gives its index from 0 up.
    if (index < 0)
        std::fprintf(out, "%s_Start:\n", "Point");
    else
        std::fprintf(out, "%s_Start:%d\n", "Point", index);
    std::fprintf(out, "%lf %lf  \n", point->getX(), point->getY());
    if (index < 0)
        std::fprintf(out, "%s_End:\n", "Point");
    else
        std::fprintf(out, "%s_End:%d\n", "Point", index);
}

// The exterior ring comes first, then the holes in order. Holes all share one marker name without
// an index, so only their order tells them apart. Missing rings are passed over.
void writeRings(std::FILE* out, const Polygon* polygon)
{
    if (polygon->getExteriorRing() != nullptr)
        writeVertexList(out, "ExteriorRing", polygon->getExteriorRing());
    const std::uint64_t holes = polygon->getInteriorRingsCount();
    for (std::uint64_t i = 0; i < holes; ++i) {
        if (polygon->getInteriorRing(i) != nullptr)
            writeVertexList(out, "InteriorRing", polygon->getInteriorRing(i));
    }
}

void writePolygonBlock(std::FILE* out, const Polygon* polygon, int index)
{
    if (index < 0)
        std::fprintf(out, "%s_Start:\n", "Polygon");
    else
        std::fprintf(out, "%s_Start:%d\n", "Polygon", index);
    writeRings(out, polygon);
    if (index < 0)
        std::fprintf(out, "%s_End:\n", "Polygon");
    else
        std::fprintf(out, "%s_End:%d\n", "Polygon", index);
}

// The members of a multi geometry whose class is the one expected; members
// of another class (nothing checks them on insertion) are passed over.
template <class Write>
void writeMembers(const GeometryCollection* collection, GeometryType memberType, Write write)
{
    const std::uint64_t count = collection->getCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Geometry* member = collection->getGeometry(i);
        if (member == nullptr)
            continue;
        const GeometryType type = member->getGeometryType();
        // A LinearRing is accepted where line strings are expected, since it can be written as a
        // LineString. The index passed on is the place in the collection, so skipped members leave
        // gaps: with a null second member the markers read 0 and 2.
        if (type == memberType || (memberType == GeometryType_LineString && type == GeometryType_LinearRing))
            write(member, static_cast<int>(i));
    }
}

// ---- reading ------------------------------------------------------------

void stripLineEnd(std::string& line)
{
    // Removes all trailing line-end characters, so a line ending in \r\n is handled like one
    // ending in \n.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

} // namespace

// ---- life cycle ---------------------------------------------------------------

GeometryLogger* GeometryLogger::create()
{
    return new GeometryLogger();
}

void GeometryLogger::destroy(GeometryLogger*& logger)
{
    // The destructor closes open files, so a write run that was not finished still gets its end
    // record. Deleting null does nothing.
    delete logger;
    logger = nullptr;
}

// With these defaults a new logger prints WKT to the console, for which beginLogger is not needed.
GeometryLogger::GeometryLogger()
    : m_storageType(StorageWKT)
    , m_loggerType(LoggerConsole)
    , m_writeFile(nullptr)
    , m_readFile(nullptr)
    , m_writeStorageType(StorageWKT)
{
}

// A copy takes the settings only: two loggers sharing one open file would
// each close it.
GeometryLogger::GeometryLogger(const GeometryLogger& other)
    : m_storageType(other.m_storageType)
    , m_loggerType(other.m_loggerType)
    , m_loggerFile(other.m_loggerFile)
    , m_writeFile(nullptr)
    , m_readFile(nullptr)
    , m_writeStorageType(other.m_storageType)
{
}

GeometryLogger& GeometryLogger::operator=(const GeometryLogger& other)
{
    // Only the settings are taken over. Files open in this logger stay open, and
    // m_writeStorageType is left alone because it describes the open file and not the new
    // settings.
    if (this != &other) {
        m_storageType = other.m_storageType;
        m_loggerType = other.m_loggerType;
        m_loggerFile = other.m_loggerFile;
    }
    return *this;
}

GeometryLogger::~GeometryLogger()
{
    closeWriteFile();
    closeReadFile();
}

void GeometryLogger::setStorageType(StorageType storageType)
{
    m_storageType = storageType;
}

void GeometryLogger::setLoggerType(LoggerType loggerType)
{
    m_loggerType = loggerType;
}

void GeometryLogger::setLoggerFile(const char* path)
{
    // Null becomes an empty path, which beginLogger refuses for a file logger.
    m_loggerFile = path != nullptr ? path : "";
}

// ---- writing ------------------------------------------------------------------

void GeometryLogger::beginLogger()
{
    if (m_loggerType != LoggerFile || m_loggerFile.empty())
        return;
    // A run still open is ended first so that its file is not lost.
    closeWriteFile();

    switch (m_storageType) {
    case StorageText:
    case StorageWKT:
        // Append mode keeps earlier runs, and each run adds its own version line, so such a line
        // can also occur in the middle of a file.
        m_writeFile = std::fopen(m_loggerFile.c_str(), "a");
        if (m_writeFile != nullptr)
            std::fprintf(m_writeFile, "version:%lf\n", kLogVersion);
        break;
    case StorageWKB:
        // The check decides between continuing and creating; opening an existing log with "wb"
        // would erase its records.
        if (fileExists(m_loggerFile)) {
            // When the file is refused m_writeFile stays null, and the logGeometry calls that
            // follow write nothing.
            if (!openWkbLogForAppend())
                return;
        } else {
            m_writeFile = std::fopen(m_loggerFile.c_str(), "wb");
            if (m_writeFile != nullptr && !writeVersion(m_writeFile))
                closeWriteFile();
        }
        break;
    default:
        return;
    }
    // Remembers the form of the open file, because setStorageType may change m_storageType before
    // closeWriteFile decides whether an end record is due.
    if (m_writeFile != nullptr)
        m_writeStorageType = m_storageType;
}

// Continues an existing WKB log: the records already there are kept and the
// new run starts where the last complete record ends, replacing the old end
// record (at which readers would stop) and any torn record after it. A file
// that does not start with the log header is not ours and is left untouched.
bool GeometryLogger::openWkbLogForAppend()
{
    // "r+b" reads and writes without truncating. Until release is called, owned closes the file on
    // each early return.
    FilePtr owned(std::fopen(m_loggerFile.c_str(), "r+b"));
    std::FILE* file = owned.get();
    if (file == nullptr)
        return false;
    const long long size = fileSize(file);
    // An existing but empty file is treated as new and gets its header here.
    if (size == 0) {
        if (!writeVersion(file))
            return false;
        m_writeFile = owned.release();
        return true;
    }
    unsigned char header[kVersionBytes];
    // The size test also catches the -1 that fileSize gives on failure. The exact comparison of
    // doubles works because the header is the stored bit pattern of the same constant.
    if (size < static_cast<long long>(kVersionBytes)
        || std::fread(header, 1, kVersionBytes, file) != kVersionBytes || getDouble(header) != kLogVersion)
        return false;

    long long end = static_cast<long long>(kVersionBytes);
    std::int32_t length = 0;
    // Walks the records to find where the last complete one ends. With a 37-byte file holding the
    // header, one 21-byte record and the end record, end goes from 8 to 8 + 4 + 21 = 33; the
    // length read there is -1, so the loop stops and the file is cut to 33 bytes. A record whose
    // length reaches past size stops it in the same way.
    while (end + static_cast<long long>(kLengthBytes) <= size && readInt32(file, length) && length > 0
           && end + static_cast<long long>(kLengthBytes) + length <= size) {
        end += static_cast<long long>(kLengthBytes) + length;
        // Only the length has been read, so the stream must skip the record's bytes to stand at
        // the next length.
        if (std::fseek(file, static_cast<long>(end), SEEK_SET) != 0)
            break;
    }
    // ftruncate does not move the stream's position, so the seek is needed to make new records
    // start at the cut. It is also the repositioning C requires between reading and writing on the
    // same stream.
    if (std::fflush(file) != 0 || ftruncate(fileno(file), static_cast<off_t>(end)) != 0
        || std::fseek(file, static_cast<long>(end), SEEK_SET) != 0)
        return false;
    // Ownership passes to the logger; without release the file would be closed on return.
    m_writeFile = owned.release();
    return true;
}

void GeometryLogger::logGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    // Uses the storage type as it is set now, not the one in force when the file was opened, so
    // the type should not be changed during a run.
    switch (m_storageType) {
    case StorageText:
        logText(geometry);
        break;
    case StorageWKT:
        logWkt(geometry);
        break;
    case StorageWKB:
        logWkb(geometry);
        break;
    default:
        break;
    }
}

void GeometryLogger::logGeometry(const GeoVectorT<Geometry*>& geometries)
{
    // Order is kept, and null members are passed over by the single-geometry overload.
    for (const Geometry* geometry : geometries)
        logGeometry(geometry);
}

void GeometryLogger::logGeometry(const GeoVectorT<const Geometry*>& geometries)
{
    for (const Geometry* geometry : geometries)
        logGeometry(geometry);
}

void GeometryLogger::logText(const Geometry* geometry)
{
    // The console needs no beginLogger. A file logger without an open file drops the geometry
    // silently.
    if (m_loggerType == LoggerConsole)
        writeTextGeometry(stdout, geometry, false);
    else if (m_loggerType == LoggerFile && m_writeFile != nullptr)
        writeTextGeometry(m_writeFile, geometry, true);
}

void GeometryLogger::logWkt(const Geometry* geometry)
{
    std::FILE* out = nullptr;
    if (m_loggerType == LoggerConsole)
        out = stdout;
    else if (m_loggerType == LoggerFile)
        out = m_writeFile;
    if (out == nullptr)
        return;
    // A geometry GEOS cannot take writes nothing.
    char* wkt = GeometryAlgo::geometryToWKT(geometry);
    if (wkt == nullptr)
        return;
    std::fprintf(out, "%s\n", wkt);
    GeometryAlgo::freeBuffer(wkt);
}

void GeometryLogger::logWkb(const Geometry* geometry)
{
    // Tested before the conversion, so no WKB is made that has nowhere to go. It also ensures that
    // the file is open in the branch below that writes the record.
    if (m_loggerType != LoggerConsole && !(m_loggerType == LoggerFile && m_writeFile != nullptr))
        return;
    std::size_t size = 0;
    unsigned char* wkb = GeometryAlgo::geometryToWKB(geometry, size);
    if (wkb == nullptr)
        return;
    // The length field is a signed 32-bit number in which zero or less ends the log, so only sizes
    // from 1 to its largest value can be stored. Other sizes write nothing.
    if (size > 0 && size <= 0x7fffffff) {
        if (m_loggerType == LoggerConsole) {
            // Bytes appear in decimal with nothing between them: 1, 2, 0 is printed as 120.
            for (std::size_t i = 0; i < size; ++i)
                std::printf("%i", static_cast<int>(wkb[i]));
            std::printf("\n");
        } else if (writeInt32(m_writeFile, static_cast<std::int32_t>(size))) {
            // The length goes first. If writing stops partway, the incomplete record is what
            // openWkbLogForAppend later cuts away.
            std::fwrite(wkb, 1, size, m_writeFile);
        }
    }
    GeometryAlgo::freeBuffer(wkb);
}

// The block form. On the console a single geometry is followed by an empty
// line; in the file line strings and multi geometries by one more.
void GeometryLogger::writeTextGeometry(std::FILE* out, const Geometry* geometry, bool toFile)
{
    const char* emptyLine = toFile ? "\n\n" : "\n";
    // Used directly as the format of fprintf, so it must hold exactly one %s for the type name.
    const char* multiEnd = toFile ? "%s_End:\n\n" : "%s_End:\n";
    switch (geometry->getGeometryType()) {
    case GeometryType_Point:
        writePointBlock(out, static_cast<const Point*>(geometry), -1);
        std::fprintf(out, "\n");
        break;
    case GeometryType_LineString:
        writeVertexList(out, "LineString", static_cast<const LineString*>(geometry));
        std::fprintf(out, "%s", emptyLine);
        break;
    case GeometryType_LinearRing:
        // A ring is written through its LineString form; only the marker name differs.
        writeVertexList(out, "LinearRing", static_cast<const LineString*>(geometry));
        std::fprintf(out, "%s", emptyLine);
        break;
    case GeometryType_Polygon:
        writePolygonBlock(out, static_cast<const Polygon*>(geometry), -1);
        // In a file a polygon block is followed directly by the next geometry, with no empty line.
        if (!toFile)
            std::fprintf(out, "\n");
        break;
    case GeometryType_MultiPoint:
        std::fprintf(out, "%s_Start:\n", "MultiPoint");
        writeMembers(static_cast<const GeometryCollection*>(geometry), GeometryType_Point,
                     [out](const Geometry* member, int index) {
                         writePointBlock(out, static_cast<const Point*>(member), index);
                     });
        std::fprintf(out, multiEnd, "MultiPoint");
        break;
    case GeometryType_MultiLineString:
        std::fprintf(out, "%s_Start:\n", "MultiLineString");
        writeMembers(static_cast<const GeometryCollection*>(geometry), GeometryType_LineString,
                     [out](const Geometry* member, int index) {
                         writeIndexedVertexList(out, "LineString", index, static_cast<const LineString*>(member));
                     });
        std::fprintf(out, multiEnd, "MultiLineString");
        break;
    case GeometryType_MultiPolygon:
        std::fprintf(out, "MultiPolygon_Start:\n");
        writeMembers(static_cast<const GeometryCollection*>(geometry), GeometryType_Polygon,
                     [out](const Geometry* member, int index) {
                         writePolygonBlock(out, static_cast<const Polygon*>(member), index);
                     });
        std::fprintf(out, multiEnd, "MultiPolygon");
        break;
    case GeometryType_GeometryCollection: {
        std::fprintf(out, "GeometryCollection_Start:\n");
        const GeometryCollection* collection = static_cast<const GeometryCollection*>(geometry);
        const std::uint64_t count = collection->getCount();
        for (std::uint64_t i = 0; i < count; ++i) {
            // Members of any handled type are written by recursion, each as a full block with its
            // own markers and no index. Nested collections work the same way, and toFile is passed
            // down so the spacing stays consistent.
            if (collection->getGeometry(i) != nullptr)
                writeTextGeometry(out, collection->getGeometry(i), toFile);
        }
        std::fprintf(out, multiEnd, "GeometryCollection");
        break;
    }
    default:
        break;
    }
}

void GeometryLogger::finishLogger()
{
    // Calling this without an open file, or twice, does nothing.
    closeWriteFile();
}

void GeometryLogger::closeWriteFile()
{
    if (m_writeFile == nullptr)
        return;
    // The type remembered at opening decides, so a text log gets no binary end record even if the
    // setting has changed since.
    if (m_writeStorageType == StorageWKB)
        writeInt32(m_writeFile, kEndRecord);
    std::fclose(m_writeFile);
    // Cleared so that the destructor or a second finishLogger does not close the file again.
    m_writeFile = nullptr;
}

// ---- reading ------------------------------------------------------------------

void GeometryLogger::beginRead()
{
    // Calling beginRead again starts over from the beginning of the file.
    closeReadFile();
    const bool binary = m_storageType == StorageWKB;
    // The storage type must match the one the file was written with. A write run on the same path
    // should be finished first, since its last records may still be in the stream's buffer.
    m_readFile = std::fopen(m_loggerFile.c_str(), binary ? "rb" : "r");
    if (m_readFile == nullptr)
        return;
    if (binary) {
        unsigned char header[kVersionBytes];
        // Only the presence of the eight bytes is checked here, not the version they hold.
        if (std::fread(header, 1, kVersionBytes, m_readFile) != kVersionBytes)
            return;
    } else {
        std::string header;
        // The first line is consumed whatever it says, so the first geometry is expected on the
        // second line.
        readLine(header);
    }
}

// One whole line, however long, without its line end; false at the end of
// the file.
bool GeometryLogger::readLine(std::string& line)
{
    line.clear();
    char* buffer = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = getline(&buffer, &capacity, m_readFile);
    if (length >= 0)
        line.assign(buffer, static_cast<std::size_t>(length));
    // getline allocates the buffer and may do so even when it fails, so it is freed before the
    // length is tested.
    std::free(buffer);
    // A negative length is the end of the file or an error. A last line without a line end has a
    // positive length and is still returned.
    if (length < 0)
        return false;
    stripLineEnd(line);
    return true;
}

// One WKB record; more is false when the record's length cannot be read, is
// not positive (the end record) or runs past the end of the file.
Geometry* GeometryLogger::readWkbRecord(bool& more)
{
    more = false;
    std::int32_t length = 0;
    if (!readInt32(m_readFile, length) || length <= 0)
        return nullptr;
    const long position = std::ftell(m_readFile);
    const long long size = fileSize(m_readFile);
    // Compared with the bytes left before memory is reserved, so a damaged length cannot cause an
    // allocation larger than the file.
    if (position < 0 || size < 0 || static_cast<long long>(position) + length > size)
        return nullptr;
    std::vector<unsigned char> wkb(static_cast<std::size_t>(length));
    if (std::fread(wkb.data(), 1, wkb.size(), m_readFile) != wkb.size())
        return nullptr;
    // Set before parsing, because the stream now stands at the next record. A record GEOS cannot
    // parse thus gives null with more true, and getAllGeometry goes on past it.
    more = true;
    return GeometryAlgo::geometryFromWKB(wkb.data(), wkb.size());
}

Geometry* GeometryLogger::getNextGeometry()
{
    if (m_readFile == nullptr)
        return nullptr;
    if (m_storageType == StorageWKB) {
        bool more = false;
        // more is not passed on, so null can mean the end of the log or a single record that did
        // not parse.
        return readWkbRecord(more);
    }
    std::string line;
    // An empty line gives null just as the end of the file does, but it has been consumed, so the
    // next call continues with the line after it.
    if (!readLine(line) || line.empty())
        return nullptr;
    return GeometryAlgo::geometryFromWKT(line.c_str());
}

void GeometryLogger::getAllGeometry(GeoVectorT<Geometry*>& geometries)
{
    if (m_readFile == nullptr)
        return;
    if (m_storageType == StorageWKB) {
        bool more = true;
        while (more) {
            // Found geometries are added behind those already in the list, and releasing them is
            // left to the caller. A null result alone does not end the loop; only more does.
            if (Geometry* geometry = readWkbRecord(more))
                geometries.push_back(geometry);
        }
        return;
    }
    // Lines that do not parse (a later run's header line, block-form lines)
    // are passed over.
    std::string line;
    while (readLine(line)) {
        if (line.empty())
            continue;
        if (Geometry* geometry = GeometryAlgo::geometryFromWKT(line.c_str()))
            geometries.push_back(geometry);
    }
}

void GeometryLogger::finishRead()
{
    closeReadFile();
}

void GeometryLogger::closeReadFile()
{
    if (m_readFile == nullptr)
        return;
    std::fclose(m_readFile);
    m_readFile = nullptr;
}

// ---- statics ------------------------------------------------------------------

Geometry* GeometryLogger::geometryFromWKT(const char* wkt)
{
    return GeometryAlgo::geometryFromWKT(wkt);
}

Geometry* GeometryLogger::geometryFromWKB(const unsigned char* wkb, std::size_t size)
{
    return GeometryAlgo::geometryFromWKB(wkb, size);
}

std::int32_t GeometryLogger::convertString2Int32(const char* bytes)
{
    // Needs four readable bytes, lowest first; no terminating zero is expected. The bytes 21, 0,
    // 0, 0 give 21, and four bytes of 255 give -1.
    std::uint32_t bits = 0;
    // The step through unsigned char matters where char is signed: a byte of 255 would otherwise
    // widen to all ones and overwrite the higher bytes.
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    std::int32_t value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace GeosBridge
} // namespace Vel
