// Triangulation layers and whole-feature rebuilding, beside OGR and GEOS on
// the same data in the same run:
//  - a Delaunay triangulation of 1M random points saved to SQLite
//    (DataStoreDelaTopo: node, edge and triangle layers) and read back,
//    beside OGR writing the same triangles as polygons with their edge,
//    node and neighbour lists, flag and type (one transaction) and reading
//    them back;
//  - a coverage of 100k jittered quadrilaterals sharing their boundaries,
//    read into a topology once, every polygon rebuilt from its arcs by
//    TopologyEntityBuilder into a SQLite layer, beside GEOS (union of the
//    rings, polygonize) with an OGR write of the faces to SQLite.
// Sizes: VEL_BENCH_POINTS and VEL_BENCH_POLYGONS override 1M and 100k.

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataStoreDelaTopo.h>
#include <OverlayOps/topology/TopologyEntityBuilder.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/GeosFaces.h"
#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Algorithm::DelaunayTopology;
using Vel::OverlayOps::DataStoreDelaTopo;
using Vel::StoreCore::DataStore;

// The callers append different file names, so the databases of one benchmark are not overwritten
// by another.
std::string scratchFolder()
{
    return BenchScratch::scratchFolder("topoentity-bench");
}

// Unset, zero, negative and non-numeric values give the fallback. atoi stops at the first
// character that is not a digit, so "250000" gives 250000 but "1e6" gives 1.
int sizeFrom(const char* variable, int fallback)
{
    const char* text = std::getenv(variable);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// ---- Triangulation -----------------------------------------------------------------------------

DelaunayTopology& triangulation()
{
    // Built on first use and kept for the process, since a million points take long to
    // triangulate. Callers fetch it before their timed loops to keep that cost out of the results.
    static std::unique_ptr<DelaunayTopology> topology;
    if (!topology) {
        const int count = sizeFrom("VEL_BENCH_POINTS", 1000000);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> coordinate(0.0, 100000.0);
        Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
        Vel::Algorithm::AlgorithmVectorT<int> attributes;
        for (int i = 0; i < count; ++i) {
            points.push_back(Vel::Geometries::Point(coordinate(random), coordinate(random)));
            // Attributes run from 0 to 8 and belong to the points by position, so both vectors
            // must grow together.
            attributes.push_back(i % 9);
        }
        topology.reset(new DelaunayTopology(points, attributes));
        topology->buildDelaunayTopology(Vel::Algorithm::Delaunay::DelaunayType_Points, true);
    }
    return *topology;
}

// Releases the three layers together. After an export this is the step that completes the
// database, so it has to happen before anyone reads the file.
void releaseAll(DataStore*& node, DataStore*& arc, DataStore*& triangle)
{
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(node, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(arc, true);
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(triangle, true);
}

// Creates the layers in a new database and writes the triangulation; the
// release saves the last block and commits.
bool exportTriangulation(const std::string& database)
{
    // Each export starts from an empty file; the database of the previous iteration would
    // otherwise still hold its layers.
    std::filesystem::remove(database);
    DataStore* node = nullptr;
    DataStore* arc = nullptr;
    DataStore* triangle = nullptr;
    bool ok = DataStoreDelaTopo::createTriTopologyDataStore(
        database.c_str(), "tri", Vel::StoreCore::DatastoreType_Sqlite, Vel::StoreCore::Encoding_UTF8, true, false, "",
        Vel::StoreCore::SpatialReferenceType_Uknown, node, arc, triangle);
    // Skipped when the layers could not be created. The release below runs in either case, so
    // layers that were opened before a failure are still let go.
    ok = ok && DataStoreDelaTopo::triTopologyExport(&triangulation(), node, arc, triangle);
    releaseAll(node, arc, triangle);
    return ok;
}

void BM_TriTopologyExportSqlite(benchmark::State& state)
{
    // Besides giving the triangle count, this call makes sure the triangulation exists before the
    // clock starts.
    const DelaunayTopology& topology = triangulation();
    const std::string database = scratchFolder() + "/ours.sqlite";
    for (auto _ : state)
        if (!exportTriangulation(database))
            state.SkipWithError(DataStoreDelaTopo::lastError());
    state.counters["triangles"] = static_cast<double>(topology.getTriTopoPolygonSize());
}

// An order-sensitive hash of a triangulation read back: the nodes' ids,
// points, attributes and spokes, the edges' ids, ends, sides, attributes and
// types, the triangles' edges, nodes, neighbours, flags, types and areas (by
// position in their lists), to tell whether two builds read the same.
std::string digestOf(const DelaunayTopology& topology)
{
    std::uint64_t hash = 1469598103934665603ull;
    // Each value is xored in and the result multiplied, wrapping modulo 2^64, which is well
    // defined for unsigned integers. The multiplication between two values is what makes their
    // order count.
    auto mix = [&hash](std::uint64_t bits) { hash = (hash ^ bits) * 1099511628211ull; };
    // Hashes the bit pattern of the double, so two readings agree only if they are bit for bit
    // equal: 0.0 and -0.0 already give different digests.
    auto mixReal = [&mix](double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    };
    // Maps an object's address to its position in its list. Addresses change from one reading to
    // the next while positions do not, so links between objects are hashed by position. A null
    // link gets the all-ones value, which no real position reaches.
    std::unordered_map<const void*, std::uint64_t> at;
    at.emplace(nullptr, ~0ull);
    auto positions = [&at](const auto& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            at.emplace(list[i], i);
    };
    // All three lists are entered before any link is hashed, because nodes refer to arcs and arcs
    // to polygons further on. at() throws for an address that was never entered, so a link to an
    // object outside the lists does not pass unnoticed.
    positions(topology.getTriTopoNodes());
    positions(topology.getTriTopoArcs());
    positions(topology.getTriTopoPolygons());
    for (const Vel::Algorithm::TriTopoNode* node : topology.getTriTopoNodes()) {
        mix(static_cast<std::uint64_t>(node->getID()));
        mixReal(node->getPoint().getX());
        mixReal(node->getPoint().getY());
        mixReal(node->getAttribute());
        for (unsigned long long k = 0; k < node->getArcSpokeSize(); ++k)
            mix(at.at(node->getSpoke(k)));
    }
    for (const Vel::Algorithm::TriTopoArc* arc : topology.getTriTopoArcs()) {
        mix(static_cast<std::uint64_t>(arc->getID()));
        mix(at.at(arc->getStartNode()));
        mix(at.at(arc->getEndNode()));
        // An arc without a polygon on one side is covered by the null entry, so left and right can
        // be hashed without a test.
        mix(at.at(arc->getLeftPolygon()));
        mix(at.at(arc->getRightPolygon()));
        mixReal(arc->getAttribute());
        mix(arc->getType());
    }
    // A triangle's own ID is not mixed in; its place in the list stands for it. Two readings that
    // hold the same triangles in another order therefore get different digests.
    for (const Vel::Algorithm::TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
        for (unsigned long long k = 0; k < triangle->getArcsSize(); ++k)
            mix(at.at(triangle->getArc(k)));
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
            mix(at.at(triangle->getNode(k)));
        for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k)
            mix(at.at(triangle->getNeighborPolygon(k)));
        mix(triangle->getFlag() ? 1 : 0);
        mix(triangle->getType());
        mixReal(triangle->getArea());
    }
    // The text takes 7 characters for "digest ", 16 hexadecimal digits and the terminator, 24 of
    // the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(hash));
    return text;
}

void BM_TriTopologyImportSqlite(benchmark::State& state)
{
    // A separate database from the one BM_TriTopologyExportSqlite deletes and rewrites. It is
    // exported only if missing, before the timed loop, so the benchmark also works when run by
    // itself.
    const std::string database = scratchFolder() + "/ours-read.sqlite";
    if (!std::filesystem::exists(database) && !exportTriangulation(database)) {
        state.SkipWithError(DataStoreDelaTopo::lastError());
        return;
    }
    std::size_t triangles = 0;
    // The last triangulation read is kept for its digest, taken after the
    // timed loop.
    std::unique_ptr<DelaunayTopology> last;
    for (auto _ : state) {
        DataStore* node = nullptr;
        DataStore* arc = nullptr;
        DataStore* triangle = nullptr;
        // Every iteration reads into an empty topology. From the second on, this line also frees
        // the one read before, and that time is included in the measurement.
        last.reset(new DelaunayTopology());
        DelaunayTopology& read = *last;
        // First opens the three layers by the name "tri", which must be the one used in
        // exportTriangulation, then fills the topology from them. A failure in either call is
        // reported through the same lastError().
        if (!DataStoreDelaTopo::importTriTopologyDataStore(database.c_str(), "tri",
                                                           Vel::StoreCore::DatastoreType_Sqlite,
                                                           Vel::StoreCore::Encoding_UTF8, false, false, node, arc,
                                                           triangle)
            || !DataStoreDelaTopo::triTopologyImport(&read, node, arc, triangle))
            state.SkipWithError(DataStoreDelaTopo::lastError());
        triangles = read.getTriTopoPolygonSize();
        releaseAll(node, arc, triangle);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    // The label shows the digest next to the timing, so the results of two builds can be compared
    // for equal content as well as speed.
    if (last)
        state.SetLabel(digestOf(*last));
}

// Puts commas between the values only: 4, 7 and 9 become "4,7,9", and an empty list becomes an
// empty string.
std::string joined(const std::vector<int>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

// The triangles as OGR polygons with their lists, in one transaction.
bool writeTrianglesWithOgr(const std::string& database)
{
    std::filesystem::remove(database);
    const DelaunayTopology& topology = triangulation();
    // Positions in the topology's lists serve as the numbers stored in the text fields. The three
    // tables are filled on each call, so their cost is part of the timed OGR write.
    std::unordered_map<const void*, int> nodes, arcs, triangles;
    for (std::size_t i = 0; i < topology.getTriTopoNodes().size(); ++i)
        nodes.emplace(topology.getTriTopoNodes()[i], static_cast<int>(i));
    for (std::size_t i = 0; i < topology.getTriTopoArcs().size(); ++i)
        arcs.emplace(topology.getTriTopoArcs()[i], static_cast<int>(i));
    for (std::size_t i = 0; i < topology.getTriTopoPolygons().size(); ++i)
        triangles.emplace(topology.getTriTopoPolygons()[i], static_cast<int>(i));
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("SQLite"), database.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr)
        return false;
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "triangles", nullptr, wkbPolygon, nullptr);
    // The order of creation fixes the field indexes used below and in the reading benchmark:
    // ARCLIST 0, NODELST 1, NPID 2, FLAG 3, and TYPE, added afterwards, 4. Changing the order here
    // means changing both places.
    for (const char* name : {"ARCLIST", "NODELST", "NPID", "FLAG"}) {
        OGRFieldDefnH field = OGR_Fld_Create(name, OFTString);
        OGR_L_CreateField(layer, field, TRUE);
        // The layer keeps its own copy of the definition, so this one can be destroyed straight
        // away.
        OGR_Fld_Destroy(field);
    }
    BenchOgrGeos::addField(layer, "TYPE", OFTInteger);
    // Without an explicit transaction SQLite would commit the inserts one by one, and the commits
    // would dominate the time.
    GDALDatasetStartTransaction(dataset, FALSE);
    bool written = true;
    std::vector<int> list;
    for (const Vel::Algorithm::TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        list.clear();
        for (unsigned long long k = 0; k < triangle->getArcsSize(); ++k)
            list.push_back(arcs.at(triangle->getArc(k)));
        OGR_F_SetFieldString(feature, 0, joined(list).c_str());
        list.clear();
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
            list.push_back(nodes.at(triangle->getNode(k)));
        OGR_F_SetFieldString(feature, 1, joined(list).c_str());
        list.clear();
        // Every neighbour must be one of the listed triangles: this table has no entry for null,
        // unlike the one in digestOf, and at() throws for an unknown pointer.
        for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k)
            list.push_back(triangles.at(triangle->getNeighborPolygon(k)));
        OGR_F_SetFieldString(feature, 2, joined(list).c_str());
        OGR_F_SetFieldString(feature, 3, triangle->getFlag() ? "true" : "false");
        OGR_F_SetFieldInteger(feature, 4, triangle->getType());
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
            OGR_G_AddPoint_2D(ring, triangle->getNode(k)->getPoint().getX(), triangle->getNode(k)->getPoint().getY());
        // Repeats the first point at the end, so the three nodes of a triangle become a ring of
        // four points.
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        // The "Directly" calls pass ownership on, from ring to polygon and from polygon to
        // feature. Destroying the feature therefore frees all of it, and freeing the ring or
        // polygon here would free them twice.
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGR_F_SetGeometryDirectly(feature, polygon);
        // The insert stands on the left of the && so that it still runs after an earlier failure,
        // while written stays false from then on. The commit below follows the same pattern.
        written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE && written;
        OGR_F_Destroy(feature);
    }
    written = GDALDatasetCommitTransaction(dataset) == OGRERR_NONE && written;
    GDALClose(dataset);
    return written;
}

