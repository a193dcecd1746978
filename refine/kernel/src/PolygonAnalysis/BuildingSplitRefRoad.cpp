// A building cut by the short road pieces that run through its notches.

#include <RefineKernel/PolygonAnalysis/BuildingSplitRefRoad.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using CartoKernel::GeometryUtilBufferNormalize;
using CartoKernel::PolygonMerge;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// The layer tells outline arcs from road arcs once both are cut up in one topology.
const int kBuildingLayer = 0;
const int kRoadLayer = 1;
// Self-intersections, intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
const std::uint16_t kSplitTopologySteps = 0x3F;
// Strictly inside: a sample point on the outline does not count.
const double kInsideTolerance = 1e-7;
// Both corner angles are measured against 30 degrees.
const double kCornerAngleLimit = M_PI / 3.0 * 0.5;

// The polygon members of a geometry (the geometry itself, or the parts of a
// multipolygon), borrowed.
void buildingSplitPolygonsOf(Geometry* geometry, Geometries::GeoVectorT<Geometry*>& out)
{
    // Null or any other geometry type adds nothing, so callers need only test for an empty list.
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        out.push_back(geometry);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* parts = static_cast<Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            out.push_back(parts->getPolygon(i));
    }
}

} // namespace

// The first two outline points met when walking away from a node along one arc: b0 next to the
// node, b1 beyond it.
struct BuildingSplitRefRoad::OutlineTurn {
    Point b0;
    Point b1;
};

// While the length limits are 0, isCuttingPiece() refuses any piece of positive length, so they
// have to be set before dealSplit() can cut.
BuildingSplitRefRoad::BuildingSplitRefRoad()
    : m_polygon(nullptr),
      m_lineWidth(0.0),
      m_cutLengthEpsilon(0.0),
      m_cutLengthRatioEpsilon(0.0),
      m_topology(Topology::createTopology())
{
}

BuildingSplitRefRoad::~BuildingSplitRefRoad()
{
    // reset() still uses the topology, so it must run before the topology is destroyed.
    reset();
    Topology::destroyTopology(m_topology);
}

BuildingSplitRefRoad* BuildingSplitRefRoad::create() { return new BuildingSplitRefRoad(); }

void BuildingSplitRefRoad::destroy(BuildingSplitRefRoad*& splitter)
{
    delete splitter;
    splitter = nullptr;
}

void BuildingSplitRefRoad::reset()
{
    GeometryFactory::destoryGeometry(m_polygon);
    m_polygon = nullptr;
    for (LineString* line : m_lines)
        GeometryFactory::destoryGeometry(line);
    m_lines.clear();
    for (Polygon* piece : m_resPolygons)
        GeometryFactory::destoryGeometry(piece);
    m_resPolygons.clear();
    m_topology->clear(false);
    // Widths are keyed by line position and would attach to the wrong lines if they outlived
    // m_lines.
    m_lineWidths.clear();
}

void BuildingSplitRefRoad::setPolygon(const Polygon* polygon)
{
    if (polygon == nullptr)
        return;
    // Cloned before the old polygon is freed, so passing in the polygon already held works too.
    Polygon* copy = polygon->clone();
    GeometryFactory::destoryGeometry(m_polygon);
    m_polygon = copy;
}

void BuildingSplitRefRoad::addLine(const LineString* line, double width)
{
    if (line == nullptr)
        return;
    // The size before the push is the position the line is about to get. A line added without a
    // width has no entry here and falls back to m_lineWidth in widthOf().
    m_lineWidths[m_lines.size()] = width;
    m_lines.push_back(line->clone());
}

void BuildingSplitRefRoad::addLine(const LineString* line)
{
    if (line != nullptr)
        m_lines.push_back(line->clone());
}

void BuildingSplitRefRoad::setFuzzyTolerance(double value) { m_topology->setFuzzyTolerance(value); }
void BuildingSplitRefRoad::setIntersectionEpsilon(double value) { m_topology->setIntersectionEpsilon(value); }
void BuildingSplitRefRoad::setRedundancyVertexTolerance(double value)
{
    m_topology->setRedundancyVertexTolerance(value);
}

