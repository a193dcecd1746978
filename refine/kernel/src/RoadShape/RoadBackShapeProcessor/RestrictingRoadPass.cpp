// The restricting-road pass: the network thinned to its restricting roads,
// the roads that hang on them and the chains of roads that link them.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Whether the arc of a free road hangs on a restricting road at one of its
// ends. At a three-way node any other arc may carry it on, unless the other
// two run straight through each other (the arc then meets a through road
// at a T, whatever its layers); at any other node only a restricting arc.
bool restrictingEndHangs(const TopoArc* a, const TopoNode* end, const std::set<int>& layers, double epsilon)
{
    std::vector<const TopoArc*> others;
    for (const TopoArc* spoke : end->getArcSpokes())
        if (spoke != nullptr && spoke != a)
            others.push_back(spoke);
    if (RoadShapeDetail::degree(end) == 3) {
        if (others.size() == 2 && RoadShapeDetail::straightOn(others[0], end, others[1], epsilon))
            return false;
        for (const TopoArc* s : others)
            if (RoadShapeDetail::straightOn(a, end, s, epsilon))
                return true;
        return false;
    }
    for (const TopoArc* s : others)
        if (layers.count(s->getLayerID()) != 0 && RoadShapeDetail::straightOn(a, end, s, epsilon))
            return true;
    return false;
}

std::size_t restrictingCommonCount(const RoadNameSet& a, const RoadNameSet& b)
{
    std::size_t count = 0;
    for (int name : a)
        count += b.count(name);
    return count;
}

RoadNameSet restrictingIntersection(const RoadNameSet& a, const RoadNameSet& b)
{
    RoadNameSet out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// A start candidate of the linking search: a free neighbour road.
struct NameRank {
    int nameID;
    int restrictedNeighbourCount;
    double roadLength;
};

// The working data of one pass over one topology.
class RestrictingRoads {
public:
    RestrictingRoads(const TopologyArcFilter& filter, const std::set<int>& layers, double angleEpsilon)
        : m_filter(filter), m_layers(layers), m_angleEpsilon(angleEpsilon)
    {
    }

    // Roads, their open arcs and neighbours, and the arcs by layer kind;
    // false when the pass has nothing to choose between.
    bool prepare(const AlgorithmVectorT<TopoArc*>& arcs);
    void scanAttachments();
    bool anyAttached() const { return !m_attached.empty(); }
    void linkRestrictingRoads();
    // The arcs outside the restricting layers, in creation order.
    const RoadArcSet& otherLayerArcs() const { return m_otherLayerArcs; }
    // The arcs of the list outside every kept road (less its back shapes)
    // and outside the restricting layers, in creation order.
    void removalList(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& out) const;

private:
    bool isRestrictLayer(int layerId) const { return m_layers.count(layerId) != 0; }
    bool hangsOnRestrictingRoad(const TopoArc* a) const;
    void judge(const TopoArc* a, int name, const RoadArcSet& open);
    void linkFrom(int attached);

    const TopologyArcFilter& m_filter;
    const std::set<int>& m_layers;
    double m_angleEpsilon;

    std::map<int, RoadArcSet> m_roadArcs;
    RoadNameSet m_restricted;
    RoadNameSet m_free;
    std::map<int, RoadArcSet> m_openArcs;
    std::map<int, RoadNameSet> m_neighbours;
    RoadArcSet m_otherLayerArcs;
    std::size_t m_restrictingLayerArcs = 0;
    // Only looked up.
    std::unordered_set<const TopoArc*> m_visited;
    RoadNameSet m_attached;
    RoadArcSet m_backShapeArcs;
    RoadNameSet m_linking;
    RoadNameSet m_handled;
};

bool RestrictingRoads::prepare(const AlgorithmVectorT<TopoArc*>& arcs)
{
    const std::size_t layerCount = m_filter.getLayerCount();
    AlgorithmVectorT<TopoArc*> found;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || m_visited.count(arc) != 0)
            continue;
        const int name = arc->getNameID();
        if (name == -1)
            continue;
        RoadArcSet road;
        for (std::size_t i = 0; i < layerCount; ++i) {
            found.clear();
            m_filter.searchTopoArcs(name, m_filter.getLayerID(i), found);
            road.insert(found.begin(), found.end());
        }
        if (road.empty())
            continue;
        bool restricted = false;
        for (const TopoArc* member : road)
            restricted = restricted || isRestrictLayer(member->getLayerID());
        (restricted ? m_restricted : m_free).insert(name);
        m_visited.insert(road.begin(), road.end());
        m_roadArcs.emplace(name, std::move(road));
    }
    if (m_roadArcs.empty() || m_restricted.empty() || m_free.empty())
        return false;

    for (const auto& road : m_roadArcs) {
        RoadArcSet& open = m_openArcs[road.first];
        RoadNameSet& neighbours = m_neighbours[road.first];
        for (TopoArc* arc : road.second) {
            if (isRestrictLayer(arc->getLayerID()))
                continue;
            open.insert(arc);
            collectArcEndNameIDs(arc, neighbours);
        }
        neighbours.erase(road.first);
    }

    for (std::size_t i = 0; i < layerCount; ++i) {
        const int layer = m_filter.getLayerID(i);
        found.clear();
        m_filter.searchTopoArcs(layer, found);
        if (isRestrictLayer(layer))
            m_restrictingLayerArcs += found.size();
        else
            m_otherLayerArcs.insert(found.begin(), found.end());
    }
    if (m_restrictingLayerArcs == 0 || m_otherLayerArcs.empty())
        return false;
    m_visited.clear();
    return true;
}

