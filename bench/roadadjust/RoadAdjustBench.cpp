// The stand-alone road classes beside GEOS on the same arcs in the same run.
//
// Collinear arc removal (ColliearArcRemove::process, buffer distance 3 m):
//  0 the Liechtenstein roads, every tenth road copied 1 m beside itself on
//    a higher layer;
//  1, 2 the named road grids of about 10k and 100k arcs, a tenth of their
//    arcs copied 1 m beside themselves on a higher layer;
//  peer: the between-feature test over GEOS: each arc's buffer at its
//  working distance (flat ends, round joins) and its STRtree candidates of
//  other features lying for 80 % of their length in it, short arcs across
//  the line excepted; of such a pair of features the one on the lower
//  layer, else the longer, else the arc's own, is kept, and the other's
//  arcs lying in the buffer of the kept feature's line go. It has neither
//  the pass inside one feature nor the dangle guard.
// Both sides start from the arcs of the same fresh build. Counters: "arcs",
// "deleted", and for ours "oursOnly" and "peerOnly": the arcs that only one
// side deletes.
//
// Auxiliary road recognition (AuxiRoadRecognize::recognize, interval 30 m)
// on the Liechtenstein roads: classes primary, secondary and tertiary paired
// with service, names as road identities (an unnamed road one of its own);
// peer: for the same candidate pairs, the main road's joined line buffered
// by GEOS (square ends, round joins, once per main road) and the auxiliary
// road's joined line intersected with it.
//
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N to alternate ours and the peer.

#include <RefineKernel/RoadAdjust/AuxiRoadRecognize.h>
#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include "../arcsnap/ArcSnapGeosSteps.h"
#include "../common/GeosAuxiRoads.h"
#include "../common/NamedRoadGrid.h"
#include "ArcSnap/ShiftedLines.h"
#include "RoadAdjust/RoadAdjustDetail.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using BenchNamedGrid::TopologyPtr;
using BenchRoads::Path;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

const double kCollinearBuffer = 3.0;
const double kCollinearShare = 0.8;
const double kCollinearAngle = 0.5235;
const double kCopyShift = 1.0;
const int kCopyLayer = 2;
const double kAuxiInterval = 30.0;

struct LineItem {
    Path points;
    int id;
    int layer;
    int name;
};

TopologyPtr topologyOf(const std::vector<LineItem>& lines, double fuzzyTolerance = 0.0)
{
    TopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(fuzzyTolerance);
    for (const LineItem& line : lines) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : line.points)
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, line.id,
                                line.layer, 0, line.name);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    return topology;
}

std::vector<LineItem> arcsOf(Topology& topology)
{
    std::vector<LineItem> out;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        LineItem item{Path(), arc->getID(), arc->getLayerID(), arc->getNameID()};
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            item.points.push_back(arc->getPoint(i));
        out.push_back(item);
    }
    return out;
}

// ---- Collinear data -----------------------------------------------------------------------

// The lines with every tenth copied beside itself on the copy layer, noded:
// the arcs of the fresh build.
std::vector<LineItem> withCopies(const std::vector<LineItem>& lines)
{
    std::vector<LineItem> all = lines;
    const int copyIds = 10000000;
    for (std::size_t i = 0; i < lines.size(); i += 10)
        all.push_back({Vel::RefineKernel::ArcSnapTest::lineBeside(lines[i].points, kCopyShift),
                       copyIds + static_cast<int>(i), kCopyLayer, -1});
    TopologyPtr topology = topologyOf(all);
    return arcsOf(*topology);
}

std::vector<LineItem> roadsWithCopies()
{
    std::vector<LineItem> lines;
    int id = 0;
    for (const Path& road : BenchRoads::tiledRoads(1))
        lines.push_back({road, id++, 1, -1});
    return lines.empty() ? lines : withCopies(lines);
}

std::vector<LineItem> gridWithCopies(int arcs)
{
    BenchNamedGrid::NamedRoadGrid grid(BenchNamedGrid::sideFor(arcs));
    TopologyPtr topology = grid.build();
    std::vector<LineItem> lines = arcsOf(*topology);
    for (LineItem& line : lines)
        line.name = -1;
    return withCopies(lines);
}

