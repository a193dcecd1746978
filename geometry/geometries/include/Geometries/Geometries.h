#ifndef VEL_GEOMETRIES_GEOMETRIES_H
#define VEL_GEOMETRIES_GEOMETRIES_H

// Every public class of the Geometries library.

#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/EnvelopeZ.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiLineStringZ.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPointZ.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/MultiPolygonZ.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>
#include <Geometries/Vector.h>

#endif
