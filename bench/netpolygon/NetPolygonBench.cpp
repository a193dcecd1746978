// Faces of a topology written back as features with the attributes of the
// source feature each came from, end to end from the shapefiles on disk,
// beside GEOS on the same files in the same run:
//  - ours: both layers opened through the store front, read into one
//    topology by DataSpatialCheck (default steps), and every face written
//    by TopologyNetPolygonBuilder::restructGeometry into one shapefile per
//    source layer;
//  - GEOS: both layers read through OGR, the union of all polygon
//    boundaries (GEOSUnaryUnion noding the linework), GEOSPolygonize, an
//    STRtree over the source polygons, a prepared point-in-polygon test of
//    each face's interior point (GEOSPointOnSurface) against the sources,
//    and the faces written through OGR with their source's CODE and layer.
// Input: the paired layers of the topology-from-stores benchmark (two
// layers of N jittered octagons, each overlapping its partner), N = 10k and
// 50k per layer.
// Ours also runs with every tenth face and with every face handed over as
// uncertain (every face uncertain writes every face as the GEOS path does).
// A third benchmark times the uncertain pass alone with every tenth face
// uncertain, as it runs end to end: the topology is built and the certain
// faces are written outside the timed region, and the uncertain faces are
// then decided and written into the same result layers. It reports the time
// per uncertain face.

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/GeosFaces.h"
#include "../common/OgrGeos.h"
#include "../common/OverlapLayers.h"
#include "../common/ScratchFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("netpolygon-bench");
}

std::vector<std::string> inputsOf(int count)
{
    return BenchOverlapLayers::inputsOf(scratchFolder(), BenchOverlapLayers::Paired, count);
}

std::string freshOutputFolder()
{
    return BenchScratch::freshFolder(scratchFolder() + "/out");
}

// ---- Ours ------------------------------------------------------------------------------------

struct Opened {
    std::vector<DataStore*> sources;
    std::vector<DataStore*> results;

    ~Opened()
    {
        for (DataStore*& store : results)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        for (DataStore*& store : sources)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }

    bool open(const std::vector<std::string>& inputs, const std::string& folder)
    {
        for (const std::string& path : inputs)
            sources.push_back(static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
                nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP,
                Vel::StoreCore::Encoding_ASCII)));
        return makeResults(folder);
    }

    bool makeResults(const std::string& folder)
    {
        for (DataStore*& store : results)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        results.clear();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::string name = "faces" + std::to_string(i);
            results.push_back(Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                sources[i], (folder + "/" + name + ".shp").c_str(), name.c_str(), Vel::StoreCore::DatastoreType_SHP,
                true, false, nullptr));
        }
        for (DataStore* store : sources)
            if (store == nullptr)
                return false;
        for (DataStore* store : results)
            if (store == nullptr)
                return false;
        return true;
    }

    long written() const
    {
        long count = 0;
        for (DataStore* store : results)
            count += static_cast<long>(store->GetFeatureCount(true));
        return count;
    }
};

// Every step-th face of the topology (in its order), the others left out;
// a step of 0 gives none.
Vel::OverlayOps::TopologyNetPolygonBuilder::TopoPolygonVector everyStepth(Vel::Algorithm::Topology* topology,
                                                                          std::size_t step, bool chosen)
{
    Vel::OverlayOps::TopologyNetPolygonBuilder::TopoPolygonVector faces;
    std::size_t k = 0;
    for (Vel::Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        const bool picked = step != 0 && k++ % step == 0;
        if (picked == chosen)
            faces.push_back(face);
    }
    return faces;
}

