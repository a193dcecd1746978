#include "GeometryVertexTransform.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>

#include <cstdint>

namespace Vel {
namespace OverlayOps {

using namespace Geometries;

namespace {

// The parts of a geometry one level down: rings of polygons, members of
// collections. Empty for points and lines.
std::vector<Geometry*> partsOf(Geometry* geometry)
{
    std::vector<Geometry*> parts;
    switch (geometry->getGeometryType()) {
    case GeometryType_Polygon: {
        Polygon* polygon = static_cast<Polygon*>(geometry);
        parts.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            parts.push_back(polygon->getInteriorRing(i));
        break;
    }
    case GeometryType_PolygonZ: {
        PolygonZ* polygon = static_cast<PolygonZ*>(geometry);
        parts.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            parts.push_back(polygon->getInteriorRing(i));
        break;
    }
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
    case GeometryType_MultiPointZ:
    case GeometryType_MultiLineStringZ:
    case GeometryType_MultiPolygonZ: {
        GeometryCollection* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            parts.push_back(collection->getGeometry(i));
        break;
    }
    default:
        break;
    }
    return parts;
}

// Walks the part tree with an explicit stack: collections may nest.
template <class Visit> void forEachPart(Geometry* geometry, Visit visit)
{
    std::vector<Geometry*> pending;
    if (geometry != nullptr)
        pending.push_back(geometry);
    while (!pending.empty()) {
        Geometry* current = pending.back();
        pending.pop_back();
        visit(current);
        std::vector<Geometry*> parts = partsOf(current);
        // Reversed onto the stack so that parts come out in their order.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (*it != nullptr)
                pending.push_back(*it);
        }
    }
}

} // namespace

std::vector<Point*> collectVertices(Geometry* geometry)
{
    std::vector<Point*> vertices;
    forEachPart(geometry, [&vertices](Geometry* part) {
        switch (part->getGeometryType()) {
        case GeometryType_Point:
            vertices.push_back(static_cast<Point*>(part));
            break;
        case GeometryType_LineString:
        case GeometryType_LinearRing:
            for (Point& p : static_cast<LineString*>(part)->getPoints())
                vertices.push_back(&p);
            break;
        case GeometryType_LineStringZ:
        case GeometryType_LinearRingZ: {
            LineStringZ* line = static_cast<LineStringZ*>(part);
            for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
                vertices.push_back(&line->getPoint(i));
            break;
        }
        default:
            break;
        }
    });
    return vertices;
}

void resetPreparedEnvelopes(Geometry* geometry)
{
    forEachPart(geometry, [](Geometry* part) {
        // Only an envelope that exists is reset; asking the non-const form
        // first would create one.
        if (static_cast<const Geometry*>(part)->getPreparedEnvelope() != nullptr)
            part->getPreparedEnvelope()->reset();
    });
}

} // namespace OverlayOps
} // namespace Vel
