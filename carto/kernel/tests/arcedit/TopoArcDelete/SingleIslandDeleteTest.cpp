// Single and island arc deletion on small topologies.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "arcedit/ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::TopoArcDelete;

// Builds small topologies from literal line specs, runs islandArcDelete or singleArcDelete on them
// and compares the feature ids left with the expected ones. Each case starts from a fresh
// topology, because a deletion changes the one it is given. Overloads with a removed list can hand
// the unlinked arcs to the test, which then owns them and frees them through release. The steps
// below cut and clean the arcs and form faces, and every fixture is built with them.
constexpr std::uint16_t kSteps = Vel::Algorithm::kStepsArcCleanup | Vel::Algorithm::kStepFaces;

typedef AlgorithmVectorT<AlgorithmVectorT<int> > FeatureLists;

// A set, so a feature cut into several arcs counts once; where the number of arcs matters the
// tests use the size of liveArcs.
std::set<int> idsOf(Topology& topology)
{
    std::set<int> ids;
    for (const TopoArc* arc : liveArcs(topology))
        ids.insert(arc->getID());
    return ids;
}

// Destroys recorded arcs, which the topology no longer owns, and empties the list so that no freed
// pointer stays in it.
void release(AlgorithmVectorT<TopoArc*>& removed)
{
    for (TopoArc*& arc : removed)
        TopoArc::destroyArc(arc);
    removed.clear();
}

// A square of side 1.25: length 5, area 1.5625.
LineSpec square(int id, double x, double y)
{
    // The first point is repeated at the end to close the ring. 1.25 and the sum 5.0 are exact in
    // binary, so a limit of 5.0 tests true equality and not rounding.
    return {{{x, y}, {x + 1.25, y}, {x + 1.25, y + 1.25}, {x, y + 1.25}, {x, y}}, id, 0};
}

TEST(TopoArcDeleteIsland, LimitsAndModes)
{
    // The result is what the call returns, and gone tells whether the square was removed. They
    // differ when the limits are usable but not undercut: the call returns true and the square
    // stays.
    struct Case {
        double length;
        double area;
        bool result;
        bool gone;
    };
    // A zero limit switches its test off. With two positive limits both must be undercut: 5 < 5.01
    // and 1.5625 < 1.6 remove the square, while an area limit of 1.5 keeps it. A negative limit
    // makes the call fail even if the other one is usable.
    const Case cases[] = {
        {5.0, 0.0, true, false},   // strict length test
        {5.01, 0.0, true, true},   // length only
        {0.0, 1.6, true, true},    // area only
        {0.0, 1.5, true, false},   //
        {5.01, 1.6, true, true},   // both undercut
        {5.01, 1.5, true, false},  // area not undercut
        {4.9, 1.6, true, false},   // length not undercut
        {0.0, 0.0, false, false},  // no mode
        {-1.0, 1.6, false, false}, // a negative limit gives no mode
        {5.01, -1.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.area));
        // Feature 2 is an open line apart from the square, so it must survive every row.
        TopologyPtr t = buildTopology({square(1, 0, 0), {{{10, 0}, {20, 0}}, 2, 0}}, kSteps);
        AlgorithmVectorT<int> layers;
        EXPECT_EQ(TopoArcDelete::islandArcDelete(t.get(), layers, c.length, c.area, false), c.result);
        EXPECT_EQ(idsOf(*t).count(1), c.gone ? 0u : 1u);
        EXPECT_EQ(idsOf(*t).count(2), 1u);
        expectConsistent(*t);
    }
    TopologyPtr empty(Topology::createTopology());
    AlgorithmVectorT<int> layers;
    EXPECT_FALSE(TopoArcDelete::islandArcDelete(empty.get(), layers, 10.0, 0.0, true));
    EXPECT_FALSE(TopoArcDelete::islandArcDelete(nullptr, layers, 10.0, 0.0, true));
}

