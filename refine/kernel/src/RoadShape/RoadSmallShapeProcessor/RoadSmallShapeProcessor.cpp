// The small-shape processor: its life cycle, the driver, the pass set-up
// and the stroke classes.

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>

#include <set>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

RoadSmallShapeProcessor::RoadSmallShapeProcessor() : m_arcFilter(new TopologyArcFilter()) {}

RoadSmallShapeProcessor::RoadSmallShapeProcessor(const RoadSmallShapeProcessor& other)
    : m_topology(other.m_topology),
      m_arcFilter(new TopologyArcFilter(*other.m_arcFilter)),
      m_smallNetPolygonArea(other.m_smallNetPolygonArea),
      m_smallArcLength(other.m_smallArcLength),
      m_linkArcLength(other.m_linkArcLength),
      m_linkArcLength2(other.m_linkArcLength2),
      m_shortStrokeLength(other.m_shortStrokeLength),
      m_arcLengths(other.m_arcLengths),
      m_removeArcs(other.m_removeArcs),
      m_restrictLayerIDs(other.m_restrictLayerIDs),
      m_linkModeStyle(other.m_linkModeStyle),
      m_noRelateRistrictStrokeLength(other.m_noRelateRistrictStrokeLength),
      m_backShapeArea(other.m_backShapeArea),
      m_backShapeLength(other.m_backShapeLength),
      m_backShapeBendRatio(other.m_backShapeBendRatio),
      m_backShapeRefillsAlways(other.m_backShapeRefillsAlways)
{
}

RoadSmallShapeProcessor& RoadSmallShapeProcessor::operator=(const RoadSmallShapeProcessor& other)
{
    if (this == &other)
        return *this;
    m_topology = other.m_topology;
    // The index's own assignment copies deeply and builds its own spatial
    // index: the two processors never share one.
    *m_arcFilter = *other.m_arcFilter;
    m_smallNetPolygonArea = other.m_smallNetPolygonArea;
    m_smallArcLength = other.m_smallArcLength;
    m_linkArcLength = other.m_linkArcLength;
    m_linkArcLength2 = other.m_linkArcLength2;
    m_shortStrokeLength = other.m_shortStrokeLength;
    m_arcLengths = other.m_arcLengths;
    m_removeArcs = other.m_removeArcs;
    m_restrictLayerIDs = other.m_restrictLayerIDs;
    m_linkModeStyle = other.m_linkModeStyle;
    m_noRelateRistrictStrokeLength = other.m_noRelateRistrictStrokeLength;
    m_backShapeArea = other.m_backShapeArea;
    m_backShapeLength = other.m_backShapeLength;
    m_backShapeBendRatio = other.m_backShapeBendRatio;
    m_backShapeRefillsAlways = other.m_backShapeRefillsAlways;
    return *this;
}

RoadSmallShapeProcessor::~RoadSmallShapeProcessor() = default;

RoadSmallShapeProcessor* RoadSmallShapeProcessor::create()
{
    return new RoadSmallShapeProcessor();
}

