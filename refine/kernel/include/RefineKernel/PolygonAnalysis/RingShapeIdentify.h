#pragma once

// Ring-shape identification of a polygon's outline. For now only the
// interface the skeleton classes need: the inputs and parameters are kept,
// identify2 classifies no ring (0) and there are no skeleton lines, which
// sends every polygon down the normal skeleton road. The classification
// itself fills these members in place.

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace RefineKernel {

class RingShapeIdentify {
public:
    RingShapeIdentify() = default;
    ~RingShapeIdentify();
    RingShapeIdentify(const RingShapeIdentify&) = delete;
    RingShapeIdentify& operator=(const RingShapeIdentify&) = delete;

    // Drops the inputs (not owned) and deletes the skeleton lines; the
    // parameters stay.
    void reset();

    void setLinearRing(const Geometries::LinearRing* ring) { m_ring = ring; }
    void setDelaunayTopology(Algorithm::DelaunayTopology* topology) { m_delaunayTopology = topology; }

    void setCheckSimpleShapeMode(unsigned char mode) { m_checkSimpleShapeMode = mode; }
    void setShearDisEpsilon(double value) { m_shearDisEpsilon = value; }
    void setShearAngleEpsilon(double value) { m_shearAngleEpsilon = value; }
    void setLExtendAngleEpsilon(double value) { m_lExtendAngleEpsilon = value; }
    void setLTRemainLengthEpsilon(double value) { m_lTRemainLengthEpsilon = value; }

    unsigned char getCheckSimpleShapeMode() const { return m_checkSimpleShapeMode; }
    double getShearDisEpsilon() const { return m_shearDisEpsilon; }
    double getShearAngleEpsilon() const { return m_shearAngleEpsilon; }
    double getLExtendAngleEpsilon() const { return m_lExtendAngleEpsilon; }
    double getLTRemainLengthEpsilon() const { return m_lTRemainLengthEpsilon; }

    // The shape class of the ring; 0 (not ring-shaped) for every ring.
    unsigned char identify2(unsigned char mode);
    // The skeleton lines of the last classified ring, owned by the
    // identifier; null when none was classified.
    const Geometries::Geometry* getSkeletonLines() const { return m_skeletonLines; }

private:
    const Geometries::LinearRing* m_ring = nullptr;
    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
    Geometries::Geometry* m_skeletonLines = nullptr;
    unsigned char m_checkSimpleShapeMode = 0;
    double m_shearDisEpsilon = 0.0;
    double m_shearAngleEpsilon = 0.0;
    double m_lExtendAngleEpsilon = 0.0;
    double m_lTRemainLengthEpsilon = 0.0;
};

} // namespace RefineKernel
} // namespace Vel
