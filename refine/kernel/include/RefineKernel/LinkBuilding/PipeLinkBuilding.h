#ifndef VEL_REFINEKERNEL_PIPELINKBUILDING_H
#define VEL_REFINEKERNEL_PIPELINKBUILDING_H

// Links pipe lines that end at attachment polygons to the buildings behind
// them or to each other. So far only the point helpers of the linking:
//   findNearEnd         the end of a line near a geometry;
//   cacNearestListPoint the point of a list nearest a point;
//   hasEqualPoint       whether a list holds a point;
//   cacCrossPoints      the single-point crossings of a set of lines.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace RefineKernel {

class PipeLinkBuilding {
public:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;

    // The end of the line strictly nearer the geometry, within the squared
    // distance limit: its vertex, the vertex next to it and which end it is
    // (0 first, 1 last). False on a tie, beyond the limit, for a null
    // argument or a line of fewer than two vertices.
    static bool findNearEnd(const Geometries::LineString* line, const Geometries::Geometry* geometry,
                            double squaredLimit, Geometries::Point& end, Geometries::Point& neighbour,
                            int& whichEnd);
    // The first point of the list at the least distance; false for none.
    static bool cacNearestListPoint(const Geometries::Point& point, const PointList& points,
                                    Geometries::Point& nearest);
    // Whether a point of the list lies within the squared tolerance.
    static bool hasEqualPoint(const Geometries::Point& point, const PointList& points, double squaredTolerance);
    // Adds the crossing of every pair of lines (i before j) that is a single
    // point; whether any was added.
    static bool cacCrossPoints(const LineList& lines, PointList& points);
};

} // namespace RefineKernel
} // namespace Vel

#endif
