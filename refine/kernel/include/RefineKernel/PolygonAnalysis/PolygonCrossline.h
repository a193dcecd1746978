#pragma once

// A cross inside one polygon: two lines from the outline through the
// polygon's centre to the opposite side, at about right angles. A convex
// quadrangle gets its diagonals, a near-circle two diameters at 45 and 135
// degrees; any other outline is triangulated around a centre point and the
// lines are made of the triangle edges from the centre to the outline
// (spokes): two nearly opposite spokes joined straight where the chord stays
// inside the polygon, bent through the centre otherwise.
//
// Per polygon: reset, setPolygon, process, getResultCrossline. The results
// stay owned by the object until reset.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TriTopoArc;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class PolygonCrossline {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::RTree<std::uint64_t> ArcTree;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoArc*> TriArcList;

    PolygonCrossline();
    ~PolygonCrossline();
    // It owns its triangulation builder and arc index.
    PolygonCrossline(const PolygonCrossline&) = delete;
    PolygonCrossline& operator=(const PolygonCrossline&) = delete;

    static PolygonCrossline* create();
    static void destroy(PolygonCrossline*& crossline);

    // Resets the triangulation (its settings stay), releases the results and
    // empties the restricted arcs and their index.
    void reset();
    // Borrowed: the polygon must outlive process.
    void setPolygon(const Geometries::Polygon* polygon) { m_polygon = polygon; }

    // Settings of the triangulation builder.
    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setTinyAreaScale(double value);
    void setConsiderDirectNeighbor(bool value);
    void setIsBeginByFirstPoint(bool value) { m_isBeginByFirstPoint = value; }
    // Longitude and latitude coordinates (for the circle test only).
    void setGeographic(bool value) { m_geographic = value; }

    // Appends at most one multi-line of two lines to the results; nothing
    // when the polygon gives no cross.
    void process();
    // Appends the result pointers (still owned here) to the list.
    void getResultCrossline(GeometryList& lines) const;

    // Indexes every arc's envelope under its position in the list and
    // appends the arcs to the list.
    static void buildRestrictArcTree(const TriArcList& arcs, ArcTree& tree, TriArcList& list);
    // Whether the chord between the outline ends of the two spokes crosses
    // one of the restricted arcs (those not at the two ends).
    static bool isIntersectRestrictArc(const Algorithm::TriTopoArc* a, const Algorithm::TriTopoArc* b,
                                       const ArcTree& tree, const TriArcList& list);

private:
    bool crossQuadrangle();
    bool crossCircle(double& ratio, double& perimeter, double& area);
    bool crossSpokes(double ratio, double area);

    CartoKernel::TriangleGenerate* m_triangleGenerate = nullptr;
    const Geometries::Polygon* m_polygon = nullptr;
    GeometryList m_resultCrosslines;
    ArcTree m_restrictArcTree;
    TriArcList m_restrictArcs;
    bool m_isBeginByFirstPoint = false;
    bool m_geographic = false;
};

} // namespace RefineKernel
} // namespace Vel
