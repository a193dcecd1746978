// The polygon merging operators of CartoOps, shapefile to shapefile: the
// merge aggregation at 5 m over the Liechtenstein buildings tiled 54 times
// (over 200,000 features) beside GEOS buffering each building out (mitre
// joins, as the aggregation offsets), uniting them (GEOSUnaryUnion) and
// buffering each polygon of the union back, with an OGR read and write;
// and the equal-value merge of the Czech parcels tiled 16 times by
// land-type code beside GEOSCoverageUnion per code with an OGR read and
// write, in the same run.
// Target: at most 2 times the GEOS and OGR runs. Counters: features
// written.

#include <CartoOps/polygonmerge/PolygonMergeAggregate/PolygonMergeAggregate.h>
#include <CartoOps/polygonmerge/SameAttributeMergeToMulti.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

constexpr int kMergeBenchBuildingTiles = 54;
constexpr int kMergeBenchParcelTiles = 16;
// The peer grows by this distance and shrinks by it again. Two facing walls 8 m apart are joined,
// since each side grows by 5 m and 5 + 5 exceeds 8.
constexpr double kMergeBenchDistance = 5.0;

// Holds the tiled inputs as well as the results, so each benchmark needs its own output name here.
std::string mergeBenchScratch()
{
    return BenchScratch::scratchFolder("polygonmerge-bench");
}

// Both building benchmarks take their input from here and so read the very same file.
std::string mergeBenchBuildings()
{
    // The initialiser of a static local runs once per process, so the layer is tiled on the first
    // call and later calls only return the path. GDAL's drivers are registered at the same moment,
    // before either benchmark opens a dataset.
    static const std::string path = [] {
        GDALAllRegister();
        return BenchTiles::tiledShapefile(mergeBenchScratch(), "buildings", kMergeBenchBuildingTiles,
                                          BenchTiles::liechtensteinWidth("buildings"));
    }();
    return path;
}

// The parcels side by side, each copy shifted east by the layer's width
// and a 10 m gap (so that the copies never share a boundary), written once.
std::string mergeBenchParcels()
{
    static const std::string path = [] {
        GDALAllRegister();
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely.shp";
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        // Without the parcels there is nothing to measure, so the whole program ends here rather
        // than this one benchmark.
        if (in == nullptr)
            std::abort();
        OGREnvelope extent;
        // TRUE has OGR compute the extent by reading the features if the layer cannot give it
        // cheaply. The envelope is a plain value, so the dataset can be closed before it is used.
        OGR_L_GetExtent(GDALDatasetGetLayer(in, 0), &extent, TRUE);
        GDALClose(in);
        return BenchTiles::tiledDataShapefile(mergeBenchScratch(), "cadastre-cz", "parcely", kMergeBenchParcelTiles,
                                              extent.MaxX - extent.MinX + 10);
    }();
    return path;
}

// Must run before the store is released, and is called inside the timed loop of both operators.
double mergeBenchCount(DataStore* store)
{
    return static_cast<double>(
        store->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
}

// Writes the polygons of the GEOS geometry, one feature each, into a new
// shapefile; the count written.
double mergeBenchWriteParts(GEOSContextHandle_t h, const GEOSGeometry* geometry, const std::string& path,
                            OGRLayerH like, std::map<int, const GEOSGeometry*>* byCode = nullptr)
{
    BenchShapefiles::removeShapefile(path);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH to = BenchOgrGeos::createLayerLike(out, "geos", wkbMultiPolygon, like, OGR_L_GetSpatialRef(like));
    double written = 0;
    // A code of -1 stands for "no code" and leaves the field unset. The part is only borrowed: it
    // is converted to a new OGR geometry, which the feature then owns, and the GEOS geometry stays
    // with the caller.
    auto write = [&](const GEOSGeometry* part, int code) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(to));
        if (code >= 0)
            OGR_F_SetFieldInteger(feature, OGR_F_GetFieldIndex(feature, "DruhPozemk"), code);
        OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, part));
        // Only features that OGR accepted are counted, so a failed write shows as a lower counter.
        if (OGR_L_CreateFeature(to, feature) == OGRERR_NONE)
            ++written;
        // OGR_L_CreateFeature does not take over the feature, so it is destroyed here together
        // with its geometry.
        OGR_F_Destroy(feature);
    };
    // With a map, each code gives one feature, however many parts its geometry has, and the
    // geometry argument is not read and may be null. Without it, each part of the geometry becomes
    // a feature of its own.
    if (byCode != nullptr) {
        for (const auto& entry : *byCode)
            write(entry.second, entry.first);
    } else {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, geometry); ++i)
            write(GEOSGetGeometryN_r(h, geometry, i), -1);
    }
    // Closing writes out what is still buffered, so the shapefile is complete only after this
    // call.
    GDALClose(out);
    return written;
}

