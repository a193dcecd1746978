// The symbol preparation operators store to store through the shapefile
// provider, each beside a GEOS peer doing the same job in the same run:
//  - FlagPoleExtract (30 m, half of each cluster) over 100,000 centroids of
//    the Liechtenstein buildings tiled 27 times, beside an OGR read, a GEOS
//    STRtree and a union-find over the pairs within 30 m (counter
//    "clusters": the clusters of five or more each finds);
//  - SymbolPolygonSelection's points (2 x 2 mm symbols, 1 mm gaps, 1:25 000,
//    staggered, the scatter check off) in the Liechtenstein forests tiled
//    16 times, beside the same grid placed with GEOS prepared contains and
//    written through OGR (counter "points").
// Target: at most 1.5 times the peer.

#include <CartoOps/symbol/FlagPoleExtract.h>
#include <CartoOps/symbol/SymbolPolygonSelection.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Upper limit on the centroids copied into the pole layer.
const int kSymbolBenchPoles = 100000;
const double kSymbolBenchPoleDistance = 30.0;
const double kSymbolBenchSymbol = 50.0; // 2 mm at 1:25 000
// Symbol plus gap is 3 mm, times 25,000 gives 75 m. This and the symbol size must agree with the
// millimetre settings in BM_SymbolPolygonPoints, or the two grids differ.
const double kSymbolBenchStep = 75.0;   // with the 1 mm gap

std::string symbolBenchScratch() { return BenchScratch::scratchFolder("symbolops-bench"); }

// Copies the features of the tiled layer (under the filter) into a new
// shapefile, the geometry replaced by its centroid when asked; at most
// limit features.
std::string symbolBenchCopy(const std::string& tiled, const std::string& path, const char* where, bool centroids,
                            int limit)
{
    // An existing file is returned as it stands, whatever the arguments, so a changed filter or
    // limit takes effect only after the old file is gone.
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GDALDatasetH in = GDALOpenEx(tiled.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    // A null filter keeps every feature.
    if (where != nullptr)
        OGR_L_SetAttributeFilter(layer, where);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, std::filesystem::path(path).stem().c_str(),
                                                OGR_L_GetSpatialRef(layer), centroids ? wkbPoint : wkbPolygon, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    int written = 0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // Features without a geometry are passed over and do not count towards the limit. Once the
        // limit is reached the rest are still read and freed, but not copied.
        if (geometry != nullptr && written < limit) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            // This copies attributes and geometry; in the centroid case the geometry is then
            // replaced, and the feature owns the new point.
            OGR_F_SetFrom(copy, feature, TRUE);
            if (centroids) {
                OGRGeometryH centre = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_Centroid(geometry, centre);
                OGR_F_SetGeometryDirectly(copy, centre);
            }
            // A partly filled input would make the timings meaningless, so a failed write ends the
            // program.
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            ++written;
        }
        OGR_F_Destroy(feature);
    }
    // Closing writes the file out, which has to happen before its path is handed to a reader.
    GDALClose(out);
    GDALClose(in);
    return path;
}

// Both flag pole benchmarks call this before their timed loops; the second finds the file already
// made.
std::string symbolBenchPoles()
{
    GDALAllRegister();
    const std::string tiled = BenchTiles::tiledShapefile(symbolBenchScratch(), "buildings", 27);
    return symbolBenchCopy(tiled, symbolBenchScratch() + "/poles.shp", nullptr, true, kSymbolBenchPoles);
}

// The filter accepts either tag, and the limit of 1 << 30, about 1.07 billion, is in effect no
// limit.
std::string symbolBenchForests()
{
    GDALAllRegister();
    const std::string tiled = BenchTiles::tiledShapefile(symbolBenchScratch(), "landuse", 16);
    return symbolBenchCopy(tiled, symbolBenchScratch() + "/forests.shp", "landuse = 'forest' OR \"natural\" = 'wood'",
                           false, 1 << 30);
}

// Opening and releasing the store are inside the timed loop, matching the peer, which also reads
// the file there.
void BM_FlagPoleExtract(benchmark::State& state)
{
    const std::string source = symbolBenchPoles();
    double clusters = 0;
    for (auto _ : state) {
        Vel::StoreCore::DataStore* poles = BenchShapefiles::openStore(source);
        Vel::CartoKernel::FlagPoleExtract op;
        op.setSourceDataStore(poles);
        op.setDisBetweenFlagPole(kSymbolBenchPoleDistance);
        op.setSelectPercentage(0.5);
        if (!op.select())
            state.SkipWithError("the selection failed");
        // Despite the variable's name this is the number of selected feature ids, and it is
        // reported as such.
        clusters = static_cast<double>(op.getSelectedFIDs().size());
        BenchShapefiles::release(poles);
    }
    state.counters["selected"] = clusters;
}

