// Polygons inside an outline cut apart along the centre lines of their gaps.

#include <RefineKernel/PolygonAnalysis/AdjoinProcessor.h>

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/geom/CoorTransform.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::CoorTransform;
using Algorithm::GeometryUtil;
using Algorithm::NetPolygon;
using Algorithm::PolygonSetOperator;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using CartoKernel::PolygonSelftwineProcessor;
using CartoKernel::TriangleGenerate;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;

namespace {

// Cleaning steps 0x1 to 0x80.
const std::uint16_t kAdjoinCleanSteps = 255;
// The cleaning steps with net and island polygons.
const std::uint16_t kAdjoinFaceSteps = 511;
// Steps 0x1 to 0x20: self-intersections to pseudo nodes.
const std::uint16_t kAdjoinLinkSteps = 63;

// Takes the pointer by reference so that the caller's own variable is nulled along with the
// release and can't be used by mistake afterwards.
void adjoinRelease(Geometry*& geometry)
{
    GeometryFactory::destoryGeometry(geometry);
    geometry = nullptr;
}

// The loop variable is a reference, so each slot is nulled before the list is emptied. The list
// must own its geometries; a list filled by adjoinPolygonsOf only borrows and must not come here.
void adjoinReleaseAll(GeoVectorT<Geometry*>& geometries)
{
    for (Geometry*& geometry : geometries)
        adjoinRelease(geometry);
    geometries.clear();
}

// The polygon members of a geometry, borrowed.
void adjoinPolygonsOf(const Geometry* geometry, GeoVectorT<const Geometry*>& out)
{
    if (geometry != nullptr)
        GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, out);
}

// One geometry as itself, several as a multipolygon; null for none. The
// polygons are taken over.
Geometry* adjoinPolygonGroup(GeoVectorT<Polygon*>& polygons)
{
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1) {
        Geometry* single = polygons.front();
        // The list gives up its pointers in both branches, so the caller can't release a polygon
        // that now belongs to the returned geometry.
        polygons.clear();
        return single;
    }
    Geometry* group = GeometryFactory::createMultiPolygon(polygons, true);
    polygons.clear();
    return group;
}

// Both gap filters start with this test, so a lone gap polygon or a null gap passes through them
// unchanged.
bool adjoinIsMultiPolygon(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon;
}

// The point of the segment a-b nearest to p.
Point adjoinNearestOnSegment(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    // A segment of zero length has no direction and would divide by zero below, so its start point
    // is the answer. The negated test also catches a length that is not a number.
    if (!(length2 > 0.0))
        return a;
    // Position of the foot of the perpendicular along a-b, 0 at a and 1 at b. For a (0,0), b
    // (10,0) and p (3,4) it is 30 / 100 = 0.3, giving (3,0). For p (-5,2) it is -0.5, which the
    // clamp turns into 0, giving a.
    double t = ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2;
    t = std::max(0.0, std::min(1.0, t));
    return Point(a.getX() + t * dx, a.getY() + t * dy);
}

// Squared distance, which is enough for comparing and saves the root. Limits compared with it must
// be squared too, as linkGapSkeletons does with its snap length.
double adjoinDistance2(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The nearest point of the lines to p; false when they have no segment.
bool adjoinNearestOnLines(const GeoVectorT<const LineString*>& lines, const Point& p, Point& nearest,
                          double& distance2)
{
    bool found = false;
    distance2 = std::numeric_limits<double>::max();
    for (const LineString* line : lines) {
        // Starts at 1 because each step looks at the segment between the point before and this
        // one, so a line with fewer than two points adds nothing. On a tie the segment found first
        // stays.
        for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
            const Point candidate = adjoinNearestOnSegment(p, line->getPoint(i - 1), line->getPoint(i));
            const double d2 = adjoinDistance2(candidate, p);
            if (!found || d2 < distance2) {
                found = true;
                distance2 = d2;
                nearest = candidate;
            }
        }
    }
    return found;
}

