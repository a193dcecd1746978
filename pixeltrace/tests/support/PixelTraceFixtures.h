#pragma once

// Small geometries for the raster-vector conversion tests, an owner for the
// traced outputs, and the burn of one geometry into a fresh converter.

#include <PixelTrace/RasterVectorConvert.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace PixelTraceTest {

typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> Owned;
typedef std::initializer_list<std::pair<double, double> > Coords;

inline Geometries::GeoVectorT<Geometries::Point> pointsOf(Coords coords)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& c : coords)
        points.push_back(Geometries::Point(c.first, c.second));
    return points;
}

inline Geometries::LineString* line(Coords coords)
{
    return Geometries::GeometryFactory::createLineString(pointsOf(coords));
}

// The ring through the corners, closed by repeating the first one.
inline Geometries::LinearRing* ring(Coords corners)
{
    Geometries::GeoVectorT<Geometries::Point> points = pointsOf(corners);
    points.push_back(points[0]);
    return Geometries::GeometryFactory::createLinearRing(points);
}

// The polygon of the first corner list with a hole for each other one.
inline Geometries::Polygon* polygon(std::initializer_list<Coords> rings)
{
    Geometries::Polygon* out = nullptr;
    for (Coords corners : rings) {
        if (out == nullptr)
            out = Geometries::GeometryFactory::createPolygon(ring(corners), true);
        else
            out->addInteriorRing(ring(corners), true);
    }
    return out;
}

// Geometries appended to a trace output, owned until the test ends.
class TraceOutput {
public:
    TraceOutput() = default;
    ~TraceOutput()
    {
        for (std::uint64_t i = 0; i < m_geometries.size(); ++i)
            Geometries::GeometryFactory::destoryGeometry(m_geometries[i]);
    }
    TraceOutput(const TraceOutput&) = delete;
    TraceOutput& operator=(const TraceOutput&) = delete;

    Geometries::GeoVectorT<Geometries::Geometry*>& vector() { return m_geometries; }
    std::uint64_t size() const { return m_geometries.size(); }
    const Geometries::Geometry* operator[](std::uint64_t i) const { return m_geometries[i]; }

private:
    Geometries::GeoVectorT<Geometries::Geometry*> m_geometries;
};

// A converter over the grid of size g with its minimum corner at the
// origin, holding the grids of the geometry (taken over).
inline PixelTrace::RasterVectorConvert burnt(Geometries::Geometry* geometry, double g = 1.0, double minX = 0,
                                             double minY = 0)
{
    PixelTrace::RasterVectorConvert convert;
    convert.setGridSize(g);
    convert.setEnvelope(minX, minY, minX + 100 * g, minY + 100 * g);
    convert.setRasterGeometry(geometry, true);
    convert.createRaster();
    return convert;
}

// The vertices of a line or ring as coordinate pairs.
inline std::vector<std::pair<double, double> > verticesOf(const Geometries::LineString* line)
{
    std::vector<std::pair<double, double> > out;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        out.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    return out;
}

} // namespace PixelTraceTest
} // namespace Vel
