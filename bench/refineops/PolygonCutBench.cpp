// The land use of Liechtenstein cut along its roads (mission 155), and 8
// tiled copies, beside, in the same run, a GEOS baseline: OGR reads both
// layers, an STRtree holds the roads, each polygon's boundary is noded with
// the roads meeting it and polygonized, the faces inside it measured and
// written through OGR. Target: the operator at most 1.5 times the baseline.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/PolygonEdit/PolygonCutWithLine.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Holds the tiled inputs and one output subfolder for each side, op and geos.
std::string cutScratch() { return BenchScratch::scratchFolder("polygoncut-bench"); }

// Land use and roads tiled by the same shift, so that copies keep meeting
// where the originals met.
std::pair<std::string, std::string> cutInputsOf(int tiles)
{
    // The larger of the two widths, so that neither layer's copies overlap. If the roads were 20
    // km wide and the land use 24 km, both would move by 24 km per copy; moving each by its own
    // width would slide the roads away from their polygons.
    const double shift = BenchTiles::liechtensteinWidth("roads") > BenchTiles::liechtensteinWidth("landuse")
                             ? BenchTiles::liechtensteinWidth("roads")
                             : BenchTiles::liechtensteinWidth("landuse");
    // The order of the pair counts: land use first, roads second. Both benchmarks unpack it that
    // way.
    return {BenchTiles::tiledShapefile(cutScratch(), "landuse", tiles, shift),
            BenchTiles::tiledShapefile(cutScratch(), "roads", tiles, shift)};
}

void BM_PolygonCutWithLine(benchmark::State& state)
{
    // The benchmark's argument is the number of tiles. The inputs are made here, outside the timed
    // loop.
    const auto inputs = cutInputsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(cutScratch() + "/op");
        DataStore* landuse = BenchShapefiles::openStore(inputs.first);
        DataStore* roads = BenchShapefiles::openStore(inputs.second);
        if (landuse == nullptr || roads == nullptr)
            std::abort();
        // All three results take the land use schema, because the pieces written to them come from
        // polygons and not from roads.
        DataStore* wide = BenchShapefiles::createLike(landuse, folder + "/wide.shp");
        DataStore* thin = BenchShapefiles::createLike(landuse, folder + "/thin.shp");
        DataStore* none = BenchShapefiles::createLike(landuse, folder + "/none.shp");
        if (wide == nullptr || thin == nullptr || none == nullptr)
            std::abort();
        {
            // The block ends the operator's life before the stores it refers to are released
            // below.
            Vel::RefineOps::PolygonCutWithLine op;
            op.addOriginDataStore(landuse);
            op.addRoadDataStore(roads);
            op.addWideDataStore(wide);
            op.addThinDataStore(thin);
            op.addNoIntersectDataStore(none);
            op.setFuzzyTolerance(1e-6);
            op.setIntersectionEpsilon(1e-9);
            op.setRedundancyVertexTolerance(1e-6);
            // SkipWithError marks the run as failed but does not leave the function, so the stores
            // are still released afterwards.
            if (!op.process())
                state.SkipWithError(Vel::StoreCore::LastError::text().c_str());
        }
        for (DataStore* store : {none, thin, wide, roads, landuse})
            BenchShapefiles::release(store);
    }
}

