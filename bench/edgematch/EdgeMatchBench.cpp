// Two mission-level operations beside GEOS with OGR, in the same run:
//  - buffer-region selection: 1k circle and rectangle regions grown by 20 m
//    select the points of a 1M-point shapefile (ours: buildBufferRegion
//    with the intersection test; GEOS: the points read through OGR, the
//    regions buffered, an STRtree over the buffers queried with every point
//    and a prepared intersection test);
//  - edge matching of two generated sheets of 100k lines each, 1k of them
//    cut by the sheet edge x = 1000 (ours: DataEdgeMatch with the edge line,
//    writing every feature into a new shapefile; GEOS: both sheets read
//    through OGR, the lines near the edge united (GEOSUnaryUnion) and merged
//    (GEOSLineMerge_r), and the merged and untouched lines written through
//    OGR).

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/RegionMissionSettings.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataEdgeMatch.h>

#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Every coordinate and size below is in the plain units of the generated shapefiles. The same
// constants drive both sides of each comparison, so changing one changes the GEOS and the store
// run alike.
constexpr int kPoints = 1000000;
constexpr int kRegions = 1000;
constexpr double kBuffer = 20;
constexpr double kExtent = 100000;
constexpr int kLinesPerSheet = 100000;
constexpr int kCutLines = 1000;
constexpr double kEdgeX = 1000;

std::string scratch()
{
    return BenchScratch::scratchFolder("edgematch-bench");
}

// A new shapefile layer with a NAME text field.
OGRLayerH createLayer(GDALDatasetH& dataset, const std::string& path, OGRwkbGeometryType type)
{
    // The layer belongs to the dataset handed back through the reference. The caller keeps that
    // handle and must call GDALClose on it, which also finishes writing the file. The layer is
    // named after the file stem, so out/points.shp gives points.
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    std::filesystem::remove(path);
    dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, std::filesystem::path(path).stem().c_str(), nullptr, type, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("NAME", OFTString);
    OGR_Fld_SetWidth(field, 20);
    OGR_L_CreateField(layer, field, TRUE);
    // OGR_L_CreateField copies the definition, so it is freed here whatever the layer did with it.
    OGR_Fld_Destroy(field);
    return layer;
}

// Takes ownership of the geometry: OGR_F_SetGeometryDirectly hands it to the feature, and
// destroying the feature frees it. Callers must not use or free it afterwards. Field 0 is the NAME
// field that createLayer adds first.
void addFeature(OGRLayerH layer, OGRGeometryH geometry, const std::string& name)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(feature, 0, name.c_str());
    OGR_F_SetGeometryDirectly(feature, geometry);
    // A refused feature shows in the written count.
    const OGRErr error = OGR_L_CreateFeature(layer, feature);
    (void)error;
    OGR_F_Destroy(feature);
}

std::string pointsFile()
{
    // The path doubles as a built flag, so the million points are written once per process.
    // Callers ask for the file before their timed loop, which keeps the generation out of the
    // measurement.
    static std::string path;
    if (!path.empty())
        return path;
    path = scratch() + "/points.shp";
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = createLayer(dataset, path, wkbPoint);
    // A fixed seed gives the same points on each run of the program.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, kExtent);
    for (int i = 0; i < kPoints; ++i) {
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, coordinate(random), coordinate(random));
        addFeature(layer, point, "p");
    }
    GDALClose(dataset);
    return path;
}

// For a circle, x and y are the centre and size is the radius. For a rectangle they are the lower
// left corner and size is the side, so the rectangles are squares.
struct Region {
    bool circle;
    double x, y, size;
};

// The generator is seeded afresh on each call, so filterText and the GEOS run get the same list
// without sharing it.
std::vector<Region> regions()
{
    std::vector<Region> list;
    std::mt19937 random(11);
    // The margin of 1000 keeps each grown region inside the extent of the points: the largest
    // reaches 500 + 20 = 520 from its x and y.
    std::uniform_real_distribution<double> coordinate(1000, kExtent - 1000);
    std::uniform_real_distribution<double> size(50, 500);
    // Even indices are circles and odd ones rectangles, 500 of each. The braced initializer
    // evaluates left to right, so x, y and size are drawn in that fixed order.
    for (int i = 0; i < kRegions; ++i)
        list.push_back(Region{i % 2 == 0, coordinate(random), coordinate(random), size(random)});
    return list;
}

