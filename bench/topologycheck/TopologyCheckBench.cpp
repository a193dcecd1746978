// Polygon layers checked through their common topology, and the result of a
// partial topology edit written back, each beside a reference in the same
// run:
//  - BM_TopologyFilter: two layers of N overlapping rectangles opened from
//    shapefiles, the topology built, every face classified by its covering
//    sources (cacValidPolygons) and all five kinds exported into shapefiles
//    (one per kind and layer).
//  - BM_GeosClassifyAndOgrWrite: the same shapefiles read through OGR, the
//    union of all polygon boundaries, GEOSPolygonize, for each face the
//    number of sources covering its interior point (STRtree and prepared
//    containment), and the classified faces written through OGR.
//  - BM_PartBuilderResult: one layer of 100k rectangles of which 1% meet
//    the overlay geometry; queryOverlays and ouputResult copy the other 99%
//    and rebuild the affected ones from their topology (built beforehand).
//  - BM_OgrCopyLayer: the same layer copied feature by feature through OGR.

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataTopologyFilter.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/GeosFaces.h"
#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("topologycheck-bench");
}

std::string freshOutputFolder()
{
    return BenchScratch::freshFolder(scratchFolder() + "/out");
}

// N axis-parallel rectangles of sides 2 to 8 over a square whose side grows
// with sqrt(N): each overlaps a few others, also across layers.
void writeRectangles(const std::string& path, int count, unsigned seed, double extentFactor)
{
    // The seed fixes the whole sequence of draws, so a given seed and count produce the same
    // rectangles on each run with the same standard library.
    std::mt19937 random(seed);
    // The area grows in step with the count, so density does not depend on size. With factor 8 and
    // 10000 rectangles the side is 8 * 100 = 800, which gives 64 square units per rectangle
    // against a mean rectangle area of 5 * 5 = 25.
    const double extent = extentFactor * std::sqrt(static_cast<double>(count));
    std::uniform_real_distribution<double> place(0.0, extent);
    std::uniform_real_distribution<double> side(2.0, 8.0);
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, std::filesystem::path(path).stem().c_str(), nullptr,
                                             wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    for (int i = 0; i < count; ++i) {
        // The four draws happen in the order written, since each declarator is completed before
        // the next. Reordering them would change the generated layers for the same seed.
        const double x = place(random), y = place(random), w = side(random), h = side(random);
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        OGR_G_AddPoint_2D(ring, x, y);
        OGR_G_AddPoint_2D(ring, x + w, y);
        OGR_G_AddPoint_2D(ring, x + w, y + h);
        OGR_G_AddPoint_2D(ring, x, y + h);
        // Only four corners are added by hand; closing the ring appends the first one again as the
        // fifth point.
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // The polygon takes over the ring here, and the feature takes over the polygon below, so
        // destroying the feature frees all three. Neither geometry may be destroyed separately.
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetGeometryDirectly(feature, polygon);
        // A missing rectangle would quietly change the workload that both sides of a comparison
        // read, so a failed write ends the program.
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    // Closing flushes the layer to disk, which has to happen before a benchmark opens the file.
    GDALClose(dataset);
}

// The two overlapping input layers of a size, written once.
std::vector<std::string> overlapInputs(int count)
{
    // The cache lasts for the process, so both benchmarks of a size read the very same files, and
    // a repeated call of a benchmark function does not write them again.
    static std::map<int, std::vector<std::string> > cache;
    auto found = cache.find(count);
    if (found != cache.end())
        return found->second;
    std::vector<std::string> paths;
    for (unsigned layer = 0; layer < 2; ++layer) {
        const std::string path =
            scratchFolder() + "/rect" + std::to_string(count) + "_" + std::to_string(layer) + ".shp";
        // The layer number enters the seed so that the two layers differ: for 10000 rectangles the
        // seeds are 10011 and 10018.
        writeRectangles(path, count, 11u + 7u * layer + static_cast<unsigned>(count), 8.0);
        paths.push_back(path);
    }
    cache[count] = paths;
    return paths;
}

// The store returned here belongs to the caller, who hands it back through release().
DataStore* openShape(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII));
}