// uncertainPercent: 0, 10 (every tenth face) or 100 (every face) handed
// over as uncertain; an uncertain face goes to the source holding its
// interior point (the certain pass writes a face only where it holds a
// delegate point of the feature its arcs carry).
void BM_TopologyFacesWrittenBack(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t step = state.range(1) == 0 ? 0 : static_cast<std::size_t>(100 / state.range(1));
    const std::vector<std::string> inputs = inputsOf(count);
    long faces = 0;
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        Opened stores;
        bool ok = stores.open(inputs, folder);
        Vel::OverlayOps::DataSpatialCheck check;
        for (DataStore* store : stores.sources)
            check.addOriginDataStore(store);
        ok = ok && check.buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false);
        Vel::OverlayOps::TopologyNetPolygonBuilder builder;
        for (std::size_t i = 0; i < stores.sources.size(); ++i) {
            builder.addSourceLayer(stores.sources[i]);
            builder.addResultLayer(stores.results[i]);
        }
        builder.setTopology(check.getTopology());
        if (ok && step != 0)
            builder.setUnCertaintyTopoPolygons(everyStepth(check.getTopology(), step, true));
        ok = ok && builder.restructGeometry();
        if (!ok) {
            state.SkipWithError("the topology could not be built or written");
            break;
        }
        state.PauseTiming();
        faces = static_cast<long>(check.getTopology()->getNetPolygonsSize());
        written = stores.written();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["written"] = static_cast<double>(written);
}

// ---- GEOS and OGR ----------------------------------------------------------------------------

struct Source {
    GEOSGeometry* polygon;
    const GEOSPreparedGeometry* prepared;
    int code;
    int layer;
};

long geosFacesWithAttributes(const std::vector<std::string>& inputs, const std::string& folder)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    std::vector<Source> sources;
    std::vector<unsigned char> wkb;
    for (std::size_t l = 0; l < inputs.size(); ++l) {
        BenchGeosFaces::appendRings(h, inputs[l], lines);
        GDALDatasetH dataset = GDALOpenEx(inputs[l].c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            GEOSGeometry* polygon = BenchOgrGeos::fromOgr(h, OGR_F_GetGeometryRef(feature), wkb);
            sources.push_back(Source{polygon, nullptr, OGR_F_GetFieldAsInteger(feature, 0), static_cast<int>(l)});
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
    }
    GEOSGeometry* linework =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, linework);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(h, parts, 1);
    const long count = faces == nullptr ? -1 : GEOSGetNumGeometries_r(h, faces);

    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (Source& source : sources)
        GEOSSTRtree_insert_r(h, tree, source.polygon, &source);

    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (folder + "/faces.shp").c_str(), 0, 0,
                                      0, GDT_Unknown, nullptr);
    OGRLayerH out = GDALDatasetCreateLayer(dataset, "faces", nullptr, wkbPolygon, nullptr);
    for (const char* name : {"CODE", "LAYER"}) {
        OGRFieldDefnH field = OGR_Fld_Create(name, OFTInteger);
        OGR_L_CreateField(out, field, TRUE);
        OGR_Fld_Destroy(field);
    }
    long written = 0;
    struct Query {
        GEOSContextHandle_t h;
        const GEOSGeometry* point;
        Source* found;
    };
    for (long i = 0; i < count; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, static_cast<int>(i));
        GEOSGeometry* point = GEOSPointOnSurface_r(h, face);
        Query query{h, point, nullptr};
        GEOSSTRtree_query_r(h, tree, point,
                            [](void* item, void* data) {
                                Query* q = static_cast<Query*>(data);
                                Source* source = static_cast<Source*>(item);
                                if (q->found != nullptr && (q->found->layer < source->layer
                                                            || (q->found->layer == source->layer
                                                                && q->found->code < source->code)))
                                    return;
                                if (source->prepared == nullptr)
                                    source->prepared = GEOSPrepare_r(q->h, source->polygon);
                                if (GEOSPreparedContains_r(q->h, source->prepared, q->point) == 1)
                                    q->found = source;
                            },
                            &query);
        GEOSGeom_destroy_r(h, point);
        if (query.found == nullptr)
            continue;
        OGRGeometryH geometry = BenchOgrGeos::toOgr(h, face);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(out));
        OGR_F_SetFieldInteger(feature, 0, query.found->code);
        OGR_F_SetFieldInteger(feature, 1, query.found->layer);
        OGR_F_SetGeometryDirectly(feature, geometry);
        if (OGR_L_CreateFeature(out, feature) == OGRERR_NONE)
            ++written;
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);

    GEOSSTRtree_destroy_r(h, tree);
    for (Source& source : sources) {
        if (source.prepared != nullptr)
            GEOSPreparedGeom_destroy_r(h, source.prepared);
        GEOSGeom_destroy_r(h, source.polygon);
    }
    GEOSGeom_destroy_r(h, faces);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, linework);
    GEOS_finish_r(h);
    return written;
}

