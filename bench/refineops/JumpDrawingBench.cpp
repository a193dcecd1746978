// The jump drawing of mission 142 in line-line mode over the Liechtenstein
// waterways against the roads at 1:10,000 (pieces of 5 mm = 50 m, conflict
// distance 1 mm = 10 m), written to a shapefile, beside, in the same run, a
// GEOS peer doing the same geometric work over OGR: the roads buffered and
// united, the waterways intersected with and differenced from the zone,
// the long stretches offset on one side with GEOSOffsetCurve, and every
// line written to a shapefile. The target is at most 1.5 times the peer.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/Jump/DataJumpDrawing/DataJumpDrawing.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Passed to the operator only. With the symbol length of 5 set below, a piece on the ground is 5
// mm x 10,000 = 50 m, so changing this scale alone changes the operator's work but not the peer's.
constexpr double kJumpBenchScale = 10000;
// Serves the peer twice, as the buffer radius around the roads and as the sideways shift of long
// stretches. It is in map units and is not derived from the scale, so 1 mm at 1:10,000 has to be
// kept equal to 10 m by hand.
constexpr double kJumpBenchOffset = 10.0;
// Inclusive lower bound in map units: a stretch of exactly 100 m inside the zone is offset, one of
// 99.9 m is written where it lies.
constexpr double kJumpBenchLongStretch = 100.0;

// Both benchmarks take their inputs from this folder and write to its separate subfolders jump and
// peer, so one side's output does not land on the other's.
std::string jumpBenchFolder()
{
    return BenchScratch::scratchFolder("jumpdrawing-bench");
}

// The path is that of the shapefile itself, with the store type saying how to read it. The
// static_cast checks nothing at run time, so it relies on the loader returning a DataStore for
// this type.
DataStore* jumpBenchOpen(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

void BM_JumpDrawing(benchmark::State& state)
{
    // The inputs are asked for before the loop, which keeps their making out of the measured time.
    // The peer asks with the same arguments, so both sides work on the same data.
    const std::string roads = BenchTiles::tiledShapefile(jumpBenchFolder(), "roads", 1);
    const std::string waterways = BenchTiles::tiledShapefile(jumpBenchFolder(), "waterways", 1);
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(jumpBenchFolder() + "/jump");
        DataStore* restrict = jumpBenchOpen(roads);
        DataStore* source = jumpBenchOpen(waterways);
        // The output takes its schema, spatial reference and frame type from the waterways, so the
        // source has to be open before this call.
        DataStore* out = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, (folder + "/jumps.shp").c_str(), "jumps", source->GetFeatureSchema(),
            source->GetSpatialRef(), source->GetRefFrameType(), true, false);
        auto* drawing = Vel::RefineOps::DataJumpDrawing::create();
        // The roads are the restricting layer and the waterways are the lines to be drawn.
        // Swapping the two would measure a different job from the peer's, which buffers the roads.
        drawing->addRestrictLayer(restrict);
        drawing->addSourceLayer(source);
        drawing->addResultLayer(out);
        drawing->setScale(kJumpBenchScale);
        drawing->setSymbolLen(5);
        drawing->setTimes(1);
        drawing->setDistanceEpsilon(0.5);
        drawing->setSrsDistanceEpsilon(0.5);
        drawing->setResDistanceEpsilon(0.5);
        drawing->setFuzzyTolerance(1e-6);
        drawing->setIntersectionEpsilon(1e-8);
        drawing->setRedundancyVertexTolerance(1e-6);
        // A failed run ends the whole program after printing the last error, so no timing is
        // reported for work that was not done.
        if (!drawing->process()) {
            std::fprintf(stderr, "jump drawing: %s\n", Vel::StoreCore::LastError::text().c_str());
            std::abort();
        }
        // The operator goes first, while the stores it was given still exist. The stores follow in
        // the reverse of the order in which they were opened.
        Vel::RefineOps::DataJumpDrawing::destroy(drawing);
        for (DataStore* store : {out, source, restrict})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

// The line parts of a GEOS result, appended as clones.
void jumpBenchLineParts(GEOSContextHandle_t h, const GEOSGeometry* g, std::vector<GEOSGeometry*>& out)
{
    // GEOS overlay calls return null on failure, and such a result simply adds no parts.
    if (g == nullptr)
        return;
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_LINESTRING) {
        // A clone, because the caller destroys the collected parts and the overlay result
        // separately.
        out.push_back(GEOSGeom_clone_r(h, g));
    } else if (type == GEOS_MULTILINESTRING || type == GEOS_GEOMETRYCOLLECTION) {
        // Members returned here still belong to g. The recursion flattens nested collections, and
        // points, as left where a waterway only touches the zone, match neither branch and are
        // dropped: a collection of one point and a multiline of two lines yields two clones.
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            jumpBenchLineParts(h, GEOSGetGeometryN_r(h, g, i), out);
    }
}