// The rings of the polygon members of a geometry, borrowed: exteriors and
// holes.
void adjoinBoundaryLinesOf(const Geometry* geometry, GeoVectorT<const LineString*>& lines)
{
    // The collected rings still belong to the geometry, so the lines are valid only while it lives
    // and is not replaced.
    GeoVectorT<const Geometry*> polygons;
    adjoinPolygonsOf(geometry, polygons);
    for (const Geometry* member : polygons) {
        const auto* polygon = static_cast<const Polygon*>(member);
        if (polygon->getExteriorRing() != nullptr)
            lines.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            lines.push_back(polygon->getInteriorRing(i));
    }
}

} // namespace

AdjoinProcessor::AdjoinProcessor()
    : m_topology(Topology::createTopology()),
      m_topologyFilter(TopologyFilter::create()),
      m_selftwineProcessor(PolygonSelftwineProcessor::create()),
      m_coorTransform(CoorTransform::create())
{
    // The extent is allocated here and stays the property of this class; the destructor deletes
    // it. It is empty until preCoorTransform fills it in through the same pointer.
    m_coorTransform->setMapExtent(new Geometries::Envelope());
    m_coorTransform->setClientExtent(static_cast<double>(m_coorTransformResolution),
                                     static_cast<double>(m_coorTransformResolution));
    // Whole-number results make the client side an integer grid. postCoorTransform switches this
    // off for the way back and on again afterwards.
    m_coorTransform->setClientIntResult(true);
}

AdjoinProcessor::~AdjoinProcessor()
{
    // Must come first, because reset() still uses the topology, the filter, the self-intersection
    // processor and the transform that are destroyed below.
    reset();
    Topology::destroyTopology(m_topology);
    TopologyFilter::destroy(m_topologyFilter);
    PolygonSelftwineProcessor::destroy(m_selftwineProcessor);
    // The extent is deleted here and the pointer cleared before the transform goes, so the
    // transform never holds a freed extent.
    delete m_coorTransform->getMapExtent();
    m_coorTransform->setMapExtent(nullptr);
    CoorTransform::destroy(m_coorTransform);
}

AdjoinProcessor* AdjoinProcessor::create()
{
    return new AdjoinProcessor();
}

