#include <CartoKernel/arcedit/TopoArcSemanticShift.h>

#include <CartoKernel/arcedit/ConnectedGroups.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef TopoArcSemanticShift::EntityPair EntityPair;
typedef std::set<EntityPair> PairSet;
typedef Algorithm::TopoSerialSet<TopoArc> ArcSet;
typedef std::vector<TopoArc*> ArcList;

// The pairs flattened in the list (layer id, then feature or name id); an
// odd last element is ignored.
void insertPairs(const AlgorithmVectorT<int>& flat, PairSet& pairs)
{
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
        pairs.insert(EntityPair(flat[i], flat[i + 1]));
}

// The arc's own pair, its common pairs and, when asked, its linked pairs.
PairSet entitySet(const TopoArc* arc, bool withLinks)
{
    PairSet pairs;
    pairs.insert(EntityPair(arc->getLayerID(), arc->getID()));
    insertPairs(arc->getCommonFIDs(), pairs);
    if (withLinks)
        insertPairs(arc->getLinkFIDs(), pairs);
    return pairs;
}

// The smallest pair of the entity set with linked pairs.
EntityPair firstPair(const TopoArc* arc)
{
    EntityPair first(arc->getLayerID(), arc->getID());
    for (const AlgorithmVectorT<int>* flat : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < flat->size(); i += 2)
            first = std::min(first, EntityPair((*flat)[i], (*flat)[i + 1]));
    return first;
}

// The own (layer id, name id) and the shared name pairs.
PairSet namePairs(const TopoArc* arc)
{
    PairSet pairs;
    pairs.insert(EntityPair(arc->getLayerID(), arc->getNameID()));
    insertPairs(arc->getSharedNameIDs(), pairs);
    return pairs;
}

// The name ids the arc carries, of any layer. A negative name id marks an
// unnamed arc and names nothing.
std::set<int> nameIds(const TopoArc* arc)
{
    std::set<int> ids;
    if (arc->getNameID() >= 0)
        ids.insert(arc->getNameID());
    const AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
    for (std::size_t i = 0; i + 1 < shared.size(); i += 2)
        if (shared[i + 1] >= 0)
            ids.insert(shared[i + 1]);
    return ids;
}

void applyEntity(TopoArc* arc, const EntityPair& entity)
{
    arc->getCommonFIDs().clear();
    arc->getLinkFIDs().clear();
    arc->setLayerID(entity.first);
    arc->setID(entity.second);
}

// The spokes of the node other than the arc, split by membership of the
// set: inside spokes belong to it, outside spokes do not. A closed spoke
// listed twice is reported once.
template <class Members>
void spokesAt(const TopoArc* arc, const TopoNode* node, const Members& set, ArcSet* inside, ArcSet* outside)
{
    if (node == nullptr)
        return;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc)
            continue;
        const bool member = set.count(spoke) != 0;
        if (member && inside != nullptr)
            inside->insert(spoke);
        if (!member && outside != nullptr)
            outside->insert(spoke);
    }
}

bool hasInsideSpokes(const TopoArc* arc, const TopoNode* node, const ArcSet& set)
{
    if (node == nullptr)
        return false;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != arc && set.count(spoke) != 0)
            return true;
    return false;
}

ArcSet outsideSpokes(const TopoArc* arc, const TopoNode* node, const ArcSet& set)
{
    ArcSet outside;
    spokesAt(arc, node, set, nullptr, &outside);
    return outside;
}

// Outside spokes at the first node, or at the second when the first has none.
ArcSet outsideSpokesEither(const TopoArc* arc, const TopoNode* first, const TopoNode* second, const ArcSet& set)
{
    ArcSet outside = outsideSpokes(arc, first, set);
    if (outside.empty())
        outside = outsideSpokes(arc, second, set);
    return outside;
}

const TopoNode* farNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
}

