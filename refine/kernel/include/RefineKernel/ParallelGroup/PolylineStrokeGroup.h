#ifndef VEL_REFINEKERNEL_POLYLINESTROKEGROUP_H
#define VEL_REFINEKERNEL_POLYLINESTROKEGROUP_H

// Parallel strokes of thin lines that run side by side at about a set
// spacing (the carriageways of one named road, a row of canals).
//
// recognize first splits the source arcs at their sharp turns inside the
// topology; the split stays whatever the later steps find. Two arcs are a
// parallel pair when one meets the other's buffer at the interval distance
// and the parallel-part test accepts them; arcs of one source feature and
// arcs sharing a node are never paired. Parallel arcs of one name are then
// chained into strokes by a walk that only follows nearly straight
// continuations, strokes that continue each other straight through a node
// are joined, and the strokes are extended across the same-name arcs that
// fill the gaps between them. A stroke is a list of arcs named by its
// position in parallelStrokes.
//
// Every set and map of arcs and nodes follows the entities' creation
// serials, so the pairs and strokes are the same from run to run. The
// object never owns the topology, its arcs or nodes; it owns its filter,
// its parallel-part tester and the link lines it holds. reset empties every
// record and the two layer-id sets (a caller registers the layers again for
// each run); the parameters stay. Copies are not made: a copy would share
// the owned objects.
//
// recognize then groups the strokes that run beside each other (longest
// first, strokes crossing the leading one split off), recognises the
// two-parallel shape (one long stroke faced by a row of short ones) and,
// with a multi-parallel mode set, orders bundles of three or more across
// their direction. select decides per group which strokes stay and which
// go; it changes no arc.
//
// link then computes, without touching the topology, a new line for every
// branch arc that met a removed stroke of a group with one kept stroke,
// running on to the kept stroke, and the arcs to remove and to keep.
// postProcess applies it: bit 0x20 is OR-ed into the arcs that remain, the
// removed arcs go, the linked arcs take their new lines (bit 0x40 OR-ed
// in), short dangles next to what this run flagged, removed or replaced go,
// and linked ends running alongside a neighbour into a node are
// straightened. The link lines are owned here until postProcess hands them
// to the topology (the entry is erased then) or reset releases them.

#include <RefineKernel/DoubleLine/LineSegmentCross.h>
#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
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
class LineSegment;
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace CartoKernel {
class GeometryUtilBufferNormalize;
class PartLineParallel;
} // namespace CartoKernel

namespace RefineKernel {

class TopologyArcFilter;

class PolylineStrokeGroup {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef ParallelArcSet ArcSet;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> NodeSet;
    // A stroke: its arcs in the order the steps added them, not along the
    // line.
    typedef std::vector<Algorithm::TopoArc*> Stroke;
    typedef std::vector<Stroke> StrokeList;
    typedef std::pair<Algorithm::TopoArc*, Algorithm::TopoArc*> ArcPair;
    typedef std::map<Algorithm::TopoArc*, ArcSet, Algorithm::TopoSerialLess> ArcPartners;
    typedef std::map<Algorithm::TopoArc*, std::uint64_t, Algorithm::TopoSerialLess> ArcStrokeMap;
    typedef Algorithm::RTree<Algorithm::TopoArc*, double, 2, double, 8, 4> ArcTree;

    // Bits of compressParallel's flags.
    static const std::uint8_t kLinkPassThrough = 1;
    static const std::uint8_t kLinkJunction = 2;

    PolylineStrokeGroup();
    ~PolylineStrokeGroup();
    PolylineStrokeGroup(const PolylineStrokeGroup&) = delete;
    PolylineStrokeGroup& operator=(const PolylineStrokeGroup&) = delete;

    static PolylineStrokeGroup* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(PolylineStrokeGroup*& object);

    // ---- The run -------------------------------------------------------------------

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Recorded only.
    void setBlockPolygon(const Geometries::Polygon* polygon) { m_blockPolygon = polygon; }
    // Replaces the source arcs with a copy of the list.
    void setSrsTopoArcs(const ArcList& arcs) { m_srsTopoArcs = arcs; }
    void addNameBoudaryLayerID(int layerId) { m_nameBoundaryLayerIDs.insert(layerId); }
    void addArtificialLayerID(int layerId) { m_artificialLayerIDs.insert(layerId); }

