/*
 * Opens, creates and closes GDAL raster datasets behind the general Connection interface. A
 * GDALConnection owns at most one dataset handle: Open or setDataset puts it in, closeDataset lets
 * it go, and the stores made here reach it through getDataset. Open judges the kind of source from
 * the connection text, while the static factories hand a newly created or warped dataset to a new
 * connection. Drivers are registered through a process-wide flag, which the constructor sees to
 * before a dataset can be opened. A failed open, create or warp leaves its reason in LastError.
 */
#include <RasterStore/GDALConnection.h>
#include <RasterStore/GDALDataCommandStore.h>

#include "RasterSupport.h"

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/ImageSchema.h>
#include <StoreCore/LastError.h>

#include <gdal.h>
#include <gdalwarper.h>

#include <algorithm>
#include <cctype>

namespace Vel {
namespace StoreCore {

using RasterSupport::GdalErrors;

namespace {

// Whether GDAL's drivers have been registered in this process.
bool gDriversRegistered = false;

// The marks are in lower case because they are compared with a lowered copy of the connection
// text.
const char* const kSdeMark = "sde:";
const char* const kGeoRasterMark = "georaster::";
const char* const kGeorMark = "geor::";

// Looks for the marks anywhere in the text, not just at its start, and takes the first kind that
// matches. "GEOR::user" lowers to "geor::user" and gives OCI; "C:\data\a.tif" holds no mark and
// counts as a file.
DatastoreType typeOfConnectionString(const std::string& text)
{
    std::string lower = text;
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes of UTF-8 text can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(kSdeMark) != std::string::npos)
        return DatastoreType_SDE_GDAL;
    // Both marks are needed: "georaster::" does not contain "geor::", so neither test covers the
    // other.
    if (lower.find(kGeoRasterMark) != std::string::npos || lower.find(kGeorMark) != std::string::npos)
        return DatastoreType_OCI_GDAL;
    return DatastoreType_File_GDAL;
}

// A file path as this platform opens it: "\" becomes "/". Connection texts of
// other kinds (SDE, GeoRaster) are passed on as they are.
std::string openableText(const std::string& text, DatastoreType type)
{
    return type == DatastoreType_File_GDAL ? RasterSupport::platformPath(text.c_str()) : text;
}

} // namespace

// Starts closed and without a dataset, but with GDAL's drivers registered, so Open can follow at
// once.
GDALConnection::GDALConnection()
    : m_datastoreType(DatastoreType_Unknown),
      m_encoding(Encoding_UTF8),
      m_state(ConnectionState_Closed),
      m_accessUpdate(false),
      m_dataset(nullptr)
{
    initialGDAL();
}

GDALConnection::~GDALConnection()
{
    closeDataset();
    m_state = ConnectionState_Closed;
}

void GDALConnection::Dispose()
{
    delete this;
}

// Copies the settings, not the dataset: the clone starts closed and has to be opened by itself.
// The datastore type is not copied either, since Open works it out again from the text.
Connection* GDALConnection::Clone() const
{
    auto* clone = new GDALConnection();
    clone->SetConnectionString(m_connectionString.c_str());
    clone->SetEncoding(m_encoding);
    clone->SetAccessUpdate(m_accessUpdate);
    return clone;
}

const char* GDALConnection::GetConnectionString() const
{
    return m_connectionString.c_str();
}

// Takes effect at the next Open; a dataset that is already open stays as it is. Null is stored as
// an empty text, which Open answers with the Closed state.
void GDALConnection::SetConnectionString(const char* connectionString)
{
    m_connectionString = connectionString ? connectionString : "";
}

DatastoreType GDALConnection::GetDatastoreType() const
{
    return m_datastoreType;
}

void GDALConnection::SetDatastoreType(DatastoreType type)
{
    m_datastoreType = type;
}

FeatureClassSchema* GDALConnection::GetFeatureClassSchema() const
{
    return nullptr;
}

Encoding GDALConnection::GetEncoding() const
{
    return m_encoding;
}

void GDALConnection::SetEncoding(Encoding encoding)
{
    m_encoding = encoding;
}

bool GDALConnection::GetAccessUpdate() const
{
    return m_accessUpdate;
}

// Read by Open when it picks the access mode, so it must be set before opening; changing it later
// does not alter the dataset in hand.
void GDALConnection::SetAccessUpdate(bool update)
{
    m_accessUpdate = update;
}

ConnectionState GDALConnection::GetConnectionState() const
{
    return m_state;
}

// Lets go of the current dataset first, so a failed reopen leaves the connection with none. An
// empty text ends in Closed and a path or open failure in Busy. The datastore type is replaced on
// success, and otherwise keeps its earlier value.
ConnectionState GDALConnection::Open()
{
    closeDataset();
    if (m_connectionString.empty()) {
        m_state = ConnectionState_Closed;
        return m_state;
    }
    const DatastoreType type = typeOfConnectionString(m_connectionString);
    const std::string text = openableText(m_connectionString, type);
    // Tested for plain files alone, because the other kinds of text use a colon as part of their
    // own syntax.
    if (type == DatastoreType_File_GDAL && RasterSupport::hasDriveLetter(text)) {
        LastError::set("raster " + m_connectionString, "a path with a drive letter names nothing on this system");
        m_state = ConnectionState_Busy;
        return m_state;
    }
    // Set up before the GDAL call, since reason() is asked afterwards for what went wrong in it.
    GdalErrors errors;
    // A shared open may return a handle that is already in use for the same name and access;
    // GDALClose then drops one reference, so each successful open needs its own close.
    GDALDatasetH dataset = GDALOpenShared(text.c_str(), m_accessUpdate ? GA_Update : GA_ReadOnly);
    if (dataset == nullptr) {
        LastError::set("raster " + m_connectionString, errors.reason("cannot be opened", text));
        m_state = ConnectionState_Busy;
        return m_state;
    }
    m_dataset = dataset;
    m_state = ConnectionState_Open;
    m_datastoreType = type;
    return m_state;
}

void GDALConnection::Close()
{
    closeDataset();
    m_state = ConnectionState_Closed;
}

void GDALConnection::Flush() {}

bool GDALConnection::IsDB()
{
    return false;
}

// Creates an empty raster with the size, band count and sample type of the image schema, then
// closes it again. The caller gets a yes or no, not a connection, and opens the raster separately.
bool GDALConnection::CreateDataStore(const char* connectionString, const char*, FeatureSchema* schema,
    const char*, SpatialReferenceType)
{
    if (connectionString == nullptr || *connectionString == '\0')
        return LastError::fail("raster", "no path to create it at");
    const std::string path = RasterSupport::platformPath(connectionString);
    if (schema == nullptr || schema->GetImageSchema() == nullptr)
        return LastError::fail("raster " + path, "the schema describes no raster (no image schema)");
    if (RasterSupport::hasDriveLetter(path))
        return LastError::fail("raster " + path, "a path with a drive letter names nothing on this system");
    const ImageSchema* image = schema->GetImageSchema();
    // "out.tif" is made as GeoTIFF; any other extension gives an Imagine file.
    const char* driver = RasterSupport::pathExtension(path) == ".tif" ? "GTiff" : "HFA";
    RasterSupport::StagedOutput output(path);
    if (!output.ready())
        return false;
    GDALConnection* created = CreateConnection(driver, output.path().c_str(), image->GetXSize(),
        image->GetYSize(), image->GetBandCount(), image->GetDatatype());
    if (created == nullptr)
        return false;
    // CreateConnection can return a connection that holds no dataset, so a non-null pointer alone
    // does not prove success.
    const bool made = created->getDataset() != nullptr;
    // Disposing closes the dataset, which makes GDAL write out what it still holds. This has to
    // come before commit(), or an unfinished file would be committed.
    created->Dispose();
    return made && output.commit();
}

SpatialDataStore* GDALConnection::CreateDataStore()
{
    return CreateDataCommandStore();
}

// Rasters hold no attribute tables and are not copied, deleted or renamed
// through a connection: the answer is no, with the reason for the caller.
GeneralDataStore* GDALConnection::CreateGeneralDataStore()
{
    LastError::set("raster " + m_connectionString, "a raster holds no attribute table");
    return nullptr;
}

bool GDALConnection::CopyDataStore(const char*, const char*)
{
    return LastError::fail("raster " + m_connectionString, "rasters are not copied through their connection");
}

bool GDALConnection::DeleteDataStore(const char*)
{
    return LastError::fail("raster " + m_connectionString, "rasters are not deleted through their connection");
}

bool GDALConnection::RenameDataStore(const char*, const char*)
{
    return LastError::fail("raster " + m_connectionString, "rasters are not renamed through their connection");
}

// Binds the store by setting its pointer directly, so this works on a closed connection too and
// reads no projection, unlike SetConnectionRef. The store does not own the connection and must not
// be used after it is gone.
GDALDataCommandStore* GDALConnection::CreateDataCommandStore()
{
    auto* store = new GDALDataCommandStore();
    store->m_connection = this;
    return store;
}

void GDALConnection::DestroyDataCommandStore(GDALDataCommandStore* store)
{
    delete store;
}

GDALConnection* GDALConnection::CreateConnection()
{
    return new GDALConnection();
}

// Fails in two ways: an unknown driver gives null, while an unusable sample type or a failed
// GDALCreate gives a connection without a dataset. Callers have to check both the pointer and
// getDataset().
GDALConnection* GDALConnection::CreateConnection(
    const char* driverName, const char* path, int xSize, int ySize, int bandCount, DataType type)
{
    initialGDAL();
    GDALDriverH driver = driverName ? GDALGetDriverByName(driverName) : nullptr;
    if (driver == nullptr) {
        LastError::set("raster driver " + std::string(driverName ? driverName : ""), "GDAL has no such driver");
        return nullptr;
    }
    const std::string target = RasterSupport::platformPath(path);
    GDALDatasetH dataset = nullptr;
    const GDALDataType sampleType = RasterSupport::gdalType(type);
    if (sampleType == GDT_Unknown) {
        // Some drivers (MEM) would make bands of no type at all.
        LastError::set("raster " + target, "the sample type is not a raster type");
    } else {
        GdalErrors errors;
        dataset = GDALCreate(driver, target.c_str(), xSize, ySize, bandCount, sampleType, nullptr);
        if (dataset == nullptr)
            LastError::set("raster " + target, errors.reason("cannot be created"));
    }
    auto* connection = new GDALConnection();
    connection->setDataset(dataset);
    connection->SetConnectionString(path);
    return connection;
}

// Wraps the source in a virtual dataset that is warped as it is read, with bilinear resampling and
// a zero error threshold. Null arguments or a source without a dataset give null; a failed warp
// gives a connection without a dataset. The result has no connection text, so calling Open on it
// would drop the warped dataset.
GDALConnection* GDALConnection::CreateConnectionWarpedVRT(
    GDALConnection* source, const char* sourceWkt, const char* targetWkt)
{
    if (source == nullptr || sourceWkt == nullptr || targetWkt == nullptr || source->getDataset() == nullptr)
        return nullptr;
    GDALDatasetH warped = nullptr;
    {
        GdalErrors errors;
        warped = GDALAutoCreateWarpedVRT(source->getDataset(), sourceWkt, targetWkt, GRA_Bilinear, 0.0, nullptr);
        if (warped == nullptr)
            LastError::set("raster " + source->m_connectionString, errors.reason("cannot be warped"));
    }
    auto* connection = new GDALConnection();
    connection->setDataset(warped);
    return connection;
}

void GDALConnection::initialGDAL()
{
    if (gDriversRegistered)
        return;
    GDALAllRegister();
    gDriversRegistered = true;
}

// Clears the flag as well, so that the next initialGDAL registers the drivers again. Datasets
// should be closed before this call, because they depend on their drivers.
void GDALConnection::destroyGDAL()
{
    if (!gDriversRegistered)
        return;
    GDALDestroyDriverManager();
    gDriversRegistered = false;
}

void* GDALConnection::getDataset() const
{
    return m_dataset;
}

// Takes over the handle, which closeDataset will later close. Passing the handle already held must
// not close it, hence the comparison. The connection state is left untouched.
void GDALConnection::setDataset(void* dataset)
{
    if (dataset != m_dataset)
        closeDataset();
    m_dataset = dataset;
}

void GDALConnection::closeDataset()
{
    if (m_dataset == nullptr)
        return;
    GdalErrors errors;
    GDALClose(m_dataset);
    // Cleared so that a second call, such as the destructor's after Close, finds nothing to close.
    m_dataset = nullptr;
}

} // namespace StoreCore
} // namespace Vel
