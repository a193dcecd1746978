#pragma once

// A cursor along a line that answers cacPointAtRatio for a run of
// non-decreasing targets without walking from the start each time. The
// running sum is accumulated in the same order as a walk from the start, so
// every answer is bit for bit the one of cacPointAtRatio; a smaller target
// restarts the walk.

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace OrnamentKernel {

class LineWalker {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The line must outlive the walker.
    explicit LineWalker(const Geometries::LineString* line);

    bool usable() const { return m_segments > 0; }
    double length() const { return m_length; }

    // As cacPointAtRatio(line, t).
    Geometries::Point pointAtRatio(double t);
    // The first segment at whose end the running length reaches s (the last
    // segment when none does); usable lines only.
    std::size_t carrier(double s);
    const Geometries::Point& vertex(std::size_t i) const { return m_line->getPoint(i); }
    std::size_t segmentCount() const { return m_segments; }

private:
    // The first segment whose running end length reaches target, or kNone.
    std::size_t advance(double target);

    const Geometries::LineString* m_line;
    std::size_t m_segments = 0;
    double m_length = 0.0;
    std::size_t m_index = 0;
    double m_before = 0.0;   // running length at the start of segment m_index
    double m_end = 0.0;      // running length at its end
    double m_segment = 0.0;  // its length
    double m_last = 0.0;     // the previous target
};

} // namespace OrnamentKernel
} // namespace Vel
