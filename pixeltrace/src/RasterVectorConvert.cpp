// Burning into cell chains and tracing them back through the cell centres.

#include <PixelTrace/RasterVectorConvert.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryCompressor.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace Vel {
namespace PixelTrace {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Indices beyond this many cells are refused: their conversion to an
// integer would overflow, and no chain that long fits in memory anyway.
constexpr double kPixelTraceIndexLimit = 4611686018427387904.0; // 2^62

// Converts a cell count that the caller has already floored or ceiled into an integer index. On
// refusal it returns false and leaves index untouched, so a caller must check the result before it
// uses the value.
bool pixelTraceIndex(double cells, std::int64_t& index)
{
    // The comparison is written negated on purpose: a comparison with NaN is false, so NaN is
    // refused here, while fabs(cells) >= limit would let it through to the cast.
    if (!(std::fabs(cells) < kPixelTraceIndexLimit))
        return false; // NaN included
    index = static_cast<std::int64_t>(cells);
    return true;
}

int pixelTraceSign(double d)
{
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

} // namespace

RasterVectorConvert::RasterVectorConvert() = default;

// The geometry is cloned because each converter owns the one it holds; the grids are plain values
// and are copied with it.
RasterVectorConvert::RasterVectorConvert(const RasterVectorConvert& other)
    : m_rasterGeometry(other.m_rasterGeometry ? other.m_rasterGeometry->clone() : nullptr),
      m_grids(other.m_grids), m_gridSize(other.m_gridSize), m_minX(other.m_minX), m_minY(other.m_minY),
      m_maxX(other.m_maxX), m_maxY(other.m_maxY), m_featureID(other.m_featureID),
      m_simplifyEpsilon(other.m_simplifyEpsilon), m_minDangleLength(other.m_minDangleLength),
      m_doSimplifying(other.m_doSimplifying)
{
}

RasterVectorConvert& RasterVectorConvert::operator=(const RasterVectorConvert& other)
{
    if (this != &other) {
        // The copy is built in full before a member changes, so a clone that throws leaves this
        // object as it was. The swaps hand the old geometry and grids to copy, which releases them
        // at the end of the block.
        RasterVectorConvert copy(other);
        std::swap(m_rasterGeometry, copy.m_rasterGeometry);
        m_grids.swap(copy.m_grids);
        m_gridSize = other.m_gridSize;
        m_minX = other.m_minX;
        m_minY = other.m_minY;
        m_maxX = other.m_maxX;
        m_maxY = other.m_maxY;
        m_featureID = other.m_featureID;
        m_simplifyEpsilon = other.m_simplifyEpsilon;
        m_minDangleLength = other.m_minDangleLength;
        m_doSimplifying = other.m_doSimplifying;
    }
    return *this;
}

RasterVectorConvert::~RasterVectorConvert() = default;

// With takeOver the converter becomes the owner of the pointer passed in; without it, it keeps a
// clone and the caller still owns the original. Null drops the held geometry, after which
// createRaster does nothing. Grids already burnt stay.
void RasterVectorConvert::setRasterGeometry(Geometry* geometry, bool takeOver)
{
    // The clone is taken before the held geometry is released: a caller may
    // hand back the very geometry it holds.
    Geometry* kept = geometry == nullptr || takeOver ? geometry : geometry->clone();
    // Resetting an owning pointer to the object it already holds would delete that object and keep
    // the dangling pointer, so taking over the held geometry again must be a no-op.
    if (kept != m_rasterGeometry.get())
        m_rasterGeometry.reset(kept);
}

// The grids store only cell indices. Tracing multiplies them by the size set at that time, so
// changing the size or the minimum corner between burning and tracing scales or moves the result.
void RasterVectorConvert::setGridSize(double size)
{
    m_gridSize = size;
}

void RasterVectorConvert::setFeatureID(std::uint64_t id)
{
    // Just the low 32 bits survive and are read as signed: 0x1FFFFFFFE becomes 0xFFFFFFFE and is
    // stored as -2.
    m_featureID = static_cast<std::int32_t>(static_cast<std::uint32_t>(id & 0xFFFFFFFFu));
}

// Cell (0, 0) has its lower left corner at (minX, minY). Burning does not clip to the envelope:
// with minX 0 and size 1, x = -2.5 simply lands in column -3.
void RasterVectorConvert::setEnvelope(double minX, double minY, double maxX, double maxY)
{
    m_minX = minX;
    m_minY = minY;
    m_maxX = maxX;
    m_maxY = maxY;
}

void RasterVectorConvert::setSimplifyEpsilon(double epsilon)
{
    m_simplifyEpsilon = epsilon;
}

void RasterVectorConvert::setMinDangleLength(double length)
{
    m_minDangleLength = length;
}

void RasterVectorConvert::setDoSimplifying(bool simplify)
{
    m_doSimplifying = simplify;
}

// Drops the grids, the geometry and the feature ID but keeps grid size, envelope and
// simplification settings, so the converter can go on with the next data set on the same grid.
void RasterVectorConvert::reset()
{
    m_grids.clear();
    m_rasterGeometry.reset();
    m_featureID = 0;
}

// Grids stay in the order they were burnt. RstrToVector finds a polygon's holes by their position
// right behind the exterior ring, so a reordering would detach them.
void RasterVectorConvert::sortGrids()
{
}

// Appends the grids of the held geometry to those already there; nothing is cleared, so several
// geometries can be burnt one after another by alternating setRasterGeometry and createRaster.
void RasterVectorConvert::createRaster()
{
    // The negated test refuses a NaN grid size along with zero and negative ones.
    if (!m_rasterGeometry || !(m_gridSize > 0))
        return;
    // Collections are walked with a stack of their own, members in order:
    // a deeply nested collection must not exhaust the call stack.
    std::vector<std::pair<const Geometries::GeometryCollection*, std::uint64_t> > open;
    const Geometry* next = m_rasterGeometry.get();
    // next is the geometry to handle now. When it is null, the innermost open collection supplies
    // its next member, or is popped once its counter has reached its count.
    while (next != nullptr || !open.empty()) {
        if (next == nullptr) {
            auto& top = open.back();
            if (top.second == top.first->getCount()) {
                open.pop_back();
                continue;
            }
            next = top.first->getGeometry(top.second++);
            continue;
        }
        const Geometry* geometry = next;
        next = nullptr;
        switch (geometry->getGeometryType()) {
        case Geometries::GeometryType_MultiLineString:
        case Geometries::GeometryType_MultiPolygon:
        case Geometries::GeometryType_GeometryCollection:
            // Only the collection is noted here; its members follow in later rounds, before the
            // remaining members of the collection around it. An empty one is popped in the next
            // round.
            open.emplace_back(static_cast<const Geometries::GeometryCollection*>(geometry), 0);
            break;
        case Geometries::GeometryType_MultiPoint: {
            const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
            for (std::uint64_t i = 0; i < points->getCount(); ++i)
                createPtRstr(&points->getPoint(i));
            break;
        }
        default:
            burnGeometry(geometry);
            break;
        }
    }
}

void RasterVectorConvert::burnGeometry(const Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        createPtRstr(static_cast<const Point*>(geometry));
        break;
    case Geometries::GeometryType_LineString:
        createLine_BresenhamFullPath(geometry, RasterGrid::kLineString);
        break;
    case Geometries::GeometryType_LinearRing:
        createLinearRing(static_cast<const LinearRing*>(geometry), RasterGrid::kLinearRing);
        break;
    case Geometries::GeometryType_Polygon:
        createPolygonRstr(static_cast<const Polygon*>(geometry));
        break;
    default:
        break; // the Z types burn nothing
    }
}

