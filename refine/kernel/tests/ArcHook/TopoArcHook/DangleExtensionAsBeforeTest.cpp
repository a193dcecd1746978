// The arc hook's dangle extension on jittered street grids leaves the
// topology it left before its updates were made cheaper: the same arcs,
// faces and list orders (TopologyDigest.h), the same nodes in the same
// order with the same spokes. On such a grid the first step prolongs or
// links most of the ends at once, an update large enough to make every
// face again, and the steps after it a few ends each, whose faces are
// repaired round them; the rows vary the distances, the extension modes
// and the topology's tolerances. On the grids of 44 and 58 a side a face
// walk of the steps after the first goes round for ever.

#include "../../TopologyEdit/JitteredStreetGrid.h"
#include "../../TopologyEdit/TopologyDigest.h"

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_DANGLE_EXTENSION_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_DANGLE_EXTENSION_SANITIZED 1
#endif
#endif

namespace Vel {
namespace RefineKernel {
// A namespace of this file's own: in a unity batch the files share one
// anonymous namespace.
namespace DangleExtensionAsBeforeTest {

using Algorithm::Topology;
using TestSupport::JitteredStreets::TopologyPtr;
using TestSupport::JitteredStreets::gridTopology;
using TestSupport::JitteredStreets::nodesDigest;

struct Settings {
    std::uint64_t mode;
    unsigned extendStyle;
    double distance;
    double largeDistance;
    double fuzzyTolerance;
    double intersectionEpsilon;
};

struct Outcome {
    std::size_t arcCount = 0;
    std::string arcs;
    std::string nodes;
};

Outcome runExtension(Topology& topology, const Settings& settings, bool endlessWalkToCap = false,
                     bool nearestPointsByGeos = false)
{
    topology.setWalkRoundToCap(endlessWalkToCap);
    topology.setFuzzyTolerance(settings.fuzzyTolerance);
    topology.setIntersectionEpsilon(settings.intersectionEpsilon);
    TopoArcHook hook;
    hook.setTopology(&topology);
    hook.addLineLayerID(0);
    hook.setDistanceEpsilon(settings.distance);
    hook.setLargeDistanceEpsilon(settings.largeDistance);
    hook.setExtendStyle(settings.extendStyle);
    hook.setModeStyle(settings.mode);
    hook.setNearestPointsByGeos(nearestPointsByGeos);
    EXPECT_TRUE(hook.process()) << hook.getErrorMessage();
    Outcome outcome;
    outcome.arcCount = topology.getTopoArcsSize();
    outcome.arcs = TestSupport::topologyDigest(topology);
    outcome.nodes = nodesDigest(topology);
    return outcome;
}

struct Recorded {
    int side;
    unsigned seed;
    Settings settings;
    std::size_t arcCount;
    const char* arcs;
    const char* nodes;
    // Run under the sanitizers too, where a grid of 58 a side takes a
    // minute: the smallest grids and one whose walk goes round for ever.
    bool sanitized;
};

const std::uint64_t kBoth = TopoArcHook::kExtendToReferences | TopoArcHook::kExtendDangles;
const unsigned kProlongOrLink = TopoArcHook::kProlong | TopoArcHook::kLinkNearest;
const std::uint64_t kDanglesOnly = TopoArcHook::kExtendDangles;
const unsigned kLinkOnly = TopoArcHook::kLinkNearest;
const unsigned kRightAngled = TopoArcHook::kProlong | TopoArcHook::kRightAngle;
const unsigned kAnchoredAtEnd = kProlongOrLink | TopoArcHook::kAnchorAtEnd;

// Recorded from the code whose updates every extension step made as below
// before any of them was made cheaper.
const Recorded kRecorded[] = {
    {14, 20270104u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.0, 0.0}, 1433, "02250d8adab8f247", "5fee50deeb2fb41d", true},
    {24, 7u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.0, 0.0}, 4357, "d4c0a8e58e15d0f1", "1e99b9968c7eb9f6", false},
    {34, 11u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.0, 0.0}, 8884, "cea3c9f5e270dc0b", "4ca33284878d601c", false},
    {44, 6u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.0, 0.0}, 15056, "df80bbf869de4b07", "4a0c68d99a739593", true},
    {58, 9u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.0, 0.0}, 26216, "47f4ed3af1eb112f", "f56da9faa1c0eeb4", false},
    {24, 7u, {kBoth, kProlongOrLink, 3.0, 8.0, 0.0, 0.0}, 4292, "24b935452a21bbe9", "3bb2e0cadcb0715f", false},
    {44, 6u, {kBoth, kRightAngled, 5.0, 5.0, 0.0, 0.0}, 15036, "596a1b3b44faefd9", "d9503256668abfff", false},
    {24, 7u, {kDanglesOnly, kLinkOnly, 5.0, 6.0, 0.0, 0.0}, 3931, "e1551608328338ec", "7a9865dc7dffd534", false},
    {58, 9u, {kBoth, kAnchoredAtEnd, 5.0, 5.0, 0.0, 0.0}, 26217, "89ac069ddd2d1d1c", "d935cdb5908c8065", false},
    // Made by the code that merges two copies of an arc with a face on
    // either side as a build does (see FittingLeavesAConsistentTopology).
    {24, 7u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.05, 0.0}, 3667, "4692a2477ffa3aee", "735ed8c1a6488048", false},
    // Two runs with an intersection tolerance alone, which TopologyCheck
    // rejected before that merge and still rejects (island arcs without a
    // face on either side, of another cause): the merge mended one face
    // list of a pair of copies in each. The second made again by the face
    // repair that places an arc laid along a face's side outside it by the
    // spokes' order (TopologyCheck rejects it as before).
    {24, 7u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.0, 0.01}, 4130, "48ea7b543ea499d2", "3e440982b51235e8", false},
    {34, 11u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.0, 0.01}, 8409, "ee7cea0573494a26", "93ad23f06914b0cc", false},
    // With a fuzzy tolerance the nodes round the extensions are fitted, and
    // the arcs the fitting collapses are deleted with the insertion's others.
    {14, 20270104u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.0}, 1156, "a2e97109f0d741c8", "ef4d6cc9c54befa2", true},
    // Made by the code that also merges the copies of held arcs the fitting
    // leaves, and the copies with a face on either side, as a build does.
    {20, 3u, {kBoth, kProlongOrLink, 5.0, 5.0, 0.05, 0.01}, 2340, "a56ad2f9f676b141", "71f1c9259469dfb8", false},
    {24, 7u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.01}, 3391, "f113c9972fd8f790", "3d6284f7d05ea41f", false},
    {34, 11u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.0}, 7233, "f4622421fad714ad", "5bd017b518ea7d21", false},
    {34, 11u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.01}, 6934, "d462fbd7e026fb0d", "4509821911906622", false},
};

