// Road ends on small faces: at most one piece of road removed per face,
// smallest face first, the face queue kept current after each removal.

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The bits of endStrokeControlType.
const std::uint64_t kEndTwoStrokeEnds = 0x01;
const std::uint64_t kEndLengthLimit = 0x02;
const std::uint64_t kEndCurvityDrop = 0x04;
const std::uint64_t kEndNoInteriorBranch = 0x08;
const std::uint64_t kEndCurvityVeto = 0x10;
const std::uint64_t kEndGoesOnVeto = 0x20;
const std::uint64_t kEndNotStraightOn = 0x40;
const std::uint64_t kEndLengthRatio = 0x80;
const std::uint64_t kEndKeepCrossing = 0x100;

// How far (radians) a chain arc of a one-road face may turn from a
// crossing road and still count as carrying it on.
const double kCrossingTolerance = 0.17;

RoadNodeSet arcSetEndNodes(const RoadArcSet& arcs)
{
    std::vector<TopoNode*> ends;
    collectArcSetEndNodes(arcs, ends);
    return RoadNodeSet(ends.begin(), ends.end());
}

RoadNodeSet arcSetNodes(const RoadArcSet& arcs)
{
    RoadNodeSet nodes;
    for (const TopoArc* arc : arcs)
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                nodes.insert(end);
    return nodes;
}

double nodeDistance(const TopoNode* a, const TopoNode* b)
{
    return Geometries::Point::Distance(a->getPoint(), b->getPoint(), true);
}

// Whether the arc runs straight on through the node into one of the other
// arcs there, unless those are two that run straight through each other
// (the arc meets a through road at a T).
bool runsStraightOn(const TopoArc* arc, const TopoNode* node, const std::vector<const TopoArc*>& others,
                    double epsilon)
{
    bool straight = false;
    for (const TopoArc* other : others)
        straight = straight || RoadShapeDetail::straightOn(arc, node, other, epsilon);
    if (!straight)
        return false;
    if (RoadShapeDetail::degree(node) != 3)
        return true;
    return !(others.size() == 2 && RoadShapeDetail::straightOn(others[0], node, others[1], epsilon));
}

} // namespace

struct RoadBackShapeFrame::RoadEndCache {
    struct Road {
        RoadArcSet arcs;
        double length = 0.0;
    };
    // Looked up only.
    std::unordered_map<int, Road> roads;
};

struct RoadBackShapeFrame::RoadEndFace {
    std::map<int, RoadArcSet> boundary;
    std::map<int, const RoadArcSet*> road;
    std::map<int, double> length;
};

struct RoadBackShapeFrame::EndStrokeCandidate {
    RoadArcSet arcs;
    int nameID = -1;
    int layerID = 0;
    double curvityFlag = 0.0;
    int adjacentArcCount = 0;
    double roadLength = 0.0;
    double lengthRatio = 0.0;
};

bool RoadBackShapeFrame::dealbqShape32()
{
    if (m_lineTopology == nullptr || m_lineTopology->getNetPolygonsSize() == 0)
        return false;
    refillArcFilterUnlessCurrent();
    rebuildArcLengths();
    RoadAreaQueue queue;
    for (NetPolygon* face : m_lineTopology->getNetPolygons())
        if (face != nullptr)
            queue.push(face, face->getAeraUnbuilt());
    // One small update per face: the topology keeps the slots of what
    // leaves its lists open until the pass ends instead of closing its
    // lists up after every update.
    const Algorithm::Topology::ListEditScope scope(m_lineTopology);
    // A removal takes at least one arc and only a removal puts faces into
    // the queue, so the loop ends.
    bool changed = false;
    RoadEndCache cache;
    while (!queue.empty()) {
        NetPolygon* face = queue.pop();
        RoadArcSet removal;
        roadEndRemoval(face, cache, removal);
        if (removal.empty())
            continue;
        forgetChangedRoads(removal, cache);
        updateTopology(removal, queue);
        changed = true;
    }
    return changed;
}

void RoadBackShapeFrame::forgetChangedRoads(const RoadArcSet& removal, RoadEndCache& cache) const
{
    const StrokeEndFamily family = strokeEndFamily();
    std::vector<TopoArc*> chain;
    for (const TopoArc* arc : removal) {
        // The index files an arc under its name and under each name it
        // shares (a flat list of layer and name pairs).
        cache.roads.erase(arc->getNameID());
        const Algorithm::AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
        for (std::size_t i = 1; i < shared.size(); i += 2)
            cache.roads.erase(shared[i]);
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            if (end == nullptr)
                continue;
            for (TopoArc* spoke : end->getArcSpokes()) {
                if (spoke == nullptr || removal.count(spoke) != 0)
                    continue;
                chain.clear();
                family.cacStrokeEndRelatePsudoNodeArc(spoke, removal, chain);
                // A chain of one name keeps it.
                RoadNameSet names;
                for (const TopoArc* joined : chain)
                    names.insert(joined->getNameID());
                if (names.size() > 1)
                    for (int name : names)
                        cache.roads.erase(name);
            }
        }
    }
}

