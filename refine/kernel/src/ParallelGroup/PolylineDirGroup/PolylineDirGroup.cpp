// The direction groups of a block: construction, parameters, reset, the
// recognition driver, the stroke measures and the length measures.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;

// Runs the direction-group recognition of one block and holds its state. recognize turns the
// source arcs into numbered strokes, measures them, sets the bent ones apart and groups the
// straight ones by direction; process then orders the groups and selects within them. Strokes,
// chords, angles and lengths sit in parallel arrays, so a stroke number is an index into each of
// them and holds until clearRecognition. The block polygon and source arcs must be set before a
// run, and the ratio and length queries read what the last run left behind.
void PolylineDirGroup::OperatorRelease::operator()(Algorithm::PolygonSetOperator* op) const
{
    Algorithm::PolygonSetOperator::destroy(op);
}

// The angle tolerance is kept in radians: 30 degrees is stored as about 0.524.
PolylineDirGroup::PolylineDirGroup()
    : m_bendRatio(0.9),
      m_angleDiffEpsilon(Mathematics::MathT<double>::PI * 30 / 180),
      m_arcFilter(new TopologyArcFilter()),
      m_polygonSetOperator(Algorithm::PolygonSetOperator::create())
{
}

PolylineDirGroup::~PolylineDirGroup() = default;

PolylineDirGroup* PolylineDirGroup::create()
{
    return new PolylineDirGroup();
}

void PolylineDirGroup::destroy(PolylineDirGroup*& object)
{
    delete object;
    // The caller's own pointer is cleared through the reference, so a second destroy on it only
    // deletes null.
    object = nullptr;
}

void PolylineDirGroup::setInPolygonArcs(const ArcList& arcs)
{
    // Arcs are added to those of earlier calls; only reset empties the set.
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            m_inPolygonArcs.insert(arc);
}

void PolylineDirGroup::setBendRatio(double ratio)
{
    // A negative ratio leaves the current one in place. Zero is accepted and makes no stroke bent,
    // since no chord ratio lies below it.
    if (!(ratio < 0.0))
        m_bendRatio = ratio;
}

void PolylineDirGroup::setAngleDiffEpsilon(double epsilon)
{
    if (!(epsilon < 0.0))
        m_angleDiffEpsilon = epsilon;
}

void PolylineDirGroup::reset()
{
    // The inputs go as well as the results, so recognize returns false until a block polygon and
    // source arcs are set again. The bend ratio and the angle tolerance stay.
    m_blockPolygon = nullptr;
    m_topology = nullptr;
    m_srsTopoArcs.clear();
    m_inPolygonArcs.clear();
    // The layer ids describe the data set, not the block: they stay, as the
    // canal selection keeps them.
    clearRecognition();
}

void PolylineDirGroup::clearRecognition()
{
    // The measure arrays are filled by appending, so they must be emptied together with the
    // strokes or their indexes would no longer match.
    m_strokes.clear();
    m_delegateLineSegments.clear();
    m_strokeAngles.clear();
    m_strokeLengths.clear();
    m_arcLengths.clear();
    m_strokeIndex.removeAll();
    m_dirGroups.clear();
    m_groupBoundaryArcs.clear();
    m_resultTopoArcs.clear();
    m_parallelTopoArcs.clear();
    m_unProcessTopoArcs.clear();
    m_arcFilter->reset();
    m_polygonSetOperator->clear();
}

// ---- Recognition -----------------------------------------------------------------------

bool PolylineDirGroup::recognize()
{
    // A second run on the same block gives the same groups instead of
    // adding them to the first run's, which would count their arcs twice.
    clearRecognition();
    // The old results are already gone here, so a failed run leaves empty lists and not those of
    // the previous block.
    if (m_blockPolygon == nullptr || m_srsTopoArcs.empty())
        return false;

    ArcList sources;
    sources.reserve(m_srsTopoArcs.size());
    for (TopoArc* arc : m_srsTopoArcs)
        if (arc != nullptr)
            sources.push_back(arc);
    ParallelArcSet candidates;
    ParallelArcSet boundaryArcs;
    partitionArcsByLayerIDs(m_nameBoundaryLayerIDs, Algorithm::TopologyUtil::getNodesFromArcs(sources), sources,
                            candidates, boundaryArcs);
    // With artificial layers given, only candidates on those layers go on; the others are reported
    // as unprocessed. Without them every candidate stays.
    if (!m_artificialLayerIDs.empty()) {
        for (auto it = candidates.begin(); it != candidates.end();) {
            if (m_artificialLayerIDs.count((*it)->getLayerID()) != 0) {
                ++it;
                continue;
            }
            m_unProcessTopoArcs.push_back(*it);
            // erase returns the next element, so the iterator moves on without touching the erased
            // one.
            it = candidates.erase(it);
        }
    }
    // The unprocessed list may already hold arcs when this returns false.
    if (candidates.empty())
        return false;

    // From here on a stroke is known by its position in m_strokes, which must not be reordered
    // while groups refer to it.
    m_strokes.reserve(candidates.size());
    for (TopoArc* arc : candidates)
        m_strokes.push_back(arc);
    StrokeList all(m_strokes.size());
    for (std::uint64_t i = 0; i < all.size(); ++i)
        all[i] = i;

    // Every source arc of a name forms one named line, whatever its layer.
    m_arcFilter->addTopoArc(sources);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->setIdentityWithNameIDRefLayerID(true);
    m_arcFilter->buildEntityArcInfo();

    // Without a topology only the strokes have lengths; with one, an arc is
    // measured when first asked about (arcLength).
    if (m_topology == nullptr) {
        m_arcLengths.reserve(m_strokes.size());
        for (const TopoArc* arc : m_strokes) {
            const Geometries::LineString* line = arc->getLineString();
            m_arcLengths.emplace(arc, line == nullptr ? 0.0 : line->getLength());
        }
    }

    // The order matters: angles are taken from the chords, and the bend filter divides chord by
    // stroke length.
    calcStrokeLength();
    calcDelegateLineSegments();
    calcStrokeAngles();
    StrokeList bent;
    StrokeList straight;
    filterByBendRatio(all, bent, straight);
    groupByDirectionAndInterValDis(straight, m_dirGroups, m_hitRatio);
    // Bent strokes take no part in the direction groups, but their boxes go into the stroke index
    // so that searches there can meet them.
    for (std::uint64_t stroke : bent) {
        const Geometries::Envelope box = m_strokes[stroke]->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        m_strokeIndex.insertRect(low, high, stroke);
    }
    // Only the parallel list, and with it cacParallelRatio, leaves out groups of one or two; they
    // remain in m_dirGroups.
    for (const StrokeList& group : m_dirGroups) {
        // Two strokes side by side are no pattern yet.
        if (group.size() < 3)
            continue;
        for (std::uint64_t stroke : group)
            m_parallelTopoArcs.push_back(m_strokes[stroke]);
    }
    for (std::uint64_t stroke : bent)
        m_unProcessTopoArcs.push_back(m_strokes[stroke]);
    return true;
}