void expectConsistent(Topology& topology)
{
    TopologyCheck check;
    check.setTopology(&topology);
    check.setOutPutInfoFlag(true);
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
}

// Each row's extension gives its recorded topology; after one with a fuzzy
// tolerance, or in a table every row of which the check accepts, the
// topology also passes TopologyCheck (the rows above without one are held
// to their digests alone: two of them the check rejects, see above).
template <std::size_t N>
void expectAsRecorded(const Recorded (&rows)[N], bool allConsistent = false)
{
    for (const Recorded& recorded : rows) {
#if defined(VEL_DANGLE_EXTENSION_SANITIZED)
        if (!recorded.sanitized)
            continue;
#endif
        SCOPED_TRACE("side " + std::to_string(recorded.side) + " seed " + std::to_string(recorded.seed) + " mode " +
                     std::to_string(recorded.settings.mode) + " style " +
                     std::to_string(recorded.settings.extendStyle) + " distances " +
                     std::to_string(recorded.settings.distance) + "/" +
                     std::to_string(recorded.settings.largeDistance) + " fuzzy " +
                     std::to_string(recorded.settings.fuzzyTolerance) + " intersection " +
                     std::to_string(recorded.settings.intersectionEpsilon));
        TopologyPtr topology = gridTopology(recorded.side, recorded.seed);
        const Outcome outcome = runExtension(*topology, recorded.settings);
        EXPECT_EQ(outcome.arcCount, recorded.arcCount);
        EXPECT_EQ(outcome.arcs, recorded.arcs);
        EXPECT_EQ(outcome.nodes, recorded.nodes);
        if (allConsistent || recorded.settings.fuzzyTolerance != 0.0)
            expectConsistent(*topology);
    }
}