    // ---- Parameters (stored unchecked) ---------------------------------------------

    // Tolerance of the split at sharp turns; 0 (the default) takes the
    // interval distance.
    void setArcBreakEpsilon(double epsilon) { m_arcBreakEpsilon = epsilon; }
    void setParallelHitRatio(double ratio) { m_parallelHitRatio = ratio; }
    // Radians; default 30 degrees.
    void setParallelAngleEpsilon(double epsilon) { m_parallelAngleEpsilon = epsilon; }
    void setInterValDis(double distance) { m_interValDis = distance; }
    // Recorded only.
    void setStepNumber(std::uint64_t step) { m_stepNumber = step; }
    void setMultiParallelMode(std::uint8_t mode) { m_multiParallelMode = mode; }
    // Length limits of a gap joined at one stroke end and of one bridging
    // two stroke ends; negative (the default) means none.
    void setLinkLengthEpsilon(double length) { m_linkLengthEpsilon = length; }
    void setLinkLengthEpsilon2(double length) { m_linkLengthEpsilon2 = length; }
    // Recorded only.
    void setLinkDistanceEpsilon(double distance) { m_linkDistanceEpsilon = distance; }

    // ---- Phases --------------------------------------------------------------------

    // recognize, then select, link and postProcess. Stops at the first
    // phase that fails and returns false with its reason in
    // getErrorMessage; a post-processing with nothing to apply is no
    // failure.
    bool process();
    // Splits the source arcs at sharp turns, finds the parallel pairs,
    // builds the strokes and groups them. False without a topology, source
    // arcs or a parallel pair.
    bool recognize();
    // Decides the groups: selectedStrokes and removedStrokes gain one entry
    // each per decided group. Always true.
    bool select();
    // Fills the link lines, removeArcs and remainArcs (added to, not
    // cleared). False without a topology, or when branch arcs met the
    // removed strokes and not one of them could be linked (the arc records
    // are filled all the same).
    bool link();
    // Applies what select and link decided to the topology; true when
    // anything was removed or linked. removeArcs and remainArcs are
    // emptied afterwards: the removed arcs are gone and the topology's
    // joins may have freed remaining ones.
    bool postProcess();
    // The reason of the last failed phase; empty after a run without one.
    const std::string& getErrorMessage() const { return m_errorMessage; }

    // Empties every record and the layer-id sets and releases the held link
    // lines; the parameters and the owned filter and tester stay.
    void reset();

    // ---- Results for the later phases ----------------------------------------------

    const ArcList& getSrsTopoArcs() const { return m_srsTopoArcs; }
    const std::vector<ArcPair>& getParallelArcPairs() const { return m_parallelArcPairs; }
    const ArcSet& getParallelArcs() const { return m_parallelArcs; }
    const ArcPartners& getParallelArcInfos() const { return m_parallelArcInfos; }
    const StrokeList& getParallelStrokes() const { return m_parallelStrokes; }
    const ArcSet& getBoundaryArcs() const { return m_boundaryArcs; }
    const std::vector<std::vector<std::uint64_t> >& getParallelStrokeGroups() const
    {
        return m_parallelStrokeGroups;
    }
    const std::set<std::uint64_t>& getTwoParallelGroupSet() const { return m_twoParallelGroupSet; }
    const std::vector<std::vector<std::uint64_t> >& getSelectedStrokes() const { return m_selectedStrokes; }
    const std::vector<std::vector<std::uint64_t> >& getRemovedStrokes() const { return m_removedStrokes; }
    const ArcSet& getRemainArcs() const { return m_remainArcs; }
    const ArcSet& getRemoveArcs() const { return m_removeArcs; }

protected:
    // ---- Lengths -------------------------------------------------------------------