// The floor puts a vertex lying on a grid line into the cell that starts there, also below the
// minimum corner, where -0.5 gives -1. When it returns false, cell may be half written.
bool RasterVectorConvert::cellOf(const Point& p, RasterCell& cell) const
{
    return pixelTraceIndex(std::floor((p.getX() - m_minX) / m_gridSize), cell.first)
        && pixelTraceIndex(std::floor((p.getY() - m_minY) / m_gridSize), cell.second);
}

void RasterVectorConvert::createPtRstr(const Point* point)
{
    // A point takes the cell above it by a ceiling (0.3 goes to cell 1), a
    // line vertex the one it lies in: traced points keep that place.
    RasterCell cell;
    // An unrepresentable point adds no grid at all, unlike a line, which then still adds one with
    // an empty chain.
    if (!pixelTraceIndex(std::ceil((point->getX() - m_minX) / m_gridSize), cell.first)
        || !pixelTraceIndex(std::ceil((point->getY() - m_minY) / m_gridSize), cell.second))
        return;
    RasterGrid grid;
    grid.cells.push_back(cell);
    grid.kind = RasterGrid::kPoint;
    grid.featureID = m_featureID;
    m_grids.push_back(std::move(grid));
}

void RasterVectorConvert::createLinearRing(const LinearRing* ring, char kind)
{
    createLine_BresenhamFullPath(ring, kind);
}

