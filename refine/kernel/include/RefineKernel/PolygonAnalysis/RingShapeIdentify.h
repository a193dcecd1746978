#pragma once

// Shape class of a polygon's outline (its exterior ring) and the centre line
// of elongated outlines.
//
// identify works on the ring alone: the cheap tests first (radius ratio,
// quadrangle, minimum box), then, unless the 1 bit of its mode says not to,
// a triangulation and the skeleton optimiser's centre line, classed by its
// bend. Codes: 0 none, 1 and 2 near-circular (fill below / from 0.75), 3
// quadrangle, 4 near-rectangle, 5 straight strip, 6 right-angled strip, 7
// and 8 sharply bent strips (centre line filling its bend triangle or not).
//
// identify2 works on the caller's triangulation of the ring: it recognises
// L outlines (six corners, codes 1 and 3), T outlines (eight corners, code 4)
// and steps (eight corners, code 8) by their notch triangles and builds their
// centre lines from the corners. The triangulation is left as it was given.
//
// The triangulator and the optimiser are made on first need and configured
// from the members at that moment; later changes of the handed-on
// parameters do not reach them. They are never made in the constructor: the
// optimiser owns an identifier of its own.

#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class SkeletonLinesOptimize;

class RingShapeIdentify {
public:
    // Bits of the mode of identify.
    static constexpr unsigned char kNoSkeleton = 0x1;
    // Mode of identify2 that also builds the centre line.
    static constexpr unsigned char kBuildLines = 1;
    // Bits of checkSimpleShapeMode.
    static constexpr unsigned char kCheckPointCount = 0x1;
    static constexpr unsigned char kCheckNotches = 0x2;
    static constexpr unsigned char kCheckTwoNotches = 0x4;
    static constexpr unsigned char kStrictTShape = 0x8;

    RingShapeIdentify();
    ~RingShapeIdentify();
    RingShapeIdentify(const RingShapeIdentify&) = delete;
    RingShapeIdentify& operator=(const RingShapeIdentify&) = delete;

    static RingShapeIdentify* create();
    static void destroy(RingShapeIdentify*& identify);

    // Drops the inputs (not owned), deletes the skeleton lines and resets the
    // triangulator and the optimiser; the parameters stay.
    void reset();

    void setLinearRing(const Geometries::LinearRing* ring) { m_ring = ring; }
    void setDelaunayTopology(Algorithm::DelaunayTopology* topology) { m_delaunayTopology = topology; }

    void setDensityScale(double value) { m_densityScale = value; }
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setCrossLength(double value) { m_crossLength = value; }
    void setTShapeLength(double value) { m_tShapeLength = value; }
    void setEndTShapeScale(double value) { m_endTShapeScale = value; }
    void setTipAngle(double value) { m_tipAngle = value; }
    void setLinkDoubleTShapeScale(double value) { m_linkDoubleTShapeScale = value; }
    void setLinkTCrossShapeScale(double value) { m_linkTCrossShapeScale = value; }
    void setSmallCrossLength(double value) { m_smallCrossLength = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setRadiusRatioEpsilon(double value) { m_radiusRatioEpsilon = value; }
    void setRectangleRatio(double value) { m_rectangleRatio = value; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setCheckSimpleShapeMode(unsigned char mode) { m_checkSimpleShapeMode = mode; }
    void setShearDisEpsilon(double value) { m_shearDisEpsilon = value; }
    void setShearAngleEpsilon(double value) { m_shearAngleEpsilon = value; }
    void setLExtendAngleEpsilon(double value) { m_lExtendAngleEpsilon = value; }
    void setLTRemainLengthEpsilon(double value) { m_lTRemainLengthEpsilon = value; }
    void setGeographic(bool geographic) { m_geographic = geographic; }

    unsigned char getCheckSimpleShapeMode() const { return m_checkSimpleShapeMode; }
    double getShearDisEpsilon() const { return m_shearDisEpsilon; }
    double getShearAngleEpsilon() const { return m_shearAngleEpsilon; }
    double getLExtendAngleEpsilon() const { return m_lExtendAngleEpsilon; }
    double getLTRemainLengthEpsilon() const { return m_lTRemainLengthEpsilon; }

    // The shape code of the ring (see above).
    char identify(unsigned char mode);
    // The notch class of the ring on the caller's triangulation: 0 none, 1 L
    // with a notch angle up to LExtendAngleEpsilon (or that epsilon not
    // positive), 3 L with a wider notch, 4 T, 8 step. With kBuildLines the
    // centre line is built too.
    unsigned char identify2(unsigned char mode);
    // The last centre line, owned by the identifier; null when none.
    const Geometries::Geometry* getSkeletonLines() const { return m_skeletonLines; }

    // Whether identify made its triangulator (and so triangulated a ring).
    bool hasTriangulator() const { return m_triangleGenerate != nullptr; }

    // perimeter / sqrt(area) / (2 sqrt(pi)): 1 for a circle, growing with
    // elongation; 0 for a null ring or one of area at most 1e-6. A perimeter
    // or area above 0 passed in is used as it is; otherwise it is computed
    // (spherical with the geographic flag) and handed back.
    static double cacRingRadiusRatio(const Geometries::LinearRing* ring, bool geographic, double& perimeter,
                                     double& area);
    // Whether area over the area of the ring's minimum box exceeds ratio.
    static bool cacRingRectangleRatio(const Geometries::LinearRing* ring, double area, double ratio);
    // The mean of the ring's points without the closing one.
    static void cacRingCenter(const Geometries::LinearRing* ring, Geometries::Point& center);

private:
    char classifyByCentreLine();
    void buildTriangulation();
    void buildCentreLine();
    void storeSkeletonLines(Geometries::Geometry* lines);
    void calcSkeletonLines(unsigned char code, const std::vector<Algorithm::TriTopoPolygon*>& notches);

    const Geometries::LinearRing* m_ring = nullptr;
    double m_densityScale = 0.0;
    double m_densityThreshold = 0.0;
    double m_collinearAngleEpsilon = -1.0;
    double m_redundancyVertexEpsilon = -1.0;
    double m_crossLength = 0.0;
    double m_tShapeLength = 0.0;
    double m_endTShapeScale = 3.0;
    double m_tipAngle;
    double m_linkDoubleTShapeScale = 0.4;
    double m_linkTCrossShapeScale = 0.4;
    double m_smallCrossLength = 0.1;
    double m_fuzzyTolerance = 1e-9;
    double m_intersectionEpsilon = 1e-11;
    double m_redundancyVertexTolerance = 0.0;
    double m_radiusRatioEpsilon = 0.05;
    double m_rectangleRatio = 0.9;
    double m_angleEpsilon = 0.174;
    unsigned char m_checkSimpleShapeMode = 15;
    double m_shearDisEpsilon = 5.0;
    double m_shearAngleEpsilon;
    double m_lExtendAngleEpsilon;
    double m_lTRemainLengthEpsilon = 0.0;
    bool m_geographic = false;
    Geometries::Geometry* m_skeletonLines = nullptr;
    CartoKernel::TriangleGenerate* m_triangleGenerate = nullptr;
    SkeletonLinesOptimize* m_skeletonOptimize = nullptr;
    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
};

} // namespace RefineKernel
} // namespace Vel
