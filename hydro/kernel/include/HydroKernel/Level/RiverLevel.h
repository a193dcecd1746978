#pragma once

// River levels of a river network held in a topology. From the estuary
// nodes where the river systems end, the network is walked upstream and
// split into main rivers: one stem followed through every confluence, and
// at each confluence the tributaries, each again a main river of its own.
//
// A walk (cacMainRiver) follows one main river from its first arc. At a
// node of two arcs it goes on along the other arc; at a confluence the
// candidates are sorted into four identity classes (same layer and feature,
// same layer and name, same layer, the rest) and the search type picks the
// continuation within the first class that holds any:
//   0  the straightest candidate (turn angles, the chord angles when the
//      two best turn angles lie close together);
//   1  the candidate with the largest upstream length, unless it turns back
//      sharply or no lengths are available; then the straightest;
//   2  the longest candidate, replaced by one more than half as long whose
//      chord angle is smaller by more than 0.52;
//   3  the first unwalked arc of the node in creation order, no classes.
// Upstream lengths (getAllLength) measure the longest path into the
// tributary tree behind each candidate, steered towards its farthest
// sources; a candidate that bounds a net polygon (polygonArcs) empties the
// list, and the walk then decides by angle. In the level passes of type 1
// a confluence is settled from bounds of the candidates' trees, kept per
// stem and current with the walked arcs, wherever they leave no doubt; the
// searches run only where the choice might depend on them.
//
// The level run (processLevel) walks the main rivers from the estuary
// nodes generation by generation: level 1 for those that start at an
// estuary, level k + 1 for those that start on a level-k river. Each main
// river gets widths when it is found: the mouth's from the length-to-width
// table, falling to fromWidth at the source. The selection then removes
// whole dangling tributaries, the short ones first, until each river system
// keeps about selectRate of its arcs; the level and width entries of the
// arcs that leave the topology go with them, and an arc that absorbs its
// neighbour at a former junction takes the span of both width pairs.
//
// Sets and maps of arcs and nodes are ordered by creation serial, so that
// choices and result lists repeat from run to run. The topology is not
// owned. A copy of an object holds copies of the removed-arc copies of its
// source: each object destroys its own.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace HydroKernel {

class RiverLevel {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::set<Algorithm::TopoNode*, Algorithm::TopoSerialLess> TopoNodeSet;
    typedef std::map<Algorithm::TopoNode*, double, Algorithm::TopoSerialLess> MapNodeWidth;
    // (width at the upstream end, width at the downstream end).
    typedef std::map<Algorithm::TopoArc*, std::pair<double, double>, Algorithm::TopoSerialLess> MapArcWidth;
    typedef std::map<Algorithm::TopoArc*, int, Algorithm::TopoSerialLess> MapArcLevel;
    // (length, width) pairs in ascending length order.
    typedef std::vector<std::pair<double, double> > LengthToWidth;
    // A continuation: the arc and its far end; both null for none.
    typedef std::pair<Algorithm::TopoArc*, Algorithm::TopoNode*> Continuation;

    // The index getBestLongestArc answers when no lengths are available.
    static constexpr std::uint64_t kNoIndex = ~std::uint64_t(0);

    RiverLevel();
    // Every member is copied, the results too; the removed-arc copies are
    // cloned, so that each object owns its own.
    RiverLevel(const RiverLevel& other);
    RiverLevel& operator=(const RiverLevel& other);
    virtual ~RiverLevel();

    static RiverLevel* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(RiverLevel*& object);
    // A new object with every default: nothing of this one is copied.
    virtual RiverLevel* clone() const;
    virtual void dispose();

