#pragma once

#include <TaskRunner/MissionReaders.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Variant;
} // namespace StoreCore
namespace TaskRunner {

// Up to four numbers minx, miny, maxx, maxy read from the element's
// attributes of those names, stopping at the first missing or empty one; with
// all four read, an inverted range empties the list. Null gives an empty list.
std::vector<double> readEnvelopePoints(const MissionElement* element);

// A polygon from the element's envelope attributes or, without them, from its
// text "x y, x y, ..." (closed when the first point differs from the last;
// points without exactly two numbers skipped). A partial envelope gives no
// polygon. Null when fewer than three ring points result; the caller frees
// the polygon with GeometryFactory::destoryGeometry.
Geometries::Polygon* readPolygonFromText(const MissionElement* element);

// The largest buffer of the point-group block's children Intersection,
// Dangle, Bend, Flat and PsudoNode whose ignore is exactly "false"; at least 0.
double maxPointGroupBuffer(const MissionElement* paras);

// Copies the non-empty texts of the children Field and Content; true when
// field is not empty afterwards.
bool readFieldContent(const MissionElement* element, std::string& field, std::string& content);

// The feature ids that the element's children select, ascending and without
// duplicates: FID children list ids joined by "," (negative ids and items
// that are no number are dropped); SQL children hold a condition that the
// store's own query answers (a database layer runs it as one bound,
// read-only statement over that layer only; an empty condition adds
// nothing). Empty for a null element or store.
StoreCore::StoreCoreVectorT<int> readFeatureIdFilter(const MissionElement* element, StoreCore::DataStore* store);

// The ids of the store's features related to the geometry by the kind: 0
// those that contain it, 1 those that intersect it, 2 those whose interior
// or middle points lie in it, 3 and 4 those sharing more than the given
// share of their area or length with it; any other kind selects nothing.
// The second form takes minimum shared measures (layer units) for kinds 3
// and 4 instead of shares.
StoreCore::StoreCoreVectorT<int> filterIdsByGeometry(StoreCore::DataStore* store,
    const Geometries::Geometry* geometry, int kind, double areaRatio, double lengthRatio);
StoreCore::StoreCoreVectorT<int> filterIdsByGeometry2(StoreCore::DataStore* store,
    const Geometries::Geometry* geometry, int kind, double minimumArea, double minimumLength);

// The same over several geometries: one geometry is filtered as it is;
// several are reduced to the single parts of the first one's kind (points,
// lines or areas), each part filtered, and the ids joined ascending without
// duplicates.
StoreCore::StoreCoreVectorT<int> filterIdsByGeometries(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, int kind, double areaRatio, double lengthRatio);
StoreCore::StoreCoreVectorT<int> filterIdsByGeometries2(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, int kind, double minimumArea,
    double minimumLength);

// Replaces the list by its distinct values in ascending order.
void uniqueSortIds(StoreCore::StoreCoreVectorT<int>& ids);

// The value in decimal (OverlayOps::intToString, the library's one writer
// of integers as text).
std::string intToText(int value);
std::string longToText(long value);

// Removes base path + suffix for each suffix that names an existing file.
void removeFilesWithSuffixes(const std::vector<std::string>& suffixes, const std::string& basePath);

} // namespace TaskRunner
} // namespace Vel