// The faces of one polygon part noded with the roads meeting it, those
// inside it, written as features of the source.
void cutBaselinePart(GEOSContextHandle_t context, const GEOSGeometry* part, GEOSSTRtree* tree, OGRFeatureH source,
                     OGRLayerH out)
{
    // Borrowed pointers into the caller's road list. Nothing here may destroy them.
    std::vector<const GEOSGeometry*> hits;
    // The tree compares envelopes only, so a road passing near the part without touching it can
    // still be among the hits.
    GEOSSTRtree_query_r(
        context, tree, part,
        [](void* item, void* data) { static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(static_cast<const GEOSGeometry*>(item)); },
        &hits);
    // Preparing the part pays off because it is tested against each candidate road and later
    // against a point of each face. The prepared form refers to the part, which has to outlive it.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(context, part);
    std::vector<GEOSGeometry*> meeting;
    for (const GEOSGeometry* road : hits)
        if (GEOSPreparedIntersects_r(context, prepared, road) == 1)
            meeting.push_back(GEOSGeom_clone_r(context, road));
    std::vector<GEOSGeometry*> faces;
    // Declared out here because faces will point into it, so it has to last until they are
    // written.
    GEOSGeometry* polygonized = nullptr;
    // A part no road meets is written whole. The const_cast only lets it share the vector with the
    // faces; it is neither changed nor destroyed here.
    if (meeting.empty()) {
        faces.push_back(const_cast<GEOSGeometry*>(part));
    } else {
        // The boundary brings in the outer ring and any holes as lines, so that the faces can
        // close along them. Both members pass into the collection, which frees them along with
        // itself.
        GEOSGeometry* members[2] = {GEOSBoundary_r(context, part),
                                    GEOSGeom_createCollection_r(context, GEOS_MULTILINESTRING, meeting.data(),
                                                                static_cast<unsigned>(meeting.size()))};
        GEOSGeometry* all = GEOSGeom_createCollection_r(context, GEOS_GEOMETRYCOLLECTION, members, 2);
        // Polygonizing needs lines that meet only at their end points. Noding splits the rings and
        // roads wherever they cross; without it the crossings would go unnoticed and the part
        // would not be divided.
        GEOSGeometry* noded = GEOSNode_r(context, all);
        const GEOSGeometry* nodedList[1] = {noded};
        polygonized = GEOSPolygonize_r(context, nodedList, 1);
        for (int k = 0; polygonized != nullptr && k < GEOSGetNumGeometries_r(context, polygonized); ++k) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(context, polygonized, k);
            // After noding no face straddles the boundary, so one interior point decides for the
            // whole face. For a square with a hole, cut by a road through the middle, four faces
            // arise: the two halves are kept and the two inside the hole are dropped.
            GEOSGeometry* point = GEOSPointOnSurface_r(context, face);
            if (point != nullptr && GEOSPreparedContains_r(context, prepared, point) == 1)
                faces.push_back(const_cast<GEOSGeometry*>(face));
            GEOSGeom_destroy_r(context, point);
        }
        // The noded lines are no longer needed, as the polygonized result stands on its own. That
        // result stays, since faces points at its members.
        GEOSGeom_destroy_r(context, noded);
        GEOSGeom_destroy_r(context, all);
    }
    for (GEOSGeometry* face : faces) {
        double area = 0;
        GEOSArea_r(context, face, &area);
        // Keeps the area from being optimized away, so that measuring each face stays part of the
        // baseline's work.
        benchmark::DoNotOptimize(area);
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
        OGR_F_SetFrom(copy, source, TRUE);
        // toOgr makes a separate OGR geometry, which the feature takes over. The face itself stays
        // with its GEOS owner.
        OGR_F_SetGeometryDirectly(copy, BenchOgrGeos::toOgr(context, face));
        if (OGR_L_CreateFeature(out, copy) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(copy);
    }
    // Frees all the faces at once. When no road met the part this is null, which the call accepts,
    // and the part remains with the caller.
    GEOSGeom_destroy_r(context, polygonized);
    GEOSPreparedGeom_destroy_r(context, prepared);
}

void BM_GeosNodePolygonize(benchmark::State& state)
{
    const auto inputs = cutInputsOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(cutScratch() + "/geos");
        // Here the context is made and finished in each iteration, so its cost is measured too.
        GEOSContextHandle_t context = GEOS_init_r();
        GDALDatasetH landuseIn = GDALOpenEx(inputs.first.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        GDALDatasetH roadsIn = GDALOpenEx(inputs.second.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH landuseLayer = GDALDatasetGetLayer(landuseIn, 0);
        OGRLayerH roadLayer = GDALDatasetGetLayer(roadsIn, 0);
        GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
        GDALDatasetH piecesOut = GDALCreate(driver, (folder + "/pieces.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH out = GDALDatasetCreateLayer(piecesOut, "pieces", OGR_L_GetSpatialRef(landuseLayer), wkbPolygon, nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(landuseLayer);
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
            OGR_L_CreateField(out, OGR_FD_GetFieldDefn(definition, i), TRUE);
        std::vector<unsigned char> wkb;
        std::vector<GEOSGeometry*> roads;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(roadLayer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                roads.push_back(BenchOgrGeos::fromOgr(context, g, wkb));
                // The geometry is both the key and the stored item, so a query returns the road
                // directly. The roads vector remains the owner.
                GEOSSTRtree_insert_r(context, tree, roads.back(), roads.back());
            }
            OGR_F_Destroy(feature);
        }
        while (OGRFeatureH feature = OGR_L_GetNextFeature(landuseLayer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                GEOSGeometry* polygon = BenchOgrGeos::fromOgr(context, g, wkb);
                // A simple polygon counts as one geometry, so single and multipart features take
                // the same path. Each part is cut on its own, and its pieces carry the attributes
                // of the whole feature.
                for (int k = 0; polygon != nullptr && k < GEOSGetNumGeometries_r(context, polygon); ++k)
                    cutBaselinePart(context, GEOSGetGeometryN_r(context, polygon, k), tree, feature, out);
                GEOSGeom_destroy_r(context, polygon);
            }
            OGR_F_Destroy(feature);
        }
        // The tree goes before the roads, because it still holds pointers to them.
        GEOSSTRtree_destroy_r(context, tree);
        for (GEOSGeometry* g : roads)
            GEOSGeom_destroy_r(context, g);
        // Closing finishes the output file within the timed loop, as the releases do on the
        // operator's side.
        GDALClose(piecesOut);
        GDALClose(landuseIn);
        GDALClose(roadsIn);
        GEOS_finish_r(context);
    }
}

} // namespace

// Each argument becomes state.range(0), so both sides run on the single layers and on the 8
// copies.
BENCHMARK(BM_PolygonCutWithLine)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosNodePolygonize)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