const std::vector<LineItem>& collinearData(int which)
{
    static const std::vector<LineItem> roads = roadsWithCopies();
    static const std::vector<LineItem> grid10k = gridWithCopies(10000);
    static const std::vector<LineItem> grid100k = gridWithCopies(100000);
    return which == 0 ? roads : which == 1 ? grid10k : grid100k;
}

// ---- Collinear, GEOS ----------------------------------------------------------------------

double workingDistance(double length)
{
    return length / kCollinearBuffer < 2.0 ? length * 0.5 : kCollinearBuffer;
}

struct GeosLines {
    GEOSContextHandle_t h;
    std::vector<GEOSGeometry*> lines;
    GeosLines(GEOSContextHandle_t handle, const std::vector<LineItem>& items) : h(handle)
    {
        for (const LineItem& item : items)
            lines.push_back(ArcSnapBenchGeos::line(h, item.points));
    }
    ~GeosLines()
    {
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(h, line);
    }
    GeosLines(const GeosLines&) = delete;
    GeosLines& operator=(const GeosLines&) = delete;
};

double geosLength(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double length = 0.0;
    GEOSLength_r(h, g, &length);
    return length;
}

// The short-arc test of the removal: b short against a's line and mapping
// onto one point of it, or crossing it.
bool geosShortAcross(GEOSContextHandle_t h, const Path& b, double lengthB, const GEOSGeometry* a, double distance)
{
    if (lengthB > 2.0 * distance)
        return false;
    const auto nearest = [&](const Point& p) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, p.getX(), p.getY());
        const double along = GEOSProject_r(h, a, point);
        GEOSGeom_destroy_r(h, point);
        GEOSGeometry* on = GEOSInterpolate_r(h, a, along);
        double x = 0.0, y = 0.0;
        GEOSGeomGetX_r(h, on, &x);
        GEOSGeomGetY_r(h, on, &y);
        GEOSGeom_destroy_r(h, on);
        return Point(x, y);
    };
    const Point p = nearest(b.front());
    const Point q = nearest(b.back());
    const double ux = b.front().getX() - b.back().getX(), uy = b.front().getY() - b.back().getY();
    const double vx = p.getX() - q.getX(), vy = p.getY() - q.getY();
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lv == 0.0)
        return true;
    if (lu == 0.0)
        return false;
    double angle = std::acos(std::max(-1.0, std::min(1.0, (ux * vx + uy * vy) / (lu * lv))));
    if (angle > M_PI / 2)
        angle = M_PI - angle;
    return angle > kCollinearAngle;
}

// The share of the line inside the polygon.
double geosShareInside(GEOSContextHandle_t h, const GEOSGeometry* polygon, const GEOSGeometry* line, double length)
{
    GEOSGeometry* inside = GEOSIntersection_r(h, line, polygon);
    const double share = inside == nullptr || length <= 0.0 ? 0.0 : geosLength(h, inside) / length;
    GEOSGeom_destroy_r(h, inside);
    return share;
}

