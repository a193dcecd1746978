// The arc hook beside GEOS peers doing the same jobs in the same run.
//
// Extension (passes 0x2 and 0x10, distances 5 m, onto any arc): on a
// generated jittered street grid of 100k arcs (224 x 224 crossings 50 m
// apart, each arc with a jittered middle vertex) where one arc in ten stops
// 1-4 m short of its crossing street, and on the Liechtenstein roads. The
// peer, for every dangling end (an end point no other line ends at):
// queries a GEOS STRtree of the lines with the box of the end's ray (the
// last segment prolonged by the distance), takes the nearest
// GEOSIntersection_r hit along the ray, extends the line to it, and nodes
// the extended lines with GEOSNode_r. The "dangles" counters give the
// dangling ends before and after.
//
// Node fitting (pass 0x4, distance 2 m): on the grid with every arc's ends
// jittered within 1 m of their crossing, so that each crossing is a cluster
// of up to four nodes. The peer answers the same windows from a GEOS
// STRtree of the node points: the count round every node, then, largest
// counts first, the cluster round each node still unfitted.
//
// Links across gaps (pass 0x80 node links, pass 0x1000 dangle links,
// distance 6 m, node link angle 0.2): on the grid with one street in ten
// broken in its middle by a gap of 2-6 m, so that two dead ends face each
// other across it, and on the Liechtenstein roads. The peer: a GEOS STRtree
// of the dangling ends, the nearest other end within the distance for each
// (GEOSSTRtree_nearest_generic_r), the same direction tests on the two end
// segments, and GEOSNode_r of the lines with the links.
//
// T-junction links (pass 0x100, distance 5 m) on grids of about 10k and
// 100k arcs: pairs of upright lines 3 m apart every 50 m, streets every
// 50 m between the pairs ending on them, so that the streets' ends face
// each other across each pair as T-junctions, and rungs across each pair
// half way between the streets. The pass links one pair of junctions a
// sweep: the two sizes give its growth. process fills the entity index
// first whatever the passes: the same runs with no pass give that part.
//
// Staggered crossings (0x10000, 5 m, right angles within 0.2), facing
// break nodes (0x8000, 6 m, bends sharper than 2 rad standing out 1 m) and
// small-angle spurs (0x4000, up to 15 m, within 0.3 rad), each pass alone,
// on street grids of about 10k and 100k arcs (block edges 50 m long) where
// one block in ten holds, in turn, a staggered crossing at its corner (the
// street from below meets the cross street 2 m to the right), a pair of
// L-shaped lines whose corners face each other 0.5 m apart, or a spur of
// 5 m leaving the corner crossing 0.1 rad off the street; and on the
// Liechtenstein roads. No peer does these repairs: GEOSNode_r of the same
// lines in the same run is the reference figure, and the growth from 10k
// to 100k is the target.
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// for medians of alternating rounds.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../common/GeosNodeFitting.h"
#include "../common/RoadTopology.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using BenchRoads::Path;
using BenchRoads::TopologyPtr;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::TopoArcHook;

const int kGridSide = 224;
const double kGridStep = 50.0;
const double kHookDistance = 5.0;
const double kFitDistance = 2.0;

// The crossing (i, j) moved by up to 2 m.
std::vector<Point> jitteredCrossings(std::mt19937& random)
{
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    std::vector<Point> crossings;
    for (int j = 0; j < kGridSide; ++j)
        for (int i = 0; i < kGridSide; ++i)
            crossings.emplace_back(i * kGridStep + jitter(random), j * kGridStep + jitter(random));
    return crossings;
}

