#pragma once

// Splits polygons of a caller's planar topology along their skeleton lines
// and writes the result back into that topology. The source polygon is as a
// rule an aggregate whose features meet along shared arcs inside it: those
// arcs (or every arc of the polygon) are removed and the skeleton lines go
// in as new arcs carrying their entity pairs.
//
// Immediate mode (splitAggregate) edits the topology for one polygon at
// once. Deferred mode collects the arcs to insert and to remove polygon by
// polygon (preSplitAggregate) and applies them in one pass
// (postSplitAggregate). After a layer has been split, the repairs mend split
// lines at the data boundary and across short old borders, clean the entity
// information of the arcs and pick the true split arcs.
//
// Every incremental update's record is handed to updateArcPostProcess at
// once. The prepared insertion route links the new arcs as they are; when
// one of them does not end on a node of the topology they go in by the
// route that nodes them against the topology instead. From kRebuildArcCount arcs to insert on, the polygons are dropped
// and rebuilt wholesale instead of updated arc by arc.

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <set>
#include <utility>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class NetPolygon;
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonSplitAggregate : public PolygonSplit {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;

    // From this many arcs to insert on, the polygons are rebuilt.
    static constexpr std::size_t kRebuildArcCount = 1024;
    // Share of new arcs over held arcs from which an insertion rebuilds.
    static constexpr double kInsertRebuildRatio = 0.2;

    PolygonSplitAggregate();
    ~PolygonSplitAggregate() override;
    PolygonSplitAggregate(const PolygonSplitAggregate&) = delete;
    PolygonSplitAggregate& operator=(const PolygonSplitAggregate&) = delete;

    static PolygonSplitAggregate* create();
    static void destroy(PolygonSplitAggregate*& split);

    // The base's reset, then the source arcs are cleared. The pending
    // insert and remove lists, the split nodes and the polygon copies stay:
    // they accumulate over the polygons of one run.
    void reset() override;

    // ---- Configuration ------------------------------------------------------

    // Copies the topology's fuzzy tolerance, intersection epsilon and
    // redundant-vertex tolerance into the skeleton computation.
    void setTopology(Algorithm::Topology* topology);
    // The topology edited in place (not the skeleton topology of the base).
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setRemoveSourceTopoPolygonArc(bool value) { m_removeSourceArc = value; }
    bool getRemoveSourceTopoPolygonArc() const { return m_removeSourceArc; }
    void setUpdateInsertPreparedArc(bool value) { m_insertPrepared = value; }
    bool getUpdateInsertPreparedArc() const { return m_insertPrepared; }
    // Attribute stamped on split arcs; 0 stamps nothing and disables the
    // boundary and short-edge repairs.
    void setInsertArcAttribute(std::uint64_t value) { m_insertArcAttribute = value; }
    std::uint64_t getInsertArcAttribute() const { return m_insertArcAttribute; }
    // Layer of the data boundary for the boundary repair; -1 takes any.
    void setBoundaryLayerID(int value) { m_boundaryLayerID = value; }
    int getBoundaryLayerID() const { return m_boundaryLayerID; }

    // ---- Pending arcs -----------------------------------------------------------

    ArcList& getInsertArcs() { return m_insertArcs; }
    ArcList& getRemoveArcs() { return m_removeArcs; }
    const ArcList& getSourceArcs() const { return m_sourceArcs; }
    // Empties the three arc lists; no arc is deleted.
    void clearArcs();
    // Forgets the split nodes of the run and destroys the polygon copies.
    void clearSplitNodesRTree();

    // ---- Splitting --------------------------------------------------------------

    // Splits the source polygon and edits the topology at once. False when
    // there is no source polygon or it has no arcs, when there are no
    // skeleton lines, when removal is configured and there is nothing to
    // remove, or when nothing is inserted. A polygon that needs no split is
    // only aggregated (its arcs removed) and gives true.
    bool splitAggregate(bool removeAll);
    // Collects the arcs to insert and to remove for the source polygon.
    bool preSplitAggregate(bool removeAll);
    // Applies everything collected. Removal always happens; false when
    // nothing was to be inserted.
    bool postSplitAggregate();

    // ---- Repairs after a layer ------------------------------------------------

    // Split lines that leave slivers against the data boundary. New arcs go
    // to getInsertArcs, arcs to drop to getRemoveArcs; the caller applies
    // both. The chain arcs' entity pairs change at once.
    bool repairBoundarySplitLine();
    // Polygons next to old borders shorter than the limit.
    bool repairShortEdgeSplitLine(double lengthLimit);
    // Removes leftover shared arcs (removeShared) or moves the entity
    // information of split polygons onto their arcs.
    bool removeSplitPolyArcsEntityInfo(const ArcList& arcs, bool removeShared);
    // Appends the split arcs that truly split a polygon; true when out is
    // not empty.
    bool cacTrueSplitArcs(ArcList& out);

private:
    friend class PolygonSplitAggregateProbe;
    typedef Algorithm::RTree<const Algorithm::TopoNode*, double, 2, double, 8, 4> SplitNodeTree;

    bool getSourceTopoPolygonArcs();
    bool cacSplitTopoArcs(ArcList& out);
    bool removeSourceTopoPolygonArcs(bool mergePseudoNodes, bool removeAll);
    bool insertSplitTopoArcs(ArcList& arcs);
    void insertToSplitNodesRTree();
    static void cacBoundaryTopoArcs(const ArcList& arcs, ArcList& shared, ArcList& others);
    // Adds the arcs as they are and repairs the faces round them, or
    // rebuilds every face from kRebuildArcCount arcs on; removeFirst goes
    // out before the rebuild.
    void insertArcsIntoTopology(ArcList& arcs, ArcList* removeFirst);
    bool endOnNodes(const ArcList& arcs) const;

    void repairNodeArcNotInNetPolygon(Algorithm::NetPolygon* polygon, const ArcSet& chain, ArcSet& inserted,
                                      ArcSet& removed, std::uint64_t maxOpenNodes);
    void appendRepairResult(const ArcSet& inserted, const ArcSet& removed);

    bool isSplitArc(const Algorithm::TopoArc* arc) const;
    bool isSplitLayerArc(const Algorithm::TopoArc* arc) const;
    bool isLayerArc(const Algorithm::TopoArc* arc, int layerId) const;

    Algorithm::Topology* m_topology;
    ArcList m_sourceArcs;
    ArcList m_insertArcs;
    ArcList m_removeArcs;
    bool m_removeSourceArc;
    bool m_insertPrepared;
    std::uint64_t m_insertArcAttribute;
    int m_boundaryLayerID;
    // Searches write the tree's result list.
    mutable SplitNodeTree m_splitNodesRTree;
    Geometries::GeoVectorT<Geometries::Geometry*> m_untrueSplitPolygons;
};

} // namespace CartoKernel
} // namespace Vel
