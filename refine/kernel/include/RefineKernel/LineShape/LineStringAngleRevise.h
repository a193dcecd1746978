#pragma once

// The corners of one line made exact: every vertex whose angle lies within
// the angle epsilon of the reference angle (say a right angle, for building
// outlines) is moved so that its angle is the reference. The feature-point
// finder decides which vertices are corners; this class moves them, each
// along one of its legs (the mode style), a corner next to one just moved
// along the leg they share so that both stay exact. Angles in radians.
//
// The caller keeps the line given to setOriginalLine, and process edits it
// in place. When the finder works on a copy (a redundancy vertex epsilon of
// 0 or more drops vertices first) the revised copy's points are written
// back into the caller's line.

#include <CartoKernel/line/LineStringFeaturePoint.h>

#include <memory>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace RefineKernel {

class LineStringAngleRevise {
public:
    // Mode style bits; the values 1 and 2 count only on their own.
    static constexpr unsigned char kAlongPrevious = 1;
    static constexpr unsigned char kAlongNext = 2;
    static constexpr unsigned char kLeastAreaChange = 4;
    static constexpr unsigned char kAlongLonger = 8;
    static constexpr unsigned char kAlongShorter = 16;

    LineStringAngleRevise();
    ~LineStringAngleRevise();
    LineStringAngleRevise(const LineStringAngleRevise&) = delete;
    LineStringAngleRevise& operator=(const LineStringAngleRevise&) = delete;

    static LineStringAngleRevise* create();
    static void destroy(LineStringAngleRevise*& object);

    // Forgets the line and the finder's results; the settings stay.
    void reset();
    void setOriginalLine(Geometries::LineString* line);

    void setAngleReference(double value);
    void setAngleEpsilon(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setLengthEpsilon(double value);
    void setLengthRestrictStyle(unsigned char value);
    void setPreProcessWithLengthEpsilon(bool value);
    void setModeStyle(unsigned char value) { m_modeStyle = value; }

    double getAngleReference() const { return m_angleReference; }
    unsigned char getModeStyle() const { return m_modeStyle; }
    double getAngleEpsilon() const;
    double getLengthEpsilon() const;
    unsigned char getLengthRestrictStyle() const;
    double getCollinearAngleEpsilon() const;
    double getRedundancyVertexEpsilon() const;

    // False for a missing or too short line, when the finder fails or finds
    // no corner; the line is then unchanged. A reference within the
    // collinear epsilon of pi only runs the finder's collinear clean-up.
    bool process();

private:
    void reviseCorners(Geometries::LineString* line);

    std::unique_ptr<CartoKernel::LineStringFeaturePoint> m_finder;
    Geometries::LineString* m_original;
    Geometries::LineString* m_line;
    double m_angleReference;
    double m_angleEpsilon;
    double m_redundancyVertexEpsilon;
    double m_collinearAngleEpsilon;
    unsigned char m_modeStyle;
};

} // namespace RefineKernel
} // namespace Vel
