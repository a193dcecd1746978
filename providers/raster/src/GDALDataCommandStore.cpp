/*
 * Reads, writes and describes rasters through GDAL, for the dataset held by a bound
 * GDALConnection. The instance methods ask that connection for its handle on each call and fall
 * back to a neutral answer when there is none, so a store can exist before its connection is
 * opened. Beside them, createImage turns an array of colours into a new file, and the two
 * fillBolckRaster overloads copy a window of one raster into another, band by band. The copies
 * share their argument check and the computation of the target's geotransform.
 */
#include <RasterStore/GDALBand.h>
#include <RasterStore/GDALConnection.h>
#include <RasterStore/GDALDataCommandStore.h>

#include "RasterSupport.h"

#include <StoreCore/LastError.h>
#include <StoreCore/RasterBand.h>

#include <gdal.h>
#include <gdal_priv.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Vel {
namespace StoreCore {

using RasterSupport::GdalErrors;

namespace {

const char* const kGeoTiffDriver = "GTiff";
const char* const kImagineDriver = "HFA";
const char* const kGeoTiffExtension = ".tif";

// The index-th sample of an array of samples of type T.
template <class T>
void putSample(unsigned char* samples, size_t index, T value)
{
    // Copied as bytes because the buffer is a plain byte array, which need not be aligned for T.
    std::memcpy(samples + index * sizeof(T), &value, sizeof(T));
}

// A sample of the given type from a colour value or nodata value. Integer
// samples take the value truncated toward zero and kept in the sample's
// width (through 64 bits, so that UInt32 values above the Int32 range stay
// whole); values outside that range are clamped first.
void storeSample(unsigned char* samples, size_t index, GDALDataType type, double value)
{
    // Stays 0 for NaN and the infinities, which have no integer form; converting them directly
    // would be undefined.
    int64_t whole = 0;
    if (std::isfinite(value)) {
        // The limit lies just below 2^63, about 9.22e18, so the cast that follows cannot overflow.
        // For example, -1.7 becomes -1, and 4294967295.0 passes through whole for a UInt32 sample.
        const double clamped = std::fmax(std::fmin(value, 9.2e18), -9.2e18);
        whole = static_cast<int64_t>(clamped);
    }
    switch (type) {
    case GDT_Byte:
        putSample(samples, index, static_cast<uint8_t>(whole));
        break;
    case GDT_Int16:
        putSample(samples, index, static_cast<int16_t>(whole));
        break;
    case GDT_UInt16:
        putSample(samples, index, static_cast<uint16_t>(whole));
        break;
    case GDT_Int32:
        putSample(samples, index, static_cast<int32_t>(whole));
        break;
    case GDT_UInt32:
        putSample(samples, index, static_cast<uint32_t>(whole));
        break;
    // Floating-point samples take the value itself, so fractions, NaN and infinities survive here.
    case GDT_Float32:
        putSample(samples, index, static_cast<float>(value));
        break;
    case GDT_Float64:
        putSample(samples, index, value);
        break;
    // Other types leave the sample as it was; createImage starts from a buffer of zeros.
    default:
        break;
    }
}

// Picks the colour channel for a band number counted from 1. Bands from 3 on take blue, and a
// one-band image holds red alone. Alpha is not a band; createImage uses it to choose nodata.
unsigned char channelOf(const GraphicsKit::Color& color, int band)
{
    if (band == 1)
        return color.red();
    if (band == 2)
        return color.green();
    return color.blue();
}

// The target geotransform of a window copied at a buffer size.
void windowTransform(const double* source, int xOff, int yOff, int xSize, int ySize, int bufXSize,
    int bufYSize, double* target)
{
    // The origin moves by whole source pixels and the pixel size grows by window over buffer. With
    // source {100, 2, 0, 500, 0, -2}, offset 10,5 and a 40x40 window read into 20x20, the target
    // is {120, 4, 0, 490, 0, -4}.
    target[0] = source[0] + xOff * source[1];
    target[1] = xSize * source[1] / bufXSize;
    target[2] = source[2];
    target[3] = source[3] + yOff * source[5];
    target[4] = source[4];
    target[5] = ySize * source[5] / bufYSize;
}

// Holds the checks common to both copies. The source comes as void pointer because one copy passes
// a dataset handle and the other a store, and it is just compared with null. Window offsets and
// sizes are not checked here but left to the read itself.
bool checkFillArguments(const void* source, GDALConnection* target, GDALDatasetH targetDataset,
    GDALDataType type, int bufXSize, int bufYSize)
{
    if (source == nullptr)
        return LastError::fail("raster window copy", "no source");
    if (target == nullptr || targetDataset == nullptr)
        return LastError::fail("raster window copy", "no target dataset");
    // An unknown type has no sample size, so the copy buffer could not be sized from it.
    if (type == GDT_Unknown)
        return LastError::fail("raster window copy", "the sample type is not a raster type");
    // Besides sizing the buffer, these numbers are divisors in windowTransform, so zero must not
    // get through.
    if (bufXSize < 1 || bufYSize < 1)
        return LastError::fail("raster window copy", "the buffer size is empty");
    return true;
}

std::string bandSubject(int band)
{
    return "raster window copy, band " + std::to_string(band);
}

// Lets a unique_ptr release a band through Dispose, the interface's own way, instead of delete.
// The unique_ptr does not call it for null.
struct BandDisposer {
    void operator()(RasterBand* band) const { band->Dispose(); }
};

} // namespace

GDALDataCommandStore::GDALDataCommandStore()
    : m_connection(nullptr), m_spatialRefType(SpatialReferenceType_Wkt)
{
}

GDALDataCommandStore::~GDALDataCommandStore() = default;

Connection* GDALDataCommandStore::GetConnection() const
{
    return m_connection;
}

// Null or a connection of another kind leaves the earlier binding in place. A raster connection is
// bound even if it holds no dataset: the call then returns false, but the store starts working
// once that connection is opened.
bool GDALDataCommandStore::SetConnectionRef(Connection* connection)
{
    if (connection == nullptr)
        return LastError::fail("raster store", "no connection to bind");
    auto* raster = dynamic_cast<GDALConnection*>(connection);
    if (raster == nullptr)
        return LastError::fail("raster store", "the connection is not a raster connection");
    m_connection = raster;
    GDALDatasetH handle = dataset();
    if (handle == nullptr) {
        m_spatialRef.clear();
        return LastError::fail(
            "raster " + std::string(raster->GetConnectionString()), "the connection holds no open dataset");
    }
    const char* projection = GDALGetProjectionRef(handle);
    // Copied because GDAL owns the returned text. The copy dates from the moment of binding, so a
    // later SetProjection does not show in GetSpatialRef.
    m_spatialRef = projection ? projection : "";
    return true;
}

DataStoreClassType GDALDataCommandStore::GetDataStoreClassType() const
{
    return ImageDataCommandStore::GetDataStoreClassType();
}

void GDALDataCommandStore::ResetReading() {}

void GDALDataCommandStore::Dispose()
{
    delete this;
}

const char* GDALDataCommandStore::GetSpatialRef() const
{
    return m_spatialRef.c_str();
}

void GDALDataCommandStore::SetSpatialRef(const char* spatialRef)
{
    m_spatialRef = spatialRef ? spatialRef : "";
}

SpatialReferenceType GDALDataCommandStore::GetRefFrameType() const
{
    return m_spatialRefType;
}

void GDALDataCommandStore::SetRefFrameType(SpatialReferenceType type)
{
    m_spatialRefType = type;
}

// Computes the bounds from the size and geotransform, taking the origin as the top left corner.
// With {100, 2, 0, 500, 0, -2} and 10 by 20 pixels the result is 100, 460, 120, 500. Without a
// geotransform the extent is in pixels, from 0,0 to width,height.
Geometries::Envelope GDALDataCommandStore::GetExtent(bool)
{
    Geometries::Envelope extent;
    GDALDatasetH handle = dataset();
    if (handle == nullptr)
        return extent;
    const int width = GDALGetRasterXSize(handle);
    const int height = GDALGetRasterYSize(handle);
    double g[6] = {0, 1, 0, 0, 0, 1};
    GdalErrors errors;
    if (GDALGetGeoTransform(handle, g) == CE_None) {
        // A pixel size of zero would collapse the extent to a line, so one unit stands in for it.
        // The height is made negative whatever its sign in the file, which keeps the lower edge
        // below the upper one.
        const double pixelWidth = g[1] == 0.0 ? 1.0 : g[1];
        const double pixelHeight = g[5] == 0.0 ? -1.0 : -std::fabs(g[5]);
        return Geometries::Envelope(g[0], g[3] + height * pixelHeight, g[0] + width * pixelWidth, g[3]);
    }
    return Geometries::Envelope(0.0, 0.0, width, height);
}

void GDALDataCommandStore::SetExtent(const Geometries::Envelope&) {}

void GDALDataCommandStore::SetSpatialFilter(Geometries::Geometry*, SpatialOperations, bool) {}

void GDALDataCommandStore::SetSpatialFilterRect(double, double, double, double, SpatialOperations) {}

// The layer name is stored first and stays set even if the binding fails.
bool GDALDataCommandStore::SetConnectionLyrRef(Connection* connection, const char* layerName)
{
    SetLayerName(layerName);
    return SetConnectionRef(connection);
}

const char* GDALDataCommandStore::GetLayerName() const
{
    return m_layerName.c_str();
}

void GDALDataCommandStore::SetLayerName(const char* layerName)
{
    m_layerName = layerName ? layerName : "";
}

int GDALDataCommandStore::GetRasterXSize()
{
    GDALDatasetH handle = dataset();
    return handle ? GDALGetRasterXSize(handle) : 0;
}

int GDALDataCommandStore::GetRasterYSize()
{
    GDALDatasetH handle = dataset();
    return handle ? GDALGetRasterYSize(handle) : 0;
}

int GDALDataCommandStore::GetRasterCount()
{
    GDALDatasetH handle = dataset();
    return handle ? GDALGetRasterCount(handle) : 0;
}

// Bands count from 1, and a number outside the raster gives null. The caller has to dispose the
// returned object; it refers to this store and to a band handle that belongs to the dataset, so it
// must not be used after either is gone.
RasterBand* GDALDataCommandStore::GetRasterBand(int band)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr || band < 1 || band > GDALGetRasterCount(handle))
        return nullptr;
    return new GDALBand(this, GDALGetRasterBand(handle, band));
}

