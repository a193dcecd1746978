#pragma once

// Small topologies for the polygon split tests: lines with their feature
// and layer ids built into a topology with faces, and the face that holds
// a point.

#include "arcedit/ArcEditTestSupport.h"

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/Polygon.h>

#include <vector>

namespace SplitTest {

using ArcEditTest::LineSpec;
using ArcEditTest::TopologyPtr;
using ArcEditTest::XY;
using Vel::Algorithm::NetPolygon;
using Vel::CartoKernel::PolygonSplit;

// The net polygon whose ring contains the point.
inline NetPolygon* faceAt(Vel::Algorithm::Topology& topology, XY point)
{
    for (NetPolygon* polygon : topology.getNetPolygons())
        if (polygon != nullptr && polygon->getPolygon() != nullptr &&
            polygon->getPolygon()->containPoint(Vel::Geometries::Point(point.x, point.y)))
            return polygon;
    return nullptr;
}

inline TopologyPtr build(const std::vector<LineSpec>& lines)
{
    return ArcEditTest::buildTopology(lines, ArcEditTest::kStepsWithFaces);
}

// Three unit squares in a row, x from 0 to 3; the arcs of the middle one's
// two sides carry the layer ids given.
inline TopologyPtr threeSquares(int leftSideLayer = 1, int rightSideLayer = 1, int otherLayer = 1)
{
    return build({{{{0, 0}, {1, 0}}, 1, otherLayer},
                  {{{1, 0}, {2, 0}}, 2, otherLayer},
                  {{{2, 0}, {3, 0}}, 3, otherLayer},
                  {{{3, 0}, {3, 1}}, 4, otherLayer},
                  {{{3, 1}, {2, 1}}, 5, otherLayer},
                  {{{2, 1}, {1, 1}}, 6, otherLayer},
                  {{{1, 1}, {0, 1}}, 7, otherLayer},
                  {{{0, 1}, {0, 0}}, 8, otherLayer},
                  {{{1, 0}, {1, 1}}, 9, leftSideLayer},
                  {{{2, 0}, {2, 1}}, 10, rightSideLayer}});
}

inline std::vector<Vel::Geometries::Point> splitNodePoints(const PolygonSplit& split)
{
    PolygonSplit::NodeList nodes;
    split.getSplitNodes(nodes);
    std::vector<Vel::Geometries::Point> points;
    for (const Vel::Algorithm::TopoNode* node : nodes)
        points.push_back(node->getPoint());
    return points;
}

} // namespace SplitTest
