// Parallel strokes: extension across the same-name arcs that fill the gaps
// between strokes, and the joining of strokes that came to share arcs.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeWalk.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// What the gap search of the strokes whose end arcs carry one set of names
// needs; it does not change while strokes grow, since the stroke index is
// not updated then.
struct StrokeNameGaps {
    // The same-name arcs already in strokes, and the link nodes among their
    // end nodes.
    PolylineStrokeGroup::ArcSet inStrokes;
    ParallelNodeSet linkNodes;
    // The connected parts of the same-name arcs in no stroke, and for each
    // node the parts that end there: a part can only join a stroke at one
    // of the stroke's ends.
    ArcSetGroups components;
    std::map<TopoNode*, std::vector<std::size_t>, Algorithm::TopoSerialLess> componentsAtEnd;
};

} // namespace

bool PolylineStrokeGroup::secondLinkArc()
{
    if (m_parallelStrokes.empty())
        return false;

    ArcSet strokeArcs;
    ArcStrokeMap arcToStroke;
    std::vector<ParallelNodeSet> strokeEndNodes(m_parallelStrokes.size());
    std::vector<std::vector<TopoArc*> > strokeEndArcs(m_parallelStrokes.size());
    ParallelNodeSet twoEndStrokeNodes;
    for (std::uint64_t i = 0; i < m_parallelStrokes.size(); ++i) {
        for (TopoArc* arc : m_parallelStrokes[i]) {
            strokeArcs.insert(arc);
            arcToStroke.emplace(arc, i);
        }
        if (findChainEndArcs(m_parallelStrokes[i], strokeEndNodes[i], strokeEndArcs[i]))
            twoEndStrokeNodes.insert(strokeEndNodes[i].begin(), strokeEndNodes[i].end());
    }

    // Each set of names is prepared once: a name shared by many strokes
    // (one road name over a whole network) would otherwise have all its
    // arcs split and its parts built again for every stroke.
    std::map<std::set<int>, StrokeNameGaps> prepared;
    auto gapsOf = [&](const std::set<int>& names) -> const StrokeNameGaps& {
        auto found = prepared.find(names);
        if (found != prepared.end())
            return found->second;
        StrokeNameGaps& gaps = prepared[names];
        ArcSet free;
        ArcList named;
        for (int name : names)
            sameNameArcs(name, named);
        for (TopoArc* arc : named) {
            if (arc == nullptr)
                continue;
            if (strokeArcs.count(arc) != 0)
                gaps.inStrokes.insert(arc);
            else
                free.insert(arc);
        }
        ParallelNodeSet inStrokeNodes;
        collectArcEndNodes(gaps.inStrokes, inStrokeNodes);
        std::set_intersection(twoEndStrokeNodes.begin(), twoEndStrokeNodes.end(), inStrokeNodes.begin(),
                              inStrokeNodes.end(), std::inserter(gaps.linkNodes, gaps.linkNodes.end()),
                              Algorithm::TopoSerialLess());
        if (gaps.inStrokes.empty() || gaps.linkNodes.empty())
            return gaps;
        arcSetComponents(free, gaps.components);
        for (std::size_t c = 0; c < gaps.components.size(); ++c) {
            ParallelNodeSet ends;
            std::vector<TopoArc*> endArcs;
            findChainEndArcs(gaps.components[c], ends, endArcs);
            for (TopoNode* end : ends)
                gaps.componentsAtEnd[end].push_back(c);
        }
        return gaps;
    };

    for (std::uint64_t m = 0; m < m_parallelStrokes.size(); ++m) {
        if (m_parallelStrokes[m].empty() || strokeEndNodes[m].size() != 2)
            continue;
        std::set<int> names;
        for (const TopoArc* end : strokeEndArcs[m])
            if (end != nullptr && end->getNameID() != -1)
                names.insert(end->getNameID());
        if (names.empty())
            continue;
        const StrokeNameGaps& gaps = gapsOf(names);
        if (gaps.inStrokes.empty() || gaps.linkNodes.empty() || gaps.components.empty())
            continue;
        // The parts ending at either end of the stroke, in part order.
        std::set<std::size_t> touching;
        for (TopoNode* end : strokeEndNodes[m]) {
            const auto at = gaps.componentsAtEnd.find(end);
            if (at != gaps.componentsAtEnd.end())
                touching.insert(at->second.begin(), at->second.end());
        }
        for (std::size_t c : touching) {
            const ArcSet& component = gaps.components[c];
            if (component.empty())
                continue;
            if (isLinkToParallel(gaps.inStrokes, component, m_parallelStrokes[m], strokeEndNodes[m], gaps.linkNodes,
                                 arcToStroke))
                m_parallelStrokes[m].insert(m_parallelStrokes[m].end(), component.begin(), component.end());
        }
    }

    // Strokes that share an arc become one. Keying each stroke by its first
    // arc in creation order gives the groups, and their order, that keying
    // every arc by all the strokes holding it gives, without a set per arc.
    ArcRelations shared;
    for (const Stroke& stroke : m_parallelStrokes) {
        if (stroke.empty())
            continue;
        TopoArc* first = *std::min_element(stroke.begin(), stroke.end(), Algorithm::TopoSerialLess());
        ArcSet& set = shared[first];
        set.insert(stroke.begin(), stroke.end());
    }
    ArcSetGroups groups;
    mergeArcSetGroups(shared, groups);
    m_parallelStrokes.clear();
    for (const ArcSet& group : groups)
        if (!group.empty())
            m_parallelStrokes.emplace_back(group.begin(), group.end());

    compressParallel(kLinkPassThrough | kLinkJunction);
    return true;
}