// Asks the dataset each time, unlike GetSpatialRef, which returns the store's own copy. The text
// belongs to GDAL and must not be freed by the caller.
const char* GDALDataCommandStore::GetProjectionRef()
{
    GDALDatasetH handle = dataset();
    return handle ? GDALGetProjectionRef(handle) : nullptr;
}

void GDALDataCommandStore::SetProjection(const char* projection)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr || projection == nullptr)
        return;
    GdalErrors errors;
    GDALSetProjection(handle, projection);
}

bool GDALDataCommandStore::GetGeoTransform(double* transform)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr || transform == nullptr)
        return false;
    GdalErrors errors;
    return GDALGetGeoTransform(handle, transform) == CE_None;
}

void GDALDataCommandStore::SetGeoTransform(double* transform)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr || transform == nullptr)
        return;
    GdalErrors errors;
    GDALSetGeoTransform(handle, transform);
}

// Depends on the driver: MEM datasets can grow by a band, while many file formats refuse, and then
// the reason goes to LastError.
bool GDALDataCommandStore::AddBand(DataType type, char** options)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr)
        return false;
    GdalErrors errors;
    if (GDALAddBand(handle, RasterSupport::gdalType(type), options) == CE_None)
        return true;
    // m_connection cannot be null here, since dataset() gives a handle only through it. The other
    // error messages in this class rely on the same.
    return LastError::fail("raster " + std::string(m_connection->GetConnectionString()),
        errors.reason("a band cannot be added"));
}

