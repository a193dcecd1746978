/*
 * Cuts geometries down to a rectangle, or one polygon down to another. The generic overload
 * dispatches on the type tag; lines go to LineStringClipper, while areas are loaded into a
 * PolygonSetOperator as subject, with the rectangle or second polygon as clip, and intersected. A
 * null input, or a kind with no clipping rule, gives nullptr, so callers must check the result
 * before using it.
 */
#include <Algorithm/locate/GeometryClipper.h>

#include <Algorithm/locate/LineStringClipper.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::MultiPolygon;
using Geometries::Polygon;

Geometry* GeometryClipper::clip(const Geometry* geometry, const Envelope& envelope)
{
    if (!geometry)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        // A ring is cut as an open line: what remains of it are line pieces, not a closed area.
        return LineStringClipper::clipLineString(static_cast<const LineString*>(geometry), envelope);
    case Geometries::GeometryType_Polygon:
        return clip(static_cast<const Polygon*>(geometry), envelope);
    case Geometries::GeometryType_MultiLineString:
        return LineStringClipper::clipLineStrings(static_cast<const MultiLineString*>(geometry), envelope);
    case Geometries::GeometryType_MultiPolygon:
        return clip(static_cast<const MultiPolygon*>(geometry), envelope);
    // Points, multipoints and general collections end here, even when they lie inside the
    // envelope.
    default:
        return nullptr;
    }
}

Geometry* GeometryClipper::clip(const LineString* line, const Envelope& envelope)
{
    return LineStringClipper::clipLineString(line, envelope);
}

Geometry* GeometryClipper::clip(const MultiLineString* lines, const Envelope& envelope)
{
    return LineStringClipper::clipLineStrings(lines, envelope);
}

Geometry* GeometryClipper::clip(const Polygon* polygon, const Envelope& envelope)
{
    if (!polygon)
        return nullptr;
    const Envelope bounds = polygon->getEnvelope();
    // A polygon wholly inside needs no overlay. It is cloned rather than returned, so the result
    // is a separate object from the input.
    if (envelope.contain(bounds))
        return polygon->clone();
    // The comparisons are strict: bounds ending at x = 10 against an envelope starting at x = 10
    // are not rejected here, and the overlay decides what a mere touch yields.
    if (bounds.getMinX() > envelope.getMaxX() || envelope.getMinX() > bounds.getMaxX()
        || bounds.getMinY() > envelope.getMaxY() || envelope.getMinY() > bounds.getMaxY())
        return nullptr;
    PolygonSetOperator op;
    // Subject and clip inputs must both be added before execute, which combines what has been
    // loaded so far.
    op.addPolygon(polygon, PolygonSetOperator::Subject, 0);
    op.addClipEnvelope(envelope, 0);
    return op.execute(PolygonSetOperator::Intersection);
}

Geometry* GeometryClipper::clip(const MultiPolygon* polygons, const Envelope& envelope)
{
    if (!polygons)
        return nullptr;
    // The vector only borrows the members; the multipolygon keeps owning them. The const_cast is
    // there because the element type is a non-const pointer. No envelope shortcut is taken here,
    // so even a multipolygon wholly inside goes through the overlay.
    GeoVectorT<Polygon*> members;
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
        members.push_back(const_cast<Polygon*>(static_cast<const Polygon*>(polygons->getGeometry(i))));
    PolygonSetOperator op;
    op.addPolygons(members, PolygonSetOperator::Subject, 0);
    op.addClipEnvelope(envelope, 0);
    return op.execute(PolygonSetOperator::Intersection);
}

Geometry* GeometryClipper::clip(const Polygon* polygon, const Polygon* clipPolygon)
{
    if (!polygon || !clipPolygon)
        return nullptr;
    // Either polygon may be concave or have holes, so comparing envelopes could not prove
    // containment; the overlay runs for any pair.
    PolygonSetOperator op;
    op.addPolygon(polygon, PolygonSetOperator::Subject, 0);
    op.addPolygon(clipPolygon, PolygonSetOperator::Clip, 0);
    return op.execute(PolygonSetOperator::Intersection);
}

}  // namespace Algorithm
}  // namespace Vel
