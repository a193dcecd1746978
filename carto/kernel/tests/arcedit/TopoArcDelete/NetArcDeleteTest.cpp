// Network arc deletion on small meshes.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "arcedit/ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::TopoArcDelete;

constexpr std::uint16_t kSteps = Vel::Algorithm::kStepsArcCleanup | Vel::Algorithm::kStepFaces;

typedef AlgorithmVectorT<AlgorithmVectorT<int> > FeatureLists;

struct NetRun {
    double length = 12.0;
    double area = 1e16;
    std::uint64_t style = 0;
    double angle = 0.0;
    std::vector<int> layers;
    bool pseudo = true;
};

// The feature ids of the removed arcs, in removal order.
std::vector<int> runNet(Topology& topology, const NetRun& run, bool* result = nullptr)
{
    AlgorithmVectorT<int> layers;
    for (int layer : run.layers)
        layers.push_back(layer);
    FeatureLists lists;
    AlgorithmVectorT<TopoArc*> removed;
    const bool ok = TopoArcDelete::netArcDelete(removed, &topology, run.length, layers, lists, run.area, run.pseudo,
                                                run.angle, run.style, true);
    if (result != nullptr)
        *result = ok;
    std::vector<int> ids;
    for (TopoArc*& arc : removed) {
        EXPECT_EQ(arc->getStartNode(), nullptr);
        EXPECT_EQ(arc->getLeftPolygon(), nullptr);
        ids.push_back(arc->getID());
        TopoArc::destroyArc(arc);
    }
    expectConsistent(topology);
    return ids;
}

// Triangle A(0,0) B(10,0) C(5,4) (area 20) above triangle A B D(5,-30)
// (area 150); spokes at C and D make every corner a branch node. AB is 10
// long, AC and BC 6.4, AD and BD 30.4. Arcs of different features never
// join, so A and B stay pseudo nodes once AB is gone.
std::vector<LineSpec> twoFaces()
{
    return {{{{0, 0}, {10, 0}}, 1, 0},   {{{0, 0}, {5, 4}}, 2, 0},    {{{10, 0}, {5, 4}}, 3, 0},
            {{{0, 0}, {5, -30}}, 4, 0},  {{{10, 0}, {5, -30}}, 5, 0}, {{{5, 4}, {5, 10}}, 6, 0},
            {{{5, -30}, {5, -40}}, 7, 0}};
}

