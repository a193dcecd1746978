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

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TopoArc;
class TopoNode;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class CriticMethodWeight;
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
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;
    typedef std::set<Algorithm::TriTopoPolygon*> TriangleSet;
    // Groups of dumbbell arcs joined through shared end nodes, in the order
    // of their first arcs' creation.
    typedef std::vector<TopoArcSet> CrossGroupList;
    typedef std::map<Algorithm::TopoArc*, double, Algorithm::TopoSerialLess> ArcWidthMap;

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

    // ---- Width measures (see SkeletonTriangleWidth.h) ---------------------
    // The measure of one triangle by its number of flagged neighbours (one:
    // end triangle, two: passage, three: junction restricted to the set);
    // without flagged neighbours, or for null, the outputs stay as given.
    static void cacTriPolygonHeight(const TriangleSet& set, Algorithm::TriTopoPolygon* t, double& width,
                                    double& length, unsigned char mode);
    // The length-weighted mean width and the total length of a triangle
    // set; a triangle without flagged neighbours adds nothing to either sum,
    // and a total length of 0 gives mean width 0.
    static void cacTrianglesHeight(const TriangleSet& set, double& meanWidth, double& totalLength,
                                   unsigned char mode);
    // The mean width of the list's triangles (each counted once).
    static double cacTrianglesHeight(const TriangleList& triangles, unsigned char mode);

    // ---- Branch tests ------------------------------------------------------
    // A dangle with the leaf at one end that is short against the end
    // segment at its junction (whose two other spokes lead to junctions).
    // Mode bit 1 measures against the longest end segment at the junction,
    // bit 2 asks the junction's two other far nodes to differ.
    static bool isLinkSingleDangle(Algorithm::TopoArc* arc, const Algorithm::TopoNode* leaf, unsigned char mode);
    // An arc between two junctions that ends in a small fork of two dangles
    // (isThreeLinkDangle with the mode); the fork's dangles on success.
    static bool isLinkTwoDangle(Algorithm::TopoArc* arc, Algorithm::TopoArc*& dangle1, Algorithm::TopoArc*& dangle2,
                                unsigned char mode);
    // The fork of two dangles at one end of the arc between node1 and node2:
    // mode bit 0 a fork facing two junctions, bit 1 a fork facing a dangle
    // and a junction (that dangle in otherDangle, its junction in
    // otherNode; written only by this bit), bit 2 any fork. A later bit's
    // match overwrites an earlier one's.
    static bool isThreeLinkDangle(const Algorithm::TopoNode* node1, const Algorithm::TopoNode* node2,
                                  Algorithm::TopoArc* arc, unsigned char mode, Algorithm::TopoArc*& dangle1,
                                  Algorithm::TopoArc*& dangle2, const Algorithm::TopoNode*& forkNode,
                                  Algorithm::TopoArc*& otherDangle, const Algorithm::TopoNode*& otherNode);
    // An arc between two three-spoke nodes short enough to stand for one
    // crossing; width is the larger of crossLength and the arc's doubled
    // longest end segment times the factor. A closed arc never is one.
    static bool isDumbbell(Algorithm::TopoArc* arc, double crossLength, double& width, double factor);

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

    // The mean width of the triangles (flagged or not) under points[from]
    // to points[to]; 0 unless from < to < the number of points, and 0
    // without a triangulation. work receives the triangle outlines (a
    // private line is used when it is null).
    double cacPartTrianglesHeight(Geometries::LineString* work, const Geometries::GeoVectorT<Geometries::Point>& points,
                                  std::uint64_t from, std::uint64_t to, unsigned char mode) const;

    // Step 4 of process: the raw lines become the topology's arcs.
    void buildSkeletonLinesTopology();
    // Steps 5 to 7 of process. Small side branches, measured against the
    // end segments at their junctions and tShapeLength.
    bool removeSmallBranch();
    // Cross and T-cross junctions, within crossLength and bendRatio.
    bool processCrossBranch();
    bool processTCrossBranch();

    // Small-branch passes: each collects a removal set over the current
    // topology and removes it at its end; true when it removed arcs.
    bool removeSmallBranch1(unsigned char mode);
    bool removeSmallBranch2();
    bool removeSmallBranch3();
    // Which dangle of the fork at forkNode to remove, or null to keep both.
    Algorithm::TopoArc* cacRemoveSmallBranch(Algorithm::TopoArc* arc, Algorithm::TopoArc* dangle1,
                                             Algorithm::TopoArc* dangle2, const Algorithm::TopoNode* forkNode,
                                             Geometries::LineString* work, CartoKernel::CriticMethodWeight& weight);

    // Cross branches: the dumbbell arcs sorted into single-arc groups (short:
    // fewer than 4 points) and multi-arc groups (short: none over 3 points).
    bool recognizeCrossBranch(CrossGroupList& simpleShort, CrossGroupList& simpleLong, CrossGroupList& groupShort,
                              CrossGroupList& groupLong, ArcWidthMap& widths, double factor);
    // Collapses the single-arc groups; the multi-arc groups stay.
    bool processCrossBranch(CrossGroupList& simpleShort, CrossGroupList& simpleLong, CrossGroupList& groupShort,
                            CrossGroupList& groupLong, ArcWidthMap& widths);
    // Collects the collapses of the groups' first arcs; true when removed is
    // not empty. count limits the vertices of the straightness tests (0:
    // all); mode bit 1 leaves arcs longer than twice the longest end segment
    // at the cross.
    bool processSimpleCrossBranch(std::uint64_t count, const CrossGroupList& groups, unsigned char mode,
                                  TopoArcSet& removed, TopoArcLineMap& modified);

    // T crosses: one call over the nodes (mode bit 0 skips nodes with a far
    // node of other than three spokes; bit 1 weighs the angles by widths);
    // the treated nodes leave the list, and after the changes the list
    // keeps only nodes still in the topology. True when arcs changed.
    bool processTCrossBranch1(TopoNodeList& nodes, unsigned char mode, std::uint64_t count);
    // Moves a three-spoke node onto the line of its two straightest spokes
    // when their angle stands out by angleGap; the changes go to modified.
    bool processPartStraightTCross(std::uint64_t count, Algorithm::TopoNode* node, TopoArcLineMap& modified,
                                   unsigned char mode, double angleGap);

private:
    bool extractLineNormalPolygon();
    void extractSkeletonLines();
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
