/*
 * Places copies of a symbol geometry at regular distances along a centre line. cacLocationPoint
 * clears old output, scales the parameters and walks the line to fill m_locationPoints;
 * symbolizeLines then turns a working clone of the geometry and appends one clone for each point
 * to m_results. The object owns m_results, while an adopted geometry is shared with copies and
 * clones through m_ownedGeometry.
 */
#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>

#include "geom/IntervalCount.h"
#include "geom/LineWalker.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cstdint>

namespace Vel {
namespace OrnamentKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::Point;

namespace {

// One map millimetre in ground units per unit of scale denominator.
constexpr double kMillimetre = 0.001;

} // namespace

// m_results is left out because each object releases its own result geometries, and shared
// pointers would be freed twice.
LineLocationSymbol::LineLocationSymbol(const LineLocationSymbol& other)
    : FeatureLineSymbol(other),
      m_lineSymbolType(other.m_lineSymbolType),
      m_centreLine(other.m_centreLine),
      m_locatePoint(other.m_locatePoint),
      m_symbolGeometry(other.m_symbolGeometry),
      m_ownedGeometry(other.m_ownedGeometry),
      m_locationPoints(other.m_locationPoints),
      m_mapScale(other.m_mapScale),
      m_rotateTheta(other.m_rotateTheta),
      m_symbolInterval(other.m_symbolInterval),
      m_lineStartOffset(other.m_lineStartOffset),
      m_lineEndOffset(other.m_lineEndOffset),
      m_scaleXTheta(other.m_scaleXTheta),
      m_scaleYTheta(other.m_scaleYTheta),
      m_isMapScale(other.m_isMapScale)
{
}

LineLocationSymbol& LineLocationSymbol::operator=(const LineLocationSymbol& other)
{
    if (this == &other)
        return *this;
    FeatureLineSymbol::operator=(other);
    releaseResults();
    m_lineSymbolType = other.m_lineSymbolType;
    m_centreLine = other.m_centreLine;
    m_locatePoint = other.m_locatePoint;
    m_symbolGeometry = other.m_symbolGeometry;
    m_ownedGeometry = other.m_ownedGeometry;
    m_locationPoints = other.m_locationPoints;
    m_mapScale = other.m_mapScale;
    m_rotateTheta = other.m_rotateTheta;
    m_symbolInterval = other.m_symbolInterval;
    m_lineStartOffset = other.m_lineStartOffset;
    m_lineEndOffset = other.m_lineEndOffset;
    m_scaleXTheta = other.m_scaleXTheta;
    m_scaleYTheta = other.m_scaleYTheta;
    m_isMapScale = other.m_isMapScale;
    return *this;
}

LineLocationSymbol::~LineLocationSymbol()
{
    releaseResults();
}

void LineLocationSymbol::destroy(LineLocationSymbol*& symbol)
{
    delete symbol;
    symbol = nullptr;
}

// Carries the parameters and the shared geometry but no location points or results, so a clone
// needs points of its own before symbolizeLines draws anything.
LineLocationSymbol* LineLocationSymbol::clone() const
{
    LineLocationSymbol* copy = new LineLocationSymbol();
    copy->setCentreLine(m_centreLine);
    copy->m_ownedGeometry = m_ownedGeometry;
    copy->setSymbolGeometry(m_symbolGeometry);
    copy->setMapScale(m_mapScale);
    copy->setSymbolInterval(m_symbolInterval);
    copy->setLineStartOffset(m_lineStartOffset);
    copy->setLineEndOffset(m_lineEndOffset);
    copy->setLocatePoint(m_locatePoint);
    copy->setRotateTheta(m_rotateTheta);
    copy->setScaleTheta(m_scaleXTheta, m_scaleYTheta);
    copy->setIsMapScale(m_isMapScale);
    return copy;
}

void LineLocationSymbol::adoptSymbolGeometry(Geometries::Geometry* geometry)
{
    // The deleter hands the geometry to the factory once the last holder lets go; null gives up
    // just this object's share.
    if (geometry == nullptr)
        m_ownedGeometry.reset();
    else
        m_ownedGeometry.reset(geometry, [](const Geometries::Geometry* g) { GeometryFactory::destoryGeometry(g); });
    m_symbolGeometry = geometry;
}

void LineLocationSymbol::releaseResults()
{
    for (Geometries::Geometry* geometry : m_results)
        GeometryFactory::destoryGeometry(geometry);
    m_results.clear();
}

void LineLocationSymbol::reset()
{
    releaseResults();
    m_locationPoints.clear();
}

void LineLocationSymbol::initialParameterWithScale()
{
    // The negated comparison also stops a NaN scale. With scale 500, k is 0.5 and an interval of 4
    // becomes 2; values change in place, so each call expects unscaled ones.
    if (!(m_mapScale > 0.0) || !m_isMapScale)
        return;
    const double k = m_mapScale * kMillimetre;
    m_symbolInterval *= k;
    m_lineStartOffset *= k;
    m_lineEndOffset *= k;
    m_scaleXTheta *= k;
    m_scaleYTheta *= k;
}

void LineLocationSymbol::cacLocationPoint()
{
    // The qualified call clears this class's points and results even when a derived class
    // overrides reset.
    LineLocationSymbol::reset();
    initialParameterWithScale();
    if (m_centreLine == nullptr)
        return;
    const double length = m_centreLine->getLength();
    const double d = m_symbolInterval;
    const double s = m_lineStartOffset;
    std::int32_t whole = 0;
    // For length 10, both offsets 1 and interval 4 the quotient is 2, so three points follow at
    // distances 1, 5 and 9.
    if (!truncatedCount((length - s - m_lineEndOffset) / d, whole))
        return;
    const std::int64_t n = static_cast<std::int64_t>(whole) + 1;
    LineWalker walker(m_centreLine);
    for (std::int64_t i = 0; i < n; ++i)
        m_locationPoints.push_back(walker.pointAtRatio((static_cast<double>(i) * d + s) / length));
}

void LineLocationSymbol::moveScaleRotateGeometry(Geometries::Geometry* geometry, double cx, double cy, double angle,
    double sx, double sy, double dx, double dy)
{
    // The vertices are pointers into the geometry, so setX and setY alter it directly. The shift
    // dx, dy is added before the turn and scale, so cx, cy must be given in shifted coordinates.
    Geometries::GeoVectorT<Point*> vertices;
    GeometryAlgorithm::geometry2PointAry(geometry, vertices, false);
    for (Point* p : vertices) {
        double x = 0.0;
        double y = 0.0;
        GeometryAlgorithm::transformGeometry(p->getX() + dx, p->getY() + dy, cx, cy, angle, sx, sy, x, y);
        p->setX(x);
        p->setY(y);
    }
}

void LineLocationSymbol::symbolizeLines()
{
    if (m_symbolGeometry == nullptr)
        return;
    Algorithm::OwnedGeometry<Geometries::Geometry> work(m_symbolGeometry->clone());
    moveScaleRotateGeometry(work.get(), m_locatePoint.getX(), m_locatePoint.getY(), m_rotateTheta, m_scaleXTheta,
        m_scaleYTheta, 0.0, 0.0);
    // The working geometry moves on from point to point, so each shift is the difference to the
    // previous point. Starting from (0, 0), points (10, 0) and (14, 0) give shifts of 10 and 4.
    Point previous(0.0, 0.0);
    for (const Point& q : m_locationPoints) {
        moveScaleRotateGeometry(work.get(), q.getX(), q.getY(), 0.0, 1.0, 1.0, q.getX() - previous.getX(),
            q.getY() - previous.getY());
        previous = q;
        m_results.push_back(work->clone());
    }
}

} // namespace OrnamentKernel
} // namespace Vel