void release(std::vector<DataStore*>& stores)
{
    for (DataStore*& store : stores)
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    stores.clear();
}

// ---- The topology filter --------------------------------------------------------------------

void BM_TopologyFilter(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> inputs = overlapInputs(count);
    std::vector<long> kinds(5, 0);
    for (auto _ : state) {
        // Only the preparation of the output folder is left out of the time. Opening the sources
        // is timed, as reading them is in the GEOS counterpart.
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        std::vector<DataStore*> sources;
        for (const std::string& input : inputs)
            sources.push_back(openShape(input));
        Vel::OverlayOps::DataTopologyFilter filter;
        for (DataStore* source : sources)
            filter.addOriginDataStore(source);
        filter.buildTopology();
        filter.cacValidPolygons();
        const char* names[] = {"valid", "intersect", "contain", "gap", "hole"};
        bool any = false;
        // Kinds count from 1 and the names from 0, so kind 4 is exported under names[3], as
        // gap0.shp and gap1.shp.
        for (int kind = 1; kind <= 5; ++kind) {
            std::vector<std::string> paths;
            Vel::OverlayOps::DataTopologyFilter::PathList list;
            for (int layer = 0; layer < 2; ++layer)
                paths.push_back(folder + "/" + names[kind - 1] + std::to_string(layer) + ".shp");
            // The pointers are taken only once paths is complete: a later push_back could
            // reallocate the strings and leave earlier c_str() results dangling. For the same
            // reason paths has to live until the export returns.
            for (const std::string& path : paths)
                list.push_back(path.c_str());
            // The export stands on the left of the || so that it runs for each kind. With the
            // operands swapped, the first success would short-circuit the remaining exports and
            // shorten the measured work.
            any = filter.exportResultData(list, kind) || any;
        }
        state.PauseTiming();
        // The counts have to be read before the filter is reset, and are collected with the clock
        // stopped because they serve only the counters.
        kinds = {static_cast<long>(filter.getValidPolygons().size()),
                 static_cast<long>(filter.getIntersectPolygons().size()),
                 static_cast<long>(filter.getContainPolygons().size()),
                 static_cast<long>(filter.getGapPolygons().size()), static_cast<long>(filter.getHolePolygons().size())};
        state.ResumeTiming();
        // The filter was given the source stores, so it is reset before they are released.
        filter.reset();
        release(sources);
        // This reports an error only if all five exports failed; a kind that yields nothing is
        // accepted as long as another one succeeds.
        if (!any) {
            state.SkipWithError("no kind could be exported");
            break;
        }
    }
    state.counters["valid"] = static_cast<double>(kinds[0]);
    state.counters["intersect"] = static_cast<double>(kinds[1]);
    state.counters["contain"] = static_cast<double>(kinds[2]);
    state.counters["gap"] = static_cast<double>(kinds[3]);
    state.counters["hole"] = static_cast<double>(kinds[4]);
}

// An input polygon with its prepared form, which stays null until a query first reaches the
// polygon. The prepared form refers to the polygon, so it must be destroyed before it.
struct Source {
    GEOSGeometry* polygon;
    const GEOSPreparedGeometry* prepared;
};

