/*
 * Classifies a closed ring of four corners by its convexity, its angles and the ratio of two
 * adjacent sides. Each stage runs only if the one before it passed, and the mode flags can end the
 * work after the convexity or the angle stage. The corners and angles measured on the way stay in
 * the result members until the next reset.
 */
#include <CartoKernel/similarity/QuadrangleIdentify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;

namespace {

// Four corners and the closing point.
constexpr std::uint64_t kRingPoints = 5;
constexpr std::size_t kCorners = 4;

constexpr int kLeftSide = 1;
constexpr int kRightSide = 2;

constexpr double kPi = 3.14159265358979323846;

} // namespace

QuadrangleIdentify* QuadrangleIdentify::create()
{
    return new QuadrangleIdentify();
}

void QuadrangleIdentify::destroy(QuadrangleIdentify*& identify)
{
    delete identify;
    identify = nullptr;
}

void QuadrangleIdentify::reset()
{
    m_resultPoints.clear();
    m_resultAngles.clear();
}

signed char QuadrangleIdentify::process(unsigned char mode)
{
    // Results of an earlier ring would be counted with this one's.
    reset();
    if (m_ring == nullptr || m_ring->getPointsCount() != kRingPoints)
        return kNotQuadrangle;
    const bool clockwise = m_ring->isClockwise();
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    for (std::size_t i = 0; i < kCorners; ++i) {
        const Point& corner = m_ring->getPoint(i);
        const Point& previous = m_ring->getPoint(i == 0 ? kCorners - 1 : i - 1);
        const Point& next = m_ring->getPoint(i + 1);
        double angle = GeometryAlgorithm::cacAngle(corner, previous, next, zero);
        // A convex corner turns the same way as the ring runs. A turn to the other side is a
        // reflex corner, so the angle is replaced by its complement to a full circle: 90 degrees
        // becomes 270.
        const int side = GeometryAlgorithm::cacLeftRightOn(previous, corner, next, zero);
        if ((clockwise && side == kLeftSide) || (!clockwise && side == kRightSide))
            angle = 2 * kPi - angle;
        m_resultPoints.push_back(corner);
        m_resultAngles.push_back(angle);
        // The first reflex corner settles the answer, so the results then hold only the corners up
        // to it.
        if (angle > kPi)
            return kConcave;
    }
    if ((mode & kConvexOnly) != 0)
        return kConvex;
    bool regular = true;
    for (double angle : m_resultAngles)
        regular = regular && std::fabs(angle - m_angleReference) <= m_angleEpsilon;
    if ((mode & kAnglesOnly) != 0)
        return regular ? kRegular : kConvex;
    if (!regular)
        return kConvex;
    const double s1 = GeometryAlgorithm::cacPtDist(m_resultPoints[0], m_resultPoints[1], false);
    const double s2 = GeometryAlgorithm::cacPtDist(m_resultPoints[2], m_resultPoints[1], false);
    const double longer = std::max(s1, s2);
    // Checking the longer side first avoids dividing by zero.
    if (longer > 0 && m_lengthEpsilon * m_lengthEpsilon < std::min(s1, s2) / longer)
        return kRegularEqualSides;
    return kRegular;
}

} // namespace CartoKernel
} // namespace Vel
