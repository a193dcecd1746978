#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include "../../Common/RiverArcs.h"
#include "../RiverChains.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

const double kChainPi = 3.14159265358979323846;

double chainAngleAt(const TopoNode* at, const TopoNode* a, const TopoNode* b)
{
    return GeometryAlgorithm::cacAngle(at->getPoint(), a->getPoint(), b->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
}

void insertChain(RiverHierarchy::TopoArcSet& deletions, const RiverHierarchy::FalseSingleArc& record,
                 RiverHierarchy::TopoNodeSet& settled)
{
    deletions.insert(record.arcs.begin(), record.arcs.end());
    settled.insert(record.startNode);
}

// The chains of the open nodes kept across the passes of level 3, grouped
// by the node where they end, each group in the order of its start nodes'
// serials; a chain is measured again only when a deletion touches a node it
// read, and only the groups a pass changed are looked at by the next (the
// order the groups are looked at in is free: a pass gathers sets).
class DanglingChainBook {
public:
    typedef RiverHierarchy::FalseSingleArc Chain;

    void add(const RiverHierarchy& hierarchy, std::uint64_t serial, TopoNode* start)
    {
        Entry entry;
        entry.serial = serial;
        entry.generation = ++m_generation;
        hierarchy.cacFalseSingleArc(start, entry.chain);
        if (m_indexed)
            noteReads(entry);
        const std::uint64_t far = serialOf(entry.chain.endNode);
        m_farOf[serial] = far;
        Group& group = m_groups[far];
        group.far = entry.chain.endNode;
        markDirty(far, group);
        if (group.entries.empty() || group.entries.back().serial < serial) {
            group.entries.push_back(std::move(entry));
        } else {
            auto at = std::lower_bound(group.entries.begin(), group.entries.end(), serial,
                                       [](const Entry& e, std::uint64_t s) { return e.serial < s; });
            group.entries.insert(at, std::move(entry));
        }
    }
    void remove(std::uint64_t serial) { removeIf(serial, 0); }
    // The groups changed since the last call, each with its end node.
    std::vector<TopoNode*> takeDirty()
    {
        std::vector<TopoNode*> dirty;
        dirty.reserve(m_dirty.size());
        for (std::uint64_t far : m_dirty) {
            auto group = m_groups.find(far);
            if (group == m_groups.end() || !group->second.dirty)
                continue;
            group->second.dirty = false;
            dirty.push_back(group->second.far);
        }
        m_dirty.clear();
        return dirty;
    }
    std::vector<const Chain*> groupOf(const TopoNode* far) const
    {
        std::vector<const Chain*> chains;
        auto group = m_groups.find(serialOf(far));
        if (group != m_groups.end())
            for (const Entry& entry : group->second.entries)
                chains.push_back(&entry.chain);
        return chains;
    }
    // Before the arcs are deleted: the chains that read an end node of one
    // leave the book, each with its start node, or null when the deletion
    // leaves that node without arcs (it goes with them); in serial order.
    std::vector<std::pair<std::uint64_t, TopoNode*>> takeReadersOf(const RiverHierarchy::TopoArcVector& arcs)
    {
        if (!m_indexed) {
            // Indexed at the first deletion: a run settled in one pass never
            // pays for it.
            m_indexed = true;
            std::size_t reads = 0;
            for (const auto& group : m_groups)
                for (const Entry& entry : group.second.entries)
                    reads += 2 * entry.chain.arcs.size() + 1;
            m_readers.reserve(reads);
            for (const auto& group : m_groups)
                for (const Entry& entry : group.second.entries)
                    noteReads(entry);
        }
        const std::unordered_set<const TopoArc*> deleted(arcs.begin(), arcs.end());
        std::unordered_set<const TopoNode*> ends;
        std::vector<const TopoNode*> endList;
        for (TopoArc* arc : arcs)
            for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                if (end != nullptr && ends.insert(end).second)
                    endList.push_back(end);
        std::vector<std::pair<std::uint64_t, TopoNode*>> stale;
        for (const TopoNode* end : endList) {
            auto readers = m_readers.find(end);
            if (readers == m_readers.end())
                continue;
            for (const auto& reader : readers->second) {
                TopoNode* start = nullptr;
                if (!removeIf(reader.first, reader.second, &start))
                    continue;
                std::size_t kept = 0;
                for (const TopoArc* spoke : start->getArcSpokes())
                    kept += deleted.count(spoke) == 0 ? 1 : 0;
                stale.emplace_back(reader.first, kept != 0 ? start : nullptr);
            }
            m_readers.erase(readers);
        }
        std::sort(stale.begin(), stale.end(),
                  [](const std::pair<std::uint64_t, TopoNode*>& a, const std::pair<std::uint64_t, TopoNode*>& b) {
                      return a.first < b.first;
                  });
        return stale;
    }

private:
    struct Entry {
        Chain chain;
        std::uint64_t serial = 0;
        std::uint64_t generation = 0;
    };
    struct Group {
        TopoNode* far = nullptr;
        std::vector<Entry> entries;
        bool dirty = false;
    };
    static std::uint64_t serialOf(const TopoNode* node) { return node != nullptr ? node->getSerial() : 0; }
    void markDirty(std::uint64_t far, Group& group)
    {
        if (!group.dirty) {
            group.dirty = true;
            m_dirty.push_back(far);
        }
    }
    // Takes the chain of the start serial out, when it is of that
    // generation (any for 0); its start node into start.
    bool removeIf(std::uint64_t serial, std::uint64_t generation, TopoNode** start = nullptr)
    {
        auto farOf = m_farOf.find(serial);
        if (farOf == m_farOf.end())
            return false;
        auto group = m_groups.find(farOf->second);
        if (group == m_groups.end())
            return false;
        std::vector<Entry>& entries = group->second.entries;
        auto at = std::lower_bound(entries.begin(), entries.end(), serial,
                                   [](const Entry& e, std::uint64_t s) { return e.serial < s; });
        if (at == entries.end() || at->serial != serial || (generation != 0 && at->generation != generation))
            return false;
        if (start != nullptr)
            *start = at->chain.startNode;
        entries.erase(at);
        m_farOf.erase(farOf);
        if (entries.empty())
            m_groups.erase(group);
        else
            markDirty(group->first, group->second);
        return true;
    }
    void noteReads(const Entry& entry)
    {
        m_readers[entry.chain.startNode].emplace_back(entry.serial, entry.generation);
        for (const TopoArc* arc : entry.chain.arcs)
            for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                m_readers[end].emplace_back(entry.serial, entry.generation);
    }

    // By the serial of the end node (0 for none).
    std::unordered_map<std::uint64_t, Group> m_groups;
    std::unordered_map<std::uint64_t, std::uint64_t> m_farOf;
    std::vector<std::uint64_t> m_dirty;
    // The chains each node was read by, as (start serial, generation).
    std::unordered_map<const TopoNode*, std::vector<std::pair<std::uint64_t, std::uint64_t>>> m_readers;
    std::uint64_t m_generation = 0;
    bool m_indexed = false;
};

} // namespace

