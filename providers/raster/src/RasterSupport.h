#pragma once

// Helpers of the raster provider: GDAL's messages kept off the console, the
// sample-type table, path texts, and outputs written beside their final
// path.

#include <StoreCore/Enumerations.h>

#include <gdal.h>

#include <string>

namespace Vel {
namespace StoreCore {
namespace RasterSupport {

// While alive, GDAL's messages on this thread go here instead of the
// console; the last failure is kept for LastError.
class GdalErrors {
public:
    GdalErrors();
    ~GdalErrors();
    GdalErrors(const GdalErrors&) = delete;
    GdalErrors& operator=(const GdalErrors&) = delete;

    bool failed() const { return m_failed; }
    // GDAL's last failure message, or fallback when GDAL gave none. GDAL
    // starts many messages with the file's path; subject, when given, is
    // the path the caller names anyway and is not repeated.
    std::string reason(const std::string& fallback, const std::string& subject = std::string()) const;

private:
    static void CPL_STDCALL handle(CPLErr level, CPLErrorNum number, const char* message);

    bool m_failed;
    std::string m_message;
};

// The GDAL type of a DataType; GDT_Unknown outside the table.
GDALDataType gdalType(DataType type);
// The DataType of a GDAL band type; DataType_UserType for every other one.
DataType dataType(GDALDataType type);

// The extension with its leading ".", or "" when the last name has none;
// both "\" and "/" end a folder.
std::string pathExtension(const std::string& path);
// The path with every "\" turned into "/".
std::string platformPath(const char* path);
// Whether the path starts with a drive letter and a colon ("Z:\", "Z:/").
bool hasDriveLetter(const std::string& path);

// A file written under a private name in a private folder beside its final
// path and moved over that path by commit; what was not committed is removed
// with the folder.
class StagedOutput {
public:
    explicit StagedOutput(const std::string& path);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // False when the private folder could not be made (reason in LastError).
    bool ready() const { return !m_folder.empty(); }
    const std::string& path() const { return m_staged; }
    // Moves the written file over the final path; false with the reason in
    // LastError.
    bool commit();

private:
    std::string m_final;
    std::string m_folder;
    std::string m_staged;
};

} // namespace RasterSupport
} // namespace StoreCore
} // namespace Vel
