// Strokes that end at one junction, one continuing the other, merged into
// one stroke, most important stroke first, then renumbered.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <utility>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The arcs the name index holds for the name in each of its layers.
void searchNameArcs(const TopologyArcFilter& names, int nameID, RoadArcList& out)
{
    for (std::size_t l = 0; l < names.getLayerCount(); ++l)
        names.searchTopoArcs(nameID, names.getLayerID(l), out);
}

} // namespace

signed char RoadStrokeBuilding::cacStrokeNode(const RoadArcList& stroke, const ArcTest& inStroke,
                                              std::vector<TopoNode*>& nodes) const
{
    nodes.clear();
    if (stroke.empty())
        return 0;
    if (stroke.size() == 1) {
        TopoArc* arc = stroke[0];
        if (arc->getStartNode() == arc->getEndNode()) {
            nodes.push_back(arc->getStartNode());
            return 1;
        }
        nodes.push_back(arc->getStartNode());
        nodes.push_back(arc->getEndNode());
        return 0;
    }
    std::vector<TopoNode*> ends;
    ends.reserve(2 * stroke.size());
    for (const TopoArc* arc : stroke) {
        if (arc->getStartNode() != nullptr)
            ends.push_back(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            ends.push_back(arc->getEndNode());
    }
    std::sort(ends.begin(), ends.end(), Algorithm::TopoSerialLess());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    // The spokes in the run: all of them when the run is the topology's.
    RoadArcList scratch;
    for (TopoNode* node : ends) {
        const RoadArcList& spokes = nodeSpokes(node, scratch);
        const std::size_t count = spokes.size();
        std::size_t own = 0;
        for (const TopoArc* spoke : spokes)
            if (inStroke(spoke))
                ++own;
        // One arc of the stroke ends here and other arcs meet it.
        if (own == 1 && count > 1)
            nodes.push_back(node);
    }
    if (!nodes.empty())
        return 0;
    const std::vector<TopoNode*>& all = ends;
    if (all.size() == 1) {
        nodes.push_back(all[0]);
        return 1;
    }
    if (all.size() == 2) {
        nodes = all;
        return 2;
    }
    // The farthest pair; the first pair met in node order among equals.
    std::size_t bestI = 0;
    std::size_t bestJ = 1;
    double farthest = -1.0;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const double dx = all[i]->getPoint().getX() - all[j]->getPoint().getX();
            const double dy = all[i]->getPoint().getY() - all[j]->getPoint().getY();
            const double d = dx * dx + dy * dy;
            if (d > farthest) {
                farthest = d;
                bestI = i;
                bestJ = j;
            }
        }
    nodes.push_back(all[bestI]);
    nodes.push_back(all[bestJ]);
    return 3;
}

void RoadStrokeBuilding::cacStrokes2()
{
    if ((m_strategyMode & (kStrategyMerge | kStrategyMutual)) == (kStrategyMerge | kStrategyMutual))
        cacStrokes22();
}

void RoadStrokeBuilding::cacStrokes22()
{
    if (m_strokeResult.size() == 1)
        return;
    // One node per stroke, keyed by its name id, and the name index.
    cacDualGraphParameters(true);
    sortArcs();
    StrokeList strokes;
    if (m_arcFilter != nullptr) {
        RoadArcList found;
        for (const auto& entry : m_importanceOrder) {
            found.clear();
            searchNameArcs(*m_arcFilter, static_cast<int>(static_cast<std::int64_t>(entry.first)), found);
            if (!found.empty())
                strokes.push_back(found);
        }
    }
    m_strokedArcs.clear();
    mergeAtJunctions(strokes);
    if (!strokes.empty())
        m_strokeResult = std::move(strokes);
    resetNameID();
}