void RiverHierarchy::getFalseSingleArc(TopoArc* arc, TopoNode* node, TopoArcVector& arcs) const
{
    RiverChains::getFalseSingleArc(arc, node, arcs);
}

void RiverHierarchy::cacFalseSingleArc(TopoNode* node, FalseSingleArc& record) const
{
    RiverChains::cacFalseSingleArc(node, record);
}

double RiverHierarchy::getLength(const FalseSingleArc& record) const
{
    return RiverChains::chainLength(record.arcs);
}

void RiverHierarchy::chooseFlaseSigle(TopoArcSet& deletions, const FalseSingleArc& a, const FalseSingleArc& b,
                                      TopoNodeSet& settled) const
{
    TopoNode* far = b.endNode;
    if (far == nullptr || a.startNode == nullptr || b.startNode == nullptr || far->getArcSpokeSize() != 3)
        return;
    // The main arc is the arc at the far node in neither chain.
    TopoArc* mainArc = nullptr;
    for (TopoArc* spoke : far->getArcSpokes())
        if (std::find(a.arcs.begin(), a.arcs.end(), spoke) == a.arcs.end() &&
            std::find(b.arcs.begin(), b.arcs.end(), spoke) == b.arcs.end())
            mainArc = spoke;
    if (mainArc == nullptr)
        return;
    const TopoNode* mainFar = RiverArcs::farNode(mainArc, far);
    const double angleA = chainAngleAt(far, mainFar, a.startNode);
    const double angleB = chainAngleAt(far, mainFar, b.startNode);
    const double la = a.length;
    const double lb = b.length;
    bool deleteA;
    if (lb > 1.5 * la)
        deleteA = true;
    else if (la > 1.5 * lb)
        deleteA = false;
    else if (nearlyStraight(angleA) && nearlyStraight(angleB))
        deleteA = !(la > lb);
    else if (angleB < angleA)
        deleteA = false;
    else if (angleA < angleB)
        deleteA = true;
    else
        deleteA = !(la > lb);
    insertChain(deletions, deleteA ? a : b, settled);
}

