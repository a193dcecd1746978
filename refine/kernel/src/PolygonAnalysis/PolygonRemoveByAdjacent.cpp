// The stretches of a polygon's boundary that its adjacent geometries face.

#include <RefineKernel/PolygonAnalysis/PolygonRemoveByAdjacent.h>

#include "RemoveByAdjacentSteps.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace Vel {
namespace RefineKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using RemoveByAdjacentSteps::FacingRun;

namespace {

// Stores the point as a rectangle whose two corners coincide. The id has to be the point's
// position in the caller's list, since search hits are used directly as indices into it.
void removeByAdjacentIndexPoint(const Point& point, unsigned long long id, PolygonRemoveByAdjacent::PointIdTree& tree)
{
    tree.insertRect(point.getArray(), point.getArray(), id);
}

void removeByAdjacentAddLine(const LineString* line, PolygonRemoveByAdjacent::PointIdTree& tree,
                             Geometries::GeoVectorT<Point>& points)
{
    if (line == nullptr)
        return;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
        const Point& point = line->getPoint(i);
        // The size before the push is the index the point is about to get, so indexing must come
        // before push_back.
        removeByAdjacentIndexPoint(point, points.size(), tree);
        points.push_back(Point(point.getX(), point.getY()));
    }
}

void removeByAdjacentAddPolygon(const Polygon* polygon, PolygonRemoveByAdjacent::PointIdTree& tree,
                                Geometries::GeoVectorT<Point>& points)
{
    if (polygon == nullptr)
        return;
    removeByAdjacentAddLine(polygon->getExteriorRing(), tree, points);
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        removeByAdjacentAddLine(polygon->getInteriorRing(h), tree, points);
}

// The line through the ring vertices, in the order given.
LineString* removeByAdjacentRingLine(const PolygonRemoveByAdjacent::RingPointTable& table, std::size_t ringBase,
                                     const std::vector<std::size_t>& vertices)
{
    // The vertices are indices within one ring, and ringBase shifts them to that ring's block in
    // the table. For a ring whose block starts at 5, vertex 2 is table entry 7.
    Geometries::GeoVectorT<Point> points;
    for (std::size_t v : vertices)
        points.push_back(table[ringBase + v].point);
    return GeometryFactory::createLineString(points);
}

} // namespace

PolygonRemoveByAdjacent::PolygonRemoveByAdjacent()
    : m_polygon(nullptr),
      m_triangulation(DelaunayTopology::create()),
      m_bufferDistance(0.0),
      m_isExportRemainLine(true)
{
}

PolygonRemoveByAdjacent::~PolygonRemoveByAdjacent()
{
    // reset() still calls clear() on the triangulation, so it has to run before the triangulation
    // is destroyed.
    reset();
    DelaunayTopology::destroy(m_triangulation);
}

PolygonRemoveByAdjacent* PolygonRemoveByAdjacent::create() { return new PolygonRemoveByAdjacent(); }

void PolygonRemoveByAdjacent::destroy(PolygonRemoveByAdjacent*& remover)
{
    delete remover;
    remover = nullptr;
}

void PolygonRemoveByAdjacent::reset()
{
    // All three lists own their geometries, so pointers obtained earlier from the result getters
    // dangle after this. The adjacent geometries go too and must be added again before another
    // process(), while m_polygon is neither destroyed nor cleared.
    for (GeometryList* list : {&m_removeLines, &m_remainLines, &m_adjGeometries}) {
        for (std::size_t i = 0; i < list->size(); ++i)
            GeometryFactory::destoryGeometry((*list)[i]);
        list->clear();
    }
    m_triangulation->clear(true);
}

// With takeOver the list adopts the pointer itself and reset() destroys it later, so the caller
// must not free it. Without it a clone is stored and the caller keeps its own geometry.
void PolygonRemoveByAdjacent::addAdjGeometry(Geometry* geometry, bool takeOver)
{
    if (geometry == nullptr)
        return;
    m_adjGeometries.push_back(takeOver ? geometry : geometry->clone());
}

// Appends to out without clearing it. The pointers are lent: this object still owns them and
// destroys them in reset(), so a caller that needs them longer has to clone them.
void PolygonRemoveByAdjacent::getResultRemoveline(GeometryList& out) const
{
    for (std::size_t i = 0; i < m_removeLines.size(); ++i)
        out.push_back(m_removeLines[i]);
}

void PolygonRemoveByAdjacent::getResultRemainline(GeometryList& out) const
{
    for (std::size_t i = 0; i < m_remainLines.size(); ++i)
        out.push_back(m_remainLines[i]);
}

