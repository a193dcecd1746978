#pragma once

// Line simplification: one place for simplifying lines and the rings of
// polygons by a method number. Static operations only; every geometry
// returned is new and belongs to the caller (GeometryFactory::destoryGeometry).
//
// Method numbers of simplifyGeometryGeneral:
//   0 bend-tree simplification (distance of the vertices of a flat bend
//   from the midpoint of its chord), 1 circle (spacing of kept vertices),
//   2 gradual (triangle area), 3 Douglas-Peucker (distance),
//   4 Li-Openshaw (circle radius), 5 three-point length (height),
//   6 three-length ratio (detour ratio), 7 three-point angle in the turning
//   form (radians), 8 Douglas-Peucker with Li-Openshaw (circle radius).
//   Other numbers give null for each line.

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

class LineSimplifyPara;

class LineStringSimplifier {
public:
    // Bend-tree simplification of one line: the outermost bends whose
    // vertices all lie within tolerance of their chord's midpoint are
    // flattened, pass after pass. A two-point line gives a copy; a line
    // that crosses itself is cleaned first, and null comes back when it
    // cannot be cleaned.
    static Geometries::LineString* simplify(const Geometries::LineString* line, double tolerance);
    // The same with the tolerance (targetScale - sourceScale) * sov; a copy
    // when the source scale is not smaller than the target scale.
    static Geometries::LineString* simplify(const Geometries::LineString* line, double sourceScale,
                                            double targetScale, double sov);
    // The same with the bend test of para.method; a copy for a method other
    // than 1, 2, 4, 8 or 16.
    static Geometries::LineString* simplify(const Geometries::LineString* line, const LineSimplifyPara& para);

    // A new geometry of the input's kind, or null. Rings stay closed: rings
    // (and near rings, whose ends lie within the tolerance) are cut in two
    // halves for the methods that do not handle cycles, and the halves
    // joined again. A line simplified down to a single point is left out.
    static Geometries::Geometry* simplifyGeometryGeneral(const Geometries::Geometry* geometry, double tolerance,
                                                         int method, bool removeShortRing, bool removeShortLine,
                                                         bool splitRingAtFarthestVertex, double fuzzyTolerance,
                                                         double intersectionEpsilon);
    // The same with the tolerance from the scales (sov itself for method 7).
    static Geometries::Geometry* simplifyGeometryGeneral(const Geometries::Geometry* geometry, double sourceScale,
                                                         double targetScale, double sov, int method,
                                                         bool removeShortRing, bool removeShortLine,
                                                         bool splitRingAtFarthestVertex, double fuzzyTolerance,
                                                         double intersectionEpsilon);
    // The three-point angle on every line and ring of the geometry, each
    // whole (no ring cut); with removeShortLine a two-point result no longer
    // than the angle value is dropped. removeShortRing,
    // splitRingAtFarthestVertex and the two doubles are accepted unused.
    static Geometries::Geometry* simplifyThreePointAngle(const Geometries::Geometry* geometry, double angle,
                                                         bool useTurnAngle, bool removeShortRing,
                                                         bool removeShortLine, bool splitRingAtFarthestVertex,
                                                         double fuzzyTolerance, double intersectionEpsilon);
    // Removes the tips of narrow spikes (sides at most length, angle at
    // most angle) from every line and ring; keepRingStart keeps vertex 0 of
    // rings. removeShortRing is accepted unused.
    static Geometries::Geometry* simplifyThreePointAcuteAngle(const Geometries::Geometry* geometry, double length,
                                                              double angle, bool removeShortRing,
                                                              bool removeShortLine, bool keepRingStart);
    // (targetScale - sourceScale) * sov.
    static double getTargetScaleSOV(double sourceScale, double targetScale, double sov);
    // Degrees per metre (8.983148615910331e-6) for geographic data, else 1.
    static double cacGeographyScale(bool geographic);

    // ---- Single-line methods ------------------------------------------------
    // Each returns a new line string, or null (null or too short input).

    static Geometries::LineString* simplifyUsingCircle(const Geometries::LineString* line, double radius);
    static Geometries::LineString* simplifyUsingGradual(const Geometries::LineString* line, double area);
    static Geometries::LineString* simplifyDouglasPeucker(const Geometries::LineString* line, double tolerance);
    // Li-Openshaw: a circle of the radius rolls along the line; each step
    // keeps the midpoint of the chord it cuts. Null when the walk does not
    // end (a bound on its steps is hit).
    static Geometries::LineString* simplifyUsingLiOpenShaw(const Geometries::LineString* line, double radius,
                                                           double epsilon);
    // The same walk pinned to the Douglas-Peucker survivors among the
    // vertices turning by about a right angle.
    static Geometries::LineString* simplifyUsingDPLiOpenShaw(const Geometries::LineString* line, double radius,
                                                             double epsilon);

    // Vertex-removal methods: a closed line is treated as a cycle and comes
    // back closed.
    static Geometries::LineString* simplifyThreePointAngle(const Geometries::LineString* line, double angle,
                                                           bool useTurnAngle);
    // In place: the line receives the result (and stays empty without one).
    static void simplifyThreePointAngle2(Geometries::LineString* line, double angle, bool useTurnAngle);
    static Geometries::LineString* simplifyThreePointLength(const Geometries::LineString* line, double length);
    static Geometries::LineString* simplifyThreeLengthRatio(const Geometries::LineString* line, double ratio);
    // Keeps about share times the point count (at least two points); removes
    // at least one vertex from a line of more than two points.
    static Geometries::LineString* simplifyLengthRatio(const Geometries::LineString* line, double share);

    LineStringSimplifier() = delete;
};

} // namespace CartoKernel
} // namespace Vel
