/*
 * Gives the shared skeleton run its optimising kernel and opens that run to callers. Two settings
 * are held in the base class and steer how the run feeds the kernel; the others go straight into
 * the kernel object, with no copy kept here. Layers and settings therefore have to be in place
 * before the run is started.
 */
#pragma once

// The cleaned skeleton networks of polygon features, bounded by the
// outlines of the constraint polygons that meet them (see
// SkeletonOperatorT); feature by feature, or every feature at once into
// one feature of the first output layer.

#include <RefineOps/Skeleton/SkeletonOperatorT.h>

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

// Copying is deleted in the base, so instances are handled by pointer. The base destructor is not
// virtual: destroy through this type, not through a base pointer.
class SkeletonLinesOptimizer : public SkeletonOperatorT<RefineKernel::SkeletonLinesOptimize> {
public:
    static SkeletonLinesOptimizer* create();
    static void destroy(SkeletonLinesOptimizer*& op);

    // True, the starting value, triangulates each feature alone; false puts every feature into one
    // triangulation.
    void setSingleEntityDelaunay(bool value) { m_singleEntity = value; }
    // Counts only while no constraint layer is set. With 0.9, a hole-free polygon of area 95 in a
    // minimum box of 100 takes the box's centre line; one of exactly 90 does not, as the ratio
    // must be exceeded.
    void setMinRectAreaRatio(double value) { m_minRectAreaRatio = value; }

    void setOptimizeOriginalPolygon(bool value) { kernel().setOptimizeOriginalPolygon(value); }
    // Unsigned: a negative argument would arrive as a huge count.
    void setOptimizeMaxSpokeSize(std::uint64_t value) { kernel().setOptimizeMaxSpokeSize(value); }
    void setOptimizeDeltaAngle(double value) { kernel().setOptimizeDeltaAngle(value); }
    void setOptimizeMaxMinScale(double value) { kernel().setOptimizeMaxMinScale(value); }
    void setCrossLongShoulderRatio(double value) { kernel().setCrossLongShoulderRatio(value); }
    void setLinkDoubleTShapeScale(double value) { kernel().setLinkDoubleTShapeScale(value); }
    void setLinkTCrossShapeScale(double value) { kernel().setLinkTCrossShapeScale(value); }
    void setTipAngle(double value) { kernel().setTipAngle(value); }
    void setEndTShapeScale(double value) { kernel().setEndTShapeScale(value); }
    void setSmallCrossLength(double value) { kernel().setSmallCrossLength(value); }
    void setDoubleWaveAngleEpsilon(double value) { kernel().setDoubleWaveAngleEpsilon(value); }
    void setLShapeToIShapeScale(double value) { kernel().setLShapeToIShapeScale(value); }
    void setLShapeToIShapeLength(double value) { kernel().setLShapeToIShapeLength(value); }
    void setDangleLengthMinus(bool value) { kernel().setDangleLengthMinus(value); }
    void setIShapeFittingAngle(double value) { kernel().setIShapeFittingAngle(value); }
    void setIsOptimizeDelaunay(bool value) { kernel().setIsOptimizeDelaunay(value); }
    void setDelaunayTShapeLength(double value) { kernel().setDelaunayTShapeLength(value); }
    void setDelaunayTShapeScale(double value) { kernel().setDelaunayTShapeScale(value); }
    void setDelaunayTShapeMode(std::uint64_t value) { kernel().setDelaunayTShapeMode(value); }
    void setMinLineLengthEpsilon(double value) { kernel().setMinLineLengthEpsilon(value); }
    // One byte wide: 256 would arrive as 0.
    void setCheckSimpleShapeMode(unsigned char value) { kernel().setCheckSimpleShapeMode(value); }
    void setShearDisEpsilon(double value) { kernel().setShearDisEpsilon(value); }
    void setShearAngleEpsilon(double value) { kernel().setShearAngleEpsilon(value); }
    void setLExtendAngleEpsilon(double value) { kernel().setLExtendAngleEpsilon(value); }
    void setLTRemainLengthEpsilon(double value) { kernel().setLTRemainLengthEpsilon(value); }
    void setOutlineBuffer(double value) { kernel().setOutlineBuffer(value); }

    // False without source or output layer, or when a layer refused a
    // feature.
    bool dealOptimizeSkeletonLines() { return run(); }
};

} // namespace RefineOps
} // namespace Vel
