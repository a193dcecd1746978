#pragma once

// Makes separate polygons inside an outline (the buildings of one block)
// adjoin: the gaps between them (the outline minus the union of the
// sources) are kept where they reach the outline along two arcs or more,
// reduced to centre lines by the skeleton optimiser, the dangling ends of
// the lines are snapped onto the outline and the outline is cut along them.
// The pieces are the result: where the lines separate every source, each
// piece holds one source grown halfway into its gaps, and the pieces tile
// the outline. On request only the gaps and centre lines are delivered, and
// the work can run on an integer grid over the joint extent.
//
// Per outline: setOutLinePolygon, addSrsGeometry for every source,
// dealSimpleAdjoinProcess, read the results, reset. Everything read back
// stays owned by the processor until reset.

#include <Geometries/GeoVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class CoorTransform;
class Topology;
} // namespace Algorithm
namespace CartoKernel {
class PolygonSelftwineProcessor;
} // namespace CartoKernel

namespace RefineKernel {

class TopologyFilter;

class AdjoinProcessor {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    AdjoinProcessor();
    ~AdjoinProcessor();
    // It owns its topology, filter, repair processor and transformation.
    AdjoinProcessor(const AdjoinProcessor&) = delete;
    AdjoinProcessor& operator=(const AdjoinProcessor&) = delete;

    static AdjoinProcessor* create();
    static void destroy(AdjoinProcessor*& processor);

    // Releases the outline, the sources, the results, the gaps, the centre
    // lines and the shared edges and clears the work state; the settings
    // stay.
    void reset();
    // Stores a copy; null is ignored. An outline stored earlier is released.
    void setOutLinePolygon(const Geometries::Polygon* polygon);
    // Appends a copy of every polygon member (the polygon itself, or the
    // polygons of a collection); null is ignored.
    void addSrsGeometry(const Geometries::Geometry* geometry);

    void setDensityScale(double value) { m_densityScale = value; }
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setCrossLength(double value) { m_crossLength = value; }
    void setTShapeLength(double value) { m_tShapeLength = value; }
    void setEndTShapeScale(double value) { m_endTShapeScale = value; }
    void setTipAngle(double value) { m_tipAngle = value; }
    void setLinkDoubleTShapeScale(double value) { m_linkDoubleTShapeScale = value; }
    void setLinkTCrossShapeScale(double value) { m_linkTCrossShapeScale = value; }
    void setSmallCrossLength(double value) { m_smallCrossLength = value; }
    void setLShapeToIShapeScale(double value) { m_lShapeToIShapeScale = value; }
    void setLShapeToIShapeLength(double value) { m_lShapeToIShapeLength = value; }
    void setAreaRatioThreshold(double value) { m_areaRatioThreshold = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setAddSrsGeoCommonEdge(bool value) { m_addSrsGeoCommonEdge = value; }
    void setIsOnlyOutputSkeletonLine(bool value) { m_isOnlyOutputSkeletonLine = value; }
    void setUseCoorTransform(bool value) { m_useCoorTransform = value; }
    // The client grid is resolution x resolution.
    void setCoorTransformResolution(std::uint64_t resolution);

    // Gaps, centre lines, linking and cutting; see the class comment. One
    // source part is passed through as the only result.
    void dealSimpleAdjoinProcess();

    const GeometryList& getResGeometries() const { return m_resGeometries; }
    const Geometries::Geometry* getGapGeo() const { return m_gapGeo; }
    const Geometries::Geometry* getGapSkeleton() const { return m_gapSkeleton; }
    // The outline and sources as the run left them (client coordinates
    // after a run on the grid).
    const Geometries::Geometry* getOutLinePolygon() const { return m_outLinePolygon; }
    const GeometryList& getSrsGeometries() const { return m_srsGeometries; }
    const Geometries::Geometry* getSrsCommonEdges() const { return m_srsCommonEdges; }
    const Algorithm::CoorTransform* getCoorTransform() const { return m_coorTransform; }

    // The steps of dealSimpleAdjoinProcess, in their order.
    void cacSrsGeoCommonEdge();
    // False when no source keeps an area on the grid: the run stops there
    // with no result, the outline and sources kept in world coordinates.
    bool preCoorTransform();
    void calcGapGeo();
    void filterGapGeo(double areaRatioThreshold);
    void filterCommonEdgeGapGeo();
    void calcGapSkeletons();
    void linkGapSkeletons();
    void adjoinSrsGeometries();
    void postCoorTransform();

    // A repaired copy of the polygon (null for null or when the repair
    // yields nothing); the caller owns it.
    Geometries::Geometry* polygonSelfProcess(const Geometries::Geometry* polygon);

private:
    // Clears the work topology, sets its tolerances; the caller adds.
    void beginWorkTopology();
    double groundToClient(double length) const;
    Geometries::Geometry* gapSkeletonOf(const Geometries::Geometry* gapPolygon) const;

    Geometries::Geometry* m_outLinePolygon = nullptr;
    GeometryList m_srsGeometries;
    GeometryList m_resGeometries;
    Geometries::Geometry* m_gapGeo = nullptr;
    Geometries::Geometry* m_srsCommonEdges = nullptr;
    Geometries::Geometry* m_gapSkeleton = nullptr;
    double m_densityScale = 0.0;
    double m_densityThreshold = 0.0;
    double m_collinearAngleEpsilon = 0.0;
    double m_redundancyVertexEpsilon = 0.0;
    double m_crossLength = 0.0;
    double m_tShapeLength = 0.0;
    double m_endTShapeScale = 0.0;
    double m_tipAngle = 0.0;
    double m_linkDoubleTShapeScale = 0.4;
    double m_linkTCrossShapeScale = 0.4;
    double m_smallCrossLength = 0.1;
    double m_lShapeToIShapeScale = 2.0;
    double m_lShapeToIShapeLength = 20.0;
    double m_areaRatioThreshold = 0.001;
    double m_fuzzyTolerance = 1e-9;
    double m_intersectionEpsilon = 1e-11;
    double m_redundancyVertexTolerance = 0.0;
    bool m_addSrsGeoCommonEdge = false;
    bool m_isOnlyOutputSkeletonLine = false;
    bool m_useCoorTransform = false;
    Algorithm::Topology* m_topology = nullptr;
    TopologyFilter* m_topologyFilter = nullptr;
    CartoKernel::PolygonSelftwineProcessor* m_selftwineProcessor = nullptr;
    Algorithm::CoorTransform* m_coorTransform = nullptr;
    std::uint64_t m_coorTransformResolution = 4096;
};

} // namespace RefineKernel
} // namespace Vel
