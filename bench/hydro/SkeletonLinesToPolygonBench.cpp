// Skeleton lines of the two Rhine riverbank polygons of the Liechtenstein
// waterways reconciled with the Rhine centre lines, every polygon run 10
// times (the tiles): SkeletonLinesToPolygon::process with the extension
// (100 m) beside the GEOS work alone in the same run (the union of the kept
// triangles and the difference of the extracted lines).

#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Vel;

// Both benchmarks repeat their inputs this many times in one iteration, so their times can be set
// side by side; with two polygons kept, an iteration makes 20 runs.
constexpr int kSkeletonBenchTiles = 10;

// One riverbank polygon with what can be prepared ahead of the timing. The triangulation is given
// the polygon's raw pointer; members are destroyed in reverse order, so generate goes before the
// polygon it was built from as long as polygon is declared first.
struct SkeletonBenchPolygon {
    KernelTest::OwnedGeometry polygon;
    std::unique_ptr<CartoKernel::TriangleGenerate> generate;
    KernelTest::OwnedGeometry extracted;              // MultiLineString
    std::vector<KernelTest::OwnedGeometry> existing;  // LineStrings
    KernelTest::OwnedGeometry keptTriangles;          // GeometryCollection
};

// Both benchmarks share these inputs. The static is filled by a lambda called on the spot, so
// reading, triangulating and skeleton extraction happen on the first call and later calls return
// the same vector.
std::vector<SkeletonBenchPolygon>& skeletonBenchInputs()
{
    static std::vector<SkeletonBenchPolygon> inputs = [] {
        std::vector<SkeletonBenchPolygon> out;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
        // The empty result is kept too, so both benchmarks report an error instead of timing
        // nothing.
        if (!layer.isOpen())
            return out;
        // The centre lines are gathered in a pass of their own because a polygon may come before
        // them in the layer, and it has to be tested against them all.
        std::vector<KernelTest::OwnedGeometry> rhine;
        for (int i = 0; i < layer.count(); ++i)
            if (layer.text(i, "waterway") == "river" && layer.text(i, "name") == "Rhein")
                for (KernelTest::OwnedGeometry& line : layer.linesOf(i))
                    rhine.push_back(std::move(line));
        for (int i = 0; i < layer.count(); ++i) {
            if (layer.text(i, "waterway") != "riverbank")
                continue;
            SkeletonBenchPolygon input;
            input.polygon = layer.polygon(i);
            if (!input.polygon)
                continue;
            input.generate.reset(new CartoKernel::TriangleGenerate());
            input.generate->addSourceGeometry(input.polygon.get(), -1);
            input.generate->buildDelaunayTopo(false, true, false, 2, false, false);
            input.extracted.reset(CartoKernel::SkeletonExtraction::extractSkeletonLines(input.polygon.get()));
            // A centre line can meet more than one polygon and rhine ends with this lambda, so
            // each input gets clones of its own.
            for (const KernelTest::OwnedGeometry& line : rhine)
                if (GeosBridge::GeometryAlgo::intersects(line.get(), input.polygon.get()))
                    input.existing.emplace_back(line->clone());
            if (!input.extracted || input.existing.empty())
                continue;
            Geometries::GeometryCollection* kept = Geometries::GeometryFactory::createGeometryCollection();
            for (Algorithm::TriTopoPolygon* triangle : input.generate->getDelaunayTopology()->getTriTopoPolygons()) {
                if (triangle == nullptr || !triangle->getFlag())
                    continue;
                Geometries::Polygon* p = triangle->toPolygon();
                bool meets = false;
                for (const KernelTest::OwnedGeometry& line : input.existing)
                    meets = meets || GeosBridge::GeometryAlgo::intersects(line.get(), p);
                // The polygon made from the triangle goes either into the collection or back to
                // the factory; without the else branch the triangles that meet no line would leak.
                if (meets)
                    kept->addGeometry(p, true);
                else
                    Geometries::GeometryFactory::destoryGeometry(p);
            }
            input.keptTriangles.reset(kept);
            out.push_back(std::move(input));
        }
        return out;
    }();
    return inputs;
}

void SkeletonLinesProcess(benchmark::State& state)
{
    std::vector<SkeletonBenchPolygon>& inputs = skeletonBenchInputs();
    if (inputs.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    HydroKernel::SkeletonLinesToPolygon run;
    run.setExtendDistanceEpsilon(100);
    for (auto _ : state) {
        for (int tile = 0; tile < kSkeletonBenchTiles; ++tile) {
            for (SkeletonBenchPolygon& input : inputs) {
                // The lines are handed over as clones, so the shared inputs stay as they were for
                // the next tile; the cloning counts in the measured time.
                for (const KernelTest::OwnedGeometry& line : input.existing)
                    run.addOrigialLine(static_cast<Geometries::LineString*>(line->clone()));
                const Geometries::GeometryCollection* lines =
                    static_cast<const Geometries::GeometryCollection*>(input.extracted.get());
                for (std::uint64_t k = 0; k < lines->getCount(); ++k)
                    run.addExtractLine(static_cast<Geometries::LineString*>(lines->getGeometry(k)->clone()));
                run.setSrsPolygon(static_cast<const Geometries::Polygon*>(input.polygon.get()));
                // The triangulation is lent, not cloned: all tiles of a polygon, and later
                // iterations, work on the same topology.
                run.setDelaunayTopology(input.generate->getDelaunayTopology());
                benchmark::DoNotOptimize(run.process());
                benchmark::DoNotOptimize(run.getResultExtractLines());
                // One object serves all polygons, so what this run was given has to go before the
                // next one adds its lines, and the results must be read before this call.
                run.reset();
            }
        }
    }
}

// The triangles that meet a centre line were chosen while the inputs were built, so this time
// holds the union and the difference without those intersection tests.
void SkeletonLinesGeosBaseline(benchmark::State& state)
{
    std::vector<SkeletonBenchPolygon>& inputs = skeletonBenchInputs();
    if (inputs.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    for (auto _ : state) {
        for (int tile = 0; tile < kSkeletonBenchTiles; ++tile) {
            for (SkeletonBenchPolygon& input : inputs) {
                KernelTest::OwnedGeometry area(GeosBridge::GeometryAlgo::unaryUnion(input.keptTriangles.get()));
                KernelTest::OwnedGeometry cut(GeosBridge::GeometryAlgo::difference(input.extracted.get(), area.get()));
                benchmark::DoNotOptimize(cut.get());
            }
        }
    }
}

BENCHMARK(SkeletonLinesProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(SkeletonLinesGeosBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