bool PolylineStrokeGroup::isLinkToParallel(const ArcSet& strokeArcsOfName, const ArcSet& component,
                                           const Stroke& stroke, const NodeSet& strokeEnds, const NodeSet& linkNodes,
                                           const ArcStrokeMap& arcToStroke) const
{
    if (component.empty() || strokeEnds.empty())
        return false;
    ParallelNodeSet componentEnds;
    std::vector<TopoArc*> componentEndArcs;
    if (!findChainEndArcs(component, componentEnds, componentEndArcs))
        return false;
    const Algorithm::TopoSerialLess less;
    ParallelNodeSet joints;
    std::set_intersection(componentEnds.begin(), componentEnds.end(), strokeEnds.begin(), strokeEnds.end(),
                          std::inserter(joints, joints.end()), less);
    if (joints.size() != 1)
        return false;
    TopoNode* joint = *joints.begin();
    ParallelNodeSet links;
    std::set_intersection(componentEnds.begin(), componentEnds.end(), linkNodes.begin(), linkNodes.end(),
                          std::inserter(links, links.end()), less);
    if (links.empty())
        return true;

    const double squaredLimit = m_interValDis * m_interValDis;
    TopoNode* far = *componentEnds.begin() == joint ? *std::next(componentEnds.begin()) : *componentEnds.begin();
    auto endAt = strokeEnds.begin();
    const TopoNode* e0 = *endAt;
    const TopoNode* e1 = strokeEnds.size() > 1 ? *std::next(endAt) : e0;
    if (!(StrokeWalk::squaredDistanceToLine(e0->getPoint(), e1->getPoint(), far->getPoint()) < squaredLimit))
        return false;

    TopoArc* bridgeTo = nullptr;
    if (links.size() == 2) {
        std::size_t count = 0;
        for (TopoArc* spoke : far->getArcSpokes())
            if (spoke != nullptr && strokeArcsOfName.count(spoke) != 0) {
                bridgeTo = spoke;
                ++count;
            }
        if (count != 1)
            bridgeTo = nullptr;
        if (bridgeTo != nullptr && bridgeTo->getStartNode() != nullptr && bridgeTo->getEndNode() != nullptr &&
            StrokeWalk::squaredDistanceToLine(bridgeTo->getStartNode()->getPoint(),
                                              bridgeTo->getEndNode()->getPoint(),
                                              joint->getPoint()) > squaredLimit)
            return false;
    }

    const double componentLength = cacArcsLength(component);
    const double strokeLength = cacArcsLength(stroke);
    if (links.size() == 1) {
        // A piece joined at one end may be at most twice the stroke.
        if (!(strokeLength > 0.0 && componentLength / strokeLength <= 2.0))
            return false;
        return m_linkLengthEpsilon < 0.0 || componentLength <= m_linkLengthEpsilon;
    }
    double otherLength = 0.0;
    if (bridgeTo != nullptr) {
        const auto other = arcToStroke.find(bridgeTo);
        if (other != arcToStroke.end() && other->second < m_parallelStrokes.size())
            otherLength = cacArcsLength(m_parallelStrokes[other->second]);
    }
    if (!(componentLength <= std::max(strokeLength, otherLength)))
        return false;
    return m_linkLengthEpsilon2 < 0.0 || componentLength <= m_linkLengthEpsilon2;
}

} // namespace RefineKernel
} // namespace Vel
