// The crossing clip of mission 151 (1 mm at both ends at 1:10,000) over the
// Liechtenstein roads (layer 0) and waterways (layer 1) and 8 tiled copies
// of both, beside, in the same run, GEOSNode over the same lines finding
// the same crossings (noded ends that lie on a road and on a waterway);
// and the direction walk of mission 147 over the roads as one boundary
// layer, beside a plain walk: one pass over a std::unordered_map from line
// ends to lines doing the same head-to-tail walk.
//
// Counters: clip process_s (build, cuts and writes) against the GEOS
// noding (target at most 1.5 times); walk_s (the direction walk on the
// built topology) against the plain walk (target at most 2 times).

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/LineEdit/BoundaryCrossClip.h>
#include <RefineOps/LineEdit/BoundaryDirChange.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

// A steady clock is not affected by changes of the system time, so differences between two
// readings are not distorted.
double lineEditSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Roads and waterways tiled by one shift, so that the copies cross where
// the originals do.
std::string lineEditInput(const char* layer, int tiles)
{
    // The shift is computed on the first call and reused for both layers and all tile counts. Were
    // it computed per layer, copies of roads and waterways would drift apart and lose their
    // crossings.
    static double shift = 0;
    if (shift == 0) {
        for (const char* name : {"roads", "waterways"}) {
            const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + name + ".shp";
            GDALDatasetH in = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
            if (in == nullptr)
                std::abort();
            OGREnvelope extent;
            OGR_L_GetExtent(GDALDatasetGetLayer(in, 0), &extent, TRUE);
            // The wider layer decides, with 5 % added as a gap between copies. Widths of 20,000
            // and 24,000 give a shift of 25,200.
            shift = std::max(shift, (extent.MaxX - extent.MinX) * 1.05);
            GDALClose(in);
        }
    }
    return BenchTiles::tiledShapefile(BenchScratch::scratchFolder("lineedit-bench"), layer, tiles, shift);
}

DataStore* lineEditOpen(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// The output takes its schema and spatial reference from the source layer. Its layer name is the
// file name without the extension, so "a/roads_end.shp" becomes "roads_end".
DataStore* lineEditOutput(DataStore* like, const std::string& path)
{
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        Vel::StoreCore::DatastoreType_SHP, path.c_str(), std::filesystem::path(path).stem().string().c_str(),
        like->GetFeatureSchema(), like->GetSpatialRef(), like->GetRefFrameType(), true, false);
}

void BM_CrossClipProcess(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    const std::string roads = lineEditInput("roads", tiles);
    const std::string waters = lineEditInput("waterways", tiles);
    const std::string folder = BenchScratch::scratchFolder("lineedit-bench") + "/clip" + std::to_string(tiles);
    double process = 0;
    std::size_t crossings = 0;
    int round = 0;
    for (auto _ : state) {
        // Each round writes to its own folder, such as clip8-0 and then clip8-1, so outputs of an
        // earlier round are never reopened or overwritten.
        const std::string out = folder + "-" + std::to_string(round++);
        std::filesystem::create_directories(out);
        // Each layer adds four stores: the source and its end, start and normal outputs. The list
        // exists so that all eight can be released after the operation is destroyed.
        std::vector<DataStore*> stores;
        auto* op = Vel::RefineOps::BoundaryCrossClip::create();
        // The order of this list sets the order of the layers, with the roads first. The outputs
        // and epsilons of a layer are added in the same pass, which keeps them in step with their
        // source.
        for (const std::string& path : {roads, waters}) {
            DataStore* source = lineEditOpen(path);
            stores.push_back(source);
            op->addSourceLayer(source);
            const std::string stem = out + "/" + std::filesystem::path(path).stem().string();
            stores.push_back(lineEditOutput(source, stem + "_end.shp"));
            op->addPartLineLayer(stores.back());
            stores.push_back(lineEditOutput(source, stem + "_start.shp"));
            op->addPartLinePointLayer(stores.back());
            stores.push_back(lineEditOutput(source, stem + "_normal.shp"));
            op->addNormalLineLayer(stores.back());
            // Two values are added per layer, one for each end of a clip. At the scale of 10,000
            // set below, 1 mm on the map is 10 m on the ground.
            op->addEpsilon(1);
            op->addEpsilon(1);
        }
        op->setScale(10000);
        // Only process() lies between the two clock readings. Opening stores, counting crossings
        // and cleaning up count towards the benchmark's own time but not towards process_s.
        const Clock::time_point start = Clock::now();
        if (!op->process())
            state.SkipWithError("the clip failed");
        process += lineEditSeconds(start);
        crossings = 0;
        for (const Vel::Algorithm::TopoNode* node : op->getTopology()->getTopoNodes()) {
            // A node is a crossing when its arcs come from more than one layer. Arcs of layers 0,
            // 0 and 1 reduce to the set {0, 1} and count once, while a junction of roads alone
            // reduces to {0} and does not count.
            std::set<int> layers;
            for (const Vel::Algorithm::TopoArc* arc : node->getArcSpokes())
                layers.insert(arc->getLayerID());
            crossings += layers.size() > 1 ? 1 : 0;
        }
        // The topology read above belongs to the operation, so the counting has to be finished by
        // now. The operation goes before the stores it was given, and the folder is removed once
        // the stores are released.
        Vel::RefineOps::BoundaryCrossClip::destroy(op);
        for (DataStore*& store : stores)
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        std::filesystem::remove_all(out);
    }
    state.counters["process_s"] = process / static_cast<double>(state.iterations());
    state.counters["crossings"] = static_cast<double>(crossings);
}

