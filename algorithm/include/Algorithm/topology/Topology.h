#pragma once

// The planar arc-node-polygon topology: it owns every node, arc, net
// polygon, island polygon and simple node, keeps an R-tree of each kind and
// carries the parameters that the cleaning and building steps read.
//
// Every entity in a list is in its index, and only those (except a pseudo
// node that removeDeletePsudoNode left in the node list without its delete
// flag). Entities never own one another; the topology deletes them.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/PointCellCensus.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class TopoNode;
class TopoArc;
class TopoPolygon;
class NetPolygon;
class IslandPolygon;
class SimpleTopoNode;
namespace curve {
class CurveCentres;
}
template <class T>
class TopoSerialBatch;
template <class T>
class TopologyPointerSet;

class Topology {
public:
    typedef RTree<TopoNode*, double, 2, double, 8, 4> TopoNodeRTree;
    typedef RTree<TopoArc*, double, 2, double, 8, 4> TopoArcRTree;
    typedef RTree<NetPolygon*, double, 2, double, 8, 4> NetPolygonRTree;
    typedef RTree<IslandPolygon*, double, 2, double, 8, 4> IslandPolygonRTree;
    typedef RTree<SimpleTopoNode*, double, 2, double, 8, 4> SimpleTopoNodeRTree;
    typedef RTree<unsigned long long, double, 2, double, 8, 4> ArcSegmentRTree;
    typedef std::vector<std::pair<unsigned long long, TopoArc*> > ArcSegmentList;
    typedef std::pair<int, int> IdLayerPair;
    typedef std::map<IdLayerPair, std::set<IdLayerPair> > IntersectArcInfoMap;

    // ---- Creation, copying and clearing -----------------------------------

    Topology();
    ~Topology();
    // The topology owns its entities: it is copied only through clone.
    Topology(const Topology&) = delete;
    Topology& operator=(const Topology&) = delete;

    static Topology* createTopology();
    static void destroyTopology(Topology*& topology);

    // A new topology holding copies of every entity and the parameters; null
    // when the topology is not consistent (an entity links to one that is not
    // in its lists).
    Topology* clone() const;
    // Fills a freshly constructed target; false (the target partly filled)
    // when the topology is not consistent.
    bool clone(Topology* target) const;

    void resetTopoParameters();
    void clearNodeArcPolygons(bool arcs, bool nodes, bool simpleNodes);
    void clear(bool resetParameters);

    // ---- Parameters -------------------------------------------------------

    // The whole value; the accessors below read and write one field of it.
    const TopologyParameters& getParameters() const { return m_parameters; }
    // Also sets the precision scale when the precision is 0 or more.
    void setParameters(const TopologyParameters& parameters);

    double getFuzzyTolerance() const { return m_parameters.fuzzyTolerance; }
    void setFuzzyTolerance(double value) { m_parameters.fuzzyTolerance = value; }
    double getIntersectionEpsilon() const { return m_parameters.intersectionEpsilon; }
    void setIntersectionEpsilon(double value) { m_parameters.intersectionEpsilon = value; }
    double getSelfIntersectionTolerance() const { return m_parameters.selfIntersectionTolerance; }
    void setSelfIntersectionTolerance(double value) { m_parameters.selfIntersectionTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_parameters.redundancyVertexTolerance; }
    void setRedundancyVertexTolerance(double value) { m_parameters.redundancyVertexTolerance = value; }
    double getDuplicateArcTolerance() const { return m_parameters.duplicateArcTolerance; }
    void setDuplicateArcTolerance(double value) { m_parameters.duplicateArcTolerance = value; }
    double getShortDangleArcTolerance() const { return m_parameters.shortDangleArcTolerance; }
    void setShortDangleArcTolerance(double value) { m_parameters.shortDangleArcTolerance = value; }
    double getLongDangleArcTolerance() const { return m_parameters.longDangleArcTolerance; }
    void setLongDangleArcTolerance(double value) { m_parameters.longDangleArcTolerance = value; }
    unsigned char getLinkArcStyle() const { return m_parameters.linkArcStyle; }
    void setLinkArcStyle(unsigned char style) { m_parameters.linkArcStyle = style; }
    bool getTopoBuilded() const { return m_topoBuilded; }
    void setTopoBuilded(bool built) { m_topoBuilded = built; }
    bool getMemeoryLinkFIDs() const { return m_parameters.memoryLinkFIDs; }
    void setMemeoryLinkFIDs(bool value) { m_parameters.memoryLinkFIDs = value; }
    bool getMainIDNormalize() const { return m_parameters.mainIDNormalize; }
    void setMainIDNormalize(bool value) { m_parameters.mainIDNormalize = value; }
    void setWriteLog(bool value) { m_parameters.writeLog = value; }
    bool getSplitArcCheckDuplicate() const { return m_parameters.splitArcCheckDuplicate; }
    void setSplitArcCheckDuplicate(bool value) { m_parameters.splitArcCheckDuplicate = value; }
    // The kSwitch bits of TopologyParameters.
    std::uint64_t getTopoProcessType() const { return m_parameters.processType; }
    void setTopoProcessType(std::uint64_t value) { m_parameters.processType = value; }
    int getPrecision() const { return m_parameters.precision; }
    // A precision of 0 or more also sets the precision scale to 10^precision.
    void setPrecision(int precision);
    double getPrecisionScale() const { return m_precisionScale; }

    // ---- Access and search ------------------------------------------------

    AlgorithmVectorT<TopoNode*>& getTopoNodes()
    {
        lendLists();
        return m_nodes;
    }
    AlgorithmVectorT<TopoArc*>& getTopoArcs()
    {
        lendLists();
        return m_arcs;
    }
    AlgorithmVectorT<NetPolygon*>& getNetPolygons()
    {
        lendLists();
        return m_netPolygons;
    }
    AlgorithmVectorT<IslandPolygon*>& getIslandPolygons()
    {
        lendLists();
        return m_islandPolygons;
    }
    AlgorithmVectorT<SimpleTopoNode*>& getSimpleTopoNodes() { return m_simpleNodes; }
    std::size_t getTopoNodesSize() const { return m_nodes.size() - m_nodeHoles; }
    std::size_t getTopoArcsSize() const { return m_arcs.size() - m_arcHoles; }
    std::size_t getNetPolygonsSize() const { return m_netPolygons.size() - m_netPolygonHoles; }
    std::size_t getIslandPolygonsSize() const { return m_islandPolygons.size() - m_islandPolygonHoles; }
    std::size_t getSimpleTopoNodesSize() const { return m_simpleNodes.size(); }
    // No bounds test.
    TopoNode* getTopoNode(std::size_t index) const
    {
        closeUpLists();
        return m_nodes[index];
    }
    TopoArc* getTopoArc(std::size_t index) const
    {
        closeUpLists();
        return m_arcs[index];
    }
    NetPolygon* getNetPolygon(std::size_t index) const
    {
        closeUpLists();
        return m_netPolygons[index];
    }
    IslandPolygon* getIslandPolygon(std::size_t index) const
    {
        closeUpLists();
        return m_islandPolygons[index];
    }

    // While a scope is open, a node, arc or face that leaves the topology
    // leaves an empty slot in its list instead of having the rest of the
    // list moved up, and is found in its list through the slot it was last
    // seen at: a long run of small updates (one arc at a time) then costs
    // no pass over whole lists per update. The lists are closed up, their
    // order kept, before an accessor above hands one out, before a step
    // over the whole topology and when the outermost scope ends, so an
    // empty slot is never seen from outside. Inside a scope, a list
    // reference taken before an update must be fetched again after it.
    // Scopes nest; a null topology is allowed and does nothing.
    // Outside a scope, the single arc edits (updateRemoveArc, updateDeleteArc,
    // updateInsertArc, updateAddArc, updateModifyArc, updateReplaceArc and
    // updateArcPostProcess) leave empty slots too, as long as no list was
    // ever handed out by reference (above): the lists close up at the next
    // read, so that a run of single edits costs one close-up. A list handed
    // out may be read again by its holder after an edit without being
    // asked for again, so from then on these edits close the lists up at
    // once, as every edit outside a scope did before.
    class ListEditScope {
    public:
        explicit ListEditScope(Topology* topology);
        ~ListEditScope();
        ListEditScope(const ListEditScope&) = delete;
        ListEditScope& operator=(const ListEditScope&) = delete;

    private:
        Topology* m_topology;
    };

