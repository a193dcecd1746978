#pragma once

// A clean skeleton network of a polygon from its constrained Delaunay
// triangulation (or from skeleton lines a caller already has).
//
// A caller configures the object once, then per polygon sets the triangle
// generator and its triangulation (neither owned; the triangulation is
// changed in place), calls dealOptimizeSkeletonLines, reads
// getResultSkeletonLines or getTopology, and calls reset.
//
// Steps of dealOptimizeSkeletonLines, in this fixed order, each under its
// condition (steps 4 to 16 need a triangulation):
//   1. ring-shape shortcut (modeStyle bit 1, a generator with one hole-free
//      polygon the ring identifier classifies): its lines end the pass;
//   2. long-edge step (optimizeOriginalPolygon, a generator);
//   3. preOptimizeDelaunay: the triangulation pre-optimisation of T-shape
//      dangles (isOptimizeDelaunay); it marks the triangulation;
//   4. unflagThinEndTriangles over the flagged triangles (100, 30);
//   5. extractSkeletonLines; 6. buildSkeletonLinesTopology (restrict-point
//      dangles get attribute 4);
//   7. markRestrictGeometryArcs (restrict geometries);
//   8. the outline buffer (outline geometries) and 9. its prepared form;
//   10. processEndTriangleInPolygon (angleEpsilon / 1.5) when
//      delaunayTriangleInPolygon, else processEndTriangleOutPolygon
//      (tipAngle);
//   11. dealIntersection2; 12. dealIntersection; 13. dealWavePoint;
//   14. dealSmallAngleTShape; 15. dealBurr;
//   16. cacOptimizeSkeletonLines: dealRestrictPoint, then the result.
// The topology keeps its arcs after the pass.
//
// Records the passes read and leave:
//   triangle marks   flag and type bits 0x04, 0x08, 0x10, 0x80 as the
//                    extraction of SkeletonLineExtract leaves them; without
//                    isOptimizeDelaunay the extraction marks the
//                    triangulation itself, with it step 3 has. The skeleton
//                    mode bit 0x08 is the triangulation's own.
//   hasSpecialFirstTriangles  the walk ran with special first triangles
//                    (flagged again afterwards).
//   arc attributes   0 free to change; 4 a dangle ending at a restrict
//                    point; k (1-based) an arc meeting restrictGeometries'
//                    k-th geometry (a later geometry overwrites), so the
//                    smallest mark names the earliest geometry.
//   outline buffer   outlineBufferGeometry and preparedOutlineBuffer, with
//                    restrictLineBuffer set to 0 unless outlineBuffer < 0.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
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
class TriTopoArc;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
class GeometryUtilBufferNormalize;
} // namespace CartoKernel
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge

namespace RefineKernel {

class RingShapeIdentify;
struct EndLineWriter;

class SkeletonLinesOptimize {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::RTree<Algorithm::TriTopoArc*, double, 2, double, 8, 4> TriTopoArcRTree;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::map<Algorithm::TopoNode*, TopoArcSet, Algorithm::TopoSerialLess> NodeArcSetMap;

    SkeletonLinesOptimize();
    ~SkeletonLinesOptimize();
    // Owns its topology, buffer normaliser, ring identifier and geometries:
    // never copied.
    SkeletonLinesOptimize(const SkeletonLinesOptimize&) = delete;
    SkeletonLinesOptimize& operator=(const SkeletonLinesOptimize&) = delete;

    static SkeletonLinesOptimize* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(SkeletonLinesOptimize*& optimize);