// Every street between neighbouring crossings, a middle vertex moved by up
// to 1 m; with endJitter, each end moved on its own by up to endJitter.
// One street in ten (with deadEnds) stops 1-4 m short of one crossing.
std::vector<Path> streetGrid(bool deadEnds, double endJitter)
{
    std::mt19937 random(20270102);
    const std::vector<Point> crossings = jitteredCrossings(random);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> middle(-1.0, 1.0);
    auto at = [&crossings](int i, int j) { return crossings[static_cast<std::size_t>(j) * kGridSide + i]; };
    auto moved = [&](const Point& p) {
        if (endJitter <= 0)
            return p;
        // Uniform in the disc of that radius.
        const double r = endJitter * std::sqrt(unit(random));
        const double phi = 2 * 3.14159265358979323846 * unit(random);
        return Point(p.getX() + r * std::cos(phi), p.getY() + r * std::sin(phi));
    };
    std::vector<Path> streets;
    auto street = [&](Point a, Point b) {
        a = moved(a);
        b = moved(b);
        const Point mid((a.getX() + b.getX()) / 2 + middle(random), (a.getY() + b.getY()) / 2 + middle(random));
        if (deadEnds && unit(random) < 0.1) {
            // Pull one end back along its segment.
            const double back = 1.0 + 3.0 * unit(random);
            Point& end = unit(random) < 0.5 ? a : b;
            const double dx = mid.getX() - end.getX();
            const double dy = mid.getY() - end.getY();
            const double length = std::sqrt(dx * dx + dy * dy);
            end = Point(end.getX() + dx / length * back, end.getY() + dy / length * back);
        }
        streets.push_back({a, mid, b});
    };
    for (int j = 0; j < kGridSide; ++j)
        for (int i = 0; i + 1 < kGridSide; ++i) {
            street(at(i, j), at(i + 1, j));
            street(at(j, i), at(j, i + 1));
        }
    return streets;
}

const std::vector<Path>& deadEndGrid()
{
    static const std::vector<Path> lines = streetGrid(true, 0.0);
    return lines;
}

const std::vector<Path>& clusterGrid()
{
    static const std::vector<Path> lines = streetGrid(false, 1.0);
    return lines;
}

// The street grid with one street in ten broken around its middle by a
// gap of 2-6 m: two straight pieces whose ends face each other.
const std::vector<Path>& gapGrid()
{
    static const std::vector<Path> lines = [] {
        std::mt19937 random(20270161);
        const std::vector<Point> crossings = jitteredCrossings(random);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto at = [&crossings](int i, int j) { return crossings[static_cast<std::size_t>(j) * kGridSide + i]; };
        std::vector<Path> streets;
        auto street = [&](const Point& a, const Point& b) {
            if (unit(random) >= 0.1) {
                streets.push_back({a, Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2), b});
                return;
            }
            const double half = 1.0 + 2.0 * unit(random);
            const double dx = b.getX() - a.getX();
            const double dy = b.getY() - a.getY();
            const double length = std::sqrt(dx * dx + dy * dy);
            const double t1 = 0.5 - half / length;
            const double t2 = 0.5 + half / length;
            streets.push_back({a, Point(a.getX() + t1 * dx, a.getY() + t1 * dy)});
            streets.push_back({Point(a.getX() + t2 * dx, a.getY() + t2 * dy), b});
        };
        for (int j = 0; j < kGridSide; ++j)
            for (int i = 0; i + 1 < kGridSide; ++i) {
                street(at(i, j), at(i + 1, j));
                street(at(j, i), at(j, i + 1));
            }
        return streets;
    }();
    return lines;
}

// Pairs of upright lines 3 m apart every 50 m, streets between the pairs
// every 50 m, rungs across the pairs half way between: about 3 arcs a
// street.
std::vector<Path> teeGrid(int side)
{
    const double gap = 3.0;
    const double height = 50.0 * side;
    std::vector<Path> lines;
    for (int k = 0; k < side; ++k) {
        const double left = 50.0 * k;
        lines.push_back({Point(left, -25.0), Point(left, height)});
        lines.push_back({Point(left + gap, -25.0), Point(left + gap, height)});
        for (int r = 0; r < side; ++r) {
            lines.push_back({Point(left, 50.0 * r - 25.0), Point(left + gap, 50.0 * r - 25.0)});
            if (k + 1 < side)
                lines.push_back({Point(left + gap, 50.0 * r), Point(left + 50.0, 50.0 * r)});
        }
    }
    return lines;
}

const std::vector<Path>& teeGridSmall()
{
    static const std::vector<Path> lines = teeGrid(38);
    return lines;
}

const std::vector<Path>& teeGridLarge()
{
    static const std::vector<Path> lines = teeGrid(120);
    return lines;
}