// The arcs of the set that continue the arc through degree-2 nodes, the arc
// itself first.
ArcList walkChain(TopoArc* start, const TopoNode* node, const ArcSet& set)
{
    ArcList chain;
    ArcSet visitedArcs;
    std::set<const TopoNode*, Algorithm::TopoSerialLess> visitedNodes;
    visitedArcs.insert(start);
    visitedNodes.insert(node);
    const bool closed = start->getStartNode() == start->getEndNode();
    std::vector<std::pair<TopoArc*, const TopoNode*> > stack(1, std::make_pair(start, node));
    while (!stack.empty()) {
        TopoArc* arc = stack.back().first;
        const TopoNode* at = stack.back().second;
        stack.pop_back();
        chain.push_back(arc);
        if (at == nullptr || at->getArcSpokeSize() != 2 || closed)
            continue;
        TopoArc* next = at->getSpoke(0) != arc ? at->getSpoke(0) : at->getSpoke(1);
        if (next == nullptr || next == arc || visitedArcs.count(next) != 0)
            continue;
        const TopoNode* far = farNode(next, at);
        if (visitedNodes.count(far) != 0 || set.count(next) == 0)
            continue;
        visitedArcs.insert(next);
        visitedNodes.insert(far);
        stack.push_back(std::make_pair(next, far));
    }
    return chain;
}

struct SortedArcs {
    ArcList endArcs;
    ArcList middleArcs;
    std::map<TopoArc*, ArcList, Algorithm::TopoSerialLess> chains;
};

// End arcs (connected to the rest of the group at one node), the chains that
// run from them through degree-2 nodes, and middle arcs (connected at both
// nodes and on no chain).
SortedArcs sortArcs(const ArcList& group)
{
    SortedArcs sorted;
    if (group.size() < 2) {
        sorted.endArcs = group;
        return sorted;
    }
    const ArcSet set(group.begin(), group.end());
    ArcSet visited;
    for (TopoArc* arc : set) {
        if (visited.count(arc) != 0)
            continue;
        const bool atStart = hasInsideSpokes(arc, arc->getStartNode(), set);
        const bool atEnd = hasInsideSpokes(arc, arc->getEndNode(), set);
        if (atStart == atEnd)
            continue;
        sorted.endArcs.push_back(arc);
        const TopoNode* connected = atStart ? arc->getStartNode() : arc->getEndNode();
        if (connected->getArcSpokeSize() != 2)
            continue;
        ArcList chain = walkChain(arc, connected, set);
        visited.insert(chain.begin(), chain.end());
        sorted.chains[arc] = chain;
    }
    for (TopoArc* arc : set)
        if (visited.count(arc) == 0 && hasInsideSpokes(arc, arc->getStartNode(), set) &&
            hasInsideSpokes(arc, arc->getEndNode(), set))
            sorted.middleArcs.push_back(arc);
    return sorted;
}

// The arc whose entity a list of candidate arcs hands on: the smallest
// attribute, then the smallest layer id of the first pairs, then the longest
// line. Ties keep the list order.
TopoArc* chooseArc(ArcList arcs)
{
    if (arcs.size() == 1)
        return arcs.front();
    std::stable_sort(arcs.begin(), arcs.end(), [](const TopoArc* a, const TopoArc* b) {
        if (a->getAttribute() != b->getAttribute())
            return a->getAttribute() < b->getAttribute();
        return a->getLayerID() < b->getLayerID();
    });
    if (arcs[0]->getAttribute() != arcs[1]->getAttribute())
        return arcs.front();

    struct Record {
        TopoArc* arc;
        EntityPair first;
    };
    std::vector<Record> records;
    records.reserve(arcs.size());
    for (TopoArc* arc : arcs)
        records.push_back(Record{arc, firstPair(arc)});
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.arc->getAttribute() != b.arc->getAttribute())
            return a.arc->getAttribute() < b.arc->getAttribute();
        return a.first.first < b.first.first;
    });
    if (records[0].first.first != records[1].first.first)
        return records.front().arc;

    const std::uint64_t attribute = records.front().arc->getAttribute();
    const int layerId = records.front().first.first;
    TopoArc* longest = records.front().arc;
    double longestLength = longest->getLineString() != nullptr ? longest->getLineString()->getLength() : 0.0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.arc->getAttribute() != attribute || r.first.first != layerId)
            break;
        const double length = r.arc->getLineString() != nullptr ? r.arc->getLineString()->getLength() : 0.0;
        if (length > longestLength) {
            longest = r.arc;
            longestLength = length;
        }
    }
    return longest;
}

} // namespace

