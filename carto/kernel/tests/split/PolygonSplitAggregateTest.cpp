// Split aggregation: removing the shared arcs of a polygon and inserting its
// skeleton lines into the same topology, at once or after a layer.

#include "split/PolygonSplitAggregateProbe.h"
#include "split/PolygonSplitTestSupport.h"

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace SplitTest;
using ArcEditTest::setCommon;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::PolygonSplitAggregate;
using Vel::CartoKernel::PolygonSplitAggregateProbe;

constexpr std::uint64_t kStamp = 7;

// A lens A (feature 2) between B (feature 1) and C (feature 3), each added
// as its whole ring, so that the lens's two arcs are shared arcs naming
// both features. Its skeleton is one line from (2,0) to (2,4).
TopologyPtr lensBetweenTwo()
{
    return build({{{{0, 0}, {2, 0}, {1, 2}, {2, 4}, {0, 4}, {0, 0}}, 1, 0},
                  {{{2, 0}, {3, 2}, {2, 4}, {1, 2}, {2, 0}}, 2, 0},
                  {{{2, 0}, {4, 0}, {4, 4}, {2, 4}, {3, 2}, {2, 0}}, 3, 0}});
}

std::size_t stampedArcs(Topology& topology, std::uint64_t stamp)
{
    std::size_t count = 0;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getAttribute() == stamp)
            ++count;
    return count;
}

// The lens's split line: the arc from (2,0) to (2,4) straight along x = 2.
TopoArc* splitLine(Topology& topology)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        bool straight = arc != nullptr;
        for (const auto& point : arc->getLineString()->getPoints())
            straight = straight && std::fabs(point.getX() - 2) < 1e-9;
        if (straight)
            return arc;
    }
    return nullptr;
}

double facesArea(Topology& topology)
{
    double area = 0;
    for (NetPolygon* polygon : topology.getNetPolygons())
        area += polygon->getPolygonWithIsland()->getAera();
    return area;
}

// The areas of the faces, sorted, rounded to 1e-9.
std::vector<long long> faceAreas(Topology& topology)
{
    std::vector<long long> areas;
    for (NetPolygon* polygon : topology.getNetPolygons())
        areas.push_back(std::llround(polygon->getPolygonWithIsland()->getAera() * 1e9));
    std::sort(areas.begin(), areas.end());
    return areas;
}

TEST(PolygonSplitAggregateTest, WithoutSourceOrArcsNothingHappens)
{
    TopologyPtr topology = lensBetweenTwo();
    const std::size_t arcs = topology->getTopoArcsSize();
    NetPolygon* empty = NetPolygon::createNetPolygon();
    for (NetPolygon* source : {static_cast<NetPolygon*>(nullptr), empty}) {
        PolygonSplitAggregate split;
        split.setTopology(topology.get());
        split.setSourcePolygon(source);
        EXPECT_FALSE(split.splitAggregate(false));
        EXPECT_FALSE(split.splitAggregate(true));
        EXPECT_FALSE(split.preSplitAggregate(true));
        EXPECT_TRUE(split.getInsertArcs().empty());
        EXPECT_TRUE(split.getRemoveArcs().empty());
        EXPECT_FALSE(split.postSplitAggregate());
        EXPECT_EQ(topology->getTopoArcsSize(), arcs);
        EXPECT_EQ(topology->getNetPolygonsSize(), 3u);
    }
    NetPolygon::destroyNetPolygon(empty);
}