bool RestrictingRoads::hangsOnRestrictingRoad(const TopoArc* a) const
{
    for (const TopoNode* end : {a->getStartNode(), a->getEndNode()})
        if (nodeTouchesRestrictLayer(end, a, m_layers) && restrictingEndHangs(a, end, m_layers, m_angleEpsilon))
            return true;
    return false;
}

void RestrictingRoads::scanAttachments()
{
    for (const TopoArc* a : m_otherLayerArcs) {
        if (m_visited.count(a) != 0)
            continue;
        const int name = a->getNameID();
        if (m_attached.count(name) != 0 || !arcTouchesRestrictLayer(a, m_layers))
            continue;
        if (m_restricted.count(name) == 0 && !hangsOnRestrictingRoad(a))
            continue;
        // An arc without a name has no open arcs: it is no road.
        const auto open = m_openArcs.find(name);
        if (open == m_openArcs.end())
            continue;
        m_visited.insert(open->second.begin(), open->second.end());
        judge(a, name, open->second);
    }
}

// The road hangs on the restricting roads at a's ends unless its other open
// arcs meet one of them again: then it is a back shape.
void RestrictingRoads::judge(const TopoArc* a, int name, const RoadArcSet& open)
{
    // The restricting roads at a's ends (the road's own name aside)...
    RoadNameSet atEnds;
    collectArcEndNameIDs(a, atEnds);
    atEnds.erase(name);
    RoadNameSet v;
    for (int n : atEnds)
        if (m_restricted.count(n) != 0)
            v.insert(n);
    // ...met again at a node of its other open arcs.
    bool back = false;
    RoadNameSet along;
    for (const TopoArc* b : open) {
        if (b == a || v.empty())
            continue;
        for (const TopoNode* n : {b->getStartNode(), b->getEndNode()})
            if (n != nullptr && n != a->getStartNode() && n != a->getEndNode())
                collectNodeNameIDs(n, along);
    }
    for (int n : along)
        back = back || v.count(n) != 0;
    if (back)
        m_backShapeArcs.insert(open.begin(), open.end());
    else
        m_attached.insert(name);
}

void RestrictingRoads::linkRestrictingRoads()
{
    for (int attached : m_attached) {
        if (!m_handled.insert(attached).second)
            continue;
        linkFrom(attached);
    }
}