// Adds the vertices of one geometry to tree and points in step, so that an id found in the tree is
// an index into points. Both must therefore start empty together or already match. Null and types
// without a case add nothing.
void PolygonRemoveByAdjacent::buildAdjGeometryTree(const Geometry* geometry, PointIdTree& tree,
                                                   Geometries::GeoVectorT<Point>& points)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point: {
        const Point* point = static_cast<const Point*>(geometry);
        removeByAdjacentIndexPoint(*point, points.size(), tree);
        points.push_back(Point(point->getX(), point->getY()));
        break;
    }
    case Geometries::GeometryType_LineString:
        removeByAdjacentAddLine(static_cast<const LineString*>(geometry), tree, points);
        break;
    case Geometries::GeometryType_Polygon:
        removeByAdjacentAddPolygon(static_cast<const Polygon*>(geometry), tree, points);
        break;
    case Geometries::GeometryType_MultiPoint: {
        const auto* multi = static_cast<const Geometries::MultiPoint*>(geometry);
        // Each member point goes back through this method and lands in its point case, continuing
        // the same id sequence.
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            buildAdjGeometryTree(&multi->getPoint(i), tree, points);
        break;
    }
    case Geometries::GeometryType_MultiLineString: {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            removeByAdjacentAddLine(multi->getLineString(i), tree, points);
        break;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            removeByAdjacentAddPolygon(multi->getPolygon(i), tree, points);
        break;
    }
    default:
        break;
    }
}

// Fills the table so that an entry's index is its id in the tree. Ring 0 is the exterior and hole
// h is ring h + 1. The points of one ring form an unbroken block, which buildRingGroups() relies
// on: with an exterior of 5 points and a hole of 4, ids 0 to 4 are ring 0 and ids 5 to 8 are ring
// 1.
void PolygonRemoveByAdjacent::buildRingPointTree(const Polygon* polygon, PointIdTree& tree, RingPointTable& table)
{
    if (polygon == nullptr)
        return;
    const std::uint64_t holes = polygon->getInteriorRingsCount();
    for (std::uint64_t ring = 0; ring <= holes; ++ring) {
        const LineString* line = ring == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(ring - 1);
        if (line == nullptr)
            continue;
        for (std::uint64_t v = 0; v < line->getPointsCount(); ++v) {
            const Point& point = line->getPoint(v);
            removeByAdjacentIndexPoint(point, table.size(), tree);
            table.push_back(RingPoint{static_cast<std::size_t>(ring), static_cast<std::size_t>(v),
                                      Point(point.getX(), point.getY())});
        }
    }
}

// Maps triangle nodes back to ring vertices by coordinates, because a node carries only the
// attribute of its source and no vertex index. One node can give several ids: the start of a
// closed ring yields both vertex 0 and the closing point, a pair that facingRuns() later joins.
void PolygonRemoveByAdjacent::findTriNodeInSrsPolygon(const TriTopoPolygon* triangle, int value, PointIdTree& tree,
                                                      const RingPointTable& table, IdSet& ids)
{
    if (triangle == nullptr)
        return;
    std::vector<unsigned long long> hits;
    for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k) {
        const Algorithm::TriTopoNode* node = triangle->getNode(k);
        if (node == nullptr || static_cast<int>(node->getAttribute()) != value)
            continue;
        const Point& point = node->getPoint();
        hits.clear();
        tree.searchRect(point.getArray(), point.getArray(), hits);
        for (unsigned long long id : hits) {
            // Exact point equality decides, so whatever else the search returns is dropped.
            if (id < table.size() && table[static_cast<std::size_t>(id)].point == point)
                ids.insert(id);
        }
    }
}

bool PolygonRemoveByAdjacent::process()
{
    // At least two adjacent geometries are required. Results are appended and the triangulation is
    // not emptied here, so a second run needs reset() first, then the adjacent geometries again.
    if (m_polygon == nullptr || m_adjGeometries.size() < 2)
        return false;
    Geometries::GeoVectorT<Point> points;
    if (!RemoveByAdjacentSteps::representativePoints(m_polygon, m_adjGeometries, m_bufferDistance, points))
        return false;
    // Checked again because an adjacent geometry with no vertex in the reference shape yields no
    // point, so two geometries may leave fewer than two points.
    if (points.size() < 2)
        return false;

    PointIdTree ringTree;
    RingPointTable table;
    buildRingPointTree(m_polygon, ringTree, table);
    if (table.empty())
        return false;

    // The attribute tells the sources apart in the triangulation: the points take 0 to size - 1
    // and the polygon takes the next value. With three points they are 0, 1 and 2, and the polygon
    // is 3.
    const int polygonValue = static_cast<int>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        m_triangulation->addGeometry(&points[i], static_cast<double>(i), true, false);
    m_triangulation->addGeometry(m_polygon, static_cast<double>(polygonValue), true, false);
    m_triangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);

    FacingSets sets;
    collectFacingSets(table, ringTree, polygonValue, sets);
    // Sets are merged before they are split by ring, so two points that face a common vertex give
    // one combined stretch instead of overlapping remove lines.
    RemoveByAdjacentSteps::mergeFacingSets(sets);
    buildRingGroups(table, sets);
    return true;
}