    void buildArcRTree(const ArcList& arcs, ArcTree& tree) const;
    // The length recognize measured, 0 for an arc it did not.
    double cacArcLength(const Algorithm::TopoArc* arc) const;
    // Sums of cacArcLength; an arc listed twice counts twice.
    double cacArcsLength(const ArcList& arcs) const;
    double cacArcsLength(const Stroke& arcs) const;
    double cacArcsLength(const ArcSet& arcs) const;
    // The length of the source arcs of the name, over every layer.
    double cacNameIDLength(int nameId) const;
    // Appends the source arcs of the name, layer by layer.
    void sameNameArcs(int nameId, ArcList& arcs) const;

    // ---- Recognition ---------------------------------------------------------------

    // The name-id index over the source arcs.
    void prepareArcFilter();
    // The length of every source arc; an arc listed twice keeps its first.
    void measureArcLengths();
    // With artificial layers the arcs of the other layers, else those of
    // the name and boundary layers.
    void collectBoundaryArcs();

    bool recognizeParallelArc();
    bool buildInitialParallelArcInfo();
    bool firstLinkArc();
    bool compressParallel(std::uint8_t flags);
    // Whether a stroke goes on through the node; linkArcs then holds the two
    // arcs that continue each other.
    bool isLinkNode(Algorithm::TopoNode* node, const ArcSet& strokeArcs, const ArcStrokeMap& arcToStroke,
                    const StrokeList& strokes, Stroke& linkArcs, std::uint8_t flags, double tolerance) const;
    // isLinkNode, adding the strokes of the two continuing arcs to linked.
    bool cacLinkStroke(Algorithm::TopoNode* node, const ArcSet& strokeArcs, const ArcStrokeMap& arcToStroke,
                       const StrokeList& strokes, std::uint8_t flags, double tolerance, IndexSet& linked) const;

    // ---- Gaps between same-name strokes ---------------------------------------------

    bool secondLinkArc();
    // Whether the component of same-name arcs in no stroke continues the
    // stroke from one of its ends.
    bool isLinkToParallel(const ArcSet& strokeArcsOfName, const ArcSet& component, const Stroke& stroke,
                          const NodeSet& strokeEnds, const NodeSet& linkNodes, const ArcStrokeMap& arcToStroke) const;

    // ---- Groups ----------------------------------------------------------------------

    // Per layer of a multi-parallel group, positions of its lines.
    typedef std::vector<std::vector<std::uint64_t> > LineLayers;

    // A group member's stroke line, its length and its position in the
    // group; the line is owned by the list.
    typedef std::pair<Geometries::LineString*, std::pair<double, std::uint64_t> > StrokeLineEntry;
    typedef std::vector<StrokeLineEntry> StrokeLines;
    // A strokeLines position with its middle point turned across the bundle.
    typedef std::vector<std::pair<std::uint64_t, Geometries::Point> > CrossOrder;

    bool cacParallelStrokeGroup();
    bool recognizeTwoParallelStroke();
    bool recognizeTwoParallelStroke(std::uint64_t groupIndex, StrokeLines& strokeLines,
                                    CartoKernel::GeometryUtilBufferNormalize& normalize);
    bool cacHitStrokeArcs(Geometries::LineString* longLine, Geometries::LineString* strokeLine, double shareLimit,
                          std::uint64_t strokeIndex, std::vector<Algorithm::TopoArc*>& hitArcs,
                          std::vector<Algorithm::TopoArc*>& missArcs, unsigned char flag);
    bool recognizeMoreParallelStroke(std::uint64_t groupIndex, StrokeLines& strokeLines);
    // Cuts the bundle's box along the reference line and lists the lines of
    // the two largest pieces as layers going outward; without a cut the
    // group is reordered across the bundle.
    bool sortMoreParallelArcWithMaxLine(std::uint64_t groupIndex, StrokeLines& strokeLines,
                                        const CrossOrder& crossOrder, Geometries::LineString* referenceLine,
                                        const Geometries::LineSegment& referenceChord, std::uint64_t referenceIndex);
    // The positions of the lines that meet the piece, nearest to the
    // reference line first.
    void cacSplitPolygonInArcs(std::uint64_t referenceIndex, StrokeLines& strokeLines, const CrossOrder& crossOrder,
                               const Geometries::Polygon* piece, std::vector<std::uint64_t>& inPiece);
    // Orders the strokes of each layer along the reference line's direction.
    static void orderLayersAlongReference(const Geometries::LineString* reference, const StrokeLines& strokeLines,
                                          LineLayers& layers);
    // Appends the layers of the ordered lines: a layer ends where a line
    // runs alongside one of it.
    void sortMoreParallelArc(std::uint64_t referenceIndex, const StrokeLines& strokeLines,
                             const std::vector<std::uint64_t>& ordered, LineLayers& layers);
    // The group's members in the cross order.
    void reorderGroupAcross(std::uint64_t groupIndex, const StrokeLines& strokeLines, const CrossOrder& crossOrder);

