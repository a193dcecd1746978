// The polygon set operators beside OGR layer algebra and a plain GEOS path,
// on the same shapefiles in the same run, alternating:
//
// - Op*_Grid_* and Op*_Geos_* (ours: integer grid and GEOS twin, execute and
//   export) against Op*_Ogr_* (OGR_L_Intersection, OGR_L_Erase,
//   OGR_L_SymDifference into a new shapefile) and Op*_Path_* (the clips in a
//   GEOS STRtree, per-pair overlay of each subject with the clips it meets,
//   written with OGR with the subject's fields; op 3 also writes each clip
//   less the subjects it meets).
// - Offset_*: every subject buffered by 5 m, ours (both) against
//   GEOSBufferWithStyle_r and an OGR write.
// Layers: Liechtenstein's 180 land-use polygons with Vaduz; 100,000 generated
// squares with 10,000 generated clip squares across them. Every layer is
// made before the timing starts.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/polygonset/DataPolygonOperator.h>
#include <OverlayOps/polygonset/DataPolygonOperatorGeos.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;

// The input layers get their paths through this function, so the folder exists and the GDAL
// drivers are registered before any of them is opened or created. Registering again on later calls
// does no harm.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("polygonset-bench");
    GDALAllRegister();
    return instance;
}

// A shapefile is a set of files that share a stem, and a sidecar left from an earlier run, such as
// a .qix index, would no longer fit the new data. Removing a file that does not exist is not an
// error for std::filesystem::remove.
void removeShapefile(const std::string& path)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix"})
        std::filesystem::remove(std::filesystem::path(path).replace_extension(extension));
}

// Converts one shared layer with ogr2ogr, unless the target is already in the folder. The where
// argument is pasted in ahead of the paths and may be empty; ogr2ogr expects the target before the
// source, which is the order used here.
std::string fromShared(const char* name, const char* layer, const char* where)
{
    const std::string to = folder().path + "/" + name + ".shp";
    if (!std::filesystem::exists(to))
        std::system(("ogr2ogr -f 'ESRI Shapefile' " + std::string(where) + " '" + to + "' '"
                     + std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer + ".shp' >/dev/null 2>&1")
                        .c_str());
    return to;
}

const std::string& landuse()
{
    static const std::string path = fromShared("landuse", "landuse", "");
    return path;
}

const std::string& vaduz()
{
    // The filter is wrapped in double quotes for the shell, so that the single quotes around the
    // value reach ogr2ogr as part of the SQL expression.
    static const std::string path = fromShared("vaduz", "admin", "-where \"name = 'Vaduz'\"");
    return path;
}

// Returns a polygon that the caller owns. The first corner is repeated at the end to close the
// ring, and the ring passes into the polygon's ownership, so it is not destroyed here.
OGRGeometryH square(double x, double y, double side)
{
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    OGR_G_AddPoint_2D(ring, x, y);
    OGR_G_AddPoint_2D(ring, x + side, y);
    OGR_G_AddPoint_2D(ring, x + side, y + side);
    OGR_G_AddPoint_2D(ring, x, y + side);
    OGR_G_AddPoint_2D(ring, x, y);
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(polygon, ring);
    return polygon;
}

// Writes a grid of equal squares, row by row, with ids counting up from 0. For the subjects, row 2
// and column 3 give the square from (30, 20) to (38, 28) with id 2 * 400 + 3 = 803.
std::string generated(const char* name, int rows, int columns, double cell, double offset, double side)
{
    const std::string path = folder().path + "/" + name + ".shp";
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "id", OFTInteger);
    int id = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldInteger(feature, 0, id++);
            // The feature takes the polygon over, so destroying the feature frees both.
            OGR_F_SetGeometryDirectly(feature, square(c * cell + offset, r * cell + offset, side));
            const OGRErr written = OGR_L_CreateFeature(layer, feature);
            (void)written;
            OGR_F_Destroy(feature);
        }
    // The file is complete only after the close, and the callers open the returned path
    // afterwards.
    GDALClose(dataset);
    return path;
}

