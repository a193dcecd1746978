// Wall linking beside the topology build of the same groups, in the same run.
//
// Input: the Liechtenstein land-use polygons (attachments), buildings and
// footway and path lines (walls), tiled 2 x 2; each land-use polygon with
// the buildings and walls whose envelopes lie within 20 m of it is one
// group, every geometry of a group with all the others as its neighbours.
// Ours: WallLinkBuilding::process per group, mode 0x1 (the direct pass,
// type 0xF, link length 15 m) or 0x5 (the topology pass), fuzzy tolerance
// 0.5 m; registration and reset are outside the timing. The peer: the
// topology of each group alone (Topology::addGeometry of every geometry and
// dealNodeArcTopology with every step but the simple nodes), the part of
// the topology pass that any planar approach has to pay. "vsPeer" is the
// ratio of the medians; "routes" the largest number of routes a shortest
// path search met.
//
// Rounds alternate ours and the peer ("--rounds=N", default 3).

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include "../common/RoundTiming.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Mathematics/Matrix3T.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Geometries::Geometry;
using Vel::KernelTest::OwnedGeometry;
using Vel::RefineKernel::WallLinkBuilding;

// The input is read once, cut into groups that borrow their geometries from one owner, and then
// handed unchanged to two timed runs. One run registers a group with a linker, times only the
// linking and resets the linker before the next group; the other builds a fresh topology per group
// and times all of it. Both number the geometries of a group the same way and use the same fuzzy
// tolerance, so their times refer to equal work lists. The benchmark body collects one total per
// round from each run and reports medians, with counts taken from the last round.
const int kWall = 1;
const int kBuilding = 2;
const int kAttachment = 3;
const double kGroupDistance = 20.0;
const double kFuzzy = 0.5;
const int kTiles = 2;

// Not const because main hands it to the benchmark runner; the benchmark body reads it only when
// it runs.
int g_rounds = 3;

// Borrows everything it points to, so copying a group is cheap and frees nothing. The same
// building or wall may appear in several groups.
struct Group {
    Geometry* attachment = nullptr;
    std::vector<Geometry*> houses;
    std::vector<Geometry*> walls;
    Vel::CartoKernel::GeometryRTree* index = nullptr;
};

// Owns the geometries and also the tree of each group. It must not be copied, since two copies
// would destroy the same trees.
struct Input {
    std::vector<OwnedGeometry> owned;
    std::vector<Group> groups;
    std::size_t geometries = 0;
    // The body runs before the members are destroyed, so each tree goes while the geometries
    // inserted into it still exist.
    ~Input()
    {
        for (Group& group : groups)
            Vel::CartoKernel::GeometryRTree::destroy(group.index);
    }
};

// Widens box a by the group distance on each side and tests for overlap, touching included: with a
// ending at x = 100, a box starting at 120 passes and one starting at 121 does not. The axes are
// tested separately, so boxes apart diagonally pass up to about 28 m.
bool nearBox(const Vel::Geometries::Envelope& a, const Vel::Geometries::Envelope& b)
{
    return a.getMinX() - kGroupDistance <= b.getMaxX() && b.getMinX() <= a.getMaxX() + kGroupDistance
        && a.getMinY() - kGroupDistance <= b.getMaxY() && b.getMinY() <= a.getMaxY() + kGroupDistance;
}

// The layer's geometries copied into the tiles, shifted by the land use's
// extent plus 100 m per tile.
void tile(std::vector<OwnedGeometry>& layer, const Vel::Geometries::Envelope& box, std::vector<OwnedGeometry>& out)
{
    // All three layers must be given the same box, or buildings and walls would shift against
    // their land use. With a width of 1000 the second column moves by 1100, which leaves 100 m
    // between the land use of adjacent tiles, well above the group distance.
    for (int tx = 0; tx < kTiles; ++tx)
        for (int ty = 0; ty < kTiles; ++ty)
            for (const OwnedGeometry& g : layer) {
                // The transformation works in place, so each tile needs its own clone; the source
                // layer stays unshifted for the next tile.
                Geometry* copy = g->clone();
                Vel::Algorithm::GeometryAlgorithm::transformGeometry(
                    Vel::Mathematics::Matrix3T<double>::Translation(tx * (box.getWidth() + 100),
                                                                    ty * (box.getHeight() + 100)),
                    copy);
                out.emplace_back(copy);
            }
}