bool GDALDataCommandStore::AdviseRead(int xOff, int yOff, int xSize, int ySize, int bufXSize, int bufYSize,
    DataType type, int bandCount, int* bands, char** options)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr)
        return false;
    GdalErrors errors;
    return GDALDatasetAdviseRead(handle, xOff, yOff, xSize, ySize, bufXSize, bufYSize,
               RasterSupport::gdalType(type), bandCount, bands, options)
        == CE_None;
}

// Moves a block between the raster and the caller's buffer, resampling when the window and buffer
// sizes differ. The buffer has to hold bufXSize by bufYSize samples of the given type for each
// band, laid out by the three spacings in bytes; a spacing of 0 means tightly packed.
bool GDALDataCommandStore::RasterIO(ReadWriteFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer,
    int bufXSize, int bufYSize, DataType type, int bandCount, int* bands, int pixelSpace, int lineSpace,
    int bandSpace)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr || buffer == nullptr)
        return false;
    GdalErrors errors;
    // A flag other than Write counts as a read.
    if (GDALDatasetRasterIO(handle, flag == ReadWriteFlag_Write ? GF_Write : GF_Read, xOff, yOff, xSize, ySize,
            buffer, bufXSize, bufYSize, RasterSupport::gdalType(type), bandCount, bands, pixelSpace, lineSpace,
            bandSpace)
        == CE_None)
        return true;
    return LastError::fail("raster " + std::string(m_connection->GetConnectionString()),
        errors.reason(flag == ReadWriteFlag_Write ? "the block cannot be written" : "the block cannot be read"));
}