// 100,000 squares of 8 m on a 10 m grid; 10,000 squares of 20 m on a 31.6 m
// grid over the same extent, each cutting a few subjects.
const std::string& subjects100k()
{
    // Squares of 8 on a step of 10 leave gaps of 2, so no two subjects touch. The layer reaches
    // from 0 to 3,998 in x and to 2,498 in y.
    static const std::string path = generated("subjects", 250, 400, 10.0, 0.0, 8.0);
    return path;
}

const std::string& clips10k()
{
    // 79 rows of 126 make 9,954 clips, the last ending at 3,975 in x and 2,489.8 in y, so all lie
    // within the subjects' extent. The first clip spans 5 to 25 on both axes and meets the
    // subjects at 0, 10 and 20 on each, nine in total.
    static const std::string path = generated("clips", 79, 126, 31.6, 5.0, 20.0);
    return path;
}

// The cast gives null when the loader returns nothing or another kind of object; callers test for
// that.
StoreCore::DataStore* openStore(const std::string& path)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

// Clears the old files first, since each run writes to the same path again. The new store takes
// the source's schema, and its name is the file's stem, so ours.shp becomes ours.
StoreCore::DataStore* createLike(StoreCore::DataStore* source, const std::string& path)
{
    removeShapefile(path);
    return OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, path.c_str(),
        std::filesystem::path(path).stem().c_str(), source->GetFeatureSchema(), "",
        StoreCore::SpatialReferenceType_Uknown, true, false);
}

void release(StoreCore::DataStore* store) { OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true); }

// op -1: the offset.
long ours(bool geos, const std::string& subject, const std::string& clip, int op)
{
    // An empty clip path means there is no second layer, as in the offset runs. Each store is
    // checked on its own, so a failed open still lets the others be released, in the reverse of
    // the order in which they were opened.
    StoreCore::DataStore* in = openStore(subject);
    StoreCore::DataStore* with = clip.empty() ? nullptr : openStore(clip);
    StoreCore::DataStore* out = in != nullptr ? createLike(in, folder().path + "/ours.shp") : nullptr;
    // Stays at -1 when a store could not be made or the export failed; measure() turns a negative
    // count into a benchmark error.
    long written = -1;
    if (out != nullptr) {
        bool ok = false;
        if (geos) {
            OverlayOps::DataPolygonOperatorGeos run;
            run.addSubjectDataStore(in);
            if (with != nullptr)
                run.addClipDataStore(with);
            run.addResultDataStore(out);
            // These are the values geosBuffers passes to GEOS, in the same order: 5, 8, round cap,
            // round join, 5. They have to change together for the two results to stay comparable.
            if (op < 0)
                run.offsetGeometry(5, 8, 1, 1, 5, false);
            else
                run.execute(op);
            ok = run.exportResultData();
        } else {
            OverlayOps::DataPolygonOperator run;
            run.addSubjectDataStore(in);
            if (with != nullptr)
                run.addClipDataStore(with);
            run.addResultDataStore(out);
            if (op < 0)
                run.offsetGeometry(5, OverlayOps::DataPolygonOperator::Round,
                    OverlayOps::DataPolygonOperator::ClosedPolygon, false);
            else
                run.execute(op);
            ok = run.exportResultData();
        }
        // Counted while the store is still open, but after the operator has gone out of scope.
        if (ok)
            written = out->GetFeatureCount(true);
        release(out);
    }
    if (with != nullptr)
        release(with);
    if (in != nullptr)
        release(in);
    return written;
}

