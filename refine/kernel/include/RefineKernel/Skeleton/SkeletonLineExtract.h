#pragma once

// Skeleton lines (centre lines) of a polygon from its constrained Delaunay
// triangulation.
//
// A caller hands over a TriangleGenerate that has triangulated the polygon
// and its DelaunayTopology (or raw lines of its own), calls process, reads
// getResultSkeletonLines and calls reset before the next polygon. Neither
// the generator nor the triangulation is owned; process changes the
// triangulation in place.
//
// Steps of process, in this fixed order:
//   1. extractLineNormalPolygon: the ring-shape shortcut (modeStyle bit 1, a
//      generator with one hole-free polygon the ring identifier classifies);
//      when it gives lines, process returns true at once.
//   2. optimizeOriginalPolygon: the long-edge step (modeStyle bit 0).
//   3. extractSkeletonLines: the triangle marks, then the triangle walk into
//      sourceSkeletonLines (skipped when the caller added lines).
//   4. buildSkeletonLinesTopology: the raw lines become the topology's arcs.
//   5. removeSmallBranch, 6. processCrossBranch, 7. processTCrossBranch: the
//      branch passes, run only when step 4 had lines; each ignores the
//      others' results and changes the topology only through updateRemoveArc
//      and updateModifyArc.
//   8. cacResultSkeletonLines: the result; its outcome is process's.
//
// Triangle marks left on the triangulation (TriTopoPolygon flag and type):
//   flag 1       the triangle belongs to the region being skeletonised; the
//                special first triangles left unflagged for the walk are
//                flagged again afterwards, so the region is whole for the
//                branch passes.
//   type 0x04    special first triangle; 0x08 special neighbour triangle
//                (an unflagged triangle between two flagged parts; its bit is
//                cleared once restoreSpecialFirstTriangles dealt with it);
//                0x10 a special first triangle the triangulation flagged
//                again itself; 0x80 a triangle a caller chose beforehand,
//                always restored.
//   The triangle skeleton mode gains bit 0x08.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <map>
#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TopoArc;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class RingShapeIdentify;

class SkeletonLineExtract {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcList;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::map<Algorithm::TopoArc*, Geometries::LineString*, Algorithm::TopoSerialLess> TopoArcLineMap;

    SkeletonLineExtract();
    ~SkeletonLineExtract();
    // Owns its topology, result, lines and ring identifier: never copied.
    SkeletonLineExtract(const SkeletonLineExtract&) = delete;
    SkeletonLineExtract& operator=(const SkeletonLineExtract&) = delete;

    static SkeletonLineExtract* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(SkeletonLineExtract*& extract);

    void setModeStyle(unsigned char mode) { m_modeStyle = mode; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setTShapeLength(double value) { m_tShapeLength = value; }
    void setCrossLength(double value) { m_crossLength = value; }
    void setBendRatio(double value) { m_bendRatio = value; }
    void setRecordRemoveArc(bool record) { m_recordRemoveArc = record; }
    void setTriangleGenerate(CartoKernel::TriangleGenerate* generate) { m_triangleGenerate = generate; }
    void setDelaunayTopology(Algorithm::DelaunayTopology* topology) { m_delaunayTopology = topology; }

    unsigned char getModeStyle() const { return m_modeStyle; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    double getTShapeLength() const { return m_tShapeLength; }
    double getCrossLength() const { return m_crossLength; }
    double getBendRatio() const { return m_bendRatio; }
    bool getRecordRemoveArc() const { return m_recordRemoveArc; }

    // Raw lines that replace the extraction from the triangulation: the
    // geometry itself with takeOver, else a clone; null is ignored.
    void addSourceSkeletonLine(Geometries::Geometry* line, bool takeOver);
    // Kept until reset; no step reads them.
    void addRistrictPoint(const Geometries::Point& point) { m_ristrictPoints.push_back(point); }

    // True when the shortcut gave lines or the final topology has arcs. A
    // run that makes no result keeps an earlier one.
    bool process();
    // The long-edge step alone: splits the over-long boundary edges at
    // junction triangles and rebuilds the flags; nothing without a generator.
    void optimizeOriginalPolygon();

    // Owned by the object until reset.
    Geometries::Geometry* getResultSkeletonLines() const { return m_resultSkeletonLines; }
    // Copies of the arcs the branch passes removed, without topology links.
    TopoArcList& getRemoveArcs() { return m_removeArcs; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology; }
    GeometryList& getSourceSkeletonLines() { return m_sourceSkeletonLines; }
    const Geometries::GeoVectorT<Geometries::Point>& getRistrictPoints() const { return m_ristrictPoints; }

    // Frees the working geometries and record, empties the topology (kept
    // with its parameters) and forgets the triangulation and generator; the
    // parameters stay.
    void reset();

protected:
    // The branch passes' batch edits. The removal records copies of the
    // removed arcs first when recordRemoveArc is on; the modification hands
    // the line strings to the topology.
    void updateRemoveArc(const TopoArcSet& arcs, bool psudoNode);
    void updateModifyArc(const TopoArcLineMap& arcs, bool psudoNode);
    void recordRemoveArc(const TopoArcList& arcs);

private:
    bool extractLineNormalPolygon();
    void extractSkeletonLines();
    void buildSkeletonLinesTopology();
    // Small side branches up to tShapeLength.
    bool removeSmallBranch();
    // Cross and T-cross junctions, within crossLength and bendRatio.
    bool processCrossBranch();
    bool processTCrossBranch();
    bool cacResultSkeletonLines();

    Algorithm::Topology* m_topology = nullptr;
    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
    CartoKernel::TriangleGenerate* m_triangleGenerate = nullptr;
    Geometries::Geometry* m_resultSkeletonLines = nullptr;
    GeometryList m_sourceSkeletonLines;
    Geometries::GeoVectorT<Geometries::Point> m_ristrictPoints;
    // Bit 0: long-edge step and collection of the restored first triangles;
    // bit 1: ring-shape shortcut.
    unsigned char m_modeStyle = 3;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    // 0 switches off the uses of the length.
    double m_tShapeLength = 0.0;
    double m_crossLength = 0.0;
    double m_bendRatio = 0.9;
    RingShapeIdentify* m_ringShapeIdentify = nullptr;
    bool m_recordRemoveArc = false;
    TopoArcList m_removeArcs;
};

} // namespace RefineKernel
} // namespace Vel