// GEOSNode over both layers; a noded end is a crossing when it lies on a
// road and on a waterway (an STRtree of each layer's lines). The reading is
// not timed.
void BM_CrossClipGeosBaseline(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    GEOSContextHandle_t h = GEOS_init_r();
    // Index 0 holds the roads and index 1 the waterways; the trees and the on flags below use the
    // same indices.
    std::vector<GEOSGeometry*> layers[2];
    for (int i = 0; i < 2; ++i)
        layers[i] = BenchOgrGeos::readGeometries(h, lineEditInput(i == 0 ? "roads" : "waterways", tiles));
    std::size_t crossings = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> copies;
        GEOSSTRtree* trees[2];
        for (int i = 0; i < 2; ++i) {
            trees[i] = GEOSSTRtree_create_r(h, 10);
            for (GEOSGeometry* line : layers[i]) {
                // The collection takes ownership of its members, so it gets clones. The originals
                // stay in the trees and are needed again in the next round.
                copies.push_back(GEOSGeom_clone_r(h, line));
                GEOSSTRtree_insert_r(h, trees[i], line, line);
            }
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, copies.data(),
                                                        static_cast<unsigned>(copies.size()));
        GEOSGeometry* noded = GEOSNode_r(h, all);
        // The pieces that meet at a crossing share one end point, and the set keeps it once. Two
        // lines crossing in their middles give four pieces with four ends there, but a single
        // entry. Original line ends are collected too, and the layer test below sorts them out.
        std::set<std::pair<double, double>> ends;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, noded); ++i) {
            const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, noded, i));
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, seq, &size);
            // Empty pieces have no first or last vertex to read.
            if (size < 2)
                continue;
            double x, y;
            GEOSCoordSeq_getXY_r(h, seq, 0, &x, &y);
            ends.emplace(x, y);
            GEOSCoordSeq_getXY_r(h, seq, size - 1, &x, &y);
            ends.emplace(x, y);
        }
        crossings = 0;
        for (const auto& end : ends) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, end.first, end.second);
            bool on[2] = {false, false};
            for (int i = 0; i < 2; ++i) {
                // The tree callback receives a single untyped pointer, so the context, the point
                // and the flag to set travel together in this struct.
                struct Query {
                    GEOSContextHandle_t h;
                    GEOSGeometry* point;
                    bool* on;
                } query{h, point, &on[i]};
                GEOSSTRtree_query_r(
                    h, trees[i], point,
                    [](void* item, void* data) {
                        Query* q = static_cast<Query*>(data);
                        // The tree only compares boxes, so the distance decides. The small
                        // tolerance is needed because a computed crossing is rounded and rarely
                        // lies exactly on either line. Once the flag is set, further candidates
                        // skip the distance call.
                        double distance = 1;
                        if (!*q->on && GEOSDistance_r(q->h, static_cast<GEOSGeometry*>(item), q->point, &distance)
                            && distance < 1e-6)
                            *q->on = true;
                    },
                    &query);
            }
            // An end counts only if both layers reach it, so junctions within one layer drop out,
            // while a road that ends on a waterway is included.
            crossings += on[0] && on[1] ? 1 : 0;
            GEOSGeom_destroy_r(h, point);
        }
        GEOSGeom_destroy_r(h, noded);
        // This also frees the clones made for this round, but not the lines in the trees.
        GEOSGeom_destroy_r(h, all);
        for (GEOSSTRtree* tree : trees)
            GEOSSTRtree_destroy_r(h, tree);
    }
    state.counters["crossings"] = static_cast<double>(crossings);
    for (auto& layer : layers)
        for (GEOSGeometry* line : layer)
            GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
}

