/*
 * Repairs line entities by building a topology from the source layers, running a repairer chosen
 * by the data mode on it, and writing the result to the result layers. Without name fields the
 * whole topology is repaired and written once. With name fields process() first groups the arcs
 * into entities and gives each a topology of its own, so repairTopology() and writeTopology() run
 * once per entity. The layers must stay in the frame until the last write, because writeTopology()
 * takes its source list from there.
 */
#include <RefineOps/EntityRepair/DataEntityRepair.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <RefineKernel/EntityRepair/CanalGeoRepair.h>
#include <RefineKernel/EntityRepair/ContourGeoRepair.h>
#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>
#include <RefineKernel/EntityRepair/RoadGeoRepair.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace RefineOps {

using Algorithm::Topology;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kEntityRepairProcessType = 63;
// Passed to the topology build as a setting; the repairers do not receive it.
constexpr unsigned char kEntityRepairLinkArcStyle = 7;

// A cloned topology is released through the library's own destroy function, so each per-entity
// clone is freed at the end of its loop turn.
struct EntityRepairTopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// The settings every line repairer shares.
template <class Repair>
void entityRepairLineSettings(Repair& repair, double connect, double shortArc, int proMode, double collinearAngle,
                              double collinearDistance)
{
    // A template because it needs nothing but these five setters; the repairers do not have to
    // share a base class for it.
    repair.setConnectDisEpsilon(connect);
    repair.setShortArcLengthEpsilon(shortArc);
    repair.setProMode(proMode);
    repair.setCollinearAngleEpsilon(collinearAngle);
    repair.setCollinearLineDisEpsilon(collinearDistance);
}

} // namespace

DataEntityRepair* DataEntityRepair::create()
{
    return new DataEntityRepair();
}

