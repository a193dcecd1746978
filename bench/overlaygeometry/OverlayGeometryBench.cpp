// The store tools that most operators end or search with, beside the
// OGR/GEOS way of doing the same on the same files in the same run:
//  - DataGeometryRtree: two shapefile layers of N generated polygons each
//    (octagons on a jittered grid, the second layer shifted by half a cell)
//    read into one R-tree, then Q envelope searches, each hit mapped back to
//    its (FID, layer index). Beside it: both layers read through OGR into a
//    GEOS STRtree whose items carry (FID, layer), the same queries.
//  - DataGeometryOutput: M new points (one per feature of an M-feature
//    source layer with CODE, NAME and VALUE fields) written with their
//    source attributes into a new point shapefile. Beside it: OGR reads the
//    source and writes the same features into a new shapefile.
// Inputs are generated once per run in a private temporary folder. Peak
// memory ("peakMB", VmHWM after freed memory went back to the system) is
// exact when one benchmark runs per process (--benchmark_filter);
// "addedMB" is the peak above the resident size at the start of the run;
// "faults" counts the minor page faults of one iteration (fresh pages the
// heap touches). The R-tree run also reports "hitHash", an untimed
// fingerprint of every query's hits in the order they come (feature id,
// layer and every vertex of each hit), so that runs before and after a
// change can be compared exactly.
//
// Sizes: N = 500,000 polygons per layer and Q = 100,000 queries; M =
// 100,000. VEL_BENCH_SMALL=1 divides them by ten for a quick run.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/PeakMemory.h"
#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/PolygonHash.h"
#include "../common/TopologyHash.h"

#include <malloc.h>
#include <sys/resource.h>

#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

int scaled(int count)
{
    const char* small = std::getenv("VEL_BENCH_SMALL");
    return small != nullptr && *small == '1' ? count / 10 : count;
}

const int kPolygons = scaled(500000);
const int kQueries = scaled(100000);
const int kOutputs = scaled(100000);
// Cells of the polygon grid.
const double kCell = 10.0;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("overlaygeometry-bench");
}

int columnsOf(int count) { return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))); }

// Centre of polygon i of a layer.
void centreOf(int i, int count, unsigned layer, double& x, double& y)
{
    const int columns = columnsOf(count);
    x = kCell * (i % columns) + 0.5 * kCell + (layer == 1 ? 0.5 * kCell : 0.0);
    y = kCell * (i / columns) + 0.5 * kCell;
}

// N jittered octagons with CODE, NAME and VALUE, written through OGR.
void writePolygons(const std::string& path, int count, unsigned layerIndex)
{
    std::mt19937 random(11u + 31u * layerIndex);
    std::uniform_real_distribution<double> radius(2.0, 4.5);
    std::uniform_real_distribution<double> jitter(0.8, 1.1);
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, std::filesystem::path(path).stem().c_str(), nullptr,
                                             wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    BenchOgrGeos::addField(layer, "NAME", OFTString, 32);
    BenchOgrGeos::addField(layer, "VALUE", OFTReal, 18, 6);
    for (int i = 0; i < count; ++i) {
        double cx = 0, cy = 0;
        centreOf(i, count, layerIndex, cx, cy);
        const double r = radius(random);
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int k = 8; k > 0; --k) {
            const double angle = k * M_PI / 4.0;
            const double s = r * jitter(random);
            OGR_G_AddPoint_2D(ring, cx + s * std::cos(angle), cy + s * std::sin(angle));
        }
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetFieldString(feature, 1, ("parcel " + std::to_string(i)).c_str());
        OGR_F_SetFieldDouble(feature, 2, r * 1000.0 / 3.0);
        OGR_F_SetGeometryDirectly(feature, polygon);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

const std::vector<std::string>& polygonLayers()
{
    static std::vector<std::string> paths;
    if (paths.empty())
        for (unsigned layer = 0; layer < 2; ++layer) {
            paths.push_back(scratchFolder() + "/polygons" + std::to_string(layer) + ".shp");
            writePolygons(paths.back(), kPolygons, layer);
        }
    return paths;
}

const std::string& outputSource()
{
    static std::string path;
    if (path.empty()) {
        path = scratchFolder() + "/source.shp";
        writePolygons(path, kOutputs, 0);
    }
    return path;
}

// Query windows of about two cells over the grid, the same for both paths.
struct Window {
    double minX, minY, maxX, maxY;
};
const std::vector<Window>& windows()
{
    static std::vector<Window> list;
    if (list.empty()) {
        std::mt19937 random(5u);
        const double extent = kCell * columnsOf(kPolygons);
        std::uniform_real_distribution<double> place(0.0, extent);
        std::uniform_real_distribution<double> size(5.0, 20.0);
        for (int i = 0; i < kQueries; ++i) {
            const double x = place(random), y = place(random), w = size(random), h = size(random);
            list.push_back({x, y, x + w, y + h});
        }
    }
    return list;
}

// Returns freed memory to the system and restarts the peak at the resident
// size, which it returns (MB).
double freePeak()
{
    malloc_trim(0);
    BenchPeakMemory::reset();
    return BenchPeakMemory::peakMB();
}

DataStore* openShape(const std::string& path, bool update)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), update, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// Process CPU time in ms: on a shared machine the wall time of a phase
// measures the other processes as much as this one.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

