#pragma once

// Split lines that cut one polygon at the junctions of its centre lines.
// Every topology node inside the polygon where three or more centre-line
// arcs meet is processed: for each two neighbouring branches the bisector is
// followed to the boundary (a HalfAnglePoint), branches leaving the polygon
// close to the node are dropped, and short lines between boundary corners
// are made across the side branches, keeping the straightest way through
// the node whole. The split lines stay owned by the object until reset or
// destruction; callers hand them on (for instance to a topology splitter).
//
// calcAllSplitLines adds to the lists without emptying them: call reset
// between polygons. The centre-line topology is the caller's once set with
// setCenterLineTopo (its node spokes get sorted by angle); until then the
// object holds an empty topology of its own, released by the object.

#include <SpatialCalc/HalfAnglePoint.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
class LinearRing;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoNode;
template <class DATATYPE, class ELEMTYPE, int NUMDIMS, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree;
} // namespace Algorithm

namespace SpatialCalc {

class PolygonSplitClass {
public:
    typedef SpatialCalc::HalfAnglePoint HalfAnglePoint;
    typedef Geometries::Point Point;
    typedef Geometries::LineString LineString;
    typedef Geometries::Polygon Polygon;
    typedef Geometries::GeoVectorT<const LineString*> BranchLines;
    typedef std::vector<HalfAnglePoint> Records;

    static PolygonSplitClass* createPolygonSplitClass();
    // Deletes the object and nulls the pointer; null does nothing.
    static void destroyPolygonSplitClass(PolygonSplitClass*& object);

    PolygonSplitClass();
    // A copy has the settings, the source polygon and the lists of the other
    // (split lines cloned, indexes rebuilt); it shares a topology the caller
    // set and otherwise holds an empty topology of its own.
    PolygonSplitClass(const PolygonSplitClass& other);
    PolygonSplitClass& operator=(const PolygonSplitClass& other);
    ~PolygonSplitClass();

    // Multiplier of a branch's probe distance (from the node's bisector
    // records) when deciding whether it leaves the polygon near the node.
    double getScale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    // Angle tolerance (radians) of the walk along the boundary for a corner.
    double getAngleTor() const { return m_angleTor; }
    void setAngleTor(double angle) { m_angleTor = angle; }
    // Kept for callers; no step reads them.
    double getThreeBranchTor() const { return m_threeBranchTor; }
    void setThreeBranchTor(double value) { m_threeBranchTor = value; }
    double getFourBranchTor() const { return m_fourBranchTor; }
    void setFourBranchTor(double value) { m_fourBranchTor = value; }
    bool getClipLineOnNode() const { return m_clipLineOnNode; }
    void setClipLineOnNode(bool value) { m_clipLineOnNode = value; }

    // Stored, not copied; must outlive the calculation.
    void setSourcePolygon(const Polygon* polygon) { m_sourcePolygon = polygon; }
    // Stored, not owned. Replacing the object's own topology releases it.
    void setCenterLineTopo(Algorithm::Topology* topology);
    Algorithm::Topology* getCenterLineTopo() const { return m_topology; }

    // True when at least one split line exists afterwards.
    bool calcAllSplitLines();
    // New line strings, owned by the object until reset.
    const Geometries::GeoVectorT<Geometries::Geometry*>& getSplitLines() const { return m_splitLines; }
    // Forgets the polygon, node, centre lines and indexes and destroys the
    // split lines; the topology and the settings stay.
    void reset();

private:
    typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> SegmentTree;
    struct TreeRelease {
        void operator()(SegmentTree* tree) const;
    };
    struct TopologyRelease {
        void operator()(Algorithm::Topology* topology) const;
    };
    typedef std::unique_ptr<SegmentTree, TreeRelease> OwnedTree;
    // A boundary segment crossed by a candidate split line, with the point.
    struct Crossing {
        Geometries::LineSegment segment;
        Point point;
    };

    static OwnedTree newTree();
    static void indexLineSegments(const Geometries::GeoVectorT<Point>& points, SegmentTree& tree,
                                  Geometries::GeoVectorT<Geometries::LineSegment>& segments);
    void copyFrom(const PolygonSplitClass& other);
    void clearSplitLines();

    // Processing nodes and records (per node).
    std::vector<Algorithm::TopoNode*> getProcessNodes();
    int countCenterLineCrossings(const Point& a, const Point& b) const;
    Point calcBisectorBoundaryPoint(const Point& node, const LineString* a, const LineString* b, double step,
                                    bool nearPoints, HalfAnglePoint& record) const;
    Point getReplaceHalfPt(const Point& h, const LineString* a, const LineString* b, HalfAnglePoint& record) const;
    double calLinesHalfAnglePoint(const BranchLines& lines, Records& records) const;
    int preProcessNode(BranchLines& lines, Records& records) const;
    void calcNodeSplitLines();

    // Split lines at one node.
    Point calFlagPt(const HalfAnglePoint& record, const LineString* line) const;
    Point findBoundaryTurnPoint(const Geometries::GeoVectorT<Point>& ring, const HalfAnglePoint& record,
                                int direction, double orientation, double tolerance, bool firstOnly) const;
    std::vector<Crossing> findBoundaryCrossings(const Point& a, const Point& b) const;
    LineString* getSingleSplitLines(const Point& a, const Point& b) const;
    LineString* adjustSplitLines(const Point& a, const Point& b, std::vector<Crossing> crossings) const;
    void appendSplitLine(LineString* line);
    void getNotMainSplitLines(const BranchLines& lines, Records records, std::pair<int, int> mainPair,
                              bool threeBranch);
    void dealPtsCnNotEqualLinesCn(const BranchLines& lines, Records records);
    bool dealNormalFourBranch(const BranchLines& lines, Records records, LineString*& first,
                              LineString*& second) const;
    void processThreeBranchSplit(const BranchLines& lines, Records records);
    void processFourBranchSplit(const BranchLines& lines, const Records& records);
    void processMultiBranchSplit(const BranchLines& lines, const Records& records);

    const Polygon* m_sourcePolygon = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<Algorithm::Topology, TopologyRelease> m_ownTopology;
    Geometries::GeoVectorT<LineString*> m_centerLines;
    OwnedTree m_centerLineIndex;
    Geometries::GeoVectorT<Geometries::LineSegment> m_centerLineSegments;
    OwnedTree m_boundaryIndex;
    Geometries::GeoVectorT<Geometries::LineSegment> m_boundarySegments;
    double m_scale = 1.4;
    double m_angleTor = 0.2;
    double m_threeBranchTor = 16.0;
    double m_fourBranchTor = 4.0;
    bool m_clipLineOnNode = false;
    Geometries::GeoVectorT<Geometries::Geometry*> m_splitLines;
    Algorithm::TopoNode* m_currentNode = nullptr;
};

} // namespace SpatialCalc
} // namespace Vel
