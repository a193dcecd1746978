// Point orientation from contours: DataOrientedRefContour::process over a
// grid of 32 x 32 spot points on the 20 m contours of srtm1.tif (warped to
// UTM 32N), search buffer 300 m, beside a GEOS peer in the same run: an
// STRtree of the contours, for each point the nearest contour within the
// buffer and the nearest one of another height (GEOSDistance over the
// tree's candidates), GEOSNearestPoints to the lower of the two and the
// direction towards it. Target: ours at most 3x the peer.
//
// Rounds alternate which side runs first. Counters: medians in ms, ours
// over the peer, the points each side gave a direction.
//
// --rounds=N sets the rounds (default 5).

#include <RefineOps/Contour/DataOrientedRefContour.h>

#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"
#include "../common/SrtmContours.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// The number of rounds the benchmark passes to the alternating runner and reports as a counter. A
// non-const global, because main hands it to the shared start-up code.
int g_rounds = 5;
// Points along each side of the grid, so 32 x 32 = 1024 spots in all.
constexpr int kOrientBenchSide = 32;
// In map units, and shared by both sides: the operator gets it as its buffer distance, the peer
// uses it for the query box and for the distance cut-off.
constexpr double kOrientBenchBuffer = 300;

// The inputs common to both sides. The operator reads the points from the shapefile, while the
// peer takes the same coordinates from memory.
struct OrientBenchData {
    // Path without the extension, so users append ".shp". Empty means the contours could not be
    // made.
    std::string contours;
    // Full path, extension included, unlike the contours.
    std::string points;
    // In the order the features were written, so that entry i * 32 + j has that same number as its
    // NAME.
    std::vector<std::pair<double, double>> spots;
};

// Contours and spot points made once per process.
const OrientBenchData& benchData(const std::string& folder)
{
    // The paths kept here lie in the folder of the first call, which therefore has to exist for as
    // long as the data is used. A later call with another folder gets the same paths back.
    static OrientBenchData data;
    // A filled contour path marks the data as made. After a failure it stays empty, so the next
    // call tries again.
    if (!data.contours.empty())
        return data;
    data.contours = BenchContours::fromSrtm(VEL_SHARED_DATA_DIR, "srtm1", 20, 32632, folder, "ELEV");
    if (data.contours.empty())
        return data;
    GDALAllRegister();
    GDALDatasetH in = GDALOpenEx((data.contours + ".shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGREnvelope box;
    // The TRUE forces the extent to be computed if the layer does not hold one ready. The grid of
    // spots is laid over this box.
    OGR_L_GetExtent(GDALDatasetGetLayer(in, 0), &box, TRUE);
    GDALClose(in);
    data.points = folder + "/spots.shp";
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), data.points.c_str(), 0, 0, 0, GDT_Unknown,
                                  nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(out, "spots", nullptr, wkbPoint, nullptr);
    // The layer copies the field definition, so the local one is destroyed right after the field
    // is created.
    OGRFieldDefnH name = OGR_Fld_Create("NAME", OFTString);
    OGR_L_CreateField(layer, name, TRUE);
    OGR_Fld_Destroy(name);
    // A quarter-step off the grid, so that no point sits on the lines of
    // contour vertices gdal_contour draws through the cell centres.
    const double dx = (box.MaxX - box.MinX) / kOrientBenchSide;
    const double dy = (box.MaxY - box.MinY) / kOrientBenchSide;
    for (int i = 0; i < kOrientBenchSide; ++i)
        for (int j = 0; j < kOrientBenchSide; ++j) {
            // The middle of the grid cell plus a fixed shift in map units. With MinX 0 and dx
            // 1000, i = 0 gives 500 + 7.3 = 507.3 and i = 31 gives 31507.3.
            const double x = box.MinX + (i + 0.5) * dx + 7.3;
            const double y = box.MinY + (j + 0.5) * dy + 11.9;
            // Stored unrounded, so the peer works from the very values handed to the point
            // feature.
            data.spots.emplace_back(x, y);
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // Numbers the points row by row: i = 1 and j = 2 give 34.
            OGR_F_SetFieldString(feature, 0, std::to_string(i * kOrientBenchSide + j).c_str());
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, x, y);
            // The feature takes over the point, which is why only the feature is destroyed below.
            OGR_F_SetGeometryDirectly(feature, point);
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
        }
    // Closing writes the file out, which has to happen before the operator opens it by path.
    GDALClose(out);
    return data;
}