// The positions of the arcs the GEOS peer deletes: an arc b of another
// feature lying in arc a's buffer pairs the two features; of those the one
// on the lower layer, else the longer, else a's, is kept, and the other's
// arcs lying in the buffer of the kept feature's remaining arcs go.
std::vector<bool> geosCollinear(GEOSContextHandle_t h, const std::vector<LineItem>& arcs, const GeosLines& lines)
{
    typedef std::pair<int, int> Feature;
    const std::size_t n = arcs.size();
    std::vector<double> lengths(n);
    std::map<Feature, std::vector<std::size_t> > arcsOf;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < n; ++i) {
        lengths[i] = geosLength(h, lines.lines[i]);
        arcsOf[{arcs[i].layer, arcs[i].id}].push_back(i);
        GEOSSTRtree_insert_r(h, tree, lines.lines[i], reinterpret_cast<void*>(i));
    }
    std::vector<bool> gone(n, false);
    const auto remaining = [&](const Feature& feature, double& length) {
        std::vector<std::size_t> left;
        length = 0.0;
        for (std::size_t i : arcsOf[feature])
            if (!gone[i]) {
                left.push_back(i);
                length += lengths[i];
            }
        return left;
    };
    // Deletes the other feature's arcs inside the kept feature's buffer.
    const auto deleteInside = [&](const Feature& kept, const Feature& other) {
        double keptLength = 0.0;
        const std::vector<std::size_t> keptArcs = remaining(kept, keptLength);
        std::vector<GEOSGeometry*> parts;
        for (std::size_t i : keptArcs)
            parts.push_back(GEOSGeom_clone_r(h, lines.lines[i]));
        GEOSGeometry* keptLine = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(),
                                                             static_cast<unsigned>(parts.size()));
        const double distance = workingDistance(keptLength);
        GEOSGeometry* buffer =
            GEOSBufferWithStyle_r(h, keptLine, distance, 16, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0);
        double otherLength = 0.0;
        for (std::size_t x : remaining(other, otherLength))
            if (buffer != nullptr && geosShareInside(h, buffer, lines.lines[x], lengths[x]) >= kCollinearShare &&
                !geosShortAcross(h, arcs[x].points, lengths[x], keptLine, distance))
                gone[x] = true;
        GEOSGeom_destroy_r(h, buffer);
        GEOSGeom_destroy_r(h, keptLine);
    };
    ArcSnapBenchGeos::Hits hits;
    for (std::size_t a = 0; a < n; ++a) {
        if (gone[a])
            continue;
        const double distance = workingDistance(lengths[a]);
        GEOSGeometry* buffer = GEOSBufferWithStyle_r(h, lines.lines[a], distance, 16, GEOSBUF_CAP_FLAT,
                                                     GEOSBUF_JOIN_ROUND, 5.0);
        if (buffer == nullptr)
            continue;
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, buffer);
        hits.found.clear();
        GEOSSTRtree_query_r(h, tree, buffer, ArcSnapBenchGeos::collect, &hits);
        std::sort(hits.found.begin(), hits.found.end());
        const Feature fa(arcs[a].layer, arcs[a].id);
        for (std::size_t b : hits.found) {
            const Feature fb(arcs[b].layer, arcs[b].id);
            if (gone[a])
                break;
            if (gone[b] || fb == fa || GEOSPreparedIntersects_r(h, prepared, lines.lines[b]) != 1 ||
                geosShareInside(h, buffer, lines.lines[b], lengths[b]) < kCollinearShare ||
                geosShortAcross(h, arcs[b].points, lengths[b], lines.lines[a], distance))
                continue;
            double lengthA = 0.0;
            double lengthB = 0.0;
            remaining(fa, lengthA);
            remaining(fb, lengthB);
            const bool keepA = fa.first != fb.first ? fa.first < fb.first : lengthA >= lengthB;
            deleteInside(keepA ? fa : fb, keepA ? fb : fa);
        }
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, buffer);
    }
    GEOSSTRtree_destroy_r(h, tree);
    return gone;
}

GEOSContextHandle_t quietContext()
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, ArcSnapBenchGeos::quiet);
    GEOSContext_setErrorHandler_r(h, ArcSnapBenchGeos::quiet);
    return h;
}

std::size_t countTrue(const std::vector<bool>& flags)
{
    return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
}

// ---- Collinear, ours ----------------------------------------------------------------------

