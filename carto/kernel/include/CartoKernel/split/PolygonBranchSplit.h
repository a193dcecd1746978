#pragma once

// Cuts one polygon at the branches of its skeleton: one polygon per arm and
// one per junction area, arms that continue the same named skeleton line
// (stroke: the skeleton arcs of one name id) through a junction staying
// joined to it.
//
// The polygon is triangulated (boundary densified to half the buffer
// distance b). Short dangling skeleton arcs are removed first. Every
// skeleton branch node (more than two arcs) gets a junction triangle: a
// three-neighbour triangle holding the node or near it; around cross nodes
// (more than three arcs) the near junction triangles and the small branch
// groups they all touch are collected; the junction triangles form junction
// groups, the other inside triangles branch groups; small branch groups
// touching one junction group are absorbed; the strokes crossing the
// triangles next to each junction group decide which branch groups join it;
// each final group is united into output polygons.
//
// Calling order: create, parameters, then per polygon
// setSkeletonLineTopology (or setSkeletonLine), setSourcePolygon, split,
// take the polygons of getSplitPolygons (emptying the list), detach a
// caller's topology with setSkeletonLineTopology(nullptr), reset.
//
// Triangle marks: the flag is the inside flag (cleared for a moment on the
// junction triangles while branch groups are formed); the type byte gets
// kInsideBit on inside triangles, kJunctionBit on junction triangles and
// kJunctionGroupBit on the triangles of junction groups. Sets of triangles
// are ordered by the triangle's position in the triangulation, skeleton
// arcs and nodes by their creation serial, so runs repeat exactly.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiLineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TopoArc;
class TopoNode;
class Topology;
class TriTopoPolygon;
} // namespace Algorithm
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge

namespace CartoKernel {

class TriangleGenerate;
class PolygonBranchSplitProbe;

class PolygonBranchSplit {
public:
    typedef TriangleSet TriangleGroup;
    typedef std::vector<TriangleGroup> TriangleGroupList;
    typedef Geometries::GeoVectorT<Geometries::Polygon*> PolygonList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeList;

    // Skeleton arcs in the order they were created.
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> ArcSet;
    // Triangle to group number; the first insertion stays.
    typedef std::map<Algorithm::TriTopoPolygon*, std::size_t, TriangleSerialLess> BoundaryMap;
    // Triangle to the numbers of the branch groups it relates to.
    typedef std::map<Algorithm::TriTopoPolygon*, std::set<std::size_t>, TriangleSerialLess> RelationMap;
    typedef Algorithm::RTree<Algorithm::TriTopoPolygon*> JunctionTree;
    typedef std::map<int, ArcList> ArcsByNameID;
    // (name id, stroke length)
    typedef std::vector<std::pair<int, double> > StrokeRecords;

    // Type-byte values of the marks a run writes.
    static constexpr unsigned char kInsideValue = 64;
    static constexpr int kInsideBit = 6;
    static constexpr int kJunctionBit = 7;
    static constexpr int kJunctionGroupBit = 5;

    PolygonBranchSplit();
    ~PolygonBranchSplit();
    PolygonBranchSplit(const PolygonBranchSplit&) = delete;
    PolygonBranchSplit& operator=(const PolygonBranchSplit&) = delete;

    static PolygonBranchSplit* create();
    static void destroy(PolygonBranchSplit*& split);

    // Releases inputs, results and per-run state, and empties the skeleton
    // topology (also one a caller set and did not detach); parameters stay.
    void reset();

    // noCopy true: the object holds the geometry itself; false: a clone.
    // Either way it owns what it holds; null leaves none.
    void setSourcePolygon(Geometries::Polygon* polygon, bool noCopy);
    void setSkeletonLine(Geometries::Geometry* line, bool noCopy);
    // The topology is from then on emptied by reset and destroyed with the
    // object unless the caller passes null again first. A topology this
    // object built from the skeleton line is released when replaced.
    void setSkeletonLineTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getSkeletonLineTopology() const { return m_skeletonTopology; }

