#pragma once

// Merging of neighbouring polygons over a constrained triangulation of the
// gaps between them: gap triangles that span a narrow gap between two
// sources are filtered into connected bridge groups, the sources the
// bridges connect are clustered, and each cluster is united with its
// bridges into one merged polygon; sources no bridge reaches come back on
// their own. With the merge-self flag narrow inlets of a single polygon are
// filled by self bridges; with the rectlize flag bridge corners are
// squared off. Results stay owned by the object until reset.
//
// Polygon union and clean-up: the static operations that unite lists of
// polygons (through GEOS or through a planar topology), drop holes,
// degenerate rings and degenerate polygons, and pick the polygonal members
// out of mixed geometries. They hold no state.
//
// Inputs of mergePolygons, mergePolygonsWithTopology, getPureGeometry and
// extractPurePolygon are not changed; every geometry they return or append
// is new and belongs to the caller (GeometryFactory::destoryGeometry). The
// other operations change the given geometry in place.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

class TriangleFilter;
class TriangleGenerate;

class PolygonMerge {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<unsigned long long> > IndexLists;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;

    PolygonMerge();
    ~PolygonMerge();
    PolygonMerge(const PolygonMerge&) = delete;
    PolygonMerge& operator=(const PolygonMerge&) = delete;

    static PolygonMerge* create();
    static void destroy(PolygonMerge*& merge);
    // Drops sources, obstacles, the triangulation and every result; the
    // settings, also those held by the generator and the filter, stay.
    void reset();

    // Written straight into the owned generator or filter.
    void setDensityScale(double scale);
    void setDensityLength(double length);
    // Set before adding sources: each is simplified with it when added.
    void setCollinearAngleEpsilon(double epsilon);
    // The gap limit: a bridge group whose mean triangle height exceeds it
    // is dropped; 0 switches the limit off.
    void setDistanceFilterEpsilon(double epsilon);
    void setAverageLengthThreshold(double threshold);
    void setSingleHeightThreshold(double threshold);
    // Whether the triangles inside the sources are left out of the
    // triangulation's entities (the default): the merge reads them by their
    // flag alone, and gives the same results either way. Set before the
    // triangulation is built.
    void setOmitInsideTriangles(bool omit);

    // Stored only; no step reads it.
    void setObtuseAngleEpsilon(double epsilon) { m_obtuseAngleEpsilon = epsilon; }
    void setIslandAreaEpsilon(double epsilon) { m_islandAreaEpsilon = epsilon; }
    void setIslandRemovedFlag(bool flag) { m_islandRemovedFlag = flag; }
    void setRectlizeTriangleFlag(bool flag) { m_rectlizeTriangleFlag = flag; }
    void setMergeSelfFlag(bool flag) { m_mergeSelfFlag = flag; }
    // Gap filter of the self bridges; off when not above 0.
    void setGapWidthEpsilon(double epsilon) { m_gapWidthEpsilon = epsilon; }
    void setGapLengthWidthRatioEpsilon(double epsilon) { m_gapLengthWidthRatioEpsilon = epsilon; }

    // The source's index is its position in the order of the calls, from 0.
    // The generator keeps a prepared copy; null is ignored.
    void addSourceGeometry(const Geometries::Geometry* geometry);
    // Borrowed: obstacles must outlive the run. Null is ignored.
    void addObstacleGeometry(const Geometries::Geometry* geometry);

    // Triangulates the sources and fills the filter's working list.
    bool initializeDelaunayTopology();
    // Filters the gap triangles into bridge groups and clusters the sources
    // they connect; false when no bridge triangle survives.
    bool dealDelaunayTopology(bool fullFilter);
    // One contour per bridge group.
    void cacBridgeGeometry();
    // One entry of erased corner pieces per bridge group (rectlize flag).
    void cacRectlizeErasedGeo();
    // Self bridges of narrow inlets of single sources.
    void cacOneAttriBridgeGeometry();
    // The whole run: triangulation, filter, clustering, union and clean-up.
    void mergePolygons();

