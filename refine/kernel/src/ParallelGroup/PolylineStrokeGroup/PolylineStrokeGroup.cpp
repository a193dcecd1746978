// Parallel strokes: construction, reset, the phase drivers and the length
// measures every phase uses.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/line/PartLineParallel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;

// Hands the tester back through PartLineParallel::destroy instead of a plain delete, in the call
// form an owning pointer expects of its deleter.
void PolylineStrokeGroup::TesterRelease::operator()(CartoKernel::PartLineParallel* tester) const
{
    CartoKernel::PartLineParallel::destroy(tester);
}

// The angle tolerance is kept in radians: 30 degrees, about 0.5236.
PolylineStrokeGroup::PolylineStrokeGroup() : m_parallelAngleEpsilon(Mathematics::MathT<double>::PI * 30 / 180) {}

PolylineStrokeGroup::~PolylineStrokeGroup()
{
    // The link lines are raw pointers, so clearing their map alone would leak them; reset frees
    // them first.
    reset();
}

PolylineStrokeGroup* PolylineStrokeGroup::create()
{
    return new PolylineStrokeGroup();
}

// Takes the pointer by reference so the caller's variable ends up null, and a second call with it
// deletes nothing. Other copies of the pointer are left dangling.
void PolylineStrokeGroup::destroy(PolylineStrokeGroup*& object)
{
    delete object;
    object = nullptr;
}

void PolylineStrokeGroup::releaseLinkArcLines()
{
    for (auto& entry : m_linkArcLines) {
        Geometries::Geometry* line = entry.second;
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    // The loop frees through a local copy, so until this clear the entries still hold addresses of
    // freed lines.
    m_linkArcLines.clear();
}

// Drops the inputs as well as the results: topology, source arcs and layer ids must be set again
// before the next recognize. The arc filter and the tester are emptied but kept for reuse, and the
// angle tolerance stays as it is.
void PolylineStrokeGroup::reset()
{
    m_blockPolygon = nullptr;
    m_topology = nullptr;
    if (m_arcFilter)
        m_arcFilter->reset();
    if (m_partLineParallel)
        m_partLineParallel->reset();
    m_srsTopoArcs.clear();
    m_arcLengths.clear();
    m_parallelArcPairs.clear();
    m_parallelArcs.clear();
    m_parallelArcInfos.clear();
    m_parallelStrokes.clear();
    m_parallelStrokeGroups.clear();
    m_twoParallelGroupSet.clear();
    m_boundaryArcs.clear();
    m_nameBoundaryLayerIDs.clear();
    m_artificialLayerIDs.clear();
    m_strokeToGroup.clear();
    m_strokeRatios.clear();
    m_sortedParallelStrokes.clear();
    m_moreParallelArcInfos.clear();
    m_selectedStrokes.clear();
    m_removedStrokes.clear();
    m_strokeHitInfos.clear();
    // A run that stops before the post-processing leaves its link lines
    // here; nothing else owns them.
    releaseLinkArcLines();
    m_remainArcs.clear();
    m_removeArcs.clear();
    m_errorMessage.clear();
}

// ---- Phases ----------------------------------------------------------------------------

bool PolylineStrokeGroup::process()
{
    m_errorMessage.clear();
    if (!recognize() || !select() || !link())
        return false;
    // postProcess also returns false when it had nothing to remove or relink. Only a false with a
    // message counts as a failure here.
    if (!postProcess() && !m_errorMessage.empty())
        return false;
    return true;
}

bool PolylineStrokeGroup::recognize()
{
    m_errorMessage.clear();
    if (m_topology == nullptr || m_srsTopoArcs.empty()) {
        m_errorMessage = m_topology == nullptr ? "parallel stroke groups: recognize: no topology is set"
                                               : "parallel stroke groups: recognize: no source arcs are set";
        return false;
    }
    // An empty pair list is a failure too, since the linking and grouping below would have nothing
    // to start from.
    if (!recognizeParallelArc() || m_parallelArcPairs.empty()) {
        m_errorMessage = "parallel stroke groups: recognize: no two source arcs run parallel";
        return false;
    }

    prepareArcFilter();
    // cacArcLength only reads the table filled here, so a length asked for earlier would come back
    // as 0.
    measureArcLengths();
    collectBoundaryArcs();

    buildInitialParallelArcInfo();
    firstLinkArc();
    secondLinkArc();
    cacParallelStrokeGroup();
    recognizeTwoParallelStroke();
    return true;
}

void PolylineStrokeGroup::prepareArcFilter()
{
    // Created on first use and then reused; the reset keeps arcs of an earlier run from mixing
    // with the new ones.
    if (!m_arcFilter)
        m_arcFilter.reset(TopologyArcFilter::create());
    m_arcFilter->reset();
    m_arcFilter->addTopoArc(m_srsTopoArcs);
    // Equal name ids of every layer make one entity.
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->setIdentityWithNameIDRefLayerID(true);
    m_arcFilter->buildEntityArcInfo();
}

void PolylineStrokeGroup::measureArcLengths()
{
    // Null arcs and arcs without a line get no entry. emplace keeps the first value, so an arc
    // listed twice is harmless and a stored length stands until reset.
    for (TopoArc* arc : m_srsTopoArcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_arcLengths.emplace(arc, arc->getLineString()->getLength());
}

void PolylineStrokeGroup::collectBoundaryArcs()
{
    for (TopoArc* arc : m_srsTopoArcs) {
        if (arc == nullptr)
            continue;
        const int layer = arc->getLayerID();
        // Artificial layers take precedence: once any is set, the name boundary layers are
        // ignored. With artificial layers {3}, an arc on layer 5 is a boundary and one on layer 3
        // is not. With both sets empty, no arc is a boundary.
        if (!m_artificialLayerIDs.empty()) {
            if (m_artificialLayerIDs.count(layer) == 0)
                m_boundaryArcs.insert(arc);
        } else if (m_nameBoundaryLayerIDs.count(layer) != 0) {
            m_boundaryArcs.insert(arc);
        }
    }
}

// ---- Lengths ---------------------------------------------------------------------------

void PolylineStrokeGroup::buildArcRTree(const ArcList& arcs, ArcTree& tree) const
{
    std::vector<Algorithm::RTreeRect> boxes;
    std::vector<TopoArc*> ids;
    boxes.reserve(arcs.size());
    ids.reserve(arcs.size());
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const Geometries::EnvelopeCorners box = arc->getCorners();
        // Minimum above maximum marks an empty box, which has no place in the tree.
        if (box.minX > box.maxX)
            continue;
        // Box and arc are pushed together, after both skips, so that equal indexes belong together
        // in bulkLoad.
        boxes.push_back(Algorithm::RTreeRect{{box.minX, box.minY}, {box.maxX, box.maxY}});
        ids.push_back(arc);
    }
    tree.bulkLoad(boxes, ids);
}

double PolylineStrokeGroup::cacArcLength(const TopoArc* arc) const
{
    const auto found = m_arcLengths.find(arc);
    // An arc that was never measured, null included, counts as length 0.
    return found == m_arcLengths.end() ? 0.0 : found->second;
}

namespace {

// Shared by the three containers below. An arc that occurs twice in a list is added twice.
template <class Arcs, class Length>
double sumStrokeLengths(const Arcs& arcs, Length length)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += length(arc);
    return sum;
}

} // namespace

