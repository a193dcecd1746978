#ifndef VEL_STORECORE_RASTERBAND_H
#define VEL_STORECORE_RASTERBAND_H

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {

class ImageDataCommandStore;

// One band of a raster dataset, implemented by the raster provider.
//
// The order of the virtual operations is part of the binary contract with
// separately built provider libraries and must not change.
class RasterBand {
public:
    virtual ~RasterBand();
    virtual void Dispose() = 0;
    virtual int GetXSize() = 0;
    virtual int GetYSize() = 0;
    // The band's number in its dataset.
    virtual int GetBand() = 0;
    virtual ImageDataCommandStore* GetImageDataCommandStore() = 0;
    virtual DataType GetRasterDataType() = 0;
    virtual void GetBlockSize(int* xSize, int* ySize) = 0;
    virtual Access GetAccess() = 0;
    virtual bool AdviseRead(
        int xOff, int yOff, int xSize, int ySize, int bufXSize, int bufYSize, DataType type, char** options)
        = 0;
    virtual bool RasterIO(ReadWriteFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer, int bufXSize,
        int bufYSize, DataType type, int pixelSpace, int lineSpace)
        = 0;
    virtual bool ReadBlock(int xBlock, int yBlock, void* buffer) = 0;
    virtual bool WriteBlock(int xBlock, int yBlock, void* buffer) = 0;
    virtual void FlushCache() = 0;
    virtual double GetNoDataValue(int* ok) = 0;
    virtual double GetMinimum(int* ok) = 0;
    virtual double GetMaximum(int* ok) = 0;
    virtual double GetOffset(int* ok) = 0;
    virtual double GetScale(int* ok) = 0;
    virtual const char* GetUnitType() = 0;
    virtual void Fill(double real, double imaginary) = 0;
    virtual void SetNoDataValue(double value) = 0;
    virtual void SetOffset(double offset) = 0;
    virtual void SetScale(double scale) = 0;
    virtual void SetUnitType(const char* unitType) = 0;
    virtual bool GetStatistics(int approxOk, int force, double* min, double* max, double* mean, double* stdDev) = 0;
    virtual void ComputeStatistics(int approxOk, double* min, double* max, double* mean, double* stdDev) = 0;
    virtual void SetStatistics(double min, double max, double mean, double stdDev) = 0;
    virtual void ComputeRasterMinMax(int approxOk, double* minMax) = 0;
    virtual int HasArbitraryOverviews() = 0;
    virtual int GetOverviewCount() = 0;
    virtual RasterBand* GetOverview(int index) = 0;
    virtual RasterBand* GetRasterSampleOverview(int desiredSamples) = 0;
    virtual bool BuildOverviews(const char* resampling, int overviewCount, int* overviews) = 0;
    virtual bool GetHistogram(
        double min, double max, int buckets, int* histogram, int includeOutOfRange, int approxOk)
        = 0;
    virtual bool GetDefaultHistogram(double* min, double* max, int* buckets, int** histogram, int force) = 0;
    virtual void SetDefaultHistogram(double min, double max, int buckets, int* histogram) = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
