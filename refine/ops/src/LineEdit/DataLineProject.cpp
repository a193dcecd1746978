/*
 * Replaces the arc chains of a topology built over the operate layers with arcs projected onto a
 * simplified form of each chain, then writes the changed topology to the result layers. Operate
 * layers and tolerances are passed to the topology builder as they are set, so they must be in
 * place before process() runs. process() builds the topology, groups its arcs into chains, joins a
 * chain into one line through chainLine(), simplifies that line and projects the chain's arcs onto
 * it. The topology is edited only after the last chain has been projected, and outPut() then works
 * from the topology that m_check still holds.
 */
#include <RefineOps/LineEdit/DataLineProject.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/LineShape/LineStringProject.h>
#include <RefineKernel/LineShape/PsudoNodeArcGroup.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

const char* const kProjectStep = "line projection over a topology";
// The build the chains are read from: arcs linked to their features,
// linked at every node kind, every clean-up pass of the builder.
constexpr unsigned char kProjectLinkArcStyle = 7;
constexpr std::uint64_t kProjectTopoProcessType = 31;
// Faces are rebuilt whole only when the inserted arcs outnumber a fifth of
// the held ones.
constexpr double kProjectRebuildRatio = 0.2;

// Arc copies not yet handed to the topology.
struct ProjectArcCopies {
    // Owned while listed: the destructor frees what is left, so an early return from process()
    // does not leak the clones made so far. The list has to be emptied once the topology takes the
    // arcs.
    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    ProjectArcCopies() = default;
    ProjectArcCopies(const ProjectArcCopies&) = delete;
    ProjectArcCopies& operator=(const ProjectArcCopies&) = delete;
    ~ProjectArcCopies()
    {
        for (TopoArc* arc : arcs)
            TopoArc::destroyArc(arc);
    }
};

} // namespace

DataLineProject::DataLineProject() : m_check(OverlayOps::DataSpatialCheck::create())
{
}

DataLineProject::~DataLineProject() = default;

DataLineProject* DataLineProject::create()
{
    return new DataLineProject();
}

void DataLineProject::destroy(DataLineProject*& op)
{
    delete op;
    op = nullptr;
}

// Starts the layer lists and the builder afresh; the simplification settings m_epsilon and
// m_simplifyType are not touched here.
void DataLineProject::reset()
{
    m_operateLayers.clear();
    m_resultLayers.clear();
    if (m_check != nullptr)
        m_check->reset(false);
}

void DataLineProject::addOperateDataStore(DataStore* store)
{
    if (store == nullptr)
        return;
    // The store is recorded twice: in the list that process() counts against the result layers,
    // and with the builder that makes the topology.
    m_operateLayers.push_back(store);
    if (m_check != nullptr)
        m_check->addOriginDataStore(store);
}

void DataLineProject::setOperateDataStores(const LayerList& stores)
{
    m_operateLayers = stores;
    if (m_check != nullptr)
        for (DataStore* store : stores)
            if (store != nullptr)
                m_check->addOriginDataStore(store);
}

void DataLineProject::addResOperateDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultLayers.push_back(store);
}

// Goes straight to the builder and is not kept here. process() later asks the finished topology
// for its tolerances and passes them to the simplifier, so the value has to be set before the
// build.
void DataLineProject::setFuzzyTolerance_Source(double value)
{
    if (m_check != nullptr)
        m_check->setFuzzyTolerance(value);
}

void DataLineProject::setIntersectionEpsilon_Source(double value)
{
    if (m_check != nullptr)
        m_check->setIntersectionEpsilon(value);
}

void DataLineProject::setRedundancyVertexTolerance_Source(double value)
{
    if (m_check != nullptr)
        m_check->setRedundancyVertexTolerance(value);
}

