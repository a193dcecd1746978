#pragma once

// Mission 232: short building lines turned parallel to the nearest road
// segment, or at right angles to it when they stand at more than the angle
// threshold to it. Each part of a building line is turned about its base
// point (the start, or the point halfway along a two-point line) by the
// smallest turn that aligns it with one segment of the nearest road found
// within the buffer distance. Every part is written once, turned or not, as
// a copy of its source feature.
//
// The stores are borrowed. process fails, with the reason in
// StoreCore::LastError, for missing layers, a layer of other geometries, a
// base point mode that names no base point, or a refused insert.

#include <cstddef>
#include <cstdint>

#include <CartoOps/building/LineTurnLayers.h>

#include <Algorithm/index/RTree.h>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LineRotate {
public:
    // Bits of the base point mode.
    static const std::uint64_t kBaseStartPoint = 1;
    static const std::uint64_t kBaseMiddlePoint = 2;

    LineRotate() = default;
    ~LineRotate() { reset(); }
    LineRotate(const LineRotate&) = delete;
    LineRotate& operator=(const LineRotate&) = delete;

    static LineRotate* create();
    // Null is fine; clears the pointer.
    static void destroy(LineRotate*& op);

    // Forgets the three layers; the parameters stay.
    void reset() { m_layers.reset(); }
    // Null keeps the layer held.
    void setRoadLayer(StoreCore::DataStore* store) { m_layers.setReference(store); }
    void setBuildingLineLayer(StoreCore::DataStore* store) { m_layers.setLines(store); }
    void setResultLayer(StoreCore::DataStore* store) { m_layers.result = store; }
    StoreCore::DataStore* getResultLayer() const { return m_layers.result; }
    // Ground units: the road search distance around a line and the step of
    // the growing vertex window around its base point.
    void setBufferDis(double value) { m_bufferDistance = value; }
    // Radians; up to it a line is made parallel, beyond it perpendicular.
    void setAngleThreshhold(double value) { m_angleThreshold = value; }
    void setBasePointMode(std::uint64_t value) { m_basePointMode = value; }

    bool process();

private:
    LineTurnLayers m_layers;
    double m_bufferDistance = 0.0;
    double m_angleThreshold = 0.0;
    std::uint64_t m_basePointMode = kBaseStartPoint;
};

// The vertex of the road nearest to the base point, searched in windows
// grown by step, 2 step, ... (every vertex at once for a step not above 0),
// then refined to the foot on a neighbouring segment that holds it:
// squared distance and vertex (or segment) index. The road's vertices come
// from vertices when given (the caller's index of this road), else from an
// index built for the call. False only for a null road.
bool findNearestRoadVertex(const Geometries::Point& base, const Geometries::LineString* road, double step,
    double& distance, std::size_t& index, Algorithm::RTree<std::uint64_t>* vertices = nullptr);

// The turn that makes a line of direction a perpendicular to direction b,
// c the acute angle between them; out keeps its value when a or b lies
// exactly along an axis.
void perpendicularRotationAngle(double a, double b, double c, double* out);

} // namespace CartoKernel
} // namespace Vel
