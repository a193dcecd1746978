// The polygon set operator and the aggregate beside raw Clipper and raw GEOS:
//  - union of 10k and 50k overlapping polygons (with and without the
//    index lists of the sources);
//  - miter and round offsets of 10k polygons, all together;
//  - aggregation (grow, unite, shrink) of 10k polygons.
// Every contender starts from the same coordinates and reads the result's
// coordinates back out; counters outside the timed loop (area, vertices)
// show that all did the same work.

#include <Algorithm/polygonset/Aggregate.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

using namespace Vel::Geometries;
using Vel::Algorithm::Aggregate;
using Vel::Algorithm::PolygonSetOperator;

namespace {

using Ring = std::vector<double>;  // x0, y0, x1, y1, ..., closed

const double Pi = 3.141592653589793238;
// Clipper works on integers, so 1.5 becomes 1,500,000,000. The largest extent, about 2236, becomes
// 2.2e12, which fits both a 64-bit integer and the exact range of a double. Areas have to be
// divided by the square of this.
const double Scale = 1e9;            // the operator's default precision
// In unscaled units. The operator and GEOS get it as it is, and the Clipper code multiplies it by
// Scale.
const double OffsetDelta = 1.0;
// Used to grow and then, negated, to shrink. Two facing edges 1.5 apart meet when both sides grow
// by 1.0, and after the shrink the gap stays closed while the outer edges are back in place. Gaps
// of more than 2.0 stay open.
const double AggregateDelta = 1.0;
// The density of the operator's round joins (30 segments a quadrant).
double arcToleranceFor(double scaledDelta)
{
    // Clipper derives its steps for a full circle as Pi / acos(1 - tolerance / delta). Put in
    // here, this gives Pi / (Pi / 120) = 120 steps. For a delta of 1e9 the tolerance is about
    // 342,700 integer units.
    return std::fabs(scaledDelta) * (1.0 - std::cos(Pi / 120.0));
}

// Octagons of radius 3 to 6 with jittered corners, spread so that about
// half of the area is covered whatever the count.
std::vector<Ring> makeRings(int count)
{
    // The fixed seed gives the same rings on each run with the same standard library. The count is
    // part of it, so the 10,000 rings are not the first 10,000 of the larger set.
    std::mt19937 random(4242u + static_cast<unsigned>(count));
    // The side grows with the root of the count, so each ring has 100 square units on average:
    // 1000 x 1000 for 10,000 rings and about 2236 x 2236 for 50,000.
    const double extent = 1000.0 * std::sqrt(count / 10000.0);
    std::uniform_real_distribution<double> place(0.0, extent);
    std::uniform_real_distribution<double> radius(3.0, 6.0);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<Ring> rings(static_cast<std::size_t>(count));
    for (Ring& ring : rings) {
        const double cx = place(random);
        const double cy = place(random);
        for (int k = 0; k < 8; ++k) {
            // The corners are 45 degrees apart and move by at most 0.3 of that. Two neighbours
            // thus keep at least 0.4 of a step, 18 degrees, between them, so the angles keep
            // rising and the ring runs counterclockwise without crossing itself.
            const double a = (k + jitter(random)) * 2.0 * Pi / 8.0;
            const double r = radius(random);
            ring.push_back(cx + r * std::cos(a));
            ring.push_back(cy + r * std::sin(a));
        }
        // Repeats the first corner, so a ring has 9 points in 18 doubles. GEOS refuses a linear
        // ring that is not closed.
        ring.push_back(ring[0]);
        ring.push_back(ring[1]);
    }
    return rings;
}

const std::vector<Ring>& rings(int count)
{
    // Both sets are made on the first call, whichever is asked for, and kept until the program
    // ends. The benchmarks call this before their loops, so the work is not timed.
    static const std::vector<Ring> small = makeRings(10000);
    static const std::vector<Ring> large = makeRings(50000);
    // Any count other than 10000 gets the 50,000 rings, so a new size needs its own set here.
    return count == 10000 ? small : large;
}

// ---- the system's geometries ---------------------------------------------------

std::vector<Polygon*> makePolygons(const std::vector<Ring>& input)
{
    // The caller owns the polygons and gives them back through freeAll.
    std::vector<Polygon*> out;
    for (const Ring& xy : input) {
        LinearRing* ring = GeometryFactory::createLinearRing();
        ring->getPoints().reserve(xy.size() / 2);
        for (std::size_t i = 0; i < xy.size(); i += 2)
            ring->appendPoint(xy[i], xy[i + 1]);
        out.push_back(GeometryFactory::createPolygon(ring, true));
    }
    return out;
}

void freeAll(std::vector<Polygon*>& polygons)
{
    // The pointers stay in the vector after this and must not be used again.
    for (Polygon* p : polygons)
        GeometryFactory::destoryGeometry(p);
}

double areaOf(const Geometry* g)
{
    if (!g)
        return 0.0;
    if (g->getGeometryType() == GeometryType_Polygon)
        return static_cast<const Polygon*>(g)->getAera();
    double total = 0.0;
    // Members are added up through the same function. A null geometry or any other type counts as
    // 0.
    if (g->getGeometryType() == GeometryType_MultiPolygon) {
        const MultiPolygon* m = static_cast<const MultiPolygon*>(g);
        for (std::uint64_t i = 0; i < m->getCount(); ++i)
            total += areaOf(m->getGeometry(i));
    }
    return total;
}

// ---- raw Clipper ----------------------------------------------------------------

ClipperLib::Paths toPaths(const std::vector<Ring>& input)
{
    ClipperLib::Paths paths(input.size());
    for (std::size_t p = 0; p < input.size(); ++p) {
        const Ring& xy = input[p];
        paths[p].reserve(xy.size() / 2);
        // The cast cuts off what is left behind the ninth decimal. The closing point is passed on
        // too: it gets the same integers as the first, and Clipper drops the duplicate from a
        // closed path.
        for (std::size_t i = 0; i < xy.size(); i += 2)
            paths[p].emplace_back(static_cast<ClipperLib::cInt>(xy[i] * Scale),
                static_cast<ClipperLib::cInt>(xy[i + 1] * Scale));
    }
    return paths;
}

// Reads every result coordinate back into doubles; returns the vertex count.
std::size_t readTree(const ClipperLib::PolyNode& node, std::vector<double>& buffer)
{
    std::size_t total = 0;
    // The root of a PolyTree has no contour of its own, so reading starts at its children. Holes
    // are children of their outer ring, and islands are children of the hole, so the recursion
    // reaches each contour.
    for (const ClipperLib::PolyNode* child : node.Childs) {
        // One buffer serves all contours and keeps its capacity, so it holds only the contour read
        // last. The callers need the count, not the coordinates.
        buffer.clear();
        for (const ClipperLib::IntPoint& p : child->Contour) {
            buffer.push_back(static_cast<double>(p.X) / Scale);
            buffer.push_back(static_cast<double>(p.Y) / Scale);
        }
        total += child->Contour.size() + readTree(*child, buffer);
    }
    return total;
}

double treeArea(const ClipperLib::PolyNode& node)
{
    double total = 0.0;
    // Clipper gives outer rings a positive area and holes a negative one, so a plain sum takes the
    // holes off. A 10 x 10 square with a 2 x 2 hole gives 100 - 4 = 96.
    for (const ClipperLib::PolyNode* child : node.Childs)
        total += ClipperLib::Area(child->Contour) / (Scale * Scale) + treeArea(*child);
    return total;
}

void clipperUnion(const ClipperLib::Paths& paths, ClipperLib::PolyTree& tree)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    // With the non-zero rule a spot inside two rings of the same direction has winding number 2
    // and stays filled. The even-odd rule would turn each doubly covered spot into a hole.
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Arc tolerance of 32 steps a circle, GEOS's default of 8 segments a quadrant.
double geosArcToleranceFor(double scaledDelta)
{
    // The same formula as arcToleranceFor with 32 steps instead of 120. For a delta of 1e9 it
    // allows about 4.8 million integer units, some 14 times as much.
    return std::fabs(scaledDelta) * (1.0 - std::cos(Pi / 32.0));
}

// Takes the delta unscaled and scales it here, once for the arc tolerance and once for the offset,
// so callers must not multiply it by Scale. The arc tolerance has an effect on round joins only.
// The miter limit of 2.0 is the one geosBuffer uses.
void clipperOffset(const ClipperLib::Paths& paths, ClipperLib::JoinType join, double delta, ClipperLib::PolyTree& tree,
                   bool geosArcDensity = false)
{
    ClipperLib::ClipperOffset offset(2.0, geosArcDensity ? geosArcToleranceFor(delta * Scale)
                                                         : arcToleranceFor(delta * Scale));
    offset.AddPaths(paths, join, ClipperLib::etClosedPolygon);
    offset.Execute(tree, delta * Scale);
}

// ---- raw GEOS --------------------------------------------------------------------

GEOSGeometry* geosPolygons(GEOSContextHandle_t h, const std::vector<Ring>& input)
{
    std::vector<GEOSGeometry*> members;
    members.reserve(input.size());
    for (const Ring& xy : input) {
        // The two zeros say that there is no Z and no M, so the buffer is read as plain x, y
        // pairs.
        GEOSCoordSequence* sequence
            = GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned int>(xy.size() / 2), 0, 0);
        members.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequence), nullptr, 0));
    }
    // Ownership goes upwards: the ring takes the sequence, the polygon the ring and the collection
    // the polygons, so one destroy frees everything. The members overlap; the multipolygon is just
    // a container here, and building it checks no validity.
    return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(), static_cast<unsigned int>(members.size()));
}

