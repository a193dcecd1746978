#pragma once

// Thins the vertices of one line in a single pass, in place. A middle
// vertex goes when both its segments are shorter than the length limit, or
// when the line runs through it within the angle limit (radians) of a
// straight angle. After a removal the walk skips the next vertex, so two
// neighbouring vertices are never both removed in one call; process may be
// called again on the thinned line. The line stays the caller's.

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class LineStringPtsComprocess {
public:
    LineStringPtsComprocess() = default;
    LineStringPtsComprocess(const LineStringPtsComprocess&) = default;
    LineStringPtsComprocess& operator=(const LineStringPtsComprocess&) = default;
    ~LineStringPtsComprocess() = default;

    static LineStringPtsComprocess* create();
    static void destroy(LineStringPtsComprocess*& object);

    // Replaces the line to thin (not owned).
    void addOriginalLine(Geometries::LineString* line) { m_line = line; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }
    double getAngleEpsilon() const { return m_angleEpsilon; }

    // Thins the line in place and returns it; null without a line. A line of
    // fewer than three points comes back unchanged.
    Geometries::LineString* process();
    // Nothing to forget: the object holds its settings only.
    void reset() {}

private:
    Geometries::LineString* m_line = nullptr;
    double m_lengthEpsilon = 0;
    double m_angleEpsilon = 0;
};

} // namespace CartoKernel
} // namespace Vel
