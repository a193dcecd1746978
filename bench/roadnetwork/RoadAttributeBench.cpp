// Road widths and road attribute linking on the Liechtenstein data.
//
//  - WidthPaired: RoadWidthRefBuilding for every part of a residential road
//    that has buildings within 30 m (those buildings handed as copies,
//    maximum buffer width 30, so a density step of 7.5), road after road;
//    beside it CGAL's constrained Delaunay triangulation (the direct CGAL
//    code of bench/triangulation, DirectCgal::constrainedInside) of the
//    same road line and building outlines, densified as the triangle
//    generator densifies them, buildings that touch merged into one
//    outline as the width estimate merges them. The triangulation is the
//    bulk of the estimate's work. Rounds alternate which of the two runs
//    first (--rounds=N, default 7); the counters are the medians and the
//    median of the per-round ratios.
//  - AttributeScaling: RoadAttributeLink::process2 (length limit 30 m) on
//    the roads tiled 2 x 2 and 4 x 4 (4 and 16 copies, a tenth of the
//    extent apart; a name keeps its name id in every copy, so the entities
//    grow with the copies), built as the real-data test builds them, the
//    arcs' properties put back between runs; rounds alternate the two
//    sizes, the ratio is 16 copies to 4.
// Inputs are read and prepared once, outside the timed loops.

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>
#include <RefineKernel/RoadNetwork/RoadWidthRefBuilding.h>

#include "../triangulation/DirectCgal.h"
#include "RoadAttributeData.h"
#include "support/ShapeLayerReader.h"
#include "../common/RoundTiming.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::GeometryAlgorithm;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;
using Vel::KernelTest::OwnedGeometry;
using Vel::KernelTest::OwnedPolygon;
using Vel::KernelTest::ShapeLayerReader;
using Vel::RefineKernel::RoadAttributeLink;
using Vel::RefineKernel::RoadWidthRefBuilding;
namespace RoadAttributeData = Vel::RefineKernel::RoadAttributeData;

// Each round adds one sample per side to the medians, so with 7 rounds the median is the fourth
// smallest sample.
int g_rounds = 7;

// Shared by both benchmarks: the search distance and maximum buffer width of the width runs, and
// the length limit of the attribute runs. Changing it changes both workloads.
const double kBuffer = 30;
// The triangle generator's densification: no point on a segment up to 1.2
// steps, its midpoint below 2 steps, a point every step beyond.
const double kDensityLower = 1.2;
// With the step of 7.5 used here the limits lie at 9 and 15: a segment of 8 stays whole, one of 12
// gets its midpoint, one of 20 gets a point every step.
const double kDensityUpper = 2.0;
const char kDensityFixedStep = 127;

// Takes its own copy, so sorting leaves the caller's samples in round order. An even count gives
// the upper of the two middle values: 1, 2, 3, 4 yields 3.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The steady clock never runs backwards, so a change of the system time during a run cannot
// distort a figure.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Road widths -----------------------------------------------------------------

// One road part with its buildings, and the peer's input: the densified
// points (x, y pairs) and segments (index pairs).
struct WidthCase {
    OwnedGeometry line;
    // Borrowed from WidthInput::buildings, which has to outlive the case; one building may appear
    // in the cases of several roads.
    std::vector<const Polygon*> buildings;
    std::vector<double> xy;
    // Indices count points, not doubles: index k refers to xy[2k] and xy[2k + 1].
    std::vector<std::size_t> segments;
};

// Adds one open line or one closed ring to the case. A ring must repeat its first point at the
// end; that point is left out and the closing segment goes back to the first index instead. A
// square stored as 5 points gives 4 points and 4 segments.
void appendPath(const LineString& path, bool ring, WidthCase& c)
{
    const std::size_t n = path.getPointsCount() - (ring ? 1 : 0);
    // Offset of this path in the shared point list: with 20 doubles stored the new points start at
    // index 10, so segments of earlier paths stay valid and no segment joins two paths.
    const std::size_t first = c.xy.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        c.xy.push_back(path.getPoint(i).getX());
        c.xy.push_back(path.getPoint(i).getY());
    }
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap for an empty path.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        c.segments.push_back(first + i);
        c.segments.push_back(first + i + 1);
    }
    // With only two points left, the closing segment would repeat the single existing one in
    // reverse.
    if (ring && n > 2) {
        c.segments.push_back(first + n - 1);
        c.segments.push_back(first);
    }
}

