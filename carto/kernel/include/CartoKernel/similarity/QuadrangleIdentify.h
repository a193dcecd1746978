#pragma once

// Classification of a closed ring of four corners: not a quadrangle (-1),
// concave (0), convex (1), regular (2: every corner angle within the angle
// epsilon of the angle reference, a rectangle for the reference pi/2) or
// regular with near-equal adjacent sides (3: the shorter side at corner 1
// more than the length epsilon times the longer, a square).
//
// The ring is borrowed and must outlive process. Each process starts from
// empty result lists, so one object classifies ring after ring.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class LinearRing;
} // namespace Geometries

namespace CartoKernel {

class QuadrangleIdentify {
public:
    // Mode bits of process.
    static constexpr unsigned char kConvexOnly = 0x1;
    static constexpr unsigned char kAnglesOnly = 0x2;

    // Classes that process answers.
    static constexpr signed char kNotQuadrangle = -1;
    static constexpr signed char kConcave = 0;
    static constexpr signed char kConvex = 1;
    static constexpr signed char kRegular = 2;
    static constexpr signed char kRegularEqualSides = 3;

    QuadrangleIdentify() = default;
    ~QuadrangleIdentify() = default;
    QuadrangleIdentify(const QuadrangleIdentify&) = delete;
    QuadrangleIdentify& operator=(const QuadrangleIdentify&) = delete;

    static QuadrangleIdentify* create();
    static void destroy(QuadrangleIdentify*& identify);

    void setOriginalRing(const Geometries::LinearRing* ring) { m_ring = ring; }
    void setAngleReference(double angle) { m_angleReference = angle; }
    double getAngleReference() const { return m_angleReference; }
    void setAngleEpsilon(double epsilon) { m_angleEpsilon = epsilon; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    void setLengthEpsilon(double epsilon) { m_lengthEpsilon = epsilon; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }

    // The class of the ring (see above). kConvexOnly stops at the convexity
    // test; kAnglesOnly skips the side test. The corners examined and their
    // angles (reflex ones as 2 pi minus the inner angle; the examination
    // stops at the first reflex corner) are left in the result lists.
    signed char process(unsigned char mode);

    Geometries::GeoVectorT<Geometries::Point>& getResultPoints() { return m_resultPoints; }
    Algorithm::AlgorithmVectorT<double>& getResultPointAngles() { return m_resultAngles; }

    // Empties the result lists; ring and settings stay.
    void reset();

private:
    const Geometries::LinearRing* m_ring = nullptr;
    double m_angleReference = 0;
    double m_angleEpsilon = 0;
    double m_lengthEpsilon = 0;
    Geometries::GeoVectorT<Geometries::Point> m_resultPoints;
    Algorithm::AlgorithmVectorT<double> m_resultAngles;
};

} // namespace CartoKernel
} // namespace Vel
