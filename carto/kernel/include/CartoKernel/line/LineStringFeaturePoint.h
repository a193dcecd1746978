#pragma once

// Feature points of one line: the vertices where the line turns by an angle
// of interest, each with a direction (the bisector of the turn, or the
// directions of its two segments), optionally sample points at a regular
// spacing between them, and middle points between feature points the
// caller gives. Used to place symbols on line vertices.
//
// Directions are radians counter-clockwise from the x axis, in [0, 2*pi).
// Results accumulate over runs until reset(); the object owns the working
// line only when preProcess() made a copy of the caller's line.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class LineStringFeaturePoint {
public:
    // Process mode bits.
    static constexpr unsigned char kBisector = 0x01;      // once, with the bisector direction
    static constexpr unsigned char kSegmentDirs = 0x02;   // twice, towards the next and the previous vertex
    static constexpr unsigned char kOtherSide = 0x04;     // bisectors point to the other side
    static constexpr unsigned char kPlain = 0x08;         // once, with angle 0
    static constexpr unsigned char kMiddlePoints = 0x10;  // processFeaturePoints gives middle points
    static constexpr unsigned char kSamplePoints = 0x20;  // process adds sample points
    // Length restriction bits.
    static constexpr unsigned char kEitherSegmentLonger = 0x01;
    static constexpr unsigned char kBothSegmentsLonger = 0x02;

    LineStringFeaturePoint();
    ~LineStringFeaturePoint();
    // Copies hold their own copy of an owned working line.
    LineStringFeaturePoint(const LineStringFeaturePoint& other);
    LineStringFeaturePoint& operator=(const LineStringFeaturePoint& other);

    static LineStringFeaturePoint* create();
    static void destroy(LineStringFeaturePoint*& object);

    // The caller keeps the line; it must outlive the runs.
    void setOriginalLine(Geometries::LineString* line);

    void setAngleReference(double value) { m_angleReference = value; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setFeaturePointSampleLength(double value) { m_sampleLength = value; }
    void setCatchBuffer(double value) { m_catchBuffer = value; }
    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    void setLengthRestrictStyle(unsigned char value) { m_lengthRestrictStyle = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    void setLessAngleEpsilon(bool value) { m_lessAngleEpsilon = value; }
    void setPreProcessWithLengthEpsilon(bool value) { m_preProcessWithLengthEpsilon = value; }
    void setSrsFeaturePoints(const Geometries::GeoVectorT<Geometries::Point>& points) { m_srsFeaturePoints = points; }

    double getAngleReference() const { return m_angleReference; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }
    double getCollinearAngleEpsilon() const { return m_collinearAngleEpsilon; }
    double getRedundancyVertexEpsilon() const { return m_redundancyVertexEpsilon; }
    double getFeaturePointSampleLength() const { return m_sampleLength; }
    double getSimplifyEpsilon() const { return m_simplifyEpsilon; }
    unsigned char getLengthRestrictStyle() const { return m_lengthRestrictStyle; }
    unsigned char getProcessMode() const { return m_processMode; }
    bool getLessAngleEpsilon() const { return m_lessAngleEpsilon; }

    Geometries::GeoVectorT<Geometries::Point>& getResultPoints() { return m_resultPoints; }
    Geometries::GeoVectorT<double>& getResultPointAngles() { return m_resultAngles; }
    Geometries::GeoVectorT<Geometries::Point>& getMiddlePoints() { return m_middlePoints; }
    Geometries::GeoVectorT<double>& getMiddleAngles() { return m_middleAngles; }
    // The working line: after preProcess() the processed copy, owned here.
    Geometries::LineString* getResultLineString() const { return m_line; }

    // Prepares the working line once: redundant vertices removed (with
    // redundancyVertexEpsilon >= 0) and nearly straight vertices removed
    // (with collinearAngleEpsilon >= 0, by the angle filter and the length
    // restriction). False without a line of at least three vertices, or
    // when redundant-vertex removal leaves a degenerate line.
    bool preProcess();
    // preProcess(), then the feature points by angle (or, with a simplify
    // epsilon above 0, by the vertices a simplification keeps), then sample
    // points with mode bit kSamplePoints. The result is that of the feature
    // points.
    bool process();
    // Feature points restricted to vertices near the given feature points,
    // or (mode bit kMiddlePoints) the middle points between them. False
    // without a line of more than two vertices or without given points; the
    // middle points are also false when a given point matches no vertex or
    // two match the same vertex.
    bool processFeaturePoints();
    // Releases an owned working line and empties the line pointer and the
    // result and given-point vectors; the settings stay.
    void reset();

private:
    bool collinearRemoval();
    bool featurePointsByAngle();
    bool featurePointsBySimplification();
    bool samplePoints();
    bool middlePoints();

    bool passesLength(const Geometries::Point& v, const Geometries::Point& p, const Geometries::Point& n) const;
    bool passesAngle(const Geometries::Point& v, const Geometries::Point& p, const Geometries::Point& n) const;
    bool sideFlag() const;
    double bisector(const Geometries::Point& v, const Geometries::Point& p, const Geometries::Point& n) const;
    void record(const Geometries::Point& v, const Geometries::Point& p, const Geometries::Point& n);
    double catchDistance() const;
    void releaseLine();

    Geometries::LineString* m_line;
    double m_angleReference;
    double m_angleEpsilon;
    double m_lengthEpsilon;
    unsigned char m_lengthRestrictStyle;
    unsigned char m_processMode;
    bool m_lessAngleEpsilon;
    bool m_ownsLine;
    bool m_preProcessWithLengthEpsilon;
    double m_collinearAngleEpsilon;
    double m_redundancyVertexEpsilon;
    double m_sampleLength;
    double m_catchBuffer;
    double m_simplifyEpsilon;
    // The side flag of the current run (see sideFlag()).
    bool m_side;
    Geometries::GeoVectorT<Geometries::Point> m_resultPoints;
    Geometries::GeoVectorT<double> m_resultAngles;
    Geometries::GeoVectorT<Geometries::Point> m_srsFeaturePoints;
    Geometries::GeoVectorT<Geometries::Point> m_middlePoints;
    Geometries::GeoVectorT<double> m_middleAngles;
};

} // namespace CartoKernel
} // namespace Vel
