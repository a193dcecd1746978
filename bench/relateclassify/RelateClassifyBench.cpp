// The qualitative classification and the entity relation beside GEOS and
// OGR doing the same job in the same run, alternating:
//
// - Classify_Ours_* against Classify_Geos_*: each origin part takes the
//   class of the reference polygons sharing most area with it (type 3) and a
//   copy is written with the class; the peer reads both layers with OGR,
//   puts the references in a GEOS STRtree, sums GEOSIntersection_r areas per
//   class and writes the copies with OGR.
// - Relate_Ours_* against Relate_Geos_*: the intersect-mode relation with an
//   area ratio of 0.5, the entity id flagged on each related feature; the
//   peer puts the features in an STRtree, tests the intersection share and
//   updates the flags with OGR.
// Layers: Liechtenstein's 3,723 buildings over its 180 land-use polygons;
// 100,000 generated squares over 10,000 generated classed cells. Every
// input is made before the timing; the layer a relation updates is copied
// afresh with the timing paused.

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/relate/DataEntityRelate.h>
#include <OverlayOps/relate/DataQualitative.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace BenchShapefiles;

// The folder is made on the first call and lives until the program ends. The GDAL drivers are
// registered here because main comes from a macro and has no room for it; every layer path is
// built through this function, so registration precedes the first OGR call. Repeating it does no
// harm.
BenchScratch::Folder& relateFolder()
{
    static BenchScratch::Folder instance("relateclassify-bench");
    GDALAllRegister();
    return instance;
}

// The parts of a shapefile that are copied together; those that do not exist are passed over.
const char* kExtensions[] = {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix"};

// The target is removed first because copy_file throws when the file is already there. For each
// extension both names are rewritten: with .dbf, buildings.shp is copied to flagged.dbf.
void copyShapefile(const std::string& from, const std::string& to)
{
    removeShapefile(to);
    for (const char* extension : kExtensions) {
        const auto source = std::filesystem::path(from).replace_extension(extension);
        if (std::filesystem::exists(source))
            std::filesystem::copy_file(source, std::filesystem::path(to).replace_extension(extension));
    }
}

// Land use with its class field, buildings with none.
std::string sharedLayer(const char* layer, const char* sql)
{
    // Remembers the layers already converted, by name, so ogr2ogr runs once per layer in the
    // process.
    static std::map<std::string, std::string> copies;
    auto found = copies.find(layer);
    if (found != copies.end())
        return found->second;
    const std::string to = relateFolder().path + "/" + layer + ".shp";
    // The statement selects one attribute and the geometry, so neither side spends time on the
    // other columns. The paths stand in single quotes and the statement in double quotes for the
    // shell, so neither may contain its own kind of quote.
    std::system(("ogr2ogr -f 'ESRI Shapefile' '" + to + "' '" + std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/"
                 + layer + ".shp' -dialect SQLite -sql \"" + sql + "\" >/dev/null 2>&1")
                    .c_str());
    return copies[layer] = to;
}
const std::string& landuse()
{
    static const std::string path = sharedLayer("landuse", "SELECT landuse, geometry FROM landuse");
    return path;
}
const std::string& buildings()
{
    static const std::string path = sharedLayer("buildings", "SELECT osm_id, geometry FROM buildings");
    return path;
}

// The first corner is added again at the end because a ring has to be closed. The polygon takes
// over the ring, and the caller owns the polygon. With x = 3, y = 3 and side = 10 the square runs
// from (3, 3) to (13, 13).
OGRGeometryH relateSquare(double x, double y, double side)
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

// Squares of a grid with a text class field.
std::string generatedGrid(const char* name, int rows, int columns, double step, double side, double offset)
{
    // Lays rows times columns squares, their lower left corners step apart from offset on. A step
    // equal to the side gives a gapless cover, a larger one leaves gaps.
    const std::string path = relateFolder().path + "/" + name + ".shp";
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "cls", OFTString, 16);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // Spreads the squares over eleven classes, c0 to c10: row 2, column 5 gives (14 + 15)
            // % 11 = 7, so c7. One step along a row changes the number by 3 and one along a column
            // by 7, modulo 11, so neighbours never share a class and a square across a border has
            // a real choice to make.
            OGR_F_SetFieldString(feature, 0, ("c" + std::to_string((r * 7 + c * 3) % 11)).c_str());
            // The feature takes over the polygon, so destroying the feature frees both.
            OGR_F_SetGeometryDirectly(feature, relateSquare(offset + c * step, offset + r * step, side));
            const OGRErr written = OGR_L_CreateFeature(layer, feature);
            (void)written;
            OGR_F_Destroy(feature);
        }
    // Closing writes out what is still buffered; the path must not be opened by others before
    // that.
    GDALClose(dataset);
    return path;
}
const std::string& cells10k()
{
    // 100 by 100 cells of side 50 without gaps, covering 0 to 5000 both ways.
    static const std::string path = generatedGrid("cells", 100, 100, 50.0, 50.0, 0.0);
    return path;
}
const std::string& squares100k()
{
    // 316 by 316 makes 99,856 squares. The last one starts at 3 + 315 * 15.8 = 4980 and ends at
    // 4990, so all of them lie on the cells. Some cross a border: column 6 runs from 97.8 to
    // 107.8, with 2.2 on one side of 100 and 7.8 on the other.
    static const std::string path = generatedGrid("squares", 316, 316, 15.8, 10.0, 3.0);
    return path;
}

