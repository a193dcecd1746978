// Double-line selection benchmark.
//
// BM_RecognizeSelect: recognize, then select, on a fresh topology of the
// Liechtenstein roads tiled 3x3 and 10x10 (copies side by side, 100 m
// apart; built outside the timing), with the road data test's settings and
// the prolongation and repair on. The target is select taking no longer
// than recognize in the same run: the counter selectVsRecognize.
//
// BM_HasLinesCross: hasLinesCross over 10^4, 10^5 and 10^6 segments (the
// noded road arcs, copied side by side until the count is reached: no two
// cross), beside GEOS doing the same test: an STRtree of the segments, each
// queried with its own envelope, GEOSIntersection of every hit pair checked
// for a point inside either segment. Rounds alternate which side runs
// first. --rounds=N sets the rounds (default 3).

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>
#include <RefineKernel/DoubleLine/LineSegmentCross.h>

#include "../common/DoubleLineRoads.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::RefineKernel::DoubleLineRecognize;

int g_rounds = 3;

typedef BenchRoundTiming::Clock Clock;
using BenchRoundTiming::median;

double elapsedMs(Clock::time_point start)
{
    return BenchRoundTiming::millisecondsSince(start);
}

using BenchDoubleLineRoads::loadRoads;
using BenchDoubleLineRoads::Roads;
using BenchDoubleLineRoads::tiledTopology;
using BenchDoubleLineRoads::TopologyPtr;

// Has to run before recognize. The same object then goes on to select, so the settings for both
// steps are given here together.
void selectSettings(DoubleLineRecognize& r)
{
    r.setSimplifyEpsilon(2);
    r.setDistanceEpsilon(20);
    r.setAngleEpsilon(0.1);
    r.setConnectEpsilon(10);
    r.setConnectDistance(25);
    r.setParalineMaxDisEpsilon(20);
    r.setDangleConnectEpsilon(20);
    r.setExtendAngle(0.2);
    r.setExtendLengthRatio(3);
    r.setExtentToDelLine(true);
    r.setRepairExtendArc(true);
}

// Times two steps that depend on each other: select continues on the same object and topology that
// recognize has just worked on. Neither step can be repeated alone, so every round starts again
// from a new topology.
void BM_RecognizeSelect(benchmark::State& state)
{
    Roads roads;
    if (!loadRoads(roads)) {
        state.SkipWithError("the Liechtenstein data is not here");
        return;
    }
    const int tiles[2] = {3, 10};
    std::vector<double> recognizeMs[2];
    std::vector<double> selectMs[2];
    std::size_t arcsAfter[2] = {0, 0};
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round)
            for (int k = 0; k < 2; ++k) {
                // Even rounds take 3x3 first and odd rounds 10x10 first, so slow drift of the
                // machine does not always fall on the same size.
                const int s = round % 2 == 0 ? k : 1 - k;
                // Declared before r, so r is destroyed first and never outlives the topology it
                // points to.
                TopologyPtr topology = tiledTopology(roads, tiles[s]);
                DoubleLineRecognize r;
                selectSettings(r);
                r.setTopology(topology.get());
                Clock::time_point start = Clock::now();
                r.recognize();
                recognizeMs[s].push_back(elapsedMs(start));
                // The clock is started anew, which keeps recognize and the storing of its time out
                // of the figure for select.
                start = Clock::now();
                r.select();
                selectMs[s].push_back(elapsedMs(start));
                // Overwritten in each round; the counter shows the arcs left by the last one.
                arcsAfter[s] = topology->getTopoArcsSize();
            }
    }
    const char* names[2] = {"3x3", "10x10"};
    for (int s = 0; s < 2; ++s) {
        const std::string n = names[s];
        state.counters["recognizeMs" + n] = median(recognizeMs[s]);
        state.counters["selectMs" + n] = median(selectMs[s]);
        // A ratio of two medians, not the median of the ratios per round. Up to 1 the target is
        // met.
        state.counters["selectVsRecognize" + n] = median(selectMs[s]) / median(recognizeMs[s]);
        state.counters["arcsAfter" + n] = static_cast<double>(arcsAfter[s]);
    }
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_RecognizeSelect)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- hasLinesCross ------------------------------------------------------------------------------

void geosQuiet(const char*, ...) {}

