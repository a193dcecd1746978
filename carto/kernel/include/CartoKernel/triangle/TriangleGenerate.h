#pragma once

// One constrained Delaunay triangulation over a set of source geometries
// (points, lines, polygons and their multi forms). Every source vertex is a
// node carrying the source's attribute value, or its position in the source
// list when no source was given a value; every boundary segment is a
// constraint edge; holes are triangulated like any other space and told
// apart by the triangle flags. All triangles get the initial flag of the
// build, those inside polygon sources the inside flag.
//
// Sources are cleaned as they are added (three-point-angle simplification
// with a self-intersection guard, redundant vertices), may be densified at
// build time, may first be merged into a planar topology so that shared
// boundaries become single constraint lines, and may be densified where
// long edges spoil the triangles at junctions (processLongEdge).
//
// Node attributes are source positions (or values) only on input vertices:
// a node the triangulator adds carries an interpolated value.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonSelftwineProcessor;

class TriangleGenerate {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // Attribute value that means "none".
    static constexpr double kNoAttribute = -1;

    TriangleGenerate();
    ~TriangleGenerate();
    TriangleGenerate(const TriangleGenerate&) = delete;
    TriangleGenerate& operator=(const TriangleGenerate&) = delete;

    static TriangleGenerate* create();
    static void destroy(TriangleGenerate*& generate);

    // Empties triangulation (node attribute index and constraint-line count
    // included) and sources; parameters stay.
    void reset();

    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology.get(); }
    // The cleaned (after a build: densified) copies, owned by this object;
    // an entry is null where cleaning left nothing of a source.
    GeometryList& getSourceGeometries() { return m_sourceGeometries; }
    // Empty while no source has a value; otherwise one value per source,
    // a source added without one holding its position.
    const Algorithm::AlgorithmVectorT<double>& getSourceAttributes() const { return m_sourceAttributes; }

    // ---- Parameters ---------------------------------------------------------

    void setDensityScale(double scale) { m_densityScale = scale; }
    void setDensityThreshold(double threshold) { m_densityThreshold = threshold; }
    void setCollinearAngleEpsilon(double epsilon) { m_collinearAngleEpsilon = epsilon; }
    double getCollinearAngleEpsilon() const { return m_collinearAngleEpsilon; }
    void setRedundancyVertexEpsilon(double epsilon) { m_redundancyVertexEpsilon = epsilon; }
    void setConsiderDirectNeighbor(bool consider) { m_considerDirectNeighbor = consider; }
    void setFlagInGeosSeedMethod(bool seed) { m_flagInGeosSeedMethod = seed; }
    // Whether a build whose inside flag differs from its initial flag
    // leaves the triangles inside the sources out of the triangulation's
    // entities (see DelaunayTopology::buildDelaunayTopologyOutside), for an
    // owner that reads them by their flag alone; not with the seed method.
    void setOmitInsideTriangles(bool omit) { m_omitInsideTriangles = omit; }
    // Whether the triangulation's index entries wait for the first search
    // (see DelaunayTopology::setDeferredIndexEntries), for an owner that
    // does not search it by box; a reset keeps it.
    void setDeferredIndexEntries(bool deferred);
    void setTinyAreaScale(double scale);
    void setConstrainLineCount(std::uint64_t count);

    // ---- Input --------------------------------------------------------------

    // Appends a cleaned copy; null is ignored. kNoAttribute (-1) means no
    // value; any other value, NaN included, is kept.
    void addSourceGeometry(const Geometries::Geometry* geometry, double attribute);
    void addNodeAttributes(const Geometries::Point& point, Algorithm::AlgorithmVectorT<double>& values,
                           double tolerance);
    bool searchNodeAttributes(const Geometries::Point& point, Algorithm::AlgorithmVectorT<double>& values,
                              double tolerance);

    // ---- Building and flagging ----------------------------------------------

    // initialFlag for every triangle; insideFlag for those inside the
    // sources (only when it differs); with unflagFlat, flat triangles among
    // those flagged true are unflagged, and with setFlatType flatTypeBits
    // ORed into their type; splitSegments lets the triangulator split
    // constraint segments (Delaunay type 6 instead of 1).
    void buildDelaunayTopo(bool initialFlag, bool insideFlag, bool setFlatType, unsigned char flatTypeBits,
                           bool unflagFlat, bool splitSegments);

    // The smallest positive segment length over the list; 0 when none has
    // one. index (may be null) receives the position of the geometry.
    static double cacMinSegmentLength(const GeometryList& geometries, std::uint64_t* index);

    // Centroid test: flags the triangles whose centroid lies inside the
    // polygons of the geometry (not in their holes).
    static void setTriangleFlagInGeometry(Algorithm::DelaunayTopology* topology, const Geometries::Geometry* geometry,
                                          bool flag);
    // Seed method: floods from the triangle holding an interior point of
    // each polygon source up to constraint edges; the centroid test where
    // no seed triangle is found.
    void cacTriangleFlagInGeometrySeedMethod(bool flag);
    static void cacTriangleFlagInGeometrySeedMethod(Algorithm::DelaunayTopology* topology,
                                                    const Geometries::Polygon* polygon, bool flag);

    // Densifies the polygon sources along the boundary edges of obtuse or
    // sharp triangles at junctions of the flagged region and rebuilds with
    // the build arguments. False (nothing changed) when no such edge exists.
    bool processLongEdge(double snapTolerance, double largestAngleLimit, double smallestAngleLimit,
                         unsigned char angleTests, bool initialFlag, bool insideFlag, bool setFlatType,
                         unsigned char flatTypeBits, bool unflagFlat, bool splitSegments);

    // Angle tests of processLongEdge.
    static constexpr unsigned char kTestLargestAngle = 0x1;
    static constexpr unsigned char kTestSmallestAngle = 0x2;

private:
    // The polygons setTriangleFlagInGeometry(topology, geometry, flag)
    // tests, appended in its order.
    static void collectAreas(const Geometries::Geometry* geometry, std::vector<const Geometries::Polygon*>& areas);
    struct TopologyDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };
    struct ProcessorDeleter {
        void operator()(PolygonSelftwineProcessor* processor) const;
    };

    Geometries::Geometry* cleanSource(const Geometries::Geometry* geometry);
    void resetSelftwineParameter();
    void normalizeResGeo(GeometryList& geometries);
    void densifySources();
    void feedTriangulator();
    double sourceValue(std::size_t position) const;

    std::unique_ptr<Algorithm::DelaunayTopology, TopologyDeleter> m_delaunayTopology;
    GeometryList m_sourceGeometries;
    Algorithm::AlgorithmVectorT<double> m_sourceAttributes;
    double m_densityScale = 0;
    double m_densityThreshold = 0;
    double m_collinearAngleEpsilon = -1;
    double m_redundancyVertexEpsilon = -1;
    bool m_considerDirectNeighbor = false;
    bool m_flagInGeosSeedMethod = false;
    bool m_omitInsideTriangles = false;
    std::unique_ptr<PolygonSelftwineProcessor, ProcessorDeleter> m_selftwineProcessor;
};

} // namespace CartoKernel
} // namespace Vel
