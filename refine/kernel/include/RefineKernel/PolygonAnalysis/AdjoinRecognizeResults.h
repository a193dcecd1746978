#ifndef VEL_REFINEKERNEL_ADJOINRECOGNIZERESULTS_H
#define VEL_REFINEKERNEL_ADJOINRECOGNIZERESULTS_H

// What the two adjoining-area recognisers (PolygonAdjoinRecognize,
// MultiPolygonAdjoinRecognize) share: the gap parameters, the triangle
// generator with the order of its triangles, the two triangle sets and the
// measures. Not used on its own and not copied: it owns the generator and
// the bridge geometry.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <CartoKernel/triangle/TriangleFilter.h>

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

class AdjoinRecognizeResults {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;

    // Process-mode bit: build the bridge geometry.
    static constexpr std::uint64_t kBuildBridgeGeometry = 0x1;

    AdjoinRecognizeResults(const AdjoinRecognizeResults&) = delete;
    AdjoinRecognizeResults& operator=(const AdjoinRecognizeResults&) = delete;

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
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }
    std::uint64_t getProcessMode() const { return m_processMode; }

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

protected:
    AdjoinRecognizeResults();
    ~AdjoinRecognizeResults();

    // Destroys the bridge geometry, empties the sets and the triangulation
    // and zeroes the measures; parameters stay.
    void resetResults();
    // The generator emptied and set up for a gap triangulation (created on
    // first use); sources are added next, then buildTriangulation.
    CartoKernel::TriangleGenerate& prepareTriangulation();
    bool buildTriangulation();
    // The flagged triangles of the triangulation held.
    Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> candidateTriangles() const;
    // Replaces the bridge geometry by the union of the triangles.
    void buildBridgeGeometry(const CartoKernel::TriangleSet& triangles);

    struct GeneratorRelease {
        void operator()(CartoKernel::TriangleGenerate* generator) const;
    };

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
    // Positions in the triangulation: the key of both sets.
    CartoKernel::TriangleOrder m_order;
    CartoKernel::TriangleSet m_trueBridges;
    CartoKernel::TriangleSet m_bridges;
    Geometries::Geometry* m_bridgeGeometry = nullptr;
};

} // namespace RefineKernel
} // namespace Vel

#endif