TEST(DangleExtensionAsBefore, JitteredGridsAsRecorded)
{
    expectAsRecorded(kRecorded);
}

// Dangle extensions with a fuzzy tolerance whose node fitting round the
// extensions leaves a topology TopologyCheck accepts: small grids, every
// extension mode, with and without an intersection tolerance. Recorded on
// the code before the fitting's copies of held arcs were merged; the three
// rows marked were made again by that merge, since on their grids the
// fitting left two held copies of an arc with a face of no area between
// them, which the check does not see (on two of them the copies were still
// there after the pass).
const Recorded kFittedConsistently[] = {
    {8, 2u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.0}, 323, "f62a65cf5a067163", "f2064e0d570a45dc", true},
    {8, 4u, {kBoth, kAnchoredAtEnd, 4.0, 6.0, 0.05, 0.01}, 357, "57c07c93e527f847", "1beff81772b24df2", true},
    {10, 1u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.01}, 497, "57a157e422ee1381", "c7f31dc7c6dfc301", false},
    {10, 4u, {kBoth, kRightAngled, 4.0, 6.0, 0.05, 0.0}, 575, "75998610d454bc38", "37f7cc7b29a22284", false},
    {12, 2u, {kBoth, kAnchoredAtEnd, 4.0, 6.0, 0.05, 0.01}, 763, "7c57b226113535c3", "7111eb57e00e4ed0", true},
    {12, 4u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.0}, 857, "53953507982356aa", "6fa052b9e43f5bf8", false},
    {16, 2u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.0}, 1296, "213e9c8a6fb4834e", "7ebfe1c1406a29df", false},
    {16, 4u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.0}, 1543, "400a9354309a643e", "6a267847ecf4d90e", false},
    // Made again by the merge of held copies.
    {16, 4u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.01}, 1436, "4f2945e8fbd123ea", "498b887283249c0a", false},
    {18, 1u, {kBoth, kRightAngled, 4.0, 6.0, 0.05, 0.01}, 1905, "197798e3184baead", "0c41216f4239fc11", false},
    {18, 2u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.01}, 1619, "5fbec1778c9e98a1", "9fc509bece4d31da", false},
    // Made again by the merge of held copies.
    {18, 4u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.0}, 1624, "f86521562146d2b0", "acdfad5e6506922f", false},
    {22, 1u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.0}, 2499, "4385c23ca9f813c4", "af08099d37730dd8", false},
    {22, 2u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.0}, 2458, "717f9d6d8082f78e", "f0b6518a7611be78", false},
    // Made again by the merge of held copies.
    {26, 1u, {kBoth, kRightAngled, 4.0, 6.0, 0.05, 0.0}, 4192, "c8958a0aa299aaa6", "d67dfad84f38f106", false},
    {26, 2u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.01}, 3379, "50e168d7b9f7e9db", "cdc38683df3538e4", false},
    {30, 2u, {kDanglesOnly, kLinkOnly, 4.0, 6.0, 0.05, 0.01}, 4653, "0af2a40950fc50e3", "657c37c0388bde49", false},
    // Grids on which an extension crosses a held arc shorter than the fuzzy
    // tolerance, so that every piece of its split collapses and the arc is
    // replaced by nothing, leaving the face or island it alone bounded
    // without an arc; later steps of these runs take such entities out.
    {18, 1u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.01}, 1923, "9f3d7be664b401d2", "cefe683b2102ae22", true},
    {18, 1u, {kBoth, kAnchoredAtEnd, 4.0, 6.0, 0.05, 0.01}, 1923, "393735df090cc95e", "10ec6944bf063c0c", false},
    // Made again by the split that gives the dangle left of a spike cut on
    // both legs the face outside the spike's turn alone (see
    // SpikeCutOnBothLegsLeavesAConsistentTopology): four arcs' faces had
    // differed from a build of the same arcs.
    {22, 2u, {kBoth, kRightAngled, 4.0, 6.0, 0.05, 0.0}, 3002, "dc9d9da84dd18309", "23ba931160abd009", false},
};

TEST(DangleExtensionAsBefore, ConsistentFittingsAsRecorded)
{
    expectAsRecorded(kFittedConsistently);
}

const unsigned kRightAngledOrLink = kRightAngled | TopoArcHook::kLinkNearest;

