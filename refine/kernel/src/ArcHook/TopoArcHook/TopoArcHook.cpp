// The arc hook's object and driver: defaults, the pass sequence of
// process, and the entity index kept in step with every update.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "../ArcHookSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Share of new arcs above which an update rebuilds the faces whole.
const double kHookRebuildRatio = 0.2;
// The passes read only the low 32 bits of the mode style.
const std::uint64_t kModeBitsRead = 0xFFFFFFFFULL;
// The extension mode of the first step of passes 0x1 and 0x2 (prolong,
// else link) and of the second step of pass 0x2 (prolong at right angles).
const unsigned char kFirstStepMode = TopoArcHook::kProlong | TopoArcHook::kLinkNearest;
const unsigned char kReferenceSecondMode = TopoArcHook::kProlong | TopoArcHook::kRightAngle;

} // namespace

TopoArcHook::TopoArcHook()
    : m_fittingNodeLargeAngleEpsilon(3.0 * Mathematics::MathT<double>::PI_HALF), m_arcFilter(new TopologyArcFilter())
{
}

TopoArcHook::~TopoArcHook() { reset(); }

TopoArcHook* TopoArcHook::create() { return new TopoArcHook(); }

void TopoArcHook::destroy(TopoArcHook*& hook)
{
    delete hook;
    hook = nullptr;
}

void TopoArcHook::reset()
{
    m_arcFilter->reset();
    m_entityIndexHeld = false;
    m_entityIndexDue = false;
    m_lineLayerIDs.clear();
    m_polygonLayerIDs.clear();
    m_refLayerIDs.clear();
}

bool TopoArcHook::isLineArc(const TopoArc* arc) const
{
    return m_lineLayerIDs.count(arc->getLayerID()) != 0 && m_refLayerIDs.count(arc->getLayerID()) == 0;
}

bool TopoArcHook::process()
{
    m_error.clear();
    if (m_topology == nullptr) {
        m_error = "arc hook: no topology is set";
        return false;
    }
    if (m_lineLayerIDs.empty()) {
        m_error = "arc hook: no line layer is set";
        return false;
    }
    if (m_topology->getTopoArcsSize() == 0) {
        m_error = "arc hook: the topology has no arc";
        return false;
    }
    const std::uint64_t mode = m_modeStyle & kModeBitsRead;

    // Filled afresh: the arcs of an earlier run may have been replaced and
    // freed since, by this object or by the caller. The node passes neither
    // read the index nor keep it in step (they let it go when they change
    // the topology), so it is filled only before the first other pass, or
    // at the end: until then the topology is what the index would have
    // been filled from here, and a node pass that changes it spares the
    // filling altogether.
    m_arcFilter->reset();
    m_entityIndexHeld = false;
    m_entityIndexDue = true;

    if ((mode & kExtendToPolygons) != 0 && !m_polygonLayerIDs.empty()) {
        fillDueEntityIndex();
        runExtensionSteps(true, m_toPolygonModeStyle, (mode & kPolygonEndsToPolygons) != 0);
    }
    if ((mode & kExtendToReferences) != 0) {
        fillDueEntityIndex();
        runExtensionSteps(false, kReferenceSecondMode, (mode & kPolygonEndsToReferences) != 0);
    }
    if ((mode & kFitNodes) != 0)
        targetNodeFitting(m_topology->getTopoNodes(), m_fittingNodeEpsilon);
    if ((mode & kDeleteDangles) != 0)
        deleteDangleArc(m_delDistanceEpsilon);
    if ((mode & kExtendDangles) != 0) {
        // The node passes let the index go: filled again here.
        if (!m_entityIndexHeld)
            fillEntityIndex();
        Algorithm::AlgorithmVectorT<TopoNode*> nodes;
        getTargetDangleNode(nodes, true);
        extendArc(nodes, m_largeDistanceEpsilon, false, static_cast<unsigned char>(m_extendStyle & 0xFF), true);
    }
    // The link passes below read the index or keep it in step with their
    // updates; the dangle join among them is a node pass.
    if ((mode & (kModeBitsRead & ~(kExtendToPolygons | kExtendToReferences | kFitNodes | kDeleteDangles |
                                   kExtendDangles | kJoinDangles | kPolygonEndsToPolygons |
                                   kPolygonEndsToReferences))) != 0)
        fillDueEntityIndex();
    if ((mode & kCrossArcs) != 0)
        dealCrossArc(m_tCrossDistanceEpsilon);
    if ((mode & kCornerArcs) != 0)
        dealCornerArc(m_cornerArcDistanceEpsilon);
    if ((mode & kNodeLinks) != 0)
        dealNodeLink(m_nodeLinkDistance, (m_extendStyle & kChordDirections) == 0);
    if ((mode & kTNodeLinks) != 0)
        dealTNodeLink(m_nodeLinkDistance);
    if ((mode & kJoinDangles) != 0)
        targetNodeFitting2(m_topology->getTopoNodes(), m_fittingNodeLargeEpsilon);
    if ((mode & kTwoNodeLinks) != 0)
        dealTwoNodeLink(m_nodeLinkDistance);
    if ((mode & kDangleBreakNodeLinks) != 0)
        dealDangleBreakNodeLink(m_nodeLinkDistance);
    if ((mode & kTwoBreakNodeLinks) != 0)
        dealTwoBreakNodeLink(m_nodeLinkDistance);
    if ((mode & kShortTNodeLinks) != 0)
        dealShortTNodeLink(m_tCrossDistanceEpsilon);
    if ((mode & kDangleTNodeLinks) != 0)
        dealDangleTNodeLink(m_nodeLinkDistance);
    if ((mode & kSmallAngleDangles) != 0)
        dealSmallAngleDangleArc();
    fillDueEntityIndex();
    return true;
}

