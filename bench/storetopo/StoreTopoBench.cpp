// Splitting the lines of a shapefile at their mutual crossings and writing
// every piece with the attributes of its source line to a new shapefile,
// beside GEOS and OGR on the same file in the same run:
//  - ours: the layer opened through the store front, DataStoreTopo::
//    topoSplitLine into a layer created with the source's schema;
//  - GEOS: the layer read through OGR, GEOSNode_r over all lines, each piece
//    given back its source line (an STR tree of the sources, the first
//    source within 1e-6 of the piece's first segment's midpoint), and the
//    pieces written through OGR as clones of their source features.
// Inputs: the Liechtenstein roads (copied to a scratch folder), and a street
// grid of N x N streets, each a full row or column of N - 1 jittered
// segments (N = 708 gives about one million segments).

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

// Two benchmarks split the same input lines at their crossings and write the pieces, so their
// times and piece counts can be compared. Each asks inputOf for the shapefile, which is made on
// first use and then reused, and gets its output folder while the clock is paused. Everything from
// opening the input to closing the output is timed, because both split functions do all of it
// themselves. The GEOS benchmark leaves its piece count in geosPieces, keyed by input and size,
// and the store benchmark reads it, so GEOS has to run first for the count to appear.
std::string scratchFolder()
{
    return BenchScratch::scratchFolder("storetopo-bench");
}

// The values double as the first benchmark argument and are cast back from state.range(0), so the
// order here must match the registrations.
enum Input { Roads = 0, Grid = 1 };

// N rows and N columns of spacing 10, every vertex moved by up to 1.
void writeGrid(const std::string& path, int n)
{
    // Seeding from n gives the same grid for the same n on every run with the same standard
    // library, which keeps timings comparable.
    std::mt19937 random(11u + static_cast<unsigned>(n));
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "grid", nullptr, wkbLineString, nullptr);
    BenchOgrGeos::addField(layer, "STREET", OFTInteger);
    BenchOgrGeos::addField(layer, "NAME", OFTString, 24);
    int street = 0;
    for (int direction = 0; direction < 2; ++direction) {
        for (int i = 0; i < n; ++i) {
            OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
            // Vertices between the crossings, so that every crossing falls
            // inside a segment of both lines.
            for (int j = 0; j < n; ++j) {
                // Vertices sit near 5, 15, 25 along the street, while the streets crossing it lie
                // within 1 of a multiple of 10. Column 1 is at x between 9 and 11, and the row's
                // vertices around it are at 4 to 6 and 14 to 16, so the crossing is strictly
                // inside a segment. Streets numbered 0 lie before the first vertices of the others
                // and cross nothing. With n = 708 that leaves 707 x 707 = 499849 crossings, each
                // adding two pieces to the 1416 streets: 1001114 pieces.
                const double along = 10.0 * j + 5.0 + jitter(random);
                const double across = 10.0 * i + jitter(random);
                if (direction == 0)
                    OGR_G_AddPoint_2D(line, along, across);
                else
                    OGR_G_AddPoint_2D(line, across, along);
            }
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // Fields 0 and 1 are STREET and NAME, in the order they were added. STREET runs on
            // across both directions, so with n = 708 the rows get 0 to 707 and the columns 708 to
            // 1415.
            OGR_F_SetFieldInteger(feature, 0, street);
            OGR_F_SetFieldString(feature, 1, ((direction == 0 ? "row " : "column ") + std::to_string(i)).c_str());
            // The feature takes ownership of the line, so destroying the feature frees both.
            OGR_F_SetGeometryDirectly(feature, line);
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
            ++street;
        }
    }
    // Closing flushes the shapefile to disk, which must happen before either side opens it.
    GDALClose(dataset);
}