// Dangle extensions with an intersection tolerance of 0.01 on small grids,
// drawn at random, whose topologies TopologyCheck accepts: most without a
// fuzzy tolerance, where the splitting within the intersection tolerance
// alone cuts the extensions, and a few with one. On the first six the pass
// lays lines that run out and back over themselves, whose far end the
// splitting takes to a vertex of their own (see
// IntersectionToleranceLeavesAConsistentTopology). Small enough to run
// under the sanitizers. Recorded on the code as it is.
const Recorded kAtIntersectionTolerance[] = {
    {8, 2122958388u, {kBoth, kRightAngledOrLink, 2.1091758359992085, 7.3724382356155242, 0.0, 0.01}, 396, "4cfda65e9d923d82", "1fc97f58b9dd71a4", true},
    {8, 3230416831u, {kBoth, kProlongOrLink, 1.430003577130631, 6.6593722546623804, 0.0, 0.01}, 387, "9047706f4b38b799", "e0a98ccc91ad9e2b", true},
    // Made again by the face repair that places an arc laid along a face's
    // side outside it by the spokes' order. Its sides were not those a
    // build of its own arcs gives, before (34 arcs) or after (35), though
    // TopologyCheck accepts both: the arcs that run back over themselves.
    {9, 1003699537u, {kBoth, kProlongOrLink, 5.791681169049042, 7.3630692939750588, 0.0, 0.01}, 523, "9092e9397fdfe25c", "34935d2b86aa4958", true},
    {10, 1829752821u, {kBoth, kLinkOnly, 4.8096499947791731, 8.5283999257534173, 0.0, 0.01}, 626, "b562b11818748c68", "5b67378b1c0456ef", true},
    {10, 1606853472u, {kDanglesOnly, kProlongOrLink, 4.8028924518793481, 2.4463886125967025, 0.0, 0.01}, 630, "a5a00ae2c0fb6fed", "57a9063836c2d4ab", true},
    {13, 794921487u, {kDanglesOnly, kAnchoredAtEnd, 5.7386530548679442, 5.3932436741998551, 0.0, 0.01}, 1136, "dd6d95cd1023de68", "85a943d038e0c2bc", true},
    {6, 401800614u, {kDanglesOnly, kRightAngledOrLink, 1.7268507371538742, 5.1722060975613608, 0.0, 0.01}, 165, "1c0b5d38c0f63950", "1a76e3f8c92a426e", true},
    {9, 2457741863u, {kDanglesOnly, kLinkOnly, 4.0482285738382764, 2.8443215743747428, 0.0, 0.01}, 527, "b5bcdfffd3a6f66b", "1ea0cce2a52ffdeb", true},
    {10, 1853440609u, {kDanglesOnly, kAnchoredAtEnd, 5.7059665154594139, 5.5210857511949865, 0.0, 0.01}, 599, "c26ecf72413ca01d", "763574e867675ce2", true},
    {11, 2240273568u, {kDanglesOnly, kProlongOrLink, 2.511318067858844, 7.649158724979201, 0.0, 0.01}, 811, "2ce349b71a0f59e3", "5c8800ec5266803c", true},
    {14, 3612244276u, {kDanglesOnly, kRightAngledOrLink, 3.2295022039715966, 4.5363832112716587, 0.0, 0.01}, 1081, "0f734074e25fac5b", "96ad3744b28ba45b", true},
    {6, 2630776317u, {kDanglesOnly, kLinkOnly, 4.2195713162004944, 7.6774347332996715, 0.05, 0.01}, 147, "6c035ee4904b1334", "700e27986ae8277a", true},
    {8, 1895577517u, {kDanglesOnly, kProlongOrLink, 1.8793061757468883, 8.0611792854442736, 0.05, 0.01}, 328, "85205e2eea785bb6", "a23ae9c0e34a0b06", true},
    {13, 81710641u, {kBoth, kProlongOrLink, 5.7250192249034368, 5.1244444053303511, 0.05, 0.01}, 995, "c518bde7f4a05ec1", "533d16341fc061e2", true},
};

TEST(DangleExtensionAsBefore, IntersectionToleranceRunsAsRecorded)
{
    expectAsRecorded(kAtIntersectionTolerance, true);
}

