#ifndef VEL_REFINEKERNEL_DOUBLELINERECOGNIZE_H
#define VEL_REFINEKERNEL_DOUBLELINERECOGNIZE_H

// Double lines of a road or river topology: one feature drawn as two
// roughly parallel lines (the carriageways of a dual road, the banks of a
// river).
//
// recognize pairs every straight arc with the straight arcs that run
// parallel to it inside a butt-ended buffer of distanceEpsilon, walks both
// members of each pair along their straight continuations and across
// same-name gaps, merges the pairs that share arcs into groups and orders
// each group into chains of arcs that go on from one another (one chain per
// bank as a rule). cacLinkArc then bridges the banks: where an arc ends at
// one chain and another leaves a chain of the same group in line with it,
// a straight link arc (attribute 16) joins the two nodes.
//
// Directions are compared modulo 2 pi: two arcs are parallel when their
// directions differ by at most angleEpsilon from 0 or pi, and run the same
// way when they differ by at most angleEpsilon from 0, so arcs heading near
// due east pair like any other.
//
// Arc sets follow the arcs' creation order (TopoSerialSet): candidates are
// taken in the order the topology's arc index lists them, and ties (the
// seed of a chain, the side arcs of a node) fall by creation serial, so a
// run gives the same groups every time.
//
// The object never owns the topology. recognize splits arcs at their sharp
// bends first (a topology with nothing to split is recognised as it is);
// cacLinkArc adds arcs and rebuilds the topology's nodes, after which the
// groups and the arcs outside them refer to arcs that may be gone: both are
// emptied then, and the next recognize starts afresh. The arcs of the input
// that already carry attribute 16 are listed with the new links.
//
// The thinning of the groups (select) is not available yet: it returns
// false and leaves getResTopoArcs empty.
//
// Copies are not made: a copy would share the owned set operator, line
// distance and arc filter.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class PolygonSetOperator;
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace CartoKernel {
class LineStringDistance;
} // namespace CartoKernel

namespace RefineKernel {

class TopologyArcFilter;

class DoubleLineRecognize {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    // A chain: arcs that go on from one another, the seed first, then those
    // walked from its start node, then those from its end node.
    typedef ArcList Chain;
    typedef std::vector<Chain> ChainList;
    // One entry per double line, each its chains.
    typedef std::vector<ChainList> GroupList;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;
    typedef std::vector<ArcSet> ArcSetList;

    DoubleLineRecognize();
    ~DoubleLineRecognize();
    DoubleLineRecognize(const DoubleLineRecognize&) = delete;
    DoubleLineRecognize& operator=(const DoubleLineRecognize&) = delete;

    static DoubleLineRecognize* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(DoubleLineRecognize*& object);

    // ---- Parameters (stored unchecked) ------------------------------------------

    // Offset of the pairing buffer; the near distance of end-point gaps.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setParalineMaxDisEpsilon(double value) { m_paralineMaxDisEpsilon = value; }
    // First tolerance of the split at sharp bends (0: nothing is split).
    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    // Search radius round a node when a walk jumps a same-name gap.
    void setConnectEpsilon(double value) { m_connectEpsilon = value; }
    // Tolerance, radians, of parallel arcs and of straight continuations.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setDangleConnectEpsilon(double value) { m_dangleConnectEpsilon = value; }
    // Search radius round a chain's end when a group is put in chains; the
    // longest link cacLinkArc makes.
    void setConnectDistance(double value) { m_connectDistance = value; }
    // Least sum of the two angles at the ends of a link (2 pi: the link and
    // both side arcs on one straight course).
    void setSumAngle(double value) { m_sumAngle = value; }
    void setExtendProcessMode(std::uint64_t value) { m_extendProcessMode = value; }
    void setExtendAngle(double value) { m_extendAngle = value; }
    // Second tolerance of the split at sharp bends.
    void setSplitAngleEpsilon(double value) { m_splitAngleEpsilon = value; }
    void setExtendLengthRatio(double value) { m_extendLengthRatio = value; }
    void setExtentToDelLine(bool value) { m_extentToDelLine = value; }
    void setRepairExtendArc(bool value) { m_repairExtendArc = value; }
    // Arcs shorter than this never pair; default 20.
    void setSmallArcLengthEpsilon(double value) { m_smallArcLengthEpsilon = value; }

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Layers kept for the selection; -1 is a layer like any other.
    void addRestrictLayerID(int layerId) { m_restrictLayerIDs.insert(layerId); }
    // Arcs of these layers never pair; -1 is ignored.
    void addFilterLayerID(int layerId);

