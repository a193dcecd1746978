// Contour repair on gapped street grids leaves the topology the code made
// before the links that join two separate pieces stopped walking the
// pieces they join, and before the ring walks stopped going down stubs and
// across bridges off their way: the digests (see TopologyDigest.h) are
// those of those walks, kept behind the topology's switches, which each
// run also compares.

#include <RefineKernel/EntityRepair/ContourGeoRepair.h>

#include "../TopologyEdit/JitteredStreetGrid.h"
#include "../TopologyEdit/TopologyDigest.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::Topology;
using Geometries::Point;

typedef TestSupport::JitteredStreets::Path ContourAsBeforeLine;

// A street grid whose streets end up to 1 m off their crossings, one in
// ten stopping 1-4 m short and one in ten broken by a gap of 2-6 m
// (JitteredStreetGrid.h): the repair joins the ends into long chains that
// meet and close rings.
std::vector<ContourAsBeforeLine> contourAsBeforeGrid(int side, unsigned seed)
{
    return TestSupport::JitteredStreets::jitteredGrid(side, seed);
}

std::unique_ptr<Topology> contourAsBeforeTopology(const std::vector<ContourAsBeforeLine>& lines)
{
    std::unique_ptr<Topology> topology(Topology::createTopology());
    int id = 0;
    for (const ContourAsBeforeLine& line : lines) {
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : line)
            points.push_back(p);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

// The repair at 5 m; with `banded`, lines of three elevations in turn, so
// that some facing ends are refused. fullRingScan asks the put-back's
// point-in-face questions of the whole ring each time; roundToCap has a
// walk that comes round to a turn it took walk on to its step cap.
std::string contourAsBeforeRun(const std::vector<ContourAsBeforeLine>& lines, bool banded, bool fullWalk,
                               bool fullRingScan = false, bool roundToCap = false)
{
    std::unique_ptr<Topology> topology = contourAsBeforeTopology(lines);
    topology->setJoiningArcFullWalk(fullWalk);
    topology->setDeadEndFullWalk(fullWalk);
    topology->setPutBackFullRingScan(fullRingScan);
    topology->setWalkRoundToCap(roundToCap);
    ContourGeoRepair::ElevationMap elevations;
    for (int id = 0; id < static_cast<int>(lines.size()); ++id)
        elevations.emplace_hint(elevations.end(), id, banded ? 10.0 * (id % 3) : 500.0);
    ContourGeoRepair repair;
    repair.setTopology(topology.get());
    repair.setConnectDisEpsilon(5.0);
    repair.addElevationInfos(elevations);
    repair.process();
    return std::to_string(repair.getInsertArcs().size()) + " " + TestSupport::topologyDigest(*topology);
}

struct ContourAsBeforeCase {
    int side;
    unsigned seed;
    bool banded;
    const char* digest;
};

TEST(ContourRepairAsBefore, GappedGridsAsRecorded)
{
    const ContourAsBeforeCase cases[] = {
        {6, 7u, false, "37 9bfd8463f75640ce"},
        {12, 20270102u, false, "172 85f58610274ecf94"},
        {20, 11u, false, "508 90df1aade6968179"},
        {30, 12u, true, "371 b52dc56c56d1efe7"},
    };
    for (const ContourAsBeforeCase& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        const std::vector<ContourAsBeforeLine> lines = contourAsBeforeGrid(c.side, c.seed);
        const std::string made = contourAsBeforeRun(lines, c.banded, false);
        EXPECT_EQ(made, c.digest);
        EXPECT_EQ(made, contourAsBeforeRun(lines, c.banded, true));
    }
}

// Grids of many seeds repaired at a growing distance, a run after the
// other: each run places its links, too few for a rebuild, one by one into
// a topology whose rings are already made, so most of its ring walks run
// along the outline of a piece past the stubs and dangles hanging off it.
TEST(ContourRepairAsBefore, RepairedInStepsAsRecorded)
{
    struct Case {
        int side;
        unsigned seed;
        bool banded;
        const char* digest;
    };
    const Case cases[] = {
        {9, 1u, false, "45 17 20 7 fe1ab3825b5e140a"},     {9, 2u, true, "9 14 2 1 51b5532b337cedaa"},
        {14, 3u, false, "133 37 34 11 43965f79a5f86978"},  {14, 4u, true, "26 12 11 6 7e55402479b9dc47"},
        {18, 5u, false, "233 94 41 21 1287d3f096b5d796"},  {18, 6u, false, "241 96 60 23 d9ca69b23caacff3"},
        {24, 8u, true, "107 49 38 18 fd5630eda3bf118a"},   {24, 9u, false, "392 174 108 58 8f645c2ea0a037f8"},
    };
    auto run = [](const std::vector<ContourAsBeforeLine>& lines, bool banded, bool fullWalk) {
        std::unique_ptr<Topology> topology = contourAsBeforeTopology(lines);
        topology->setDeadEndFullWalk(fullWalk);
        ContourGeoRepair::ElevationMap elevations;
        for (int id = 0; id < static_cast<int>(lines.size()); ++id)
            elevations.emplace_hint(elevations.end(), id, banded ? 10.0 * (id % 3) : 500.0);
        std::string made;
        for (const double distance : {0.5, 1.0, 1.5, 2.5}) {
            ContourGeoRepair repair;
            repair.setTopology(topology.get());
            repair.setConnectDisEpsilon(distance);
            repair.addElevationInfos(elevations);
            repair.process();
            made += std::to_string(repair.getInsertArcs().size()) + " ";
        }
        return made + TestSupport::topologyDigest(*topology);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        const std::vector<ContourAsBeforeLine> lines = contourAsBeforeGrid(c.side, c.seed);
        const std::string made = run(lines, c.banded, false);
        EXPECT_EQ(made, c.digest);
        EXPECT_EQ(made, run(lines, c.banded, true));
    }
}

// A grid of contourAsBeforeGrid with every street bent through `between`
// vertices between two of its own.
std::vector<ContourAsBeforeLine> contourAsBeforeDenseGrid(int side, unsigned seed, int between)
{
    std::vector<ContourAsBeforeLine> lines;
    for (const ContourAsBeforeLine& line : contourAsBeforeGrid(side, seed)) {
        ContourAsBeforeLine dense;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const Point& a = line[i];
            const Point& b = line[i + 1];
            dense.push_back(a);
            // A slight bow, alternating in side, keeps the vertices off one
            // straight line.
            for (int k = 1; k <= between; ++k) {
                const double t = static_cast<double>(k) / (between + 1);
                const double bow = (k % 2 == 0 ? 0.05 : -0.05) * t * (1.0 - t);
                dense.emplace_back(a.getX() + t * (b.getX() - a.getX()) - bow * (b.getY() - a.getY()),
                                   a.getY() + t * (b.getY() - a.getY()) + bow * (b.getX() - a.getX()));
            }
        }
        dense.push_back(line.back());
        lines.push_back(std::move(dense));
    }
    return lines;
}

