#pragma once

// The operator's own line simplifiers, methods 11 to 13 of
// LineStringSimplify::simplifyGeneral: sharp-spike removal (11), a
// Douglas-Peucker with a vertex limit (12) and a circle walk between the
// inflection vertices of a line (13), with the treatment of closed and
// nearly closed lines (cut in two halves, each simplified, joined again).
//
// Every geometry returned is new and belongs to the caller
// (GeometryFactory::destoryGeometry); null means nothing is left to write.
// Point equality is exact; tolerances are in ground units.

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

class LineSimplifyMethods {
public:
    static constexpr int kSpikeRemoval = 11;
    static constexpr int kLimitedDouglasPeucker = 12;
    static constexpr int kCircleWalk = 13;

    // Whether the method number is one of the three above.
    static bool isOwnMethod(int method);

    // Lines, rings, polygons (a polygon whose exterior gives nothing gives
    // nothing; holes that give nothing are dropped) and their multi forms;
    // null for other types.
    static Geometries::Geometry* simplifyGeometryExt(const Geometries::Geometry* geometry, double tolerance,
        int method, bool removeShortRing, bool removeShortLine, double fuzzyTolerance, int stepCount,
        double acuteAngle);
    // One line: a closed line is cut along its main skeleton, a nearly
    // closed one at its vertex farthest from the chord; the halves are
    // simplified and joined. When the cut fails, a half simplifies to
    // nothing or the halves no longer meet, the whole line is simplified.
    static Geometries::LineString* simplifyLineExt(const Geometries::LineString* line, double tolerance, int method,
        bool removeShortRing, bool removeShortLine, double fuzzyTolerance, int stepCount, double acuteAngle);

    // 0 open, 1 closed, 2 nearly closed (ends within the tolerance while the
    // envelope is larger than it).
    static int getClosedState(const Geometries::LineString* line, double tolerance);

    // Method 11: removes, lowest position first, the vertices whose two
    // neighbours and the vertex lie within the tolerance of each other and
    // whose angle is at most acuteAngle (radians).
    static Geometries::LineString* removeSharpSpikes(const Geometries::LineString* line, double tolerance,
        double acuteAngle);
    // Method 12: Douglas-Peucker that keeps the ends and at most stepCount
    // split vertices, the first found (pre-order); a negative count keeps
    // every split vertex. A tolerance of 0 keeps only the ends.
    static Geometries::LineString* simplifyDPLimited(const Geometries::LineString* line, double tolerance,
        double fuzzyTolerance, int stepCount);
    // Method 13: between consecutive inflection vertices a circle of the
    // radius walks along the line, each step keeping the midpoint of its
    // move. A radius of 0 or less gives a copy.
    static Geometries::LineString* simplifyCircleWalk(const Geometries::LineString* line, double radius,
        double fuzzyTolerance);

    LineSimplifyMethods() = delete;
};

} // namespace CartoKernel
} // namespace Vel