// Three arcs of three features around a triangle meet at pseudo nodes only.
TEST(TopoArcDeleteIsland, PseudoNodeRingFoundFromEveryArc)
{
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        // The sides belong to different features and so stay three arcs instead of joining into
        // one closed arc. The ring is about 28.9 long (10 + 9.43 + 9.43), well below the limit of
        // 100.
        TopologyPtr t = buildTopology({{{{0, 0}, {10, 0}}, 1, 0},
                                       {{{10, 0}, {5, 8}}, 2, 0},
                                       {{{5, 8}, {0, 0}}, 3, 0},
                                       {{{30, 0}, {40, 0}}, 4, 0}},
                                      kSteps);
        ASSERT_EQ(liveArcs(*t).size(), 4u);
        // Only the arc of one feature may start the search.
        AlgorithmVectorT<int> layers;
        layers.push_back(0);
        FeatureLists lists(1);
        // The feature list at index 0 goes with the layer at index 0, so only this one feature
        // passes the filter.
        lists[0].push_back(start);
        AlgorithmVectorT<TopoArc*> removed;
        EXPECT_TRUE(TopoArcDelete::islandArcDelete(removed, t.get(), layers, lists, 100.0, 0.0, false, nullptr,
                                                   true, 0.0, true));
        EXPECT_EQ(idsOf(*t), std::set<int>{4});
        // The whole ring is removed and recorded, although two of its arcs are not in the feature
        // list.
        EXPECT_EQ(removed.size(), 3u);
        for (const TopoArc* arc : removed)
            EXPECT_EQ(arc->getStartNode(), nullptr);
        release(removed);
        expectConsistent(*t);
    }
}

// Loops hanging at a junction: a loop of two arcs through a pseudo node,
// and a closed arc. Both go only with attached loops included.
TEST(TopoArcDeleteIsland, AttachedLoopsOnlyWhenAsked)
{
    // Features 1 and 2 form a loop 40 long. They meet at (10,10) with nothing else, while at (0,0)
    // the spur 8 makes a third spoke and so a junction.
    const std::vector<LineSpec> twoArcLoop = {{{{0, 0}, {10, 0}, {10, 10}}, 1, 0},
                                              {{{10, 10}, {0, 10}, {0, 0}}, 2, 0},
                                              {{{0, 0}, {-10, 0}}, 8, 0}};
    const std::vector<LineSpec> closedArc = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 0},
                                             {{{0, 0}, {-10, 0}}, 8, 0}};
    for (const std::vector<LineSpec>* fixture : {&twoArcLoop, &closedArc}) {
        for (bool attached : {false, true}) {
            SCOPED_TRACE(std::string(fixture == &closedArc ? "closed" : "two arcs") + (attached ? " attached" : ""));
            TopologyPtr t = buildTopology(*fixture, kSteps);
            if (fixture == &closedArc) {
                // Type 3 is a closed arc whose node carries other arcs too; this makes sure the
                // build kept the loop as one such arc.
                ASSERT_EQ(TopoArcDelete::getTopoArcType(arcOf(*t, 0, 1)), 3);
            }
            AlgorithmVectorT<int> layers;
            EXPECT_TRUE(TopoArcDelete::islandArcDelete(t.get(), layers, 100.0, 0.0, attached));
            EXPECT_EQ(idsOf(*t).count(1), attached ? 0u : 1u);
            EXPECT_EQ(idsOf(*t).count(8), 1u);
            expectConsistent(*t);
        }
    }
}

