// Strokes that end at one junction, one continuing the other, merged into
// one stroke, most important stroke first, then renumbered.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "../NameLinking.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

signed char RoadStrokeBuilding::cacStrokeNode(const ArcSet& runArcs, const RoadArcList& stroke,
                                              std::vector<TopoNode*>& nodes)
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
    Algorithm::TopoSerialSet<TopoNode> ends;
    const std::unordered_set<const TopoArc*> members(stroke.begin(), stroke.end());
    for (const TopoArc* arc : stroke) {
        if (arc->getStartNode() != nullptr)
            ends.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            ends.insert(arc->getEndNode());
    }
    RoadArcList spokes;
    for (TopoNode* node : ends) {
        const std::size_t count = getNodeArcsInSet(node, runArcs, spokes);
        std::size_t own = 0;
        for (const TopoArc* spoke : spokes)
            if (members.count(spoke) != 0)
                ++own;
        // One arc of the stroke ends here and other arcs meet it.
        if (own == 1 && count > 1)
            nodes.push_back(node);
    }
    if (!nodes.empty())
        return 0;
    const std::vector<TopoNode*> all(ends.begin(), ends.end());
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
        m_strokeResult = strokes;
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
    std::vector<std::unordered_set<const TopoArc*> > members(count);
    std::vector<std::unordered_set<const TopoArc*> > handled(count);
    std::vector<Ends> ends(count);
    std::vector<bool> alive(count, true);
    std::vector<std::vector<std::size_t> > lookedUpBy(count);
    // The name of a stroke's first arc -> the strokes it names, in list
    // order: a name maps to the first of them.
    std::map<int, std::set<std::size_t> > named;
    std::set<std::size_t> waiting;
    for (std::size_t i = 0; i < count; ++i) {
        if (strokes[i].empty())
            continue;
        members[i].insert(strokes[i].begin(), strokes[i].end());
        named[strokes[i][0]->getNameID()].insert(i);
        waiting.insert(i);
    }
    const auto endsOf = [&](std::size_t i) -> const Ends& {
        Ends& e = ends[i];
        if (!e.known) {
            e.code = cacStrokeNode(m_processArcSet, strokes[i], e.nodes);
            e.known = true;
        }
        return e;
    };
    const auto wake = [&](std::size_t i) {
        for (std::size_t d : lookedUpBy[i])
            if (alive[d])
                waiting.insert(d);
        lookedUpBy[i].clear();
    };

    RoadArcList scratch;
    std::set<std::size_t> merged;
    while (!waiting.empty()) {
        const std::size_t e = *waiting.begin();
        waiting.erase(waiting.begin());
        const Ends& own = endsOf(e);
        if (own.code != 0)
            continue;
        merged.clear();
        for (TopoNode* n : own.nodes) {
            TopoArc* m = nullptr;
            for (TopoArc* spoke : nodeSpokes(n, scratch))
                if (members[e].count(spoke) != 0) {
                    m = spoke;
                    break;
                }
            if (m == nullptr || handled[e].count(m) != 0)
                continue;
            TopoArc* b = nullptr;
            TopoNode* far = nullptr;
            if (!cacExtendArc(m, n, b, far) || b == nullptr)
                continue;
            const auto owner = named.find(b->getNameID());
            if (owner == named.end() || owner->second.empty())
                continue;
            const std::size_t f = *owner->second.begin();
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
                members[e].insert(arc);
            }
            named[strokes[f][0]->getNameID()].erase(f);
            alive[f] = false;
            waiting.erase(f);
            wake(f);
        }
        ends[e].known = false;
        waiting.insert(e);
        wake(e);
    }
    StrokeList kept;
    for (std::size_t i = 0; i < count; ++i)
        if (alive[i] && !strokes[i].empty())
            kept.push_back(strokes[i]);
    strokes = kept;
}

} // namespace RefineKernel
} // namespace Vel
