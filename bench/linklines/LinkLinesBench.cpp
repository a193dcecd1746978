// Joining line features whose ends meet into longer lines and writing each
// joined line with the attributes of one member to a new shapefile, beside
// GEOS and OGR on the same file in the same run:
//  - ours: the layer opened through the store front, DataStoreTopo::
//    topolinkLine (plain, and with strokes) into a layer created with the
//    source's schema;
//  - GEOS: the layer read through OGR, GEOSLineMerge_r over all lines, each
//    merged line given the attributes of a member (an STR tree of the
//    sources, the first source within 1e-6 of the merged line's first
//    segment's midpoint), written through OGR.
// Input: a street grid of N x N streets cut at every crossing into one-edge
// features (N = 224 gives about 100k, N = 708 about one million features).

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataStoreTopo.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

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
    return BenchScratch::scratchFolder("linklines-bench");
}

// N rows and N columns of spacing 10 with jittered crossings, one feature
// per edge between two crossings.
void writeGrid(const std::string& path, int n)
{
    // The seed depends on n alone, so a given n gives the same grid on every run of the same
    // build, and both benchmarks at that n measure the same coordinates.
    std::mt19937 random(17u + static_cast<unsigned>(n));
    // A shift below 1 on a spacing of 10 keeps neighbouring crossings at least 8 apart along their
    // street, so no edge collapses and no two crossings swap places.
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::vector<double> xs(static_cast<std::size_t>(n) * n), ys(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        // k counts row by row: k % n is the column and k / n the row. With n = 224, k = 225 is
        // column 1 of row 1, near (10, 10).
        xs[k] = 10.0 * static_cast<double>(k % n) + jitter(random);
        ys[k] = 10.0 * static_cast<double>(k / n) + jitter(random);
    }
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "grid", nullptr, wkbLineString, nullptr);
    BenchOgrGeos::addField(layer, "EDGE", OFTInteger);
    int edge = 0;
    // Direction 0 writes the edges along the rows, direction 1 those along the columns, n * (n -
    // 1) each: 99,904 features for n = 224 and 1,001,112 for n = 708.
    for (int direction = 0; direction < 2; ++direction)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                // In direction 0, i is the row and j the column; in direction 1 they trade roles,
                // and b lies one row further instead of one column. With n = 224, i = 2, j = 3,
                // the edge runs from 451 to 452, or from 674 to 898.
                const std::size_t a = direction == 0 ? static_cast<std::size_t>(i) * n + j
                                                     : static_cast<std::size_t>(j) * n + i;
                const std::size_t b = direction == 0 ? a + 1 : a + static_cast<std::size_t>(n);
                OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
                // Edges meeting at a crossing read the same array entries, so their ends are
                // bit-identical. GEOS line merging depends on that, as it joins only exactly equal
                // end points and takes no tolerance.
                OGR_G_AddPoint_2D(line, xs[a], ys[a]);
                OGR_G_AddPoint_2D(line, xs[b], ys[b]);
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGR_F_SetFieldInteger(feature, 0, edge++);
                // The feature takes ownership of the line, so destroying the feature below frees
                // both.
                OGR_F_SetGeometryDirectly(feature, line);
                if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(feature);
            }
    // Closing flushes the shapefile, which has to happen before either variant opens it.
    GDALClose(dataset);
}

std::string inputOf(int n)
{
    // Keeps the path of each grid written in this process, so the benchmarks sharing an n write it
    // only once.
    static std::map<int, std::string> made;
    auto found = made.find(n);
    if (found != made.end())
        return found->second;
    const std::string path = scratchFolder() + "/grid" + std::to_string(n) + ".shp";
    writeGrid(path, n);
    made[n] = path;
    return path;
}

// The output goes to a folder beside the grid files, not among them, so renewing it leaves the
// cached inputs alone.
std::string freshOutputFolder()
{
    return BenchScratch::freshFolder(scratchFolder() + "/out");
}

// Opening, joining, counting and releasing all happen in here and so fall within the measured
// time. ok is set on every path; the return value is the feature count of the result, or 0 without
// one.
long linkWithStores(const std::string& input, const std::string& folder, bool optimise, bool& ok)
{
    DataStore* source = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, input.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
    if (source == nullptr) {
        ok = false;
        return 0;
    }
    const std::string output = folder + "/joined.shp";
    DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, output.c_str(), "joined", source->GetFeatureSchema(), "",
        Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
    // The tolerance of 0.001 is tiny beside the edge length of at least 8, so only ends of the
    // same crossing can meet. Without a result store the join isn't tried and ok becomes false.
    ok = result != nullptr && Vel::OverlayOps::DataStoreTopo::topolinkLine(source, 0.001, result, optimise);
    // The count has to be taken before the result store is released.
    const long lines = result != nullptr ? result->GetFeatureCount(true) : 0;
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    return lines;
}

