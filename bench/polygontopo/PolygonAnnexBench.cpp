// The parcels under 500 m² of the Czech cadastre, tiled 16 times (about
// 10,000 parcels), annexed into the neighbour of longest shared boundary,
// shapefile to shapefile. Beside it in the same run the same job with GEOS:
// the layer read through OGR, for each selected parcel the neighbours from
// an STRtree, the shared length of each by GEOSIntersection, the parcel
// unioned into the winner (the winner taking its growing geometry), and
// the result written through OGR. Target: at most twice the GEOS job.
// Counters: the parcels selected and the features written.

#include <CartoOps/polygontopo/PolygonAnnexor.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Times two ways of merging small parcels into the neighbour with which they share the longest
// boundary. BM_PolygonAnnexor drives the operator between two shapefile data stores, while
// BM_GeosAnnex does the work by hand with OGR, an STRtree and GEOS. Both get their input path from
// annexBenchSource and select by the same area limit, so their counters can be compared. Each
// iteration runs the whole job from opening the source to writing a target of its own, which must
// be cleared beforehand.
const char* const kAnnexBenchWhere = "VymeraParc < 500";
constexpr int kAnnexBenchTiles = 16;

std::string annexBenchScratch()
{
    return BenchScratch::scratchFolder("polygon-annex-bench");
}

// Both benchmarks come through here before their loops, so the drivers are registered before
// anything is opened and the tiling stays out of the timings.
std::string annexBenchSource()
{
    GDALAllRegister();
    return BenchTiles::tiledDataShapefile(annexBenchScratch(), "cadastre-cz", "parcely", kAnnexBenchTiles);
}

// Clears what the previous iteration left, outside the timed part. A shapefile is a set of files
// with one base name, so annexed.shp also takes annexed.dbf and the rest with it. A file that does
// not exist is no error for remove, which covers the first iteration.
void annexBenchRemoveShapefile(const std::string& path)
{
    const std::filesystem::path base(path);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi"})
        std::filesystem::remove(std::filesystem::path(base).replace_extension(extension));
}

void BM_PolygonAnnexor(benchmark::State& state)
{
    const std::string source = annexBenchSource();
    const std::string target = annexBenchScratch() + "/annexed.shp";
    double selected = 0;
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        annexBenchRemoveShapefile(target);
        state.ResumeTiming();
        DataStore* store = dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, source.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, target.c_str(), "annexed", store->GetFeatureSchema(), "",
            Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
        {
            // The inner block ends the operator's life before the two stores it was given are
            // released below.
            Vel::CartoKernel::PolygonAnnexor op;
            // Shared length is also the measure by which the GEOS job picks its winner.
            op.setPriorityType(Vel::CartoKernel::PolygonAnnexor::kPrioritySharedLength);
            op.setFuzzyTolerance(0.001);
            op.addOriginDataStore(store);
            op.addResultDataStore(result);
            op.addSplitSelections(store, kAnnexBenchWhere);
            selected = op.getSplitSelections().empty() ? 0 : static_cast<double>(op.getSplitSelections()[0].second.size());
            op.buildTopology();
            op.annex();
            // SkipWithError does not leave the loop body: after a failed export the count and both
            // releases below still run, and the benchmark then ends with the error.
            if (!op.exportResultData())
                state.SkipWithError("the export failed");
        }
        written = static_cast<double>(result->GetFeatureCount(true));
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    state.counters["selected"] = selected;
    state.counters["features"] = written;
}

// Carries state into the tree's callback, which is a plain C function pointer and so cannot
// capture anything.
struct AnnexBenchQuery {
    GEOSContextHandle_t handle;
    const std::vector<GEOSGeometry*>* geometries;
    std::size_t self;
    std::vector<std::size_t> found;
};