void RoadSmallShapeProcessor::destroy(RoadSmallShapeProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

void RoadSmallShapeProcessor::reset()
{
    m_arcFilter->reset();
    m_arcLengths.clear();
    m_removeArcs.clear();
    m_restrictLayerIDs.clear();
}

bool RoadSmallShapeProcessor::process()
{
    // A pass reports a change only when it removed an arc, so the
    // repetitions end within the topology's arc count. The last round
    // removed nothing: its arc index and lengths were filled from the
    // topology the back-shape pass starts on, arc for arc.
    bool setUpStands = false;
    while (strokeEndRound(!m_backShapeRefillsAlways, setUpStands)) {
    }
    backShapePass(setUpStands);
    return true;
}

void RoadSmallShapeProcessor::rebuildArcLengths()
{
    RoadShapeDetail::rebuildArcLengths(m_topology, m_arcLengths);
}

void RoadSmallShapeProcessor::refillArcFilterByNameID()
{
    // Always from empty: an index kept from an earlier pass or run would
    // keep its entities and hand out the arcs that pass deleted.
    RoadShapeDetail::refillArcFilterByNameID(m_topology, *m_arcFilter);
}

StrokeEndFamily RoadSmallShapeProcessor::strokeEndFamily() const
{
    StrokeEndOwner owner;
    owner.topology = m_topology;
    owner.arcFilter = m_arcFilter.get();
    owner.arcLengths = &m_arcLengths;
    owner.linkArcLength = m_linkArcLength;
    owner.linkArcLength2 = m_linkArcLength2;
    owner.polygonArea = m_smallNetPolygonArea;
    owner.restrictLayerIDs = &m_restrictLayerIDs;
    return StrokeEndFamily(StrokeEndVariant::SmallShape, owner);
}

void RoadSmallShapeProcessor::removeFromTopology(const RoadArcSet& removal)
{
    if (removal.empty() || m_topology == nullptr)
        return;
    AlgorithmVectorT<TopoArc*> listed;
    for (TopoArc* arc : removal)
        if (arc != nullptr)
            listed.push_back(arc);
    if (!m_arcFilter->getTopoArcs().empty())
        m_arcFilter->updateRemoveArc(listed);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(listed, false);
    m_topology->updateArcPostProcess(info);
}

void RoadSmallShapeProcessor::removeWithNameRepair(const RoadArcSet& removal)
{
    if (!removal.empty()) {
        // In place: the names are set before the arcs go, and the repair
        // reads the roads' lengths as the pass filled the index.
        strokeEndFamily().changeNameIDAfterRemoveArc(removal);
        // Emptied rather than kept in step: the pass is over.
        m_arcFilter->reset();
        removeFromTopology(removal);
    }
    m_arcFilter->reset();
}

std::uint64_t RoadSmallShapeProcessor::strokeClass(const AlgorithmVectorT<TopoArc*>& arcs) const
{
    // (layer ID, name ID) of the restricting roads met: a name in two
    // restricting layers is two roads, one road met twice counts once.
    std::set<std::pair<int, int> > met;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            if (end == nullptr)
                continue;
            // Only the first restricting arc in spoke order counts here.
            for (const TopoArc* spoke : end->getArcSpokes()) {
                if (spoke == nullptr || spoke == arc || !isRestrictLayer(spoke->getLayerID()))
                    continue;
                met.emplace(spoke->getLayerID(), spoke->getNameID());
                break;
            }
        }
    }
    if (met.size() >= 2)
        return kStrokeMeetsTwoOrMore;
    return met.size() == 1 ? kStrokeMeetsOne : kStrokeMeetsNone;
}

bool RoadSmallShapeProcessor::classifyStroke()
{
    if (m_topology == nullptr)
        return false;
    rebuildArcLengths();
    refillArcFilterByNameID();
    const StrokeEndFamily family = strokeEndFamily();
    RoadArcSet removal;
    // Writes the class into the arcs off the restricting layers (an arc
    // filed under a restricting road's shared name keeps its attribute)
    // and lists a class-4 road shorter than the bound.
    const auto classify = [&](const AlgorithmVectorT<TopoArc*>& stroke, double length) {
        const std::uint64_t found = strokeClass(stroke);
        const bool remove =
            m_noRelateRistrictStrokeLength > 0.0 && found == kStrokeMeetsNone && length < m_noRelateRistrictStrokeLength;
        for (TopoArc* arc : stroke) {
            if (arc == nullptr || isRestrictLayer(arc->getLayerID()))
                continue;
            arc->setAttribute(found);
            if (remove)
                removal.insert(arc);
        }
    };
    AlgorithmVectorT<TopoArc*> stroke;
    AlgorithmVectorT<TopoArc*> alone;
    const std::uint64_t entities = m_arcFilter->getEntityCount();
    for (std::uint64_t i = 0; i < entities; ++i) {
        int name = -1;
        int layer = -1;
        stroke.clear();
        m_arcFilter->getEntityInfo(i, name, layer, stroke);
        if (stroke.empty() || isRestrictLayer(layer))
            continue;
        if (name != -1) {
            classify(stroke, family.cacNameIDLength(name));
            continue;
        }
        // The index files every unnamed arc of a layer under the name -1:
        // they are no one road, each is a road of its own, classed and
        // measured alone.
        for (TopoArc* arc : stroke) {
            alone.clear();
            alone.push_back(arc);
            classify(alone, family.cacArcLength(arc));
        }
    }
    removeFromTopology(removal);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