std::size_t readGeos(GEOSContextHandle_t h, const GEOSGeometry* g, std::vector<double>& buffer)
{
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_POLYGON) {
        // A ring is neither a polygon nor a collection, so this call falls through to the
        // coordinate code at the end. The total includes the closing point of each ring, which
        // readTree does not see in Clipper's contours.
        std::size_t total = readGeos(h, GEOSGetExteriorRing_r(h, g), buffer);
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); ++i)
            total += readGeos(h, GEOSGetInteriorRingN_r(h, g, i), buffer);
        return total;
    }
    if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        std::size_t total = 0;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i)
            total += readGeos(h, GEOSGetGeometryN_r(h, g, i), buffer);
        return total;
    }
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, g);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    // Two doubles for each point. Like in readTree, each ring overwrites the one before it.
    buffer.resize(2 * static_cast<std::size_t>(size));
    // An empty geometry has no points, and data() of an empty vector may be null.
    if (size > 0)
        GEOSCoordSeq_copyToBuffer_r(h, sequence, buffer.data(), 0, 0);
    return size;
}

double geosArea(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double area = 0.0;
    GEOSArea_r(h, g, &area);
    return area;
}

GEOSGeometry* geosBuffer(GEOSContextHandle_t h, const GEOSGeometry* g, double delta, int join)
{
    // 30 segments a quadrant are 120 a circle, the density arcToleranceFor gives Clipper. The cap
    // style has no effect on polygons, which have no line ends. A negative delta shrinks.
    return GEOSBufferWithStyle_r(h, g, delta, 30, GEOSBUF_CAP_ROUND, join, 2.0);
}

