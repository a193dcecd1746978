#include <CartoOps/boundary/BoundarySplitArcs.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <map>

namespace Vel {
namespace CartoKernel {
namespace BoundarySplitArcs {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

PairSet pairsOf(const TopoArc& arc)
{
    PairSet pairs;
    pairs.insert(LayerFeature(arc.getLayerID(), arc.getID()));
    const Algorithm::AlgorithmVectorT<int>& common = arc.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        pairs.insert(LayerFeature(common[k], common[k + 1]));
    return pairs;
}

LayerSet layersOf(const TopoArc& arc)
{
    LayerSet layers;
    layers.insert(arc.getLayerID());
    const Algorithm::AlgorithmVectorT<int>& common = arc.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        layers.insert(common[k]);
    return layers;
}

void transferIdentity(TopoArc& to, const TopoArc& from)
{
    if (&to == &from)
        return;
    if (to.getID() == -1) {
        to.setID(from.getID());
        to.setLayerID(from.getLayerID());
        to.setNameID(from.getNameID());
        to.setAttribute(from.getAttribute());
        to.setFlag(from.getFlag());
    }
    // Each pair once: repeated transfers between the same lists would
    // otherwise grow the list by the product of their sizes.
    PairSet carried = pairsOf(to);
    std::vector<LayerFeature> handed(1, LayerFeature(from.getLayerID(), from.getID()));
    const Algorithm::AlgorithmVectorT<int>& fromCommon = from.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < fromCommon.size(); k += 2)
        handed.emplace_back(fromCommon[k], fromCommon[k + 1]);
    Algorithm::AlgorithmVectorT<int>& common = to.getCommonFIDs();
    for (const LayerFeature& pair : handed) {
        if (!carried.insert(pair).second)
            continue;
        common.push_back(pair.first);
        common.push_back(pair.second);
    }
}

void transferIdentity(const ArcList& to, const ArcList& from)
{
    for (TopoArc* target : to)
        for (const TopoArc* source : from)
            if (target != nullptr && source != nullptr)
                transferIdentity(*target, *source);
}

void removeIdentity(TopoArc& arc, const LayerFeature& pair)
{
    PairSet pairs = pairsOf(arc);
    if (pairs.erase(pair) == 0)
        return;
    Algorithm::AlgorithmVectorT<int>& common = arc.getCommonFIDs();
    common.clear();
    if (pairs.empty()) {
        arc.setID(-1);
        return;
    }
    arc.setLayerID(pairs.begin()->first);
    arc.setID(pairs.begin()->second);
    for (auto it = std::next(pairs.begin()); it != pairs.end(); ++it) {
        common.push_back(it->first);
        common.push_back(it->second);
    }
}

ArcOrder::ArcOrder(Algorithm::Topology& topology)
{
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            m_positions.emplace(arc->getSerial(), m_count++);
}

std::uint64_t ArcOrder::positionOf(const TopoArc* arc) const
{
    if (arc == nullptr)
        return 0;
    auto found = m_positions.find(arc->getSerial());
    return found != m_positions.end() ? found->second : m_count + arc->getSerial();
}

void ArcOrder::sort(ArcList& arcs) const
{
    arcs.erase(std::remove(arcs.begin(), arcs.end(), nullptr), arcs.end());
    std::sort(arcs.begin(), arcs.end(),
              [this](const TopoArc* a, const TopoArc* b) { return positionOf(a) < positionOf(b); });
    arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
}

void removeArcs(Algorithm::Topology& topology, ArcList& arcs, const ArcOrder& order)
{
    order.sort(arcs);
    if (arcs.empty())
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(list, true);
    topology.updateArcPostProcess(info);
    arcs.clear();
}

void insertArcs(Algorithm::Topology& topology, const ArcList& arcs)
{
    if (arcs.empty())
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    Algorithm::TopoUpdateInfo info = topology.updateInsertArc(list, true, 0.2);
    topology.updateArcPostProcess(info);
}

double groupLength(const ArcList& arcs)
{
    double length = 0.0;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            length += arc->getLineString()->getLength();
    return length;
}

bool endsAt(const TopoArc& arc, const TopoNode* node)
{
    return node != nullptr && (arc.getStartNode() == node || arc.getEndNode() == node);
}

std::vector<ArcList> connectedGroups(const ArcList& arcs)
{
    // Union-find over the arcs' positions in the list, joined at shared
    // nodes; the group of the smallest position comes first.
    std::vector<std::size_t> parent(arcs.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    auto root = [&parent](std::size_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    std::map<std::uint64_t, std::size_t> firstAtNode;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] == nullptr)
            continue;
        for (const TopoNode* node : {arcs[i]->getStartNode(), arcs[i]->getEndNode()}) {
            if (node == nullptr)
                continue;
            auto entry = firstAtNode.emplace(node->getSerial(), i);
            if (!entry.second) {
                const std::size_t a = root(entry.first->second);
                const std::size_t b = root(i);
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::vector<ArcList> groups;
    std::map<std::size_t, std::size_t> groupOfRoot;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] == nullptr)
            continue;
        auto entry = groupOfRoot.emplace(root(i), groups.size());
        if (entry.second)
            groups.emplace_back();
        groups[entry.first->second].push_back(arcs[i]);
    }
    return groups;
}

std::size_t longestGroup(const std::vector<ArcList>& groups)
{
    std::size_t best = 0;
    double bestLength = -1.0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const double length = groupLength(groups[i]);
        if (length > bestLength) {
            best = i;
            bestLength = length;
        }
    }
    return best;
}

