// The symbol points: interior points of point polygons, points along the
// main skeleton line of line polygons, the lattice of face polygons pushed
// off the boundaries through offset bands, and the final thinning.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/locate/CGAlgorithms.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::CGAlgorithms;
using Algorithm::GeometryAlgorithm;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace PolygonSymbolPoints {

// A quotient within this of an integer is taken as the integer when the
// lattice range is widened.
constexpr double kLatticeSnap = 0.0001;
// The random layout draws at most this many candidates along each axis, and
// this many positions per candidate along each axis of the envelope.
constexpr std::uint64_t kRandomMaxSide = 25;
constexpr std::uint64_t kRandomStepsPerCandidate = 4;
// Two symbols collide when they lie within this many symbol sizes of each
// other in both x and y.
constexpr double kCollisionSizes = 1.5;
// The buffer engine: closed polygons, round joins, non-zero fill,
// normalised results.
constexpr int kBandEndType = 0;
constexpr int kBandJoinType = 1;
constexpr int kBandFillType = 1;

constexpr double kMiddle = 0.5;
// Relative distance below which a point is taken as on a crossing.
constexpr double kSweepTolerance = 1e-9;

struct PreparedDeleter {
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
typedef std::unique_ptr<PreparedGeometry, PreparedDeleter> PreparedPtr;

struct GeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};

// Whether the geometry's interior holds the point: answered on a plain
// polygon's own vertices when it can be, else by its prepared form, made on
// first need.
bool containsPoint(const Geometries::Geometry* geometry, PreparedPtr& prepared, const Point& point)
{
    const int answer = GeometryPreparedAlgo::polygonContainsPoint(geometry, point);
    if (answer >= 0)
        return answer == 1;
    if (!prepared)
        prepared.reset(GeometryPreparedAlgo::create(geometry));
    return prepared && GeometryPreparedAlgo::preparedcontains(prepared.get(), &point);
}

// Point-in-area answers for many points taken in ascending y: the edges of
// every ring are swept row by row, and a point's answer is the parity of the
// crossings of its row to its right. A point within a rounding distance of
// a crossing, or on a row through a vertex, is left undecided (-1) for the
// exact test, so that every answer equals that of the exact test.
class RowSweep {
public:
    explicit RowSweep(const Geometries::Geometry* area)
    {
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getPureGeometry(area, Geometries::GeometryType_Polygon, parts);
        for (const Geometries::Geometry* part : parts) {
            const Polygon* polygon = static_cast<const Polygon*>(part);
            addRing(polygon->getExteriorRing());
            for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
                addRing(polygon->getInteriorRing(i));
        }
        std::sort(m_edges.begin(), m_edges.end(),
                  [](const Edge& a, const Edge& b) { return a.low != b.low ? a.low < b.low : a.x1 < b.x1; });
    }

    // Rows must come in ascending order.
    void setRow(double y)
    {
        if (m_hasRow && y == m_row)
            return;
        m_hasRow = true;
        m_row = y;
        while (m_next < m_edges.size() && m_edges[m_next].low <= y)
            m_active.push_back(m_next++);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < m_active.size(); ++k)
            if (m_edges[m_active[k]].high >= y)
                m_active[kept++] = m_active[k];
        m_active.resize(kept);
        m_crossings.clear();
        m_onVertex = false;
        for (const std::size_t index : m_active) {
            const Edge& e = m_edges[index];
            if (e.y1 == y || e.y2 == y) {
                m_onVertex = true;
                return;
            }
            m_crossings.push_back(e.x1 + (y - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1));
        }
        std::sort(m_crossings.begin(), m_crossings.end());
    }

    int locate(double x) const
    {
        if (m_onVertex || !std::isfinite(x))
            return -1;
        const auto right = std::upper_bound(m_crossings.begin(), m_crossings.end(), x);
        const double tolerance = kSweepTolerance * std::max(1.0, std::fabs(x));
        if ((right != m_crossings.end() && *right - x <= tolerance) ||
            (right != m_crossings.begin() && x - *(right - 1) <= tolerance))
            return -1;
        return (m_crossings.end() - right) % 2 == 1 ? 1 : 0;
    }

private:
    struct Edge {
        double x1, y1, x2, y2, low, high;
    };
    void addRing(const LinearRing* ring)
    {
        if (ring == nullptr)
            return;
        for (std::uint64_t i = 1; i < ring->getPointsCount(); ++i) {
            const Point& a = ring->getPoint(i - 1);
            const Point& b = ring->getPoint(i);
            m_edges.push_back(Edge{a.getX(), a.getY(), b.getX(), b.getY(), std::min(a.getY(), b.getY()),
                                   std::max(a.getY(), b.getY())});
        }
    }

    std::vector<Edge> m_edges;
    std::vector<std::size_t> m_active;
    std::vector<double> m_crossings;
    std::size_t m_next = 0;
    double m_row = 0;
    bool m_hasRow = false;
    bool m_onVertex = false;
};