// Every point starts as its own cluster; each pair within the distance joins two clusters.
// Membership is therefore by chain: points at 0, 25 and 50 m on a line form one cluster although
// the outer two are 50 m apart.
void BM_GeosFlagPoleClusters(benchmark::State& state)
{
    const std::string source = symbolBenchPoles();
    double large = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH data = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(data, 0);
        // Coordinates are kept in two arrays, and the index into them identifies a point in the
        // tree and in the union-find.
        std::vector<double> xs;
        std::vector<double> ys;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                xs.push_back(OGR_G_GetX(g, 0));
                ys.push_back(OGR_G_GetY(g, 0));
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(data);
        std::vector<GEOSGeometry*> points;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            points.push_back(GEOSGeom_createPointFromXY_r(h, xs[i], ys[i]));
            // The tree refers to the point geometries, so they are kept in points and freed after
            // the tree.
            GEOSSTRtree_insert_r(h, tree, points.back(), reinterpret_cast<void*>(i));
        }
        std::vector<std::size_t> parent(xs.size());
        std::iota(parent.begin(), parent.end(), std::size_t(0));
        // Follows the parents to the cluster's representative, linking each visited entry to its
        // grandparent on the way. With 3 -> 2 -> 1, looking up 3 sets its parent to 1, which keeps
        // later lookups short.
        const auto root = [&parent](std::size_t i) {
            while (parent[i] != i)
                i = parent[i] = parent[parent[i]];
            return i;
        };
        std::vector<std::size_t> hits;
        const double d = kSymbolBenchPoleDistance;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            // The box is the square around the circle of radius d, so its corners reach about 42.4
            // m.
            GEOSGeometry* box = GEOSGeom_createRectangle_r(h, xs[i] - d, ys[i] - d, xs[i] + d, ys[i] + d);
            hits.clear();
            GEOSSTRtree_query_r(
                h, tree, box,
                [](void* item, void* out) {
                    static_cast<std::vector<std::size_t>*>(out)->push_back(reinterpret_cast<std::size_t>(item));
                },
                &hits);
            GEOSGeom_destroy_r(h, box);
            // A point offset by 25 m both ways is inside the box but 35.4 m away, so the exact
            // distance rejects it. Each point also finds itself and each pair comes up twice;
            // joining a cluster to itself changes nothing.
            for (std::size_t j : hits)
                if (std::hypot(xs[j] - xs[i], ys[j] - ys[i]) <= d)
                    parent[root(j)] = root(i);
        }
        std::map<std::size_t, std::size_t> sizes;
        for (std::size_t i = 0; i < xs.size(); ++i)
            ++sizes[root(i)];
        large = 0;
        // Adds up the points in clusters of at least five, not the clusters: sizes 3, 5 and 12
        // give 17.
        for (const auto& entry : sizes)
            large += entry.second >= 5 ? static_cast<double>(entry.second) : 0.0;
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* point : points)
            GEOSGeom_destroy_r(h, point);
        GEOS_finish_r(h);
    }
    state.counters["inLargeClusters"] = large;
}

// Reads the polygons and writes points with the same attribute fields, so the schema is cloned and
// only its geometry type is changed.
void BM_SymbolPolygonPoints(benchmark::State& state)
{
    const std::string source = symbolBenchForests();
    const std::string target = symbolBenchScratch() + "/symbols.shp";
    for (auto _ : state) {
        Vel::StoreCore::DataStore* forests = BenchShapefiles::openStore(source);
        std::unique_ptr<Vel::StoreCore::FeatureSchema> schema(forests->GetFeatureSchema()->Clone());
        schema->SetGeomType(Vel::Geometries::GeometryType_Point);
        // The target is removed in each iteration, so the count taken at the end belongs to the
        // last run alone.
        BenchShapefiles::removeShapefile(target);
        Vel::StoreCore::DataStore* points = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, target.c_str(), "symbols", schema.get(), "",
            Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
        Vel::CartoKernel::SymbolPolygonSelection op;
        // The scale turns the millimetre sizes into ground units: 2 mm becomes 50 m and 2 + 1 mm
        // becomes 75 m, as in the constants used by the peer.
        op.setScale(25000);
        op.setSymbolWidth(2);
        op.setSymbolHeight(2);
        op.setSeparationWidth(1);
        op.setSeparationHeight(1);
        op.setScatterScale(-1);
        op.addSrcDataStore(forests);
        op.addDstDataStorePoint(points);
        if (!op.exportResultPoint())
            state.SkipWithError("the symbol points failed");
        // The store is released before the file is reopened below for counting.
        BenchShapefiles::release(points);
        BenchShapefiles::release(forests);
    }
    // Counting happens after the timed loop and does not enter the measurement.
    GDALDatasetH check = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    state.counters["points"] = check != nullptr ? static_cast<double>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(check, 0), TRUE)) : 0.0;
    if (check != nullptr)
        GDALClose(check);
}

