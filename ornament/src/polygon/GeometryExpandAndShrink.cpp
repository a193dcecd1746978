/*
 * Buffers a set of polygons outwards and then inwards, or the reverse, optionally merging
 * neighbours between the two steps. Geometries travel from m_inputs through m_firstStage and, when
 * merging, m_mergedStage to m_results; the object owns all four lists. Inputs and parameters have
 * to be in place before a sequence runs, and the results are read afterwards as borrowed pointers.
 */
#include <OrnamentKernel/polygon/GeometryExpandAndShrink.h>

#include <Algorithm/index/RTree.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/aggregate/PolygonNeighborCluster.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <cstdint>

namespace Vel {
namespace OrnamentKernel {

namespace {

typedef Algorithm::OwnedGeometry<Geometries::Geometry> Owned;
typedef CartoKernel::PolygonNeighborCluster Cluster;

// The modes are handed to the clustering as they are.
static_assert(static_cast<int>(GeometryExpandAndShrink::kIntersects) == Cluster::kIntersects &&
        static_cast<int>(GeometryExpandAndShrink::kEdgeTouch) == Cluster::kEdgeTouch &&
        static_cast<int>(GeometryExpandAndShrink::kPointTouch) == Cluster::kPointTouch &&
        static_cast<int>(GeometryExpandAndShrink::kEdgeOrOverlap) == Cluster::kEdgeOrOverlap,
    "neighbour modes match the clustering's");

// The envelope of a geometry with coordinates; false for an empty one,
// whose envelope is inverted.
bool envelopeOf(const Geometries::Geometry* geometry, double min[2], double max[2])
{
    const Geometries::Envelope envelope = geometry->getEnvelope();
    min[0] = envelope.getMinX();
    min[1] = envelope.getMinY();
    max[0] = envelope.getMaxX();
    max[1] = envelope.getMaxY();
    return min[0] <= max[0] && min[1] <= max[1];
}

// The polygon offset closes the outline of a polygon (end type 0) and
// offsets each geometry on its own.
constexpr int kOffsetClosedPolygon = 0;
constexpr bool kOffsetUnionAll = false;

// Null entries are copied as null, so positions in the target match the source. The target is
// cleared first, so the two must be different lists.
void cloneInto(const std::vector<Owned>& source, std::vector<Owned>& target)
{
    target.clear();
    target.reserve(source.size());
    for (const Owned& geometry : source)
        target.emplace_back(geometry ? geometry->clone() : nullptr);
}

} // namespace

GeometryExpandAndShrink::GeometryExpandAndShrink(const GeometryExpandAndShrink& other)
{
    *this = other;
}

GeometryExpandAndShrink& GeometryExpandAndShrink::operator=(const GeometryExpandAndShrink& other)
{
    // Without this test cloneInto would clear each list before reading it.
    if (this == &other)
        return *this;
    cloneInto(other.m_inputs, m_inputs);
    cloneInto(other.m_firstStage, m_firstStage);
    cloneInto(other.m_mergedStage, m_mergedStage);
    cloneInto(other.m_results, m_results);
    m_expandBuffer = other.m_expandBuffer;
    m_shrinkBuffer = other.m_shrinkBuffer;
    m_neighborMode = other.m_neighborMode;
    m_quadrantSegments = other.m_quadrantSegments;
    m_endCapStyle = other.m_endCapStyle;
    m_joinStyle = other.m_joinStyle;
    m_mitreLimit = other.m_mitreLimit;
    m_useOffset = other.m_useOffset;
    return *this;
}

// Takes ownership of the geometry. A null is stored too and keeps its position; cacBuffDistance
// and dealBuffer skip it.
void GeometryExpandAndShrink::addGeometry(Geometries::Geometry* geometry)
{
    m_inputs.emplace_back(geometry);
}

// With m_useOffset set, dealBuffer uses only the join style of these four, mapped by
// offsetJoinType; the GeosBridge buffer takes them all.
void GeometryExpandAndShrink::setBufferParameters(int quadrantSegments, int endCapStyle, int joinStyle,
    double mitreLimit)
{
    m_quadrantSegments = quadrantSegments;
    m_endCapStyle = endCapStyle;
    m_joinStyle = joinStyle;
    m_mitreLimit = mitreLimit;
}

void GeometryExpandAndShrink::Initialize(double expand, double shrink, NeighborMode mode, bool useOffset)
{
    setExpandBuffer(expand);
    setShrinkBuffer(shrink);
    m_neighborMode = mode;
    m_useOffset = useOffset;
}

// Derives one distance from the current inputs and uses it for both steps, so the geometries must
// be added first; later additions do not update it.
void GeometryExpandAndShrink::Initialize(NeighborMode mode, bool useOffset)
{
    const double distance = cacBuffDistance();
    Initialize(distance, distance, mode, useOffset);
}

// Averages, over the inputs that have neighbours, each one's mean distance to the inputs whose
// envelopes the search finds. If A finds B at distance 2 and C at 4, while B and C find only A,
// the means are 3, 2 and 4 and the result is 3.
double GeometryExpandAndShrink::cacBuffDistance() const
{
    // Null and empty inputs have no envelope and take no part.
    Algorithm::RTree<std::uint64_t> tree;
    double min[2], max[2];
    // The tree stores positions in m_inputs, so a hit can be compared with i and used to fetch its
    // geometry. The tree must be full before the second loop, or early inputs would miss later
    // neighbours.
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i] && envelopeOf(m_inputs[i].get(), min, max))
            tree.insertRect(min, max, i);
    double sum = 0;
    std::size_t counted = 0;
    std::vector<std::uint64_t> found;
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        if (!m_inputs[i] || !envelopeOf(m_inputs[i].get(), min, max))
            continue;
        // The list is reused between searches, so old hits must go before the next one.
        found.clear();
        tree.searchRect(min, max, found);
        // The search finds the input itself.
        if (found.size() < 2)
            continue;
        double distances = 0;
        for (std::uint64_t j : found)
            if (j != i)
                distances += GeosBridge::GeometryAlgo::distance(m_inputs[i].get(), m_inputs[j].get());
        // The input itself is left out of the sum and so out of the divisor, which is at least 1
        // after the size test above.
        sum += distances / static_cast<double>(found.size() - 1);
        ++counted;
    }
    // The mean of no distances: nothing to bridge.
    return counted == 0 ? 0.0 : sum / static_cast<double>(counted);
}