// Op 0 is the intersection, 1 the erase, and any other value the symmetric difference, which the
// benchmarks request as 3. Opening and closing the three datasets is part of the run, as it is in
// ours().
long ogrAlgebra(const std::string& subject, const std::string& clip, int op)
{
    GDALDatasetH a = GDALOpenEx(subject.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH b = GDALOpenEx(clip.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    const std::string path = folder().path + "/ogr.shp";
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH la = GDALDatasetGetLayer(a, 0);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "ogr", wkbPolygon, la);
    OGRLayerH lb = GDALDatasetGetLayer(b, 0);
    OGRErr err = OGRERR_NONE;
    if (op == 0)
        err = OGR_L_Intersection(la, lb, out, nullptr, nullptr, nullptr);
    else if (op == 1)
        err = OGR_L_Erase(la, lb, out, nullptr, nullptr, nullptr);
    else
        err = OGR_L_SymDifference(la, lb, out, nullptr, nullptr, nullptr);
    // The count is read before the close because the layer belongs to the dataset and its handle
    // is no longer valid afterwards.
    const long written = err == OGRERR_NONE ? static_cast<long>(OGR_L_GetFeatureCount(out, TRUE)) : -1;
    GDALClose(dataset);
    GDALClose(b);
    GDALClose(a);
    return written;
}

// Tree callback that undoes the + 1 applied on insertion: geometry 0 is stored as 1 and comes back
// as 0.
void collect(void* item, void* data) { static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1); }

// One layer read fully into memory. features[i] and geometries[i] are used as the same record, so
// the two lists must stay in step. There is no destructor: release() has to be called while the
// GEOS context is still alive.
struct PathInput {
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = nullptr;
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;
    GEOSSTRtree* tree = nullptr;

    PathInput(GEOSContextHandle_t h, const std::string& path, bool indexed)
    {
        dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        layer = GDALDatasetGetLayer(dataset, 0);
        BenchOgrGeos::readFeatures(h, layer, features, geometries);
        if (indexed) {
            tree = GEOSSTRtree_create_r(h, 10);
            for (size_t i = 0; i < geometries.size(); ++i)
                GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i + 1));
        }
    }
    // The tree goes before the geometries it refers to, and the features before the dataset they
    // were read from.
    void release(GEOSContextHandle_t h)
    {
        if (tree != nullptr)
            GEOSSTRtree_destroy_r(h, tree);
        for (OGRFeatureH feature : features)
            OGR_F_Destroy(feature);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
        GDALClose(dataset);
    }
};