double msSince(double start) { return cpuMs() - start; }

// Minor page faults of the process so far.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// ---- R-tree over layers ---------------------------------------------------------------------

void BM_DataGeometryRtree(benchmark::State& state)
{
    const std::vector<std::string>& paths = polygonLayers();
    const std::vector<Window>& queries = windows();
    double buildMs = 0, queryMs = 0, peak = 0, base = 0;
    long hits = 0, checksum = 0, faults = 0;
    std::uint64_t hitHash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base = freePeak();
        const long faultsBefore = minorFaults();
        state.ResumeTiming();
        double start = cpuMs();
        std::vector<DataStore*> stores;
        Vel::OverlayOps::DataGeometryRtree* rtree = Vel::OverlayOps::DataGeometryRtree::create();
        for (const std::string& path : paths) {
            stores.push_back(openShape(path, false));
            rtree->addSourceLayer(stores.back());
        }
        rtree->buildGeometryRtree();
        buildMs += msSince(start);
        start = cpuMs();
        Vel::CartoKernel::GeometryRTree* tree = rtree->getGeometryRtree();
        Vel::CartoKernel::GeometryRTree::GeometryList found;
        hits = checksum = 0;
        for (const Window& w : queries) {
            found.clear();
            tree->search(Vel::Geometries::Envelope(w.minX, w.minY, w.maxX, w.maxY), found);
            for (Vel::Geometries::Geometry* g : found) {
                int fid = -1, layer = -1;
                tree->search(g, fid, layer);
                checksum += fid + layer;
            }
            hits += static_cast<long>(found.size());
        }
        queryMs += msSince(start);
        state.PauseTiming();
        peak = BenchPeakMemory::peakMB();
        faults = minorFaults() - faultsBefore;
        hitHash = 14695981039346656037ULL;
        for (const Window& w : queries) {
            found.clear();
            tree->search(Vel::Geometries::Envelope(w.minX, w.minY, w.maxX, w.maxY), found);
            BenchRoads::hashMix(hitHash, static_cast<std::uint64_t>(found.size()));
            for (Vel::Geometries::Geometry* g : found) {
                int fid = -1, layer = -1;
                tree->search(g, fid, layer);
                BenchRoads::hashMix(hitHash, static_cast<std::uint64_t>(fid));
                BenchRoads::hashMix(hitHash, static_cast<std::uint64_t>(layer));
                BenchRoads::hashPolygonal(hitHash, g);
            }
        }
        state.ResumeTiming();
        Vel::OverlayOps::DataGeometryRtree::destroy(rtree);
        for (DataStore*& store : stores)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["buildCpuMs"] = buildMs / n;
    state.counters["queryCpuMs"] = queryMs / n;
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["checksum"] = static_cast<double>(checksum);
    state.counters["peakMB"] = peak;
    state.counters["addedMB"] = peak - base;
    state.counters["faults"] = static_cast<double>(faults);
    state.counters["hitHash"] = static_cast<double>(hitHash % 1000000007ULL);
}

