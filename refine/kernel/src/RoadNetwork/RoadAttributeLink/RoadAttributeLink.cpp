// The road attribute linker: settings, ranks, results and the layer tests
// both modes share.

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Whether a flat list of (layer id, feature id) pairs names a layer of the
// set; an odd trailing element is no pair.
bool linkPairsOnLayer(const Algorithm::AlgorithmVectorT<int>& pairs, const std::set<int>& layers)
{
    // Steps by two and looks only at the layer ids: for 3, 17, 5, 20 it tests 3 and 5.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (layers.count(pairs[i]) != 0)
            return true;
    return false;
}

} // namespace

// Lets the owning pointer give the filter back through destroy(), the counterpart of the create()
// call in the constructor.
void RoadAttributeLink::FilterRelease::operator()(TopologyArcFilter* filter) const
{
    TopologyArcFilter::destroy(filter);
}

// Links may bend by up to 45 degrees from straight unless another tolerance is set.
RoadAttributeLink::RoadAttributeLink()
    : m_angleEpsilon(Mathematics::MathT<double>::PI_QUARTER), m_arcFilter(TopologyArcFilter::create())
{
}

RoadAttributeLink::~RoadAttributeLink()
{
    clearLinkResults();
}

RoadAttributeLink* RoadAttributeLink::create()
{
    return new RoadAttributeLink();
}

// Takes the pointer by reference and nulls it; a null pointer is accepted.
void RoadAttributeLink::destroy(RoadAttributeLink*& object)
{
    delete object;
    object = nullptr;
}

// The four lists are read in parallel, entry i of each describing one feature. If they are empty
// or differ in length, nothing is stored. Earlier entries are not cleared first.
void RoadAttributeLink::setArcInfoMap(const Algorithm::AlgorithmVectorT<int>& layerIds,
                                      const Algorithm::AlgorithmVectorT<int>& featureIds,
                                      const Algorithm::AlgorithmVectorT<unsigned long long>& gradeRanks,
                                      const Algorithm::AlgorithmVectorT<unsigned long long>& nameRanks)
{
    const std::size_t n = layerIds.size();
    if (n == 0 || featureIds.size() != n || gradeRanks.size() != n || nameRanks.size() != n)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        ArcRanks ranks;
        ranks.gradeRank = gradeRanks[i];
        ranks.nameRank = nameRanks[i];
        m_arcInfoMap.emplace(FeatureKey(layerIds[i], featureIds[i]), ranks);
    }
}

// Appends to both lists. The arcs are the linker's own copies, so the pointers hold only until
// clearLinkResults(), reset() or destruction.
void RoadAttributeLink::getLinkResult(TopoArcVector& arcs, TopoArcVectorList& strokes) const
{
    arcs.insert(arcs.end(), m_linkResultArcs.begin(), m_linkResultArcs.end());
    strokes.insert(strokes.end(), m_linkResultStrokes.begin(), m_linkResultStrokes.end());
}

void RoadAttributeLink::clearLinkResults()
{
    // Only the copies are destroyed; the arcs in the strokes belong to the topology.
    for (TopoArc*& copy : m_linkResultArcs)
        TopoArc::destroyArc(copy);
    m_linkResultArcs.clear();
    m_linkResultStrokes.clear();
    m_strokeProbes.clear();
}

// The angle tolerance, the restricted layers and the ranks stay as set.
void RoadAttributeLink::reset()
{
    clearLinkResults();
    if (m_arcFilter)
        m_arcFilter->reset();
}

// An arc counts as restricted by its own layer or by a layer named in its common or link id pairs.
// With no restricted layers, no arc is.
bool RoadAttributeLink::isRestricted(const TopoArc* arc, const std::set<int>& restricted) const
{
    if (arc == nullptr || restricted.empty())
        return false;
    return restricted.count(arc->getLayerID()) != 0 || linkPairsOnLayer(arc->getCommonFIDs(), restricted) ||
           linkPairsOnLayer(arc->getLinkFIDs(), restricted);
}

bool RoadAttributeLink::touchesRestricted(const TopoNode* node) const
{
    if (node == nullptr || m_restrictLayerIDs.empty())
        return false;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (isRestricted(spoke))
            return true;
    return false;
}

} // namespace RefineKernel
} // namespace Vel
