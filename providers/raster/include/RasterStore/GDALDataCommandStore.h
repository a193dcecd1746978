#ifndef VEL_RASTERSTORE_GDALDATACOMMANDSTORE_H
#define VEL_RASTERSTORE_GDALDATACOMMANDSTORE_H

#include <StoreCore/ImageDataCommandStore.h>

#include <GraphicsKit/Color.h>

#include <string>

namespace Vel {
namespace StoreCore {

class GDALConnection;

// The raster provider's store: an ImageDataCommandStore over the GDAL
// dataset of one GDALConnection, which it does not own and which must
// outlive it. Sample types are the system's DataType; the GDAL types behind
// them are Byte, Float64, Int16, Int32, UInt16, UInt32 and Float32 (Byte,
// Double, Int16, Int32, UInt16, UInt32 and Single); any other DataType
// passes on as GDAL's unknown type and the transfer fails.
//
// With no dataset behind the store (unbound, or a connection that holds
// none), with a band index that does not exist, the forwarders answer false,
// null or 0 and touch nothing. Failures leave their reason in LastError.
class GDALDataCommandStore : public ImageDataCommandStore {
public:
    GDALDataCommandStore();
    GDALDataCommandStore(const GDALDataCommandStore&) = delete;
    GDALDataCommandStore& operator=(const GDALDataCommandStore&) = delete;
    ~GDALDataCommandStore() override;

    Connection* GetConnection() const override;
    // Binds the store to a GDALConnection and copies the dataset's projection
    // (WKT, empty when it has none) into the spatial reference text. False
    // for a null connection, a connection of another provider, or one that
    // holds no dataset (the connection is kept all the same).
    bool SetConnectionRef(Connection* connection) override;
    DataStoreClassType GetDataStoreClassType() const override;
    void ResetReading() override;
    void Dispose() override;

    const char* GetSpatialRef() const override;
    void SetSpatialRef(const char* spatialRef) override;
    SpatialReferenceType GetRefFrameType() const override;
    void SetRefFrameType(SpatialReferenceType type) override;

    // From the geotransform g: minimum (g[0], g[3] - h * |g[5]|), maximum
    // (g[0] + w * g[1], g[3]), a zero pixel size taken as 1; the rotation
    // terms are ignored. Without a geotransform (0, 0) to (width, height).
    // The argument is not used.
    Geometries::Envelope GetExtent(bool refresh) override;
    // The three do nothing: a raster's extent comes from its geotransform.
    void SetExtent(const Geometries::Envelope& extent) override;
    void SetSpatialFilter(Geometries::Geometry* geometry, SpatialOperations op, bool release) override;
    void SetSpatialFilterRect(double minX, double minY, double maxX, double maxY, SpatialOperations op) override;

    // Sets the layer name, then SetConnectionRef.
    bool SetConnectionLyrRef(Connection* connection, const char* layerName) override;
    const char* GetLayerName() const override;
    // A null name stores an empty one.
    void SetLayerName(const char* layerName) override;

    int GetRasterXSize() override;
    int GetRasterYSize() override;
    int GetRasterCount() override;
    // A new GDALBand over band index (1-based), owned by the caller, who
    // releases it with Dispose; null for an index outside 1..count.
    RasterBand* GetRasterBand(int band) override;
    const char* GetProjectionRef() override;
    void SetProjection(const char* projection) override;
    bool GetGeoTransform(double* transform) override;
    void SetGeoTransform(double* transform) override;
    bool AddBand(DataType type, char** options) override;
    bool AdviseRead(int xOff, int yOff, int xSize, int ySize, int bufXSize, int bufYSize, DataType type,
        int bandCount, int* bands, char** options) override;
    bool RasterIO(ReadWriteFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer, int bufXSize,
        int bufYSize, DataType type, int bandCount, int* bands, int pixelSpace, int lineSpace,
        int bandSpace) override;
    bool BuildOverviews(
        const char* resampling, int overviewCount, int* overviews, int bandCount, int* bands) override;
    Access GetAccess() override;
    // Whether GDAL opened the dataset shared.
    int GetShared() override;
    void FlushCache() override;

