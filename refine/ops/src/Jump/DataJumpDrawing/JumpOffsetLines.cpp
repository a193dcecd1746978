#include <RefineOps/Jump/DataJumpDrawing/DataJumpDrawing.h>

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include "JumpPieces.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace RefineOps {

using CartoKernel::LineStringSimplifier;
using Geometries::LineString;
using Geometries::Point;

namespace {

constexpr double kJumpHalfPi = 1.57079632679489661923;
// Near-collinear vertices (turning by less than 5 degrees) are taken out
// of a piece before it is offset, so that no bisector move folds it.
constexpr double kJumpInputSimplifyAngle = 0.0872664626;
// The transition runs over the first 30 % of a piece in six steps.
constexpr int kJumpTransitionSteps = 6;
constexpr double kJumpTransitionStep = 0.05;

// A positive distance moves to the left.
double jumpSignedDistance(double distance, bool rightSide)
{
    return rightSide ? -distance : distance;
}

} // namespace

LineString* DataJumpDrawing::getParallelPolyline(LineString* line, bool side) const
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    LineStringSimplifier::simplifyThreePointAngle2(line, kJumpInputSimplifyAngle, true);
    std::unique_ptr<LineString, JumpLineDeleter> moved(
        offsetLineVertices(*line, jumpSignedDistance(m_offsetDistance, side)));
    if (moved == nullptr)
        return nullptr;
    repairSelfIntersection(moved.get(), m_fuzzyTolerance, m_intersectionEpsilon);
    return LineStringSimplifier::simplifyThreePointAngle(moved.get(), m_simplifyAngle, false);
}

LineString* DataJumpDrawing::getParallelPolylineByChangeD2(LineString* line, bool side) const
{
    if (line == nullptr)
        return nullptr;
    LineStringSimplifier::simplifyThreePointAngle2(line, kJumpInputSimplifyAngle, true);
    if (line->getPointsCount() < 2)
        return nullptr;
    const double length = line->getLength();

    Geometries::GeoVectorT<Point> transition;
    for (int i = 0; i <= kJumpTransitionSteps; ++i)
        transition.push_back(jumpPointAtDistance(*line, length * kJumpTransitionStep * i));
    const double transitionEnd = length * kJumpTransitionStep * kJumpTransitionSteps;
    std::unique_ptr<LineString, JumpLineDeleter> rest(jumpSubLine(*line, transitionEnd, length));

    // The first point stays on the line; the distance grows by a sixth a
    // step from two sixths and is whole from the fifth point (25 %) on.
    Geometries::GeoVectorT<Point> joined;
    joined.push_back(transition[0]);
    for (int i = 1; i <= kJumpTransitionSteps; ++i) {
        const double d =
            jumpSignedDistance(std::min(i + 1, kJumpTransitionSteps) * m_offsetDistance / kJumpTransitionSteps, side);
        if (i == 1)
            joined.push_back(cacOffsetPoint(transition[1], transition[2], kJumpHalfPi, d));
        else if (i == kJumpTransitionSteps)
            joined.push_back(cacOffsetPoint(transition[i], transition[i - 1], kJumpHalfPi, -d));
        else
            joined.push_back(cacBisectorOffsetPoint(transition[i], transition[i - 1], transition[i + 1], d));
    }
    std::unique_ptr<LineString, JumpLineDeleter> restOffset(getParallelPolyline(rest.get(), side));
    if (restOffset != nullptr) {
        const Geometries::GeoVectorT<Point>& points = restOffset->getPoints();
        // The rest's first point repeats the transition's last one.
        for (std::size_t k = points.size() > 2 ? 1 : 0; k < points.size(); ++k)
            joined.push_back(points[k]);
    }
    std::unique_ptr<LineString, JumpLineDeleter> whole(Geometries::GeometryFactory::createLineString(std::move(joined)));
    repairSelfIntersection(whole.get(), m_fuzzyTolerance, m_intersectionEpsilon);
    return LineStringSimplifier::simplifyThreePointAngle(whole.get(), m_simplifyAngle, false);
}

} // namespace RefineOps
} // namespace Vel
