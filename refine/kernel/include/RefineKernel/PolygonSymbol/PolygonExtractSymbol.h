#pragma once

// The positions at which the small symbols of an area fill pattern are
// drawn inside one polygon. A polygon too small for more than one symbol
// (a point polygon) gets one interior point; a polygon or part of one with
// room for a single row (a line polygon) gets points spaced along its main
// skeleton line; a part with room for several rows (a face polygon) gets a
// lattice on multiples of the spacings from the coordinate origin, so that
// the lattices of neighbouring polygons line up. Lattice points are then
// moved off the boundary and all points thinned so that no two collide.
//
// Points of point and line polygons are the no-face points, lattice points
// the face points. A caller sets the parameters once and then, for each
// polygon, calls setPolygon, process, reads the results and calls reset.
// The results stay owned by the object until reset; a caller that takes
// polygons out of a list clears that list.
//
// The object owns its skeleton topology, triangle generator, buffer engine,
// prepared polygon and results, so it is not copied.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>
#include <random>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TopoArc;
class TopoNode;
class Topology;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class AggregateGeos;
class CriticMethodWeight;
class TriangleGenerate;
class TriangleOrder;
} // namespace CartoKernel
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge

namespace RefineKernel {

struct PolygonExtractSymbolProbe;
struct PolygonExtractSymbolBranchProbe;

class PolygonExtractSymbol {
public:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;
    typedef Geometries::GeoVectorT<Geometries::Polygon*> PolygonList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::RTree<std::uint64_t> PointIndex;

    // symbolStyle bits.
    static constexpr unsigned char kStyleStaggered = 1;
    static constexpr unsigned char kStyleRandom = 4;
    // modeStyle bits.
    static constexpr unsigned char kModeSecondPrune = 1;
    static constexpr unsigned char kModeBranchPolygons = 2;
    static constexpr unsigned char kModeNoPoints = 4;

    PolygonExtractSymbol();
    ~PolygonExtractSymbol();
    PolygonExtractSymbol(const PolygonExtractSymbol&) = delete;
    PolygonExtractSymbol& operator=(const PolygonExtractSymbol&) = delete;

    static PolygonExtractSymbol* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(PolygonExtractSymbol*& object);

    // Ready for the next polygon: every list and working object emptied,
    // every parameter (derived branch epsilons included) kept.
    void reset();

    // Borrowed, never freed here.
    void setPolygon(const Geometries::Polygon* polygon) { m_polygon = polygon; }

    void setSymbolSize(double value) { m_symbolSize = value; }
    void setSeparationX(double value) { m_separationX = value; }
    void setSeparationY(double value) { m_separationY = value; }
    // Stored only.
    void setOffset(double value) { m_offset = value; }
    // 0: derived from the spacing on the first run.
    void setBranchAreaEpsilon(double value) { m_branchAreaEpsilon = value; }
    void setBranchLengthEpsilon(double value) { m_branchLengthEpsilon = value; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setSymbolStyle(unsigned char style) { m_symbolStyle = style; }
    void setModeStyle(unsigned char style) { m_modeStyle = style; }
    void setRecordRemoveArc(bool record) { m_recordRemoveArc = record; }

    double getSymbolSize() const { return m_symbolSize; }
    double getSeparationX() const { return m_separationX; }
    double getSeparationY() const { return m_separationY; }
    double getOffset() const { return m_offset; }
    double getBranchAreaEpsilon() const { return m_branchAreaEpsilon; }
    double getBranchLengthEpsilon() const { return m_branchLengthEpsilon; }

    Algorithm::Topology* getTopology() const { return m_topology.get(); }
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology; }
    const GeometryList& getSkeletonLines() const { return m_skeletonLines; }

    PointList& getNoFaceSymbolPoints() { return m_noFaceSymbolPoints; }
    PointList& getFaceSymbolPoints() { return m_faceSymbolPoints; }
    PolygonList& getPointPolygons() { return m_pointPolygons; }
    PolygonList& getLinePolygons() { return m_linePolygons; }
    PolygonList& getFacePolygons() { return m_facePolygons; }

    // Classifies the polygon and makes its symbol points. False without a
    // polygon, or for a point polygon whose point is not made (also when
    // modeStyle asks for no points); true otherwise.
    bool process();

    // Orders triangles by their position in the triangulation.
    struct TriangleLess {
        const PolygonExtractSymbol* owner;
        bool operator()(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b) const;
    };
    typedef std::set<Algorithm::TriTopoPolygon*, TriangleLess> TriangleSet;
    typedef std::vector<TriangleSet> TriangleSetList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;

private:
    friend struct PolygonExtractSymbolProbe;
    friend struct PolygonExtractSymbolBranchProbe;

    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> ArcSet;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    // Junction group index -> the two section indices it joins.
    typedef std::map<std::size_t, std::pair<std::size_t, std::size_t> > SectionPairMap;

    // A band between a ring and its offset: it refers to rings it does not
    // own (the ring of a face polygon and the rings of the buffer engine's
    // results, valid until the engine's next reset).
    struct Band {
        Geometries::LinearRing* exterior = nullptr;
        Geometries::GeoVectorT<Geometries::LinearRing*> holes;
    };

    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };
    struct GeneratorRelease {
        void operator()(CartoKernel::TriangleGenerate* generator) const;
    };
    struct AggregateRelease {
        void operator()(CartoKernel::AggregateGeos* aggregate) const;
    };
    struct PreparedRelease {
        void operator()(GeosBridge::PreparedGeometry* prepared) const;
    };