    void setDelaunayTopology(Algorithm::DelaunayTopology* topology) { m_delaunayTopology = topology; }
    void setTriangleGenerate(CartoKernel::TriangleGenerate* generate) { m_triangleGenerate = generate; }
    void setOutlineBuffer(double value) { m_outlineBuffer = value; }
    void setDelaunayTriangleInPolygon(bool inPolygon) { m_delaunayTriangleInPolygon = inPolygon; }
    void setCrossLength(double value) { m_crossLength = value; }
    void setCrossLongShoulderRatio(double value) { m_crossLongShoulderRatio = value; }
    void setLinkDoubleTShapeScale(double value) { m_linkDoubleTShapeScale = value; }
    void setLinkTCrossShapeScale(double value) { m_linkTCrossShapeScale = value; }
    void setTipAngle(double value) { m_tipAngle = value; }
    void setTShapeLength(double value) { m_tShapeLength = value; }
    // Kept; no pass reads it.
    void setEndTShapeScale(double value) { m_endTShapeScale = value; }
    void setSmallCrossLength(double value) { m_smallCrossLength = value; }
    // Tests only: the junction pass rebuilds its work list from every arc
    // after each fitting that merges nodes, as it did before it re-keyed only
    // the arcs the fitting changed.
    void setIntersectionRebuildsAfterRefit(bool value) { m_intersectionRebuildsAfterRefit = value; }
    // Tests only: the junction pass reads its near nodes in the order of the
    // whole node list and measures their spacing again over that list, as it
    // did before it kept them in the list's order itself.
    void setIntersectionNearNodesFullWalk(bool value) { m_intersectionNearNodesFullWalk = value; }
    // Tests only: every candidate the junction pass wakes leaves its work
    // list and comes back under its length measured again, as it did before
    // a candidate still waiting there under that length was left in place.
    void setIntersectionRekeysEveryWoken(bool value) { m_intersectionRekeysEveryWoken = value; }
    // Kept; no pass reads it.
    void setDoubleWaveAngleEpsilon(double value) { m_doubleWaveAngleEpsilon = value; }
    void setLShapeToIShapeScale(double value) { m_lShapeToIShapeScale = value; }
    void setLShapeToIShapeLength(double value) { m_lShapeToIShapeLength = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setIShapeFittingAngle(double value) { m_iShapeFittingAngle = value; }
    void setOptimizeOriginalPolygon(bool optimize) { m_optimizeOriginalPolygon = optimize; }
    // The next three are kept; no pass reads them.
    void setOptimizeMaxSpokeSize(std::uint64_t value) { m_optimizeMaxSpokeSize = value; }
    void setOptimizeDeltaAngle(double value) { m_optimizeDeltaAngle = value; }
    void setOptimizeMaxMinScale(double value) { m_optimizeMaxMinScale = value; }
    void setRestrictLineBuffer(double value) { m_restrictLineBuffer = value; }
    void setDangleLengthMinus(bool minus) { m_dangleLengthMinus = minus; }
    // Tests only: the burr pass cleans the whole topology after every fork
    // it resolves and scans again from the first arc, as it did before it
    // went on past the forks whose new end segment it shows clean and let
    // those whose new end segment crosses only free arcs, or arcs joined
    // where no fork test resolves once they are split, wait.
    void setForkBurrsCleanEveryFork(bool value) { m_forkBurrsCleanEveryFork = value; }
    // Tests only: a fork whose new end segment crosses an arc joined to the
    // network at an end is cleaned up at once, as it was before such forks
    // waited too.
    void setForkBurrsJoinedCrossingsCleanEach(bool value) { m_forkBurrsJoinedCrossingsCleanEach = value; }
    // Tests only: a fork whose new end segment crosses an arc that a waiting
    // fork crosses too is cleaned up at once, as it was before several forks
    // across one arc waited together.
    void setForkBurrsSharedCrossingsCleanEach(bool value) { m_forkBurrsSharedCrossingsCleanEach = value; }
    // Not owned; the point must live until reset.
    void setRestrictPoint(Geometries::Point* point) { m_restrictPoint = point; }
    void setIsOptimizeDelaunay(bool optimize) { m_isOptimizeDelaunay = optimize; }
    void setDelaunayTShapeLength(double value) { m_delaunayTShapeLength = value; }
    // 0 or less switches the width test of the pre-optimisation off.
    void setDelaunayTShapeScale(double value) { m_delaunayTShapeScale = value; }
    void setDelaunayTShapeMode(std::uint64_t mode) { m_delaunayTShapeMode = mode; }
    void setMinLineLengthEpsilon(double value) { m_minLineLengthEpsilon = value; }
    // Bit 0: collect the restored first triangles; bit 1: ring-shape shortcut.
    void setModeStyle(unsigned char mode) { m_modeStyle = mode; }

    // Handed to the ring identifier; nothing is stored here.
    void setCheckSimpleShapeMode(unsigned char mode);
    void setShearDisEpsilon(double value);
    void setShearAngleEpsilon(double value);
    void setLExtendAngleEpsilon(double value);
    void setLTRemainLengthEpsilon(double value);

    // The geometry itself with takeOver (freed by reset), else a clone;
    // null is ignored.
    void addSourceSkeletonLine(Geometries::Geometry* line, bool takeOver);
    void addRestrictGeometry(Geometries::Geometry* geometry, bool takeOver);
    void addOutlineGeometry(Geometries::Geometry* geometry, bool takeOver);
    // Not owned; the point must live until reset.
    void addRestrictPoint(Geometries::Point* point);

    Algorithm::Topology* getTopology() const { return m_topology; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology; }
    // Owned by the object until reset or the next result.
    Geometries::Geometry* getResultSkeletonLines() const { return m_resultSkeletonLines; }
    GeometryList& getSourceSkeletonLines() { return m_sourceSkeletonLines; }
    // What the main pass left for the passes: the outline buffer and the
    // restrict-line buffer it may have reset, the special-first record.
    const Geometries::Geometry* getOutlineBufferGeometry() const { return m_outlineBufferGeometry; }
    double getRestrictLineBuffer() const { return m_restrictLineBuffer; }
    bool getHasSpecialFirstTriangles() const { return m_hasSpecialFirstTriangles; }
    RingShapeIdentify* getRingShapeIdentify() const { return m_ringShapeIdentify; }

    // Frees the working geometries, empties the topology and the lists and
    // forgets the triangulation, generator and points; the parameters and
    // the three owned objects stay.
    void reset();

    // The main pass.
    void dealOptimizeSkeletonLines();
    void extractSkeletonLines();
    void buildSkeletonLinesTopology();
    // Final clean-up of the topology, the restrict point, then the result:
    // a run whose topology ends without arcs keeps an earlier result.
    void cacOptimizeSkeletonLines();

    // The outline lines (rings included) of a geometry or of a list: null
    // for none, one line string, or a multi-line of copies. Caller owns it.
    static Geometries::Geometry* getOutline(const Geometries::Geometry* geometry);
    static Geometries::Geometry* getOutline(const GeometryList& geometries);
    // The buffer of the outline (of a copy for points) at the distance; for
    // a list the union of the members' buffers. Caller owns it.
    Geometries::Geometry* getOutlineBuffer(const Geometries::Geometry* geometry, double distance) const;
    Geometries::Geometry* getOutlineBuffer(const GeometryList& geometries, double distance) const;
    // Makes the outline buffer of the outline geometries at outlineBuffer
    // (the main pass does it before the end triangles).
    void makeOutlineBuffer();

    // ---- Burrs: short dangles at junctions -------------------------------
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeList;
    typedef std::vector<std::pair<Geometries::Point, Geometries::Point>> EdgeSegmentList;

    // A resolvable fork as resolveFork finds it, before anything moves: the
    // arc to extend, at which end, the two dangles and the end's new place.
    struct ForkPlan {
        Algorithm::TopoArc* arc = nullptr;
        bool atEnd = false;
        ArcList dangles;
        Geometries::Point target;
    };
    // Stage 1 replaces each fork of two short dangles at the end of a long
    // arc by that arc's extension to the outline; stage 2 deletes the short
    // dangles at junctions by length, outline and angle rules until nothing
    // changes. The last clean-up before the result.
    void dealBurr();
    // The fork at a three-spoke node: true when the topology changed.
    bool removeCrossNodeBurr(Algorithm::TopoNode* node, double limit);
    // Where the arc's end at its start (atEnd false) or end node goes when
    // the dangles forking there are removed; false when that end lies in no
    // flagged triangle or there is no triangulation.
    bool cacExtendPoint(Algorithm::TopoArc* arc, bool atEnd, Geometries::Point& out,
                        const Algorithm::DelaunayTopology* triangulation, const ArcList& dangles);
    // Moves the arc's end and its node to the point and removes the dangles
    // (with restrict points set, only those of attribute 0).
    void moveExtendPoint(Algorithm::TopoArc* arc, bool atEnd, const ArcList& dangles, Geometries::Point point);
    // Appends the outline edges of the flagged triangles the point touches.
    void getEdgeSegment(const Geometries::Point& point, const Algorithm::DelaunayTopology* triangulation,
                        EdgeSegmentList& edges) const;
    // Whether p-q is an outline edge of the triangle: no other flagged
    // triangle has both as corners.
    bool isEdgeSegment(const Geometries::Point& p, const Geometries::Point& q,
                       const Algorithm::TriTopoPolygon* triangle,
                       const Algorithm::DelaunayTopology* triangulation) const;

    // ---- Cross burrs: stubs at crossings ---------------------------------
    // Nodes of more than three spokes: short dangles by length and angle
    // rules, then the dangles that run along another arc.
    void dealCrossBurr(NodeList& nodes);
    // Nodes of three spokes: the one short dangle beside a short two-vertex
    // connector.
    void dealCrossBurr2(NodeList& nodes);

    // ---- End triangles: where lines end inside end triangles ---------------
    typedef std::pair<std::pair<Algorithm::TopoNode*, Algorithm::TopoArc*>, std::pair<char, double>> EndNodeEntry;
    typedef std::vector<EndNodeEntry> EndNodeList;

    // The pass of the variant delaunayTriangleInPolygon selects.
    void dealEnd();
    // Inside: lines split at corners two end triangles share, then the ends
    // at pseudo nodes (replaced arcs) and at dangling nodes placed again;
    // angle is the placement's tolerance.
    void processEndTriangleInPolygon(double angle);
    // Outside, dangling ends only: an end on the apex of an end triangle
    // sharper than angle (its largest angle) goes to an outline edge's
    // midpoint; an end in obtuse triangles is cut back to the first sharp.
    void processEndTriangleOutPolygon(double angle);
    // Appends an entry (node, spoke, in outline, key) per spoke of every node
    // of that many spokes and sorts the whole list: outline entries first,
    // then ascending key (the squared last segment of a three-vertex dangle
    // at the node, carried on to later spokes), ties in list order.
    void cacEndNodes(EndNodeList& entries, std::uint64_t spokes);

    // ---- End-node repair: the end of an arc at a corner of an end triangle --
    // Moves the arc's end vertex at P (a corner of tri) and its node to the
    // edge midpoint or point that continues the line best; partner is a
    // flagged neighbour of tri. setFarEnd lets the two-triangle rule move
    // the far end too; extended tells that the end was just extended to
    // tri's apex; checkOutline lets the outline buffer decide first.
    void dealEndNode(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, Geometries::Point p,
                     Algorithm::TriTopoPolygon* tri, Algorithm::TriTopoPolygon* partner, double tolerance,
                     bool setFarEnd, bool extended, bool checkOutline);
    // The same choices written into the caller's copy of the arc's line
    // (made at the first write when null; the caller owns it); no node moves.
    void dealEndNode2(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, Geometries::Point p,
                      Algorithm::TriTopoPolygon* tri, Algorithm::TriTopoPolygon* partner, double tolerance,
                      bool setFarEnd, bool extended, bool checkOutline, Geometries::LineString*& line);
    // Of the candidates a and b and the present end, the one that continues
    // the arc most straightly (the outline, the tolerance and the shape
    // class first).
    Geometries::Point maxAnglePointOptimize(Algorithm::TopoArc* arc, bool atEnd, Geometries::Point a,
                                            Geometries::Point b, double tolerance, bool aOnBorder, bool bOnBorder,
                                            unsigned char flags, bool checkOutline);
    Geometries::Point maxAnglePointOptimize3(Algorithm::TopoArc* arc, bool atEnd, Geometries::Point c,
                                             unsigned char flags);
    // End placement of the inside end-triangle pass, for the arc's end at
    // the node: modifyEnd at a dangling node (in place), modifyEnd2 at a
    // pseudo node (the single-triangle moves and the repair go to the
    // caller's copy; the other edits are made on the arc and on an existing
    // copy alike). factor: an end segment shortened below 1/factor of its
    // squared length puts the old end back.
    void modifyEnd(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, double angle, double factor);
    void modifyEnd2(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, double angle, double factor,
                    Geometries::LineString*& line);
    // The one outline edge of the end triangle at P: through Q on the line
    // of corners 0-1, else through P.
    void getOnlyOneEdgeSegment(const Geometries::Point& p, const Geometries::Point& q,
                               const Algorithm::DelaunayTopology* triangulation, EdgeSegmentList& segments) const;

    // ---- Junctions: three-way nodes rebuilt ---------------------------------
    // Rebuilds a ragged junction of three spokes (none closed): the spokes
    // are cut back to where they run straight and joined at one point that
    // they reach inside the flagged triangles. The first two stages move only
    // the arcs' node vertices, the third the node too; a node the third stage
    // cannot settle is appended to retry. Anything else is left alone.
    void processCrossNode(Algorithm::TopoNode* node, NodeList& retry);
    // The foot of points[a] on the segment points[b]-points[c]; true when it
    // lies on that segment and points[b], points[c] and points[a] (useA) or
    // points[a + 1] reach it inside the flagged triangles.
    bool isCorrectResPoint1(std::vector<Geometries::Point>& points, std::size_t a, std::size_t b, std::size_t c,
                            Geometries::Point& result, bool useA);
    // Where the line from points[a + 1] through points[a] meets the line of
    // points[b]-points[c] within that segment's box; true when points[a],
    // points[b] and points[c] reach it inside the flagged triangles. False
    // for parallel lines or an index outside the list.
    bool isCorrectResPoint2(std::vector<Geometries::Point>& points, std::size_t a, std::size_t b, std::size_t c,
                            Geometries::Point& result);

    // ---- Branch dangles at junctions ---------------------------------------
    // Repeats removeBranchArc and adjustBranchDangleArcShape while
    // dealBranchDangleArc2 removes arcs, then contracts clusters of short
    // arcs between three-spoke nodes whose outside arcs stay apart by at
    // least iShapeFittingAngle.
    void dealIntersection2();
    // The repeated three steps alone.
    void dealBranchDangleArc();
    // A dangle leaving its junction triangle through an edge midpoint and
    // ending near that edge: true when one was chosen for removal.
    bool removeBranchArc();
    // A junction's one short dangle bent into the border edges its chord
    // crosses, else straightened to its chord: true when a line changed.
    bool adjustBranchDangleArcShape();
    // Removes the shortest dangle chains under tShapeLength one by one: true
    // when an update removed arcs.
    bool dealBranchDangleArc2();
    // The triangulation's constrained edges, by envelope; emptied first.
    void buildBorderTriArcTree();
    // Diagnostics of the passes (nodes they had to leave as they were).
    const std::vector<std::string>& getMessages() const { return m_messages; }

    // ---- Wave and restrict points ---------------------------------------------
    // A three-vertex arc between two three-spoke junctions loses its middle
    // vertex when the chord stays inside the flagged triangles.
    void dealWavePoint();
    // Leads the network to the restrict point: a connector from the nearest
    // point, or a dangle or isolated arc cut or extended to end there.
    void dealRestrictPoint();
    // Moves the end node at vertex 0 or the last vertex of the arc, and the
    // ends of every spoke there, to the point; other indices do nothing.
    void movePoint(Algorithm::TopoArc* arc, std::uint64_t index, Geometries::Point point);

    // ---- Small-angle T shapes ---------------------------------------------------
    // (angle, label): the label names the spoke not in the pair.
    typedef std::vector<std::pair<double, std::size_t>> AngleLabelList;
    typedef std::vector<Geometries::Point> PointList;
    // Junctions where two spokes leave at a small angle and the third on the
    // other side: the hugging spoke removed when a short junction dangle,
    // else turned to meet its neighbour square.
    void dealSmallAngleTShape();
    bool getThreePointVec(Algorithm::TopoNode* node, ArcList& spokes, PointList& points, std::vector<bool>& endFlags,
                          bool far);
    bool isSusSmallAngleTShape(Algorithm::TopoNode* node, const PointList& points, AngleLabelList& pairs);
    void processSmallAngleTShape(Algorithm::TopoNode* node, ArcList& spokes, const AngleLabelList& pairs,
                                 const std::vector<bool>& endFlags);
    bool isTurn(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, std::vector<std::size_t>& indices);
    bool cacTurnArc(Algorithm::TopoNode* node, ArcList& spokes, const std::vector<bool>& endFlags, std::size_t t,
                    std::size_t s, std::size_t o, const std::vector<std::size_t>& indices);
    std::size_t selectTurnTopoArc(Algorithm::TopoNode* node, Algorithm::TopoArc* a, Algorithm::TopoArc* b);
    bool cacTurnArcSmallAngleTShape(ArcList& spokes, const std::vector<bool>& endFlags, std::size_t t, std::size_t s,
                                    std::size_t o, const std::vector<std::size_t>& indices);

    // ---- Cross arcs: short arcs between junctions collapsed -----------------
    // Tests the arc between two junction nodes (angles at both nodes, the
    // four/three and three/three shapes, the meeting point and the reach of
    // every spoke inside the flagged triangles) and, when all pass, replaces
    // the spokes of both nodes by copies ending at one meeting point and
    // removes the arc; an arc joining the same two nodes becomes closed
    // there. True when the topology changed; every arc pointer held for the
    // two nodes' spokes is then invalid. With restrict points set, a
    // collapse that would replace an arc with an attribute is not made.
    bool processCrossArc(Algorithm::TopoArc* arc);

    // ---- Intersections: the junction pass of the main pass ------------------
    typedef Algorithm::RTree<Algorithm::TopoArc*, double, 2, double, 8, 4> TopoArcRTree;

    // Collapses the cross arcs (crossLength, crossLongShoulderRatio), removes
    // the cross burrs, strips the vertices next to three-spoke nodes where an
    // arc turns back, runs straight or zig-zags, rebuilds the three-spoke
    // junctions (busiest first, up to three rounds) and, when a junction was
    // rebuilt, cleans the topology. Leaves the topology's fuzzy tolerance at
    // fuzzyTolerance.
    void dealIntersection();
    // At each spoke of a node of three or more spokes: the vertex next to the
    // node where the arc turns back or runs almost straight, when the
    // shortcut stays inside; the arcs edited are recorded for the node.
    void preProcessCrossNode(Algorithm::TopoNode* node);
    // At each spoke: the runs of sharp turns (over 45 degrees) next to the
    // node, while isPreProcessArc removes one; recorded as above.
    void preProcessCrossNode2(Algorithm::TopoNode* node);
    // Removes the run of vertices next to the node at which the arc turns by
    // more than the limit, or the run but its vertex next to the node, when
    // the shortcut stays inside; true when vertices were removed.
    bool isPreProcessArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, double limit);
    // Inserts every arc of the topology by its envelope.
    void buildArcTree(TopoArcRTree& tree);

