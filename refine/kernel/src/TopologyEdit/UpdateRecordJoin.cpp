/*
 * Folds the records of two successive updates into one, with work on both sides of the second
 * update. Construction copies the first record and pairs each new entity with its envelope while
 * it still exists. Later, join gathers what either record removed, drops those from the new
 * entities and asks the topology's index whether the remembered ones are still there. Results pass
 * through serial-ordered sets, so an entity named by both records appears once. The constructor
 * must run before the second update, and join after it but before post-processing.
 */
#include "UpdateRecordJoin.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoUpdateInfo;

namespace {

// The envelope is read now because the second update may delete the entity, after which only the
// pointer value and this copy are usable. Null entries are dropped, so the loops over the
// remembered lists need no null test.
template <class T, class List>
void remember(const List& list, std::vector<T>& out)
{
    for (auto* entity : list)
        if (entity != nullptr)
            out.push_back(T{entity, entity->getEnvelope()});
}

// Compares pointer values and dereferences neither side, so entity may already be deleted when
// this is asked.
template <class T>
bool found(const Algorithm::AlgorithmVectorT<T*>& near, const T* entity)
{
    return std::find(near.begin(), near.end(), entity) != near.end();
}

// The set's entities, in creation order.
template <class T>
void assignSet(Algorithm::AlgorithmVectorT<T*>& out, const Algorithm::TopoSerialSet<T>& set)
{
    out.clear();
    for (T* entity : set)
        out.push_back(entity);
}

} // namespace

UpdateRecordJoin::UpdateRecordJoin(Algorithm::Topology* topology, const TopoUpdateInfo& first)
    : m_topology(topology), m_first(first)
{
    remember(*first.addedArcs, m_addedArcs);
    remember(*first.changedArcs, m_changedArcs);
    remember(*first.addedNetPolygons, m_addedPolygons);
    remember(*first.addedIslandPolygons, m_addedIslands);
}

TopoUpdateInfo UpdateRecordJoin::join(const TopoUpdateInfo& second) const
{
    TopoUpdateInfo joined;
    // Removed entities are still allocated: they may be ordered by serial.
    Algorithm::TopoSerialSet<TopoArc> removedArcs;
    for (const TopoUpdateInfo* info : {&m_first, &second})
        for (TopoArc* arc : *info->removedArcs)
            if (arc != nullptr)
                removedArcs.insert(arc);
    Algorithm::TopoSerialSet<NetPolygon> removedPolygons;
    for (const TopoUpdateInfo* info : {&m_first, &second})
        for (NetPolygon* polygon : *info->removedNetPolygons)
            if (polygon != nullptr)
                removedPolygons.insert(polygon);
    // Keyed by bare address, so arcs and polygons share one set and testing a remembered pointer
    // reads nothing from the entity.
    std::unordered_set<const void*> gone(removedArcs.begin(), removedArcs.end());
    gone.insert(removedPolygons.begin(), removedPolygons.end());

    // New entities of the first update: pointers are compared against what
    // the index holds where the entity was, before anything is read.
    Algorithm::TopoSerialSet<TopoArc> addedArcs;
    Algorithm::TopoSerialSet<TopoArc> changedArcs;
    Algorithm::TopoSerialSet<NetPolygon> addedPolygons;
    Algorithm::TopoSerialSet<IslandPolygon> addedIslands;
    // Insertion comes last because ordering by serial reads the entity. An arc that the first
    // update added and the second removed is stopped by the test on gone and ends up only among
    // the removed.
    for (const auto& r : m_addedArcs)
        if (gone.count(r.entity) == 0 && found(m_topology->searchTopoArcs(r.envelope), r.entity))
            addedArcs.insert(r.entity);
    for (const auto& r : m_changedArcs)
        if (gone.count(r.entity) == 0 && found(m_topology->searchTopoArcs(r.envelope), r.entity))
            changedArcs.insert(r.entity);
    for (const auto& r : m_addedPolygons)
        if (gone.count(r.entity) == 0 && found(m_topology->searchNetPolygons(r.envelope), r.entity))
            addedPolygons.insert(r.entity);
    // No removed islands are gathered above, so the index alone decides whether a remembered
    // island still exists.
    for (const auto& r : m_addedIslands)
        if (found(m_topology->searchIslandPolygons(r.envelope), r.entity))
            addedIslands.insert(r.entity);
    // New entities of the second update are live unless it removed them.
    for (TopoArc* arc : *second.addedArcs)
        if (arc != nullptr && gone.count(arc) == 0)
            addedArcs.insert(arc);
    for (TopoArc* arc : *second.changedArcs)
        if (arc != nullptr && gone.count(arc) == 0)
            changedArcs.insert(arc);
    for (NetPolygon* polygon : *second.addedNetPolygons)
        if (polygon != nullptr && gone.count(polygon) == 0)
            addedPolygons.insert(polygon);
    for (IslandPolygon* island : *second.addedIslandPolygons)
        if (island != nullptr)
            addedIslands.insert(island);

    assignSet(*joined.removedArcs, removedArcs);
    assignSet(*joined.removedNetPolygons, removedPolygons);
    assignSet(*joined.addedArcs, addedArcs);
    assignSet(*joined.changedArcs, changedArcs);
    assignSet(*joined.addedNetPolygons, addedPolygons);
    assignSet(*joined.addedIslandPolygons, addedIslands);
    return joined;
}

} // namespace RefineKernel
} // namespace Vel
