#pragma once

// Whether two outer rings approach each other along a stretch, judged
// round the shortest segment between them: the gap is triangulated, the
// triangles bridging the two outlines within the buffer distance are kept,
// and the stretch of each outline along that strip is compared with the
// rest of the outline (by the rate) and with the polygon's main line. Mode
// 0: the pattern is present; 1: it is not. Nothing is written when the
// test cannot be made. The rings and the line are borrowed; a call keeps
// nothing.

#include <cstdint>

namespace Vel {
namespace Geometries {
class LinearRing;
class LineString;
} // namespace Geometries

namespace CartoKernel {

class RingProximityMode {
public:
    RingProximityMode() = default;
    RingProximityMode(const RingProximityMode&) = default;
    RingProximityMode& operator=(const RingProximityMode&) = default;
    ~RingProximityMode() = default;

    static RingProximityMode* create();
    static void destroy(RingProximityMode*& mode);

    void setLinearRingA(const Geometries::LineString* ring) { m_ringA = ring; }
    void setLinearRingB(const Geometries::LineString* ring) { m_ringB = ring; }
    // The segment joining the nearest points of the two outlines.
    void setLineString(const Geometries::LineString* line) { m_line = line; }
    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }
    void setRate(double value) { m_rate = value; }
    double getRate() const { return m_rate; }
    // Bit 1: both outlines must pass; bit 2: one must; without either no
    // pair is a candidate (mode 1).
    void setProcessMode(std::uint8_t mode) { m_processMode = mode; }
    void setGeographic(bool geographic) { m_geographic = geographic; }

    // True when a mode was written.
    bool process(int& mode) const;

private:
    const Geometries::LineString* m_ringA = nullptr;
    const Geometries::LineString* m_ringB = nullptr;
    const Geometries::LineString* m_line = nullptr;
    double m_bufferDis = 0.0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 0.00001;
    double m_redundancyVertexTolerance = 0.001;
    double m_rate = 1.0;
    std::uint8_t m_processMode = 1;
    bool m_geographic = false;
};

} // namespace CartoKernel
} // namespace Vel