    // Classification, triangulation and skeleton topology.
    bool processSimplePolygon();
    void optimizeOriginalPolygon();
    void extractSkeletonLines();
    void buildSkeletonLinesTopology();
    bool processBranchClip();
    // Branch pruning, sections and their clipping into line and face
    // pieces, in this order.
    bool processSkeletonBranchClip();
    bool processSkeletonBranchClip2();
    bool processTriangleBranch();

    // Pruning: each removal step collects a set over the current topology
    // and removes it at its end; true when it removed arcs.
    bool removeSmallBranch1(bool symbolTest, unsigned char dangleMode);
    bool removeSmallBranch2();
    bool removeSmallBranch3();
    bool removeSmallBranch4();
    // The branch of the fork at forkNode to drop, or null to keep both.
    Algorithm::TopoArc* cacRemoveSmallBranch(Algorithm::TopoArc* middle, Algorithm::TopoArc* first,
                                             Algorithm::TopoArc* second, const Algorithm::TopoNode* forkNode,
                                             Geometries::LineString* scratch, CartoKernel::CriticMethodWeight& weight);
    bool isArcHasSymbol(Geometries::LineString* scratch, const Algorithm::TopoArc* arc,
                        const Algorithm::TopoNode* junction, double areaEpsilon, double lengthEpsilon) const;
    void updateRemoveArc(const ArcSet& arcs, bool mergePseudoNodes);
    void flagSkeletonCrossTriangles(const Algorithm::TopoArc* arc);
    void recordRemoveArc(const ArcList& arcs);
    // The summed area of the flagged triangles the arc's line crosses, fork
    // triangles (three flagged neighbours) left out when asked.
    double crossedTrianglesArea(Geometries::LineString* scratch, const Algorithm::TopoArc* arc, bool withoutForks) const;

    // Sections.
    void groupBranchTriangles(TriangleSetList& groups);
    void cacCrossSkeletonTriangles(TriangleSet& junctions);
    void cacThreeTriangleGroup(const TriangleSetList& groups, const TriangleSetList& sections, SectionPairMap& pairs);
    void mergeGroup(TriangleSetList& groups, TriangleSetList& sections, const SectionPairMap& pairs);
    // The first skeleton node of more than two spokes inside the triangle.
    Algorithm::TopoNode* junctionNodeIn(const Algorithm::TriTopoPolygon* triangle);
    // Clipping of one section into line (true) and face (false) pieces.
    bool processSectionClip(const TriangleSet& section, TriangleSetList& pieces, std::vector<bool>& linePieces);
    bool extractSymbolPoints();

    // Symbol points.
    bool generatePoint();
    bool generateLinePolygonPoint(const Geometries::Polygon* polygon, PointList& points);
    bool generateFacePolygonPoint(const Geometries::Polygon* polygon, PointList& points);
    bool processOutInBuffer();
    bool cacBufferPolygon(Geometries::LinearRing* ring, double distance, Band& band);
    bool processOutBuffer(const Band& band, bool ringIsHole);
    bool processInBuffer(const Band& band, bool ringIsHole);
    // The two above: points of the band mirrored through (mirror true) or
    // moved onto the nearest boundary line.
    bool moveBandPoints(const Band& band, bool ringIsHole, bool mirror);
    bool polygonContains(const Geometries::Point& point);
    void movePoint(std::uint64_t id, const Geometries::Point& to);
    bool adjustSymbolPoints();

    void releaseResults();

    const Geometries::Polygon* m_polygon = nullptr;
    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_topology;
    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
    std::unique_ptr<CartoKernel::TriangleGenerate, GeneratorRelease> m_triangleGenerate;
    GeometryList m_skeletonLines;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    double m_collinearAngleEpsilon = 0;
    double m_redundancyVertexEpsilon = 0;
    unsigned char m_symbolStyle = kStyleStaggered;
    unsigned char m_modeStyle = kModeSecondPrune;
    // Positions of the triangles of the current triangulation, the key of
    // every triangle set.
    std::unique_ptr<CartoKernel::TriangleOrder> m_triangleOrder;
    TriangleSet m_clippedTriangles;
    PolygonList m_pointPolygons;
    PolygonList m_linePolygons;
    PolygonList m_facePolygons;
    double m_symbolSize = 0;
    double m_separationX = 0;
    double m_separationY = 0;
    double m_offset = 0;
    double m_branchAreaEpsilon = 0;
    double m_branchLengthEpsilon = 0;
    PointList m_noFaceSymbolPoints;
    PointList m_faceSymbolPoints;
    std::unique_ptr<PointIndex> m_faceSymbolIndex;
    std::unique_ptr<CartoKernel::AggregateGeos, AggregateRelease> m_bufferAggregate;
    std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease> m_preparedPolygon;
    bool m_recordRemoveArc = false;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_removedArcs;
    // The random layout: seeded once per object, so that runs repeat.
    std::mt19937 m_random;
};

} // namespace RefineKernel
} // namespace Vel