void BM_OgrTrianglesWriteSqlite(benchmark::State& state)
{
    const std::string database = scratchFolder() + "/ogr.sqlite";
    // Builds the triangulation ahead of the loop; writeTrianglesWithOgr would otherwise do it
    // inside the first timed iteration.
    triangulation();
    for (auto _ : state)
        if (!writeTrianglesWithOgr(database))
            state.SkipWithError("OGR refused a triangle");
    state.counters["triangles"] = static_cast<double>(triangulation().getTriTopoPolygonSize());
}

void BM_OgrTrianglesReadSqlite(benchmark::State& state)
{
    const std::string database = scratchFolder() + "/ogr-read.sqlite";
    if (!std::filesystem::exists(database) && !writeTrianglesWithOgr(database)) {
        state.SkipWithError("OGR refused a triangle");
        return;
    }
    long count = 0;
    for (auto _ : state) {
        // Opening and closing belong to the measured work, as they do in the import benchmark this
        // one is set beside.
        GDALDatasetH dataset = GDALOpenEx(database.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        // Reset per iteration, so the counter shows the triangles of a single pass.
        count = 0;
        long checksum = 0;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            // The lists and the geometry are taken as a reader would.
            for (int field = 0; field < 4; ++field)
                checksum += static_cast<long>(std::strlen(OGR_F_GetFieldAsString(feature, field)));
            checksum += OGR_F_GetFieldAsInteger(feature, 4);
            checksum += OGR_G_GetGeometryCount(OGR_F_GetGeometryRef(feature));
            OGR_F_Destroy(feature);
            ++count;
        }
        // Uses the sum of everything fetched, so the compiler cannot drop the reads as having no
        // effect.
        benchmark::DoNotOptimize(checksum);
        GDALClose(dataset);
    }
    state.counters["triangles"] = static_cast<double>(count);
}