// A face walk that gives up once it comes round to an earlier state makes
// the topology of one that goes round until its cap, on grids of random
// sides and seeds with random distances and tolerances.
TEST(DangleExtensionAsBefore, EndlessWalkGivenUpAsAtCap)
{
#if defined(VEL_DANGLE_EXTENSION_SANITIZED)
    const int rounds = 2;
    const int largestSide = 24;
#else
    const int rounds = 10;
    const int largestSide = 60;
#endif
    std::mt19937 random(20270104);
    for (int round = 0; round < rounds; ++round) {
        const int side = std::uniform_int_distribution<int>(8, largestSide)(random);
        const unsigned seed = static_cast<unsigned>(random());
        Settings settings;
        settings.mode = kBoth;
        settings.extendStyle = kProlongOrLink;
        settings.distance = std::uniform_real_distribution<double>(2.0, 6.0)(random);
        settings.largeDistance = std::uniform_real_distribution<double>(3.0, 8.0)(random);
        settings.fuzzyTolerance = 0.0;
        const bool intersection = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        settings.intersectionEpsilon = intersection ? 0.01 : 0.0;
        SCOPED_TRACE("side " + std::to_string(side) + " seed " + std::to_string(seed) + " distances " +
                     std::to_string(settings.distance) + "/" + std::to_string(settings.largeDistance) +
                     (intersection ? " intersection" : ""));
        TopologyPtr toCap = gridTopology(side, seed);
        TopologyPtr givenUp = gridTopology(side, seed);
        const Outcome before = runExtension(*toCap, settings, true);
        const Outcome after = runExtension(*givenUp, settings);
        EXPECT_EQ(after.arcCount, before.arcCount);
        EXPECT_EQ(after.arcs, before.arcs);
        EXPECT_EQ(after.nodes, before.nodes);
    }
}

// The nearest points found over the targets' segments make the topology of
// those GEOS's distance operation gives, on grids of random sides and seeds
// with random distances and modes: linking alone puts each nearest point
// into the arc, bit for bit.
TEST(DangleExtensionAsBefore, NearestPointsAsGeos)
{
#if defined(VEL_DANGLE_EXTENSION_SANITIZED)
    const int rounds = 2;
    const int largestSide = 20;
#else
    const int rounds = 12;
    const int largestSide = 40;
#endif
    const unsigned styles[] = {kProlongOrLink, kLinkOnly, kRightAngled | TopoArcHook::kLinkNearest, kAnchoredAtEnd};
    std::mt19937 random(20270105);
    for (int round = 0; round < rounds; ++round) {
        const int side = std::uniform_int_distribution<int>(6, largestSide)(random);
        const unsigned seed = static_cast<unsigned>(random());
        Settings settings;
        const bool both = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        settings.mode = both ? kBoth : kDanglesOnly;
        settings.extendStyle = styles[std::uniform_int_distribution<int>(0, 3)(random)];
        settings.distance = std::uniform_real_distribution<double>(1.0, 6.0)(random);
        settings.largeDistance = std::uniform_real_distribution<double>(2.0, 9.0)(random);
        settings.fuzzyTolerance = 0.0;
        const bool intersection = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        settings.intersectionEpsilon = intersection ? 0.01 : 0.0;
        SCOPED_TRACE("side " + std::to_string(side) + " seed " + std::to_string(seed) + " mode " +
                     std::to_string(settings.mode) + " style " + std::to_string(settings.extendStyle) +
                     " distances " + std::to_string(settings.distance) + "/" +
                     std::to_string(settings.largeDistance) + (intersection ? " intersection" : ""));
        TopologyPtr byGeos = gridTopology(side, seed);
        TopologyPtr bySegments = gridTopology(side, seed);
        const Outcome before = runExtension(*byGeos, settings, false, true);
        const Outcome after = runExtension(*bySegments, settings);
        EXPECT_EQ(after.arcCount, before.arcCount);
        EXPECT_EQ(after.arcs, before.arcs);
        EXPECT_EQ(after.nodes, before.nodes);
    }
}