void RoadStrokeBuilding::mergeAtJunctions(StrokeList& strokes)
{
    // Every pass visits the strokes in list order and ends at the first
    // that merges. A stroke that did not merge fails again until a stroke
    // it looked at grows or goes: nothing else it depends on changes
    // (continuations see no stroked arcs, and name ids stay until the
    // renumbering). So only the strokes waiting to be looked at again are
    // visited, smallest position first, which makes the same merges in the
    // same order as restarting the passes.
    struct Ends {
        bool known = false;
        signed char code = 0;
        std::vector<TopoNode*> nodes;
    };
    const std::size_t count = strokes.size();
    // arc -> the stroke holding it; arcs of several strokes have the others
    // in extra.
    std::unordered_map<const TopoArc*, std::size_t> holder;
    std::unordered_multimap<const TopoArc*, std::size_t> extra;
    std::vector<std::unordered_set<const TopoArc*> > handled(count);
    std::vector<Ends> ends(count);
    std::vector<bool> alive(count, true);
    std::vector<std::vector<std::size_t> > lookedUpBy(count);
    // (name of a stroke's first arc, stroke), sorted: a name maps to the
    // first stroke still in the list that it names.
    std::vector<std::pair<int, std::size_t> > named;
    // The strokes waiting, smallest position first.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<std::size_t> > waiting;
    std::vector<bool> queued(count, false);
    const auto holds = [&](std::size_t i, const TopoArc* arc) {
        const auto found = holder.find(arc);
        if (found == holder.end())
            return false;
        if (found->second == i)
            return true;
        if (extra.empty())
            return false;
        const auto range = extra.equal_range(arc);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == i)
                return true;
        return false;
    };
    const auto hold = [&](std::size_t i, const TopoArc* arc) {
        const auto placed = holder.emplace(arc, i);
        if (!placed.second && !holds(i, arc))
            extra.emplace(arc, i);
    };
    const auto wait = [&](std::size_t i) {
        if (!queued[i] && alive[i]) {
            queued[i] = true;
            waiting.push(i);
        }
    };
    std::size_t arcCount = 0;
    for (const RoadArcList& stroke : strokes)
        arcCount += stroke.size();
    holder.reserve(arcCount);
    for (std::size_t i = 0; i < count; ++i) {
        if (strokes[i].empty())
            continue;
        for (const TopoArc* arc : strokes[i])
            hold(i, arc);
        named.emplace_back(strokes[i][0]->getNameID(), i);
        wait(i);
    }
    std::sort(named.begin(), named.end());
    const auto strokeNamed = [&](int nameID, std::size_t& index) {
        for (auto it = std::lower_bound(named.begin(), named.end(), std::make_pair(nameID, std::size_t(0)));
             it != named.end() && it->first == nameID; ++it)
            if (alive[it->second]) {
                index = it->second;
                return true;
            }
        return false;
    };
    const auto endsOf = [&](std::size_t i) -> const Ends& {
        Ends& e = ends[i];
        if (!e.known) {
            e.code = cacStrokeNode(strokes[i], [&](const TopoArc* arc) { return holds(i, arc); }, e.nodes);
            e.known = true;
        }
        return e;
    };
    const auto wake = [&](std::size_t i) {
        for (std::size_t d : lookedUpBy[i])
            wait(d);
        lookedUpBy[i].clear();
    };

    RoadArcList scratch;
    std::set<std::size_t> merged;
    while (!waiting.empty()) {
        const std::size_t e = waiting.top();
        waiting.pop();
        if (!queued[e] || !alive[e])
            continue;
        queued[e] = false;
        const Ends& own = endsOf(e);
        if (own.code != 0)
            continue;
        merged.clear();
        for (TopoNode* n : own.nodes) {
            TopoArc* m = nullptr;
            for (TopoArc* spoke : nodeSpokes(n, scratch))
                if (holds(e, spoke)) {
                    m = spoke;
                    break;
                }
            if (m == nullptr || handled[e].count(m) != 0)
                continue;
            TopoArc* b = nullptr;
            TopoNode* far = nullptr;
            if (!cacExtendArc(m, n, b, far) || b == nullptr)
                continue;
            std::size_t f = 0;
            if (!strokeNamed(b->getNameID(), f))
                continue;
            lookedUpBy[f].push_back(e);
            // A stroke never takes itself in: it would leave the list with
            // all its arcs.
            if (f == e)
                continue;
            const Ends& other = endsOf(f);
            if (other.code == 0 && std::find(other.nodes.begin(), other.nodes.end(), n) != other.nodes.end()) {
                merged.insert(f);
                handled[e].insert(m);
            }
        }
        if (merged.empty())
            continue;
        for (std::size_t f : merged) {
            for (TopoArc* arc : strokes[f]) {
                strokes[e].push_back(arc);
                auto found = holder.find(arc);
                if (found->second == f) {
                    // An entry of e in extra as well is only a repeat.
                    found->second = e;
                } else {
                    const auto range = extra.equal_range(arc);
                    for (auto it = range.first; it != range.second; ++it)
                        if (it->second == f) {
                            extra.erase(it);
                            break;
                        }
                    hold(e, arc);
                }
            }
            alive[f] = false;
            queued[f] = false;
            wake(f);
        }
        ends[e].known = false;
        wait(e);
        wake(e);
    }
    StrokeList kept;
    for (std::size_t i = 0; i < count; ++i)
        if (alive[i] && !strokes[i].empty())
            kept.push_back(std::move(strokes[i]));
    strokes = std::move(kept);
}

} // namespace RefineKernel
} // namespace Vel