TEST(TopoArcDeleteNet, SmallestFaceFirstAndMergedFaceRequeued)
{
    struct Case {
        const char* name;
        double length;
        double area;
        std::vector<int> removed;
    };
    const Case cases[] = {
        // The small face loses its longest side within the limit (AB); the
        // merged face (area 170, two sides of 36.8 through A and B) is too
        // big for the limit 160 ...
        {"merged face above area limit", 40.0, 160.0, {1}},
        // ... and loses a side (AC with AD, joined at A) when the limit
        // admits its new area.
        {"merged face within area limit", 40.0, 180.0, {1, 2, 4}},
        // Every side longer than the limit: retried once, then the run stops.
        {"all sides too long", 5.0, 1e16, {}},
        {"merged sides too long", 12.0, 1e16, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr t = buildTopology(twoFaces(), kSteps);
        ASSERT_EQ(t->getNetPolygonsSize(), 2u);
        NetRun run;
        run.length = c.length;
        run.area = c.area;
        bool ok = false;
        EXPECT_EQ(runNet(*t, run, &ok), c.removed);
        EXPECT_TRUE(ok);
    }
}

// Separate squares of sides 5 to 7 given out of order, each cut by a
// diagonal into two triangles of equal area; the diagonal (id ten times the
// side) is the only side within the limit. The faces are taken smallest
// first across the whole queue, and the twin triangle of a block, gone with
// the merge, is never taken again.
TEST(TopoArcDeleteNet, FacesTakenByAscendingAreaAcrossBlocks)
{
    std::vector<LineSpec> lines;
    const double sides[] = {6.5, 5.0, 7.0, 5.5, 6.0};
    double x = 0.0;
    for (const double s : sides) {
        const int id = static_cast<int>(s * 10.0);
        lines.push_back({{{x, 0}, {x + s, 0}, {x + s, s}}, id + 1, 0});
        lines.push_back({{{x + s, s}, {x, s}, {x, 0}}, id + 2, 0});
        lines.push_back({{{x, 0}, {x + s, s}}, id, 0});
        x += 20.0;
    }
    TopologyPtr t = buildTopology(lines, kSteps);
    ASSERT_EQ(t->getNetPolygonsSize(), 10u);
    NetRun run;
    run.length = 9.95; // above every diagonal (at most 9.9), below every bent side (at least 10)
    EXPECT_EQ(runNet(*t, run), (std::vector<int>{50, 55, 60, 65, 70}));
}

// With arcs of any features joining, A and B are pseudo nodes once AB is
// gone: their arcs are joined, the merged face has two sides of one arc,
// and once one goes, C and D are joined in turn.
TEST(TopoArcDeleteNet, PseudoNodesLeftByRemovalAreJoined)
{
    for (bool pseudo : {false, true}) {
        SCOPED_TRACE(pseudo);
        TopologyPtr t(Topology::createTopology());
        t->setLinkArcStyle(0);
        for (const LineSpec& spec : twoFaces()) {
            Vel::Geometries::LineString* line = makeLine(spec.points);
            t->addGeometry(line, spec.id, spec.layer, spec.attribute, spec.name);
            Vel::Geometries::GeometryFactory::destoryGeometry(line);
        }
        t->dealNodeArcTopology(kSteps);
        ASSERT_EQ(liveArcs(*t).size(), 7u);
        NetRun run;
        run.length = 40.0;
        run.area = 180.0;
        run.pseudo = pseudo;
        EXPECT_EQ(runNet(*t, run).size(), pseudo ? 2u : 3u);
        std::size_t pseudoNodes = 0;
        for (const TopoNode* node : t->getTopoNodes())
            pseudoNodes += node != nullptr && node->getArcSpokeSize() == 2;
        // Joined: the spokes at C and D with the side through B, one arc.
        EXPECT_EQ(liveArcs(*t).size(), pseudo ? 1u : 4u);
        EXPECT_EQ(pseudoNodes, pseudo ? 0u : 3u);
    }
}

TEST(TopoArcDeleteNet, UnusableInputChangesNothing)
{
    TopologyPtr t = buildTopology(twoFaces(), kSteps);
    AlgorithmVectorT<int> layers;
    FeatureLists lists;
    AlgorithmVectorT<TopoArc*> removed;
    EXPECT_FALSE(TopoArcDelete::netArcDelete(removed, t.get(), 0.0, layers, lists, 1e16, true, 0.0, 0, true));
    EXPECT_FALSE(TopoArcDelete::netArcDelete(removed, nullptr, 10.0, layers, lists, 1e16, true, 0.0, 0, true));
    TopologyPtr empty(Topology::createTopology());
    EXPECT_FALSE(TopoArcDelete::netArcDelete(removed, empty.get(), 10.0, layers, lists, 1e16, true, 0.0, 0, true));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(liveArcs(*t).size(), 7u);
}

// Triangle A(0,0) B(10,0) C(4,6): AB 10, BC 8.49, CA 7.21, with a road
// leaving every corner. Road 1 runs along AB and on beyond B, road 2 along
// CA and on beyond A; BC and the road at C carry other names.
std::vector<LineSpec> namedTriangle(int layerOfCA = 0)
{
    return {{{{0, 0}, {10, 0}}, 1, 0, 0, 1},        {{{10, 0}, {4, 6}}, 2, 0, 0, -1},
            {{{4, 6}, {0, 0}}, 3, layerOfCA, 0, 2}, {{{10, 0}, {20, 0}}, 4, 0, 0, 1},
            {{{0, 0}, {-4, -6}}, 5, 0, 0, 2},       {{{4, 6}, {4, 16}}, 6, 0, 0, 3}};
}

TEST(TopoArcDeleteNet, SideChosenByNamesOrLength)
{
    struct Case {
        const char* name;
        std::uint64_t style;
        std::vector<int> removed;
    };
    const Case cases[] = {
        {"longest side within the limit", 0, {1}},
        {"side without a continuing name", TopoArcDelete::kNetStyleNameOnly, {2}},
        {"name keys with layer", TopoArcDelete::kNetStyleNameWithLayer, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr t = buildTopology(namedTriangle(), kSteps);
        ASSERT_EQ(t->getNetPolygonsSize(), 1u);
        NetRun run;
        run.style = c.style;
        EXPECT_EQ(runNet(*t, run), c.removed);
    }
}

TEST(TopoArcDeleteNet, AngleEpsilonChangesNothing)
{
    for (std::uint64_t style : {std::uint64_t(0), TopoArcDelete::kNetStyleNameOnly}) {
        std::vector<std::vector<int> > results;
        for (double angle : {0.0, 0.3, 3.0}) {
            TopologyPtr t = buildTopology(namedTriangle(), kSteps);
            NetRun run;
            run.style = style;
            run.angle = angle;
            results.push_back(runNet(*t, run));
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(results[0], results[2]);
    }
}

TEST(TopoArcDeleteNet, FaceWithArcOutsideRestrictLayersStays)
{
    TopologyPtr t = buildTopology(namedTriangle(1), kSteps);
    NetRun run;
    run.layers = {0};
    EXPECT_TRUE(runNet(*t, run).empty());
    EXPECT_EQ(liveArcs(*t).size(), 6u);
    run.layers = {0, 1};
    EXPECT_EQ(runNet(*t, run), std::vector<int>{1});
}

// A lens between X(0,0) and Y(10,0): a bent side (12.8 long) and a straight
// one (10), with a road leaving each end. The bent side is road 5, which
// goes on beyond X; what else carries a name decides.
TEST(TopoArcDeleteNet, TwoSidedFaceNameScores)
{
    struct Case {
        const char* name;
        int straightName;
        int roadAtYName;
        int removed;
    };
    const Case cases[] = {
        // Equal scores (both sides continue road 5): the length rule takes
        // the longer, bent side.
        {"equal scores", 5, -1, 1},
        // Only the bent side continues a name: the straight side goes.
        // Unnamed roads continue no name, so the unnamed straight side does
        // not score through the unnamed road at Y.
        {"unnamed side scores nothing", -1, -1, 2},
        {"other name scores nothing", 7, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr t = buildTopology({{{{0, 0}, {5, -4}, {10, 0}}, 1, 0, 0, 5},
                                       {{{0, 0}, {10, 0}}, 2, 0, 0, c.straightName},
                                       {{{0, 0}, {-10, 0}}, 3, 0, 0, 5},
                                       {{{10, 0}, {20, 0}}, 4, 0, 0, c.roadAtYName}},
                                      kSteps);
        ASSERT_EQ(t->getNetPolygonsSize(), 1u);
        NetRun run;
        run.length = 15.0;
        run.style = TopoArcDelete::kNetStyleNameOnly;
        EXPECT_EQ(runNet(*t, run), std::vector<int>{c.removed});
    }
}

} // namespace
