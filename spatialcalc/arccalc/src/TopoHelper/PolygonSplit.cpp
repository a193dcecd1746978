// Polygon split along lines through a private topology, and the road face at
// a four-way crossing.

#include <ArcCalc/TopoHelper.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace ArcCalc {

namespace {

typedef SpatialCalc::GeoSpatialCaculation G;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

template <class T>
using Owned = Algorithm::OwnedGeometry<T>;

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};

// Adds a copy of the line as an arc of the given id and layer; a line of
// fewer than two points adds nothing.
// Adds the line as an arc with the id as its id and layer id; with owned the
// arc takes the line over, otherwise it refers to the caller's line.
bool addArc(Topology& topology, LineString* line, bool owned, int id)
{
    TopoArc* arc = TopoArc::createArc(line, owned);
    if (arc == nullptr) {
        if (owned)
            GeometryFactory::destoryGeometry(line);
        return false;
    }
    arc->setID(id);
    arc->setLayerID(id);
    topology.addTopoArc(arc, true, -1, -1);
    return true;
}

bool addLine(Topology& topology, const LineString* line, int id)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    return addArc(topology, const_cast<LineString*>(line), false, id);
}

bool isLine(const Geometry* g)
{
    return g->getGeometryType() == Geometries::GeometryType_LineString ||
           g->getGeometryType() == Geometries::GeometryType_LinearRing;
}

// Lines of a splitter, in their order: line strings, multi-line members and
// collection members taken recursively.
void collectLines(const Geometry* splitter, std::vector<const LineString*>& lines)
{
    if (splitter == nullptr)
        return;
    if (isLine(splitter)) {
        lines.push_back(static_cast<const LineString*>(splitter));
        return;
    }
    const Geometries::GeometryType type = splitter->getGeometryType();
    if (type != Geometries::GeometryType_MultiLineString && type != Geometries::GeometryType_GeometryCollection)
        return;
    for (const Geometry* member : *static_cast<const Geometries::GeometryCollection*>(splitter)) {
        if (member == nullptr)
            continue;
        if (type == Geometries::GeometryType_MultiLineString) {
            if (isLine(member))
                lines.push_back(static_cast<const LineString*>(member));
        } else {
            collectLines(member, lines);
        }
    }
}

