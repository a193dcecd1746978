/*
 * Merges one or more polygons into a chosen annexing polygon by removing the arcs between them
 * from the topology. The inputs are held in members, and annex() picks a path by how many polygons
 * were added. Both paths first collect the dividing arcs, then rewrite the absorbed polygons'
 * layer and feature ids on the arcs that stay, and last remove the dividing arcs and run the
 * topology's post-processing. The rewrite must come before the removal, because it reads the
 * absorbed polygons' own arc lists. The shared-arc queries can also be used without an annexation.
 */
#include <CartoKernel/aggregate/PolygonAnnex.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>

#include <map>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopologyEntityBuild;
using Algorithm::TopoSerialLess;
using Algorithm::TopoSerialSet;

namespace {

// Ids are preset to this before each entity search, so a value still at -1 afterwards means no
// entity was found.
constexpr int kUnknownEntity = -1;
// The incremental removal joins the arcs left meeting at a pseudo node.
constexpr bool kJoinPseudoNodes = true;

// Left and right depend on the arc's direction, so both orders are tested.
bool between(const TopoArc* arc, const NetPolygon* a, const NetPolygon* b)
{
    return (arc->getLeftPolygon() == a && arc->getRightPolygon() == b) ||
           (arc->getLeftPolygon() == b && arc->getRightPolygon() == a);
}

typedef std::map<NetPolygon*, TopoSerialSet<TopoArc>, TopoSerialLess> NeighbourMap;

// The neighbours of a across arcs with a polygon on both sides, kept when
// one of those arcs carries shared sources.
NeighbourMap neighbourMap(NetPolygon* a)
{
    NeighbourMap all;
    for (TopoArc* arc : a->getTopoArcs()) {
        if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
            continue;
        NetPolygon* other = arc->getLeftPolygon() == a ? arc->getRightPolygon() : arc->getLeftPolygon();
        all[other].insert(arc);
    }
    // One arc with common FIDs keeps the whole entry, so the kept set can also hold arcs that
    // carry none.
    NeighbourMap kept;
    for (auto& entry : all) {
        for (const TopoArc* arc : entry.second) {
            if (!arc->getCommonFIDs().empty()) {
                kept.insert(entry);
                break;
            }
        }
    }
    return kept;
}

// Layer and feature must both match. With old layer 3, id 7 and new layer 5, id 9, the list
// 3,7,4,7 becomes 5,9,4,7: the second pair has the same id but another layer. The bound k + 1 <
// size copes with an empty list and leaves an odd last entry alone.
void replacePairs(Algorithm::AlgorithmVectorT<int>& pairs, int oldId, int oldLayer, int newId, int newLayer)
{
    // Pairs are written layer id first, feature id second.
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        if (pairs[k] == oldLayer && pairs[k + 1] == oldId) {
            pairs[k] = newLayer;
            pairs[k + 1] = newId;
        }
    }
}

// Island arcs are included because they carry the polygon's ids too; the set keeps an arc from
// being handled twice.
void allArcs(NetPolygon* polygon, TopoSerialSet<TopoArc>& arcs)
{
    for (TopoArc* arc : polygon->getTopoArcs())
        if (arc != nullptr)
            arcs.insert(arc);
    for (IslandPolygon* island : polygon->getIslandPolygons())
        if (island != nullptr)
            for (TopoArc* arc : island->getTopoArcs())
                if (arc != nullptr)
                    arcs.insert(arc);
}

bool contains(const PolygonAnnex::ArcList& arcs, const TopoArc* arc)
{
    for (const TopoArc* entry : arcs)
        if (entry == arc)
            return true;
    return false;
}

} // namespace

PolygonAnnex* PolygonAnnex::create()
{
    return new PolygonAnnex();
}

// Takes the pointer by reference so the caller's copy is cleared as well; a null pointer is
// accepted.
void PolygonAnnex::destroy(PolygonAnnex*& annex)
{
    delete annex;
    annex = nullptr;
}

