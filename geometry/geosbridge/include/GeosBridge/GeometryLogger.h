#pragma once

#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace GeosBridge {

// Writes geometries, for inspection while developing or checking an
// algorithm, to standard output or to a log file, in one of three forms: a
// readable block form, WKT lines or length-prefixed WKB records; reads WKT
// and WKB log files back.
//
// File layouts (all binary numbers little-endian):
//   StorageText  the line "version:1.000000", then the blocks of each run
//   StorageWKT   the same header line per run, then one WKT line a geometry
//   StorageWKB   the version 1.0 as an 8-byte double, then per geometry a
//                4-byte length n > 0 and n bytes of WKB, then the end record
//                (length -1) written by finishLogger
//
// A logger owns the files it opens: copies take the settings but no open
// file, and the destructor finishes an open logging run and closes both files.
class GeometryLogger
{
public:
    enum StorageType : std::int32_t
    {
        StorageText = 0,
        StorageWKT = 1,
        StorageWKB = 2
    };

    enum LoggerType : std::int32_t
    {
        LoggerFile = 0,
        LoggerConsole = 1
    };

    static GeometryLogger* create();
    // Deletes the logger and sets the pointer to null; null is left alone.
    static void destroy(GeometryLogger*& logger);

    GeometryLogger();
    GeometryLogger(const GeometryLogger& other);
    GeometryLogger& operator=(const GeometryLogger& other);
    ~GeometryLogger();

    void setStorageType(StorageType storageType);
    void setLoggerType(LoggerType loggerType);
    // Path of the log file in the local code page; null sets an empty path.
    void setLoggerFile(const char* path);

    // Opens the log file for a logging run (file logger with a path only).
    // Text and WKT runs append to an existing file after a header line of
    // their own; a WKB run into an existing log continues it after its last
    // complete record.
    void beginLogger();
    // Writes one geometry in the current form; null writes nothing.
    void logGeometry(const Geometries::Geometry* geometry);
    // Writes each non-null member in order.
    void logGeometry(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries);
    void logGeometry(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries);
    // Ends the logging run: writes the WKB end record and closes the file.
    void finishLogger();

    // Opens the log file for reading and skips its header.
    void beginRead();
    // The next geometry of the file, owned by the caller; null at the end of
    // the file, at the WKB end record or at a line that does not parse.
    Geometries::Geometry* getNextGeometry();
    // Appends every further geometry of the file; the caller owns them.
    void getAllGeometry(Geometries::GeoVectorT<Geometries::Geometry*>& geometries);
    void finishRead();

    static Geometries::Geometry* geometryFromWKT(const char* wkt);
    static Geometries::Geometry* geometryFromWKB(const unsigned char* wkb, std::size_t size);
    // The signed 32-bit integer held little-endian in the first four bytes.
    static std::int32_t convertString2Int32(const char* bytes);

private:
    bool openWkbLogForAppend();
    bool readLine(std::string& line);
    Geometries::Geometry* readWkbRecord(bool& more);

    void logText(const Geometries::Geometry* geometry);
    void logWkt(const Geometries::Geometry* geometry);
    void logWkb(const Geometries::Geometry* geometry);

    void writeTextGeometry(std::FILE* out, const Geometries::Geometry* geometry, bool toFile);
    void closeWriteFile();
    void closeReadFile();

    StorageType m_storageType;
    LoggerType m_loggerType;
    std::string m_loggerFile;
    std::FILE* m_writeFile;
    std::FILE* m_readFile;
    // The storage type the open logging run was begun with, so that the run
    // is ended in its own form.
    StorageType m_writeStorageType;
};

} // namespace GeosBridge
} // namespace Vel
