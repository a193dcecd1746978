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
// The selection among the first group is not available yet: a block whose
// first group is not empty makes process return false, with an empty
// result. A block of ten strokes or fewer, or whose strokes all run across
// the direction, is returned whole.
//
// The object reads the topology and never changes it; it owns no arc, node
// or polygon. Parameters and the registered name-boundary and artificial
// layers stay across reset, so a caller registers its layers once for all
// blocks. Messages about unexpected counts are kept as text
// (getDiagnostics, since the last process or reset); nothing is printed.
// Copies are not made: a copy would share the owned helpers.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/TopologyVerify/DiagnosticText.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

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

class RoadNetworkProcessor;
class StrokeEndFamily;
class TopologyArcFilter;

class ParallelCanalSelect {
public:
    // A stroke or a piece of one: block arcs, not owned.
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<ArcList> StrokeList;
    // Positions in the stroke list.
    typedef std::vector<std::uint64_t> StrokeIndexList;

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

    // False without a block polygon or source arcs, when every source arc
    // lies on a name-boundary layer, and (for now) when the block has a
    // first group; true when getResultTopoArcs holds the arcs to keep. Each
    // run starts from the block's inputs alone.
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
    // The length cache: looked up only.
    typedef std::unordered_map<const Algorithm::TopoArc*, double> ArcLengths;

    // ---- Driver steps ------------------------------------------------------------

    // Steps up to the per-stroke records: the node index, the block and
    // boundary arcs, one stroke per name ID, the whole-line index, the
    // start-end segments, the length cache and the stroke lengths. False
    // as process is for a block it cannot take.
    bool prepareStrokes();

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

    // ---- Data ----------------------------------------------------------------------

    const Geometries::Polygon* m_blockPolygon = nullptr;
    std::unique_ptr<Geometries::Envelope> m_blockEnvelope;
    Geometries::Point m_rotateCenter;
    Algorithm::Topology* m_topology = nullptr;
    ArcList m_srsTopoArcs;
    ParallelArcSet m_blockArcs;
    ParallelArcSet m_boundaryArcs;
    NodeTree m_nodeRTree;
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
    void chainWalk(const ArcList& arcs, const double* gap, StrokeList& pieces);
};

} // namespace RefineKernel
} // namespace Vel

#endif