    // ---- Isolated pieces and junction direction (callers run them) --------
    // Per layer (ids 0, 1, ... up to the first without arcs): arcs free at
    // both ends go when the layer has connected arcs, else all but the
    // longest; with restrict points set, arcs with an attribute stay.
    void dealIsolate();
    // Moves each three-spoke node onto the segment between the vertices next
    // to it of its two through spokes (chosen by the spokes' dangle and
    // closed types), then normalises and rebuilds the topology.
    void dealIntersectionDir();

private:
    struct EndSpecialTriangles;
    // The special neighbour triangles the end-node repair reads: gathered
    // once per end-triangle pass (the pass changes no triangle mark), else
    // per call.
    void fillEndSpecialTriangles(EndSpecialTriangles& special) const;
    void beginEndTrianglePass();
    void placeEndsInPolygon(double angle);
    void endEndTrianglePass();
    void placeSharpApexEnd(Algorithm::TopoNode* node, const Algorithm::TriTopoPolygon* t,
                           Geometries::LineString* line);
    void cutBackObtuseEnd(Algorithm::TopoNode* node, Algorithm::TriTopoPolygon* t, Geometries::LineString* line,
                          double angle);
    void placeEnd(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, double angle, double factor,
                  Geometries::LineString** copy);
    void repairEndNode(EndLineWriter& writer, Algorithm::TopoNode* node, const Geometries::Point& p,
                       const Algorithm::TriTopoPolygon* tri, const Algorithm::TriTopoPolygon* partner,
                       double tolerance, bool setFarEnd, bool extended, bool checkOutline);
    unsigned char endShapeClass(const Algorithm::TriTopoArc* across, const Algorithm::TriTopoPolygon* tri,
                                const EndSpecialTriangles& special, double scale) const;
    bool outlineMeets(const Geometries::Point& point) const;
    // The short-end cut-backs of the general case; true when one finished.
    bool cutBackShortEnd(EndLineWriter& writer, bool atEnd, const Geometries::Point& p, Algorithm::TopoNode* node,
                         double tolerance, const Geometries::Point& u, const Geometries::Point& t,
                         const Geometries::Point& h);
    // The outline edges at P and at the corners of the end triangle at P.
    void collectEndTriangleEdges(const Geometries::Point& p, EdgeSegmentList& segments) const;

