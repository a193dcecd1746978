// The merge by neighbourhood of the building facade over the Liechtenstein
// buildings tiled side by side (100 copies, about 370,000 polygons), store
// to store, beside GEOS in the same run: an STRtree, the shares-an-edge-or-
// overlaps patterns of GEOSRelatePattern over its candidates, GEOSUnaryUnion
// of each component and the same layer (largest member's attributes, the
// members' FIDs) written through OGR. Counters give the clusters written,
// which must agree.

#include <CartoOps/building/BuildingProcessor.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// Holds the tiled input and the outputs of both benchmarks, which are kept apart by their stems
// merged_ours and merged_geos.
std::string processorBenchFolder()
{
    return BenchScratch::scratchFolder("buildingprocessor-bench");
}

std::string processorBenchInput(int tiles)
{
    // GDAL needs its drivers registered before a dataset can be opened or created. Both benchmarks
    // come through here first, and a repeated registration does no harm.
    GDALAllRegister();
    return BenchTiles::tiledShapefile(processorBenchFolder(), "buildings", tiles);
}

// Takes the path without extension and clears the shapefile with its side files, so that each pass
// creates its output afresh. Files that do not exist are passed over.
void processorBenchRemove(const std::string& stem)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".rsi", ".cpg", ".prj"})
        std::filesystem::remove(stem + ext);
}