double pointSegmentDistance2(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    const double ex = ax + t * dx - px;
    const double ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

double cross(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether segments ab and cd come within sqrt(reach2) of each other.
bool segmentsNear(const Point& a, const Point& b, const Point& c, const Point& d, double reach2)
{
    const double d1 = cross(c.getX(), c.getY(), d.getX(), d.getY(), a.getX(), a.getY());
    const double d2 = cross(c.getX(), c.getY(), d.getX(), d.getY(), b.getX(), b.getY());
    const double d3 = cross(a.getX(), a.getY(), b.getX(), b.getY(), c.getX(), c.getY());
    const double d4 = cross(a.getX(), a.getY(), b.getX(), b.getY(), d.getX(), d.getY());
    if (((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0)))
        return true;
    return pointSegmentDistance2(a.getX(), a.getY(), c.getX(), c.getY(), d.getX(), d.getY()) <= reach2 ||
           pointSegmentDistance2(b.getX(), b.getY(), c.getX(), c.getY(), d.getX(), d.getY()) <= reach2 ||
           pointSegmentDistance2(c.getX(), c.getY(), a.getX(), a.getY(), b.getX(), b.getY()) <= reach2 ||
           pointSegmentDistance2(d.getX(), d.getY(), a.getX(), a.getY(), b.getX(), b.getY()) <= reach2;
}

// The segments of a polygon's rings in a uniform grid over the polygon's
// box, to tell the splitting lines that come near the rings from those that
// stay clear of them.
class RingGrid {
public:
    RingGrid(const Polygon* polygon, double reach) : m_reach2(reach * reach)
    {
        addRing(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            addRing(polygon->getInteriorRing(i));
        if (m_segments.empty())
            return;
        m_minX = m_maxX = m_segments[0].first->getX();
        m_minY = m_maxY = m_segments[0].first->getY();
        for (const Segment& s : m_segments)
            for (const Point* p : {s.first, s.second}) {
                m_minX = std::min(m_minX, p->getX());
                m_maxX = std::max(m_maxX, p->getX());
                m_minY = std::min(m_minY, p->getY());
                m_maxY = std::max(m_maxY, p->getY());
            }
        m_minX -= reach;
        m_minY -= reach;
        m_maxX += reach;
        m_maxY += reach;
        // About one segment a cell, at most 256 cells a side, and cells no
        // narrower than the reach, so that a segment's widened box covers
        // few of them.
        const double side = std::min(256.0, std::ceil(std::sqrt(static_cast<double>(m_segments.size()))));
        auto cellsAcross = [&](double extent) {
            const double fit = reach > 0 ? std::floor(extent / reach) : side;
            return static_cast<int>(std::max(1.0, std::min(side, fit >= 1 ? fit : 1.0)));
        };
        m_columns = cellsAcross(m_maxX - m_minX);
        m_rows = cellsAcross(m_maxY - m_minY);
        m_cellW = (m_maxX - m_minX) / m_columns;
        m_cellH = (m_maxY - m_minY) / m_rows;
        // Two passes: count per cell, then fill one flat array.
        m_start.assign(static_cast<std::size_t>(m_columns) * m_rows + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::uint32_t> fill;
            if (pass == 1) {
                for (std::size_t c = 1; c < m_start.size(); ++c)
                    m_start[c] += m_start[c - 1];
                m_cells.resize(m_start.back());
                fill.assign(m_start.begin(), m_start.end() - 1);
            }
            for (std::uint32_t k = 0; k < m_segments.size(); ++k) {
                const Segment& s = m_segments[k];
                int c0, c1, r0, r1;
                cellRange(std::min(s.first->getX(), s.second->getX()) - reach,
                          std::min(s.first->getY(), s.second->getY()) - reach,
                          std::max(s.first->getX(), s.second->getX()) + reach,
                          std::max(s.first->getY(), s.second->getY()) + reach, c0, r0, c1, r1);
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        const std::size_t cell = static_cast<std::size_t>(r) * m_columns + c;
                        if (pass == 0)
                            ++m_start[cell + 1];
                        else
                            m_cells[fill[cell]++] = k;
                    }
            }
        }
    }

    // Whether the segment ab comes within the reach of a ring.
    bool near(const Point& a, const Point& b) const
    {
        if (m_segments.empty())
            return false;
        const double x0 = std::min(a.getX(), b.getX());
        const double y0 = std::min(a.getY(), b.getY());
        const double x1 = std::max(a.getX(), b.getX());
        const double y1 = std::max(a.getY(), b.getY());
        if (x1 < m_minX || y1 < m_minY || x0 > m_maxX || y0 > m_maxY)
            return false;
        int c0, c1, r0, r1;
        cellRange(x0, y0, x1, y1, c0, r0, c1, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const std::size_t cell = static_cast<std::size_t>(r) * m_columns + c;
                for (std::uint32_t k = m_start[cell]; k < m_start[cell + 1]; ++k) {
                    const Segment& s = m_segments[m_cells[k]];
                    if (segmentsNear(a, b, *s.first, *s.second, m_reach2))
                        return true;
                }
            }
        return false;
    }

private:
    typedef std::pair<const Point*, const Point*> Segment;

    void addRing(const LineString* ring)
    {
        if (ring == nullptr)
            return;
        for (std::uint64_t i = 1; i < ring->getPointsCount(); ++i)
            m_segments.emplace_back(&ring->getPoint(i - 1), &ring->getPoint(i));
        if (ring->getPointsCount() == 1)
            m_segments.emplace_back(&ring->getPoint(0), &ring->getPoint(0));
    }

    static int clampCell(double offset, double size, int count)
    {
        if (!(size > 0))
            return 0;
        const double c = std::floor(offset / size);
        if (!(c > 0))
            return 0;
        return c >= count - 1 ? count - 1 : static_cast<int>(c);
    }
    int clampColumn(double x) const { return clampCell(x - m_minX, m_cellW, m_columns); }
    int clampRow(double y) const { return clampCell(y - m_minY, m_cellH, m_rows); }
    void cellRange(double x0, double y0, double x1, double y1, int& c0, int& r0, int& c1, int& r1) const
    {
        c0 = clampColumn(x0);
        c1 = clampColumn(x1);
        r0 = clampRow(y0);
        r1 = clampRow(y1);
    }

    double m_reach2;
    std::vector<Segment> m_segments;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    int m_columns = 1, m_rows = 1;
    double m_cellW = 0, m_cellH = 0;
    std::vector<std::uint32_t> m_start;
    std::vector<std::uint32_t> m_cells;
};

void addRings(Topology& topology, const Polygon* polygon)
{
    addLine(topology, polygon->getExteriorRing(), 1);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        addLine(topology, polygon->getInteriorRing(i), 1);
}

// The faces of a built splitting topology that lie inside the polygon.
std::vector<Polygon*> partsInside(Topology& topology, const Polygon* polygon)
{
    std::vector<Polygon*> parts;
    for (NetPolygon* face : topology.getNetPolygons()) {
        const Polygon* shape = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (shape == nullptr || shape->getAera() == 0)
            continue;
        Owned<Geometry> inner(GeosBridge::GeometryAlgo::getInteriorPoint(shape));
        if (inner && inner->getGeometryType() == Geometries::GeometryType_Point &&
            polygon->containPoint(*static_cast<const Point*>(inner.get())))
            parts.push_back(shape->clone());
    }
    return parts;
}

Geometry* gather(std::vector<Polygon*>& parts)
{
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return parts[0];
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (Polygon* part : parts)
        multi->addPolygon(part, true);
    return multi;
}

// Every cleaning step and the faces, without simple nodes.
const std::uint16_t kSplitSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

// The parts of the polygon cut by the lines of all splitters, gathered; null
// when no splitter gave a line or nothing lies inside.
template <class Splitters>
Geometry* splitAlong(const Polygon* polygon, const Splitters& splitters, double fuzzyTolerance,
                     double intersectionEpsilon)
{
    std::unique_ptr<Topology, TopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(fuzzyTolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);
    std::vector<const LineString*> lines;
    for (const Geometry* splitter : splitters)
        collectLines(splitter, lines);
    bool added = false;
    for (const LineString* line : lines)
        added = added || (line != nullptr && line->getPointsCount() >= 2);
    if (!added)
        return nullptr;
    // A stretch of line that stays farther than a wide margin from every ring
    // lies wholly inside or wholly outside the polygon. Outside, it only
    // bounds faces that are thrown away, so the topology gets only what can
    // shape the parts: a line clear of the rings and outside is left out,
    // and an open line loses the segments before the first and after the
    // last one that comes near a ring while they lie outside. The margin is
    // many times the distances within which the build snaps or joins
    // vertices.
    const RingGrid rings(polygon, 1000.0 * (fuzzyTolerance + intersectionEpsilon));
    for (const LineString* line : lines) {
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        const std::uint64_t n = line->getPointsCount();
        // Segment i runs from vertex i - 1 to vertex i; [first, last] are
        // the segments kept.
        std::uint64_t first = 1;
        while (first < n && !rings.near(line->getPoint(first - 1), line->getPoint(first)))
            ++first;
        if (first == n) {
            if (polygon->containPoint(line->getPoint(0)))
                addLine(*topology, line, 0);
            continue;
        }
        std::uint64_t last = n - 1;
        while (last > first && !rings.near(line->getPoint(last - 1), line->getPoint(last)))
            --last;
        // The vertices before a segment near a ring are as far from the
        // rings as the segments between them: inside or outside as a whole.
        if (first > 1 && polygon->containPoint(line->getPoint(0)))
            first = 1;
        if (last < n - 1 && polygon->containPoint(line->getPoint(n - 1)))
            last = n - 1;
        const bool whole = first == 1 && last == n - 1;
        if (whole || line->getGeometryType() != Geometries::GeometryType_LineString ||
            line->getPoint(0) == line->getPoint(n - 1)) {
            addLine(*topology, line, 0);
            continue;
        }
        Geometries::GeoVectorT<Point> kept;
        kept.reserve(last - first + 2);
        for (std::uint64_t i = first - 1; i <= last; ++i)
            kept.push_back(line->getPoint(i));
        addArc(*topology, GeometryFactory::createLineString(std::move(kept)), true, 0);
    }
    addRings(*topology, polygon);
    topology->dealNodeArcTopology(kSplitSteps);
    std::vector<Polygon*> parts = partsInside(*topology, polygon);
    return gather(parts);
}

} // namespace

Geometry* TopoHelper::SplitPolygonByTopo(const Polygon* polygon, const Geometry* splitter, double fuzzyTolerance,
                                         double intersectionEpsilon)
{
    if (polygon == nullptr || splitter == nullptr)
        return nullptr;
    const Geometry* const splitters[] = {splitter};
    return splitAlong(polygon, splitters, fuzzyTolerance, intersectionEpsilon);
}

Geometry* TopoHelper::SplitPolygonByTopo(const Polygon* polygon, const Geometries::GeoVectorT<Geometry*>& splitters,
                                         double fuzzyTolerance, double intersectionEpsilon)
{
    if (polygon == nullptr || splitters.empty())
        return nullptr;
    return splitAlong(polygon, splitters, fuzzyTolerance, intersectionEpsilon);
}

Geometries::MultiPolygon* TopoHelper::SplitPolygonByTopoTest(const Polygon* polygon, const Geometry* splitter,
                                                             Topology*& topology)
{
    if (polygon == nullptr || splitter == nullptr || topology == nullptr)
        return nullptr;
    if (!isLine(splitter) && splitter->getGeometryType() != Geometries::GeometryType_MultiLineString)
        return nullptr;
    // A line or a multi-line: its lines, no collection members.
    std::vector<const LineString*> lines;
    collectLines(splitter, lines);
    for (const LineString* line : lines)
        addLine(*topology, line, 0);
    addRings(*topology, polygon);
    topology->dealNodeArcTopology(kSplitSteps);
    Geometries::MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (NetPolygon* face : topology->getNetPolygons()) {
        const Polygon* shape = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (shape == nullptr)
            continue;
        Owned<Point> inner(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPointQuickly(shape));
        if (inner && polygon->containPoint(*inner))
            result->addPolygon(shape->clone(), true);
    }
    return result;
}

Polygon* TopoHelper::GenerHindRoadFace(Topology* topology, TopoNode* node, double maxCross, double maxRatio,
                                       int sideLayer)
{
    if (topology == nullptr || node == nullptr || node->getArcSpokeSize() != 4)
        return nullptr;
    const Point& centre = node->getPoint();
    // Each spoke's line as it leaves the node, on a copy: the topology's
    // arcs keep their direction.
    TopoArc* spokes[4];
    Point direction[4];
    double length[4];
    for (std::size_t i = 0; i < 4; ++i) {
        spokes[i] = node->getSpoke(i);
        const LineString* line = spokes[i]->getLineString();
        if (line == nullptr || line->getPointsCount() < 2)
            return nullptr;
        Geometries::GeoVectorT<Point> points = line->getPoints();
        if (!G::IsPointsEqual(points[0], centre)) {
            Geometries::GeoVectorT<Point> turned;
            for (std::size_t k = points.size(); k-- > 0;)
                turned.push_back(points[k]);
            points = turned;
        }
        direction[i] = G::PointOnLine(points, 0.1);
        length[i] = line->getLength();
    }
    std::size_t opposite = 0;
    double widest = -1;
    for (std::size_t i = 1; i < 4; ++i) {
        const double angle = G::LinesAngle(centre, direction[0], direction[i]);
        if (angle > widest) {
            widest = angle;
            opposite = i;
        }
    }
    std::size_t cross[2];
    std::size_t c = 0;
    for (std::size_t i = 1; i < 4; ++i)
        if (i != opposite)
            cross[c++] = i;
    const double throughLength = length[0] + length[opposite];
    const double crossLength = length[cross[0]] + length[cross[1]];
    std::size_t shortPair[2] = {cross[0], cross[1]};
    double total = crossLength;
    if (crossLength > throughLength) {
        shortPair[0] = 0;
        shortPair[1] = opposite;
        total = throughLength;
    }
    const double l1 = length[shortPair[0]];
    const double l2 = length[shortPair[1]];
    if (l1 / l2 > 3.0 || l2 / l1 > 3.0)
        return nullptr;
    if (total > maxCross)
        return nullptr;

    Owned<LineString> sides[2];
    for (std::size_t s = 0; s < 2; ++s) {
        TopoArc* arm = spokes[shortPair[s]];
        const TopoNode* far = arm->getStartNode() == node ? arm->getEndNode() : arm->getStartNode();
        if (far == nullptr)
            return nullptr;
        std::vector<const TopoArc*> side;
        for (const TopoArc* spoke : far->getArcSpokes())
            if (spoke->getLayerID() == sideLayer)
                side.push_back(spoke);
        if (side.size() != 2)
            return nullptr;
        LineString* linked = SpatialCalc::GeoSpatialEdit::LineLink(side[0]->getLineString(), side[1]->getLineString());
        if (linked == nullptr)
            return nullptr;
        SpatialCalc::GeoSpatialEdit::RemoveEqualPoint(linked);
        sides[s].reset(linked);
        if (linked->getPointsCount() < 2 || linked->getLength() / total > maxRatio)
            return nullptr;
    }
    const Geometries::GeoVectorT<Point>& one = sides[0]->getPoints();
    const Geometries::GeoVectorT<Point>& two = sides[1]->getPoints();
    Geometries::GeoVectorT<Point> ring;
    ring.push_back(one.front());
    const bool sameWay = !G::IsLinesIntersect(one.front(), two.front(), one.back(), two.back());
    if (sameWay)
        for (std::size_t i = 0; i < two.size(); ++i)
            ring.push_back(two[i]);
    else
        for (std::size_t i = two.size(); i-- > 0;)
            ring.push_back(two[i]);
    for (std::size_t i = one.size(); i-- > 0;)
        ring.push_back(one[i]);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true);
}

} // namespace ArcCalc
} // namespace Vel
