#ifndef VEL_RASTERSTORE_GDALBAND_H
#define VEL_RASTERSTORE_GDALBAND_H

#include <StoreCore/RasterBand.h>

namespace Vel {
namespace StoreCore {

class GDALDataCommandStore;

// The raster provider's band: a light wrapper around one GDAL band (or
// overview) of a store's dataset. It belongs to the caller, who releases it
// with Dispose; releasing it leaves the GDAL band and its dataset alone. It
// is valid only while the store's connection keeps the dataset open.
//
// Band types read back as DataType: Byte 4, UInt16 11, Int16 8, UInt32 12,
// Int32 9, Float32 14, Float64 7, every other GDAL type (complex ones
// included) 21 (UserType).
class GDALBand : public RasterBand {
public:
    // band is a GDALRasterBandH; neither pointer is owned.
    GDALBand(GDALDataCommandStore* store, void* band);
    GDALBand(const GDALBand&) = delete;
    GDALBand& operator=(const GDALBand&) = delete;
    ~GDALBand() override;

    void Dispose() override;
    int GetXSize() override;
    int GetYSize() override;
    int GetBand() override;
    ImageDataCommandStore* GetImageDataCommandStore() override;
    DataType GetRasterDataType() override;
    void GetBlockSize(int* xSize, int* ySize) override;
    Access GetAccess() override;
    bool AdviseRead(int xOff, int yOff, int xSize, int ySize, int bufXSize, int bufYSize, DataType type,
        char** options) override;
    bool RasterIO(ReadWriteFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer, int bufXSize,
        int bufYSize, DataType type, int pixelSpace, int lineSpace) override;
    bool ReadBlock(int xBlock, int yBlock, void* buffer) override;
    bool WriteBlock(int xBlock, int yBlock, void* buffer) override;
    // Writes the band's dirty blocks and empties its block cache.
    void FlushCache() override;
    double GetNoDataValue(int* ok) override;
    double GetMinimum(int* ok) override;
    double GetMaximum(int* ok) override;
    double GetOffset(int* ok) override;
    double GetScale(int* ok) override;
    const char* GetUnitType() override;
    void Fill(double real, double imaginary) override;
    void SetNoDataValue(double value) override;
    void SetOffset(double offset) override;
    void SetScale(double scale) override;
    void SetUnitType(const char* unitType) override;
    bool GetStatistics(int approxOk, int force, double* min, double* max, double* mean, double* stdDev) override;
    void ComputeStatistics(int approxOk, double* min, double* max, double* mean, double* stdDev) override;
    void SetStatistics(double min, double max, double mean, double stdDev) override;
    void ComputeRasterMinMax(int approxOk, double* minMax) override;
    int HasArbitraryOverviews() override;
    int GetOverviewCount() override;
    // A new wrapper with the same store around GDAL's overview of that index,
    // owned by the caller; null for an index without an overview.
    RasterBand* GetOverview(int index) override;
    // Exactly what GetOverview does: the argument is an overview index.
    RasterBand* GetRasterSampleOverview(int index) override;
    bool BuildOverviews(const char* resampling, int overviewCount, int* overviews) override;
    // GDAL counts in 64 bits; the counts are copied into the int buckets,
    // those above the int range as the largest int.
    bool GetHistogram(
        double min, double max, int buckets, int* histogram, int includeOutOfRange, int approxOk) override;
    // The histogram array is allocated with std::malloc and belongs to the
    // caller, who releases it with std::free.
    bool GetDefaultHistogram(double* min, double* max, int* buckets, int** histogram, int force) override;
    // Negative counts are stored as 0.
    void SetDefaultHistogram(double min, double max, int buckets, int* histogram) override;

    // The GDAL band handle (GDALRasterBandH).
    void* handle() const { return m_band; }

private:
    GDALDataCommandStore* m_store;
    void* m_band;
};

} // namespace StoreCore
} // namespace Vel

#endif
