// Point selection near intersections, bends, flat stretches and nodes of a
// road network.

#include <CartoKernel/network/PointGroupNetSimplifier.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>

#include "arcedit/ArcEditTestSupport.h"

#include <Geometries/PointID.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::PointGroupNetSimplifier;
using Vel::CartoKernel::PointGroupSimplifyPara;
using Vel::Geometries::PointID;

// Builds tiny road networks, places a few numbered points around them and checks which points
// PointGroupNetSimplifier selects under a single parameter record. Every test goes through the
// select helper, which turns these specs into real points, runs the simplifier and returns the
// chosen IDs. Topology and record are made anew for each case, so no state carries over from one
// run to the next. Expected results are sets or plain counts, so selection order itself is not
// checked.
struct PointSpec {
    double x;
    double y;
    int id;
    char layer = 0;
};

// Runs the simplifier over the points with one record; the IDs selected,
// in selection order.
std::vector<int> select(Topology& topology, const std::vector<PointSpec>& specs, PointGroupSimplifyPara* record,
                        bool sameLayer = true)
{
    // These own the points, while the group holds raw pointers to them. They are declared before
    // the simplifier and so outlive it, and the results are reduced to IDs before either goes
    // away.
    std::vector<std::unique_ptr<PointID> > points;
    Vel::Geometries::GeoVectorT<PointID*> group;
    for (const PointSpec& s : specs) {
        points.emplace_back(new PointID(s.x, s.y, s.id, s.layer));
        group.push_back(points.back().get());
    }
    PointGroupNetSimplifier simplifier;
    simplifier.setTopology(&topology);
    // With true the layers play no part in the ranking; with false the smaller layer wins first
    // and distance decides among equals.
    simplifier.setSameLayerID(sameLayer);
    simplifier.addPointGroup(group);
    simplifier.addPointGroupSimplifyPara(record, true);
    simplifier.dealPointGroups();
    std::vector<int> ids;
    for (const PointID* p : simplifier.getResultPointGroup())
        ids.push_back(p->getID());
    return ids;
}

// Drops order and repeats, so a point selected twice would not show up in a comparison of sets.
std::set<int> asSet(const std::vector<int>& ids)
{
    return std::set<int>(ids.begin(), ids.end());
}

// A crossing of four roads at the origin.
TopologyPtr crossing()
{
    // The four roads share the end point (0, 0), which makes one node of four arcs there and a
    // dangling end 50 away on each side.
    return buildTopology({{{{0, 0}, {50, 0}}, 1, 0},
                          {{{0, 0}, {-50, 0}}, 2, 0},
                          {{{0, 0}, {0, 50}}, 3, 0},
                          {{{0, 0}, {0, -50}}, 4, 0}},
                         Vel::Algorithm::kStepsArcCleanup);
}

