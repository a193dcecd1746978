// The stroke-end family's removal choices, the name repair along the roads
// a removal joins, and the removal applied to the arc index, the topology
// and the pass's face queue.

#include "../StrokeEndFamily.h"

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The name repair of the mesh thinning joins whole roads: the roads of a
// chain's names become one road under the name chosen for it, wherever
// the arc index holds their arcs, and a later chain of the same removal
// sees the roads as joined (a road joined twice ends under the last name
// chosen for any of its parts, so the arcs at every new pseudo node carry
// one name). Unnamed arcs are no road: they never lend their -1 to a chain
// that has a name, and only the chain's own take its name.
class MeshRoadJoins {
public:
    typedef StrokeEndFamily::ArcList ArcList;
    MeshRoadJoins(std::function<double(int)> roadLength, std::function<void(int, ArcList&)> roadArcs)
        : m_roadLength(std::move(roadLength)), m_roadArcs(std::move(roadArcs))
    {
    }

    // Joins the roads of the chain but for the cut names, which are chosen
    // only when every name of the chain is cut.
    void join(const std::vector<TopoArc*>& chain, const RoadNameSet& cut)
    {
        RoadNameSet names;
        for (const TopoArc* arc : chain)
            if (arc->getNameID() != -1)
                names.insert(road(arc->getNameID()));
        if (names.empty())
            return;
        RoadNameSet cutRoads;
        for (int name : cut)
            if (name != -1)
                cutRoads.insert(road(name));
        // The longest road; names ascend, so the first of equals is the
        // smallest.
        int chosen = -1;
        double chosenLength = 0.0;
        const bool allCut = std::all_of(names.begin(), names.end(), [&](int n) { return cutRoads.count(n) != 0; });
        for (int name : names) {
            if (!allCut && cutRoads.count(name) != 0)
                continue;
            const double length = lengthOf(name);
            if (chosen == -1 || length > chosenLength) {
                chosen = name;
                chosenLength = length;
            }
        }
        for (int name : names) {
            if (name == chosen)
                continue;
            const double joined = lengthOf(chosen) + lengthOf(name);
            m_joinedInto[name] = chosen;
            m_lengths[chosen] = joined;
        }
        for (TopoArc* arc : chain)
            if (arc->getNameID() == -1)
                m_unnamed[arc] = chosen;
    }

    // Every arc whose road was joined into another, with its final name, in
    // creation order; an arc already carrying it is left out.
    std::map<TopoArc*, int, Algorithm::TopoSerialLess> renames()
    {
        std::map<TopoArc*, int, Algorithm::TopoSerialLess> out;
        ArcList found;
        for (const auto& joined : m_joinedInto) {
            found.clear();
            m_roadArcs(joined.first, found);
            // An arc the index files under the name through its shared
            // names keeps its own.
            for (TopoArc* arc : found)
                if (arc != nullptr && arc->getNameID() == joined.first)
                    out[arc] = road(joined.first);
        }
        for (const auto& arc : m_unnamed)
            out[arc.first] = road(arc.second);
        for (auto entry = out.begin(); entry != out.end();)
            entry = entry->first->getNameID() == entry->second ? out.erase(entry) : std::next(entry);
        return out;
    }

private:
    // The name a road now goes by.
    int road(int name)
    {
        int last = name;
        for (auto joined = m_joinedInto.find(last); joined != m_joinedInto.end(); joined = m_joinedInto.find(last))
            last = joined->second;
        // Every name on the way now points at the last one.
        for (auto joined = m_joinedInto.find(name); joined != m_joinedInto.end() && joined->second != last;) {
            const int next = joined->second;
            joined->second = last;
            joined = m_joinedInto.find(next);
        }
        return last;
    }
    double lengthOf(int name)
    {
        const auto known = m_lengths.find(name);
        if (known != m_lengths.end())
            return known->second;
        return m_lengths[name] = m_roadLength(name);
    }

    std::function<double(int)> m_roadLength;
    std::function<void(int, ArcList&)> m_roadArcs;
    // A road joined into another, by name; each chain joins into a road no
    // earlier join points away from, so the links end.
    std::map<int, int> m_joinedInto;
    // The length of each road met, summed over the roads joined into it.
    std::map<int, double> m_lengths;
    std::map<TopoArc*, int, Algorithm::TopoSerialLess> m_unnamed;
};

} // namespace

bool StrokeEndFamily::hasDangleRemoveArcs(const ArcVector& arcs, const RoadArcSet& removal) const
{
    if (arcs.empty())
        return false;
    RoadArcSet gone = removal;
    RoadNodeSet ends;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        gone.insert(arc);
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                ends.insert(end);
    }
    std::vector<TopoArc*> left;
    for (const TopoNode* end : ends) {
        RoadShapeDetail::spokesOutsideRemoval(end, gone, left);
        if (m_variant == StrokeEndVariant::SmallShape ? left.size() == 1 : left.size() < 2)
            return true;
    }
    return false;
}