TopoArcSemanticShift::TopoArcSemanticShift()
    : m_topology(nullptr), m_defaultEntity(-1, -1), m_splitLayerId(-1), m_complementary(false),
      m_mainSkeletonOptimize(0), m_flowShiftStyle(0)
{
}

TopoArcSemanticShift::~TopoArcSemanticShift() = default;

TopoArcSemanticShift* TopoArcSemanticShift::create()
{
    return new TopoArcSemanticShift();
}

void TopoArcSemanticShift::destroy(TopoArcSemanticShift*& object)
{
    delete object;
    object = nullptr;
}

void TopoArcSemanticShift::reset()
{
    m_dealArcs.clear();
}

bool TopoArcSemanticShift::isInShiftRange(int layerId) const
{
    return m_complementary ? layerId <= m_splitLayerId : layerId > m_splitLayerId;
}

bool TopoArcSemanticShift::process()
{
    if (m_topology == nullptr)
        return false;

    // Arcs that carry an auxiliary pair, own, common or linked.
    ArcList plain;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        bool candidate = isInShiftRange(arc->getLayerID());
        for (const AlgorithmVectorT<int>* flat : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
            for (std::size_t i = 0; !candidate && i + 1 < flat->size(); i += 2)
                candidate = isInShiftRange((*flat)[i]);
        if (!candidate)
            continue;
        if (arc->getCommonFIDs().empty()) {
            plain.push_back(arc);
            continue;
        }
        // Shared with other features: drop the auxiliary pairs; an auxiliary
        // own entity gives way to the smallest real pair left.
        PairSet kept = entitySet(arc, false);
        for (auto it = kept.begin(); it != kept.end();)
            it = isInShiftRange(it->first) ? kept.erase(it) : std::next(it);
        arc->getCommonFIDs().clear();
        if (isInShiftRange(arc->getLayerID())) {
            if (kept.empty()) {
                // Every feature it shares is auxiliary too: it has no real
                // pair to take and takes its entity from its surroundings.
                plain.push_back(arc);
                continue;
            }
            arc->setLayerID(kept.begin()->first);
            arc->setID(kept.begin()->second);
            kept.erase(kept.begin());
        }
        for (const EntityPair& p : kept) {
            arc->getCommonFIDs().push_back(p.first);
            arc->getCommonFIDs().push_back(p.second);
        }
    }
    if (plain.empty())
        return false;
    // Creation order, sorted on keys read once: a comparison that reads
    // the arcs would miss the cache on large topologies.
    {
        std::vector<std::pair<std::uint64_t, TopoArc*> > keyed;
        keyed.reserve(plain.size());
        for (TopoArc* arc : plain)
            keyed.emplace_back(arc->getSerial(), arc);
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            plain[i] = keyed[i].second;
    }

    // Connected groups of plain candidates: lone arcs first, then the
    // components of the arcs that touch others. Membership is asked for
    // every spoke: a hash set answers in constant time.
    const std::unordered_set<const TopoArc*> plainMembers(plain.begin(), plain.end());
    std::vector<ArcSet> groups;
    std::map<TopoArc*, ArcSet, Algorithm::TopoSerialLess> neighbours;
    for (TopoArc* arc : plain) {
        ArcSet touching;
        spokesAt(arc, arc->getStartNode(), plainMembers, &touching, nullptr);
        spokesAt(arc, arc->getEndNode(), plainMembers, &touching, nullptr);
        if (touching.empty()) {
            groups.push_back(ArcSet{arc});
            continue;
        }
        touching.insert(arc);
        neighbours.emplace_hint(neighbours.end(), arc, std::move(touching));
    }
    groupOverlappingSets(neighbours, groups);

    for (const ArcSet& group : groups) {
        AlgorithmVectorT<TopoArc*> arcs;
        for (TopoArc* arc : group)
            arcs.push_back(arc);
        process(arcs);
        for (TopoArc* arc : group)
            m_dealArcs.push_back(arc);
    }
    return true;
}