TEST(PointGroupNetSimplifier, IntersectionCountsAndOrder)
{
    // Distances 1 to 4 from the crossing; layers 3, 1, 2, 1.
    const std::vector<PointSpec> points = {{1, 1, 1, 3}, {-2, 2, 2, 1}, {3, -3, 3, 2}, {-4, -4, 4, 1}};
    struct Case {
        const char* name;
        int count;
        double buffer;
        bool sameLayer;
        std::set<int> selected;
    };
    // With two wanted, points 1 and 2 are nearest, but with layers in force the two points of
    // layer 1, numbers 2 and 4, win although 1 is closer. A negative count takes all found. The
    // buffer is a closed square window: at 3.0 the point (3, -3) lies on its corner and is still
    // selected, though it is about 4.24 from the crossing.
    const Case cases[] = {
        {"all found", -1, 5.0, true, {1, 2, 3, 4}},
        {"more than found", 10, 5.0, true, {1, 2, 3, 4}},
        {"two nearest", 2, 5.0, true, {1, 2}},
        {"two of smallest layer, then nearest", 2, 5.0, false, {2, 4}},
        {"none", 0, 5.0, true, {}},
        {"negative buffer", -1, -5.0, true, {}},
        {"closed window", -1, 3.0, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr t = crossing();
        PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
        record->setIntersection(true);
        record->setIntersectionBuffer(c.buffer);
        record->setIntersectionSelect(c.count);
        EXPECT_EQ(asSet(select(*t, points, record, c.sameLayer)), c.selected);
    }
}

TEST(PointGroupNetSimplifier, OnePointPerLocation)
{
    TopologyPtr t = crossing();
    PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
    record->setIntersection(true);
    record->setIntersectionBuffer(5.0);
    record->setIntersectionSelect(-1);
    record->setDangle(true);
    // Large enough that the dangling end at (50, 0) reaches (40, 1) as well as (1, 1), which the
    // intersection also finds. The result of 2 therefore shows that a location is taken once, both
    // within one search and across the two kinds of node.
    record->setDangleBuffer(60.0);
    record->setDangleSelect(-1);
    EXPECT_EQ(select(*t, {{1, 1, 1}, {1, 1, 2}, {40, 1, 3}, {40, 1, 4}}, record).size(), 2u);
}

// Clusters of a star of five roads: a node passes when more than half of
// its arcs belong to them.
TEST(PointGroupNetSimplifier, NodeFilterByClusters)
{
    // Two of five arcs are 0.4 and fail the node; three of five are 0.6 and let its point through.
    for (int members : {2, 3}) {
        SCOPED_TRACE(members);
        TopologyPtr t = buildTopology({{{{0, 0}, {50, 0}}, 1, 0},
                                       {{{0, 0}, {-50, 0}}, 2, 0},
                                       {{{0, 0}, {0, 50}}, 3, 0},
                                       {{{0, 0}, {0, -50}}, 4, 0},
                                       {{{0, 0}, {30, 30}}, 5, 0}},
                                      Vel::Algorithm::kStepsArcCleanup);
        PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
        record->setIntersection(true);
        record->setIntersectionBuffer(5.0);
        record->setIntersectionSelect(-1);
        AlgorithmVectorT<int> fids;
        for (int id = 1; id <= members; ++id)
            fids.push_back(id);
        // The cluster names layer 0 and roads 1 to the member count, so the remaining arms of the
        // star stay outside it.
        record->addRestrictCluster(0, fids);
        EXPECT_EQ(select(*t, {{1, 1, 1}}, record).size(), members == 3 ? 1u : 0u);
    }
}

// A zigzag road with three bend vertices, two points near each.
TEST(PointGroupNetSimplifier, BendsPickByWholeCycles)
{
    const std::vector<PointSpec> points = {{10, 9, 1}, {10, 8, 2}, {20, -9, 3},
                                           {20, -8, 4}, {30, 9, 5}, {30, 8, 6}};
    struct Case {
        const char* name;
        int count;
        double buffer;
        std::size_t selected;
    };
    // A count of 5 over three vertices takes one point from each in a first round and completes
    // the second round, so 6 are selected instead of 5. A count of 2 stops after two points.
    // Unlike at intersections, a negative count selects nothing here.
    const Case cases[] = {
        {"count above vertices: whole cycles", 5, 3.0, 6},
        {"count below vertices", 2, 3.0, 2},
        {"negative count", -1, 3.0, 0},
        {"negative buffer", 5, -3.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr t = buildTopology({{{{0, 0}, {10, 10}, {20, -10}, {30, 10}, {40, 0}}, 1, 0},
                                       {{{0, 100}, {40, 100}}, 2, 0}},
                                      Vel::Algorithm::kStepsArcCleanup);
        PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
        record->setBend(true);
        record->setBendHeight(5.0);
        record->setBendBuffer(c.buffer);
        record->setBendSelect(c.count);
        // Flat selection is on as well, with the same buffer and count, so the totals cover both
        // searches together.
        record->setFlat(true);
        record->setFlatBuffer(c.buffer);
        record->setFlatLength(5.0);
        record->setFlatSelect(c.count);
        // Points along the straight two-point road are never candidates.
        std::vector<PointSpec> all = points;
        // This point is only 1 away from the straight road and well inside the buffer of 3, but
        // that road has no inner vertex to search from. Selecting it would turn the expected 6
        // into 7.
        all.push_back({20, 101, 9});
        EXPECT_EQ(select(*t, all, record).size(), c.selected);
    }
}

// A point in the buffer beyond the first vertex of an open arc lies in the
// end cap and is not selected; on a closed arc it is.
TEST(PointGroupNetSimplifier, EndCapsOfOpenArcs)
{
    // Point 1 is within 2 of the vertex (1, 0) yet lies at x = -0.5, behind the start of the line
    // at x = 0. Point 2 lies alongside the road and is expected in both cases.
    const std::vector<PointSpec> points = {{-0.5, 0.2, 1}, {1.5, 0.5, 2}};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        // The closed variant returns to (0, 0), so the line has no free end there and the end cap
        // rule does not apply.
        const std::vector<XY> line = closed ? std::vector<XY>{{0, 0}, {1, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}
                                            : std::vector<XY>{{0, 0}, {1, 0}, {10, 0}};
        TopologyPtr t = buildTopology({{line, 1, 0}}, Vel::Algorithm::kStepsArcCleanup);
        PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
        record->setFlat(true);
        record->setFlatBuffer(2.0);
        record->setFlatSelect(5);
        const std::set<int> expected = closed ? std::set<int>{1, 2} : std::set<int>{2};
        EXPECT_EQ(asSet(select(*t, points, record)), expected);
    }
}

} // namespace
