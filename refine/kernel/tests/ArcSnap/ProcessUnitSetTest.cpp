// The grouping rule of the shared unit steps as the extension processor
// uses it: exact coincidence only, and the second vertex of a (w, w+1)
// position whatever its distance.

#include <RefineKernel/ArcSnap/ProcessUnitSet.h>

#include "ArcSnapTestSupport.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

struct ArcRelease {
    void operator()(Algorithm::TopoArc* arc) const { Algorithm::TopoArc::destroyArc(arc); }
};
typedef std::unique_ptr<Algorithm::TopoArc, ArcRelease> ArcPtr;

ArcPtr looseArc(const std::vector<XY>& points)
{
    Geometries::GeoVectorT<Geometries::Point> vertices;
    for (const XY& p : points)
        vertices.push_back(pt(p));
    return ArcPtr(Algorithm::TopoArc::createArc(Geometries::GeometryFactory::createLineString(vertices), true));
}

TEST(ProcessUnitSet, ExactRuleGroupsCoincidentVerticesAndTakesTheSecondVertex)
{
    for (double apart : {0.0, 1e-9}) {
        SCOPED_TRACE(apart);
        // A's end beside B's short segment; C's end at A's end (or just off
        // it) beside the inside of D.
        ArcPtr a = looseArc({{0, 0}, {0, 5}});
        ArcPtr b = looseArc({{0.1, -0.1}, {0.2, -0.1}, {3, -3}});
        ArcPtr c = looseArc({{apart, 0}, {-5, 0}});
        ArcPtr d = looseArc({{-1, -0.2}, {-1, 5}});
        std::vector<ArcSnap::IntersectionInformation> positions(2);
        positions[0] = {a.get(), 0, b.get(), 0, 1};
        positions[1] = {c.get(), 0, d.get(), 1, 0};
        ArcSnap::ArcLines lines;
        ArcSnap::ProcessUnitSet units(lines);
        ArcSnap::GroupingRule exact;
        exact.epsilon = 0.0;
        exact.segmentSearchGrown = true;
        exact.nearerOfPair = false;
        units.build(positions, exact);
        ASSERT_EQ(units.units().size(), apart == 0.0 ? 1u : 2u);
        const ArcSnap::ProcessUnit& first = units.units()[0];
        // B's vertex 1, though vertex 0 lies nearer.
        ASSERT_EQ(first.innerNodes.size(), 1u);
        EXPECT_EQ(first.innerNodes[0].arc, b.get());
        EXPECT_EQ(first.innerNodes[0].vertexIndex, 1u);
        // One entry per inner or end node, none for the segment node.
        EXPECT_EQ(units.insertPoints().size(), 3u);
        EXPECT_TRUE(units.hasSegmentNode());
    }
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