const StrokeEndFamily::ArcVector* StrokeEndFamily::rankFirstGroup(const std::vector<ArcVector>& groups,
                                                                  const RoadArcSet& removal,
                                                                  bool byRemainder) const
{
    const ArcVector* best = nullptr;
    double bestLeft = 0.0;
    double bestOwn = 0.0;
    for (const ArcVector& group : groups) {
        const double left = byRemainder ? cacArcsLength2(group, removal) : 0.0;
        const double own = cacArcsLength(group);
        // The least left of its road, then the longest group; the earlier
        // of groups equal in both.
        if (best == nullptr || left < bestLeft || (left == bestLeft && own > bestOwn)) {
            best = &group;
            bestLeft = left;
            bestOwn = own;
        }
    }
    return best;
}

void StrokeEndFamily::dealPossibleDangle(const ArcVector& candidates, RoadArcSet& removal) const
{
    std::vector<ArcVector> groups;
    for (TopoArc* candidate : candidates) {
        if (candidate == nullptr)
            continue;
        groups.emplace_back();
        cacStrokeEndRelatePsudoNodeArc(candidate, removal, groups.back());
    }
    const ArcVector* chosen = groups.size() == 1 ? &groups.front() : rankFirstGroup(groups, removal, true);
    if (chosen != nullptr)
        removal.insert(chosen->begin(), chosen->end());
}

void StrokeEndFamily::dealNoDangle(const ArcsByName& byName, const RoadNameSet& skip, const RoadNameSet& names,
                                   const ArcVector& candidates, RoadArcSet& removal) const
{
    std::vector<int> chosen;
    for (int name : names)
        if (skip.count(name) == 0)
            chosen.push_back(name);
    if (chosen.empty())
        return;
    const bool small = m_variant == StrokeEndVariant::SmallShape;
    if (chosen.size() == 1) {
        if (small)
            dealTwoStrokeEndCanRemove(candidates, removal);
        else
            dealPossibleDangle(candidates, removal);
        return;
    }
    std::vector<ArcVector> groups;
    for (int name : chosen) {
        const auto found = byName.find(name);
        groups.push_back(found == byName.end() ? ArcVector() : found->second);
    }
    const ArcVector* first = rankFirstGroup(groups, removal, !small || byName.size() > 1);
    if (first != nullptr)
        removal.insert(first->begin(), first->end());
}

bool StrokeEndFamily::dealTwoStrokeEndCanRemove(const ArcVector& ends, RoadArcSet& removal) const
{
    if (ends.empty())
        return false;
    std::vector<ArcVector> groups;
    RoadArcSet done;
    cacStrokeEndRelatePsudoNodeArc(ends, removal, groups, done);
    RoadNameSet names;
    for (const TopoArc* arc : ends)
        if (arc != nullptr)
            names.insert(arc->getNameID());
    // One name: every group would leave its road alike, the longest goes.
    const ArcVector* first = rankFirstGroup(groups, removal, names.size() >= 2);
    if (first == nullptr)
        return false;
    removal.insert(first->begin(), first->end());
    return true;
}

int StrokeEndFamily::selectNameID(const RoadNameSet& names) const
{
    if (names.empty())
        return -1;
    // The longest road; the smallest name of equals, as the first met.
    auto name = names.begin();
    int best = *name;
    double bestLength = names.size() == 1 ? 0.0 : cacNameIDLength(best);
    for (++name; name != names.end(); ++name) {
        const double length = cacNameIDLength(*name);
        if (length > bestLength) {
            best = *name;
            bestLength = length;
        }
    }
    return best;
}

