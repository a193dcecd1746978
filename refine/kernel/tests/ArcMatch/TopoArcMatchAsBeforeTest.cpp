// Edge matching holds to the topologies it made before its face build and
// its put-back of a large zone were made faster: jittered street grids, their faces built or not, cut by several
// match edges (some near the grid's columns, whose vertices go onto the
// edge, some between them, where only the midpoints of the rows do, and a
// row-wise edge crossing them), by nearest points and by extension. The
// grids are sized so that the rebuilt zone is put back each way: into a
// small topology (a share of new arcs that rebuilds every face), into a
// larger one (the faces repaired round the arcs) and with more arcs than
// the insertion takes one by one (the whole topology normalized). The
// digest covers the topology and the uncertainty polygons' places among
// the faces. A large zone put back as build input gives the topology that
// the arcs and nodes entered one at a time give, on fresh grids too.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include "../TopologyEdit/TopologyDigest.h"
#include "ArcMatchTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_ARC_MATCH_AS_BEFORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_ARC_MATCH_AS_BEFORE_SANITIZED 1
#endif
#endif

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {
namespace {

const int kColumnLayer = 2;
#if defined(VEL_ARC_MATCH_AS_BEFORE_SANITIZED)
// A sanitizer build compares the two ways on one fresh grid of one case.
const std::uint64_t kFreshGrids = 1;
const std::size_t kWholeCasesCompared = 1;
#else
const std::uint64_t kFreshGrids = 2;
const std::size_t kWholeCasesCompared = 2;
#endif
const double kSpacing = 10.0;

// The same numbers on every platform.
class GridRandom {
public:
    explicit GridRandom(std::uint64_t seed) : m_state(seed) {}
    // Uniform in [-1, 1).
    double jitter()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>((m_state >> 33) % 2000000) / 1000000.0 - 1.0;
    }

private:
    std::uint64_t m_state;
};

struct GridMatchCase {
    const char* name;
    int rows;
    int columns;
    // Vertical edges at these x (in spacings); a row-wise edge at rowEdge
    // (in spacings) when not negative.
    std::vector<double> columnEdges;
    double rowEdge;
    bool faces;
    bool directExtend;
    const char* digest;
};

// Rows on the roads layer, columns on a layer of their own, every street
// one feature; the crossings jittered by up to 1.5 m, each row segment with
// a midpoint somewhere along it, and the match edges on the edge layer.
TopologyPtr gridTopology(const GridMatchCase& c, std::uint64_t seed)
{
    GridRandom random(seed);
    std::vector<std::vector<XY> > at(static_cast<std::size_t>(c.rows));
    for (int r = 0; r < c.rows; ++r)
        for (int k = 0; k < c.columns; ++k) {
            const double dx = 1.5 * random.jitter();
            const double dy = 1.5 * random.jitter();
            at[r].emplace_back(k * kSpacing + dx, r * kSpacing + dy);
        }
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setMemeoryLinkFIDs(true);
    int id = 0;
    for (int r = 0; r < c.rows; ++r) {
        std::vector<XY> row;
        for (int k = 0; k < c.columns; ++k) {
            row.push_back(at[r][k]);
            if (k + 1 == c.columns)
                break;
            const double t = 0.5 + 0.4 * random.jitter();
            const double dy = 0.5 * random.jitter();
            row.emplace_back(at[r][k].first + (at[r][k + 1].first - at[r][k].first) * t,
                             at[r][k].second + (at[r][k + 1].second - at[r][k].second) * t + dy);
        }
        topology->addLineString(lineOf(row), true, id++, kRoads, 0, -1);
    }
    for (int k = 0; k < c.columns; ++k) {
        std::vector<XY> column;
        for (int r = 0; r < c.rows; ++r)
            column.push_back(at[r][k]);
        topology->addLineString(lineOf(column), true, id++, kColumnLayer, 0, -1);
    }
    const double low = -2.0 * kSpacing;
    const double highY = (c.rows + 1) * kSpacing;
    const double highX = (c.columns + 1) * kSpacing;
    int edge = 1;
    for (const double x : c.columnEdges)
        topology->addLineString(lineOf({{x * kSpacing, low}, {x * kSpacing, highY}}), true, edge++, kEdge, 0, -1);
    if (c.rowEdge >= 0.0)
        topology->addLineString(lineOf({{low, c.rowEdge * kSpacing}, {highX, c.rowEdge * kSpacing}}), true, edge++,
                                kEdge, 0, -1);
    topology->dealNodeArcTopology(c.faces ? Algorithm::kStepsArcCleanup | Algorithm::kStepFaces
                                          : Algorithm::kStepsArcCleanup);
    return topology;
}

std::uint64_t recordedSeed(const GridMatchCase& c)
{
    return 0x5eed0000u + static_cast<std::uint64_t>(c.rows * 1000 + c.columns);
}

// With a fuzzy tolerance the topology finds nodes through its node index,
// without one by their exact points.
std::string matchedDigest(const GridMatchCase& c, std::uint64_t seed, double tolerance = 0.0,
                          bool wholeAsBuildInput = true)
{
    TopologyPtr topology = gridTopology(c, seed);
    topology->setFuzzyTolerance(tolerance);
    MatcherPtr matcher = makeMatcher(*topology, kEdge, 3.0, c.directExtend, true);
    matcher->setWholeInsertionAsBuildInput(wholeAsBuildInput);
    matcher->setFuzzyTolerance(1e-6);
    matcher->setIntersectionEpsilon(1e-9);
    matcher->setRedundancyVertexTolerance(1e-6);
    matcher->dealProcess2();
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> uncertain;
    matcher->getUnCertaintyPolygon(uncertain);
    const TestSupport::TopologyPlaces places(*topology);
    TestSupport::Digest digest;
    digest.add(uncertain.size());
    for (const Algorithm::NetPolygon* polygon : uncertain)
        digest.addSigned(places.face(polygon));
    return TestSupport::topologyDigest(*topology) + " " + digest.text();
}

const std::vector<GridMatchCase>& gridMatchCases()
{
    static const std::vector<GridMatchCase> cases = {
        {"small, faces rebuilt by the insertion", 12, 12, {3.25, 7.5}, 5.5, true, true,
         "c138ad8f99f5029a cdb19eeefcbfefc7"},
        {"small, no faces before", 12, 12, {3.25, 7.5}, 5.5, false, false,
         "d3f71e5d88242fb3 5205104515f83246"},
        {"faces repaired round the arcs", 40, 40, {10.25, 22.5, 31.5}, 20.5, true, true,
         "401f1e85bb2507e2 03c6bc7a32dd002e"},
        {"faces repaired, nearest points", 40, 40, {10.25, 22.5, 31.5}, 20.5, true, false,
         "b097b19ab75a93da 8fa0a440993a7960"},
        {"no faces before, larger", 40, 40, {10.25, 22.5, 31.5}, -1.0, false, true,
         "777c1922afcea323 e54f4c2118981d3b"},
        {"whole topology normalized", 120, 30, {4.25, 9.5, 14.25, 19.5, 24.25}, 60.5, true, true,
         "e629c8a076907463 da053e0f0c75a4fe"},
        {"whole topology normalized, nearest points", 120, 30, {4.25, 9.5, 14.25, 19.5, 24.25}, -1.0, true, false,
         "22655bb608feca27 dfb8a9a1abe371f4"},
    };
    return cases;
}

TEST(TopoArcMatchAsBefore, GridsMatchAsRecorded)
{
    for (const GridMatchCase& c : gridMatchCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchedDigest(c, recordedSeed(c)), c.digest);
    }
}

TEST(TopoArcMatchAsBefore, WholeInsertionAsBuildInputGivesTheTopologyOfOneByOne)
{
    // The grids whose rebuilt zone is put back by normalizing the whole
    // topology, jittered afresh, with and without a fuzzy tolerance.
    std::size_t compared = 0;
    for (const GridMatchCase& c : gridMatchCases()) {
        if (c.rows * c.columns < 3000 || compared == kWholeCasesCompared)
            continue;
        ++compared;
        for (std::uint64_t seed = 1; seed <= kFreshGrids; ++seed)
            for (const double tolerance : {0.0, 0.5}) {
                SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed) +
                             (tolerance > 0.0 ? ", fuzzy" : ", exact"));
                EXPECT_EQ(matchedDigest(c, seed, tolerance, true), matchedDigest(c, seed, tolerance, false));
            }
    }
}

} // namespace
} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel
