#ifndef VEL_REFINEKERNEL_TOPOARCHOOK_H
#define VEL_REFINEKERNEL_TOPOARCHOOK_H

// The arc hook: repairs the line arcs of a planar topology so that they
// meet what they should meet. It prolongs dangling line ends onto polygon
// boundaries, reference arcs or any arc (or links them straight to the
// nearest point of one), merges clusters of nearby nodes into one node,
// joins dangles that face each other across a small gap, deletes short
// dangles hanging off busy junctions, turns a crossing captured as two
// T-junctions joined by a tiny arc into one four-way node, cuts short
// right-angle end legs, and closes small gaps at dangles, break nodes and
// T-junctions with new two-vertex link arcs.
//
// process runs the passes selected by the bits of the mode style, in a
// fixed order: 0x1 dangles onto polygon boundaries (with 0x200 also line
// ends that lie on a boundary), 0x2 dangles onto reference arcs, or onto any
// arc without a reference layer (with 0x400 also line ends on a boundary),
// 0x4 node fitting, 0x8 dangle deletion, 0x10 dangles onto reference arcs or
// any arc in the mode of the low byte of the extend style, 0x20 crossing
// arcs, 0x40 corner arcs, 0x80 dangle-to-dangle links, 0x100 links between
// T-junctions whose stems lie on one line, 0x800 dangle joining, 0x1000
// dangle-to-dangle links of the sweep frame, 0x2000 break-node-to-dangle
// links, 0x8000 links between facing break nodes of two lines, 0x10000
// staggered T-junction pairs made one crossing, 0x20000 dangle-to-T-junction
// links, and last 0x4000 the removal of short dangling branches that leave
// a junction almost alongside another arc. Only the low 32 bits are read,
// and bits no pass answers to are ignored.
//
// Every pass decides on the topology as it stood when the pass (or its
// sweep) began and applies its changes in one incremental update followed
// by Topology::updateArcPostProcess; the link passes sweep until a sweep
// links nothing. The passes of bits 0x1000, 0x2000, 0x8000, 0x10000,
// 0x20000 and 0x4000 end by joining the pseudo nodes of the topology. An
// arc a pass changes is replaced by an arc on its new line that keeps its
// id, layer id, name id, attribute, flag byte and both feature lists; a
// link arc copies the arc it prolongs (0x100: the stem's layer and id
// only); the through line of a staggered pair made one crossing keeps the
// identities of its through arcs. The entity index (arcs by layer and by
// source feature) is filled at the start of every process and kept in
// step with each update through the arcs the update's record lists; the
// passes that end with steps whose changes no record lists (node fitting,
// dangle joining and deletion, and the passes that join pseudo nodes) let
// it go instead, and pass 0x10, which reads it, fills it again. It never
// holds an arc the topology freed. Ties in every order (ends of equal layer
// and length, equal distances, clusters of equal size, candidates of equal
// rank) fall to the topology's creation order, so runs repeat.
//
// The topology is the caller's; the object owns its parameters, layer sets
// and entity index. Copies are not supported.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class TopoUpdateInfo;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class ArcWorkingLines;
class TopologyArcFilter;
namespace ArcHookLinks {
class BreakNodeIndex;
} // namespace ArcHookLinks

class TopoArcHook {
public:
    // Pass bits of the mode style.
    static constexpr std::uint64_t kExtendToPolygons = 0x1;
    static constexpr std::uint64_t kExtendToReferences = 0x2;
    static constexpr std::uint64_t kFitNodes = 0x4;
    static constexpr std::uint64_t kDeleteDangles = 0x8;
    static constexpr std::uint64_t kExtendDangles = 0x10;
    static constexpr std::uint64_t kCrossArcs = 0x20;
    static constexpr std::uint64_t kCornerArcs = 0x40;
    static constexpr std::uint64_t kNodeLinks = 0x80;
    static constexpr std::uint64_t kTNodeLinks = 0x100;
    // Widen passes 0x1 and 0x2 to line ends that lie on a polygon boundary.
    static constexpr std::uint64_t kPolygonEndsToPolygons = 0x200;
    static constexpr std::uint64_t kPolygonEndsToReferences = 0x400;
    static constexpr std::uint64_t kJoinDangles = 0x800;
    static constexpr std::uint64_t kTwoNodeLinks = 0x1000;
    static constexpr std::uint64_t kDangleBreakNodeLinks = 0x2000;
    static constexpr std::uint64_t kSmallAngleDangles = 0x4000;
    static constexpr std::uint64_t kTwoBreakNodeLinks = 0x8000;
    static constexpr std::uint64_t kShortTNodeLinks = 0x10000;
    static constexpr std::uint64_t kDangleTNodeLinks = 0x20000;

