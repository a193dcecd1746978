#pragma once

// The part handling both outline repairs share: the polygons or lines of a
// feature geometry as owned clones, the geometry a feature is written with,
// and the GEOS check that lets a repaired ring replace the one read.

#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class LinearRing;
class LineString;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

using RepairPolygonOwner = std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer>;
using RepairLineOwner = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;

// A clone of a polygon, or of each member of a multi-polygon; nothing for
// other geometries.
std::vector<RepairPolygonOwner> repairPolygonsOf(const Geometries::Geometry* geometry);
// A clone of a line string, or of each member of a multi-line string.
std::vector<RepairLineOwner> repairLinesOf(const Geometries::Geometry* geometry);

// The single polygon, or a multi-polygon of copies of all in order; null for
// none.
Geometries::Geometry* repairPolygonGeometry(const std::vector<RepairPolygonOwner>& polygons);
Geometries::Geometry* repairLineGeometry(const std::vector<RepairLineOwner>& lines);

// Copies the repaired points into the ring when they form a ring of at
// least four points that GEOS finds valid on its own; a shorter result is
// copied as well (the caller drops such a ring), a self-crossing one is not.
void repairTakeRing(Geometries::LinearRing& ring, const Geometries::LineString& repaired);

// Removes the holes with fewer than four points; false when the exterior
// ring is missing or shorter than four points.
bool repairKeepsPolygon(Geometries::Polygon& polygon);

// Inserts the feature (switching nothing); false with the reason in
// LastError when the destination refuses it.
bool repairInsert(StoreCore::DataStore* destination, StoreCore::Feature& feature, const std::string& operation);

} // namespace CartoKernel
} // namespace Vel