    // ---- Running ---------------------------------------------------------------------

    // Finds the double lines. False without a topology or without arcs.
    // The results add to those of an earlier run on the object (reset
    // empties them).
    bool recognize();
    // Not available yet: false, nothing changed.
    bool select();
    // Links the chains of every group across. False without a topology,
    // without arcs or without groups.
    bool cacLinkArc();
    // Drops the topology and every result and working set; the parameters
    // stay.
    void reset();

    // ---- Results ---------------------------------------------------------------------

    const GroupList& getResTopoArcGroup() const { return m_resTopoArcGroup; }
    // After recognize: the topology's arcs in no group, in list order.
    const ArcList& getResTopoArcAdded() const { return m_resTopoArcAdded; }
    const ArcList& getResTopoArcs() const { return m_resTopoArcs; }
    // After cacLinkArc: every arc of attribute 16, in list order.
    const ArcList& getLinkTopoArcs() const { return m_linkTopoArcs; }

    // ---- Measures the selection shares ---------------------------------------------

    // The arc's length as recognize measured it; 0 for an arc it did not.
    double cacArcLength(const Algorithm::TopoArc* arc) const;
    double cacArcsLength(const ArcList& arcs) const;
    // The length of every arc of the name, over the layers of the arc
    // filter.
    double cacNameIDLength(int nameId) const;
    // For each name of the arcs the summed length of its arcs; a name
    // already in lengths keeps its value.
    void cacNameIDLength(const ArcSet& arcs, std::map<int, double>& lengths) const;
    // The foot of the point on the chord of the first arc whose chord's
    // span holds it. False, outputs untouched, when no arc's does.
    static bool cacPointMinDisToLines(const Geometries::Point& point, const ArcList& arcs, Geometries::Point& foot,
                                      double& distance);
    // Appends the points of the two nodes of the arcs farthest apart (the
    // first such pair in node order). False, line untouched, when the arcs
    // have fewer than two nodes.
    static bool setUpLongestLine(const ArcList& arcs, Geometries::LineString* line);

    // How far two lines run side by side, along their chords: each ratio
    // the share of its line that the other covers. Lines sharing an end
    // point cover each other wholly (both 1) or not at all (both 0).
    static void pointHitRatio(const Geometries::LineString* a, const Geometries::LineString* b, double& ra,
                              double& rb);
    // The length of a covered by b; out untouched for a null line.
    static void pointHitDis(const Geometries::LineString* a, const Geometries::LineString* b, double& out);
    // For lines sharing an end, pA and pB their other ends: the length of b
    // when pB falls within a's chord, else that of a when pA falls within
    // b's, else 0.
    static void samePointHit(const Geometries::Point& pA, const Geometries::Point& pB, const Geometries::LineString* a,
                             const Geometries::LineString* b, double& out);

protected:
    typedef std::map<Algorithm::TopoArc*, ArcSet, Algorithm::TopoSerialLess> SearchedArcs;
    typedef std::map<Algorithm::TopoArc*, Algorithm::TopoNode*, Algorithm::TopoSerialLess> SideArcs;
    typedef std::map<Algorithm::TopoNode*, std::pair<double, Algorithm::TopoArc*>, Algorithm::TopoSerialLess>
        LinkCandidates;
    typedef std::map<Algorithm::TopoNode*, Algorithm::TopoNode*, Algorithm::TopoSerialLess> NodePairs;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> NodeSet;
    // A side arc's link: the line from one node to the other (owned) and
    // the group's index.
    typedef std::map<Algorithm::TopoArc*, std::pair<Geometries::LineString*, std::uint64_t>, Algorithm::TopoSerialLess>
        LinkLines;

    // ---- Pairing and the walk ----------------------------------------------------------