bool GDALDataCommandStore::BuildOverviews(
    const char* resampling, int overviewCount, int* overviews, int bandCount, int* bands)
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr)
        return false;
    GdalErrors errors;
    if (GDALBuildOverviews(handle, resampling, overviewCount, overviews, bandCount, bands, nullptr, nullptr)
        == CE_None)
        return true;
    return LastError::fail("raster " + std::string(m_connection->GetConnectionString()),
        errors.reason("overviews cannot be built"));
}

Access GDALDataCommandStore::GetAccess()
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr)
        return Access_ReadOnly;
    return GDALGetAccess(handle) == GA_Update ? Access_Update : Access_ReadOnly;
}

int GDALDataCommandStore::GetShared()
{
    GDALDatasetH handle = dataset();
    // The shared flag is asked through GDAL's C++ class, hence the conversion from the C handle.
    return handle ? GDALDataset::FromHandle(handle)->GetShared() : 0;
}

void GDALDataCommandStore::FlushCache()
{
    GDALDatasetH handle = dataset();
    if (handle == nullptr)
        return;
    GdalErrors errors;
    GDALFlushCache(handle);
}

// Looked up on each call and not kept, so closing or reopening the connection takes effect at once
// and no stale handle is used. The bound connection itself must still outlive the store.
void* GDALDataCommandStore::dataset() const
{
    return m_connection ? m_connection->getDataset() : nullptr;
}

// Writes one colour per pixel as a new raster, band by band from a buffer the size of a full band.
// The origin is the top left corner of the image on the ground, while the colours start with the
// bottom row. The arguments are checked before the file is created, and the result is committed
// last.
bool GDALDataCommandStore::createImage(const GraphicsKit::Color* colors, int width, int height, int bandCount,
    double originX, double originY, double groundWidth, double groundHeight, const char* path, const char* wkt,
    DataType type, double nodata)
{
    if (colors == nullptr)
        return LastError::fail("raster image", "no colours to write");
    if (path == nullptr || *path == '\0')
        return LastError::fail("raster image", "no path to write it at");
    const std::string target = RasterSupport::platformPath(path);
    if (RasterSupport::hasDriveLetter(target))
        return LastError::fail("raster " + target, "a path with a drive letter names nothing on this system");
    if (width < 1 || height < 1 || bandCount < 1)
        return LastError::fail("raster " + target, "the image has no pixels or no bands");
    const GDALDataType sampleType = RasterSupport::gdalType(type);
    if (sampleType == GDT_Unknown)
        return LastError::fail("raster " + target, "the sample type is not a raster type");

    // This function is static and may run before a connection was ever constructed, so it
    // registers the drivers itself.
    GDALConnection::initialGDAL();
    const char* driverName = RasterSupport::pathExtension(target) == kGeoTiffExtension ? kGeoTiffDriver : kImagineDriver;
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (driver == nullptr)
        return LastError::fail("raster " + target, std::string("GDAL has no driver ") + driverName);

    // GDAL writes to the path this object gives, while messages name the target the caller asked
    // for. Each failure below returns without calling commit().
    RasterSupport::StagedOutput output(target);
    if (!output.ready())
        return false;
    GdalErrors errors;
    GDALDatasetH dataset = GDALCreate(driver, output.path().c_str(), width, height, bandCount, sampleType, nullptr);
    if (dataset == nullptr)
        return LastError::fail("raster " + target, errors.reason("cannot be created"));

    // Widened before multiplying: 50000 by 50000 pixels is 2.5 billion, beyond a 32-bit int.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t sampleBytes = static_cast<size_t>(GDALGetDataTypeSizeBytes(sampleType));
    std::vector<unsigned char> samples(pixels * sampleBytes);
    bool written = true;
    for (int band = 1; band <= bandCount && written; ++band) {
        for (int row = 0; row < height; ++row) {
            const GraphicsKit::Color* source = colors + static_cast<size_t>(row) * width;
            // Turns the rows upside down, since the raster begins at the top. With a height of 3,
            // source row 0 goes to row 2 and source row 2 to row 0.
            const size_t targetRow = static_cast<size_t>(height - 1 - row) * width;
            for (int column = 0; column < width; ++column) {
                const GraphicsKit::Color& color = source[column];
                // Fully transparent pixels become nodata. Any other alpha is ignored, so a half
                // transparent pixel keeps its full colour value.
                const double value = color.alpha() == 0 ? nodata : static_cast<double>(channelOf(color, band));
                storeSample(samples.data(), targetRow + column, sampleType, value);
            }
        }
        GDALRasterBandH rasterBand = GDALGetRasterBand(dataset, band);
        written = GDALRasterIO(rasterBand, GF_Write, 0, 0, width, height, samples.data(), width, height, sampleType,
                      0, 0)
                == CE_None
            && GDALSetRasterNoDataValue(rasterBand, nodata) == CE_None;
    }
    // Pixel sizes are ground size over pixel count: 100 units across 200 pixels give 0.5. The
    // height is negative because rows run downward from originY. The zeros mean no rotation.
    double transform[6] = {originX, groundWidth / width, 0.0, originY, 0.0, -(groundHeight / height)};
    written = written && GDALSetGeoTransform(dataset, transform) == CE_None;
    if (written && wkt != nullptr && *wkt != '\0')
        written = GDALSetProjection(dataset, wkt) == CE_None;
    // Closed on failure too, or the handle would leak. It comes before the test because GDAL may
    // write cached blocks only now; errors.failed() is there to catch an error from that, which no
    // return value above would show. It also has to precede commit().
    GDALClose(dataset);
    if (!written || errors.failed())
        return LastError::fail("raster " + target, errors.reason("cannot be written"));
    return output.commit();
}