    // Extension mode bits (the mode of extendArc; the low byte of the
    // extend style for pass 0x10, the to-polygon mode style for the second
    // step of pass 0x1).
    // Prolong the end along its direction onto the first target it meets.
    static constexpr unsigned char kProlong = 0x1;
    // Failing a prolongation, link the end straight to the nearest target.
    static constexpr unsigned char kLinkNearest = 0x2;
    // Prolong only where the prolongation meets the target at a right angle
    // (with kLinkNearest: link only at a right angle to the last segment).
    static constexpr unsigned char kRightAngle = 0x4;
    // Extend style bit: the anchor of an end is always its end vertex.
    static constexpr std::uint64_t kAnchorAtEnd = 0x80;
    // Extend style bits of the link passes.
    // Break-node links: the dangle must point at the break node (within
    // the angle epsilon).
    static constexpr std::uint64_t kLinkAimAtBreakNode = 0x1;
    // Dangle links: the arcs must stand at right angles (within the node
    // link angle epsilon), unless kLinkNotPerpendicular is set.
    static constexpr std::uint64_t kLinkPerpendicular = 0x4;
    // A link that would meet another arc, or the arcs at its ends other than
    // at its ends, is not made.
    static constexpr std::uint64_t kLinkCrossingTest = 0x8;
    // Node links measure arc directions along chords rather than end
    // segments; dangle links aim along inner vertices rather than the end
    // direction points.
    static constexpr std::uint64_t kChordDirections = 0x10;
    // Dangle links: the far arc must continue the near one within the node
    // link angle epsilon.
    static constexpr std::uint64_t kLinkContinuing = 0x20;
    // Dangle links: arcs at right angles (within the node link angle
    // epsilon) are refused.
    static constexpr std::uint64_t kLinkNotPerpendicular = 0x40;

    // Bend style bits: the chord ratio limit (the bend ratio) applies to
    // the arcs of the node links (0x1), the dangle-to-dangle links (0x2),
    // the break-node links (0x4) and the dangle-to-T-junction links (0x20);
    // 0x40 lets the overlap test of the dangle links pass nearly parallel
    // arcs of which one is much the longer.
    static constexpr unsigned char kBendNodeLinks = 0x1;
    static constexpr unsigned char kBendTwoNodeLinks = 0x2;
    static constexpr unsigned char kBendBreakNodeLinks = 0x4;
    static constexpr unsigned char kBendTNodeLinks = 0x20;
    static constexpr unsigned char kBendParallel = 0x40;
    // Small-angle dangles: a branch whose ends lie nearer than the bend
    // ratio times its length (a strongly bent branch) stays.
    static constexpr unsigned char kBendSmallAngleDangles = 0x10;

    // T-cross style bits. The stem of a T-junction must stand at right
    // angles to the through arc (else: any arc not continuing it straight).
    static constexpr unsigned char kTStemRightAngle = 0x1;
    // The crossing arcs: the two stems must continue each other through
    // the new crossing point.
    static constexpr unsigned char kStemsContinue = 0x2;
    // The crossing arcs: both stems must stand at right angles to the short
    // arc.
    static constexpr unsigned char kStemsRightAngle = 0x4;
    // Short T-node links: staggered T pairs whose side arcs do not stand at
    // right angles are also taken, by the T-cross test of the two nodes.
    static constexpr unsigned char kTCrossAnyAngle = 0x8;

    TopoArcHook();
    ~TopoArcHook();
    TopoArcHook(const TopoArcHook&) = delete;
    TopoArcHook& operator=(const TopoArcHook&) = delete;

    static TopoArcHook* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(TopoArcHook*& hook);

    // Empties the entity index and the three layer sets; every parameter,
    // style and the topology stay.
    void reset();

    // Search distance of the first extension step of passes 0x1 and 0x2.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    // Search distance of their second step and of pass 0x10.
    void setLargeDistanceEpsilon(double value) { m_largeDistanceEpsilon = value; }
    // Cluster distance of node fitting (0x4).
    void setFittingNodeEpsilon(double value) { m_fittingNodeEpsilon = value; }
    // Gap distance of dangle joining (0x800).
    void setFittingNodeLargeEpsilon(double value) { m_fittingNodeLargeEpsilon = value; }
    // Dangle joining needs the two end angles to add up to more than this;
    // default 3π/2.
    void setFittingNodeLargeAngleEpsilon(double value) { m_fittingNodeLargeAngleEpsilon = value; }
    // Length limit of dangle deletion (0x8).
    void setDelDistanceEpsilon(double value) { m_delDistanceEpsilon = value; }
    void setTCrossDistanceEpsilon(double value) { m_tCrossDistanceEpsilon = value; }
    void setTCrossAngleEpsilon(double value) { m_tCrossAngleEpsilon = value; }
    void setCornerArcDistanceEpsilon(double value) { m_cornerArcDistanceEpsilon = value; }
    // Default 0.1.
    void setCornerArcDistRate(double value) { m_cornerArcDistRate = value; }
    // Factor on the extension distance for the length of the ray; default 1.
    void setScaleEpsilon(double value) { m_scaleEpsilon = value; }
    // Angle tolerance (radians) of the right-angle tests; default 0.17.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setNodeLinkDistance(double value) { m_nodeLinkDistance = value; }
    void setStaggerDistance(double value) { m_staggerDistance = value; }
    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    void setBreakAngleEpsilon(double value) { m_breakAngleEpsilon = value; }
    void setNodeLinkAngleEpsilon(double value) { m_nodeLinkAngleEpsilon = value; }
    void setDangleArcLength(double value) { m_dangleArcLength = value; }
    void setDangleArcSmallAngle(double value) { m_dangleArcSmallAngle = value; }
    void setBendRatio(double value) { m_bendRatio = value; }
    // Default 0.1.
    void setHitRatio(double value) { m_hitRatio = value; }
    // Distance and parameter tolerances of the segment intersections; the
    // parameter tolerance used is at least the topology's intersection
    // epsilon, so that a hit its update would put on a target's vertex is
    // taken there.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    // Stored; no pass reads it.
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // true: the node links (0x80) scan every node in every sweep, as the
    // pass first did, instead of looking again only near what the sweep's
    // insertion changed; the links are the same.
    void setNodeLinkFullRescan(bool value) { m_nodeLinkFullRescan = value; }

    void setBendStyle(unsigned char value) { m_bendStyle = value; }
    // Mode of the second step of pass 0x1; default 3.
    void setToPolygonModeStyle(unsigned char value) { m_toPolygonModeStyle = value; }
    // Default 1.
    void setTCrossStyle(unsigned char value) { m_tCrossStyle = value; }
    // Stored and returned; no pass reads it. Default 7.
    void setLinkArcStyle(unsigned char value) { m_linkArcStyle = value; }
    unsigned char getLinkArcStyle() const { return m_linkArcStyle; }
    // Low byte: the mode of pass 0x10; default 3.
    void setExtendStyle(std::uint64_t value) { m_extendStyle = value; }
    // The pass bits; default 0xF.
    void setModeStyle(std::uint64_t value) { m_modeStyle = value; }
    // false (the default): a prolongation may not cross an arc near the end.
    void setCrossArc(bool value) { m_crossArc = value; }
    // true: a prolongation may go through the arcs that already meet at the
    // end, and takes the farthest hit on the node's own entities.
    void setCrossPolygon(bool value) { m_crossPolygon = value; }
    // The extensions find a target's point nearest to an end over the
    // target's segments themselves, as GEOS's distance operation does; with
    // this on (for tests), through GEOS as before.
    void setNearestPointsByGeos(bool value) { m_nearestPointsByGeos = value; }

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Layers whose arcs are hooked.
    void addLineLayerID(int layerId) { m_lineLayerIDs.insert(layerId); }
    // Layers whose boundaries are hook targets of pass 0x1.
    void addPolygonLayerID(int layerId) { m_polygonLayerIDs.insert(layerId); }
    // Layers whose arcs are hook targets of passes 0x2 and 0x10; their arcs
    // are never hooked themselves.
    void addRefLayerID(int layerId) { m_refLayerIDs.insert(layerId); }

    // Runs the selected passes. False, changing nothing, without a topology,
    // a line layer or arcs; true once it has run, whether or not anything
    // changed.
    bool process();
    // Why the last process returned false; empty after a run.
    const std::string& getErrorMessage() const { return m_error; }

    // The entity index as the last run left it: filled, or empty after a node
    // pass (for the passes to come and for tests).
    const TopologyArcFilter& getEntityIndex() const { return *m_arcFilter; }

private:
    typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> TopoNodeSet;
    typedef std::map<Algorithm::TopoNode*, TopoNodeSet, Algorithm::TopoSerialLess> TopoNodePairMap;
    // A T-cross arc -> its side arcs at its start and at its end node.
    typedef std::map<Algorithm::TopoArc*, std::vector<Algorithm::TopoArc*>, Algorithm::TopoSerialLess> TCrossArcMap;

    // The ends extendArc works on: dangling ends, or (dangle false) line
    // ends that lie on a polygon boundary; sorted by layer, longer arcs first.
    void getTargetDangleNode(Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes, bool dangle);
    // Prolongs or links each end; false when it had nothing to do.
    bool extendArc(Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes, double distance, bool toPolygon,
                   unsigned char mode, bool dangle);
    // One extension pass: the dangles, then with the widening bit the line
    // ends on polygon boundaries, each in two steps.
    void runExtensionSteps(bool toPolygon, unsigned char secondMode, bool widen);
    // Node fitting: clusters of nodes that are not pass-through nodes merge
    // at their mean point.
    void targetNodeFitting(Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes, double distance);
    // Dangle joining across small gaps.
    void targetNodeFitting2(Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes, double distance);
    // Deletion of short dangles at junctions of four or more arcs.
    void deleteDangleArc(double distance);

    // A crossing captured as two T-junctions joined by a short arc becomes
    // one four-way node at the short arc's middle.
    void dealCrossArc(double distance);
    // Short right-angle legs at arc ends are cut off at their corner.
    void dealCornerArc(double distance);
    // Whether the node is a T-junction the arc runs straight through:
    // first is then the stem, second the arc continuing it.
    bool hasTcrossArcs(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, double tolerance,
                       Algorithm::TopoArc*& first, Algorithm::TopoArc*& second);
    // Dangles pointing at each other are linked, in sweeps (segmentMode:
    // arc directions along end segments, else along chords).
    void dealNodeLink(double distance, bool segmentMode);
    // T-junctions whose stems lie on one line, each pointing away from the
    // other, are linked across the gap, one link per sweep.
    void dealTNodeLink(double distance);
    // The dangle link passes of one sweep frame: dangle to dangle, break
    // node to dangle, dangle to T-junction.
    void dealTwoNodeLink(double distance);
    void dealDangleBreakNodeLink(double distance);
    void dealDangleTNodeLink(double distance);
    // The frame the three share, with the rules of each pass.
    enum class DangleLinkKind : unsigned char;
    class DangleLinkFrame;

    // Break nodes of two lines facing each other across a gap are linked so
    // that one arm of each continues straight through the link: corner
    // pairs first, then pairs passing the T-cross test, in sweeps.
    void dealTwoBreakNodeLink(double distance);
    // Pairs of break nodes of different features within the distance, each
    // under both its nodes (a node keeps its first pair); false when none.
    bool cacPossibleTwoBreakNodes(double distance, const ArcHookLinks::BreakNodeIndex& breaks, TopoNodePairMap& pairs);
    // The pairs of two-node groups that pass the phase's test (1: corner
    // pairs, 0: T-cross pairs); false when the map is empty.
    bool processTwoBreakNodes(double distance, TopoNodePairMap& pairs, std::vector<TopoNodeSet>& passed,
                              unsigned char phase);