void BuildingSplitRefRoad::keepBuilding() { m_resPolygons.push_back(m_polygon->clone()); }

double BuildingSplitRefRoad::widthOf(int line) const
{
    const auto found = m_lineWidths.find(static_cast<std::uint64_t>(line));
    return found != m_lineWidths.end() ? found->second : m_lineWidth;
}

// Builds one topology of outline and roads, picks the road pieces that may cut and subtracts their
// strips. True means the building was really cut; otherwise the result is a copy of the whole
// building, or nothing if no building was set.
bool BuildingSplitRefRoad::dealSplit()
{
    if (m_polygon == nullptr)
        return false;
    if (m_lines.empty()) {
        keepBuilding();
        return false;
    }
    m_topology->clearNodeArcPolygons(true, true, true);
    m_topology->addGeometry(m_polygon, 0, kBuildingLayer, 0, -1);
    // The line's position goes in as its id, and arcs made from it carry that id, which leads back
    // to its full length and width.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        m_topology->addGeometry(m_lines[i], static_cast<int>(i), kRoadLayer, 0, -1);
    m_topology->dealNodeArcTopology(kSplitTopologySteps);

    // Borrowed from the topology, so it must not be cleared before the cut is done.
    Geometries::GeoVectorT<const TopoArc*> pieces;
    for (const TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc != nullptr && arc->getLayerID() == kRoadLayer && isCuttingPiece(arc))
            pieces.push_back(arc);
    }
    if (pieces.empty() || !cutBuilding(pieces)) {
        keepBuilding();
        return false;
    }
    return true;
}

// Accepts a road piece that lies inside the building, is short both in itself and against its
// whole road, ends on the outline at both ends and meets a fitting corner at one of them at least.
bool BuildingSplitRefRoad::isCuttingPiece(const TopoArc* piece) const
{
    const LineString* line = piece->getLineString();
    const std::size_t count = line ? line->getPointsCount() : 0;
    if (count < 2)
        return false;
    // The end points lie on the outline and would never count as inside, so an inner vertex is
    // tested, or the midpoint if there is none. One sample is enough because the topology has
    // split the roads where they cross the outline.
    const Point sample = count > 2 ? line->getPoint(1)
                                   : Point((line->getPoint(0).getX() + line->getPoint(1).getX()) * 0.5,
                                           (line->getPoint(0).getY() + line->getPoint(1).getY()) * 0.5);
    if (!m_polygon->containPointOnlyIn(sample, kInsideTolerance))
        return false;
    const double length = line->getLength();
    if (length > m_cutLengthEpsilon)
        return false;
    const int id = piece->getID();
    if (id < 0 || static_cast<std::size_t>(id) >= m_lines.size())
        return false;
    const double whole = m_lines[id]->getLength();
    // A piece of 6 from a road of 100 has a share of 0.06. A road without length is refused before
    // the division.
    if (!(whole > 0.0) || length / whole > m_cutLengthRatioEpsilon)
        return false;
    const double width = widthOf(id);

    const TopoNode* start = piece->getStartNode();
    const TopoNode* end = piece->getEndNode();
    if (start == nullptr || end == nullptr)
        return false;
    OutlineTurn startTurns[2], endTurns[2];
    if (!nodeTest(start, startTurns) || !nodeTest(end, endTurns))
        return false;
    // The neighbour of the end node is the last point but one, so both calls look from the node
    // into the piece.
    return cornerTest(start->getPoint(), startTurns, line->getPoint(1), width) ||
           cornerTest(end->getPoint(), endTurns, line->getPoint(count - 2), width);
}

