// The containment normalisation and the isolation filter beside GEOS and
// OGR, on the same shapefiles in the same run, alternating:
//
// - Contain_Ours_* against Contain_Geos_*: the layer rewritten with held
//   features behind their holders; the peer reads the layer with OGR, finds
//   the features within each feature through a GEOS STRtree and a prepared
//   contains, sorts the lists largest first, reorders in memory (each held
//   feature at its last place) and writes the layer with OGR.
// - Isolate_Ours_* against Isolate_Geos_*: isolated features written; the
//   peer puts the geometries in an STRtree, links every pair within the
//   distance (GEOSDistanceWithin_r) in a union-find, keeps the groups of one
//   (buildings: above 1 m²) and writes them with OGR.
// Layers: Liechtenstein's 180 land-use polygons and 3,723 buildings (at 0
// and 20 m); 100,000 generated polygons nested three deep beside a fourth;
// 200,000 generated points at 10 m.

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/relate/DataContainNormalize.h>
#include <OverlayOps/relate/DataSpatialIsonate.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace BenchShapefiles;

// The folder is made on the first call and lives until the program ends. The layer makers ask for
// their path here before they touch GDAL, which is what gets the drivers registered in time;
// repeating the registration does no harm.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("containisolate-bench");
    GDALAllRegister();
    return instance;
}

// Copies the layer once per process and returns the same path afterwards, so both sides of a
// comparison read the same file. The copy is made by the ogr2ogr program, which must be on the
// search path of a POSIX shell.
std::string shared(const char* layer)
{
    static std::map<std::string, std::string> copies;
    auto found = copies.find(layer);
    if (found != copies.end())
        return found->second;
    const std::string to = folder().path + "/" + layer + ".shp";
    std::system(("ogr2ogr -f 'ESRI Shapefile' '" + to + "' '" + std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/"
                 + layer + ".shp' >/dev/null 2>&1")
                    .c_str());
    return copies[layer] = to;
}

// fill is handed a function that takes one geometry and writes it as a feature. That function
// takes ownership, so fill must not free or reuse what it has added. The ids count up from 0 in
// the order of adding. The file is complete once the dataset is closed, before the path is
// returned.
template <class Fill>
std::string generated(const char* name, OGRwkbGeometryType type, Fill fill)
{
    const std::string path = folder().path + "/" + name + ".shp";
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, type, nullptr);
    BenchOgrGeos::addField(layer, "id", OFTInteger);
    int id = 0;
    fill([&](OGRGeometryH geometry) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, id++);
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        (void)written;
        OGR_F_Destroy(feature);
    });
    GDALClose(dataset);
    return path;
}

const std::string& nested()
{
    // 25,000 cells of 20 m: squares of 12, 8 and 3 m nested, and a 3 m one
    // beside them; the inner ones first, so that holders come late.
    static const std::string path = generated("nested", wkbPolygon, [](auto add) {
        // 125 rows of 200 cells with four squares each make the 100,000 polygons. In the first
        // cell the nested squares span 5 to 8, 3 to 11 and 1 to 13, and the separate one 15 to 18.
        // The next cell begins its squares at 21, so nothing is held across cells.
        for (int r = 0; r < 125; ++r)
            for (int c = 0; c < 200; ++c) {
                const double x = c * 20.0;
                const double y = r * 20.0;
                add(square(x + 5, y + 5, 3));
                add(square(x + 3, y + 3, 8));
                add(square(x + 15, y + 15, 3));
                add(square(x + 1, y + 1, 12));
            }
    });
    return path;
}

const std::string& points()
{
    static const std::string path = generated("points", wkbPoint, [](auto add) {
        // The fixed seed repeats the same sequence from run to run. Neighbours stand 15 apart and
        // each moves by up to 4, so their spacing along an axis lies between 7 and 23. At the
        // distance of 10 some points are therefore linked and others isolated, which gives the
        // filter both cases.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-4.0, 4.0);
        for (int r = 0; r < 400; ++r)
            for (int c = 0; c < 500; ++c) {
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, c * 15.0 + jitter(random), r * 15.0 + jitter(random));
                add(point);
            }
    });
    return path;
}

// Returns the number of features in the output, or -1 when a store can't be opened or created or
// the operation fails; measure turns the negative value into a benchmark error. Opening, creating
// and releasing the stores are part of the measured time, as reading and writing are for the peer.
long containOurs(const std::string& input)
{
    StoreCore::DataStore* store = openStore(input);
    StoreCore::DataStore* out = store != nullptr ? createLike(store, folder().path + "/ours_contain.shp") : nullptr;
    long written = -1;
    if (out != nullptr) {
        OverlayOps::DataContainNormalize op;
        op.addDataStore(store);
        op.addOutputDataStore(out);
        if (op.process())
            written = out->GetFeatureCount(true);
        release(out);
    }
    if (store != nullptr)
        release(store);
    return written;
}

