// The graph layers of a network graph written and read back, beside OGR
// doing the same with the same rows, in the same run:
//  - ours: the primal graph of a jittered street grid of about 1M arcs
//    (bench/common/StreetGrid.h, n = 707) exported with
//    NetGraphStoreCore's one-call export (rows made from the graph, both
//    layers written under temporary names and moved into place; no
//    topology given, so its layers stay empty), then opened and read back
//    into a new graph (ids, weights and the four id lists of every node);
//  - OGR: the same node and arc rows (made once, untimed) written as two
//    layers with the same columns through the OGR API, as ogr2ogr writes
//    them (GeoPackage in transactions of 100k rows), then every row read
//    back with its id lists split into numbers. Neither side writes
//    geometries: the graph layers carry none.
// Shapefiles and a GeoPackage. Each round writes fresh outputs (untimed
// clean-up); rounds alternate which side goes first ("--rounds=N", 3 by
// default); the medians are reported, with ours over OGR as writeVsPeer and
// readVsPeer. One run (3 rounds, n = 707: 701k nodes, 1.0M arcs): shapefiles
// write 0.50x, read 1.67x; GeoPackage write 0.95x, read 2.30x. The reads
// miss 1.5x: a profile puts the difference in the store front's feature per
// row (an attribute map of variants made and destroyed for each row, about a
// third of the import) where OGR fills one feature's flat fields.

#include <RoadGraphOps/GraphStore/NetGraphLayout.h>
#include <RoadGraphOps/GraphStore/NetGraphStoreCore.h>

#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>
#include <StoreCore/LastError.h>

#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"
#include "../common/StreetGrid.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::RoadGraphOps::NetGraphArcRow;
using Vel::RoadGraphOps::NetGraphLayout;
using Vel::RoadGraphOps::NetGraphNodeRow;
using Vel::RoadGraphOps::NetGraphStoreCore;

int g_rounds = 3;
int g_side = 707;

struct GraphStoreBenchInput {
    BenchGrid::TopologyPtr topology;
    std::unique_ptr<Vel::Network::TopologyToNetGraph> converter;
    std::vector<NetGraphNodeRow> nodes;
    std::vector<NetGraphArcRow> arcs;
};

const GraphStoreBenchInput& graphStoreBenchInput()
{
    static GraphStoreBenchInput input;
    if (input.topology == nullptr) {
        input.topology = BenchGrid::streetGrid(g_side);
        input.converter.reset(new Vel::Network::TopologyToNetGraph());
        input.converter->setTopology(input.topology.get());
        input.converter->buildNetGraph();
        std::string why;
        // The rows ours writes without a topology: node ids as they are,
        // arcs by their place.
        NetGraphLayout::graphRows(*input.converter->getNetGraph(), nullptr, input.nodes, input.arcs, why);
    }
    return input;
}

// ---- Ours ------------------------------------------------------------------

bool graphStoreOursWrite(const std::string& connection, Vel::StoreCore::DatastoreType type)
{
    const GraphStoreBenchInput& input = graphStoreBenchInput();
    return NetGraphStoreCore::netGraphExport(input.converter->getNetGraph(), nullptr, connection.c_str(), "grid",
                                             type, Vel::StoreCore::Encoding_UTF8, "",
                                             Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
}

std::size_t graphStoreOursRead(const std::string& connection, Vel::StoreCore::DatastoreType type)
{
    NetGraphStoreCore::Stores stores{};
    if (!NetGraphStoreCore::importNetGraphDataStore(connection.c_str(), "grid", type, Vel::StoreCore::Encoding_UTF8,
                                                    false, false, stores))
        return 0;
    Vel::Network::NetGraph graph;
    const bool read = NetGraphStoreCore::netGraphImport(&graph, nullptr, stores);
    NetGraphStoreCore::releaseStores(stores, false);
    return read ? graph.getArcCount() : 0;
}

// ---- OGR -------------------------------------------------------------------

const char* const kGraphStoreBenchNodeInts[] = {"VL_ID", "VL_DEGREE", "VL_INDEG", "VL_OUTDEG"};
const char* const kGraphStoreBenchLists[] = {"VL_ADJNID", "VL_ADJAID", "VL_INAID", "VL_OUTAID"};
const char* const kGraphStoreBenchArcInts[] = {"VL_ID", "VL_SNID", "VL_ENID"};

void graphStoreBenchField(OGRLayerH layer, const char* name, OGRFieldType type, int width)
{
    OGRFieldDefnH field = OGR_Fld_Create(name, type);
    if (width > 0)
        OGR_Fld_SetWidth(field, width);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
}

// Writes count rows filled by fill into the layer, a GeoPackage in
// transactions of 100k rows as ogr2ogr groups them.
template <class Fill>
bool graphStoreWriteRows(GDALDatasetH dataset, OGRLayerH layer, std::size_t count, bool gpkg, Fill fill)
{
    const std::size_t group = 100000;
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i) {
        if (gpkg && i % group == 0)
            GDALDatasetStartTransaction(dataset, FALSE);
        fill(feature, i);
        OGR_F_SetFID(feature, OGRNullFID);
        ok = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
        if (gpkg && (!ok || i % group == group - 1 || i + 1 == count))
            GDALDatasetCommitTransaction(dataset);
    }
    OGR_F_Destroy(feature);
    return ok;
}

