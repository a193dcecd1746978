#ifndef VEL_STORECORE_IMAGEDATACOMMANDSTORE_H
#define VEL_STORECORE_IMAGEDATACOMMANDSTORE_H

#include <StoreCore/Enumerations.h>
#include <StoreCore/SpatialDataStore.h>

namespace Vel {
namespace StoreCore {

class RasterBand;

// A raster dataset: size, bands, georeference, block input and output. The
// argument lists of AdviseRead, RasterIO and BuildOverviews are those of the
// raster library's dataset operations of the same names.
//
// The order of the virtual operations is part of the binary contract with
// separately built provider libraries and must not change.
class ImageDataCommandStore : public SpatialDataStore {
public:
    // Gives DataStoreClassType_Image.
    DataStoreClassType GetDataStoreClassType() const override;

    ~ImageDataCommandStore() override;

    // Does nothing: a provider whose stores own resources releases them in
    // its own Dispose.
    void Dispose() override;

    virtual int GetRasterXSize() = 0;
    virtual int GetRasterYSize() = 0;
    // Number of bands.
    virtual int GetRasterCount() = 0;
    virtual RasterBand* GetRasterBand(int band) = 0;
    virtual const char* GetProjectionRef() = 0;
    virtual void SetProjection(const char* projection) = 0;
    // Fills six coefficients.
    virtual bool GetGeoTransform(double* transform) = 0;
    virtual void SetGeoTransform(double* transform) = 0;
    virtual bool AddBand(DataType type, char** options) = 0;
    virtual bool AdviseRead(int xOff, int yOff, int xSize, int ySize, int bufXSize, int bufYSize, DataType type,
        int bandCount, int* bands, char** options)
        = 0;
    virtual bool RasterIO(ReadWriteFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer, int bufXSize,
        int bufYSize, DataType type, int bandCount, int* bands, int pixelSpace, int lineSpace, int bandSpace)
        = 0;
    virtual bool BuildOverviews(
        const char* resampling, int overviewCount, int* overviews, int bandCount, int* bands)
        = 0;
    virtual Access GetAccess() = 0;
    virtual int GetShared() = 0;
    virtual void FlushCache() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
