#pragma once

// Resamples one double line, a down line and an up line (the two banks of
// one feature), into matching sample points, and builds the lines across:
// long sample lines from each down point to its up point (repaired where two
// would cross, re-aimed across the down line when that meets the up line),
// short tick lines along each long one, and minor points, minor lines and
// minor line points between consecutive down points.
//
// Both lines get the same number of points, taken from the shorter line:
// count = int(length / unitLength + 0.5), each line sampled at k / count of
// its own length. A unit of 0 or less, or a count above kMaxSampleCount,
// gives no points. Down and up lists of different sizes (left by a caller of
// the seven-argument sampler) are paired index by index up to the shorter.
//
// The orientation flag is 1 when the ring of the down line, the up line
// reversed and the down line's start is counter-clockwise (the banks' space
// lies left of the down line), 2 when clockwise, 0 when that ring does not
// close; flag 0 re-aims nothing and draws no minor lines.
//
// process refills the up and down sample points and appends to the other
// lists; reset clears them all and releases the lines. Parameters stay.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace RefineKernel {

class DoubleLineReSample {
public:
    using PointList = Geometries::GeoVectorT<Geometries::Point>;
    using LineList = Geometries::GeoVectorT<Geometries::LineString*>;

    // More sample points than this on one line are refused.
    static constexpr double kMaxSampleCount = 1e7;

    DoubleLineReSample() = default;
    ~DoubleLineReSample();
    DoubleLineReSample(const DoubleLineReSample&) = delete;
    DoubleLineReSample& operator=(const DoubleLineReSample&) = delete;

    static DoubleLineReSample* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(DoubleLineReSample*& object);

    void reset();

    // Store a clone; null is ignored.
    void setUpLine(const Geometries::LineString* line);
    void setDownLine(const Geometries::LineString* line);

    // Stored only when greater than 0.
    void setUnitLength(double value);
    void setSamLineLength(double value);
    void setMinorSamLineLength(double value);
    void setMinorSamLinePointLength(double value);
    void setShortUnitLength(double value);
    void setShortSamLineLength(double value);
    // Stored only when strictly between 0 and 1.
    void setMinorUnitRatio(double value);
    void setContainStartEnd(bool value) { m_containStartEnd = value; }
    void setShortSamLineRight(bool value) { m_shortSamLineRight = value; }
    void setPropeocess(bool value) { m_preprocess = value; }
    // Bit 0: re-aim the far end of each long sample line.
    void setSamLineAdjustMode(unsigned char value) { m_samLineAdjustMode = value; }

    double getUnitLength() const { return m_unitLength; }
    double getMinorUnitRatio() const { return m_minorUnitRatio; }
    double getMinorSamLineLength() const { return m_minorSamLineLength; }

    // After process with preprocessing, the preprocessed lines.
    Geometries::LineString* getUpLine() const { return m_upLine; }
    Geometries::LineString* getDownLine() const { return m_downLine; }

    PointList& getUpSampleResult() { return m_upSampleResult; }
    PointList& getDownSampleResult() { return m_downSampleResult; }
    // Nothing fills it; reset clears it.
    PointList& getMinorUpSampleResult() { return m_minorUpSampleResult; }
    PointList& getMinorDownSampleResult() { return m_minorDownSampleResult; }
    PointList& getMinorSampleLinePoints() { return m_minorSampleLinePoints; }
    // Owned by this object until reset.
    LineList& getSampleLongLines() { return m_sampleLongLines; }
    LineList& getMinorSampleLines() { return m_minorSampleLines; }
    LineList& getShortSampleLines() { return m_shortSampleLines; }

    // Nothing while a line is missing.
    void process();

    // The orientation flag of the lines as they are now.
    int calcLeftRightFlag() const;

    // Walks line placing a point every step, at most count - 1 of them (no
    // bound when count is 0 or less), with the end points when withEnds.
    static void sampleLine(const Geometries::LineString* line, double step, long long count, PointList& out,
                           bool withEnds);
    // With unit as the step; when ratio > 0 also the points at unit * ratio,
    // then every unit, into minor (the first left out without the ends).
    // unit <= 0 leaves both lists as they were.
    static void sampleLine(const Geometries::LineString* line, double unit, long long count, PointList& out,
                           double ratio, PointList& minor, bool withEnds);

    // Long lines and ticks on the stored results themselves (no crossing
    // repair, no reordering); with fromUp the up line is the base of the
    // re-aim. With samLineLength > 0 shorter pairs are skipped and each long
    // line is minorSamLineLength long. process does not call it.
    void calcSampleLines(bool fromUp, int flag);

private:
    void preprocessData();
    void calcSamplePoints();
    void calcSampleLines1(int flag);
    void calcSampleMinorLines(int flag);
    void addTicks(const Geometries::Point& a, const Geometries::Point& b);
    void clearLines(LineList& lines);

    double m_unitLength = 0.0;
    double m_minorUnitRatio = 0.0;
    double m_samLineLength = 0.0;
    double m_minorSamLineLength = 0.0;
    double m_minorSamLinePointLength = 0.0;
    double m_shortUnitLength = 0.0;
    double m_shortSamLineLength = 0.0;
    Geometries::LineString* m_upLine = nullptr;
    Geometries::LineString* m_downLine = nullptr;
    PointList m_upSampleResult;
    PointList m_downSampleResult;
    PointList m_minorUpSampleResult;
    PointList m_minorDownSampleResult;
    PointList m_minorSampleLinePoints;
    bool m_preprocess = false;
    bool m_containStartEnd = true;
    bool m_shortSamLineRight = true;
    LineList m_sampleLongLines;
    LineList m_minorSampleLines;
    LineList m_shortSampleLines;
    unsigned char m_samLineAdjustMode = 1;
};

} // namespace RefineKernel
} // namespace Vel