// The positions of the arcs our removal deletes.
std::vector<bool> oursCollinear(Topology& topology, const std::vector<TopoArc*>& made, bool timed,
                                benchmark::State* state)
{
    Vel::RefineKernel::ColliearArcRemove remover;
    remover.setBufferDistance(kCollinearBuffer);
    remover.setLineTopology(&topology);
    if (timed)
        state->ResumeTiming();
    remover.process();
    if (timed)
        state->PauseTiming();
    const std::set<const TopoArc*> left(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    std::vector<bool> gone;
    for (const TopoArc* arc : made)
        gone.push_back(left.count(arc) == 0);
    return gone;
}

TopologyPtr freshTopology(const std::vector<LineItem>& arcs, std::vector<TopoArc*>& made)
{
    TopologyPtr topology = topologyOf(arcs);
    made.assign(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    return topology;
}

void BM_Collinear(benchmark::State& state)
{
    const std::vector<LineItem>& arcs = collinearData(static_cast<int>(state.range(0)));
    if (arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::vector<bool> gone;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TopoArc*> made;
        TopologyPtr topology = freshTopology(arcs, made);
        gone = oursCollinear(*topology, made, true, &state);
        topology.reset();
        state.ResumeTiming();
    }
    // The peer's deletions, from a topology of the same arcs.
    std::vector<TopoArc*> made;
    TopologyPtr topology = freshTopology(arcs, made);
    GEOSContextHandle_t h = quietContext();
    std::vector<bool> peer;
    {
        const std::vector<LineItem> same = arcsOf(*topology);
        const GeosLines lines(h, same);
        peer = geosCollinear(h, same, lines);
    }
    GEOS_finish_r(h);
    std::size_t oursOnly = 0;
    std::size_t peerOnly = 0;
    for (std::size_t i = 0; i < gone.size() && i < peer.size(); ++i) {
        oursOnly += gone[i] && !peer[i];
        peerOnly += peer[i] && !gone[i];
    }
    state.counters["arcs"] = static_cast<double>(arcs.size());
    state.counters["deleted"] = static_cast<double>(countTrue(gone));
    state.counters["oursOnly"] = static_cast<double>(oursOnly);
    state.counters["peerOnly"] = static_cast<double>(peerOnly);
}

void BM_GeosCollinear(benchmark::State& state)
{
    const std::vector<LineItem>& data = collinearData(static_cast<int>(state.range(0)));
    if (data.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::vector<TopoArc*> made;
    TopologyPtr topology = freshTopology(data, made);
    const std::vector<LineItem> arcs = arcsOf(*topology);
    topology.reset();
    GEOSContextHandle_t h = quietContext();
    std::vector<bool> gone;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const GeosLines lines(h, arcs);
            state.ResumeTiming();
            gone = geosCollinear(h, arcs, lines);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    GEOS_finish_r(h);
    state.counters["arcs"] = static_cast<double>(arcs.size());
    state.counters["deleted"] = static_cast<double>(countTrue(gone));
}

// ---- Auxiliary roads ----------------------------------------------------------------------

const std::vector<std::string> kRanked = {"primary", "secondary", "tertiary", "residential", "service"};

struct AuxiData {
    TopologyPtr topology;
    BenchAuxiRoads::FeatureCodes codes;
};

AuxiData& auxiData()
{
    static AuxiData data = [] {
        AuxiData made;
        Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
        if (!layer.isOpen())
            return made;
        std::vector<LineItem> lines;
        std::map<std::string, int> names;
        for (int i = 0; i < layer.count(); ++i) {
            const std::string name = layer.text(i, "name");
            const std::string key = name.empty() ? "#" + std::to_string(i) : name;
            const int nameId = names.emplace(key, static_cast<int>(names.size())).first->second;
            const auto rank = std::find(kRanked.begin(), kRanked.end(), layer.text(i, "highway"));
            if (rank != kRanked.end())
                made.codes[{1, i}] = static_cast<std::uint64_t>(rank - kRanked.begin());
            for (const auto& g : layer.linesOf(i)) {
                const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
                lines.push_back({Path(line->getPoints().begin(), line->getPoints().end()), i, 1, nameId});
            }
        }
        made.topology = topologyOf(lines, 0.5);
        return made;
    }();
    return data;
}

void BM_Auxi(benchmark::State& state)
{
    AuxiData& data = auxiData();
    if (!data.topology) {
        state.SkipWithError("no data");
        return;
    }
    Vel::RefineKernel::AuxiRoadRecognize object;
    for (const auto& code : data.codes)
        object.addFeatureCode(code.first.first, code.first.second, code.second);
    for (std::uint64_t main : {0, 1, 2})
        object.addCodePair(main, BenchAuxiRoads::kService);
    object.setInterValDis(kAuxiInterval);
    std::size_t pairs = 0;
    for (auto _ : state) {
        object.setTopology(data.topology.get());
        object.setSrsTopoArcs(data.topology->getTopoArcs());
        object.recognize();
        pairs = object.getAuxiPairs().size();
        object.clear();
    }
    state.counters["candidates"] = static_cast<double>(BenchAuxiRoads::candidatePairs(*data.topology, data.codes).size());
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_GeosAuxi(benchmark::State& state)
{
    AuxiData& data = auxiData();
    if (!data.topology) {
        state.SkipWithError("no data");
        return;
    }
    BenchAuxiRoads::AuxiPeer peer(*data.topology, data.codes, kAuxiInterval);
    std::size_t kept = 0;
    for (auto _ : state)
        kept = peer.run();
    state.counters["candidates"] = static_cast<double>(peer.candidates());
    state.counters["kept"] = static_cast<double>(kept);
}

// Data of the collinear benchmarks: 0 the roads, 1 the 10k grid, 2 the 100k grid.
BENCHMARK(BM_Collinear)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosCollinear)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Auxi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosAuxi)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