// Lines of the noded road arcs, copied side by side until they hold the
// segment count; the last line is cut to it.
std::vector<std::vector<Point> > segmentLines(const std::vector<std::vector<Point> >& arcs, double width,
                                              std::size_t count)
{
    std::vector<std::vector<Point> > out;
    // Counts segments, not points or lines.
    std::size_t have = 0;
    // Ends only once the count is reached, so arcs must contain segments: with none, have would
    // never grow.
    for (int copy = 0; have < count; ++copy) {
        // Copy 0 stays in place and each further one moves by the width plus 100. With a width of
        // 20000, copy 2 is shifted by 40200.
        const double dx = copy * (width + 100);
        for (const std::vector<Point>& arc : arcs) {
            if (have >= count)
                break;
            std::vector<Point> line;
            for (const Point& p : arc) {
                line.emplace_back(p.getX() + dx, p.getY());
                // Stops inside an arc once the count is full. With count 10000, have 9998 and an
                // arc of six points, it breaks at the third point: 9998 + 3 - 1 = 10000.
                if (line.size() >= 2 && have + line.size() - 1 >= count)
                    break;
            }
            have += line.size() - 1;
            out.push_back(std::move(line));
        }
    }
    return out;
}

double runOursCross(const std::vector<std::vector<Point> >& points, bool& crosses)
{
    // The library's lines are built before the clock starts and destroyed after it has been read,
    // so the time covers the cross test alone.
    Vel::Geometries::GeoVectorT<LineString*> lines;
    for (const std::vector<Point>& line : points) {
        Vel::Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : line)
            vertices.push_back(p);
        lines.push_back(Vel::Geometries::GeometryFactory::createLineString(vertices));
    }
    const Clock::time_point start = Clock::now();
    crosses = Vel::RefineKernel::hasLinesCross(lines, 0.0, 0.0);
    const double ms = elapsedMs(start);
    for (LineString* line : lines)
        Vel::Geometries::GeometryFactory::destoryGeometry(line);
    return ms;
}

// Holds one GEOS line per segment and, at the same index, its two end points. The index is what
// the tree stores, so both vectors must stay in step. The context handle is borrowed and must
// outlive the object.
struct GeosSegments {
    GEOSContextHandle_t h;
    std::vector<GEOSGeometry*> segments;
    std::vector<std::pair<Point, Point> > ends;
    GeosSegments(GEOSContextHandle_t handle, const std::vector<std::vector<Point> >& lines) : h(handle)
    {
        for (const std::vector<Point>& line : lines)
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                // Ownership of the sequence passes to the line string, so the destructor has only
                // the geometries to free.
                GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
                GEOSCoordSeq_setXY_r(h, seq, 0, line[i].getX(), line[i].getY());
                GEOSCoordSeq_setXY_r(h, seq, 1, line[i + 1].getX(), line[i + 1].getY());
                segments.push_back(GEOSGeom_createLineString_r(h, seq));
                ends.emplace_back(line[i], line[i + 1]);
            }
    }
    ~GeosSegments()
    {
        for (GEOSGeometry* g : segments)
            GEOSGeom_destroy_r(h, g);
    }
    // A copy would hold the same raw pointers and destroy them a second time.
    GeosSegments(const GeosSegments&) = delete;
    GeosSegments& operator=(const GeosSegments&) = delete;
};

// Answers whether any two segments meet other than end to end. The time includes building and
// destroying the tree, but not making the GEOS segments. Where nothing crosses, each pair with
// touching envelopes is intersected twice, once from either side.
double runPeerCross(const GeosSegments& s, bool& crosses)
{
    GEOSContextHandle_t h = s.h;
    const Clock::time_point start = Clock::now();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // The items are indices cast to pointers, not addresses. Index 0 becomes a null pointer, which
    // does no harm because the callback merely casts it back to a number.
    for (std::size_t i = 0; i < s.segments.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, s.segments[i], reinterpret_cast<void*>(i));
    // GEOS takes a plain function pointer, so the lambda cannot capture anything; its state
    // travels through this struct as the void pointer.
    struct Query {
        const GeosSegments* s;
        std::size_t self;
        bool crosses;
    };
    Query query{&s, 0, false};
    // Stops at the first crossing, so the running time is that of the full test only on data
    // without one.
    for (std::size_t i = 0; i < s.segments.size() && !query.crosses; ++i) {
        query.self = i;
        GEOSGeometry* box = GEOSEnvelope_r(h, s.segments[i]);
        GEOSSTRtree_query_r(h, tree, box,
                            [](void* item, void* data) {
                                Query* q = static_cast<Query*>(data);
                                const std::size_t j = reinterpret_cast<std::size_t>(item);
                                // Every segment finds itself in the tree and must be passed over.
                                // A running query is not stopped from here, so after a crossing
                                // the remaining hits return at once.
                                if (j == q->self || q->crosses)
                                    return;
                                GEOSContextHandle_t hh = q->s->h;
                                GEOSGeometry* meet =
                                    GEOSIntersection_r(hh, q->s->segments[q->self], q->s->segments[j]);
                                // A null result, from a failed intersection, counts as no
                                // crossing. So does an overlap along a shared stretch, which gives
                                // a line and not a point.
                                if (meet != nullptr && GEOSisEmpty_r(hh, meet) == 0 &&
                                    GEOSGeomTypeId_r(hh, meet) == GEOS_POINT) {
                                    double x = 0;
                                    double y = 0;
                                    GEOSGeomGetX_r(hh, meet, &x);
                                    GEOSGeomGetY_r(hh, meet, &y);
                                    const Point p(x, y);
                                    const auto& a = q->s->ends[q->self];
                                    const auto& b = q->s->ends[j];
                                    const bool endOfA = p == a.first || p == a.second;
                                    const bool endOfB = p == b.first || p == b.second;
                                    // Only a point that ends both segments is allowed. (0,0)-(2,0)
                                    // and (1,0)-(1,1) meet at (1,0), an end of the second alone,
                                    // and so cross; two segments that share the end (0,0) do not.
                                    if (!endOfA || !endOfB)
                                        q->crosses = true;
                                }
                                if (meet != nullptr)
                                    GEOSGeom_destroy_r(hh, meet);
                            },
                            &query);
        GEOSGeom_destroy_r(h, box);
    }
    GEOSSTRtree_destroy_r(h, tree);
    crosses = query.crosses;
    return elapsedMs(start);
}