// The sweep's answer, or the exact one where it leaves the point open.
bool sweptContains(RowSweep& sweep, const Geometries::Geometry* area, PreparedPtr& prepared, const Point& point)
{
    sweep.setRow(point.getY());
    const int answer = sweep.locate(point.getX());
    return answer >= 0 ? answer == 1 : containsPoint(area, prepared, point);
}

// Integer part truncated toward zero, widened by one step away from the
// range when the quotient is not close to it.
long long lowerIndex(double value, double step)
{
    const double quotient = value / step;
    long long index = static_cast<long long>(quotient);
    if (std::fabs(quotient - static_cast<double>(index)) > kLatticeSnap)
        --index;
    return index;
}

long long upperIndex(double value, double step)
{
    const double quotient = value / step;
    long long index = static_cast<long long>(quotient);
    if (std::fabs(quotient - static_cast<double>(index)) > kLatticeSnap)
        ++index;
    return index;
}

// A uniform integer in [0, bound) from 32 random bits.
std::uint64_t drawBelow(std::mt19937& random, std::uint64_t bound)
{
    return (static_cast<std::uint64_t>(random()) * bound) >> 32;
}

void searchPoint(const Algorithm::RTree<std::uint64_t>& index, const Point& point, double half,
                 std::vector<std::uint64_t>& found)
{
    const double low[2] = {point.getX() - half, point.getY() - half};
    const double high[2] = {point.getX() + half, point.getY() + half};
    found.clear();
    index.searchRect(low, high, found);
}

void insertPoint(Algorithm::RTree<std::uint64_t>& index, const Point& point, std::uint64_t id)
{
    const double at[2] = {point.getX(), point.getY()};
    index.insertRect(at, at, id);
}

// Interior of the band: inside its exterior ring and outside every hole.
bool bandContains(const Geometries::LinearRing* exterior, const Geometries::GeoVectorT<LinearRing*>& holes,
                  const Point& point)
{
    if (CGAlgorithms::locatePointInRing(point, exterior) != CGAlgorithms::LOCATION_INTERIOR)
        return false;
    for (const LinearRing* hole : holes)
        if (CGAlgorithms::locatePointInRing(point, hole) != CGAlgorithms::LOCATION_EXTERIOR)
            return false;
    return true;
}

} // namespace PolygonSymbolPoints


bool PolygonExtractSymbol::generatePoint()
{
    for (const Polygon* polygon : m_pointPolygons) {
        if (Point* point = Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon)) {
            m_noFaceSymbolPoints.push_back(*point);
            GeometryFactory::destoryGeometry(point);
        }
    }
    for (const Polygon* polygon : m_linePolygons)
        generateLinePolygonPoint(polygon, m_noFaceSymbolPoints);
    const std::size_t before = m_faceSymbolPoints.size();
    for (const Polygon* polygon : m_facePolygons)
        generateFacePolygonPoint(polygon, m_faceSymbolPoints);
    // Each point under its position in the list, as inserting them one by
    // one would enter them; packed at once, which is far cheaper for a
    // lattice and gives the index a shape of its own.
    if (m_faceSymbolPoints.size() > before) {
        std::vector<Algorithm::RTreeRect> rects(m_faceSymbolPoints.size());
        std::vector<std::uint64_t> ids(m_faceSymbolPoints.size());
        for (std::size_t i = 0; i < m_faceSymbolPoints.size(); ++i) {
            const Point& point = m_faceSymbolPoints[i];
            rects[i] = Algorithm::RTreeRect{{point.getX(), point.getY()}, {point.getX(), point.getY()}};
            ids[i] = i;
        }
        m_faceSymbolIndex->bulkLoad(rects, ids);
    }
    return !(m_noFaceSymbolPoints.empty() && m_faceSymbolPoints.empty());
}