long linkWithGeos(const std::string& input, const std::string& folder, bool& ok)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GDALDatasetH dataset = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> lines;
    BenchOgrGeos::readFeatures(h, layer, features, lines);
    // The collection takes ownership of the geometries, though not of the array. The source lines
    // are therefore freed with it at the end and must not be destroyed singly.
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                                    static_cast<unsigned>(lines.size()));
    // GEOS merges only through points where exactly two lines end. In this grid those are the four
    // corners, each turning two edges into one, so n = 224 should give 99,904 - 4 = 99,900 lines.
    GEOSGeometry* merged = GEOSLineMerge_r(h, all);

    // The tree's items are source indices cast to pointers, not addresses, so they must never be
    // dereferenced. All inserts come before the first query, since an STR tree takes no more items
    // once it has been queried.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < lines.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, GEOSGetGeometryN_r(h, all, static_cast<int>(i)), reinterpret_cast<void*>(i));

    const std::string output = folder + "/joined.shp";
    GDALDatasetH out =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer = BenchOgrGeos::createLayerLike(out, "joined", wkbLineString, layer);

    // The GEOS callback is a plain C function pointer, so the lambda can't capture anything; what
    // it needs and what it finds travel through this struct. A found of -1 means no source yet.
    struct Query {
        GEOSContextHandle_t h;
        GEOSGeometry* all;
        const GEOSGeometry* point;
        long found;
    };
    long written = 0;
    ok = merged != nullptr;
    const int count = merged != nullptr ? GEOSGetNumGeometries_r(h, merged) : 0;
    for (int m = 0; m < count; ++m) {
        const GEOSGeometry* line = GEOSGetGeometryN_r(h, merged, m);
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, line);
        // The midpoint of the first segment singles out one source, whereas an end point may be
        // shared by up to four edges.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSCoordSeq_getXY_r(h, sequence, 0, &x0, &y0);
        GEOSCoordSeq_getXY_r(h, sequence, 1, &x1, &y1);
        GEOSGeometry* middle = GEOSGeom_createPointFromXY_r(h, 0.5 * (x0 + x1), 0.5 * (y0 + y1));
        Query query{h, all, middle, -1};
        GEOSSTRtree_query_r(
            h, tree, middle,
            [](void* item, void* data) {
                Query* q = static_cast<Query*>(data);
                const long index = static_cast<long>(reinterpret_cast<std::size_t>(item));
                double distance = 1.0;
                // The tree reports candidates by bounding box only, in no promised order, so the
                // distance decides and the lowest index wins: if 7 and then 3 both match, 3 stays.
                // Testing the index first spares needless distance calls.
                if ((q->found < 0 || index < q->found) &&
                    GEOSDistance_r(q->h, GEOSGetGeometryN_r(q->h, q->all, static_cast<int>(index)), q->point,
                                   &distance) == 1 &&
                    distance <= 1e-6)
                    q->found = index;
            },
            &query);
        GEOSGeom_destroy_r(h, middle);
        // A merged line with no matching source is left out of the output and the count, without
        // clearing ok.
        if (query.found < 0)
            continue;
        OGRGeometryH geometry = BenchOgrGeos::toOgr(h, line);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
        // SetFrom copies the source's geometry along with its attributes, so the joined line must
        // be set afterwards to replace it. The index is valid only because features and lines run
        // in parallel.
        OGR_F_SetFrom(feature, features[static_cast<std::size_t>(query.found)], TRUE);
        OGR_F_SetGeometryDirectly(feature, geometry);
        if (OGR_L_CreateFeature(outLayer, feature) == OGRERR_NONE)
            ++written;
        else
            ok = false;
        OGR_F_Destroy(feature);
    }
    // Closing writes out what is still buffered, so that cost is part of the measured time, too.
    GDALClose(out);
    GEOSSTRtree_destroy_r(h, tree);
    GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, all);
    for (OGRFeatureH feature : features)
        OGR_F_Destroy(feature);
    GDALClose(dataset);
    // The context goes last because the GEOS destroy calls above still need it.
    GEOS_finish_r(h);
    return written;
}

void BM_GeosLineMergeAndOgrWrite(benchmark::State& state)
{
    // The grid is made before the loop, so writing it is never timed.
    const std::string path = inputOf(static_cast<int>(state.range(0)));
    long lines = 0;
    bool ok = true;
    for (auto _ : state) {
        // Preparing the output folder is kept out of the measured time.
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        lines = linkWithGeos(path, folder, ok);
        if (!ok) {
            state.SkipWithError("GEOS or OGR failed");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_TopolinkLineStoreToStore(benchmark::State& state)
{
    const std::string path = inputOf(static_cast<int>(state.range(0)));
    // The second argument is the stroke flag: 0 joins plainly, 1 with strokes.
    const bool optimise = state.range(1) != 0;
    long lines = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        lines = linkWithStores(path, folder, optimise, ok);
        // After SkipWithError the loop has to be left by hand; the counter below then shows the
        // lines of the failed attempt.
        if (!ok) {
            state.SkipWithError("the join failed");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
}

} // namespace

// Arguments: streets per direction (and for ours the stroke flag).
BENCHMARK(BM_GeosLineMergeAndOgrWrite)->Arg(224)->Arg(708)->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TopolinkLineStoreToStore)
    ->Args({224, 0})
    ->Args({224, 1})
    ->Args({708, 0})
    ->Args({708, 1})
    ->ArgNames({"n", "strokes"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    // The drivers must be registered before the benchmarks run, since these look up the shapefile
    // driver by name, first of all to write the grid.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
