// Absorption of short rank groups within each road name (process2).

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>

#include "LinkArcLength.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef RoadAttributeLink::ArcInfoMap ArcInfoMap;
typedef RoadAttributeLink::ArcRanks ArcRanks;
typedef RoadAttributeLink::ArcSet ArcSet;
// (grade rank, name rank): the key of an attribute group.
typedef std::pair<std::uint64_t, std::uint64_t> RankPair;

const ArcRanks* absorbRanksOf(const TopoArc* arc, const ArcInfoMap& info)
{
    const auto found = info.find(RoadAttributeLink::FeatureKey(arc->getLayerID(), arc->getID()));
    return found == info.end() ? nullptr : &found->second;
}

double absorbTotalLength(const ArcSet& arcs)
{
    double total = 0;
    for (const TopoArc* arc : arcs)
        total += linkArcLength(arc);
    return total;
}

// The distance of two ranks, the larger minus the smaller, as compared.
double absorbRankDistance(std::uint64_t a, std::uint64_t b)
{
    return static_cast<double>(a > b ? a - b : b - a);
}

// A neighbour of the front group that has ranks; groupLength < 0 when its
// rank pair makes no attribute group of the name.
struct AbsorbCandidate {
    TopoArc* arc;
    std::uint64_t rank;
    double groupLength;
};

// The target among the candidates (in neighbour order) by the rank rules,
// or -1 when the front group is to be dropped.
long chooseAbsorbTarget(const std::vector<AbsorbCandidate>& candidates, std::uint64_t own)
{
    if (candidates.empty())
        return -1;
    if (candidates.size() == 1)
        return 0;
    if (candidates.size() == 2) {
        const AbsorbCandidate& c1 = candidates[0];
        const AbsorbCandidate& c2 = candidates[1];
        if (c1.rank == c2.rank) {
            if (c1.groupLength < 0 || c2.groupLength < 0)
                return -1;
            return c2.groupLength > c1.groupLength ? 1 : 0;
        }
        if (c1.rank == own)
            return 0;
        if (c2.rank == own)
            return 1;
        const double d1 = absorbRankDistance(c1.rank, own);
        const double d2 = absorbRankDistance(c2.rank, own);
        if (d1 != d2)
            return d1 < d2 ? 0 : 1;
        return c1.rank > c2.rank ? 0 : 1;
    }

    // Three or more: every entry is weighed with its group length.
    std::vector<std::size_t> lower;
    std::vector<std::size_t> equal;
    std::vector<std::size_t> higher;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].groupLength < 0)
            return -1;
        (candidates[i].rank < own ? lower : candidates[i].rank == own ? equal : higher).push_back(i);
    }
    const auto length = [&](std::size_t i) { return candidates[i].groupLength; };
    const auto rank = [&](std::size_t i) { return candidates[i].rank; };
    if (!equal.empty()) {
        // The longest group; the first in neighbour order among equals.
        std::stable_sort(equal.begin(), equal.end(),
                         [&](std::size_t a, std::size_t b) { return length(a) > length(b); });
        return static_cast<long>(equal.front());
    }
    // Below: the largest rank, the longest group among those. Above: the
    // largest rank (not the nearest), the shortest group among those.
    std::stable_sort(lower.begin(), lower.end(), [&](std::size_t a, std::size_t b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : length(a) < length(b);
    });
    std::stable_sort(higher.begin(), higher.end(), [&](std::size_t a, std::size_t b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : length(a) > length(b);
    });
    if (!lower.empty() && !higher.empty()) {
        const std::size_t low = lower.back();
        const std::size_t high = higher.back();
        return absorbRankDistance(own, rank(low)) < absorbRankDistance(rank(high), own) ? static_cast<long>(low)
                                                                             : static_cast<long>(high);
    }
    if (!lower.empty())
        return static_cast<long>(lower.back());
    if (!higher.empty())
        return static_cast<long>(higher.back());
    return -1;
}

// The short groups of one name while they are absorbed: each group's arcs
// and total, in a queue ordered by total, then by the creation serial of
// the group's first arc, then by position (never reached: a first arc
// belongs to one group). After an absorption only the target's key
// changes, so the queue stays sorted without sorting the list again.
class ShortGroupQueue {
public:
    struct Group {
        ArcSet arcs;
        double total = 0;
    };

