#pragma once

// Lines cut to an axis-parallel rectangle with a parametric segment clipper
// (Liang-Barsky); the boundary counts as inside. Results are new geometries
// owned by the caller: null, a LineString, or a MultiLineString of the
// pieces in order along the lines.

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineString;
class MultiLineString;
}  // namespace Geometries

namespace Algorithm {

class LineStringClipper
{
public:
    static Geometries::Geometry* clipLineString(const Geometries::LineString* line,
        const Geometries::Envelope& envelope);
    static Geometries::Geometry* clipLineStrings(const Geometries::GeoVectorT<Geometries::LineString*>& lines,
        const Geometries::Envelope& envelope);
    static Geometries::Geometry* clipLineStrings(const Geometries::MultiLineString* lines,
        const Geometries::Envelope& envelope);

private:
    LineStringClipper() = delete;
};

}  // namespace Algorithm
}  // namespace Vel