    // Entities whose indexed rectangle overlaps the envelope (touching
    // counts), in the order the index yields them.
    AlgorithmVectorT<TopoNode*> searchTopoNodes(const Geometries::Envelope& envelope);
    AlgorithmVectorT<TopoArc*> searchTopoArcs(const Geometries::Envelope& envelope);
    AlgorithmVectorT<NetPolygon*> searchNetPolygons(const Geometries::Envelope& envelope);
    AlgorithmVectorT<IslandPolygon*> searchIslandPolygons(const Geometries::Envelope& envelope);
    AlgorithmVectorT<SimpleTopoNode*> searchSimpleTopoNodes(const Geometries::Envelope& envelope);
    // A new arc holding the line (taken over), not yet added, with room in
    // the pool of the arcs the topology makes itself: a caller making many
    // arcs for it saves a heap allocation for each. TopoArc::destroyArc
    // frees it like any arc. Null for a null line or one with fewer than 2
    // points (the line is then left to the caller). Inline (below): a batch
    // of cuts makes a piece with it for every cut.
    inline TopoArc* createArcInPool(Geometries::LineString* line);
    // Where the arc-arc step of a clean-up splits two segments that cross in
    // one point inside both, a's segment the one of the arc earlier in the
    // list: the point it computes for that pair, bit for bit. False where
    // the step would take the pair otherwise (an end on or beside the other
    // segment, a shared end, a miss, collinear segments). Under the
    // near-miss distance of the arc-arc step (a fuzzy tolerance above 0) it
    // is the node the crossing and its feet on both lines join, and false
    // where an end comes within the distance of the other line or a foot
    // lies farther than a quarter of it from the crossing. A caller that
    // splits an arc where several others cross it learns the point each
    // split takes from the piece the splits before left.
    bool crossingSplitPoint(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
                            const Geometries::Point& be, Geometries::Point& at) const;
    // searchTopoArcs appending to the caller's list (not emptied first): a
    // caller searching many windows keeps one buffer.
    void searchTopoArcs(const Geometries::Envelope& envelope, std::vector<TopoArc*>& arcs);
    // Whether searchTopoNodes would find any node; the search stops at the
    // first.
    bool hasTopoNodeIn(const Geometries::Envelope& envelope);
    // What searchTopoArcs and searchTopoNodes find, each entity with the
    // rectangle it is indexed under, appended to the caller's list (see
    // RTree::searchRectEntries): for many small windows close together,
    // one search of a window round them all.
    void searchTopoArcEntries(const Geometries::Envelope& envelope,
                              std::vector<std::pair<RTreeRect, TopoArc*> >& entries);
    void searchTopoNodeEntries(const Geometries::Envelope& envelope,
                               std::vector<std::pair<RTreeRect, TopoNode*> >& entries);
    // Where the arc index's searches of windows inside the envelope may
    // start (RTree::searchStart), and searchTopoArcs and searchTopoArcEntries
    // from there: what they find, in the same order. A caller searching many
    // windows close together goes down the top of the index once. The start
    // holds while the arc index does not change.
    TopoArcRTree::SearchStart searchStartOfTopoArcs(const Geometries::Envelope& envelope);
    void searchTopoArcs(const TopoArcRTree::SearchStart& start, const Geometries::Envelope& envelope,
                        std::vector<TopoArc*>& arcs);
    void searchTopoArcEntries(const TopoArcRTree::SearchStart& start, const Geometries::Envelope& envelope,
                              std::vector<std::pair<RTreeRect, TopoArc*> >& entries);
    // searchTopoArcEntries from the start for each window of search.windows
    // at once, window w's entries appended up to ends[w]
    // (RTree::searchRectEntriesMany): the searches of windows near each
    // other wait for the index's memory together.
    void searchTopoArcEntries(const TopoArcRTree::SearchStart& start, TopoArcRTree::ManySearch& search,
                              std::vector<std::pair<RTreeRect, TopoArc*> >& entries, std::size_t* ends);
    // The nodes in the closed square of half side distance around the point.
    AlgorithmVectorT<TopoNode*> findTopoNode(const Geometries::Point& point, double distance);
    // The arcs, in list order, with no face on either side.
    AlgorithmVectorT<TopoArc*> getSurburbanTopoArcs();
    AlgorithmVectorT<TopoArc*> getTopoArcsInNetPolygon(NetPolygon* polygon, bool flag);

    // Entities added as they are; nothing is linked. Null is ignored.
    void addTopoNodeDirectly(TopoNode* node);
    void addSimpleTopoNodeDirectly(SimpleTopoNode* node);
    void addTopoArcDirectly(TopoArc* arc);
    void addNetPolygonDirectly(NetPolygon* polygon);
    void addIslandPolygonDirectly(IslandPolygon* island);

    // Inserts every arc of the list into the index under its envelope; with
    // checkPresent an arc that the index already returns is skipped.
    static void buildTopoArcTree(const AlgorithmVectorT<TopoArc*>& arcs, TopoArcRTree& tree, bool checkPresent);

    // Restrictions of the arc-arc intersection step, by (id, layer id).
    void addIntersectArcInfo(int id, int layerId, int otherId, int otherLayerId);
    void clearIntersectArcInfos() { m_intersectArcInfos.clear(); }
    const IntersectArcInfoMap& getIntersectArcInfos() const { return m_intersectArcInfos; }

    // ---- Adding geometry and node-arc linking -------------------------------

    // Cuts (when asked), cleans and links the arc; a degenerate arc is
    // deleted and the pointer nulled.
    void addTopoArc(TopoArc*& arc, bool cutToPrecision, int startAttribute, int endAttribute);
    TopoArc* addLineString(Geometries::LineString* line, bool takeOver, int id, int layerId,
                           std::uint64_t attribute, int nameId);
    TopoArc* addLineString(AlgorithmVectorT<TopoArc*>& arcs, Geometries::LineString* line, bool takeOver, int id,
                           int layerId, std::uint64_t attribute, int nameId);
    void addGeometry(const Geometries::Geometry* geometry, int id, int layerId, std::uint64_t attribute,
                     int nameId);
    void addGeometry(AlgorithmVectorT<TopoArc*>& arcs, const Geometries::Geometry* geometry, int id, int layerId,
                     std::uint64_t attribute, int nameId);
    // Rebuilds every node from the arcs' end vertices; faces are dropped.
    void normalize();
    // normalize() on a topology whose next step is a build with the arc
    // intersection step: the arcs go back as the input of that build (see
    // beginBuildInput), which packs the indexes once instead of entering
    // every arc and node one at a time. The build's results are those after
    // normalize().
    void normalizeAsBuildInput();

    // Input into an empty topology whose next step is a full build with the
    // arc intersection step. That step rebuilds the arc index from the arc
    // list, and with exact node matching (fuzzy tolerance 0) the node index
    // from the node list, and no step before it reads the order of either
    // index: meanwhile the arcs and nodes entering only get their index
    // marks, and end vertices find their nodes in a table of exact points.
    // The build's results are those of plain input. Nothing happens on a
    // topology that holds arcs or nodes already.
    void beginBuildInput();
    // Ends the input; the indexes are packed from the lists when next
    // needed.
    void endBuildInput();
    // Many arcs entering a topology that holds arcs: until endArcBatch()
    // the arcs added only get their index marks, and the arc index is
    // packed from the arc list once, when it is next needed, instead of
    // taking one insertion per arc. A search meanwhile packs it and ends the
    // saving, not the index's truth. Nothing happens while the index is
    // suspended or waits with a saved order or moves of its own.
    void beginArcBatch();
    void endArcBatch();

    TopoNode* isTopoNodesContainPoint(const Geometries::Point& point);
    TopoNode* createNode(const Geometries::Point& point, bool& existed);
    void buildNodeAndArcTopo(TopoArc* arc, int startAttribute, int endAttribute);

    SimpleTopoNode* insertSimpleNode(const Geometries::Point& point, bool& existed, std::uint64_t attribute, int id,
                                     int layerId);
    bool removeSimpleNode(SimpleTopoNode*& node, bool deleteNode);

    bool isPsudoNode(const TopoNode* node) const;
    // Joins the two arcs at the node; first receives the survivor, second
    // the absorbed arc, which is returned unlinked but still listed.
    TopoArc* linkArcs(TopoArc*& first, TopoArc*& second, TopoNode* node);
    void removeDeletePsudoNode(TopoNode*& node, TopoArc*& absorbed, TopoArc*& survivor, bool deleteNode);
    TopoArc* remove_delete_PsudoNode(TopoNode* node, TopoArc*& survivor, bool deleteNode);
    bool remove_PsudoNode_DuetoRemoveArc(TopoArc* arc, TopoUpdateInfo& info);

    void removeInvalidNode(const AlgorithmVectorT<TopoNode*>& nodes);
    void removeInvalidArc(const AlgorithmVectorT<TopoArc*>& input, AlgorithmVectorT<TopoArc*>& output);
    void removeInvalidArc(const TopoSerialSet<TopoArc>& input, AlgorithmVectorT<TopoArc*>& output);
    int removeInvalidArc(AlgorithmVectorT<TopoArc*>& output, bool deleteArcs);
    void removeInvalidArcThreePoint(const AlgorithmVectorT<TopoArc*>& input, AlgorithmVectorT<TopoArc*>& output);
    void removeInvalidArcThreePoint(const TopoSerialSet<TopoArc>& input, AlgorithmVectorT<TopoArc*>& output);
    int removeInvalidArcThreePoint(AlgorithmVectorT<TopoArc*>& output, bool deleteArcs);
    void normalizeThreePointFirstBackEqual(TopoArc*& arc, int startAttribute, int endAttribute);
    bool isOriginalArcOfNewArc(AlgorithmVectorT<TopoArc*>& newArcs, const TopoArc* source, bool deleteOnly);

    // ---- Removal and the update record --------------------------------------

    void remove_delete_Node(TopoNode*& node);
    bool remove_delete_Arc(TopoArc*& arc, bool unlinkNodes, bool deleteArc);
    void remove_delete_Arc(AlgorithmVectorT<TopoArc*>& arcs, bool unlinkNodes, bool deleteArcs);
    void remove_delete_NetPolygon(NetPolygon*& polygon, bool deletePolygon, bool clearIslands);
    void remove_delete_NetPolygon(AlgorithmVectorT<NetPolygon*>& polygons, bool deletePolygons, bool clearIslands);
    void remove_delete_IslandPolyon(IslandPolygon*& island, bool deleteIsland);
    void removeArcFromNodeSpoke(TopoArc* arc);
    void removeNodeFromArc(TopoNode* node, TopoArc* arc, bool startLink, bool alsoEndLink);
    void removeNeedDeleteArc(const TopoSerialSet<TopoArc>& remove, AlgorithmVectorT<TopoArc*>& arcs, bool deleteArcs);
    void removeNeedDeleteArc(const AlgorithmVectorT<TopoArc*>& remove, AlgorithmVectorT<TopoArc*>& arcs,
                             bool deleteArcs);
    void removeNeedDeleteNode(const TopoSerialSet<TopoNode>& remove, AlgorithmVectorT<TopoNode*>& nodes,
                              bool deleteNodes);
    void removeNeedDeleteNode(const AlgorithmVectorT<TopoNode*>& remove, AlgorithmVectorT<TopoNode*>& nodes,
                              bool deleteNodes);

    // Deletes what the record lists as removed and nulls those entries.
    void updateArcPostProcess(TopoUpdateInfo& info);

    // Face maintenance of a built topology.
    void maintainTopologyAfterReplaceArc(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces);
    void maintainNetPolygonTopoAfterReplaceArc(NetPolygon* polygon, TopoArc* arc,
                                               const AlgorithmVectorT<TopoArc*>& pieces);
    bool maintainArcTopologyAfterReplaceArc(TopoArc* removed, TopoArc* kept);
    bool maintainArcTopologyAfterRemoveArc(TopoArc* arc);

    // ---- Polygon building ---------------------------------------------------