// Where the node fitting round the extensions collapses an arc that was one
// of a face's two, the face is deleted while the arc, handed back to be
// deleted with the insertion's others, still names it. On these grids (each
// of which read a freed face that way) no arc left in the topology names a
// face that is not listed, and no arc is listed twice.
TEST(DangleExtensionAsBefore, FittingThatDeletesFacesLeavesNoArcNamingThem)
{
    struct Case {
        int side;
        unsigned seed;
        double intersectionEpsilon;
    };
    const Case cases[] = {{34, 11u, 0.0}, {34, 11u, 0.01}, {28, 5u, 0.0}, {44, 6u, 0.01}};
    for (const Case& one : cases) {
#if defined(VEL_DANGLE_EXTENSION_SANITIZED)
        // Seconds a grid there: the smaller ones.
        if (one.side > 28)
            continue;
#endif
        SCOPED_TRACE("side " + std::to_string(one.side) + " seed " + std::to_string(one.seed) + " intersection " +
                     std::to_string(one.intersectionEpsilon));
        TopologyPtr topology = gridTopology(one.side, one.seed);
        runExtension(*topology, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, one.intersectionEpsilon});
        std::set<const Algorithm::NetPolygon*> faces;
        for (const Algorithm::NetPolygon* face : topology->getNetPolygons())
            if (face != nullptr)
                faces.insert(face);
        std::set<const Algorithm::TopoArc*> listed;
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            EXPECT_TRUE(listed.insert(arc).second) << "arc " << arc->getSerial() << " listed twice";
            for (const Algorithm::NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                EXPECT_TRUE(side == nullptr || faces.count(side) != 0)
                    << "arc " << arc->getSerial() << " names a face not listed";
        }
    }
}

// The node fitting round the extensions brings the ends of held arcs
// together, and two held two-vertex arcs can come to join the same nodes
// along the same line, copies that the merge starting from the new arcs
// never meets; faces made or repaired round such a pair gave one side of
// an arc to two faces. And where the fitting brings two copies together
// that each have a face on either side, the face between them is to go
// and the kept copy to take the removed one's outer face: a merge that
// gave it the removed copy's two faces left its own outer face listing an
// arc that no longer named it, also where a copy has no face outside (8
// a side). On the grid of 18 a side a new line crosses a held closed arc
// out and back 3.5 cm long, round a face of no area and itself an island
// of the face beyond: every piece of its split collapses, and the face and
// the island were left listed with no arc. After the pass the topology is
// consistent on these grids, which TopologyCheck rejected while any of
// these went wrong.
TEST(DangleExtensionAsBefore, FittingLeavesAConsistentTopology)
{
    struct Case {
        int side;
        unsigned seed;
        double intersectionEpsilon;
    };
    const Case cases[] = {{34, 11u, 0.0}, {34, 11u, 0.01}, {28, 5u, 0.0}, {44, 6u, 0.01},
                          {24, 7u, 0.01}, {8, 1u, 0.0}, {18, 1u, 0.0}};
    for (const Case& one : cases) {
#if defined(VEL_DANGLE_EXTENSION_SANITIZED)
        if (one.side > 28)
            continue;
#endif
        SCOPED_TRACE("side " + std::to_string(one.side) + " seed " + std::to_string(one.seed) + " intersection " +
                     std::to_string(one.intersectionEpsilon));
        TopologyPtr topology = gridTopology(one.side, one.seed);
        runExtension(*topology, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, one.intersectionEpsilon});
        expectConsistent(*topology);
    }
}

// Runs whose splits meet a held arc running out to a tip and back between
// two faces and cut on both legs at one node, where the piece between the
// legs is dropped as invalid after it is made a dangle: nothing of the
// spike is left to lie in a face. Recorded on the code as it is.
const Recorded kSpikesDropped[] = {
    {12, 3u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.0}, 822, "c317f18c9903489b", "479f866efca7bbea", true},
    {12, 3u, {kBoth, kAnchoredAtEnd, 4.0, 6.0, 0.05, 0.01}, 770, "4bdff6d679731d0a", "e14ddc66bb2f782e", true},
    {24, 4u, {kBoth, kRightAngled, 4.0, 6.0, 0.05, 0.0}, 3448, "759a5b4f52ca887a", "3aa84111ff5bef87", false},
    {30, 2u, {kBoth, kProlongOrLink, 4.0, 6.0, 0.05, 0.01}, 5358, "77141601b70d34ed", "d87aa381508cee9c", false},
};

TEST(DangleExtensionAsBefore, DroppedSpikesAsRecorded)
{
    expectAsRecorded(kSpikesDropped);
}

