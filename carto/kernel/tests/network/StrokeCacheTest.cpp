// The shared stroke weights of the mesh phase against the walk of each arc,
// on fixtures where sharing holds and where it must not, and across
// deletions that merge arcs.

#include "network/RoadNetworkSimplifier/StrokeCache.h"

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include "network/RoadNetworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::CartoKernel::RoadNetworkSimplifier;
using Vel::CartoKernel::RoadNetworkDetail::StrokeCache;

constexpr double kAngle = 0.6;

// Streets of n x n blocks of 100 jittered by up to 10 across, one feature a
// street, with a short dead end in every third block.
std::vector<LineSpec> jitteredGrid(int n)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::vector<LineSpec> lines;
    int id = 0;
    for (int j = 0; j <= n; ++j) {
        LineSpec row{{}, id++, 0};
        LineSpec column{{}, id++, 0};
        for (int i = 0; i <= n; ++i) {
            const double along = 100.0 * i + (i == 0 || i == n ? 0.0 : jitter(random) * 0.2);
            row.points.push_back({along, 100.0 * j + jitter(random)});
            column.points.push_back({100.0 * j + jitter(random), along});
        }
        lines.push_back(row);
        lines.push_back(column);
    }
    for (int b = 0; b < n * n; b += 3) {
        const double x = 100.0 * (b % n) + 50.0;
        const double y = 100.0 * (b / n) + 50.0;
        lines.push_back(LineSpec{{{x, y - 25.0}, {x, y - 45.0}}, id++, 0});
    }
    return lines;
}

// At the origin: the arc from the west continues best east-north-east, but
// that arc continues best into the arc leaving west-south-west, so the
// continuation holds one way only.
std::vector<LineSpec> oneWayFork()
{
    const double ene = 20.0 * std::acos(-1.0) / 180.0;
    const double wsw = 195.0 * std::acos(-1.0) / 180.0;
    return {
        {{{-30, 0}, {-10, 0}}, 1, 0},
        {{{-10, 0}, {0, 0}}, 2, 0},
        {{{0, 0}, {10 * std::cos(ene), 10 * std::sin(ene)}}, 3, 0},
        {{{10 * std::cos(ene), 10 * std::sin(ene)}, {30, 12}}, 4, 0},
        {{{0, 0}, {10 * std::cos(wsw), 10 * std::sin(wsw)}}, 5, 0},
    };
}

// A twelve-sided ring (turns of 0.52) with a spur: the stroke comes back to
// the node it left.
std::vector<LineSpec> ringWithSpur()
{
    std::vector<LineSpec> lines;
    const double step = 2.0 * std::acos(-1.0) / 12.0;
    const auto at = [step](int k) { return XY{100 * std::cos((k % 12) * step), 100 * std::sin((k % 12) * step)}; };
    for (int k = 0; k < 12; ++k)
        lines.push_back(LineSpec{{at(k), at(k + 1)}, k + 1, 0});
    lines.push_back(LineSpec{{{100, 0}, {150, 0}}, 20, 0});
    return lines;
}

void expectSameAsWalk(StrokeCache& cache, const std::vector<TopoArc*>& arcs)
{
    for (TopoArc* arc : arcs) {
        int expectedType = -1;
        const double expected = RoadNetworkSimplifier::cacStrokeWeight(arc, kAngle, expectedType);
        int type = -1;
        const double weight = cache.weight(arc, type);
        // Bit for bit: the mesh phase compares weights with each other.
        EXPECT_EQ(weight, expected) << "arc " << arc->getID();
        EXPECT_EQ(type, expectedType) << "arc " << arc->getID();
    }
}

TEST(StrokeCache, EveryArcGetsItsOwnWalksResult)
{
    struct Case {
        const char* name;
        std::vector<LineSpec> lines;
    };
    const std::vector<Case> cases = {
        {"jittered grid", jitteredGrid(6)},
        {"one-way fork", oneWayFork()},
        {"ring with spur", ringWithSpur()},
    };
    for (const Case& c : cases) {
        TopologyPtr topology = buildTopology(c.lines, Vel::Algorithm::kStepsArcs);
        std::vector<TopoArc*> arcs = liveArcs(*topology);
        ASSERT_GT(arcs.size(), 4u);
        // The first arc asked for walks the stroke the others then share,
        // so both orders.
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            if (reversed)
                std::reverse(arcs.begin(), arcs.end());
            StrokeCache cache(kAngle);
            expectSameAsWalk(cache, arcs);
            expectSameAsWalk(cache, arcs);
        }
    }
}

TEST(StrokeCache, UpdatesDropTheStrokesTheyTouch)
{
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merging" : "not merging");
        TopologyPtr topology = buildTopology(jitteredGrid(5), kStepsWithFaces);
        StrokeCache cache(kAngle);
        expectSameAsWalk(cache, liveArcs(*topology));
        // Every fifth arc in turn, from the middle of streets and from the
        // border, where merging joins the border street across the node.
        for (int round = 0; round < 12; ++round) {
            const std::vector<TopoArc*> arcs = liveArcs(*topology);
            TopoArc* doomed = arcs[(round * 5) % arcs.size()];
            Vel::Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(doomed, merge);
            cache.forget(info);
            topology->updateArcPostProcess(info);
            expectSameAsWalk(cache, liveArcs(*topology));
        }
    }
}

} // namespace