// Handles lines, polygons and multipolygons; a geometry of another type adds nothing to the case.
void appendDensified(const Geometry* geometry, double step, WidthCase& c)
{
    std::unique_ptr<Geometry, void (*)(Geometry*)> dense(
        GeometryAlgorithm::densityGeometry(geometry, step, kDensityLower, kDensityUpper, kDensityFixedStep),
        [](Geometry* g) { GeometryFactory::destoryGeometry(g); });
    // Without a densified result the geometry goes in with its own vertices. In that case g points
    // to the caller's object, otherwise to the one that dense frees on return.
    const Geometry* g = dense ? dense.get() : geometry;
    const auto polygon = [&](const Polygon* p) {
        appendPath(*p->getExteriorRing(), true, c);
        // Holes become closed constraint paths just like the outline, for example courtyards
        // enclosed by merged buildings.
        for (std::uint64_t i = 0; i < p->getInteriorRingsCount(); ++i)
            appendPath(*p->getInteriorRing(i), true, c);
    };
    if (g->getGeometryType() == Vel::Geometries::GeometryType_LineString)
        appendPath(*static_cast<const LineString*>(g), false, c);
    else if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon)
        polygon(static_cast<const Polygon*>(g));
    else if (g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Vel::Geometries::MultiPolygon*>(g);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            polygon(multi->getPolygon(i));
    }
}

struct WidthInput {
    // Owns the polygons that the cases point to, so it must not be refilled once cases exist.
    std::vector<std::pair<int, OwnedPolygon> > buildings;
    std::vector<WidthCase> cases;
};

// Builds the input on the first call and returns the same object afterwards. If a layer cannot be
// opened the cases stay empty, which is what the benchmark tests for.
const WidthInput& widthInput()
{
    static WidthInput input;
    static bool read = false;
    if (read)
        return input;
    // Set before the layers are opened, so a failed read is not tried again on later calls.
    read = true;
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    ShapeLayerReader roads(folder, "roads");
    ShapeLayerReader buildingLayer(folder, "buildings");
    if (!roads.isOpen() || !buildingLayer.isOpen())
        return input;
    input.buildings = buildingLayer.polygons();
    std::vector<Vel::Geometries::Envelope> envelopes;
    // Envelope b belongs to building b; the search below relies on the two lists having the same
    // order.
    for (const auto& building : input.buildings)
        envelopes.push_back(building.second->getEnvelope());
    // Has to follow the maximum buffer width set in runWidths, or the two sides would no longer
    // work on equally dense points.
    const double step = kBuffer / 4;
    for (int i = 0; i < roads.count(); ++i) {
        if (roads.text(i, "highway") != "residential")
            continue;
        for (OwnedGeometry& g : roads.linesOf(i)) {
            const LineString* line = static_cast<const LineString*>(g.get());
            Vel::Geometries::Envelope near = line->getEnvelope();
            // The widened box is a cheap first filter that keeps every building within the
            // distance, but also some beyond it: one lying 30 off in both x and y is about 42 away
            // and is dropped by the exact distance test.
            near.expandBy(kBuffer);
            WidthCase c;
            for (std::size_t b = 0; b < input.buildings.size(); ++b)
                if (near.intersect(envelopes[b]) &&
                    RoadAttributeData::lineRingDistance(*line, *input.buildings[b].second->getExteriorRing()) <= kBuffer)
                    c.buildings.push_back(input.buildings[b].second.get());
            if (c.buildings.empty())
                continue;
            appendDensified(line, step, c);
            Vel::Geometries::MultiPolygon* all = GeometryFactory::createMultiPolygon();
            for (const Polygon* building : c.buildings)
                all->addPolygon(*building);
            // Buildings that touch would otherwise contribute their common wall twice. If the
            // union yields nothing, the separate outlines are used.
            Geometry* merged = Vel::GeosBridge::GeometryAlgo::unaryUnion(all);
            appendDensified(merged != nullptr ? merged : all, step, c);
            // Both are freed only after appendDensified has returned, since it may read its
            // argument directly.
            GeometryFactory::destoryGeometry(merged);
            GeometryFactory::destoryGeometry(all);
            // Ownership moves only now that the road is known to have buildings; the line of a
            // skipped road is freed with the list of parts.
            c.line = std::move(g);
            input.cases.push_back(std::move(c));
        }
    }
    return input;
}

// Times one pass over all cases with a single reused object. Only roads whose process() succeeds
// add to sum.
double runWidths(const WidthInput& input, RoadWidthRefBuilding& width, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    sum = 0;
    for (const WidthCase& c : input.cases) {
        // Buildings are added one by one, so the object has to be emptied before the next road's
        // are handed over.
        width.reset();
        width.setLineString(static_cast<LineString*>(c.line.get()), false);
        // The cast only satisfies the parameter type: the same polygons serve other roads and all
        // later rounds, so they must remain unchanged.
        for (const Polygon* building : c.buildings)
            width.addBuildingPolygon(const_cast<Polygon*>(building), false);
        width.setMaxBufferWidth(kBuffer);
        if (width.process())
            sum += width.getRoadWidth();
    }
    return secondsSince(start);
}

