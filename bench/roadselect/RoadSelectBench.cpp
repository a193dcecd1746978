// Road network selection on generated road networks, beside what it must at
// least do, in the same run:
//  - the layer: a street grid of n x n blocks of 100 m with jittered
//    crossings, each street cut into named roads of 1 to 20 block edges
//    (one feature each, a fixed seed), written once as a shapefile with a
//    "name" field (about 2 n^2 arcs: n = 71 10k, n = 224 100k, n = 707 1M);
//  - ours: RoadNetworkSelector at the rate 0.5 with repair, reading the
//    layer and writing a new one, timed per phase by the same steps the
//    selector takes (build: the topology builder; graph: the dual graph
//    over names; centralities: the kernel's classification; select and
//    repair: the kernel's selection with and without repair on the same
//    topology, repair the difference; export: the rebuild), and as one
//    selector run (process and export) for the ratio;
//  - peer: DataSpatialCheck's build of the same layer plus igraph's
//    betweenness of the same dual graph (its edge list made untimed).
// The counters give each phase (ms), the whole run, the peer and
// runVsPeer. Argument: n; n = 707 only with VEL_BENCH_LARGE=1.
//
// One run (Release, one thread, a shared machine): n = 71 (10.2k arcs, 1065
// roads): run 290 ms, peer 156 ms, 1.87x; n = 224 (100.8k arcs, 9843
// roads): run 21.1 s, peer 14.6 s, 1.45x. The 10k run misses 1.5x: its
// phases put 190 ms in the centralities (closeness and degree besides the
// betweenness the peer computes alone, 134 ms) and 97 ms in selection and
// repair, which the peer does not do. n = 707 (1M arcs, about 96k roads)
// misses 60 s by far on either side: exact betweenness over the roads
// grows with roads x links (100x the 100k run: igraph alone about 24
// minutes), so no exact selection meets it.

#include <RoadGraphOps/Select/RoadNetworkSelect.h>
#include <RoadGraphOps/Select/RoadNetworkSelector.h>

#include <Algorithm/topology/Topology.h>
#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <igraph.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;
using BenchRoundTiming::Clock;
using BenchRoundTiming::millisecondsSince;

int g_rounds = 1;

// The named road grid as a shapefile at path; the number of roads.
std::size_t roadSelectWriteGrid(int n, const std::string& path)
{
    std::mt19937 random(53);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::uniform_int_distribution<int> run(1, 20);
    std::vector<double> xs, ys;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            xs.push_back(100.0 * i + jitter(random));
            ys.push_back(100.0 * j + jitter(random));
        }
    const auto at = [&](int i, int j) { return static_cast<std::size_t>(j) * (n + 1) + i; };
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "roads", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
    OGR_Fld_SetWidth(field, 16);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    std::size_t roads = 0;
    for (int line = 0; line <= n; ++line)
        for (int direction = 0; direction < 2; ++direction)
            for (int from = 0; from < n;) {
                const int to = std::min(n, from + run(random));
                OGRGeometryH geometry = OGR_G_CreateGeometry(wkbLineString);
                for (int k = from; k <= to; ++k) {
                    const std::size_t p = direction == 0 ? at(k, line) : at(line, k);
                    OGR_G_AddPoint_2D(geometry, xs[p], ys[p]);
                }
                char name[24];
                std::snprintf(name, sizeof name, "r%zu", roads++);
                OGR_F_SetFieldString(feature, 0, name);
                OGR_F_SetGeometryDirectly(feature, geometry);
                OGR_F_SetFID(feature, OGRNullFID);
                if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                    std::fprintf(stderr, "road %zu not written\n", roads);
                from = to;
            }
    OGR_F_Destroy(feature);
    GDALClose(dataset);
    return roads;
}

void roadSelectSettings(Vel::OverlayOps::DataSpatialCheck& check)
{
    check.addNameFields("name");
    check.setDistinguishLayerIDOfNameID(false);
}

// igraph's betweenness of the graph's edges (positions of nodes).
double roadSelectIgraphBetweenness(const Vel::Network::NetGraph& graph)
{
    std::unordered_map<const Vel::Network::NetNode*, igraph_integer_t> position;
    for (std::size_t i = 0; i < graph.getNodeCount(); ++i)
        position[graph.getNode(i)] = static_cast<igraph_integer_t>(i);
    std::vector<igraph_integer_t> edges;
    for (const Vel::Network::NetArc* arc : graph.getArcs()) {
        edges.push_back(position[arc->getStartNode()]);
        edges.push_back(position[arc->getEndNode()]);
    }
    igraph_vector_int_t list;
    igraph_vector_int_view(&list, edges.data(), static_cast<igraph_integer_t>(edges.size()));
    igraph_t g;
    igraph_create(&g, &list, static_cast<igraph_integer_t>(graph.getNodeCount()), IGRAPH_UNDIRECTED);
    igraph_vector_t values;
    igraph_vector_init(&values, 0);
    const Clock::time_point start = Clock::now();
    igraph_betweenness(&g, &values, igraph_vss_all(), false, nullptr);
    const double ms = millisecondsSince(start);
    igraph_vector_destroy(&values);
    igraph_destroy(&g);
    return ms;
}