    // ---- Selection -------------------------------------------------------------------

    bool buildParallelStrokeToGroupInfo();
    void sortParallelStrokes();
    bool selectParallelStroke(std::set<int>& keptNameIDs, std::set<std::uint64_t>& doneGroups, std::uint8_t mode);
    // Whether the stroke's road ends, or turns into another name, at one of
    // its chain ends.
    bool hasNameEnd(const Stroke& stroke) const;
    // Records which arcs of split run beside target when some do not.
    void splitStrokeByHits(std::uint64_t target, std::uint64_t split);
    // The name id of the stroke's first arc, -1 for an empty stroke.
    int strokeNameID(std::uint64_t stroke) const;

    // ---- Linking ---------------------------------------------------------------------

    typedef std::map<Algorithm::TopoArc*, Geometries::LineString*, Algorithm::TopoSerialLess> ArcLineMap;
    // The branch arcs to carry on to the kept stroke, per node.
    typedef std::map<Algorithm::TopoNode*, ArcList, Algorithm::TopoSerialLess> NodeArcsMap;
    // (group position, position of the removed stroke in the group's list).
    typedef std::pair<std::uint64_t, std::uint64_t> StrokePosition;
    typedef std::map<Algorithm::TopoArc*, StrokePosition, Algorithm::TopoSerialLess> ArcStrokePositions;
    typedef std::vector<std::pair<Geometries::LineString*, double> > CandidateLines;