long isolateOurs(const std::string& input, double distance, bool areaTest)
{
    StoreCore::DataStore* store = openStore(input);
    StoreCore::DataStore* out = store != nullptr ? createLike(store, folder().path + "/ours_isolate.shp") : nullptr;
    long written = -1;
    if (out != nullptr) {
        OverlayOps::DataSpatialIsonate op;
        op.addDataStore(store);
        op.addOutputDataStore(out);
        op.setBufferDistance(distance);
        // The area condition is for the buildings, where the peer applies the same limit of 1.0.
        // Points have no area, so they run without it.
        if (areaTest) {
            op.setFilterArea(1.0);
            op.setFilterMethod(2);
        } else {
            op.setFilterUnion(false);
        }
        if (op.process())
            written = out->GetFeatureCount(true);
        release(out);
    }
    if (store != nullptr)
        release(store);
    return written;
}

long ogrWrite(const OgrInput& from, const std::vector<size_t>& order, const std::string& path)
{
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "out", OGR_L_GetGeomType(from.layer), from.layer);
    for (size_t position : order) {
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
        OGR_F_SetFrom(copy, from.features[position], TRUE);
        const OGRErr written = OGR_L_CreateFeature(out, copy);
        (void)written;
        OGR_F_Destroy(copy);
    }
    GDALClose(dataset);
    return static_cast<long>(order.size());
}

// Callback for the tree query. Items are stored as index + 1, so that feature 0 isn't a null
// pointer, and the 1 is taken off again here. Both insert loops must keep to this.
void collect(void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1); }

long containGeos(const std::string& input)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput in(h, input);
    const size_t n = in.geometries.size();
    std::vector<double> areas(n);
    // An STRtree takes no more items once it has been queried, so all geometries go in before the
    // search loop starts. It refers to the geometries without owning them.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < n; ++i) {
        GEOSArea_r(h, in.geometries[i], &areas[i]);
        GEOSSTRtree_insert_r(h, tree, in.geometries[i], reinterpret_cast<void*>(i + 1));
    }
    std::vector<size_t> concatenated;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < n; ++i) {
        candidates.clear();
        GEOSSTRtree_query_r(h, tree, in.geometries[i], collect, &candidates);
        // The query also finds the feature itself, so fewer than two candidates means that nothing
        // else is near, and the cost of preparing the geometry is saved.
        if (candidates.size() < 2)
            continue;
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, in.geometries[i]);
        std::vector<size_t> held;
        for (size_t j : candidates)
            if (j != i && GEOSPreparedContains_r(h, prepared, in.geometries[j]) == 1)
                held.push_back(j);
        GEOSPreparedGeom_destroy_r(h, prepared);
        // Largest first puts an outer feature ahead of what lies inside it. Equal areas fall back
        // to the input position, so the order doesn't depend on how the tree returned the
        // candidates.
        std::stable_sort(held.begin(), held.end(), [&](size_t a, size_t b) {
            return areas[a] > areas[b] || (areas[a] == areas[b] && a < b);
        });
        concatenated.insert(concatenated.end(), held.begin(), held.end());
    }
    // Going backwards keeps the last mention of each held feature. In a nested cell the input is 0
    // (inner 3 m), 1 (8 m), 2 (separate), 3 (12 m). Feature 1 holds 0 and feature 3 holds 1 and 0,
    // so concatenated is 0, 1, 0. Read from the end that gives 0, 1, and the reversal below makes
    // it 1, 0.
    std::vector<size_t> moved;
    std::vector<bool> seen(n, false);
    for (auto it = concatenated.rbegin(); it != concatenated.rend(); ++it)
        if (!seen[*it]) {
            seen[*it] = true;
            moved.push_back(*it);
        }
    std::reverse(moved.begin(), moved.end());
    // Features that nothing holds come first in input order, then the held ones. The cell above
    // ends as 2, 3, 1, 0, with each holder ahead of what it holds. Every position appears once, so
    // the output has as many features as the input.
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i)
        if (!seen[i])
            order.push_back(i);
    order.insert(order.end(), moved.begin(), moved.end());
    // The input is released after writing, since ogrWrite copies from its features, and after the
    // tree that refers to its geometries. The context goes last because the other releases need
    // it.
    const long written = ogrWrite(in, order, folder().path + "/geos_contain.shp");
    GEOSSTRtree_destroy_r(h, tree);
    in.release(h);
    GEOS_finish_r(h);
    return written;
}