// ---- union ------------------------------------------------------------------------

void BM_Union_Operator(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Polygon*> polygons = makePolygons(rings(count));
    double area = 0.0;
    for (auto _ : state) {
        // A new operator for each iteration, since the sources of the last one must not be added
        // again. Filling it is part of the time, while the polygons were made before the loop.
        PolygonSetOperator op;
        for (const Polygon* p : polygons)
            op.addPolygon(p, PolygonSetOperator::Subject, 0);
        Geometry* united = op.execute(PolygonSetOperator::Union);
        // The area only serves the counter, so the clock stops for it. It runs again before the
        // result is freed, which makes freeing part of the time, as the tree's destructor is in
        // BM_Union_RawClipper.
        state.PauseTiming();
        area = areaOf(united);
        state.ResumeTiming();
        GeometryFactory::destoryGeometry(united);
    }
    state.counters["area"] = area;
    freeAll(polygons);
}

void BM_Union_OperatorIndexLists(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Polygon*> polygons = makePolygons(rings(count));
    double area = 0.0;
    for (auto _ : state) {
        PolygonSetOperator op;
        // Each source gets its own position as its index, where BM_Union_Operator gives 0 to all.
        // The difference between the two times is the cost of the lists.
        for (std::size_t i = 0; i < polygons.size(); ++i)
            op.addPolygon(polygons[i], PolygonSetOperator::Subject, static_cast<int>(i));
        PolygonSetOperator::GeometryVector parts;
        PolygonSetOperator::IndexLists lists;
        op.execute(PolygonSetOperator::Union, parts, lists);
        state.PauseTiming();
        // Reset in each iteration, or the counter would add up the area of all of them.
        area = 0.0;
        for (const Geometry* g : parts)
            area += areaOf(g);
        state.ResumeTiming();
        for (Geometry* g : parts)
            GeometryFactory::destoryGeometry(g);
    }
    state.counters["area"] = area;
    freeAll(polygons);
}