double PolylineStrokeGroup::cacArcsLength(const ArcList& arcs) const
{
    return sumStrokeLengths(arcs, [this](const TopoArc* arc) { return cacArcLength(arc); });
}

double PolylineStrokeGroup::cacArcsLength(const Stroke& arcs) const
{
    return sumStrokeLengths(arcs, [this](const TopoArc* arc) { return cacArcLength(arc); });
}

double PolylineStrokeGroup::cacArcsLength(const ArcSet& arcs) const
{
    return sumStrokeLengths(arcs, [this](const TopoArc* arc) { return cacArcLength(arc); });
}

// The same list is handed to the search of every layer, so the matches of all layers end up
// together. Without a filter the list is left as it was.
void PolylineStrokeGroup::sameNameArcs(int nameId, ArcList& arcs) const
{
    if (!m_arcFilter)
        return;
    const std::size_t layers = m_arcFilter->getLayerCount();
    for (std::size_t i = 0; i < layers; ++i)
        m_arcFilter->searchTopoArcs(nameId, m_arcFilter->getLayerID(i), arcs);
}

// Gives 0 when the filter is not built yet or no arc has the name id.
double PolylineStrokeGroup::cacNameIDLength(int nameId) const
{
    ArcList arcs;
    sameNameArcs(nameId, arcs);
    return cacArcsLength(arcs);
}

} // namespace RefineKernel
} // namespace Vel