// Joins the arcs of a chain, given in order, into one new line that the caller owns. The arcs may
// be digitised in either direction, so the joining goes by shared nodes and not by point order.
// Null means that the chain is empty or cannot be followed from node to node, and process() then
// leaves its arcs as they are.
LineString* DataLineProject::chainLine(const Algorithm::AlgorithmVectorT<TopoArc*>& chain)
{
    if (chain.empty() || chain[0] == nullptr || chain[0]->getLineString() == nullptr)
        return nullptr;
    const TopoArc* first = chain[0];
    std::unique_ptr<LineString, OperatorGeometryDeleter> line(
        static_cast<LineString*>(first->getLineString()->clone()));
    if (line == nullptr)
        return nullptr;
    if (chain.size() == 1)
        return line.release();
    // The nodes at the two ends of the line built so far.
    const TopoNode* lineStart = first->getStartNode();
    const TopoNode* lineEnd = first->getEndNode();
    // Chooses the end at which the line grows. An end node with exactly two arc spokes is taken as
    // the link to the next arc; otherwise the chain must go on from the start node. If the first
    // arc ends at a junction of three arcs, growth therefore begins at its start.
    const TopoNode* node =
        lineEnd != nullptr && const_cast<TopoNode*>(lineEnd)->getArcSpokes().size() == 2 ? lineEnd : lineStart;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        const TopoArc* arc = chain[k];
        const LineString* piece = arc != nullptr ? arc->getLineString() : nullptr;
        if (piece == nullptr || piece->getPointsCount() < 2 || node == nullptr)
            return nullptr;
        const bool fromStart = arc->getStartNode() == node;
        // An arc that touches the growing end with neither of its nodes breaks the chain, and the
        // unique_ptr frees the partly built line.
        if (!fromStart && arc->getEndNode() != node)
            return nullptr;
        // The arc's points leaving the chain node, the shared one left out.
        std::vector<Geometries::Point> outward;
        const std::uint64_t count = piece->getPointsCount();
        // Index 0 of the walk is the shared node and is skipped. With 4 points and the node at the
        // arc's end, i = 1, 2, 3 reads points 2, 1, 0.
        for (std::uint64_t i = 1; i < count; ++i)
            outward.push_back(piece->getPoint(fromStart ? i : count - 1 - i));
        const TopoNode* far = fromStart ? arc->getEndNode() : arc->getStartNode();
        if (node == lineEnd) {
            for (const Geometries::Point& point : outward)
                line->appendPoint(point);
            lineEnd = far;
        } else {
            // Each point goes in front of the one before it, so the farthest ends up first:
            // outward points a, b before a line starting at p give b, a, p.
            for (const Geometries::Point& point : outward)
                line->insert(line->begin(), point);
            lineStart = far;
        }
        // The far node becomes both the growing end and the matching line end, so the following
        // arcs stay on the side chosen at the start.
        node = far;
    }
    return line.release();
}