void RiverHierarchy::chooseTrueOrFlaseSigle(TopoArcSet& deletions, const FalseSingleArc& a,
                                            const FalseSingleArc& b, TopoNodeSet& settled) const
{
    // The same rule; the missing start nodes or main arc it guards against
    // are checked there.
    chooseFlaseSigle(deletions, a, b, settled);
}

void RiverHierarchy::processLevel3()
{
    if (m_topology == nullptr)
        return;
    // The open nodes in the topology, found by serial once; those gone
    // (every arc deleted) are dropped unread.
    std::unordered_map<std::uint64_t, TopoNode*> bySerial;
    bySerial.reserve(m_openNodes.size());
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() > 0 && m_openNodes.count(node->getSerial()) != 0)
            bySerial.emplace(node->getSerial(), node);
    DanglingChainBook book;
    for (auto it = m_openNodes.begin(); it != m_openNodes.end();) {
        const auto found = bySerial.find(*it);
        if (found == bySerial.end()) {
            it = m_openNodes.erase(it);
            continue;
        }
        book.add(*this, *it, found->second);
        ++it;
    }
    while (!m_openNodes.empty()) {
        ++m_level3Passes;

        TopoArcSet deletions;
        TopoNodeSet settled;
        // A group left as the last pass found it gives what it gave then:
        // nothing, or its settled chains would have left it.
        for (TopoNode* far : book.takeDirty()) {
            const std::vector<const FalseSingleArc*> records = book.groupOf(far);
            if (records.size() == 1) {
                if (records[0]->length <= m_lengthEpsilon)
                    deletions.insert(records[0]->arcs.begin(), records[0]->arcs.end());
                settled.insert(records[0]->startNode);
                continue;
            }
            bool anyShort = false;
            for (const FalseSingleArc* record : records)
                anyShort = anyShort || record->length < m_lengthEpsilon;
            if (!anyShort) {
                for (const FalseSingleArc* record : records)
                    settled.insert(record->startNode);
                continue;
            }
            if (records.size() == 2) {
                if (records[0]->arcs.size() == 1 || records[1]->arcs.size() == 1)
                    chooseTrueOrFlaseSigle(deletions, *records[0], *records[1], settled);
                else
                    chooseFlaseSigle(deletions, *records[0], *records[1], settled);
                continue;
            }
            std::size_t heaviest = 0;
            for (std::size_t i = 1; i < records.size(); ++i)
                if (records[i]->weightedLength > records[heaviest]->weightedLength)
                    heaviest = i;
            std::vector<const FalseSingleArc*> longChains;
            std::vector<const FalseSingleArc*> shortChains;
            for (std::size_t i = 0; i < records.size(); ++i)
                (i == heaviest || records[i]->length > m_lengthEpsilon ? longChains : shortChains)
                    .push_back(records[i]);
            for (const FalseSingleArc* chain : longChains)
                settled.insert(chain->startNode);
            for (const FalseSingleArc* chain : shortChains) {
                bool continuesLong = false;
                for (const FalseSingleArc* longChain : longChains)
                    continuesLong = continuesLong ||
                                    nearlyStraight(chainAngleAt(far, chain->startNode, longChain->startNode));
                if (!continuesLong)
                    insertChain(deletions, *chain, settled);
            }
        }

        for (const TopoNode* node : settled) {
            m_openNodes.erase(node->getSerial());
            book.remove(node->getSerial());
        }
        if (!deletions.empty()) {
            TopoArcVector list;
            for (TopoArc* arc : deletions)
                list.push_back(arc);
            // The chains through an end of a deleted arc are measured again
            // after the deletion, those of a start node left without arcs
            // dropped; no other chain reads what the deletion changes.
            const std::vector<std::pair<std::uint64_t, TopoNode*>> stale = book.takeReadersOf(list);
            m_topology->updateDeleteArc(list, false);
            for (const auto& chain : stale) {
                if (chain.second != nullptr)
                    book.add(*this, chain.first, chain.second);
                else
                    m_openNodes.erase(chain.first);
            }
        }
        if (settled.empty())
            break;
    }
}

} // namespace HydroKernel
} // namespace Vel