std::string filterText()
{
    // std::to_string writes six decimals, so the buffer reads 20.000000. A rectangle at x 1500, y
    // 2000 with size 100 becomes minx 1500.000000, miny 2000.000000, maxx 1600.000000, maxy
    // 2100.000000.
    std::string text = "<GeometryFilter><BufferDis>" + std::to_string(kBuffer) + "</BufferDis>";
    for (const Region& region : regions()) {
        if (region.circle)
            text += "<Circle r=\"" + std::to_string(region.size) + "\" x=\"" + std::to_string(region.x) + "\" y=\""
                + std::to_string(region.y) + "\"/>";
        else
            text += "<BoundingBox minx=\"" + std::to_string(region.x) + "\" miny=\"" + std::to_string(region.y)
                + "\" maxx=\"" + std::to_string(region.x + region.size) + "\" maxy=\""
                + std::to_string(region.y + region.size) + "\"/>";
    }
    return text + "</GeometryFilter>";
}

DataStore* openStore(const std::string& path, bool update)
{
    // The cast gives null when the loader returns nothing or another kind of store. Callers hand
    // the store back through releaseDataStoreAndConnection.
    return dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), update, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

void BM_BufferRegion_Ours(benchmark::State& state)
{
    const std::string points = pointsFile();
    std::string text = filterText();
    // rapidxml keeps pointers into the text it parses instead of copying names and values. The
    // buffer therefore has to be writable, end in a zero and outlive the document, which its
    // declaration before the document ensures.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<char> document;
    Vel::TaskRunner::parseMissionText(document, buffer, nullptr);
    // The first opening writes the store's spatial index beside it; the
    // timed runs open the store as a mission does, with its index there.
    DataStore* warm = openStore(points, false);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(warm, true);
    std::size_t selected = 0;
    for (auto _ : state) {
        DataStore* store = openStore(points, false);
        selected = Vel::TaskRunner::buildBufferRegion(document.first_node(), store, "1", scratch()).size();
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    state.counters["selected"] = static_cast<double>(selected);
}

GEOSGeometry* regionGeometry(GEOSContextHandle_t h, const Region& region)
{
    // Ownership moves inward to outward: the ring takes the sequence and the polygon takes the
    // ring, so the caller destroys only the returned polygon.
    GEOSCoordSequence* sequence = nullptr;
    if (region.circle) {
        sequence = GEOSCoordSeq_create_r(h, 201, 2);
        // 201 points make 200 segments. The modulo gives point 200 the angle 0 again, so the last
        // point equals the first exactly. Computing 200 * (6.2831852 / 200) instead would miss it
        // slightly, and GEOS refuses a ring that is not closed. Point 50 lies at 1.5707963, a
        // quarter turn.
        for (unsigned i = 0; i <= 200; ++i) {
            const double angle = (i % 200) * (6.2831852 / 200);
            GEOSCoordSeq_setXY_r(h, sequence, i, region.x + region.size * std::cos(angle),
                                 region.y + region.size * std::sin(angle));
        }
    } else {
        const double s = region.size;
        const double corners[5][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
        sequence = GEOSCoordSeq_create_r(h, 5, 2);
        for (unsigned i = 0; i < 5; ++i)
            GEOSCoordSeq_setXY_r(h, sequence, i, region.x + corners[i][0], region.y + corners[i][1]);
    }
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequence), nullptr, 0);
}