void BM_Union_RawClipper(benchmark::State& state)
{
    const std::vector<Ring>& input = rings(static_cast<int>(state.range(0)));
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        ClipperLib::PolyTree tree;
        // The conversion to integers runs inside the loop, so it counts towards Clipper's time.
        clipperUnion(toPaths(input), tree);
        benchmark::DoNotOptimize(readTree(tree, buffer));
        state.PauseTiming();
        area = treeArea(tree);
        state.ResumeTiming();
    }
    state.counters["area"] = area;
}

void BM_Union_RawGeos(benchmark::State& state)
{
    const std::vector<Ring>& input = rings(static_cast<int>(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        // Building the GEOS geometry from the coordinates is timed as well, like toPaths for
        // Clipper.
        GEOSGeometry* polygons = geosPolygons(h, input);
        GEOSGeometry* united = GEOSUnaryUnion_r(h, polygons);
        benchmark::DoNotOptimize(readGeos(h, united, buffer));
        state.PauseTiming();
        area = geosArea(h, united);
        state.ResumeTiming();
        GEOSGeom_destroy_r(h, united);
        GEOSGeom_destroy_r(h, polygons);
    }
    state.counters["area"] = area;
    GEOS_finish_r(h);
}

// ---- offsets ------------------------------------------------------------------------

// range(0): join type; range(1): 1 to offset all together (one union of
// the outlines), 0 to offset every polygon on its own.
void BM_Offset_Operator(benchmark::State& state)
{
    // The value is one of the operator's own join constants, set in OFFSET_ARGS, and is handed on
    // unchanged. The raw benchmarks have to translate it.
    const int join = static_cast<int>(state.range(0));
    const bool together = state.range(1) != 0;
    std::vector<Polygon*> polygons = makePolygons(rings(10000));
    double area = 0.0;
    for (auto _ : state) {
        PolygonSetOperator op;
        for (const Polygon* p : polygons)
            op.addPolygon(p, PolygonSetOperator::Subject, 0);
        PolygonSetOperator::GeometryVector grown = op.offsetGeometry(OffsetDelta, join, PolygonSetOperator::ClosedPolygon, together);
        state.PauseTiming();
        area = 0.0;
        for (const Geometry* g : grown)
            area += areaOf(g);
        state.ResumeTiming();
        for (Geometry* g : grown)
            GeometryFactory::destoryGeometry(g);
    }
    state.counters["area"] = area;
    freeAll(polygons);
}

void BM_Offset_RawClipper(benchmark::State& state)
{
    // Anything but Round becomes a miter join.
    const ClipperLib::JoinType join = state.range(0) == PolygonSetOperator::Round ? ClipperLib::jtRound : ClipperLib::jtMiter;
    const bool together = state.range(1) != 0;
    const std::vector<Ring>& input = rings(10000);
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        if (together) {
            ClipperLib::PolyTree tree;
            clipperOffset(toPaths(input), join, OffsetDelta, tree);
            benchmark::DoNotOptimize(readTree(tree, buffer));
            state.PauseTiming();
            area = treeArea(tree);
            state.ResumeTiming();
            continue;
        }
        // Each ring is offset by itself and nothing unites the results, so an area under two grown
        // rings counts twice. The counter is therefore larger than in the mode above. The sum is
        // taken with the clock running, as each tree is gone at the end of its turn.
        area = 0.0;
        for (const ClipperLib::Path& path : toPaths(input)) {
            ClipperLib::PolyTree tree;
            clipperOffset(ClipperLib::Paths(1, path), join, OffsetDelta, tree);
            benchmark::DoNotOptimize(readTree(tree, buffer));
            area += treeArea(tree);
        }
    }
    state.counters["area"] = area;
}