// The repair grid of side blocks a side; see the head of the file.
std::vector<Path> repairGrid(int side)
{
    const double step = kGridStep;
    std::vector<Path> lines;
    for (int j = 0; j <= side; ++j) {
        for (int i = 0; i <= side; ++i) {
            const double x = step * i;
            const double y = step * j;
            const int block = j * (side + 1) + i;
            const bool special = block % 10 == 0 && i > 0 && j > 0 && i < side && j < side;
            const int kind = (block / 10) % 3;
            if (i < side)
                lines.push_back({Point(x, y), Point(x + step, y)});
            if (j < side) {
                // The street up to a staggered crossing turns right to meet
                // the cross street 2 m along it.
                const bool staggeredAbove = j + 1 < side && (block + side + 1) % 10 == 0 && i > 0 && i < side &&
                    ((block + side + 1) / 10) % 3 == 0;
                if (staggeredAbove)
                    lines.push_back({Point(x, y), Point(x, y + step - 10), Point(x + 2, y + step - 8),
                                     Point(x + 2, y + step)});
                else
                    lines.push_back({Point(x, y), Point(x, y + step)});
            }
            if (!special)
                continue;
            if (kind == 1) {
                const double cx = x + step / 2;
                const double cy = y + step / 2;
                lines.push_back({Point(cx - 5, cy), Point(cx, cy), Point(cx, cy + 5)});
                lines.push_back({Point(cx + 5.5, cy), Point(cx + 0.5, cy), Point(cx + 0.5, cy - 5)});
            } else if (kind == 2) {
                lines.push_back({Point(x, y), Point(x + 5 * std::cos(0.1), y + 5 * std::sin(0.1))});
            }
        }
    }
    return lines;
}

const std::vector<Path>& repairGridSmall()
{
    static const std::vector<Path> lines = repairGrid(70);
    return lines;
}

const std::vector<Path>& repairGridLarge()
{
    static const std::vector<Path> lines = repairGrid(222);
    return lines;
}

const std::vector<Path>& roads()
{
    static const std::vector<Path> lines = BenchRoads::tiledRoads(1);
    return lines;
}

std::size_t danglingNodes(Topology& topology)
{
    std::size_t count = 0;
    for (const TopoNode* node : topology.getTopoNodes())
        count += node != nullptr && node->getArcSpokeSize() == 1;
    return count;
}

const double kLinkDistance = 6.0;
const double kLinkAngle = 0.2;
const double kTeeLinkDistance = 5.0;
const double kRepairDistance = 5.0;
const double kRepairAngle = 0.2;
const double kBreakStandOut = 1.0;
const double kBreakAngle = 2.0;
const double kSpurLength = 15.0;
const double kSpurAngle = 0.3;

void runHook(benchmark::State& state, const std::vector<Path>& lines, std::uint64_t mode)
{
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = BenchRoads::buildTopology(lines);
        before = danglingNodes(*topology);
        TopoArcHook hook;
        hook.setTopology(topology.get());
        hook.addLineLayerID(0);
        hook.setDistanceEpsilon(kHookDistance);
        hook.setLargeDistanceEpsilon(kHookDistance);
        hook.setFittingNodeEpsilon(kFitDistance);
        hook.setNodeLinkDistance((mode & TopoArcHook::kTNodeLinks) != 0 ? kTeeLinkDistance : kLinkDistance);
        hook.setNodeLinkAngleEpsilon(kLinkAngle);
        hook.setTCrossDistanceEpsilon(kRepairDistance);
        hook.setTCrossAngleEpsilon(kRepairAngle);
        hook.setSimplifyEpsilon(kBreakStandOut);
        hook.setBreakAngleEpsilon(kBreakAngle);
        hook.setDangleArcLength(kSpurLength);
        hook.setDangleArcSmallAngle(kSpurAngle);
        hook.setModeStyle(mode);
        state.ResumeTiming();
        if (!hook.process())
            state.SkipWithError(hook.getErrorMessage().c_str());
        state.PauseTiming();
        after = danglingNodes(*topology);
        state.counters["arcs"] = static_cast<double>(topology->getTopoArcsSize());
        std::size_t fourWay = 0;
        for (const TopoNode* node : topology->getTopoNodes())
            fourWay += node != nullptr && node->getArcSpokeSize() == 4;
        state.counters["four_way_nodes"] = static_cast<double>(fourWay);
        state.counters["nodes"] = static_cast<double>(topology->getTopoNodesSize());
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["dangles_before"] = static_cast<double>(before);
    state.counters["dangles_after"] = static_cast<double>(after);
}

