#pragma once

// A skeleton network laid arc by arc into an optimiser's own topology, for
// the burr and cross-burr passes: lines, anchored arms (an arc whose far
// end is a junction of two long arms, so that it counts as no dangle), and
// readings of what is left.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace Vel {
namespace RefineKernel {
namespace SkeletonBurrTest {

class BurrNetwork {
public:
    explicit BurrNetwork(double tShapeLength)
    {
        m_optimize.setTShapeLength(tShapeLength);
        m_optimize.setDangleLengthMinus(false);
    }

    SkeletonLinesOptimize& optimize() { return m_optimize; }
    Algorithm::Topology& topology() { return *m_optimize.getTopology(); }

    Algorithm::TopoArc* line(const SkeletonTest::Corners& corners, std::uint64_t attribute = 0)
    {
        Algorithm::TopoArc* arc =
            topology().addLineString(SkeletonTest::makeLine(corners), true, m_count++, 0, attribute, -1);
        EXPECT_NE(arc, nullptr);
        return arc;
    }
    // A dangle from the point in the direction (degrees) with the length.
    Algorithm::TopoArc* ray(double x, double y, double degrees, double length, std::uint64_t attribute = 0)
    {
        const double a = degrees * 3.14159265358979323846 / 180.0;
        return line({{x, y}, {x + length * std::cos(a), y + length * std::sin(a)}}, attribute);
    }
    // An arc from the point in the direction to a junction 30 away, which
    // two arms of 50 make no free end.
    Algorithm::TopoArc* anchored(double x, double y, double degrees)
    {
        const double a = degrees * 3.14159265358979323846 / 180.0;
        const double fx = x + 30 * std::cos(a);
        const double fy = y + 30 * std::sin(a);
        Algorithm::TopoArc* arc = line({{x, y}, {fx, fy}});
        ray(fx, fy, degrees + 60, 50);
        ray(fx, fy, degrees - 60, 50);
        return arc;
    }

    Algorithm::TopoNode* node(double x, double y)
    {
        const auto nodes = topology().findTopoNode(Geometries::Point(x, y), 1e-9);
        return nodes.empty() ? nullptr : nodes[0];
    }
    // Whether some arc still ends within 1e-9 of the point.
    bool endsAt(double x, double y)
    {
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs()) {
            const Geometries::LineString* l = arc->getLineString();
            for (std::uint64_t i : {std::uint64_t(0), l->getPointsCount() - 1}) {
                if (std::hypot(l->getPoint(i).getX() - x, l->getPoint(i).getY() - y) < 1e-9)
                    return true;
            }
        }
        return false;
    }
    // Whether some arc passes within 1e-9 of the point at a vertex.
    bool hasVertex(double x, double y)
    {
        for (const Algorithm::TopoArc* arc : topology().getTopoArcs()) {
            for (const Geometries::Point& p : arc->getLineString()->getPoints()) {
                if (std::hypot(p.getX() - x, p.getY() - y) < 1e-9)
                    return true;
            }
        }
        return false;
    }
    std::size_t arcCount() { return topology().getTopoArcsSize(); }
    SkeletonLinesOptimize::NodeList nodesOver(std::size_t spokes, bool exactly)
    {
        SkeletonLinesOptimize::NodeList out;
        for (Algorithm::TopoNode* n : topology().getTopoNodes()) {
            const std::size_t s = n->getArcSpokes().size();
            if (exactly ? s == spokes : s > spokes)
                out.push_back(n);
        }
        return out;
    }

private:
    SkeletonLinesOptimize m_optimize;
    int m_count = 0;
};

} // namespace SkeletonBurrTest
} // namespace RefineKernel
} // namespace Vel
