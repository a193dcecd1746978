// Reprojection of a raster file into a GeoTIFF (GDALDataCommandStore::warpImage).

#include <RasterStore/GDALConnection.h>
#include <RasterStore/GDALDataCommandStore.h>

#include "RasterSupport.h"

#include <StoreCore/LastError.h>
#include <StoreCore/ValueText.h>

#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

using RasterSupport::GdalErrors;

namespace {

const char* const kGeoTiffDriver = "GTiff";

// GDAL handles are plain void pointers, so unique_ptr needs its own deleter. Closing a written
// dataset also flushes it, which is why the warps below close their target before they judge
// success.
struct DatasetCloser {
    void operator()(void* dataset) const
    {
        if (dataset)
            GDALClose(dataset);
    }
};
using DatasetHandle = std::unique_ptr<void, DatasetCloser>;

// A transformer refers to the datasets it was made from and has to be destroyed before they are
// closed.
struct TransformerDestroyer {
    void operator()(void* transformer) const
    {
        if (transformer)
            GDALDestroyGenImgProjTransformer(transformer);
    }
};
using TransformerHandle = std::unique_ptr<void, TransformerDestroyer>;

// The WKT of a reference given in any form GDAL reads; empty when unreadable.
std::string wktOf(const char* reference)
{
    // The reference object is released on both the readable and the unreadable path. The exported
    // text is allocated by GDAL and must go back through CPLFree once it has been copied.
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    std::string wkt;
    if (OSRSetFromUserInput(srs, reference) == OGRERR_NONE) {
        char* text = nullptr;
        if (OSRExportToWkt(srs, &text) == OGRERR_NONE && text)
            wkt = text;
        CPLFree(text);
    }
    OSRDestroySpatialReference(srs);
    return wkt;
}

// The logic of GDAL's simple warper: the target takes the size and
// geotransform GDAL suggests for the source in the target reference, the
// source's band count and the type of its first band; GDALSimpleImageWarp
// fills it by nearest neighbour.
bool simpleWarp(GDALDatasetH source, const char* sourceSrs, const char* targetSrs, const std::string& targetPath,
    GdalErrors& errors)
{
    // Resolved before anything is created, so an unreadable target reference fails without leaving
    // a half-made file. The WKT is also what gets stored in the target further down.
    const std::string targetWkt = wktOf(targetSrs);
    if (targetWkt.empty())
        return LastError::fail("raster warp", errors.reason(std::string("the target reference cannot be read: ") + targetSrs));
    const int bandCount = GDALGetRasterCount(source);
    if (bandCount < 1)
        return LastError::fail("raster warp", "the source has no band");

    // SRC_SRS overrides the reference stored in the source. CSLSetNameValue may reallocate the
    // list, so its result has to be assigned back. The list is needed for both transformers, and
    // each early return up to the second one must free it.
    char** options = nullptr;
    options = CSLSetNameValue(options, "SRC_SRS", sourceSrs);
    options = CSLSetNameValue(options, "DST_SRS", targetSrs);
    // Without a target dataset this transformer maps source pixels to coordinates in the target
    // reference, which is the form GDALSuggestedWarpOutput needs to work out an extent and a pixel
    // size.
    TransformerHandle suggestion(GDALCreateGenImgProjTransformer2(source, nullptr, options));
    if (!suggestion) {
        CSLDestroy(options);
        return LastError::fail("raster warp", errors.reason("no transformation between the two references"));
    }
    double transform[6];
    int pixels = 0;
    int lines = 0;
    if (GDALSuggestedWarpOutput(source, GDALGenImgProjTransform, suggestion.get(), transform, &pixels, &lines)
        != CE_None) {
        CSLDestroy(options);
        return LastError::fail("raster warp", errors.reason("no output extent can be worked out"));
    }
    suggestion.reset();

    GDALDriverH driver = GDALGetDriverByName(kGeoTiffDriver);
    if (driver == nullptr) {
        CSLDestroy(options);
        return LastError::fail("raster warp", "GDAL has no GeoTIFF driver");
    }
    // One data type serves the whole file: bands of a mixed source all take the type of band 1.
    DatasetHandle target(GDALCreate(driver, targetPath.c_str(), pixels, lines, bandCount,
        GDALGetRasterDataType(GDALGetRasterBand(source, 1)), nullptr));
    if (!target) {
        CSLDestroy(options);
        return LastError::fail("raster warp", errors.reason("the target cannot be created"));
    }
    // Both must be set before the second transformer is created, because it reads the target's
    // geotransform to turn target coordinates into target pixels.
    GDALSetGeoTransform(target.get(), transform);
    GDALSetProjection(target.get(), targetWkt.c_str());

    TransformerHandle transformer(GDALCreateGenImgProjTransformer2(source, target.get(), options));
    CSLDestroy(options);
    if (!transformer)
        return LastError::fail("raster warp", errors.reason("no transformation between the two references"));
    // GDAL counts bands from 1, so three bands give the list {1, 2, 3}. The same list is good for
    // reading and writing.
    std::vector<int> bands(bandCount);
    for (int i = 0; i < bandCount; ++i)
        bands[i] = i + 1;
    if (!GDALSimpleImageWarp(source, target.get(), bandCount, bands.data(), GDALGenImgProjTransform,
            transformer.get(), nullptr, nullptr, nullptr))
        return LastError::fail("raster warp", errors.reason("the warp failed"));
    // The order matters: the transformer goes before the dataset it refers to, and the dataset is
    // closed before errors is asked, since a full disk may show only when the last blocks are
    // written. errors has been collecting since before the source was opened, so a failure GDAL
    // reported anywhere along the way fails the warp.
    transformer.reset();
    target.reset();
    return !errors.failed() || LastError::fail("raster warp", errors.reason("the target cannot be written"));
}

// GDAL's full warper with the arguments of gdalwarp: each reference and the
// nodata value are one argument each, whatever blanks they hold.
bool fullWarp(GDALDatasetH source, const char* sourceSrs, const char* targetSrs, double nodata,
    const std::string& targetPath, GdalErrors& errors)
{
    // Kept in a named string because the argument list holds a pointer into it.
    const std::string nodataText = ValueText::shortest(nodata);
    // The list ends with a null pointer, as GDAL expects. Size, extent and band types are not
    // given, so GDAL derives them from the source; resampling is bilinear here, unlike in
    // simpleWarp.
    const char* arguments[] = {"-s_srs", sourceSrs, "-t_srs", targetSrs, "-dstnodata", nodataText.c_str(), "-r",
        "bilinear", "-of", kGeoTiffDriver, nullptr};
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
    if (options == nullptr)
        return LastError::fail("raster warp", errors.reason("the warp options are not accepted"));
    GDALWarpAppOptionsSetQuiet(options, TRUE);
    int usageError = FALSE;
    GDALDatasetH sources[1] = {source};
    // With a path and no target dataset, GDALWarp creates the file itself.
    DatasetHandle target(GDALWarp(targetPath.c_str(), nullptr, 1, sources, options, &usageError));
    // Freed before the result is examined, so neither outcome leaks the options.
    GDALWarpAppOptionsFree(options);
    if (!target)
        return LastError::fail("raster warp", errors.reason("the warp failed"));
    // Closing writes the remaining blocks, and a failure there reaches errors in time for the
    // check below.
    target.reset();
    return !errors.failed() || LastError::fail("raster warp", errors.reason("the target cannot be written"));
}

} // namespace

