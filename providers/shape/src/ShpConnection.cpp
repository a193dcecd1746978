#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include "ProviderText.h"
#include "ShapeFileBounds.h"
#include "ShapeFileHooks.h"
#include "ShapeFileSet.h"

#include <StoreCore/LastError.h>

#include <shapefil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace Vel {
namespace StoreCore {

namespace {

// The first word of every shapefile's main file (big-endian 9994) and the
// length of its header.
constexpr unsigned char kShapeFileCode[4] = {0x00, 0x00, 0x27, 0x0A};
constexpr off_t kShapeHeaderBytes = 100;

bool isFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Why the set at path did not open, said of the file the user named.
// shapelib's own reason, left as the last error, serves when the files look
// right but still cannot be read.
std::string openFailureReason(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "no such file";
    if (!S_ISREG(info.st_mode))
        return "not a file";
    unsigned char code[4] = {0, 0, 0, 0};
    bool headed = false;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        headed = std::fread(code, 1, sizeof code, file) == sizeof code;
        std::fclose(file);
    }
    if (!headed || info.st_size < kShapeHeaderBytes || std::memcmp(code, kShapeFileCode, sizeof code) != 0)
        return "not a shapefile (the file does not begin with a shapefile header)";
    if (!isFile(changePathExtension(path, ".shx")) && !isFile(changePathExtension(path, ".SHX")))
        return "its index file (.shx) is missing";
    const std::string reason = LastError::text();
    return reason.empty() ? "the file cannot be read" : reason;
}

SHPHandle asShp(void* handle)
{
    return static_cast<SHPHandle>(handle);
}

DBFHandle asDbf(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

}  // namespace

ShpConnection::ShpConnection()
    : m_datastoreType(DatastoreType_Unknown),
      m_encoding(Encoding_ASCII),
      m_state(ConnectionState_Closed),
      m_accessUpdate(false),
      m_openForUpdate(false),
      m_shp(nullptr),
      m_dbf(nullptr)
{
}

ShpConnection::ShpConnection(const ShpConnection& other)
    : Connection(other),
      m_datastoreType(other.m_datastoreType),
      m_connectionString(other.m_connectionString),
      m_encoding(other.m_encoding),
      m_state(ConnectionState_Closed),
      m_accessUpdate(other.m_accessUpdate),
      m_openForUpdate(false),
      m_shp(nullptr),
      m_dbf(nullptr)
{
}

ShpConnection& ShpConnection::operator=(const ShpConnection& other)
{
    if (this != &other) {
        Close();
        Connection::operator=(other);
        m_datastoreType = other.m_datastoreType;
        m_connectionString = other.m_connectionString;
        m_encoding = other.m_encoding;
        m_accessUpdate = other.m_accessUpdate;
    }
    return *this;
}

ShpConnection::~ShpConnection()
{
    Close();
}

void ShpConnection::Dispose()
{
    delete this;
}

Connection* ShpConnection::Clone() const
{
    ShpConnection* copy = new ShpConnection();
    copy->SetConnectionString(m_connectionString.c_str());
    copy->SetEncoding(m_encoding);
    copy->SetAccessUpdate(m_accessUpdate);
    return copy;
}

const char* ShpConnection::GetConnectionString() const
{
    return m_connectionString.c_str();
}

void ShpConnection::SetConnectionString(const char* connectionString)
{
    m_connectionString = connectionString ? connectionString : "";
}

DatastoreType ShpConnection::GetDatastoreType() const
{
    return m_datastoreType;
}

void ShpConnection::SetDatastoreType(DatastoreType type)
{
    m_datastoreType = type;
}

FeatureClassSchema* ShpConnection::GetFeatureClassSchema() const
{
    return nullptr;
}

Encoding ShpConnection::GetEncoding() const
{
    return m_encoding;
}

void ShpConnection::SetEncoding(Encoding encoding)
{
    m_encoding = encoding;
}

bool ShpConnection::GetAccessUpdate() const
{
    return m_accessUpdate;
}

void ShpConnection::SetAccessUpdate(bool update)
{
    m_accessUpdate = update;
}

ConnectionState ShpConnection::GetConnectionState() const
{
    return m_state;
}

ConnectionState ShpConnection::Open()
{
    if (m_state == ConnectionState_Open)
        Close();
    if (m_connectionString.empty()) {
        m_state = ConnectionState_Closed;
        return m_state;
    }
    // shapelib takes everything up to the last "." as the name of the set:
    // it is given the ".shp" itself, so that a set named with a dot keeps
    // its whole name.
    const std::string path = shapeFilePath(platformPath(m_connectionString.c_str()));
    const char* access = m_accessUpdate ? "rb+" : "rb";
    // Headers that claim more than their files hold are refused before
    // shapelib allocates or reads anything for the claimed counts.
    if (!ShapeFileBounds::checkHeaders(path)) {
        LastError::addContext("shapefile " + path + ": cannot be opened");
        m_state = ConnectionState_Busy;
        return m_state;
    }
    // shapelib complains of a missing part (a set without .dbf opens); an
    // open that succeeds leaves the last error as it found it.
    const std::string heldError = LastError::text();
    m_shp = SHPOpenLL(path.c_str(), access, ShapeFileHooks::hooks());
    // Records are read into arrays the handle keeps for the next record
    // rather than into new ones each time: every reader of the provider
    // lets go of a record before it reads the next one.
    if (m_shp)
        SHPSetFastModeReadObject(asShp(m_shp), 1);
    // A set without a ".shp" opens as a table alone; a ".shp" that is there
    // but does not open (its ".shx" missing, a folder in its place) fails the
    // open rather than leave a layer without its shapes.
    const std::string upperPath = changePathExtension(path, ".SHP");
    if (!m_shp && (pathExists(path) || pathExists(upperPath))) {
        m_state = ConnectionState_Busy;
        LastError::set("shapefile " + path,
                       "cannot be opened: " + openFailureReason(pathExists(path) ? path : upperPath));
        return m_state;
    }
    m_dbf = DBFOpenLL(changePathExtension(path, ".dbf").c_str(), access, ShapeFileHooks::hooks());
    if (m_shp || m_dbf) {
        m_openForUpdate = m_accessUpdate;
        m_state = ConnectionState_Open;
        m_datastoreType = DatastoreType_SHP;
        LastError::set(heldError);
    } else {
        m_state = ConnectionState_Busy;
        LastError::set("shapefile " + path, "cannot be opened: " + openFailureReason(path));
    }
    return m_state;
}

void ShpConnection::Close()
{
    if (m_dbf)
        DBFClose(asDbf(m_dbf));
    if (m_shp)
        SHPClose(asShp(m_shp));
    m_dbf = nullptr;
    m_shp = nullptr;
    m_openForUpdate = false;
    m_state = ConnectionState_Closed;
}

void ShpConnection::Flush() {}

bool ShpConnection::IsDB()
{
    return false;
}

bool ShpConnection::CreateDataStore(const char* connectionString, const char*, FeatureSchema* schema,
                                    const char* spatialRef, SpatialReferenceType spatialRefType)
{
    return ShpDataStore::CreateLayer(connectionString, schema, spatialRef, spatialRefType);
}

SpatialDataStore* ShpConnection::CreateDataStore()
{
    return new ShpDataStore();
}

GeneralDataStore* ShpConnection::CreateGeneralDataStore()
{
    return nullptr;
}

bool ShpConnection::CopyDataStore(const char* from, const char* to)
{
    return runSetOperation(SetOperation::Copy, from, to);
}

bool ShpConnection::DeleteDataStore(const char* name)
{
    return runSetOperation(SetOperation::Delete, name, name);
}

bool ShpConnection::RenameDataStore(const char* from, const char* to)
{
    return runSetOperation(SetOperation::Rename, from, to);
}

bool ShpConnection::runSetOperation(SetOperation operation, const char* from, const char* to)
{
    // Layer names are joined to this connection's folder: a name that
    // would reach another folder is refused.
    if (!ShapeFileSet::isPlainLayerName(from) || !ShapeFileSet::isPlainLayerName(to))
        return false;
    const std::string ownPath = shapeFilePath(platformPath(m_connectionString.c_str()));
    const std::string folder = pathFolder(ownPath);
    if (folder.empty())
        return false;
    const std::string fromStem = folder + "/" + from;
    const std::string toStem = folder + "/" + to;
    // The connection lets go of its own files before they are replaced,
    // removed or moved.
    const std::string& touched = operation == SetOperation::Copy ? toStem : fromStem;
    if (touched + ".shp" == ownPath)
        Close();
    switch (operation) {
    case SetOperation::Copy:
        return ShapeFileSet::copySet(fromStem, toStem);
    case SetOperation::Delete:
        return ShapeFileSet::deleteSet(fromStem);
    case SetOperation::Rename:
        return ShapeFileSet::renameSet(fromStem, toStem);
    }
    return false;
}

void* ShpConnection::GetSHPInfo() const
{
    return m_shp;
}

void* ShpConnection::GetDBFInfo() const
{
    return m_dbf;
}

bool ShpConnection::IsOpenForUpdate() const
{
    return m_openForUpdate;
}

}  // namespace StoreCore
}  // namespace Vel
