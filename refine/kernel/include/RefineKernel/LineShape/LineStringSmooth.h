#pragma once

// One line string made smoother, by one of nine styles: corner cutting
// (styles 1, 2, 9, 10: vertices replaced by points on their legs) or curve
// fitting (styles 3 to 7: points inserted between the vertices, which stay).
// The codes 0 and 8, and any code outside the table, make nothing.
//
// Per line: setLineString (a clone is kept), process, getSmoothedLineString,
// reset. When a style makes nothing or fails, getSmoothedLineString hands
// back the unchanged clone. A style fails, rather than running away, when
// its output would pass kMaxVertices vertices or holds a non-finite
// coordinate.
//
// Styles 9 and 10 clamp the rate into [1, 10] and the tension into [0, 1]
// and keep the clamped values, which a later run with another style sees.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/LineString.h>

#include <cstddef>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace smooth {
struct Workspace;
} // namespace smooth

enum LineStringSmoothStyle : int {
    None = 0,
    ErasedCape = 1,
    TangentErasedCape = 2,
    CircleTangent = 3,
    FivePoint = 4,
    ThreePoint = 5,
    PositiveAxialParabola = 6,
    SkewAxialParabola = 7,
    TensionSpline = 8,
    ErasedCapeTension = 9,
    AdaptiveErasedCapeTension = 10,
};

class LineStringSmooth {
public:
    // The largest line a style may make.
    static constexpr std::size_t kMaxVertices = 10000000;

    LineStringSmooth();
    ~LineStringSmooth();
    LineStringSmooth(const LineStringSmooth&) = delete;
    LineStringSmooth& operator=(const LineStringSmooth&) = delete;

    static LineStringSmooth* create();
    static void destroy(LineStringSmooth*& object);

    // Drops the source clone and the result; the settings stay.
    void reset();
    // Keeps a clone of the line; null changes nothing.
    void setLineString(const Geometries::LineString* line);
    void setSmoothStyle(LineStringSmoothStyle style) { m_style = style; }
    // Passes (corner cutting) or parts per segment (curves).
    void setSmoothRate(double rate) { m_rate = rate; }
    // The cut ratio of styles 9 and 10 is 0.05 + 0.4 * tension.
    void setTension(double tension) { m_tension = tension; }

    LineStringSmoothStyle getSmoothStyle() const { return m_style; }
    double getSmoothRate() const { return m_rate; }
    double getTension() const { return m_tension; }
    // Whether the last process made a line.
    bool isSmoothed() const { return m_result; }

    // Runs the current style on the source clone; nothing without one.
    void process();
    // The smoothed line, or the source clone when none was made; owned here
    // until reset or destroy.
    Geometries::LineString* getSmoothedLineString() const;

private:
    Algorithm::OwnedGeometry<Geometries::LineString> m_source;
    Algorithm::OwnedGeometry<Geometries::LineString> m_smoothed;
    double m_rate;
    LineStringSmoothStyle m_style;
    bool m_result;
    double m_tension;
    // The working point lists, kept from line to line.
    std::unique_ptr<smooth::Workspace> m_work;
};

} // namespace RefineKernel
} // namespace Vel