void BM_GeosPolygonizeLocateAndOgrWrite(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> inputs = inputsOf(count);
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        written = geosFacesWithAttributes(inputs, folder);
    }
    state.counters["written"] = static_cast<double>(written);
}

// ---- Uncertain faces -------------------------------------------------------------------------

void BM_UncertainFaces(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> inputs = inputsOf(count);
    Opened stores;
    if (!stores.open(inputs, freshOutputFolder())) {
        state.SkipWithError("the layers could not be opened");
        return;
    }
    Vel::OverlayOps::DataSpatialCheck check;
    for (DataStore* store : stores.sources)
        check.addOriginDataStore(store);
    if (!check.buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false)) {
        state.SkipWithError("the topology could not be built");
        return;
    }
    const Vel::OverlayOps::TopologyNetPolygonBuilder::TopoPolygonVector uncertain =
        everyStepth(check.getTopology(), 10, true);
    const Vel::OverlayOps::TopologyNetPolygonBuilder::TopoPolygonVector certain =
        everyStepth(check.getTopology(), 10, false);
    double seconds = 0.0;
    double least = 0.0;
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!stores.makeResults(freshOutputFolder())) {
            state.SkipWithError("the result layers could not be made");
            break;
        }
        // The certain faces first, as the end-to-end run writes them.
        {
            Vel::OverlayOps::TopologyNetPolygonBuilder builder;
            for (std::size_t i = 0; i < stores.sources.size(); ++i) {
                builder.addSourceLayer(stores.sources[i]);
                builder.addResultLayer(stores.results[i]);
            }
            builder.setTopoPolygons(certain);
            if (!builder.restructGeometry()) {
                state.SkipWithError("the certain faces could not be written");
                break;
            }
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Without a topology only the uncertain faces are decided.
        Vel::OverlayOps::TopologyNetPolygonBuilder builder;
        for (std::size_t i = 0; i < stores.sources.size(); ++i) {
            builder.addSourceLayer(stores.sources[i]);
            builder.addResultLayer(stores.results[i]);
        }
        builder.setUnCertaintyTopoPolygons(uncertain);
        const bool ok = builder.restructGeometry();
        const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the uncertain faces could not be written");
            break;
        }
        seconds += run;
        least = least == 0.0 ? run : std::min(least, run);
        state.PauseTiming();
        written = stores.written();
        state.ResumeTiming();
    }
    const double faces = static_cast<double>(uncertain.size());
    state.counters["uncertain"] = faces;
    state.counters["written"] = static_cast<double>(written);
    state.counters["usPerUncertainFace"] = 1e6 * seconds / static_cast<double>(state.iterations()) / faces;
    state.counters["usPerUncertainFaceMin"] = 1e6 * least / faces;
}

} // namespace

BENCHMARK(BM_GeosPolygonizeLocateAndOgrWrite)->Arg(10000)->Arg(50000)->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(2);
// Arguments: polygons per layer, percentage of the faces uncertain.
BENCHMARK(BM_TopologyFacesWrittenBack)
    ->ArgsProduct({{10000, 50000}, {0, 10, 100}})
    ->ArgNames({"n", "uncertainPercent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_UncertainFaces)->Arg(10000)->Arg(50000)->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