    // The passes, in the main pass's order.
    void preOptimizeDelaunay();
    void markRestrictPointDangles();
    // Burr and cross-burr steps.
    void removeForkBurrs();
    bool resolveFork(Algorithm::TopoNode* node, double limit, Algorithm::TopoArc*& extended, bool& atEnd);
    bool planFork(Algorithm::TopoNode* node, double limit, ForkPlan& plan);
    void applyFork(const ForkPlan& plan);
    // The whole clean-up the fork pass runs between its scans.
    void cleanForkBurrs();
    bool removeJunctionBurrs();
    // What the junction rules shared by the burr pass and the cross burrs
    // remove at a node, in order: nothing, single removals and nothing more
    // (the outline case, the shortest of three dangles alone), or the
    // removal list.
    enum class BurrPlan { Nothing, Single, Removal };
    BurrPlan planJunctionBurrs(Algorithm::TopoNode* node, bool weighContinuation, ArcList& removal) const;
    double burrDangleLength(const Algorithm::TopoArc* arc) const;
    bool dangleMeetsOutline(const Algorithm::TopoArc* arc) const;
    void deleteArc(Algorithm::TopoArc* arc);
    void deleteArcs(ArcList& arcs);
    void removeAlignedDangles();
    // processCrossArc; a collapse appends the arcs it added to added (when
    // given).
    bool collapseCrossArc(Algorithm::TopoArc* arc, ArcList* added);