bool graphStorePeerWrite(const std::string& folder, bool gpkg)
{
    const GraphStoreBenchInput& input = graphStoreBenchInput();
    GDALDriverH driver = GDALGetDriverByName(gpkg ? "GPKG" : "ESRI Shapefile");
    const std::string target = gpkg ? folder + "/peer.gpkg" : folder;
    GDALDatasetH dataset = GDALCreate(driver, target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr)
        return false;
    const OGRFieldType listType = gpkg ? OFTBinary : OFTString;
    OGRLayerH nodes = GDALDatasetCreateLayer(dataset, "grid_net_node_vel", nullptr, wkbNone, nullptr);
    OGRLayerH arcs = GDALDatasetCreateLayer(dataset, "grid_net_arc_vel", nullptr, wkbNone, nullptr);
    for (const char* name : kGraphStoreBenchNodeInts)
        graphStoreBenchField(nodes, name, OFTInteger, 10);
    graphStoreBenchField(nodes, "VL_WEIGHT", OFTReal, 24);
    for (const char* name : kGraphStoreBenchLists)
        graphStoreBenchField(nodes, name, listType, gpkg ? 0 : 254);
    graphStoreBenchField(nodes, "VL_TYPE", OFTInteger, 10);
    for (const char* name : kGraphStoreBenchArcInts)
        graphStoreBenchField(arcs, name, OFTInteger, 10);
    graphStoreBenchField(arcs, "VL_WEIGHT", OFTReal, 24);
    graphStoreBenchField(arcs, "VL_TYPE", OFTInteger, 10);

    bool ok = graphStoreWriteRows(dataset, nodes, input.nodes.size(), gpkg, [&](OGRFeatureH feature, std::size_t i) {
        const NetGraphNodeRow& row = input.nodes[i];
        OGR_F_SetFieldInteger(feature, 0, row.id);
        OGR_F_SetFieldInteger(feature, 1, row.degree);
        OGR_F_SetFieldInteger(feature, 2, row.inDegree);
        OGR_F_SetFieldInteger(feature, 3, row.outDegree);
        OGR_F_SetFieldDouble(feature, 4, row.weight);
        const std::vector<std::int32_t>* lists[] = {&row.adjacentNodes, &row.adjacentArcs, &row.inArcs, &row.outArcs};
        for (int k = 0; k < 4; ++k) {
            if (gpkg) {
                std::vector<unsigned char> blob = NetGraphLayout::idBlob(*lists[k]);
                OGR_F_SetFieldBinary(feature, 5 + k, static_cast<int>(blob.size()), blob.data());
            } else {
                OGR_F_SetFieldString(feature, 5 + k, NetGraphLayout::joinIds(*lists[k]).c_str());
            }
        }
        OGR_F_SetFieldInteger(feature, 9, row.kind);
    });
    ok = ok && graphStoreWriteRows(dataset, arcs, input.arcs.size(), gpkg, [&](OGRFeatureH feature, std::size_t i) {
        const NetGraphArcRow& row = input.arcs[i];
        OGR_F_SetFieldInteger(feature, 0, row.id);
        OGR_F_SetFieldInteger(feature, 1, row.startNode);
        OGR_F_SetFieldInteger(feature, 2, row.endNode);
        OGR_F_SetFieldDouble(feature, 3, row.weight);
        OGR_F_SetFieldInteger(feature, 4, row.kind);
    });
    GDALClose(dataset);
    return ok;
}

void graphStoreSplit(const char* text, std::vector<std::int32_t>& ids)
{
    ids.clear();
    while (*text != '\0') {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text) {
            ++text;
            continue;
        }
        ids.push_back(static_cast<std::int32_t>(value));
        text = end;
    }
}

// Hands every feature of the layer to read, then destroys it.
template <class Read>
void graphStoreReadRows(OGRLayerH layer, Read read)
{
    OGR_L_ResetReading(layer);
    for (OGRFeatureH feature = OGR_L_GetNextFeature(layer); feature != nullptr; feature = OGR_L_GetNextFeature(layer)) {
        read(feature);
        OGR_F_Destroy(feature);
    }
}

