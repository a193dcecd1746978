// Back shapes by face: the loop of one road hanging on the network, and one
// side of a face closed by two roads.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The bits of bqStyle, tested in this order.
const std::uint8_t kFaceSideLonger = 0x01;
const std::uint8_t kFaceSideSmallerNeighbour = 0x02;
const std::uint8_t kFaceSideLongerInside = 0x04;

// What the face pass reads of one face.
struct FaceRoads {
    RoadArcSet named;
    RoadNameSet names;
    RoadNodeSet nodes;
};

void gatherFaceRoads(const NetPolygon* face, FaceRoads& out)
{
    for (TopoArc* arc : face->getTopoArcs()) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
            arc->getNameID() == -1)
            continue;
        out.named.insert(arc);
        out.names.insert(arc->getNameID());
        out.nodes.insert(arc->getStartNode());
        out.nodes.insert(arc->getEndNode());
    }
}

// The face across the arc from the given one; null outside the network.
NetPolygon* faceAcross(const TopoArc* arc, const NetPolygon* face)
{
    return arc->getLeftPolygon() == face ? arc->getRightPolygon() : arc->getLeftPolygon();
}

} // namespace

bool RoadBackShapeProcessor::dealbqShape(int mode)
{
    if (m_lineTopology == nullptr || m_lineTopology->getNetPolygonsSize() == 0)
        return false;
    // The pass reads neither the arc index nor the length cache (its sides
    // are measured by their lines): both are left as the last pass left
    // them, the index losing the arcs removed here. Every pass that reads
    // them refills them first; a refill here was most of the pass's time.

    // Sorted again only once a step of the sweeps has removed an arc: modes
    // 8 and 16 run one after the other, and the last sweep removes nothing.
    if (!m_sweeping || m_facesSortedEveryPass || !m_facesByAreaCurrent) {
        m_facesByArea.clear();
        for (NetPolygon* face : m_lineTopology->getNetPolygons())
            if (face != nullptr)
                m_facesByArea.emplace_back(face, RoadShapeDetail::faceArea(face));
        // Smallest first; creation order among equal areas.
        std::stable_sort(m_facesByArea.begin(), m_facesByArea.end(),
                         [](const std::pair<NetPolygon*, double>& a, const std::pair<NetPolygon*, double>& b) {
                             return a.second < b.second;
                         });
        m_facesByAreaCurrent = true;
    }
    const std::vector<std::pair<NetPolygon*, double> >& faces = m_facesByArea;

    AlgorithmVectorT<TopoArc*> removal;
    // Looked up only.
    std::unordered_set<const TopoArc*> listed;
    std::unordered_set<const NetPolygon*> touched;
    std::vector<TopoArc*> chosen;
    for (const auto& entry : faces) {
        NetPolygon* face = entry.first;
        if (!filterPolygonOfArea(face->getPolygon(), entry.second, m_polygonMethod, m_isUnionPolygon, m_polygonArea,
                                 m_polygonNarrowLength, m_polygonAverageWidth, m_polygonLength))
            continue;
        FaceRoads roads;
        gatherFaceRoads(face, roads);
        if (roads.named.empty())
            continue;
        // A face beside an arc already listed changes with its removal: the
        // next sweep sees it as it then is.
        bool waits = false;
        for (const TopoArc* arc : roads.named)
            waits = waits || listed.count(arc) != 0;
        if (waits)
            continue;
        std::size_t junctions = 0;
        for (const TopoNode* node : roads.nodes) {
            if (RoadShapeDetail::degree(node) <= 2)
                continue;
            std::size_t kept = 0;
            for (const TopoArc* spoke : node->getArcSpokes())
                kept += spoke != nullptr && listed.count(spoke) == 0;
            junctions += kept > 2;
        }
        if (mode == kFaceMode8 && !(roads.names.size() == 1 && junctions < 2))
            continue;
        if (mode == kFaceMode16 && roads.names.size() != 2)
            continue;

        RoadArcSet outside;
        RoadNameSet outsideNames;
        for (const TopoNode* node : roads.nodes)
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && roads.named.count(spoke) == 0) {
                    outside.insert(spoke);
                    if (spoke->getNameID() != -1)
                        outsideNames.insert(spoke->getNameID());
                }

        // Side C holds the reference arc, side V the other named arcs.
        TopoArc* reference = *roads.named.begin();
        RoadArcSet sideC;
        if (junctions == 2) {
            collectPseudoNodeChain(reference, reference->getStartNode(), reference->getEndNode(), sideC);
        } else {
            for (TopoArc* arc : roads.named)
                if (arc->getNameID() == reference->getNameID())
                    sideC.insert(arc);
        }
        std::vector<TopoArc*> sideV;
        for (TopoArc* arc : roads.named)
            if (sideC.count(arc) == 0)
                sideV.push_back(arc);

        chosen.clear();
        if (sideV.empty()) {
            if (mode != kFaceMode8)
                continue;
            // The stems that leave the loop at a three-way node go with it.
            collectBranchChains(outside, roads.named, chosen);
            chosen.insert(chosen.end(), roads.named.begin(), roads.named.end());
        } else {
            bool third = false;
            for (int name : outsideNames)
                third = third || roads.names.count(name) == 0;
            if (third || mode != kFaceMode16)
                continue;
            const std::vector<TopoArc*> c(sideC.begin(), sideC.end());
            const std::vector<TopoArc*>* side = chooseFaceSide(face, c, sideV, touched);
            if (side == nullptr)
                continue;
            chosen = *side;
            // The stems that would dangle from the removed side go too.
            RoadArcSet adjacent;
            collectAdjacentArcs(chosen, roads.named, adjacent);
            const RoadArcSet removed(chosen.begin(), chosen.end());
            collectBranchChains(adjacent, removed, chosen);
        }
        // The restricting roads are the ones the caller keeps: a face whose
        // shape holds one of their arcs keeps it all.
        bool restricted = false;
        for (const TopoArc* arc : chosen)
            restricted = restricted || (arc != nullptr && isRestrictLayer(arc->getLayerID()));
        if (restricted)
            continue;
        for (TopoArc* arc : chosen)
            if (arc != nullptr && listed.insert(arc).second)
                removal.push_back(arc);
    }
    if (removal.empty())
        return false;
    RoadShapeDetail::removeArcsAtOnce(m_lineTopology, *m_arcFilter, removal);
    return true;
}