// The lens split in place under each configuration: whether it succeeds,
// the faces left and the stamped split arcs.
TEST(PolygonSplitAggregateTest, ImmediateSplitConfigurations)
{
    struct Case {
        const char* name;
        bool removeSource;
        bool removeAll;
        bool sharedArcs;
        std::uint64_t stamp;
        bool notNeeded;
        bool result;
        std::size_t faces;
        std::size_t stamped;
    };
    const Case cases[] = {
        {"shared arcs out, line in", true, false, true, kStamp, false, true, 2, 1},
        {"every arc out", true, true, true, kStamp, false, true, 2, 1},
        {"removal off", false, false, true, kStamp, false, true, 4, 1},
        // The split arcs made before the failed removal are deleted (the
        // sanitizer build reports them otherwise).
        {"no shared arc", true, false, false, kStamp, false, false, 3, 0},
        {"no stamp", true, false, true, 0, false, true, 2, 0},
        {"no split needed: only aggregated", true, false, true, kStamp, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = lensBetweenTwo();
        NetPolygon* lens = faceAt(*topology, {2, 2});
        ASSERT_NE(lens, nullptr);
        ASSERT_EQ(lens->getArcsSize(), 2u);
        if (!c.sharedArcs)
            for (TopoArc* arc : lens->getTopoArcs())
                setCommon(arc, {});
        PolygonSplitAggregate split;
        split.setTopology(topology.get());
        split.setRemoveSourceTopoPolygonArc(c.removeSource);
        split.setInsertArcAttribute(c.stamp);
        if (c.notNeeded) {
            split.setSplitNodeCountCondition(PolygonSplit::kCountLess);
            split.setSplitNodeCount(1);
        }
        split.setSourcePolygon(lens);
        EXPECT_EQ(split.splitAggregate(c.removeAll), c.result);
        EXPECT_EQ(topology->getNetPolygonsSize(), c.faces);
        EXPECT_NEAR(facesArea(*topology), 16.0, 1e-9);
        EXPECT_EQ(stampedArcs(*topology, kStamp), c.stamped);
        if (c.result && !c.notNeeded) {
            TopoArc* line = splitLine(*topology);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getAttribute(), c.stamp);
            EXPECT_EQ(ArcEditTest::entity(line), std::make_pair(0, 1));
            EXPECT_EQ(ArcEditTest::flat(line->getCommonFIDs()), std::vector<int>({0, 3}));
        }
        if (c.faces == 2) {
            EXPECT_NE(faceAt(*topology, {1.9, 2}), faceAt(*topology, {2.1, 2}));
        }
    }
}

TEST(PolygonSplitAggregateTest, DeferredSplitMatchesTheImmediateOne)
{
    TopologyPtr topology = lensBetweenTwo();
    PolygonSplitAggregate split;
    split.setTopology(topology.get());
    split.setInsertArcAttribute(kStamp);
    split.setSourcePolygon(faceAt(*topology, {2, 2}));
    ASSERT_TRUE(split.preSplitAggregate(false));
    EXPECT_EQ(split.getInsertArcs().size(), 1u);
    EXPECT_EQ(split.getRemoveArcs().size(), 2u);
    // Nothing changed yet.
    EXPECT_EQ(topology->getNetPolygonsSize(), 3u);
    ASSERT_TRUE(split.postSplitAggregate());
    EXPECT_TRUE(split.getInsertArcs().empty());
    EXPECT_TRUE(split.getRemoveArcs().empty());
    EXPECT_EQ(topology->getNetPolygonsSize(), 2u);
    EXPECT_EQ(stampedArcs(*topology, kStamp), 1u);
    EXPECT_NE(faceAt(*topology, {1.9, 2}), faceAt(*topology, {2.1, 2}));
}

// Without arcs to insert the collected arcs still go, each once even when
// collected twice, and the result is false.
TEST(PolygonSplitAggregateTest, DeferredRemovalWithoutInsertion)
{
    TopologyPtr topology = lensBetweenTwo();
    NetPolygon* lens = faceAt(*topology, {2, 2});
    PolygonSplitAggregate split;
    split.setTopology(topology.get());
    TopoArc* first = lens->getTopoArcs()[0];
    split.getRemoveArcs().push_back(first);
    split.getRemoveArcs().push_back(first);
    EXPECT_FALSE(split.postSplitAggregate());
    EXPECT_TRUE(split.getRemoveArcs().empty());
    EXPECT_EQ(topology->getTopoArcsSize(), 3u);
    EXPECT_EQ(topology->getNetPolygonsSize(), 2u);
    EXPECT_NEAR(facesArea(*topology), 16.0, 1e-9);
}