// Gives null when the loaded object is not a DataStore or nothing was loaded; the callers test for
// it.
StoreCore::DataStore* openStore(const std::string& path, bool update)
{
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), update, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
}

void release(StoreCore::DataStore* store) { OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true); }

// Returns the number of features in the result layer, or -1 when a store cannot be opened or
// created or the operator fails.
long classifyOurs(const std::string& origin, const std::string& reference, const char* classField)
{
    StoreCore::DataStore* in = openStore(origin, false);
    StoreCore::DataStore* ref = openStore(reference, false);
    const std::string outPath = relateFolder().path + "/ours_classed.shp";
    // Each iteration creates the output anew, so the one left by the previous iteration has to go.
    removeShapefile(outPath);
    // The output takes its schema from the origin layer and is therefore only created when that
    // one opened. The test of out below thus covers in as well.
    StoreCore::DataStore* out = in != nullptr
        ? OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, outPath.c_str(),
              "ours_classed", in->GetFeatureSchema(), "", StoreCore::SpatialReferenceType_Uknown, true, false)
        : nullptr;
    long written = -1;
    if (out != nullptr && ref != nullptr) {
        // The operator lives inside this block, so it is destroyed before the stores it works on
        // are released.
        OverlayOps::DataQualitative op;
        op.addDataStore(in);
        op.addRefDataStore(ref);
        op.addOutputDataStore(out);
        op.addRefClassifyField(classField);
        op.setOutFlagField("CLASS");
        // Makes the shared area decide the class, the same measure that classifyGeos sums up.
        op.setAssociationType(OverlayOps::DataQualitative::SpatialAssociationType_Area);
        if (op.process())
            written = op.getResultLayers()[0]->GetFeatureCount(true);
        // From here on out is the layer reported by the operator, and that is the one released
        // below.
        out = op.getResultLayers()[0];
    }
    for (StoreCore::DataStore* store : {out, ref, in})
        if (store != nullptr)
            release(store);
    return written;
}

// One layer read whole into memory. Entry i of features and entry i of geometries must stand for
// the same record; both GEOS runs look up attributes by the index of a geometry.
struct RelateOgrInput {
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = nullptr;
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;

    RelateOgrInput(GEOSContextHandle_t h, const std::string& path, bool update)
    {
        // Update access is needed only where fields are added and features rewritten, as
        // relateGeos does.
        dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : 0), nullptr, nullptr, nullptr);
        layer = GDALDatasetGetLayer(dataset, 0);
        BenchOgrGeos::readFeatures(h, layer, features, geometries);
    }
    // A method and not a destructor because it needs the GEOS handle; call it once, before
    // GEOS_finish_r. The features go before the dataset, whose layer definition they refer to.
    void release(GEOSContextHandle_t h)
    {
        for (OGRFeatureH feature : features)
            OGR_F_Destroy(feature);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
        GDALClose(dataset);
    }
};

// Tree callback: the items are indices plus one stored as pointers, so that index 0 does not
// become a null pointer. Item 1 is pushed as index 0.
void relateCollect(void* item, void* data)
{
    static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
}

// When GEOS cannot compute the intersection it returns null and the area stays 0, so the pair
// counts as not overlapping.
double relateSharedArea(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b)
{
    GEOSGeometry* shared = GEOSIntersection_r(h, a, b);
    double area = 0;
    if (shared != nullptr) {
        GEOSArea_r(h, shared, &area);
        GEOSGeom_destroy_r(h, shared);
    }
    return area;
}