void BM_RoadSelect(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string folder = BenchScratch::scratchFolder("vel-roadselect-bench");
    const std::string source = folder + "/grid" + std::to_string(n) + ".shp";
    const std::size_t roads = roadSelectWriteGrid(n, source);
    std::map<std::string, std::vector<double> > phases;
    std::size_t arcs = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            // Peer: the build alone, then igraph's betweenness.
            DataStore* layer = BenchShapefiles::openStore(source);
            Clock::time_point start = Clock::now();
            Vel::OverlayOps::DataSpatialCheck* check = Vel::OverlayOps::DataSpatialCheck::create();
            roadSelectSettings(*check);
            check->addOriginDataStore(layer);
            check->buildTopology(nullptr, false);
            phases["peerBuild"].push_back(millisecondsSince(start));
            arcs = check->getTopology()->getTopoArcsSize();
            Vel::Network::TopologyToNetGraph converter;
            converter.setTopology(check->getTopology());
            converter.setDualGraph(true);
            converter.setUseNameID(true);
            start = Clock::now();
            converter.buildNetGraph();
            phases["graph"].push_back(millisecondsSince(start));
            phases["peerBetweenness"].push_back(roadSelectIgraphBetweenness(*converter.getNetGraph()));

            // Our phases on that topology and graph.
            Vel::RoadGraphOps::RoadNetworkSelect* kernel = Vel::RoadGraphOps::RoadNetworkSelect::create();
            kernel->setNetGraph(converter.getNetGraph());
            kernel->setTopology(check->getTopology());
            kernel->setSimLen(0);
            kernel->setSeleteRate(0.5);
            start = Clock::now();
            kernel->classifyProcess();
            phases["centralities"].push_back(millisecondsSince(start));
            Vel::Algorithm::Topology* copy = check->getTopology()->clone();
            kernel->addSelectLayerID(0);
            start = Clock::now();
            kernel->selectProcess();
            phases["select"].push_back(millisecondsSince(start));
            kernel->setTopology(copy);
            kernel->setIsRepair(true);
            kernel->addSelectLayerID(0);
            start = Clock::now();
            kernel->selectProcess();
            phases["repair"].push_back(millisecondsSince(start) - phases["select"].back());
            Vel::RoadGraphOps::RoadNetworkSelect::destroy(kernel);
            DataStore* out = BenchShapefiles::createLike(layer, folder + "/phases.shp");
            start = Clock::now();
            {
                Vel::OverlayOps::TopologyArcBuilder builder;
                builder.addSourceLayer(layer);
                builder.addResultLayer(out);
                builder.setTopology(copy);
                builder.restructGeometry();
                out = builder.getResultLayers()[0];
            }
            phases["export"].push_back(millisecondsSince(start));
            Vel::Algorithm::Topology::destroyTopology(copy);
            converter.reset();
            Vel::OverlayOps::DataSpatialCheck::destroy(check);
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(out, true);

            // The selector's own run, reading and writing stores.
            DataStore* result = BenchShapefiles::createLike(layer, folder + "/selected.shp");
            start = Clock::now();
            {
                Vel::RoadGraphOps::RoadNetworkSelector selector;
                selector.addSourceLayer(layer);
                selector.addDstLayer(result);
                selector.setTopoFields("name");
                selector.setDualGraph(true);
                selector.setUseNameID(true);
                selector.setIsRepair(true);
                selector.setSimLen(0);
                selector.setSeleteRate(0.5);
                selector.addSelectLayerID(0);
                selector.process();
                if (!selector.exportDataResult())
                    state.SkipWithError(Vel::StoreCore::LastError::text().c_str());
                result = selector.getDstLayers()[0];
            }
            phases["run"].push_back(millisecondsSince(start));
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(layer, true);
        }
    }
    for (const auto& phase : phases)
        state.counters[phase.first + "Ms"] = BenchRoundTiming::median(phase.second);
    const double peer = BenchRoundTiming::median(phases["peerBuild"]) + BenchRoundTiming::median(phases["peerBetweenness"]);
    state.counters["peerMs"] = peer;
    state.counters["runVsPeer"] = BenchRoundTiming::median(phases["run"]) / peer;
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["roads"] = static_cast<double>(roads);
    state.counters["rounds"] = g_rounds;
}
void roadSelectRegister()
{
    benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark("BM_RoadSelect", BM_RoadSelect);
    bench->Arg(71)->Arg(224);
    const char* large = std::getenv("VEL_BENCH_LARGE");
    if (large != nullptr && std::string(large) == "1")
        bench->Arg(707);
    bench->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    GDALAllRegister();
    roadSelectRegister();
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