// A short isolated line of three arcs through pseudo nodes.
TEST(TopoArcDeleteSingle, WholeLineOrEndArcs)
{
    const std::vector<LineSpec> line = {{{{0, 0}, {10, 0}}, 1, 0},
                                        {{{10, 0}, {20, 0}}, 2, 0},
                                        {{{20, 0}, {30, 0}}, 3, 0},
                                        {{{0, 50}, {100, 50}}, 4, 0}};
    {
        TopologyPtr t = buildTopology(line, kSteps);
        AlgorithmVectorT<int> layers;
        AlgorithmVectorT<TopoArc*> removed;
        FeatureLists lists;
        EXPECT_TRUE(
            TopoArcDelete::singleArcDelete(removed, t.get(), 50.0, layers, lists, nullptr, false, 0.0, true));
        EXPECT_EQ(idsOf(*t), std::set<int>{4});
        std::set<int> recorded;
        for (const TopoArc* arc : removed)
            recorded.insert(arc->getID());
        EXPECT_EQ(recorded, (std::set<int>{1, 2, 3}));
        release(removed);
        expectConsistent(*t);
    }
    {
        TopologyPtr t = buildTopology(line, kSteps);
        AlgorithmVectorT<int> layers;
        EXPECT_TRUE(TopoArcDelete::singleArcDelete(t.get(), 50.0, layers));
        // This overload takes only the two end arcs, so the middle arc 2 is left.
        EXPECT_EQ(idsOf(*t), (std::set<int>{2, 4}));
        expectConsistent(*t);
    }
    TopologyPtr t = buildTopology(line, kSteps);
    AlgorithmVectorT<int> layers;
    EXPECT_FALSE(TopoArcDelete::singleArcDelete(t.get(), 0.0, layers));
    EXPECT_FALSE(TopoArcDelete::singleArcDelete(nullptr, 10.0, layers));
    EXPECT_EQ(liveArcs(*t).size(), 4u);
}

// Isolated lines with a point of interest at their far end: one arc of
// length 10, and three arcs of length 30 in all, whose first arc (away from
// the point) must not take the spared last arc with it.
TEST(TopoArcDeleteSingle, PointOfInterestSparesUnlessLengthCovers)
{
    const std::vector<LineSpec> one = {{{{0, 0}, {10, 0}}, 1, 0}, {{{0, 50}, {100, 50}}, 9, 0}};
    const std::vector<LineSpec> three = {{{{0, 0}, {10, 0}}, 1, 0},
                                         {{{10, 0}, {20, 0}}, 2, 0},
                                         {{{20, 0}, {30, 0}}, 3, 0},
                                         {{{0, 50}, {100, 50}}, 9, 0}};
    for (const std::vector<LineSpec>* fixture : {&one, &three}) {
        // The total length is also the x of the far end, where the point is placed.
        const double length = fixture == &one ? 10.0 : 30.0;
        // Each pair holds the length given for the point and whether the line goes. Reaching the
        // line's length is enough: for the line of 10, 5 spares it and 10 does not.
        const std::vector<std::pair<double, bool> > cases = {
            {0.0, false}, {-1.0, false}, {length / 2, false}, {length, true}, {2 * length, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(length) + " / " + std::to_string(c.first));
            TopologyPtr t = buildTopology(*fixture, kSteps);
            TopoArcDelete::PointIndex index;
            // The same array serves as both corners, so the rectangle shrinks to a single point.
            const double at[2] = {length, 0.0};
            index.insertRect(at, at, 7);
            AlgorithmVectorT<int> layers;
            FeatureLists lists;
            AlgorithmVectorT<TopoArc*> removed;
            EXPECT_TRUE(TopoArcDelete::singleArcDelete(removed, t.get(), 50.0, layers, lists, &index, true, c.first,
                                                       false));
            // The last argument turns recording off, so the list stays empty even when arcs are
            // deleted and there is nothing to release.
            EXPECT_TRUE(removed.empty());
            // A spared line must stay whole: for the three-arc line that means 1, 2, 3 and 9, not
            // just the arc touching the point.
            EXPECT_EQ(idsOf(*t), c.second ? std::set<int>{9} : [&] {
                std::set<int> all;
                for (const LineSpec& spec : *fixture)
                    all.insert(spec.id);
                return all;
            }());
        }
    }
}

} // namespace