void StrokeEndFamily::changeNameIDAfterRemoveArc(const RoadArcSet& removal, ArcList& sources, ArcList& clones,
                                                 bool deferred)
{
    if (removal.empty())
        return;
    RoadNodeSet ends;
    for (const TopoArc* arc : removal) {
        if (arc == nullptr)
            continue;
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                ends.insert(end);
    }
    RoadNodeSet covered;
    // Source arc to the clone carrying its new name, in creation order.
    std::map<TopoArc*, TopoArc*, Algorithm::TopoSerialLess> renamed;
    MeshRoadJoins joins([this](int name) { return cacNameIDLength(name); },
                        [this](int name, ArcList& out) { arcsOfName(name, out); });
    ArcVector remaining;
    ArcVector chain;
    for (TopoNode* node : ends) {
        if (covered.count(node) != 0)
            continue;
        RoadShapeDetail::spokesOutsideRemoval(node, removal, remaining);
        if (remaining.size() != 2)
            continue;
        // The walks share one visited set: it ends holding the chain's
        // inner nodes, this one among them, and a ring stops where it closes.
        TopoArc* first = remaining.front();
        chain.assign(1, first);
        RoadNodeSet inner;
        walkPseudoNodes(first->getStartNode(), first, removal, inner, chain);
        walkPseudoNodes(first->getEndNode(), first, removal, inner, chain);
        covered.insert(inner.begin(), inner.end());

        // The names the removal cut at the chain's nodes are avoided.
        RoadNameSet cut;
        for (const TopoNode* at : inner)
            for (TopoArc* spoke : at->getArcSpokes())
                if (spoke != nullptr && removal.count(spoke) != 0)
                    cut.insert(spoke->getNameID());
        if (m_variant == StrokeEndVariant::Mesh) {
            joins.join(chain, cut);
            continue;
        }
        RoadNameSet names;
        for (const TopoArc* arc : chain)
            names.insert(arc->getNameID());
        RoadNameSet candidates;
        for (int name : names)
            if (cut.count(name) == 0)
                candidates.insert(name);
        const int name = selectNameID(candidates.empty() ? names : candidates);

        if (!deferred) {
            for (TopoArc* target : chain)
                target->setNameID(name);
            continue;
        }
        bool renames = false;
        for (const TopoArc* target : chain)
            renames = renames || target->getNameID() != name;
        if (!renames)
            continue;
        for (TopoArc* target : chain) {
            const auto earlier = renamed.find(target);
            if (earlier != renamed.end()) {
                TopoArc::destroyArc(earlier->second);
                renamed.erase(earlier);
            }
            TopoArc* clone = target->clone();
            clone->setNameID(name);
            renamed.emplace(target, clone);
        }
    }
    if (m_variant == StrokeEndVariant::Mesh) {
        for (const auto& rename : joins.renames()) {
            if (!deferred) {
                rename.first->setNameID(rename.second);
                continue;
            }
            TopoArc* clone = rename.first->clone();
            clone->setNameID(rename.second);
            renamed.emplace(rename.first, clone);
        }
    }
    for (const auto& entry : renamed) {
        sources.push_back(entry.first);
        clones.push_back(entry.second);
    }
}

void StrokeEndFamily::changeNameIDAfterRemoveArc(const RoadArcSet& removal)
{
    ArcList sources;
    ArcList clones;
    changeNameIDAfterRemoveArc(removal, sources, clones, false);
}

bool StrokeEndFamily::applyRemoval(const RoadArcSet& removal, Algorithm::TopoUpdateInfo& info)
{
    if (removal.empty() || m_owner.topology == nullptr)
        return false;
    ArcList listed;
    for (TopoArc* arc : removal)
        if (arc != nullptr)
            listed.push_back(arc);
    TopologyArcFilter* filter = m_owner.arcFilter;
    // The index must not hand out the arcs the update is about to delete,
    // and the repair reads the roads as they are without them.
    if (filter != nullptr)
        filter->updateRemoveArc(listed);
    ArcList sources;
    ArcList clones;
    changeNameIDAfterRemoveArc(removal, sources, clones, true);
    if (!sources.empty() && sources.size() == clones.size()) {
        // Only the name changes: taking the clone's properties would append
        // its feature lists to the source's, doubling them. The index files
        // an arc by its name, so the arc leaves it under the old one and
        // comes back under the new one; the filter's removal reporting that
        // it emptied the index changes nothing here.
        if (filter != nullptr)
            filter->updateRemoveArc(sources);
        for (std::size_t i = 0; i < sources.size(); ++i)
            sources[i]->setNameID(clones[i]->getNameID());
        if (filter != nullptr)
            filter->updateInsertArc(sources);
    }
    for (TopoArc*& clone : clones)
        TopoArc::destroyArc(clone);
    info = m_owner.topology->updateRemoveArc(listed, false);
    return true;
}

void StrokeEndFamily::updateTopology(const RoadArcSet& removal, RoadAreaQueue& queue)
{
    Algorithm::TopoUpdateInfo info;
    if (!applyRemoval(removal, info))
        return;
    queue.followUpdate(info, [](const NetPolygon* face) { return face->getAeraUnbuilt(); });
    m_owner.topology->updateArcPostProcess(info);
}

void StrokeEndFamily::updateTopology(const RoadArcSet& removal, RoadMeshQueue& queue)
{
    Algorithm::TopoUpdateInfo info;
    if (!applyRemoval(removal, info))
        return;
    // Measured by the arcs' lines: the cache holds the lengths the pass
    // started with.
    queue.followUpdate(info, [](const NetPolygon* face) { return cacRoadMeshOrderKey(face, nullptr); });
    m_owner.topology->updateArcPostProcess(info);
}

} // namespace RefineKernel
} // namespace Vel