// ---- The GEOS peers -----------------------------------------------------------------------

void quiet(const char*, ...) {}

GEOSGeometry* geosLine(GEOSContextHandle_t h, const Path& path)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(path.size()), 2);
    for (unsigned i = 0; i < path.size(); ++i)
        GEOSCoordSeq_setXY_r(h, sequence, i, path[i].getX(), path[i].getY());
    return GEOSGeom_createLineString_r(h, sequence);
}

// A GEOS context that keeps its notices and errors to itself.
GEOSContextHandle_t quietGeos()
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quiet);
    GEOSContext_setErrorHandler_r(h, quiet);
    return h;
}

typedef std::map<std::pair<double, double>, int> EndCounts;

// How many lines end at each end point: a dangling end is one no other
// line ends at.
EndCounts endCounts(const std::vector<Path>& lines)
{
    EndCounts counts;
    for (const Path& path : lines) {
        ++counts[{path.front().getX(), path.front().getY()}];
        ++counts[{path.back().getX(), path.back().getY()}];
    }
    return counts;
}

// GEOSNode_r of the lines (taken over) as one multi-line: how many lines it
// gives, -1 on failure.
int nodedLines(GEOSContextHandle_t h, std::vector<GEOSGeometry*>& parts)
{
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    parts.clear();
    GEOSGeometry* result = GEOSNode_r(h, collection);
    const int noded = result == nullptr ? -1 : GEOSGetNumGeometries_r(h, result);
    GEOSGeom_destroy_r(h, result);
    GEOSGeom_destroy_r(h, collection);
    return noded;
}

// The lines of a fresh build: what the hook starts from.
std::vector<Path> builtLines(const std::vector<Path>& lines)
{
    TopologyPtr topology = BenchRoads::buildTopology(lines);
    std::vector<Path> out;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        Path path;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            path.push_back(arc->getPoint(i));
        out.push_back(path);
    }
    return out;
}

struct RayQuery {
    GEOSContextHandle_t h;
    const GEOSGeometry* ray;
    const GEOSGeometry* own;
    double x, y;
    double best;
    double hitX, hitY;
};