void RoadBackShapeFrame::roadEndRemoval(NetPolygon* face, RoadEndCache& cache, RoadArcSet& out)
{
    if (!filterPolygon(face->getPolygon(), m_polygonMethod, m_isUnionPolygon, m_polygonArea, m_polygonNarrowLength,
                       m_polygonAverageWidth, m_polygonLength))
        return;
    RoadEndFace roads;
    for (TopoArc* arc : face->getTopoArcs())
        if (arc != nullptr && arc->getStartNode() != nullptr && arc->getEndNode() != nullptr &&
            arc->getNameID() != -1)
            roads.boundary[arc->getNameID()].insert(arc);
    if (roads.boundary.empty())
        return;
    // A road is gathered once and kept until a removal changes it: a long
    // road bounds many faces.
    for (const auto& entry : roads.boundary) {
        auto found = cache.roads.find(entry.first);
        if (found == cache.roads.end()) {
            found = cache.roads.emplace(entry.first, RoadEndCache::Road()).first;
            RoadShapeDetail::collectRoadArcs(*m_arcFilter, entry.first, found->second.arcs);
            found->second.length = cacArcSetLength(found->second.arcs);
        }
        roads.road[entry.first] = &found->second.arcs;
        roads.length[entry.first] = found->second.length;
    }
    if (roads.boundary.size() == 1) {
        singleRoadEnd(roads, out);
    } else {
        std::vector<EndStrokeCandidate> candidates;
        for (const auto& entry : roads.boundary) {
            EndStrokeCandidate candidate;
            if (endStrokeCandidate(roads, entry.first, candidate))
                candidates.push_back(std::move(candidate));
        }
        if (candidates.empty())
            return;
        const bool byRatio = (m_endStrokeControlType & kEndLengthRatio) != 0;
        // Ties keep the name order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [byRatio](const EndStrokeCandidate& a, const EndStrokeCandidate& b) {
                             if (a.layerID != b.layerID)
                                 return a.layerID > b.layerID;
                             if (byRatio && a.lengthRatio != b.lengthRatio)
                                 return a.lengthRatio > b.lengthRatio;
                             if (a.curvityFlag != b.curvityFlag)
                                 return a.curvityFlag < b.curvityFlag;
                             if (a.roadLength != b.roadLength)
                                 return a.roadLength < b.roadLength;
                             return a.adjacentArcCount < b.adjacentArcCount;
                         });
        winnerRemoval(roads, candidates.front(), out);
    }
    // A chain through pseudo nodes can run on into arcs of other roads; an
    // arc of a restricting layer is never removed.
    for (const TopoArc* arc : out)
        if (isRestrictLayer(arc->getLayerID())) {
            out.clear();
            return;
        }
}

void RoadBackShapeFrame::singleRoadEnd(const RoadEndFace& face, RoadArcSet& out) const
{
    const RoadArcSet& boundary = face.boundary.begin()->second;
    std::vector<TopoArc*> ranked;
    for (TopoArc* arc : boundary) {
        if (isRestrictLayer(arc->getLayerID()))
            return;
        ranked.push_back(arc);
    }
    // The greater layer, then the longer arc; creation order among equals.
    std::stable_sort(ranked.begin(), ranked.end(), [](const TopoArc* a, const TopoArc* b) {
        if (a->getLayerID() != b->getLayerID())
            return a->getLayerID() > b->getLayerID();
        return RoadShapeDetail::lineLength(a) > RoadShapeDetail::lineLength(b);
    });
    TopoArc* first = ranked.front();
    RoadArcSet chain;
    collectPseudoNodeChain(first, first->getStartNode(), first->getEndNode(), chain);
    if (m_ringArcLength > 0.0 && cacArcSetLength(chain) > m_ringArcLength)
        return;
    if ((m_endStrokeControlType & kEndKeepCrossing) != 0 && chain.size() == boundary.size()) {
        RoadNodeSet junctions;
        for (const TopoArc* arc : chain)
            for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                if (RoadShapeDetail::degree(end) > 2)
                    junctions.insert(end);
        RoadArcSet straight;
        for (TopoNode* junction : junctions) {
            RoadArcSet spokes;
            for (TopoArc* spoke : junction->getArcSpokes())
                if (spoke != nullptr && chain.count(spoke) == 0)
                    spokes.insert(spoke);
            for (TopoArc* spoke : spokes)
                collectStraightArcs(junction, spoke, chain, kCrossingTolerance, straight);
        }
        // The arcs that carry a crossing road on stay, unless every arc does.
        if (!straight.empty() && straight.size() < chain.size())
            for (TopoArc* arc : straight)
                chain.erase(arc);
    }
    out.insert(chain.begin(), chain.end());
}