    void setVoidNameID(int nameId) { m_voidNameID = nameId; }
    int getVoidNameID() const { return m_voidNameID; }
    void setFuzzyTolerance(double tolerance) { m_fuzzyTolerance = tolerance; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double epsilon) { m_intersectionEpsilon = epsilon; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    void setRedundancyVertexTolerance(double tolerance) { m_redundancyVertexTolerance = tolerance; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    void setBufferDistance(double distance) { m_bufferDistance = distance; }

    // False without a source polygon (results untouched). False with a clone
    // of the source as the only result when there is no usable skeleton,
    // no branch node or no triangulation. Otherwise the node-triangle
    // split's result, with a clone of the source when it gave no polygon.
    bool split();

    // Owned by the object until the caller empties the list.
    PolygonList& getSplitPolygons() { return m_splitPolygons; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const;

    // ---- Shared with the narrow split ---------------------------------------

    // False without a skeleton line and without a topology with arcs, and
    // when every skeleton arc carries the void name id.
    bool hasValidNameID() const;
    // The arc leaving the stroke of a dangle at its inner node: at a node of
    // exactly three arcs, the one other arc whose name id differs when the
    // third shares the dangle's; null otherwise.
    static Algorithm::TopoArc* cacBranchArcOfDangle(const Algorithm::TopoArc* arc);
    // Adds to the seeds the three-neighbour triangles reachable from them
    // through three-neighbour triangles; added receives the new ones.
    static void cacNeighborThreeTriangles(TriangleGroup& seeds, TriangleGroup& added);
    // The best junction candidate for a point: with a prepared skeleton the
    // one with most skeleton-crossed inside neighbours, nearest first;
    // without, the nearest (centre to point). Null for an empty list.
    static Algorithm::TriTopoPolygon* cacBestThreeTriTopoPolygon(const TriangleList& triangles,
                                                                 const Geometries::Point& point,
                                                                 const GeosBridge::PreparedGeometry* skeleton);

    // ---- Triangle-set tools --------------------------------------------------

    // Appends the connected groups of the listed triangles (connected
    // through flagged neighbours), ordered by their first triangle; false
    // for an empty list.
    bool groupTriangles(const TriangleList& triangles, TriangleGroupList& groups) const;
    // The triangles of the group with an edge to a flagged triangle outside
    // it that differs from its own side in the type bit.
    static void cacOneGroupBoudary(const TriangleGroup& group, TriangleGroup& boundary, int bit);
    static double cacTrianglesArea(const TriangleGroup& triangles);
    // Each group united into polygons (every polygon of a union that falls
    // apart at corners is one); true when any came out.
    bool cacGroupPolygons(const TriangleGroupList& groups, PolygonList& polygons) const;
    // An empty group ordered like the triangles of the current triangulation.
    TriangleGroup makeGroup() const;

private:
    friend class PolygonBranchSplitProbe;

    struct GeneratorDeleter {
        void operator()(TriangleGenerate* generate) const;
    };
    // Empties the multi-line without releasing its borrowed members.
    struct BorrowedLinesDeleter {
        void operator()(Geometries::MultiLineString* lines) const;
    };
    struct PreparedDeleter {
        void operator()(GeosBridge::PreparedGeometry* prepared) const;
    };
    typedef std::unique_ptr<GeosBridge::PreparedGeometry, PreparedDeleter> PreparedHolder;

    // ---- Preprocessing --------------------------------------------------------
    void clearRunState();
    bool preProcess();
    bool buildTriangleTopology();
    bool buildSkeletonLineTopology();
    bool removePartDangleArc();
    Algorithm::TriTopoPolygon* cacDangleArcTriangles(Geometries::LineString& outline, const Algorithm::TopoArc* arc,
                                                     TriangleList& crossed) const;
    bool cacCrossSkeletonTriangles();

    // ---- Junction triangles and crossing relations -----------------------------
    void cacNodeInThreeTriTopoPolygons(const NodeList& nodes, TriangleGroup& junctions) const;
    bool cacPseudoThreeTriTopoPolygon(const Algorithm::TopoNode* node, const Algorithm::TriTopoPolygon* triangle,
                                      Geometries::LineString& segment) const;
    bool cacCrossNodeRelateTriangles(const TriangleGroupList& branches, const BoundaryMap& boundary,
                                     const TriangleGroup& junctions, TriangleGroupList& related) const;
    bool cacCrossNodeRelateTriangles(const Algorithm::TopoNode* node, JunctionTree& tree, TriangleGroup& claimed,
                                     TriangleGroup& triangles) const;
    bool cacThreeTrisRelateTris(const TriangleGroup& triangles, const TriangleGroupList& branches,
                                const BoundaryMap& boundary, RelationMap& relations) const;
    void cacCrossTrisRelateTris(TriangleGroupList& junctionGroups, TriangleGroupList& branchGroups) const;
    // The boundary triangles (against the bit) of every group, junction
    // groups numbered first and branch group j as nA + j, with the number
    // of the group each boundary triangle belongs to.
    void cacCombinedBoundaries(const TriangleGroupList& junctionGroups, const TriangleGroupList& branchGroups,
                               int bit, std::vector<TriangleGroup>& boundaries, BoundaryMap& boundaryMap) const;

    // ---- Stroke assignment and assembly ---------------------------------------
    bool splitWithNodeTri();
    void cacNameIDInfo(std::map<const Algorithm::TopoArc*, double>& arcLengths, ArcsByNameID& arcsByName,
                       std::map<int, double>& strokeLengths) const;
    // Branch group j has the number nA + j behind the nA junction groups.
    bool cacCrossTrianglesWithStroke(const TriangleGroupList& junctionGroups, const TriangleGroupList& branchGroups,
                                     TriangleGroupList& out) const;
    // The name id entered for a group whose neighbour triangle the arcs
    // cross (records: their name ids and stroke lengths, in hit order): at
    // a branch node joining exactly two hit arcs, the stroke running
    // through it; otherwise cacStrokeNameID. False for no arcs.
    static bool cacHitNameID(const ArcList& arcs, const StrokeRecords& records,
                             const std::map<int, double>& strokeLengths, int& nameId);
    static bool cacStrokeNameID(const StrokeRecords& records, int& nameId);
    static Algorithm::TopoNode* cacCommonNode(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
    static void cacArcsByNameID(const ArcList& arcs, ArcsByNameID& byName);

    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> m_sourcePolygon;
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> m_skeletonLine;
    Algorithm::Topology* m_skeletonTopology = nullptr;
    // Whether m_skeletonTopology was built here from the skeleton line.
    bool m_builtTopology = false;
    int m_voidNameID = -1;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0;
    double m_bufferDistance = 0;
    std::unique_ptr<TriangleGenerate, GeneratorDeleter> m_triangleGenerate;
    // Positions of the triangles of the current triangulation.
    std::unique_ptr<TriangleOrder> m_order;
    TriangleGroup m_crossTriangles;
    // Borrows the line strings of the skeleton arcs.
    std::unique_ptr<Geometries::MultiLineString, BorrowedLinesDeleter> m_skeletonLines;
    PreparedHolder m_preparedSkeleton;
    PreparedHolder m_preparedSource;
    PolygonList m_splitPolygons;
};

} // namespace CartoKernel
} // namespace Vel
