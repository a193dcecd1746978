#pragma once

// Short named roads at small-angle crossings deleted. The road layers are
// read into one topology; a node where two arcs leave at less than the
// angle epsilon is a small-angle node; the named roads with an arc whose
// envelope holds such a node are tested, and those whose arcs add up to no
// more than the distance epsilon are deleted. With the repair flag (the
// default) the deletion keeps its pseudo nodes and every deleted road that
// met another road where that road now ends is put back whole; without it
// the arcs at the pseudo nodes the deletion leaves are merged. The roads
// are written back whole (result i pairs with source i), the deleted ones
// to the error layers.
//
// Life cycle: create, addLineSourceLayer for every road layer (its index is
// its layer id), addOutputLayer and addErrorDataStore, the setters,
// buildTopology, process, exportResultData, destroy. A second process works
// on the already edited topology.
//
// A road is one name id of one layer (the reader numbers names layer by
// layer). Sets of arcs and nodes are ordered by creation serial and roads
// by layer and name id, so deletions and restoring inserts repeat from run
// to run.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace RefineKernel {
class TopologyArcFilter;
}
namespace RefineOps {

class RoadCrossIdenifyDeleter {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> TopoArcSet;
    // (arc, node): the node is an end of the arc with exactly one spoke.
    typedef std::vector<std::pair<Algorithm::TopoArc*, Algorithm::TopoNode*>> DeadEndList;
    typedef KernelPtr<RefineKernel::TopologyArcFilter> ArcFilterPtr;
    // A road: (layer id, name id). The reader numbers names layer by layer,
    // so equal name ids of two layers are two roads.
    typedef std::pair<int, int> RoadKey;

    RoadCrossIdenifyDeleter();
    ~RoadCrossIdenifyDeleter();
    // One owner of the reader, its topology and the arc tree.
    RoadCrossIdenifyDeleter(const RoadCrossIdenifyDeleter&) = delete;
    RoadCrossIdenifyDeleter& operator=(const RoadCrossIdenifyDeleter&) = delete;

    static RoadCrossIdenifyDeleter* create();
    static void destroy(RoadCrossIdenifyDeleter*& op);

    // Empties the reader (no origin stores, an empty topology object, its
    // settings kept), the arc tree and the arc list; the layer lists and
    // the settings stay.
    void reset();

    // Null before the first build.
    Algorithm::Topology* getLineTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Layers and held settings --------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addErrorDataStore(StoreCore::DataStore* store);
    // Radians.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    // Ground units.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setIsRepair(bool value) { m_isRepair = value; }
    void setIsRepairAddDangle(bool value) { m_isRepairAddDangle = value; }

    // ---- The reader's settings ---------------------------------------------
    // The roads are told apart by the name ids built from these fields.
    void setTopoFields(const char* field);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(std::uint64_t value);

    // ---- Processing and outputs --------------------------------------------
    // The reader builds from its origin stores. True when a topology exists
    // afterwards.
    bool buildTopology();
    // The arc tree and list filled from the topology, in its arc order.
    void buildTopoArcTree(Algorithm::Topology*& topology);
    // Identification and deletion, with the repair when the flag is on; the
    // lazy build first. False without a topology, or when the repair could
    // not copy the topology (nothing is deleted then).
    bool process();
    // Every source feature rebuilt whole from its arcs into the result
    // layer at its position; features without arcs (the deleted roads) to
    // the error layer there. False when nothing could be written or a store
    // refused a feature.
    bool exportResultData();

    // The arc ends at the node: a closed arc, one spoke of its node, counts
    // twice, so that a lone ring is no dead end and a ring's node with one
    // road off it no pseudo node. 0 for null.
    static std::size_t countArcEnds(const Algorithm::TopoNode* node);
    // Whether two arc ends at the node leave it at an angle below epsilon
    // (radians); false for null and for fewer than 3 arc ends.
    static bool isSmallAngleNode(const Algorithm::TopoNode* node, double epsilon);

private:
    friend struct RoadCrossIdenifyDeleterProbe;

    // The nodes of the topology, in its order, that pass the small-angle
    // test with the angle epsilon.
    void findSmallAngleNodes(Algorithm::Topology& topology, std::vector<Algorithm::TopoNode*>& nodes) const;
    // The arc tree filled afresh from the topology; the roads of the arcs
    // whose envelopes hold one of the nodes.
    void findTouchingRoads(Algorithm::Topology*& topology, const std::vector<Algorithm::TopoNode*>& nodes,
                           std::set<RoadKey>& roads);
    // The arcs, in serial order, of the roads no longer than the distance
    // epsilon (the index in name-id mode).
    void selectShortRoads(const RefineKernel::TopologyArcFilter& index, const std::set<RoadKey>& roads,
                          TopoArcVector& arcs) const;
    // The roads that met the dead ends in the copy, other than the dead
    // ends' own (the index in feature mode over the copy).
    static void findRoadsAtDeadEnds(const RefineKernel::TopologyArcFilter& index, const DeadEndList& ends,
                                    std::set<RoadKey>& roads);
    // The copy's arcs of the roads (the index in name-id mode over the
    // copy); without the dangle flag, none with an end of one arc end.
    void gatherRestoredArcs(const RefineKernel::TopologyArcFilter& index, const std::set<RoadKey>& roads,
                            TopoArcSet& arcs) const;
    // Free-standing clones of the arcs inserted into the topology in one
    // update. False when an arc cannot be cloned (nothing is inserted).
    static bool insertRestoredArcs(Algorithm::Topology& topology, const TopoArcSet& arcs);
    // Deletes the arcs from the topology and puts back the roads whose
    // deletion left another road with a dead end where they met. The index
    // is destroyed on every path. False, deleting nothing, when the
    // topology cannot be copied.
    bool repairProcess(Algorithm::Topology*& topology, TopoArcVector& arcs, ArcFilterPtr index);
    // Appends the dead ends reached from the arcs.
    static void removeOneSpokeNodeRelateArc(const TopoArcVector& arcs, DeadEndList& ends);
    // Appends the arcs that continue arc through node across pseudo nodes,
    // arc first.
    static void getPsudoNodeArcs(Algorithm::TopoArc* arc, Algorithm::TopoNode* node,
                                 std::vector<Algorithm::TopoArc*>& chain);

    // The copy's arc that stands for the arc: the only arc of its feature
    // in the index, or the first of several that runs along it; null when
    // there is none.
    static Algorithm::TopoArc* findCopyArc(const RefineKernel::TopologyArcFilter& index,
                                           const Algorithm::TopoArc* arc);
    static void getArcNameIDs(const TopoArcSet& arcs, std::set<RoadKey>& roads);
    static double getArcsLength(const TopoArcSet& arcs);

    // The arcs of the road in an index of name-id entities.
    static void collectRoadArcs(const RefineKernel::TopologyArcFilter& index, const RoadKey& road, TopoArcSet& arcs);

    TopologyOperatorFrame m_frame;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errors;
    double m_angleEpsilon = 0;
    double m_distanceEpsilon = 0;
    typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> ArcPositionTree;
    ArcPositionTree m_arcTree;
    TopoArcVector m_arcList;
    bool m_isRepair = true;
    bool m_isRepairAddDangle = true;
};

} // namespace RefineOps
} // namespace Vel