// Copies a window between two GDAL datasets, scaled to the buffer size and written from the
// target's top left corner, so the target must be at least that large. Band n goes to band n, for
// 1 to bandCount; the band list and the options are not used. A failing band ends the loop, and
// bands already copied remain in the target.
bool GDALDataCommandStore::fillBolckRaster(GDALConnection* source, GDALConnection* target, int xOff, int yOff,
    int xSize, int ySize, int bufXSize, int bufYSize, DataType type, double nodata, int bandCount, int*, char**)
{
    GDALDatasetH sourceDataset = source ? source->getDataset() : nullptr;
    GDALDatasetH targetDataset = target ? target->getDataset() : nullptr;
    const GDALDataType sampleType = RasterSupport::gdalType(type);
    if (!checkFillArguments(sourceDataset, target, targetDataset, sampleType, bufXSize, bufYSize))
        return false;

    GdalErrors errors;
    const size_t sampleBytes = static_cast<size_t>(GDALGetDataTypeSizeBytes(sampleType));
    // One buffer serves each band in turn. Its samples are in the requested type, and GDAL
    // converts from the source type and to the target type.
    std::vector<unsigned char> buffer(static_cast<size_t>(bufXSize) * static_cast<size_t>(bufYSize) * sampleBytes);
    bool transferred = true;
    for (int band = 1; band <= bandCount; ++band) {
        // Checked per band and not up front, so the bands that both sides do have are copied
        // before the call fails.
        if (band > GDALGetRasterCount(sourceDataset) || band > GDALGetRasterCount(targetDataset)) {
            transferred = LastError::fail(bandSubject(band), "the source or the target has no such band");
            break;
        }
        GDALRasterBandH from = GDALGetRasterBand(sourceDataset, band);
        GDALRasterBandH to = GDALGetRasterBand(targetDataset, band);
        // A hint that lets some drivers fetch ahead; its result is ignored because the read below
        // works without it.
        GDALRasterAdviseRead(from, xOff, yOff, xSize, ySize, bufXSize, bufYSize, sampleType, nullptr);
        if (GDALRasterIO(from, GF_Read, xOff, yOff, xSize, ySize, buffer.data(), bufXSize, bufYSize, sampleType, 0, 0)
            != CE_None) {
            transferred = LastError::fail(bandSubject(band), errors.reason("the window cannot be read"));
            break;
        }
        if (GDALRasterIO(to, GF_Write, 0, 0, bufXSize, bufYSize, buffer.data(), bufXSize, bufYSize, sampleType, 0, 0)
            != CE_None) {
            transferred = LastError::fail(bandSubject(band), errors.reason("the window cannot be written"));
            break;
        }
        double min = 0, max = 0, mean = 0, stdDev = 0;
        // The two TRUE flags allow approximate figures and have them computed if none are stored.
        // If that fails, just the statistics are left out and the copy goes on.
        if (GDALGetRasterStatistics(from, TRUE, TRUE, &min, &max, &mean, &stdDev) == CE_None)
            GDALSetRasterStatistics(to, min, max, mean, stdDev);
        GDALSetRasterNoDataValue(to, nodata);
        GDALFlushRasterCache(to);
    }

    // Reached after a failed band as well: the target still gets its georeferencing, and the
    // return value tells that bands are missing. With a bandCount of 0 this is all that is copied.
    const char* projection = GDALGetProjectionRef(sourceDataset);
    GDALSetProjection(targetDataset, projection ? projection : "");
    double s[6];
    // A source without a geotransform leaves the target's as it is.
    if (GDALGetGeoTransform(sourceDataset, s) == CE_None) {
        double t[6];
        windowTransform(s, xOff, yOff, xSize, ySize, bufXSize, bufYSize, t);
        GDALSetGeoTransform(targetDataset, t);
    }
    return transferred;
}