// The dense grids, so that the faces the repair splits and those its links
// fall in hold rings long enough to be prepared for the question of which
// face holds an arc; the answers of the prepared rings are those of the
// whole-ring scan, on the recorded grids and on grids of other seeds.
TEST(ContourRepairAsBefore, DenseStreetsAsRecorded)
{
    struct Case {
        int side;
        unsigned seed;
        int between;
        bool banded;
        const char* digest;
    };
    const Case cases[] = {
        {8, 31u, 12, false, "73 129354b50df48ffe"},
        {14, 32u, 20, false, "231 21c7a761ce6fc170"},
        {16, 33u, 9, true, "99 5e81e4041ee135c0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        const std::vector<ContourAsBeforeLine> lines = contourAsBeforeDenseGrid(c.side, c.seed, c.between);
        const std::string made = contourAsBeforeRun(lines, c.banded, false);
        EXPECT_EQ(made, c.digest);
        EXPECT_EQ(made, contourAsBeforeRun(lines, c.banded, false, true));
    }
    for (unsigned seed = 40u; seed < 52u; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const int side = 6 + static_cast<int>(seed % 7);
        const int between = 4 + static_cast<int>(seed % 5) * 5;
        const bool banded = seed % 3 == 0;
        const std::vector<ContourAsBeforeLine> lines = contourAsBeforeDenseGrid(side, seed, between);
        EXPECT_EQ(contourAsBeforeRun(lines, banded, false), contourAsBeforeRun(lines, banded, false, true));
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define VEL_CONTOUR_AS_BEFORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_CONTOUR_AS_BEFORE_SANITIZED 1
#endif
#endif

// How many of a table's large grids a build runs: the sanitizer builds take
// the first only.
template <std::size_t N>
std::size_t largeCasesToRun(const ContourAsBeforeCase (&)[N])
{
#ifdef VEL_CONTOUR_AS_BEFORE_SANITIZED
    return 1;
#else
    return N;
#endif
}

// Grids large enough that the links put back where no face is left walk
// round outlines of thousands of arcs, past parts hanging off one node and
// back: their rings are traced with stacks of hundreds of nodes. The
// sanitizer builds take the first case only. The walks that give up on
// coming round to a turn they took give up where the walks on to the cap
// did, on these grids and on smaller ones of other seeds.
TEST(ContourRepairAsBefore, LongOutlineWalksAsRecorded)
{
    const ContourAsBeforeCase cases[] = {
        {44, 61u, false, "2558 96bb38aad16e9d00"},
        {64, 62u, true, "1683 5eb15ff59ce52271"},
        {72, 63u, false, "6776 3081809b1ab6d248"},
    };
    const std::size_t count = largeCasesToRun(cases);
    for (std::size_t k = 0; k < count; ++k) {
        const ContourAsBeforeCase& c = cases[k];
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        const std::vector<ContourAsBeforeLine> lines = contourAsBeforeGrid(c.side, c.seed);
        const std::string made = contourAsBeforeRun(lines, c.banded, false);
        EXPECT_EQ(made, c.digest);
        EXPECT_EQ(made, contourAsBeforeRun(lines, c.banded, false, false, true));
    }
    for (unsigned seed = 70u; seed < 82u; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const int side = 8 + static_cast<int>(seed % 5) * 5;
        const bool banded = seed % 4 == 1;
        const std::vector<ContourAsBeforeLine> lines = contourAsBeforeGrid(side, seed);
        EXPECT_EQ(contourAsBeforeRun(lines, banded, false), contourAsBeforeRun(lines, banded, false, false, true));
    }
}

// Grids on which some links put back in no face start walks that can never
// come to the link's far end: each goes round all of the piece it starts
// in, thousands of arcs, and finds no ring. The sanitizer builds take the
// first case only.
TEST(ContourRepairAsBefore, WalksToNoRingAsRecorded)
{
    const ContourAsBeforeCase cases[] = {
        {60, 92u, false, "4750 388ffefb93878791"},
        {100, 91u, false, "13313 12c99ba9038f3fdb"},
        {120, 92u, false, "19197 f1cb7d2c8299d677"},
    };
    const std::size_t count = largeCasesToRun(cases);
    for (std::size_t k = 0; k < count; ++k) {
        const ContourAsBeforeCase& c = cases[k];
        SCOPED_TRACE("side " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        EXPECT_EQ(contourAsBeforeRun(contourAsBeforeGrid(c.side, c.seed), c.banded, false), c.digest);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