// Reads both layers, indexes the references and gives each origin part the class with the largest
// summed area. Returns the number of features written. Reading, writing and closing all fall
// within the measured time.
long classifyGeos(const std::string& origin, const std::string& reference, const char* classField)
{
    GEOSContextHandle_t h = GEOS_init_r();
    RelateOgrInput in(h, origin, false);
    RelateOgrInput ref(h, reference, false);
    const int classIndex = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(ref.layer), classField);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // Stored as i + 1, which relateCollect turns back.
    for (size_t i = 0; i < ref.geometries.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, ref.geometries[i], reinterpret_cast<void*>(i + 1));
    const std::string outPath = relateFolder().path + "/geos_classed.shp";
    removeShapefile(outPath);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), outPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH out = BenchOgrGeos::createLayerLike(dataset, "out", OGR_L_GetGeomType(in.layer), in.layer);
    BenchOgrGeos::addField(out, "CLASS", OFTString, 64);
    const int outClass = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(out), "CLASS");
    long written = 0;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < in.geometries.size(); ++i) {
        // A single polygon reports one part, so simple and multipart geometries take the same
        // path. The part still belongs to its parent and is not destroyed here.
        const int parts = GEOSGetNumGeometries_r(h, in.geometries[i]);
        for (int p = 0; p < parts; ++p) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(h, in.geometries[i], p);
            candidates.clear();
            GEOSSTRtree_query_r(h, tree, part, relateCollect, &candidates);
            // Areas are added per class, not per polygon. If a part shares 40 with one forest and
            // 30 and 25 with two residential polygons, residential wins with 55, although the
            // forest is the largest single overlap.
            std::map<std::string, double> totals;
            for (size_t k : candidates) {
                const double shared = relateSharedArea(h, part, ref.geometries[k]);
                // The tree finds candidates by envelope; those that only touch the part or miss it
                // have no shared area and must not bring in their class.
                if (shared > 0) {
                    const char* text = OGR_F_GetFieldAsString(ref.features[k], classIndex);
                    totals[text != nullptr ? text : ""] += shared;
                }
            }
            // A part that overlaps no reference is not written, so the result can hold fewer
            // records than there are parts.
            if (totals.empty())
                continue;
            auto winner = totals.begin();
            // Only a strictly larger area replaces the winner, so on a tie the class first in text
            // order stays.
            for (auto it = totals.begin(); it != totals.end(); ++it)
                if (it->second > winner->second)
                    winner = it;
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
            // Fields are matched by name, and TRUE lets the copy go on when some have no match.
            // The feature id is not taken over, so several parts of one feature each get a record
            // of their own.
            OGR_F_SetFrom(copy, in.features[i], TRUE);
            OGR_F_SetFieldString(copy, outClass, winner->first.c_str());
            if (OGR_L_CreateFeature(out, copy) == OGRERR_NONE)
                ++written;
            OGR_F_Destroy(copy);
        }
    }
    // Closing flushes the written layer, so this cost is part of the run.
    GDALClose(dataset);
    GEOSSTRtree_destroy_r(h, tree);
    ref.release(h);
    in.release(h);
    GEOS_finish_r(h);
    return written;
}

// Returns the number of related pairs, or -1 when a store does not open or the flags cannot be
// written. The needs layer is changed in place, hence the update mode.
long relateOurs(const std::string& entities, const std::string& needs)
{
    StoreCore::DataStore* entity = openStore(entities, false);
    StoreCore::DataStore* need = openStore(needs, true);
    long records = -1;
    if (entity != nullptr && need != nullptr) {
        OverlayOps::DataEntityRelate op;
        op.setDataStore_Entity(entity);
        op.setDataStore_NeedEntity(need);
        op.dealEntityFilter();
        op.dealNeedEntityFilter();
        op.setIntersectGeometryType(0);
        op.setIntersectGeoAreaRatio(0.5);
        op.dealEntityRelate();
        StoreCore::StoreCoreVectorT<int> ids;
        StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int> > lists;
        op.getEntityResult(ids, lists);
        if (op.flagEntityResult("LU_ID", nullptr)) {
            records = 0;
            // Each list adds its length, which makes the sum comparable with the pairs counted by
            // relateGeos.
            for (const auto& list : lists)
                records += static_cast<long>(list.size());
        }
        // Fetched again from the operator while it still exists, so that the store it holds after
        // the flagging is the one released.
        need = op.getDataStore_NeedEntity();
    }
    for (StoreCore::DataStore* store : {need, entity})
        if (store != nullptr)
            release(store);
    return records;
}