// Does the same copy for a source known only through the general store interface, which need not
// be a GDAL raster. Reading, statistics and georeferencing go through that interface's virtual
// methods; writing still uses GDAL directly.
bool GDALDataCommandStore::fillBolckRaster(ImageDataCommandStore* source, GDALConnection* target, int xOff,
    int yOff, int xSize, int ySize, int bufXSize, int bufYSize, DataType type, double nodata, int bandCount, int*,
    char**)
{
    GDALDatasetH targetDataset = target ? target->getDataset() : nullptr;
    const GDALDataType sampleType = RasterSupport::gdalType(type);
    if (!checkFillArguments(source, target, targetDataset, sampleType, bufXSize, bufYSize))
        return false;

    GdalErrors errors;
    const size_t sampleBytes = static_cast<size_t>(GDALGetDataTypeSizeBytes(sampleType));
    std::vector<unsigned char> buffer(static_cast<size_t>(bufXSize) * static_cast<size_t>(bufYSize) * sampleBytes);
    bool transferred = true;
    for (int band = 1; band <= bandCount; ++band) {
        // The source hands out a band object that has to be disposed; the unique_ptr does so at
        // the end of each pass, including those left by break.
        const std::unique_ptr<RasterBand, BandDisposer> from(source->GetRasterBand(band));
        if (from == nullptr || band > GDALGetRasterCount(targetDataset)) {
            transferred = LastError::fail(bandSubject(band), "the source or the target has no such band");
            break;
        }
        GDALRasterBandH to = GDALGetRasterBand(targetDataset, band);
        from->AdviseRead(xOff, yOff, xSize, ySize, bufXSize, bufYSize, type, nullptr);
        // The interface takes the library's own type and GDAL takes sampleType. The buffer is
        // sized by sampleType, so both must describe samples of the same width.
        if (!from->RasterIO(ReadWriteFlag_Read, xOff, yOff, xSize, ySize, buffer.data(), bufXSize, bufYSize, type, 0, 0)) {
            // This read reports through the source band, not through a GDAL call made here, so the
            // band number is added to LastError instead of setting a new reason from errors.
            LastError::addContext(bandSubject(band) + ": the window cannot be read");
            transferred = false;
            break;
        }
        if (GDALRasterIO(to, GF_Write, 0, 0, bufXSize, bufYSize, buffer.data(), bufXSize, bufYSize, sampleType, 0, 0)
            != CE_None) {
            transferred = LastError::fail(bandSubject(band), errors.reason("the window cannot be written"));
            break;
        }
        double min = 0, max = 0, mean = 0, stdDev = 0;
        if (from->GetStatistics(1, 1, &min, &max, &mean, &stdDev))
            GDALSetRasterStatistics(to, min, max, mean, stdDev);
        GDALSetRasterNoDataValue(to, nodata);
        GDALFlushRasterCache(to);
    }

    const char* projection = source->GetProjectionRef();
    GDALSetProjection(targetDataset, projection ? projection : "");
    double s[6];
    // The transform array is read only when the source reports success, as it is not initialised
    // before.
    if (source->GetGeoTransform(s)) {
        double t[6];
        windowTransform(s, xOff, yOff, xSize, ySize, bufXSize, bufYSize, t);
        GDALSetGeoTransform(targetDataset, t);
    }
    return transferred;
}

} // namespace StoreCore
} // namespace Vel