// ---- Coverage ------------------------------------------------------------------------------------

// side x side quadrilaterals on a grid whose inner corners are jittered:
// neighbours share their boundaries exactly. Written once through OGR.
std::string coverage()
{
    static std::string path;
    if (!path.empty())
        return path;
    // Rounding up gives at least the number asked for: the root of 100000 is about 316.2, so side
    // is 317 and the layer holds 100,489 cells.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(sizeFrom("VEL_BENCH_POLYGONS", 100000)))));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    // Corners are stored row by row, side + 1 to a row. Neighbouring cells read the same entries,
    // which is why their shared corners agree to the last bit.
    std::vector<double> xs((side + 1) * (side + 1)), ys((side + 1) * (side + 1));
    for (int r = 0; r <= side; ++r)
        for (int c = 0; c <= side; ++c) {
            // Border corners are not moved, so the outline stays an exact square. An inner corner
            // moves by at most 3 on a spacing of 10, so adjacent ones remain at least 4 apart
            // along the grid axis and opposite sides of a cell cannot cross.
            const bool inner = r > 0 && c > 0 && r < side && c < side;
            xs[r * (side + 1) + c] = 10.0 * c + (inner ? jitter(random) : 0.0);
            ys[r * (side + 1) + c] = 10.0 * r + (inner ? jitter(random) : 0.0);
        }
    path = scratchFolder() + "/coverage.shp";
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "coverage", nullptr, wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            // Row and column pairs walking round the cell; the fifth repeats the first to close
            // the ring.
            const int corners[5][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}, {r, c}};
            for (const auto& corner : corners)
                OGR_G_AddPoint_2D(ring, xs[corner[0] * (side + 1) + corner[1]], ys[corner[0] * (side + 1) + corner[1]]);
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometryDirectly(polygon, ring);
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // Numbers the cells row by row and without repeats: with side 317, row 2 and column 5
            // give 639.
            OGR_F_SetFieldInteger(feature, 0, r * side + c);
            OGR_F_SetGeometryDirectly(feature, polygon);
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
        }
    // Closing writes out what OGR still holds, so it must come before the path is handed to a
    // reader.
    GDALClose(dataset);
    return path;
}

