/*
 * Holds the settings of the line linking, gets the topology ready and chooses which linking steps
 * run. Source stores and tolerances go straight to an owned DataSpatialCheck, while output stores,
 * name fields and mode bits stay here for the steps to read. Sources, outputs and settings have to
 * be in place before linkLine, because the steps call buildTopology themselves and it reuses a
 * topology that already has arcs. The m_built flag ties these parts together: getTopology gives
 * nothing until a build or import has set it, and reset clears it.
 */
#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kLinkLineTopoProcessType = 63;

} // namespace

void DataTopologyLinkLine::CheckDeleter::operator()(DataSpatialCheck* check) const
{
    DataSpatialCheck::destroy(check);
}

DataTopologyLinkLine::DataTopologyLinkLine() : m_check(DataSpatialCheck::create()) {}

DataTopologyLinkLine::~DataTopologyLinkLine()
{
    reset();
}

// Returns null when the memory for the object cannot be had; the caller releases the object
// through destroy.
DataTopologyLinkLine* DataTopologyLinkLine::create()
{
    return new (std::nothrow) DataTopologyLinkLine();
}

// Takes the pointer by reference and clears it, so a second call with the same variable does
// nothing.
void DataTopologyLinkLine::destroy(DataTopologyLinkLine*& op)
{
    delete op;
    op = nullptr;
}

void DataTopologyLinkLine::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_check->addOriginDataStore(store);
}

// The same-layer step uses the layer id as the index into this list, so outputs have to be added
// in the order of their sources. A null store takes no position.
void DataTopologyLinkLine::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

// The check receives empty text for null, but an empty name is not listed here. The same-layer
// step refuses to run while this list is empty.
void DataTopologyLinkLine::addNameField(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    m_check->addNameFields(text.c_str());
    if (!text.empty())
        m_nameFields.push_back(text);
}

void DataTopologyLinkLine::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void DataTopologyLinkLine::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void DataTopologyLinkLine::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void DataTopologyLinkLine::setPrecision(int precision)
{
    m_check->setPrecision(precision);
}

void DataTopologyLinkLine::setTesselationMode(bool value)
{
    m_check->setTesselationMode(value);
}

void DataTopologyLinkLine::setLinkNameIDToArc(bool value)
{
    m_check->setLinkNameIDToArc(value);
}

Topology* DataTopologyLinkLine::getTopology() const
{
    // An emptied topology object outlives a reset: only a build since then
    // counts.
    return m_built ? m_check->getTopology() : nullptr;
}

void DataTopologyLinkLine::buildTopology()
{
    // Lets several steps share one topology: a stroke step after an arc pseudo node step works on
    // the arcs as that step left them. A topology without arcs is built again.
    if (Topology* held = getTopology())
        if (held->getTopoArcsSize() > 0)
            return;
    DataSpatialCheck& check = *m_check;
    // A successful import ends here, before the build settings below are applied. With no
    // connection, or when the import fails, the topology is built from the source stores.
    if (!m_connection.empty()
        && OverlayOps::TopologyOperatorFrame::importTopologyInto(check, m_connection, false, m_diagnostics)) {
        m_built = check.getTopology() != nullptr;
        return;
    }
    check.setDistinguishLayerIDOfNameID(m_distinguishLayerIdOfNameId);
    // The arcs keep the ids of every feature they came from: the steps find
    // the features of a run by them.
    check.setMemeoryLinkFIDs(true);
    check.setLinkArcStyle(7);
    check.setTopoProcessType(kLinkLineTopoProcessType);
    // A failed build adds context to the error but does not return; whether the steps can go on
    // depends on the check holding a topology object.
    if (!check.buildTopology(nullptr, false))
        LastError::addContext("line linking topology build");
    m_built = check.getTopology() != nullptr;
}

// Succeeds when at least one step succeeded, so a true result does not mean that each requested
// step did.
bool DataTopologyLinkLine::linkLine()
{
    bool linked = false;
    if ((m_linkProcessMode & kProcessPseudo) != 0) {
        // With both bits set the same-layer step wins and the arc step is not run. The step stands
        // left of the || so that it is called whatever linked already holds.
        if ((m_linkMode & kLinkSameLayerPseudo) != 0)
            linked = linkLine_SameLayer_Pseudo() || linked;
        else if ((m_linkMode & kLinkArcPseudo) != 0)
            linked = linkLine_Arc_Pseudo() || linked;
    }
    if ((m_linkProcessMode & kProcessStroke) != 0)
        linked = linkLine_Arc() || linked;
    // Sets a general error where no step left one of its own, for instance when no mode bit
    // matched.
    if (!linked && !LastError::has())
        LastError::set("line linking", "no linking step ran or none succeeded");
    return linked;
}

// Sources, outputs and name fields have to be added again afterwards; the link modes, the
// connection and the value field names held here are not touched.
void DataTopologyLinkLine::reset()
{
    if (m_check != nullptr)
        m_check->reset(false);
    m_outputs.clear();
    m_nameFields.clear();
    m_built = false;
}

} // namespace CartoKernel
} // namespace Vel
