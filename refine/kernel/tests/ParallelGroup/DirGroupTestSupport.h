#ifndef VEL_REFINEKERNEL_TESTS_DIRGROUPTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_DIRGROUPTESTSUPPORT_H

// Direction-group fixtures: a probe that opens the class's steps and
// records, rows of parallel strokes built with the road-shape fixture, and
// the invariants every recognition leaves.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace DirGroupTest {

using RoadShapeTest::XY;

// The class's steps and records, opened for the tests.
struct DirProbe : PolylineDirGroup {
    using PolylineDirGroup::cacArcsLength;
    using PolylineDirGroup::cacNameIDLength;
    using PolylineDirGroup::calcAverageAngle;
    using PolylineDirGroup::filterByBendRatio;
    using PolylineDirGroup::filterByLength;
    using PolylineDirGroup::groupByDirection2;
    using PolylineDirGroup::groupByInterValDis;
    using PolylineDirGroup::sortArcByDistance;
    using PolylineDirGroup::sortDirGroup;
    using PolylineDirGroup::recognizeBoundaryArc;
    using PolylineDirGroup::cacWholeDangleArc;
    using PolylineDirGroup::hasOutsideBoundaryArc;
    using PolylineDirGroup::optimizeBoundaryArcWithStroke;
    using PolylineDirGroup::optimizeBoundaryArc;
    using PolylineDirGroup::isTrueBoundaryArc;
    using PolylineDirGroup::cacSrsTopoArc;
    using PolylineDirGroup::selectStep;
    using PolylineDirGroup::filterByExtension;

    using PolylineDirGroup::m_angleDiffEpsilon;
    using PolylineDirGroup::m_bendRatio;
    using PolylineDirGroup::m_delegateLineSegments;
    using PolylineDirGroup::m_dirGroups;
    using PolylineDirGroup::m_groupBoundaryArcs;
    using PolylineDirGroup::m_inPolygonArcs;
    using PolylineDirGroup::m_strokeAngles;
    using PolylineDirGroup::m_strokeIndex;
    using PolylineDirGroup::m_strokeLengths;
    using PolylineDirGroup::m_strokes;

    // The stroke number of the arc; the stroke count when it is none.
    std::uint64_t strokeOf(const Algorithm::TopoArc* arc) const
    {
        for (std::uint64_t i = 0; i < m_strokes.size(); ++i)
            if (m_strokes[i] == arc)
                return i;
        return m_strokes.size();
    }
    // The group holding the arc's stroke, and its place; the group count
    // when none does.
    std::size_t groupOf(const Algorithm::TopoArc* arc) const
    {
        const std::uint64_t stroke = strokeOf(arc);
        for (std::size_t g = 0; g < m_dirGroups.size(); ++g)
            for (std::uint64_t s : m_dirGroups[g])
                if (s == stroke)
                    return g;
        return m_dirGroups.size();
    }
    // The arcs at the positions of the group.
    std::vector<const Algorithm::TopoArc*> arcsAt(std::size_t group, const std::vector<std::uint64_t>& positions) const
    {
        std::vector<const Algorithm::TopoArc*> out;
        for (std::uint64_t p : positions)
            out.push_back(m_strokes[m_dirGroups[group][p]]);
        return out;
    }
    // The groups as sets of arcs, in group order.
    std::vector<std::vector<const Algorithm::TopoArc*> > groupArcs() const
    {
        std::vector<std::vector<const Algorithm::TopoArc*> > out;
        for (const StrokeList& group : m_dirGroups) {
            out.emplace_back();
            for (std::uint64_t stroke : group)
                out.back().push_back(m_strokes[stroke]);
        }
        return out;
    }
};

// The block: a large square, every arc of the fixture its source arcs.
struct DirBlock {
    RoadShapeTest::RoadFixture f;
    RoadShapeTest::PolygonPtr polygon = RoadShapeTest::rectangle(-10000, -10000, 10000, 10000);

    void load(PolylineDirGroup& group, bool withTopology = true)
    {
        PolylineDirGroup::ArcList arcs;
        for (Algorithm::TopoArc* arc : f.topology()->getTopoArcs())
            arcs.push_back(arc);
        if (withTopology)
            group.setTopology(f.topology());
        group.setBlockPolygon(polygon.get());
        group.setSrsTopoArcs(arcs);
    }
};

// A straight stroke of the length through the middle, at degrees from the
// x axis.
inline Algorithm::TopoArc* dirStroke(RoadShapeTest::RoadFixture& f, const XY& middle, double degrees, double length,
                                     int name, int layer = 1)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(a) * length / 2;
    const double dy = std::sin(a) * length / 2;
    return f.road({{middle.first - dx, middle.second - dy}, {middle.first + dx, middle.second + dy}}, name, layer);
}

// A row of count flat strokes of the length, spacing apart upwards from y0.
inline std::vector<Algorithm::TopoArc*> dirRow(RoadShapeTest::RoadFixture& f, int count, double length,
                                               double spacing, double y0, int firstName)
{
    std::vector<Algorithm::TopoArc*> row;
    for (int i = 0; i < count; ++i)
        row.push_back(f.road({{0, y0 + spacing * i}, {length, y0 + spacing * i}}, firstName + i));
    return row;
}

// What every recognition leaves: one entry per stroke in each per-stroke
// record, every straight stroke in exactly one group and no bent one in
// any, and a parallel ratio between 0 and 1.
inline void expectDirInvariants(const DirProbe& probe)
{
    const std::size_t n = probe.m_strokes.size();
    EXPECT_EQ(probe.m_delegateLineSegments.size(), n);
    EXPECT_EQ(probe.m_strokeAngles.size(), n);
    EXPECT_EQ(probe.m_strokeLengths.size(), n);
    std::vector<int> memberships(n, 0);
    for (const PolylineDirGroup::StrokeList& group : probe.m_dirGroups)
        for (std::uint64_t stroke : group) {
            ASSERT_LT(stroke, n);
            ++memberships[stroke];
        }
    for (std::size_t i = 0; i < n && i < probe.m_delegateLineSegments.size(); ++i) {
        const double chord = probe.m_delegateLineSegments[i].getLength();
        const double length = probe.m_strokes[i]->getLineString()->getLength();
        const bool bent = probe.m_bendRatio > chord / length;
        EXPECT_EQ(memberships[i], bent ? 0 : 1) << "stroke " << i;
    }
    const double ratio = probe.cacParallelRatio();
    EXPECT_GE(ratio, 0.0);
    EXPECT_LE(ratio, 1.0);
}

} // namespace DirGroupTest
} // namespace RefineKernel
} // namespace Vel

#endif