void TopoArcHook::runExtensionSteps(bool toPolygon, unsigned char secondMode, bool widen)
{
    Algorithm::AlgorithmVectorT<TopoNode*> nodes;
    for (const bool dangle : {true, false}) {
        if (!dangle && !widen)
            break;
        // Each step sees the result of the one before: the ends are listed
        // again before it.
        getTargetDangleNode(nodes, dangle);
        extendArc(nodes, m_distanceEpsilon, toPolygon, kFirstStepMode, dangle);
        getTargetDangleNode(nodes, dangle);
        extendArc(nodes, m_largeDistanceEpsilon, toPolygon, secondMode, dangle);
    }
}

// ---- The entity index ---------------------------------------------------------------------------

void TopoArcHook::fillDueEntityIndex()
{
    if (m_entityIndexDue)
        fillEntityIndex();
}

void TopoArcHook::fillEntityIndex()
{
    m_entityIndexDue = false;
    m_arcFilter->reset();
    m_arcFilter->addTopoArc(m_topology->getTopoArcs());
    m_arcFilter->buildEntityArcInfo();
    m_entityIndexHeld = true;
}

void TopoArcHook::applyWorkingLines(ArcWorkingLines& working, bool keepIndex)
{
    if (working.empty())
        return;
    if (keepIndex) {
        // The arcs replaced leave the index before the update, which may free
        // them before it returns.
        m_arcFilter->updateRemoveArc(working.arcs());
    } else {
        dropEntityIndex();
    }
    Algorithm::TopoUpdateInfo info =
        m_topology->updateModifyArc(working.arcs(), working.lines(), true, true, kHookRebuildRatio);
    working.handedOver();
    if (keepIndex)
        followRecord(info);
    m_topology->updateArcPostProcess(info);
}

void TopoArcHook::finishUpdate(Algorithm::TopoUpdateInfo& info)
{
    if (m_entityIndexHeld)
        followRecord(info);
    m_topology->updateArcPostProcess(info);
}

// Once: an empty index still clears its tables on every reset, and the
// link passes let it go before each of their sweeps' updates.
void TopoArcHook::dropEntityIndex()
{
    m_entityIndexDue = false;
    if (!m_entityIndexHeld)
        return;
    m_arcFilter->reset();
    m_entityIndexHeld = false;
}

void TopoArcHook::followRecord(const Algorithm::TopoUpdateInfo& info)
{
    // The record of a step that extends most ends of a large network lists
    // hundreds of thousands of arcs: the sets are tables of one block each,
    // not a node allocated per arc.
    Algorithm::AlgorithmVectorT<TopoArc*> leaving;
    Algorithm::TopologyPointerSet<TopoArc> removed(info.removedArcs->size());
    for (TopoArc* arc : *info.removedArcs) {
        if (removed.insert(arc))
            leaving.push_back(arc);
    }
    // An arc that absorbed a neighbour changed its line (and perhaps its
    // feature lists) in place: it is entered again under its new envelope.
    for (TopoArc* arc : *info.changedArcs) {
        if (arc != nullptr && !removed.contains(arc))
            leaving.push_back(arc);
    }
    if (!leaving.empty())
        m_arcFilter->updateRemoveArc(leaving);

    Algorithm::AlgorithmVectorT<TopoArc*> entering;
    Algorithm::TopologyPointerSet<TopoArc> entered(info.addedArcs->size() + info.changedArcs->size());
    for (const Algorithm::AlgorithmVectorT<TopoArc*>* list : {info.addedArcs, info.changedArcs}) {
        for (TopoArc* arc : *list) {
            if (arc != nullptr && !removed.contains(arc) && entered.insert(arc))
                entering.push_back(arc);
        }
    }
    if (!entering.empty())
        m_arcFilter->updateInsertArc(entering);
}

} // namespace RefineKernel
} // namespace Vel