// Round joins only, all together, with GEOS's arc density instead of ours
// (120 steps a circle): how much of the gap to GEOS is the vertex count of
// the round joins rather than Clipper.
void BM_Offset_RawClipper_GeosArcDensity(benchmark::State& state)
{
    const std::vector<Ring>& input = rings(10000);
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        ClipperLib::PolyTree tree;
        // The outer turns of an octagon add up to one full circle, so its eight round joins take
        // about 32 steps here and about 120 with the operator's density.
        clipperOffset(toPaths(input), ClipperLib::jtRound, OffsetDelta, tree, true);
        benchmark::DoNotOptimize(readTree(tree, buffer));
        state.PauseTiming();
        area = treeArea(tree);
        state.ResumeTiming();
    }
    state.counters["area"] = area;
}

void BM_Offset_RawGeos(benchmark::State& state)
{
    const int join = state.range(0) == PolygonSetOperator::Round ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE;
    const bool together = state.range(1) != 0;
    const std::vector<Ring>& input = rings(10000);
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        GEOSGeometry* polygons = geosPolygons(h, input);
        if (together) {
            // One buffer of the whole multipolygon also unites the grown parts, so no separate
            // union follows.
            GEOSGeometry* grown = geosBuffer(h, polygons, OffsetDelta, join);
            benchmark::DoNotOptimize(readGeos(h, grown, buffer));
            state.PauseTiming();
            area = geosArea(h, grown);
            state.ResumeTiming();
            GEOSGeom_destroy_r(h, grown);
        } else {
            area = 0.0;
            for (int i = 0; i < GEOSGetNumGeometries_r(h, polygons); ++i) {
                // The member belongs to the multipolygon and is not freed, but the buffer is a new
                // geometry and is freed in each turn.
                GEOSGeometry* grown = geosBuffer(h, GEOSGetGeometryN_r(h, polygons, i), OffsetDelta, join);
                benchmark::DoNotOptimize(readGeos(h, grown, buffer));
                area += geosArea(h, grown);
                GEOSGeom_destroy_r(h, grown);
            }
        }
        GEOSGeom_destroy_r(h, polygons);
    }
    state.counters["area"] = area;
    GEOS_finish_r(h);
}

// ---- aggregation ----------------------------------------------------------------------

// Grow all together, unite, shrink all together (srs union on), or each
// source grown alone (srs union off, the default).
void BM_Aggregate_Operator(benchmark::State& state)
{
    const bool srsUnion = state.range(0) != 0;
    const bool keep = state.range(1) != 0;
    std::vector<Polygon*> polygons = makePolygons(rings(10000));
    double area = 0.0;
    for (auto _ : state) {
        // A new object for each iteration, so no sources or results of the last one are left in
        // it.
        Aggregate aggregate;
        aggregate.setDeltaDistance(AggregateDelta);
        aggregate.setSrsUnion(srsUnion);
        aggregate.setKeepAttribute(keep);
        for (std::size_t i = 0; i < polygons.size(); ++i)
            aggregate.addGeometry(polygons[i], false, static_cast<int>(i));
        aggregate.expandShrink();
        state.PauseTiming();
        // The results are read through the object and not freed here, unlike those of the set
        // operator.
        area = 0.0;
        for (const Geometry* g : aggregate.getResult())
            area += areaOf(g);
        state.ResumeTiming();
    }
    state.counters["area"] = area;
    freeAll(polygons);
}