const Input& input()
{
    static Input data;
    static bool read = false;
    if (read)
        return data;
    // Set before the loading, so a failed attempt is not repeated: later calls get the same empty
    // input, which the benchmark reports as missing data.
    read = true;
    const std::string folder = Vel::KernelTest::sharedDataFolder("liechtenstein");
    Vel::KernelTest::ShapeLayerReader landReader(folder, "landuse");
    Vel::KernelTest::ShapeLayerReader buildingReader(folder, "buildings");
    Vel::KernelTest::ShapeLayerReader roadReader(folder, "roads");
    if (!landReader.isOpen() || !buildingReader.isOpen() || !roadReader.isOpen())
        return data;
    std::vector<OwnedGeometry> land, houses, walls;
    for (int i = 0; i < landReader.count(); ++i) {
        // Empty results and types other than a plain polygon are dropped here, and likewise for
        // the buildings below.
        OwnedGeometry g = landReader.polygon(i);
        if (g && g->getGeometryType() == Vel::Geometries::GeometryType_Polygon)
            land.push_back(std::move(g));
    }
    for (int i = 0; i < buildingReader.count(); ++i) {
        OwnedGeometry g = buildingReader.polygon(i);
        if (g && g->getGeometryType() == Vel::Geometries::GeometryType_Polygon)
            houses.push_back(std::move(g));
    }
    for (int i = 0; i < roadReader.count(); ++i) {
        const std::string kind = roadReader.text(i, "highway");
        if (kind != "footway" && kind != "path")
            continue;
        for (OwnedGeometry& g : roadReader.linesOf(i))
            walls.push_back(std::move(g));
    }
    // The extent below starts from the first polygon, so an empty layer has to leave here.
    if (land.empty())
        return data;
    Vel::Geometries::Envelope box = land.front()->getEnvelope();
    for (const OwnedGeometry& g : land)
        box.expandToInclude(g->getEnvelope());
    std::vector<OwnedGeometry> tiledLand, tiledHouses, tiledWalls;
    tile(land, box, tiledLand);
    tile(houses, box, tiledHouses);
    tile(walls, box, tiledWalls);
    // Envelopes are taken once up front because every land-use polygon is tested against every
    // building and wall.
    std::vector<Vel::Geometries::Envelope> houseBoxes, wallBoxes;
    for (const OwnedGeometry& g : tiledHouses)
        houseBoxes.push_back(g->getEnvelope());
    for (const OwnedGeometry& g : tiledWalls)
        wallBoxes.push_back(g->getEnvelope());
    for (const OwnedGeometry& g : tiledLand) {
        Group group;
        group.attachment = g.get();
        const Vel::Geometries::Envelope around = g->getEnvelope();
        for (std::size_t i = 0; i < tiledHouses.size(); ++i)
            if (nearBox(around, houseBoxes[i]))
                group.houses.push_back(tiledHouses[i].get());
        for (std::size_t i = 0; i < tiledWalls.size(); ++i)
            if (nearBox(around, wallBoxes[i]))
                group.walls.push_back(tiledWalls[i].get());
        // Leaving before the tree is created means a skipped group has nothing to release.
        if (group.walls.empty() || group.houses.empty())
            continue;
        group.index = Vel::CartoKernel::GeometryRTree::create();
        // Numbers restart at 0 in each layer of each group, so only number and layer ID together
        // identify a geometry. registerGroup must use the same pairs.
        group.index->insert(group.attachment, 0, kAttachment);
        for (std::size_t i = 0; i < group.walls.size(); ++i)
            group.index->insert(group.walls[i], static_cast<int>(i), kWall);
        for (std::size_t i = 0; i < group.houses.size(); ++i)
            group.index->insert(group.houses[i], static_cast<int>(i), kBuilding);
        // Counts memberships, not distinct geometries: a building near three land-use polygons
        // adds three.
        data.geometries += 1 + group.walls.size() + group.houses.size();
        data.groups.push_back(group);
    }
    // The groups already hold raw pointers. Moving the owners leaves the geometries at their
    // addresses, whereas without this step they would be freed on return.
    for (std::vector<OwnedGeometry>* layer : {&tiledLand, &tiledHouses, &tiledWalls})
        for (OwnedGeometry& g : *layer)
            data.owned.push_back(std::move(g));
    return data;
}