    // Writes an array of colours as a georeferenced raster at path: GeoTIFF
    // when the path's extension is exactly ".tif", HFA (Erdas Imagine) for
    // every other one. Band 1 takes the red channel, band 2 green, every
    // further band blue; a colour with alpha 0 gives the nodata value in
    // every band, which is also set as each band's nodata value. The colour
    // array runs from the bottom row up, the raster from the top row down.
    // Integer samples take the value truncated toward zero and kept in the
    // sample's width, Float32 samples it rounded to single precision. The
    // geotransform is (originX, groundWidth / width, 0, originY, 0,
    // -groundHeight / height), the origin being the top-left corner; a
    // non-empty WKT becomes the projection. The file is written under a
    // private name beside the path and moved over it once complete.
    // False for missing colours or path, sizes below 1, a type outside the
    // table, or when GDAL fails.
    static bool createImage(const GraphicsKit::Color* colors, int width, int height, int bandCount, double originX,
        double originY, double groundWidth, double groundHeight, const char* path, const char* wkt, DataType type,
        double nodata);

    // Copies the window (xOff, yOff, xSize, ySize) of bands 1..bandCount of
    // the source into bands 1..bandCount of the target's dataset, resampled
    // to bufXSize x bufYSize and written at (0, 0). Each target band takes
    // the source band's statistics (when the source can produce them) and
    // the nodata value given; the target dataset takes the source's
    // projection and, when the source has a geotransform s, the geotransform
    // (s[0] + xOff * s[1], xSize * s[1] / bufXSize, s[2], s[3] + yOff * s[5],
    // s[4], ySize * s[5] / bufYSize). The band list and options are not used.
    // False for a missing source or target, a type outside the table, or when
    // any band read or write fails; the target may then hold part of the
    // window.
    // This overload reads the source through GDAL directly...
    static bool fillBolckRaster(GDALConnection* source, GDALConnection* target, int xOff, int yOff, int xSize,
        int ySize, int bufXSize, int bufYSize, DataType type, double nodata, int bandCount, int* bandList,
        char** options);
    // ...this one through the store's and its bands' own operations.
    static bool fillBolckRaster(ImageDataCommandStore* source, GDALConnection* target, int xOff, int yOff,
        int xSize, int ySize, int bufXSize, int bufYSize, DataType type, double nodata, int bandCount,
        int* bandList, char** options);

    // Reprojects the raster file at sourcePath from sourceSrs to targetSrs
    // into a GeoTIFF at targetPath. The references are any text GDAL reads
    // (WKT, PROJ strings, "EPSG:n"); each is passed to GDAL as one argument,
    // blanks and all. With simple, GDAL's simple warper (GDALSimpleImageWarp,
    // nearest neighbour) into the size and geotransform GDAL suggests; it
    // moves 8-bit samples, so the target bands keep the source's type but
    // their values are clamped to 0..255. Without simple, GDAL's full warper
    // (GDALWarp) with bilinear resampling and the nodata value as the
    // target's nodata. The file is written under a private name beside the target
    // path and moved over it once complete. False when a text is missing or
    // the warp fails.
    static bool warpImage(const char* sourcePath, const char* sourceSrs, const char* targetPath,
        const char* targetSrs, double nodata, bool simple);

private:
    friend class GDALBand;
    // The connection makes its stores already pointing at itself.
    friend class GDALConnection;

    // The connection's dataset (GDALDatasetH); null when there is none.
    void* dataset() const;

    GDALConnection* m_connection;
    std::string m_spatialRef;
    SpatialReferenceType m_spatialRefType;
    std::string m_layerName;
};

} // namespace StoreCore
} // namespace Vel

#endif
