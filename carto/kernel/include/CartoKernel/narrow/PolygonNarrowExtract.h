#pragma once

// Separates one polygon into its thin parts and its wide part with respect
// to a width w. The polygon is triangulated with its boundary densified to
// w / 2; inside triangles with no edge longer than 1.13 w are small. The
// small triangles and the others are grouped into connected groups, the two
// group lists are corrected by a fixed sequence of adjustment passes, and
// each thin group is united into thin polygons, all wide triangles into the
// wide part. Very small and nearly rectangular polygons are decided whole
// before any triangulation, almost entirely thin ones right after it.
//
// Calling order: create, parameters, then per polygon setSourcePolygon,
// split, read (or detach with clearGeometry(true)) the results, reset.
//
// Groups are ordered sets of triangles keyed by the triangle's position in
// the triangulation, so group lists and every "first" pick repeat from run
// to run. The thin mark of a triangle is bit 6 of its type byte; the flag
// steps of a run refresh it and it is stale in between.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TriTopoArc;
class TriTopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

class TriangleGenerate;
class PolygonNarrowExtractProbe;

class PolygonNarrowExtract {
public:
    typedef TriangleSet TriangleGroup;
    typedef std::vector<TriangleGroup> TriangleGroupList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoNode*> NodeList;
    // The first and the last constraint spoke of a node.
    typedef std::pair<Algorithm::TriTopoArc*, Algorithm::TriTopoArc*> BoundaryPair;

    // Bit of a triangle's type byte that marks it thin.
    static constexpr int kThinBit = 6;
    // A triangle is small when no edge is longer than this times w.
    static constexpr double kSmallEdgeFactor = 1.13;
    // 20 degrees, the bend that makes a boundary node a corner.
    static constexpr double kCornerTolerance = 20 * 3.1415926 / 180;

    PolygonNarrowExtract();
    ~PolygonNarrowExtract();
    PolygonNarrowExtract(const PolygonNarrowExtract&) = delete;
    PolygonNarrowExtract& operator=(const PolygonNarrowExtract&) = delete;

    static PolygonNarrowExtract* create();
    static void destroy(PolygonNarrowExtract*& extract);

    // noCopy true: the object takes the polygon itself over; false: a clone.
    // Either way it owns what it holds; null leaves it without one.
    void setSourcePolygon(Geometries::Polygon* polygon, bool noCopy);
    void setSkeletonLine(Geometries::Geometry* line, bool noCopy);