DataStore* openShape(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// One run of ours into a new output; the features written.
int runOurs(const OrientBenchData& data, const std::string& output)
{
    DataStore* points = openShape(data.points);
    DataStore* contours = openShape(data.contours + ".shp");
    DataStore* out = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, output.c_str(), "oriented", points->GetFeatureSchema(), "",
        Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
    if (points == nullptr || contours == nullptr || out == nullptr)
        std::abort();
    Vel::RefineOps::DataOrientedRefContour* op = Vel::RefineOps::DataOrientedRefContour::create();
    op->addSourceDataStore(points);
    op->addRestrictDataStore(contours);
    op->addOutputDataStore(out);
    // The same field name that benchData asked the contour step to write. The two have to change
    // together.
    op->setHeightField("ELEV");
    op->setPointAngleField("ANGLE");
    op->setBufferDistance(kOrientBenchBuffer);
    // A failure aborts, so a broken run never enters the medians as a fast one.
    if (!op->process())
        std::abort();
    // Fetched while the operator still exists. This store, as the operator reports it, is the one
    // counted and then released.
    DataStore* written = op->getOutputDataStores()[0];
    const int count = written->GetFeatureCount(true);
    Vel::RefineOps::DataOrientedRefContour::destroy(op);
    // Released only after the operator that worked on them is gone. The caller's clock is still
    // running, so opening, writing and releasing are all part of our time.
    for (DataStore* store : {points, contours, written})
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return count;
}

// Owns a GEOS context and the contours made in it. lines and heights run in parallel: heights[k]
// belongs to lines[k]. It is passed by reference, because a copy would hold the same handles and
// free them twice.
struct OrientPeerContours {
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    std::vector<double> heights;
    // The geometries belong to the context, so they are destroyed before it is finished.
    ~OrientPeerContours()
    {
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(h, g);
        GEOS_finish_r(h);
    }
};

// A contour within the buffer of one point: its position in lines and heights, and its distance
// from that point.
struct OrientPeerHit {
    std::size_t index;
    double distance;
};

// The peer's run over contours read beforehand; the points given a
// direction.
int runPeer(const OrientBenchData& data, const OrientPeerContours& contours)
{
    GEOSContextHandle_t h = contours.h;
    // The tree holds at most 10 children per node and is built anew in each run, so its cost is
    // part of the peer's time.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // Sized once and never resized, because the tree keeps the addresses of its elements. Growing
    // the vector could move them and leave the tree with dangling pointers.
    std::vector<std::size_t> ids(contours.lines.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        ids[k] = k;
        GEOSSTRtree_insert_r(h, tree, contours.lines[k], &ids[k]);
    }
    int directed = 0;
    // Sums the directions so that the compiler cannot discard the atan2 calls as unused. The value
    // itself means nothing.
    double sink = 0;
    for (const auto& spot : data.spots) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, spot.first, spot.second);
        // A square with sides of 600 around the point. It only narrows the choice: its corners are
        // about 424 away, so the exact distance is still tested below.
        GEOSGeometry* box = GEOSGeom_createRectangle_r(h, spot.first - kOrientBenchBuffer,
                                                       spot.second - kOrientBenchBuffer,
                                                       spot.first + kOrientBenchBuffer,
                                                       spot.second + kOrientBenchBuffer);
        std::vector<std::size_t> found;
        // The query compares envelopes and calls back once per candidate. The lambda captures
        // nothing, as a C callback requires, so the result list travels through the user data
        // pointer.
        GEOSSTRtree_query_r(
            h, tree, box, [](void* item, void* list) {
                static_cast<std::vector<std::size_t>*>(list)->push_back(*static_cast<std::size_t*>(item));
            },
            &found);
        std::vector<OrientPeerHit> hits;
        for (std::size_t k : found) {
            double d = 0;
            // GEOSDistance_r returns 1 on success, so a contour whose distance could not be
            // computed is passed over. A distance of exactly 300 still counts.
            if (GEOSDistance_r(h, point, contours.lines[k], &d) == 1 && d <= kOrientBenchBuffer)
                hits.push_back({k, d});
        }
        // first and second point into hits, which must not grow from here on. The strict
        // comparison keeps the earlier candidate when two are equally near.
        const OrientPeerHit* first = nullptr;
        for (const OrientPeerHit& hit : hits)
            if (first == nullptr || hit.distance < first->distance)
                first = &hit;
        // The nearest contour at another height. With hits of height 460 at 100 m, 460 at 150 m
        // and 480 at 220 m, first is the one at 100 m and second the one at 220 m, as the middle
        // one shares the first's height.
        const OrientPeerHit* second = nullptr;
        if (first != nullptr)
            for (const OrientPeerHit& hit : hits)
                if (contours.heights[hit.index] != contours.heights[first->index]
                    && (second == nullptr || hit.distance < second->distance))
                    second = &hit;
        // Without a second height there is no telling which way the ground falls, so the point
        // gets no direction and is not counted.
        if (second != nullptr) {
            // The heights differ by construction, so there is no tie. In the example above 460 is
            // lower and first is chosen; had the far contour been at 440, second would be.
            const std::size_t lower =
                contours.heights[first->index] < contours.heights[second->index] ? first->index : second->index;
            // The result holds two coordinates in the order of the arguments: index 0 on the spot,
            // index 1 on the contour. Index 1 is therefore the target of the direction.
            GEOSCoordSequence* pair = GEOSNearestPoints_r(h, point, contours.lines[lower]);
            double x = 0, y = 0;
            if (pair != nullptr && GEOSCoordSeq_getXY_r(h, pair, 1, &x, &y) == 1) {
                // The angle is in radians, counterclockwise from east.
                sink += std::atan2(y - spot.second, x - spot.first);
                ++directed;
            }
            if (pair != nullptr)
                GEOSCoordSeq_destroy_r(h, pair);
        }
        GEOSGeom_destroy_r(h, box);
        GEOSGeom_destroy_r(h, point);
    }
    // The tree owns neither the contours nor the ids, so only its own nodes go and the contours
    // remain for the next round.
    GEOSSTRtree_destroy_r(h, tree);
    benchmark::DoNotOptimize(sink);
    return directed;
}