void BM_BuildingProcessorNeighbourhoodMerge(benchmark::State& state)
{
    const std::string input = processorBenchInput(static_cast<int>(state.range(0)));
    const std::string stem = processorBenchFolder() + "/merged_ours";
    long clusters = 0;
    for (auto _ : state) {
        processorBenchRemove(stem);
        // The source is opened and both stores are closed within the timed loop, just as the GEOS
        // benchmark opens and closes its datasets there, so input and output cost counts on both
        // sides.
        StoreCore::DataStore* source = OverlayOps::DataStoreImport::importDataStore(input.c_str(), nullptr,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false);
        if (source == nullptr)
            std::abort();
        StoreCore::DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            StoreCore::DatastoreType_SHP, (stem + ".shp").c_str(), "merged_ours", source->GetFeatureSchema(), "",
            StoreCore::SpatialReferenceType_Uknown, true, false);
        // A null result is caught before the merge is called. A failure aborts the program, so
        // that a run which did no work cannot show up as a fast one.
        if (result == nullptr || !CartoKernel::BuildingProcessor::processBuildingMerge(source, result, "IDS"))
            std::abort();
        // The count has to be taken while the result store is still open.
        clusters = result->GetFeatureCount(true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
    state.counters["clusters"] = static_cast<double>(clusters);
}

// Climbs to the entry that is its own parent, pointing each visited entry at its grandparent to
// keep later climbs short. With 5 under 4 and 4 under 3, a search from 5 puts 5 directly under 3
// and returns 3.
long processorBenchRoot(std::vector<long>& parent, long i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Called by the tree for each candidate. The item is a building's index cast to a pointer, not an
// address, so index 0 arrives as a null pointer and is a valid hit.
void processorBenchCollect(void* item, void* data)
{
    static_cast<std::vector<long>*>(data)->push_back(static_cast<long>(reinterpret_cast<intptr_t>(item)));
}

void BM_BuildingProcessorNeighbourhoodMergeGeos(benchmark::State& state)
{
    const std::string input = processorBenchInput(static_cast<int>(state.range(0)));
    const std::string stem = processorBenchFolder() + "/merged_geos";
    GEOSContextHandle_t h = GEOS_init_r();
    long clusters = 0;
    for (auto _ : state) {
        processorBenchRemove(stem);
        GDALDatasetH in = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> shapes;
        BenchOgrGeos::readFeatures(h, layer, features, shapes);
        const long n = static_cast<long>(shapes.size());
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // The tree is filled completely before the first query, as an STRtree takes no more items
        // once it has been queried. It refers to the shapes without owning them, so they are freed
        // only after the tree.
        for (long i = 0; i < n; ++i)
            GEOSSTRtree_insert_r(h, tree, shapes[i], reinterpret_cast<void*>(intptr_t(i)));
        std::vector<long> parent(n);
        std::iota(parent.begin(), parent.end(), 0L);
        std::vector<long> hits;
        for (long i = 0; i < n; ++i) {
            hits.clear();
            GEOSSTRtree_query_r(h, tree, shapes[i], processorBenchCollect, &hits);
            for (long j : hits) {
                // Candidates include the building itself, and each pair turns up from both sides.
                // Keeping only j above i relates each pair once.
                if (j <= i)
                    continue;
                char* matrix = GEOSRelate_r(h, shapes[i], shapes[j]);
                // The fifth place of the matrix is boundary against boundary, where 1 means a
                // shared line; the first is interior against interior, where T means overlap. Two
                // squares sharing a side give FF2F11212 and match; two that touch at a corner have
                // 0 in the fifth place and do not.
                const bool neighbours = GEOSRelatePatternMatch_r(h, matrix, "****1****") == 1
                    || GEOSRelatePatternMatch_r(h, matrix, "T********") == 1;
                GEOSFree_r(h, matrix);
                if (neighbours)
                    parent[processorBenchRoot(parent, i)] = processorBenchRoot(parent, j);
            }
        }
        GEOSSTRtree_destroy_r(h, tree);
        std::map<long, std::vector<long>> components;
        for (long i = 0; i < n; ++i)
            components[processorBenchRoot(parent, i)].push_back(i);

        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (stem + ".shp").c_str(), 0, 0, 0,
            GDT_Unknown, nullptr);
        // The output takes over the fields of the input, so that the attributes of a member can be
        // copied by name; IDS is added to them.
        OGRLayerH to = BenchOgrGeos::createLayerLike(out, "merged_geos", OGR_L_GetGeomType(layer), layer,
            OGR_L_GetSpatialRef(layer));
        BenchOgrGeos::addField(to, "IDS", OFTString, 254);
        const int idsField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(to), "IDS");
        clusters = 0;
        for (const auto& component : components) {
            std::vector<GEOSGeometry*> parts;
            long largest = component.second.front();
            // The comparison below is strict, so equal areas keep the earlier member: 40, 90, 90
            // picks the second. If no area exceeds 0, the first member stays.
            double largestArea = 0.0;
            std::string ids;
            for (long i : component.second) {
                // Cloned because the collection will own its parts, while the originals are freed
                // at the end of the pass.
                parts.push_back(GEOSGeom_clone_r(h, shapes[i]));
                double area = 0.0;
                GEOSArea_r(h, shapes[i], &area);
                if (area > largestArea) {
                    largestArea = area;
                    largest = i;
                }
                const std::string next = (ids.empty() ? "" : ",") + std::to_string(OGR_F_GetFID(features[i]));
                // The limit is the width of the IDS field, and the comma counts. At 250 characters
                // ",1234" would make 255 and is left out whole, while ",123" makes 254 and fits,
                // so no FID is ever cut in the middle.
                if (ids.size() + next.size() <= 254)
                    ids += next;
            }
            GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(),
                static_cast<unsigned>(parts.size()));
            GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
            GEOSGeom_destroy_r(h, collection);
            // A component whose union fails is not written and not counted.
            if (united == nullptr)
                continue;
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(to));
            // This copies the geometry of the largest member along with its attributes, so it must
            // come before the union is set, or it would replace it.
            OGR_F_SetFrom(feature, features[largest], TRUE);
            OGR_F_SetFieldString(feature, idsField, ids.c_str());
            // The feature takes ownership of the OGR geometry, while the GEOS union remains with
            // this loop and is destroyed below.
            OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, united));
            if (OGR_L_CreateFeature(to, feature) == OGRERR_NONE)
                ++clusters;
            OGR_F_Destroy(feature);
            GEOSGeom_destroy_r(h, united);
        }
        GDALClose(out);
        // The features go before their dataset is closed, since they refer to the definition of
        // its layer.
        for (OGRFeatureH feature : features)
            OGR_F_Destroy(feature);
        for (GEOSGeometry* shape : shapes)
            GEOSGeom_destroy_r(h, shape);
        GDALClose(in);
    }
    // The context is finished last, after each pass has freed its geometries through it.
    GEOS_finish_r(h);
    state.counters["clusters"] = static_cast<double>(clusters);
}

} // namespace

// Here the argument is the total number of copies, not the number per side as in the other
// benchmark program.
BENCHMARK(BM_BuildingProcessorNeighbourhoodMerge)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildingProcessorNeighbourhoodMergeGeos)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