bool TopoArcSemanticShift::process(AlgorithmVectorT<TopoArc*>& group)
{
    ArcList arcs;
    for (TopoArc* arc : group)
        if (arc != nullptr)
            arcs.push_back(arc);
    std::sort(arcs.begin(), arcs.end(), Algorithm::TopoSerialLess());
    arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
    const ArcSet set(arcs.begin(), arcs.end());
    const SortedArcs sorted = sortArcs(arcs);

    auto entityOf = [this](const ArcSet& candidates) {
        if (candidates.empty())
            return m_defaultEntity;
        return firstPair(chooseArc(ArcList(candidates.begin(), candidates.end())));
    };
    auto chainOf = [&sorted](TopoArc* end) {
        const auto found = sorted.chains.find(end);
        return found != sorted.chains.end() ? found->second : ArcList(1, end);
    };

    if (sorted.middleArcs.empty() && sorted.endArcs.size() == 1) {
        // A single arc or a simple chain: the features on both sides.
        TopoArc* end = sorted.endArcs.front();
        const ArcList chain = chainOf(end);
        ArcSet outside;
        PairSet namesA;
        PairSet namesB;
        auto collect = [&outside](const ArcSet& spokes, PairSet& names) {
            for (TopoArc* spoke : spokes) {
                outside.insert(spoke);
                const PairSet pairs = namePairs(spoke);
                names.insert(pairs.begin(), pairs.end());
            }
        };
        if (sorted.chains.count(end) == 0) {
            collect(outsideSpokes(end, end->getStartNode(), set), namesA);
            collect(outsideSpokes(end, end->getEndNode(), set), namesB);
        } else {
            collect(outsideSpokesEither(end, end->getStartNode(), end->getEndNode(), set), namesA);
            // The far end of the chain: its other arc connected within the
            // chain at one node only.
            const ArcSet chainSet(chain.begin(), chain.end());
            for (TopoArc* arc : chainSet) {
                if (arc == end)
                    continue;
                const bool atStart = hasInsideSpokes(arc, arc->getStartNode(), chainSet);
                const bool atEnd = hasInsideSpokes(arc, arc->getEndNode(), chainSet);
                if (atStart != atEnd) {
                    collect(outsideSpokesEither(arc, arc->getEndNode(), arc->getStartNode(), set), namesB);
                    break;
                }
            }
        }
        PairSet common;
        std::set_intersection(namesA.begin(), namesA.end(), namesB.begin(), namesB.end(),
                              std::inserter(common, common.end()));
        ArcSet named;
        for (const EntityPair& name : common) {
            if (name.second < 0)
                continue;
            for (TopoArc* arc : outside)
                if (nameIds(arc).count(name.second) != 0)
                    named.insert(arc);
        }
        const EntityPair entity = entityOf(named.empty() ? outside : named);
        for (TopoArc* arc : chain)
            applyEntity(arc, entity);
        return true;
    }

    if (sorted.endArcs.empty()) {
        // A closed ring: nothing outside decides.
        for (TopoArc* arc : sorted.middleArcs)
            applyEntity(arc, m_defaultEntity);
        return true;
    }

    ArcList chosen;
    for (TopoArc* end : sorted.endArcs) {
        const ArcSet outside = outsideSpokesEither(end, end->getStartNode(), end->getEndNode(), set);
        EntityPair entity = m_defaultEntity;
        if (!outside.empty()) {
            TopoArc* arc = chooseArc(ArcList(outside.begin(), outside.end()));
            chosen.push_back(arc);
            entity = firstPair(arc);
        }
        for (TopoArc* arc : chainOf(end))
            applyEntity(arc, entity);
    }
    const EntityPair inner = chosen.empty() ? m_defaultEntity : firstPair(chooseArc(chosen));
    for (TopoArc* arc : sorted.middleArcs)
        applyEntity(arc, inner);
    for (TopoArc* end : sorted.endArcs)
        if (end->getLayerID() == -1)
            applyEntity(end, inner);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