void BM_Aggregate_RawClipper(benchmark::State& state)
{
    const bool srsUnion = state.range(0) != 0;
    const std::vector<Ring>& input = rings(10000);
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        ClipperLib::Paths grown;
        if (srsUnion) {
            // The second value, the arc tolerance, does not matter for miter joins. The first is
            // the same miter limit as in clipperOffset.
            ClipperLib::ClipperOffset offset(2.0, 0.25);
            offset.AddPaths(toPaths(input), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            offset.Execute(grown, AggregateDelta * Scale);
        } else {
            for (const ClipperLib::Path& path : toPaths(input)) {
                ClipperLib::ClipperOffset offset(2.0, 0.25);
                offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
                ClipperLib::Paths one;
                offset.Execute(one, AggregateDelta * Scale);
                // Collects the outlines of all the rings. They may still overlap, as each was
                // grown without knowing the others, and the union below resolves that.
                grown.insert(grown.end(), one.begin(), one.end());
            }
        }
        ClipperLib::PolyTree united;
        clipperUnion(grown, united);
        ClipperLib::PolyTree shrunk;
        if (srsUnion) {
            ClipperLib::Paths outlines;
            // Flattens the tree into one list of outer rings and holes. The holes keep their
            // opposite direction, by which the offset can tell them from outer rings.
            ClipperLib::PolyTreeToPaths(united, outlines);
            ClipperLib::ClipperOffset offset(2.0, 0.25);
            offset.AddPaths(outlines, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            // The negative delta moves outer rings inwards and the edges of holes outwards.
            offset.Execute(shrunk, -AggregateDelta * Scale);
            benchmark::DoNotOptimize(readTree(shrunk, buffer));
            state.PauseTiming();
            area = treeArea(shrunk);
            state.ResumeTiming();
        } else {
            // Each united outer with its holes shrinks alone.
            area = 0.0;
            for (const ClipperLib::PolyNode* outer : united.Childs) {
                ClipperLib::ClipperOffset offset(2.0, 0.25);
                offset.AddPath(outer->Contour, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
                // A hole must go into the same offset as its outer ring to be treated as a hole.
                // With a delta of -1, a 10-wide outer ring becomes 8 wide and a 4-wide hole in it
                // 6 wide.
                for (const ClipperLib::PolyNode* hole : outer->Childs)
                    offset.AddPath(hole->Contour, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
                ClipperLib::PolyTree one;
                offset.Execute(one, -AggregateDelta * Scale);
                benchmark::DoNotOptimize(readTree(one, buffer));
                area += treeArea(one);
            }
        }
    }
    state.counters["area"] = area;
}

void BM_Aggregate_RawGeos(benchmark::State& state)
{
    const std::vector<Ring>& input = rings(10000);
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<double> buffer;
    double area = 0.0;
    for (auto _ : state) {
        GEOSGeometry* polygons = geosPolygons(h, input);
        // Grows the multipolygon as a whole, so this matches the variant with the srs union on.
        // There is no counterpart here for growing each source alone.
        GEOSGeometry* grown = geosBuffer(h, polygons, AggregateDelta, GEOSBUF_JOIN_MITRE);
        GEOSGeometry* united = GEOSUnaryUnion_r(h, grown);
        GEOSGeometry* shrunk = geosBuffer(h, united, -AggregateDelta, GEOSBUF_JOIN_MITRE);
        benchmark::DoNotOptimize(readGeos(h, shrunk, buffer));
        state.PauseTiming();
        area = geosArea(h, shrunk);
        state.ResumeTiming();
        // Each step returned a new geometry and left its input alone, so all four have to be
        // freed.
        for (GEOSGeometry* g : { shrunk, united, grown, polygons })
            GEOSGeom_destroy_r(h, g);
    }
    state.counters["area"] = area;
    GEOS_finish_r(h);
}

}  // namespace

// The two counts are the ones rings() has sets for. The same pair for the four union benchmarks
// keeps their rows comparable.
BENCHMARK(BM_Union_Operator)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union_OperatorIndexLists)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union_RawClipper)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union_RawGeos)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
// The pairs are { join, together }, read as range(0) and range(1). The macro begins with a bare
// Args call, so it has to follow an arrow. Shared by three benchmarks, it gives them the same four
// cases in the same order.
#define OFFSET_ARGS                                                                                               \
    Args({ PolygonSetOperator::Miter, 1 })                                                                       \
        ->Args({ PolygonSetOperator::Round, 1 })                                                                 \
        ->Args({ PolygonSetOperator::Miter, 0 })                                                                 \
        ->Args({ PolygonSetOperator::Round, 0 })                                                                 \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Offset_Operator)->OFFSET_ARGS;
BENCHMARK(BM_Offset_RawClipper)->OFFSET_ARGS;
// Takes no arguments, since its join, mode and count are fixed in the function.
BENCHMARK(BM_Offset_RawClipper_GeosArcDensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Offset_RawGeos)->OFFSET_ARGS;
// The pairs are { srs union, keep attribute }, in all four combinations. The raw Clipper run below
// takes the first value only, as it has no attributes to keep.
BENCHMARK(BM_Aggregate_Operator)->Args({ 1, 0 })->Args({ 1, 1 })->Args({ 0, 0 })->Args({ 0, 1 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregate_RawClipper)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregate_RawGeos)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
