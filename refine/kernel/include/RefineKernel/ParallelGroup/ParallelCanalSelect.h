#ifndef VEL_REFINEKERNEL_PARALLELCANALSELECT_H
#define VEL_REFINEKERNEL_PARALLELCANALSELECT_H

// Thinning of a field of parallel canals inside one block polygon.
//
// The block's source arcs (the arcs of the caller's topology inside the
// block) are sorted by layer: the arcs of name-boundary layers bound the
// field, the others are the block arcs. The block arcs of one name ID form
// one stroke; the strokes that run partly along and partly across the
// block's dominant direction (taken from its ten longest straight strokes)
// are cut where they turn, every stroke gets a delegate segment between its
// ends and an agent point, and the strokes are grouped into those that run
// along the direction (the first group) and the rest.
//
// Orientations are undirected: two directions are compared by the smaller
// of their difference modulo pi and pi minus it, so a line at 44 degrees
// and one at 46 degrees are 2 degrees apart whichever way the orientation
// classes (flat, upright) store them, and angles are moved by multiples of
// pi next to a list's first entry before a mean or a median is taken.
//
// Strokes that continue each other lie end to end: each covers little of
// the other when projected on its line, while strokes side by side cover
// each other whole. Lines are grown from a main stroke by that test, and
// the pieces of a stroke (its chains, which end in burr nodes) by the same
// test on their own segments, the redundant ones dropped.
//
// The first group is ordered across the direction and weighted (stroke
// length and the long strokes that end on it in T junctions, by CRITIC
// weights); a sweep from the main stroke in both senses keeps about one
// line of strokes per interValDis and drops the lines between. Of the
// second group the long cross structures stay, and when they form parallel
// lines themselves they are selected again with the direction turned. A
// block of ten strokes or fewer, or whose strokes all run across the
// direction, is returned whole. recognize tells whether a block holds
// parallel lines at all, through an owned PolylineDirGroup.
//
// The object reads the topology and never changes it; it owns no arc, node
// or polygon. Parameters and the registered name-boundary and artificial
// layers stay across reset, so a caller registers its layers once for all
// blocks. Messages about unexpected counts are kept as text
// (getDiagnostics, since the last process or reset); nothing is printed.
// Copies are not made: a copy would share the owned helpers.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/RoadShape/RoadArcLengths.h>
#include <RefineKernel/TopologyVerify/DiagnosticText.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class PolygonSetOperator;
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace CartoKernel {
class CriticMethodWeight;
} // namespace CartoKernel

namespace RefineKernel {

class PolylineDirGroup;
class RoadNetworkProcessor;
class StrokeEndFamily;
class TopologyArcFilter;

class ParallelCanalSelect {
public:
    // A stroke or a piece of one: block arcs, not owned.
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<ArcList> StrokeList;
    // Positions in the stroke list (or in a list of pieces).
    typedef std::vector<std::uint64_t> StrokeIndexList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeList;
    // Nodes paired with nodes, in creation order.
    typedef std::map<Algorithm::TopoNode*, Algorithm::TopoNode*, Algorithm::TopoSerialLess> NodeRelation;

    ParallelCanalSelect();
    ~ParallelCanalSelect();
    ParallelCanalSelect(const ParallelCanalSelect&) = delete;
    ParallelCanalSelect& operator=(const ParallelCanalSelect&) = delete;

    static ParallelCanalSelect* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(ParallelCanalSelect*& object);

    // ---- The block -------------------------------------------------------------

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setBlockPolygon(const Geometries::Polygon* polygon) { m_blockPolygon = polygon; }
    // Replaces the source arcs with a copy of the list.
    void setSrsTopoArcs(const ArcList& arcs);
    // Layers whose arcs bound names and never form strokes; kept once.
    void addNameBoudaryLayerID(int layerId) { m_nameBoundaryLayerIDs.insert(layerId); }
    // Layers of man-made watercourses; kept once.
    void addArtificialLayerID(int layerId) { m_artificialLayerIDs.insert(layerId); }

    // ---- Parameters --------------------------------------------------------------

    // Least straightness (chord over length) of a stroke that may set the
    // direction; default 0.9. A negative value is ignored.
    void setBendRatio(double ratio);
    // Orientation tolerance in radians; default 30 degrees. A negative value
    // is ignored.
    void setAngleDiffEpsilon(double epsilon);
    // The rest are stored unchecked.
    void setInterValDis(double distance) { m_interValDis = distance; }
    void setSmallStep(double step) { m_smallStep = step; }
    void setReplaceSmallStep(double step) { m_replaceSmallStep = step; }
    void setStepBuffer(double buffer) { m_stepBuffer = buffer; }
    void setParallelHitRatio(double ratio) { m_parallelHitRatio = ratio; }
    void setParallelInterValDis(double distance) { m_parallelInterValDis = distance; }
    void setParallelRatio(double ratio) { m_parallelRatio = ratio; }
    // True: the block's nodes enter the node index one at a time for every
    // block, as the selection did before; by default the index is packed at
    // once, and only when the gap search at stroke ends has a radius. The
    // kept arcs are the same either way.
    void setNodeIndexOneByOne(bool oneByOne) { m_nodeIndexOneByOne = oneByOne; }
    // True: the index of the topology's named lines is filled as the
    // strokes are made, as the selection did before; by default at the
    // first length of a name the block asks for, which many blocks never
    // do. The kept arcs are the same either way.
    void setNameIndexUpFront(bool upFront) { m_nameIndexUpFront = upFront; }

    // Kept by the owned road-network processor. Of them only the two
    // stroke-linking lengths are read here: the stroke-linking epsilon is
    // the connector length of a stroke end, the distance epsilon its gap
    // radius, and the larger of the two the gap that joins pieces of a
    // stroke.
    void setAngleEpsilon(double value);
    void setNodeNearByBuffer(double value);
    void setSimplifyEpsilon(double value);
    void setLinkStrokeEpsilon(double value);
    void setLinkStrokeDistanceEpsilon(double value);
    void setTLinkAngleEpsilon(double value);
    void setResMaxAngleLink(bool value);
    void setCacAngleByRoadOrRiver(bool value);
    void setIsLinkByAngleOrEntity(bool value);
    void setLinkMode(unsigned char value);

    // ---- Running -----------------------------------------------------------------

    // Whether the source arcs hold parallel lines: their parallel ratio
    // (the share of their length in direction groups of three or more) is
    // above parallelRatio; false for a ratio that is not a number.
    bool recognize();
    // False without a block polygon or source arcs, when every source arc
    // lies on a name-boundary layer, with a smallStep of 0 or less when the
    // block has a first group (the sweep would never move), and when a
    // sweep runs past the passes it can need; true when getResultTopoArcs
    // holds the arcs to keep. Each run starts from the block's inputs alone.
    bool process();
    // The arcs the block keeps, valid until the next reset or process.
    ArcList& getResultTopoArcs() { return m_resultTopoArcs; }
    const ArcList& getResultTopoArcs() const { return m_resultTopoArcs; }
    // Always 0: nothing sets it.
    double getAngleRatio() const { return m_angleRatio; }
    // Empties every piece of working data for the next block; the
    // parameters, the registered layers and the block envelope's storage
    // stay.
    void reset();
    // The messages of the last process (or of the steps run since reset).
    const std::string& getDiagnostics() const { return m_diagnostics.text; }

protected:
    typedef Algorithm::RTree<Algorithm::TopoNode*> NodeTree;
    typedef Algorithm::RTree<std::uint64_t> StrokeTree;
    // The length cache: looked up only, and handed to the stroke ends.
    typedef RoadArcLengths ArcLengths;

    // ---- Driver steps ------------------------------------------------------------

    // Steps up to the per-stroke records: the node index, the block and
    // boundary arcs, one stroke per name ID, the whole-line index, the
    // start-end segments, the length cache and the stroke lengths. False
    // as process is for a block it cannot take.
    bool prepareStrokes();
    // The node index of the gap search, over the block's nodes.
    void fillNodeIndex(const NodeList& nodes);
    // Fills the arc index with every arc of the topology (the source arcs
    // without one) by name, once for a block whose strokes are taken;
    // nothing otherwise.
    void readyNameIndex() const;

    // ---- The stroke-end family over this block -------------------------------------

    StrokeEndFamily strokeEndFamily() const;
    bool nodeIsStrokeEnd(Algorithm::TopoNode* node, Algorithm::TopoArc* arc) const;
    // Start and end take the arc's nodes at which its road ends (null
    // otherwise); true when either is set, false for a null arc.
    bool arcIsStrokeEnd(Algorithm::TopoArc* arc, Algorithm::TopoNode*& start, Algorithm::TopoNode*& end) const;
    double cacArcLength(const Algorithm::TopoArc* arc) const;
    double cacArcsLength(const ArcList& arcs) const;
    double cacArcsLength(const std::vector<Algorithm::TopoArc*>& arcs) const;
    double cacArcsLength(const ParallelArcSet& arcs) const;
    // The arcs of every listed stroke; an index beyond the strokes adds 0.
    double cacArcsLength(const StrokeIndexList& strokeIndices) const;
    double cacNameIDLength(int nameId) const;

    // ---- Preprocessing: directions and delegate segments -----------------------------

    // Cuts the strokes that run along and across the dominant direction of
    // the n longest straight strokes, then gives every stroke its delegate
    // segment, agent point and length. Nothing but the direction changes
    // when it cannot be found.
    void preProcessStrokes(std::uint64_t n);
    // (dominant, secondary) orientation of the n longest straight strokes,
    // 2 pi for a side without strokes; (-1, -1) when none can be taken.
    // Sets mainDirVertical.
    std::pair<double, double> calcAverageOriAngle(std::uint64_t n);
    // The orientation of the stroke's start-end segment; true when upright.
    bool calcOriAngle(std::uint64_t strokeIndex, double& angle) const;
    // Up to n strokes, longest first, that are straight enough; false with
    // no stroke, no length or n not below the stroke count.
    bool getMaxLenStrokes(StrokeIndexList& out, std::uint64_t n) const;
    // The same among the candidates; false without candidates.
    bool getMaxLenStrokes(const StrokeIndexList& candidates, StrokeIndexList& out, std::uint64_t n) const;
    bool getMaxLenStroke(std::uint64_t& index) const;
    // The segment between the stroke's geometric ends, with nodes within d
    // of an end taken into account. More than two ends: the stroke is cut
    // into pieces (the gap form of splitStroke), pieces is replaced by
    // them and the result is false, the segment untouched.
    bool calcStrokeDelegateSegment(const ArcList& stroke, double d, Geometries::LineSegment& segment,
                                   StrokeList& pieces);
    // The segment between the stroke's true nodes (cacStrokeTrueNode with
    // d): two give it, more the two farthest apart, one as the delegate
    // segment does with one end; false (segment untouched) with none.
    bool calcStrokeDelegateSegment2(const ArcList& stroke, double d, Geometries::LineSegment& segment) const;
    // The segment between the stroke's road ends (nodeIsStrokeEnd); with
    // other than two ends, from one node to the far node of its first spoke.
    void cacStrokeStartEndPoint(const ArcList& stroke, Geometries::LineSegment& segment);
    // A stroke of one short bent arc of a short named line.
    bool isShortBendArc(const ArcList& stroke) const;
    void dealShortBendArc(StrokeList& pieces) const;

    // The orientation angle of the two points in the class that the
    // envelope decides (flat: wider than high), in [0, 2 pi); true when
    // upright.
    static bool orientationAngle(const Geometries::Point& a, const Geometries::Point& b,
                                 const Geometries::Envelope& classEnvelope, double& angle);
    // The undirected difference of two orientations, 0 to pi/2.
    static double orientationGap(double a, double b);
    // Moves every angle by a multiple of pi into [reference - pi/2,
    // reference + pi/2).
    static void alignAngles(std::vector<double>& angles, double reference);
    // The same line's angle in [0, 2 pi) for a mean of aligned angles,
    // which lies within pi/2 of an angle in that range.
    static double wrapLineAngle(double angle);
    // The arithmetic mean; 2 pi for an empty list.
    static double meanAngle(const std::vector<double>& angles);
    // Sorts the list; with two or more values (and, with the spread check,
    // more than pi/2 between the extremes) keeps those closer than t to
    // the median, when any, and sets mean to their mean.
    static void robustMeanAngle(std::vector<double>& angles, double t, bool spreadCheck, double& mean);

    // ---- Splitting, grouping and the sweep's primitives ------------------------------

    // Cuts the arcs into chains: at a junction one continuation is taken,
    // the other branches start pieces of their own.
    void splitStroke(const ArcList& arcs, StrokeList& pieces);
    // The same, a chain going on across a gap of up to g (in each axis) to
    // the nearest node not yet reached.
    void splitStroke(const ArcList& arcs, double g, StrokeList& pieces);
    // Cuts the arcs into chains (the plain splitStroke) and joins the chains
    // whose burr nodes lie within g of each other (in each axis), a chain's
    // two ends always together: one piece per group, chains in order. True
    // when that gives more than one piece; otherwise the whole input is
    // one piece and the result is false (nothing for no arcs).
    bool splitStroke2(const ArcList& arcs, double g, StrokeList& pieces);
    // The alternative preprocessing: bent strokes cut by arc direction
    // alone, the parts cut further by splitStroke2, the segments from
    // calcStrokeDelegateSegment2. Nothing but the direction changes when it
    // cannot be found.
    void preProcessStrokes2(std::uint64_t n);
    // Sorts the strokes into firstGroup (along the dominant direction of
    // the n longest straight strokes) and secondGroup, and makes the longer
    // group the first when there is a second direction.
    void groupStrokes(std::uint64_t n);
    // The mean of the arcs' vertices; false (point untouched) without one.
    bool cacAgentPoint(const ArcList& arcs, Geometries::Point& point) const;
    // The origin (the stroke's agent point for an index of 0 or more)
    // moved by distance, forward or back, along x or y; false, both points
    // untouched, for a stroke without arcs or agent point.
    bool cacStepPoint(int strokeIndex, bool positive, double distance, bool alongX, Geometries::Point& origin,
                      Geometries::Point& stepped) const;
    // The strip through p1 and p2 in the direction, reaching the block's
    // diagonal length both ways (owned by the caller); null without a block.
    Geometries::Geometry* cacBufferGeos(const Geometries::Point& p1, const Geometries::Point& p2, double angle);
    // The segment through the centre in the direction, the block's diagonal
    // length both ways.
    Geometries::LineSegment cacReferLine(const Geometries::Point& centre, double angle);

    // ---- Linking: strokes end to end -------------------------------------------------

