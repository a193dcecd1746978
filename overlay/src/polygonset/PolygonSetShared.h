#pragma once

// What both polygon set operators share: reading the stores for their
// geometries (whole or one class), the class values of a store list, the
// split of results into single parts and the export of the parts as copies
// of the subject features under them.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
}

namespace OverlayOps {
namespace PolygonSetShared {

typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
typedef std::function<void(const Geometries::Geometry&)> GeometryVisit;

// Every geometry of the store, its attributes ignored and its filters
// cleared; a null store is passed over.
void readWhole(StoreCore::DataStore* store, const GeometryVisit& visit);
// The geometries of the features whose field equals the value. False, with
// the reason in LastError, when the store refused the condition or its code
// page cannot hold it.
bool readClass(StoreCore::DataStore* store, const std::string& field, const std::string& value,
    const GeometryVisit& visit);
// The distinct values of the field over the stores, in byte order, each once.
std::vector<std::string> classValues(const StoreList& stores, const std::string& field);

// The geometry itself for a line string, ring or polygon, the members of a
// multi line string or multipolygon; nothing for anything else.
void singlePolylineLineOrPolygon(Geometries::Geometry* geometry, GeometryList& out);
// The members of a collection, or the geometry, through the above.
void singleParts(Geometries::Geometry* geometry, GeometryList& out);
void singleParts(const GeometryList& geometries, GeometryList& out);

// The parts written to the result stores with the values of the subject
// feature under each (lowest store, then FID); a part under none gets
// default values in the first result store. False, with the reason in
// LastError, when nothing can be exported or a store refused an insert.
bool exportResults(const StoreList& subjects, const StoreList& results, const GeometryList& geometries,
    double fuzzyTolerance);
// Every part into the one store with default values.
bool exportToStore(StoreCore::DataStore* store, const GeometryList& geometries);

// Writes each part of the result as a feature with the source's values
// (the single-feature insert). False, with the reason, on a refused insert.
bool insertParts(StoreCore::DataStore* store, StoreCore::Feature& source, Geometries::Geometry* result);

void releaseAll(GeometryList& list);

} // namespace PolygonSetShared
} // namespace OverlayOps
} // namespace Vel