bool PolylineDirGroup::process()
{
    if (!recognize())
        return false;
    normalize();
    // A refusing selection has handed the rows back: the run still counts.
    select();
    return true;
}

bool PolylineDirGroup::normalize()
{
    // Sorting comes first because the boundary entries are used as positions within the ordered
    // group.
    sortDirGroup();
    recognizeBoundaryArc();
    return true;
}

// ---- Stroke measures ---------------------------------------------------------------------

void PolylineDirGroup::calcStrokeLength()
{
    for (const TopoArc* arc : m_strokes)
        m_strokeLengths.push_back(arcLength(arc));
}

void PolylineDirGroup::calcDelegateLineSegments()
{
    for (const TopoArc* arc : m_strokes) {
        const Geometries::LineString* line = arc->getLineString();
        // A stroke without points still gets a default segment, which keeps this array in step
        // with m_strokes.
        if (line == nullptr || line->getPointsCount() == 0)
            m_delegateLineSegments.push_back(Geometries::LineSegment());
        else
            m_delegateLineSegments.push_back(Geometries::LineSegment(line->getStart(), line->getEnd()));
    }
}

void PolylineDirGroup::calcStrokeAngles()
{
    for (const Geometries::LineSegment& segment : m_delegateLineSegments)
        m_strokeAngles.push_back(calcSegmentAngle(segment));
}

// Splits by chord over length. With a ratio of 0.9, a stroke 100 long whose ends are 85 apart
// gives 0.85 and is bent; one at exactly 0.9 is straight.
void PolylineDirGroup::filterByBendRatio(const StrokeList& in, StrokeList& bent, StrokeList& straight) const
{
    for (std::uint64_t stroke : in) {
        const double chord = m_delegateLineSegments[stroke].getLength();
        // A stroke without length has no ratio and counts as straight.
        (m_bendRatio > chord / m_strokeLengths[stroke] ? bent : straight).push_back(stroke);
    }
}

void PolylineDirGroup::filterByLength(const StrokeList& in, StrokeList& shorter, StrokeList& others,
                                      double length) const
{
    // A stroke exactly as long as the limit goes to the others.
    for (std::uint64_t stroke : in)
        (length > m_strokeLengths[stroke] ? shorter : others).push_back(stroke);
}

// ---- Lengths -------------------------------------------------------------------------------

double PolylineDirGroup::arcLength(const TopoArc* arc) const
{
    const auto found = m_arcLengths.find(arc);
    if (found != m_arcLengths.end())
        return found->second;
    // Without a topology the table was filled with the strokes alone, so any other arc counts as
    // zero.
    if (m_topology == nullptr || arc == nullptr)
        return 0.0;
    const Geometries::LineString* line = arc->getLineString();
    const double length = line == nullptr ? 0.0 : line->getLength();
    // The length is kept even if it is zero, so the line is measured once per run.
    m_arcLengths.emplace(arc, length);
    return length;
}

double PolylineDirGroup::cacArcsLength(const ArcList& arcs) const
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += arcLength(arc);
    return sum;
}

// Adds up the arcs of the name over every layer the filter knows. Without a topology, those that
// are not strokes add nothing.
double PolylineDirGroup::cacNameIDLength(int nameId) const
{
    ArcList arcs;
    const std::size_t layers = m_arcFilter->getLayerCount();
    for (std::size_t i = 0; i < layers; ++i)
        m_arcFilter->searchTopoArcs(nameId, m_arcFilter->getLayerID(i), arcs);
    return cacArcsLength(arcs);
}

// Share of the total stroke length that lies in groups of three or more: 60 of 80 gives 0.75. The
// early returns keep the division away from a zero total, since the parallel arcs are themselves
// strokes.
double PolylineDirGroup::cacParallelRatio() const
{
    if (m_strokes.empty() || m_parallelTopoArcs.empty())
        return 0.0;
    const double parallel = cacArcsLength(m_parallelTopoArcs);
    if (parallel == 0.0)
        return 0.0;
    return parallel / cacArcsLength(m_strokes);
}

} // namespace RefineKernel
} // namespace Vel