void PolygonRemoveByAdjacent::collectFacingSets(const RingPointTable& table, PointIdTree& tree, int polygonValue,
                                                FacingSets& sets) const
{
    // Keyed by the representative point, so that the sets stand in the
    // order of their points.
    std::map<int, IdSet> byPoint;
    for (TriTopoPolygon* triangle : m_triangulation->getTriTopoPolygons()) {
        triangle->cacNodeAttributeSize();
        if (triangle->getNodeAttributeSize() < 2)
            continue;
        // Only triangles between the polygon and exactly one point count. With three points and
        // polygon value 3, a triangle with values {0, 3} belongs to point 0, while {0, 1, 3}
        // touches two points and {0, 1} does not touch the polygon, so both are passed over.
        std::set<int> values;
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
            values.insert(static_cast<int>(triangle->getNode(k)->getAttribute()));
        if (values.size() != 2 || values.count(polygonValue) == 0)
            continue;
        // The set is ascending and holds two values, so whichever end is not the polygon's value
        // is the point's.
        const int point = *values.begin() == polygonValue ? *values.rbegin() : *values.begin();
        if (point < 0 || point >= polygonValue)
            continue;
        // Every triangle of the same point adds to one set, so a ring vertex shared by
        // neighbouring triangles is kept once. The entry exists even if no vertex is found; an
        // empty set simply contributes nothing later.
        findTriNodeInSrsPolygon(triangle, polygonValue, tree, table, byPoint[point]);
    }
    for (auto& entry : byPoint)
        sets.push_back(std::move(entry.second));
}

void PolygonRemoveByAdjacent::buildRingGroups(const RingPointTable& table, const FacingSets& sets)
{
    // Where each ring starts in the table, and its point count.
    std::map<std::size_t, std::size_t> ringBase;
    std::map<std::size_t, std::size_t> ringCount;
    for (std::size_t id = 0; id < table.size(); ++id) {
        // Ids of one ring are contiguous, so the first id met is the offset of its vertex 0. The
        // count kept beside it includes the closing point.
        if (ringBase.count(table[id].ring) == 0)
            ringBase[table[id].ring] = id;
        ++ringCount[table[id].ring];
    }
    // A set that reaches two rings (a point left inside the polygon sees
    // the exterior and a hole) gives each ring the vertices it has there:
    // indices of one ring taken as vertices of another would cut across.
    std::map<std::size_t, std::vector<std::vector<std::size_t> > > groups;
    for (const IdSet& set : sets) {
        std::map<std::size_t, std::vector<std::size_t> > parts;
        for (unsigned long long id : set)
            parts[table[static_cast<std::size_t>(id)].ring].push_back(table[static_cast<std::size_t>(id)].vertex);
        for (auto& part : parts)
            groups[part.first].push_back(part.second);
    }
    for (const auto& group : groups) {
        const std::size_t ring = group.first;
        const std::size_t count = ringCount[ring];
        std::vector<FacingRun> runs;
        for (const std::vector<std::size_t>& indices : group.second) {
            if (indices.size() < 2)
                continue;
            std::vector<std::size_t> sorted(indices);
            std::sort(sorted.begin(), sorted.end());
            RemoveByAdjacentSteps::facingRuns(sorted, count, runs);
        }
        // Along the ring, by the index each run starts at: the remain lines
        // then join neighbouring runs and never run over a remove line.
        std::stable_sort(runs.begin(), runs.end(),
                         [](const FacingRun& a, const FacingRun& b) { return a.first < b.first; });
        // Created even when no run was found, so each ring with a group adds exactly one entry, in
        // ascending ring order. With remain lines exported, the remove and remain entries of one
        // call therefore pair up by position.
        Geometries::MultiLineString* remove = GeometryFactory::createMultiLineString();
        std::vector<std::size_t> boundaries;
        for (const FacingRun& run : runs) {
            remove->addLineString(removeByAdjacentRingLine(table, ringBase[ring], run.vertices), true);
            // A whole ring standing alone records nothing, so remainStretches() gets an empty list
            // and produces no remain line.
            if (!run.wholeRing || boundaries.size() >= 2) {
                boundaries.push_back(run.first);
                boundaries.push_back(run.last);
            }
        }
        m_removeLines.push_back(remove);
        if (!m_isExportRemainLine)
            continue;
        Geometries::MultiLineString* remain = GeometryFactory::createMultiLineString();
        std::vector<std::vector<std::size_t> > stretches;
        // The boundaries must be in ring order here. On a ring of 9 points, runs 2 to 4 and 7
        // through the start to 1 record 2, 4, 7, 1, which gives the remain stretches 4 to 7 and 1
        // to 2.
        RemoveByAdjacentSteps::remainStretches(boundaries, count, stretches);
        for (const std::vector<std::size_t>& stretch : stretches)
            remain->addLineString(removeByAdjacentRingLine(table, ringBase[ring], stretch), true);
        m_remainLines.push_back(remain);
    }
}

} // namespace RefineKernel
} // namespace Vel
