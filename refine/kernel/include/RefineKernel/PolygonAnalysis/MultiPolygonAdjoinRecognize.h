#ifndef VEL_REFINEKERNEL_MULTIPOLYGONADJOINRECOGNIZE_H
#define VEL_REFINEKERNEL_MULTIPOLYGONADJOINRECOGNIZE_H

// The adjoining zone among any number of sources, measured over their
// common constrained triangulation: the many-source form of
// PolygonAdjoinRecognize, with the same measures and the same steps.
//
// Source i carries attribute i. A gap triangle whose corners come from
// three sources (the middle of a yard closed by three buildings) is a
// bridge triangle but has no base edge: it adds nothing to the bridge
// area, the width or the length, and a group of such triangles alone that
// touches the true bridges is promoted without the long-edge test. The
// bridge geometry is the union of all bridge triangles. There is no bridge
// filter angle and no widening of a lone true bridge.
//
// Results accumulate until reset, as in PolygonAdjoinRecognize; the object
// owns its sources, its triangle generator and the bridge geometry, and is
// not copied.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class MultiPolygonAdjoinRecognize {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;

    // Process-mode bit: build the bridge geometry.
    static constexpr std::uint64_t kBuildBridgeGeometry = 0x1;

    MultiPolygonAdjoinRecognize();
    ~MultiPolygonAdjoinRecognize();
    MultiPolygonAdjoinRecognize(const MultiPolygonAdjoinRecognize&) = delete;
    MultiPolygonAdjoinRecognize& operator=(const MultiPolygonAdjoinRecognize&) = delete;

    static MultiPolygonAdjoinRecognize* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(MultiPolygonAdjoinRecognize*& object);

    // Appends a source of any type (itself with adopt, else a clone); null
    // is ignored.
    void addSrsPolygon(Geometries::Geometry* geometry, bool adopt);
    const Geometries::GeoVectorT<Geometries::Geometry*>& getSrsPolygons() const { return m_sources; }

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
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    std::uint64_t getProcessMode() const { return m_processMode; }

    // True whenever the first pass found a true bridge triangle, even when
    // regrouping drops them all; false for W <= 0, no source, no
    // triangulation or gap triangle, or no true bridge.
    bool process();

    double getWidth() const { return m_width; }
    double getLength() const { return m_length; }
    double getTrueBridgeArea() const { return m_trueBridgeArea; }
    double getBridgeArea() const { return m_bridgeArea; }
    Geometries::Geometry* getBridgeGeo() const { return m_bridgeGeometry; }
    void getTrueBridgeTriangles(TriangleList& triangles) const;
    void getBridgeTriangles(TriangleList& triangles) const;
    bool hasTriangulation() const;

    // Destroys the sources and the bridge geometry, empties the
    // triangulation and both sets and zeroes the results; parameters stay.
    void reset();

private:
    struct GeneratorRelease {
        void operator()(CartoKernel::TriangleGenerate* generator) const;
    };

    bool buildTriangleTopology();

    Geometries::GeoVectorT<Geometries::Geometry*> m_sources;
    double m_maxBufferWidth = 0;
    double m_densityThreshold = 0;
    double m_collinearAngleEpsilon = 0;
    double m_redundancyVertexEpsilon = 0;
    double m_width = 0;
    double m_length = 0;
    double m_trueBridgeArea = 0;
    double m_bridgeArea = 0;
    std::unique_ptr<CartoKernel::TriangleGenerate, GeneratorRelease> m_triangleGenerator;
    std::uint64_t m_processMode = 0;
    CartoKernel::TriangleOrder m_order;
    CartoKernel::TriangleSet m_trueBridges;
    CartoKernel::TriangleSet m_bridges;
    Geometries::Geometry* m_bridgeGeometry = nullptr;
};

} // namespace RefineKernel
} // namespace Vel

#endif