void DataEntityRepair::destroy(DataEntityRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

// Appends to out without clearing it, so layers already in the list stay in front.
void DataEntityRepair::getSourceLayers(StoreList& out) const
{
    for (DataStore* store : m_sourceLayers)
        out.push_back(store);
}

void DataEntityRepair::getResultLayers(StoreList& out) const
{
    for (DataStore* store : m_resultLayers)
        out.push_back(store);
}

// The three tolerance setters write into the frame's topology reader. They have to come before
// process(), whose per-entity topologies take their tolerances from the one built there.
void DataEntityRepair::setFuzzyTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataEntityRepair::setIntersectionEpsilon(double value)
{
    m_frame.getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataEntityRepair::setRedundancyVertexTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void DataEntityRepair::addNameField(const char* utf8Name)
{
    // Null and empty names are dropped. This matters because a single stored name switches
    // process() to the repair entity by entity.
    if (utf8Name != nullptr && *utf8Name != '\0')
        m_nameFields.emplace_back(utf8Name);
}

// Clears the layers, elevations and name fields but leaves the data mode and the repair distances
// and angles, so these carry over to the next run.
void DataEntityRepair::reset()
{
    m_frame.emptyReader();
    m_sourceLayers.clear();
    m_resultLayers.clear();
    m_elevationInfos.clear();
    m_nameFields.clear();
}

// Changes the given topology in place. Each repairer lives only inside its case and is gone before
// the topology is written. A mode without a case leaves the topology as it was built, and
// process() still writes it.
void DataEntityRepair::repairTopology(Topology* topology) const
{
    switch (m_proDataMode) {
    case ProDataPowerLine: {
        KernelPtr<RefineKernel::PowerLineGeoRepair> repair(RefineKernel::PowerLineGeoRepair::create());
        repair->setTopology(topology);
        entityRepairLineSettings(*repair, m_connectDisEpsilon, m_shortArcLengthEpsilon, m_proMode,
                                 m_collinearAngleEpsilon, m_collinearLineDisEpsilon);
        repair->process();
        break;
    }
    case ProDataCanal: {
        KernelPtr<RefineKernel::CanalGeoRepair> repair(RefineKernel::CanalGeoRepair::create());
        repair->setTopology(topology);
        entityRepairLineSettings(*repair, m_connectDisEpsilon, m_shortArcLengthEpsilon, m_proMode,
                                 m_collinearAngleEpsilon, m_collinearLineDisEpsilon);
        repair->processDoubleLineConnnect();
        break;
    }
    case ProDataRoad: {
        KernelPtr<RefineKernel::RoadGeoRepair> repair(RefineKernel::RoadGeoRepair::create());
        repair->setTopology(topology);
        entityRepairLineSettings(*repair, m_connectDisEpsilon, m_shortArcLengthEpsilon, m_proMode,
                                 m_collinearAngleEpsilon, m_collinearLineDisEpsilon);
        // The turn settings exist for this mode alone, so they are set here and not in the shared
        // helper.
        repair->setTurnAngleEpsilon(m_turnAngleEpsilon);
        repair->setTurnLengthEpsilon(m_turnLengthEpsilon);
        repair->setTurnLengthRatioEpsilon(m_turnLengthRatioEpsilon);
        repair->processRoad();
        break;
    }
    case ProDataContour: {
        KernelPtr<RefineKernel::ContourGeoRepair> repair(RefineKernel::ContourGeoRepair::create());
        repair->setTopology(topology);
        // Takes the first three settings directly, since the shared helper would also set the
        // collinear limits, which are not passed on in this mode.
        repair->setConnectDisEpsilon(m_connectDisEpsilon);
        repair->setShortArcLengthEpsilon(m_shortArcLengthEpsilon);
        repair->setProMode(m_proMode);
        repair->setElevationInfos(m_elevationInfos);
        repair->setContourInterval(m_contourInterval);
        repair->process();
        break;
    }
    default:
        break;
    }
}

bool DataEntityRepair::writeTopology(Topology* topology)
{
    OverlayOps::TopologyArcBuilder builder;
    // The source list comes from the frame and not from m_sourceLayers, so it matches the layers
    // the topology was built from.
    builder.setSourceLayers(m_frame.getOriginDataStores());
    builder.setResultLayers(m_resultLayers);
    builder.setTopology(topology);
    builder.setRestuctEntity(true);
    if (!builder.restructGeometry())
        return LastError::fail("entity repair", LastError::has() ? LastError::text()
                                                                 : std::string("the repaired entities cannot be written"));
    return true;
}

bool DataEntityRepair::process()
{
    if (m_sourceLayers.empty())
        return LastError::fail("entity repair", "no source layer");
    if (m_resultLayers.empty())
        return LastError::fail("entity repair", "no result layer");
    // Empties the reader so that layers of an earlier run are not loaded again beside the current
    // ones.
    m_frame.emptyReader();
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    // The name fields have to be known to the reader before the build below, because the grouping
    // further down relies on the name ids of the arcs.
    for (const std::string& name : m_nameFields)
        check->addNameFields(name.c_str());
    for (DataStore* store : m_sourceLayers)
        m_frame.addSourceLayer(store);
    check->setDistinguishLayerIDOfNameID(false);
    TopologyOperatorFrame::BuildSettings settings;
    settings.passMemoryLinkFIDs = false;
    settings.linkArcStyle = kEntityRepairLinkArcStyle;
    settings.processType = kEntityRepairProcessType;
    // A failed build and a missing topology both end as null and are reported alike. The topology
    // stays with the frame and is not freed here.
    Topology* topology = m_frame.standardBuild(settings) ? m_frame.getTopology() : nullptr;
    if (topology == nullptr)
        return LastError::fail("entity repair", "no topology could be built from the source layers");

    // Without names there is nothing to group by, so the repair may join any arcs of the layers
    // with each other.
    if (m_nameFields.empty()) {
        repairTopology(topology);
        return writeTopology(topology);
    }

    KernelPtr<RefineKernel::TopologyArcFilter> entities(RefineKernel::TopologyArcFilter::create());
    entities->addTopoArc(topology->getTopoArcs());
    entities->setIdentityWithNameID(true);
    // An entity is one name in one layer: equal names of two layers stay
    // apart.
    entities->setIdentityWithNameIDRefLayerID(false);
    entities->buildEntityArcInfo();
    bool ok = true;
    for (std::uint64_t i = 0; i < entities->getEntityCount(); ++i) {
        int id = -1;
        int layerId = -1;
        RefineKernel::TopologyArcFilter::TopoArcVector arcs;
        entities->getEntityInfo(i, id, layerId, arcs);
        // The repairer sees only this entity's arcs, so it cannot connect lines of different
        // entities. For an entity named A with three arcs, the new topology is made from those
        // three.
        std::unique_ptr<Topology, EntityRepairTopologyDeleter> entity(
            Algorithm::TopologyStandardize::clone(arcs, false));
        // An entity that yields no topology is skipped and does not make the run fail.
        if (entity == nullptr)
            continue;
        // The three tolerances are copied over so that an entity is repaired with the same limits
        // as the topology it came from.
        entity->setFuzzyTolerance(topology->getFuzzyTolerance());
        entity->setIntersectionEpsilon(topology->getIntersectionEpsilon());
        entity->setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());
        repairTopology(entity.get());
        // Every entity is written even after one failed; the run then fails.
        ok = writeTopology(entity.get()) && ok;
    }
    return ok;
}

} // namespace RefineOps
} // namespace Vel