// Adds one grid per ring, exterior first and holes directly after it, even when a chain is empty.
// RstrToVector rebuilds the polygon from exactly this sequence.
void RasterVectorConvert::createPolygonRstr(const Polygon* polygon)
{
    createLinearRing(polygon->getExteriorRing(), RasterGrid::kExteriorRing);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        createLinearRing(polygon->getInteriorRing(i), RasterGrid::kInteriorRing);
}

void RasterVectorConvert::createLine_BresenhamFullPath(const Geometry* line, char kind)
{
    // The closing vertex of a ring is kept, so a ring's chain ends where it
    // began.
    GeoVectorT<const Point*> vertices;
    if (line != nullptr)
        Algorithm::GeometryAlgorithm::geometry2PointAryConst(line, vertices, false);
    RasterGrid grid;
    grid.kind = kind;
    grid.featureID = m_featureID;
    // Written as i + 1 < size because size is unsigned: size - 1 would wrap for a line without
    // vertices.
    for (std::uint64_t i = 0; i + 1 < vertices.size(); ++i) {
        RasterCell p;
        RasterCell q;
        // Both ends are checked here because burnSegment ignores what cellOf returns and relies on
        // valid indices.
        if (!cellOf(*vertices[i], p) || !cellOf(*vertices[i + 1], q)) {
            // A vertex without a representable cell: no chain at all rather
            // than one with a gap.
            grid.cells.clear();
            break;
        }
        burnSegment(*vertices[i], *vertices[i + 1], grid.cells);
    }
    m_grids.push_back(std::move(grid));
}

// Walks from the cell of p to the cell of q in steps to edge neighbours and appends each cell
// entered. For (0.5, 0.5) to (2.9, 1.2) at size 1, e starts at 0.7 - 2.4 = -1.7. Column 1 raises
// it to -0.3, column 2 to 1.1, and then the row steps, giving (0,0), (1,0), (2,0), (2,1).
void RasterVectorConvert::burnSegment(const Point& p, const Point& q, std::vector<RasterCell>& chain) const
{
    const double g = m_gridSize;
    RasterCell start;
    RasterCell end;
    cellOf(p, start);
    cellOf(q, end);
    // A segment inside one cell adds nothing, not even that cell, so a line that never leaves its
    // first cell ends up with an empty chain.
    if (start == end)
        return;
    const int sx = pixelTraceSign(q.getX() - p.getX());
    const int sy = pixelTraceSign(q.getY() - p.getY());
    const double dx = std::fabs(q.getX() - p.getX()) / g;
    const double dy = std::fabs(q.getY() - p.getY()) / g;
    // Offsets of P in its cell, turned so that 1 - a is the distance (in
    // cells) to the first grid line the segment meets on that axis.
    double ax = std::fabs((p.getX() - static_cast<double>(start.first) * g - m_minX) / g);
    double ay = std::fabs((p.getY() - static_cast<double>(start.second) * g - m_minY) / g);
    // For a move to the left or down the line ahead is the cell's lower side, so the offset is
    // mirrored. Starting at x = 2.0 leftwards gives offset 0, hence a = 1 and distance 0: the line
    // is met at once.
    if (sx <= 0)
        ax = 1 - ax;
    if (sy <= 0)
        ay = 1 - ay;
    // For later segments the start cell is already the last one in the chain; pushing it again
    // would put a step of length zero into it.
    if (chain.empty())
        chain.push_back(start);

    // Equal extents make y the major axis.
    const bool xMajor = dx > dy;
    // These are references into start, so stepping major or minor moves start itself, and start is
    // what gets pushed and compared with end.
    std::int64_t& major = xMajor ? start.first : start.second;
    std::int64_t& minor = xMajor ? start.second : start.first;
    const std::int64_t majorEnd = xMajor ? end.first : end.second;
    const std::int64_t minorEnd = xMajor ? end.second : end.first;
    const double dMajor = xMajor ? dx : dy;
    const double dMinor = xMajor ? dy : dx;
    const double aMajor = xMajor ? ax : ay;
    const double aMinor = xMajor ? ay : ax;
    const int sMajor = xMajor ? sx : sy;
    const int sMinor = xMajor ? sy : sx;

    // e >= 0: the segment meets the next minor grid line no later than the
    // next major one, so a crossing exactly at a grid corner takes the minor
    // step first.
    double e = 2 * dMinor * (1 - aMajor) - 2 * dMajor * (1 - aMinor);
    // As dMinor is at most dMajor, a minor line can come first in the start cell only if the minor
    // offset is ahead. On equal offsets that takes a true diagonal, which is y-major, hence >=
    // there.
    const bool testStartSlab = xMajor ? aMinor > aMajor : aMinor >= aMajor;
    if (testStartSlab && e >= 0 && minor != minorEnd) {
        minor += sMinor;
        chain.push_back(start);
        e -= 2 * dMajor;
        if (start == end)
            return;
    }
    while (true) {
        // The minor index still differs from minorEnd here, since arrival of both would have
        // returned, so this branch closes in on the end cell and the loop terminates.
        if (major == majorEnd) {
            // Rounding may leave the minor index short of the end cell's
            // when the major one has arrived.
            minor += minor < minorEnd ? 1 : -1;
            chain.push_back(start);
            if (start == end)
                return;
            continue;
        }
        major += sMajor;
        chain.push_back(start);
        if (start == end)
            return;
        e += 2 * dMinor;
        // The check against minorEnd stops a step across a line that the segment merely ends on:
        // from (7.25, 2.25) to (6.0, 7.0) the chain stays in column 6 and does not enter 5.
        if (e >= 0 && minor != minorEnd) {
            minor += sMinor;
            chain.push_back(start);
            e -= 2 * dMajor;
            if (start == end)
                return;
        }
    }
}

