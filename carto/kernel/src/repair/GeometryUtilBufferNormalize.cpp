#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "OwnedGeometry.h"

#include <cmath>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;

namespace {

constexpr double kGeographicFuzzy = 1e-8;
constexpr double kGeographicEpsilon = 1e-11;
constexpr double kGeographicRedundancy = 1e-8;
constexpr double kProjectedFuzzy = 1e-6;
constexpr double kProjectedEpsilon = 1e-9;
constexpr double kProjectedRedundancy = 1e-6;

constexpr int kRoundStyle = 1;

// Shapes whose buffer GEOS always builds valid: a point, a single segment
// and a triangle (as a line, a ring or a hole-less polygon).
bool bufferNeedsNoCheck(const Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        return true;
    case Geometries::GeometryType_LineString: {
        const auto* line = static_cast<const LineString*>(geometry);
        return line->getPointsCount() == 2 || (line->getPointsCount() == 4 && line->isClosed());
    }
    case Geometries::GeometryType_LinearRing:
        return static_cast<const LineString*>(geometry)->getPointsCount() == 4;
    case Geometries::GeometryType_Polygon: {
        const auto* polygon = static_cast<const Polygon*>(geometry);
        return polygon->getInteriorRingsCount() == 0 && polygon->getExteriorRing() != nullptr
            && polygon->getExteriorRing()->getPointsCount() == 4;
    }
    default:
        return false;
    }
}

// A ring GEOS contracts by more than it encloses passes through itself and
// comes out inverted, and GEOS keeps that ring as a hole: the buffer then
// leaves out part of its own line. Every point of a true hole lies the
// distance or further from the input (less the chords of the arcs, well
// within this share of it); a hole with a point inside it nearer than that
// bounds nothing the buffer leaves out and goes.
constexpr double kInvertedHoleMargin = 0.01;

void dropInvertedHoles(Polygon* polygon, const Geometry* input, double distance)
{
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
        const Geometries::LinearRing* hole = polygon->getInteriorRing(i);
        if (hole == nullptr)
            continue;
        OwnedGeometry<> area(Geometries::GeometryFactory::createPolygon(hole, false));
        OwnedGeometry<> inside(area ? GeometryAlgo::getInteriorPoint(area.get()) : nullptr);
        if (inside && GeometryAlgo::distance(inside.get(), input) < distance * (1 - kInvertedHoleMargin))
            polygon->removeInteriorRing(i, true);
    }
}

void dropInvertedHoles(Geometry* buffered, const Geometry* input, double distance)
{
    if (buffered->getGeometryType() == Geometries::GeometryType_Polygon) {
        dropInvertedHoles(static_cast<Polygon*>(buffered), input, distance);
    } else if (buffered->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* multi = static_cast<Geometries::MultiPolygon*>(buffered);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (Polygon* part = multi->getPolygon(i))
                dropInvertedHoles(part, input, distance);
    }
}

} // namespace

GeometryUtilBufferNormalize::GeometryUtilBufferNormalize()
    : m_quadrantSegments(0),
      m_endCapStyle(kRoundStyle),
      m_joinStyle(kRoundStyle),
      m_mitreLimit(0),
      m_processor(new PolygonSelftwineProcessor()),
      m_processSelftwine(true)
{
    setGeographic(true);
}

GeometryUtilBufferNormalize::~GeometryUtilBufferNormalize() = default;

GeometryUtilBufferNormalize* GeometryUtilBufferNormalize::create()
{
    return new GeometryUtilBufferNormalize();
}

void GeometryUtilBufferNormalize::destroy(GeometryUtilBufferNormalize*& buffer)
{
    delete buffer;
    buffer = nullptr;
}

void GeometryUtilBufferNormalize::setFuzzyTolerance(double value)
{
    m_processor->setFuzzyTolerance(value);
}

double GeometryUtilBufferNormalize::getFuzzyTolerance() const
{
    return m_processor->getFuzzyTolerance();
}

void GeometryUtilBufferNormalize::setIntersectionEpsilon(double value)
{
    m_processor->setIntersectionEpsilon(value);
}

double GeometryUtilBufferNormalize::getIntersectionEpsilon() const
{
    return m_processor->getIntersectionEpsilon();
}

void GeometryUtilBufferNormalize::setRedundancyVertexTolerance(double value)
{
    m_processor->setRedundancyVertexTolerance(value);
}

double GeometryUtilBufferNormalize::getRedundancyVertexTolerance() const
{
    return m_processor->getRedundancyVertexTolerance();
}

void GeometryUtilBufferNormalize::setHoleRate(double value)
{
    m_processor->setHoleRate(value);
}

void GeometryUtilBufferNormalize::setGeographic(bool geographic)
{
    setFuzzyTolerance(geographic ? kGeographicFuzzy : kProjectedFuzzy);
    setIntersectionEpsilon(geographic ? kGeographicEpsilon : kProjectedEpsilon);
    setRedundancyVertexTolerance(geographic ? kGeographicRedundancy : kProjectedRedundancy);
}

Geometry* GeometryUtilBufferNormalize::getBuffer(const Geometry* geometry, double distance)
{
    if (geometry == nullptr)
        return nullptr;
    if (distance == 0)
        return geometry->clone();
    return bufferAndRepair(geometry, distance);
}

void GeometryUtilBufferNormalize::getBuffer(const GeometryList& geometries, GeometryList& out, double distance)
{
    for (const Geometry* geometry : geometries)
        if (geometry != nullptr)
            out.push_back(getBuffer(geometry, distance));
}

bool GeometryUtilBufferNormalize::isSelftwine(const Geometry* geometry)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return m_processor->isSelftwinePolygon(static_cast<const Polygon*>(geometry));
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (m_processor->isSelftwinePolygon(multi->getPolygon(i)))
                return true;
    }
    return false;
}

Geometry* GeometryUtilBufferNormalize::bufferAndRepair(const Geometry* geometry, double distance)
{
    // A width that is not a finite number has no meaningful buffer; it is
    // refused here rather than handed to GEOS.
    if (!std::isfinite(distance))
        return nullptr;
    OwnedGeometry<> buffered;
    if (m_quadrantSegments == 0)
        buffered.reset(GeometryAlgo::buffer(geometry, distance));
    else if (m_endCapStyle == kRoundStyle && m_joinStyle == kRoundStyle && m_mitreLimit == 0)
        buffered.reset(GeometryAlgo::buffer(geometry, distance, m_quadrantSegments));
    else
        buffered.reset(GeometryAlgo::buffer(geometry, distance, m_quadrantSegments, m_endCapStyle, m_joinStyle,
                                            m_mitreLimit));
    if (buffered && distance > 0)
        dropInvertedHoles(buffered.get(), geometry, distance);
    if (!buffered || !m_processSelftwine || bufferNeedsNoCheck(geometry))
        return buffered.release();

    // The test runs on the buffer itself; only a buffer that needs the
    // repair is copied into the processor.
    m_processor->reset();
    if (!isSelftwine(buffered.get()))
        return buffered.release();
    m_processor->setSourcePolygon(buffered.get());
    if (!m_processor->isSelftwine())
        return buffered.release();
    m_processor->normalize();
    const Geometry* repaired = m_processor->getResultGeometry();
    Geometry* copy = repaired == nullptr ? nullptr : repaired->clone();
    m_processor->reset();
    return copy;
}

} // namespace CartoKernel
} // namespace Vel
