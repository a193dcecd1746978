#pragma once

// The only way to make the heap geometries, and the one way to release them.
// Every object returned belongs to the caller, who releases it exactly once
// with destoryGeometry or hands it to an owner that takes it over.
// Take-over flags: true hands the given objects to the new geometry, false
// makes it store clones and leaves them with the caller.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace Geometries {

class Point;
class PointZ;
class PointID;
class LineString;
class LineStringZ;
class LinearRing;
class LinearRingZ;
class Polygon;
class PolygonZ;
class GeometryCollection;
class MultiPoint;
class MultiPointZ;
class MultiLineString;
class MultiLineStringZ;
class MultiPolygon;
class MultiPolygonZ;

class GeometryFactory {
public:
    GeometryFactory& operator=(const GeometryFactory&) = default;

    static Point* createPoint();
    static Point* createPoint(const Point& p);
    static Point* createPoint(double x, double y);
    static PointZ* createPointZ();
    static PointZ* createPointZ(const PointZ& p);
    static PointZ* createPointZ(double x, double y, double z);
    static PointID* createPointID();
    static PointID* createPointID(const Point& p, int id, char layerID);
    static PointID* createPointID(double x, double y, int id, char layerID);

    static LineString* createLineString();
    static LineString* createLineString(const GeoVectorT<Point>& points);
    // Takes over the points' storage; the argument is left empty and usable.
    static LineString* createLineString(GeoVectorT<Point>&& points);
    static LineStringZ* createLineStringZ();
    static LineStringZ* createLineStringZ(const GeoVectorT<PointZ>& points);
    static LineStringZ* createLineStringZ(GeoVectorT<PointZ>&& points);
    // Nothing checks or closes a ring.
    static LinearRing* createLinearRing();
    static LinearRing* createLinearRing(const GeoVectorT<Point>& points);
    static LinearRing* createLinearRing(GeoVectorT<Point>&& points);
    static LinearRingZ* createLinearRingZ();
    static LinearRingZ* createLinearRingZ(const GeoVectorT<PointZ>& points);
    static LinearRingZ* createLinearRingZ(GeoVectorT<PointZ>&& points);

    // An empty exterior ring and no holes.
    static Polygon* createPolygon();
    // A ring passed by a pointer to const and taken over becomes owned by the
    // polygon all the same.
    static Polygon* createPolygon(const LinearRing* exterior, bool takeOver);
    static Polygon* createPolygon(const LinearRing* exterior, const GeoVectorT<LinearRing*>& holes, bool takeOver);
    static PolygonZ* createPolygonZ();
    static PolygonZ* createPolygonZ(const LinearRingZ* exterior, bool takeOver);
    static PolygonZ* createPolygonZ(const LinearRingZ* exterior, const GeoVectorT<LinearRingZ*>& holes,
        bool takeOver);

    static GeometryCollection* createGeometryCollection();
    // The entries must not be null; the collection takes the SRID of the last.
    static GeometryCollection* createGeometryCollection(const GeoVectorT<Geometry*>& members, bool takeOver);
    static MultiLineString* createMultiLineString();
    static MultiLineString* createMultiLineString(const GeoVectorT<LineString*>& members, bool takeOver);
    static MultiLineStringZ* createMultiLineStringZ();
    static MultiLineStringZ* createMultiLineStringZ(const GeoVectorT<LineStringZ*>& members, bool takeOver);
    static MultiPolygon* createMultiPolygon();
    static MultiPolygon* createMultiPolygon(const GeoVectorT<Polygon*>& members, bool takeOver);
    static MultiPolygonZ* createMultiPolygonZ();
    static MultiPolygonZ* createMultiPolygonZ(const GeoVectorT<PolygonZ*>& members, bool takeOver);
    static MultiPoint* createMultiPoint();
    // A heap copy of every point; SRID of the last point. The moved-from form
    // copies too and leaves the argument as it was.
    static MultiPoint* createMultiPoint(const GeoVectorT<Point>& points);
    static MultiPoint* createMultiPoint(GeoVectorT<Point>&& points);
    // Copies the pointed-to points (null entries contribute nothing); with
    // consume true the pointed-to points are deleted afterwards.
    static MultiPoint* createMultiPoint(const GeoVectorT<Point*>& points, bool consume);
    static MultiPointZ* createMultiPointZ();
    static MultiPointZ* createMultiPointZ(const GeoVectorT<PointZ>& points);
    static MultiPointZ* createMultiPointZ(GeoVectorT<PointZ>&& points);
    static MultiPointZ* createMultiPointZ(const GeoVectorT<PointZ*>& points, bool consume);

    // Deletes g through its virtual destructor; null is ignored.
    static void destoryGeometry(const Geometry* g);
    // A new plane geometry made from a Z geometry (and collections), SRID 0;
    // null for null and for anything there is nothing to convert in.
    static Geometry* flattenGeometry(Geometry* g);
    // A new Z geometry made from a plane geometry (and collections), z = 0,
    // SRID 0; null for null and for anything there is nothing to convert in.
    static Geometry* promoteGeometry(Geometry* g);

private:
    GeometryFactory() {}
    ~GeometryFactory() {}
};

} // namespace Geometries
} // namespace Vel