// The input shapefile, made once.
std::string inputOf(Input input, int n)
{
    // The key holds both the input and n, so grids of different sizes are kept apart.
    static std::map<std::pair<int, int>, std::string> made;
    const auto key = std::make_pair(static_cast<int>(input), n);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    std::string path;
    if (input == Roads) {
        const std::filesystem::path source = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein" / "roads";
        // A shapefile's side files may be absent, so each is copied only if it exists. Overwriting
        // lets the copy succeed when an earlier run left files behind.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            if (std::filesystem::exists(source.string() + extension))
                std::filesystem::copy_file(source.string() + extension,
                                           scratchFolder() + "/roads" + extension,
                                           std::filesystem::copy_options::overwrite_existing);
        path = scratchFolder() + "/roads.shp";
    } else {
        path = scratchFolder() + "/grid" + std::to_string(n) + ".shp";
        writeGrid(path, n);
    }
    made[key] = path;
    return path;
}

// Both sides write pieces.shp into this same folder, so it is requested again before each
// iteration.
std::string freshOutputFolder()
{
    return BenchScratch::freshFolder(scratchFolder() + "/out");
}

// ---- Ours ------------------------------------------------------------------------------------

long splitWithStores(const std::string& input, const std::string& folder, bool& ok)
{
    DataStore* source = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, input.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
    if (source == nullptr) {
        ok = false;
        return 0;
    }
    const std::string output = folder + "/pieces.shp";
    DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, output.c_str(), "pieces", source->GetFeatureSchema(), "",
        Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
    // The split runs only if the output store was created; either failure clears ok.
    ok = result != nullptr && Vel::OverlayOps::DataStoreTopo::topoSplitLine(source, result);
    // The count has to be taken before the result store is released below.
    const long pieces = result != nullptr ? result->GetFeatureCount(true) : 0;
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    return pieces;
}

// ---- GEOS and OGR ----------------------------------------------------------------------------

long splitWithGeos(const std::string& input, const std::string& folder, bool& ok)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GDALDatasetH dataset = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> lines;
    BenchOgrGeos::readFeatures(h, layer, features, lines);
    // The collection takes ownership of the geometries but not of the array. From here on the
    // lines belong to all and must not be destroyed one by one.
    std::vector<GEOSGeometry*> members = lines;
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, members.data(),
                                                    static_cast<unsigned>(members.size()));
    GEOSGeometry* noded = GEOSNode_r(h, all);

    // The sources, prepared and indexed, to give each piece its line.
    std::vector<const GEOSPreparedGeometry*> prepared;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const GEOSGeometry* line = GEOSGetGeometryN_r(h, all, static_cast<int>(i));
        prepared.push_back(GEOSPrepare_r(h, line));
        // The tree stores the line's index itself, disguised as a pointer, and the query callback
        // turns it back. The same index selects the prepared line and the source feature, so the
        // three sequences must stay in step.
        GEOSSTRtree_insert_r(h, tree, line, reinterpret_cast<void*>(i));
    }

    const std::string output = folder + "/pieces.shp";
    GDALDatasetH out =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer = BenchOgrGeos::createLayerLike(out, "pieces", wkbLineString, layer);

    // The tree's callback is a plain C function pointer, so its lambda cannot capture anything;
    // this struct carries what it needs. A found of -1 means no source yet.
    struct Query {
        GEOSContextHandle_t h;
        const std::vector<const GEOSPreparedGeometry*>* prepared;
        const GEOSGeometry* point;
        long found;
    };
    long written = 0;
    ok = noded != nullptr;
    const int pieces = noded != nullptr ? GEOSGetNumGeometries_r(h, noded) : 0;
    for (int p = 0; p < pieces; ++p) {
        const GEOSGeometry* piece = GEOSGetGeometryN_r(h, noded, p);
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, piece);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSCoordSeq_getXY_r(h, sequence, 0, &x0, &y0);
        GEOSCoordSeq_getXY_r(h, sequence, 1, &x1, &y1);
        // The midpoint of a segment is used because a piece's end may be a crossing, where it
        // would be equally near several source lines.
        GEOSGeometry* middle = GEOSGeom_createPointFromXY_r(h, 0.5 * (x0 + x1), 0.5 * (y0 + y1));
        Query query{h, &prepared, middle, -1};
        GEOSSTRtree_query_r(
            h, tree, middle,
            [](void* item, void* data) {
                Query* q = static_cast<Query*>(data);
                const long index = static_cast<long>(reinterpret_cast<std::size_t>(item));
                // The lowest index wins whatever order the tree visits candidates in. The index
                // test comes first to save distance tests: with found at 5, candidate 7 is skipped
                // and candidate 3 is still measured.
                if ((q->found < 0 || index < q->found) &&
                    GEOSPreparedDistanceWithin_r(q->h, (*q->prepared)[static_cast<std::size_t>(index)], q->point,
                                                 1e-6) == 1)
                    q->found = index;
            },
            &query);
        GEOSGeom_destroy_r(h, middle);
        // A piece without a source within the tolerance is not written or counted, and ok is left
        // unchanged.
        if (query.found < 0)
            continue;
        OGRGeometryH geometry = BenchOgrGeos::toOgr(h, piece);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
        // SetFrom copies the source's geometry along with its fields, so the piece's geometry must
        // be set afterwards to replace it. TRUE makes the copy tolerate fields that do not match.
        OGR_F_SetFrom(feature, features[static_cast<std::size_t>(query.found)], TRUE);
        OGR_F_SetGeometryDirectly(feature, geometry);
        if (OGR_L_CreateFeature(outLayer, feature) == OGRERR_NONE)
            ++written;
        else
            ok = false;
        OGR_F_Destroy(feature);
    }
    // Closing writes out what is still buffered, so that cost is part of the measured time.
    GDALClose(out);

    GEOSSTRtree_destroy_r(h, tree);
    // Prepared geometries refer to the lines inside all, so they are destroyed before it.
    for (const GEOSPreparedGeometry* p : prepared)
        GEOSPreparedGeom_destroy_r(h, p);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, all);
    for (OGRFeatureH feature : features)
        OGR_F_Destroy(feature);
    GDALClose(dataset);
    GEOS_finish_r(h);
    return written;
}

