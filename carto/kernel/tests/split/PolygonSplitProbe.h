#pragma once

// Test access to the working state of PolygonSplit: skeleton lines,
// split nodes and a triangulation set up by hand, and the joining step run
// on them.

#include "arcedit/ArcEditTestSupport.h"

#include <CartoKernel/split/PolygonSplit.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <vector>

namespace Vel {
namespace CartoKernel {

class PolygonSplitProbe {
public:
    // Puts the lines into the skeleton topology and the skeleton line
    // list, as the skeleton step would.
    static void setSkeleton(PolygonSplit& split, const std::vector<std::vector<ArcEditTest::XY> >& lines)
    {
        split.prepareSkeletonTopology();
        for (const auto& points : lines) {
            Geometries::LineString* line = ArcEditTest::makeLine(points);
            split.m_skeletonTopology->addGeometry(line, -1, -1, 0, -1);
            split.m_skeletonLines.push_back(line);
        }
        split.m_skeletonTopology->dealArcsIntersection();
    }

    // Makes the nodes split nodes and triangulates the source polygon with
    // its inside triangles flagged.
    static void prepareJoin(PolygonSplit& split, const std::vector<const Algorithm::TopoNode*>& splitNodes)
    {
        for (const Algorithm::TopoNode* node : splitNodes)
            split.m_splitNodes.insert(node);
        split.indexSplitNodes();
        if (split.m_delaunayTopology == nullptr)
            split.m_delaunayTopology = Algorithm::DelaunayTopology::create();
        const Geometries::Polygon* shape = split.m_sourcePolygon->getPolygonWithIsland();
        split.m_delaunayTopology->addGeometry(shape, -1, true, false);
        split.m_delaunayTopology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
        TriangleGenerate::setTriangleFlagInGeometry(split.m_delaunayTopology, shape, true);
    }

    // The split node findSplitNode gives for the point, and the first node
    // the split-node tree lists for it.
    static const Algorithm::TopoNode* findSplitNode(const PolygonSplit& split, const Geometries::Point& p)
    {
        return split.findSplitNode(p);
    }
    static const Algorithm::TopoNode* firstInTree(const PolygonSplit& split, const Geometries::Point& p)
    {
        const double xy[2] = {p.getX(), p.getY()};
        std::vector<const Algorithm::TopoNode*> found;
        split.splitNodeTree().searchRect(xy, xy, found);
        return found.empty() ? nullptr : found.front();
    }

    // Joins the given unreached split nodes to the skeleton.
    static void join(PolygonSplit& split, const std::vector<const Algorithm::TopoNode*>& unreached)
    {
        Geometries::MultiLineString* skeleton = Geometries::GeometryFactory::createMultiLineString();
        for (Algorithm::TopoArc* arc : split.m_skeletonTopology->getTopoArcs())
            if (arc != nullptr && arc->getLineString() != nullptr)
                skeleton->addLineString(arc->getLineString(), true);
        PolygonSplit::NodeList nodes;
        for (const Algorithm::TopoNode* node : unreached)
            nodes.push_back(node);
        PolygonSplit::JunctionList rays;
        split.calcNewSkeleton(split.m_delaunayTopology, nodes, rays, skeleton);
        skeleton->clear(false);
        Geometries::GeometryFactory::destoryGeometry(skeleton);
    }
};

} // namespace CartoKernel
} // namespace Vel