void runGeosExtension(benchmark::State& state, const std::vector<Path>& source)
{
    if (source.empty()) {
        state.SkipWithError("no data");
        return;
    }
    const std::vector<Path> built = builtLines(source);
    GEOSContextHandle_t h = quietGeos();
    std::size_t dangles = 0;
    std::size_t extended = 0;
    int noded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Path> lines = built;
        std::vector<GEOSGeometry*> geometries;
        for (const Path& path : lines)
            geometries.push_back(geosLine(h, path));
        state.ResumeTiming();

        EndCounts ends = endCounts(lines);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* g : geometries)
            GEOSSTRtree_insert_r(h, tree, g, g);
        dangles = 0;
        extended = 0;
        std::vector<std::pair<std::size_t, Point> > extensions;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Path& path = lines[k];
            for (const bool atEnd : {false, true}) {
                if (path.size() < 2)
                    continue;
                const Point& end = atEnd ? path.back() : path.front();
                const Point& before = atEnd ? path[path.size() - 2] : path[1];
                if (ends[{end.getX(), end.getY()}] != 1)
                    continue;
                ++dangles;
                const double dx = end.getX() - before.getX();
                const double dy = end.getY() - before.getY();
                const double length = std::sqrt(dx * dx + dy * dy);
                if (length <= 0)
                    continue;
                const double fx = end.getX() + dx / length * kHookDistance;
                const double fy = end.getY() + dy / length * kHookDistance;
                GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, 2, 2);
                GEOSCoordSeq_setXY_r(h, sequence, 0, end.getX(), end.getY());
                GEOSCoordSeq_setXY_r(h, sequence, 1, fx, fy);
                GEOSGeometry* ray = GEOSGeom_createLineString_r(h, sequence);
                RayQuery query{h, ray, geometries[k], end.getX(), end.getY(), -1, 0, 0};
                GEOSSTRtree_query_r(
                    h, tree, ray,
                    [](void* item, void* data) {
                        RayQuery* q = static_cast<RayQuery*>(data);
                        const GEOSGeometry* line = static_cast<const GEOSGeometry*>(item);
                        if (line == q->own)
                            return;
                        GEOSGeometry* hit = GEOSIntersection_r(q->h, q->ray, line);
                        if (hit == nullptr)
                            return;
                        const int parts = GEOSGetNumGeometries_r(q->h, hit);
                        for (int i = 0; i < parts; ++i) {
                            const GEOSGeometry* part = GEOSGetGeometryN_r(q->h, hit, i);
                            if (GEOSGeomTypeId_r(q->h, part) != GEOS_POINT)
                                continue;
                            double px = 0;
                            double py = 0;
                            GEOSGeomGetX_r(q->h, part, &px);
                            GEOSGeomGetY_r(q->h, part, &py);
                            const double d = (px - q->x) * (px - q->x) + (py - q->y) * (py - q->y);
                            if (d > 0 && (q->best < 0 || d < q->best)) {
                                q->best = d;
                                q->hitX = px;
                                q->hitY = py;
                            }
                        }
                        GEOSGeom_destroy_r(q->h, hit);
                    },
                    &query);
                GEOSGeom_destroy_r(h, ray);
                if (query.best >= 0) {
                    extensions.emplace_back(k * 2 + (atEnd ? 1 : 0), Point(query.hitX, query.hitY));
                    ++extended;
                }
            }
        }
        GEOSSTRtree_destroy_r(h, tree);
        for (const auto& extension : extensions) {
            Path& path = lines[extension.first / 2];
            if (extension.first % 2 == 1)
                path.push_back(extension.second);
            else
                path.insert(path.begin(), extension.second);
        }
        for (GEOSGeometry*& g : geometries) {
            GEOSGeom_destroy_r(h, g);
            g = nullptr;
        }
        std::vector<GEOSGeometry*> parts;
        for (const Path& path : lines)
            parts.push_back(geosLine(h, path));
        noded = nodedLines(h, parts);
    }
    GEOS_finish_r(h);
    state.counters["dangles_before"] = static_cast<double>(dangles);
    state.counters["extended"] = static_cast<double>(extended);
    state.counters["noded_lines"] = noded;
}

void runGeosFitting(benchmark::State& state, const std::vector<Path>& source)
{
    if (source.empty()) {
        state.SkipWithError("no data");
        return;
    }
    // The node points of a fresh build, in node order.
    // The node points of a fresh build, in node order.
    std::vector<BenchNodeFitting::NodePoint> nodes;
    {
        TopologyPtr topology = BenchRoads::buildTopology(source);
        for (const TopoNode* node : topology->getTopoNodes())
            nodes.push_back({node->getPoint().getX(), node->getPoint().getY()});
    }
    BenchNodeFitting::runGeosFitting(state, nodes, kFitDistance);
}

// The dangling ends of the lines: their point and the vertex next to it.
struct LinkEnd {
    Point point;
    Point inner;
};

struct LinkQuery {
    const std::vector<LinkEnd>* ends;
};

int linkEndDistance(const void* a, const void* b, double* distance, void* data)
{
    const std::vector<LinkEnd>& ends = *static_cast<LinkQuery*>(data)->ends;
    const std::size_t i = *static_cast<const std::size_t*>(a);
    const std::size_t j = *static_cast<const std::size_t*>(b);
    // An end is never its own nearest.
    *distance = i == j ? 1e300 : Point::Distance(ends[i].point, ends[j].point, true);
    return 1;
}

double angleOf(double ax, double ay, double bx, double by)
{
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    if (la == 0 || lb == 0)
        return 0;
    return std::acos(std::max(-1.0, std::min(1.0, (ax * bx + ay * by) / (la * lb))));
}

