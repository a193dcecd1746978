// Mission 281 projecting the Czech cadastral parcels (644 polygons, S-JTSK /
// Krovak) into geographic coordinates, the reference lent by a layer in
// WGS 84, beside OGR copying the same parcels through its coordinate
// transformation into a new shapefile; written into a private temporary
// folder.

#include "../common/ScratchFolder.h"

#include <TaskRunner/FunctionsProcessing.h>

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Returns a new reference that the caller owns and releases with OSRDestroySpatialReference.
OGRSpatialReferenceH geographicReference()
{
    OGRSpatialReferenceH wgs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs, 4326);
    // EPSG 4326 itself puts latitude first. This order makes x the longitude and y the latitude,
    // as shapefiles store points; without it GDAL 3 would hand back transformed points with the
    // two swapped.
    OSRSetAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
    return wgs;
}

// A new shapefile layer with the source layer's fields in the reference.
OGRLayerH createProjectedLike(GDALDatasetH& dataset, const std::string& path, OGRLayerH source,
    OGRSpatialReferenceH reference)
{
    // The handle goes out through the reference parameter, so the caller must close it. Closing is
    // also what completes the files on disk.
    dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    char** options = CSLSetNameValue(nullptr, "ENCODING", "UTF-8");
    // The layer takes the file's stem as its name, so "wgs.shp" gives the layer "wgs".
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, fs::path(path).stem().c_str(), reference,
        OGR_L_GetGeomType(source), options);
    CSLDestroy(options);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(source);
    // TRUE lets the driver adapt a field definition that the shapefile format cannot hold exactly
    // instead of refusing it.
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(layer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    return layer;
}

// The parcels copied into the folder, and an empty layer in WGS 84 that
// lends the mission its reference.
struct ProjectData {
    // Declared first, so the folder exists before the constructor body builds paths in it.
    BenchScratch::Folder folder{"vel-geometry-project"};
    std::string parcels;
    ProjectData()
    {
        GDALAllRegister();
        // With an empty path the names below would start at the file system root, so the set-up
        // stops here.
        if (folder.path.empty())
            std::abort();
        parcels = folder.path + "/parcels.shp";
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely.shp";
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (in == nullptr)
            std::abort();
        // No options are given, so GDAL picks the output format from the .shp extension and copies
        // fields, geometry and reference unchanged.
        GDALDatasetH copy = GDALVectorTranslate(parcels.c_str(), nullptr, 1, &in, nullptr, nullptr);
        if (copy == nullptr)
            std::abort();
        GDALClose(copy);
        OGRLayerH inLayer = GDALDatasetGetLayer(in, 0);
        OGRSpatialReferenceH wgs = geographicReference();
        GDALDatasetH lender = nullptr;
        createProjectedLike(lender, folder.path + "/wgs.shp", inLayer, wgs);
        // Closing writes the empty layer with its reference to disk, where the mission finds it by
        // name. The source closes last because inLayer belongs to it.
        GDALClose(lender);
        OSRDestroySpatialReference(wgs);
        GDALClose(in);
    }
};

const ProjectData& projectData()
{
    // Built on the first call and shared by both benchmarks. Each calls this before its loop, so
    // the copying stays out of the measured time.
    static ProjectData made;
    return made;
}

void BM_Mission281Project(benchmark::State& state)
{
    const ProjectData& data = projectData();
    // The batch log goes to the working folder.
    if (chdir(data.folder.path.c_str()) != 0)
        std::abort();
    // The layer names must match the files ProjectData makes: "parcels" for parcels.shp and "wgs"
    // for wgs.shp. The result goes under vel, which the loop clears.
    const std::string mission = "<Mission id=\"281\" note=\"宗地投影：\"><ParaIn><Layers note=\"SrsDataStore\">"
                                "<FilePath>parcels</FilePath></Layers><Layers note=\"PrjDataStore\"><FilePath>wgs"
                                "</FilePath></Layers><Parameter><ProcessMode>4</ProcessMode></Parameter></ParaIn>"
                                "<ParaOut><Layers note=\"DstDataStores\"><FilePath>vel/parcels_wgs</FilePath>"
                                "</Layers></ParaOut></Mission>";
    for (auto _ : state) {
        state.PauseTiming();
        // Each run starts without the output of the one before, and the deletion is not timed.
        fs::remove_all(data.folder.path + "/vel");
        state.ResumeTiming();
        if (!Vel::TaskRunner::FunctionsProcessing::DoXMLNode(mission.c_str(), data.folder.path.c_str(), false))
            state.SkipWithError("mission 281 failed");
    }
}

void BM_OgrProject(benchmark::State& state)
{
    const ProjectData& data = projectData();
    const std::string out = data.folder.path + "/gdal";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        // The shapefile driver is given a file path inside this folder, so the folder has to exist
        // again after the removal.
        fs::create_directory(out);
        state.ResumeTiming();
        GDALDatasetH source = GDALOpenEx(data.parcels.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH sourceLayer = GDALDatasetGetLayer(source, 0);
        OGRSpatialReferenceH wgs = geographicReference();
        // Opening the source and setting up the transformation happen inside the timed part and
        // are paid on each run.
        OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(OGR_L_GetSpatialRef(sourceLayer), wgs);
        GDALDatasetH target = nullptr;
        OGRLayerH targetLayer = createProjectedLike(target, out + "/parcels_wgs.shp", sourceLayer, wgs);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(targetLayer);
        OGR_L_ResetReading(sourceLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(sourceLayer)) {
            OGRFeatureH copy = OGR_F_Create(definition);
            // Copies attributes and geometry, so the transformation below changes the copy and
            // leaves the source feature as read.
            OGR_F_SetFrom(copy, feature, TRUE);
            // A record without geometry gives null here and is written with its attributes alone.
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(copy))
                OGR_G_Transform(geometry, transform);
            if (OGR_L_CreateFeature(targetLayer, copy) != OGRERR_NONE)
                state.SkipWithError("OGR write failed");
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        // Closing flushes what the driver still buffers, so it belongs to the timed work.
        GDALClose(target);
        OCTDestroyCoordinateTransformation(transform);
        OSRDestroySpatialReference(wgs);
        GDALClose(source);
    }
}

BENCHMARK(BM_Mission281Project)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OgrProject)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
