#pragma once

#include <geos_c.h>

namespace Vel {
namespace Geometries {
class Geometry;
class Envelope;
} // namespace Geometries

namespace GeosBridge {

// Conversion between the system's geometries and temporary GEOS geometries on
// the bridge's context. Only x and y cross: z values, ids and SRIDs stay
// behind, and every Z type goes to GEOS as its plane form.
class GeosConverter
{
public:
    // A new GEOS geometry owned by the caller, or null when the geometry is
    // null or cannot be represented (a line of fewer than 2 vertices, a ring
    // of fewer than 4 or one GEOS refuses, a collection with nothing left).
    static GEOSGeometry* toGeosGeometry(const Geometries::Geometry* geometry);

    // The rectangle polygon of an envelope as a new GEOS geometry; null for an
    // empty (invalid) envelope, which covers no point.
    static GEOSGeometry* envelopeToGeosGeometry(const Geometries::Envelope& envelope);

    // A new geometry made through GeometryFactory, owned by the caller, or
    // null when GEOS gave nothing usable: empty points, lines, rings,
    // polygons and member-less collections all come back as null. The GEOS
    // geometry is not consumed.
    static Geometries::Geometry* fromGeosGeometry(const GEOSGeometry* geometry);
};

} // namespace GeosBridge
} // namespace Vel