double runCgal(const WidthInput& input, std::size_t& triangles)
{
    const auto start = std::chrono::steady_clock::now();
    triangles = 0;
    DirectCgal::Result result;
    for (const WidthCase& c : input.cases) {
        DirectCgal::constrainedInside(c.xy, c.segments, result);
        // Three entries make one triangle: 12 entries count as 4.
        triangles += result.triangles.size() / 3;
    }
    return secondsSince(start);
}

void BM_WidthPaired(benchmark::State& state)
{
    const WidthInput& input = widthInput();
    if (input.cases.empty()) {
        state.SkipWithError("the Liechtenstein roads and buildings are not available");
        return;
    }
    RoadWidthRefBuilding width;
    std::vector<double> ours, cgal, ratios;
    double sum = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                // Round 0 runs ours and then CGAL, round 1 CGAL and then ours, so neither side
                // always profits from a warm cache.
                if ((round + turn) % 2 == 0)
                    ours.push_back(runWidths(input, width, sum));
                else
                    cgal.push_back(runCgal(input, triangles));
            }
            // Each turn has added exactly one sample to one side, so both last entries belong to
            // this round.
            ratios.push_back(ours.back() / cgal.back());
        }
        state.SetIterationTime(median(ours));
    }
    state.counters["roads"] = static_cast<double>(input.cases.size());
    state.counters["oursMs"] = 1000 * median(ours);
    state.counters["cgalMs"] = 1000 * median(cgal);
    // The median of the ratios can differ from the ratio of the medians: 10, 12, 20 against 5, 8,
    // 8 gives ratios 2, 1.5, 2.5 with median 2, while the medians give 12 / 8 = 1.5.
    state.counters["ratio"] = median(ratios);
    // Divides by all cases, so a road without a result counts as width 0.
    state.counters["meanWidth"] = sum / static_cast<double>(input.cases.size());
    state.counters["cgalInsideTriangles"] = static_cast<double>(triangles);
    state.counters["rounds"] = g_rounds;
}
// One iteration is enough because the rounds inside it do the repeating; the reported time is the
// one handed to SetIterationTime.
BENCHMARK(BM_WidthPaired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Road attribute linking -------------------------------------------------------

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};

// A tiled road topology with its ranks and the arcs' properties as built.
struct TiledRoads {
    std::unique_ptr<Topology, TopologyRelease> topology;
    // This list and the next three run in parallel, with one entry per road and tile, however many
    // arcs the road has.
    Vel::Algorithm::AlgorithmVectorT<int> layers;
    Vel::Algorithm::AlgorithmVectorT<int> ids;
    Vel::Algorithm::AlgorithmVectorT<unsigned long long> grades;
    Vel::Algorithm::AlgorithmVectorT<unsigned long long> nameRanks;
    struct Saved {
        int id, layer, name;
        std::uint64_t attribute;
        unsigned char flag;
        std::vector<int> common;
    };
    std::vector<Saved> saved;

    // Has to run after the topology steps, which can change the set of arcs: entries are matched
    // to arcs by position alone.
    void save()
    {
        saved.clear();
        for (const TopoArc* arc : topology->getTopoArcs())
            saved.push_back(Saved{arc->getID(), arc->getLayerID(), arc->getNameID(), arc->getAttribute(),
                                  arc->getFlag(),
                                  std::vector<int>(arc->getCommonFIDs().begin(), arc->getCommonFIDs().end())});
    }
    // Valid only while the topology holds the same arcs in the same order as at save().
    void restore()
    {
        const auto& arcs = topology->getTopoArcs();
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            TopoArc* arc = arcs[i];
            const Saved& s = saved[i];
            arc->setID(s.id);
            arc->setLayerID(s.layer);
            arc->setNameID(s.name);
            arc->setAttribute(s.attribute);
            arc->setFlag(s.flag);
            arc->getCommonFIDs().clear();
            for (int v : s.common)
                arc->getCommonFIDs().push_back(v);
        }
    }
};