// Consumes the geometry passed in: it is either returned as it is or destroyed once its simplified
// replacement exists. The result can be null, which the caller has to check.
Geometry* RasterVectorConvert::traced(Geometry* geometry) const
{
    if (!m_doSimplifying)
        return geometry;
    Geometry* simplified = Algorithm::GeometryCompressor::compressGeometry(geometry, m_simplifyEpsilon);
    GeometryFactory::destoryGeometry(geometry);
    return simplified;
}

// Appends one geometry per point, line, lone ring or polygon to out, in burn order. The converter
// keeps no pointer to them.
void RasterVectorConvert::RstrToVector(GeoVectorT<Geometry*>& out) const
{
    const double g = m_gridSize;
    Polygon* held = nullptr;
    for (std::size_t k = 0; k < m_grids.size(); ++k) {
        const RasterGrid& grid = m_grids[k];
        GeoVectorT<Point> centres;
        // A cell traces to its centre: with minX = -1 and size 2, column 1 gives -1 + 2 + 1 = 2.
        for (const RasterCell& cell : grid.cells)
            centres.push_back(Point(m_minX + static_cast<double>(cell.first) * g + 0.5 * g,
                                    m_minY + static_cast<double>(cell.second) * g + 0.5 * g));
        // Looks one grid ahead, because a polygon may be simplified and handed out only after its
        // last hole has been added.
        const bool holeFollows = k + 1 < m_grids.size() && m_grids[k + 1].kind == RasterGrid::kInteriorRing;
        Geometry* result = nullptr;
        switch (grid.kind) {
        // Points go straight to out without passing through traced, so simplification does not
        // affect them.
        case RasterGrid::kPoint:
            for (std::uint64_t i = 0; i < centres.size(); ++i)
                out.push_back(GeometryFactory::createPoint(centres[i]));
            break;
        case RasterGrid::kLineString:
            result = GeometryFactory::createLineString(std::move(centres));
            break;
        case RasterGrid::kLinearRing:
            result = GeometryFactory::createLinearRing(std::move(centres));
            break;
        case RasterGrid::kExteriorRing:
            held = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(centres)), true);
            if (!holeFollows) {
                result = held;
                held = nullptr;
            }
            break;
        case RasterGrid::kInteriorRing:
            // Only a polygon's grids hold holes, always after its exterior.
            if (held == nullptr)
                break;
            held->addInteriorRing(GeometryFactory::createLinearRing(std::move(centres)), true);
            if (!holeFollows) {
                result = held;
                held = nullptr;
            }
            break;
        default:
            break;
        }
        if (result != nullptr) {
            Geometry* kept = traced(result);
            if (kept != nullptr)
                out.push_back(kept);
        }
    }
}

// Adds one closed square per chain entry, so a cell listed twice, such as the first and last of a
// ring, gives two squares.
void RasterVectorConvert::showRasterAsVector(GeoVectorT<Geometry*>& out) const
{
    const double g = m_gridSize;
    for (const RasterGrid& grid : m_grids)
        for (const RasterCell& cell : grid.cells) {
            const double x0 = static_cast<double>(cell.first) * g + m_minX;
            const double y0 = static_cast<double>(cell.second) * g + m_minY;
            GeoVectorT<Point> corners;
            corners.push_back(Point(x0, y0));
            corners.push_back(Point(x0 + g, y0));
            corners.push_back(Point(x0 + g, y0 + g));
            corners.push_back(Point(x0, y0 + g));
            corners.push_back(Point(x0, y0));
            out.push_back(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(corners)), true));
        }
}

} // namespace PixelTrace
} // namespace Vel