    void buildTopoPolygon();
    void buildTopoPolygon(AlgorithmVectorT<TopoArc*>& arcs);
    void buildTopoPolygonPreprocessor(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                      bool reset);
    // The net polygon whose interior holds the arc, the arc not bounding it.
    NetPolygon* findNetPolygonContainArc(const TopoArc* arc);
    void removeInvalidPolygons();
    void maintainIslandTopology(IslandPolygon* island, NetPolygon* newOuter, NetPolygon* oldOuter);
    void maintainIslandTopology(AlgorithmVectorT<IslandPolygon*>& islands, NetPolygon* newOuter,
                                NetPolygon* oldOuter);

    // ---- Simple-node topology ----------------------------------------------

    void buildSimpleNodeTopo();
    TopoArc* findTopoArcContainPoint(const SimpleTopoNode* node, double tolerance);
    NetPolygon* findNetPolygonContainPoint(const SimpleTopoNode* node);

    // ---- Arc intersection and vertex/node clean-up --------------------------

    // Splits every arc where it crosses or nearly touches itself (step 0x1).
    void dealArcSelfIntersection();
    // The same over the given arcs. Pieces are appended to newArcs; the arcs
    // they replace leave the topology into replacedArcs and arcs left
    // degenerate into invalidArcs, or are deleted with deleteArcs.
    void dealArcSelfIntersection(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& newArcs,
                                 AlgorithmVectorT<TopoArc*>& replacedArcs, AlgorithmVectorT<TopoArc*>& invalidArcs,
                                 bool deleteArcs);
    // Splits all arcs where they cross, overlap or nearly touch one another
    // (step 0x2).
    void dealArcsIntersection();
    // With partial, the segments of the given arcs are tested against every
    // arc, and, without deleteArcs, the pieces made are appended to newArcs.
    // Arcs that were split leave the topology into removedArcs and are
    // deleted with deleteArcs.
    void dealArcsIntersection(const AlgorithmVectorT<TopoArc*>& arcs, TopoSerialSet<TopoArc>& removedArcs,
                              AlgorithmVectorT<TopoArc*>& newArcs, bool partial, bool deleteArcs);

    // Removes repeated and close vertices (step 0x4); end vertices stay.
    void dealRedundancyVertex();
    void dealRedundancyVertex(const AlgorithmVectorT<TopoArc*>& arcs);
    // Merges nodes lying within the tolerance of each other into the one
    // with the most neighbours (step 0x8). Arcs that collapse are deleted,
    // or appended to arcs without deleteArcs. With alone the caller has
    // found no other node within the tolerance of any of the nodes, and
    // they are not searched again. With fittedSpokes, a fitting that merged
    // nodes hands back there, in creation order, the arcs still held at the
    // given nodes that are left (the arcs whose ends it may have moved).
    void dealNodeFitting();
    void dealNodeFitting(const AlgorithmVectorT<TopoNode*>& nodes, AlgorithmVectorT<TopoArc*>& arcs, double tolerance,
                         bool deleteArcs, bool alone = false, std::vector<TopoArc*>* fittedSpokes = nullptr);
    // Keeps one of each set of coinciding arcs, carrying the others' feature
    // ids, then joins the pseudo nodes left behind (step 0x10). The list is
    // sorted by (layer id, id); with aggregate it loses the arcs removed.
    void dealDuplicateArcs();
    void dealDuplicateArcs(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& removedArcs,
                           AlgorithmVectorT<TopoArc*>& invalidArcs, bool deleteArcs, bool aggregate);
    // Joins the two arcs at every pseudo node (step 0x20).
    void dealPsudoNode();
    void dealPsudoNode(const AlgorithmVectorT<TopoNode*>& nodes, AlgorithmVectorT<TopoArc*>& removedArcs,
                       AlgorithmVectorT<TopoArc*>& keptArcs, AlgorithmVectorT<TopoArc*>& invalidArcs, bool deleteArcs);
    // At the end nodes of the arcs, reporting into the record: removed arcs,
    // the given arcs still present as added arcs, and the absorbing arcs as
    // changed arcs. The given list becomes the record's added arcs.
    void dealPsudoNode(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& invalidArcs, TopoUpdateInfo& info,
                       bool deleteArcs);

    // ---- Dangles, the build driver, arc removal, insertion and modification --

    // Runs the selected cleaning and building steps (the kStep bits of
    // TopologyParameters.h) in their fixed order: self-intersections, arc
    // intersections, redundant vertices, node fitting, duplicate arcs,
    // pseudo nodes, long dangles, short dangles, faces, simple nodes;
    // kStepsAll is a full build. Higher bits are ignored.
    void dealNodeArcTopology(std::uint16_t flags);
    // Extends each free end along its last segment, up to the long-dangle
    // tolerance, to the nearest arc it meets.
    void dealLongDangleArcExtend();
    // Removes the dangles no longer than the short-dangle tolerance; the
    // flag joins the pseudo nodes the removal leaves.
    void dealShortDangleArc(bool psudoNode);

    // Incremental update. The operations that return a record leave the
    // removed arcs and faces allocated for the caller to read: pass the
    // record to updateArcPostProcess afterwards. updateDeleteArc,
    // updateAddArc and updateReplaceArc do that themselves.