    // One entry per index set; entries may be null.
    GeometryList& getMergedPolygon() { return m_mergedPolygons; }
    // A new list (the caller's) of the index sets, each ascending.
    IndexLists* getMergedPolygonIndices() const;
    GeometryList& getBridgeGeometry() { return m_bridgeGeometries; }
    GeometryList& getRectlizeErasedGeometry() { return m_rectlizeErasedGeometries; }
    GeometryList& getOneAttriBridgeGeometry() { return m_oneAttriBridgeGeometries; }
    const Algorithm::AlgorithmVectorT<std::uint64_t>& getOneAttriBridgeSources() const { return m_oneAttriBridgeSources; }
    GeometryList& getOneAttriRectlizeErasedGeometry() { return m_oneAttriErasedGeometries; }
    const Algorithm::AlgorithmVectorT<std::uint64_t>& getOneAttriErasedSources() const { return m_oneAttriErasedSources; }
    const Algorithm::AlgorithmVectorT<TriangleList>& getTriangleGroups() const { return m_triangleGroups; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const;
    TriangleFilter& getTriangleFilter() { return *m_filter; }

    // The union of the polygon parts of the list (GEOS unary union): null
    // for an empty list or a failed union, a copy of the only member of a
    // one-member list whatever its type.
    static Geometries::Geometry* mergePolygons(GeometryList& geometries);

    // Dissolves the sources over a planar topology built with the two
    // tolerances. Each result is appended with, as its index list, the
    // distinct ascending source indices of the arcs bounding it; with
    // mergeAll one multipolygon takes every face. The index lists are
    // cleared first, the results only appended to. Always true.
    static bool mergePolygonsWithTopology(GeometryList& sources, GeometryList& results, IndexLists& indexLists,
                                          bool mergeAll, double fuzzyTolerance, double intersectionEpsilon);

    // Removes every hole of area at most `area` from polygons, the polygons
    // of multipolygons and the members of collections; nothing for an area
    // of 0 or less. The two names behave alike.
    static void filterPolygonHole(Geometries::Geometry* geometry, double area);
    static void filterPolygonHoleShape(Geometries::Geometry* geometry, double area);
    // Removes every hole.
    static void removePolygonHole(Geometries::Geometry* geometry);

    // Releases degenerate rings and polygons (see isDegenerateRing), sets
    // the pointer to null when nothing is left.
    static void removeLinePolygon(Geometries::Geometry*& geometry, double length);
    // A closed ring is degenerate for a length x when it has fewer than 4
    // points, or is a triangle with (x < 0) an angle below 1e-5 rad, or
    // (x >= 0) a side no longer than x. Five or more points never are.
    static bool isDegenerateRing(const Geometries::LineString* ring, double length);

    // Appends copies of the parts of one kind (1 points, 2 lines, 4
    // polygons, each with its multi kind) of the geometry or of the members
    // of a collection.
    static void getPureGeometry(const Geometries::Geometry* geometry, int type, GeometryList& out);
    // Keeps only polygonal content: non-polygonal single and multi kinds are
    // released (pointer null), a collection loses its non-polygonal members
    // and is released when nothing is left.
    static void getPurePolygon(Geometries::Geometry*& geometry);
    // Copies of the polygons of the list: null for none, the polygon for one,
    // else a new multipolygon.
    static Geometries::Geometry* extractPurePolygon(const GeometryList& geometries);

    // Clusters triangle groups by the sources they touch, visiting the
    // groups in order: a group joins every cluster sharing a source with
    // it, all of them merged into the one of smallest position. clusters
    // receives the source sets, groupClusters each group's cluster position.
    static void clusterSourceSets(const std::vector<std::set<std::uint64_t>>& groupSources,
                                  std::vector<std::set<std::uint64_t>>& clusters, std::vector<int>& groupClusters);
    // One entry from the erased corner pieces of a group (taken over): null
    // for none or for two that meet, the piece for one, a multipolygon of
    // two apart, the union of three or more.
    static Geometries::Geometry* combineErasedPieces(GeometryList& pieces);

private:
    struct GenerateDeleter {
        void operator()(TriangleGenerate* generate) const;
    };
    struct FilterDeleter {
        void operator()(TriangleFilter* filter) const;
    };

    void cacResultGeos();
    Geometries::Geometry* mergeSingleSource(std::uint64_t index);

    std::unique_ptr<TriangleGenerate, GenerateDeleter> m_generate;
    std::unique_ptr<TriangleFilter, FilterDeleter> m_filter;
    GeometryList m_mergedPolygons;
    std::vector<std::set<std::uint64_t>> m_mergedIndices;
    double m_obtuseAngleEpsilon;
    double m_islandAreaEpsilon = 0;
    bool m_islandRemovedFlag = true;
    bool m_rectlizeTriangleFlag = false;
    GeometryList m_rectlizeErasedGeometries;
    GeometryList m_bridgeGeometries;
    Algorithm::AlgorithmVectorT<TriangleList> m_triangleGroups;
    std::vector<int> m_groupClusterIndices;
    GeometryList m_oneAttriBridgeGeometries;
    Algorithm::AlgorithmVectorT<std::uint64_t> m_oneAttriBridgeSources;
    Algorithm::AlgorithmVectorT<std::uint64_t> m_oneAttriErasedSources;
    GeometryList m_oneAttriErasedGeometries;
    bool m_topologyInitialised = false;
    bool m_mergeSelfFlag = false;
    double m_gapWidthEpsilon = -1;
    double m_gapLengthWidthRatioEpsilon = -1;
};

} // namespace CartoKernel
} // namespace Vel
