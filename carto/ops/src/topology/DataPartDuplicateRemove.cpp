#include <CartoOps/topology/DataPartDuplicateRemove.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using OverlayOps::TopologyPartBuilder;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

typedef std::pair<int, int> DuplicateRemoveIdentity;

double duplicateRemoveArcLength(const TopoArc& arc)
{
    double length = 0.0;
    const std::size_t count = arc.getPointsCount();
    for (std::size_t i = 1; i < count; ++i) {
        const Geometries::Point& a = arc.getPoint(i - 1);
        const Geometries::Point& b = arc.getPoint(i);
        length += std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
    }
    return length;
}

bool duplicateRemoveCarries(const TopoArc& arc, const DuplicateRemoveIdentity& identity)
{
    if (arc.getLayerID() == identity.first && arc.getID() == identity.second)
        return true;
    const Algorithm::AlgorithmVectorT<int>& pairs = arc.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
        if (pairs[k] == identity.first && pairs[k + 1] == identity.second)
            return true;
    return false;
}

// The longest other arc at the node that carries the identity; 0 for none.
double duplicateRemoveReach(const TopoNode* node, const TopoArc& arc, const DuplicateRemoveIdentity& identity)
{
    double longest = 0.0;
    if (node == nullptr)
        return longest;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != &arc && duplicateRemoveCarries(*spoke, identity))
            longest = std::max(longest, duplicateRemoveArcLength(*spoke));
    return longest;
}

// The larger identity of the pair list, as unsigned values (feature id -1
// counts as largest). Each comparison is against the arc's identity of the
// moment, and the identity it gives up takes the pair's place: with several
// qualifying pairs every feature stays listed once.
void duplicateRemoveByOrder(TopoArc& arc)
{
    Algorithm::AlgorithmVectorT<int>& pairs = arc.getCommonFIDs();
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const int layer = arc.getLayerID();
        const int feature = arc.getID();
        if (static_cast<std::uint32_t>(pairs[k]) >= static_cast<std::uint32_t>(layer)
            && static_cast<std::uint32_t>(pairs[k + 1]) >= static_cast<std::uint32_t>(feature)) {
            arc.setLayerID(pairs[k]);
            arc.setID(pairs[k + 1]);
            pairs[k] = layer;
            pairs[k + 1] = feature;
        }
    }
}

// The feature whose own arcs continue furthest beyond both ends.
void duplicateRemoveByReach(TopoArc& arc)
{
    const DuplicateRemoveIdentity own(arc.getLayerID(), arc.getID());
    Algorithm::AlgorithmVectorT<int>& pairs = arc.getCommonFIDs();
    std::vector<DuplicateRemoveIdentity> candidates;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
        candidates.emplace_back(pairs[k], pairs[k + 1]);
    candidates.push_back(own);
    bool found = false;
    DuplicateRemoveIdentity winner;
    double best = 0.0;
    std::vector<DuplicateRemoveIdentity> scored;
    for (const DuplicateRemoveIdentity& candidate : candidates) {
        if (std::find(scored.begin(), scored.end(), candidate) != scored.end())
            continue;
        scored.push_back(candidate);
        const double score = duplicateRemoveReach(arc.getStartNode(), arc, candidate)
                             + duplicateRemoveReach(arc.getEndNode(), arc, candidate);
        if (score <= 0.0)
            continue;
        if (!found || score > best || (score == best && candidate < winner)) {
            found = true;
            winner = candidate;
            best = score;
        }
    }
    if (!found || winner == own)
        return;
    arc.setLayerID(winner.first);
    arc.setID(winner.second);
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        if (pairs[k] == winner.first && pairs[k + 1] == winner.second) {
            pairs[k] = own.first;
            pairs[k + 1] = own.second;
        }
    }
}

} // namespace

DataPartDuplicateRemove::DataPartDuplicateRemove()
{
    m_frame.setIsOnlyArcBuilder(true);
}

DataPartDuplicateRemove::~DataPartDuplicateRemove()
{
    reset();
    m_splitSelections.clear();
}

