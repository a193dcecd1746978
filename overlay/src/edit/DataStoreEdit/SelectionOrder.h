#pragma once

// The keys the sorted selections of DataStoreEdit order by, private to the
// library: the longest shared run of two texts and one representative point
// per geometry.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace OverlayOps {
namespace DataStoreEditSupport {

// The longest run of bytes that occurs in both texts; among runs of the same
// length, the one of b found first when a is walked from its start and b
// from its end. Empty when either text is empty.
std::string longestCommonSubstring(const std::string& a, const std::string& b);

// One point that stands for the geometry: a point itself; a line string its
// point at half its length; a multi-point the mean of its points; a
// multi-line string the mean of the half-length points of its lines; a ring,
// polygon or multi-polygon the mean of its interior points
// (GeometryInteriorPointExtractor::extractInteriorPoint); anything else the
// centre of its envelope. (0, 0) for a null geometry.
Geometries::Point representativePoint(const Geometries::Geometry* geometry);

// (0, 0) for no point, the point for one, the mean of x and of y otherwise.
Geometries::Point meanPoint(const Geometries::GeoVectorT<Geometries::Point>& points);

// The point halfway between the corners of the envelope; (0, 0) for null.
Geometries::Point envelopeCentre(const Geometries::Geometry* geometry);

} // namespace DataStoreEditSupport
} // namespace OverlayOps
} // namespace Vel
