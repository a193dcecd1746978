#pragma once

// The entry point of the reshaping ("plastic") edits: mirroring, the set
// operations on two geometries or folded over a list, and the dispatch of
// the reshaping edits by their GeometryPlasticType number to the line and
// polygon edits (PolylinePlastic, PolygonPlastic).
//
// Static operations. Every geometry returned, written to an out geometry or
// appended to an output list is new and belongs to the caller
// (GeometryFactory::destoryGeometry); inputs are never changed.

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries

namespace CartoKernel {

// The numbering shared with the editing tools and the host control. The
// kernel serves 0, 1, 2, 3, 8, 11, 12, 13, 14, 16, 19 and 20 (see the
// dispatchers); the other values give nothing.
enum GeometryPlasticType {
    GPT_Union = 0,
    GPT_Intersection = 1,
    GPT_Difference = 2,
    GPT_Xor = 3,
    GPT_Compound = 4,
    GPT_Decompound = 5,
    GPT_Split = 6,
    GPT_FrontSplit = 7,
    GPT_SplitSelf = 8,
    GPT_Break = 9,
    GPT_Clip = 10,
    GPT_Smash = 11,
    GPT_Swap = 12,
    GPT_LinkTopo = 13,
    GPT_LinkSequence = 14,
    GPT_Mirror = 15,
    GPT_HolizePolygon = 16,
    GPT_Prolong = 17,
    GPT_Shorten = 18,
    GPT_Compress = 19,
    GPT_Smooth = 20,
    GPT_Parallel = 21
};

class GeometryPlastic {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // out = a copy mirrored across the straight line through a and b (the
    // axis line's first two vertices). Points, lines, rings, polygons and
    // their multi forms are mirrored; collections and Z types are copied
    // unchanged. A null geometry, or an axis line of fewer than two
    // vertices, gives null.
    static void symmetryGeometry(const Geometries::Geometry* geometry, const Geometries::Point& a,
                                 const Geometries::Point& b, Geometries::Geometry*& out);
    static void symmetryGeometry(const Geometries::Geometry* geometry, const Geometries::LineString* axis,
                                 Geometries::Geometry*& out);
    // out = a copy reflected through the centre (v becomes 2 centre - v).
    static void symmetryGeometry(const Geometries::Geometry* geometry, const Geometries::Point& centre,
                                 Geometries::Geometry*& out);

    // The set operations of the geometry bridge; out is exactly their result.
    static void unionGeometry(const Geometries::Geometry* a, const Geometries::Geometry* b,
                              Geometries::Geometry*& out);
    static void intersectGeometry(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                  Geometries::Geometry*& out);
    static void xOrGeometry(const Geometries::Geometry* a, const Geometries::Geometry* b, Geometries::Geometry*& out);
    static void differenceGeometry(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                   Geometries::Geometry*& out);
    // Folded over the members in list order: null for an empty list, a copy
    // of a single member, null as soon as a running result is null.
    static void unionGeometry(const GeometryList& geometries, Geometries::Geometry*& out);
    static void intersectGeometry(const GeometryList& geometries, Geometries::Geometry*& out);

    // 0 union, 1 intersection, 2 difference, 3 and 16 symmetric difference;
    // null for any other value.
    static Geometries::Geometry* operateGeometry(const Geometries::Geometry* a, const Geometries::Geometry* b,
                                                 GeometryPlasticType type);

    // One geometry (a null one leaves the output untouched; otherwise it is
    // cleared): 8 lines split at their own crossings, 11 exploded into parts
    // (a line into its segments, a multi-line or multipolygon into copies of
    // its members), 12 line directions reversed, 19 and 20 a line string
    // simplified by the tolerance.
    static void plasticGeometry(const Geometries::Geometry* geometry, GeometryList& output, GeometryPlasticType type,
                                double tolerance);
    // A list (the output is cleared): 0 and 1 the folded union or
    // intersection, 13 the lines joined end to end within the tolerance, 14
    // the lines concatenated in list order.
    static void plasticGeometry(const GeometryList& geometries, GeometryList& output, GeometryPlasticType type,
                                double tolerance);
};

} // namespace CartoKernel
} // namespace Vel