void RestrictingRoads::linkFrom(int a)
{
    const auto found = m_neighbours.find(a);
    if (found == m_neighbours.end())
        return;
    const RoadNameSet& neighbours = found->second;
    RoadNameSet withA = neighbours;
    withA.insert(a);
    const RoadNameSet base = restrictingIntersection(withA, m_restricted);
    if (base.size() >= 2) {
        m_linking.insert(a);
        return;
    }
    RoadNameSet others;
    std::set_difference(neighbours.begin(), neighbours.end(), m_restricted.begin(), m_restricted.end(),
                        std::inserter(others, others.end()));
    if (others.empty())
        return;
    const RoadNameSet alsoAttached = restrictingIntersection(others, m_attached);
    if (!alsoAttached.empty()) {
        m_handled.insert(alsoAttached.begin(), alsoAttached.end());
        return;
    }

    std::vector<NameRank> ranks;
    for (int b : others) {
        const auto next = m_neighbours.find(b);
        const auto road = m_roadArcs.find(b);
        if (next == m_neighbours.end() || road == m_roadArcs.end())
            continue;
        const int count = static_cast<int>(restrictingCommonCount(next->second, m_restricted));
        ranks.push_back({b, count, cacArcSetLength(road->second)});
    }
    if (ranks.empty())
        return;
    // The roads that meet the most restricting roads, then the longest,
    // are tried first; the name decides between full ties.
    std::sort(ranks.begin(), ranks.end(), [](const NameRank& x, const NameRank& y) {
        if (x.restrictedNeighbourCount != y.restrictedNeighbourCount)
            return x.restrictedNeighbourCount > y.restrictedNeighbourCount;
        if (x.roadLength != y.roadLength)
            return x.roadLength > y.roadLength;
        return x.nameID < y.nameID;
    });
    std::vector<int> starts;
    for (const NameRank& rank : ranks)
        starts.push_back(rank.nameID);

    // A restricted road that hangs on others must reach a restricting road
    // other than itself.
    const bool wasRestricted = m_restricted.erase(a) != 0;
    std::vector<int> path;
    searchNameIDPath(a, starts, m_neighbours, m_roadArcs, m_restricted, path);
    if (wasRestricted)
        m_restricted.insert(a);
    if (path.empty())
        return;

    RoadNameSet reach;
    for (int x : path) {
        const auto xs = m_neighbours.find(x);
        if (xs != m_neighbours.end())
            reach.insert(xs->second.begin(), xs->second.end());
    }
    reach = restrictingIntersection(reach, m_restricted);
    RoadNameSet fresh;
    std::set_difference(reach.begin(), reach.end(), base.begin(), base.end(), std::inserter(fresh, fresh.end()));
    const RoadNameSet known = restrictingIntersection(reach, m_attached);
    if (fresh.empty() && known.size() < 2) {
        // The chain only comes back to the restricting roads the road
        // already touches.
        path.push_back(a);
        for (int x : path) {
            const auto open = m_openArcs.find(x);
            if (open != m_openArcs.end())
                m_backShapeArcs.insert(open->second.begin(), open->second.end());
        }
        return;
    }
    m_linking.insert(path.begin(), path.end());
}

void RestrictingRoads::removalList(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& out) const
{
    RoadNameSet kept = m_attached;
    kept.insert(m_restricted.begin(), m_restricted.end());
    kept.insert(m_linking.begin(), m_linking.end());
    std::unordered_set<const TopoArc*> keptArcs;
    for (int name : kept) {
        const auto road = m_roadArcs.find(name);
        if (road == m_roadArcs.end())
            continue;
        for (const TopoArc* arc : road->second)
            if (m_backShapeArcs.count(const_cast<TopoArc*>(arc)) == 0)
                keptArcs.insert(arc);
    }
    RoadArcSet removal;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && keptArcs.count(arc) == 0 && !isRestrictLayer(arc->getLayerID()))
            removal.insert(arc);
    for (TopoArc* arc : removal)
        out.push_back(arc);
}

} // namespace

bool RoadBackShapeProcessor::dealbqShape128()
{
    if (m_lineTopology == nullptr || m_lineTopology->getTopoArcsSize() == 0)
        return false;
    refillArcFilterByNameID();
    const AlgorithmVectorT<TopoArc*>& arcs = m_lineTopology->getTopoArcs();

    RestrictingRoads roads(*m_arcFilter, m_restrictLayerIDs, m_angleEpsilon);
    if (!roads.prepare(arcs))
        return false;
    roads.scanAttachments();
    AlgorithmVectorT<TopoArc*> removal;
    if (!roads.anyAttached()) {
        for (TopoArc* arc : roads.otherLayerArcs())
            removal.push_back(arc);
    } else {
        roads.linkRestrictingRoads();
        roads.removalList(arcs, removal);
    }
    if (removal.empty())
        return false;
    // The index must not go on filing arcs the update deletes: a back-arc
    // pass of the same sweep takes its removals out of it, and the index
    // reads every arc it holds when it closes up its lists.
    RoadShapeDetail::removeArcsAtOnce(m_lineTopology, *m_arcFilter, removal);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
