#pragma once

// Opens sharp junctions of skeleton lines inside a polygon. At a node where
// three skeleton arcs meet and two neighbouring spokes form an angle below
// the main line angle, the branch that does not continue the main line is
// detached from the node and re-attached to the nearest other skeleton line
// at the foot of its second vertex; its end is walked back while it would
// still meet that line sharply. Every re-attachment must lie inside the
// source polygon. Afterwards the topology is normalized and cleaned (self
// and arc intersections, redundant vertices, node fitting, duplicate arcs,
// pseudo nodes). The object shares the topology, the polygon, the arcs and
// the nodes it is given; it owns none of them.
//
// The static operations are line edits that callers across the kernel use
// directly: pulling line ends in, moving or adding end vertices, finding
// and splitting at sharp bends, re-attaching a line end to a neighbouring
// line, and sampling points with their directions on straight stretches.
//
// Angles are in radians, distances in the units of the data.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class NearestLineSearch;

class SkeletonLineRepairAngle {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeList;
    typedef Algorithm::AlgorithmVectorT<unsigned long long> IndexList;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;

    // A line end whose last interior angle is wider than this is straight.
    static constexpr double kDefaultRepairEndAngle = 2.136282968;
    // Two arcs at a node closer than this form a sharp pair; also the
    // junction limit of repairEndPoint.
    static constexpr double kDefaultMainLineAngle = 1.068141484;

    // Flags of shrinkLineStringNode and extendLineStringNode.
    static constexpr unsigned char kStart = 0x1;
    static constexpr unsigned char kEnd = 0x2;
    // Flags of extendLineStringNode only.
    static constexpr unsigned char kInward = 0x4;
    static constexpr unsigned char kOutward = 0x8;
    static constexpr unsigned char kAmountIsFraction = 0x10;
    static constexpr unsigned char kAmountIsDistance = 0x20;
    static constexpr unsigned char kAddVertex = 0x40;

    SkeletonLineRepairAngle();
    ~SkeletonLineRepairAngle();
    // Copies share the topology, polygon, arcs and nodes (none is owned).
    SkeletonLineRepairAngle(const SkeletonLineRepairAngle&) = default;
    SkeletonLineRepairAngle& operator=(const SkeletonLineRepairAngle&) = default;

    static SkeletonLineRepairAngle* create();
    static void destroy(SkeletonLineRepairAngle*& repair);

    // Forgets the topology, the polygon and the three lists; the angles stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    void setPreparedSourcePolygon(GeosBridge::PreparedGeometry* polygon) { m_polygon = polygon; }
    // All skeleton arcs: the lines a branch may be re-attached to.
    void setInArcs(const ArcList& arcs) { m_inArcs = arcs; }
    // The arcs that may be moved.
    void setCanRepairArcs(const ArcList& arcs) { m_repairArcs = arcs; }
    void setNoRepairNodes(const NodeList& nodes) { m_noRepairNodes = nodes; }
    void setRepairEndAngle(double angle) { m_repairEndAngle = angle; }
    void setMainLineAngle(double angle) { m_mainLineAngle = angle; }
    double getRepairEndAngle() const { return m_repairEndAngle; }
    double getMainLineAngle() const { return m_mainLineAngle; }

    // True when at least one arc end was moved; the topology is then
    // normalized and cleaned. False, changing nothing, without a topology,
    // a polygon, input arcs or repairable arcs, or when nothing moved.
    bool process();

    // ---- Line edits -----------------------------------------------------------

    // Moves the start (kStart) and/or the end (kEnd) the fraction of the end
    // segment toward its neighbour; a closed line moves only its start and
    // with it the closing vertex. A line of fewer than two vertices stays.
    static void shrinkLineStringNode(Geometries::LineString* line, unsigned char flags, double fraction);
    // Moves ends inward (kInward) or outward (kOutward; with kAddVertex a new
    // end vertex is added instead) by the amount, a fraction of the end
    // segment (kAmountIsFraction) or a distance (kAmountIsDistance). Nothing
    // changes for an amount of 0 or less or a line of fewer than two vertices.
    static void extendLineStringNode(Geometries::LineString* line, double amount, unsigned char flags);

    // The ascending vertex indexes of the bends that stand out by more than
    // the length limit and whose interior angle is below the angle limit
    // (any angle when it is 0 or less), with the first and last vertex; the
    // line is left unchanged.
    static void cacOptimizeBreakIndex(Geometries::LineString* line, double length, double angle, IndexList& out);

    // Splits the arcs at their sharp bends. Split arcs leave the list and
    // the topology; their pieces are added (on a topology with faces, with
    // the faces repaired around them) and appended to the list after the
    // arcs kept. The nodes at the bends are appended to nodes. False, with
    // nothing changed, for a length of 0, no topology or no arcs; otherwise
    // true when a bend node was found.
    static bool splitArc(Algorithm::Topology* topology, double length, double angle, ArcList& arcs,
                         NodeList& nodes);
    // The same over every arc of the topology.
    static bool splitArc(Algorithm::Topology* topology, double length, double angle, NodeList& nodes);

    // Walks the end (last vertex) of the line back while it meets nearLine
    // sharply and re-attaches it to the nearest of the lines, inside the
    // polygon; nearLine becomes the last line found. work is a scratch line.
    // True when the end was re-attached; the removed vertices are put back
    // when a step cannot be finished.
    static bool repairEndPoint(double tolerance, GeosBridge::PreparedGeometry* polygon, LineList& lines,
                               Geometries::LineString*& nearLine, Geometries::LineString* work,
                               Geometries::LineString* line, double endAngle, double junctionAngle, bool extend);
    // The same with the nearest lines found through the search, so that a
    // caller repairing many ends against the same lines keeps one index.
    static bool repairEndPoint(double tolerance, GeosBridge::PreparedGeometry* polygon, NearestLineSearch& lines,
                               Geometries::LineString*& nearLine, Geometries::LineString* work,
                               Geometries::LineString* line, double endAngle, double junctionAngle, bool extend);
    // The same for the end of the line that lies at the point (its start
    // when the point equals it exactly).
    static bool repairEndPoint2(double tolerance, GeosBridge::PreparedGeometry* polygon, LineList& lines,
                                Geometries::LineString*& nearLine, Geometries::LineString* work,
                                Geometries::LineString* line, const Geometries::Point& endPoint, double endAngle,
                                double junctionAngle, bool extend);

    // Points on the straight stretches of the line, at least radius apart,
    // each with the direction of the line there (radians from the x axis).
    // straightness is the least ratio of chord to path length over a
    // circle of the radius; with 0 or less every midpoint whose circle
    // crosses the line on both sides is returned, without directions.
    static bool cacFlattenMiddlePoints(Geometries::LineString* line, Geometries::GeoVectorT<Geometries::Point>& points,
                                       Geometries::GeoVectorT<double>& directions, double radius,
                                       double straightness);

private:
    Algorithm::Topology* m_topology;
    GeosBridge::PreparedGeometry* m_polygon;
    ArcList m_inArcs;
    ArcList m_repairArcs;
    NodeList m_noRepairNodes;
    double m_repairEndAngle;
    double m_mainLineAngle;
};

} // namespace CartoKernel
} // namespace Vel
