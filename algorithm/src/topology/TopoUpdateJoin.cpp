/*
 * Merges the records of two successive updates of one topology into one record, as if a single
 * update had made both changes. The constructor runs between the updates and notes where each
 * added or changed entity of the first lies; join runs after the second, which may have deleted
 * some of them. Those pointers are therefore looked up in the topology's indexes before being
 * read, while removed entities, which stay allocated, go straight into the result.
 */
#include <Algorithm/topology/TopoUpdateJoin.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

namespace {

// The envelope is stored beside the pointer because it can no longer be asked of an entity that
// the second update deletes.
template <class T, class List>
void rememberNew(const List& list, std::vector<T>& out)
{
    for (auto* entity : list)
        if (entity != nullptr)
            out.push_back(T{entity, entity->getEnvelope()});
}

// Compares addresses only, so entity may point to freed memory.
template <class T>
bool nearHolds(const AlgorithmVectorT<T*>& near, const T* entity)
{
    return std::find(near.begin(), near.end(), entity) != near.end();
}

// The set's entities, in creation order.
template <class T>
void assignInCreationOrder(AlgorithmVectorT<T*>& out, const TopoSerialSet<T>& set)
{
    out.clear();
    for (T* entity : set)
        out.push_back(entity);
}

} // namespace

TopoUpdateJoin::TopoUpdateJoin(Topology* topology, const TopoUpdateInfo& first)
    : m_topology(topology), m_first(first)
{
    rememberNew(*first.addedArcs, m_addedArcs);
    rememberNew(*first.changedArcs, m_changedArcs);
    rememberNew(*first.addedNetPolygons, m_addedPolygons);
    rememberNew(*first.addedIslandPolygons, m_addedIslands);
}

TopoUpdateInfo TopoUpdateJoin::join(const TopoUpdateInfo& second) const
{
    TopoUpdateInfo joined;
    // Removed entities are still allocated: they may be ordered by serial.
    TopoSerialSet<TopoArc> removedArcs;
    // An entity listed by both records enters the set once.
    for (const TopoUpdateInfo* info : {&m_first, &second})
        for (TopoArc* arc : *info->removedArcs)
            if (arc != nullptr)
                removedArcs.insert(arc);
    TopoSerialSet<NetPolygon> removedPolygons;
    for (const TopoUpdateInfo* info : {&m_first, &second})
        for (NetPolygon* polygon : *info->removedNetPolygons)
            if (polygon != nullptr)
                removedPolygons.insert(polygon);
    // Removal wins over addition and change: if the first update adds arcs 7 and 8 and the second
    // removes 7, the result lists 7 as removed and only 8 as added. Untyped addresses let arcs and
    // polygons share one set.
    std::unordered_set<const void*> gone(removedArcs.begin(), removedArcs.end());
    gone.insert(removedPolygons.begin(), removedPolygons.end());

    // New entities of the first update: pointers are compared against what
    // the index holds where the entity was, before anything is read.
    TopoSerialSet<TopoArc> addedArcs;
    TopoSerialSet<TopoArc> changedArcs;
    TopoSerialSet<NetPolygon> addedPolygons;
    TopoSerialSet<IslandPolygon> addedIslands;
    for (const auto& r : m_addedArcs)
        if (gone.count(r.entity) == 0 && nearHolds(m_topology->searchTopoArcs(r.envelope), r.entity))
            addedArcs.insert(r.entity);
    for (const auto& r : m_changedArcs)
        if (gone.count(r.entity) == 0 && nearHolds(m_topology->searchTopoArcs(r.envelope), r.entity))
            changedArcs.insert(r.entity);
    for (const auto& r : m_addedPolygons)
        if (gone.count(r.entity) == 0 && nearHolds(m_topology->searchNetPolygons(r.envelope), r.entity))
            addedPolygons.insert(r.entity);
    // The record has no list of removed islands, so the index search alone tells whether an island
    // survived.
    for (const auto& r : m_addedIslands)
        if (nearHolds(m_topology->searchIslandPolygons(r.envelope), r.entity))
            addedIslands.insert(r.entity);
    // New entities of the second update are live unless it removed them.
    for (TopoArc* arc : *second.addedArcs)
        if (arc != nullptr && gone.count(arc) == 0)
            addedArcs.insert(arc);
    // Added and changed are not kept apart: an arc the first update added and the second changed
    // appears in both lists.
    for (TopoArc* arc : *second.changedArcs)
        if (arc != nullptr && gone.count(arc) == 0)
            changedArcs.insert(arc);
    for (NetPolygon* polygon : *second.addedNetPolygons)
        if (polygon != nullptr && gone.count(polygon) == 0)
            addedPolygons.insert(polygon);
    for (IslandPolygon* island : *second.addedIslandPolygons)
        if (island != nullptr)
            addedIslands.insert(island);

    assignInCreationOrder(*joined.removedArcs, removedArcs);
    assignInCreationOrder(*joined.removedNetPolygons, removedPolygons);
    assignInCreationOrder(*joined.addedArcs, addedArcs);
    assignInCreationOrder(*joined.changedArcs, changedArcs);
    assignInCreationOrder(*joined.addedNetPolygons, addedPolygons);
    assignInCreationOrder(*joined.addedIslandPolygons, addedIslands);
    return joined;
}

} // namespace Algorithm
} // namespace Vel