void runGeosLinks(benchmark::State& state, const std::vector<Path>& source)
{
    if (source.empty()) {
        state.SkipWithError("no data");
        return;
    }
    const std::vector<Path> built = builtLines(source);
    GEOSContextHandle_t h = quietGeos();
    const double pi = 3.14159265358979323846;
    std::size_t linked = 0;
    int noded = 0;
    for (auto _ : state) {
        EndCounts counts = endCounts(built);
        std::vector<LinkEnd> ends;
        for (const Path& path : built) {
            if (path.size() < 2 || path.front() == path.back())
                continue;
            if (counts[{path.front().getX(), path.front().getY()}] == 1)
                ends.push_back(LinkEnd{path.front(), path[1]});
            if (counts[{path.back().getX(), path.back().getY()}] == 1)
                ends.push_back(LinkEnd{path.back(), path[path.size() - 2]});
        }
        std::vector<std::size_t> ids(ends.size());
        std::vector<GEOSGeometry*> points;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            ids[i] = i;
            points.push_back(GEOSGeom_createPointFromXY_r(h, ends[i].point.getX(), ends[i].point.getY()));
            GEOSSTRtree_insert_r(h, tree, points.back(), &ids[i]);
        }
        LinkQuery query{&ends};
        std::vector<std::pair<std::size_t, std::size_t> > links;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const void* found = GEOSSTRtree_nearest_generic_r(h, tree, &ids[i], points[i], linkEndDistance, &query);
            if (found == nullptr)
                continue;
            const std::size_t j = *static_cast<const std::size_t*>(found);
            const LinkEnd& p = ends[i];
            const LinkEnd& q = ends[j];
            const double wx = q.point.getX() - p.point.getX();
            const double wy = q.point.getY() - p.point.getY();
            if (j == i || std::sqrt(wx * wx + wy * wy) > kLinkDistance)
                continue;
            const double alpha =
                angleOf(p.inner.getX() - p.point.getX(), p.inner.getY() - p.point.getY(), wx, wy);
            const double beta =
                angleOf(q.inner.getX() - q.point.getX(), q.inner.getY() - q.point.getY(), -wx, -wy);
            if (std::fabs(pi - alpha) > kLinkAngle || std::fabs(pi - beta) > kLinkAngle)
                continue;
            if (i < j)
                links.emplace_back(i, j);
            else
                links.emplace_back(j, i);
        }
        std::sort(links.begin(), links.end());
        links.erase(std::unique(links.begin(), links.end()), links.end());
        linked = links.size();
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* p : points)
            GEOSGeom_destroy_r(h, p);

        std::vector<GEOSGeometry*> parts;
        for (const Path& path : built)
            parts.push_back(geosLine(h, path));
        for (const auto& link : links)
            parts.push_back(geosLine(h, {ends[link.first].point, ends[link.second].point}));
        noded = nodedLines(h, parts);
    }
    GEOS_finish_r(h);
    state.counters["links"] = static_cast<double>(linked);
    state.counters["noded_lines"] = noded;
}

const std::uint64_t kExtensionPasses = TopoArcHook::kExtendToReferences | TopoArcHook::kExtendDangles;

// GEOSNode_r of the lines: the reference figure of the repair passes.
void runGeosNode(benchmark::State& state, const std::vector<Path>& lines)
{
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = quietGeos();
    int noded = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> parts;
        parts.reserve(lines.size());
        for (const Path& path : lines)
            parts.push_back(geosLine(h, path));
        noded = nodedLines(h, parts);
    }
    state.counters["noded_lines"] = noded;
    GEOS_finish_r(h);
}

void BM_HookExtend_Grid(benchmark::State& state) { runHook(state, deadEndGrid(), kExtensionPasses); }
void BM_GeosExtend_Grid(benchmark::State& state) { runGeosExtension(state, deadEndGrid()); }
void BM_HookExtend_Roads(benchmark::State& state) { runHook(state, roads(), kExtensionPasses); }
void BM_GeosExtend_Roads(benchmark::State& state) { runGeosExtension(state, roads()); }
void BM_HookFit_Grid(benchmark::State& state) { runHook(state, clusterGrid(), TopoArcHook::kFitNodes); }
void BM_GeosFit_Grid(benchmark::State& state) { runGeosFitting(state, clusterGrid()); }