bool PolygonExtractSymbol::generateLinePolygonPoint(const Polygon* polygon, PointList& points)
{
    if (polygon == nullptr)
        return false;
    std::unique_ptr<LineString, PolygonSymbolPoints::GeometryDeleter> line(
        Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(polygon, true));
    if (!line)
        return false;
    const std::size_t before = points.size();
    const double spacing = m_separationX > m_separationY ? m_separationX : m_separationY;
    const double length = line->getLength();
    const double area = polygon->getAera();
    const auto middle = [&]() {
        points.push_back(GeometryAlgorithm::cacPointOnLineString(line.get(), PolygonSymbolPoints::kMiddle, GeometryAlgorithm::GeoALG_ZERO));
    };
    // Without a positive spacing the steps along the line would never end:
    // such a line carries one symbol.
    if (!(spacing > 0) || (area < 4.0 * spacing * m_symbolSize && length < 2.0 * spacing)) {
        middle();
        return true;
    }
    const double first = (spacing / 2.0) / length;
    if (first > 1.0 - first) {
        middle();
    } else {
        const double step = spacing / length;
        for (std::uint64_t k = 0;; ++k) {
            const double ratio = first + static_cast<double>(k) * step;
            if (ratio > 1.0 - first)
                break;
            points.push_back(GeometryAlgorithm::cacPointOnLineString(line.get(), ratio, GeometryAlgorithm::GeoALG_ZERO));
        }
        if (points.size() == before + 1) {
            points.pop_back();
            middle();
        }
    }
    return points.size() > before;
}

bool PolygonExtractSymbol::generateFacePolygonPoint(const Polygon* polygon, PointList& points)
{
    if (polygon == nullptr)
        return false;
    const double x = m_separationX;
    const double y = m_separationY;
    const double size = m_symbolSize;
    // The lattice has no meaning without positive spacings (it would divide
    // by zero).
    if (!(x > 0) || !(y > 0))
        return false;
    const Envelope envelope = polygon->getEnvelope();
    if (size * size >= envelope.getHeight() * envelope.getWidth())
        return false;
    std::unique_ptr<Geometries::Geometry, PolygonSymbolPoints::GeometryDeleter> buffer(GeosBridge::GeometryAlgo::buffer(polygon, size / 2.0));
    if (!buffer)
        return false;
    PolygonSymbolPoints::PreparedPtr prepared;

    const long long i0 = PolygonSymbolPoints::lowerIndex(envelope.getMinX(), x);
    const long long i1 = PolygonSymbolPoints::upperIndex(envelope.getMaxX(), x);
    const long long columns = i1 - i0 + 2;
    if (columns <= 0)
        return false;
    const long long j0 = PolygonSymbolPoints::lowerIndex(envelope.getMinY(), y) - 1;
    const long long j1 = PolygonSymbolPoints::upperIndex(envelope.getMaxY(), y);
    const long long rows = j1 - j0 + 1;
    if (rows <= 0)
        return false;
    const std::size_t before = points.size();

    if ((m_symbolStyle & kStyleRandom) == 0) {
        const bool staggered = (m_symbolStyle & kStyleStaggered) != 0;
        PolygonSymbolPoints::RowSweep sweep(buffer.get());
        for (long long r = 0; r < rows; ++r) {
            const double rowY = static_cast<double>(j0) * y + static_cast<double>(r) * y;
            const double startX = static_cast<double>(i0 - 1) * x + (staggered && r % 2 == 0 ? x / 2.0 : 0.0);
            for (long long c = 0; c < columns; ++c) {
                const Point point(startX + static_cast<double>(c) * x, rowY);
                if (PolygonSymbolPoints::sweptContains(sweep, buffer.get(), prepared, point))
                    points.push_back(point);
            }
        }
    } else {
        const std::uint64_t cells = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
        const std::uint64_t side =
            std::min(static_cast<std::uint64_t>(std::sqrt(static_cast<double>(cells))) + 1, PolygonSymbolPoints::kRandomMaxSide);
        const std::uint64_t steps = PolygonSymbolPoints::kRandomStepsPerCandidate * side;
        for (std::uint64_t k = 0; k < side * side; ++k) {
            const std::uint64_t r1 = PolygonSymbolPoints::drawBelow(m_random, steps);
            const std::uint64_t r2 = PolygonSymbolPoints::drawBelow(m_random, steps);
            const Point point(envelope.getMinX() + static_cast<double>(r1) * envelope.getWidth() / static_cast<double>(steps),
                              envelope.getMinY() + static_cast<double>(r2) * envelope.getHeight() / static_cast<double>(steps));
            if (envelope.contain(point) && PolygonSymbolPoints::containsPoint(buffer.get(), prepared, point))
                points.push_back(point);
        }
    }
    return points.size() > before;
}

