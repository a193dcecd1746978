#ifndef VEL_REFINEKERNEL_POLYGONADJOINRECOGNIZE_H
#define VEL_REFINEKERNEL_POLYGONADJOINRECOGNIZE_H

// The zone where two nearby polygons face each other across a narrow gap,
// measured over their common constrained triangulation.
//
// A triangle outside both polygons whose corners come from both is a
// bridge triangle; it is a true bridge when it stands on an edge of one
// polygon (a constraint edge between two corners of that polygon), its
// largest angle is at most 100 degrees and its height over that edge is at
// most 1.5 W (W the largest buffer width). Groups of other bridge
// triangles that touch the true bridges along two edges join them when
// they are narrow and short; groups of true bridges wider on average than
// 1.5 W are dropped. The width is the mean height of the kept true
// bridges, the length the sum of their mid-lines (half their base edges).
//
// Results accumulate: a second process without reset reuses the
// triangulation and adds its areas and length to the first (its width
// replaces the first). Triangles handed out belong to the triangulation
// and stay valid until reset or destruction; both lists come in the order
// of the triangulation. The object owns its two polygons, its triangle
// generator and the bridge geometry, and is not copied.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <CartoKernel/triangle/TriangleFilter.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class PolygonAdjoinRecognize {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;

    // Process-mode bit: build the bridge geometry.
    static constexpr std::uint64_t kBuildBridgeGeometry = 0x1;

    PolygonAdjoinRecognize();
    ~PolygonAdjoinRecognize();
    PolygonAdjoinRecognize(const PolygonAdjoinRecognize&) = delete;
    PolygonAdjoinRecognize& operator=(const PolygonAdjoinRecognize&) = delete;

    static PolygonAdjoinRecognize* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(PolygonAdjoinRecognize*& object);

    // Stores the pair (themselves with adopt, else clones), destroying the
    // pair held before; nothing happens when either is null.
    void setSrsPolygons(Geometries::Polygon* first, Geometries::Polygon* second, bool adopt);

    // W: process refuses W <= 0.
    void setMaxBufferWidth(double value) { m_maxBufferWidth = value; }
    double getMaxBufferWidth() const { return m_maxBufferWidth; }
    // The densification step; <= 0 means W / 4.
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    double getDensityThreshold() const { return m_densityThreshold; }
    // Kept for the callers that set them; no step reads them.
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    double getCollinearAngleEpsilon() const { return m_collinearAngleEpsilon; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    double getRedundancyVertexEpsilon() const { return m_redundancyVertexEpsilon; }
    // When > 0, a gap triangle whose smallest angle is below it (radians)
    // is no bridge triangle.
    void setBridgeFilterAngle(double value) { m_bridgeFilterAngle = value; }
    double getBridgeFilterAngle() const { return m_bridgeFilterAngle; }
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    std::uint64_t getProcessMode() const { return m_processMode; }

    // True when at least one true bridge triangle remains; false, with the
    // results as far as they were computed, for W <= 0, a missing polygon,
    // no triangulation or gap triangle, no true bridge, or a lone true
    // bridge that cannot be widened.
    bool process();

    double getWidth() const { return m_width; }
    double getLength() const { return m_length; }
    double getTrueBridgeArea() const { return m_trueBridgeArea; }
    double getBridgeArea() const { return m_bridgeArea; }
    // Owned by the object; null unless built.
    Geometries::Geometry* getBridgeGeo() const { return m_bridgeGeometry; }
    // Clear the list and append the set's triangles in triangulation order.
    void getTrueBridgeTriangles(TriangleList& triangles) const;
    void getBridgeTriangles(TriangleList& triangles) const;
    // Whether a triangulation is held (built by process, emptied by reset).
    bool hasTriangulation() const;

    // Destroys the polygons and the bridge geometry, empties the
    // triangulation and both sets and zeroes the results; parameters stay.
    void reset();

private:
    struct GeneratorRelease {
        void operator()(CartoKernel::TriangleGenerate* generator) const;
    };

    bool buildTriangleTopology();
    void destroyPolygons();

    Geometries::Polygon* m_first = nullptr;
    Geometries::Polygon* m_second = nullptr;
    double m_maxBufferWidth = 0;
    double m_densityThreshold = 0;
    double m_collinearAngleEpsilon = 0;
    double m_redundancyVertexEpsilon = 0;
    double m_bridgeFilterAngle = 0;
    double m_width = 0;
    double m_length = 0;
    double m_trueBridgeArea = 0;
    double m_bridgeArea = 0;
    std::unique_ptr<CartoKernel::TriangleGenerate, GeneratorRelease> m_triangleGenerator;
    std::uint64_t m_processMode = 0;
    // Positions in the triangulation: the key of both sets.
    CartoKernel::TriangleOrder m_order;
    CartoKernel::TriangleSet m_trueBridges;
    CartoKernel::TriangleSet m_bridges;
    Geometries::Geometry* m_bridgeGeometry = nullptr;
};

} // namespace RefineKernel
} // namespace Vel

#endif