void BM_BufferRegion_Geos(benchmark::State& state)
{
    const std::string points = pointsFile();
    GEOSContextHandle_t h = GEOS_init_r();
    std::size_t selected = 0;
    for (auto _ : state) {
        // Reading the points, buffering the regions and building the tree are all inside the timed
        // loop, as opening the store is in the other run.
        std::vector<GEOSGeometry*> geometries = BenchOgrGeos::readGeometries(h, points);
        std::vector<GEOSGeometry*> buffers;
        std::vector<const GEOSPreparedGeometry*> prepared;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (const Region& region : regions()) {
            GEOSGeometry* shape = regionGeometry(h, region);
            // The last argument is the number of segments per quarter circle used for rounded
            // corners.
            buffers.push_back(GEOSBuffer_r(h, shape, kBuffer, 8));
            GEOSGeom_destroy_r(h, shape);
            prepared.push_back(GEOSPrepare_r(h, buffers.back()));
            // The tree stores the index into prepared, cast to a pointer, and not an address. The
            // first item is thus a null pointer value that means index 0, and the callback must
            // cast it back before use.
            GEOSSTRtree_insert_r(h, tree, buffers.back(), reinterpret_cast<void*>(prepared.size() - 1));
        }
        // The callback is a lambda without captures, as the C interface needs a plain function
        // pointer, so what it needs travels through this struct.
        struct Query {
            GEOSContextHandle_t h;
            const GEOSGeometry* point;
            const std::vector<const GEOSPreparedGeometry*>* prepared;
            bool hit;
        };
        selected = 0;
        for (GEOSGeometry* point : geometries) {
            Query query{h, point, &prepared, false};
            // The tree compares envelopes only, so its candidates still need the exact test in the
            // callback.
            GEOSSTRtree_query_r(
                h, tree, point,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    // The query visits all candidates, so hit skips the costly test once one
                    // buffer matched, and a point in three buffers counts once. Comparing with 1
                    // leaves out the value 2, by which GEOS reports an exception.
                    if (!q->hit && GEOSPreparedIntersects_r(q->h, (*q->prepared)[reinterpret_cast<std::size_t>(item)],
                                                            q->point) == 1)
                        q->hit = true;
                },
                &query);
            selected += query.hit ? 1 : 0;
        }
        // The tree and the prepared geometries refer to the buffers without owning them, so they
        // go first.
        GEOSSTRtree_destroy_r(h, tree);
        for (const GEOSPreparedGeometry* p : prepared)
            GEOSPreparedGeom_destroy_r(h, p);
        for (GEOSGeometry* g : buffers)
            GEOSGeom_destroy_r(h, g);
        for (GEOSGeometry* g : geometries)
            GEOSGeom_destroy_r(h, g);
    }
    GEOS_finish_r(h);
    state.counters["selected"] = static_cast<double>(selected);
}

// Sheet i (0 west, 1 east) of kLinesPerSheet lines: the first kCutLines run
// to the edge x = 1000 and continue on the other sheet under the same name,
// the others are short lines away from it.
std::string sheetFile(int sheet)
{
    static std::string paths[2];
    if (!paths[sheet].empty())
        return paths[sheet];
    paths[sheet] = scratch() + "/sheet" + std::to_string(sheet) + ".shp";
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = createLayer(dataset, paths[sheet], wkbLineString);
    // Mirrors the offsets about the edge: west lines get smaller x, east lines larger.
    const double side = sheet == 0 ? -1 : 1;
    for (int i = 0; i < kLinesPerSheet; ++i) {
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        const double y = i * 0.05;
        // Both sheets start line i at the same point on the edge, (1000, 2.5 * i), up to y 2497.5
        // for i = 999. Equal names and equal end points let the two halves be joined.
        if (i < kCutLines) {
            OGR_G_AddPoint_2D(line, kEdgeX, y * 50);
            OGR_G_AddPoint_2D(line, kEdgeX + side * 300, y * 50 + 10);
            OGR_G_AddPoint_2D(line, kEdgeX + side * 600, y * 50);
        } else {
            const double x = kEdgeX + side * (100 + (i % 9) * 100);
            OGR_G_AddPoint_2D(line, x, y);
            OGR_G_AddPoint_2D(line, x + 50, y + 0.02);
        }
        addFeature(layer, line, "L" + std::to_string(i));
    }
    GDALClose(dataset);
    return paths[sheet];
}