    // Repairs the faces round arcs already in the topology and linked.
    void updateInsertPreparedArc(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                 TopoUpdateInfo& info);
    // Loose arcs (of the list, or lying inside the old face) whose
    // containing face is the new face take it on both sides.
    void maintainArcTopologyAfterInsertArc(AlgorithmVectorT<TopoArc*>& arcs, NetPolygon* polygon);
    void maintainArcTopologyAfterInsertArc(NetPolygon* oldPolygon, NetPolygon* newPolygon);
    // Removes arcs and repairs the faces round them; the flag joins the
    // pseudo nodes left behind, at the removed arcs' end nodes: the record
    // then lists the absorbed arcs as removed and the arcs that took them
    // in as changed.
    TopoUpdateInfo updateRemoveArc(TopoArc* arc, bool psudoNode);
    TopoUpdateInfo updateRemoveArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode);
    // updateRemoveArc followed by a join at every pseudo node of the
    // topology, those left from earlier edits included; the record lists
    // every arc left as added. A pass over the whole topology: for editors
    // whose merge also cleans up the pseudo nodes that earlier edits left.
    TopoUpdateInfo updateRemoveArcJoinAllPseudoNodes(AlgorithmVectorT<TopoArc*>& arcs);
    // A removal that opens a face into the outline of its island splices
    // the face's ring into the island's walk instead of walking the whole
    // outline again. With the check on (for tests), every splice found is
    // compared with the full retrace and then dropped: the removal goes on
    // as the full retrace has it. The counts tell the splices found and
    // those whose ring differed from the full retrace's.
    void setOutlineSpliceCheck(bool check) { m_checkOutlineSplices = check; }
    std::size_t getOutlineSplices() const { return m_outlineSplices; }
    std::size_t getOutlineSpliceMismatches() const { return m_outlineSpliceMismatches; }
    // An inserted arc with a free end closes no ring, and its placement
    // reads no other arc's search flag, so the flags of the network round
    // it are not saved. With the full walk on (for tests), they are saved
    // and put back as for any other arc.
    void setFreeEndFullWalk(bool full) { m_freeEndFullWalk = full; }
    // An inserted arc that meets other arcs at both ends, in no face or in
    // a face (with its islands and its own ring), has its walks read the
    // flags of the arcs they meet, each saved as a walk first meets it.
    // With the full walk on (for tests), the flags of the whole network it
    // joins are saved and put back beforehand.
    void setClosingArcFullWalk(bool full) { m_closingArcFullWalk = full; }
    // The put-back of arcs asks which face holds each arc of prepared rings
    // of the large faces, kept while a face's polygon stays the same; full
    // sets the scan of the whole ring at each question instead, as before
    // (the same answers, for tests that compare the two).
    void setPutBackFullRingScan(bool full) { m_putBackFullRingScan = full; }
    // An inserted arc whose ends no other path joins closes no ring, and is
    // placed without a walk once a search from both ends at once has found
    // them apart. With the full walk on (for tests), its ring walks run as
    // for any other arc.
    void setJoiningArcFullWalk(bool full) { m_joiningArcFullWalk = full; }
    // With this on (for tests), single edits outside a scope close the
    // lists up at once even while no list was handed out.
    void setSingleEditsCloseUpAtOnce(bool atOnce) { m_singleEditsCloseUpAtOnce = atOnce; }
    // A ring walk steps past a spoke that ends in a stub (a node of no
    // other spoke) or in a node whose other spokes all end in stubs, where
    // it went down each and came back, and, in a face repair whose walks
    // have grown long, past a bridge off its way: it takes the same turns.
    // With the full walk on (for tests), it goes down them as before.
    void setDeadEndFullWalk(bool full) { m_deadEndFullWalk = full; }
    // A ring walk that comes back to an earlier state (its arcs and next
    // turn) with no node opened since would go the same way round until its
    // step cap and close nothing: it gives up there at once, having spent
    // the steps it took. With this on (for tests), it walks on to the cap.
    void setWalkRoundToCap(bool toCap) { m_walkRoundToCap = toCap; }
    // A pseudo-node join over part of a topology gathers the arcs at its
    // nodes in a list sorted by serial once, when a join was made, for the
    // check of the arcs left invalid. With this on (for tests), it keeps
    // them in a tree ordered by serial as it grows, as before.
    void setPseudoNodeJoinArcTree(bool tree) { m_pseudoNodeJoinArcTree = tree; }
    // An arc replaced by pieces with a face on either side lies on no ring
    // of an island in no face (such a ring has nothing on its outer side),
    // so the replacement passes those islands by: the outline of a whole
    // network meets every arc's box and its ring was read through at every
    // split. With this on (for tests), every island met is looked through.
    void setReplaceArcIslandFullSearch(bool full) { m_replaceArcIslandFullSearch = full; }
    // The face repair of an insertion keeps in its record the islands still
    // listed by its notes of the islands it took out again. With this on
    // (for tests), it finds them by a pass over every island, as before.
    void setLiveIslandsFullScan(bool full) { m_liveIslandsFullScan = full; }
    // The face repair of an insertion takes the face that holds a point of
    // the arc for the face the arc lies in, but for an arc that leaves an
    // end node along a side of that face, on the other side of it. With
    // this on (for tests), it takes that face all the same, as before.
    void setFaceAlongItsSideByPoint(bool byPoint) { m_faceAlongItsSideByPoint = byPoint; }
    // Under an intersection tolerance a split point can move a leg's end
    // onto another vertex of the same line, so that the leg comes to run
    // back exactly over an earlier one (a line out and back whose far end
    // was taken to its start), and the pieces of the two then overlap
    // between the same nodes without being copies. With this on, the leg
    // takes that one's split points, so that their pieces are copies the
    // duplicate merge makes one. Off unless set: it changes topologies
    // that TopologyCheck accepts (on about half of the small drawn grids
    // of the dangle extension at an intersection tolerance of 0.01), whose
    // overlapping pieces it does not see.
    void setRetracedLegsSplitAlike(bool alike) { m_retracedLegsSplitAlike = alike; }
    // Appends the ring's arcs to the face and names the new side polygon
    // where they named either old polygon.
    void maintainNewTopoPolygonAfterRemoveArc(const std::vector<TopoArc*>& ring, TopoPolygon* polygon,
                                              NetPolygon* newSide, NetPolygon* oldPolygon1,
                                              NetPolygon* oldPolygon2);
    TopoUpdateInfo updateDeleteArc(TopoArc* arc, bool psudoNode);
    TopoUpdateInfo updateDeleteArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode);
    // Inserts arcs: they are cleaned against the topology and linked, then
    // the faces round them are repaired, or all faces rebuilt when more
    // than rebuildRatio times the arcs held come out new. The arcs become
    // the topology's. The record's new arcs are the cleaned new arcs and the
    // pieces of the held arcs they split (listed as removed); after a
    // rebuild every old face is listed as removed and every face as new.
    // Into an empty topology pseudo nodes are joined only with psudoNode.
    TopoUpdateInfo updateInsertArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode, double rebuildRatio = 0.2);
    TopoUpdateInfo updateInsertArc(TopoArc* arc, bool psudoNode);
    // Replaces the geometry of arcs: the old arcs are removed and new arcs
    // with their properties inserted. The record joins both updates (see
    // TopoUpdateJoin): the old arcs and the faces either update took out
    // are listed as removed, and stay allocated until the post-processing.
    // With mismatched lists nothing is done and no line is taken over.
    TopoUpdateInfo updateModifyArc(AlgorithmVectorT<TopoArc*>& arcs,
                                   const Geometries::GeoVectorT<Geometries::LineString*>& lines, bool takeOver,
                                   bool psudoNode, double rebuildRatio = 0.2);
    TopoUpdateInfo updateModifyArc(TopoArc* arc, Geometries::LineString* line, bool takeOver, bool psudoNode);
    TopoUpdateInfo updateAddArc(TopoArc* arc, bool psudoNode);
    TopoUpdateInfo updateAddArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode, double rebuildRatio = 0.2);
    TopoUpdateInfo updateReplaceArc(AlgorithmVectorT<TopoArc*>& arcs,
                                    const Geometries::GeoVectorT<Geometries::LineString*>& lines, bool takeOver,
                                    bool psudoNode, double rebuildRatio = 0.2);
    // Replaces an arc by pieces that run along it end to end, from its
    // start point to its end point: a local operation for cuts at interior
    // points, which change no face. The pieces take the arc's faces, search
    // flag and places in the face and island rings; a new node of two
    // spokes joins each pair of pieces; the end pieces take the arc's place
    // among its end nodes' spokes; the pieces are listed and indexed. The
    // pieces are neither cleaned nor tested against the rest: the caller
    // answers for them lying on the arc and meeting nothing else. The arc
    // leaves the list, the index and the spokes but stays allocated: it is
    // appended to the record's removed arcs, the pieces to its new arcs.
    // False, nothing changed, when the arc is not held, starts and ends at
    // one node, or the pieces do not join up from its start to its end.
    bool splitArcInPlace(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces, TopoUpdateInfo& info);
    // The same split, with no record: for a caller that knows the arc and
    // the pieces already (a batch of cuts, split after split).
    bool splitArcInPlace(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces);
    // Hands over the line of a two-point arc whose points are its end
    // nodes' points bit for bit, in a line as a split makes one (a plain
    // line string, room for two points, no prepared envelope, no SRID):
    // the caller owns it, and the arc answers for its points from its nodes
    // and makes a line of them again when one is asked of it, for as long
    // as its nodes stand. Null, nothing changed, for any other arc. A cut
    // that replaces the arc gives its line to a piece this way.
    Geometries::LineString* takeLineAtNodes(TopoArc* arc);
    // Loads what splitArcInPlace reads of the topology's own tables for each
    // of the arcs (its slot in the list, where an open scope notes it), for
    // a caller that splits a run of arcs lying all over the topology: those
    // loads are then served together instead of one per split. Nothing
    // changes.
    void loadSplitsAhead(const TopoArc* const* arcs, std::size_t n) const;

    // While a scope is open, splitArcInPlace notes which pieces replace an
    // arc instead of rewriting every face and island ring that lists it,
    // and each ring is rewritten once, in one pass, when flushSplitRings is
    // called or the outermost scope ends: a long run of cuts then costs no
    // pass over a long ring per cut. Until then the rings may list arcs
    // that left the topology: nothing may read the faces or change the
    // topology other than through splitArcInPlace, and the arcs it removed
    // must stay allocated. Scopes nest; a null topology does nothing.
    class SplitRingScope {
    public:
        explicit SplitRingScope(Topology* topology);
        ~SplitRingScope();
        SplitRingScope(const SplitRingScope&) = delete;
        SplitRingScope& operator=(const SplitRingScope&) = delete;

    private:
        Topology* m_topology;
    };
    // Rewrites the rings noted by the open scope; nothing without one.
    void flushSplitRings();
    // Within an open SplitRingScope: room for arcs more splits in place
    // into pieces more pieces in all, taken once instead of growing split
    // by split (a batch of cuts knows its size). Nothing without a scope.
    void reserveSplitsInPlace(std::size_t arcs, std::size_t pieces);
    // Opened within a SplitRingScope: splitArcInPlace lists the pieces and
    // the new nodes but leaves the arc and node indexes alone, and the end
    // of this scope rebuilds both, packed, once. For a batch of splits
    // large against the topology that costs less than entering each piece
    // and node on its own. Nothing may search the arcs or nodes while it
    // is open. Without an open SplitRingScope, or with a null topology, it
    // does nothing.
    class SplitIndexScope {
    public:
        explicit SplitIndexScope(Topology* topology);
        ~SplitIndexScope();
        SplitIndexScope(const SplitIndexScope&) = delete;
        SplitIndexScope& operator=(const SplitIndexScope&) = delete;

    private:
        Topology* m_topology;
    };

    // ---- Attribution, standardisation, normalisation, clone and dissolve ----

