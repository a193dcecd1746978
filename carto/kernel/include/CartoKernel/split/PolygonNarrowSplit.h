#pragma once

// Separates one polygon into its thin and its wide part over its
// triangulation, steered by its skeleton. Short dangling skeleton arcs are
// removed; the three-neighbour triangles at the skeleton's branch nodes
// (junction triangles) cut the inside triangles into branch groups; each
// branch group is judged thin or wide on its own and each junction group
// goes with the branch groups around it. When the skeleton arcs carry name
// ids, the arcs of one name id (a stroke) give all the branch groups they
// run through one class, and the name ids of the strokes found wide are
// reported. Process mode 0, or no skeleton at all, hands the polygon to the
// narrow-part extraction.
//
// Process mode bits: 1 stroke split (with valid name ids), 2 classification
// of the branch groups with the placing of the junction groups, 4 thin
// dangles kept out of the classification, 16 pre-wide strokes honoured.
// Without a stroke run bit 2 counts as set.
//
// Calling order: create, parameters, then per polygon
// setSkeletonLineTopology (or setSkeletonLine), setSourcePolygon, optional
// addPreWideStrokeNameID, split, read (copy) the parts, reset. A skeleton
// topology given here is the object's own from then on: reset empties it
// and destroy releases it unless the caller detaches it first by passing
// null; giving another topology releases the one held.
//
// A triangle is small when no edge is longer than 1.13 w; the thin test of
// a triangle set: small triangles hold more than half its area and either
// at least 0.65 of it or its mean width is at most w. Triangle sets are
// ordered by the triangle's position in the triangulation, so runs repeat.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeometryDestroyer.h>

#include <cstddef>
#include <memory>
#include <set>
#include <cstdint>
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
class PolygonNarrowExtract;
class PolygonNarrowSplitProbe;

class PolygonNarrowSplit {
public:
    typedef TriangleSet TriangleGroup;
    typedef std::vector<TriangleGroup> TriangleGroupList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeList;
    typedef std::vector<std::size_t> PositionList;
    typedef std::vector<PositionList> NeighbourLists;
    typedef std::vector<bool> WideFlags;

    static constexpr unsigned char kStrokeMode = 1;
    static constexpr unsigned char kClassifyMode = 2;
    static constexpr unsigned char kThinDangleMode = 4;
    static constexpr unsigned char kPreWideMode = 16;
    // A triangle is small when no edge is longer than this times w.
    static constexpr double kSmallEdgeFactor = 1.13;

    PolygonNarrowSplit();
    ~PolygonNarrowSplit();
    PolygonNarrowSplit(const PolygonNarrowSplit&) = delete;
    PolygonNarrowSplit& operator=(const PolygonNarrowSplit&) = delete;

    static PolygonNarrowSplit* create();
    static void destroy(PolygonNarrowSplit*& split);

    // Releases inputs, results and per-run state, empties the skeleton
    // topology and the pre-wide name ids; parameters stay.
    void reset();

    // noCopy true: the object holds the geometry itself; false: a clone.
    void setSourcePolygon(Geometries::Polygon* polygon, bool noCopy);
    void setSkeletonLine(Geometries::Geometry* line, bool noCopy);
    void setSkeletonLineTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getSkeletonLineTopology() const { return m_skeletonTopology; }

