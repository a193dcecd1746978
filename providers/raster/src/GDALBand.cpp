/*
 * Forwards the RasterBand interface to GDAL's API on one borrowed band handle, translating sample
 * types, access flags and histogram counts on the way. Pixel transfers, block transfers and
 * overview building record a reason in LastError when they fail, while the statistics and
 * histogram calls just return false or nothing. Methods that need GDAL's messages declare a
 * GdalErrors object before the GDAL call and ask it for the reason afterwards. Overviews come back
 * as further wrappers that share the same store pointer.
 */
#include <RasterStore/GDALBand.h>
#include <RasterStore/GDALConnection.h>
#include <RasterStore/GDALDataCommandStore.h>

#include "RasterSupport.h"

#include <StoreCore/LastError.h>

#include <gdal.h>
#include <gdal_priv.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

using RasterSupport::GdalErrors;

namespace {

GDALRasterBandH asBand(void* band)
{
    return static_cast<GDALRasterBandH>(band);
}

// Caps instead of wrapping: a count of 3000000000 becomes 2147483647.
int saturated(GUIntBig count)
{
    return count > static_cast<GUIntBig>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

} // namespace

GDALBand::GDALBand(GDALDataCommandStore* store, void* band) : m_store(store), m_band(band) {}

// Nothing is released here, since both pointers are borrowed.
GDALBand::~GDALBand() = default;

void GDALBand::Dispose()
{
    // The object must have been created with new, and nothing may touch it after this call.
    delete this;
}

int GDALBand::GetXSize()
{
    return GDALGetRasterBandXSize(asBand(m_band));
}

int GDALBand::GetYSize()
{
    return GDALGetRasterBandYSize(asBand(m_band));
}

int GDALBand::GetBand()
{
    // GDAL may answer 0 for a band that serves as an overview, so failure texts built from this
    // number can read "raster band 0".
    return GDALGetBandNumber(asBand(m_band));
}

ImageDataCommandStore* GDALBand::GetImageDataCommandStore()
{
    return m_store;
}

DataType GDALBand::GetRasterDataType()
{
    return RasterSupport::dataType(GDALGetRasterDataType(asBand(m_band)));
}

void GDALBand::GetBlockSize(int* xSize, int* ySize)
{
    GDALGetBlockSize(asBand(m_band), xSize, ySize);
}

Access GDALBand::GetAccess()
{
    // Anything other than update access counts as read-only.
    return GDALGetRasterAccess(asBand(m_band)) == GA_Update ? Access_Update : Access_ReadOnly;
}

bool GDALBand::AdviseRead(
    int xOff, int yOff, int xSize, int ySize, int bufXSize, int bufYSize, DataType type, char** options)
{
    GdalErrors errors;
    // Only the result is passed on; a refused hint leaves no reason in LastError.
    return GDALRasterAdviseRead(asBand(m_band), xOff, yOff, xSize, ySize, bufXSize, bufYSize,
               RasterSupport::gdalType(type), options)
        == CE_None;
}

bool GDALBand::RasterIO(ReadWriteFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer, int bufXSize,
    int bufYSize, DataType type, int pixelSpace, int lineSpace)
{
    if (buffer == nullptr)
        return LastError::fail("raster band", "no buffer");
    GdalErrors errors;
    // Spacings are in bytes, and 0 means tightly packed: for Int16 samples and a buffer 100 wide,
    // 2 per pixel and 200 per line. When the buffer size differs from the window size, GDAL
    // resamples.
    if (GDALRasterIO(asBand(m_band), flag == ReadWriteFlag_Write ? GF_Write : GF_Read, xOff, yOff, xSize, ySize,
            buffer, bufXSize, bufYSize, RasterSupport::gdalType(type), pixelSpace, lineSpace)
        == CE_None)
        return true;
    return LastError::fail("raster band " + std::to_string(GetBand()),
        errors.reason(flag == ReadWriteFlag_Write ? "the window cannot be written" : "the window cannot be read"));
}

bool GDALBand::ReadBlock(int xBlock, int yBlock, void* buffer)
{
    if (buffer == nullptr)
        return LastError::fail("raster band", "no buffer");
    GdalErrors errors;
    // Indexes count blocks from 0, not pixels: with 256 x 256 blocks, xBlock 1 starts at column
    // 256. No type conversion takes place, so the buffer must hold a full block in the band's own
    // type, even at the raster's edge; for Float32 that is 256 * 256 * 4 = 262144 bytes.
    if (GDALReadBlock(asBand(m_band), xBlock, yBlock, buffer) == CE_None)
        return true;
    return LastError::fail("raster band " + std::to_string(GetBand()), errors.reason("the block cannot be read"));
}

bool GDALBand::WriteBlock(int xBlock, int yBlock, void* buffer)
{
    if (buffer == nullptr)
        return LastError::fail("raster band", "no buffer");
    GdalErrors errors;
    // The buffer has the same layout as in ReadBlock: a full block of the band's own sample type.
    if (GDALWriteBlock(asBand(m_band), xBlock, yBlock, buffer) == CE_None)
        return true;
    return LastError::fail("raster band " + std::to_string(GetBand()), errors.reason("the block cannot be written"));
}

void GDALBand::FlushCache()
{
    GdalErrors errors;
    GDALFlushRasterCache(asBand(m_band));
}

double GDALBand::GetNoDataValue(int* ok)
{
    // Check ok before using the result; GDAL returns a number even when the band has no nodata
    // value.
    return GDALGetRasterNoDataValue(asBand(m_band), ok);
}

double GDALBand::GetMinimum(int* ok)
{
    // When the minimum is not known, GDAL generally returns the lowest value of the sample type
    // and clears ok, for example 0 for Byte.
    return GDALGetRasterMinimum(asBand(m_band), ok);
}

double GDALBand::GetMaximum(int* ok)
{
    return GDALGetRasterMaximum(asBand(m_band), ok);
}

double GDALBand::GetOffset(int* ok)
{
    // Without a stored offset GDAL returns 0, and without a stored scale 1, so applying them
    // leaves samples unchanged.
    return GDALGetRasterOffset(asBand(m_band), ok);
}

double GDALBand::GetScale(int* ok)
{
    return GDALGetRasterScale(asBand(m_band), ok);
}

const char* GDALBand::GetUnitType()
{
    // The string belongs to GDAL and must not be freed or modified.
    return GDALGetRasterUnitType(asBand(m_band));
}

void GDALBand::Fill(double real, double imaginary)
{
    GdalErrors errors;
    GDALFillRaster(asBand(m_band), real, imaginary);
}

void GDALBand::SetNoDataValue(double value)
{
    GdalErrors errors;
    // The interface returns nothing, so a driver's refusal does not reach the caller; the same
    // holds for the other setters.
    GDALSetRasterNoDataValue(asBand(m_band), value);
}

void GDALBand::SetOffset(double offset)
{
    GdalErrors errors;
    GDALSetRasterOffset(asBand(m_band), offset);
}

void GDALBand::SetScale(double scale)
{
    GdalErrors errors;
    GDALSetRasterScale(asBand(m_band), scale);
}

void GDALBand::SetUnitType(const char* unitType)
{
    GdalErrors errors;
    GDALSetRasterUnitType(asBand(m_band), unitType ? unitType : "");
}

bool GDALBand::GetStatistics(int approxOk, int force, double* min, double* max, double* mean, double* stdDev)
{
    GdalErrors errors;
    // With force 0 and no statistics at hand GDAL answers with a warning, which also counts as
    // false here.
    return GDALGetRasterStatistics(asBand(m_band), approxOk, force, min, max, mean, stdDev) == CE_None;
}

void GDALBand::ComputeStatistics(int approxOk, double* min, double* max, double* mean, double* stdDev)
{
    GdalErrors errors;
    GDALComputeRasterStatistics(asBand(m_band), approxOk, min, max, mean, stdDev, nullptr, nullptr);
}

void GDALBand::SetStatistics(double min, double max, double mean, double stdDev)
{
    GdalErrors errors;
    GDALSetRasterStatistics(asBand(m_band), min, max, mean, stdDev);
}

void GDALBand::ComputeRasterMinMax(int approxOk, double* minMax)
{
    if (minMax == nullptr)
        return;
    GdalErrors errors;
    // minMax must have room for two values: the minimum, then the maximum.
    GDALComputeRasterMinMax(asBand(m_band), approxOk, minMax);
}

int GDALBand::HasArbitraryOverviews()
{
    return GDALHasArbitraryOverviews(asBand(m_band));
}

int GDALBand::GetOverviewCount()
{
    return GDALGetOverviewCount(asBand(m_band));
}

RasterBand* GDALBand::GetOverview(int index)
{
    // The range is checked first, so a bad index gives null without asking GDAL for the overview.
    if (index < 0 || index >= GDALGetOverviewCount(asBand(m_band)))
        return nullptr;
    GDALRasterBandH overview = GDALGetOverview(asBand(m_band), index);
    return overview ? new GDALBand(m_store, overview) : nullptr;
}

RasterBand* GDALBand::GetRasterSampleOverview(int index)
{
    return GetOverview(index);
}

bool GDALBand::BuildOverviews(const char* resampling, int overviewCount, int* overviews)
{
    GdalErrors errors;
    // The C++ object is used because GDAL's C function for building overviews works on a whole
    // dataset, not on one band.
    auto* band = GDALRasterBand::FromHandle(asBand(m_band));
    if (band->BuildOverviews(resampling, overviewCount, overviews, nullptr, nullptr, nullptr) == CE_None)
        return true;
    return LastError::fail("raster band " + std::to_string(GetBand()), errors.reason("overviews cannot be built"));
}

bool GDALBand::GetHistogram(
    double min, double max, int buckets, int* histogram, int includeOutOfRange, int approxOk)
{
    if (histogram == nullptr || buckets < 1)
        return false;
    // GDAL counts into this 64-bit array first, so the caller's histogram stays untouched when the
    // call fails.
    std::vector<GUIntBig> counts(static_cast<size_t>(buckets));
    GdalErrors errors;
    if (GDALGetRasterHistogramEx(asBand(m_band), min, max, buckets, counts.data(), includeOutOfRange, approxOk,
            nullptr, nullptr)
        != CE_None)
        return false;
    // Bucket i covers a width of (max - min) / buckets: -0.5 to 255.5 in 256 buckets gives one
    // bucket per Byte value.
    for (int i = 0; i < buckets; ++i)
        histogram[i] = saturated(counts[static_cast<size_t>(i)]);
    return true;
}

bool GDALBand::GetDefaultHistogram(double* min, double* max, int* buckets, int** histogram, int force)
{
    if (min == nullptr || max == nullptr || buckets == nullptr || histogram == nullptr)
        return false;
    *histogram = nullptr;
    GUIntBig* counts = nullptr;
    GdalErrors errors;
    // A warning, as when no histogram is stored and force is 0, counts as failure too. The bucket
    // count is read only after GDAL has succeeded and set it.
    if (GDALGetDefaultHistogramEx(asBand(m_band), min, max, buckets, &counts, force, nullptr, nullptr) != CE_None
        || counts == nullptr || *buckets < 1) {
        CPLFree(counts);
        return false;
    }
    // The copy narrows the counts to int and lets the caller release the array without GDAL's
    // allocator.
    int* copy = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(*buckets)));
    if (copy == nullptr) {
        CPLFree(counts);
        return false;
    }
    for (int i = 0; i < *buckets; ++i)
        copy[i] = saturated(counts[i]);
    CPLFree(counts);
    *histogram = copy;
    return true;
}

void GDALBand::SetDefaultHistogram(double min, double max, int buckets, int* histogram)
{
    if (histogram == nullptr || buckets < 1)
        return;
    std::vector<GUIntBig> counts(static_cast<size_t>(buckets));
    // Casting a negative count straight to the unsigned type would turn -1 into
    // 18446744073709551615, hence the 0.
    for (int i = 0; i < buckets; ++i)
        counts[static_cast<size_t>(i)] = histogram[i] < 0 ? 0 : static_cast<GUIntBig>(histogram[i]);
    GdalErrors errors;
    GDALSetDefaultHistogramEx(asBand(m_band), min, max, buckets, counts.data());
}

} // namespace StoreCore
} // namespace Vel