// Each subject against the others it meets: op 0 the intersections, op 1
// and 3 the subject less them; op 3 adds each clip less the subjects.
long geosPath(const std::string& subject, const std::string& clip, int op)
{
    GEOSContextHandle_t h = GEOS_init_r();
    // The subjects need a tree only for op 3, where the clips are compared with them in turn; the
    // clips are searched in every op and so always get one.
    PathInput a(h, subject, op == 3);
    PathInput b(h, clip, true);
    const std::string path = folder().path + "/path.shp";
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "path", wkbPolygon, a.layer);
    long written = 0;
    // Takes ownership of g and frees it whether or not it was written, so callers can pass an
    // overlay result straight in. A null result is ignored and an empty one is not written, so a
    // subject fully covered by clips leaves no feature. Without a source the attributes stay
    // unset.
    auto write = [&](OGRFeatureH source, GEOSGeometry* g) {
        if (g == nullptr)
            return;
        if (GEOSisEmpty_r(h, g) == 0) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
            if (source != nullptr)
                OGR_F_SetFrom(copy, source, TRUE);
            OGR_F_SetGeometryDirectly(copy, BenchOgrGeos::toOgr(h, g));
            if (OGR_L_CreateFeature(out, copy) == OGRERR_NONE)
                ++written;
            OGR_F_Destroy(copy);
        }
        GEOSGeom_destroy_r(h, g);
    };
    std::vector<size_t> near;
    // Subtracts the neighbours one after another from a clone, so the input geometry stays whole
    // for later use. The first clip, 20 by 20, goes through nine differences: it overlaps the
    // subjects for 3 + 8 + 5 = 16 on each axis and keeps 400 - 256 = 144. A geometry with no
    // neighbours comes back unchanged, and a failed difference ends the loop with null, which
    // write() ignores.
    auto less = [&](GEOSGeometry* g, PathInput& others) {
        near.clear();
        GEOSSTRtree_query_r(h, others.tree, g, collect, &near);
        GEOSGeometry* rest = GEOSGeom_clone_r(h, g);
        for (size_t j : near) {
            GEOSGeometry* next = GEOSDifference_r(h, rest, others.geometries[j]);
            GEOSGeom_destroy_r(h, rest);
            rest = next;
            if (rest == nullptr)
                break;
        }
        return rest;
    };
    for (size_t i = 0; i < a.geometries.size(); ++i) {
        if (op == 0) {
            // The list of neighbours is shared with less() to reuse its memory. That works because
            // this branch does not call less() while it walks the list.
            near.clear();
            GEOSSTRtree_query_r(h, b.tree, a.geometries[i], collect, &near);
            // The tree matches bounding boxes only, so some pairs may not really meet; their empty
            // intersection is dropped by write(). Each real pair gives its own feature, so the
            // output can hold more features than there are subjects.
            for (size_t j : near)
                write(a.features[i], GEOSIntersection_r(h, a.geometries[i], b.geometries[j]));
        } else {
            write(a.features[i], less(a.geometries[i], b));
        }
    }
    // The second half of the symmetric difference. A clip piece has no subject to take attributes
    // from, hence the null source.
    if (op == 3)
        for (size_t j = 0; j < b.geometries.size(); ++j)
            write(nullptr, less(b.geometries[j], a));
    // The output is closed first, which finishes the file within the timed run; the inputs follow,
    // and the context goes last because both releases need it.
    GDALClose(dataset);
    b.release(h);
    a.release(h);
    GEOS_finish_r(h);
    return written;
}

// Handles each subject on its own, with no merging of buffers that overlap, so the count equals
// the number of subjects as long as every buffer and write succeeds.
long geosBuffers(const std::string& subject)
{
    GEOSContextHandle_t h = GEOS_init_r();
    PathInput a(h, subject, false);
    const std::string path = folder().path + "/buffers.shp";
    removeShapefile(path);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "buffers", wkbPolygon, a.layer);
    long written = 0;
    for (size_t i = 0; i < a.geometries.size(); ++i) {
        // The arguments are a distance of 5, 8 segments per quarter circle, round caps and joins,
        // and a mitre limit of 5, which has no effect while the joins are round.
        GEOSGeometry* g = GEOSBufferWithStyle_r(h, a.geometries[i], 5, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        if (g == nullptr)
            continue;
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
        OGR_F_SetFrom(copy, a.features[i], TRUE);
        // The feature takes the converted OGR geometry, while the GEOS buffer it was made from
        // remains ours and is destroyed separately below.
        OGR_F_SetGeometryDirectly(copy, BenchOgrGeos::toOgr(h, g));
        if (OGR_L_CreateFeature(out, copy) == OGRERR_NONE)
            ++written;
        OGR_F_Destroy(copy);
        GEOSGeom_destroy_r(h, g);
    }
    GDALClose(dataset);
    a.release(h);
    GEOS_finish_r(h);
    return written;
}

// Times nothing but run(), so callers must have their layers ready before they call it. The count
// of the last iteration becomes the written counter.
template <class Run>
void measure(benchmark::State& state, Run run)
{
    long count = 0;
    for (auto _ : state)
        count = run();
    // Checked after the loop, so a failure in the last iteration is reported as an error.
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["written"] = static_cast<double>(count);
}