    // Two T-junctions joined by a short arc on one through line, their side
    // arcs on opposite sides, become one crossing at the arc's middle.
    void dealShortTNodeLink(double distance);
    // The arcs between two nodes of three arcs, no longer than the distance.
    bool cacPossibleTCrossArcs(double distance, Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);
    // The T-cross test of the arc's two nodes, the arc left out of their
    // arcs: through arcs at start and end, then side arcs at start and end.
    bool cacTCrossArcs(Algorithm::TopoArc* arc, double tolerance, Algorithm::TopoArc*& startThrough,
                       Algorithm::TopoArc*& endThrough, Algorithm::TopoArc*& startSide,
                       Algorithm::TopoArc*& endSide);
    // The T-cross test of two nodes with two arcs each: one arc of each runs
    // on the line through both nodes (the through arcs) and the others leave
    // it on opposite sides (the side arcs); neither node continues straight.
    bool cacTCrossArcs(Algorithm::TopoNode* first, Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& firstArcs,
                       Algorithm::TopoNode* second, Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& secondArcs,
                       double tolerance, Algorithm::TopoArc*& firstThrough, Algorithm::TopoArc*& secondThrough,
                       Algorithm::TopoArc*& firstSide, Algorithm::TopoArc*& secondSide);
    // Moves the side arcs of each T-cross arc to its middle, then gives the
    // through pieces left at the former T nodes the through arcs' attributes.
    void processTCrossArcs(TCrossArcMap& crossArcs);

    // Short dangling branches leaving a junction almost alongside another
    // arc are deleted, in sweeps.
    void dealSmallAngleDangleArc();

    // The entity index filled afresh from the topology's arcs.
    void fillEntityIndex();
    // fillEntityIndex when the run still owes the filling it started with.
    void fillDueEntityIndex();
    // Applies the working lines in one update; keepIndex keeps the entity
    // index in step, else it is let go.
    void applyWorkingLines(ArcWorkingLines& working, bool keepIndex);
    void dropEntityIndex();
    // Post-processes the record of an update, the entity index kept in step
    // with it while the index is held.
    void finishUpdate(Algorithm::TopoUpdateInfo& info);
    // Takes the arcs the record removed or changed out of the entity index
    // and enters those it added or changed; before the record is
    // post-processed, while the removed arcs are still allocated.
    void followRecord(const Algorithm::TopoUpdateInfo& info);
    bool isLineArc(const Algorithm::TopoArc* arc) const;

    double m_distanceEpsilon = 0.0;
    double m_largeDistanceEpsilon = 0.0;
    double m_fittingNodeEpsilon = 0.0;
    double m_fittingNodeLargeEpsilon = 0.0;
    double m_fittingNodeLargeAngleEpsilon;
    double m_delDistanceEpsilon = 0.0;
    double m_tCrossDistanceEpsilon = 0.0;
    double m_tCrossAngleEpsilon = 0.0;
    double m_cornerArcDistanceEpsilon = 0.0;
    double m_cornerArcDistRate = 0.1;
    double m_scaleEpsilon = 1.0;
    double m_angleEpsilon = 0.17;
    double m_nodeLinkDistance = 0.0;
    double m_staggerDistance = 0.0;
    double m_simplifyEpsilon = 0.0;
    double m_breakAngleEpsilon = 0.0;
    double m_nodeLinkAngleEpsilon = 0.0;
    double m_dangleArcLength = 0.0;
    double m_dangleArcSmallAngle = 0.0;
    double m_bendRatio = 0.0;
    double m_hitRatio = 0.1;
    unsigned char m_bendStyle = 0;
    unsigned char m_toPolygonModeStyle = 3;
    unsigned char m_tCrossStyle = 1;
    std::uint64_t m_extendStyle = 3;
    std::uint64_t m_modeStyle = 0xF;
    bool m_crossArc = false;
    bool m_crossPolygon = false;
    bool m_nodeLinkFullRescan = false;
    bool m_nearestPointsByGeos = false;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    Algorithm::Topology* m_topology = nullptr;
    unsigned char m_linkArcStyle = 7;
    std::set<int> m_lineLayerIDs;
    std::set<int> m_polygonLayerIDs;
    std::set<int> m_refLayerIDs;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    // Whether the entity index holds the topology's arcs (else it is empty).
    bool m_entityIndexHeld = false;
    // Whether the run's first filling of the index is still to come: the
    // topology has not changed since the run began.
    bool m_entityIndexDue = false;
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel

#endif