    void add(ArcSet arcs, double total)
    {
        m_groups.push_back(Group{std::move(arcs), total});
        const std::size_t index = m_groups.size() - 1;
        for (TopoArc* arc : m_groups[index].arcs)
            m_groupOf[arc] = index;
        m_queue.insert(keyOf(index));
    }
    bool empty() const { return m_queue.empty(); }
    std::size_t front() const { return std::get<2>(*m_queue.begin()); }
    Group& group(std::size_t index) { return m_groups[index]; }
    // The short group that holds the arc, or -1.
    long groupOf(const TopoArc* arc) const
    {
        const auto found = m_groupOf.find(arc);
        return found == m_groupOf.end() ? -1 : static_cast<long>(found->second);
    }
    // The front group leaves the queue; its arcs join the target group when
    // one is given (its total taken again over all its arcs).
    void removeFront(long target)
    {
        const std::size_t index = front();
        m_queue.erase(m_queue.begin());
        Group& gone = m_groups[index];
        if (target >= 0) {
            const std::size_t into = static_cast<std::size_t>(target);
            m_queue.erase(keyOf(into));
            for (TopoArc* arc : gone.arcs) {
                m_groups[into].arcs.insert(arc);
                m_groupOf[arc] = into;
            }
            m_groups[into].total = absorbTotalLength(m_groups[into].arcs);
            m_queue.insert(keyOf(into));
        } else {
            for (TopoArc* arc : gone.arcs)
                m_groupOf.erase(arc);
        }
        gone.arcs.clear();
    }

private:
    typedef std::tuple<double, std::uint64_t, std::size_t> Key;

    Key keyOf(std::size_t index) const
    {
        const Group& g = m_groups[index];
        return Key(g.total, g.arcs.empty() ? 0 : (*g.arcs.begin())->getSerial(), index);
    }

    std::vector<Group> m_groups;
    std::set<Key> m_queue;
    std::unordered_map<const TopoArc*, std::size_t> m_groupOf;
};

} // namespace

void RoadAttributeLink::process2()
{
    if (m_topology == nullptr)
        return;
    if (!m_arcFilter)
        m_arcFilter.reset(TopologyArcFilter::create());
    TopologyArcFilter& filter = *m_arcFilter;
    filter.reset();
    filter.addTopoArc(m_topology->getTopoArcs());
    // One entity per name id, whatever the layer of its arcs.
    filter.setIdentityWithNameID(true);
    filter.setIdentityWithNameIDRefLayerID(true);
    filter.buildEntityArcInfo();
    const std::uint64_t count = filter.getEntityCount();
    TopoArcVector arcs;
    for (std::uint64_t position = 0; position < count; ++position) {
        arcs.clear();
        int id = 0;
        int layerId = 0;
        filter.getEntityInfo(position, id, layerId, arcs);
        searchLinkArc(arcs, m_restrictLayerIDs, m_lengthEpsilon, m_arcInfoMap);
    }
}

bool RoadAttributeLink::searchLinkArc(const TopoArcVector& arcs, const std::set<int>& restricted, double maxLength,
                                      const ArcInfoMap& info)
{
    if (arcs.size() < 2)
        return false;

    std::map<RankPair, ArcSet> groups;
    ArcSet allArcs;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        allArcs.insert(arc);
        if (const ArcRanks* ranks = absorbRanksOf(arc, info))
            groups[RankPair(ranks->gradeRank, ranks->nameRank)].insert(arc);
    }
    if (groups.size() < 2)
        return false;

    // The lengths of the attribute groups as they are now: the rules weigh
    // candidates by them, and absorptions do not change them.
    std::map<RankPair, double> groupLengths;
    ShortGroupQueue queue;
    for (const auto& entry : groups) {
        const double total = absorbTotalLength(entry.second);
        groupLengths.emplace(entry.first, total);
        bool onRestricted = false;
        for (const TopoArc* arc : entry.second)
            onRestricted = onRestricted || isRestricted(arc, restricted);
        if (!onRestricted && total <= maxLength)
            queue.add(entry.second, total);
    }
    if (queue.empty())
        return false;

    std::vector<AbsorbCandidate> candidates;
    while (!queue.empty()) {
        const std::size_t front = queue.front();
        ShortGroupQueue::Group& group = queue.group(front);
        if (group.arcs.empty() || !(group.total <= m_lengthEpsilon))
            break;

        ArcSet neighbours;
        for (const TopoArc* arc : group.arcs) {
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                if (node == nullptr)
                    continue;
                for (TopoArc* spoke : node->getArcSpokes())
                    if (spoke != nullptr && group.arcs.count(spoke) == 0 && allArcs.count(spoke) != 0)
                        neighbours.insert(spoke);
            }
        }
        candidates.clear();
        for (TopoArc* neighbour : neighbours) {
            const ArcRanks* ranks = absorbRanksOf(neighbour, info);
            if (ranks == nullptr)
                continue;
            const auto length = groupLengths.find(RankPair(ranks->gradeRank, ranks->nameRank));
            candidates.push_back(
                AbsorbCandidate{neighbour, ranks->gradeRank, length == groupLengths.end() ? -1.0 : length->second});
        }

        // The own rank: that of the group's first arc in creation order.
        const ArcRanks* own = absorbRanksOf(*group.arcs.begin(), info);
        const long chosen = own == nullptr ? -1 : chooseAbsorbTarget(candidates, own->gradeRank);
        long into = -1;
        if (chosen >= 0) {
            TopoArc* target = candidates[static_cast<std::size_t>(chosen)].arc;
            for (TopoArc* arc : group.arcs)
                arc->setProperty(target, true, false);
            into = queue.groupOf(target);
        }
        queue.removeFront(into);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
