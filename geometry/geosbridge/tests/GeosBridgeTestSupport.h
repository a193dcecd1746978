/*
 * Helpers shared by the bridge tests: they build geometries from vertex lists or WKT, turn them
 * back into text, compare them and release them. The make functions return raw pointers, so a test
 * wraps the result in Owned or hands it to a parent geometry, while fromWkt already returns an
 * owner.
 */
#pragma once

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace GeosBridgeTest {

using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;

// Makes unique_ptr release through the factory instead of plain delete; unique_ptr does not call
// it for null.
struct GeometryDeleter
{
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
template <class T = Geometry>
using Owned = std::unique_ptr<T, GeometryDeleter>;
using GeometryPtr = Owned<Geometry>;

using XY = std::pair<double, double>;

inline GeometryPtr fromWkt(const char* wkt)
{
    // A null from the parser becomes an empty pointer, so callers can test the result directly.
    return GeometryPtr(Vel::GeosBridge::GeometryAlgo::geometryFromWKT(wkt));
}

// GEOS's WKT of a geometry, or "<null>".
inline std::string wktOf(const Geometry* geometry)
{
    char* text = Vel::GeosBridge::GeometryAlgo::geometryToWKT(geometry);
    if (text == nullptr)
        return "<null>";
    // The copy has to be taken before freeBuffer releases the text.
    std::string result(text);
    Vel::GeosBridge::GeometryAlgo::freeBuffer(text);
    return result;
}

// Same structure and coordinates; GEOS's text form differs between versions,
// so geometries are compared, not strings.
inline bool sameGeometry(const Geometry* actual, const char* expectedWkt, double tolerance = 1e-9)
{
    GeometryPtr expected = fromWkt(expectedWkt);
    // Expected text that does not parse gives false, so a mistyped expectation fails the test.
    return actual != nullptr && expected
        && Vel::GeosBridge::GeometryAlgo::equalsexact(actual, expected.get(), tolerance);
}

template <class Line>
Line* fillLine(Line* line, std::initializer_list<XY> vertices)
{
    for (const XY& v : vertices)
        line->appendPoint(v.first, v.second);
    return line;
}

inline Vel::Geometries::LineString* makeLine(std::initializer_list<XY> vertices)
{
    return fillLine(GeometryFactory::createLineString(), vertices);
}

inline Vel::Geometries::LinearRing* makeRing(std::initializer_list<XY> vertices)
{
    return fillLine(GeometryFactory::createLinearRing(), vertices);
}

// The axis-parallel square [x, x + size] x [y, y + size], counter-clockwise.
inline Vel::Geometries::Polygon* makeSquare(double x, double y, double size)
{
    // makeSquare(5, 5, 1) visits (5 5), (6 5), (6 6), (5 6) and (5 5) again; makeRing does not
    // close a ring itself.
    return GeometryFactory::createPolygon(
        makeRing({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}), true);
}

} // namespace GeosBridgeTest