    // The share of a's length that b covers projected on a's line: all of
    // it when b's ends project within a or on both sides of it, the part
    // beyond the inner projection when one end projects outside, nothing
    // when both lie on one side. With a segment without length either way
    // round it is 1: such a stroke links with nothing and covers nothing.
    static double cacOverlapRatio(const Geometries::LineSegment& a, const Geometries::LineSegment& b);
    // Both overlap ratios below x: the segments lie end to end.
    static bool segmentsLinkable(const Geometries::LineSegment& a, const Geometries::LineSegment& b, double x);
    // Appends the candidates linkable with stroke i at x; true when out is
    // not empty. Indices beyond the segments link with nothing.
    bool cacPossibleLinkStroke(std::uint64_t i, const StrokeIndexList& candidates, StrokeIndexList& out,
                               double x) const;
    // The same at a, and best the candidate that covers i most (its ratio
    // on i above b, i's on it below c; highest r1 + 1 - r2, the first of
    // equal scores), found true when there is one.
    bool cacPossibleLinkStroke2(std::uint64_t i, const StrokeIndexList& candidates, StrokeIndexList& out,
                                std::uint64_t& best, bool& found, double a, double b, double c) const;
    // The candidates linkable with the arc's chord.
    bool cacPossibleLinkStroke3(const Algorithm::TopoArc* arc, const StrokeIndexList& candidates,
                                StrokeIndexList& out, double x) const;
    // The main stroke of a non-empty list: by importance when there are
    // importances (highest, or lowest when not longest; the first of equal
    // values), else by length (longest, or shortest), checkBend passing
    // over bent longest strokes for the longest straight one. Equal lengths
    // rank by index; an empty list gives an index beyond every stroke.
    std::uint64_t cacMaxStroke(const StrokeIndexList& candidates, bool longest, bool checkBend) const;
    // The straightest candidate (bend values, 1 when missing), then by
    // importance or, without importances, by length; then by index.
    std::uint64_t cacMaxStrokeRefBend(const StrokeIndexList& candidates,
                                      const std::map<std::uint64_t, double>& bends) const;
    // Grows a line from the straightest candidate: each stroke added is
    // linkable at x with every stroke added after it. The candidate list
    // loses the first stroke only; false for no candidates.
    bool cacLinkStrokeVecBendPrior(StrokeIndexList& candidates, StrokeIndexList& line, bool unused, double x) const;
    // The same from the main stroke (cacMaxStroke, longest).
    bool cacLinkStrokeVec(StrokeIndexList& candidates, StrokeIndexList& line, bool checkBend, double x) const;
    // The candidates narrowed to those linkable at 0.7 with every stroke of
    // the line, then linked.
    bool cacLinkStrokeVec2(StrokeIndexList& candidates, StrokeIndexList& line, bool checkBend, double x) const;
    // Lets a candidate that covers a stroke of the line (past one end of
    // it) take its place when it is linkable with the line's other strokes,
    // narrows the candidates to those linkable with each stroke of the
    // line, and links them onto it (straightest first with bendPriority).
    bool cacLinkStrokeVec3(StrokeIndexList& candidates, StrokeIndexList& line, bool checkBend, double x,
                           bool bendPriority) const;
    // The same with the replacements noted in the map instead of made.
    bool cacLinkStrokeVec3(StrokeIndexList& candidates, StrokeIndexList& line,
                           std::map<std::uint64_t, std::uint64_t>& replacements, bool checkBend, double x) const;
    // The map form, then adds to arcs the arcs of each replacing stroke
    // that link with no stroke of the line.
    bool cacLinkStrokeVec4(StrokeIndexList& candidates, StrokeIndexList& line, ParallelArcSet& arcs, bool checkBend,
                           double x) const;
    // The main stroke of the candidates linkable with i at 0.7.
    bool cacMaxLinkStroke(std::uint64_t i, const StrokeIndexList& candidates, std::uint64_t& out) const;
    // The piece forms: pieces with segments of their own, by position.
    bool cacPossibleLinkStrokeArcs(const std::vector<Geometries::LineSegment>& segments, std::uint64_t i,
                                   const StrokeIndexList& candidates, StrokeIndexList& out, double x) const;
    // The longest piece (or shortest), passing over pieces more than twice
    // as long as their segments; equal lengths rank by position.
    std::uint64_t cacMaxStrokeArcs(const StrokeList& pieces, const std::vector<Geometries::LineSegment>& segments,
                                   const StrokeIndexList& candidates, bool longest) const;
    // Two lines, one grown from the first candidate taking the first
    // linkable piece each time, one from the longest piece taking the
    // longest; the longer (by cached length) is appended to out.
    bool cacLinkStrokeArcsVec(const StrokeList& pieces, const std::vector<Geometries::LineSegment>& segments,
                              StrokeIndexList& candidates, StrokeIndexList& out, double x) const;
    // A line grown from start, taking the longest linkable piece each time.
    bool cacLinkStrokeArcsVec(const StrokeList& pieces, const std::vector<Geometries::LineSegment>& segments,
                              StrokeIndexList& candidates, StrokeIndexList& out, std::uint64_t start,
                              double x) const;

    // ---- Burrs and redundant pieces --------------------------------------------------