const std::vector<TopoArc*>* RoadBackShapeProcessor::chooseFaceSide(const NetPolygon* face,
                                                                    const std::vector<TopoArc*>& sideC,
                                                                    const std::vector<TopoArc*>& sideV,
                                                                    std::unordered_set<const NetPolygon*>& touched) const
{
    const NetPolygon* acrossC = faceAcross(sideC.front(), face);
    const NetPolygon* acrossV = faceAcross(sideV.front(), face);
    const auto longer = [&]() { return cacArcVectorLength(sideC) > cacArcVectorLength(sideV) ? &sideC : &sideV; };
    if ((m_bqStyle & kFaceSideLonger) != 0)
        return longer();
    if ((m_bqStyle & (kFaceSideSmallerNeighbour | kFaceSideLongerInside)) == 0)
        return &sideC;
    // A side on the network's outer edge stays.
    if (acrossC == nullptr && acrossV == nullptr)
        return nullptr;
    if (acrossC == nullptr)
        return &sideV;
    if (acrossV == nullptr)
        return &sideC;
    if ((m_bqStyle & kFaceSideSmallerNeighbour) == 0)
        return longer();
    // The face joins the smaller neighbour; once a neighbour was joined in
    // this pass its area no longer tells, and side C goes.
    const bool fresh = touched.count(acrossC) == 0 && touched.count(acrossV) == 0;
    touched.insert(acrossC);
    touched.insert(acrossV);
    if (fresh && RoadShapeDetail::faceArea(acrossV) <= RoadShapeDetail::faceArea(acrossC))
        return &sideV;
    return &sideC;
}

} // namespace RefineKernel
} // namespace Vel
