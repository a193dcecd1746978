#pragma once

// What the polygon analysis operators share: the single polygons of a
// geometry, a copy of a source feature written with another geometry, and
// the reason of a refused write.

#include <Geometries/GeoVectorT.h>

#include <functional>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {
namespace PolygonAnalysisShared {

// The single polygons of a geometry (its own parts, in order); nothing for
// null or for geometries without polygons.
Geometries::GeoVectorT<const Geometries::Polygon*> polygonsOf(const Geometries::Geometry* geometry);

// Inserts a copy of source (values by field name, FID -1) into layer with
// a clone of geometry, or of the source's own geometry when geometry is
// null. True for a null layer (nothing is written there); false with the
// step and the layer in LastError when the layer refused it.
bool writeCopy(const StoreCore::Feature& source, const Geometries::Geometry* geometry, StoreCore::DataStore* layer,
               const char* step);

// Reads the store feature by feature from its start and hands each to
// visit, releasing it afterwards on every path; a false from visit ends
// the reading and is returned.
bool forEachFeature(StoreCore::DataStore* store, const std::function<bool(StoreCore::Feature& feature)>& visit);

// The area of polygons, multipolygons and collections of them (members
// summed, recursively); 0 for every other geometry.
double polygonalArea(const Geometries::Geometry* geometry);

} // namespace PolygonAnalysisShared
} // namespace RefineOps
} // namespace Vel