    // The nodes where a piece ends: those where one arc of it arrives (a
    // closed arc arrives twice), in creation order; for a piece that closes
    // on itself its one node, its two, or the two farthest apart.
    void getStrokeBurrNode(const ArcList& piece, NodeList& nodes) const;
    // The segment removeRedundantArcs gives a piece: between its two burr
    // nodes, or from its first burr node to the far node of that node's
    // first spoke. Returns the burr node count.
    std::size_t redundancySegment(const ArcList& piece, Geometries::LineSegment& segment) const;
    // Appends the pieces that link into one line at 0.3 (the longer of the
    // two lines cacLinkStrokeArcsVec grows).
    void removeRedundantArcs(const StrokeList& pieces, StrokeList& kept);
    // Appends to the result every arc of the set that is not in it yet and
    // whose layer is not artificial.
    void addNoArtificialArcs(const ParallelArcSet& arcs);
    // The distance of the piece's agent point from the segment's line; 0
    // for an empty piece (the distance to the point for a segment without
    // length).
    double cacStrokeBurrSpaceDistance(const ArcList& piece, const Geometries::LineSegment& segment) const;
    // Chord between two distinct burr nodes over the piece's length; 0
    // otherwise.
    double cacStrokeBurrCurvature(const ArcList& piece, const NodeList& burrNodes) const;
    double cacStrokeBurrLength(const ArcList& piece) const;
    // Of two distinct burr nodes, how many have a spoke outside the arcs.
    std::uint64_t cacStrokeBurrDangleDegree(const NodeList& burrNodes, const ParallelArcSet& arcs) const;
    // The spokes outside the arcs at the burr nodes that carry the name (0)
    // or are boundary arcs leading to it (their length): their count, and
    // the smallest of them into smallest when there are any.
    std::uint64_t cacStrokeBurrSpokeDegree(int nameId, const NodeList& burrNodes, const ParallelArcSet& arcs,
                                           double& smallest) const;
    // Appends to the result the best candidate to stand for the burr by
    // the rules of the burr's dangle degree, or the burr itself.
    void replaceStrokeBurr(const ArcList& burr, const StrokeList& candidates);
    // Appends the pieces of the tree whose arcs cross the segment across
    // the direction through the burr's agent point, replaceSmallStep each
    // way; pieces in position order.
    void searchPossibleReplaceStrokeBurrs(const StrokeList& pieces, const StrokeTree& tree, const ArcList& burr,
                                          StrokeList& found) const;
    // A piece with an arc at a road end.
    bool isStrokeBurr(const ArcList& piece) const;
    // The node where a walk from start along the arcs meets a junction, an
    // end or a node it has met before (a ring).
    Algorithm::TopoNode* cacNodeRelateNode(const ParallelArcSet& arcs, Algorithm::TopoNode* start) const;
    // Pairs each burr node with the node its walk over the piece reaches.
    void cacNodeRelateNode(const ArcList& piece, const NodeList& burrNodes, NodeRelation& relation) const;
    // One pass dropping the nodes that pair off within gap; true when it
    // should run again.
    bool cacTrueNode(double gap, NodeList& nodes, const NodeRelation& relation, NodeList& trueNodes) const;
    // The burr nodes of the piece left after the close pairs are dropped.
    bool cacStrokeTrueNode(double gap, const ArcList& piece, NodeList& trueNodes) const;

    // ---- Ordering and importance of the first group -------------------------------------

    // Lines of strokes, as the sweep accepts them.
    typedef std::vector<StrokeIndexList> StrokeLines;

    // The parallel ratio of the arcs, by the owned direction groups.
    double cacParallelRatio(const ArcList& arcs);
    // Indexes the listed strokes that have arcs by the box of their arcs,
    // in a frame turned by the dominant direction.
    void buildFirstGroupRTree(const StrokeIndexList& group);
    // Orders the strokes across the dominant direction (by their rotated
    // agent points), after setting the rotation centre to the main
    // stroke's middle and medianStrokeLength.
    void sortFirstGroup(StrokeIndexList& group);
    // The importance of every listed stroke: its length and the length of
    // the long strokes outside the list that end on it, CRITIC-weighted.
    void cacStrokeImportance(const StrokeIndexList& group);
    // The angle that turns the dominant direction onto the sweep's axes
    // (upright onto y, flat onto x); points are rotated by minus it.
    double rotationAngle() const;
    Geometries::Point rotatePoint(const Geometries::Point& p) const;