bool PolygonExtractSymbol::polygonContains(const Point& point)
{
    PolygonSymbolPoints::PreparedPtr prepared(m_preparedPolygon.release());
    const bool inside = PolygonSymbolPoints::containsPoint(m_polygon, prepared, point);
    m_preparedPolygon.reset(prepared.release());
    return inside;
}

void PolygonExtractSymbol::movePoint(std::uint64_t id, const Point& to)
{
    Point& point = m_faceSymbolPoints[id];
    const double from[2] = {point.getX(), point.getY()};
    m_faceSymbolIndex->removeRect(from, from, id);
    point = to;
    PolygonSymbolPoints::insertPoint(*m_faceSymbolIndex, point, id);
}

bool PolygonExtractSymbol::processOutInBuffer()
{
    if (m_facePolygons.empty())
        return false;
    if (!m_bufferAggregate)
        m_bufferAggregate.reset(CartoKernel::AggregateGeos::create());
    m_bufferAggregate->setEndType(PolygonSymbolPoints::kBandEndType);
    m_bufferAggregate->setJoinType(PolygonSymbolPoints::kBandJoinType);
    m_bufferAggregate->setPolyFillType(PolygonSymbolPoints::kBandFillType);
    m_bufferAggregate->setNormalize(true);
    const double half = m_symbolSize / 2.0;
    Band band;
    for (Polygon* face : m_facePolygons) {
        LinearRing* exterior = face->getExteriorRing();
        if (exterior == nullptr)
            continue;
        if (cacBufferPolygon(exterior, half, band))
            processOutBuffer(band, false);
        if (cacBufferPolygon(exterior, -half, band))
            processInBuffer(band, false);
        for (std::uint64_t i = 0; i < face->getInteriorRingsCount(); ++i) {
            LinearRing* hole = face->getInteriorRing(i);
            if (cacBufferPolygon(hole, -half, band))
                processOutBuffer(band, true);
            if (cacBufferPolygon(hole, half, band))
                processInBuffer(band, true);
        }
    }
    return true;
}

bool PolygonExtractSymbol::cacBufferPolygon(LinearRing* ring, double distance, Band& band)
{
    if (!m_bufferAggregate || ring == nullptr || distance == 0)
        return false;
    CartoKernel::AggregateGeos& aggregate = *m_bufferAggregate;
    aggregate.setDeltaDistance(std::fabs(distance));
    aggregate.reset();
    // The ring as the area it bounds, handed over to the engine.
    aggregate.addGeometry(GeometryFactory::createPolygon(ring->clone(), true), true);
    if (distance > 0)
        aggregate.expandBuffer();
    else
        aggregate.shrinkBuffer();
    Geometries::GeoVectorT<Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(aggregate.getResult(), Geometries::GeometryType_Polygon, parts);
    std::vector<Polygon*> polygons;
    for (Geometries::Geometry* part : parts) {
        Polygon* polygon = static_cast<Polygon*>(part);
        if (polygon->getExteriorRing() != nullptr)
            polygons.push_back(polygon);
    }
    if (polygons.empty())
        return false;
    band.holes.clear();
    if (polygons.size() == 1) {
        if (distance > 0) {
            band.exterior = polygons.front()->getExteriorRing();
            band.holes.push_back(ring);
        } else {
            band.exterior = ring;
            band.holes.push_back(polygons.front()->getExteriorRing());
        }
        return true;
    }
    if (distance > 0)
        return false;
    band.exterior = ring;
    for (Polygon* polygon : polygons)
        band.holes.push_back(polygon->getExteriorRing());
    return true;
}

bool PolygonExtractSymbol::processOutBuffer(const Band& band, bool ringIsHole)
{
    return moveBandPoints(band, ringIsHole, true);
}

