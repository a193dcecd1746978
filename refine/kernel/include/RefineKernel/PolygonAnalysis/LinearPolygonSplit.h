#pragma once

// Cuts elongated polygons (road and river surfaces) where their width
// changes abruptly or where they branch. Each source is triangulated
// (constrained, hull meshed, inside triangles flagged), the chain of
// triangles is walked into paths and fork triangles, the triangle heights
// along each path and across each fork are compared in sliding windows of
// n values stepped by s, and split lines go where the window ratios jump.
// The pieces are the faces of a small topology of the source's boundary
// and those lines; a source without split lines comes back as a clone.
// The splitter owns its sources and every piece.

#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoArc;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

enum LinearPolygonSplitMethod : int {
    // By the lengths of the edges between consecutive triangles.
    LinearPolygonSplitMethod_TriArcLength = 0,
    // By the triangle heights along the paths and across the forks.
    LinearPolygonSplitMethod_TriHeight = 1
};

class LinearPolygonSplit {
public:
    LinearPolygonSplit();
    ~LinearPolygonSplit();
    // It owns its triangulation, sources and pieces.
    LinearPolygonSplit(const LinearPolygonSplit&) = delete;
    LinearPolygonSplit& operator=(const LinearPolygonSplit&) = delete;

    static LinearPolygonSplit* create();
    static void destroy(LinearPolygonSplit*& splitter);

    // Null is ignored. A clone is kept with its holes below 0.001 of the
    // polygon's area removed (every hole with delete-all-holes).
    void addGeometry(const Geometries::Geometry* geometry);

    // Other values than 0 and 1 make no split lines.
    void setSelectMethod(LinearPolygonSplitMethod method) { m_selectMethod = method; }
    void setDelaunayDesificationFltr(bool on) { m_densify = on; }
    void setDoSecondFltr(bool on) { m_doSecondFilter = on; }
    void setDeleteAllHoles(bool on) { m_deleteAllHoles = on; }
    // Below 0 it is taken as 0.8.
    void setTriScale(double scale) { m_triScale = scale; }
    void setNeiborhoodOrder(std::uint64_t order) { m_neighborhoodOrder = order; }
    // 0, or a step above the order, is taken as 1.
    void setSearchStep(std::uint64_t step) { m_searchStep = step; }

    // Splits every source and appends the pieces to the results (a second
    // call splits every source again).
    void dealLinearPolygonSplit();

    Geometries::GeoVectorT<Geometries::Geometry*>& getResGeometries() { return m_results; }

    // Clears the triangulation and the split lines; sources, results and
    // parameters stay.
    void reset();

    void removeSmallInterRingInGeo(Geometries::Geometry* geometry) const;
    void removeSmallInterRing(Geometries::Polygon* polygon) const;

private:
    void splitSource(const Geometries::Geometry* source);
    void traversalSearch(Algorithm::TriTopoPolygon* start);
    void processPath();
    void checkCrossPath(Algorithm::TriTopoPolygon* branch);
    // The positions the window scan of a path's values marks, in order.
    std::vector<std::size_t> scanCandidates(const std::vector<double>& values) const;
    void processPathByHeight(const std::vector<Algorithm::TriTopoPolygon*>& path);
    void processPathByArcLength();
    void doSecondSelection();
    void doSplitPolygon(const Geometries::Geometry* geometry);
    void clearSplitLines();

    // mean(v[c .. c+n-1]) / mean(v[c+1 .. c+n]); -1 when c + n + s exceeds
    // the values.
    double windowValue(const std::vector<double>& values, std::size_t c) const;
    // The width at a triangle: its apex's distance to the bottom edge's
    // line; an ear takes that of the triangle it touches inside.
    double getPolygonHeight(const Algorithm::TriTopoPolygon* triangle) const;
    Geometries::LineString* getHeightLine(const Algorithm::TriTopoPolygon* triangle) const;
    double getLinearPolyWidth(const Algorithm::TriTopoArc* arc) const;
    const Algorithm::TriTopoArc* bottomEdge(const Algorithm::TriTopoPolygon* triangle) const;

    Algorithm::DelaunayTopology* m_triangulation;
    Geometries::GeoVectorT<Geometries::Geometry*> m_sources;
    const Geometries::Geometry* m_currentGeometry;
    std::uint64_t m_neighborhoodOrder;
    std::uint64_t m_searchStep;
    double m_triScale;
    LinearPolygonSplitMethod m_selectMethod;
    bool m_densify;
    bool m_doSecondFilter;
    bool m_deleteAllHoles;
    Geometries::GeoVectorT<Geometries::Geometry*> m_results;
    Algorithm::TriTopoPolygon* m_startTriangle;
    std::vector<Algorithm::TriTopoPolygon*> m_currentPath;
    std::vector<Geometries::LineString*> m_splitLines;
    std::vector<std::vector<Algorithm::TriTopoPolygon*> > m_paths;
    std::vector<Algorithm::TriTopoPolygon*> m_branchTriangles;
};

} // namespace RefineKernel
} // namespace Vel