// Filled by the GEOS benchmark for the store benchmark's geosPieces counter.
std::map<std::pair<int, int>, long> geosPieces;

void BM_GeosNodeAndOgrWrite(benchmark::State& state)
{
    const Input input = static_cast<Input>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    // Called before the timing loop, so copying or generating the input is not measured.
    const std::string path = inputOf(input, n);
    long pieces = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        pieces = splitWithGeos(path, folder, ok);
        if (!ok) {
            state.SkipWithError("GEOS or OGR failed");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
    }
    geosPieces[std::make_pair(input, n)] = pieces;
    state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_TopoSplitLineStoreToStore(benchmark::State& state)
{
    const Input input = static_cast<Input>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const std::string path = inputOf(input, n);
    long pieces = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        pieces = splitWithStores(path, folder, ok);
        if (!ok) {
            state.SkipWithError("the split failed");
            break;
        }
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    auto geos = geosPieces.find(std::make_pair(input, n));
    // The entry is missing when a filter left the GEOS benchmark out, and the counter is then
    // omitted.
    if (geos != geosPieces.end())
        state.counters["geosPieces"] = static_cast<double>(geos->second);
}

} // namespace

// Arguments: input (0 the roads, 1 the grid), streets per direction.
BENCHMARK(BM_GeosNodeAndOgrWrite)
    ->Args({Roads, 0})
    ->Args({Grid, 708})
    ->ArgNames({"grid", "n"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Registered after the GEOS benchmark because benchmarks run in registration order by default. The
// argument labelled grid is the Input value, so grid:0 is the roads, for which n only forms part
// of the cache key.
BENCHMARK(BM_TopoSplitLineStoreToStore)
    ->Args({Roads, 0})
    ->Args({Grid, 708})
    ->ArgNames({"grid", "n"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    // Drivers must be registered before any benchmark looks up "ESRI Shapefile" or opens a
    // dataset.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