    // ---- The selection sweep ---------------------------------------------------------

    // Orders and weights the group, sweeps it both ways from the main
    // stroke and appends the kept pieces of the accepted lines to the
    // result. False when a sweep runs past its bound of passes.
    bool selectStroke(StrokeIndexList& group);
    // One sweep from the start stroke; the lines and their strokes are
    // appended. False when it runs past its bound of passes.
    bool selectStroke(const StrokeIndexList& group, StrokeLines& lines, StrokeIndexList& selected, int start,
                      bool forward, bool checkLength);
    // Both sweeps from the group's main stroke, without the ordering and
    // without writing the result.
    bool selectStroke(const StrokeIndexList& group, StrokeLines& lines, StrokeIndexList& selected);
    // Appends the group strokes not yet taken whose arcs meet the band,
    // ascending, marking them taken when asked.
    void cacBufferInStrokes(const Geometries::Geometry* band, StrokeIndexList& out, bool mark);
    // Gives the arcs of the strokes that have no reference line yet the
    // next one, and appends the reference line through the centre.
    void cacReferLineInStrokes(const Geometries::Point& centre, const StrokeIndexList& strokes);
    // The end of the list to start from: position 0 with fromFirst set
    // when the first stroke is longer than the last, else the last
    // position; 0 for a list of one or none.
    std::uint64_t cacStartStroke(const StrokeIndexList& strokes, bool& fromFirst) const;
    // Adds the strokes' lengths to the sum; true when the sum exceeds the
    // threshold.
    bool isValidStrokeGroup(const StrokeIndexList& strokes, double threshold, double& sum) const;

    // ---- The second group ----------------------------------------------------------

    // Keeps the long connected structures of the second group and the
    // pieces of long named lines, merges what lies close together, and
    // selects again among them when they form parallel lines. False when
    // that selection runs past its bound.
    bool dealSecondGroup();

    // ---- Data ----------------------------------------------------------------------

