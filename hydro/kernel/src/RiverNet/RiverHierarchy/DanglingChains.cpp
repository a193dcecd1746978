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
// read, and only the groups a pass changed are looked at by the next.
class DanglingChainBook {
public:
    typedef RiverHierarchy::FalseSingleArc Chain;

    void add(const RiverHierarchy& hierarchy, std::uint64_t serial, TopoNode* start)
    {
        Entry& entry = m_entries[serial];
        entry.generation = ++m_generation;
        hierarchy.cacFalseSingleArc(start, entry.chain);
        m_readers[start].emplace_back(serial, entry.generation);
        for (const TopoArc* arc : entry.chain.arcs)
            for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                m_readers[end].emplace_back(serial, entry.generation);
        m_groups[entry.chain.endNode].insert(serial);
        m_dirty.insert(entry.chain.endNode);
    }
    void remove(std::uint64_t serial)
    {
        auto found = m_entries.find(serial);
        if (found == m_entries.end())
            return;
        TopoNode* far = found->second.chain.endNode;
        auto group = m_groups.find(far);
        if (group != m_groups.end()) {
            group->second.erase(serial);
            if (group->second.empty()) {
                m_groups.erase(group);
                m_dirty.erase(far);
            } else {
                m_dirty.insert(far);
            }
        }
        m_entries.erase(found);
    }
    // The groups changed since the last call, in serial order of their end
    // nodes.
    std::vector<TopoNode*> takeDirty()
    {
        std::vector<TopoNode*> dirty(m_dirty.begin(), m_dirty.end());
        m_dirty.clear();
        return dirty;
    }
    std::vector<const Chain*> groupOf(TopoNode* far) const
    {
        std::vector<const Chain*> chains;
        auto group = m_groups.find(far);
        if (group != m_groups.end())
            for (std::uint64_t serial : group->second)
                chains.push_back(&m_entries.at(serial).chain);
        return chains;
    }
    // Before the arcs are deleted: the chains that read an end node of one
    // leave the book, each with its start node, or null when the deletion
    // leaves that node without arcs (it goes with them).
    std::vector<std::pair<std::uint64_t, TopoNode*>> takeReadersOf(const RiverHierarchy::TopoArcVector& arcs)
    {
        const std::unordered_set<const TopoArc*> deleted(arcs.begin(), arcs.end());
        RiverHierarchy::TopoNodeSet ends;
        for (TopoArc* arc : arcs)
            for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                if (end != nullptr)
                    ends.insert(end);
        std::vector<std::pair<std::uint64_t, TopoNode*>> stale;
        for (TopoNode* end : ends) {
            auto readers = m_readers.find(end);
            if (readers == m_readers.end())
                continue;
            for (const auto& reader : readers->second) {
                auto found = m_entries.find(reader.first);
                if (found == m_entries.end() || found->second.generation != reader.second)
                    continue;
                TopoNode* start = found->second.chain.startNode;
                std::size_t kept = 0;
                for (const TopoArc* spoke : start->getArcSpokes())
                    kept += deleted.count(spoke) == 0 ? 1 : 0;
                stale.emplace_back(reader.first, kept != 0 ? start : nullptr);
                remove(reader.first);
            }
            m_readers.erase(readers);
        }
        // Measured again in serial order, as the first pass measured them.
        std::sort(stale.begin(), stale.end(),
                  [](const std::pair<std::uint64_t, TopoNode*>& a, const std::pair<std::uint64_t, TopoNode*>& b) {
                      return a.first < b.first;
                  });
        return stale;
    }

private:
    struct Entry {
        Chain chain;
        std::uint64_t generation = 0;
    };
    std::unordered_map<std::uint64_t, Entry> m_entries;
    std::map<TopoNode*, std::set<std::uint64_t>, Algorithm::TopoSerialLess> m_groups;
    RiverHierarchy::TopoNodeSet m_dirty;
    // The chains each node was read by, as (start serial, generation).
    std::unordered_map<const TopoNode*, std::vector<std::pair<std::uint64_t, std::uint64_t>>> m_readers;
    std::uint64_t m_generation = 0;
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