void BM_GeosAnnex(benchmark::State& state)
{
    const std::string source = annexBenchSource();
    const std::string target = annexBenchScratch() + "/geos_annexed.shp";
    double selected = 0;
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        annexBenchRemoveShapefile(target);
        state.ResumeTiming();
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> geometries;
        // The two vectors run in parallel: index i means the same parcel in features, geometries,
        // small and gone, and it is also the item stored in the tree.
        BenchOgrGeos::readFeatures(h, layer, features, geometries);
        const int areaField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "VymeraParc");
        std::vector<bool> small(features.size(), false);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < geometries.size(); ++i) {
            // The same test as kAnnexBenchWhere: an area of 499 is selected, one of exactly 500 is
            // not.
            small[i] = OGR_F_GetFieldAsDouble(features[i], areaField) < 500.0;
            // The item is the index itself cast to a pointer, not an address. The callback casts
            // it back and must never dereference it.
            GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i));
        }
        // Marks parcels already merged into another. They stay in the tree, so the neighbour loop
        // has to pass over them.
        std::vector<bool> gone(features.size(), false);
        selected = 0;
        // Parcels are taken in index order and see the merges made before them. If small parcel 2
        // goes into small parcel 5, then 5 is handled later with its grown shape and may itself
        // move into 8, taking 2 along.
        for (std::size_t i = 0; i < geometries.size(); ++i) {
            if (!small[i])
                continue;
            ++selected;
            AnnexBenchQuery query{h, &geometries, i, {}};
            GEOSSTRtree_query_r(
                h, tree, geometries[i],
                [](void* item, void* data) {
                    auto& q = *static_cast<AnnexBenchQuery*>(data);
                    const std::size_t other = reinterpret_cast<std::size_t>(item);
                    // A parcel's own envelope always matches its query, and its intersection with
                    // itself would compete as a neighbour.
                    if (other != q.self)
                        q.found.push_back(other);
                },
                &query);
            // The tree keeps the original envelopes: a parcel beside one
            // annexed before may miss the grown winner beyond them, which
            // spares the peer work rather than adding it.
            double best = 0.0;
            // The parcel's own index stands for "no winner yet" and is tested after the loop.
            std::size_t winner = i;
            for (std::size_t other : query.found) {
                if (gone[other])
                    continue;
                GEOSGeometry* shared = GEOSIntersection_r(h, geometries[i], geometries[other]);
                double length = 0.0;
                if (shared != nullptr) {
                    GEOSLength_r(h, shared, &length);
                    GEOSGeom_destroy_r(h, shared);
                }
                // The longest length wins and a tie goes to the lower index, so the result does
                // not depend on the order in which the tree reports neighbours. With 12 shared
                // with parcel 9 and 12 with parcel 4, parcel 4 wins either way. A neighbour
                // touching at a point only has length 0 and is not chosen.
                if (length > best || (length == best && length > 0.0 && other < winner)) {
                    best = length;
                    winner = other;
                }
            }
            // Without a neighbour of positive shared length the parcel is kept as it is, though it
            // still counts as selected.
            if (winner == i)
                continue;
            GEOSGeometry* merged = GEOSUnion_r(h, geometries[winner], geometries[i]);
            // A failed union leaves both parcels unchanged, and this one is written out like an
            // unselected one.
            if (merged == nullptr)
                continue;
            // The old shape can go only now, since the union has just read it. The slot then owns
            // the merged shape, so each slot still holds one geometry to destroy at the end.
            GEOSGeom_destroy_r(h, geometries[winner]);
            geometries[winner] = merged;
            gone[i] = true;
        }
        std::vector<OGRFeatureH> kept;
        for (std::size_t i = 0; i < features.size(); ++i) {
            if (gone[i]) {
                // Only the feature of an annexed parcel is dropped here; its GEOS geometry stays
                // in its slot until the final cleanup.
                OGR_F_Destroy(features[i]);
                continue;
            }
            // The feature takes ownership of the OGR geometry made here, while the GEOS one
            // remains with the vector.
            OGR_F_SetGeometryDirectly(features[i], BenchOgrGeos::toOgr(h, geometries[i]));
            kept.push_back(features[i]);
        }
        // The source layer serves as the pattern for the output, so the dataset must stay open
        // until this is done.
        written = static_cast<double>(BenchOgrGeos::writeFeaturesLike(kept, layer, target, "geos_annexed"));
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
        GDALClose(in);
        // The context goes last, because the destroy calls above still use it.
        GEOS_finish_r(h);
    }
    state.counters["selected"] = selected;
    state.counters["features"] = written;
}

BENCHMARK(BM_PolygonAnnexor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosAnnex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