DataPartDuplicateRemove* DataPartDuplicateRemove::create()
{
    return new (std::nothrow) DataPartDuplicateRemove();
}

void DataPartDuplicateRemove::destroy(DataPartDuplicateRemove*& op)
{
    delete op;
    op = nullptr;
}

void DataPartDuplicateRemove::addOriginDataStore(DataStore* store)
{
    getDataSpatialCheck()->addOriginDataStore(store);
}

void DataPartDuplicateRemove::addResultDataStore(DataStore* store)
{
    m_frame.addResultLayer(store);
}

void DataPartDuplicateRemove::addSplitSelections(DataStore* store, const FidList& fids)
{
    TopologyEditFrame::addSelection(m_splitSelections, store, fids);
}

void DataPartDuplicateRemove::addSplitSelections(DataStore* store, const char* where)
{
    // A text matching nothing adds no selection.
    TopologyEditFrame::addSelection(m_splitSelections, store, TopologyEditFrame::selectWhere(store, where));
}

void DataPartDuplicateRemove::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataPartDuplicateRemove::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataPartDuplicateRemove::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

double DataPartDuplicateRemove::getFuzzyTolerance() const
{
    return getDataSpatialCheck()->getFuzzyTolerance();
}

double DataPartDuplicateRemove::getIntersectionEpsilon() const
{
    return getDataSpatialCheck()->getIntersectionEpsilon();
}

double DataPartDuplicateRemove::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}

void DataPartDuplicateRemove::buildTopology()
{
    TopologyEditFrame::BuildSettings settings;
    for (const auto& selection : m_splitSelections) {
        TopologyEditFrame::OverlayLayer overlay;
        overlay.store = selection.first;
        overlay.whole = false;
        overlay.fids = selection.second;
        settings.overlays.push_back(overlay);
    }
    // The overlay is the union of the selected features themselves.
    settings.outlineOverlay = false;
    settings.splitCheckOffAfterBuild = true;
    settings.sourceDumpName = "aabb15";
    m_frame.buildTopology(settings);
}

void DataPartDuplicateRemove::applyIdentityRule(TopoArc& arc, int mode)
{
    if (mode == 0)
        duplicateRemoveByOrder(arc);
    else if (mode == 1)
        duplicateRemoveByReach(arc);
}

void DataPartDuplicateRemove::process()
{
    buildTopology();
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            applyIdentityRule(*arc, m_identityMode);
    TopologyPartBuilder* builder = m_frame.getPartBuilder();
    builder->setTopology(topology);
    builder->setUnCertaintyNetPolygons(topology->getNetPolygons());
    m_processed = true;
}

bool DataPartDuplicateRemove::exportResultData()
{
    TopologyPartBuilder* builder = m_frame.getPartBuilder();
    if (!m_processed || builder->getTopology() == nullptr)
        return LastError::fail("part duplicate removal", "no topology has been processed");
    if (m_frame.getIsResultTopology() && m_frame.getOutputTopoStyle() != 0) {
        m_frame.dumpTopology(builder->getTopology(), "aabb14", "aabb17");
        m_frame.addDiagnostic("Result TopologyExport Over!\n");
    }
    // Without the overlay filter the builder was given no layers and would
    // write nothing.
    m_frame.givePartLayers();
    builder->setUnCertaintyLayerIDRule(m_unCertaintyLayerIDRule);
    builder->setUnCertaintyAreaRatio(m_frame.getUnCertaintyAreaRatio());
    for (const auto& selection : m_splitSelections)
        builder->addSourceLayerFilter(selection.first, selection.second);
    builder->setOutputFilterUnCertainty(m_frame.getOutputFilterUnCertainty());
    builder->setOnlyArcBuilder(m_frame.getIsOnlyArcBuilder());
    builder->setRestructEntity(true);
    if (!builder->ouputResult())
        return LastError::fail("part duplicate removal", LastError::has()
                                                             ? LastError::text()
                                                             : std::string("the result layers were not written"));
    return true;
}

void DataPartDuplicateRemove::reset()
{
    m_frame.reset(true);
    m_processed = false;
}

} // namespace CartoKernel
} // namespace Vel