void PolygonAnnex::addAnnexedNetPolygon(NetPolygon* polygon)
{
    if (polygon != nullptr)
        m_annexedPolygons.push_back(polygon);
}

// Drops the polygon pointers without deleting the polygons, and leaves m_topology set. annex()
// does not call this, so its inputs remain until the caller resets them.
void PolygonAnnex::reset()
{
    m_annexPolygon = nullptr;
    m_annexedPolygons.clear();
}

bool PolygonAnnex::annex()
{
    if (m_topology == nullptr || m_annexPolygon == nullptr || m_annexedPolygons.empty())
        return false;
    return m_annexedPolygons.size() == 1 ? annexSingle() : annexMultiple();
}

bool PolygonAnnex::annexSingle()
{
    NetPolygon* annexed = m_annexedPolygons[0];
    ArcList shared;
    getNetPolygonSharedArcs(m_annexPolygon, annexed, shared);
    // Without a common arc there is nothing to dissolve; returning here leaves the ids untouched.
    if (shared.empty())
        return false;
    replaceNoSharedEntityInfo(m_annexPolygon, annexed, shared);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(shared, kJoinPseudoNodes);
    m_topology->updateArcPostProcess(info);
    return true;
}

// An arc met a second time lies between two members of the group and becomes inner. If the
// annexing polygon has arcs 1,2,3 and the others have 3,4 and 4,5, then 3 and 4 are inner. Arc 4
// counts although it does not touch the annexing polygon, so a chain of neighbours merges in one
// pass.
bool PolygonAnnex::annexMultiple()
{
    TopoSerialSet<TopoArc> group;
    TopoSerialSet<TopoArc> inner;
    for (TopoArc* arc : m_annexPolygon->getTopoArcs())
        if (arc != nullptr)
            group.insert(arc);
    for (NetPolygon* annexed : m_annexedPolygons) {
        if (annexed == nullptr)
            continue;
        for (TopoArc* arc : annexed->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            if (group.count(arc) != 0)
                inner.insert(arc);
            else
                group.insert(arc);
        }
    }
    if (inner.empty())
        return false;

    int annexId = kUnknownEntity;
    int annexLayer = kUnknownEntity;
    TopologyEntityBuild::searchNetPolygonEntityInfo(m_annexPolygon, annexId, annexLayer);
    for (NetPolygon* annexed : m_annexedPolygons) {
        if (annexed == nullptr)
            continue;
        int id = kUnknownEntity;
        int layer = kUnknownEntity;
        TopologyEntityBuild::searchNetPolygonEntityInfo(annexed, id, layer);
        TopoSerialSet<TopoArc> arcs;
        allArcs(annexed, arcs);
        // Inner arcs are skipped since they are about to be removed; the others take over the
        // annexing polygon's ids.
        for (TopoArc* arc : arcs)
            if (inner.count(arc) == 0)
                replaceArcEntityInfo(arc, id, layer, annexId, annexLayer);
    }
    ArcList removed;
    for (TopoArc* arc : inner)
        removed.push_back(arc);
    // The post-processing works on the update info that the removal returns, so the two calls must
    // stay in this order.
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removed, kJoinPseudoNodes);
    m_topology->updateArcPostProcess(info);
    return true;
}

void PolygonAnnex::getNetPolygonSharedArcs(NetPolygon* a, NetPolygon* b, ArcList& arcs)
{
    if (a == nullptr || b == nullptr)
        return;
    for (TopoArc* arc : a->getTopoArcs())
        if (arc != nullptr && between(arc, a, b))
            arcs.push_back(arc);
}

// Listed polygons count only if neighbourMap() kept them, meaning that at least one arc between
// them and a has common FIDs. The pairwise overload has no such condition.
void PolygonAnnex::getNetPolygonSharedArcs(NetPolygon* a, const NetPolygonList& polygons, ArcList& arcs)
{
    if (a == nullptr)
        return;
    const NeighbourMap neighbours = neighbourMap(a);
    for (NetPolygon* polygon : polygons) {
        const auto found = neighbours.find(polygon);
        if (found != neighbours.end())
            getNetPolygonSharedArcs(a, polygon, arcs);
    }
}

