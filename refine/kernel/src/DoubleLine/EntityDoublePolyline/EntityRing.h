#pragma once

// Ring stretches and the double polylines made of them, shared by the
// outline cut and its variants. A stretch a->b walks the closed ring
// forward from vertex a to vertex b, wrapping past the closing vertex.

#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class LineString;
} // namespace Geometries

namespace RefineKernel {
namespace EntityRing {

using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

// Null when a = b.
Geometries::LineString* getLineStringFormIndexs(const Geometries::LinearRing* ring, std::size_t a, std::size_t b);
// 0 when a = b.
double cacStretchLength(const Geometries::LinearRing* ring, std::size_t a, std::size_t b);
// The angle at vertex a between its two neighbours, 0 to pi.
double cacVertexAngle(const Geometries::LinearRing* ring, std::size_t a);
// Stretches a->b and c->d: with byFirst the first, then the second reversed;
// else the second, then the first reversed. Appended to out.
void makeDoublePolyline(const Geometries::LinearRing* ring, std::size_t a, std::size_t b, std::size_t c,
                        std::size_t d, bool byFirst, GeometryList& out);
// The two halves between a and b, running the same way.
void cacDoubleLine1(const Geometries::LinearRing* ring, std::size_t a, std::size_t b, bool byFirst,
                    GeometryList& out);

struct CutSettings {
    bool byFirst;
    double maxWidth;
};

// The cut variants over the corner list V merged with the cut vertices
// (positions i, j); true when they appended a result.
bool cutAtSharpStart(const Geometries::LinearRing* ring, std::size_t i, std::size_t j,
                     const std::vector<std::size_t>& v, const CutSettings& settings, GeometryList& out);
bool cutAtSharpEnd(const Geometries::LinearRing* ring, std::size_t i, std::size_t j,
                   const std::vector<std::size_t>& v, const CutSettings& settings, GeometryList& out);
bool cutWithLongFirstSide(const Geometries::LinearRing* ring, std::size_t i, std::size_t j,
                          std::vector<std::size_t> v, const CutSettings& settings, GeometryList& out);
bool cutWithAdjacentEnd(const Geometries::LinearRing* ring, std::size_t i, std::size_t j,
                        std::vector<std::size_t> v, const CutSettings& settings, GeometryList& out);
bool cutByEndCaps(const Geometries::LinearRing* ring, std::size_t i, std::size_t j,
                  const std::vector<std::size_t>& v, const CutSettings& settings, GeometryList& out);

} // namespace EntityRing
} // namespace RefineKernel
} // namespace Vel
