// The reach records, adding reaches and structured reaches, lake links and
// the lookup of a reach by its arc.

#include <CartoKernel/river/RiverSystemSimplifier.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;

RiverSystemSimplifier::Reach::~Reach()
{
    // The flag stays true from the making of the reach until its arc is handed to a topology,
    // which releases the arc from then on. Without this test such an arc would be destroyed twice.
    if (ownsArc)
        TopoArc::destroyArc(arc);
}

RiverSystemSimplifier::RiverSystemSimplifier()
    : m_reachTopology(new Topology()), m_disorderTopology(new Topology())
{
}

// The stores release reaches and rivers; the topologies release the arcs
// added to them, the reaches those that never were.
RiverSystemSimplifier::~RiverSystemSimplifier() = default;

RiverSystemSimplifier::Reach* RiverSystemSimplifier::makeReach(LineString* line, bool takeLine, const char* name,
                                                               int id)
{
    // An arc needs two points; a reach without one would break every later step.
    if (line == nullptr || line->getPointsCount() < 2) {
        // With takeLine the caller has given the line away, so a rejected line is released here
        // instead of being left without an owner.
        if (takeLine)
            Geometries::GeometryFactory::destoryGeometry(line);
        return nullptr;
    }
    TopoArc* arc = TopoArc::createArc(line, takeLine);
    if (arc == nullptr)
        return nullptr;
    std::unique_ptr<Reach> reach(new Reach());
    reach->length = line->getLength();
    reach->arc = arc;
    reach->ownsArc = true;
    arc->setID(id);
    // Zero stands for flowing as digitised. orientUpstream relies on it: an arc that already ends
    // at the junction it is met from keeps this value.
    arc->setAttribute(0);
    if (name != nullptr)
        reach->name = name;
    // The store owns the reach, while the working lists and the relation lists hold plain pointers
    // to it.
    m_reachStore.push_back(std::move(reach));
    return m_reachStore.back().get();
}

RiverSystemSimplifier::River* RiverSystemSimplifier::makeRiver()
{
    m_riverStore.emplace_back(new River());
    return m_riverStore.back().get();
}

void RiverSystemSimplifier::addReach(LineString* line, bool takeLine, const char* name, int id)
{
    if (Reach* reach = makeReach(line, takeLine, name, id))
        m_reaches.push_back(reach);
}

void RiverSystemSimplifier::addDisorderReach(LineString* line, bool takeLine, const char* name, int id, int layerId)
{
    if (Reach* reach = makeReach(line, takeLine, name, id)) {
        reach->arc->setLayerID(layerId);
        m_disorderReaches.push_back(reach);
    }
}

void RiverSystemSimplifier::addStructuredReach(LineString* line, const RiverProperties& properties, bool takeLine)
{
    // A null line adds no record. A line of fewer than two points still gets one, and
    // buildMainRiver passes over it later; records are referred to by index, so their places must
    // not shift.
    if (line == nullptr)
        return;
    StructuredReach record;
    record.line = takeLine ? line : line->clone();
    record.properties = properties;
    m_ownedLines.emplace_back(record.line);
    m_structuredReaches.push_back(record);
}

RiverSystemSimplifier::Reach* RiverSystemSimplifier::findReach(const TopoArc* arc) const
{
    if (arc == nullptr)
        return nullptr;
    auto bySerial = [](const Reach* reach, std::uint64_t serial) { return reach->arc->getSerial() < serial; };
    auto found = std::lower_bound(m_reaches.begin(), m_reaches.end(), arc->getSerial(), bySerial);
    // The arc is compared by pointer, so landing on a neighbouring serial does not give a wrong
    // reach; it just leads to the full scan below.
    if (found != m_reaches.end() && (*found)->arc == arc)
        return *found;
    // Reaches added after the relations were built are not in serial order.
    for (Reach* reach : m_reaches)
        if (reach->arc == arc)
            return reach;
    return nullptr;
}

// Expects the relation lists to have been moved into the replacement already, because it finds the
// neighbours through them. Relations run both ways, so these neighbours are the ones whose lists
// may still name the old reach.
void RiverSystemSimplifier::replaceReach(Reach* old, Reach* replacement)
{
    auto swapIn = [&](std::vector<Reach*>& list) { std::replace(list.begin(), list.end(), old, replacement); };
    for (std::vector<Reach*>* lists : {&replacement->upReaches, &replacement->downReaches,
                                       &replacement->endBrothers, &replacement->startBrothers})
        for (Reach* neighbour : *lists) {
            swapIn(neighbour->upReaches);
            swapIn(neighbour->downReaches);
            swapIn(neighbour->endBrothers);
            swapIn(neighbour->startBrothers);
        }
    swapIn(m_reaches);
    swapIn(m_outletReaches);
    if (m_outletSet.erase(old) > 0)
        m_outletSet.insert(replacement);
    for (std::unique_ptr<Reach>& stored : m_reachStore)
        if (stored.get() == old) {
            // The store deletes the old reach here and takes ownership of the replacement. This
            // comes last, after the lists above have stopped pointing to the old one.
            stored.reset(replacement);
            return;
        }
}

void RiverSystemSimplifier::addReachConnectLakeInfo(const Point& point, int lakeId)
{
    // The point must match a node of the reach topology with zero tolerance, so the arcs have to
    // be in that topology already. The lake link shows in the relation lists after the next
    // buildReachesRelation.
    Algorithm::AlgorithmVectorT<TopoNode*> nodes = m_reachTopology->findTopoNode(point, 0.0);
    if (nodes.empty() || nodes[0]->getArcSpokeSize() == 0)
        return;
    const TopoNode* node = nodes[0];
    TopoArc* arc = node->getSpoke(0);
    Reach* reach = findReach(arc);
    if (reach == nullptr)
        return;
    LakeReach* lake = nullptr;
    if (reach->isLakeReach()) {
        lake = static_cast<LakeReach*>(reach);
    } else {
        lake = new LakeReach();
        lake->length = reach->length;
        lake->depthDegree = reach->depthDegree;
        lake->upReaches = std::move(reach->upReaches);
        lake->downReaches = std::move(reach->downReaches);
        lake->endBrothers = std::move(reach->endBrothers);
        lake->startBrothers = std::move(reach->startBrothers);
        lake->arc = reach->arc;
        lake->ownsArc = reach->ownsArc;
        // The arc now belongs to the lake record; clearing it here keeps the old reach's
        // destructor from destroying it.
        reach->arc = nullptr;
        reach->ownsArc = false;
        // The lake record has the same arc and takes the old reach's place in m_reaches, so the
        // serial order that findReach searches by still holds.
        replaceReach(reach, lake); // deletes the old reach
        m_lakeReaches.push_back(lake);
    }
    if (node == arc->getStartNode()) {
        lake->startConnectLake = true;
        lake->startLakeId = lakeId;
    } else {
        lake->endConnectLake = true;
        lake->endLakeId = lakeId;
    }
}

} // namespace CartoKernel
} // namespace Vel