struct GeosItem {
    GEOSGeometry* geometry;
    int fid;
    int layer;
};

void BM_OgrIntoGeosStrtree(benchmark::State& state)
{
    const std::vector<std::string>& paths = polygonLayers();
    const std::vector<Window>& queries = windows();
    double buildMs = 0, queryMs = 0, peak = 0, base = 0;
    long hits = 0, checksum = 0, faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base = freePeak();
        const long faultsBefore = minorFaults();
        state.ResumeTiming();
        double start = cpuMs();
        GEOSContextHandle_t h = GEOS_init_r();
        GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        std::vector<GeosItem> items;
        std::vector<unsigned char> wkb;
        for (size_t layer = 0; layer < paths.size(); ++layer) {
            GDALDatasetH dataset = GDALOpenEx(paths[layer].c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                              nullptr, nullptr);
            OGRLayerH ogrLayer = GDALDatasetGetLayer(dataset, 0);
            // Only geometries are needed.
            const char* ignored[] = {"CODE", "NAME", "VALUE", nullptr};
            OGR_L_SetIgnoredFields(ogrLayer, ignored);
            OGR_L_ResetReading(ogrLayer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(ogrLayer)) {
                OGRGeometryH g = OGR_F_GetGeometryRef(feature);
                if (g != nullptr) {
                    wkb.resize(static_cast<size_t>(OGR_G_WkbSize(g)));
                    OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
                    GEOSGeometry* geos = GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size());
                    items.push_back({geos, static_cast<int>(OGR_F_GetFID(feature)), static_cast<int>(layer)});
                }
                OGR_F_Destroy(feature);
            }
            GDALClose(dataset);
        }
        for (GeosItem& item : items)
            GEOSSTRtree_insert_r(h, tree, item.geometry, &item);
        // The tree is built at its first query: one empty query counts as
        // part of the build.
        {
            GEOSGeometry* nowhere = GEOSGeom_createRectangle_r(h, -10.0, -10.0, -9.0, -9.0);
            GEOSSTRtree_query_r(h, tree, nowhere, [](void*, void*) {}, nullptr);
            GEOSGeom_destroy_r(h, nowhere);
        }
        buildMs += msSince(start);
        start = cpuMs();
        hits = checksum = 0;
        struct Sink {
            long hits = 0, checksum = 0;
        } sink;
        for (const Window& w : queries) {
            GEOSGeometry* box = GEOSGeom_createRectangle_r(h, w.minX, w.minY, w.maxX, w.maxY);
            GEOSSTRtree_query_r(
                h, tree, box,
                [](void* item, void* data) {
                    const GeosItem* hit = static_cast<const GeosItem*>(item);
                    Sink* s = static_cast<Sink*>(data);
                    ++s->hits;
                    s->checksum += hit->fid + hit->layer;
                },
                &sink);
            GEOSGeom_destroy_r(h, box);
        }
        hits = sink.hits;
        checksum = sink.checksum;
        queryMs += msSince(start);
        peak = BenchPeakMemory::peakMB();
        faults = minorFaults() - faultsBefore;
        GEOSSTRtree_destroy_r(h, tree);
        for (GeosItem& item : items)
            GEOSGeom_destroy_r(h, item.geometry);
        GEOSWKBReader_destroy_r(h, reader);
        GEOS_finish_r(h);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["buildCpuMs"] = buildMs / n;
    state.counters["queryCpuMs"] = queryMs / n;
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["checksum"] = static_cast<double>(checksum);
    state.counters["peakMB"] = peak;
    state.counters["addedMB"] = peak - base;
    state.counters["faults"] = static_cast<double>(faults);
}

// ---- Geometry output ------------------------------------------------------------------------