    const Geometries::Polygon* m_blockPolygon = nullptr;
    std::unique_ptr<Geometries::Envelope> m_blockEnvelope;
    Geometries::Point m_rotateCenter;
    Algorithm::Topology* m_topology = nullptr;
    ArcList m_srsTopoArcs;
    ParallelArcSet m_blockArcs;
    ParallelArcSet m_boundaryArcs;
    NodeTree m_nodeRTree;
    std::unique_ptr<PolylineDirGroup> m_dirGroup;
    std::unique_ptr<RoadNetworkProcessor> m_roadNetwork;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    struct OwnedRelease {
        void operator()(Algorithm::PolygonSetOperator* op) const;
        void operator()(CartoKernel::CriticMethodWeight* weight) const;
    };
    std::unique_ptr<Algorithm::PolygonSetOperator, OwnedRelease> m_polygonSetOperator;
    std::unique_ptr<CartoKernel::CriticMethodWeight, OwnedRelease> m_criticWeight;
    ArcLengths m_arcLengths;
    StrokeList m_strokes;
    std::set<int> m_nameBoundaryLayerIDs;
    std::set<int> m_artificialLayerIDs;
    std::vector<Geometries::LineSegment> m_strokeStartEndSegments;
    std::vector<Geometries::Point> m_strokeAgentPoints;
    std::vector<double> m_strokeLengths;
    StrokeTree m_firstGroupRTree;
    // The turn of the frame the group index is kept in.
    double m_firstGroupFrame = 0.0;
    double m_bendRatio;
    double m_angleDiffEpsilon;
    double m_interValDis = 150.0;
    double m_smallStep = 21.0;
    double m_replaceSmallStep = 60.0;
    double m_stepBuffer = 0.0;
    double m_averageOriAngle = 0.0;
    double m_blockDiagonal = 0.0;
    double m_medianStrokeLength = 0.0;
    double m_angleRatio = 0.0;
    double m_parallelHitRatio = 0.5;
    double m_parallelInterValDis = 100.0;
    double m_parallelRatio = 0.5;
    bool m_nodeIndexOneByOne = false;
    bool m_nameIndexUpFront = false;
    // Set once a block's strokes are taken, until the index of named lines
    // is filled.
    mutable bool m_nameIndexPending = false;
    StrokeIndexList m_firstGroup;
    StrokeIndexList m_secondGroup;
    StrokeIndexList m_thirdGroup;
    std::set<std::uint64_t> m_takenStrokes;
    bool m_mainDirVertical = true;
    ArcList m_resultTopoArcs;
    std::vector<Geometries::LineSegment> m_referLines;
    std::unordered_map<const Algorithm::TopoArc*, std::uint64_t> m_arcReferLineIndex;
    std::map<std::uint64_t, double> m_strokeImportance;
    DiagnosticText m_diagnostics;

private:
    // Everything reset empties but the block's inputs.
    void clearWorkingData();
    // The far point of the band and the reference line.
    Geometries::Point farPoint(const Geometries::Point& p, double angle) const;
    // Fills the block envelope and its diagonal when the diagonal is 0.
    void measureBlock();
    // preProcessStrokes step 2 for one stroke: the aligned and the other
    // piece after the straight continuations moved; false when the stroke
    // stays whole.
    bool splitByDirection(const ArcList& stroke, ArcList& aligned, ArcList& other) const;
    // The orientation of an arc: its end points, or its first two vertices
    // when closed, in the class of its whole line's envelope.
    static double arcOrientation(const Algorithm::TopoArc* arc);
    double strokeStraightness(std::uint64_t strokeIndex) const;
    // Appends the n longest straight strokes of the list, longest first
    // (equal lengths by index); the list is used up.
    void appendLongestStraight(StrokeIndexList& listed, StrokeIndexList& out, std::uint64_t n) const;
    // The larger of the two stroke-linking lengths.
    double pieceGap() const;
    // Sets the dominant direction of the n longest straight strokes and
    // notes it; false when there is none.
    bool takeDominantDirection(std::uint64_t n);
    // Every stroke's agent point and cached length, afresh.
    void fillAgentsAndLengths();
    // The arcs of the stroke along the direction and the others; false
    // when one of them is empty.
    bool sortByDirection(const ArcList& stroke, ArcList& aligned, ArcList& other) const;
    // The delegate segment of a stroke with one end: to the farthest stroke
    // node, or along the end's first spoke when the stroke has one node.
    static bool segmentFromOneEnd(const Algorithm::TopoNode* end, const NodeList& strokeNodes,
                                  Geometries::LineSegment& segment);
    double strokeLength(std::uint64_t strokeIndex) const;
    const Geometries::LineSegment* strokeSegment(std::uint64_t strokeIndex) const;
    bool strokesLinkable(std::uint64_t a, std::uint64_t b, double x) const;
    // cacLinkStrokeVec3 before its linking: for each stroke of the line a
    // covering candidate linkable with the line's other strokes is noted,
    // and the candidates are narrowed to those linkable with the stroke.
    void noteReplacements(StrokeIndexList& candidates, const StrokeIndexList& line,
                          std::map<std::uint64_t, std::uint64_t>& replacements) const;
    void chainWalk(const ArcList& arcs, const double* gap, StrokeList& pieces);
    // The line extended by the strokes of the widened band around the
    // centre, the excluded ones left out.
    void widenLine(StrokeIndexList& line, const Geometries::Point& centre, const StrokeIndexList& excluded);
    // Half the length of the reference line through the centre inside the
    // block.
    double halfClippedReferLength(const Geometries::Point& centre);
    // Whether a line the importance test turned down may wait for a more
    // important one ahead.
    bool mayDeferLine(const StrokeIndexList& line, std::uint64_t aheadStroke, std::uint64_t lineStroke,
                      const StrokeLines& lines) const;
    // Widens the box by the point turned into the group index's frame.
    void widenFrameBox(const Geometries::Point& p, double low[2], double high[2], bool& any) const;
    // The passes a sweep can need, from the strokes and the extent across
    // the direction.
    std::uint64_t sweepPassBound(const StrokeIndexList& group) const;
};

} // namespace RefineKernel
} // namespace Vel

#endif