// The grid of one polygon part: cell bounds as the operator counts them,
// every even row shifted by half a step.
void symbolBenchGrid(GEOSContextHandle_t h, const GEOSGeometry* polygon, std::vector<std::pair<double, double>>& out)
{
    // The prepared form speeds up the many containment tests against one polygon. It refers to the
    // polygon, which must outlive it.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygon);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    GEOSGeom_getXMin_r(h, polygon, &minX);
    GEOSGeom_getYMin_r(h, polygon, &minY);
    GEOSGeom_getXMax_r(h, polygon, &maxX);
    GEOSGeom_getYMax_r(h, polygon, &maxY);
    // Cuts towards zero, then moves one cell outwards when the fraction exceeds 0.0001. So 3.4
    // gives 2 as the lower and 4 as the upper bound, while 3.00005 gives 3 for both.
    const auto bound = [](double v, bool low) {
        const double t = std::trunc(v);
        const double g = std::fabs(v - t) > 0.0001 ? 1 : 0;
        return static_cast<long>(low ? t - g : t + g);
    };
    const double w = kSymbolBenchSymbol;
    const double step = kSymbolBenchStep;
    const long c0 = bound(minX / step, true);
    const long r0 = bound(minY / step, true);
    // A part reaching from x = 255 to 705 spans 3.4 to 9.4 steps, so c0 is 2, the upper bound 10
    // and the column count 8.
    const long columns = bound(maxX / step, false) - c0;
    const long rows = bound(maxY / step, false) - r0;
    // Parts whose bounding box is no larger than one symbol, 2500 square metres, get no points.
    if (w * w < (maxX - minX) * (maxY - minY))
        for (long row = 0; row < rows; ++row)
            for (long column = 0; column < columns; ++column) {
                // The centre sits half a symbol into its cell: column 0 with c0 = 2 gives 175, or
                // 212.5 in a shifted row. Evenness is counted from the part's own first row, so
                // neighbouring parts can be shifted differently.
                const double x = (c0 + column) * step + w / 2 + (row % 2 == 0 ? step / 2 : 0.0);
                const double y = (r0 + row) * step + w / 2;
                GEOSGeometry* box = GEOSGeom_createRectangle_r(h, x - w / 2, y - w / 2, x + w / 2, y + w / 2);
                // The whole symbol square has to lie in the polygon; touching the boundary from
                // inside is allowed. An error returns a value other than 0 or 1 and places
                // nothing.
                if (GEOSPreparedContains_r(h, prepared, box) == 1)
                    out.emplace_back(x, y);
                GEOSGeom_destroy_r(h, box);
            }
    GEOSPreparedGeom_destroy_r(h, prepared);
}

// Covers the same span as BM_SymbolPolygonPoints: reading the forests, placing the symbols and
// writing the points all fall inside the timed loop.
void BM_GeosPreparedGrid(benchmark::State& state)
{
    const std::string source = symbolBenchForests();
    const std::string target = symbolBenchScratch() + "/peer_symbols.shp";
    double count = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        BenchShapefiles::OgrInput input(h, source);
        BenchShapefiles::removeShapefile(target);
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(out, "peer_symbols", nullptr, wkbPoint, nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(input.layer);
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
        count = 0;
        std::vector<std::pair<double, double>> placed;
        for (std::size_t f = 0; f < input.geometries.size(); ++f) {
            for (int part = 0; part < GEOSGetNumGeometries_r(h, input.geometries[f]); ++part) {
                // symbolBenchGrid appends to the list, so it is emptied for each part.
                placed.clear();
                symbolBenchGrid(h, GEOSGetGeometryN_r(h, input.geometries[f], part), placed);
                for (const auto& at : placed) {
                    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
                    // The copy brings the polygon's attributes and its geometry; the geometry is
                    // then replaced by the point, which the feature owns.
                    OGR_F_SetFrom(copy, input.features[f], TRUE);
                    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                    OGR_G_SetPoint_2D(point, 0, at.first, at.second);
                    OGR_F_SetGeometryDirectly(copy, point);
                    if (OGR_L_CreateFeature(outLayer, copy) == OGRERR_NONE)
                        ++count;
                    OGR_F_Destroy(copy);
                }
            }
        }
        // The output is closed within the timed loop so that writing to disk counts. The input's
        // geometries are released before the context they were made with.
        GDALClose(out);
        input.release(h);
        GEOS_finish_r(h);
    }
    state.counters["points"] = count;
}

// Each operator is registered next to its peer. With a single iteration the counters describe
// exactly the pass that was timed.
BENCHMARK(BM_FlagPoleExtract)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosFlagPoleClusters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SymbolPolygonPoints)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosPreparedGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