bool PolygonExtractSymbol::processInBuffer(const Band& band, bool ringIsHole)
{
    if (band.holes.empty())
        return false;
    return moveBandPoints(band, ringIsHole, false);
}

bool PolygonExtractSymbol::moveBandPoints(const Band& band, bool ringIsHole, bool mirror)
{
    if (band.exterior == nullptr)
        return false;
    Geometries::GeoVectorT<LineString*> lines;
    if (ringIsHole)
        lines.push_back(band.exterior);
    else
        for (LinearRing* hole : band.holes)
            lines.push_back(hole);
    if (lines.empty())
        return false;
    const Envelope envelope = band.exterior->getEnvelope();
    const double low[2] = {envelope.getMinX(), envelope.getMinY()};
    const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
    std::vector<std::uint64_t> found;
    m_faceSymbolIndex->searchRect(low, high, found);
    if (found.empty())
        return false;
    for (const std::uint64_t id : found) {
        const Point point = m_faceSymbolPoints[id];
        if (!PolygonSymbolPoints::bandContains(band.exterior, band.holes, point))
            continue;
        Point nearest;
        LineString* nearestLine = nullptr;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(point, lines, nearest, nearestLine, false))
            continue;
        const Point target = mirror ? Point(2.0 * nearest.getX() - point.getX(), 2.0 * nearest.getY() - point.getY())
                                    : nearest;
        if (polygonContains(target))
            movePoint(id, target);
    }
    return true;
}

bool PolygonExtractSymbol::adjustSymbolPoints()
{
    struct Record {
        std::size_t face;
        std::size_t count;
        double area;
    };
    std::vector<PointList> lists(m_facePolygons.size());
    std::vector<Record> records;
    std::vector<std::uint64_t> found;
    for (std::size_t i = 0; i < m_facePolygons.size(); ++i) {
        const Polygon* face = m_facePolygons[i];
        const Envelope envelope = face->getEnvelope();
        const double low[2] = {envelope.getMinX(), envelope.getMinY()};
        const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
        found.clear();
        m_faceSymbolIndex->searchRect(low, high, found);
        // Tested in ascending rows, kept in search order.
        PolygonSymbolPoints::PreparedPtr prepared;
        PolygonSymbolPoints::RowSweep sweep(face);
        std::vector<std::size_t> order(found.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const Point& pa = m_faceSymbolPoints[found[a]];
            const Point& pb = m_faceSymbolPoints[found[b]];
            if (pa.getY() != pb.getY())
                return pa.getY() < pb.getY();
            return a < b;
        });
        std::vector<char> inside(found.size(), 0);
        for (const std::size_t k : order)
            inside[k] = PolygonSymbolPoints::sweptContains(sweep, face, prepared, m_faceSymbolPoints[found[k]]) ? 1 : 0;
        for (std::size_t k = 0; k < found.size(); ++k)
            if (inside[k] != 0)
                lists[i].push_back(m_faceSymbolPoints[found[k]]);
        if (lists[i].empty())
            if (Point* point = Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(face)) {
                lists[i].push_back(*point);
                GeometryFactory::destoryGeometry(point);
            }
        records.push_back(Record{i, lists[i].size(), face->getAera()});
    }
    // Most points first; among equals the larger polygon, then list order.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.area != b.area)
            return a.area > b.area;
        return a.face < b.face;
    });

    m_faceSymbolIndex.reset(new PointIndex());
    m_faceSymbolPoints.clear();
    const double half = PolygonSymbolPoints::kCollisionSizes * m_symbolSize;
    for (const Record& record : records)
        for (const Point& point : lists[record.face]) {
            PolygonSymbolPoints::searchPoint(*m_faceSymbolIndex, point, half, found);
            if (!found.empty())
                continue;
            PolygonSymbolPoints::insertPoint(*m_faceSymbolIndex, point, m_faceSymbolPoints.size());
            m_faceSymbolPoints.push_back(point);
        }
    if (!m_noFaceSymbolPoints.empty()) {
        PointList kept;
        for (const Point& point : m_noFaceSymbolPoints) {
            PolygonSymbolPoints::searchPoint(*m_faceSymbolIndex, point, half, found);
            if (!found.empty())
                continue;
            PolygonSymbolPoints::insertPoint(*m_faceSymbolIndex, point, m_faceSymbolPoints.size() + kept.size());
            kept.push_back(point);
        }
        m_noFaceSymbolPoints = kept;
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