void OrientRefContour_Srtm1Grid(benchmark::State& state)
{
    // Declared first and so destroyed last, after everything below that uses paths inside it.
    BenchScratch::Folder folder("vel-orientbench");
    const OrientBenchData& data = benchData(folder.path);
    if (data.contours.empty()) {
        state.SkipWithError("srtm1.tif or the GDAL tools are missing");
        return;
    }
    // Filled once before any clock starts, so the peer's rounds do not include reading the
    // contours.
    OrientPeerContours contours;
    {
        GDALDatasetH in = GDALOpenEx((data.contours + ".shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        // The index is looked up once for the whole layer and then used for every feature.
        const int elev = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "ELEV");
        std::vector<unsigned char> wkb;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                // Resized to the exact size for each geometry. The buffer is reused, as GEOS
                // builds its own geometry from the bytes.
                wkb.resize(static_cast<std::size_t>(OGR_G_WkbSize(g)));
                OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
                contours.lines.push_back(GEOSGeomFromWKB_buf_r(contours.h, wkb.data(), wkb.size()));
                // Pushed together with the line, and both are left out for a feature without
                // geometry, which keeps the two vectors in step.
                contours.heights.push_back(OGR_F_GetFieldAsDouble(feature, elev));
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(in);
    }
    std::vector<double> ours;
    std::vector<double> peer;
    int ourCount = 0;
    int peerCount = 0;
    int run = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&]() {
                // The counter gives each round a new file name, so no round writes over an earlier
                // output. The name is built before the clock starts.
                const std::string output = folder.path + "/out" + std::to_string(run++) + ".shp";
                const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
                ourCount = runOurs(data, output);
                ours.push_back(BenchRoundTiming::millisecondsSince(start));
            },
            [&]() {
                const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
                // The result is assigned, not added, so after the last round it holds that round's
                // count. The same goes for our side.
                peerCount = runPeer(data, contours);
                peer.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    const double peerMs = BenchRoundTiming::median(peer);
    state.counters["points"] = static_cast<double>(data.spots.size());
    state.counters["contours"] = static_cast<double>(contours.lines.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["peerMs"] = peerMs;
    // The ratio of the two medians, not the median of the rounds' ratios: 90 ms against 45 ms
    // gives 2.
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / peerMs;
    state.counters["oursDirected"] = ourCount;
    state.counters["peerDirected"] = peerCount;
    state.counters["rounds"] = g_rounds;
}

// One iteration is enough, since the rounds repeat inside it. The reported time covers both sides
// together, so the comparison is read from the counters.
BENCHMARK(OrientRefContour_Srtm1Grid)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