// Defines four benchmarks per call, one for each way of doing the operation; op 0 with Landuse
// gives Op0_Grid_Landuse, Op0_Geos_Landuse, Op0_Ogr_Landuse and Op0_Path_Landuse. The two paths
// are fetched before measure(), which is what keeps the making of the layers out of the times.
#define POLYSET_BENCH(op, data, subject, clip)                                                                     \
    void Op##op##_Grid_##data(benchmark::State& s) { const std::string a = subject(), b = clip(); measure(s, [&] { return ours(false, a, b, op); }); } \
    void Op##op##_Geos_##data(benchmark::State& s) { const std::string a = subject(), b = clip(); measure(s, [&] { return ours(true, a, b, op); }); } \
    void Op##op##_Ogr_##data(benchmark::State& s) { const std::string a = subject(), b = clip(); measure(s, [&] { return ogrAlgebra(a, b, op); }); } \
    void Op##op##_Path_##data(benchmark::State& s) { const std::string a = subject(), b = clip(); measure(s, [&] { return geosPath(a, b, op); }); }

// Six lines of four make 24 functions. The first argument is pasted into the name and also passed
// on as op, so it has to be a plain number that every path understands.
POLYSET_BENCH(0, Landuse, landuse, vaduz)
POLYSET_BENCH(1, Landuse, landuse, vaduz)
POLYSET_BENCH(3, Landuse, landuse, vaduz)
POLYSET_BENCH(0, Squares100k, subjects100k, clips10k)
POLYSET_BENCH(1, Squares100k, subjects100k, clips10k)
POLYSET_BENCH(3, Squares100k, subjects100k, clips10k)

void Offset_Grid_Landuse(benchmark::State& s) { const std::string a = landuse(); measure(s, [&] { return ours(false, a, "", -1); }); }
// The offset runs pass an empty clip and op -1, which sends ours() down its offset branch.
void Offset_Geos_Landuse(benchmark::State& s) { const std::string a = landuse(); measure(s, [&] { return ours(true, a, "", -1); }); }
void Offset_GeosBuffer_Landuse(benchmark::State& s) { const std::string a = landuse(); measure(s, [&] { return geosBuffers(a); }); }
void Offset_Grid_Squares100k(benchmark::State& s) { const std::string a = subjects100k(); measure(s, [&] { return ours(false, a, "", -1); }); }
void Offset_Geos_Squares100k(benchmark::State& s) { const std::string a = subjects100k(); measure(s, [&] { return ours(true, a, "", -1); }); }
void Offset_GeosBuffer_Squares100k(benchmark::State& s) { const std::string a = subjects100k(); measure(s, [&] { return geosBuffers(a); }); }

} // namespace

// The order here is the order of running: each of our two operators is followed directly by a
// baseline, so slow drift of the machine falls on both alike. A name registered here must have
// been produced by POLYSET_BENCH with the same op and data, or the code does not compile.
#define POLYSET_REGISTER(op, data, n)                                                                             \
    BENCHMARK(Op##op##_Grid_##data)->Unit(benchmark::kMillisecond)->Iterations(n);                                 \
    BENCHMARK(Op##op##_Ogr_##data)->Unit(benchmark::kMillisecond)->Iterations(n);                                  \
    BENCHMARK(Op##op##_Geos_##data)->Unit(benchmark::kMillisecond)->Iterations(n);                                 \
    BENCHMARK(Op##op##_Path_##data)->Unit(benchmark::kMillisecond)->Iterations(n);

// The small land-use layer is run three times and the large generated one once. In every case the
// count is fixed rather than chosen by the library.
POLYSET_REGISTER(0, Landuse, 3)
POLYSET_REGISTER(1, Landuse, 3)
POLYSET_REGISTER(3, Landuse, 3)
POLYSET_REGISTER(0, Squares100k, 1)
POLYSET_REGISTER(1, Squares100k, 1)
POLYSET_REGISTER(3, Squares100k, 1)
BENCHMARK(Offset_Grid_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
// The buffer baseline stands between our two offset runs, so each of them has it as a direct
// neighbour.
BENCHMARK(Offset_GeosBuffer_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Offset_Geos_Landuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Offset_Grid_Squares100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Offset_GeosBuffer_Squares100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Offset_Geos_Squares100k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