// Builds the side x side layout once and keeps it for the whole run. Returns null when the road
// layer cannot be opened.
TiledRoads* tiledRoads(int side)
{
    static std::map<int, std::unique_ptr<TiledRoads> > made;
    std::unique_ptr<TiledRoads>& slot = made[side];
    if (slot)
        return slot->topology ? slot.get() : nullptr;
    // The slot is filled before the layer is opened, so after a failure later calls find an entry
    // without a topology and return null at once.
    slot.reset(new TiledRoads());
    ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return nullptr;
    const std::map<std::string, int> nameIds = RoadAttributeData::nameIds(layer);
    std::vector<std::vector<OwnedGeometry> > parts(static_cast<std::size_t>(layer.count()));
    Vel::Geometries::Envelope extent;
    for (int i = 0; i < layer.count(); ++i) {
        parts[static_cast<std::size_t>(i)] = layer.linesOf(i);
        for (const OwnedGeometry& g : parts[static_cast<std::size_t>(i)])
            extent.expandToInclude(g->getEnvelope());
    }

    TiledRoads& roads = *slot;
    roads.topology.reset(Topology::createTopology());
    roads.topology->setFuzzyTolerance(0.5);
    const int count = layer.count();
    for (int ty = 0; ty < side; ++ty) {
        for (int tx = 0; tx < side; ++tx) {
            // The gap keeps the copies from touching, so no arc is split by or joined to one of
            // another tile. An extent 1000 wide puts the second copy at 1100.
            const double dx = tx * extent.getWidth() * 1.1;
            const double dy = ty * extent.getHeight() * 1.1;
            const int tile = ty * side + tx;
            for (int i = 0; i < count; ++i) {
                const std::string name = layer.text(i, "name");
                const int nameId = name.empty() ? -1 : nameIds.at(name);
                // Keeps ids distinct across copies: with 100 roads, road 5 in tile 2 gets 205. All
                // parts of one road share the id.
                const int id = tile * count + i;
                roads.layers.push_back(0);
                roads.ids.push_back(id);
                roads.grades.push_back(RoadAttributeData::gradeRank(layer.text(i, "highway")));
                // Unnamed roads all share one rank, the number of distinct names.
                roads.nameRanks.push_back(name.empty() ? nameIds.size() : static_cast<unsigned long long>(nameId));
                for (const OwnedGeometry& g : parts[static_cast<std::size_t>(i)]) {
                    const LineString* line = static_cast<const LineString*>(g.get());
                    Vel::Geometries::GeoVectorT<Point> points;
                    for (const Point& p : line->getPoints())
                        points.push_back(Point(p.getX() + dx, p.getY() + dy));
                    TopoArc* arc = TopoArc::createArc(GeometryFactory::createLineString(points), true);
                    if (arc == nullptr)
                        continue;
                    arc->setLayerID(0);
                    arc->setID(id);
                    arc->setNameID(nameId);
                    roads.topology->addTopoArc(arc, true, -1, -1);
                }
            }
        }
    }
    // Runs once, after the arcs of all tiles are in, and before save() so that the snapshot
    // describes the finished arcs.
    roads.topology->dealNodeArcTopology(Vel::Algorithm::kStepSelfIntersections |
                                        Vel::Algorithm::kStepArcIntersections |
                                        Vel::Algorithm::kStepRedundantVertices | Vel::Algorithm::kStepNodeFitting |
                                        Vel::Algorithm::kStepDuplicateArcs);
    roads.save();
    return slot.get();
}

double runAbsorption(TiledRoads& roads, std::size_t& changed)
{
    // Each run must start from the same properties, since process2 changes them in place; the work
    // stays outside the timed span.
    roads.restore();
    RoadAttributeLink link;
    link.setTopology(roads.topology.get());
    link.setArcInfoMap(roads.layers, roads.ids, roads.grades, roads.nameRanks);
    link.setLengthEpsilon(kBuffer);
    const auto start = std::chrono::steady_clock::now();
    link.process2();
    const double seconds = secondsSince(start);
    changed = 0;
    const auto& arcs = roads.topology->getTopoArcs();
    // Counts the arcs whose id differs from the saved one, which relies on process2 leaving the
    // arc order as it was.
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (arcs[i]->getID() != roads.saved[i].id)
            ++changed;
    return seconds;
}

void BM_AttributeScaling(benchmark::State& state)
{
    TiledRoads* four = tiledRoads(2);
    TiledRoads* sixteen = tiledRoads(4);
    if (four == nullptr || sixteen == nullptr) {
        state.SkipWithError("the Liechtenstein roads are not available");
        return;
    }
    std::vector<double> small, large, ratios;
    std::size_t changedSmall = 0, changedLarge = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((round + turn) % 2 == 0)
                    small.push_back(runAbsorption(*four, changedSmall));
                else
                    large.push_back(runAbsorption(*sixteen, changedLarge));
            }
            // The large layout has four times the roads, so a ratio near 4 means linear growth,
            // while quadratic growth would give about 16.
            ratios.push_back(large.back() / small.back());
        }
        state.SetIterationTime(median(large));
    }
    state.counters["arcs4"] = static_cast<double>(four->topology->getTopoArcsSize());
    state.counters["arcs16"] = static_cast<double>(sixteen->topology->getTopoArcsSize());
    state.counters["ms4"] = 1000 * median(small);
    state.counters["ms16"] = 1000 * median(large);
    state.counters["ratio16to4"] = median(ratios);
    // Holds the count of the last round only, as every run starts counting from zero.
    state.counters["absorbed4"] = static_cast<double>(changedSmall);
    state.counters["absorbed16"] = static_cast<double>(changedLarge);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_AttributeScaling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
