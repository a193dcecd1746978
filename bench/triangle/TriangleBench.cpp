// The gap triangulation of the Liechtenstein buildings through
// TriangleGenerate (copies of the sources, the triangulation, the triangle
// topology, inside flags and flat triangles) beside CGAL's constrained
// triangulation of the same rings with its faces flagged by nesting depth;
// and the survey of the interior triangles of every land-use polygon
// beside the triangulation of the same polygons.

#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleSurvey.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "GapCgal.h"
#include "TopologyDigest.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleSurvey;
using GeometryPtr = KernelTest::OwnedGeometry;

// Returns the polygons of a layer, or an empty list when its .shp file is missing, which the
// benchmarks report as a skip. Records without a polygon are dropped, so a position in the list
// need not be the record number.
std::vector<GeometryPtr> readPolygons(const char* layer)
{
    std::vector<GeometryPtr> out;
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/" + layer;
    if (!std::filesystem::exists(path + ".shp"))
        return out;
    KernelTest::ShapeLayerReader reader(path);
    for (int i = 0; i < reader.count(); ++i) {
        GeometryPtr polygon = reader.polygon(i);
        if (polygon)
            out.push_back(std::move(polygon));
    }
    return out;
}

// The layer is read on the first call and kept until the program ends, so file reading stays out
// of the timing as long as the first call comes before the loop.
const std::vector<GeometryPtr>& buildings()
{
    static const std::vector<GeometryPtr> layer = readPolygons("liechtenstein/buildings");
    return layer;
}

const std::vector<GeometryPtr>& landuse()
{
    static const std::vector<GeometryPtr> layer = readPolygons("liechtenstein/landuse");
    return layer;
}

void appendRing(const Geometries::LinearRing* ring, std::vector<std::vector<double> >& rings)
{
    std::vector<double> xy;
    // Stops before the last point, which repeats the first in a closed ring; triangulateGaps
    // closes the ring itself. A square stored with 5 points gives 4 pairs, or 8 numbers. Writing i
    // + 1 < count instead of i < count - 1 also avoids unsigned wrap-around for an empty ring.
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        xy.push_back(ring->getPoint(i).getX());
        xy.push_back(ring->getPoint(i).getY());
    }
    rings.push_back(std::move(xy));
}

// Holes are passed on as rings of the same standing as the outer one. Nothing marks them as holes,
// because the depth count in GapCgal finds the nesting by itself.
void appendPolygonRings(const Geometries::Polygon* polygon, std::vector<std::vector<double> >& rings)
{
    appendRing(polygon->getExteriorRing(), rings);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        appendRing(polygon->getInteriorRing(i), rings);
}