void BM_GeosPeer(benchmark::State& state)
{
    const std::string roads = BenchTiles::tiledShapefile(jumpBenchFolder(), "roads", 1);
    const std::string waterways = BenchTiles::tiledShapefile(jumpBenchFolder(), "waterways", 1);
    // One context serves all iterations, and every geometry made through it has to be destroyed
    // before GEOS_finish_r at the end.
    GEOSContextHandle_t h = GEOS_init_r();
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(jumpBenchFolder() + "/peer");
        std::vector<GEOSGeometry*> restricts = BenchOgrGeos::readGeometries(h, roads);
        std::vector<GEOSGeometry*> buffers;
        for (GEOSGeometry* road : restricts) {
            // 30 segments per quarter circle make the round joins and caps turn in steps of 3
            // degrees. Each road is freed as soon as its buffer exists.
            buffers.push_back(GEOSBuffer_r(h, road, kJumpBenchOffset, 30));
            GEOSGeom_destroy_r(h, road);
        }
        // The collection takes over the buffers themselves, so only the collection is destroyed
        // later. The vector keeps nothing but its array of pointers.
        GEOSGeometry* gathered = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, buffers.data(),
                                                             static_cast<unsigned>(buffers.size()));
        // Buffers of neighbouring roads overlap, and overlapping members do not form a valid
        // multipolygon. The union dissolves them into one area that the overlays below can work
        // with.
        GEOSGeometry* zone = GEOSUnaryUnion_r(h, gathered);
        GEOSGeom_destroy_r(h, gathered);

        GDALDatasetH in = GDALOpenEx(waterways.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        GDALDatasetH outSet = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (folder + "/peer.shp").c_str(), 0,
                                         0, 0, GDT_Unknown, nullptr);
        OGRLayerH outLayer =
            GDALDatasetCreateLayer(outSet, "peer", OGR_L_GetSpatialRef(layer), wkbLineString, nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        // The source fields are recreated before any feature is written, so that OGR_F_SetFrom can
        // match the attributes by name.
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
        std::vector<unsigned char> wkb;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            // A feature without a geometry has nothing to cut, but it is still owned here and must
            // be destroyed before moving on.
            if (geometry == nullptr) {
                OGR_F_Destroy(feature);
                continue;
            }
            GEOSGeometry* line = BenchOgrGeos::fromOgr(h, geometry, wkb);
            // The two overlays split the waterway at the edge of the zone. What lies outside goes
            // to the output unchanged, and what lies inside is sorted by length.
            GEOSGeometry* inside = GEOSIntersection_r(h, line, zone);
            GEOSGeometry* outside = GEOSDifference_r(h, line, zone);
            std::vector<GEOSGeometry*> parts;
            std::vector<GEOSGeometry*> stretches;
            jumpBenchLineParts(h, outside, parts);
            jumpBenchLineParts(h, inside, stretches);
            for (GEOSGeometry* stretch : stretches) {
                // Starts at 0, so a stretch whose length could not be measured counts as short and
                // is kept in place.
                double length = 0;
                GEOSLength_r(h, stretch, &length);
                if (length >= kJumpBenchLongStretch) {
                    // A positive distance offsets to the left of the line's direction. Corners are
                    // mitred up to a limit of 5 times the distance. The curve is a new geometry,
                    // so the stretch it replaces is freed at once, while a short stretch moves
                    // into parts and is freed after writing.
                    parts.push_back(GEOSOffsetCurve_r(h, stretch, kJumpBenchOffset, 8, GEOSBUF_JOIN_MITRE, 5.0));
                    GEOSGeom_destroy_r(h, stretch);
                } else {
                    parts.push_back(stretch);
                }
            }
            for (GEOSGeometry* part : parts) {
                // GEOSOffsetCurve_r returns null on failure, and such an entry is left out of the
                // output.
                if (part == nullptr)
                    continue;
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
                // This copies the attributes and also the whole waterway's geometry. The next call
                // replaces that geometry with the part and hands its ownership to the feature, so
                // the order of the two matters.
                OGR_F_SetFrom(copy, feature, TRUE);
                OGR_F_SetGeometryDirectly(copy, BenchOgrGeos::toOgr(h, part));
                if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(copy);
                GEOSGeom_destroy_r(h, part);
            }
            GEOSGeom_destroy_r(h, inside);
            GEOSGeom_destroy_r(h, outside);
            GEOSGeom_destroy_r(h, line);
            OGR_F_Destroy(feature);
        }
        // Closing flushes the shapefile, so the cost of finishing the output falls inside the
        // measured loop.
        GDALClose(outSet);
        GDALClose(in);
        // The zone is used for every waterway of the iteration and can go only after the reading
        // loop.
        GEOSGeom_destroy_r(h, zone);
    }
    GEOS_finish_r(h);
}

} // namespace

// The iteration count is fixed at 3 for both sides, so the library does not pick different counts
// for them.
BENCHMARK(BM_JumpDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The drivers must be registered before any benchmark runs, since opening and creating
    // shapefiles looks them up.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
