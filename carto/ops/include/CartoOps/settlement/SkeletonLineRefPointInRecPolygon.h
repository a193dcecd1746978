#pragma once

// Mission 236: lines through reference points from one short side of their
// rectangle to the other, or, in the second mode (bit 0 of the mode style),
// a straight or once-bent centre line inside every polygon, the polygons
// without one copied to a polygon layer.
//
// Layer lists go by position: point layer i with rectangle layer i and
// result line layer i; polygon layer i with result line layer i and result
// polygon layer i (the last one when there are fewer). A call whose lists
// are too short for that does nothing. The stores are borrowed; a failing
// call answers false with its reason in StoreCore::LastError, and points no
// rectangle holds are named in StoreCore::Notes.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class SkeletonLineRefPointInRecPolygon {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> LayerList;

    // Bits of the mode style.
    static const std::uint64_t kSecondMode = 1;
    static const std::uint64_t kAdjustStraightEnds = 2;
    static const std::uint64_t kAdjustBentEnds = 4;

    SkeletonLineRefPointInRecPolygon() = default;
    SkeletonLineRefPointInRecPolygon(const SkeletonLineRefPointInRecPolygon&) = default;
    SkeletonLineRefPointInRecPolygon& operator=(const SkeletonLineRefPointInRecPolygon&) = default;
    ~SkeletonLineRefPointInRecPolygon() { reset(); }

    // Empties the four lists; the values stay.
    void reset();
    // Ends an object made with new.
    void dispose() { delete this; }

    void setRecPolygonLayer(const LayerList& layers) { m_rectangles = layers; }
    void setPointLayer(const LayerList& layers) { m_points = layers; }
    void setResLineLayer(const LayerList& layers) { m_lines = layers; }
    void setResPolygonLayer(const LayerList& layers) { m_polygons = layers; }
    void setModeStyle(std::uint64_t value) { m_modeStyle = value; }
    // Second mode: how far past the outline the probe points lie.
    void setExtendDistance(double value) { m_extendDistance = value; }
    // Second mode: the share of the straight line's outside length a bent
    // line may keep; 0 or less accepts only lines inside.
    void setReduceRatio(double value) { m_reduceRatio = value; }

    // The second mode when its bit is set, the reference points otherwise.
    bool process();
    bool process2();

private:
    LayerList m_rectangles;
    LayerList m_points;
    LayerList m_lines;
    LayerList m_polygons;
    std::uint64_t m_modeStyle = 0;
    double m_extendDistance = 100.0;
    double m_reduceRatio = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