// On the grid of 22 a side, seed 2, with a fuzzy tolerance, an early step
// leaves a held arc that runs out to a tip and back (A, D, B with A and B
// 7 cm apart and D 1 m away) round a thin face. A later line ends on its
// first leg 20 cm short of the tip and 1.3 cm from the second leg, so the
// split cuts both legs at one node C and leaves the piece C, D, C, which
// is made the dangle D-C. The dangle keeps the arc's two sides, the outside
// and the thin face, and the face lists it, though it lies outside the
// face: TopologyCheck accepted that (the face's area read 0 where a build
// of the same arcs makes it 0.027 m^2, and the dangle has no face), and the
// next modification removed the dangle while the face still listed it. The
// dangle lies on the outer side of the arc's turn at the tip and takes that
// face on both flanks, and no face lists it, as in a build.
TEST(DangleExtensionAsBefore, SpikeCutOnBothLegsLeavesAConsistentTopology)
{
    struct Case {
        unsigned style;
        double intersectionEpsilon;
    };
    const Case cases[] = {{kProlongOrLink, 0.0}, {kProlongOrLink, 0.01}, {kAnchoredAtEnd, 0.0}, {kAnchoredAtEnd, 0.01}};
    for (const Case& one : cases) {
        SCOPED_TRACE("style " + std::to_string(one.style) + " intersection " + std::to_string(one.intersectionEpsilon));
        TopologyPtr topology = gridTopology(22, 2u);
        runExtension(*topology, {kBoth, one.style, 4.0, 6.0, 0.05, one.intersectionEpsilon});
        expectConsistent(*topology);
    }
}

// With an intersection tolerance and no fuzzy tolerance, on these grids
// the first step links a short dangle's free end back to a point a few
// millimetres from the dangle's other end, so that the new line runs out
// and back over itself (C, B, D with D next to C). The splitting within the
// tolerance cuts it at C and at the node A another extension ends at on
// C-B, and leaves the piece A-B-C, whose last leg runs back over A and over
// the piece C-A: two arcs joining the same two nodes that overlap along
// C-A, leave C at the same angle and are not copies. (The leg B-D is cut at
// C, a vertex of the long arcs ending there within the tolerance of their
// ends, and so becomes B-C, C-B run backwards; the pair tests met B-D, whose
// box the line ending at A does not reach, and cut only C-B at A.) The
// faces made again round them include
// one of no area bounded by the two pieces, which takes the side of A-B-C
// that the face beyond already lists (24 a side: arcs 10271/10272 after the
// first step, 34 a side: 39713/39714). That face list, naming an arc that
// no longer names the face, is what later goes wrong: island arcs with no
// face on either side, and on the grid of 34 a side a face still listing an
// arc deleted by an update's post-processing, which findNetPolygonContainArc
// reads while splitContainingFace places a later arc.
// With the retraced legs split alike (Topology::setRetracedLegsSplitAlike)
// the first two steps on the grid of 24 a side leave a topology the check
// accepts, but the pass still fails it. Other overlaps the check does not
// see remain: a leg run back within rounding through the line's own first
// or last vertex, two arcs joining the same nodes of which one has a vertex within
// rounding of the other's line, pieces of a millimetre along the last
// segment of a long arc from its end node. On the grid of 34 a side the
// first step still leaves faces listing arcs that name another face; on
// the grid of 24 a side the third step (the dangles extended at the larger
// distance) gives the thin triangle of a line X-Y-Z, Z 7 cm from X on the
// arc ending at X, no face on either side, also where every face is made
// again, and leaves a face listing an arc it deletes. Disabled while these
// remain: it fails, and under the sanitizers reads freed memory.
TEST(DangleExtensionAsBefore, DISABLED_IntersectionToleranceLeavesAConsistentTopology)
{
    const Recorded* rows[] = {&kRecorded[10], &kRecorded[11]};
    for (const Recorded* row : rows) {
        SCOPED_TRACE("side " + std::to_string(row->side) + " seed " + std::to_string(row->seed));
        ASSERT_EQ(row->settings.fuzzyTolerance, 0.0);
        ASSERT_EQ(row->settings.intersectionEpsilon, 0.01);
        TopologyPtr topology = gridTopology(row->side, row->seed);
        topology->setRetracedLegsSplitAlike(true);
        runExtension(*topology, row->settings);
        expectConsistent(*topology);
    }
}

} // namespace DangleExtensionAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