// Style 1 gives Round and 2 gives Miter; any other value, 0 or 3 for instance, falls back to
// Square.
int GeometryExpandAndShrink::offsetJoinType(int joinStyle)
{
    switch (joinStyle) {
    case 1:
        return Algorithm::PolygonSetOperator::Round;
    case 2:
        return Algorithm::PolygonSetOperator::Miter;
    default:
        return Algorithm::PolygonSetOperator::Square;
    }
}

// Appends to the target without clearing it. Null sources and null results are dropped, so the
// target can be shorter than the source and positions need not correspond.
void GeometryExpandAndShrink::dealBuffer(const OwnedList& source, OwnedList& target, double distance) const
{
    for (const Owned& geometry : source) {
        if (!geometry)
            continue;
        Geometries::Geometry* buffered = m_useOffset
            ? Algorithm::PolygonSetOperator::offsetGeometry(geometry.get(), distance, offsetJoinType(m_joinStyle),
                  kOffsetClosedPolygon, kOffsetUnionAll)
            : GeosBridge::GeometryAlgo::buffer(geometry.get(), distance, m_quadrantSegments, m_endCapStyle,
                  m_joinStyle, m_mitreLimit);
        if (buffered != nullptr)
            target.emplace_back(buffered);
    }
}

// The cluster is given plain pointers while the source list keeps ownership, so the source must
// stay alive until the merged geometries are fetched. Those are then owned by the target.
void GeometryExpandAndShrink::dealUnion(const OwnedList& source, OwnedList& target, NeighborMode mode)
{
    Cluster cluster;
    for (const Owned& geometry : source)
        cluster.addGeometry(geometry.get());
    // The cast between the two enums relies on the static_assert above; a mode added to one has to
    // be matched in the other.
    cluster.setNeighborMode(static_cast<Cluster::NeighborMode>(mode));
    cluster.clusterPolygons();
    Cluster::GeometryList merged;
    cluster.getClusterGeometries(merged);
    for (Geometries::Geometry* geometry : merged)
        if (geometry != nullptr)
            target.emplace_back(geometry);
}

// Merging belongs between the steps because dealBuffer treats geometries one at a time: neighbours
// brought together by the first step become one only through dealUnion. With no inputs, the
// results are left as they are.
void GeometryExpandAndShrink::runSequence(bool expandFirst, bool merge)
{
    if (m_inputs.empty())
        return;
    if (expandFirst)
        dealExpand(m_inputs, m_firstStage);
    else
        dealShrink(m_inputs, m_firstStage);
    // The second step reads the first stage directly unless a merge puts m_mergedStage in its
    // place.
    const OwnedList* second = &m_firstStage;
    if (merge) {
        dealUnion(m_firstStage, m_mergedStage, m_neighborMode);
        second = &m_mergedStage;
    }
    if (expandFirst)
        dealShrink(*second, m_results);
    else
        dealExpand(*second, m_results);
}

void GeometryExpandAndShrink::dealExpandAndShrink(bool merge)
{
    runSequence(true, merge);
}

void GeometryExpandAndShrink::dealShrinkAndExpand(bool merge)
{
    runSequence(false, merge);
}

// The pointers still belong to m_results: callers must not delete them, and they stop being valid
// after reset(), an assignment to this object or its destruction.
GeometryExpandAndShrink::GeometryList GeometryExpandAndShrink::getResultGeometries() const
{
    GeometryList out;
    for (const Owned& geometry : m_results)
        out.push_back(geometry.get());
    return out;
}

// Drops the geometries of every stage but keeps the distances, mode and buffer parameters for the
// next set of inputs.
void GeometryExpandAndShrink::reset()
{
    m_inputs.clear();
    m_firstStage.clear();
    m_mergedStage.clear();
    m_results.clear();
}

} // namespace OrnamentKernel
} // namespace Vel