// The coverage's store and its topology, read once.
struct CoverageTopology {
    // Used twice: as input of the topology and later as the builder's source layer, so it stays
    // open between iterations.
    DataStore* source = nullptr;
    // Holds the topology that the builder only gets a pointer to, and so must outlive every build.
    std::unique_ptr<Vel::OverlayOps::DataSpatialCheck> check;
};

CoverageTopology& coverageTopology()
{
    static CoverageTopology built;
    if (built.source == nullptr) {
        // Evaluating coverage() writes the shapefile if that has not happened yet, so the file
        // exists before it is opened.
        built.source = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, coverage().c_str(), false, false, Vel::StoreCore::DatastoreType_SHP,
            Vel::StoreCore::Encoding_ASCII));
        built.check.reset(new Vel::OverlayOps::DataSpatialCheck());
        // The layer has to be added before buildTopology, which works on the layers given to the
        // check.
        built.check->addOriginDataStore(built.source);
        if (!built.check->buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false))
            std::abort();
    }
    return built;
}

void BM_BuildEntityCoverageToSqlite(benchmark::State& state)
{
    // Reading the layer and building its topology happen here, once, so the loop measures only the
    // rebuilding and writing of polygons.
    CoverageTopology& built = coverageTopology();
    long written = 0;
    for (auto _ : state) {
        // Deleting the previous database is not part of the work compared, so the clock is stopped
        // for it, as in the GEOS case.
        state.PauseTiming();
        const std::string database = scratchFolder() + "/entities.sqlite";
        std::filesystem::remove(database);
        state.ResumeTiming();
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            built.source, database.c_str(), "rebuilt", Vel::StoreCore::DatastoreType_Sqlite, true, false, nullptr);
        Vel::OverlayOps::TopologyEntityBuilder builder;
        Vel::StoreCore::StoreCoreVectorT<DataStore*> sources, results;
        // Sources and results are handed over as two parallel lists; here each holds one layer, so
        // the rebuilt polygons of the coverage go to "rebuilt".
        sources.push_back(built.source);
        results.push_back(result);
        builder.setSourceLayers(sources);
        builder.setExportEntityResults(results);
        builder.setTopology(built.check->getTopology());
        builder.setPolyEntity(true);
        // A missing result layer is tested first, so buildEntity is not started without somewhere
        // to write.
        if (result == nullptr || !builder.buildEntity())
            state.SkipWithError("the entity build failed");
        // Counted before the release on the next line, after which the layer can no longer be
        // asked.
        written = result != nullptr ? result->GetFeatureCount(true) : 0;
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    }
    state.counters["polygons"] = static_cast<double>(written);
}

void BM_GeosPolygonizeCoverageOgrSqlite(benchmark::State& state)
{
    const std::string input = coverage();
    long faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string database = scratchFolder() + "/faces.sqlite";
        std::filesystem::remove(database);
        state.ResumeTiming();
        // Works from the same shapefile as the builder's topology, so both sides deal with the
        // same polygons. A negative return signals failure; otherwise it is the number of faces.
        faces = BenchGeosFaces::polygonize({input}, "SQLite", database, true);
        if (faces < 0)
            state.SkipWithError("GEOS or OGR failed");
    }
    state.counters["polygons"] = static_cast<double>(faces);
}

} // namespace

// Wall-clock time is reported because these cases wait on the disk, which CPU time would leave
// out. Two fixed iterations keep the long runs bounded.
BENCHMARK(BM_TriTopologyExportSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OgrTrianglesWriteSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TriTopologyImportSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OgrTrianglesReadSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BuildEntityCoverageToSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_GeosPolygonizeCoverageOgrSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    // The program has its own main because the GDAL drivers must be registered before any
    // benchmark asks for "SQLite" or "ESRI Shapefile"; without this call those lookups return
    // null.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