// Fills turns with the two ways the outline leaves the node; true only if exactly two outline
// spokes and at least one road spoke meet there. On false, turns may be partly filled.
bool BuildingSplitRefRoad::nodeTest(const TopoNode* node, OutlineTurn turns[2]) const
{
    std::size_t outline = 0;
    std::size_t roads = 0;
    const TopoArc* previous = nullptr;
    for (const TopoArc* arc : node->getArcSpokes()) {
        if (arc == nullptr)
            continue;
        if (arc->getLayerID() == kRoadLayer) {
            ++roads;
        } else if (arc->getLayerID() == kBuildingLayer) {
            const std::size_t n = arc->getPointsCount();
            // b1 is the third point counted from the node, so a shorter arc cannot supply it.
            if (++outline > 2 || n < 3)
                return false;
            // A closed arc meets the node twice: its start, then its end.
            const bool fromStart = arc->getStartNode() == node && arc != previous;
            // With a closed arc of 9 points the first visit reads points 1 and 2, the second 7 and
            // 6.
            OutlineTurn& turn = turns[outline - 1];
            turn.b0 = fromStart ? arc->getPoint(1) : arc->getPoint(n - 2);
            turn.b1 = fromStart ? arc->getPoint(2) : arc->getPoint(n - 3);
            previous = arc;
        }
    }
    return roads > 0 && outline == 2;
}

bool BuildingSplitRefRoad::cornerTest(const Point& node, const OutlineTurn turns[2], const Point& next,
                                      double width) const
{
    // Half the width squared, compared with squared distances: for a width of 6 the limit is 9, so
    // one of the two next outline points must lie within 3 of the node.
    const double reach = width * width * 0.25;
    if (Point::Distance(node, turns[0].b0, false) > reach && Point::Distance(node, turns[1].b0, false) > reach)
        return false;
    for (int side = 0; side < 2; ++side) {
        const OutlineTurn& turn = turns[side];
        const double square = GeometryAlgorithm::cacAngle(node, turn.b0, next, GeometryAlgorithm::GeoALG_ZERO);
        // The outline's next edge runs back along the road: b1 -> b0 against
        // node -> next.
        const double along =
            GeometryAlgorithm::cacAngle(turn.b0, turn.b1, next, node, GeometryAlgorithm::GeoALG_ZERO);
        // With node (0,0), next (10,0), b0 (0,2) and b1 (-8,2) the first angle is 90 degrees and
        // the second 0, so the corner fits. With b1 at (8,2) the second would be 180 and this side
        // fails.
        if (std::fabs(M_PI * 0.5 - square) < kCornerAngleLimit && along < kCornerAngleLimit)
            return true;
    }
    return false;
}

// Widens each piece to a strip, merges the strips and takes them out of the building in one
// difference. Results are added only when something is left; on false the caller keeps the whole
// building.
bool BuildingSplitRefRoad::cutBuilding(const Geometries::GeoVectorT<const TopoArc*>& pieces)
{
    GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(m_topology->getFuzzyTolerance());
    buffer.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    buffer.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());

    // Owns the strips, while areas only points into them, so it has to live until the merge is
    // done.
    std::vector<std::unique_ptr<Geometry, Geometries::GeometryDestroyer> > buffers;
    Geometries::GeoVectorT<Geometry*> areas;
    for (const TopoArc* piece : pieces) {
        const double width = widthOf(piece->getID());
        if (width > 0.0) {
            buffers.emplace_back(buffer.getBuffer(piece->getLineString(), width * 0.5));
            buildingSplitPolygonsOf(buffers.back().get(), areas);
        }
        // Without a width the piece's line is the cut; a line has no area.
    }
    if (areas.empty())
        return false;
    const std::unique_ptr<Geometry, Geometries::GeometryDestroyer> united(PolygonMerge::mergePolygons(areas));
    const std::unique_ptr<Geometry, Geometries::GeometryDestroyer> rest(
        united ? GeosBridge::GeometryAlgo::difference(m_polygon, united.get()) : nullptr);
    Geometries::GeoVectorT<Geometry*> parts;
    buildingSplitPolygonsOf(rest.get(), parts);
    // Also reached when the merge gave nothing or the strips cover the whole building.
    if (parts.empty())
        return false;
    // The parts belong to rest, which is freed on return, so the results need copies of their own.
    for (Geometry* part : parts)
        m_resPolygons.push_back(static_cast<Polygon*>(part)->clone());
    return true;
}

} // namespace RefineKernel
} // namespace Vel
