// The land-use merge operator over shapefiles: its neighbour graph (the
// features read and the graph of polygons sharing two vertices) and its
// same-class run (mode 0x01: read, graph, merge, write), on the Czech
// parcels and on a mosaic of 316 x 316 unit squares with land types drawn
// from the parcels' codes. Beside them, in the same run, GEOS: the layer
// read through OGR, STRtree candidate pairs kept when GEOSRelatePattern
// finds a shared boundary line ("****1****"), and for the run one
// GEOSUnaryUnion per connected same-type component. Target: at most 1.5x
// the GEOS peer on the mosaic.
//
// The small-land phases: modes 0x04 and 0x08, each after 0x01, on the same
// mosaic with a tenth of the squares of the one small class (orchards,
// code 6, below 1.5 units), beside GEOS uniting each small square with its
// largest neighbour sharing a boundary line (GEOSUnaryUnion of the pair).
// Target: at most 2x that baseline.

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

// The graph step alone, as a run does it before its phases.
class DataLandUseProcessorProbe {
public:
    static std::size_t buildGraph(DataLandUseProcessor& op)
    {
        StoreCore::StoreCoreVectorT<int> fids =
            op.m_srsLayer->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        op.initialize(fids, 0);
        op.initializeNeighborInfo();
        std::size_t pairs = 0;
        for (const auto& entry : op.m_neighborsByFID)
            pairs += entry.second.size();
        return pairs / 2;
    }
};

} // namespace RefineOps
} // namespace Vel

namespace {

using Vel::RefineOps::DataLandUseProcessor;
using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

const char* const kLandUseBenchCodes[] = {"2", "5", "6", "7", "10", "11", "13", "14"};
constexpr int kLandUseBenchSide = 316;

std::string landUseBenchFolder() { return BenchScratch::scratchFolder("landuse-op-bench"); }

// A polygon shapefile with CODE, MERGEID and SRSID text fields.
struct LandUseBenchWriter {
    GDALDatasetH dataset;
    OGRLayerH layer;
    explicit LandUseBenchWriter(const std::string& path)
    {
        BenchShapefiles::removeShapefile(path);
        dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        layer = GDALDatasetCreateLayer(dataset, "lands", nullptr, wkbPolygon, nullptr);
        for (const char* name : {"CODE", "MERGEID", "SRSID"}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, OFTString);
            OGR_Fld_SetWidth(field, 254);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
        }
    }
    void add(OGRGeometryH geometry, const char* code)
    {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, code);
        OGR_F_SetGeometry(feature, geometry);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    ~LandUseBenchWriter() { GDALClose(dataset); }
};

// The small class of the small-land mosaic and its threshold.
const char* const kLandUseBenchSmallCode = "6";
constexpr double kLandUseBenchSmallArea = 1.5;

// 0: the parcels; 1: the mosaic; 2: the mosaic with a tenth of its
// squares of the small class.
std::string landUseBenchInput(int kind)
{
    const char* const names[] = {"/parcels.shp", "/mosaic.shp", "/smallmosaic.shp"};
    const std::string path = landUseBenchFolder() + names[kind];
    static bool made[3] = {false, false, false};
    if (made[kind])
        return path;
    made[kind] = true;
    LandUseBenchWriter writer(path);
    if (kind != 0) {
        std::mt19937 draw(7u);
        std::uniform_int_distribution<int> pick(0, 7);
        std::uniform_int_distribution<int> tenth(0, 9);
        // The other classes without the small one.
        const char* const others[] = {"2", "5", "7", "10", "11", "13", "14"};
        std::uniform_int_distribution<int> other(0, 6);
        for (int y = 0; y < kLandUseBenchSide; ++y)
            for (int x = 0; x < kLandUseBenchSide; ++x) {
                OGRGeometryH square = BenchShapefiles::square(x, y, 1);
                if (kind == 1)
                    writer.add(square, kLandUseBenchCodes[pick(draw)]);
                else
                    writer.add(square, tenth(draw) == 0 ? kLandUseBenchSmallCode : others[other(draw)]);
                OGR_G_DestroyGeometry(square);
            }
        return path;
    }
    GDALDatasetH in = GDALOpenEx((std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely.shp").c_str(),
                                 GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    const int code = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "DruhPozemk");
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        writer.add(OGR_F_GetGeometryRef(feature), OGR_F_GetFieldAsString(feature, code));
        OGR_F_Destroy(feature);
    }
    GDALClose(in);
    return path;
}