std::size_t graphStorePeerRead(const std::string& folder, bool gpkg)
{
    const std::string source = gpkg ? folder + "/peer.gpkg" : folder;
    GDALDatasetH dataset = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return 0;
    std::vector<NetGraphNodeRow> nodes;
    std::vector<NetGraphArcRow> arcs;
    OGRLayerH nodeLayer = GDALDatasetGetLayerByName(dataset, "grid_net_node_vel");
    OGRLayerH arcLayer = GDALDatasetGetLayerByName(dataset, "grid_net_arc_vel");
    if (nodeLayer != nullptr && arcLayer != nullptr) {
        graphStoreReadRows(nodeLayer, [&](OGRFeatureH feature) {
            NetGraphNodeRow row;
            row.id = OGR_F_GetFieldAsInteger(feature, 0);
            row.degree = OGR_F_GetFieldAsInteger(feature, 1);
            row.inDegree = OGR_F_GetFieldAsInteger(feature, 2);
            row.outDegree = OGR_F_GetFieldAsInteger(feature, 3);
            row.weight = OGR_F_GetFieldAsDouble(feature, 4);
            std::vector<std::int32_t>* lists[] = {&row.adjacentNodes, &row.adjacentArcs, &row.inArcs,
                                                  &row.outArcs};
            for (int k = 0; k < 4; ++k) {
                if (gpkg) {
                    int bytes = 0;
                    const GByte* blob = OGR_F_GetFieldAsBinary(feature, 5 + k, &bytes);
                    const std::string text = bytes > 5 ? std::string(reinterpret_cast<const char*>(blob) + 4,
                                                                     static_cast<std::size_t>(bytes - 5))
                                                       : std::string();
                    graphStoreSplit(text.c_str(), *lists[k]);
                } else {
                    graphStoreSplit(OGR_F_GetFieldAsString(feature, 5 + k), *lists[k]);
                }
            }
            row.kind = OGR_F_GetFieldAsInteger(feature, 9);
            nodes.push_back(std::move(row));
        });
        graphStoreReadRows(arcLayer, [&](OGRFeatureH feature) {
            NetGraphArcRow row;
            row.id = OGR_F_GetFieldAsInteger(feature, 0);
            row.startNode = OGR_F_GetFieldAsInteger(feature, 1);
            row.endNode = OGR_F_GetFieldAsInteger(feature, 2);
            row.weight = OGR_F_GetFieldAsDouble(feature, 3);
            row.kind = OGR_F_GetFieldAsInteger(feature, 4);
            arcs.push_back(row);
        });
    }
    GDALClose(dataset);
    return nodes.empty() ? 0 : arcs.size();
}

// ---- Rounds ----------------------------------------------------------------

void BM_GraphLayers(benchmark::State& state)
{
    const bool gpkg = state.range(0) != 0;
    const Vel::StoreCore::DatastoreType type =
        gpkg ? Vel::StoreCore::DatastoreType_Sqlite : Vel::StoreCore::DatastoreType_SHP;
    const GraphStoreBenchInput& input = graphStoreBenchInput();
    const std::string scratch = BenchScratch::scratchFolder("netgraphstore-bench");
    std::vector<double> oursWrite, oursRead, peerWrite, peerRead;
    std::size_t oursArcs = 0, peerArcs = 0;
    bool ok = true;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&]() {
                const std::string folder = BenchScratch::freshFolder(scratch + "/ours");
                const std::string connection = folder + (gpkg ? "/grid.gpkg" : "/grid.shp");
                auto start = BenchRoundTiming::Clock::now();
                ok = graphStoreOursWrite(connection, type) && ok;
                oursWrite.push_back(BenchRoundTiming::millisecondsSince(start));
                start = BenchRoundTiming::Clock::now();
                oursArcs = graphStoreOursRead(connection, type);
                oursRead.push_back(BenchRoundTiming::millisecondsSince(start));
            },
            [&]() {
                const std::string folder = BenchScratch::freshFolder(scratch + "/peer");
                auto start = BenchRoundTiming::Clock::now();
                ok = graphStorePeerWrite(folder, gpkg) && ok;
                peerWrite.push_back(BenchRoundTiming::millisecondsSince(start));
                start = BenchRoundTiming::Clock::now();
                peerArcs = graphStorePeerRead(folder, gpkg);
                peerRead.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    if (!ok || oursArcs != input.arcs.size() || peerArcs != input.arcs.size())
        state.SkipWithError(("a side did not write or read every row: " + Vel::StoreCore::LastError::text()).c_str());
    const double w = BenchRoundTiming::median(oursWrite), pw = BenchRoundTiming::median(peerWrite);
    const double r = BenchRoundTiming::median(oursRead), pr = BenchRoundTiming::median(peerRead);
    state.counters["nodes"] = static_cast<double>(input.nodes.size());
    state.counters["arcs"] = static_cast<double>(input.arcs.size());
    state.counters["writeMs"] = w;
    state.counters["peerWriteMs"] = pw;
    state.counters["writeVsPeer"] = w / pw;
    state.counters["readMs"] = r;
    state.counters["peerReadMs"] = pr;
    state.counters["readVsPeer"] = r / pr;
    state.counters["rounds"] = g_rounds;
}
// Argument: 0 shapefiles, 1 GeoPackage.
BENCHMARK(BM_GraphLayers)->Arg(0)->Arg(1)->ArgName("gpkg")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    GDALAllRegister();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--side=", 7) == 0)
            g_side = std::max(2, std::atoi(argv[i] + 7));
        else
            rest.push_back(argv[i]);
    }
    return BenchRoundTiming::runBenchmarks(static_cast<int>(rest.size()), rest.data(), g_rounds);
}