void AdjoinProcessor::destroy(AdjoinProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// Drops inputs, intermediate geometries and results but leaves the tolerances, thresholds and
// switches as set, so the same processor can take the next outline with the same settings.
void AdjoinProcessor::reset()
{
    adjoinRelease(m_outLinePolygon);
    adjoinRelease(m_gapGeo);
    adjoinRelease(m_gapSkeleton);
    adjoinRelease(m_srsCommonEdges);
    adjoinReleaseAll(m_srsGeometries);
    adjoinReleaseAll(m_resGeometries);
    m_topology->clear(false);
    m_selftwineProcessor->reset();
    m_topologyFilter->reset();
    *m_coorTransform->getMapExtent() = Geometries::Envelope();
}

// Keeps its own copy, so the caller may free the polygon afterwards. Null is ignored and leaves an
// outline set earlier in place.
void AdjoinProcessor::setOutLinePolygon(const Polygon* polygon)
{
    if (polygon == nullptr)
        return;
    // The outline stored before is released, not left behind.
    adjoinRelease(m_outLinePolygon);
    m_outLinePolygon = polygon->clone();
}

// Splits the input into its polygon members and stores a copy of each, so m_srsGeometries holds
// polygons only. Lines and points in the input are dropped, and repeated calls add to the list.
void AdjoinProcessor::addSrsGeometry(const Geometry* geometry)
{
    GeoVectorT<const Geometry*> polygons;
    adjoinPolygonsOf(geometry, polygons);
    for (const Geometry* polygon : polygons)
        m_srsGeometries.push_back(polygon->clone());
}

// Sets the number of grid cells along each axis. preCoorTransform applies the stored value again
// before it computes the transform.
void AdjoinProcessor::setCoorTransformResolution(std::uint64_t resolution)
{
    m_coorTransformResolution = resolution;
    m_coorTransform->setClientExtent(static_cast<double>(resolution), static_cast<double>(resolution));
}

// Runs the steps in a fixed order, each reading the member the one before left: common edges,
// grid, gaps, two gap filters, skeletons, linked lines, cut faces, and back to world coordinates.
// Results are appended to m_resGeometries, so reset() belongs between two runs.
void AdjoinProcessor::dealSimpleAdjoinProcess()
{
    GeoVectorT<Geometry*> parts;
    GeometryUtil::getSingleGeometry(m_srsGeometries, parts);
    if (parts.size() > 1) {
        // Done before the grid transform, while the sources still have their world coordinates;
        // preCoorTransform then moves the edges found here along with the rest.
        cacSrsGeoCommonEdge();
        if (!preCoorTransform())
            return;
        calcGapGeo();
        filterGapGeo(m_areaRatioThreshold);
        filterCommonEdgeGapGeo();
        calcGapSkeletons();
        linkGapSkeletons();
        // With only the skeleton wanted, the lines stay in m_gapSkeleton and no result polygons
        // are made.
        if (!m_isOnlyOutputSkeletonLine)
            adjoinSrsGeometries();
        // Also needed when only the skeleton is output, since the lines too are on the grid by
        // now.
        postCoorTransform();
    } else if (parts.size() == 1 && !m_isOnlyOutputSkeletonLine) {
        // One polygon has no neighbour and so no gap to divide; it is passed on as a copy, without
        // an outline or a transform.
        m_resGeometries.push_back(m_srsGeometries.front()->clone());
    }
}

// All steps share one topology, and each empties it here before adding its own input. Arcs and
// faces of an earlier step are gone after this call, which is why the steps clone what they keep.
void AdjoinProcessor::beginWorkTopology()
{
    m_topology->clear(false);
    m_topology->setFuzzyTolerance(m_fuzzyTolerance);
    m_topology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
}

// Converts a length given in world units to the units the geometries currently have. With a factor
// of 2 a length of 5 becomes 10; without the grid it stays 5. The factor is valid only after
// preCoorTransform has computed the transform.
double AdjoinProcessor::groundToClient(double length) const
{
    return m_useCoorTransform ? length * m_coorTransform->getReversePixelWidth() : length;
}

// Finds edges where sources touch directly. No gap lies between them, so no skeleton would arise
// there, and linkGapSkeletons adds these edges as dividing lines instead.
void AdjoinProcessor::cacSrsGeoCommonEdge()
{
    if (!m_addSrsGeoCommonEdge)
        return;
    beginWorkTopology();
    // Each source gets its index as its id, so that an arc used by two sources can be told from
    // one used by a single source.
    for (std::size_t i = 0; i < m_srsGeometries.size(); ++i)
        m_topology->addGeometry(m_srsGeometries[i], static_cast<int>(i), 0, 0, -1);
    m_topology->dealNodeArcTopology(kAdjoinCleanSteps);
    GeoVectorT<LineString*> lines;
    for (std::size_t i = 0; i < m_topology->getTopoArcsSize(); ++i) {
        // An arc without common ids borders one source only and is no dividing line. The line is
        // cloned because the topology is emptied by the next step.
        TopoArc* arc = m_topology->getTopoArc(i);
        if (arc == nullptr || arc->getCommonFIDs().empty() || arc->getLineString() == nullptr)
            continue;
        lines.push_back(arc->getLineString()->clone());
    }
    // Afterwards the member holds null for no shared edge, a plain line for one, or a multi-line
    // for several; later steps test for null only.
    adjoinRelease(m_srsCommonEdges);
    if (lines.size() == 1)
        m_srsCommonEdges = lines.front();
    else if (lines.size() > 1)
        m_srsCommonEdges = GeometryFactory::createMultiLineString(lines, true);
}

// Replaces outline, sources and common edges by copies on the integer grid. Returns true at once
// when the grid is switched off, and false when there is no outline, no valid transform or nothing
// left, which ends the run.
bool AdjoinProcessor::preCoorTransform()
{
    if (!m_useCoorTransform)
        return true;
    if (m_outLinePolygon == nullptr)
        return false;
    m_selftwineProcessor->setFuzzyTolerance(m_fuzzyTolerance);
    m_selftwineProcessor->setIntersectionEpsilon(m_intersectionEpsilon);
    m_selftwineProcessor->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // The processor is shared with polygonSelfProcess, which turns this check on, so each user
    // sets it before its own work.
    m_selftwineProcessor->setCheckExteriorInteriorRingCollinear(false);

    // The extent has to cover the sources as well as the outline, so that a source reaching past
    // the outline still falls within the grid.
    Geometries::Envelope extent = m_outLinePolygon->getEnvelope();
    for (const Geometry* source : m_srsGeometries)
        extent.expandToInclude(source->getEnvelope());
    *m_coorTransform->getMapExtent() = extent;
    m_coorTransform->setClientExtent(static_cast<double>(m_coorTransformResolution),
                                     static_cast<double>(m_coorTransformResolution));
    m_coorTransform->setClientIntResult(true);
    if (!m_coorTransform->cacTransform())
        return false;

    // The copy on the grid itself, or a copy of its repair when the grid
    // made it cross itself (null when the repair yields nothing).
    auto repairOnGrid = [this](Geometry* copy) -> Geometry* {
        m_selftwineProcessor->reset();
        m_selftwineProcessor->setSourcePolygon(copy);
        if (!m_selftwineProcessor->isSelftwine())
            return copy;
        adjoinRelease(copy);
        m_selftwineProcessor->normalize();
        const Geometry* repaired = m_selftwineProcessor->getResultGeometry();
        return repaired != nullptr ? repaired->clone() : nullptr;
    };

    GeoVectorT<Geometry*> kept;
    for (const Geometry* source : m_srsGeometries) {
        Geometry* copy = source->clone();
        m_coorTransform->transform(copy, true);
        // Rounding to whole cells can flatten a thin or tiny polygon to zero area; it is dropped
        // here, before it can disturb the union and the topology. The negated comparison also
        // drops an area that is not a number.
        if (!(Algorithm::GeometryAlgorithm::cacGeometryArea(copy) > 0.0)) {
            adjoinRelease(copy);
            continue;
        }
        if (Geometry* repaired = repairOnGrid(copy))
            kept.push_back(repaired);
    }
    Geometry* outline = nullptr;
    // Without a surviving source the outline is not even transformed; it stays null and the check
    // below ends the run.
    if (!kept.empty()) {
        outline = m_outLinePolygon->clone();
        m_coorTransform->transform(outline, true);
        outline = repairOnGrid(outline);
    }
    if (outline == nullptr) {
        // Nothing survives on the grid: the run stops, the world outline and
        // sources stay as they were.
        adjoinReleaseAll(kept);
        return false;
    }
    // Only now, with everything ready, are the members replaced, so each earlier return leaves
    // them unchanged.
    adjoinRelease(m_outLinePolygon);
    adjoinReleaseAll(m_srsGeometries);
    m_outLinePolygon = outline;
    // A repair may have broken one source into several polygons. They are stored singly, so the
    // list again holds polygons only, as after addSrsGeometry.
    for (const Geometry* geometry : kept) {
        GeoVectorT<const Geometry*> polygons;
        adjoinPolygonsOf(geometry, polygons);
        for (const Geometry* polygon : polygons)
            m_srsGeometries.push_back(polygon->clone());
    }
    adjoinReleaseAll(kept);
    // The edges go through the same transform as the outline, so they still meet it when both are
    // put into one topology.
    if (m_srsCommonEdges != nullptr)
        m_coorTransform->transform(m_srsCommonEdges, true);
    return true;
}

// The gap is the outline minus all sources. A 10 by 10 outline with a 4 by 10 block at its left
// and right sides leaves a strip 2 wide and 10 high, area 20.
void AdjoinProcessor::calcGapGeo()
{
    adjoinRelease(m_gapGeo);
    if (m_outLinePolygon == nullptr)
        return;
    GeoVectorT<Polygon*> sources;
    for (const Geometry* source : m_srsGeometries) {
        GeoVectorT<const Geometry*> polygons;
        adjoinPolygonsOf(source, polygons);
        for (const Geometry* polygon : polygons)
            sources.push_back(static_cast<Polygon*>(polygon->clone()));
    }
    Geometry* all = GeometryFactory::createMultiPolygon(sources, true);
    // Uniting first merges touching and overlapping sources, so the difference works on clean clip
    // areas without shared inner edges.
    Geometry* united = GeometryAlgo::unaryUnion(all);
    adjoinRelease(all);

    PolygonSetOperator* setOperator = PolygonSetOperator::create();
    if (m_useCoorTransform)
        setOperator->setPrecision(0);
    setOperator->addGeometry(m_outLinePolygon, PolygonSetOperator::Subject, 0);
    GeoVectorT<const Geometry*> clips;
    adjoinPolygonsOf(united, clips);
    for (const Geometry* clip : clips)
        setOperator->addGeometry(clip, PolygonSetOperator::Clip, 1);
    m_gapGeo = setOperator->execute(PolygonSetOperator::Difference);
    PolygonSetOperator::destroy(setOperator);
    adjoinRelease(united);
}

// Rebuilds the gap as separate faces and drops those that are small compared with the largest. A
// single gap polygon is left alone, having nothing to be compared with.
void AdjoinProcessor::filterGapGeo(double areaRatioThreshold)
{
    if (!adjoinIsMultiPolygon(m_gapGeo))
        return;
    beginWorkTopology();
    m_topology->addGeometry(m_gapGeo, -1, -1, 0, -1);
    m_topology->dealNodeArcTopology(kAdjoinCleanSteps);
    m_topology->buildTopoPolygon();
    if (m_topology->getNetPolygonsSize() == 0) {
        adjoinRelease(m_gapGeo);
        return;
    }
    // Prepared once because it is asked for every face. It is built on m_gapGeo, so it must be
    // destroyed before that geometry is released below.
    GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(m_gapGeo);
    std::vector<std::pair<double, Polygon*>> parts;
    for (std::size_t i = 0; i < m_topology->getNetPolygonsSize(); ++i) {
        NetPolygon* face = m_topology->getNetPolygon(i);
        const Polygon* polygon = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (polygon == nullptr)
            continue;
        const double area = polygon->getAera();
        if (area == 0.0)
            continue;
        // The topology also forms faces from rings that enclose holes of the gap. A point inside
        // the face tells whether it is real gap or such a hole, and holes are left out.
        Geometry* inside = GeometryAlgo::getInteriorPoint(polygon);
        const bool kept = inside != nullptr && prepared != nullptr && GeometryPreparedAlgo::preparedcontains(prepared, inside);
        adjoinRelease(inside);
        if (kept)
            parts.emplace_back(area, polygon->clone());
    }
    GeometryPreparedAlgo::destroy(prepared);
    adjoinRelease(m_gapGeo);
    if (parts.empty())
        return;
    std::stable_sort(parts.begin(), parts.end(),
                     [](const std::pair<double, Polygon*>& a, const std::pair<double, Polygon*>& b) {
                         return a.first > b.first;
                     });
    // Faces of area 0 were skipped above, so this divisor is not zero.
    const double largest = parts.front().first;
    std::size_t keep = 1;
    // The order is descending, so the first part that fails ends the search. With areas 100, 40
    // and 5 and a threshold of 0.1, the ratio 0.4 passes and 0.05 stops the loop, leaving two
    // parts. The largest stays whatever the threshold.
    while (keep < parts.size() && parts[keep].first / largest > areaRatioThreshold)
        ++keep;
    GeoVectorT<Polygon*> kept;
    // Smaller parts first, the largest last.
    for (std::size_t i = keep; i-- > 0;)
        kept.push_back(parts[i].second);
    // The copies not handed on are still owned by this list and have to be freed here.
    for (std::size_t i = keep; i < parts.size(); ++i)
        GeometryFactory::destoryGeometry(parts[i].second);
    m_gapGeo = adjoinPolygonGroup(kept);
}

// Keeps gaps that share at least two arcs with other input. A strip running from one side of the
// outline to the other meets it at both ends and stays; a notch in one side shares one arc and
// goes.
void AdjoinProcessor::filterCommonEdgeGapGeo()
{
    if (!adjoinIsMultiPolygon(m_gapGeo) || m_outLinePolygon == nullptr)
        return;
    auto* gaps = static_cast<Geometries::MultiPolygon*>(m_gapGeo);
    beginWorkTopology();
    m_topology->addGeometry(m_outLinePolygon, 0, 0, 0, -1);
    // Gaps go into layer 1 with their index as id, apart from the outline in layer 0, so the
    // search below can ask for the arcs of one gap.
    for (std::uint64_t k = 0; k < gaps->getCount(); ++k)
        m_topology->addGeometry(gaps->getPolygon(k), static_cast<int>(k), 1, 0, -1);
    m_topology->dealNodeArcTopology(kAdjoinFaceSteps);
    m_topologyFilter->reset();
    m_topologyFilter->setTopology(m_topology);
    m_topologyFilter->buildEntityArcInfo();

    GeoVectorT<Polygon*> kept;
    for (std::uint64_t k = 0; k < gaps->getCount(); ++k) {
        TopologyFilter::TopoArcVector arcs;
        m_topologyFilter->searchTopoArcs(static_cast<int>(k), 1, arcs);
        std::size_t shared = 0;
        for (const TopoArc* arc : arcs)
            if (arc != nullptr && !arc->getCommonFIDs().empty())
                ++shared;
        if (shared > 1)
            kept.push_back(gaps->getPolygon(k)->clone());
    }
    m_topologyFilter->reset();
    adjoinRelease(m_gapGeo);
    m_gapGeo = adjoinPolygonGroup(kept);
}

// Returns a new geometry owned by the caller: a copy when the polygon is sound, a copy of the
// repair otherwise. It is null for null input or when the repair yields nothing.
Geometry* AdjoinProcessor::polygonSelfProcess(const Geometry* polygon)
{
    if (polygon == nullptr)
        return nullptr;
    m_selftwineProcessor->reset();
    m_selftwineProcessor->setFuzzyTolerance(m_fuzzyTolerance);
    m_selftwineProcessor->setIntersectionEpsilon(m_intersectionEpsilon);
    m_selftwineProcessor->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_selftwineProcessor->setCheckExteriorInteriorRingCollinear(true);
    m_selftwineProcessor->setSourcePolygon(polygon);
    if (!m_selftwineProcessor->isSelftwine())
        return polygon->clone();
    m_selftwineProcessor->normalize();
    const Geometry* result = m_selftwineProcessor->getResultGeometry();
    return result != nullptr ? result->clone() : nullptr;
}

// Triangulates the gap and derives its centre lines from the triangles. Null input gives null, so
// a failed repair can be passed straight in. The caller owns the result.
Geometry* AdjoinProcessor::gapSkeletonOf(const Geometry* gapPolygon) const
{
    if (gapPolygon == nullptr)
        return nullptr;
    TriangleGenerate* generate = TriangleGenerate::create();
    generate->setDensityScale(m_densityScale);
    generate->setDensityThreshold(m_densityThreshold);
    generate->setCollinearAngleEpsilon(m_collinearAngleEpsilon);
    generate->setRedundancyVertexEpsilon(m_redundancyVertexEpsilon);
    generate->addSourceGeometry(gapPolygon, -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, true);

    SkeletonLinesOptimize* optimize = SkeletonLinesOptimize::create();
    if (m_outLinePolygon != nullptr)
        optimize->addOutlineGeometry(m_outLinePolygon, false);
    optimize->setLinkDoubleTShapeScale(m_linkDoubleTShapeScale);
    optimize->setLinkTCrossShapeScale(m_linkTCrossShapeScale);
    // Lengths are set in world units and must be converted, as the gap may be on the grid. Scales
    // and angles are free of units and go in unchanged.
    optimize->setCrossLength(groundToClient(m_crossLength));
    optimize->setTShapeLength(groundToClient(m_tShapeLength));
    optimize->setEndTShapeScale(m_endTShapeScale);
    optimize->setTipAngle(m_tipAngle);
    optimize->setSmallCrossLength(groundToClient(m_smallCrossLength));
    optimize->setLShapeToIShapeScale(m_lShapeToIShapeScale);
    optimize->setLShapeToIShapeLength(groundToClient(m_lShapeToIShapeLength));
    optimize->setDangleLengthMinus(false);
    optimize->setFuzzyTolerance(m_fuzzyTolerance);
    optimize->setIntersectionEpsilon(m_intersectionEpsilon);
    optimize->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    optimize->setDelaunayTopology(generate->getDelaunayTopology());
    optimize->setDelaunayTriangleInPolygon(true);
    optimize->dealOptimizeSkeletonLines();
    const Geometry* lines = optimize->getResultSkeletonLines();
    // The lines belong to the optimizer and are copied before it is destroyed. The generator goes
    // last, since the optimizer works on its Delaunay topology.
    Geometry* result = lines != nullptr ? lines->clone() : nullptr;
    SkeletonLinesOptimize::destroy(optimize);
    TriangleGenerate::destroy(generate);
    return result;
}

void AdjoinProcessor::calcGapSkeletons()
{
    if (m_gapGeo == nullptr)
        return;
    GeoVectorT<const Geometry*> gaps;
    adjoinPolygonsOf(m_gapGeo, gaps);
    GeoVectorT<Geometry*> skeletons;
    for (const Geometry* gap : gaps) {
        Geometry* repaired = polygonSelfProcess(gap);
        if (Geometry* skeleton = gapSkeletonOf(repaired))
            skeletons.push_back(skeleton);
        adjoinRelease(repaired);
    }
    GeoVectorT<Geometry*> singles;
    GeometryUtil::getSingleGeometry(skeletons, singles);
    GeoVectorT<LineString*> lines;
    // The single parts still belong to the skeletons, so the lines are cloned before those are
    // released. Parts other than lines are left out.
    for (Geometry* single : singles)
        if (single->getGeometryType() == Geometries::GeometryType_LineString)
            lines.push_back(static_cast<LineString*>(single->clone()));
    adjoinReleaseAll(skeletons);
    adjoinRelease(m_gapSkeleton);
    if (!lines.empty())
        m_gapSkeleton = GeometryFactory::createMultiLineString(lines, true);
}

// Joins the centre lines and common edges and pulls their loose ends onto the outline. Without
// this a line ending just short of the outline would not close a face, and adjoinSrsGeometries
// could not cut there.
void AdjoinProcessor::linkGapSkeletons()
{
    if ((m_gapSkeleton == nullptr && m_srsCommonEdges == nullptr) || m_outLinePolygon == nullptr)
        return;
    GeoVectorT<const LineString*> boundary;
    adjoinBoundaryLinesOf(m_outLinePolygon, boundary);

    beginWorkTopology();
    m_topology->addGeometry(m_outLinePolygon, 0, 0, 0, -1);
    if (m_gapSkeleton != nullptr)
        m_topology->addGeometry(m_gapSkeleton, 1, 1, 0, -1);
    if (m_srsCommonEdges != nullptr)
        m_topology->addGeometry(m_srsCommonEdges, 1, 1, 0, -1);
    m_topology->dealNodeArcTopology(kAdjoinLinkSteps);

    const double snap = groundToClient(m_tShapeLength);
    const double snap2 = snap * snap;
    for (std::size_t i = 0; i < m_topology->getTopoArcsSize(); ++i) {
        TopoArc* arc = m_topology->getTopoArc(i);
        if (arc == nullptr || arc->getPointsCount() < 2)
            continue;
        for (int end = 0; end < 2; ++end) {
            TopoNode* node = end == 0 ? arc->getStartNode() : arc->getEndNode();
            // A node with one arc is a loose end; nodes where arcs meet stay where they are, so
            // junctions are not torn apart.
            if (node == nullptr || node->getArcSpokeSize() != 1)
                continue;
            Point nearest;
            double distance2 = 0.0;
            const Point at = end == 0 ? arc->getStartPoint() : arc->getEndPoint();
            // An end exactly at the snap length is still moved. With a length of 5 and a factor of
            // 2 the limit is 10, squared 100: an end 8 away (64) moves, one 12 away (144) stays.
            if (!adjoinNearestOnLines(boundary, at, nearest, distance2) || distance2 > snap2)
                continue;
            if (end == 0)
                arc->setStartPoint(nearest);
            else
                arc->setEndPoint(nearest);
            // The node moves with the arc end, so both keep the same position.
            node->setPoint(nearest);
        }
    }

    GeoVectorT<Geometry*> lines;
    for (std::size_t i = 0; i < m_topology->getTopoArcsSize(); ++i) {
        TopoArc* arc = m_topology->getTopoArc(i);
        // Layer 0 is the outline, which served only for noding; adjoinSrsGeometries adds it again
        // itself.
        if (arc == nullptr || arc->getLayerID() == 0 || arc->getLineString() == nullptr)
            continue;
        lines.push_back(arc->getLineString()->clone());
    }
    adjoinRelease(m_gapSkeleton);
    m_gapSkeleton = GeometryFactory::createGeometryCollection(lines, true);
}

// Cuts the outline by the linked lines, and each face becomes a result. A 10 by 10 outline with a
// centre line at x = 5 gives two faces of 50, so each block also receives its half of the gap.
void AdjoinProcessor::adjoinSrsGeometries()
{
    if (m_gapSkeleton == nullptr || m_outLinePolygon == nullptr)
        return;
    beginWorkTopology();
    m_topology->addGeometry(m_outLinePolygon, -1, -1, 0, -1);
    m_topology->addGeometry(m_gapSkeleton, -1, -1, 0, -1);
    m_topology->dealNodeArcTopology(kAdjoinCleanSteps);
    m_topology->buildTopoPolygon();

    // The holes of the outline, indexed by envelope.
    GeoVectorT<Geometry*> holes;
    Algorithm::RTree<std::uint64_t> holeTree;
    GeoVectorT<const Geometry*> outlines;
    adjoinPolygonsOf(m_outLinePolygon, outlines);
    for (const Geometry* member : outlines) {
        const auto* polygon = static_cast<const Polygon*>(member);
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
            Geometry* hole = GeometryFactory::createPolygon(polygon->getInteriorRing(i)->clone(), true);
            const Geometries::Envelope envelope = hole->getEnvelope();
            const double low[2] = {envelope.getMinX(), envelope.getMinY()};
            const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
            // The list size before the push is the index this hole is about to get, so a tree hit
            // leads straight to its polygon.
            holeTree.insertRect(low, high, holes.size());
            holes.push_back(hole);
        }
    }

    for (std::size_t i = 0; i < m_topology->getNetPolygonsSize(); ++i) {
        NetPolygon* face = m_topology->getNetPolygon(i);
        const Polygon* polygon = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (polygon == nullptr || polygon->getAera() < m_fuzzyTolerance)
            continue;
        // An interior point lies within the face even when the face is concave, where a centroid
        // could fall outside.
        Geometry* inside = GeometryAlgo::getInteriorPoint(polygon);
        if (inside == nullptr || inside->getGeometryType() != Geometries::GeometryType_Point) {
            adjoinRelease(inside);
            continue;
        }
        const auto* point = static_cast<const Point*>(inside);
        const double at[2] = {point->getX(), point->getY()};
        bool inHole = false;
        // The tree compares envelopes only, so a hit is just a candidate and the exact test
        // decides. Faces in a hole of the outline are not part of the area and are skipped.
        for (std::uint64_t h : holeTree.searchRect(at, at)) {
            if (GeometryAlgo::contains(holes[h], inside)) {
                inHole = true;
                break;
            }
        }
        adjoinRelease(inside);
        if (!inHole)
            m_resGeometries.push_back(polygon->clone());
    }
    adjoinReleaseAll(holes);
}

void AdjoinProcessor::postCoorTransform()
{
    if (!m_useCoorTransform)
        return;
    // Rounding must be off on the way back, or the world coordinates would be cut to whole
    // numbers. It is switched on again at the end for the next run.
    m_coorTransform->setClientIntResult(false);
    for (Geometry* result : m_resGeometries)
        m_coorTransform->transform(result, false);
    if (m_gapGeo != nullptr)
        m_coorTransform->transform(m_gapGeo, false);
    if (m_gapSkeleton != nullptr)
        m_coorTransform->transform(m_gapSkeleton, false);
    m_coorTransform->setClientIntResult(true);
}

} // namespace RefineKernel
} // namespace Vel