    // Removed strokes' arcs (their hit arcs when split) to remove; kept
    // strokes' arcs and the missed arcs of split strokes to remain, less
    // those also removed.
    void cacRemoveRemainArcs(ArcSet& removeArcs, ArcSet& remainArcs) const;
    // Links the arcs left hanging where two or more removed arcs meet one
    // other arc.
    void processDangleArcInTwoRemoveArcs(double angle);
    void calcRemoveArcStrokeInfos(ArcStrokePositions& infos) const;
    // Candidate lines for the dangle arc, one per target it can reach;
    // abort set when its far end already lies on a target.
    void calcDangleArcNewLines(Algorithm::TopoNode* node, Algorithm::TopoArc* dangle,
                               const std::set<StrokePosition>& positions, double angle, CandidateLines& candidates,
                               bool& abort) const;
    void cacLinkNodeArcs(const Stroke& removed, const Stroke& kept, double angle, NodeArcsMap& links) const;
    bool findNodeLinkArcs(Algorithm::TopoNode* node, const ArcSet& removed, const ArcSet& kept,
                          const ParallelNodeSet& keptNodes, double angle, ArcList& out) const;
    // Groups the arcs at the node into straight-through pairs and single
    // branches.
    static void groupNodeArcsByAngle(Algorithm::TopoNode* node, const ArcList& arcs, double angle,
                                     std::vector<ArcList>& groups);
    // New lines (into lines, owned) for the arcs of the node map, running on
    // to the targets.
    void extendLinkArcs(const Stroke& targets, const NodeArcsMap& links, double interval, double angleLimit,
                        double lengthLimit, double fuzzy, double epsilon, ArcLineMap& lines) const;
    bool findLinkPoint(Algorithm::TopoNode* node, const ArcList& arcs,
                       Geometries::GeoVectorT<Geometries::LineString*>& targetLines, const LinesSegmentRTree& tree,
                       const LineSegmentReferences& references, double lengthLimit, double interval,
                       double angleLimit, Geometries::Point& out, double fuzzy, double epsilon) const;
    // The crossing of N -> E with an indexed segment nearest to N (the
    // first in search order on ties).
    static bool findRayCrossing(const Geometries::Point& n, const Geometries::Point& e, Geometries::Point& out,
                                const LinesSegmentRTree& tree, const LineSegmentReferences& references, double fuzzy,
                                double epsilon);
    // Per node with exactly one arc that is neither removed nor linked: the
    // removed arcs at the node by serial, then that arc.
    static void collectDangleNodes(const ArcSet& removed, const ArcLineMap& lines, NodeArcsMap& dangles);
    bool getDangleTargetArcs(const StrokePosition& position, Stroke& targets) const;
    static bool isArcFarEndOnArcs(const Stroke& arcs, const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
    // The line ends of the entries that differ from their arcs' ends.
    static void collectChangedEndPoints(const ArcLineMap& lines, std::vector<Geometries::Point>& points,
                                        double tolerance);

    // ---- Post-processing -------------------------------------------------------------

    // Steps of postProcess.
    void removeShortDangles(const std::vector<Geometries::Point>& touched);
    void straightenLinkedEnds(const std::vector<Geometries::Point>& changed);

    // ---- Data ----------------------------------------------------------------------

    struct StrokeRatioInfo {
        std::uint64_t stroke;
        double ratio;
        double length;
    };
    typedef std::pair<std::uint64_t, std::pair<LineLayers, LineLayers> > MoreParallelArcInfo;
    typedef std::pair<std::vector<Algorithm::TopoArc*>, std::vector<Algorithm::TopoArc*> > StrokeHitInfo;

    const Geometries::Polygon* m_blockPolygon = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    ArcList m_srsTopoArcs;
    struct TesterRelease {
        void operator()(CartoKernel::PartLineParallel* tester) const;
    };
    std::unique_ptr<CartoKernel::PartLineParallel, TesterRelease> m_partLineParallel;
    // Looked up only.
    std::unordered_map<const Algorithm::TopoArc*, double> m_arcLengths;
    // Both orders of every pair, ascending by (first, second) serial.
    std::vector<ArcPair> m_parallelArcPairs;
    ArcSet m_parallelArcs;
    ArcPartners m_parallelArcInfos;
    StrokeList m_parallelStrokes;
    std::vector<std::vector<std::uint64_t> > m_parallelStrokeGroups;
    std::set<std::uint64_t> m_twoParallelGroupSet;
    ArcSet m_boundaryArcs;
    std::set<int> m_nameBoundaryLayerIDs;
    std::set<int> m_artificialLayerIDs;
    std::map<std::uint64_t, std::uint64_t> m_strokeToGroup;
    std::map<std::uint64_t, double> m_strokeRatios;
    std::vector<StrokeRatioInfo> m_sortedParallelStrokes;
    std::map<std::uint64_t, MoreParallelArcInfo> m_moreParallelArcInfos;
    std::vector<std::vector<std::uint64_t> > m_selectedStrokes;
    std::vector<std::vector<std::uint64_t> > m_removedStrokes;
    std::map<std::uint64_t, StrokeHitInfo> m_strokeHitInfos;
    // Owned until the post-processing hands them to the topology (erasing
    // the entry) or reset releases them.
    ArcLineMap m_linkArcLines;
    ArcSet m_remainArcs;
    ArcSet m_removeArcs;
    std::string m_errorMessage;
    double m_linkLengthEpsilon = -1.0;
    double m_linkLengthEpsilon2 = -1.0;
    double m_linkDistanceEpsilon = -1.0;
    double m_arcBreakEpsilon = 0.0;
    double m_parallelHitRatio = 0.3;
    double m_parallelAngleEpsilon;
    double m_interValDis = 0.0;
    std::uint64_t m_stepNumber = 1;
    std::uint8_t m_multiParallelMode = 0;

private:
    void releaseLinkArcLines();
};

} // namespace RefineKernel
} // namespace Vel

#endif