// The two outputs run in parallel: each neighbour is appended together with its arc list. Neither
// is cleared first, so pass both empty to keep the indexes matched.
void PolygonAnnex::getNetPolygonSharedArcs(NetPolygon* a, NetPolygonList& neighbours,
                                           Algorithm::AlgorithmVectorT<ArcList>& arcLists)
{
    if (a == nullptr)
        return;
    for (const auto& entry : neighbourMap(a)) {
        neighbours.push_back(entry.first);
        ArcList arcs;
        for (TopoArc* arc : entry.second)
            arcs.push_back(arc);
        arcLists.push_back(arcs);
    }
}

void PolygonAnnex::getNetPolygonSharedArcs(const NetPolygonList& polygons, ArcList& arcs)
{
    std::set<const NetPolygon*> listed(polygons.begin(), polygons.end());
    for (NetPolygon* polygon : polygons) {
        if (polygon == nullptr)
            continue;
        for (TopoArc* arc : polygon->getTopoArcs()) {
            // The list may contain null, which would then be in the set too; skipping one-sided
            // arcs stops an empty side from matching it.
            if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
                continue;
            if (listed.count(arc->getLeftPolygon()) != 0 && listed.count(arc->getRightPolygon()) != 0)
                arcs.push_back(arc);
        }
    }
}

void PolygonAnnex::getNetPolygonArcs(NetPolygon* a, ArcList& arcs)
{
    if (a == nullptr)
        return;
    for (TopoArc* arc : a->getTopoArcs())
        arcs.push_back(arc);
    for (IslandPolygon* island : a->getIslandPolygons())
        if (island != nullptr)
            for (TopoArc* arc : island->getTopoArcs())
                arcs.push_back(arc);
}

// Null arcs are tolerated here because getNetPolygonArcs() passes its entries on unfiltered.
void PolygonAnnex::replaceArcEntityInfo(TopoArc* arc, int oldId, int oldLayer, int newId, int newLayer)
{
    if (arc == nullptr)
        return;
    if (arc->getID() == oldId && arc->getLayerID() == oldLayer) {
        arc->setID(newId);
        arc->setLayerID(newLayer);
    }
    replacePairs(arc->getCommonFIDs(), oldId, oldLayer, newId, newLayer);
    replacePairs(arc->getLinkFIDs(), oldId, oldLayer, newId, newLayer);
}

void PolygonAnnex::replaceNoSharedEntityInfo(NetPolygon* a, NetPolygon* b, const ArcList& sharedArcs)
{
    if (a == nullptr || b == nullptr)
        return;
    int aId = kUnknownEntity;
    int aLayer = kUnknownEntity;
    TopologyEntityBuild::searchNetPolygonEntityInfo(a, aId, aLayer);
    // Without an id for the receiving polygon there is nothing valid to write, so the arcs keep
    // their present ids.
    if (aId == kUnknownEntity)
        return;
    replaceNoSharedEntityInfo(aId, aLayer, b, sharedArcs);
}

// Rewrites b's boundary and island arcs except those in sharedArcs, which annexSingle() removes
// right afterwards.
void PolygonAnnex::replaceNoSharedEntityInfo(int newId, int newLayer, NetPolygon* b, const ArcList& sharedArcs)
{
    if (b == nullptr)
        return;
    int bId = kUnknownEntity;
    int bLayer = kUnknownEntity;
    TopologyEntityBuild::searchNetPolygonEntityInfo(b, bId, bLayer);
    if (bId == kUnknownEntity)
        return;
    ArcList arcs;
    getNetPolygonArcs(b, arcs);
    for (TopoArc* arc : arcs)
        if (!contains(sharedArcs, arc))
            replaceArcEntityInfo(arc, bId, bLayer, newId, newLayer);
}

} // namespace CartoKernel
} // namespace Vel