// Faces of the union of all boundaries, each with the number of sources
// covering its interior point, written through OGR with that count as KIND
// (0 none, 1 one, 2 several). The number of faces written.
long geosClassify(const std::vector<std::string>& inputs, const std::string& folder)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    std::vector<Source> sources;
    std::vector<unsigned char> wkb;
    for (const std::string& input : inputs) {
        // Each input is read twice: once for its rings, which become the linework, and once for
        // whole polygons, which are needed for the containment test.
        BenchGeosFaces::appendRings(h, input, lines);
        for (GEOSGeometry* polygon : BenchOgrGeos::readGeometries(h, input))
            sources.push_back(Source{polygon, nullptr});
    }
    // The collection takes over the line geometries, though not the array holding them, so
    // destroying linework at the end frees them all.
    GEOSGeometry* linework =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    // The union nodes the lines: crossings become shared end points and coincident stretches are
    // kept once. Polygonizing needs this, because it only joins lines at their ends.
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, linework);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(h, parts, 1);
    // If polygonizing fails, the count is zero, the loop below is skipped and an empty layer is
    // written.
    const long count = faces == nullptr ? 0 : GEOSGetNumGeometries_r(h, faces);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // The tree keeps the addresses of the vector's elements, so sources must not grow or be moved
    // from here until the tree is destroyed. Insertions also have to end before the first query,
    // which builds the tree.
    for (Source& source : sources)
        GEOSSTRtree_insert_r(h, tree, source.polygon, &source);

    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (folder + "/faces.shp").c_str(), 0, 0,
                                      0, GDT_Unknown, nullptr);
    OGRLayerH out = GDALDatasetCreateLayer(dataset, "faces", nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(out, "KIND", OFTInteger);
    // The callback is a plain C function pointer and can capture nothing, so the context, the
    // point and the running count travel through this struct.
    struct Query {
        GEOSContextHandle_t h;
        const GEOSGeometry* point;
        int covering;
    };
    long written = 0;
    for (long i = 0; i < count; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, static_cast<int>(i));
        // One point decides for the whole face. No source boundary runs through a face's interior,
        // so each source covers either all of it or none of it.
        GEOSGeometry* point = GEOSPointOnSurface_r(h, face);
        Query query{h, point, 0};
        // The tree only compares envelopes, so the callback receives candidates and must test each
        // one exactly.
        GEOSSTRtree_query_r(h, tree, point,
                            [](void* item, void* data) {
                                Query* q = static_cast<Query*>(data);
                                Source* source = static_cast<Source*>(item);
                                // Preparation happens on the first hit and is kept for later
                                // faces, so a source that covers several faces pays for it once
                                // and one never reached does not pay at all.
                                if (source->prepared == nullptr)
                                    source->prepared = GEOSPrepare_r(q->h, source->polygon);
                                // The call returns 1 for true, 0 for false and 2 for an exception.
                                // Comparing with 1 keeps a failed test from counting as cover.
                                if (GEOSPreparedContains_r(q->h, source->prepared, q->point) == 1)
                                    ++q->covering;
                            },
                            &query);
        GEOSGeom_destroy_r(h, point);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(out));
        // Counts above two are folded together: a face under five rectangles gets KIND 2, the same
        // as one under two, while an enclosed gap gets 0.
        OGR_F_SetFieldInteger(feature, 0, query.covering > 2 ? 2 : query.covering);
        // The feature owns the converted copy; the face itself remains part of the faces
        // collection and is freed with it.
        OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, face));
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
    // The context goes last, since all the destroy calls above still use it.
    GEOS_finish_r(h);
    return written;
}

void BM_GeosClassifyAndOgrWrite(benchmark::State& state)
{
    const std::vector<std::string> inputs = overlapInputs(static_cast<int>(state.range(0)));
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        written = geosClassify(inputs, folder);
    }
    state.counters["faces"] = static_cast<double>(written);
}

// ---- The part builder -----------------------------------------------------------------------

constexpr int kPartCount = 100000;

// One layer of 100k rectangles, written once; sparse enough that an overlay
// square of a tenth of the extent's side meets about 1% of them.
std::string partInput()
{
    // The initialiser runs on the first call only, so the part builder and the OGR copy share one
    // file that is written outside their timed loops.
    static const std::string path = [] {
        const std::string p = scratchFolder() + "/part.shp";
        writeRectangles(p, kPartCount, 5u, 12.0);
        return p;
    }();
    return path;
}

std::string overlayWkt()
{
    // The factor 12 must match the one passed to writeRectangles in partInput, or the square would
    // no longer lie in the middle of the layer. Here the extent is about 3795 and the square runs
    // from about 1708 to 2087. Rectangles average 5 a side and have 144 square units each, so
    // about (379 + 5)^2 / 144, or some 1030 of them, meet it.
    const double extent = 12.0 * std::sqrt(static_cast<double>(kPartCount));
    const double side = extent / 10.0;
    const double x = extent * 0.45;
    const std::string a = std::to_string(x), b = std::to_string(x + side);
    // The first corner is repeated from the same string, so the ring closes exactly despite the
    // rounding in to_string.
    return "POLYGON((" + a + " " + a + "," + b + " " + a + "," + b + " " + b + "," + a + " " + b + "," + a + " " + a
        + "))";
}