DataLandUseProcessor* landUseBenchOperator(DataStore* source, DataStore* result)
{
    DataLandUseProcessor* op = DataLandUseProcessor::create();
    op->setSrsLayer(source);
    op->setResLayer(result);
    if (!op->setTreeFilePath(VEL_LANDUSE_TREE_DIR "/cadastre-cz-parcely.xml", false))
        std::abort();
    op->setPropertyFieldName("CODE");
    op->setMergeIDInfoFieldName("MERGEID");
    op->setSrsIDInfoFieldName("SRSID");
    return op;
}

void BM_OperatorGraph(benchmark::State& state)
{
    const std::string input = landUseBenchInput(state.range(0) != 0);
    std::size_t pairs = 0;
    for (auto _ : state) {
        DataStore* source = BenchShapefiles::openStore(input);
        DataLandUseProcessor* op = landUseBenchOperator(source, source);
        pairs = Vel::RefineOps::DataLandUseProcessorProbe::buildGraph(*op);
        DataLandUseProcessor::destroy(op);
        BenchShapefiles::release(source);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_OperatorSameClassRun(benchmark::State& state)
{
    const std::string input = landUseBenchInput(state.range(0) != 0);
    for (auto _ : state) {
        DataStore* source = BenchShapefiles::openStore(input);
        DataStore* result = BenchShapefiles::createLike(source, landUseBenchFolder() + "/merged.shp");
        DataLandUseProcessor* op = landUseBenchOperator(source, result);
        if (!op->exportResultSingle(DataLandUseProcessor::kModeSameCompressLevel))
            state.SkipWithError("the run failed");
        DataLandUseProcessor::destroy(op);
        BenchShapefiles::release(result);
        BenchShapefiles::release(source);
    }
}

struct LandUseBenchHits {
    std::vector<std::size_t> hits;
};

void landUseBenchCollect(void* item, void* data)
{
    static_cast<LandUseBenchHits*>(data)->hits.push_back(reinterpret_cast<std::size_t>(item));
}

// The pairs sharing a boundary line, each once (i < j).
std::vector<std::pair<std::size_t, std::size_t>> landUseBenchGeosPairs(GEOSContextHandle_t h,
                                                                       const std::vector<GEOSGeometry*>& geometries)
{
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < geometries.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, geometries[i], reinterpret_cast<void*>(i));
    LandUseBenchHits query;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        query.hits.clear();
        GEOSSTRtree_query_r(h, tree, geometries[i], landUseBenchCollect, &query);
        for (std::size_t j : query.hits)
            if (j > i && GEOSRelatePattern_r(h, geometries[i], geometries[j], "****1****") == 1)
                pairs.emplace_back(i, j);
    }
    GEOSSTRtree_destroy_r(h, tree);
    return pairs;
}

void BM_GeosGraph(benchmark::State& state)
{
    const std::string input = landUseBenchInput(state.range(0) != 0);
    GEOSContextHandle_t h = GEOS_init_r();
    std::size_t pairs = 0;
    for (auto _ : state) {
        BenchShapefiles::OgrInput in(h, input);
        pairs = landUseBenchGeosPairs(h, in.geometries).size();
        in.release(h);
    }
    GEOS_finish_r(h);
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_GeosSameClassUnions(benchmark::State& state)
{
    const std::string input = landUseBenchInput(state.range(0) != 0);
    GEOSContextHandle_t h = GEOS_init_r();
    std::size_t components = 0;
    for (auto _ : state) {
        BenchShapefiles::OgrInput in(h, input);
        std::vector<std::string> codes;
        for (OGRFeatureH feature : in.features)
            codes.emplace_back(OGR_F_GetFieldAsString(feature, 0));
        std::vector<std::size_t> root(in.geometries.size());
        std::iota(root.begin(), root.end(), 0);
        auto find = [&root](std::size_t x) {
            while (root[x] != x)
                x = root[x] = root[root[x]];
            return x;
        };
        for (const auto& pair : landUseBenchGeosPairs(h, in.geometries))
            if (codes[pair.first] == codes[pair.second])
                root[find(pair.first)] = find(pair.second);
        std::map<std::size_t, std::vector<GEOSGeometry*>> groups;
        for (std::size_t i = 0; i < in.geometries.size(); ++i)
            groups[find(i)].push_back(in.geometries[i]);
        components = groups.size();
        for (auto& group : groups) {
            if (group.second.size() < 2)
                continue;
            std::vector<GEOSGeometry*> clones;
            for (GEOSGeometry* g : group.second)
                clones.push_back(GEOSGeom_clone_r(h, g));
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, clones.data(),
                                                            static_cast<unsigned>(clones.size()));
            GEOSGeometry* merged = GEOSUnaryUnion_r(h, all);
            benchmark::DoNotOptimize(merged);
            GEOSGeom_destroy_r(h, merged);
            GEOSGeom_destroy_r(h, all);
        }
        in.release(h);
    }
    GEOS_finish_r(h);
    state.counters["components"] = static_cast<double>(components);
}

