#ifndef VEL_GRAPHICSKIT_PAINT_LIBRARY_LIBRARYSUPPORT_H
#define VEL_GRAPHICSKIT_PAINT_LIBRARY_LIBRARYSUPPORT_H

#include <Geometries/Geometry.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace GraphicsKit {

// What the library does when it is loaded: the screen resolution measured
// and made the cartographic one, the arrow caps and point markers built, the
// font folder set to "TrueType" beside the host program. Runs once from the
// library's constructor; again it changes nothing that exists.
void startGraphicsLibrary();
// What it does when it is unloaded: the drawing state with its pools, the
// symbol-font caches with the font folder, then the point markers.
void stopGraphicsLibrary();

// Folder routines over both separators.
std::string getExecutableFolder();
// Empty for a root, an empty path or a path without separator; otherwise
// the path without its trailing separator or its last name.
std::string getParentFolder(const std::string& path);
// "\" or "/" for a path starting with one, "C:\" (or "C:/") for a drive
// root, else empty.
std::string getPathRoot(const std::string& path);

// Pointers into the geometry: its polygons; a polygon's exterior ring, then
// its holes.
std::vector<const Geometries::Polygon*> collectMultiPolygonParts(const Geometries::Geometry* geometry);
std::vector<const Geometries::LinearRing*> collectPolygonRings(const Geometries::Geometry* polygon);

// The tangent offsets of a cardinal curve through the points:
// (p[j+1] - p[j-1]) * tension / 3, clamped at the ends; all zero for two
// points or fewer. A new array of count points, released with delete[].
Geometries::Point* computeCurveControlPoints(const Geometries::Point* points, int count, float tension);

// Orders (list position, item) pairs by position alone.
template <class Item>
bool compareListPositions(const std::pair<std::uint64_t, Item*>& a, const std::pair<std::uint64_t, Item*>& b)
{
    return a.first < b.first;
}

} // namespace GraphicsKit
} // namespace Vel

#endif