    // Records A and B in A's set.
    bool searchProcessAssit1(Algorithm::TopoArc* a, Algorithm::TopoArc* b);
    bool isArcSearched(Algorithm::TopoArc* a, Algorithm::TopoArc* b) const;
    bool findLineToSearch(Algorithm::TopoArc* a, Algorithm::TopoArc* b, bool sameDirection);
    bool searchProcess(Algorithm::TopoArc* a, Algorithm::TopoArc* b, Algorithm::TopoNode* nodeA,
                       Algorithm::TopoNode* nodeB);
    // Whether a goes on straight from b through the node.
    bool isAngleMarch(const Algorithm::TopoNode* node, const Algorithm::TopoArc* a, const Algorithm::TopoArc* b) const;
    // Moves node and arc onto the first spoke that goes on straight (of the
    // name, unless it is -1) and is not in the set yet, and records it.
    bool isArcExtend(Algorithm::TopoNode*& node, Algorithm::TopoArc*& arc, ArcSet& arcs, int nameId);
    void searchProcessByNameID(Algorithm::TopoArc*& arc, Algorithm::TopoNode*& node, ArcSet& own,
                               const ArcSet& other);

    // ---- Chains ---------------------------------------------------------------------------

    void findOneArcInGroup(const ArcSetList& groups, GroupList& output);
    void findOneArc(Algorithm::TopoNode* node, ArcSet& arcs, Chain& chain, Algorithm::TopoArc* previous);
    bool findOneArcByNameId(Algorithm::TopoNode*& node, ArcSet& arcs, Chain& chain, Algorithm::TopoArc* previous,
                            Algorithm::TopoArc*& out);

    // ---- Links ------------------------------------------------------------------------------

    bool connectDoubleLine(const GroupList& groups, LinkLines& links);
    bool groupConnectProcess(const Chain& chainA, const Chain& chainB, LinkCandidates& candidates, NodePairs& pairs,
                             NodeSet& usedNodes);
    bool connectProcess(const Chain& chain, SideArcs& sideArcs) const;
    // Drops the links that cross, in their interior, an arc outside their
    // group's chains.
    void removeCrossingLinks(LinkLines& links);

    // The length of the arc's line, from the lengths recognize took when it
    // has one.
    double arcLength(const Algorithm::TopoArc* arc) const;
    // End-to-end distance over length; 0 for a line of no length.
    double straightness(const Algorithm::TopoArc* arc) const;
    bool isParallel(double a, double b) const;
    bool isSameWay(double a, double b) const;
    // The line distance over every arc's line, indexed on first use after
    // recognize.
    CartoKernel::LineStringDistance* lineDistance();
    // Forgets every arc of the topology that a rebuild may have freed.
    void dropArcRecords();

    // Parameters.
    double m_distanceEpsilon = 0.0;
    double m_paralineMaxDisEpsilon = 0.0;
    double m_simplifyEpsilon = 0.0;
    double m_connectEpsilon = 0.0;
    double m_angleEpsilon = 0.0;
    double m_dangleConnectEpsilon = 0.0;
    double m_connectDistance = 0.0;
    double m_sumAngle = 0.0;
    std::uint64_t m_extendProcessMode = 7;
    double m_extendAngle = 0.0;
    double m_splitAngleEpsilon = 0.0;
    double m_extendLengthRatio = 0.0;
    bool m_extentToDelLine = true;
    bool m_repairExtendArc = false;
    double m_smallArcLengthEpsilon = 20.0;

    Algorithm::Topology* m_topology = nullptr;
    Algorithm::PolygonSetOperator* m_polygonSetOperator = nullptr;
    CartoKernel::LineStringDistance* m_lineStringDistance = nullptr;
    TopologyArcFilter* m_arcFilter = nullptr;
    bool m_linesIndexed = false;

    SearchedArcs m_searchedArcs;
    GroupList m_resTopoArcGroup;
    ArcList m_resTopoArcAdded;
    // Looked up only: keyed by identity.
    std::unordered_map<const Algorithm::TopoArc*, double> m_arcLengths;
    std::vector<std::pair<std::uint64_t, double> > m_groupSpans;
    std::set<int> m_examinedNameIDs;
    std::vector<int> m_selectedNameIDs;
    std::set<int> m_filterLayerIDs;
    std::set<int> m_restrictLayerIDs;
    ArcSet m_extendArcSet;
    ArcList m_resTopoArcs;
    ArcList m_linkTopoArcs;
};

} // namespace RefineKernel
} // namespace Vel

#endif