    Algorithm::Topology* m_topology = nullptr;
    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
    CartoKernel::TriangleGenerate* m_triangleGenerate = nullptr;
    Geometries::Geometry* m_resultSkeletonLines = nullptr;
    GeometryList m_sourceSkeletonLines;
    GeometryList m_restrictGeometries;
    GeometryList m_outlineGeometries;
    Geometries::Geometry* m_outlineBufferGeometry = nullptr;
    GeosBridge::PreparedGeometry* m_preparedOutlineBuffer = nullptr;
    double m_outlineBuffer = 0.2;
    bool m_delaunayTriangleInPolygon = true;
    double m_crossLength = 0.0;
    double m_crossLongShoulderRatio = 0.0;
    double m_linkDoubleTShapeScale = 0.4;
    double m_linkTCrossShapeScale = 0.4;
    double m_tipAngle;
    double m_tShapeLength = 0.0;
    double m_angleEpsilon = 0.3490658504;
    double m_endTShapeScale = 3.0;
    double m_smallCrossLength = 0.1;
    bool m_intersectionRebuildsAfterRefit = false;
    bool m_intersectionNearNodesFullWalk = false;
    bool m_intersectionRekeysEveryWoken = false;
    double m_doubleWaveAngleEpsilon = 0.088;
    double m_lShapeToIShapeScale = 2.0;
    double m_lShapeToIShapeLength = 20.0;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0.0;
    double m_iShapeFittingAngle;
    bool m_optimizeOriginalPolygon = false;
    std::uint64_t m_optimizeMaxSpokeSize = 6;
    double m_optimizeDeltaAngle = 0.0873;
    double m_optimizeMaxMinScale = 10.0;
    double m_restrictLineBuffer = 0.1;
    CartoKernel::GeometryUtilBufferNormalize* m_bufferNormalize = nullptr;
    bool m_hasSpecialFirstTriangles = false;
    bool m_dangleLengthMinus = true;
    bool m_forkBurrsCleanEveryFork = false;
    bool m_forkBurrsJoinedCrossingsCleanEach = false;
    bool m_forkBurrsSharedCrossingsCleanEach = false;
    TriTopoArcRTree m_borderTriArcTree;
    Geometries::Point* m_restrictPoint = nullptr;
    std::vector<Geometries::Point*> m_restrictPoints;
    bool m_isOptimizeDelaunay = true;
    double m_delaunayTShapeLength = 0.0;
    double m_delaunayTShapeScale = 2.0;
    std::uint64_t m_delaunayTShapeMode = 12;
    NodeArcSetMap m_crossNodePreProcessArcs;
    double m_minLineLengthEpsilon = 0.0;
    unsigned char m_modeStyle = 1;
    RingShapeIdentify* m_ringShapeIdentify = nullptr;
    // Owned; set only while an end-triangle pass runs.
    EndSpecialTriangles* m_endSpecial = nullptr;
    bool m_inEndTrianglePass = false;
    std::vector<std::string> m_messages;
};

} // namespace RefineKernel
} // namespace Vel
