#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include "../../Common/RiverArcs.h"
#include "../RiverChains.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <map>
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
    while (!m_openNodes.empty()) {
        // The open nodes still in the topology, found by serial; those gone
        // (every arc deleted) are dropped unread.
        std::unordered_map<std::uint64_t, TopoNode*> bySerial;
        bySerial.reserve(m_openNodes.size());
        for (TopoNode* node : m_topology->getTopoNodes())
            if (node != nullptr && node->getArcSpokeSize() > 0 && m_openNodes.count(node->getSerial()) != 0)
                bySerial.emplace(node->getSerial(), node);
        std::map<TopoNode*, std::vector<FalseSingleArc>, Algorithm::TopoSerialLess> groups;
        for (auto it = m_openNodes.begin(); it != m_openNodes.end();) {
            const auto found = bySerial.find(*it);
            if (found == bySerial.end()) {
                it = m_openNodes.erase(it);
                continue;
            }
            FalseSingleArc record;
            cacFalseSingleArc(found->second, record);
            TopoNode* far = record.endNode;
            groups[far].push_back(std::move(record));
            ++it;
        }
        if (m_openNodes.empty())
            break;
        ++m_level3Passes;

        TopoArcSet deletions;
        TopoNodeSet settled;
        for (auto& group : groups) {
            TopoNode* far = group.first;
            std::vector<FalseSingleArc>& records = group.second;
            if (records.size() == 1) {
                if (records[0].length <= m_lengthEpsilon)
                    deletions.insert(records[0].arcs.begin(), records[0].arcs.end());
                settled.insert(records[0].startNode);
                continue;
            }
            bool anyShort = false;
            for (const FalseSingleArc& record : records)
                anyShort = anyShort || record.length < m_lengthEpsilon;
            if (!anyShort) {
                for (const FalseSingleArc& record : records)
                    settled.insert(record.startNode);
                continue;
            }
            if (records.size() == 2) {
                if (records[0].arcs.size() == 1 || records[1].arcs.size() == 1)
                    chooseTrueOrFlaseSigle(deletions, records[0], records[1], settled);
                else
                    chooseFlaseSigle(deletions, records[0], records[1], settled);
                continue;
            }
            std::size_t heaviest = 0;
            for (std::size_t i = 1; i < records.size(); ++i)
                if (records[i].weightedLength > records[heaviest].weightedLength)
                    heaviest = i;
            std::vector<const FalseSingleArc*> longChains;
            std::vector<const FalseSingleArc*> shortChains;
            for (std::size_t i = 0; i < records.size(); ++i)
                (i == heaviest || records[i].length > m_lengthEpsilon ? longChains : shortChains)
                    .push_back(&records[i]);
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

        for (const TopoNode* node : settled)
            m_openNodes.erase(node->getSerial());
        if (!deletions.empty()) {
            TopoArcVector list;
            for (TopoArc* arc : deletions)
                list.push_back(arc);
            m_topology->updateDeleteArc(list, false);
        }
        if (settled.empty())
            break;
    }
}

} // namespace HydroKernel
} // namespace Vel