void BM_MergeAggregateBuildings(benchmark::State& state)
{
    const std::string buildingsPath = mergeBenchBuildings();
    double written = 0;
    for (auto _ : state) {
        DataStore* buildings = BenchShapefiles::openStore(buildingsPath);
        // createLike is reached only with an open source store, so the single test of result below
        // covers both failures.
        DataStore* result =
            buildings != nullptr ? BenchShapefiles::createLike(buildings, mergeBenchScratch() + "/merged.shp") : nullptr;
        if (result == nullptr)
            std::abort();
        Vel::CartoKernel::PolygonMergeAggregate merge;
        merge.setSourceLayer(buildings, nullptr);
        merge.setOffSetDis(kMergeBenchDistance);
        if (!merge.exportResultPolygon(result, nullptr))
            std::abort();
        written = mergeBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
    }
    state.counters["written"] = written;
}

void BM_GeosClosingBuildings(benchmark::State& state)
{
    const std::string buildingsPath = mergeBenchBuildings();
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(buildingsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> buildings;
        BenchOgrGeos::readFeatures(h, layer, features, buildings);
        std::vector<GEOSGeometry*> grown;
        for (GEOSGeometry* building : buildings) {
            // The cap style does not matter for polygons. The mitre limit 2.0 keeps square corners
            // sharp, since the tip of a right angle lies about 1.41 times the distance away (7.07
            // m for 5 m); sharper corners beyond the limit are cut off.
            grown.push_back(GEOSBufferWithStyle_r(h, building, kMergeBenchDistance, 8, GEOSBUF_CAP_ROUND,
                                                  GEOSBUF_JOIN_MITRE, 2.0));
            // The original is no longer needed once grown, so it is freed at once to hold memory
            // down. The buildings vector then holds dead pointers and must not be used below.
            GEOSGeom_destroy_r(h, building);
        }
        // The collection takes ownership of the grown polygons, so destroying it frees them all
        // and the grown vector needs no clean-up.
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, grown.data(),
                                                        static_cast<unsigned>(grown.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
        // Each polygon of the union buffered back on its own: one inward
        // buffer of the whole union spends its time finding which of
        // 100,000 shells holds each ring.
        std::vector<GEOSGeometry*> shrunk;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, united); ++i) {
            GEOSGeometry* part = GEOSBufferWithStyle_r(h, GEOSGetGeometryN_r(h, united, i), -kMergeBenchDistance, 8,
                                                       GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_MITRE, 2.0);
            // Shrinking can break a part up again, as when two grown outlines met only in a narrow
            // neck, so each piece is collected separately. GEOSGetGeometryN_r returns a pointer
            // into its parent; the piece is cloned because the parent is destroyed next.
            for (int k = 0; part != nullptr && k < GEOSGetNumGeometries_r(h, part); ++k)
                shrunk.push_back(GEOSGeom_clone_r(h, GEOSGetGeometryN_r(h, part, k)));
            GEOSGeom_destroy_r(h, part);
        }
        // A multipolygon may hold polygons only, which is why the pieces were taken out of their
        // parents first. It owns the clones from here on.
        GEOSGeometry* closed = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, shrunk.data(),
                                                           static_cast<unsigned>(shrunk.size()));
        // The layer is still needed as the pattern for the new shapefile, so the input dataset is
        // closed only after this.
        written = mergeBenchWriteParts(h, closed, mergeBenchScratch() + "/geos_closed.shp", layer);
        GEOSGeom_destroy_r(h, closed);
        GEOSGeom_destroy_r(h, united);
        GEOSGeom_destroy_r(h, all);
        // Only the geometries took part in this run; the features came along with the read and are
        // freed unused.
        for (OGRFeatureH feature : features)
            OGR_F_Destroy(feature);
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