    void setWidthEpsilon(double width) { m_widthEpsilon = width; }
    double getWidthEpsilon() const { return m_widthEpsilon; }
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
    // Stored for callers; the run reads neither.
    void setEndThinToWidthLength(double length) { m_endThinToWidthLength = length; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    double getEndThinToWidthLength() const { return m_endThinToWidthLength; }
    unsigned char getProcessMode() const { return m_processMode; }

    // False, results unchanged, without a source polygon, a triangulation or
    // an inside triangle; true otherwise, with at least one result set.
    bool split();

    // Owned by the object until detached (clearGeometry(true) or
    // reset(true)); either may be null.
    Geometries::Geometry* getWidePart() const { return m_widePart.get(); }
    Geometries::Geometry* getThinPart() const { return m_thinPart.get(); }
    // Area of the small triangles over the area of all inside triangles, of
    // the last run that triangulated.
    double getThinAreaRatio() const { return m_thinAreaRatio; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const;

    // keep true forgets source, skeleton line and both results without
    // releasing them; false releases them.
    void clearGeometry(bool keep);
    // clearGeometry, then empties the triangulation and the skeleton
    // topology; parameters stay.
    void reset(bool keep);

    // Builds the skeleton topology from the skeleton line (no run uses it).
    bool buildSkeletonLineTopology();

    // ---- Group operations (shared with the narrow split) --------------------

    // Appends the connected groups of the listed inside triangles, ordered
    // by their lowest triangle; false, nothing appended, for an empty list.
    bool groupSmallTriangles(const TriangleList& triangles, TriangleGroupList& groups) const;
    static void cacWideTriangles(const TriangleList& all, const TriangleList& small, TriangleList& wide);
    static void flagSmallWideTriangles(const TriangleGroupList& thin, const TriangleGroupList& wide);
    void updateGroup(TriangleList& small, TriangleList& wide, TriangleGroupList& thin, TriangleGroupList& widePart) const;
    static void cacOneGroupBoudary(const TriangleGroup& group, TriangleGroup& boundary);
    double cacSkeletonLineLength(const TriangleGroup& group) const;
    double cacMainSkeletonLineLength(const TriangleGroup& group) const;
    static void collectCrossNeighbours(const Algorithm::TriTopoPolygon* triangle, TriangleList& neighbours);
    static void collectCrossArcs(const Algorithm::TriTopoPolygon* triangle, ArcList& arcs);
    static Algorithm::TriTopoArc* findSharedArc(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b);
    static double cacTriangleWidth(const Algorithm::TriTopoPolygon* triangle, unsigned long long insideNeighbours);
    static double cacGroupMeanWidth(const TriangleGroup& group);
    static void collectGroupEndNodes(const TriangleGroup& group, NodeList& nodes);

    // Whether an arc separates two inside triangles of different thin marks.
    static bool isCrossArc(const Algorithm::TriTopoArc* arc);
    // An empty group ordered like the groups of the current triangulation.
    TriangleGroup makeGroup() const;

private:
    friend class PolygonNarrowExtractProbe;

    struct GeometryDeleter {
        void operator()(const Geometries::Geometry* geometry) const;
    };
    struct GeneratorDeleter {
        void operator()(TriangleGenerate* generate) const;
    };
    struct TopologyDeleter {
        void operator()(Algorithm::Topology* topology) const;
    };

    bool decideBeforeTriangulation();
    bool splitWithTriangle();
    bool buildTriangleTopology();
    double cacSmallTriangles(const TriangleList& all, TriangleList& small) const;
    void runAdjustments(const TriangleList& all, TriangleList& small, TriangleList& wide, TriangleGroupList& thin,
                        TriangleGroupList& widePart);
    bool adjustSmallWideTriangles(TriangleGroupList& thin, TriangleGroupList& wide, double ratio) const;
    void adjustShortWidePolygons(TriangleGroupList& thin, TriangleGroupList& wide) const;
    void cacNarrowPolygons(const TriangleGroupList& thin, std::vector<Geometries::Polygon*>& polygons) const;
    void cacWidePolygons(const TriangleGroupList& wide);
    void setResults(Geometries::Geometry* wide, Geometries::Geometry* thin);
    double skeletonLength(const TriangleGroup& group, const Algorithm::TriTopoArc* first,
                          const Algorithm::TriTopoArc* second) const;

    // ---- Adjustment passes: the first list receives, the second gives ------

    void adjustOneTriangleGroup(TriangleGroupList& receiving, TriangleGroupList& giving) const;
    bool adjustLittleCountGroup(TriangleGroupList& receiving, TriangleGroupList& giving, std::uint64_t count) const;
    bool adjustConnerTriangles(TriangleGroupList& receiving, TriangleGroupList& giving, bool wideGiving,
                               double ratio) const;
    bool adjustPartSmallNeckTriangles(TriangleGroupList& receiving, TriangleGroupList& giving, double ratio) const;
    bool adjustPartShortNeckTriangles(TriangleGroupList& receiving, TriangleGroupList& giving) const;
    bool adjustSmallEndThinGroup(TriangleGroupList& receiving, TriangleGroupList& giving) const;

    // ---- Thin-shape correction at corners ----------------------------------

    void adjustThinShape(const TriangleList& all, TriangleGroupList& thin, TriangleGroupList& wide) const;
    bool cacThinShapeCut(const TriangleGroup& group, Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc* arc,
                         TriangleGroup& cut, bool allowNear) const;
    int cutAtCorner(const TriangleGroup& group, Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc* arc,
                    const BoundaryPair& pair, Algorithm::TriTopoNode* node, TriangleGroup& cut) const;
    bool cutNearCorner(const TriangleGroup& group, Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc* arc,
                       Algorithm::TriTopoNode* start, Algorithm::TriTopoNode* end, const BoundaryPair& startPair,
                       const BoundaryPair& endPair, TriangleGroup& cut, double tolerance) const;
    static void collectFanArcs(const TriangleGroup& group, Algorithm::TriTopoArc* arc,
                               const Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoNode* node,
                               const BoundaryPair& pair, ArcList& arcs);
    static Algorithm::TriTopoArc* findFanBoundaryArc(const TriangleGroup& group, Algorithm::TriTopoArc* arc,
                                                     const Algorithm::TriTopoPolygon* triangle,
                                                     Algorithm::TriTopoNode* node, const BoundaryPair& pair);
    static Algorithm::TriTopoArc* findMaxAngleArc(const ArcList& arcs, const Algorithm::TriTopoArc* arc,
                                                  const Algorithm::TriTopoNode* node);
    static void collectPathToArc(const TriangleGroup& group, Algorithm::TriTopoPolygon* triangle,
                                 Algorithm::TriTopoArc* entry, const Algorithm::TriTopoArc* target, TriangleGroup& cut);
    static bool findBoundaryArcs(const Algorithm::TriTopoNode* node, BoundaryPair& pair);
    static bool isBentAngle(const Algorithm::TriTopoNode* node, const Algorithm::TriTopoArc* a,
                            const Algorithm::TriTopoArc* b, double tolerance);
    static bool isCornerNode(const Algorithm::TriTopoNode* node, double tolerance);

    std::unique_ptr<Geometries::Polygon, GeometryDeleter> m_sourcePolygon;
    std::unique_ptr<Geometries::Geometry, GeometryDeleter> m_skeletonLine;
    std::unique_ptr<Algorithm::Topology, TopologyDeleter> m_skeletonTopology;
    double m_widthEpsilon = 0;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0;
    double m_filterWidthLength = 0;
    double m_filterWidthArea = 0;
    double m_thinToWidthAreaRatio = 0.05;
    double m_thinToWidthLength = 0;
    double m_endThinToWidthLength = 0;
    double m_thinAreaRatio = 0;
    unsigned char m_processMode = 0;
    std::unique_ptr<Geometries::Geometry, GeometryDeleter> m_widePart;
    std::unique_ptr<Geometries::Geometry, GeometryDeleter> m_thinPart;
    std::unique_ptr<TriangleGenerate, GeneratorDeleter> m_triangleGenerate;
    // Positions of the triangles of the current triangulation.
    std::unique_ptr<TriangleOrder> m_order;
};

} // namespace CartoKernel
} // namespace Vel