void BM_HookNodeLinks_Grid(benchmark::State& state) { runHook(state, gapGrid(), TopoArcHook::kNodeLinks); }
void BM_HookDangleLinks_Grid(benchmark::State& state) { runHook(state, gapGrid(), TopoArcHook::kTwoNodeLinks); }
void BM_GeosLinks_Grid(benchmark::State& state) { runGeosLinks(state, gapGrid()); }
void BM_HookNodeLinks_Roads(benchmark::State& state) { runHook(state, roads(), TopoArcHook::kNodeLinks); }
void BM_HookDangleLinks_Roads(benchmark::State& state) { runHook(state, roads(), TopoArcHook::kTwoNodeLinks); }
void BM_GeosLinks_Roads(benchmark::State& state) { runGeosLinks(state, roads()); }
void BM_HookTeeLinks_Grid10k(benchmark::State& state) { runHook(state, teeGridSmall(), TopoArcHook::kTNodeLinks); }
void BM_HookTeeLinks_Grid100k(benchmark::State& state) { runHook(state, teeGridLarge(), TopoArcHook::kTNodeLinks); }
// process with no pass: the entity index it fills on every run, the part of
// the figures above that is not the pass.
void BM_HookNoPass_TeeGrid10k(benchmark::State& state) { runHook(state, teeGridSmall(), 0); }
void BM_HookNoPass_TeeGrid100k(benchmark::State& state) { runHook(state, teeGridLarge(), 0); }

void BM_HookTCross_Grid10k(benchmark::State& state) { runHook(state, repairGridSmall(), TopoArcHook::kShortTNodeLinks); }
void BM_HookTCross_Grid100k(benchmark::State& state) { runHook(state, repairGridLarge(), TopoArcHook::kShortTNodeLinks); }
void BM_HookBreakLinks_Grid10k(benchmark::State& state)
{
    runHook(state, repairGridSmall(), TopoArcHook::kTwoBreakNodeLinks);
}
void BM_HookBreakLinks_Grid100k(benchmark::State& state)
{
    runHook(state, repairGridLarge(), TopoArcHook::kTwoBreakNodeLinks);
}
void BM_HookSpurs_Grid10k(benchmark::State& state) { runHook(state, repairGridSmall(), TopoArcHook::kSmallAngleDangles); }
void BM_HookSpurs_Grid100k(benchmark::State& state) { runHook(state, repairGridLarge(), TopoArcHook::kSmallAngleDangles); }
void BM_HookNoPass_RepairGrid10k(benchmark::State& state) { runHook(state, repairGridSmall(), 0); }
void BM_HookNoPass_RepairGrid100k(benchmark::State& state) { runHook(state, repairGridLarge(), 0); }
void BM_GeosNode_RepairGrid10k(benchmark::State& state) { runGeosNode(state, repairGridSmall()); }
void BM_GeosNode_RepairGrid100k(benchmark::State& state) { runGeosNode(state, repairGridLarge()); }
void BM_HookTCross_Roads(benchmark::State& state) { runHook(state, roads(), TopoArcHook::kShortTNodeLinks); }
void BM_HookBreakLinks_Roads(benchmark::State& state) { runHook(state, roads(), TopoArcHook::kTwoBreakNodeLinks); }
void BM_HookSpurs_Roads(benchmark::State& state) { runHook(state, roads(), TopoArcHook::kSmallAngleDangles); }
void BM_HookNoPass_Roads(benchmark::State& state) { runHook(state, roads(), 0); }
void BM_GeosNode_Roads(benchmark::State& state) { runGeosNode(state, roads()); }

BENCHMARK(BM_HookExtend_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosExtend_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookExtend_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosExtend_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookFit_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosFit_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNodeLinks_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookDangleLinks_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosLinks_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNodeLinks_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookDangleLinks_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosLinks_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookTeeLinks_Grid10k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookTeeLinks_Grid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNoPass_TeeGrid10k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNoPass_TeeGrid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookTCross_Grid10k)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookTCross_Grid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookBreakLinks_Grid10k)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookBreakLinks_Grid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookSpurs_Grid10k)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookSpurs_Grid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNoPass_RepairGrid10k)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNoPass_RepairGrid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNode_RepairGrid10k)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNode_RepairGrid100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookTCross_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookBreakLinks_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookSpurs_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookNoPass_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNode_Roads)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