void registerGroup(WallLinkBuilding& linker, const Group& group)
{
    linker.addWallLayerID(kWall);
    linker.addBuildingLayerID(kBuilding);
    linker.addAttachmentLayerID(kAttachment);
    std::vector<Geometry*> all;
    linker.addGeometry(group.attachment, 0, kAttachment);
    all.push_back(group.attachment);
    for (std::size_t i = 0; i < group.walls.size(); ++i) {
        linker.addGeometry(group.walls[i], static_cast<int>(i), kWall);
        all.push_back(group.walls[i]);
    }
    for (std::size_t i = 0; i < group.houses.size(); ++i) {
        linker.addGeometry(group.houses[i], static_cast<int>(i), kBuilding);
        all.push_back(group.houses[i]);
    }
    // Each geometry gets all the others as neighbours, so the work grows with the square of the
    // group: 1 attachment, 2 walls and 3 buildings give 6 lists of 5.
    for (Geometry* g : all) {
        Vel::RefineKernel::LinkInputModel::GeometryList near;
        for (Geometry* other : all)
            if (other != g)
                near.push_back(other);
        linker.addGeometrySpatialInfo(g, near);
    }
    linker.setGeometryRTree(group.index);
}

// Milliseconds spent in process over every group.
double runOurs(const Input& data, unsigned char mode, std::size_t& links, std::size_t& routes)
{
    // One linker serves all groups. The settings are made once here, while layer IDs, geometries
    // and tree are registered anew after each reset.
    WallLinkBuilding linker;
    linker.setProcessMode(mode);
    linker.setProcessType(0xF);
    linker.setFilterLinkLengthMode(0xF);
    linker.setLinkLengthEpsilon(15);
    linker.setDangleSearchDis(15);
    linker.setFuzzyTolerance(kFuzzy);
    double total = 0;
    // Cleared per run, so repeated rounds do not add up.
    links = 0;
    routes = 0;
    for (const Group& group : data.groups) {
        registerGroup(linker, group);
        const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
        linker.process();
        total += BenchRoundTiming::millisecondsSince(start);
        // Results are read after the clock has been stopped and before the reset.
        links += linker.getResLinkLineCount();
        routes = std::max(routes, linker.getLargestRouteCount());
        linker.reset();
    }
    return total;
}

// Milliseconds spent building each group's topology alone.
double runPeer(const Input& data, std::size_t& arcs)
{
    double total = 0;
    arcs = 0;
    for (const Group& group : data.groups) {
        // The inner scope makes the destruction of the topology part of the measured time, along
        // with adding the geometries.
        const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
        {
            Vel::Algorithm::Topology topology;
            topology.setFuzzyTolerance(kFuzzy);
            topology.setIntersectionEpsilon(1e-6);
            topology.setRedundancyVertexTolerance(0.001);
            topology.addGeometry(group.attachment, 0, kAttachment, 0, -1);
            for (std::size_t i = 0; i < group.walls.size(); ++i)
                topology.addGeometry(group.walls[i], static_cast<int>(i), kWall, 0, -1);
            for (std::size_t i = 0; i < group.houses.size(); ++i)
                topology.addGeometry(group.houses[i], static_cast<int>(i), kBuilding, 0, -1);
            topology.dealNodeArcTopology(0x1FF);
            arcs += topology.getTopoArcsSize();
        }
        total += BenchRoundTiming::millisecondsSince(start);
    }
    return total;
}

void BM_WallLink(benchmark::State& state)
{
    // Loading happens before the measured loop, and the second mode reuses what the first one
    // loaded.
    const Input& data = input();
    if (data.groups.empty()) {
        state.SkipWithError("Liechtenstein data not found");
        return;
    }
    const unsigned char mode = static_cast<unsigned char>(state.range(0));
    std::vector<double> ours, peer;
    std::size_t links = 0, routes = 0, arcs = 0;
    // The loop body runs once; repetition comes from the rounds inside it. The benchmark's own
    // time therefore covers both sides together, and the separate figures are in the counters.
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { ours.push_back(runOurs(data, mode, links, routes)); },
            [&] { peer.push_back(runPeer(data, arcs)); });
    state.counters["groups"] = static_cast<double>(data.groups.size());
    state.counters["geometries"] = static_cast<double>(data.geometries);
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["peerMs"] = BenchRoundTiming::median(peer);
    // Above 1 the linking is slower than the topology alone: 30 ms against 20 ms gives 1.5.
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / BenchRoundTiming::median(peer);
    state.counters["links"] = static_cast<double>(links);
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["routes"] = static_cast<double>(routes);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_WallLink)->Arg(0x1)->Arg(0x5)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