long isolateGeos(const std::string& input, double distance, bool areaTest)
{
    GEOSContextHandle_t h = GEOS_init_r();
    OgrInput in(h, input);
    const size_t n = in.geometries.size();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < n; ++i)
        GEOSSTRtree_insert_r(h, tree, in.geometries[i], reinterpret_cast<void*>(i + 1));
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), size_t(0));
    // Finds the root and shortens the path on the way by pointing each visited entry at its
    // grandparent. With 5 under 4 and 4 under 3, find(5) sets the parent of 5 to 3 and returns 3.
    auto find = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // Set for both sides of a pair within the distance. A feature that is never marked has no
    // neighbour and so forms a group of one.
    std::vector<bool> linked(n, false);
    std::vector<size_t> candidates;
    for (size_t i = 0; i < n; ++i) {
        GEOSGeometry* envelope = GEOSEnvelope_r(h, in.geometries[i]);
        // One segment per quarter circle cuts the corners of the buffer, but the tree compares
        // bounding boxes, and the box of the buffer still reaches the full distance on all sides.
        // At distance 0 the envelope is cloned, because buffering a point by 0 would give an empty
        // polygon that finds nothing.
        GEOSGeometry* grown = distance > 0 ? GEOSBuffer_r(h, envelope, distance, 1) : GEOSGeom_clone_r(h, envelope);
        candidates.clear();
        GEOSSTRtree_query_r(h, tree, grown, collect, &candidates);
        GEOSGeom_destroy_r(h, grown);
        GEOSGeom_destroy_r(h, envelope);
        for (size_t j : candidates) {
            // Skipping j <= i leaves out the feature itself and tests each pair once, from its
            // lower index; that is enough because both ends get marked. At distance 0, features
            // that touch or overlap are linked. The call returns 2 on an error, which counts here
            // as not linked.
            if (j <= i || GEOSDistanceWithin_r(h, in.geometries[i], in.geometries[j], distance) != 1)
                continue;
            linked[i] = linked[j] = true;
            const size_t a = find(i);
            const size_t b = find(j);
            // The lower root wins, so a parent never has a higher index than its child and no
            // cycle can form.
            if (a != b)
                parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<size_t> selected;
    for (size_t i = 0; i < n; ++i) {
        if (linked[i])
            continue;
        double area = 0;
        // The comma works out the area first and then tests it; without areaTest neither happens.
        // The limit is strict, so an area of exactly 1.0 is dropped, and so is one that could not
        // be computed and stayed 0.
        if (areaTest && (GEOSArea_r(h, in.geometries[i], &area), !(area > 1.0)))
            continue;
        selected.push_back(i);
    }
    const long written = ogrWrite(in, selected, folder().path + "/geos_isolate.shp");
    GEOSSTRtree_destroy_r(h, tree);
    in.release(h);
    GEOS_finish_r(h);
    return written;
}

// The layer is made before the timing starts.
template <class Run>
void measure(benchmark::State& state, const std::string& layer, Run run)
{
    // Keeps the result of the last iteration, which becomes the "written" counter. Comparing it
    // between the two sides of a pair shows whether they selected equally many features.
    long count = 0;
    for (auto _ : state)
        count = run(layer);
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["written"] = static_cast<double>(count);
}

// Each pair passes the same layer, distance and area setting to both sides; a change to one must
// be made to the other, or the times no longer compare.
void Contain_Ours_Landuse(benchmark::State& s) { measure(s, shared("landuse"), [](const std::string& l) { return containOurs(l); }); }
void Contain_Geos_Landuse(benchmark::State& s) { measure(s, shared("landuse"), [](const std::string& l) { return containGeos(l); }); }
void Contain_Ours_Nested100k(benchmark::State& s) { measure(s, nested(), [](const std::string& l) { return containOurs(l); }); }
void Contain_Geos_Nested100k(benchmark::State& s) { measure(s, nested(), [](const std::string& l) { return containGeos(l); }); }
void Isolate_Ours_Buildings0(benchmark::State& s) { measure(s, shared("buildings"), [](const std::string& l) { return isolateOurs(l, 0, true); }); }
void Isolate_Geos_Buildings0(benchmark::State& s) { measure(s, shared("buildings"), [](const std::string& l) { return isolateGeos(l, 0, true); }); }
void Isolate_Ours_Buildings20(benchmark::State& s) { measure(s, shared("buildings"), [](const std::string& l) { return isolateOurs(l, 20, true); }); }
void Isolate_Geos_Buildings20(benchmark::State& s) { measure(s, shared("buildings"), [](const std::string& l) { return isolateGeos(l, 20, true); }); }
// The area test is off for points: their area is 0, so the peer's limit would reject all of them.
void Isolate_Ours_Points200k(benchmark::State& s) { measure(s, points(), [](const std::string& l) { return isolateOurs(l, 10, false); }); }
void Isolate_Geos_Points200k(benchmark::State& s) { measure(s, points(), [](const std::string& l) { return isolateGeos(l, 10, false); }); }

} // namespace

// The two sides of a pair are registered one after the other, and with equal iteration counts, so
// that they run next to each other. The large generated layers run once, the smaller shared ones
// three times.
BENCHMARK(Contain_Ours_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Contain_Geos_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Contain_Ours_Nested100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Contain_Geos_Nested100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Isolate_Ours_Buildings0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Isolate_Geos_Buildings0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Isolate_Ours_Buildings20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Isolate_Geos_Buildings20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Isolate_Ours_Points200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Isolate_Geos_Points200k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