// The needs go into the tree and every entity queries it. The flags are collected first and
// written in a second pass. Returns the number of related pairs.
long relateGeos(const std::string& entities, const std::string& needs)
{
    GEOSContextHandle_t h = GEOS_init_r();
    RelateOgrInput entity(h, entities, false);
    RelateOgrInput need(h, needs, true);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    std::vector<double> areas(need.geometries.size());
    for (size_t i = 0; i < need.geometries.size(); ++i) {
        // Each area is computed once here, since a feature may be a candidate of several entities.
        GEOSArea_r(h, need.geometries[i], &areas[i]);
        GEOSSTRtree_insert_r(h, tree, need.geometries[i], reinterpret_cast<void*>(i + 1));
    }
    // -1 marks a feature without an entity; feature ids are never negative.
    std::vector<long> flag(need.geometries.size(), -1);
    long related = 0;
    std::vector<size_t> candidates;
    for (size_t e = 0; e < entity.geometries.size(); ++e) {
        candidates.clear();
        GEOSSTRtree_query_r(h, tree, entity.geometries[e], relateCollect, &candidates);
        // The ratio is the share of the needed feature's own area: of a square of 100, an overlap
        // of 60 relates it, while one of exactly 50 does not. The area test comes first and keeps
        // empty areas out of the division. If overlapping entities both pass, the later one sets
        // the flag but both are counted.
        for (size_t k : candidates)
            if (areas[k] > 0 && relateSharedArea(h, entity.geometries[e], need.geometries[k]) / areas[k] > 0.5) {
                flag[k] = OGR_F_GetFID(entity.features[e]);
                ++related;
            }
    }
    // The features read go before the layer's definition grows.
    std::vector<GIntBig> fids;
    for (OGRFeatureH feature : need.features) {
        // The ids are kept in reading order, because the flags are indexed by position while the
        // layer is addressed by id.
        fids.push_back(OGR_F_GetFID(feature));
        OGR_F_Destroy(feature);
    }
    // Without this, release() would destroy the same features a second time.
    need.features.clear();
    BenchOgrGeos::addField(need.layer, "LU_ID", OFTString, 32);
    const int index = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(need.layer), "LU_ID");
    for (size_t k = 0; k < flag.size(); ++k) {
        if (flag[k] < 0)
            continue;
        // Read anew so that the feature knows the field just added; the earlier ones were made
        // under the old definition.
        OGRFeatureH feature = OGR_L_GetFeature(need.layer, fids[k]);
        if (feature == nullptr)
            continue;
        OGR_F_SetFieldString(feature, index, std::to_string(flag[k]).c_str());
        const OGRErr written = OGR_L_SetFeature(need.layer, feature);
        (void)written;
        OGR_F_Destroy(feature);
    }
    GEOSSTRtree_destroy_r(h, tree);
    // Frees the geometries and closes the dataset, which writes out the updates still pending.
    need.release(h);
    entity.release(h);
    GEOS_finish_r(h);
    return related;
}

// Runs one classification per iteration. The counter shows the count of the last iteration, and a
// negative one marks the benchmark as failed.
template <class Run>
void classifyMeasure(benchmark::State& state, Run run)
{
    long count = 0;
    for (auto _ : state)
        count = run();
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["written"] = static_cast<double>(count);
}

// The layer to flag is copied afresh before each round, outside the timing.
template <class Run>
void relateMeasure(benchmark::State& state, const std::string& entities, const std::string& needs, Run run)
{
    // Both sides flag a copy under this one name, which each round replaces.
    const std::string work = relateFolder().path + "/flagged.shp";
    long count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A layer that went through an earlier round already has the LU_ID field and its values;
        // the fresh copy gives each run the same start.
        copyShapefile(needs, work);
        state.ResumeTiming();
        count = run(entities, work);
    }
    if (count < 0)
        state.SkipWithError("the run failed");
    state.counters["related"] = static_cast<double>(count);
}

void Classify_Ours_Buildings(benchmark::State& s)
{
    // The layers are made or looked up here, before the measuring loop starts, so their making is
    // not timed.
    const std::string o = buildings(), r = landuse();
    classifyMeasure(s, [&] { return classifyOurs(o, r, "landuse"); });
}
void Classify_Geos_Buildings(benchmark::State& s)
{
    const std::string o = buildings(), r = landuse();
    classifyMeasure(s, [&] { return classifyGeos(o, r, "landuse"); });
}
void Classify_Ours_100k(benchmark::State& s)
{
    const std::string o = squares100k(), r = cells10k();
    classifyMeasure(s, [&] { return classifyOurs(o, r, "cls"); });
}
void Classify_Geos_100k(benchmark::State& s)
{
    const std::string o = squares100k(), r = cells10k();
    classifyMeasure(s, [&] { return classifyGeos(o, r, "cls"); });
}
// The layers are arguments and so are ready before relateMeasure begins. Land use supplies the
// entities, and the buildings are the ones flagged.
void Relate_Ours_Buildings(benchmark::State& s) { relateMeasure(s, landuse(), buildings(), relateOurs); }
void Relate_Geos_Buildings(benchmark::State& s) { relateMeasure(s, landuse(), buildings(), relateGeos); }
void Relate_Ours_100k(benchmark::State& s) { relateMeasure(s, cells10k(), squares100k(), relateOurs); }
void Relate_Geos_100k(benchmark::State& s) { relateMeasure(s, cells10k(), squares100k(), relateGeos); }

} // namespace

// Ours and GEOS are registered in turn for each layer, so both meet similar machine conditions.
// The small layers run three times and the large ones once.
BENCHMARK(Classify_Ours_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Classify_Geos_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Relate_Ours_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Relate_Geos_Buildings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Classify_Ours_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Classify_Geos_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Relate_Ours_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Relate_Geos_100k)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