// Argument 1: flags included (the gap build); 0: the triangulation alone
// (equal initial and inside flags, flat triangles kept).
void BM_GenerateBuildingGaps(benchmark::State& state)
{
    const bool flags = state.range(0) != 0;
    const std::vector<GeometryPtr>& layer = buildings();
    if (layer.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    std::size_t triangles = 0;
    std::size_t between = 0;
    for (auto _ : state) {
        // Adding the sources, building and collecting the flagged triangles are all timed, with a
        // new generator for each iteration.
        TriangleGenerate generate;
        for (const GeometryPtr& building : layer)
            generate.addSourceGeometry(building.get(), -1);
        // Argument 1 passes false as the second and true as the fifth value, argument 0 the
        // reverse; the other values are the same in both cases.
        generate.buildDelaunayTopo(true, !flags, false, 2, flags, false);
        triangles = generate.getDelaunayTopology()->getTriTopoPolygonSize();
        between = generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true).size();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["between"] = static_cast<double>(between);
    // Outside the timing: the digest of one more build.
    TriangleGenerate generate;
    // Repeats the timed build with the same sources and the same arguments. A change to the call
    // in the loop has to be made here as well, or the digest would describe a different build.
    for (const GeometryPtr& building : layer)
        generate.addSourceGeometry(building.get(), -1);
    generate.buildDelaunayTopo(true, !flags, false, 2, flags, false);
    state.counters["digest"] = TopologyDigest::digest(*generate.getDelaunayTopology());
}
BENCHMARK(BM_GenerateBuildingGaps)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_CgalBuildingGaps(benchmark::State& state)
{
    const std::vector<GeometryPtr>& layer = buildings();
    if (layer.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    // The rings are collected before the loop, so the CGAL time covers the triangulation and the
    // depth marking but not the reading of coordinates from the geometries.
    std::vector<std::vector<double> > rings;
    for (const GeometryPtr& building : layer) {
        if (building->getGeometryType() == Geometries::GeometryType_Polygon) {
            appendPolygonRings(static_cast<const Geometries::Polygon*>(building.get()), rings);
        } else {
            // Whatever is not a polygon is taken for a multipolygon. The static_cast checks
            // nothing, so the layer may hold only these two types.
            const auto* multi = static_cast<const Geometries::MultiPolygon*>(building.get());
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                appendPolygonRings(multi->getPolygon(i), rings);
        }
    }
    GapCgal::Result result;
    for (auto _ : state) {
        // The function resets the result on each call, so the counters show one pass and not the
        // sum of all iterations.
        GapCgal::triangulateGaps(rings, result);
        benchmark::DoNotOptimize(result.triangles);
    }
    state.counters["triangles"] = static_cast<double>(result.triangles);
    state.counters["between"] = static_cast<double>(result.between);
}
BENCHMARK(BM_CgalBuildingGaps)->Unit(benchmark::kMillisecond);

// The interior triangulation of each land-use polygon on its own.
std::unique_ptr<TriangleGenerate> triangulateInterior(const Geometries::Geometry* polygon)
{
    // The caller receives the generator and not just its topology, and has to keep it for as long
    // as it reads the topology or its triangles.
    std::unique_ptr<TriangleGenerate> generate(new TriangleGenerate());
    generate->addSourceGeometry(polygon, -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, false);
    return generate;
}

void BM_TriangulateLanduse(benchmark::State& state)
{
    const std::vector<GeometryPtr>& layer = landuse();
    if (layer.empty()) {
        state.SkipWithError("no landuse layer");
        return;
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter gives the triangles of one pass over the layer.
        triangles = 0;
        // The temporary generator lives until the end of the statement, so the count is read
        // before it is destroyed.
        for (const GeometryPtr& polygon : layer)
            triangles += triangulateInterior(polygon.get())->getDelaunayTopology()->getTriTopoPolygonSize();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    // Outside the timing: the digests of every polygon's topology folded.
    TopologyDigest::Fnv fnv;
    // The hash depends on order, so the digest changes if the polygons are read in a different
    // order, even when each topology is the same.
    for (const GeometryPtr& polygon : layer)
        fnv.add(TopologyDigest::digest(*triangulateInterior(polygon.get())->getDelaunayTopology()));
    // Keeps the low 48 bits, since a double represents whole numbers exactly only up to 53 bits.
    state.counters["digest"] = static_cast<double>(fnv.value() & 0xFFFFFFFFFFFFULL);
}
BENCHMARK(BM_TriangulateLanduse)->Unit(benchmark::kMillisecond);

void BM_SurveyLanduse(benchmark::State& state)
{
    const std::vector<GeometryPtr>& layer = landuse();
    if (layer.empty()) {
        state.SkipWithError("no landuse layer");
        return;
    }
    // Keeps the generators alive beside the groups, which list triangles of their topologies.
    // Entry i of both lists belongs to polygon i, and the triangulation is finished before the
    // timing starts.
    std::vector<std::unique_ptr<TriangleGenerate> > triangulations;
    std::vector<TriangleSurvey::TriTopoPolygonList> groups;
    for (const GeometryPtr& polygon : layer) {
        triangulations.push_back(triangulateInterior(polygon.get()));
        groups.push_back(triangulations.back()->getDelaunayTopology()->getFlagedTriTopoPolygons(true));
    }
    double total = 0;
    for (auto _ : state) {
        // Without this reset the reported length would grow with the number of iterations.
        total = 0;
        for (const TriangleSurvey::TriTopoPolygonList& group : groups) {
            // Each group gets a new survey, so nothing measured for one polygon can affect the
            // next. The width is computed but not reported; only the lengths are summed.
            TriangleSurvey survey;
            survey.setTriangleGroup(group);
            double length = 0;
            double width = 0;
            survey.calcLengthAndWidth(&length, &width, true);
            total += length;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["length"] = total;
    // Outside the timing: the digests of copies of every group folded.
    TopologyDigest::Fnv fnv;
    for (const TriangleSurvey::TriTopoPolygonList& group : groups) {
        // The copy belongs to this scope and is freed after its digest, so only one copy exists at
        // a time.
        std::unique_ptr<Algorithm::DelaunayTopology> copy(Algorithm::DelaunayTopology::copyDelaunay(group));
        fnv.add(TopologyDigest::digest(*copy));
    }
    state.counters["copy digest"] = static_cast<double>(fnv.value() & 0xFFFFFFFFFFFFULL);
    // Outside the timing: every group's length and width, bit for bit, from
    // the precise survey and from the sampled one.
    TopologyDigest::Fnv measures;
    for (const TriangleSurvey::TriTopoPolygonList& group : groups) {
        // Each group adds four values in a fixed order: length and width from the precise survey,
        // then both from the sampled one.
        for (const bool precise : {true, false}) {
            TriangleSurvey survey;
            survey.setTriangleGroup(group);
            double length = 0;
            double width = 0;
            survey.calcLengthAndWidth(&length, &width, precise);
            // Adding a double hashes its bit pattern, so a difference in the last bit changes the
            // digest even where the printed length would look the same.
            measures.add(length);
            measures.add(width);
        }
    }
    state.counters["measure digest"] = static_cast<double>(measures.value() & 0xFFFFFFFFFFFFULL);
}
BENCHMARK(BM_SurveyLanduse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
