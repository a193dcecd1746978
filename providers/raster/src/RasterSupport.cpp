/*
 * Collects GDAL failures in an object, translates sample types and path texts, and stages output
 * files. A caller keeps a GdalErrors alive around its GDAL calls and afterwards asks failed and
 * reason what went wrong. It writes its output to the path a StagedOutput hands out, closes that
 * file and then calls commit, which renames it onto the final path; without commit the destructor
 * throws the work away. Failures to make the private folder or to rename are recorded in
 * LastError.
 */
#include "RasterSupport.h"

#include <StoreCore/LastError.h>

#include <cpl_error.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Vel {
namespace StoreCore {
namespace RasterSupport {

GdalErrors::GdalErrors() : m_failed(false)
{
    // GDAL keeps a stack of handlers per thread. Passing this as user data lets the static handle
    // find its object; the destructor pops the top entry, so objects must end on the same thread
    // and in reverse order of their creation.
    CPLPushErrorHandlerEx(&GdalErrors::handle, this);
}

GdalErrors::~GdalErrors()
{
    CPLPopErrorHandler();
}

void CPL_STDCALL GdalErrors::handle(CPLErr level, CPLErrorNum, const char* message)
{
    // Warnings and debug lines are dropped; failures are kept for the caller.
    if (level != CE_Failure && level != CE_Fatal)
        return;
    auto* self = static_cast<GdalErrors*>(CPLGetErrorHandlerUserData());
    if (self == nullptr)
        return;
    // The flag stays set for the object's life, while the text is replaced by each later failure.
    self->m_failed = true;
    self->m_message = message ? message : "";
}

std::string GdalErrors::reason(const std::string& fallback, const std::string& subject) const
{
    if (m_message.empty())
        return fallback;
    // With subject "a.tif", "a.tif: not recognized" becomes "not recognized". A message that is
    // nothing but the prefix is returned whole, so the reason never ends up empty here.
    const std::string prefix = subject + ": ";
    if (!subject.empty() && m_message.size() > prefix.size() && m_message.compare(0, prefix.size(), prefix) == 0)
        return m_message.substr(prefix.size());
    return m_message;
}

GDALDataType gdalType(DataType type)
{
    switch (type) {
    case DataType_Byte:
        return GDT_Byte;
    case DataType_Double:
        return GDT_Float64;
    case DataType_Int16:
        return GDT_Int16;
    case DataType_Int32:
        return GDT_Int32;
    case DataType_UInt16:
        return GDT_UInt16;
    case DataType_UInt32:
        return GDT_UInt32;
    case DataType_Single:
        return GDT_Float32;
    default:
        return GDT_Unknown;
    }
}

DataType dataType(GDALDataType type)
{
    switch (type) {
    case GDT_Byte:
        return DataType_Byte;
    case GDT_UInt16:
        return DataType_UInt16;
    case GDT_Int16:
        return DataType_Int16;
    case GDT_UInt32:
        return DataType_UInt32;
    case GDT_Int32:
        return DataType_Int32;
    case GDT_Float32:
        return DataType_Single;
    case GDT_Float64:
        return DataType_Double;
    default:
        return DataType_UserType;
    }
}

std::string pathExtension(const std::string& path)
{
    const std::string::size_type dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    // In "data.v2/dem" the last dot stands before the last separator, so it belongs to the folder
    // and the result is empty. The case of the extension is kept.
    const std::string::size_type separator = path.find_last_of("\\/");
    if (separator != std::string::npos && separator > dot)
        return std::string();
    return path.substr(dot);
}

std::string platformPath(const char* path)
{
    std::string result = path ? path : "";
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

bool hasDriveLetter(const std::string& path)
{
    // "C:" and "C:/x" match, "C:x" and "SDE:x" do not. The cast is needed because isalpha is
    // undefined for negative char values.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'
        && (path.size() == 2 || path[2] == '\\' || path[2] == '/');
}

StagedOutput::StagedOutput(const std::string& path) : m_final(path)
{
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // The folder sits beside the target so that commit renames within one directory tree. For
    // "out/a.tif" the pattern is "out/.a.tif.XXXXXX"; mkdtemp overwrites the six X in place, hence
    // the writable string.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    if (::mkdtemp(&pattern[0]) == nullptr) {
        LastError::set(path, std::string("cannot make a private folder beside it: ") + std::strerror(errno));
        return;
    }
    m_folder = pattern;
    // The staged file keeps the final name, extension included. m_folder and m_staged stay empty
    // when mkdtemp failed, which is what ready tests.
    m_staged = (std::filesystem::path(m_folder) / target.filename()).string();
}

StagedOutput::~StagedOutput()
{
    if (!m_folder.empty()) {
        // The overload with an error code is used because a destructor must not throw. After a
        // commit this removes the folder the file was moved out of.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

bool StagedOutput::commit()
{
    std::error_code error;
    // A rename replaces an existing file at the final path. The caller must have closed the
    // dataset first, or data still buffered by GDAL would be missing from it.
    std::filesystem::rename(m_staged, m_final, error);
    if (error)
        return LastError::fail(m_final, "cannot move the written file into place: " + error.message());
    return true;
}

} // namespace RasterSupport
} // namespace StoreCore
} // namespace Vel
