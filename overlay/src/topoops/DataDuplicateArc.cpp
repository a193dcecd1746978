/*
 * Finds arcs that several features share and writes their lines to a result store. The tolerance
 * and precision setters pass straight to the spatial check behind m_frame, so they have to be
 * called before buildTopology(), which fills the topology that process() walks. process() counts
 * the distinct owners of each shared arc with countOf() and keeps the arcs whose count passes the
 * select method; exportResultData() then writes the kept lines. The selection holds bare pointers
 * to the topology's arcs, so export has to come before reset().
 */
#include <OverlayOps/topoops/DataDuplicateArc.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>

#include <set>
#include <utility>

namespace Vel {
namespace OverlayOps {

using Algorithm::TopoArc;
using Algorithm::Topology;

DataDuplicateArc::DataDuplicateArc()
    : m_resultStore(nullptr)
    , m_duplicateSize(1)
    , m_selectMethod(2)
    , m_duplicateMode(0)
{
}

DataDuplicateArc::~DataDuplicateArc()
{
    reset();
}

DataDuplicateArc* DataDuplicateArc::create()
{
    return new DataDuplicateArc();
}

void DataDuplicateArc::destroy(DataDuplicateArc*& op)
{
    delete op;
    op = nullptr;
}

void DataDuplicateArc::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

double DataDuplicateArc::getFuzzyTolerance() const
{
    return getDataSpatialCheck()->getFuzzyTolerance();
}

void DataDuplicateArc::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

double DataDuplicateArc::getIntersectionEpsilon() const
{
    return getDataSpatialCheck()->getIntersectionEpsilon();
}

void DataDuplicateArc::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

double DataDuplicateArc::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}

void DataDuplicateArc::setSplitArcCheckDuplicate(bool value)
{
    getDataSpatialCheck()->setSplitArcCheckDuplicate(value);
}

void DataDuplicateArc::setPrecision(int value)
{
    getDataSpatialCheck()->setPrecision(value);
}

void DataDuplicateArc::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

void DataDuplicateArc::addNameField(const char* name)
{
    getDataSpatialCheck()->addNameFields(name);
}

void DataDuplicateArc::buildTopology()
{
    TopologyOperatorFrame::BuildSettings settings;
    settings.stepFlags = 63;
    settings.memoryLinkFIDs = true;
    settings.linkArcStyle = 7;
    settings.distinguishLayerIdOfNameId = false;
    m_frame.buildTopology(settings);
}

// Counts distinct owners through a set, so a pair listed twice counts once. In mode 0 an arc of
// layer 0, id 5, with common list {0,9,1,7} gives (0,5), (0,9), (1,7), hence 3; with bit 0x2 the
// ids are flattened to 0 and it gives 2, the number of layers. Bit 0x1 wins when both bits are set
// and counts name ids instead. A mode with neither bit that is not 0 leaves the set empty and
// returns 0.
std::uint64_t DataDuplicateArc::countOf(const TopoArc* arc) const
{
    std::set<std::pair<int, int> > pairs;
    const auto& common = arc->getCommonFIDs();
    if (m_duplicateMode & 0x1) {
        pairs.emplace(arc->getLayerID(), arc->getNameID());
        const auto& shared = arc->getSharedNameIDs();
        // The list is flat, two numbers to a pair; testing i + 1 keeps an odd last entry from
        // being read as half a pair.
        for (std::size_t i = 0; i + 1 < shared.size(); i += 2)
            pairs.emplace(shared[i], shared[i + 1]);
    } else if (m_duplicateMode & 0x2) {
        pairs.emplace(arc->getLayerID(), 0);
        for (std::size_t i = 0; i + 1 < common.size(); i += 2)
            pairs.emplace(common[i], 0);
    } else if (m_duplicateMode == 0) {
        pairs.emplace(arc->getLayerID(), arc->getID());
        for (std::size_t i = 0; i + 1 < common.size(); i += 2)
            pairs.emplace(common[i], common[i + 1]);
    }
    return pairs.size();
}

void DataDuplicateArc::process()
{
    // A selection is made anew, so that a second call does not write every
    // arc twice.
    m_selectedArcs.clear();
    Topology* topology = getDataSpatialCheck()->getTopology();
    if (topology == nullptr || !m_frame.isBuilt())
        return;
    for (TopoArc* arc : topology->getTopoArcs()) {
        // An arc with no common pairs belongs to one feature alone and is dropped before the
        // count, whatever the select method would say.
        if (arc == nullptr || arc->getCommonFIDs().empty())
            continue;
        if (TopologyOperatorFrame::passesSelectMethod(m_selectMethod, countOf(arc), m_duplicateSize))
            m_selectedArcs.push_back(arc);
    }
}

bool DataDuplicateArc::exportResultData()
{
    // The lines stay with their arcs; this list merely borrows them for the call.
    std::vector<Geometries::Geometry*> lines;
    lines.reserve(m_selectedArcs.size());
    for (TopoArc* arc : m_selectedArcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            lines.push_back(arc->getLineString());
    return TopologyOperatorFrame::exportGeometries(m_resultStore, lines, "shared arcs");
}

void DataDuplicateArc::reset()
{
    m_frame.reset();
    m_resultStore = nullptr;
    m_selectedArcs.clear();
}

} // namespace OverlayOps
} // namespace Vel
