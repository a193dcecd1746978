// The small-angle dangles of the arc hook (0x4000, the last pass): short
// dangling branches of line arcs that leave a junction almost alongside
// another of its arcs (spurs and tails running beside a line) are deleted.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"
#include "LinkFrame.h"

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// The smallest angle at the junction between the arc and another of its
// arcs; a full turn where the node is no junction.
double smallestJunctionAngle(const TopoArc* arc, const TopoNode* junction)
{
    if (junction->getArcSpokeSize() < 3)
        return Mathematics::MathT<double>::PI_TWO;
    const Point& own = innerVertexAt(arc, junction);
    double smallest = Mathematics::MathT<double>::PI_TWO;
    for (const TopoArc* spoke : junction->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc || spoke->getPointsCount() < 2)
            continue;
        const double angle = GeometryAlgorithm::cacAngle(junction->getPoint(), own, innerVertexAt(spoke, junction),
                                                         GeometryAlgorithm::GeoALG_ZERO);
        if (angle < smallest)
            smallest = angle;
    }
    return smallest;
}

} // namespace

void TopoArcHook::dealSmallAngleDangleArc()
{
    if (m_topology == nullptr)
        return;
    // The pass ends joining pseudo nodes, which no record lists.
    dropEntityIndex();
    Algorithm::AlgorithmVectorT<TopoArc*> branch;
    // Every sweep that goes on deletes at least one arc.
    while (true) {
        Algorithm::AlgorithmVectorT<TopoArc*> doomed;
        std::unordered_set<const TopoArc*> taken;
        for (TopoNode* node : m_topology->getTopoNodes()) {
            TopoArc* arc = ArcHookLinks::dangleArcOf(node);
            if (arc == nullptr || !isLineArc(arc))
                continue;
            branch.clear();
            CartoKernel::TopoArcDelete::getFalseDangleArc(arc, ArcHookLinks::farNodeOf(arc, node), branch);
            if (branch.empty())
                continue;
            double length = 0.0;
            for (const TopoArc* piece : branch)
                length += piece->getLineString()->getLength();
            if (length > m_dangleArcLength)
                continue;
            const TopoArc* last = branch.back();
            const TopoNode* junction = branch.size() == 1 ? ArcHookLinks::farNodeOf(arc, node)
                : last->getStartNode()->getArcSpokeSize() > 2 ? last->getStartNode()
                                                              : last->getEndNode();
            if ((m_bendStyle & kBendSmallAngleDangles) != 0 && length > 0.0 &&
                m_bendRatio > Point::Distance(node->getPoint(), junction->getPoint(), true) / length)
                continue;
            if (smallestJunctionAngle(last, junction) > m_dangleArcSmallAngle)
                continue;
            for (TopoArc* piece : branch)
                if (taken.insert(piece).second)
                    doomed.push_back(piece);
        }
        if (doomed.empty())
            break;
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(doomed, false);
        m_topology->updateArcPostProcess(info);
    }
    m_topology->dealPsudoNode();
}

} // namespace RefineKernel
} // namespace Vel
