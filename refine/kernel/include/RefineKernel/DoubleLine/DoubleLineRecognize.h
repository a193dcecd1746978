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
// select then keeps one chain of every group that is a double line: the
// chain whose length covers the group's span (or, with a restrict layer,
// the merged restrict chains), ranked by names kept in larger groups and by
// joined ends; partial chains that continue it are merged in, and parts of
// other chains that overhang its ends are joined to it by connector arcs.
// The other chains are deleted; arcs that ended on them are prolonged onto
// the kept chain (new arcs of attribute 32), a group whose prolongations
// cross keeps all its chains, and with repairExtendArc the dangling
// prolongations and those closing small faces are deleted again. The
// topology is rebuilt and getResTopoArcs lists its arcs; the groups, the
// arcs outside them and the record of removed arcs are emptied then, as
// after cacLinkArc. Input arcs whose attribute is already 32 count as
// prolongations in the dangle removal and the face repair.
//
// Copies are not made: a copy would share the owned set operator, line
// distance and arc filter.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <RefineKernel/DoubleLine/LineSegmentCross.h>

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
    // Thins every group to its kept chain and rebuilds the topology. False,
    // nothing changed, without a topology or without arcs; with no group the
    // topology stays as it is and getResTopoArcs lists its arcs.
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
    // select adds the chains of the groups that are no double line.
    const ArcList& getResTopoArcAdded() const { return m_resTopoArcAdded; }
    // After select: the topology's arcs.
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
    // New lines to become arcs, under the arc that lends them its
    // properties (owned until select makes arcs of them).
    typedef std::map<Algorithm::TopoArc*, std::vector<Geometries::LineString*>, Algorithm::TopoSerialLess>
        ExtensionLines;
    // The lines of ExtensionLines that are connectors, not prolongations.
    typedef std::set<const Geometries::LineString*> ConnectorLines;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeList;
    // The kept chain's segments, indexed once per extendLine call, and the
    // chain position of each segment's arc.
    struct KeptChainIndex {
        LinesSegmentRTree tree;
        LineSegmentReferences references;
        std::vector<std::uint64_t> arcOfReference;
    };
    // Arcs near a node and the index of their segments, for the checks of
    // a new line against the network (built when first needed).
    struct NearArcsIndex {
        bool built = false;
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        LinesSegmentRTree tree;
        LineSegmentReferences references;
    };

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

    // ---- Selection ----------------------------------------------------------------------

    // An orientation in [0, 2 pi) brought below 3.14 by one step of 3.14
    // (3.14, not pi: the results near a half turn are fixed on it).
    static double foldOrientation(double angle);
    // The first pass: groups of one chain, crossing chains and groups
    // without a span leave; the rest get their span.
    void selectFirstPass();
    // The second pass: the kept chain of every spanned group, largest span
    // first; the chains to remove go to removedChains of each group.
    void selectSecondPass(ChainList& keptChains, ArcList& removedArcs, ExtensionLines& extensionLines,
                          ConnectorLines& connectorLines);
    // The new arcs, the removed arcs deleted, the rebuild and the repair.
    void selectRebuild(const ChainList& keptChains, ExtensionLines& extensionLines,
                       const ConnectorLines& connectorLines);

    // ---- Choice and merging of chains --------------------------------------------------

    void mulityPossGroupProcess(ChainList& group, bool restricted);
    void emptyPossGroupProcess(ChainList& group, ArcList& removedArcs, ChainList& removedChains,
                               ExtensionLines& extensionLines, ConnectorLines& connectorLines, bool restricted);
    void cutAndAdd(int side, std::uint64_t chainIndex, Algorithm::TopoNode* a, Algorithm::TopoNode* b,
                   ChainList& group, const Geometries::Point& p, ExtensionLines& extensionLines,
                   ConnectorLines& connectorLines);
    void findLargeSpaceLine(ChainList& group, ChainList& removedChains, ExtensionLines& extensionLines);

    // ---- Extension onto the kept chain --------------------------------------------------

    bool extendLine(const Chain& kept, const ChainList& removedChains, ExtensionLines& extensionLines);
    bool extendLineProcess(Algorithm::TopoArc* a, Algorithm::TopoNode* node, const Chain& kept,
                           const KeptChainIndex& keptIndex, ExtensionLines& extensionLines, ArcSet& extended);
    bool isHangLineAfterDel(Algorithm::TopoArc* a, Algorithm::TopoNode* node, const NodeList& keptNodes,
                            ExtensionLines& extensionLines, ArcSet& extended);
    bool delAllConArc(ExtensionLines& extensionLines, const ArcList& removedArcs);
    // The topology's arcs near the node, those being removed and those of
    // the kept chain left out.
    void buildNearArcsIndex(const Algorithm::TopoNode* node, const ArcSet& keptArcs, NearArcsIndex& out);

    // ---- Repair of prolongations ----------------------------------------------------------

    // Opens the faces of at most maxArea that at least minCount groups of
    // arcs of the attribute close (each group the attribute's arcs of one
    // stroke), by deleting the longest group. True when it deleted an arc.
    bool repairExtendArc(double maxArea, std::uint64_t minCount, std::uint64_t attribute);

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
    // The first position of each name in m_selectedNameIDs, kept with it
    // during select (the rank of a name).
    std::map<int, std::size_t> m_selectedNameFirst;
    // The length of each name (cacNameIDLength), summed once per select.
    std::map<int, double> m_selectNameLengths;
    std::set<int> m_filterLayerIDs;
    std::set<int> m_restrictLayerIDs;
    ArcSet m_extendArcSet;
    ArcList m_resTopoArcs;
    ArcList m_linkTopoArcs;
};

// ---- Free measures of the selection ---------------------------------------------------

// The summed length of the lines of the chain's arcs.
double cacChainLength(const DoubleLineRecognize::Chain& chain);
bool isLongerChain(const DoubleLineRecognize::Chain& a, const DoubleLineRecognize::Chain& b);
// The two nodes farthest apart (the first such pair, a before b in the
// list) and their distance; both null and 0 when no two nodes lie apart.
double findFarthestNodePair(const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                            Algorithm::TopoNode*& a, Algorithm::TopoNode*& b);
// Whether the arc's layer, or the layer of one of its common or link
// features, is in the set.
bool isArcOfLayers(const Algorithm::TopoArc* arc, const std::set<int>& layers);
// The index of the node nearest to the point within the radius (the first
// on ties; a node at the point itself counts as far away), or -1.
int findNearestNodeIndex(const Geometries::Point& point, const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                         double radius);
// The point of the arcs nearest to the point and its arc (the earlier arc
// on ties). False, outputs untouched, when no arc gives one.
bool cacNearestPointOnArcs(const Geometries::Point& point, const DoubleLineRecognize::ArcList& arcs,
                           Geometries::Point& nearest, Algorithm::TopoArc*& arc);

} // namespace RefineKernel
} // namespace Vel

#endif
