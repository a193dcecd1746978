#pragma once

// Gaps and bridges between a group of source polygons inside an outline
// polygon: the gaps are the parts of the outline that no source covers,
// and the bridges are the faces of the topology of sources and gaps that
// touch two or more sources. The outline is the caller's, or the closing of
// the sources (buffer out, unite, buffer back). An optional transformation
// moves outline and sources to an integer grid before the work and the
// results, the outline and the sources back afterwards.
//
// The object owns its outline, sources and results; the getters hand out
// what it keeps owning. Gaps are appended by cacGapPolygon and replaced by
// cacBridgePolygon and cacGapPolygon2.

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class CoorTransform;
class PolygonCovertTopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class GeometryRTree;
class PolygonSelftwineProcessor;

class PolygonBufferBridge {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    static constexpr std::uint64_t kDefaultResolution = 4096;

    PolygonBufferBridge();
    virtual ~PolygonBufferBridge();
    PolygonBufferBridge(const PolygonBufferBridge&) = delete;
    PolygonBufferBridge& operator=(const PolygonBufferBridge&) = delete;

    static PolygonBufferBridge* create();
    static void destroy(PolygonBufferBridge*& bridge);

    // Null is ignored; with own the geometry is taken over, else cloned.
    void addSourcePolygon(Geometries::Geometry* geometry, bool own);
    // Null is ignored; with own the geometry is taken over, else cloned. An
    // earlier outline is released.
    void setOutLinePolygon(Geometries::Geometry* geometry, bool own);

    void setBufferWidth(double width) { m_bufferWidth = width; }
    double getBufferWidth() const { return m_bufferWidth; }
    // Outline holes smaller than this are removed before the gaps are
    // computed (none for 0 or less).
    void setRemoveIslandAreaEpsilon(double epsilon) { m_removeIslandAreaEpsilon = epsilon; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    // On: sources and gaps enter the topology cut into shared arcs.
    void setTesselationMode(bool on) { m_tesselationMode = on; }
    // On: the sources are united before they are subtracted.
    void setMergeSourcePolygon(bool on) { m_mergeSourcePolygon = on; }
    void setUseCoorTransform(bool on) { m_useCoorTransform = on; }
    void setCoorTransformResolution(std::uint64_t resolution);

    Geometries::Geometry* getOutLinePolygon() const { return m_outline; }
    GeometryList& getSourcePolygons() { return m_sources; }
    GeometryList& getResPolygons() { return m_results; }
    Algorithm::Topology* getTopology() const { return m_topology.get(); }

    // The closing of the sources by the buffer width, unless an outline is
    // there. Always true.
    bool cacOutLinePolygon();
    // Appends outline minus sources (polygon clipper); false without outline
    // or sources.
    bool cacGapPolygon();
    // The topology of the sources and the current results (the gaps); false
    // without outline or when either list is empty.
    bool buildSourceGapTopo();
    // Replaces the results by the faces touching two or more sources whose
    // interior point lies in the outline; false without a topology or faces.
    bool cacBridgePolygon();
    // Replaces the results by the faces of sources and outline whose interior
    // point lies in no source; false without outline or faces.
    bool cacGapPolygon2();

    // Outline and sources to the integer grid, and the results, the outline
    // and the sources back; only with the transform switched on.
    void preCoorTransform();
    void postCoorTransform();

    // Releases outline, sources and results and empties the source index;
    // the topology stays until its next build, the settings persist.
    virtual void reset();

protected:
    bool buildSourceGapTopo(const GeometryList& sources, const GeometryList& gaps);

private:
    struct TopologyDeleter {
        void operator()(Algorithm::Topology* topology) const;
    };
    struct ProcessorDeleter {
        void operator()(PolygonSelftwineProcessor* processor) const;
    };
    struct IndexDeleter {
        void operator()(GeometryRTree* index) const;
    };
    struct TransformDeleter {
        void operator()(Algorithm::CoorTransform* transform) const;
    };
    struct ConverterDeleter {
        void operator()(Algorithm::PolygonCovertTopoArc* converter) const;
    };

    void releaseResults();
    // The transformed geometry, repaired when it crosses itself; null when
    // it has no area or the repair gives nothing. Takes the geometry over.
    Geometries::Geometry* repairTransformed(Geometries::Geometry* geometry);

    Geometries::Geometry* m_outline = nullptr;
    GeometryList m_sources;
    GeometryList m_results;
    double m_bufferWidth = 0;
    double m_removeIslandAreaEpsilon = 0;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0;
    bool m_tesselationMode = true;
    bool m_mergeSourcePolygon = true;
    bool m_useCoorTransform = false;
    std::unique_ptr<Algorithm::Topology, TopologyDeleter> m_topology;
    std::unique_ptr<PolygonSelftwineProcessor, ProcessorDeleter> m_processor;
    std::unique_ptr<GeometryRTree, IndexDeleter> m_sourceIndex;
    std::unique_ptr<Algorithm::CoorTransform, TransformDeleter> m_transform;
    // The cutting of sources and gaps into shared arcs, kept between builds
    // so that its working lists keep their room; empty between builds.
    std::unique_ptr<Algorithm::PolygonCovertTopoArc, ConverterDeleter> m_converter;
    std::uint64_t m_resolution = kDefaultResolution;
    // The transform's map extent (it only points at it).
    Geometries::Envelope m_mapExtent;
};

} // namespace CartoKernel
} // namespace Vel
