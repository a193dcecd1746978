// Thinning to a count or a share of arcs: meshes are closed through their
// arc of the greatest layer ID, shortest first, and when the meshes under
// the area limit are used up single arcs of the whole topology go the same
// way.

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include "MeshQueue.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using namespace RoadNetworkDetail;

namespace {

// True once the removed-arc count is enough.
typedef std::function<bool(std::size_t)> Reached;

struct Limits {
    std::set<int> protectedLayers;
    double areaLimit = 0.0;
    double lengthLimit = 0.0;
    bool merge = false;

    bool deletable(const TopoArc* arc) const
    {
        return lengthOf(arc) < lengthLimit && protectedLayers.count(arc->getLayerID()) == 0;
    }
};

std::size_t counted(std::size_t removedArcs, bool merge) { return merge ? removedArcs : (removedArcs > 0 ? 1 : 0); }

// Single arcs without merging: the arc list ordered by layer ID and, within
// one layer ID, by length, walked from the back.
void arcPhaseWithoutMerging(Topology& topology, const Limits& limits, const Reached& reached, std::size_t& removed)
{
    std::vector<std::pair<TopoArc*, double> > order;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            order.emplace_back(arc, lengthOf(arc));
    std::stable_sort(order.begin(), order.end(),
                     [](const std::pair<TopoArc*, double>& a, const std::pair<TopoArc*, double>& b) {
                         return a.second < b.second;
                     });
    std::stable_sort(order.begin(), order.end(),
                     [](const std::pair<TopoArc*, double>& a, const std::pair<TopoArc*, double>& b) {
                         return a.first->getLayerID() < b.first->getLayerID();
                     });
    // The topology's list takes the new order, as callers of this phase
    // expect.
    Algorithm::AlgorithmVectorT<TopoArc*>& list = topology.getTopoArcs();
    list.clear();
    for (const auto& entry : order)
        list.push_back(entry.first);

    MeshQueue none;
    std::unordered_set<const TopoArc*> gone;
    for (std::size_t i = order.size(); i-- > 0 && !reached(removed);) {
        TopoArc* arc = order[i].first;
        if (gone.count(arc) != 0 || !limits.deletable(arc))
            continue;
        const std::size_t n = deleteArc(topology, arc, false, none, [&gone](Algorithm::TopoUpdateInfo& info) {
            for (const TopoArc* lost : *info.removedArcs)
                gone.insert(lost);
        });
        removed += counted(n, false);
    }
}

// Single arcs with merging: the arc of the greatest layer ID, shortest, is
// taken from an index that every update record keeps current; arcs too long
// or protected are set aside for the rest of the phase.
class ArcIndex {
public:
    typedef std::tuple<int, double, std::uint64_t> Key;

    void insert(TopoArc* arc)
    {
        if (arc == nullptr || m_keys.count(arc) != 0)
            return;
        const Key key(-arc->getLayerID(), lengthOf(arc), arc->getSerial());
        m_order.emplace(key, arc);
        m_keys.emplace(arc, key);
    }
    void erase(const TopoArc* arc)
    {
        const auto found = m_keys.find(arc);
        if (found == m_keys.end())
            return;
        m_order.erase(found->second);
        m_keys.erase(found);
    }
    bool empty() const { return m_order.empty(); }
    TopoArc* pop()
    {
        TopoArc* arc = m_order.begin()->second;
        erase(arc);
        return arc;
    }

private:
    std::map<Key, TopoArc*> m_order;
    std::unordered_map<const TopoArc*, Key> m_keys;
};

void arcPhaseWithMerging(Topology& topology, const Limits& limits, const Reached& reached, std::size_t& removed)
{
    ArcIndex index;
    for (TopoArc* arc : topology.getTopoArcs())
        index.insert(arc);
    std::unordered_set<const TopoArc*> rejected;
    MeshQueue none;
    while (!reached(removed) && !index.empty()) {
        TopoArc* arc = index.pop();
        if (!limits.deletable(arc)) {
            rejected.insert(arc);
            continue;
        }
        const std::size_t n = deleteArc(topology, arc, true, none, [&](Algorithm::TopoUpdateInfo& info) {
            std::unordered_set<const TopoArc*> gone(info.removedArcs->begin(), info.removedArcs->end());
            for (const TopoArc* lost : gone) {
                index.erase(lost);
                rejected.erase(lost);
            }
            // Arcs that absorbed a neighbour are longer now.
            for (TopoArc* grown : *info.changedArcs) {
                if (grown == nullptr || gone.count(grown) != 0 || rejected.count(grown) != 0)
                    continue;
                index.erase(grown);
                index.insert(grown);
            }
            for (TopoArc* made : *info.addedArcs)
                if (made != nullptr && gone.count(made) == 0 && rejected.count(made) == 0)
                    index.insert(made);
        });
        removed += counted(n, true);
    }
}

void thinByLayerAndLength(Topology& topology, const Limits& limits, const Reached& reached)
{
    if (topology.getNetPolygonsSize() == 0)
        topology.buildTopoPolygon();
    if (topology.getNetPolygonsSize() == 0)
        return;
    MeshQueue queue;
    queue.fill(topology);
    std::size_t removed = 0;
    // One update per deletion: the topology's lists close up once, at the end.
    const Topology::ListEditScope scope(&topology);
    while (!reached(removed) && !queue.empty() && limits.areaLimit > queue.lastArea()) {
        double area = 0.0;
        NetPolygon* mesh = queue.pop(area);
        TopoArc* arc = chooseByLayerAndLength(mesh->getTopoArcs());
        if (arc == nullptr || !limits.deletable(arc))
            continue;
        removed += counted(closeMesh(topology, queue, mesh, arc, limits.merge), limits.merge);
    }
    if (reached(removed) || topology.getTopoArcsSize() == 0)
        return;
    if (limits.merge)
        arcPhaseWithMerging(topology, limits, reached, removed);
    else
        arcPhaseWithoutMerging(topology, limits, reached, removed);
}

Limits limitsOf(const std::vector<int>& protectedLayers, double areaLimit, double lengthLimit, bool merge)
{
    Limits limits;
    limits.protectedLayers.insert(protectedLayers.begin(), protectedLayers.end());
    limits.areaLimit = areaLimit;
    limits.lengthLimit = lengthLimit;
    limits.merge = merge;
    return limits;
}

} // namespace

void RoadNetworkSimplifier::simplifyByCount(Topology& topology, int count, const std::vector<int>& protectedLayers,
                                            double areaLimit, double lengthLimit, bool mergePseudoNodes)
{
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    thinByLayerAndLength(topology, limitsOf(protectedLayers, areaLimit, lengthLimit, mergePseudoNodes),
                         [wanted](std::size_t removed) { return removed >= wanted; });
}

void RoadNetworkSimplifier::simplifyByPercent(Topology& topology, double fraction,
                                              const std::vector<int>& protectedLayers, double areaLimit,
                                              double lengthLimit, bool mergePseudoNodes)
{
    const Limits limits = limitsOf(protectedLayers, areaLimit, lengthLimit, mergePseudoNodes);
    std::size_t countable = 0;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && limits.protectedLayers.count(arc->getLayerID()) == 0)
            ++countable;
    thinByLayerAndLength(topology, limits, [countable, fraction](std::size_t removed) {
        return countable == 0 || static_cast<double>(removed) / static_cast<double>(countable) >= fraction;
    });
}

} // namespace CartoKernel
} // namespace Vel