// The new geometry of source feature i: a point beside its centre.
void newPoint(int i, double& x, double& y)
{
    centreOf(i, kOutputs, 0, x, y);
    x += 0.25;
}

std::string freshOutput(const char* name)
{
    return BenchScratch::freshFolder(scratchFolder() + "/out") + "/" + name + ".shp";
}

void BM_DataGeometryOutput(benchmark::State& state)
{
    const std::string source = outputSource();
    // The collected geometries exist before the collector runs.
    std::vector<std::unique_ptr<Vel::Geometries::Geometry, void (*)(Vel::Geometries::Geometry*)>> points;
    for (int i = 0; i < kOutputs; ++i) {
        double x = 0, y = 0;
        newPoint(i, x, y);
        points.emplace_back(Vel::Geometries::GeometryFactory::createPoint(x, y),
                            [](Vel::Geometries::Geometry* g) { Vel::Geometries::GeometryFactory::destoryGeometry(g); });
    }
    double peak = 0, base = 0;
    long written = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshOutput("ours");
        base = freePeak();
        state.ResumeTiming();
        DataStore* input = openShape(source, false);
        std::unique_ptr<Vel::StoreCore::FeatureSchema> schema(input->GetFeatureSchema()->Clone());
        schema->SetGeomType(Vel::Geometries::GeometryType_Point);
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            input, path.c_str(), "ours", Vel::StoreCore::DatastoreType_SHP, true, false, schema.get());
        Vel::OverlayOps::DataGeometryOutput output;
        output.addSourceLayer(input);
        output.addResultLayer(result);
        // Source feature ids of the shapefile provider count from 0.
        for (int i = 0; i < kOutputs; ++i)
            output.addGeometry(points[static_cast<size_t>(i)].get(), i, 0);
        ok = ok && output.outPutGeometry();
        written = result->GetFeatureCount(true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(input, true);
        state.PauseTiming();
        peak = BenchPeakMemory::peakMB();
        state.ResumeTiming();
    }
    if (!ok || written != kOutputs)
        state.SkipWithError("the collector did not write every feature");
    state.counters["written"] = static_cast<double>(written);
    state.counters["peakMB"] = peak;
    state.counters["addedMB"] = peak - base;
}

void BM_OgrWrite(benchmark::State& state)
{
    const std::string source = outputSource();
    std::vector<OGRGeometryH> points;
    for (int i = 0; i < kOutputs; ++i) {
        double x = 0, y = 0;
        newPoint(i, x, y);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, x, y);
        points.push_back(point);
    }
    double peak = 0, base = 0;
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshOutput("ogr");
        base = freePeak();
        state.ResumeTiming();
        GDALDatasetH input =
            GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH inLayer = GDALDatasetGetLayer(input, 0);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(inLayer);
        GDALDatasetH output = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0,
                                         GDT_Unknown, nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(output, "ogr", OGR_L_GetSpatialRef(inLayer), wkbPoint, nullptr);
        for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, f), TRUE);
        OGRFeatureDefnH outDefinition = OGR_L_GetLayerDefn(outLayer);
        OGR_L_ResetReading(inLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(inLayer)) {
            const GIntBig fid = OGR_F_GetFID(feature);
            OGRFeatureH copy = OGR_F_Create(outDefinition);
            OGR_F_SetFrom(copy, feature, TRUE);
            OGR_F_SetGeometry(copy, points[static_cast<size_t>(fid)]);
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        written = static_cast<long>(OGR_L_GetFeatureCount(outLayer, TRUE));
        GDALClose(output);
        GDALClose(input);
        state.PauseTiming();
        peak = BenchPeakMemory::peakMB();
        state.ResumeTiming();
    }
    for (OGRGeometryH point : points)
        OGR_G_DestroyGeometry(point);
    state.counters["written"] = static_cast<double>(written);
    state.counters["peakMB"] = peak;
    state.counters["addedMB"] = peak - base;
}

} // namespace

BENCHMARK(BM_OgrIntoGeosStrtree)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataGeometryRtree)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OgrWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataGeometryOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