// Modes 0x04 and 0x08 after 0x01 on the small-land mosaic.
void BM_OperatorSmallLandRun(benchmark::State& state)
{
    const std::string input = landUseBenchInput(2);
    const unsigned char mode = static_cast<unsigned char>(DataLandUseProcessor::kModeSameCompressLevel | state.range(0));
    std::size_t written = 0;
    for (auto _ : state) {
        DataStore* source = BenchShapefiles::openStore(input);
        DataStore* result = BenchShapefiles::createLike(source, landUseBenchFolder() + "/smallmerged.shp");
        DataLandUseProcessor* op = landUseBenchOperator(source, result);
        if (!op->addLevelAreaEpsilons(kLandUseBenchSmallCode, kLandUseBenchSmallArea))
            std::abort();
        if (!op->exportResultSingle(mode))
            state.SkipWithError("the run failed");
        DataLandUseProcessor::destroy(op);
        written = static_cast<std::size_t>(result->GetFeatureCount(true));
        BenchShapefiles::release(result);
        BenchShapefiles::release(source);
    }
    state.counters["written"] = static_cast<double>(written);
}

// Each small square united with its largest neighbour sharing a boundary
// line (the first of equal areas).
void BM_GeosSmallSquareUnions(benchmark::State& state)
{
    const std::string input = landUseBenchInput(2);
    GEOSContextHandle_t h = GEOS_init_r();
    std::size_t unions = 0;
    for (auto _ : state) {
        BenchShapefiles::OgrInput in(h, input);
        std::vector<bool> small;
        std::vector<double> areas;
        for (std::size_t i = 0; i < in.features.size(); ++i) {
            double area = 0;
            GEOSArea_r(h, in.geometries[i], &area);
            areas.push_back(area);
            small.push_back(std::string(OGR_F_GetFieldAsString(in.features[i], 0)) == kLandUseBenchSmallCode
                            && area < kLandUseBenchSmallArea);
        }
        std::vector<std::size_t> target(in.geometries.size(), SIZE_MAX);
        for (const auto& pair : landUseBenchGeosPairs(h, in.geometries))
            for (const auto& ends : {pair, std::make_pair(pair.second, pair.first)})
                if (small[ends.first]
                    && (target[ends.first] == SIZE_MAX || areas[ends.second] > areas[target[ends.first]]))
                    target[ends.first] = ends.second;
        unions = 0;
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (target[i] == SIZE_MAX)
                continue;
            GEOSGeometry* members[2] = {GEOSGeom_clone_r(h, in.geometries[i]), GEOSGeom_clone_r(h, in.geometries[target[i]])};
            GEOSGeometry* both = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members, 2);
            GEOSGeometry* merged = GEOSUnaryUnion_r(h, both);
            benchmark::DoNotOptimize(merged);
            GEOSGeom_destroy_r(h, merged);
            GEOSGeom_destroy_r(h, both);
            ++unions;
        }
        in.release(h);
    }
    GEOS_finish_r(h);
    state.counters["unions"] = static_cast<double>(unions);
}

} // namespace

// Argument 0: the parcels; 1: the mosaic of 10^5 squares.
BENCHMARK(BM_OperatorGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OperatorSameClassRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSameClassUnions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
// Argument: the small-land mode bit run after 0x01.
BENCHMARK(BM_OperatorSmallLandRun)->Arg(0x04)->Arg(0x08)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSmallSquareUnions)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