void BM_HasLinesCross(benchmark::State& state)
{
    Roads roads;
    if (!loadRoads(roads)) {
        state.SkipWithError("the Liechtenstein data is not here");
        return;
    }
    // Filled in a block of its own: the points are copied out, and the topology is freed before
    // the large inputs are built.
    std::vector<std::vector<Point> > arcs;
    {
        TopologyPtr topology = tiledTopology(roads, 1);
        for (const TopoArc* arc : topology->getTopoArcs())
            arcs.emplace_back(arc->getLineString()->getPoints().begin(), arc->getLineString()->getPoints().end());
    }
    const std::size_t sizes[3] = {10000, 100000, 1000000};
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosQuiet);
    GEOSContext_setErrorHandler_r(h, geosQuiet);
    std::vector<std::vector<std::vector<Point> > > lines;
    // Held by pointer because GeosSegments can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::unique_ptr<GeosSegments> > peer;
    for (std::size_t n : sizes) {
        // Both sides get the same lines, so their answers can be compared below.
        lines.push_back(segmentLines(arcs, roads.width, n));
        peer.emplace_back(new GeosSegments(h, lines.back()));
    }
    std::vector<double> oursMs[3];
    std::vector<double> peerMs[3];
    bool ourCross[3] = {false, false, false};
    bool peerCross[3] = {false, false, false};
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round)
            for (int k = 0; k < 3; ++k) {
                // Even rounds go through the sizes upwards, odd rounds downwards; the middle size
                // keeps its place.
                const int s = round % 2 == 0 ? k : 2 - k;
                if (round % 2 == 0) {
                    oursMs[s].push_back(runOursCross(lines[s], ourCross[s]));
                    peerMs[s].push_back(runPeerCross(*peer[s], peerCross[s]));
                } else {
                    peerMs[s].push_back(runPeerCross(*peer[s], peerCross[s]));
                    oursMs[s].push_back(runOursCross(lines[s], ourCross[s]));
                }
            }
    }
    const char* names[3] = {"1e4", "1e5", "1e6"};
    for (int s = 0; s < 3; ++s) {
        const std::string n = names[s];
        state.counters["ms" + n] = median(oursMs[s]);
        state.counters["peerMs" + n] = median(peerMs[s]);
        state.counters["vsPeer" + n] = median(oursMs[s]) / median(peerMs[s]);
        // Compares the answers of the last round; 1 means that both sides agree. With a 0 here the
        // two times do not describe the same result.
        state.counters["sameAnswer" + n] = ourCross[s] == peerCross[s] ? 1 : 0;
        state.counters["crosses" + n] = ourCross[s] ? 1 : 0;
        // Counted from the segments actually made, so it confirms that the cut in segmentLines hit
        // the size in the name.
        state.counters["segments" + n] = static_cast<double>(peer[s]->segments.size());
    }
    state.counters["rounds"] = g_rounds;
    // The segments are destroyed through h, so they must go before the context is finished.
    peer.clear();
    GEOS_finish_r(h);
}
BENCHMARK(BM_HasLinesCross)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