// Missing arguments and drive letters are refused before GDAL is touched. The chosen warp writes
// and closes a staged file, and commit then moves it to the target path, so a failure leaves an
// earlier file there as it was. The nodata value is used by the full warp and ignored by the
// simple one.
bool GDALDataCommandStore::warpImage(const char* sourcePath, const char* sourceSrs, const char* targetPath,
    const char* targetSrs, double nodata, bool simple)
{
    if (sourcePath == nullptr || sourceSrs == nullptr || targetPath == nullptr || targetSrs == nullptr)
        return LastError::fail("raster warp", "a path or a spatial reference is missing");
    const std::string from = RasterSupport::platformPath(sourcePath);
    const std::string to = RasterSupport::platformPath(targetPath);
    if (RasterSupport::hasDriveLetter(from) || RasterSupport::hasDriveLetter(to))
        return LastError::fail("raster warp", "a path with a drive letter names nothing on this system");

    GDALConnection::initialGDAL();
    // Declared before the source and the output so that it is destroyed after them and still
    // catches what GDAL says while the source closes.
    GdalErrors errors;
    DatasetHandle source(GDALOpenEx(from.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!source)
        return LastError::fail("raster " + from, errors.reason("cannot be opened"));
    RasterSupport::StagedOutput output(to);
    // The constructor of StagedOutput has already put the reason into LastError.
    if (!output.ready())
        return false;
    const bool warped = simple ? simpleWarp(source.get(), sourceSrs, targetSrs, output.path(), errors)
                               : fullWarp(source.get(), sourceSrs, targetSrs, nodata, output.path(), errors);
    // The warps report only what failed; the two paths are added here. The partly written file
    // disappears with output.
    if (!warped) {
        LastError::addContext("raster " + from + " to " + to);
        return false;
    }
    return output.commit();
}

} // namespace StoreCore
} // namespace Vel