NodeList nodesOf(const ArcList& arcs)
{
    NodeList nodes;
    std::set<std::uint64_t> seen;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && seen.insert(node->getSerial()).second)
                nodes.push_back(node);
    }
    return nodes;
}

NodeList chainEnds(const ArcList& arcs)
{
    std::map<std::uint64_t, int> ends;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                ++ends[node->getSerial()];
    }
    NodeList result;
    for (TopoNode* node : nodesOf(arcs))
        if (ends[node->getSerial()] == 1)
            result.push_back(node);
    return result;
}

void SegmentIndex::add(const ArcList& arcs)
{
    for (const TopoArc* arc : arcs) {
        const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        for (std::size_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const Geometries::Point& a = line->getPoint(i);
            const Geometries::Point& b = line->getPoint(i + 1);
            const double min[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
            const double max[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
            m_tree.insertRect(min, max, static_cast<int>(m_segments.size()));
            m_segments.push_back(Segment{line, i});
        }
    }
}

bool SegmentIndex::crosses(const Geometries::LineSegment& segment, double tolerance, double epsilon) const
{
    const Geometries::Point& a = segment.getStart();
    const Geometries::Point& b = segment.getEnd();
    const double min[2] = {std::min(a.getX(), b.getX()) - tolerance, std::min(a.getY(), b.getY()) - tolerance};
    const double max[2] = {std::max(a.getX(), b.getX()) + tolerance, std::max(a.getY(), b.getY()) + tolerance};
    std::vector<int> found;
    m_tree.searchRect(min, max, found);
    std::sort(found.begin(), found.end());
    for (int id : found) {
        const Segment& entry = m_segments[static_cast<std::size_t>(id)];
        const Geometries::LineSegment indexed(entry.line->getPoint(entry.position),
                                              entry.line->getPoint(entry.position + 1));
        const Geometries::LineSegment::IntersectionInfo info =
            Geometries::LineSegment::IntersectionWithInformation(segment, indexed, tolerance, epsilon, 4);
        if (info.first.first == Geometries::LineSegment::InsideSegment
            && info.first.second == Geometries::LineSegment::InsideSegment)
            return true;
    }
    return false;
}

} // namespace BoundarySplitArcs
} // namespace CartoKernel
} // namespace Vel