void BM_DirectionWalk(benchmark::State& state)
{
    const std::string input = lineEditInput("roads", static_cast<int>(state.range(0)));
    // Building and walking are summed separately, because only the walk is compared with the plain
    // baseline.
    double build = 0, walk = 0;
    for (auto _ : state) {
        DataStore* source = lineEditOpen(input);
        auto* op = Vel::RefineOps::BoundaryDirChange::create();
        op->addSourceLayer(source);
        Clock::time_point start = Clock::now();
        // process() walks the topology built here, so this call has to come first.
        op->buildTopology();
        build += lineEditSeconds(start);
        start = Clock::now();
        op->process();
        walk += lineEditSeconds(start);
        // The operation still refers to the source layer, so it is destroyed before the store is
        // released.
        Vel::RefineOps::BoundaryDirChange::destroy(op);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_s"] = build / n;
    state.counters["walk_s"] = walk / n;
}

// The standard library has no hash for pairs. Multiplying one part by 31 makes the order of the
// coordinates matter, so (1, 2) and (2, 1) normally hash differently. Ends match only when their
// coordinates are exactly equal.
struct LineEditEndHash {
    std::size_t operator()(const std::pair<double, double>& p) const
    {
        return std::hash<double>()(p.first) * 31 + std::hash<double>()(p.second);
    }
};

// The plain walk over the lines as read: a map from line ends to lines,
// then the same stack walk from each line not yet visited.
void BM_DirectionWalkBaseline(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geometries =
        BenchOgrGeos::readGeometries(h, lineEditInput("roads", static_cast<int>(state.range(0))));
    typedef std::vector<std::pair<double, double>> Line;
    std::vector<Line> source;
    for (GEOSGeometry* g : geometries) {
        // A geometry with several parts yields one line per part, so each part can be turned on
        // its own.
        for (int part = 0; part < GEOSGetNumGeometries_r(h, g); ++part) {
            const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, g, part));
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, seq, &size);
            Line line;
            for (unsigned k = 0; k < size; ++k) {
                double x, y;
                GEOSCoordSeq_getXY_r(h, seq, k, &x, &y);
                line.emplace_back(x, y);
            }
            // Shorter parts are dropped, which guarantees that front() and back() are valid
            // throughout the walk.
            if (line.size() >= 2)
                source.push_back(line);
        }
        GEOSGeom_destroy_r(h, g);
    }
    std::size_t reversed = 0;
    for (auto _ : state) {
        // The walk reverses lines in place, so each round starts from an unturned copy. Without
        // it, later rounds would find little left to reverse. The copying is part of the measured
        // time.
        std::vector<Line> lines = source;
        std::unordered_map<std::pair<double, double>, std::vector<std::size_t>, LineEditEndHash> ends;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ends[lines[i].front()].push_back(i);
            // A closed line has one end point and is listed under it once.
            if (lines[i].back() != lines[i].front())
                ends[lines[i].back()].push_back(i);
        }
        std::vector<char> visited(lines.size(), 0);
        // An entry holds a line and the end point from which the walk goes on.
        std::vector<std::pair<std::size_t, std::pair<double, double>>> stack;
        reversed = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (visited[i])
                continue;
            visited[i] = 1;
            // Both ends of the first line are pushed, so the walk spreads in both directions. This
            // line keeps its direction, and the lines reached from it are turned to match.
            stack.emplace_back(i, lines[i].front());
            stack.emplace_back(i, lines[i].back());
            while (!stack.empty()) {
                // A copy is needed, because the entry is removed at once and new ones are pushed
                // while it is still in use.
                const auto top = stack.back();
                stack.pop_back();
                const bool atStart = lines[top.first].front() == top.second;
                // Reversing a line swaps its ends but leaves the two points the same, so the map
                // stays valid while lines are turned.
                for (std::size_t other : ends[top.second]) {
                    if (visited[other])
                        continue;
                    visited[other] = 1;
                    Line& line = lines[other];
                    // At the head of the current line the neighbour must end at the point, and at
                    // its tail the neighbour must start there. With A to B as the current line and
                    // C to B as the neighbour, the walk at B finds that the neighbour starts at C,
                    // so it is reversed to run from B to C.
                    if (atStart ? line.back() != top.second : line.front() != top.second) {
                        std::reverse(line.begin(), line.end());
                        ++reversed;
                    }
                    // After any reversal the end away from the shared point is pushed. In the
                    // example above that is C, the new back of the line.
                    stack.emplace_back(other, atStart ? line.front() : line.back());
                }
            }
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["reversed"] = static_cast<double>(reversed);
    GEOS_finish_r(h);
}

} // namespace

// The round count is fixed at two instead of being chosen by the library, since a round on 8 tiles
// is long. Both sides of the pair use the same tile counts and rounds.
BENCHMARK(BM_CrossClipProcess)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CrossClipGeosBaseline)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DirectionWalk)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DirectionWalkBaseline)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program has its own main because GDAL drivers must be registered before a benchmark opens a
// shapefile. The BENCHMARK lines above have already registered the runs by the time main starts.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
