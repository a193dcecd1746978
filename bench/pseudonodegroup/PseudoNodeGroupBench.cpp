// PsudoNodeArcGroup over the named Liechtenstein roads tiled side x side
// (each copy's names its own), built with pseudo nodes joined within a
// feature only, beside GEOSLineMerge of each named road's arcs: the same
// joining of one name's arcs at their shared ends. The peer gets its GEOS
// collections ready made; only the merge is timed. Both run once a round,
// alternating; the figures are the medians of the rounds.

#include <RefineKernel/LineShape/PsudoNodeArcGroup.h>

#include "../common/RoundTiming.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::LineString;

// Compares the grouping of road arcs by PsudoNodeArcGroup with GEOSLineMerge on the same cleaned
// arcs. tiledNamedRoads reads the roads, copies them into a grid and builds one topology. The
// benchmark hands that topology to the grouping and also turns its named arcs into one GEOS
// collection per name, before any timing starts. Rounds then alternate between the two sides, each
// adding one time per round for the medians. This empty function is the message handler that keeps
// GEOS silent.
void quiet(const char*, ...) {}

// Lets unique_ptr free a topology through destroyTopology, the counterpart of createTopology,
// instead of delete.
struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};

// Builds side x side shifted copies of the roads in one topology. Returns null when the layer
// cannot be opened, which the caller must check.
std::unique_ptr<Topology, TopologyRelease> tiledNamedRoads(int side)
{
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!reader.isOpen())
        return nullptr;
    std::map<std::string, int> names;
    std::vector<int> nameOf;
    Vel::Geometries::Envelope extent;
    for (int i = 0; i < reader.count(); ++i) {
        const std::string name = reader.text(i, "name");
        // Numbers the names from 0 in order of first appearance. emplace leaves an existing entry
        // alone, so a repeated name gets its first number back: "A", "", "B", "A" give 0, -1, 1,
        // 0.
        nameOf.push_back(name.empty() ? -1 : names.emplace(name, static_cast<int>(names.size())).first->second);
    }
    std::vector<Vel::KernelTest::OwnedGeometry> lines;
    std::vector<int> records;
    for (int i = 0; i < reader.count(); ++i)
        for (const auto& g : reader.linesOf(i)) {
            const auto* line = static_cast<const LineString*>(g.get());
            extent.expandToInclude(line->getEnvelope());
            lines.emplace_back(line->clone());
            // A record may hold several lines, so this remembers which record line k came from.
            records.push_back(i);
        }
    std::unique_ptr<Topology, TopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    topology->setLinkArcStyle(7);
    const int nameCount = static_cast<int>(names.size());
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int tile = j * side + i;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // Each tile shifts a fresh clone; moving the stored line would pile the offsets of
                // successive tiles onto it.
                LineString* moved = static_cast<const LineString*>(lines[k].get())->clone();
                for (auto& p : moved->getPoints()) {
                    // The factor 1.1 leaves a tenth of the extent between neighbouring copies, so
                    // that their roads do not meet. With a width of 1000, copy 2 starts 2200 to
                    // the right and copy 1 ends at 2100.
                    p.setX(p.getX() + i * extent.getWidth() * 1.1);
                    p.setY(p.getY() + j * extent.getHeight() * 1.1);
                }
                TopoArc* arc = TopoArc::createArc(moved, true);
                const int name = nameOf[static_cast<std::size_t>(records[k])];
                arc->setLayerID(1);
                // Lines of one record share an ID within a copy, and no two copies share one. With
                // 100 records, record 5 of tile 2 gets 205.
                arc->setID(tile * reader.count() + records[k]);
                // Names are kept apart by copy in the same way: with 40 names, name 3 is 43 in
                // tile 1 and 83 in tile 2. Unnamed arcs must stay at -1, for shifting them would
                // give 79 in tile 2, which is the last name of tile 1.
                arc->setNameID(name < 0 ? -1 : tile * nameCount + name);
                topology->addTopoArc(arc, true, -1, -1);
            }
        }
    // Runs once, after the arcs of all the copies are in and the tolerance and link style are set.
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
    return topology;
}

// Not const, because main passes it to runBenchmarks together with the command line.
int g_rounds = 5;

void BM_PseudoNodeGroupsBesideGeosLineMerge(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    auto topology = tiledNamedRoads(side);
    if (!topology) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quiet);
    GEOSContext_setErrorHandler_r(h, quiet);
    // Each named road's arcs as one GEOS collection (unnamed arcs left out).
    std::map<int, std::vector<GEOSGeometry*>> byName;
    // Reads the arcs after the cleanup, so GEOS merges the same pieces the grouping sees. Entries
    // of the arc list can be null and are skipped.
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getNameID() < 0)
            continue;
        const LineString* line = arc->getLineString();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line->getPointsCount()), 2);
        for (unsigned i = 0; i < line->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, i, line->getPoint(i).getX(), line->getPoint(i).getY());
        // The line takes over the coordinate sequence, so the sequence is not destroyed here.
        byName[arc->getNameID()].push_back(GEOSGeom_createLineString_r(h, seq));
    }
    std::vector<GEOSGeometry*> collections;
    // The collection takes ownership of the lines but not of the pointer array, which stays with
    // the vector. That is why only the collections are destroyed at the end.
    for (auto& entry : byName)
        collections.push_back(GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, entry.second.data(),
                                                          static_cast<unsigned>(entry.second.size())));

    std::vector<double> ours, peer;
    std::size_t groups = 0, merged = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                // A new object each round keeps results of one round out of the next; the topology
                // itself is shared by all rounds.
                Vel::RefineKernel::PsudoNodeArcGroup grouping;
                grouping.setTopology(topology.get());
                grouping.process();
                groups = grouping.getArcGroupCount();
                ours.push_back(BenchRoundTiming::millisecondsSince(start));
            },
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                std::size_t lines = 0;
                for (GEOSGeometry* c : collections) {
                    GEOSGeometry* m = GEOSLineMerge_r(h, c);
                    // A merge that yields a single line counts as 1, so the sum is the number of
                    // lines left over all names.
                    lines += static_cast<std::size_t>(GEOSGetNumGeometries_r(h, m));
                    GEOSGeom_destroy_r(h, m);
                }
                // Overwritten each round, like groups, so the counters show the last round and not
                // a total.
                merged = lines;
                peer.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    for (GEOSGeometry* c : collections)
        GEOSGeom_destroy_r(h, c);
    GEOS_finish_r(h);
    const double a = BenchRoundTiming::median(ours);
    const double b = BenchRoundTiming::median(peer);
    state.counters["arcs"] = static_cast<double>(topology->getTopoArcsSize());
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["geosLines"] = static_cast<double>(merged);
    state.counters["ours_ms"] = a;
    state.counters["geos_ms"] = b;
    // Above 1 the grouping is slower: 30 ms against 20 ms gives 1.5. The test avoids dividing by a
    // zero median.
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

} // namespace

// The argument is the side of the grid, so the runs hold 1, 9 and 100 copies. One iteration is
// enough, as the rounds inside it do the repeating.
BENCHMARK(BM_PseudoNodeGroupsBesideGeosLineMerge)->Arg(1)->Arg(3)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