void BM_EdgeMatch_Ours(benchmark::State& state)
{
    const std::string west = sheetFile(0);
    const std::string east = sheetFile(1);
    const std::string out = scratch() + "/ours.shp";
    int written = 0;
    for (auto _ : state) {
        DataStore* sources[2] = {openStore(west, false), openStore(east, false)};
        // A shapefile is several files, so all parts of an earlier result are removed before the
        // new store is created.
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
            std::filesystem::remove(scratch() + "/ours" + extension);
        // The result takes its fields from the west sheet, so the sources must be open before it
        // is created.
        DataStore* result = dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, out.c_str(), "ours", sources[0]->GetFeatureSchema(), "",
            Vel::StoreCore::SpatialReferenceType_Uknown, true, false));
        Vel::OverlayOps::DataEdgeMatch match;
        match.addOriginDataStore(sources[0]);
        match.addOriginDataStore(sources[1]);
        // The segment from y -10 to 10000 covers all cut ends, which lie between 0 and 2497.5.
        match.addMatchEdgeSegment(Vel::Geometries::Point(kEdgeX, -10), Vel::Geometries::Point(kEdgeX, 1e4));
        match.setMatchEdgeBuffer(0.01);
        match.setPointTolerance(0.001);
        match.addIdentityField("NAME");
        match.dealMatchEdge();
        // SkipWithError only marks the run as failed; the rest of the body still runs and releases
        // the three stores.
        if (!match.exportMatchResult(result, 1))
            state.SkipWithError("edge matching failed");
        written = result->GetFeatureCount(true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        for (DataStore*& source : sources)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
    state.counters["features"] = written;
}

void BM_EdgeMatch_Geos(benchmark::State& state)
{
    const std::string files[2] = {sheetFile(0), sheetFile(1)};
    GEOSContextHandle_t h = GEOS_init_r();
    int written = 0;
    for (auto _ : state) {
        GDALDatasetH dataset = nullptr;
        OGRLayerH layer = createLayer(dataset, scratch() + "/geos.shp", wkbLineString);
        std::vector<GEOSGeometry*> near;
        written = 0;
        for (const std::string& file : files) {
            std::vector<OGRFeatureH> features;
            std::vector<GEOSGeometry*> geometries;
            GDALDatasetH input = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
            BenchOgrGeos::readFeatures(h, GDALDatasetGetLayer(input, 0), features, geometries);
            for (std::size_t i = 0; i < geometries.size(); ++i) {
                double minX = 0, maxX = 0;
                GEOSGeom_getXMin_r(h, geometries[i], &minX);
                GEOSGeom_getXMax_r(h, geometries[i], &maxX);
                // Only the x range is tested. A western cut line spans 400 to 1000 and passes; a
                // short line from 900 to 950 fails the second condition, and one from 1100 to 1150
                // the first.
                if (minX <= kEdgeX + 0.01 && maxX >= kEdgeX - 0.01) {
                    near.push_back(geometries[i]);
                } else {
                    // The name belongs to the feature, so it has to be used before OGR_F_Destroy
                    // below.
                    addFeature(layer, BenchOgrGeos::toOgr(h, geometries[i]), OGR_F_GetFieldAsString(features[i], 0));
                    ++written;
                    GEOSGeom_destroy_r(h, geometries[i]);
                }
                OGR_F_Destroy(features[i]);
            }
            GDALClose(input);
        }
        // The collection takes over the geometries in near, so they are freed with it and never
        // one by one.
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, near.data(),
                                                               static_cast<unsigned>(near.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
        // Merging joins lines where exactly two ends meet. The 2000 halves are shifted copies that
        // do not cross, so they become 1000 lines; with 198000 untouched ones, written reaches
        // 199000.
        GEOSGeometry* merged = GEOSLineMerge_r(h, united);
        const int parts = GEOSGetNumGeometries_r(h, merged);
        for (int i = 0; i < parts; ++i) {
            // The part still belongs to merged, so it is converted to an OGR geometry before
            // merged is destroyed. Union and merge carry no attributes, hence the fixed name.
            addFeature(layer, BenchOgrGeos::toOgr(h, GEOSGetGeometryN_r(h, merged, i)), "joined");
            ++written;
        }
        GEOSGeom_destroy_r(h, merged);
        GEOSGeom_destroy_r(h, united);
        GEOSGeom_destroy_r(h, collection);
        // Closing inside the loop counts the remaining writes in the measured time.
        GDALClose(dataset);
    }
    GEOS_finish_r(h);
    state.counters["features"] = written;
}

} // namespace

// One iteration is fixed because each pass handles a whole data set, so the library does not
// repeat it to settle the timing.
BENCHMARK(BM_BufferRegion_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BufferRegion_Geos)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EdgeMatch_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EdgeMatch_Geos)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // The drivers must be registered before any benchmark runs, since createLayer looks the
    // shapefile driver up by name.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