void BM_PartBuilderResult(benchmark::State& state)
{
    const std::string input = partInput();
    std::vector<DataStore*> sources{openShape(input)};
    Vel::Geometries::Geometry* overlay = Vel::GeosBridge::GeometryAlgo::geometryFromWKT(overlayWkt().c_str());
    // The topology of the affected features, as the editing operator would
    // have it, built outside the timed region.
    Vel::OverlayOps::TopologyPartBuilder probe;
    // The probe gets no result layer or topology; it only finds which features meet the overlay.
    // Index 0 below stands for the single source layer added here.
    probe.addSourceLayer(sources[0]);
    probe.addOverlayGeometry(overlay, false);
    probe.queryOverlays();
    const Vel::OverlayOps::TopologyPartBuilder::IdList affected = probe.getOverlays()[0];
    Vel::OverlayOps::DataSpatialCheck check;
    check.addOriginDataStore(sources[0]);
    // The filter limits the topology to the affected features, so the untouched 99% do not enter
    // it.
    check.addOriginDataStoreFilter(sources[0], affected);
    // The typed null selects the overload that takes a geometry.
    check.buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false);
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        std::vector<DataStore*> results{Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            sources[0], (folder + "/result.shp").c_str(), "result", Vel::StoreCore::DatastoreType_SHP, true, false,
            nullptr)};
        state.ResumeTiming();
        Vel::OverlayOps::TopologyPartBuilder builder;
        builder.addSourceLayer(sources[0]);
        builder.addResultLayer(results[0]);
        // All iterations use this one topology, so check has to outlive the loop.
        builder.setTopology(check.getTopology());
        builder.addOverlayGeometry(overlay, false);
        // The query is repeated inside the timed region; the ids found by the probe served only to
        // build the topology and to fill the counter.
        builder.queryOverlays();
        if (!builder.ouputResult()) {
            state.SkipWithError("the result could not be written");
            break;
        }
        state.PauseTiming();
        // The count needs the store still open, so it comes before the release.
        written = results[0]->GetFeatureCount(true);
        release(results);
        state.ResumeTiming();
    }
    state.counters["affected"] = static_cast<double>(affected.size());
    state.counters["written"] = static_cast<double>(written);
    Vel::Geometries::GeometryFactory::destoryGeometry(overlay);
    release(sources);
}

void BM_OgrCopyLayer(benchmark::State& state)
{
    const std::string input = partInput();
    long written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        GDALDatasetH source = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(source, 0);
        GDALDatasetH target = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (folder + "/copy.shp").c_str(), 0, 0,
                                         0, GDT_Unknown, nullptr);
        OGRLayerH to = GDALDatasetCreateLayer(target, "copy", nullptr, wkbPolygon, nullptr);
        BenchOgrGeos::addField(to, "CODE", OFTInteger);
        // The count restarts with each iteration, so the counter shows the features of one copy
        // and not a sum over all iterations.
        written = 0;
        OGR_L_ResetReading(from);
        // Each feature read belongs to the caller and is destroyed at the end of the body; a null
        // result ends the loop.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(from)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
            // TRUE makes the copy forgiving, so a source field without a counterpart in the target
            // does not make it fail.
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGR_L_CreateFeature(to, copy) == OGRERR_NONE)
                ++written;
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        GDALClose(target);
        GDALClose(source);
    }
    state.counters["written"] = static_cast<double>(written);
}

} // namespace

// The argument is the number of rectangles per layer, so 10000 means 20000 in all. Iterations are
// fixed because one pass is already long.
BENCHMARK(BM_GeosClassifyAndOgrWrite)->Arg(10000)->Arg(50000)->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TopologyFilter)->Arg(10000)->Arg(50000)->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OgrCopyLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PartBuilderResult)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The drivers must be registered before any benchmark runs, since GDALGetDriverByName finds
    // only registered ones.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
