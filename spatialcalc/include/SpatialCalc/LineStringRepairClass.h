#pragma once

// Reshapes one line string or ring in place for cartographic generalization:
// a point clean-up (near points, spikes, nearly straight vertices), removal
// of small U- and V-shaped pockets and protrusions, cutting of acute
// corners, replacement of arc-like runs and of right-angle staircases.
//
// The object holds only its 27 parameters; callers set the public fields
// directly and may run any number of passes on any lines with one object.
// Every pass edits the geometry the pointer designates (the pointer is never
// replaced, a ring stays a ring) and accepts a null line, which it leaves
// alone. Angles are radians, lengths and areas in coordinate units. No pass
// leaves a ring with fewer than three distinct corners (a ring of no area):
// a pass that would leaves the ring as it was, save the clean-up's emptying
// of a ring left with two points or fewer.
//
// Angle conventions: the angle at a vertex is the unsigned angle between its
// two edges (PI straight, small angles sharp); the clean-up's corner tests
// use the deflection instead (0 straight on, PI a full reversal). Convexity
// of a ring's vertex is judged against the ring's own orientation, so a
// concave vertex of a hole is a bulge of its polygon.

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace SpatialCalc {

class LineStringRepairClass {
public:
    typedef Geometries::LineString LineString;

    // ---- Point clean-up (fields 1-4) -------------------------------------------
    // Points nearer than this to the last kept point go; negative: no
    // near-point step, and no near test for the new points of the bend passes.
    double nearPointDistanceLimit;
    // Largest deflection of a removable nearly straight vertex; negative: no
    // smooth-corner step. Spikes (deflection 3.0 or more) always go.
    double smoothAngleLimit;
    // Largest |AB| + |BC| and largest triangle area at a removable smooth
    // vertex; negative or ConstValue::MAXVALUE: no such limit.
    double smoothLengthLimit;
    double smoothAreaLimit;

    // ---- Bend passes ------------------------------------------------------------
    // Per shape kind: the largest corner angle, the area below which a shape
    // is removed (0 or less switches the pass off), the largest share of the
    // ring's area, and for U shapes the narrowness above which a shape
    // qualifies and the width of its widest inner circle below which it
    // qualifies (both only when above 0). A hole swaps the sunken and convex
    // sets, since its dents are bulges of the polygon.
    double vSunkunLimitAngle;
    double vSunkunLimitArea;
    double vSunkunLimitAreaPercent;
    double uSunkunLimitAngle;
    double uSunkunLimitArea;
    double uSunkunLimitAreaPercent;
    double uSunkunLimitNarrow;
    double uSunkunLimitMaxWidth;
    double vConvaxLimitAngle;
    double vConvaxLimitArea;
    double vConvaxLimitAreaPercent;
    double uConvaxLimitAngle;
    double uConvaxLimitArea;
    double uConvaxLimitAreaPercent;
    double uConvaxLimitNarrow;
    double uConvaxLimitMaxWidth;

    // ---- Acute corners ------------------------------------------------------------
    // Vertices with an angle below the limit are cut across by a segment of
    // the cut length; either at 0 or less switches the pass off.
    double acuteAngleLimit;
    double acuteCutLenLimit;

    // ---- Circular arcs ---------------------------------------------------------------
    // Arc vertices have an angle above arcAngleLimit, edges within ratio of
    // the local mean length, and angles within difference of their
    // neighbour's; any of the three at 0 or less switches the pass off.
    double arcAngleLimit;
    double ratio;
    double difference;

    // ---- Right-angle steps --------------------------------------------------------------
    // The nominal right angle (a step corner lies within five degrees of it)
    // and the largest ratio between neighbouring step edges; either at 0 or
    // less switches the pass off.
    double rightAngleLimit;
    double ratioRightAngle;

    static LineStringRepairClass* Create();
    // Deletes the object and nulls the pointer; null does nothing.
    static void Destroy(LineStringRepairClass*& object);

    // The defaults: every pass but the clean-up switched off.
    LineStringRepairClass();
    // Gives every field its default again.
    void Reset();

    // The point clean-up. An unclosed ring is closed first. A ring left with
    // two points or fewer is emptied, one left with more points but fewer
    // than three distinct corners stays as it was; an open line keeps at
    // least its two end points.
    void PreDealLineString(LineString*& line) const;

    // The bend passes: each repeats the clean-up, removes the qualifying
    // shape of smallest area (ties: the one nearer the end of the list) and
    // starts again, until no shape qualifies. isInnerRing: the ring is a hole.
    void DealUSunken(LineString*& line, bool isInnerRing) const;
    void DealVSunken(LineString*& line, bool isInnerRing) const;
    void DealUConvax(LineString*& line, bool isInnerRing) const;
    void DealVConvax(LineString*& line, bool isInnerRing) const;

    // True when an acute vertex was met (all met are cut); false when the
    // pass is off, the line is null or shorter than three points, or the cuts
    // would leave a ring fewer than three distinct corners (it stays).
    bool DealAcute(LineString*& line) const;
    // False, unchanged, when the pass is off or the line is null or shorter
    // than three points; true otherwise.
    bool DealCircularArcChazhi(LineString*& line) const;
    // False, unchanged, when the pass is off or the line is null or shorter
    // than six points; true otherwise.
    bool DealRightAngleStep(LineString*& line) const;

    // Clean-up, arcs, the four bend passes twice (U sunken, U convex,
    // V sunken, V convex), acute corners until none is left (at most as many
    // rounds as the line has points), right-angle steps. Returns true.
    bool DealAll(LineString*& line, bool isInnerRing) const;
};

} // namespace SpatialCalc
} // namespace Vel