void BM_SameValueMergeParcels(benchmark::State& state)
{
    const std::string parcelsPath = mergeBenchParcels();
    double written = 0;
    for (auto _ : state) {
        DataStore* parcels = BenchShapefiles::openStore(parcelsPath);
        DataStore* result =
            parcels != nullptr ? BenchShapefiles::createLike(parcels, mergeBenchScratch() + "/by_code.shp") : nullptr;
        if (result == nullptr)
            std::abort();
        Vel::CartoKernel::SameAttributeMergeToMulti merge;
        merge.addSourceDataStore(parcels);
        merge.addDstDataStore(result);
        // The same field that BM_GeosCoverageUnionParcels groups by, so both sides merge the same
        // sets of parcels.
        merge.addField("DruhPozemk");
        if (!merge.process())
            std::abort();
        // Counting and releasing go through the store the operator hands back, not through the
        // pointer passed in above.
        result = merge.getResDataStores()[0];
        written = mergeBenchCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(parcels);
    }
    state.counters["written"] = written;
}

void BM_GeosCoverageUnionParcels(benchmark::State& state)
{
    const std::string parcelsPath = mergeBenchParcels();
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(parcelsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> parcels;
        BenchOgrGeos::readFeatures(h, layer, features, parcels);
        // Codes 2, 10, 2 give two groups, one of two parcels and one of a single parcel. A feature
        // whose field is unset reads as 0 and joins the group of that code.
        std::map<int, std::vector<GEOSGeometry*>> byCode;
        for (std::size_t i = 0; i < features.size(); ++i)
            byCode[OGR_F_GetFieldAsInteger(features[i], OGR_F_GetFieldIndex(features[i], "DruhPozemk"))].push_back(
                parcels[i]);
        std::map<int, const GEOSGeometry*> unions;
        std::vector<GEOSGeometry*> owned;
        for (auto& entry : byCode) {
            // The group takes ownership of its parcels, so they are freed with it and not one by
            // one as in the other benchmarks.
            GEOSGeometry* group = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, entry.second.data(),
                                                              static_cast<unsigned>(entry.second.size()));
            owned.push_back(group);
            // A coverage union only drops the edges that neighbours share, so it is much cheaper
            // than a general union. It relies on parcels that do not overlap and whose common
            // boundaries match vertex for vertex.
            owned.push_back(GEOSCoverageUnion_r(h, group));
            // back() is the union just added, not the group before it. The map only borrows the
            // pointer, so owned must not be freed until the parts are written.
            unions[entry.first] = owned.back();
        }
        written = mergeBenchWriteParts(h, nullptr, mergeBenchScratch() + "/geos_by_code.shp", layer, &unions);
        // Frees the groups, with the parcels inside them, and the unions.
        for (GEOSGeometry* geometry : owned)
            GEOSGeom_destroy_r(h, geometry);
        for (OGRFeatureH feature : features)
            OGR_F_Destroy(feature);
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

} // namespace

// Each operator is registered right before its GEOS counterpart, so the pairs stand together in
// the output. The single iteration times one complete run, reading and writing included.
BENCHMARK(BM_MergeAggregateBuildings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosClosingBuildings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SameValueMergeParcels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosCoverageUnionParcels)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