    // Empties the walked arcs, the node and arc widths and the polygon arcs
    // and destroys the removed-arc copies; the levels, the estuary node set,
    // the length-to-width table, the control levels and every setting stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setProcessMode(bool value) { m_processMode = value; }
    void setLengthRate(double value) { m_lengthRate = value; }
    void setSearchType(std::uint64_t value) { m_searchType = value; }
    void setOptimizeLengthRatio(double value) { m_optimizeLengthRatio = value; }
    void setSearchInPolygonByAngle(bool value) { m_searchInPolygonByAngle = value; }
    void setRecordRemoveArc(bool value) { m_recordRemoveArc = value; }
    void setIsSelect(bool value) { m_isSelect = value; }
    void setSelectRate(double value) { m_selectRate = value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    void setNonLinearMode(std::uint64_t value) { m_nonLinearMode = value; }
    void setSegmentValue1(double value) { m_segmentValue1 = value; }
    void setSegmentValue2(double value) { m_segmentValue2 = value; }
    void setRiverStandardLength(double value) { m_riverStandardLength = value; }
    void setFromWidth(double value) { m_fromWidth = value; }
    void setToWidth(double value) { m_toWidth = value; }
    void setStandardLengthType(int value) { m_standardLengthType = value; }
    void setIsNonLinearofMainRiverGradient(bool value) { m_isNonLinearofMainRiverGradient = value; }

    // Replaces the estuary nodes; every node also joins the estuary node
    // set, which keeps the nodes of earlier calls.
    void setToNodes(TopoNodeVector& nodes);
    void setFromNodes(TopoNodeVector& nodes);
    // Appends the pairs to the table; earlier entries stay.
    void setRiverLengthToWidth(LengthToWidth& table);
    void addControlLevel(int level) { m_controlLevels.insert(level); }

    MapNodeWidth getMapNodeWidth() const;
    MapArcWidth getMapArcWidth() const;
    // Appends each arc of the width map, in serial order, and its two
    // widths (upstream end first); the vectors are not cleared.
    void getMapArcWidth(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<double>& widths) const;
    // Appends each arc of the level map and its level, in serial order.
    void getMapArcLevel(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<int>& levels) const;
    // The removed-arc copies; they stay owned by the object.
    TopoArcVector& getRemoveArcs() { return m_removeArcs; }
    // The summed line lengths of the arcs.
    double getMainRiverLength(TopoArcVector& arcs) const;

    // The process-wide count of steered search steps.
    static int getSearchStepCount() { return searchStepCount; }

    // ---- Main-river walk ----------------------------------------------------

    // Follows one main river from its first arc and that arc's upstream end
    // node, appending the arcs, the node each arc reaches and the reached
    // nodes of two or more arcs (branch nodes); every arc walked joins the
    // visited set, and a continuation already in it ends the walk. The first
    // arc is taken even when it is visited. Nothing happens for a null node
    // or arc.
    void cacMainRiver(Algorithm::TopoNode* startNode, Algorithm::TopoArc* firstArc, TopoArcVector& arcs,
                      TopoNodeVector& reachedNodes, TopoNodeVector& branchNodes, std::uint64_t searchType,
                      TopoArcSet& visited);
    // The continuation of the arriving arc at the node: the other arc at a
    // node of two; the arriving arc and the node itself when the node offers
    // nothing else; otherwise the choice within the first identity class.
    Continuation getBestMainRiver(Algorithm::TopoArc* arriving, Algorithm::TopoNode* node, std::uint64_t searchType);
    // The continuation within one identity class; none for a search type
    // above 2 or no candidate.
    Continuation chooseBestMainRiver(Algorithm::TopoArc* arriving, Algorithm::TopoNode* node, TopoArcVector& candidates,
                                     std::uint64_t searchType);
    // The candidate of the largest upstream length (the first of equals);
    // kNoIndex when no lengths are available.
    std::uint64_t getBestLongestArc(TopoArcVector& candidates, Algorithm::TopoNode* node);
    // The straightest candidate; kNoIndex for no candidate.
    std::uint64_t getBestAngleArc(TopoArcVector& candidates, Algorithm::TopoArc* arriving,
                                  Algorithm::TopoNode* node) const;
    // The angle at the node between the vertices of the two arcs next to it.
    double cacTurnAngle(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Algorithm::TopoArc* other) const;
    // The angle at the node between the far end nodes of the two arcs.
    double cacChordAngle(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Algorithm::TopoArc* other) const;

    // ---- Upstream lengths ---------------------------------------------------

    // One upstream length a candidate, in candidate order; empty when a
    // candidate bounds a net polygon (polygonArcs).
    std::vector<double> getAllLength(TopoArcVector& candidates, Algorithm::TopoNode* node);
    // Appends the tributary tree behind the arc, seen from the confluence:
    // the arc, then main river after main river, each from its mouth up,
    // never entering a walked arc.
    void cacRiverTreeInDirection(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, TopoArcVector& tree);
    // The length of the longest path into the candidate's tree found by the
    // steered search (the exhaustive one when the tree has no source).
    double cacDistanceOptimize(Algorithm::TopoNode* node, TopoArcVector& candidates, TopoArcVector& tree,
                               std::size_t index);
    // Mode 1: the squared distance of the node points; otherwise the
    // distance.
    double cacTopoNodesDistance(Algorithm::TopoNode* a, Algorithm::TopoNode* b, int mode) const;

    // ---- Level passes and run driver -----------------------------------------

    // The whole run: settles the standard length (standardLengthType bit 2:
    // the longest estuary main river when longer; bit 4: the mean of the
    // estuary main rivers of two or more arcs), prepares the length-to-width
    // table and the curve coefficients, gives the source nodes fromWidth,
    // walks the main rivers level by level from the estuary nodes (or, with
    // processMode off, only lays widths) and, with isSelect, thins each
    // river system. Nothing happens without a topology.
    void processLevel();
    // The main river of every unwalked arc of every estuary node, walked by
    // angle; appends its arcs, its reached nodes and its length when above
    // 0. The walked arcs are emptied afterwards.
    void cacMainRiverLength(TopoNodeVector& estuaries, std::vector<TopoArcVector>& arcLists,
                            std::vector<TopoNodeVector>& nodeLists, std::vector<double>& lengths);
    // The level passes from the node list: level 1 for the main rivers that
    // start there, level k + 1 for those that start on a level-k river.
    void process(TopoNodeVector& nodes);
    // Widths only, depth first from the estuary nodes; no levels.
    void process2();
    // Gives every source node fromWidth; an existing width stays.
    void setMapFromNodeWidth();
    // The two lines of the last run: elapsed seconds and search steps, and,
    // after a selection, the arcs left in the topology.
    const std::string& getDiagnostics() const { return m_diagnostics; }

    // ---- Width profile ------------------------------------------------------

    // The widths along one main river, arcs and reached nodes mouth first
    // (one node more than arcs): the mouth's width from the table, falling
    // to fromWidth at the source, linearly or, for a trunk river, along the
    // curve. Node widths keep the smaller value, arc pairs the first.
    void insertMapNodeWidth(TopoArcVector& arcs, TopoNodeVector& reachedNodes);

    // ---- River trees and flow length ---------------------------------------

    // Appends the arcs of the river system of the node, main river by main
    // river, each once; the walked arcs are not consulted.
    void cacRiverTree(Algorithm::TopoNode* node, TopoArcVector& arcs, std::uint64_t searchType);
    // The length of the flow path up from the node against the digitising
    // direction, the straightest inflowing arc taken at a confluence; the
    // path's arcs are appended.
    double cacRiverFlowLength(Algorithm::TopoNode* node, TopoArcVector& arcs);
    // The next inflowing arc upstream of the arriving arc at the node, with
    // its far end; (arriving, node) when there is none.
    Continuation getInflowArc(Algorithm::TopoArc* arriving, Algorithm::TopoNode* node);

    // ---- Selection ----------------------------------------------------------

    // Thins every estuary's river system to about selectRate of its arcs.
    void select();
    // One thinning step for the river system of the estuary node: removes
    // the shortest dangling tributaries, in proportion across the levels,
    // and adds their count to `removed`. True when there was nothing to do.
    bool selectRivLevel2(Algorithm::TopoNode* estuary, std::uint64_t& removed, std::uint64_t& target,
                         double lengthLimit);

protected:
    typedef std::unordered_set<const Algorithm::TopoNode*> TreeNodeSet;
    typedef std::map<Algorithm::TopoNode*, double, Algorithm::TopoSerialLess> TargetMap;

    void destroyRemoveArcs();
    void copyFrom(const RiverLevel& other);
    // Arcs of a search or tree walk that are only looked up, never listed:
    // their order is never seen.
    typedef std::unordered_set<Algorithm::TopoArc*> LocalArcSet;
    // The widths and levels as the run keeps them; listed, they are put in
    // serial order.
    typedef std::unordered_map<Algorithm::TopoNode*, double> NodeWidthTable;
    typedef std::unordered_map<Algorithm::TopoArc*, std::pair<double, double> > ArcWidthTable;
    typedef std::unordered_map<Algorithm::TopoArc*, int> ArcLevelTable;

    // The walk of cacMainRiver over a visited set of either kind; with
    // `walked` an arc of that set also ends the walk, as a visited one does.
    template <class VisitedSet>
    void walkMainRiver(Algorithm::TopoNode* startNode, Algorithm::TopoArc* firstArc, TopoArcVector& arcs,
                       TopoNodeVector& reachedNodes, TopoNodeVector& branchNodes, std::uint64_t searchType,
                       VisitedSet& visited, const LocalArcSet* walked);
    double steeredSearch(Algorithm::TopoNode* node, Algorithm::TopoArc* first, const TreeNodeSet& treeNodes,
                         TargetMap& targets);

    // What bounds the upstream length behind an arc entering a node: the
    // arcs reachable beyond the node without that arc or a walked one, when
    // they form a tree (no loop, the arc's other end out of reach). Depths
    // are summed from the node, sources are nodes of one arc, and the
    // extreme sources are those of the smallest and largest x and y.
    struct StemBounds {
        bool done = false;
        // Being gathered: met again, the region comes back to itself.
        bool open = false;
        bool tree = true;
        std::uint64_t arcs = 0;
        double nearestSource = -1.0;
        double farthestSource = -1.0;
        double deepest = 0.0;
        // x, y and depth of each extreme source.
        double extremes[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    };
    struct StemKeyHash {
        std::size_t operator()(const std::pair<const Algorithm::TopoArc*, const Algorithm::TopoNode*>& key) const
        {
            return std::hash<const void*>()(key.first) * 31u ^ std::hash<const void*>()(key.second);
        }
    };
    typedef std::unordered_map<std::pair<const Algorithm::TopoArc*, const Algorithm::TopoNode*>, StemBounds,
                               StemKeyHash>
        StemBoundsMap;
    // The bounds are kept from here, over the walked arcs as they stand
    // (the topology set), and no longer after the stop.
    void startStemBounds();
    void stopStemBounds();
    // Folds the bounds behind a child arc of the given length into its
    // parent's.
    static void mergeStemBounds(StemBounds& parent, const StemBounds& child, double length);
    // An arc joins the walked arcs: the bounds of every region that held it
    // are dropped (those behind the arcs that lead to it).
    void stemArcWalked(Algorithm::TopoArc* arc);
    // The bounds behind the arc entering the node, kept in m_stemBounds.
    const StemBounds& stemBoundsOf(Algorithm::TopoArc* arc, Algorithm::TopoNode* node);
    // The choice of getBestLongestArc, the same as from every candidate's
    // length: from the bounds alone when one candidate's lower bound passes
    // every other's upper one, else from the lengths of all candidates but
    // the one of the largest tree and that one's bounds, its own length
    // only when they leave the choice open; false (nothing measured) when
    // no candidate's tree is bounded.
    bool boundedLongestArc(TopoArcVector& candidates, Algorithm::TopoNode* node, std::uint64_t& chosen);
    double exhaustiveSearch(Algorithm::TopoNode* node, const TreeNodeSet& treeNodes) const;
    bool isWalked(Algorithm::TopoArc* arc) const
    {
        return m_stemBoundsOn ? m_stemWalked.count(arc) != 0 : m_walkedArcs.count(arc) != 0;
    }

    // Steps of processLevel: the table cut at the standard length with
    // (riverStandardLength, toWidth) as its last pair, and the slope and
    // intercept of the curve's middle piece.
    void prepareRiverLengthToWidth();
    void cacNonLinearCoefficient();
    // The curve at a length fraction.
    double nonLinearGradient(double fraction) const;
    // Keeps the smaller of an existing node width and the value.
    void lowerNodeWidth(Algorithm::TopoNode* node, double width);
    // Removes the arcs from the topology, merging at nodes left with two
    // arcs, and keeps the results consistent with it.
    void removeSelectedArcs(TopoArcVector& arcs);

    Algorithm::Topology* m_topology;
    double m_angleEpsilon;
    TopoNodeVector m_toNodes;
    TopoNodeVector m_fromNodes;
    LocalArcSet m_walkedArcs;
    double m_riverStandardLength;
    double m_fromWidth;
    double m_toWidth;
    NodeWidthTable m_mapNodeWidth;
    ArcWidthTable m_mapArcWidth;
    TopoNodeSet m_toNodeSet;
    LengthToWidth m_riverLengthToWidth;
    bool m_processMode;
    ArcLevelTable m_mapArcLevel;
    int m_standardLengthType;
    bool m_isNonLinearofMainRiverGradient;
    double m_lengthRate;
    std::uint64_t m_searchType;
    double m_optimizeLengthRatio;
    TopoArcSet m_polygonArcs;
    bool m_searchInPolygonByAngle;
    bool m_recordRemoveArc;
    bool m_isSelect;
    std::set<int> m_controlLevels;
    double m_selectRate;
    double m_lengthEpsilon;
    TopoArcVector m_removeArcs;
    std::uint64_t m_nonLinearMode;
    double m_segmentValue1;
    double m_segmentValue2;
    double m_nonLinearSlope;
    double m_nonLinearIntercept;
    std::string m_diagnostics;
    // Kept for the level passes of search type 1 only, and current with
    // the walked arcs there. Never copied.
    StemBoundsMap m_stemBounds;
    bool m_stemBoundsOn;
    // While the bounds are kept: the walked arcs again, as far as the
    // bounds have dropped the regions that hold them, and whether every arc's line
    // starts and ends on its nodes' points (so that a path is at least as
    // long as the distance of its ends).
    LocalArcSet m_stemWalked;
    bool m_stemEndsExact;

    // Shared by every object, without a lock: runs take place one at a time.
    static int searchStepCount;
};

} // namespace HydroKernel
} // namespace Vel
