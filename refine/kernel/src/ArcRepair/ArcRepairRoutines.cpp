#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

#include "../Skeleton/SkeletonRepairFrame.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

namespace {

const Algorithm::TopoNode* otherEnd(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

bool isSpokeOf(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s)
        if (node->getSpoke(s) == arc)
            return true;
    return false;
}

} // namespace

bool haveCommonNeighbourNode(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b)
{
    if (!a || !b || a->getArcSpokeSize() == 0 || b->getArcSpokeSize() == 0)
        return false;
    return otherEnd(a->getSpoke(0), a) == otherEnd(b->getSpoke(0), b);
}

bool isNodeLinkLineBlocked(Geometries::LineString& workLine, const Algorithm::TopoNode* a,
                           const Algorithm::TopoNode* b, Algorithm::Topology& topology)
{
    Geometries::GeoVectorT<Geometries::Point>& points = workLine.getPoints();
    points.clear();
    points.push_back(a->getPoint());
    points.push_back(b->getPoint());
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(&workLine);
    bool blocked = false;
    if (prepared) {
        const Geometries::Envelope box = workLine.getEnvelope();
        for (Algorithm::TopoArc* arc : topology.searchTopoArcs(box)) {
            if (!arc || isSpokeOf(arc, a) || isSpokeOf(arc, b))
                continue;
            if (SkeletonRepairFrame::preparedMeetsLine(prepared, box, arc->getLineString())) {
                blocked = true;
                break;
            }
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    return blocked || SkeletonLineExtendRepair::isLinkLineCrossSpokes(&workLine, a, b);
}

Geometries::LineString* getCachedArcLineString(Algorithm::TopoArc* arc, ArcLineStringMap& lines)
{
    if (!arc || !arc->getLineString())
        return nullptr;
    auto found = lines.find(arc);
    if (found != lines.end())
        return found->second;
    Geometries::LineString* copy = arc->getLineString()->clone();
    lines.emplace(arc, copy);
    return copy;
}

} // namespace RefineKernel
} // namespace Vel
