#pragma once

// The road repair: short digitising hooks are cut off the dangling ends of
// road arcs, then the dangling ends are linked as the canal repair links
// them. A hook is a short first stretch whose bends grow steadily below a
// right angle; it is cut when it is no longer than the turn length epsilon
// and the turn length ratio epsilon of the line, and when the road bends
// away from it by the turn angle epsilon or more (a straight end keeps its
// vertices). Only ends at a node of one spoke are examined, so junctions
// stay joined, and a trimmed arc keeps its direction.

#include <RefineKernel/EntityRepair/CanalGeoRepair.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace RefineKernel {

class RoadGeoRepair : public CanalGeoRepair {
public:
    static RoadGeoRepair* create();
    static void destroy(RoadGeoRepair*& repair);

    RoadGeoRepair();
    RoadGeoRepair(const RoadGeoRepair& other);
    RoadGeoRepair& operator=(const RoadGeoRepair& other);
    ~RoadGeoRepair() override;

    // Does nothing.
    void reset() override;
    // processRoad.
    void process() override;

    void setTurnAngleEpsilon(double value) { m_turnAngleEpsilon = value; }
    double getTurnAngleEpsilon() const { return m_turnAngleEpsilon; }
    void setTurnLengthEpsilon(double value) { m_turnLengthEpsilon = value; }
    double getTurnLengthEpsilon() const { return m_turnLengthEpsilon; }
    void setTurnLengthRatioEpsilon(double value) { m_turnLengthRatioEpsilon = value; }
    double getTurnLengthRatioEpsilon() const { return m_turnLengthRatioEpsilon; }

    // trimRoad, then processDoubleLineConnnect.
    void processRoad();
    // Trims the dangling ends of every arc; arcs with nothing to cut are
    // left as they are.
    void trimRoad();

protected:
    // Both ends of the line trimmed as if both were dangling: a new line in
    // the input's direction (a copy when nothing is cut), null for null.
    Geometries::LineString* trimLineString(const Geometries::LineString* line) const;
    // The vertices from start to the last; false, out untouched, for a null
    // line or one of fewer than three vertices.
    bool trimOneSideLineString(const Geometries::LineString* line, std::size_t start,
                               Geometries::LineString*& out) const;

private:
    // The line with the hooks of the chosen ends cut, in the input's
    // direction; null when nothing is cut.
    Geometries::LineString* trimLineEnds(const Geometries::LineString* line, bool start, bool end) const;
    // Whether the hook at the start ending at vertex k may be cut: the road
    // bends away from it by the turn angle epsilon or more.
    bool hookBendReached(const Geometries::LineString* line, std::size_t k) const;

    double m_turnAngleEpsilon;
    double m_turnLengthEpsilon = 15;
    double m_turnLengthRatioEpsilon = 0.333333334;
};

// The hook at the start of the line: 1 none, 2 a hook longer than the
// length limit or the ratio limit of the line length, 3 a hook ending at
// vertex out (set only then).
char checkEndHook(const Geometries::LineString* line, double lineLength, int& out, double lengthLimit,
                  double ratioLimit);
// The last vertex of the hook at the start: the bends against the first
// segment (angles[i] at vertex i + 1) grow steadily below a right angle;
// -1 when no hook remains within a third of the line.
int findEndHookVertex(const Geometries::LineString* line, const std::vector<double>& angles);
// The length of the first count segments (the whole line for -1 or count
// at least the segment count).
double leadingLength(const Geometries::LineString* line, int count);

} // namespace RefineKernel
} // namespace Vel
