#pragma once

// What the two road selection kernels share: the settings their drivers
// hand over (graph, topology, rates, layers, simplification lengths, target
// regions) and the repair after a selection.
//
// The repair deletes the arcs a selection marked from the topology and
// mends what the deletion broke: a kept road that used to end on a deleted
// road (a dead end now) gets the deleted roads it met there back, stroke by
// stroke, without those of their arcs that were dead ends already; short
// pieces cut loose from the network, and short dead-end spurs, are removed
// as long as their free ends lie inside the boundary region. Counts are
// node spoke counts: a free end has one spoke, a pseudo node two.
//
// The graph and the topology are the caller's; the kernel owns the target
// geometries and the boundary region.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
}
namespace GeosBridge {
struct PreparedGeometry;
}
namespace Network {
class NetGraph;
class NetNode;
} // namespace Network
namespace RefineKernel {
class TopologyArcFilter;
}

namespace RoadGraphOps {

class RoadSelectKernel {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    // The first arc of a dead-end spur and its free end.
    struct DeadEnd {
        Algorithm::TopoArc* arc;
        Algorithm::TopoNode* node;
    };
    typedef std::vector<DeadEnd> DeadEndList;

    virtual ~RoadSelectKernel();
    // Deletes the kernel itself.
    virtual void dispose();
    // The kernel owns its target geometries and boundary region.
    RoadSelectKernel(const RoadSelectKernel&) = delete;
    RoadSelectKernel& operator=(const RoadSelectKernel&) = delete;

    void setNetGraph(Network::NetGraph* graph) { m_netGraph = graph; }
    Network::NetGraph* getNetGraph() const { return m_netGraph; }
    // Not owned; a selection deletes arcs from it.
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // The fraction of arcs kept. A value outside [0, 1] is clamped into it,
    // the warning left in StoreCore::LastError.
    void setSeleteRate(double rate);
    double getSeleteRate() const { return m_selectRate; }
    void setSimLen(double length) { m_simLen = length; }
    void setIsRepair(bool value) { m_isRepair = value; }
    void setIsBoundary(bool value) { m_isBoundary = value; }
    void setIsSimplifyInRepair(bool value) { m_isSimplifyInRepair = value; }
    void setIsOnlyClassify(bool value) { m_isOnlyClassify = value; }
    void setIsSelectEachLayer(bool value) { m_isSelectEachLayer = value; }
    void addSelectLayerID(int layerId) { m_selectLayerIDs.insert(layerId); }
    const std::set<int>& getSelectLayerIDs() const { return m_selectLayerIDs; }
    // The first value given for a layer stays.
    void addSelectLayerIDAndRate(int layerId, double rate) { m_layerRates.emplace(layerId, rate); }
    void addLayerSimLen(int layerId, double length) { m_layerSimLens.emplace(layerId, length); }
    // Takes the geometry over; its rate is the one added at the same
    // position.
    void addTargetGeo(Geometries::Geometry* geometry);
    void addTargetGeoSeleteRate(double rate) { m_targetRates.push_back(rate); }
    std::size_t getTargetGeoCount() const { return m_targetGeos.size(); }
    const std::vector<double>& getTargetRates() const { return m_targetRates; }
    const GeosBridge::PreparedGeometry* getBoundaryRegion() const { return m_boundaryRegion; }

    // ---- Repair ---------------------------------------------------------------

    // Deletes the arcs from the topology and repairs: dead ends get the
    // deleted roads they met back, loose pieces and spurs shorter than their
    // layer's length (or the overall one) go. The filter must be empty; the
    // caller destroys it afterwards.
    void repairProcess(TopoArcVector& arcs, RefineKernel::TopologyArcFilter* filter);
    // Finds the isolated pieces among the arcs (with the spur flag also the
    // spurs of the dead-end list) and removes those the length rule selects;
    // without the spur flag the dead ends found are appended to the list.
    // With the restriction set and names given, only arcs of those names
    // start a piece.
    void removeOneSpokeNodeRelateArc(const TopoArcVector& arcs, const std::set<int>& names, DeadEndList& deadEnds,
                                     bool spur);
    // Appends the arc, then the chain that runs on from it through the node
    // and further pseudo nodes, in walking order; a ring arc alone.
    static void getPsudoNodeArcs(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, TopoArcVector& out);
    // Whether the arc's free end lies in the region; true without a region
    // or an arc, false for an arc without a free end.
    static bool isContainBoundaryPreparedPolygon(const GeosBridge::PreparedGeometry* region,
                                                 const Algorithm::TopoArc* arc);
    // Adds the arc's own layer id and the layer ids of its common, linked
    // and shared-name pairs.
    static void getArcLayerIDs(const Algorithm::TopoArc* arc, std::set<int>& layers);

protected:
    RoadSelectKernel() = default;
    // Destroys the boundary region and the target geometries and forgets
    // the target rates.
    void releaseRegions();
    void setBoundaryRegion(GeosBridge::PreparedGeometry* region);
    // The stroke id of a graph node: the low 32 bits of its id.
    static int strokeID(const Network::NetNode* node);
    // The stroke's arcs: those the name-id filter lists for the id in each of
    // its layers, by ascending layer id (an arc of two layers twice).
    static void strokeArcs(const RefineKernel::TopologyArcFilter& filter, int id, TopoArcVector& arcs);
    static double arcsLength(const TopoArcVector& arcs);

    Network::NetGraph* m_netGraph = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    double m_selectRate = 0;
    bool m_isRepair = false;
    bool m_isBoundary = false;
    std::set<int> m_selectLayerIDs;
    std::map<int, double> m_layerRates;
    std::map<int, double> m_layerSimLens;
    // Every caller sets it before a run.
    double m_simLen = 0;
    bool m_isSimplifyInRepair = false;
    bool m_isOnlyClassify = false;
    bool m_isSelectEachLayer = false;
    GeosBridge::PreparedGeometry* m_boundaryRegion = nullptr;
    std::vector<Geometries::Geometry*> m_targetGeos;
    std::vector<double> m_targetRates;

private:
    typedef std::vector<std::pair<TopoArcVector, double> > PieceList;
    // The threshold a piece is measured against; false when the piece stays
    // whatever its length.
    bool pieceThreshold(const TopoArcVector& piece, double& threshold) const;
};

} // namespace RoadGraphOps
} // namespace Vel