// Needs one result layer for each operate layer. The loop over the chains only collects arcs to
// remove and to insert, so a failure inside it returns with the topology's arc set not yet
// changed.
bool DataLineProject::process()
{
    // Cleared first, so that LastError::has() after the build speaks of this run and not of an
    // earlier one.
    LastError::clear();
    if (m_operateLayers.empty() || m_resultLayers.empty())
        return LastError::fail(kProjectStep, "no operate or no result layer was given");
    if (m_operateLayers.size() != m_resultLayers.size())
        return LastError::fail(kProjectStep, std::to_string(m_resultLayers.size()) + " result layers for "
                                                 + std::to_string(m_operateLayers.size()) + " operate layers");
    if (m_check == nullptr)
        return LastError::fail(kProjectStep, "no memory for the topology builder");
    // These options must reach the builder before buildTopology(), because the grouping reads the
    // links which that call makes.
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kProjectLinkArcStyle);
    m_check->setTopoProcessType(kProjectTopoProcessType);
    if (!m_check->buildTopology(nullptr, false) || m_check->getTopology() == nullptr)
        return LastError::fail(kProjectStep,
                               LastError::has() ? LastError::text() : std::string("the topology cannot be built"));
    Algorithm::Topology* topology = m_check->getTopology();
    KernelPtr<RefineKernel::PsudoNodeArcGroup> groups(RefineKernel::PsudoNodeArcGroup::create());
    if (groups == nullptr)
        return LastError::fail(kProjectStep, "no memory for the chain grouping");
    groups->setTopology(topology);
    groups->process();
    if (groups->getArcGroupCount() == 0)
        return LastError::fail(kProjectStep, "the topology holds no arc chain");

    Algorithm::AlgorithmVectorT<TopoArc*> removal;
    ProjectArcCopies insertion;
    for (std::size_t g = 0; g < groups->getArcGroupCount(); ++g) {
        const RefineKernel::PsudoNodeArcGroup::ArcChain& chain = groups->getArcGroup(g);
        OperatorGeometryPtr line(chainLine(chain));
        // A chain that gives no line is passed over before its arcs join the removal list, so it
        // stays in the topology unchanged. The same holds below when the simplified result is
        // missing or is not a line string.
        if (line == nullptr)
            continue;
        OperatorGeometryPtr simplified(CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(
            line.get(), m_epsilon, m_simplifyType, true, false, false, topology->getFuzzyTolerance(),
            topology->getIntersectionEpsilon()));
        if (simplified == nullptr || simplified->getGeometryType() != Geometries::GeometryType_LineString)
            continue;
        KernelPtr<RefineKernel::LineStringProject> project(RefineKernel::LineStringProject::create());
        if (project == nullptr)
            return LastError::fail(kProjectStep, "no memory for the projection kernel");
        project->setSrsArcs(chain);
        project->setStandardLine(static_cast<const LineString*>(simplified.get()));
        project->process();
        for (TopoArc* arc : chain)
            removal.push_back(arc);
        // The result arcs belong to the projection kernel, which goes away at the end of this
        // pass, so clones are kept instead.
        for (const TopoArc* arc : project->getResArcs()) {
            TopoArc* copy = arc != nullptr ? arc->clone() : nullptr;
            if (copy == nullptr)
                return LastError::fail(kProjectStep, "no memory for a projected arc");
            // Done before the clone is listed, so that it does not go into the insertion with
            // topology links taken from its source.
            Algorithm::TopologyUtil::setTopoNull(copy);
            insertion.arcs.push_back(copy);
        }
    }
    // The groups refer to arcs that are about to be removed, so they are released first; removal
    // holds its own list of pointers.
    groups.reset();
    if (!removal.empty()) {
        // The old arcs leave and are post-processed before the new ones enter, so the projected
        // arcs are not inserted beside the ones they replace.
        Algorithm::TopoUpdateInfo removed = topology->updateRemoveArc(removal, false);
        topology->updateArcPostProcess(removed);
    }
    if (!insertion.arcs.empty()) {
        // The topology takes the copies over.
        Algorithm::AlgorithmVectorT<TopoArc*> inserted = insertion.arcs;
        // Emptied before the insertion: otherwise the destructor of ProjectArcCopies would destroy
        // arcs that the topology now holds.
        insertion.arcs.clear();
        Algorithm::TopoUpdateInfo added = topology->updateInsertArc(inserted, true, kProjectRebuildRatio);
        topology->updateArcPostProcess(added);
    }
    return true;
}

// Needs the topology left in m_check by process(). The source layers are taken from the builder's
// own origin stores, the same ones the topology was built from.
bool DataLineProject::outPut()
{
    LastError::clear();
    if (m_check == nullptr || m_check->getTopology() == nullptr)
        return LastError::fail(kProjectStep, "no topology was built");
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_check->getOriginDataStores());
    builder.setResultLayers(m_resultLayers);
    builder.setTopology(m_check->getTopology());
    builder.setRestuctEntity(true);
    if (builder.restructGeometry())
        return true;
    return LastError::fail(kProjectStep,
                           LastError::has() ? LastError::text() : std::string("the result layers refused the arcs"));
}

} // namespace RefineOps
} // namespace Vel