private:
    // normalize(), the arcs going back as a build's input or one at a time.
    void normalizeArcs(bool asBuildInput);

    // ---- Arc intersection and vertex/node clean-up steps ---------------------

    // An arc's vertices (false) with its split points (true) in between.
    typedef std::vector<std::pair<Geometries::Point, bool> > SplitPointSequence;
    // The segments of one intersection run, their index and the split points
    // found on each, in order of arrival, no two equal.
    class IntersectionRun;

    void dealArcsIntersection(IntersectionRun& run, TopoSerialSet<TopoArc>& removedArcs,
                              AlgorithmVectorT<TopoArc*>& newArcs, bool deleteArcs);
    void splitArcsOfRun(IntersectionRun& run, TopoSerialSet<TopoArc>& removedArcs, bool indexPieces);
    void splitArcsOfRunCheckDuplicate(IntersectionRun& run, TopoSerialSet<TopoArc>& removedArcs, bool deleteArcs,
                                      bool indexPieces);
    // The vertices of the run's arc in the slot with its split points; the
    // split points' vertex indices are shifted by vertexOffset. False when
    // no split point falls between the arc's ends.
    bool createArcPoints(const IntersectionRun& run, std::size_t slot, std::size_t vertexOffset,
                         SplitPointSequence& sequence) const;
    void createArcsFromPoints(const SplitPointSequence& sequence, AlgorithmVectorT<TopoArc*>& arcs);
    // Replaces the run's arc in the slot by its pieces at its split points
    // and returns them; empty when the arc stays. indexPieces false leaves
    // the arc index to be rebuilt by the caller.
    AlgorithmVectorT<TopoArc*> addArcsAndDeleteOriginalArc(IntersectionRun& run, std::size_t slot,
                                                          std::size_t vertexOffset, TopoSerialSet<TopoArc>& replaced,
                                                          bool indexPieces);
    // Gives the pieces the source's faces and properties, links and adds
    // them, and deletes those that came out degenerate.
    void addSplitPieces(IntersectionRun& run, const TopoArc* source, AlgorithmVectorT<TopoArc*>& pieces,
                        bool indexPieces);
    // The duplicate step's merge of one duplicate into the arc that keeps
    // it: the kept arc answers for the features of both.
    static void takeOverDuplicate(TopoArc* kept, const TopoArc* duplicate);
    // Before a small split's twin merge (SplitMerge::lendsFeatureLists):
    // gives the kept piece room for its first common feature from the
    // entity pool.
    void lendFeatureList(TopoArc* kept, const TopoArc* twin);
    // Early merging of the pieces of a full run that the duplicate step
    // would merge in pairs (see splitArcsOfRun): the endpoint pairs of
    // every arc and piece there will be, and the merge of one new piece.
    class SplitPairCounts;
    // Counts the pairs when the run's split may merge; false when it may
    // not (see splitArcsOfRun).
    bool prepareSplitMerging(const IntersectionRun& run, SplitPairCounts& counts) const;
    // Whether a split of the run that merges early also joins the runs of
    // shared segments early (see joinSettledChains).
    bool splitJoinsEarly(const IntersectionRun& run) const;
    // The tolerance within which the duplicate step takes two arcs between
    // the same nodes for duplicates (their boxes and their lines); the
    // split's early joins compare boxes with it too.
    double duplicateArcsTolerance() const;
    // Merges the new piece with the one earlier piece of the run that joins
    // the same two nodes as a duplicate, when the counts show that no other
    // arc will; the arc that leaves empties its slot of the arc list.
    // Returns the piece, or null when it was the arc that left.
    TopoArc* mergeSplitDuplicate(TopoArc* piece, const SplitPairCounts& counts, std::uint64_t slotFirstSerial,
                                 std::uint64_t runFirstSerial, std::size_t& holes);
    // The one earlier piece of the run (made before slotFirstSerial) that
    // joins the piece's two nodes and that the piece merges with, or null.
    // The piece need not be linked to its nodes yet.
    TopoArc* splitTwinOf(const TopoArc* piece, const SplitPairCounts& counts, std::uint64_t slotFirstSerial,
                         std::uint64_t runFirstSerial) const;
    // While a full split merges its pieces as it links them (see
    // addSplitPieces): what the merge reads, and whether the last slot's
    // pieces were merged so.
    struct SplitMerge {
        SplitPairCounts* counts;
        std::uint64_t runFirstSerial;
        std::size_t* holes;
        bool merged;
        // The nodes whose last piece came with the slot being split, when
        // the split joins early.
        std::vector<TopoNode*>* settled;
        // Whether a merge gives the kept piece its first list of common
        // features in a slot of the entity pool: only in a split too small
        // for its entities to be moved to fresh blocks afterwards (see
        // relocateSplitEntities), whose old blocks such a list would keep.
        bool lendsFeatureLists;
    };
    SplitMerge* m_splitMerge = nullptr;
    // Whether the piece is the one of the two that the duplicate step keeps.
    static bool splitPieceKept(const TopoArc* piece, const TopoArc* twin);
    // Frees the line of a two-point piece of such a split whose points are
    // its end nodes' points: the arc answers for them from its nodes until
    // a line is asked of it (see TopoArc::m_lineAtNodes).
    void keepLineAtNodes(TopoArc* piece);
    // Makes the lines of the pieces still left to their nodes.
    void makeLinesOfPieces();
    // The pool the lines made again of arcs' nodes take their room from
    // (m_linePool), or null for the general heap: a large topology's lines
    // stay on the heap, whose freed room later steps reuse, so that its
    // peak does not grow by a pool of lines beside it.
    TopoEntityPool* poolOfLinesMadeOfNodes();
    // The joins of the duplicate step's pseudo-node pass made during such a
    // split, along each run of shared segments as soon as nothing more can
    // come to its nodes (see the source): the nodes that settled with the
    // last slot are looked at; the joined pieces and nodes leave their
    // lists as holes.
    void joinSettledChains(IntersectionRun& run, const SplitPairCounts& counts, std::uint64_t runFirstSerial,
                           std::vector<TopoNode*>& settled, std::size_t& arcHoles, std::size_t& nodeHoles);
    // Whether the node is one the pass joins at that such a split may join
    // early, and whether it may end such a run. A spoke known to count two
    // already (the one a walk along a run came by) is not counted again.
    bool splitChainNode(const TopoNode* node, const SplitPairCounts& counts, std::uint64_t runFirstSerial,
                        const TopoArc* counted = nullptr) const;
    bool splitChainEnd(const TopoNode* node, const SplitPairCounts& counts) const;
    // Whether the redundant-vertex step leaves a line of these points as
    // it is (the survivor of a run's joins meets that step before the pass
    // would have made it).
    bool keepsAllVertices(const std::vector<const Geometries::Point*>& points) const;
    // The moves of the early joins' survivors to the end of their end
    // nodes' spoke lists, made when the pass reaches where they were made:
    // those whose node came after the serial number.
    void moveSplitJoinSpokes(std::uint64_t after);
    // Makes any move left and forgets the early joins (after the duplicate
    // step).
    void endSplitJoins();
    // Moves the arcs and nodes made since the serial number into new blocks
    // of the entity pool, so that the blocks the split's dropped pieces left
    // nearly empty go back (see the source).
    void relocateSplitEntities(std::uint64_t firstSerial);
    // Hands the heap's free pages back to the system (glibc only): a full
    // split frees the input lines and its tables while it fills the entity
    // pool's blocks, which the heap's free room cannot serve.
    static void releaseFreeHeapPages();
    void eraseArcFromListTail(const TopoArc* arc);
    // Takes the arcs (distinct) out of the arc list, keeping its order.
    void eraseArcsFromList(const std::vector<TopoArc*>& arcs);
    // The same for the members of a batch (alive, all listed), in creation order.
    void eraseArcsFromList(const TopoSerialBatch<TopoArc>& arcs);
    void rebuildArcIndex();
    // Packs the tree from the marked arcs of the list when it is pending.
    void ensureArcIndex();
    // Which rectangle each listed arc enters a packing with.
    enum class PackRects {
        // Its envelope now, every arc.
        kAll,
        // Its envelope now, the arcs marked indexed only.
        kMarkedOnly,
        // The rectangle it holds when marked indexed (the one it stands in
        // the index under, or took when it was listed for it), its envelope
        // otherwise: the lines of arcs already entered are not read again.
        kEntered
    };
    void packArcIndex(PackRects rects);
    // removeInvalidArc over the candidates only, for runs on part of a
    // topology whose other arcs are known to be valid.
    void removeInvalidArcsAmong(const TopoSerialSet<TopoArc>& candidates, AlgorithmVectorT<TopoArc*>& output,
                                bool deleteArcs);

    // Merges the arcs among the given ones that now have a copy at their
    // nodes, when any has: see prepareInsertArc.
    void mergeHeldCopies(const std::vector<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& removedArcs,
                         AlgorithmVectorT<TopoArc*>& invalidArcs);
    bool mergeCopiesWithFaces(TopoArc* removed, TopoArc* kept);
    void processNodeFitting(TopoNode* node, TopoSerialSet<TopoNode>& nodesToDelete,
                            TopoSerialSet<TopoArc>& arcsToDelete, bool& longer, bool lengthTest, bool distanceTest,
                            double searchDistance, double tolerance, double squaredSearchDistance);
    bool dealDuplicateArcs(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& removedArcs,
                           AlgorithmVectorT<TopoArc*>& invalidArcs, TopoSerialBatch<TopoNode>& nodesToDelete,
                           TopoSerialBatch<TopoArc>& arcsToDelete, bool deleteArcs, bool aggregate);
    void dealPsudoNode(const AlgorithmVectorT<TopoNode*>& nodes, AlgorithmVectorT<TopoArc*>& removedArcs,
                       AlgorithmVectorT<TopoArc*>& keptArcs, AlgorithmVectorT<TopoArc*>& invalidArcs,
                       TopoSerialBatch<TopoNode>& nodesToDelete, TopoSerialBatch<TopoArc>& arcsToDelete,
                       bool deleteArcs);
    // Takes the nodes out of the node list and deletes them, in creation order.
    void removeDeletedNodes(const TopoSerialBatch<TopoNode>& nodes);

    // ---- Dangle, driver and update steps -------------------------------------
    struct DeferredErase;
    struct SideRecord;
    // Told of every node a ring walk comes to before the walk reads the
    // flags of the node's spokes (see searchPolygon).
    class WalkNodeOpener {
    public:
        virtual void open(TopoNode* node) = 0;
        // The nodes opened so far whose spokes the opener read (and may
        // have changed the flags of): a walk that meets no new one reads
        // the flags it read before.
        std::size_t openedNodes() const { return m_openedNodes; }

    protected:
        ~WalkNodeOpener() = default;
        std::size_t m_openedNodes = 0;
    };
    class NetworkFlagsOnDemand;
    class FaceFlagsOnDemand;
    class WalkBridges;
    // Appends (vertex k, point) for every segment k-1..k of the arc that the
    // segment from..to meets.
    void segmentArcIntersection(const Geometries::Point& from, const Geometries::Point& to, const TopoArc* arc,
                                std::vector<std::pair<unsigned long long, Geometries::Point> >& entries) const;
    bool extendLongDangle(std::size_t position, std::vector<TopoArc*>& replaced);
    TopoNode* splitArcAtPoint(TopoArc* arc, unsigned long long vertex, const Geometries::Point& point,
                              std::vector<TopoArc*>& replaced);
    bool isArcInTopology(const TopoArc* arc);
    // removeFromArcTree for an arc isArcInTopology holds, in one walk of
    // the index; false (nothing changed) for any other arc.
    bool takeArcOutOfTopologyIndex(TopoArc* arc);
    void takeNetPolygonOut(NetPolygon* polygon, DeferredErase* deferred);
    void eraseFromNetPolygonList(const NetPolygon* polygon);
    // ends, when given, gains the arc's end nodes that stay in the topology
    // (and loses those that leave it).
    bool removeArcAndRepair(TopoArc* arc, bool psudoNode, TopoUpdateInfo& info, DeferredErase* deferred,
                            TopoSerialSet<TopoNode>* ends = nullptr);
    void mergeFacesAfterRemove(TopoArc* arc, NetPolygon* left, NetPolygon* right, TopoUpdateInfo& info,
                               std::vector<TopoArc*>& collected, NetPolygon*& merged, DeferredErase* deferred);
    IslandPolygon* findIslandOfArc(const TopoArc* arc, NetPolygon* left, NetPolygon* right);
    void breakIslandAfterRemove(TopoArc* arc, NetPolygon* left, NetPolygon* right, TopoUpdateInfo& info,
                                std::vector<TopoArc*>& broken, std::vector<TopoArc*>& collected,
                                NetPolygon*& outer, DeferredErase* deferred);
    void retraceBrokenIsland(IslandPolygon* island, NetPolygon* inner, NetPolygon* outer, const TopoArc* removed,
                             const std::vector<TopoArc*>& remaining, TopoUpdateInfo& info);
    std::vector<TopoArc*> traceOutline(TopoArc* start);
    std::vector<TopoArc*> spliceOpenedFace(const IslandPolygon* island, const NetPolygon* inner,
                                           const NetPolygon* outer, const TopoArc* removed,
                                           const std::vector<TopoArc*>& innerArcs);
    IslandPolygon* makeRetracedIsland(const std::vector<TopoArc*>& ring, TopoUpdateInfo& info);
    // clearNodeArcPolygons that keeps the net polygons allocated, out of
    // the list and index and with no islands, appended to keptFaces
    // (null: they are deleted as the public form deletes them).
    void clearNodeArcPolygons(bool arcs, bool nodes, bool simpleNodes, AlgorithmVectorT<NetPolygon*>* keptFaces);
    void joinPseudoNodesAfterRemoval(const TopoSerialSet<TopoNode>& ends, TopoUpdateInfo& info);
    void joinAllPseudoNodesAfterRemoval(TopoUpdateInfo& info);
    void keepLiveIslands(AlgorithmVectorT<IslandPolygon*>& islands) const;
    // keepLiveIslands for islands made while m_unlistedIslands was set, each
    // listed when it was made: those since unlisted are dropped.
    void keepListedIslands(AlgorithmVectorT<IslandPolygon*>& islands,
                           const std::unordered_set<const IslandPolygon*>& unlisted) const;
    void coverArcsInEnvelope(TopoPolygon* polygon, const AlgorithmVectorT<TopoArc*>& arcs);
    void deleteArcsAtOnce(AlgorithmVectorT<TopoArc*>& arcs, const TopologyPointerSet<TopoArc>* spared = nullptr);
    void removeInvalidPolygonsAmong(const TopoSerialSet<NetPolygon>& faces,
                                    const TopoSerialSet<IslandPolygon>& islands);
    void repairAroundArcs(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes, TopoUpdateInfo& info,
                          bool wholeCheck);
    void updateInsertPreparedArc(TopoArc* arc, TopoUpdateInfo& info);
    // Whether the arc leaves an end node along an arc bounding the face, on
    // the side of it away from the face, by the order of the node's spokes
    // (which the ring walks follow), and no end node puts it on the face's
    // side of a bounding arc: a point of an arc laid along the face's side
    // lies within a rounding of that side, and tells nothing.
    static bool leavesFaceAlongItsSide(const TopoArc* arc, const NetPolygon* face);
    // findNetPolygonContainArc passing over the faces the arc leaves along
    // their side (leavesFaceAlongItsSide) when bySpokes is set.
    NetPolygon* findNetPolygonContainArc(const TopoArc* arc, bool bySpokes);
    bool splitContainingFace(TopoArc* arc, NetPolygon* face, TopoUpdateInfo& info);
    // maintainArcTopologyAfterInsertArc with the arcs searchTopoArcs finds
    // in the new face's envelope.
    void maintainArcTopologyAfterInsertArc(NetPolygon* oldPolygon, NetPolygon* newPolygon,
                                           const AlgorithmVectorT<TopoArc*>& nearNew);
    // The arcs a new face whose envelope is the window can take over from
    // the face it splits, from the entries a search of a larger window
    // found (searchTopoArcEntries) when the window lies within it: those
    // whose rectangles lie within the window, in their order (a face takes
    // only an arc its envelope holds, see findNetPolygonContainArc; the
    // arcs that only touch the window from outside are not read). What
    // searchTopoArcs finds in the window otherwise.
    AlgorithmVectorT<TopoArc*> searchTopoArcsWithin(const Geometries::Envelope& window,
                                                    const Geometries::Envelope& larger,
                                                    const std::vector<std::pair<RTreeRect, TopoArc*> >& found);
    // searchTopoArcEntries of a face's envelope into the list kept from
    // one face split or merge to the next (m_splitFaceArcs), and that list
    // handed back once read.
    std::vector<std::pair<RTreeRect, TopoArc*> > borrowFaceArcEntries(const Geometries::Envelope& envelope);
    void handBackFaceArcEntries(std::vector<std::pair<RTreeRect, TopoArc*> >& entries);
    NetPolygon* makeSplitFace(const std::vector<TopoArc*>& ring, TopoUpdateInfo& info,
                              std::vector<SideRecord>& sides);
    void discardSplitFace(NetPolygon*& polygon, TopoUpdateInfo& info);
    void closeRingOfArc(TopoArc* arc, NetPolygon* face, TopoUpdateInfo& info);
    bool closeRingOfArcWith(TopoArc* arc, NetPolygon* face, TopoUpdateInfo& info, TopoSerialSet<TopoArc>& finished);
    // The made faces' and islands' arcs, and an arc that closed nothing,
    // left out of later walks.
    static void markPlaced(TopoArc* arc, const TopoSerialSet<TopoArc>& finished, bool closed);
    void searchTopoPolygon(const std::vector<TopoArc*>& ring, AlgorithmVectorT<NetPolygon*>& polygons,
                           NetPolygon*& polygon, AlgorithmVectorT<IslandPolygon*>& islands, IslandPolygon*& island,
                           TopoArc*& startArc, TopoNode*& startNode, bool clockwise,
                           TopoSerialSet<TopoArc>& finished, bool add);
    void discardIsland(IslandPolygon*& island);
    void discardNetPolygon(NetPolygon*& polygon, AlgorithmVectorT<NetPolygon*>& polygons);
    void removeRelateIslandPolygon(AlgorithmVectorT<IslandPolygon*>& islands, NetPolygon* outer,
                                   NetPolygon*& polygon, IslandPolygon*& island);
    // The end nodes of arcs a modification removes that outlive the removal.
    class RemovedEnds;
    // The face a modification's removal of one arc merged its sides into.
    class MergedFace;
    // While a modification inserts its new arc: the face its removal merged,
    // when the arc lies in it (see MergedFace); null otherwise, and then the
    // face is searched for.
    NetPolygon* mergedFaceHolding(const TopoArc* arc, const TopoUpdateInfo& info);
    // Whether every arc is non-null, marked as indexed and in the arc list.
    bool allInArcList(const AlgorithmVectorT<TopoArc*>& arcs) const;
    // updateInsertArc with the end nodes that a modification's removal left
    // in the topology (see heldEndNodeAt), or none.
    TopoUpdateInfo insertArcs(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode, double rebuildRatio,
                              const RemovedEnds* heldEnds);
    // Of the held end nodes, the one the node index's search would find at
    // the point with no fuzzy tolerance; null when none is there or none is
    // held, and always under a tolerance.
    TopoNode* heldEndNodeAt(const Geometries::Point& point) const;
    // The cleaned new arcs replace arcs, and the faces are repaired round
    // them; moreAdded receives the other arcs that entered the topology
    // and are still held (the pieces of held arcs the new ones split, and
    // new arcs that took a held duplicate's place), new arcs of the record
    // all the same. Nodes with a serial above lastHeldSerial were made by
    // this insertion.
    AlgorithmVectorT<TopoNode*> prepareInsertArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode,
                                                 TopoUpdateInfo& info, std::vector<TopoArc*>& moreAdded,
                                                 std::uint64_t lastHeldSerial);
    // After a duplicate merge in a built topology whose face upkeep had
    // nothing to do.
    static void takeOverInnerSides(TopoArc* kept, const TopoArc* duplicate);
    void joinPlacedArcsAtNewNodes(const AlgorithmVectorT<TopoArc*>& marked, std::vector<TopoArc*>& entered,
                                  std::uint64_t lastHeldSerial, TopoUpdateInfo& info);
    AlgorithmVectorT<TopoArc*> markedArcsAmong(const std::vector<TopoArc*>& candidates) const;
    static std::vector<TopoArc*> arcsAndNeighbours(const AlgorithmVectorT<TopoArc*>& arcs);

    // ---- Attribution, standardisation, normalisation, clone and dissolve steps

    typedef std::vector<TopoArc*> TracedRing;
    // The arcs still to be walked during one face build, in list order.
    class BuildQueue;

    // ---- Index maintenance --------------------------------------------------
    void addToTopoNodeTree(TopoNode* node);
    // Lets the node index fall out of date until the next search; only
    // while nodes are matched exactly (fuzzy tolerance 0), where no step
    // depends on the order in which the index yields nodes.
    void deferNodeIndex();
    void ensureNodeIndex();
    // Packs the tree from the entities under their entered rectangles, in
    // the curve order of those rectangles; the list is released first.
    // centres holds the rectangles' centres and their extent, taken by the
    // caller over the list in its order while it listed the entities; they
    // are used up.
    template <class Entity, class Tree>
    static void packInCurveOrder(Tree& tree, std::vector<Entity*>& indexed, curve::CurveCentres& centres);
    // ensureNodeIndex's packing from the marked nodes in list order, with
    // the centres of their rectangles taken as they were listed (see
    // packInCurveOrder): for a caller that marks the nodes itself and
    // lists them in the same pass.
    void packNodeIndex(std::vector<TopoNode*>& indexed, curve::CurveCentres& centres);
    // The nodes the node tree holds in the square of half side distance
    // round the point, in place of what found held (the tree as it is: the
    // caller packs it first when it may be pending).
    void nodesInSquare(const Geometries::Point& point, double distance, std::vector<TopoNode*>& found);
    // For a pass that calls nodesInSquare round each node of the list in
    // turn, at position i: starts fetching the memory the lookups a few
    // positions on will read (their nodes, then their cells). Only a hint:
    // nothing changes.
    void prefetchNodeLookups(const AlgorithmVectorT<TopoNode*>& nodes, std::size_t i, double distance) const;
    // The node cells' answer for a window: -1 when they cannot tell, 0 when
    // the tree holds no node there, 1 with that node in sole when the tree's
    // search would find exactly sole or nothing (sole is then checked
    // against the window as the tree checks its entries).
    int nodeCensus(const double min[2], const double max[2], TopoNode*& sole) const;
    // Starts the node cells afresh under a fuzzy tolerance, else drops them.
    void restartNodeCells();
    void removeFromTopoNodeTree(TopoNode* node);
    // Takes the removals removeFromTopoNodeTree put off out of the node
    // tree, in the order they were asked for; every use of the tree calls
    // it first.
    void applyNodeRemovals();
    void addToTopoArcTree(TopoArc* arc);
    void removeFromArcTree(TopoArc* arc);
    void addToNetPoygonTree(NetPolygon* polygon);
    void removeFromNetPoygonTree(NetPolygon* polygon);
    // Makes the face tree's pending edits (see m_faceTreeRemovals).
    void applyFaceTreeEdits();
    // Makes the face tree's removals held, in order, and enters the faces
    // held since before the last of them or the last search.
    void makeFaceTreeRemovals();
    // Enters the first count insertions held.
    void enterHeldFaces(std::size_t count);
    // The faces whose entries overlap the window (touching counts), in no
    // set order: those the tree lists once the removals held are made,
    // then the insertions held.
    std::vector<NetPolygon*> searchFaceEntries(const double min[2], const double max[2]);
    void addToIslandPolygonTree(IslandPolygon* island);
    // Packs the islands held for the empty island tree into it.
    void packHeldIslands();
    void removeFromIslandPolygonTree(IslandPolygon* island);
    void addToSimpleTopoNodeTree(SimpleTopoNode* node);
    void removeFromSimpleTopoNodeTree(SimpleTopoNode* node);
    void copyParametersTo(Topology* target) const;

    // ---- Input helpers ------------------------------------------------------
    void cutLineToPrecision(Geometries::LineString* line) const;
    TopoNode* findOrCreateEndNode(const Geometries::Point& point, int attribute);
    void addPolygonRings(AlgorithmVectorT<TopoArc*>* arcs, const Geometries::Geometry* polygon, int id,
                         int layerId, std::uint64_t attribute, int nameId);
    void addGeometryTo(AlgorithmVectorT<TopoArc*>* arcs, const Geometries::Geometry* geometry, int id,
                       int layerId, std::uint64_t attribute, int nameId, int depth);
    bool survivorIsSecond(const TopoArc* first, const TopoArc* second) const;
    void extendSurvivor(TopoArc* survivor, TopoArc* absorbed, TopoNode* node);
    template <class List>
    void collectInvalidArcs(const List& input, AlgorithmVectorT<TopoArc*>& output, bool threePoint) const;
    void eraseFromArcList(const TopoArc* arc);
    void unlinkArcFromNodes(TopoArc* arc, TopoSerialSet<TopoNode>& emptied);
    void eraseFromNodeList(const TopoNode* node);

    // ---- Polygon building steps --------------------------------------------
    // With tops, the sort by envelope also gives the maximum y of each arc,
    // which the build's queue takes instead of reading every arc again.
    void buildTopoPolygonPreprocessor(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                      bool reset, std::vector<double>* tops);
    void buildTopoPolygon(AlgorithmVectorT<TopoArc*>& arcs, std::vector<double>&& tops);
    TopoArc* selectStartSearchArc(BuildQueue& queue);
    TopoNode* selectStartNode(const TopoArc* arc) const;
    TopoArc* selectTopmostStart(BuildQueue& queue, int position);
    TracedRing searchPolygon(TopoArc* arc, TopoNode* node);
    TracedRing searchPolygonFromStartSearchArc(TopoArc* arc, TopoNode*& node);
    TracedRing searchPolygonFromReverseNode(TopoArc* arc, TopoNode*& node);
    TracedRing searchPolygonPNFromStartSearchArc(TopoArc* arc, TopoNode*& node);
    void createTopoPolygonSearchedArcs(const TracedRing& ring, bool island, IslandPolygon*& islandPolygon,
                                       NetPolygon*& netPolygon, NetPolygon*& outerPolygon);
    void maintainTopoPolygonSearchedArcsTopo(const TracedRing& ring, bool island, IslandPolygon*& islandPolygon,
                                             NetPolygon*& netPolygon, NetPolygon*& outerPolygon);
    std::pair<NetPolygon*, IslandPolygon*> dealSearchedArcs(const TracedRing& ring, bool island);
    bool searchNetPolygon(const TracedRing& ring, AlgorithmVectorT<NetPolygon*>& polygons, NetPolygon*& polygon,
                          bool add);
    bool searchIslandPolygon(const TracedRing& ring, AlgorithmVectorT<IslandPolygon*>& islands,
                             IslandPolygon*& island, bool add);
    AlgorithmVectorT<NetPolygon*> getOuterNetPolygons(const TopoPolygon* polygon, bool firstOnly);
    NetPolygon* getOuterNetPolygon(const TopoPolygon* polygon);
    bool outerCandidateContains(NetPolygon* candidate, const TopoPolygon* polygon);
    void setArcNeighbourPolygon(AlgorithmVectorT<TopoArc*>& arcs);
    void setArcNeighbourPolygon(TopoArc* arc);
    void setArcNeighbourPolygon(AlgorithmVectorT<TopoArc*>& arcs, NetPolygon* newPolygon, NetPolygon* oldPolygon);
    void setArcNeighbourPolygon(TopoArc* arc, NetPolygon* newPolygon, NetPolygon* oldPolygon);
    void setIsolaedArcsNeighbourPolygon(AlgorithmVectorT<TopoArc*>& arcs, NetPolygon* polygon);
    void pruneDangles(AlgorithmVectorT<TopoNode*>& nodes);

    // ---- Simple nodes -------------------------------------------------------
    void buildSimpleNodeTopo(const TopoUpdateInfo& info, signed char mode);
    // Segment indexes of long arcs, kept for one run over many points.
    class ArcSegmentCache;
    TopoArc* findTopoArcContainPoint(const SimpleTopoNode* node, double tolerance, ArcSegmentCache* cache);

    // ---- Point-in-face tests, with prepared rings during a run -------------
    class RingCache;
    class RingCacheScope;
    friend class RingCacheScope;
    // Whether the face can hold the arc whose envelope is given, before the
    // test of a point of the arc: the face's envelope holds the arc's, and
    // the arc is none of the face's own (findNetPolygonContainArc's test of
    // each candidate).
    static bool mayHoldArc(const NetPolygon* face, const TopoArc* arc, const Geometries::Envelope& envelope);
    // The face's plain polygon contains the point (Polygon::containPoint).
    bool faceContainsPoint(const TopoPolygon* face, const Geometries::Point& point);
    // The crossing-number test of TopologyUtil::containPointBase on the
    // exterior ring of the face's plain polygon.
    bool faceRingContainsPointBase(const TopoPolygon* face, const Geometries::Point& point);

    // ---- Progress log ("topolog.txt" in the working folder) ---------------
    void writeLog(const char* text, bool restart = false) const;
    void writeLogArc(const TopoArc* arc, const char* heading = nullptr) const;
    void writeLogNode(const TopoNode* node) const;

    // ---- Entity lists: slots and deferred closing (see ListEditScope) ------
    void closeUpLists() const
    {
        if (m_nodeHoles + m_arcHoles + m_netPolygonHoles + m_islandPolygonHoles != 0)
            closeUpHoles();
    }
    void closeUpHoles() const;
    // Before a list goes out by reference: closes the lists up, ends the
    // single edits' scope and keeps later single edits from opening one.
    void lendLists()
    {
        closeUpLists();
        m_listsLent = true;
        if (m_listEditPauses == 0)
            endSingleEditScope();
    }
    // At the start of a single edit: a scope of the topology's own, left
    // open after the edit, unless a scope is open or paused, a list was
    // handed out or the lists close up at once.
    void openSingleEditScope()
    {
        if (m_listEditDepth == 0 && m_listEditPauses == 0 && !m_listsLent && !m_singleEditsCloseUpAtOnce) {
            m_listEditDepth = 1;
            m_singleEditScope = true;
        }
    }
    void endSingleEditScope()
    {
        if (!m_singleEditScope)
            return;
        m_singleEditScope = false;
        if (--m_listEditDepth == 0)
            closeUpLists();
    }
    // Takes the entity out of the list: an empty slot while a scope is
    // open, else the rest moves up. False when the entity is not listed.
    template <class T>
    bool takeOutOfList(AlgorithmVectorT<T*>& list, std::size_t& holes, const T* item);
    // takeOutOfList for every member of the set, in one pass over the list
    // outside a scope.
    template <class T, class Set>
    void takeMembersOutOfList(AlgorithmVectorT<T*>& list, std::size_t& holes, const Set& members);
    template <class T>
    void appendToList(AlgorithmVectorT<T*>& list, T* item);
    template <class T>
    static void numberSlots(const AlgorithmVectorT<T*>& list);
    // The item's place at or a little below `top` (its slot: outside a
    // scope each removal moves the later entries up by one), else by a
    // binary search over the slots, which rise along the list; the list's
    // size when neither finds it.
    template <class T>
    static std::size_t risingSlotPlace(const AlgorithmVectorT<T*>& list, std::size_t top, const T* item);
    // Closes up the empty slots in place and renumbers the entries moved;
    // the list keeps its room.
    template <class T>
    static void closeUpInPlace(AlgorithmVectorT<T*>& list);
    // Closes the lists up and lets removals move the lists up again for
    // its lifetime: the steps over whole lists run as outside a scope.
    class ListEditPause;

    // Room for the arcs and nodes the topology makes; declared first, so
    // that it goes last, after the entities.
    TopoEntityPool m_entityPool;
    // Room for the short lines made again of the nodes of split arcs (after
    // the duplicate step, and for the arcs that survive a join): a build
    // makes them by the thousand. Apart from the entities' pool, whose size
    // classes and moves stay the entities' own. Used by topologies of fewer
    // arcs than kPooledLinesArcsBelow (see poolOfLinesMadeOfNodes).
    TopoEntityPool m_linePool;
    static constexpr std::size_t kPooledLinesArcsBelow = std::size_t(1) << 17;
    // The lists are mutable only so that a const accessor may close them up.
    mutable AlgorithmVectorT<TopoNode*> m_nodes;
    mutable AlgorithmVectorT<TopoArc*> m_arcs;
    mutable AlgorithmVectorT<NetPolygon*> m_netPolygons;
    mutable AlgorithmVectorT<IslandPolygon*> m_islandPolygons;
    // Empty slots left in each list during a scope, and the open scopes.
    mutable std::size_t m_nodeHoles = 0;
    mutable std::size_t m_arcHoles = 0;
    mutable std::size_t m_netPolygonHoles = 0;
    mutable std::size_t m_islandPolygonHoles = 0;
    // The lowest slot each list may have left empty since it was last
    // closed up (none: kNoHole), so that a close-up after a few removals
    // moves only the entries behind them.
    static constexpr std::size_t kNoHole = ~std::size_t(0);
    mutable std::size_t m_nodeFirstHole = kNoHole;
    mutable std::size_t m_arcFirstHole = kNoHole;
    mutable std::size_t m_netPolygonFirstHole = kNoHole;
    mutable std::size_t m_islandPolygonFirstHole = kNoHole;
    std::size_t& firstHoleOf(const AlgorithmVectorT<TopoNode*>&) const { return m_nodeFirstHole; }
    std::size_t& firstHoleOf(const AlgorithmVectorT<TopoArc*>&) const { return m_arcFirstHole; }
    std::size_t& firstHoleOf(const AlgorithmVectorT<NetPolygon*>&) const { return m_netPolygonFirstHole; }
    std::size_t& firstHoleOf(const AlgorithmVectorT<IslandPolygon*>&) const { return m_islandPolygonFirstHole; }
    int m_listEditDepth = 0;
    // The open ListEditPause objects: a single edit inside one runs as
    // outside a scope.
    int m_listEditPauses = 0;
    // Whether m_listEditDepth counts the scope single edits opened (see
    // openSingleEditScope), and whether a list was ever handed out.
    bool m_singleEditScope = false;
    bool m_listsLent = false;
    bool m_singleEditsCloseUpAtOnce = false;
    // While a batch of removals runs: the islands that left the island list
    // since it began (one listed again leaves the set), so that the batch
    // tells which of the islands it made are still listed without reading
    // the whole list.
    std::unordered_set<const IslandPolygon*>* m_unlistedIslands = nullptr;
    // While a modification links its new arcs: the old arcs' end nodes that
    // its removal left in the topology, a few, which the lookups of the new
    // arcs' end points answer from (see heldEndNodeAt). No node leaves the
    // topology while they are set.
    const RemovedEnds* m_heldEndNodes = nullptr;
    // While a modification inserts its new arc: what its removal merged.
    const MergedFace* m_mergedFace = nullptr;
    bool m_checkOutlineSplices = false;
    bool m_freeEndFullWalk = false;
    bool m_closingArcFullWalk = false;
    bool m_putBackFullRingScan = false;
    bool m_joiningArcFullWalk = false;
    bool m_deadEndFullWalk = false;
    bool m_pseudoNodeJoinArcTree = false;
    bool m_walkRoundToCap = false;
    bool m_replaceArcIslandFullSearch = false;
    bool m_retracedLegsSplitAlike = false;
    bool m_liveIslandsFullScan = false;
    bool m_faceAlongItsSideByPoint = false;
    // How many times every island was freed at once, unnoted: a face repair
    // that saw it happen keeps its record's islands by the pass over them.
    std::uint64_t m_islandListClears = 0;
    std::size_t m_outlineSplices = 0;
    std::size_t m_outlineSpliceMismatches = 0;
    AlgorithmVectorT<SimpleTopoNode*> m_simpleNodes;
    TopoNodeRTree m_nodeTree;
    // Removals from the node tree not made yet: a step that removes nodes
    // by the million (the pseudo nodes of a mosaic) and a tree that is
    // never searched again before it goes would otherwise pay for each
    // removal's search and condensing. They are made in order before the
    // tree's next use, so the tree is then the one eager removals leave.
    // Only nodes entered under their point are put off; the flag in the
    // low bit of node tells a removal under the rectangle entered from one
    // under the node's current point.
    struct PendingNodeRemoval {
        double x;
        double y;
        std::uintptr_t node;
    };
    // In blocks, not one array: the list grows by the million and an array
    // would double (and copy) while the build holds its largest memory.
    std::deque<PendingNodeRemoval> m_pendingNodeRemovals;
    // The nodes of the node tree counted by cells, kept while the tree is
    // grown and searched one node at a time under a fuzzy tolerance: a
    // lookup whose window holds no node, or one, is answered without a
    // search, with what the search would have found. It counts exactly the
    // entries the tree holds once the put-off removals are made. It is
    // dropped where that cannot be kept up cheaply (a node entered twice, a
    // removal under a node's current point, nodes moved in memory) and
    // before the duplicate step, and starts again with an empty or packed
    // tree.
    PointCellCensus m_nodeCells;
    TopoArcRTree m_arcTree;
    // While set, arcs entering or leaving the arc index only have their
    // mark changed: a step that rebuilds the whole index at its end, and
    // reads no index before, skips the tree work for every arc it changes.
    bool m_arcIndexSuspended = false;
    // While set, the arc tree is empty and the marked arcs of the list are
    // its contents: it is packed from them (as rebuildArcIndex would have
    // packed it when the flag was set) before anything searches or changes
    // it. A full intersection run leaves the index so, and the duplicate
    // step that follows it, which rebuilds the index itself, never packs
    // the pieces it is about to merge.
    bool m_arcIndexPending = false;
    // Set between beginArcBatch() and endArcBatch(): while the index is
    // pending, arcs entering or leaving it only have their mark changed.
    bool m_arcBatch = false;
    // Set while a removal batch whose arcs were all found in the arc list
    // runs in an arc batch: its arcs leave the pending index by their marks.
    bool m_removalBatchMembers = false;
    // While the index is pending, a step that reorders the arc list keeps
    // the old order here for the packing (every arc in it still alive); the
    // step owns the array, which is emptied once the index no longer waits.
    AlgorithmVectorT<TopoArc*>* m_pendingArcOrder = nullptr;
    // While the index is pending, the arcs whose vertices a step changed
    // without packing the tree for them, in the order of the changes, each
    // with the envelope it had before: the packing enters them under that
    // envelope and then moves them one by one, which gives the tree that
    // packing at the first change and moving each arc at its change would
    // have given. A step that discards the tree discards them with it.
    std::vector<std::pair<TopoArc*, Geometries::Envelope>> m_deferredArcMoves;
    // While set, the node tree is out of date: nodes entering or leaving
    // the index only have their mark changed, and the first search (or
    // ensureNodeIndex) packs the tree from the marked nodes of the list. A
    // step that makes or removes most nodes at once (the pieces of a full
    // intersection run, the joins of a whole pseudo-node pass) so costs one
    // packing instead of an insertion or removal per node.
    bool m_nodeIndexStale = false;
    // Set by the build driver while a full intersection run is followed by
    // the duplicate step with nothing in between that the early merging of
    // duplicate pieces could change (see splitArcsOfRun).
    bool m_mergeSplitDuplicates = false;
    // The duplicates that run merged already; the duplicate step counts
    // them as its own first pass would have found them.
    std::size_t m_splitMergedDuplicates = 0;
    // Set while a pseudo-node pass deletes the arcs it absorbs, with the arc
    // index suspended: a piece absorbed with its line still at its nodes
    // gives the line up in the join (see linkArcs) instead of having one
    // made only to be freed.
    bool m_absorbedLinesFreed = false;
    // Whether a split left pieces with their lines at their nodes.
    bool m_linesAtNodes = false;
    // The early joins of a split (see joinSettledChains): the arcs they
    // absorbed, and the spoke moves the pass is to make, by the serial
    // number of the node each was made at, the last first.
    struct SplitJoinMove {
        TopoNode* node;
        TopoArc* arc;
        std::uint64_t serial;
    };
    std::size_t m_splitJoinedArcs = 0;
    std::vector<SplitJoinMove> m_splitJoinMoves;
    std::size_t m_splitJoinMovesMade = 0;
    // The first serial number of the pieces of a full split that merged
    // duplicates early (0 for none): they and the nodes made with them are
    // moved together once the duplicate step has dropped most of them.
    std::uint64_t m_relocatableSerial = 0;
    NetPolygonRTree m_netPolygonTree;
    // The face tree's insertions and removals not made yet. A search makes
    // the removals, in order, and enters the faces entered before the last
    // of them or before the last search; the faces entered since are held:
    // the searches read them beside the tree, and a face taken out while
    // held only drops its insertion (a merge of two faces enters the merged
    // face, which the edit's next step finds and takes out at once). The
    // tree and the held faces give the faces that making each edit at once
    // would give. The held faces are entered too once more than a few are
    // held at a search or the lists grow long, and all at once, packed,
    // when they enter the empty tree: a face build enters every face, and
    // many topologies are never searched for a face by its box.
    struct FaceTreeEdit {
        // Dropped: an insertion withdrawn while held.
        enum Kind : unsigned char { Insert, Dropped, RemoveEntered, RemoveUnder };
        NetPolygon* polygon;
        RTreeRect rect;
        Kind kind;
    };
    std::vector<FaceTreeEdit> m_faceTreeRemovals;
    // The insertions held, in order, numbered on from the number of the
    // first (each face notes its number).
    std::vector<FaceTreeEdit> m_faceTreeInsertions;
    std::uint32_t m_faceTreeInsertionsFirst = 0;
    // How many of them, from the first, came before a removal held or a
    // search.
    std::size_t m_faceTreeInsertionsBefore = 0;
    // Whether the tree was empty when the edits held began and every one
    // since enters a face: they are then packed, not made one by one.
    bool m_faceTreeEditsFillEmpty = false;
    IslandPolygonRTree m_islandPolygonTree;
    // The islands entered since the island tree was last found empty, in
    // order, while nothing has searched it or taken an island out: the
    // tree holds them once packed (see packHeldIslands).
    std::vector<IslandPolygonRTree::Branch> m_islandTreeHeld;
    SimpleTopoNodeRTree m_simpleNodeTree;
    // Working state of the arc-arc intersection step.
    ArcSegmentRTree m_arcSegmentTree;
    ArcSegmentList m_arcSegmentList;

    TopologyParameters m_parameters;
    bool m_topoBuilded;
    double m_precisionScale;

    IntersectArcInfoMap m_intersectArcInfos;
    // Set only while a face build or simple-node run is under way; the
    // RingCacheScope that installs it owns it.
    RingCache* m_ringCache;
    // The node stack of searchPolygon, kept from walk to walk: a list asked
    // of the heap for each walk cost about as much as a short walk itself.
    // Empty between walks; the room of a long walk is let go after it.
    std::vector<TopoNode*> m_walkNodes;
    // Set only while an inserted arc's ring is looked for with the flags of
    // its network saved as the walk meets them; the NetworkFlagsOnDemand
    // or FaceFlagsOnDemand that installs it owns it.
    WalkNodeOpener* m_walkOpener = nullptr;
    // Set only while a face repair places its arcs; the WalkBridges that
    // installs it owns it.
    WalkBridges* m_walkBridges = nullptr;
    // The arcs in the envelope of the face an inserted arc splits (or of
    // the face a removal merges), with the rectangles they are indexed
    // under, kept from split to split for the same reason; empty between
    // splits.
    std::vector<std::pair<RTreeRect, TopoArc*> > m_splitFaceArcs;
    // The replacements noted while a SplitRingScope is open; owned here.
    struct SplitRings;
    SplitRings* m_splitRings = nullptr;
    // The nodes by exact point while build input is under way; owned here.
    struct InputNodes;
    InputNodes* m_inputNodes = nullptr;
    bool m_buildInput = false;
    // Stops matching end vertices through the table (a node leaves the
    // topology, or a point is not finite): the node index takes over.
    void dropInputNodes();
};

inline TopoArc* Topology::createArcInPool(Geometries::LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    // TopoArc(line, true) of a line that is not null.
    return new (m_entityPool) TopoArc(line, TopoArc::HeldLine());
}

} // namespace Algorithm
} // namespace Vel