bool RoadBackShapeFrame::endStrokeCandidate(const RoadEndFace& face, int nameId, EndStrokeCandidate& out) const
{
    const RoadArcSet& boundary = face.boundary.at(nameId);
    const RoadArcSet& road = *face.road.at(nameId);
    const double roadLength = face.length.at(nameId);
    const std::uint64_t control = m_endStrokeControlType;

    // The road's arcs on the face are one chain.
    if (boundary.size() > 1) {
        RoadNodeSet nodes;
        for (TopoArc* arc : boundary) {
            nodes.insert(arc->getStartNode());
            nodes.insert(arc->getEndNode());
        }
        if (nodes.size() > boundary.size() + 1)
            return false;
    }
    for (const TopoArc* arc : road) {
        if (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
            return false;
        if (isRestrictLayer(arc->getLayerID()))
            return false;
    }

    std::vector<TopoNode*> endNodes;
    std::vector<TopoArc*> endArcs;
    for (TopoArc* arc : boundary) {
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (nodeIsStrokeEnd(end, arc)) {
                endNodes.push_back(end);
                endArcs.push_back(arc);
            }
        if (endNodes.size() == 2)
            break;
    }
    if (endNodes.empty())
        return false;
    if ((control & kEndNotStraightOn) != 0)
        for (std::size_t i = 0; i < endNodes.size(); ++i) {
            std::vector<const TopoArc*> others;
            for (const TopoArc* spoke : endNodes[i]->getArcSpokes())
                if (spoke != nullptr && spoke != endArcs[i])
                    others.push_back(spoke);
            if (runsStraightOn(endArcs[i], endNodes[i], others, m_angleEpsilon))
                return false;
        }
    if ((control & kEndTwoStrokeEnds) != 0 && endNodes.size() == 1)
        return false;
    if ((control & kEndLengthLimit) != 0 && m_linkArcLength3 > 0.0 && roadLength > m_linkArcLength3)
        return false;
    if ((control & kEndNoInteriorBranch) != 0 && !hasNoInteriorBranch(road, arcSetEndNodes(road)))
        return false;

    RoadArcSet adjacent;
    for (const TopoArc* arc : boundary)
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            for (TopoArc* spoke : end->getArcSpokes())
                if (spoke != nullptr && boundary.count(spoke) == 0)
                    adjacent.insert(spoke);

    // The curvity: how far apart the ends lie for the length between them.
    // A road of length 0 has none to take: 0, as for its share on the face.
    RoadArcSet arcs = boundary;
    double curvity = 0.0;
    if (endNodes.size() >= 2) {
        if (!hasNoInteriorBranch(boundary, arcSetEndNodes(boundary)) && roadLength > 0.0)
            curvity = nodeDistance(endNodes[0], endNodes[1]) / roadLength;
    } else {
        TopoNode* end = endNodes.front();
        TopoArc* arc = endArcs.front();
        TopoNode* far = RoadShapeDetail::farNode(arc, end);
        arcs.clear();
        arcs.insert(arc);
        double apart = 0.0;
        double length = 0.0;
        if (RoadShapeDetail::degree(far) == 2) {
            collectPseudoNodeChain(arc, end, far, arcs);
            std::vector<const TopoNode*> odd;
            for (const TopoNode* node : arcSetNodes(arcs))
                if (RoadShapeDetail::degree(node) != 2)
                    odd.push_back(node);
            if (odd.size() == 2)
                apart = nodeDistance(odd[0], odd[1]);
            length = cacArcSetLength(arcs);
        } else {
            apart = nodeDistance(end, far);
            length = RoadShapeDetail::lineLength(arc);
        }
        curvity = length > 0.0 ? apart / length : 0.0;
    }
    if ((control & kEndCurvityDrop) != 0 && 0.0 < m_endStrokeCurvity && m_endStrokeCurvity < 1.0 &&
        curvity > m_endStrokeCurvity)
        return false;
    const double lengthRatio = roadLength > 0.0 ? cacArcSetLength(arcs) / roadLength : 0.0;
    if ((control & kEndLengthRatio) != 0 && m_endStrokeLengthRatio > 0.0 && lengthRatio < m_endStrokeLengthRatio)
        return false;
    if (arcs.empty())
        return false;
    out.layerID = (*arcs.begin())->getLayerID();
    out.arcs = std::move(arcs);
    out.nameID = nameId;
    out.curvityFlag = curvity < m_endStrokeCurvity ? 0.0 : 1.0;
    out.adjacentArcCount = static_cast<int>(adjacent.size());
    out.roadLength = roadLength;
    out.lengthRatio = lengthRatio;
    return true;
}

bool RoadBackShapeFrame::goesOnVetoed(const EndStrokeCandidate& winner) const
{
    const std::uint64_t control = m_endStrokeControlType;
    if ((control & (kEndCurvityDrop | kEndCurvityVeto)) != 0 && 0.0 < m_endStrokeCurvity &&
        m_endStrokeCurvity < 1.0 && winner.curvityFlag > m_endStrokeCurvity)
        return true;
    return (control & kEndGoesOnVeto) != 0;
}

void RoadBackShapeFrame::winnerRemoval(const RoadEndFace& face, const EndStrokeCandidate& winner,
                                       RoadArcSet& out) const
{
    if (!m_preserveTopology) {
        out = winner.arcs;
        return;
    }
    const RoadArcSet& road = *face.road.at(winner.nameID);
    if (!hasNoInteriorBranch(winner.arcs, arcSetEndNodes(winner.arcs))) {
        // Removing the winner would cut off a side road: only a chain at an
        // end of its road goes, the longest of the greatest layer.
        std::vector<TopoArc*> endArcs;
        for (TopoArc* arc : winner.arcs)
            if (isArcSetEndArc(arc, road))
                endArcs.push_back(arc);
        if (endArcs.empty())
            return;
        std::vector<std::pair<TopoArc*, RoadArcSet> > chains;
        for (TopoArc* arc : endArcs) {
            chains.emplace_back(arc, RoadArcSet());
            collectPseudoNodeChain(arc, arc->getStartNode(), arc->getEndNode(), chains.back().second);
        }
        std::stable_sort(chains.begin(), chains.end(),
                         [](const std::pair<TopoArc*, RoadArcSet>& a, const std::pair<TopoArc*, RoadArcSet>& b) {
                             if (a.first->getLayerID() != b.first->getLayerID())
                                 return a.first->getLayerID() > b.first->getLayerID();
                             return cacArcSetLength(a.second) > cacArcSetLength(b.second);
                         });
        out = chains.front().second;
        return;
    }
    if (!m_isProcessByStroke) {
        out = winner.arcs;
        return;
    }
    // The road goes on elsewhere: along an arc between two faces (or a face
    // and the outside) that are each at least polygonArea large.
    const auto large = [this](const NetPolygon* side) { return side == nullptr || RoadShapeDetail::faceArea(side) >= m_polygonArea; };
    for (const TopoArc* arc : road) {
        if (winner.arcs.count(const_cast<TopoArc*>(arc)) != 0 || arc->getLeftPolygon() == arc->getRightPolygon())
            continue;
        if (large(arc->getLeftPolygon()) && large(arc->getRightPolygon())) {
            if (!goesOnVetoed(winner))
                out = winner.arcs;
            return;
        }
    }
    const RoadNodeSet ends = arcSetEndNodes(road);
    if (!hasNoInteriorBranch(road, ends)) {
        out = winner.arcs;
        return;
    }
    // The whole road goes, unless it ends running straight on into another.
    bool straightEnd = false;
    for (const TopoNode* end : ends) {
        const TopoArc* own = nullptr;
        std::vector<const TopoArc*> others;
        for (const TopoArc* spoke : end->getArcSpokes()) {
            if (spoke == nullptr)
                continue;
            if (road.count(const_cast<TopoArc*>(spoke)) == 0)
                others.push_back(spoke);
            else if (own == nullptr)
                own = spoke;
        }
        if (own != nullptr && runsStraightOn(own, end, others, m_angleEpsilon)) {
            straightEnd = true;
            break;
        }
    }
    if (straightEnd) {
        if (!goesOnVetoed(winner))
            out = winner.arcs;
        return;
    }
    out = winner.arcs;
    out.insert(road.begin(), road.end());
}

} // namespace RefineKernel
} // namespace Vel