    void setWidthEpsilon(double width) { m_widthEpsilon = width; }
    void setFuzzyTolerance(double tolerance) { m_fuzzyTolerance = tolerance; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double epsilon) { m_intersectionEpsilon = epsilon; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    void setRedundancyVertexTolerance(double tolerance) { m_redundancyVertexTolerance = tolerance; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    void setFilterWidthLength(double length) { m_filterWidthLength = length; }
    void setFilterWidthArea(double area) { m_filterWidthArea = area; }
    void setThinToWidthAreaRatio(double ratio) { m_thinToWidthAreaRatio = ratio; }
    void setThinToWidthLength(double length) { m_thinToWidthLength = length; }
    void setEndThinToWidthLength(double length) { m_endThinToWidthLength = length; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }
    void setVoidNameID(int nameId) { m_voidNameID = nameId; }
    void addPreWideStrokeNameID(int nameId) { m_preWideNameIDs.insert(nameId); }

    // False, no part set, without a source polygon or when the
    // triangulation fails or has no inside triangle; a delegated run returns
    // the extraction's result. Otherwise true with at least one part set.
    bool split();

    // Owned by the object until reset or destruction; either may be null.
    Geometries::Geometry* getThinPart() const { return m_thinPart.get(); }
    Geometries::Geometry* getWidePart() const { return m_widePart.get(); }
    // Name ids of the strokes found wide by the last stroke split, ascending.
    const Algorithm::AlgorithmVectorT<int>& getWideStrokeNameID() const { return m_wideStrokeNameIDs; }
    // Small-triangle area over inside area, of the last triangulated run.
    double getThinAreaRatio() const { return m_thinAreaRatio; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const;

private:
    friend class PolygonNarrowSplitProbe;

    struct GeneratorDeleter {
        void operator()(TriangleGenerate* generate) const;
    };
    struct ExtractDeleter {
        void operator()(PolygonNarrowExtract* extract) const;
    };
    struct BorrowedLinesDeleter {
        void operator()(Geometries::MultiLineString* lines) const;
    };
    struct PreparedDeleter {
        void operator()(GeosBridge::PreparedGeometry* prepared) const;
    };
    typedef std::unique_ptr<GeosBridge::PreparedGeometry, PreparedDeleter> PreparedHolder;
    typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> GeometryHolder;

    // ---- The run ----------------------------------------------------------------
    void clearRunState();
    void setParts(Geometries::Geometry* thin, Geometries::Geometry* wide);
    bool triangleSplit();
    bool decideRectangular();
    bool buildTriangleTopology();
    bool buildSkeletonLineTopology();
    bool removePartDangleArc();
    bool splitWithTriangle();
    bool splitWithTriangle(TriangleList& thin, TriangleList& wide);
    void simpleSplit();
    bool hasValidNameID() const;
    bool hasBranchNode() const;
    void ensureSkeletonGeometry();

    // ---- Triangle lists ---------------------------------------------------------
    double cacSmallTriangles(const TriangleList& triangles, TriangleList& small) const;
    bool passesThinTest(const TriangleList& triangles) const;
    // The thin test on a set's small-area ratio and mean width.
    static bool isThinByRatio(double ratio, double meanWidth, double width);
    bool groupTriangles(const TriangleList& triangles, TriangleGroupList& groups) const;
    void cacDifTriangles(const TriangleList& all, const TriangleList& part, TriangleList& out) const;
    Geometries::Geometry* cacGroupPolygons(const TriangleGroupList& groups) const;
    Algorithm::TriTopoPolygon* cacArcCrossTriangles(const Algorithm::TopoArc* arc, TriangleList& crossed,
                                                    bool nearest) const;
    TriangleGroup makeGroup() const;
    TriangleList sortedList(const TriangleList& triangles) const;

    // ---- Classification ---------------------------------------------------------
    void cacCrossSkeletonTriangles();
    void cacNodeInThreeTriTopoPolygons(const NodeList& nodes, TriangleGroup& junctions) const;
    void cacFalseThreeTriangle(const TriangleList& all, TriangleGroup& junctions, TriangleGroup& falseSet);
    bool cacNeighborTrianglesGroup(const Algorithm::TriTopoPolygon* triangle, const TriangleGroupList& groups,
                                   PositionList& positions) const;
    bool cacWideThinTriangle(const TriangleGroup& junctions, const TriangleList& triangles, TriangleList& thin,
                             TriangleList& wide, TriangleGroupList& branchGroups, TriangleGroupList& junctionGroups,
                             NeighbourLists& neighbours, WideFlags& wideFlags) const;
    void cacMergeNodeInThreeTriTopoPolygons(const TriangleGroupList& junctionGroups, TriangleList& thin,
                                            TriangleList& wide, const NeighbourLists& neighbours,
                                            const WideFlags& wideFlags) const;
    bool removeThinDanglePolygon(const TriangleGroupList& thinGroups, PositionList& positions) const;

    // ---- Strokes ------------------------------------------------------------------
    bool splitWithStroke(const TriangleGroup& junctions, TriangleList& thin, TriangleList& wide);

    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> m_sourcePolygon;
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> m_skeletonLine;
    Algorithm::Topology* m_skeletonTopology = nullptr;
    int m_voidNameID = -1;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0;
    double m_widthEpsilon = 0;
    double m_filterWidthLength = 0;
    double m_filterWidthArea = 0;
    double m_thinToWidthAreaRatio = 0.05;
    double m_thinToWidthLength = 0;
    double m_endThinToWidthLength = 0;
    double m_thinAreaRatio = 0;
    unsigned char m_processMode = kStrokeMode | kClassifyMode;
    GeometryHolder m_widePart;
    GeometryHolder m_thinPart;
    std::unique_ptr<TriangleGenerate, GeneratorDeleter> m_triangleGenerate;
    std::unique_ptr<PolygonNarrowExtract, ExtractDeleter> m_narrowExtract;
    // Positions of the triangles of the current triangulation.
    std::unique_ptr<TriangleOrder> m_order;
    // By position, three slots: the positions of the triangle's neighbours
    // (all ones where there is none), so that grouping follows neighbours
    // without a lookup per triangle.
    std::vector<std::uint32_t> m_neighbourSerials;
    // By position, a grouping's member index; all ones between groupings.
    mutable std::vector<std::uint32_t> m_memberAt;
    TriangleGroup m_crossTriangles;
    // Borrows the line strings of the skeleton arcs.
    std::unique_ptr<Geometries::MultiLineString, BorrowedLinesDeleter> m_skeletonLines;
    PreparedHolder m_preparedSkeleton;
    std::set<int> m_preWideNameIDs;
    Algorithm::AlgorithmVectorT<int> m_wideStrokeNameIDs;
};

} // namespace CartoKernel
} // namespace Vel
