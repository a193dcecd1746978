// The shared frame of the back-shape processor and the feature stroke
// selection: construction, reset, the pass set-up and the stroke-end family
// over the frame's members.

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Holds the state that the back-shape passes share and hands stroke-end questions and edits on to
// a StrokeEndFamily made afresh for each call. The name index in m_arcFilter goes with three
// flags: whether it is current, whether it still has the order a refill gives, and whether a
// refill is owed. A pass first calls refillArcFilterUnlessCurrent; updateTopology then pays any
// owed refill before it edits. reset drops all of this, while the topology pointer and the numeric
// limits stay as they were.
RoadBackShapeFrame::RoadBackShapeFrame() : m_arcFilter(new TopologyArcFilter()) {}

RoadBackShapeFrame::~RoadBackShapeFrame()
{
    m_processedArcs.clear();
    m_backArcs.clear();
    m_backNodes.clear();
    m_arcFilter->reset();
}

void RoadBackShapeFrame::reset()
{
    m_processedArcs.clear();
    m_backArcs.clear();
    // Its handles outlive the topology that made them, and the set is
    // ordered by what they point at: nothing may be added to it afterwards.
    m_backNodes.clear();
    m_arcLengths.clear();
    // The restricting layers go too, so a caller that wants them after a reset has to supply them
    // again.
    m_restrictLayerIDs.clear();
    m_arcFilter->reset();
    // With m_keepArcIndex set, a flag left true would let the next pass work on the filter just
    // reset. m_arcIndexInRefillOrder can stay, because the refill this forces sets it.
    m_arcIndexCurrent = false;
    m_arcIndexRefillOwed = false;
}

void RoadBackShapeFrame::refillArcFilterByNameID()
{
    RoadShapeDetail::refillArcFilterByNameID(m_lineTopology, *m_arcFilter);
    m_arcIndexCurrent = true;
    m_arcIndexInRefillOrder = true;
    m_arcIndexRefillOwed = false;
}

// Puts off a refill that only the order calls for. Say one pass refills and removes an arc: the
// index is current but out of refill order, so the next pass only notes the debt. If that pass
// removes nothing, the refill is never made.
void RoadBackShapeFrame::refillArcFilterUnlessCurrent()
{
    if (!m_keepArcIndex || !m_arcIndexCurrent)
        refillArcFilterByNameID();
    else
        m_arcIndexRefillOwed = !m_arcIndexInRefillOrder;
}

void RoadBackShapeFrame::rebuildArcLengths()
{
    RoadShapeDetail::rebuildArcLengths(m_lineTopology, m_arcLengths);
}

// The owner holds addresses of this frame's filter and length table, so use the family only while
// the frame lives. The limits are copied at the call; a family kept longer misses later changes to
// them.
StrokeEndFamily RoadBackShapeFrame::strokeEndFamily() const
{
    StrokeEndOwner owner;
    owner.topology = m_lineTopology;
    owner.arcFilter = m_arcFilter.get();
    owner.arcLengths = &m_arcLengths;
    owner.linkArcLength = m_linkArcLength;
    owner.linkArcLength2 = m_linkArcLength2;
    owner.polygonArea = m_polygonArea;
    return StrokeEndFamily(StrokeEndVariant::BackShape, owner);
}

// endStrokeCandidate asks this for both ends of each boundary arc and stops after the arc that
// brings the count to two.
bool RoadBackShapeFrame::nodeIsStrokeEnd(TopoNode* node, TopoArc* arc) const
{
    return strokeEndFamily().nodeIsStrokeEnd(node, arc);
}

bool RoadBackShapeFrame::arcIsStrokeEnd(TopoArc* arc) const
{
    return strokeEndFamily().arcIsStrokeEnd(arc);
}

bool RoadBackShapeFrame::hasStrokeEndArc(NetPolygon* polygon, std::vector<TopoArc*>& out) const
{
    return strokeEndFamily().hasStrokeEndArc(polygon, out);
}

bool RoadBackShapeFrame::searchPossibleNetPolygon(AlgorithmVectorT<NetPolygon*>& polygons,
                                                  std::vector<std::vector<TopoArc*> >& endArcs) const
{
    return strokeEndFamily().searchPossibleNetPolygon(polygons, endArcs);
}

double RoadBackShapeFrame::cacArcLength(const TopoArc* arc) const
{
    return strokeEndFamily().cacArcLength(arc);
}

double RoadBackShapeFrame::cacArcsLength(const AlgorithmVectorT<TopoArc*>& arcs) const
{
    return strokeEndFamily().cacArcsLength(arcs);
}

double RoadBackShapeFrame::cacArcsLength(const std::vector<TopoArc*>& arcs) const
{
    return strokeEndFamily().cacArcsLength(arcs);
}

double RoadBackShapeFrame::cacNameIDLength(int nameId) const
{
    return strokeEndFamily().cacNameIDLength(nameId);
}

double RoadBackShapeFrame::cacArcsLength2(const std::vector<TopoArc*>& group, const RoadArcSet& removal) const
{
    return strokeEndFamily().cacArcsLength2(group, removal);
}

// forgetChangedRoads follows the surviving arcs beside a removal with this; a chain of two or more
// names drops those roads from its cache.
void RoadBackShapeFrame::cacStrokeEndRelatePsudoNodeArc(TopoArc* arc, const RoadArcSet& removal,
                                                        std::vector<TopoArc*>& out) const
{
    strokeEndFamily().cacStrokeEndRelatePsudoNodeArc(arc, removal, out);
}

void RoadBackShapeFrame::classifyTopoArcs(const AlgorithmVectorT<TopoArc*>& arcs,
                                          std::map<int, std::vector<TopoArc*> >& out) const
{
    strokeEndFamily().classifyTopoArcs(arcs, out);
}

bool RoadBackShapeFrame::hasDangleRemoveArcs(const std::vector<TopoArc*>& arcs, const RoadArcSet& removal) const
{
    return strokeEndFamily().hasDangleRemoveArcs(arcs, removal);
}

void RoadBackShapeFrame::dealPossibleDangle(const std::vector<TopoArc*>& candidates, RoadArcSet& removal) const
{
    strokeEndFamily().dealPossibleDangle(candidates, removal);
}

void RoadBackShapeFrame::dealNoDangle(const std::map<int, std::vector<TopoArc*> >& byName, const RoadNameSet& skip,
                                      const RoadNameSet& names, const std::vector<TopoArc*>& candidates,
                                      RoadArcSet& removal) const
{
    strokeEndFamily().dealNoDangle(byName, skip, names, candidates, removal);
}

int RoadBackShapeFrame::selectNameID(const RoadNameSet& names) const
{
    return strokeEndFamily().selectNameID(names);
}

// Leaves the index flags alone, so an owed refill stays owed.
void RoadBackShapeFrame::changeNameIDAfterRemoveArc(const RoadArcSet& removal, AlgorithmVectorT<TopoArc*>& sources,
                                                    AlgorithmVectorT<TopoArc*>& clones, bool deferred)
{
    strokeEndFamily().changeNameIDAfterRemoveArc(removal, sources, clones, deferred);
}

void RoadBackShapeFrame::updateTopology(const RoadArcSet& removal, RoadAreaQueue& queue)
{
    // Has to come before the edit, as the refill reads the topology as it stands. It clears the
    // debt, so further removals in the same pass do not refill again.
    if (m_arcIndexRefillOwed)
        refillArcFilterByNameID();
    m_arcIndexInRefillOrder = false;
    strokeEndFamily().updateTopology(removal, queue);
}

} // namespace RefineKernel
} // namespace Vel
