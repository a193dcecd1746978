// Road-net thinning: the order of the deletion passes over the records.

#include <CartoKernel/network/RoadNetSimplifier.h>

#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;

namespace {

// Callers that want every face pass this area limit.
constexpr double kNoAreaLimit = 1e16;

// Runs the arc deletion passes of a road net from a list of parameter records. A pass walks the
// records in the order they were added, skips those whose switch for it is off and hands the rest
// to TopoArcDelete with the shared topology and list of removed arcs. One pass ends for all
// records before the next begins: with records A and B, both are done with dangles before either
// starts on isolated arcs. Without a topology the passes do nothing.
struct Clusters {
    AlgorithmVectorT<int> layers;
    AlgorithmVectorT<AlgorithmVectorT<int> > fids;
};

// Both lists grow in the same turn of the loop, so fids[i] belongs to layers[i]; a change that
// skips an entry in one must skip it in the other.
Clusters clustersOf(const RoadNetSimplifyPara* record)
{
    Clusters clusters;
    for (int i = 0; i < record->getRestrictLayerCount(); ++i) {
        clusters.layers.push_back(record->getRestrictLayerID(i));
        clusters.fids.push_back(record->getRestrictLayerFIDs(i));
    }
    return clusters;
}

} // namespace

void RoadNetSimplifier::RecordRelease::operator()(RoadNetSimplifyPara* record) const
{
    RoadNetSimplifyPara::destroy(record);
}

RoadNetSimplifier::RoadNetSimplifier() = default;

RoadNetSimplifier::~RoadNetSimplifier()
{
    clear();
}

// With take set the list keeps the caller's own pointer and releases it later, so the caller must
// not destroy it; otherwise a clone is stored. A null record is ignored.
void RoadNetSimplifier::addPointGroupSimplifyPara(RoadNetSimplifyPara* record, bool take)
{
    if (record == nullptr)
        return;
    m_records.emplace_back(take ? record : record->clone());
}

void RoadNetSimplifier::clear()
{
    // The pointer is dropped but the topology is not destroyed here.
    m_topology = nullptr;
    m_records.clear();
    m_pointIndex = nullptr;
    // Pointers taken from this list are dead after clear(), which the destructor also runs.
    for (TopoArc*& arc : m_removedArcs)
        TopoArc::destroyArc(arc);
    m_removedArcs.clear();
}

void RoadNetSimplifier::dealRoadNetSelection()
{
    if (m_topology != nullptr)
        for (const auto& record : m_records)
            if (record->getBackBone()) {
                // One record asking for the backbone pass is enough, and the break keeps it to a
                // single build for all records.
                m_topology->buildTopoPolygon();
                break;
            }
    dealDangle();
    dealIsolation();
    dealIsland();
    dealBackBone();
    // Opening faces can leave new dead ends and loose arcs, so these two passes run again on what
    // remains.
    dealDangle();
    dealIsolation();
}

void RoadNetSimplifier::dealIsolation()
{
    for (const auto& record : m_records)
        dealIsolation(record.get());
}

void RoadNetSimplifier::dealDangle()
{
    for (const auto& record : m_records)
        dealDangle(record.get());
}

void RoadNetSimplifier::dealIsland()
{
    for (const auto& record : m_records)
        dealIsland(record.get());
}

void RoadNetSimplifier::dealBackBone()
{
    for (const auto& record : m_records)
        dealBackBone(record.get());
}

void RoadNetSimplifier::dealIsolation(const RoadNetSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getIsolation())
        return;
    Clusters c = clustersOf(record);
    TopoArcDelete::singleArcDelete(m_removedArcs, m_topology, record->getIsolationTolerance(), c.layers, c.fids,
                                   m_pointIndex, m_removePseudoNode, m_poiLength, m_recordRemoved);
}

void RoadNetSimplifier::dealDangle(const RoadNetSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getDangle())
        return;
    Clusters c = clustersOf(record);
    TopoArcDelete::dangleArcDelete(m_removedArcs, m_topology, record->getDangleTolerance(), c.layers, c.fids,
                                   m_pointIndex, m_removePseudoNode, m_poiLength, record->getBackBoneAngleEpsilon(),
                                   record->getDangleStyle(), m_strokeLength, m_recordRemoved);
}

void RoadNetSimplifier::dealIsland(const RoadNetSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getIsland())
        return;
    Clusters c = clustersOf(record);
    TopoArcDelete::islandArcDelete(m_removedArcs, m_topology, c.layers, c.fids, record->getIslandLength(),
                                   record->getIslandArea(), true, m_pointIndex, m_removePseudoNode, m_poiLength,
                                   m_recordRemoved);
}

void RoadNetSimplifier::dealBackBone(const RoadNetSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getBackBone())
        return;
    Clusters c = clustersOf(record);
    // An area of zero or less means no limit: 0 becomes 1e16, while 500 stays 500.
    const double areaLimit = record->getBackBoneArea() > 0.0 ? record->getBackBoneArea() : kNoAreaLimit;
    TopoArcDelete::netArcDelete(m_removedArcs, m_topology, record->getBackBoneTolerance(), c.layers, c.fids, areaLimit,
                                m_removePseudoNode, record->getBackBoneAngleEpsilon(), record->getBackBoneStyle(),
                                m_recordRemoved);
}

} // namespace CartoKernel
} // namespace Vel