// A square with a square island: the island as source gives only its own
// arc, the outer face its own arcs and the island's.
TEST(PolygonSplitAggregateTest, SourceArcsOfIslandAndOuterFace)
{
    TopologyPtr topology = build({{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 0},
                                  {{{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}, 2, 0}});
    Vel::Algorithm::IslandPolygon* island = nullptr;
    for (Vel::Algorithm::IslandPolygon* candidate : topology->getIslandPolygons())
        if (candidate->getArcsSize() == 1 && candidate->getTopoArcs()[0]->getID() == 2)
            island = candidate;
    ASSERT_NE(island, nullptr);
    NetPolygon* outer = faceAt(*topology, {1, 1});
    ASSERT_NE(outer, nullptr);
    struct Case {
        const Vel::Algorithm::TopoPolygon* source;
        std::set<int> ids;
    };
    for (const Case& c : {Case{island, {2}}, Case{outer, {1, 2}}}) {
        PolygonSplitAggregate split;
        split.setTopology(topology.get());
        split.setRemoveSourceTopoPolygonArc(false);
        split.setSourcePolygon(c.source);
        split.preSplitAggregate(true);
        std::set<int> ids;
        for (TopoArc* arc : split.getSourceArcs())
            ids.insert(arc->getID());
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(split.getSourceArcs().size(), c.ids.size());
        for (TopoArc*& arc : split.getInsertArcs())
            TopoArc::destroyArc(arc);
        split.clearArcs();
    }
}

// A square with a separate untouched square beside it, and n small
// triangles at quarter coordinates to insert into the first one. With the
// precision 0 left on, the triangles would collapse to points.
struct InsertFixture {
    TopologyPtr topology;
    NetPolygon* untouched;
    std::vector<TopoArc*> triangles;
};

InsertFixture insertFixture(std::size_t n)
{
    InsertFixture f;
    f.topology = build({{{{0, 0}, {64, 0}, {64, 64}, {0, 64}, {0, 0}}, 1, 0},
                        {{{-3, 0}, {-2, 0}, {-2, 1}, {-3, 1}, {-3, 0}}, 2, 0}});
    f.topology->setPrecision(0);
    f.untouched = faceAt(*f.topology, {-2.5, 0.5});
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i % 63) + 1;
        const double y = double(i / 63) + 1;
        Vel::Geometries::LineString* line =
            ArcEditTest::makeLine({{x + 0.25, y + 0.25}, {x + 0.75, y + 0.25}, {x + 0.5, y + 0.75}, {x + 0.25, y + 0.25}});
        TopoArc* arc = TopoArc::createArc(line, true);
        arc->setAttribute(kStamp);
        f.triangles.push_back(arc);
    }
    return f;
}

// 1023 arcs go in by an update, 1024 by a rebuild of every face (the
// untouched square's face is made anew); both routes of both modes end
// with the same faces, the precision off while the arcs go in and back
// after.
TEST(PolygonSplitAggregateTest, InsertionRoutesByArcCount)
{
    for (std::size_t n : {std::size_t(1023), std::size_t(1024)}) {
        std::vector<long long> reference;
        for (bool deferred : {false, true}) {
            for (bool prepared : {true, false}) {
                SCOPED_TRACE(testing::Message() << n << (deferred ? " deferred" : " immediate")
                                                << (prepared ? " prepared" : " other"));
                InsertFixture f = insertFixture(n);
                const std::uint64_t untouchedSerial = f.untouched->getSerial();
                PolygonSplitAggregate split;
                split.setTopology(f.topology.get());
                split.setUpdateInsertPreparedArc(prepared);
                PolygonSplitAggregate::ArcList arcs;
                for (TopoArc* arc : f.triangles)
                    arcs.push_back(arc);
                if (deferred) {
                    split.getInsertArcs() = arcs;
                    ASSERT_TRUE(split.postSplitAggregate());
                } else {
                    ASSERT_TRUE(PolygonSplitAggregateProbe::insertSplitTopoArcs(split, arcs));
                }
                EXPECT_EQ(f.topology->getPrecision(), 0);
                EXPECT_EQ(stampedArcs(*f.topology, kStamp), n);
                EXPECT_EQ(f.topology->getNetPolygonsSize(), n + 2);
                EXPECT_NEAR(facesArea(*f.topology), 64.0 * 64.0 + 1.0, 1e-6);
                const NetPolygon* square = faceAt(*f.topology, {-2.5, 0.5});
                ASSERT_NE(square, nullptr);
                if (prepared || n == 1024) {
                    EXPECT_EQ(square->getSerial() == untouchedSerial, n < 1024);
                }
                const std::vector<long long> areas = faceAreas(*f.topology);
                if (reference.empty())
                    reference = areas;
                EXPECT_EQ(areas, reference);
            }
        }
    }
}

TEST(PolygonSplitAggregateTest, EmptyInsertionIsFalse)
{
    TopologyPtr topology = lensBetweenTwo();
    PolygonSplitAggregate split;
    split.setTopology(topology.get());
    PolygonSplitAggregate::ArcList none;
    EXPECT_FALSE(PolygonSplitAggregateProbe::insertSplitTopoArcs(split, none));
    EXPECT_EQ(topology->getNetPolygonsSize(), 3u);
}

} // namespace
